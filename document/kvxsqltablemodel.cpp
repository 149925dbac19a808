#include "document/kvxsqltablemodel.h"

#include "core/kvxlog.h"
#include "document/kvxcompanyformatrow.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxtransactionguard.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QtDebug>

#include <iterator>
#include <limits>

namespace {
// An integer column holds SQLite's 64-bit integers; reading or writing it
// as a 32-bit int would turn a count past 2^31 into 0 without a word.
int wholeType(int type)
{
    return type == QVariant::Int ? int(QVariant::LongLong) : type;
}

// What an integer cell reads as: an int where it fits, so that its cell
// keeps the number box that refuses what is no whole number, and the whole
// 64-bit value where it does not.
QVariant readAs(QVariant value, int type)
{
    if (type != QVariant::Int) {
        value.convert(type);
        return value;
    }
    bool whole = false;
    const qlonglong number = value.toLongLong(&whole);
    if (whole
        && (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min()))
        return QVariant(number);
    value.convert(type);
    return value;
}

// The names of the kinds that no photo section names; the model of all
// reports has none.
const char *const kindNames[] = {
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bau-Besetzung"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Verzüge"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Behinderungen"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Mängel"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Abnahmen"),
    nullptr, // a photo section: named by the catalogue
    nullptr, // a photo section: named by the catalogue
    nullptr, // a photo section: named by the catalogue
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Weisungen"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Zusatzleistungen"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Baumaßnahmen"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Baustoffe"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Übergaben"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Meta"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "KVX"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Addressliste"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Firma1"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Firma2"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "AddresslistEintrag"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Person"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Telefon-Notizen"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bedenkenanmeldungen"),
    nullptr,
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Zeiterfassung"),
    QT_TRANSLATE_NOOP("KVXSqlTableModel", "Geräte und Maschinen"),
    nullptr, // a photo section: named by the catalogue
    nullptr, // a photo section: named by the catalogue
};

// Tables whose rows can be dragged between reports' views and dropped on cells.
bool isReportTable(const QString &table)
{
    return KVXReportSections::isSectionTable(table);
}
} // namespace

KVXSqlTableModel::KVXSqlTableModel(int kind, KVXDocument *document, QSqlDatabase db)
    : QSqlTableModel(document, db)
    , m_document(document)
    , m_kind(kind)
{
    setObjectName(kindName(kind));
}

QString KVXSqlTableModel::kindName(int kind)
{
    const int section = KVXReportSections::indexOfKind(kind);
    if (section >= 0 && KVXReportSections::at(section).photoCategory)
        return KVXReportSections::photoModelName(KVXReportSections::at(section).photoCategory);
    if (kind < 0 || kind >= int(std::size(kindNames)) || !kindNames[kind])
        return QString();
    return tr(kindNames[kind]);
}

void KVXSqlTableModel::setFieldType(const QString &field, int type)
{
    m_fieldTypes.insert(fieldIndex(field), type);
}

void KVXSqlTableModel::setColumnType(int column, int type)
{
    m_fieldTypes.insert(column, type);
}

void KVXSqlTableModel::setFieldDisplay(const QString &field, int display)
{
    m_fieldDisplays.insert(fieldIndex(field), display);
}

bool KVXSqlTableModel::setFieldHeaderData(const QString &field, Qt::Orientation orientation,
                                          const QVariant &value, int role)
{
    return QSqlQueryModel::setHeaderData(fieldIndex(field), orientation, value, role);
}

void KVXSqlTableModel::fetchAll()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

int KVXSqlTableModel::rowCount(const QModelIndex &parent, bool fetchAllRows)
{
    if (fetchAllRows)
        fetchAll();
    return QSqlTableModel::rowCount(parent);
}

QModelIndex KVXSqlTableModel::cellIndex(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return index(row, column);
}

QModelIndex KVXSqlTableModel::fieldModelIndex(int row, const QString &field) const
{
    return cellIndex(row, fieldIndex(field));
}

QVariant KVXSqlTableModel::fieldData(int row, const QString &field, int role) const
{
    const QModelIndex idx = fieldModelIndex(row, field);
    return idx.isValid() ? data(idx, role) : QVariant();
}

bool KVXSqlTableModel::setFieldData(int row, const QString &field, const QVariant &value, int role)
{
    const QModelIndex idx = fieldModelIndex(row, field);
    return idx.isValid() && setData(idx, value, role);
}

int KVXSqlTableModel::rowById(int id)
{
    fetchAll();
    const int column = fieldIndex(QStringLiteral("id"));
    if (column < 0)
        return -1;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (data(index(row, column), Qt::DisplayRole).toInt() == id)
            return row;
    }
    return -1;
}

int KVXSqlTableModel::rowByKey(int id)
{
    fetchAll();
    const int rows = rowCount();
    // The key cell alone: a row's whole record would read every column.
    for (int row = 0; row < rows; ++row) {
        if (knownCellData(row, 0).toInt() == id)
            return row;
    }
    return -1;
}

QModelIndex KVXSqlTableModel::indexById(int id, const QString &field)
{
    const int row = rowById(id);
    return row < 0 ? QModelIndex() : fieldModelIndex(row, field);
}

QVariant KVXSqlTableModel::dataById(int id, const QString &field, int role)
{
    const QModelIndex idx = indexById(id, field);
    return idx.isValid() ? data(idx, role) : QVariant();
}

bool KVXSqlTableModel::setDataById(int id, const QString &field, const QVariant &value, int role)
{
    const QModelIndex idx = indexById(id, field);
    return idx.isValid() && setData(idx, value, role);
}

int KVXSqlTableModel::maxId()
{
    fetchAll();
    const int column = fieldIndex(QStringLiteral("id"));
    int result = 0;
    if (column < 0)
        return result;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        result = qMax(result, data(index(row, column), Qt::DisplayRole).toInt());
    return result;
}

int KVXSqlTableModel::maxPos()
{
    fetchAll();
    const int column = fieldIndex(QStringLiteral("pos"));
    int result = 0;
    // The file format does not fix the order of the columns: "pos" may be the first.
    if (column < 0)
        return result;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        result = qMax(result, data(index(row, column), Qt::DisplayRole).toInt());
    return result;
}

int KVXSqlTableModel::appendRow(const QHash<QString, QVariant> &values)
{
    const int row = rowCount(QModelIndex(), true);
    fetchAll();
    if (!insertRow(row, QModelIndex()))
        return -1;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        fetchAll();
        if (!setFieldData(row, it.key(), it.value(), Qt::EditRole))
            return -1;
    }
    fetchAll();
    return row;
}

bool KVXSqlTableModel::submitAll()
{
    fetchAll();
    const bool ok = QSqlTableModel::submitAll();
    fetchAll();
    if (!ok) {
        qCDebug(kvxDiagnostics) << "SQL error:" << databaseErrorText(lastError());
        return false;
    }
    return true;
}

bool KVXSqlTableModel::insertRowIntoTable(const QSqlRecord &values)
{
    // An attendee row added and left without a person and without a word
    // is nobody the report names: it is not stored, and so no copy of the
    // report carries it on.
    if (m_kind == Attendee) {
        const QVariant person = values.value(QStringLiteral("company_id"));
        const bool nobody = person.isNull() || person.toInt() <= 0;
        if (nobody && values.value(QStringLiteral("comment")).toString().trimmed().isEmpty())
            return true;
    }
    return QSqlTableModel::insertRowIntoTable(values);
}

bool KVXSqlTableModel::isRequiredColumn(int column) const
{
    // The selected rows do not tell NOT NULL; the table's own record does.
    if (m_requiredColumns.isEmpty() && !tableName().isEmpty()) {
        const QSqlRecord tableRecord = database().record(tableName());
        m_requiredColumns.resize(tableRecord.count());
        for (int i = 0; i < tableRecord.count(); ++i)
            m_requiredColumns[i] = tableRecord.field(i).requiredStatus() == QSqlField::Required;
    }
    return column >= 0 && column < m_requiredColumns.size() && m_requiredColumns.at(column);
}

bool KVXSqlTableModel::companyIdColumnIsInt() const
{
    const int column = fieldIndex(QStringLiteral("company_id"));
    return column >= 0 && m_fieldTypes.value(column, -1) == QVariant::Int;
}

bool KVXSqlTableModel::showCompanyRows(CompanyRows rows)
{
    if (m_kind != Company1 && m_kind != Company2)
        return true;
    const int list = m_kind == Company1 ? 1 : 2;
    QString rowFilter = QStringLiteral("category = '%1'").arg(list);
    if (rows == CompanyRows::WithFrozenCopies)
        rowFilter += QStringLiteral(" OR category = '%1'").arg(-list);
    if (filter() == rowFilter)
        return true;
    if (isDirty() && !submitAll())
        return false;
    setFilter(rowFilter);
    return true;
}

void KVXSqlTableModel::collectCompanyIds(QMap<int, int> &companyMap)
{
    fetchAll();
    if (!companyIdColumnIsInt())
        return;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const int id = fieldData(row, QStringLiteral("company_id"), Qt::EditRole).toInt();
        if (id > 0 && !companyMap.contains(id))
            companyMap.insert(id, -1);
    }
}

void KVXSqlTableModel::replaceCompanyIds(const QMap<int, int> &companyMap)
{
    fetchAll();
    if (!companyIdColumnIsInt())
        return;
    if (replaceCompanyIdsInSql(companyMap))
        return;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const int id = fieldData(row, QStringLiteral("company_id"), Qt::EditRole).toInt();
        if (id > 0 && companyMap.contains(id) && companyMap.value(id) != -1)
            setFieldData(row, QStringLiteral("company_id"), companyMap.value(id), Qt::EditRole);
    }
    submitAll();
}

// The rows are changed in the file, one statement per row in one
// transaction, and read again. Through setData each change walks the edit
// buffer, which grows with every change: locking a report of 8,000 rows took
// seconds. Pending edits are stored first, as the submit at the end of the
// row-by-row way would have stored them; false when this way cannot be taken.
bool KVXSqlTableModel::replaceCompanyIdsInSql(const QMap<int, int> &companyMap)
{
    if (!m_document || isReadOnly() || fieldIndex(QStringLiteral("id")) < 0)
        return false;
    if (isDirty() && !submitAll())
        return false;
    const QString table = QLatin1Char('"')
        + QString(tableName()).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    // The filter is the document's own (report id and type), never the file's.
    const QString where = filter().isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter();
    QVector<QPair<qint64, int>> changes;
    {
        QSqlQuery read(database());
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT rowid, company_id FROM %1%2").arg(table, where)))
            return false;
        while (read.next()) {
            const int id = read.value(1).toInt();
            if (id > 0 && companyMap.value(id, -1) != -1)
                changes.append({ read.value(0).toLongLong(), companyMap.value(id) });
        }
    }
    if (changes.isEmpty())
        return true;
    bool ok = true;
    {
        KVXTransactionGuard guard(m_document);
        QSqlQuery write(database());
        ok = write.prepare(
            QStringLiteral("UPDATE %1 SET company_id = :company WHERE rowid = :row").arg(table));
        for (int i = 0; ok && i < changes.size(); ++i) {
            write.bindValue(QStringLiteral(":company"), changes.at(i).second);
            write.bindValue(QStringLiteral(":row"), changes.at(i).first);
            ok = write.exec();
        }
        ok = guard.end() && ok;
    }
    select();
    return ok;
}

// The company with that id in company list 1 or 2, in output format 1 or 2;
// *found tells whether the list holds it.
static QString companyText(KVXDocument *document, int list, int id, int format, bool *found)
{
    *found = false;
    KVXSqlTableModel *companies = nullptr;
    if (document)
        companies = list == 1 ? document->modelCompany1() : document->modelCompany2();
    if (!companies)
        return QString();
    const int row = companies->rowById(id);
    if (row < 0)
        return QString();
    *found = true;
    const QString separator = QStringLiteral("  ");
    return format == 1 ? companyOutputFormat1ForRow(companies, row, separator)
                       : companyOutputFormat2ForRow(companies, row, separator);
}

QVariant KVXSqlTableModel::displayText(int display, const QVariant &value) const
{
    bool found = false;
    switch (display) {
    case CompanyList1Format2:
        return companyText(m_document, 1, value.toInt(), 2, &found);
    case CompanyList2Format1:
        return companyText(m_document, 2, value.toInt(), 1, &found);
    case CompanyList2Format2:
        return companyText(m_document, 2, value.toInt(), 2, &found);
    case NoText:
        return QString();
    case AnyCompanyListFormat2: {
        const QString first = companyText(m_document, 1, value.toInt(), 2, &found);
        if (found)
            return first;
        return companyText(m_document, 2, value.toInt(), 2, &found);
    }
    case Minutes: {
        const int minutes = value.toInt();
        if (minutes == 0)
            return QVariant();
        return QString::number(minutes) + tr(" min");
    }
    default:
        return value;
    }
}

QVariant KVXSqlTableModel::data(const QModelIndex &index, int role) const
{
    const int type = m_fieldTypes.value(index.column(), 0);
    if (role == Qt::TextAlignmentRole && type == QVariant::Double)
        return int(Qt::AlignRight);
    if (role == Qt::BackgroundRole) {
        const QString marker = headerData(index.row(), Qt::Vertical, Qt::DisplayRole).toString();
        if (marker == QLatin1String("*"))
            return QColor(120, 255, 120);
        if (marker == QLatin1String("!"))
            return QColor(255, 120, 120);
    }
    if (role == Qt::CheckStateRole && type == QVariant::Bool)
        return QSqlTableModel::data(index, Qt::EditRole).toBool() ? int(Qt::Checked)
                                                                  : int(Qt::Unchecked);

    QVariant value = QSqlTableModel::data(index, role);

    if (role == Qt::DisplayRole) {
        const int display = m_fieldDisplays.value(index.column(), 0);
        if ((display >= CompanyList1Format2 && display <= AnyCompanyListFormat2)
            || display == Minutes)
            return displayText(display, value);
    }
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && type != 0 && value.isValid()) {
        if (value.isNull()) {
            if (type == QVariant::Double)
                return QVariant();
            return QVariant(QVariant::Type(type));
        }
        return readAs(value, type);
    }
    return value;
}

bool KVXSqlTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (isCellReadOnly(index))
        return false;
    const int type = m_fieldTypes.value(index.column(), 0);
    if (role == Qt::CheckStateRole && type == QVariant::Bool)
        return QSqlTableModel::setData(index, value.toInt() == Qt::Checked, Qt::EditRole);

    QVariant stored = value;
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && type != 0) {
        const bool isDateTime = value.userType() == QMetaType::QDateTime;
        const bool givenAsDate = value.userType() == QMetaType::QDate;
        if (isDateTime && type == QVariant::Date) {
            stored = value.toDateTime().date();
        } else if (isDateTime && type == QVariant::Time) {
            stored = value.toDateTime().time();
        } else if (!value.isValid() || value.isNull()) {
            // The file format keeps "" in required text columns, never NULL.
            const bool required = isRequiredColumn(index.column());
            stored = (type == QVariant::String && required) ? QVariant(QStringLiteral(""))
                                                            : QVariant(QVariant::Type(type));
        } else {
            stored.convert(wholeType(type));
        }
        // Times are kept without milliseconds (the driver would add them), and
        // a date given for a time stamp stays a plain date.
        if (!stored.isNull() && type == QVariant::Time)
            stored = stored.toTime().toString(QStringLiteral("HH:mm:ss"));
        else if (!stored.isNull() && type == QVariant::DateTime)
            stored = givenAsDate
                ? value.toDate().toString(Qt::ISODate)
                : stored.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    // The flags tell views what the user may edit; a value written here
    // (an import, a new document's starting persons) is written whatever
    // they say.
    m_writing = true;
    const bool ok = QSqlTableModel::setData(index, stored, role);
    m_writing = false;
    fetchAll();
    return ok;
}

bool KVXSqlTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (m_readOnly)
        return false;
    m_insertRefused = false;
    bool ok = QSqlTableModel::insertRows(row, count, parent);
    if (ok && m_insertRefused) {
        for (int r = row + count - 1; r >= row; --r)
            revertRow(r);
        ok = false;
    }
    m_insertRefused = false;
    fetchAll();
    if (ok && count > 0 && editStrategy() == OnManualSubmit) {
        emit headerDataChanged(Qt::Vertical, row, row + count - 1);
        emit dataChanged(index(row, 0), index(row + count - 1, columnCount() - 1));
    }
    return ok;
}

bool KVXSqlTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    for (int r = row; r < row + count; ++r) {
        if (isRowReadOnly(r))
            return false;
    }
    if (count > 0 && editStrategy() == OnManualSubmit && !parent.isValid() && row >= 0
        && row + count <= rowCount()) {
        emit headerDataChanged(Qt::Vertical, row, row + count - 1);
        emit dataChanged(index(row, 0), index(row + count - 1, columnCount() - 1));
    }
    const bool ok = QSqlTableModel::removeRows(row, count, parent);
    fetchAll();
    return ok;
}

Qt::ItemFlags KVXSqlTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QSqlTableModel::flags(index);
    if (isCellReadOnly(index))
        result &= ~Qt::ItemIsEditable;
    // The three persons every document starts with keep their role: their
    // type is no cell the user edits (an import may still write it).
    if (m_kind == Company1 && !m_writing && index.isValid()
        && index.column() == fieldIndex(QStringLiteral("type"))) {
        const int id = fieldData(index.row(), QStringLiteral("id")).toInt();
        if (id >= 1 && id <= 3)
            result &= ~Qt::ItemIsEditable;
    }
    if (m_checkStatesEditable && m_fieldTypes.value(index.column(), 0) == QVariant::Bool)
        result |= Qt::ItemIsUserCheckable;
    if (!index.isValid())
        // The invisible root takes no drops, so rows land only on cells; it
        // carries no other flag either, as views expect of a table's root.
        return result;
    if (isReportTable(tableName()))
        result |= Qt::ItemIsDropEnabled;
    return result | Qt::ItemIsDragEnabled;
}

void KVXSqlTableModel::slotHoursChangedByUser(const QModelIndex &index)
{
    emit hoursChangedByUser(index);
}

void KVXSqlTableModel::slotTimeRecordingTimeChangedByUser(const QModelIndex &index,
                                                          bool fromChanged)
{
    emit timeRecordingTimeChangedByUser(index, fromChanged);
}

QString KVXSqlTableModel::selectStatementWithout(bool (*leftOut)(const QString &field)) const
{
    if (tableName().isEmpty())
        return QString();
    const QSqlDriver *driver = database().driver();
    const QSqlRecord fields = record();
    QStringList list;
    for (int i = 0; i < fields.count(); ++i) {
        const QString name = driver->escapeIdentifier(fields.fieldName(i), QSqlDriver::FieldName);
        if (leftOut(fields.fieldName(i)))
            list << QStringLiteral("NULL AS %1").arg(name);
        else
            list << name;
    }
    if (list.isEmpty())
        return QString();
    QString statement = QStringLiteral("SELECT %1 FROM %2")
                            .arg(list.join(QStringLiteral(", ")),
                                 driver->escapeIdentifier(tableName(), QSqlDriver::TableName));
    if (!filter().isEmpty())
        statement += QStringLiteral(" WHERE ") + filter();
    const QString order = orderByClause();
    if (!order.isEmpty())
        statement += QLatin1Char(' ') + order;
    return statement;
}

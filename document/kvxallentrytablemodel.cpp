#include "document/kvxallentrytablemodel.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {
// The report's free texts and its stored document. The columns the program
// reasons on (number, dates, times, flags) are always held whole.
const char *const LongColumns[]
    = { "persistent_document", "env_weather1", "env_weather2", "env_weather3", "env_temperature",
        "env_humidity",        "progress",     "deficiencies", "tests",        "interventions",
        "special_incidents",   "notice" };
} // namespace

KVXAllEntryTableModel::KVXAllEntryTableModel(const int &kind, KVXDocument *document,
                                             QSqlDatabase db)
    : KVXSqlTableModel(kind, document, db)
{
    connect(this, &QAbstractItemModel::dataChanged, this, &KVXAllEntryTableModel::scheduleUpdate);
}

bool KVXAllEntryTableModel::isLongColumn(const QString &field)
{
    for (const char *column : LongColumns) {
        if (field == QLatin1String(column))
            return true;
    }
    return false;
}

QString KVXAllEntryTableModel::selectStatement() const
{
    if (tableName().isEmpty())
        return QString();
    const QSqlDriver *driver = database().driver();
    const QSqlRecord fields = record();
    QStringList list;
    for (int i = 0; i < fields.count(); ++i) {
        const QString name = driver->escapeIdentifier(fields.fieldName(i), QSqlDriver::FieldName);
        // Not even a start of the value: SQLite would read the whole of it
        // to cut one, at every select.
        if (isLongColumn(fields.fieldName(i)))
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

bool KVXAllEntryTableModel::select()
{
    m_wholeId.clear();
    m_wholeValues.clear();
    return KVXSqlTableModel::select();
}

QVariant KVXAllEntryTableModel::data(const QModelIndex &index, int role) const
{
    QVariant value = KVXSqlTableModel::data(index, role);
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid()
        || !isLongColumn(record().fieldName(index.column())) || isDirty(index))
        return value; // a row not yet stored is dirty: its buffer holds all

    QVariant whole = wholeValue(index);
    if (whole.isNull())
        return value;
    if (value.userType() != QMetaType::UnknownType)
        whole.convert(value.userType());
    return whole;
}

// The editor hands back every field it shows when it stores a report. The
// base class would compare an unchanged text with the empty value the model
// holds and write it back whole; compared with the stored text, it stays.
bool KVXAllEntryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid()
        && !isCellReadOnly(index) && isLongColumn(record().fieldName(index.column()))
        && !isDirty(index)) {
        const QVariant stored = data(index, Qt::EditRole);
        if (stored == value && stored.isNull() == value.isNull())
            return true;
        // Once stored, the value read before is no longer the file's.
        m_wholeId.clear();
        m_wholeValues.clear();
    }
    return KVXSqlTableModel::setData(index, value, role);
}

QVariant KVXAllEntryTableModel::wholeValue(const QModelIndex &index) const
{
    const int idColumn = fieldIndex(QStringLiteral("id"));
    if (idColumn < 0)
        return QVariant();
    const QVariant id = QSqlTableModel::data(this->index(index.row(), idColumn), Qt::EditRole);
    if (id != m_wholeId) {
        m_wholeId = id;
        m_wholeValues.clear();
    }
    const auto known = m_wholeValues.constFind(index.column());
    if (known != m_wholeValues.constEnd())
        return known.value();
    const QSqlDriver *driver = database().driver();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The column name is the table's own, from the model's record.
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id = :id")
                      .arg(driver->escapeIdentifier(record().fieldName(index.column()),
                                                    QSqlDriver::FieldName),
                           driver->escapeIdentifier(tableName(), QSqlDriver::TableName)));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next())
        return QVariant();
    const QVariant whole = query.value(0);
    const int length = whole.userType() == QMetaType::QByteArray ? whole.toByteArray().size()
                                                                 : whole.toString().size();
    if (length <= CachedLength)
        m_wholeValues.insert(index.column(), whole);
    return whole;
}

void KVXAllEntryTableModel::scheduleUpdate(const QModelIndex &topLeft,
                                           const QModelIndex &bottomRight)
{
    const int column = fieldIndex(QStringLiteral("inspection_date"));
    if (column < 0)
        return;
    if (topLeft.column() <= column && bottomRight.column() >= column)
        QTimer::singleShot(0, this, &KVXAllEntryTableModel::updateDates);
}

void KVXAllEntryTableModel::updateDates()
{
    QList<QDate> dates;
    const int column = fieldIndex(QStringLiteral("inspection_date"));
    const int rows = column < 0 ? 0 : rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        const QDate date = knownCellData(row, column).toDate();
        if (date.isValid() && !dates.contains(date))
            dates.append(date);
    }
    emit reportDatesChanged(dates);
}

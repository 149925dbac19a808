#include "document/kvxallentrytablemodel.h"
#include "document/kvxsqlitehandle.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <vector>

namespace {
// The report's free texts and its stored document. The columns the program
// reasons on (number, dates, times, flags) are always held whole.
const char *const LongColumns[]
    = { "persistent_document", "env_weather1", "env_weather2", "env_weather3", "env_temperature",
        "env_humidity",        "progress",     "deficiencies", "tests",        "interventions",
        "special_incidents",   "notice" };

// Characters as SQLite counts them: a pair of surrogates is one.
qint64 characterCount(const QVariant &value)
{
    if (value.userType() == QMetaType::QByteArray)
        return value.toByteArray().size();
    const QString text = value.toString();
    qint64 count = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            --count;
    }
    return count;
}

// The start of a stored UTF-8 text, up to take characters, and the whole
// text's length in characters, read in pieces through SQLite's incremental
// I/O: SQL would load the whole value into memory to measure or cut it, and
// for a text of tens of megabytes that took seconds at every showing.
bool streamedText(sqlite3 *handle, const QByteArray &table, const QByteArray &column,
                  sqlite3_int64 rowid, qint64 take, QString &head, qint64 &length)
{
    sqlite3_blob *blob = nullptr;
    if (sqlite3_blob_open(handle, "main", table.constData(), column.constData(), rowid, 0, &blob)
        != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return false;
    }
    const int bytes = sqlite3_blob_bytes(blob);
    // A character takes at most four bytes.
    const int headBytes = int(qMin<qint64>(bytes, take * 4));
    std::vector<char> piece(size_t(qMax(headBytes, 1 << 20)));
    head.clear();
    length = 0;
    bool ok = true;
    for (int offset = 0; ok && offset < bytes;) {
        const int count = qMin(bytes - offset, int(piece.size()));
        ok = sqlite3_blob_read(blob, piece.data(), count, offset) == SQLITE_OK;
        if (!ok)
            break;
        if (offset == 0)
            head = QString::fromUtf8(piece.data(), qMin(count, headBytes));
        for (int i = 0; i < count; ++i) {
            // Every byte but a continuation byte starts a character.
            if ((static_cast<unsigned char>(piece[size_t(i)]) & 0xC0) != 0x80)
                ++length;
        }
        offset += count;
    }
    sqlite3_blob_close(blob);
    return ok;
}

// The first count characters of a text, never half a surrogate pair.
QString textHead(const QString &text, qint64 count)
{
    int units = 0;
    for (qint64 taken = 0; units < text.size() && taken < count; ++taken)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}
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

bool KVXAllEntryTableModel::isLongColumn(int column) const
{
    return column >= 0 && column < record().count() && isLongColumn(record().fieldName(column));
}

QString KVXAllEntryTableModel::selectStatement() const
{
    return selectStatementWithout(&KVXAllEntryTableModel::isLongColumn);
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
// The lengths are compared first, so that a new value for a huge text never
// reads the old one whole.
bool KVXAllEntryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid()
        && !isCellReadOnly(index) && isLongColumn(record().fieldName(index.column()))
        && !isDirty(index)) {
        const qint64 length = characterCount(value);
        const Bounded stored = boundedData(index, int(qMin<qint64>(length, INT_MAX - 1)), 0);
        if (stored.whole && stored.value == value && stored.value.isNull() == value.isNull())
            return true;
        // Once stored, the value read before is no longer the file's.
        m_wholeId.clear();
        m_wholeValues.clear();
    }
    return KVXSqlTableModel::setData(index, value, role);
}

QVariant KVXAllEntryTableModel::rowId(int row) const
{
    const int idColumn = fieldIndex(QStringLiteral("id"));
    if (idColumn < 0)
        return QVariant();
    return QSqlTableModel::data(index(row, idColumn), Qt::EditRole);
}

KVXAllEntryTableModel::Bounded KVXAllEntryTableModel::boundedData(const QModelIndex &index,
                                                                  int limit, int head) const
{
    Bounded result;
    if (!index.isValid())
        return result;
    const auto cut = [&result, limit, head] {
        result.length = characterCount(result.value);
        result.whole = result.length <= limit;
        if (result.whole)
            return;
        if (result.value.userType() == QMetaType::QByteArray)
            result.value = result.value.toByteArray().left(head);
        else
            result.value = textHead(result.value.toString(), head);
    };
    const QVariant id = rowId(index.row());
    const auto known = id == m_wholeId && !id.isNull() ? m_wholeValues.constFind(index.column())
                                                       : m_wholeValues.constEnd();
    if (!isLongColumn(record().fieldName(index.column())) || isDirty(index) || id.isNull()
        || known != m_wholeValues.constEnd()) {
        // Held in memory already: the buffer, or the value last read.
        result.value = data(index, Qt::EditRole);
        cut();
        return result;
    }

    const QSqlDriver *driver = database().driver();
    const QString field = record().fieldName(index.column());
    const QString column = driver->escapeIdentifier(field, QSqlDriver::FieldName);
    const QString table = driver->escapeIdentifier(tableName(), QSqlDriver::TableName);
    qint64 stored = -1;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The type and the row of a value are known without reading the value.
    query.prepare(
        QStringLiteral("SELECT rowid, typeof(%1) FROM %2 WHERE id = :id").arg(column, table));
    query.bindValue(QStringLiteral(":id"), id);
    if (query.exec() && query.next() && query.value(1).toString() == QLatin1String("text")
        && isUtf8()) {
        QString head;
        // The names are the table's own, from the model's record.
        if (streamedText(kvxSqliteHandle(database()), tableName().toUtf8(), field.toUtf8(),
                         query.value(0).toLongLong(), qint64(limit) + 1, head, stored))
            result.value = head;
        else
            stored = -1;
    }
    query.finish();
    if (stored < 0) {
        // One character more than the limit tells a value at the limit from
        // a longer one even where length() stops at a NUL.
        query.prepare(QStringLiteral("SELECT length(%1), CASE WHEN typeof(%1) IN ('text', 'blob') "
                                     "THEN substr(%1, 1, :take) ELSE %1 END FROM %2 WHERE id = :id")
                          .arg(column, table));
        query.bindValue(QStringLiteral(":take"), qint64(limit) + 1);
        query.bindValue(QStringLiteral(":id"), id);
        if (!query.exec() || !query.next()) {
            result.value = KVXSqlTableModel::data(index, Qt::EditRole);
            return result;
        }
        stored = query.value(0).toLongLong();
        result.value = query.value(1);
    }
    const QVariant held = KVXSqlTableModel::data(index, Qt::EditRole);
    if (held.userType() != QMetaType::UnknownType && !result.value.isNull())
        result.value.convert(held.userType());
    cut();
    if (!result.whole || stored > limit) {
        result.length = qMax(result.length, stored);
        result.whole = false;
        return result;
    }
    if (result.length <= CachedLength) {
        if (id != m_wholeId) {
            m_wholeId = id;
            m_wholeValues.clear();
        }
        m_wholeValues.insert(index.column(), result.value);
    }
    return result;
}

bool KVXAllEntryTableModel::isUtf8() const
{
    if (m_utf8 < 0) {
        QSqlQuery query(database());
        m_utf8 = query.exec(QStringLiteral("PRAGMA encoding")) && query.next()
                && query.value(0).toString() == QLatin1String("UTF-8")
            ? 1
            : 0;
    }
    return m_utf8 == 1;
}

QVariant KVXAllEntryTableModel::wholeValue(const QModelIndex &index) const
{
    const QVariant id = rowId(index.row());
    if (id.isNull())
        return QVariant();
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

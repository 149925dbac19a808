#include "document/kvxprojecttablemodel.h"
#include "document/kvxsqlitehandle.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace {
const char *const TextColumns[]
    = { "name",        "headline_left", "headline_center", "headline_right",
        "footer_left", "footer_center", "footer_right",    "email_subject",
        "email_body",  "projectnumber", "projectaddress",  "projectdescription" };

// The first count characters of a text, never half a surrogate pair, and
// whether that is all of it.
QString textHead(const QString &text, int count, bool *whole)
{
    int units = 0;
    int taken = 0;
    for (; units < text.size() && taken < count; ++taken)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    *whole = units >= text.size();
    return text.left(units);
}

// The start of a stored UTF-8 text through SQLite's incremental I/O: SQL
// would load the whole value into memory to cut it.
bool readHead(sqlite3 *handle, const QByteArray &table, const QByteArray &column,
              sqlite3_int64 rowid, int count, QString *head, bool *whole)
{
    sqlite3_blob *blob = nullptr;
    if (!handle
        || sqlite3_blob_open(handle, "main", table.constData(), column.constData(), rowid, 0, &blob)
            != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return false;
    }
    const int bytes = sqlite3_blob_bytes(blob);
    // A character takes at most four bytes; one more than asked for tells
    // a text of exactly count characters from a longer one.
    const int take = int(qMin<qint64>(bytes, (qint64(count) + 1) * 4));
    std::vector<char> start(size_t(qMax(take, 1)));
    const bool ok = sqlite3_blob_read(blob, start.data(), take, 0) == SQLITE_OK;
    sqlite3_blob_close(blob);
    if (!ok)
        return false;
    *head = textHead(QString::fromUtf8(start.data(), take), count, whole);
    *whole = *whole && take == bytes;
    return true;
}
} // namespace

KVXProjectTableModel::KVXProjectTableModel(const int &kind, KVXDocument *document, QSqlDatabase db)
    : KVXSqlTableModel(kind, document, db)
{
}

bool KVXProjectTableModel::isTextColumn(const QString &field)
{
    for (const char *column : TextColumns) {
        if (field == QLatin1String(column))
            return true;
    }
    return false;
}

QString KVXProjectTableModel::selectStatement() const
{
    return selectStatementWithout(&KVXProjectTableModel::isTextColumn);
}

bool KVXProjectTableModel::select()
{
    m_held.clear();
    return KVXSqlTableModel::select();
}

QVariant KVXProjectTableModel::rowId(int row) const
{
    const int idColumn = fieldIndex(QStringLiteral("id"));
    if (idColumn < 0)
        return QVariant();
    return QSqlTableModel::data(index(row, idColumn), Qt::EditRole);
}

KVXProjectTableModel::Held KVXProjectTableModel::held(const QModelIndex &index) const
{
    const QVariant id = rowId(index.row());
    if (id.isNull())
        return Held();
    const QPair<qint64, int> key(id.toLongLong(), index.column());
    const auto known = m_held.constFind(key);
    if (known != m_held.constEnd())
        return known.value();

    Held result;
    const QSqlDriver *driver = database().driver();
    const QString field = record().fieldName(index.column());
    const QString column = driver->escapeIdentifier(field, QSqlDriver::FieldName);
    const QString table = driver->escapeIdentifier(tableName(), QSqlDriver::TableName);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The type and the row of a value are known without reading the value.
    if (m_utf8 < 0)
        m_utf8 = query.exec(QStringLiteral("PRAGMA encoding")) && query.next()
                && query.value(0).toString() == QLatin1String("UTF-8")
            ? 1
            : 0;
    query.finish();
    query.prepare(
        QStringLiteral("SELECT rowid, typeof(%1) FROM %2 WHERE id = :id").arg(column, table));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next())
        return result;
    const qint64 rowid = query.value(0).toLongLong();
    const QString type = query.value(1).toString();
    const bool utf8 = m_utf8 == 1;
    query.finish();
    QString head;
    bool whole = true;
    if (type == QLatin1String("null")) {
        result.known = true;
    } else if (type == QLatin1String("text") && utf8
               && readHead(kvxSqliteHandle(database()), tableName().toUtf8(), field.toUtf8(), rowid,
                           HeldLength, &head, &whole)) {
        result.value = head;
        result.whole = whole;
        result.known = true;
    } else {
        // The names are the table's own, from the model's record.
        query.prepare(QStringLiteral("SELECT CASE WHEN typeof(%1) IN ('text', 'blob') THEN "
                                     "substr(%1, 1, :take) ELSE %1 END FROM %2 WHERE id = :id")
                          .arg(column, table));
        query.bindValue(QStringLiteral(":take"), HeldLength + 1);
        query.bindValue(QStringLiteral(":id"), id);
        if (!query.exec() || !query.next())
            return result;
        result.value = query.value(0);
        if (result.value.userType() == QMetaType::QString) {
            result.value = textHead(result.value.toString(), HeldLength, &whole);
            result.whole = whole;
        } else if (result.value.userType() == QMetaType::QByteArray) {
            result.whole = result.value.toByteArray().size() <= HeldLength;
            result.value = result.value.toByteArray().left(HeldLength);
        }
        result.known = true;
    }
    m_held.insert(key, result);
    return result;
}

QVariant KVXProjectTableModel::data(const QModelIndex &index, int role) const
{
    QVariant value = KVXSqlTableModel::data(index, role);
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid()
        || !isTextColumn(record().fieldName(index.column())) || isDirty(index))
        return value; // a row not yet stored is dirty: its buffer holds all
    const Held stored = held(index);
    if (!stored.known || stored.value.isNull())
        return value;
    QVariant shown = stored.value;
    if (value.userType() != QMetaType::UnknownType)
        shown.convert(value.userType());
    return shown;
}

bool KVXProjectTableModel::isWholeById(int id, const QString &field)
{
    const QModelIndex index = indexById(id, field);
    if (!index.isValid() || !isTextColumn(field) || isDirty(index))
        return true;
    return held(index).whole;
}

// Whoever shows the project data hands back every field when it stores
// them. A value the same as the one handed out, the start of a longer text
// included, is no change: the stored text stays whole.
bool KVXProjectTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid()
        && isTextColumn(record().fieldName(index.column())) && !isDirty(index)) {
        const Held stored = held(index);
        if (stored.known && stored.value.isNull() == value.isNull()
            && (stored.value.isNull() || stored.value.toString() == value.toString()))
            return true;
        const QVariant id = rowId(index.row());
        if (!id.isNull())
            m_held.remove(qMakePair(id.toLongLong(), index.column()));
    }
    return KVXSqlTableModel::setData(index, value, role);
}

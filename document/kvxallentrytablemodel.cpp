#include "document/kvxallentrytablemodel.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {
// The report's free texts and its stored document. The columns the program
// reasons on (number, dates, times, flags) are always held whole.
const char *const LongColumns[] = { "persistent_document", "env_weather1", "env_weather2",
                                    "env_weather3",        "env_temperature", "env_humidity",
                                    "progress",            "deficiencies", "tests",
                                    "interventions",       "special_incidents", "notice" };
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
        if (isLongColumn(fields.fieldName(i)))
            list << QStringLiteral("substr(%1, 1, %2) AS %1").arg(name).arg(HeldLength);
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
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid())
        return value;
    const bool held = value.userType() == QMetaType::QByteArray
        ? value.toByteArray().size() >= HeldLength
        : value.toString().size() >= HeldLength;
    if (!held || isDirty(index) || !isLongColumn(record().fieldName(index.column())))
        return value;
    const QVariant whole = wholeValue(index);
    if (!whole.isValid())
        return value;
    QVariant result = whole;
    if (value.userType() != QMetaType::UnknownType)
        result.convert(value.userType());
    return result;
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

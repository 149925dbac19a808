#include "document/kvxsqltablemodel.h"

#include "document/kvxsqlerror.h"

#include <QSqlError>
#include <QSqlRecord>

KvxError KVXSqlTableModel::storeError(const QString &userText) const
{
    return databaseError(lastError(), userText);
}

QString KVXSqlTableModel::lastErrorText() const
{
    return lastError().text();
}

QString KVXSqlTableModel::columnField(int column) const
{
    return record().fieldName(column);
}

QVariant KVXSqlTableModel::storedValue(int row, int column) const
{
    return record(row).value(column);
}

QVariant KVXSqlTableModel::storedValue(int row, const QString &field) const
{
    return record(row).value(field);
}

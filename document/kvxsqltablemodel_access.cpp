#include "document/kvxsqltablemodel.h"

#include "document/kvxsqlerror.h"

#include <QSqlError>
#include <QSqlRecord>

KVXError KVXSqlTableModel::storeError(const QString &userText) const
{
    return databaseError(lastError(), userText);
}

QString KVXSqlTableModel::lastErrorText() const
{
    return databaseErrorText(lastError());
}

QString KVXSqlTableModel::columnField(int column) const
{
    return record().fieldName(column);
}

// One cell, not record(row): a row's record reads every column of the row,
// and in the all-reports model that reads the report's long texts whole.
QVariant KVXSqlTableModel::storedValue(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QVariant();
    const QModelIndex index = createIndex(row, column);
    // A text in a column of another type ("2 Paletten" as a quantity) stays
    // the text it is: data() would hand it out converted, that is emptied.
    const QVariant held = QSqlTableModel::data(index, Qt::EditRole);
    if (held.userType() == QMetaType::QString && columnType(column) != 0
        && columnType(column) != QMetaType::QString)
        return held;
    return data(index, Qt::EditRole);
}

QVariant KVXSqlTableModel::storedValue(int row, const QString &field) const
{
    return storedValue(row, fieldIndex(field));
}

// Finished reports are read-only in every model that shows their rows, so no
// view, script or drop can change what a locked report says.
#include "document/kvxsqltablemodel.h"

#include <QSqlRecord>

namespace {
// The all-reports model must still take the lock flag itself and the number
// (widening and the draft suffix rewrite numbers of locked reports too).
bool writableInLockedRow(const QString &field)
{
    return field == QLatin1String("locked") || field == QLatin1String("number");
}
} // namespace

bool KVXSqlTableModel::isRowReadOnly(int row) const
{
    if (m_readOnly)
        return true;
    if (m_kind != AllEntries || row < 0 || row >= rowCount())
        return false;
    const int column = fieldIndex(QStringLiteral("locked"));
    return column >= 0 && QSqlTableModel::data(index(row, column), Qt::EditRole).toInt() != 0;
}

bool KVXSqlTableModel::isCellReadOnly(const QModelIndex &index) const
{
    if (m_readOnly)
        return true;
    if (!index.isValid() || m_kind != AllEntries)
        return false;
    if (writableInLockedRow(record().fieldName(index.column())))
        return false;
    return isRowReadOnly(index.row());
}

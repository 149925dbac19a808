// A workforce row and its time records are one thing to the user: removing
// the row takes its time records along when, and only when, the removal is
// stored, so a revert brings the row back with every time record it had.
#include "document/kvxsqltablemodel.h"

#include "document/kvxdocument.h"

bool KVXSqlTableModel::removeTimeRecords(int workforceId, int entryId)
{
    KVXSqlTableModel *times = m_document ? m_document->modelEntryTimeRecording(entryId) : nullptr;
    if (!times)
        return false;
    const QString workforceField = QStringLiteral("workforce_id");
    for (int row = times->rowCount(QModelIndex(), true) - 1; row >= 0; --row) {
        if (times->fieldData(row, workforceField).toInt() == workforceId)
            times->removeRows(row, 1);
    }
    return times->submitAll();
}

void KVXSqlTableModel::showTimeRecords(int entryId)
{
    setFilter(QStringLiteral("entry_id = '%1'").arg(entryId));
}

void KVXSqlTableModel::showTimeRecords(int entryId, int workforceId)
{
    setFilter(
        QStringLiteral("entry_id = '%1' AND workforce_id = '%2'").arg(entryId).arg(workforceId));
}

bool KVXSqlTableModel::deleteRowFromTable(int row)
{
    if (!m_movingRows && tableName() == QLatin1String("entry_workforce")) {
        const int id = fieldData(row, QStringLiteral("id")).toInt();
        const int entryId = fieldData(row, QStringLiteral("entry_id")).toInt();
        if (!removeTimeRecords(id, entryId))
            return false;
    }
    return QSqlTableModel::deleteRowFromTable(row);
}

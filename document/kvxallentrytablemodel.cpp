#include "document/kvxallentrytablemodel.h"

#include <QSqlRecord>
#include <QTimer>

KVXAllEntryTableModel::KVXAllEntryTableModel(const int &kind, KVXDocument *document,
                                             QSqlDatabase db)
    : KVXSqlTableModel(kind, document, db)
{
    connect(this, &QAbstractItemModel::dataChanged, this, &KVXAllEntryTableModel::scheduleUpdate);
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
    const int rows = rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        const QDate date = record(row).value(QStringLiteral("inspection_date")).toDate();
        if (date.isValid() && !dates.contains(date))
            dates.append(date);
    }
    emit reportDatesChanged(dates);
}

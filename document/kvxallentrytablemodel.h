#ifndef KVXALLENTRYTABLEMODEL_H
#define KVXALLENTRYTABLEMODEL_H

#include "document/kvxsqltablemodel.h"

#include <QDate>
#include <QList>

// Table entry, one row per daily report. Keeps the date-search calendar told
// which days have reports.
class KVXAllEntryTableModel : public KVXSqlTableModel
{
    Q_OBJECT

public:
    KVXAllEntryTableModel(const int &kind, KVXDocument *document, QSqlDatabase db);

signals:
    void reportDatesChanged(const QList<QDate> &dates);

public slots:
    void scheduleUpdate(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void updateDates();
};

#endif // KVXALLENTRYTABLEMODEL_H

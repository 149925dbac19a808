#ifndef KVXALLENTRYTABLEMODEL_H
#define KVXALLENTRYTABLEMODEL_H

#include "document/kvxsqltablemodel.h"

#include <QDate>
#include <QHash>
#include <QList>

// Table entry, one row per daily report. Keeps the date-search calendar told
// which days have reports.
//
// The model holds every report at once, so it holds only the start of the
// report's free texts (and of its stored document): a text of tens of
// megabytes would otherwise be read, and kept, for every report at every
// open and every new report. data() hands out the whole stored value,
// reading it for the row asked when the start held is not all of it; a
// value edited in the buffer is handed out as it is, and only edited values
// are ever written, so a held start never reaches the file.
class KVXAllEntryTableModel : public KVXSqlTableModel
{
    Q_OBJECT

public:
    KVXAllEntryTableModel(const int &kind, KVXDocument *document, QSqlDatabase db);

    // Characters (bytes of a BLOB) of a long column that the model holds per
    // row; a value this long or longer is read whole when it is asked for.
    static constexpr int HeldLength = 65536;
    static bool isLongColumn(const QString &field);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool select() override;

signals:
    void reportDatesChanged(const QList<QDate> &dates);

public slots:
    void scheduleUpdate(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void updateDates();

protected:
    QString selectStatement() const override;

private:
    QVariant wholeValue(const QModelIndex &index) const;

    // The whole long values of the one report last read whole, by column:
    // the editor asks for each several times while it shows a report.
    mutable QVariant m_wholeId;
    mutable QHash<int, QVariant> m_wholeValues;
};

#endif // KVXALLENTRYTABLEMODEL_H

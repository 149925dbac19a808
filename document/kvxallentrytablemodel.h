#ifndef KVXALLENTRYTABLEMODEL_H
#define KVXALLENTRYTABLEMODEL_H

#include "document/kvxsqltablemodel.h"

#include <QDate>
#include <QHash>
#include <QList>

// Table entry, one row per daily report. Keeps the date-search calendar told
// which days have reports.
//
// The model holds every report at once, so it does not hold the report's
// free texts (and its stored document): a text of tens of megabytes would
// otherwise be read, and kept, for every report at every open and every new
// report. data() reads such a value whole from the file for the row asked;
// a value edited in the buffer is handed out as it is. Only edited values
// are ever written, so the file keeps every text it is not told to change.
class KVXAllEntryTableModel : public KVXSqlTableModel
{
    Q_OBJECT

public:
    KVXAllEntryTableModel(const int &kind, KVXDocument *document, QSqlDatabase db);

    // Whether the model reads the column of a row only when it is asked for.
    static bool isLongColumn(const QString &field);
    bool isLongColumn(int column) const;

    // A long value as a field may show it: whole where it has at most limit
    // characters, otherwise only its first head characters. length is the
    // whole value's length in characters (bytes for a blob); only the part
    // handed out is read into memory.
    struct Bounded
    {
        QVariant value;
        qint64 length = 0;
        bool whole = true;
    };
    Bounded boundedData(const QModelIndex &index, int limit, int head) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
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
    QVariant rowId(int row) const;
    bool isUtf8() const;

    // The long values of the one report last read, by column: the editor
    // asks for each several times while it shows a report. A value longer
    // than CachedLength is read anew each time instead of being kept twice.
    static constexpr int CachedLength = 1 << 20;
    mutable QVariant m_wholeId;
    mutable QHash<int, QVariant> m_wholeValues;
    // Whether the document keeps its texts in UTF-8: -1 not yet known.
    mutable int m_utf8 = -1;
};

#endif // KVXALLENTRYTABLEMODEL_H

#ifndef CWJRECORDROW_H
#define CWJRECORDROW_H

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>

// One printed line of a cell, measured: its text, font and height, and its
// text_rect at the column's width (none for an empty line).
struct CWjRowPart
{
    QString text;
    QFont font;
    QRect rect;
    int height = 0;
};
using CWjCellParts = QList<CWjRowPart>;

// A table row whose right-hand columns list records: cell j of each of those
// columns belongs to record j (a time record: count, type, time, breaks,
// hours), so the record's cells begin on one line and the next record starts
// below the tallest of them, whatever wraps. The columns on the left (the
// company) run down beside the records. All columns go over page breaks in
// step, so none starts pages after the others. A record moves to the next
// page whole unless it is taller than a page; an empty record (the gap above
// a total, where its rule stands) moves with the record after it.
class CWjRecordRow
{
public:
    // Column index of a part: lead columns first, then the record columns.
    using Draw = std::function<void(int column, const CWjRowPart &part, int y)>;
    // Breaks the page; returns the y where the body of the new page starts.
    using BreakPage = std::function<int()>;
    // Record j begins at top; pageTop is where the row began on that page.
    using RecordStarts = std::function<void(int record, int top, int pageTop)>;

    // lead: every lead column's lines; records[j]: record j's lines in each
    // record column (an empty list where that column has no cell j).
    CWjRecordRow(const QVector<CWjCellParts> &lead, const QVector<QVector<CWjCellParts>> &records);

    // The row's height when no page breaks it.
    int height() const;
    int recordCount() const { return int(m_records.size()); }

    // Prints the row from top; returns each column's bottom on the row's last
    // page (lead columns first).
    QVector<int> print(int top, int bodyBottom, const Draw &draw, const BreakPage &breakPage,
                       const RecordStarts &recordStarts = {}) const;

private:
    int recordHeight(int record) const;
    bool recordIsBlank(int record) const;

    QVector<CWjCellParts> m_lead;
    QVector<QVector<CWjCellParts>> m_records;
    int m_recordColumns = 0;
};

#endif // CWJRECORDROW_H

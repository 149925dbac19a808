#ifndef CWJRECORDROW_H
#define CWJRECORDROW_H

#include "printout/cwjtextcell.h"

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
    // How many lines of its own font it counts as (an empty one as one).
    int lines = 1;

    // A line of a cell as a printout measures it: an empty one is
    // emptyHeight high; any other gets its rect from measure and is as high
    // as that, or, where the column counts in base lines (baseLh > 0), as
    // many of those as it has lines of its own height ownLh.
    static CWjRowPart line(const QString &text, const QFont &font, int emptyHeight,
                           const std::function<QRect()> &measure, int ownLh, int baseLh);
};
using CWjCellParts = QList<CWjRowPart>;

// How a row's lines go over a page break, beyond what every row does.
struct CWjRowFlow
{
    // Records move to the next page whole; a section's cells instead flow
    // over the break line by line.
    bool wholeRecords = true;
    // Each column breaks the page once after this many lines of the row
    // (0: never), so that the lines after them stay together on the next
    // page: how the widow rule keeps a last line from standing alone.
    int breakAfterLines = 0;
    // An empty line that does not fit stays at the page's foot, where it
    // shows nothing, rather than open the next page with a gap.
    bool blankLinesStayAtFoot = false;
    // Told of every line placed, empty ones included, so that a dry run can
    // count what each page holds (breakPage tells it where a page ends).
    std::function<void(int column, const CWjRowPart &part)> placed;
};

// A table row whose right-hand columns list records: cell j of each of those
// columns belongs to record j (a time record: count, type, time, breaks,
// hours), so the record's cells begin on one line and the next record starts
// below the tallest of them, whatever wraps. The columns on the left (the
// company) run down beside the records. All columns go over page breaks in
// step, so none starts pages after the others. A record moves to the next
// page whole unless it is taller than a page; an empty record (the gap above
// a total, where its rule stands) moves with the record after it.
//
// It is the one page walker of the printouts' table rows: a plain row is a
// record row whose columns all lead. A line taller than what is left of the
// page waits for the next one; only the first line of a column on a fresh
// page goes in regardless (so that the row ends) and is handed to draw
// clipped at the body's bottom.
class CWjRecordRow
{
public:
    // Column index of a part: lead columns first, then the record columns.
    using Draw = std::function<void(int column, const CWjRowPart &part, int y)>;
    // Breaks the page; returns the y where the body of the new page starts.
    using BreakPage = std::function<int()>;
    // Record j begins at top; pageTop is where the row began on that page.
    using RecordStarts = std::function<void(int record, int top, int pageTop)>;

    // The lines one cell makes in column (an index into the row's blocks):
    // each printout measures its cells its own way.
    using CellParts = std::function<CWjCellParts(int column, const CWjTextCell &cell)>;

    // The row of these blocks, one per column: the columns before
    // firstRecord are lead columns, each the lines of all its cells; from
    // firstRecord on, cell j of every column is record j (no lines where a
    // column has no cell j).
    static CWjRecordRow build(const QVector<CWjTextBlock> &blocks, int firstRecord,
                              const CellParts &cellParts);

    // The row's height when no page breaks it.
    int height() const;
    int recordCount() const { return int(m_records.size()); }

    // Prints the row from top; returns each column's bottom on the row's last
    // page (lead columns first).
    QVector<int> print(int top, int bodyBottom, const Draw &draw, const BreakPage &breakPage,
                       const RecordStarts &recordStarts = {},
                       const CWjRowFlow &flow = CWjRowFlow()) const;

private:
    // Whether a line height high goes in from y on a page whose body ends at
    // bodyBottom: it does when it fits, and the first line of a column on a
    // fresh page always does, so that a row taller than a page ends.
    static bool lineGoesIn(int y, int height, int bodyBottom, bool firstOnFreshPage)
    {
        return y + height - 1 <= bodyBottom || firstOnFreshPage;
    }

    CWjRecordRow(const QVector<CWjCellParts> &lead, const QVector<QVector<CWjCellParts>> &records);

    int recordHeight(int record) const;
    bool recordIsBlank(int record) const;

    QVector<CWjCellParts> m_lead;
    QVector<QVector<CWjCellParts>> m_records;
    int m_recordColumns = 0;
};

#endif // CWJRECORDROW_H

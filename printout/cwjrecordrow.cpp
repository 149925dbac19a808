/*
 * Builds a table row from measured lines and walks it down one or more pages. build sorts the
 * blocks into lead columns, each one run of lines, and a grid of records by columns. print keeps a
 * y and the index of the next line for every column, so each resumes after a break where it
 * stopped. Drawing and page breaks are callbacks, and without a draw callback the same walk serves
 * as a dry run.
 */
#include "printout/cwjrecordrow.h"

#include <algorithm>

CWjRecordRow::CWjRecordRow(const QVector<CWjCellParts> &lead,
                           const QVector<QVector<CWjCellParts>> &records)
    : m_lead(lead)
    , m_records(records)
{
    // Short records are padded with empty cells to the widest one, because print indexes every
    // record by every record column.
    for (const QVector<CWjCellParts> &record : records)
        m_recordColumns = qMax(m_recordColumns, int(record.size()));
    for (QVector<CWjCellParts> &record : m_records)
        record.resize(m_recordColumns);
}

CWjRowPart CWjRowPart::line(const QString &text, const QFont &font, int emptyHeight,
                            const std::function<QRect()> &measure, int ownLh, int baseLh)
{
    CWjRowPart part;
    part.text = text;
    part.font = font;
    // measure is not called for an empty line, which keeps a null rect and counts as one line.
    if (text.isEmpty()) {
        part.height = emptyHeight;
        return part;
    }
    part.rect = measure();
    if (baseLh > 0) {
        // Rounds to the nearest whole line: a rect 29 high with ownLh 14 gives (29 + 7) / 14 = 2
        // lines, and with baseLh 16 the part becomes 32 high.
        part.lines = qMax(1, (part.rect.height() + ownLh / 2) / qMax(1, ownLh));
        part.rect.setHeight(part.lines * baseLh);
    } else {
        part.lines = part.rect.height() / qMax(1, ownLh);
    }
    part.height = part.rect.height();
    return part;
}

CWjRecordRow CWjRecordRow::build(const QVector<CWjTextBlock> &blocks, int firstRecord,
                                 const CellParts &cellParts)
{
    const int columns = blocks.size();
    // A firstRecord beyond the last column makes every column a lead column.
    const int first = qBound(0, firstRecord, columns);
    QVector<CWjCellParts> lead(first);
    for (int c = 0; c < first; ++c) {
        for (const CWjTextCell &cell : blocks.at(c))
            lead[c] << cellParts(c, cell);
    }
    int records = 0;
    for (int c = first; c < columns; ++c)
        records = qMax(records, int(blocks.at(c).size()));
    QVector<QVector<CWjCellParts>> cells(records);
    for (int j = 0; j < records; ++j) {
        for (int c = first; c < columns; ++c) {
            const CWjTextBlock &block = blocks.at(c);
            // Blocks of three cells and one cell make three records; the shorter column gets empty
            // cells in the last two.
            cells[j] << (j < block.size() ? cellParts(c, block.at(j)) : CWjCellParts());
        }
    }
    return CWjRecordRow(lead, cells);
}

namespace {
int partsHeight(const CWjCellParts &parts)
{
    int h = 0;
    for (const CWjRowPart &part : parts)
        h += part.height;
    return h;
}
} // namespace

int CWjRecordRow::recordHeight(int record) const
{
    int h = 0;
    for (const CWjCellParts &cell : m_records.at(record))
        h = qMax(h, partsHeight(cell));
    return h;
}

// A record without any lines counts as blank too.
bool CWjRecordRow::recordIsBlank(int record) const
{
    for (const CWjCellParts &cell : m_records.at(record)) {
        for (const CWjRowPart &part : cell) {
            if (cwjHasText(part.text))
                return false;
        }
    }
    return true;
}

int CWjRecordRow::height() const
{
    int tallest = 0;
    for (const CWjCellParts &column : m_lead)
        tallest = qMax(tallest, partsHeight(column));
    int records = 0;
    for (int j = 0; j < m_records.size(); ++j)
        records += recordHeight(j);
    // Lead columns run beside the records, so the larger side counts: a lead of 50 next to records
    // of 20 and 25 gives 50.
    return qMax(tallest, records);
}

QVector<int> CWjRecordRow::print(int top, int bodyBottom, const Draw &draw,
                                 const BreakPage &breakPage, const RecordStarts &recordStarts,
                                 const CWjRowFlow &flow) const
{
    const int leads = m_lead.size();
    const int columns = leads + m_recordColumns;
    const int records = m_records.size();
    QVector<int> y(columns, top);
    QVector<int> next(columns, 0);
    int pageTop = top;
    bool freshPage = false;
    int record = 0;
    int recordTop = top;
    bool recordStarted = false;
    QVector<int> linesPlaced(columns, 0);
    QVector<bool> brokeAfterLines(columns, false);

    // Places the parts of one cell from y on while they fit; on a fresh page
    // the first line goes in even when taller than the page, so that the row
    // always ends, and is drawn clipped at the body's bottom.
    auto place = [&](int column, const CWjCellParts &parts) {
        bool first = y.at(column) == pageTop;
        while (next.at(column) < parts.size()) {
            // Checked only while a line is still waiting, so a column with exactly breakAfterLines
            // lines causes no break. The flag lets the column carry on after its one break.
            if (flow.breakAfterLines > 0 && !brokeAfterLines.at(column)
                && linesPlaced.at(column) >= flow.breakAfterLines) {
                brokeAfterLines[column] = true;
                return false;
            }
            const CWjRowPart &part = parts.at(next.at(column));
            const bool staysAtFoot = flow.blankLinesStayAtFoot && part.text.isEmpty();
            if (!staysAtFoot
                && !lineGoesIn(y.at(column), part.height, bodyBottom, freshPage && first))
                return false;
            // bodyBottom is the last usable position, hence the + 1: from y 90 to bottom 99 there
            // is room for 10.
            const int left = bodyBottom - y.at(column) + 1;
            if (draw && !part.text.isEmpty()) {
                if (part.rect.height() > left) {
                    // Clips a copy, since the stored part is const and its full height is still
                    // needed below.
                    CWjRowPart shown = part;
                    shown.rect.setHeight(qMax(0, left));
                    draw(column, shown, y.at(column));
                } else {
                    draw(column, part, y.at(column));
                }
            }
            y[column] += part.height;
            ++next[column];
            first = false;
            linesPlaced[column] += part.lines;
            if (flow.placed)
                flow.placed(column, part);
        }
        return true;
    };

    // Each round fills one page: first the lead columns, then records until one does not fit. The
    // row ends when both sides are finished.
    forever
    {
        bool leadDone = true;
        for (int c = 0; c < leads; ++c)
            leadDone = place(c, m_lead.at(c)) && leadDone;

        while (record < records) {
            if (!recordStarted) {
                // A record moves to the next page whole, and a blank one
                // with the record after it, unless the page holds nothing
                // of the row's records yet.
                if (flow.wholeRecords) {
                    int need = recordHeight(record);
                    if (recordIsBlank(record) && record + 1 < records)
                        need += recordHeight(record + 1);
                    // With recordTop 80, need 30 and bottom 99 the record would end at 109, so it
                    // waits for the next page. A record already at the top of the page starts
                    // regardless, otherwise one taller than a page would never be placed.
                    if (recordTop + need - 1 > bodyBottom && recordTop > pageTop)
                        break;
                }
                // Stays set across a page break, so a record that continues is neither announced
                // again nor restarted from its first line.
                recordStarted = true;
                for (int c = leads; c < columns; ++c) {
                    y[c] = recordTop;
                    next[c] = 0;
                }
                if (recordStarts)
                    recordStarts(record, recordTop, pageTop);
            }
            bool done = true;
            // place stands left of the && so that every column gets its turn on this page even
            // after another has stopped.
            for (int k = 0; k < m_recordColumns; ++k)
                done = place(leads + k, m_records.at(record).at(k)) && done;
            if (!done)
                break;
            // The next record starts below the tallest cell of this one.
            for (int c = leads; c < columns; ++c)
                recordTop = qMax(recordTop, y.at(c));
            ++record;
            recordStarted = false;
        }

        if (leadDone && record >= records)
            break;
        pageTop = breakPage();
        freshPage = true;
        for (int c = 0; c < columns; ++c)
            y[c] = pageTop;
        recordTop = pageTop;
    }
    // Record columns all end at the bottom of the last record, while lead columns keep their own
    // bottom.
    for (int c = leads; c < columns; ++c)
        y[c] = qMax(y.at(c), recordTop);
    return y;
}

/*
 * Paints the rows of one report table and works on the report's shared layout state: current_y,
 * column_top, row_bottom, page_broken and paint_pass. With paint_pass off the same paths only
 * measure. A section goes through paintSection, which decides on a break before each row, takes a
 * widow count from a dry run and lets print_row flow the cells line by line. A ruled table goes
 * through paintRuledRows, which moves a row that does not fit to the next page and prints it as
 * records. Dividers begin at column_top, so each page break here sets column_top and row_bottom
 * again after next_page.
 */
#include "printout/cwjreporttablepainter.h"

#include "printout/cwjprintoutreport.h"

#include <QPainter>

#include <algorithm>

// Keeps a reference to the report and the bare painter pointer, so report must not be null and
// both must outlive this object. The columns and the data are held as its own copies.
CWjReportTablePainter::CWjReportTablePainter(CWjPrintoutReport *report, QPainter *painter,
                                             const QVector<Column> &columns,
                                             const QList<CWjTextColumn> &data)
    : m_report(*report)
    , m_painter(painter)
    , m_columns(columns)
    , m_data(data)
{
}

// Columns may differ in length: blocks of 3, 1 and 0 give three rows, and no columns at all give
// none.
int CWjReportTablePainter::rowCount(const QList<CWjTextColumn> &data)
{
    int rows = 0;
    for (const CWjTextColumn &column : data)
        rows = qMax(rows, int(column.size()));
    return rows;
}

// Reads m_data.at(c) for each column, so a section needs at least as many data columns as column
// definitions. The ruled rows read value(c) instead and take a missing column as empty.
QVector<CWjReportTablePainter::RowColumn> CWjReportTablePainter::row(int index) const
{
    QVector<RowColumn> columns(m_columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        columns[c].x = m_columns.at(c).x;
        columns[c].width = m_columns.at(c).width;
        columns[c].block = cwjBlockAt(m_data.at(c), index);
    }
    return columns;
}

void CWjReportTablePainter::finishRow(int index)
{
    CWjPrintoutReport &r = m_report;
    // Set before the gap is added, so that dividers end with the row and do not run into the gap
    // below it.
    r.row_bottom = r.current_y;
    // The last row gets no rule, and a rule that would reach the foot of the body is left out as
    // well.
    if (r.paint_pass && index != rowCount(m_data) - 1) {
        const int ly = r.current_y + r.half_line_height;
        if (ly < r.body_bottom) {
            r.clip_to_page(m_painter);
            const int x = r.left_margin + r.label_width + r.char_width;
            const int width = r.usable_width - r.label_width - r.char_width;
            // drawLine includes its end point, hence the - 1. With left_margin 100, usable_width
            // 1000, label_width 200 and char_width 10 the rule runs from 310 to 1099, the last
            // position within the body's width.
            m_painter->drawLine(x, ly, x + width - 1, ly);
        }
    }
    r.current_y += r.line_height;
}

// ---------------------------------------------------------------- sections

void CWjReportTablePainter::paintSection(const CWjTextBlock &heading)
{
    CWjPrintoutReport &r = m_report;
    QPainter *painter = m_painter;
    // Read again at the end of the section, where it decides whether headingBottom still refers to
    // the present page.
    r.page_broken = false;
    r.row_bottom = r.column_top = r.current_y;
    const int rows = rowCount(m_data);
    // Without rows the loop does not run: the heading is not printed and current_y stays where it
    // was.
    int headingBottom = r.current_y;
    for (int k = 0; k < rows; ++k) {
        const QVector<RowColumn> columns = row(k);

        bool broke = false;
        bool computed = false;
        int breakCount = -1;
        QRect hr;
        // The dividers of the page being left must be drawn before next_page, from the old
        // column_top to the last row. Before the first row there is nothing to divide yet.
        auto breakBeforeRow = [&]() {
            if (k > 0)
                draw_dividers(r.column_top, r.row_bottom);
            r.next_page(painter);
            r.row_bottom = r.column_top = r.current_y;
            broke = true;
        };
        if (k == 0) {
            CWjPrintoutReport::HeadingScope scope(&r);
            hr = r.cells_rect(painter, r.heading_font, r.label_width, heading);
            // body_bottom is the last position that may be used. A heading of height 100 at 900
            // takes 900 to 999 and still fits a body_bottom of 999.
            if (r.current_y + hr.height() - 1 > r.body_bottom) {
                r.next_page(painter);
                r.row_bottom = r.column_top = r.current_y;
                broke = true;
            }
        }
        // After a break for the heading the row already begins on a new page, so these tests are
        // skipped and cannot break a second time.
        if (!broke) {
            if (row_first_line_overflows(r.contents_font, columns)) {
                breakBeforeRow();
            } else if (row_orphan_break(r.contents_font, columns)) {
                breakBeforeRow();
            } else {
                // The result is -1 for no correction, 0 when the whole row has to move, or the
                // number of lines after which the page is to break.
                breakCount = row_widow_break(columns);
                computed = true;
                // computed stays true, so the 0 goes on to print_row, which treats it like -1 and
                // forces no break on the new page.
                if (breakCount == 0) {
                    breakBeforeRow();
                } else if (k == 0 && breakCount == 1) {
                    // The widow rule would leave the heading with one line
                    // of its first row: both go to the next page, where the
                    // row is measured again.
                    breakBeforeRow();
                    computed = false;
                }
            }
        }
        // Reached after a break that made any earlier measurement invalid; the dry run now starts
        // from the new current_y.
        if (!computed)
            breakCount = row_widow_break(columns);
        if (k == 0) {
            CWjPrintoutReport::HeadingScope scope(&r);
            r.print_cells(painter, r.heading_font, QPoint(r.left_margin, r.current_y),
                          r.label_width, heading, -1, CWjPrintoutReport::BodyFlags, false);
            // Includes a line of gap so that it compares with current_y after finishRow. A heading
            // of height 60 at 100 with line_height 20 gives 179, so a short table ending at 140 is
            // moved down to 179.
            headingBottom = hr.height() + r.current_y + r.line_height - 1;
            // A break before the heading took it along: the heading and
            // what follows it stand on one page.
            r.page_broken = false;
        }

        r.current_y = print_row(columns, breakCount, nullptr);
        finishRow(k);
    }
    // Closes the dividers on the section's last page; those of earlier pages were drawn at each
    // break.
    draw_dividers(r.column_top, r.row_bottom);
    // After a break among the rows headingBottom is a position on an earlier page and must not
    // push current_y down.
    if (!r.page_broken && r.current_y < headingBottom)
        r.current_y = headingBottom;
}

void CWjReportTablePainter::draw_dividers(int top, int bottom)
{
    CWjPrintoutReport &r = m_report;
    if (!r.paint_pass || top >= bottom)
        return;
    r.clip_to_page(m_painter);
    // The first column has no neighbour on its left, so the loop starts at 1. A column at 400 with
    // half_char_width 5 gets its divider at 395.
    for (int c = 1; c < m_columns.size(); ++c) {
        const int x = m_columns.at(c).x - r.half_char_width;
        m_painter->drawLine(x, top, x, bottom);
    }
}

// Tests the first printed line of each column, in the first cell's own font if it has one. One
// column that does not fit is enough to move the row; columns with an empty block have no say.
bool CWjReportTablePainter::row_first_line_overflows(const QFont &font,
                                                     const QVector<RowColumn> &columns)
{
    CWjPrintoutReport &r = m_report;
    QPainter *painter = m_painter;
    for (const RowColumn &column : columns) {
        if (column.block.isEmpty())
            continue;
        const CWjTextCell &cell = column.block.first();
        painter->setFont(cell.has_font ? cell.font : font);
        // Only the text up to the first line break is split, which is enough for the first line.
        // Taking first() relies on cell_lines giving at least one line, even for an empty text.
        const QString first = r.cell_lines(painter, cell.text.section(QLatin1Char('\n'), 0, 0),
                                           column.width, CWjPrintoutReport::BodyFlags)
                                  .first();
        const int h = first.isEmpty() ? r.line_height_of(painter)
                                      : r.text_rect(painter, QRect(0, 0, column.width, 0), first,
                                                    CWjPrintoutReport::BodyFlags)
                                            .height();
        if (r.current_y + h - 1 > r.body_bottom)
            return true;
    }
    return false;
}

// Walks through the row as it would be placed and asks for a break if the page fills up before any
// column has two lines. With lines of 20 and body_bottom 999, a row at 970 places one line and
// moves, while a row at 950 places two and stays. A row that fits completely stays, even with a
// single line.
bool CWjReportTablePainter::row_orphan_break(const QFont &font, const QVector<RowColumn> &columns)
{
    CWjPrintoutReport &r = m_report;
    QPainter *painter = m_painter;
    int cells = 0;
    for (const RowColumn &column : columns)
        cells = qMax(cells, int(column.block.size()));
    // The counts run on from cell to cell, so two cells of one line each, one below the other,
    // count as two lines.
    QVector<int> counts(columns.size(), 0);
    int y0 = r.current_y;
    for (int i = 0; i < cells; ++i) {
        bool notFit = false;
        int lowest = y0;
        for (int c = 0; c < columns.size(); ++c) {
            const RowColumn &column = columns.at(c);
            if (i >= column.block.size())
                continue;
            const CWjTextCell &cell = column.block.at(i);
            painter->setFont(cell.has_font ? cell.font : font);
            const int lh = r.line_height_of(painter);
            int y = y0;
            for (const QString &part :
                 r.cell_lines(painter, cell.text, column.width, CWjPrintoutReport::BodyFlags)) {
                const int h = r.text_rect(painter, QRect(0, 0, column.width, 0), part,
                                          CWjPrintoutReport::BodyFlags)
                                  .height();
                if (y + h - 1 > r.body_bottom) {
                    notFit = true;
                    break;
                }
                y += h;
                // A part may be several lines high: 40 at a line height of 20 counts as two.
                counts[c] += h / lh;
            }
            lowest = qMax(lowest, y);
        }
        // Looked at only after all columns of this cell, so that one column with two lines keeps
        // the row here even when another column did not fit.
        const bool morethanOne
            = std::any_of(counts.cbegin(), counts.cend(), [](int n) { return n > 1; });
        if (notFit)
            return !morethanOne;
        if (morethanOne)
            return false;
        // The next cell begins below the lowest column, because cell i of each column starts on
        // one line.
        y0 = lowest;
    }
    return false;
}

// Runs print_row once without painting to learn where the lines fall, then puts the layout back.
// The state must be saved before paint_pass is switched off and restored before the real print, or
// the row would start from where the dry run ended.
int CWjReportTablePainter::row_widow_break(const QVector<RowColumn> &columns)
{
    CWjPrintoutReport &r = m_report;
    const CWjPrintoutReport::LayoutState saved = r.save_layout();
    r.paint_pass = false;
    QVector<RowLines> lines(columns.size());
    print_row(columns, -1, &lines);
    r.restore_layout(saved);

    int result = -1;
    for (const RowLines &column : lines) {
        // onPage counts the lines since the last page break, so only a column that ends with a
        // single line there can need a correction.
        if (column.onPage != 1)
            continue;
        bool moved = false;
        const int count = CWjPrintoutReport::widow_correction(
            column.total, column.onPage, column.textLinesOnPage, column.recent, &moved);
        // A page break is shared by the whole row, so the smallest count wins: 4 and 2 give 2.
        if (moved && (result == -1 || count < result))
            result = count;
    }
    return result;
}

int CWjReportTablePainter::print_row(const QVector<RowColumn> &columns, int breakAfterLines,
                                     QVector<RowLines> *dryRun)
{
    CWjPrintoutReport &r = m_report;
    QPainter *painter = m_painter;
    const int BodyFlags = CWjPrintoutReport::BodyFlags;
    QVector<CWjTextBlock> blocks;
    for (const RowColumn &column : columns)
        blocks << column.block;
    // Cell i of every column begins on one line: the cells are the row's
    // records, and all columns are record columns.
    const CWjRecordRow layout
        = CWjRecordRow::build(blocks, 0, [&](int column, const CWjTextCell &cell) {
              return cell_parts(cell, columns.at(column).width, BodyFlags, false);
          });
    auto draw = [&](int column, const CWjRowPart &part, int y) {
        if (!r.paint_pass)
            return;
        const RowColumn &c = columns.at(column);
        painter->setFont(part.font);
        r.draw_measured_text(painter, c.x, y, c.width, part.rect, part.text, BodyFlags);
    };
    // The row goes on over the page, so the dividers run down to body_bottom and not just to the
    // last row_bottom. The return value is where the flow continues on the new page.
    auto breakPage = [&]() {
        if (r.paint_pass)
            draw_dividers(r.column_top, r.body_bottom);
        r.next_page(painter);
        r.row_bottom = r.column_top = r.current_y;
        if (dryRun) {
            // The counts per page start again for each column, while total and recent run on
            // across the break.
            for (RowLines &stats : *dryRun) {
                stats.onPage = 0;
                stats.textLinesOnPage = 0;
            }
        }
        return r.current_y;
    };
    CWjRowFlow flow;
    flow.wholeRecords = false;
    // -1 for no break and 0 for a row already moved both reach the walker as 0.
    flow.breakAfterLines = qMax(0, breakAfterLines);
    flow.blankLinesStayAtFoot = true;
    if (dryRun) {
        // onPage counts line heights and textLinesOnPage counts parts: a part of two lines adds 2
        // to one and 1 to the other. recent holds the newest part first.
        flow.placed = [dryRun](int column, const CWjRowPart &part) {
            RowLines &stats = (*dryRun)[column];
            stats.total += part.lines;
            stats.onPage += part.lines;
            stats.textLinesOnPage += 1;
            stats.recent.prepend(part.lines);
        };
    }
    const QVector<int> bottoms
        = layout.print(r.current_y, r.body_bottom, draw, breakPage, {}, flow);
    // A row without columns has no maximum to take and leaves current_y unchanged.
    return bottoms.isEmpty() ? r.current_y : *std::max_element(bottoms.cbegin(), bottoms.cend());
}

// ---------------------------------------------------------------- ruled tables

void CWjReportTablePainter::paintRuledRows(const QVector<int> &dividers,
                                           const RowDecoration &decorate)
{
    CWjPrintoutReport &r = m_report;
    r.row_bottom = r.column_top = r.current_y;
    // Kept in a member because print_record_row needs the positions when it breaks a page in the
    // middle of a row.
    m_dividers = dividers;
    const int rows = rowCount(m_data);
    for (int i = 0; i < rows; ++i) {
        r.current_y = print_whole_row(i, decorate);
        finishRow(i);
        // Drawn after each row from column_top down to that row, which finishRow has just set as
        // row_bottom. When the next row moves to a new page, the page left behind already has its
        // dividers.
        if (r.paint_pass) {
            r.clip_to_page(m_painter);
            for (const int x : dividers)
                m_painter->drawLine(x, r.column_top, x, r.row_bottom);
        }
    }
}

// Measures through the same record_row that print_record_row uses, so the height agrees with what
// the page break is decided on. Nothing is drawn and current_y does not move.
int CWjReportTablePainter::ruledRowHeight(int index) const
{
    if (index < 0 || index >= rowCount(m_data))
        return 0;
    return record_row(index).height();
}

int CWjReportTablePainter::print_whole_row(int index, const RowDecoration &decorate)
{
    const QVector<int> bottom = print_record_row(index);
    // Called in the measuring pass too, since paint_pass is not tested here; a callback that draws
    // has to look at it itself. The bottoms belong to the page the row ends on.
    if (decorate) {
        QVector<CWjTextBlock> blocks(m_columns.size());
        for (int c = 0; c < blocks.size(); ++c)
            blocks[c] = cwjBlockAt(m_data.value(c), index);
        decorate(blocks, bottom);
    }
    return *std::max_element(bottom.cbegin(), bottom.cend());
}

void CWjReportTablePainter::setRecordColumns(int first, const RecordStarts &started)
{
    // With three columns a first of 5 becomes 3, so that all columns lead, and -2 becomes 0, so
    // that all list records. Call this before measuring or printing, as record_row reads the value
    // each time.
    m_firstRecordColumn = qBound(0, first, int(m_columns.size()));
    m_recordStarts = started;
}

CWjCellParts CWjReportTablePainter::cell_parts(const CWjTextCell &cell, int width, int flags,
                                               bool baseFontMetrics) const
{
    CWjPrintoutReport &r = m_report;
    QPainter *painter = m_painter;
    CWjCellParts parts;
    // Measuring changes the painter's font; save and restore keep that from the callers, who may
    // be in the middle of drawing.
    painter->save();
    painter->setFont(r.contents_font);
    // The base line height must be taken while contents_font is set, before the cell's own font
    // replaces it.
    const int baseLh = r.line_height_of(painter);
    const QFont font = cell.has_font ? cell.font : r.contents_font;
    painter->setFont(font);
    const int ownLh = r.line_height_of(painter);
    const int lh = baseFontMetrics ? baseLh : ownLh;
    // As print_cells sets a cell: its lines broken in its own font, each of
    // them a base line high where the column counts in base lines.
    for (const QString &text : r.cell_lines(painter, cell.text, width, flags)) {
        parts << CWjRowPart::line(
            text, font, lh,
            [&] { return r.text_rect(painter, QRect(0, 0, width, 0), text, flags); }, ownLh,
            baseFontMetrics ? baseLh : 0);
    }
    painter->restore();
    return parts;
}

CWjRecordRow CWjReportTablePainter::record_row(int index) const
{
    QVector<CWjTextBlock> blocks;
    for (int c = 0; c < m_columns.size(); ++c)
        blocks << cwjBlockAt(m_data.value(c), index);
    // A table without record columns has rows whose columns all lead.
    return CWjRecordRow::build(
        blocks, m_firstRecordColumn >= 0 ? m_firstRecordColumn : int(m_columns.size()),
        [this](int column, const CWjTextCell &cell) {
            const Column &c = m_columns.at(column);
            return cell_parts(cell, c.width, c.flags, c.baseFontMetrics);
        });
}

QVector<int> CWjReportTablePainter::print_record_row(int index)
{
    CWjPrintoutReport &r = m_report;
    QPainter *painter = m_painter;
    const CWjRecordRow layout = record_row(index);
    // A row taller than a page goes on from where a page begins: a break
    // there would only leave a page empty.
    if (r.current_y + layout.height() - 1 > r.body_bottom && !r.at_page_top()) {
        // No dividers are drawn here, as paintRuledRows has already taken them down to the last
        // row.
        r.next_page(painter);
        r.row_bottom = r.column_top = r.current_y;
    }
    auto draw = [&](int column, const CWjRowPart &part, int y) {
        if (!r.paint_pass)
            return;
        const Column &c = m_columns.at(column);
        painter->setFont(part.font);
        r.draw_measured_text(painter, c.x, y, c.width, part.rect, part.text, c.flags);
    };
    auto breakPage = [&]() {
        // Reached when a row is split between pages, so the dividers go to the foot of the body.
        if (r.paint_pass && r.column_top < r.body_bottom) {
            r.clip_to_page(painter);
            for (const int x : qAsConst(m_dividers))
                painter->drawLine(x, r.column_top, x, r.body_bottom);
        }
        r.next_page(painter);
        r.row_bottom = r.column_top = r.current_y;
        return r.current_y;
    };
    // Adds the row's index to what the walker reports. It is told in the measuring pass as well as
    // when painting.
    auto started = [&](int record, int top, int pageTop) {
        if (m_recordStarts)
            m_recordStarts(index, record, top, pageTop);
    };
    return layout.print(r.current_y, r.body_bottom, draw, breakPage, started);
}

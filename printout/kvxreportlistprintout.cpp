/*
 * Lays out and prints table rows for a list that runs over several pages under a repeated title.
 * The same calls serve a measuring pass and a painting pass: with paint_pass off nothing is drawn,
 * while current_y and current_page move on alike, so both passes break at the same places.
 * measure_sample has to come first, since the title's gap and the first row's position use
 * line_height; start_page then sets up the page. Rows become a CWjRecordRow, which calls back for
 * drawing and for page breaks.
 */
#include "printout/kvxreportlistprintout.h"

#include "core/kvxduration.h"
#include "core/wjconstants.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>

KVXReportListPrintout::KVXReportListPrintout(QObject *parent, int currentEntryId)
    : CWjPrintoutReport(parent, QList<int>())
{
    current_entry_id = currentEntryId;
}

void KVXReportListPrintout::measure_sample(QPainter *painter)
{
    painter->save();
    painter->setFont(contents_font);
    const QRect r = single_line_rect(painter, Wj::LineHeightSample);
    painter->restore();
    char_width = r.width();
    // Integer halves round down: a line height of 15 gives a half of 7.
    half_char_width = char_width / 2;
    line_height = r.height();
    half_line_height = line_height / 2;
}

void KVXReportListPrintout::page_header(QPainter *painter)
{
    // The engine would draw a non-empty title into a header band that
    // prepare() did not reserve; this list prints its title in the body.
    const QString kept = title;
    title.clear();
    print_header(painter);
    // print_title reads the title straight after this call, so it has to be back by then.
    title = kept;
}

void KVXReportListPrintout::start_page(QPainter *painter)
{
    current_page = 1;
    if (paint_pass)
        page_header(painter);
    // Has to run before page_body_top is asked, because it sets list_title_height, which that
    // position includes.
    print_title(painter, body_top);
    current_y = page_body_top();
}

// Leaves the current page and puts current_y at the first row position of the next one. The footer
// is printed before new_page, while current_page still holds the number of the page being left;
// the header follows once the number has gone up. Without painting the count goes up too, so that
// it agrees with the painting pass.
void KVXReportListPrintout::next_page(QPainter *painter, bool withFooter)
{
    if (paint_pass) {
        if (withFooter)
            print_footer(painter);
        new_page(painter);
        ++current_page;
        page_header(painter);
    } else {
        ++current_page;
    }
    page_broken = true;
    print_title(painter, body_top);
    current_y = page_body_top();
}

// Measures the title in both passes, since page_body_top depends on its height even when nothing
// is drawn. With a title 20 high and a line height of 14, list_title_height is 20 + 7 = 27 and the
// first row starts at body_top + 27 + 14 = body_top + 41.
void KVXReportListPrintout::print_title(QPainter *painter, int y)
{
    painter->setFont(title_font);
    HeadPiece piece = head_piece(painter, title);
    piece.rect.moveTo(left_margin, y);
    if (paint_pass)
        draw_head_piece(painter, piece);
    list_title_height = piece.rect.height() + half_line_height;
}

// The painter's font must already be the one fontKey stands for, since a miss measures with
// whatever font is set. The text is measured at the origin, so the stored result does not depend
// on where a row stands.
QRect KVXReportListPrintout::measured(QPainter *painter, const QString &fontKey, int width,
                                      const QString &text, int flags)
{
    // The text goes last, so that a separator character inside it cannot be taken for the end of
    // another field.
    const QString key = fontKey + QLatin1Char('\x1f') + QString::number(width) + QLatin1Char('\x1f')
        + QString::number(flags) + QLatin1Char('\x1f') + text;
    auto found = m_measured.constFind(key);
    if (found != m_measured.constEnd())
        return found.value();
    const QRect r = text_rect(painter, QRect(0, 0, width, 0), text, flags);
    m_measured.insert(key, r);
    return r;
}

CWjCellParts KVXReportListPrintout::cell_parts(QPainter *painter, const QFont &font,
                                               const RowColumn &column, const CWjTextCell &cell)
{
    // A miss leaves the measured font set on the painter, so the wanted font has to be set again
    // afterwards. The lower bound of 1 keeps a line from having no height.
    auto lineHeight = [&](const QFont &f, const QString &key) {
        auto found = m_lineHeights.constFind(key);
        if (found != m_lineHeights.constEnd())
            return found.value();
        painter->setFont(f);
        const int lh = qMax(1, single_line_rect(painter, Wj::LineHeightSample).height());
        m_lineHeights.insert(key, lh);
        return lh;
    };
    CWjCellParts parts;
    painter->save();
    const QString baseKey = font.key();
    const int baseLh = lineHeight(font, baseKey);
    const QFont &cellFont = cell.has_font ? cell.font : font;
    const QString cellKey = cell.has_font ? cellFont.key() : baseKey;
    const int ownLh = lineHeight(cellFont, cellKey);
    // With a base line of 14 and an own line of 20, a column with baseFontMetrics counts 14 for a
    // line, another column 20.
    const int lh = column.baseFontMetrics ? baseLh : ownLh;
    // A paragraph taller than a fresh page's body goes on line by line.
    // A cell breaks its lines in its own font, the one it is drawn in;
    // with the base font's metrics each of its lines takes a base line.
    painter->setFont(cellFont);
    // Both ends of the body are inclusive, hence the + 1: a first row at 100 and a bottom at 799
    // leave a height of 700.
    const QStringList texts = text_lines(painter, cell.text, column.width, column.flags,
                                         body_bottom - page_body_top() + 1);
    for (const QString &text : texts) {
        parts << CWjRowPart::line(
            text, cellFont, lh,
            [&] {
                // measured takes its font from the painter, so it is set here to match cellKey.
                painter->setFont(cellFont);
                return measured(painter, cellKey, column.width, text, column.flags);
            },
            ownLh, column.baseFontMetrics ? baseLh : 0);
    }
    painter->restore();
    return parts;
}

int KVXReportListPrintout::row_height(QPainter *painter, const QFont &font,
                                      const QVector<RowColumn> &columns)
{
    // Uses the same firstRecord as print_row, so the height tested before a break belongs to the
    // row that is then printed.
    return record_row_height(painter, font, columns, columns.size());
}

QVector<int> KVXReportListPrintout::print_row(QPainter *painter, const QFont &font,
                                              const QVector<RowColumn> &columns)
{
    // A row of columns that all lead is a record row without records.
    return print_record_row(painter, font, columns, columns.size());
}

// Both the height and the printing of a row are built from here, which keeps them in agreement.
// The blocks stay in the order of columns, so the column number passed to the callback finds its
// own width and flags.
CWjRecordRow KVXReportListPrintout::record_row(QPainter *painter, const QFont &font,
                                               const QVector<RowColumn> &columns, int firstRecord)
{
    QVector<CWjTextBlock> blocks;
    for (const RowColumn &column : columns)
        blocks << column.block;
    return CWjRecordRow::build(blocks, firstRecord, [&](int column, const CWjTextCell &cell) {
        return cell_parts(painter, font, columns.at(column), cell);
    });
}

int KVXReportListPrintout::record_row_height(QPainter *painter, const QFont &font,
                                             const QVector<RowColumn> &columns, int firstRecord)
{
    return record_row(painter, font, columns, firstRecord).height();
}

// Prints from current_y and returns the column bottoms; current_y itself is moved here by page
// breaks alone, so the caller has to set it below the row. In the measuring pass row.print runs
// too and just the drawing is left out, so that breaks and bottoms come out the same.
QVector<int> KVXReportListPrintout::print_record_row(QPainter *painter, const QFont &font,
                                                     const QVector<RowColumn> &columns,
                                                     int firstRecord,
                                                     const CWjRecordRow::RecordStarts &started,
                                                     const std::function<void()> &beforeBreak)
{
    const CWjRecordRow row = record_row(painter, font, columns, firstRecord);
    auto draw = [&](int c, const CWjRowPart &part, int y) {
        if (!paint_pass)
            return;
        const RowColumn &column = columns.at(c);
        painter->setFont(part.font);
        draw_measured_text(painter, column.x, y, column.width, part.rect, part.text, column.flags);
    };
    auto breakPage = [&]() {
        // Runs before next_page, while current_y and the painter still belong to the page being
        // left.
        if (beforeBreak)
            beforeBreak();
        next_page(painter);
        // next_page has put current_y at the top of the new page, where the rest of the row goes
        // on.
        return current_y;
    };
    return row.print(current_y, body_bottom, draw, breakPage, started);
}

QString KVXReportListPrintout::duration_text(int minutes)
{
    return kvxDurationText(minutes);
}

// An empty column gives 0. The final cap holds even if a measured rectangle comes out wider than
// the maximum it was given.
int KVXReportListPrintout::widest(QPainter *painter, const CWjTextColumn &column, int maximum)
{
    int width = 0;
    for (const CWjTextBlock &block : column)
        width = qMax(width, cells_rect(painter, contents_font, maximum, block).width());
    return qMin(width, maximum);
}

void KVXReportListPrintout::print_company_table(QPainter *painter, const CWjTextColumn &c1,
                                                const CWjTextColumn &c2, const CWjTextColumn &c3)
{
    if (is_blank(c1) && is_blank(c2) && is_blank(c3))
        return;
    const int W = usable_width;
    const int G = char_width;
    // The columns are sized from left to right, so what one does not use is open to the next. With
    // W = 1000 and G = 10 the first may take 490; if it needs 300, the second may take 350; if
    // that needs 200, the third may take 1000 - 300 - 200 - 20 = 480.
    const int w1 = widest(painter, c1, (W - 2 * G) / 2);
    const int w2 = widest(painter, c2, (W - w1) / 2);
    // The two gaps come out of the last column, so it ends at the margin.
    const int w3 = widest(painter, c3, W - w1 - w2 - 2 * G);
    const int x1 = left_margin;
    const int x2 = x1 + w1 + G;
    const int x3 = x2 + w2 + G;
    // Every column is sized within its share of the page, so each is
    // printed wrapped too.
    const int left = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const int right = Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip | Qt::TextWordWrap;
    // The longest column sets the count, so cwjBlockAt is also asked for rows past the end of a
    // shorter one.
    const int rows = qMax(c1.size(), qMax(c2.size(), c3.size()));
    for (int i = 0; i < rows; ++i) {
        QVector<RowColumn> columns(3);
        columns[0] = { x1, w1, cwjBlockAt(c1, i), left, false };
        columns[1] = { x2, w2, cwjBlockAt(c2, i), right, false };
        columns[2] = { x3, w3, cwjBlockAt(c3, i), right, false };
        const int height = row_height(painter, contents_font, columns);
        // With body_bottom at 799, a row at y 700 fits up to a height of 100, since 700 + 100 - 1
        // = 799; a height of 101 moves it to the next page, unless 700 is already the top of the
        // body.
        if (breaks_before(height))
            next_page(painter);
        const QVector<int> bottoms = print_row(painter, contents_font, columns);
        // The deepest column decides where the next row starts, with one line height as the gap.
        current_y = *std::max_element(bottoms.cbegin(), bottoms.cend()) + line_height;
    }
}

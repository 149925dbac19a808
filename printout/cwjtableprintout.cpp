/*
 * Prints a list of text rows as a table of up to four columns whose widths follow given fractions.
 * print_columns runs the job in a fixed order: open printer and painter, shrink the font until the
 * widest words stand side by side, fix column_widths and row_gap, count the pages and then print
 * them. Counting and printing both go through print_rows with the same font and widths, because
 * otherwise page_count would not match the pages printed. The remaining methods order the rows by
 * two static cell indexes, format cell texts and turn a filter into a list request.
 */
#include "printout/cwjtableprintout.h"

#include "core/companyoutputformat.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "printout/cwjreaderror.h"
#include "printout/cwjtexts.h"

#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTime>
#include <QVariant>
#include <QVector>

#include <algorithm>

// Lies between neighbouring columns only, so four columns give up 90 of the usable width.
const int CWjTablePrintout::ColumnGap = 30;
const int CWjTablePrintout::CellFlags
    = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
// Static because the comparison functions given to std::stable_sort are plain functions without an
// object. All table printouts therefore share the two indexes.
int CWjTablePrintout::sort_date_cell = 0;
int CWjTablePrintout::sort_company_cell = 0;

namespace {
const int SmallestPointSize = 6;

// Widths by fractions, for any number of columns; see fit_4_columns.
bool fitColumns(int total, const QVector<int> &mins, const QVector<double> &fractions,
                QVector<int> &widths)
{
    // A column whose minimum exceeds its share gets the minimum, and the others divide the rest. A
    // total of 1000 with minimums 300, 100, 100 and fractions 0.2, 0.4, 0.4 has shares 200, 400,
    // 400; the first column takes 300 and the others 350 each.
    const int n = mins.size();
    widths = QVector<int>(n, 0);
    int minimumSum = 0;
    for (int m : mins)
        minimumSum += m;
    if (total < minimumSum)
        return false;

    QVector<bool> isShort(n, false);
    int shortCount = 0;
    QVector<int> shares(n, 0);
    for (int i = 0; i < n; ++i) {
        // Shares are rounded down, so the widths may add up to a little less than total: 1001 in
        // two halves gives 500 and 500.
        shares[i] = int(total * fractions.at(i));
        isShort[i] = mins.at(i) > shares.at(i);
        if (isShort.at(i))
            ++shortCount;
    }
    if (shortCount == 0) {
        widths = shares;
        return true;
    }
    // Possible when the fractions add up to less than 1. The minimums fit together, as checked
    // above, and what is left over stays unused.
    if (shortCount == n) {
        widths = mins;
        return true;
    }

    int given = 0;
    QVector<int> restMins;
    QVector<double> restFractions;
    QVector<int> restIndexes;
    double restFractionSum = 0;
    for (int i = 0; i < n; ++i) {
        if (isShort.at(i)) {
            widths[i] = mins.at(i);
            given += mins.at(i);
        } else {
            restIndexes << i;
            restMins << mins.at(i);
            restFractions << fractions.at(i);
            restFractionSum += fractions.at(i);
        }
    }
    const int rest = total - given;
    if (restIndexes.size() == 1) {
        const int i = restIndexes.first();
        if (rest < mins.at(i))
            return false;
        // The only column left takes the whole rest, not just its share: 500 with minimums 300 and
        // 50 and equal fractions gives 300 and 200.
        widths[i] = rest;
        return true;
    }
    // Scaled to add up to 1 again, so that the rest is divided completely; if all are 0 the
    // columns share it equally.
    for (double &f : restFractions)
        f = restFractionSum > 0 ? f / restFractionSum : 1.0 / restFractions.size();
    QVector<int> restWidths;
    // A column that had enough before may fall short in the smaller rest. For 1000 with minimums
    // 500, 280, 100 and fractions 0.4, 0.3, 0.3 the rest is 500, the second column's share is only
    // 250, and the result is 500, 280 and 220. Each call has fewer columns, so the recursion ends.
    if (!fitColumns(rest, restMins, restFractions, restWidths))
        return false;
    for (int k = 0; k < restIndexes.size(); ++k)
        widths[restIndexes.at(k)] = restWidths.at(k);
    return true;
}

// The cell must hold an ISO date, the form sort_date_text writes. A row too short for the index
// yields an empty text and so an invalid date.
QDate sortDate(const QStringList &row)
{
    return QDate::fromString(row.value(CWjTablePrintout::sort_date_cell), Qt::ISODate);
}

// Lower case makes the order ignore case. The comparison goes by character code and not by locale,
// so a name beginning with an umlaut comes after z.
QString sortCompany(const QStringList &row)
{
    return row.value(CWjTablePrintout::sort_company_cell).toLower();
}
} // namespace

CWjTablePrintout::CWjTablePrintout(QObject *parent, int currentEntryId, const QString &title)
    : CWjPrintout(parent, title)
    , current_entry_id(currentEntryId)
{
    // Creating a table printout resets the indexes for all of them, so other cells have to be
    // chosen after construction and before sort.
    sort_date_cell = 0;
    sort_company_cell = 0;
}

CWjTablePrintout::~CWjTablePrintout() = default;

// On false the job is over: print_columns returns without painting and without calling end_print.
bool CWjTablePrintout::begin_print(CWjPrintoutMode newMode, const QString &fileName, bool ask)
{
    set_mode(newMode);
    if (!create_printer())
        return false;
    if (newMode == PrintoutPdf)
        return setup_pdf(fileName, ask, PdfFolderLists);
    return setup_output(fileName, ask);
}

void CWjTablePrintout::print_4_columns(bool pdf, const QString &fileName, double f1, double f2,
                                       double f3, double f4)
{
    print_columns(pdf, fileName, { f1, f2, f3, f4 });
}

void CWjTablePrintout::print_3_columns(bool pdf, const QString &fileName, double f1, double f2,
                                       double f3)
{
    print_columns(pdf, fileName, { f1, f2, f3 });
}

// The number of fractions is the number of columns. It has to be two to four, since print_rows
// refuses other counts and column_widths is filled for four.
void CWjTablePrintout::print_columns(bool pdf, const QString &fileName,
                                     const QList<double> &fractions)
{
    const int columns = fractions.size();
    // Nothing to list: no dialog, no page, and a file of that name stays
    // as it is.
    if (rows.isEmpty()) {
        KVXMessage::information(nullptr, title.isEmpty() ? tr("Liste drucken") : title,
                                tr("Die Liste enthält keine Einträge. Es wurde nichts gedruckt."));
        return;
    }
    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return;
    QPainter painter;
    if (!begin_painter(painter)) {
        // begin_print has succeeded by now, so the job must be closed even though nothing could be
        // painted.
        end_print();
        return;
    }
    prepare(&painter);
    painter.setFont(contents_font);
    // contents_font is a member that the fitting below may shrink; the size is put back whether
    // the job finishes or is abandoned.
    const int startSize = contents_font.pointSize();

    // A table that cannot be laid out ends the job without a page: the
    // painter ends without being counted as painted, so no file is written
    // over an existing one and nothing is opened.
    auto abandon = [&]() {
        KVXMessage::critical(nullptr, tr("Fehler"),
                             tr("Die Tabelle konnte nicht formatiert werden.\nBitte wählen Sie "
                                "eine Schriftgröße kleiner als 6-Punktschrift."));
        contents_font.setPointSize(startSize);
        // A printer would otherwise print the empty page that ending the
        // painter sends.
        if (mode == PrintoutPrinter && printer)
            printer->abort();
        painter.end();
        end_print();
    };

    const int available = usable_width - ColumnGap * (columns - 1);
    QVector<int> minimums(columns, 1);
    bool reduced = false;
    bool fitted = false;
    int size = startSize;
    // Goes down one point at a time and measures each column again, because the minimums depend on
    // the font.
    for (;;) {
        int sum = 0;
        for (int c = 0; c < columns; ++c) {
            minimums[c] = min_column_width(&painter, c);
            sum += minimums.at(c);
        }
        if (sum <= available) {
            fitted = true;
            break;
        }
        --size;
        reduced = true;
        // Leaves before the size is set, so a job that started larger keeps its font at 6 points.
        if (size < SmallestPointSize)
            break;
        contents_font.setPointSize(size);
        painter.setFont(contents_font);
    }
    // A minimum of 300 with 910 available and a fraction of 0.25 is lowered to 227. No minimum
    // above 1 then exceeds its column's share, which lets fitColumns succeed where the sum was too
    // large before.
    if (!fitted) {
        // Not even the smallest size lets the widest words stand side by
        // side. Rather than leave the rows out, a word wider than its
        // column's share is cut at the column's edge.
        for (int c = 0; c < columns; ++c)
            minimums[c] = qMin(minimums.at(c), qMax(1, int(available * fractions.at(c))));
        // The loop sets reduced before it gives up, so a job that already started at the smallest
        // size would otherwise get a warning though its font did not change.
        reduced = contents_font.pointSize() != startSize;
    }
    if (reduced)
        KVXMessage::warning(nullptr, tr("Warnung"),
                            tr("Die Tabelle konnte nicht formatiert werden.\n Die Schriftgröße "
                               "wurde herabgesetzt."));

    QVector<int> widths;
    if (!fitColumns(available, minimums, fractions.toVector(), widths)) {
        abandon();
        return;
    }
    // Unused columns get width 0, because print_rows works out positions for all four and the
    // split key contains all four widths.
    for (int c = 0; c < 4; ++c)
        column_widths[c] = c < columns ? widths.at(c) : 0;
    // Must follow the fitting, as the gap is one line in the font finally chosen.
    row_gap = single_line_rect(&painter, Wj::LineHeightSample).height();

    // The split rows are told apart by where their texts are: a job's own
    // rows are new ones.
    m_splitKey.clear();
    page_count = 0;
    current_page = 0;
    int row = 0;
    // The next line of each column within the row under way; four zeros mean that the row has not
    // been started.
    int lines[4] = { 0, 0, 0, 0 };
    while (row < rows.size()) {
        const int rowBefore = row;
        const QVector<int> linesBefore = { lines[0], lines[1], lines[2], lines[3] };
        ++page_count;
        // The counting pass moves row and lines just as printing will, but draws nothing.
        print_rows(&painter, columns, row, lines[0], lines[1], lines[2], lines[3], true);
        // Only a page body without room for a single line takes nothing.
        if (row == rowBefore
            && linesBefore == QVector<int>({ lines[0], lines[1], lines[2], lines[3] })) {
            abandon();
            return;
        }
    }

    // Printing starts again at the first row and has to take the same steps as the count, now with
    // a header and footer around each page.
    row = 0;
    std::fill(lines, lines + 4, 0);
    while (current_page < page_count && row < rows.size()) {
        ++current_page;
        print_header(&painter);
        const bool more
            = print_rows(&painter, columns, row, lines[0], lines[1], lines[2], lines[3], false);
        print_footer(&painter);
        // Only between pages, so that no empty page follows the last one.
        if (more && current_page < page_count)
            new_page(&painter);
    }

    // Key and lines are dropped together: a key left without its lines would match and print an
    // empty row.
    m_splitKey.clear();
    for (QStringList &split : m_splitLines)
        split.clear();
    contents_font.setPointSize(startSize);
    end_painter(painter);
    end_print();
}

// Each text is wrapped at the widest width found so far, starting from 1, so the result follows
// the longest word that cannot be broken. Cells in whole_cells are measured without wrapping and
// need room for their whole line. A column of empty texts needs 1.
int CWjTablePrintout::min_column_width(QPainter *painter, int cell)
{
    const int flags = whole_cells.contains(cell) ? CellFlags & ~Qt::TextWordWrap : CellFlags;
    int width = 1;
    for (const QStringList &row : qAsConst(rows)) {
        const QString text = row.value(cell);
        if (text.isEmpty())
            continue;
        width = qMax(width, long_text_rect(painter, width, text, flags).width());
    }
    return width;
}

// The results are written only on success; on false the caller's variables keep their values. The
// forms for three and four columns do the same.
bool CWjTablePrintout::fit_2_columns(int total, int m1, int m2, double f1, double f2, int *w1,
                                     int *w2)
{
    QVector<int> widths;
    if (!fitColumns(total, { m1, m2 }, { f1, f2 }, widths))
        return false;
    *w1 = widths.at(0);
    *w2 = widths.at(1);
    return true;
}

bool CWjTablePrintout::fit_3_columns(int total, int m1, int m2, int m3, double f1, double f2,
                                     double f3, int *w1, int *w2, int *w3)
{
    QVector<int> widths;
    if (!fitColumns(total, { m1, m2, m3 }, { f1, f2, f3 }, widths))
        return false;
    *w1 = widths.at(0);
    *w2 = widths.at(1);
    *w3 = widths.at(2);
    return true;
}

bool CWjTablePrintout::fit_4_columns(int total, int m1, int m2, int m3, int m4, double f1,
                                     double f2, double f3, double f4, int *w1, int *w2, int *w3,
                                     int *w4)
{
    QVector<int> widths;
    if (!fitColumns(total, { m1, m2, m3, m4 }, { f1, f2, f3, f4 }, widths))
        return false;
    *w1 = widths.at(0);
    *w2 = widths.at(1);
    *w3 = widths.at(2);
    *w4 = widths.at(3);
    return true;
}

// Needs column_widths to be set. It measures the same broken text with the same flags that
// print_rows draws, so the row fits the rectangle made from this height. A row of empty cells is 0
// high and takes only the gap.
int CWjTablePrintout::row_height(QPainter *painter, int row, int columns)
{
    const QStringList &cells = rows.at(row);
    int height = 0;
    for (int c = 0; c < columns && c < 4; ++c) {
        const QString text = cells.value(c);
        if (text.isEmpty())
            continue;
        const int width = column_widths[c];
        height = qMax(height,
                      long_text_rect(painter, width,
                                     breakable_text(painter, text, width, CellFlags), CellFlags)
                          .height());
    }
    return height;
}

// Splits at line breaks only, without wrapping. Empty lines are kept, and an empty text gives one
// empty line.
QStringList CWjTablePrintout::cell_lines(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

int CWjTablePrintout::line_height(QPainter *painter, const QString &line, int width)
{
    // An empty line still takes a line's height, as it does in the whole cell.
    if (line.isEmpty())
        return single_line_rect(painter, Wj::LineHeightSample).height();
    return text_rect(painter, QRect(0, 0, width, 0), line, CellFlags).height();
}

// Fills one page, beginning at row and the four line positions, and leaves them where the next
// page has to go on. A row that fits is set whole; another is split into lines, each column
// running on by itself. True means that something is left to print. countOnly may leave out
// nothing but the drawing, or the two passes would drift apart.
bool CWjTablePrintout::print_rows(QPainter *painter, int columns, int &row, int &line1, int &line2,
                                  int &line3, int &line4, bool countOnly)
{
    // Nothing is moved on here, which print_columns takes as a page without progress and abandons
    // the job.
    if (columns < 2 || columns > 4)
        return false;
    painter->setFont(contents_font);
    int *lineIndex[4] = { &line1, &line2, &line3, &line4 };
    int x[4];
    x[0] = left_margin;
    for (int c = 1; c < 4; ++c)
        x[c] = x[c - 1] + column_widths[c - 1] + ColumnGap;

    int y = body_top;
    int used = 0;
    while (row < rows.size() && used < body_height) {
        const QStringList &cells = rows.at(row);
        bool continued = false;
        for (int c = 0; c < columns; ++c)
            continued = continued || *lineIndex[c] != 0;
        // A row going on from the page before does not fit whole: measuring
        // its text again on every page made a text of many pages cost time
        // in the square of its length.
        const int h = continued ? 0 : row_height(painter, row, columns);

        if (!continued && used + h <= body_height) {
            if (!countOnly) {
                // Every cell lies within its rectangle here (the row is as
                // high as its highest cell, a column as wide as its widest
                // word), so a clip would change nothing, and on a PDF each
                // clip costs more than the text.
                if (painter->hasClipping())
                    painter->setClipping(false);
                for (int c = 0; c < columns; ++c) {
                    const QString text = cells.value(c);
                    if (!text.isEmpty())
                        painter->drawText(
                            QRect(x[c], y, column_widths[c], h), CellFlags,
                            breakable_text(painter, text, column_widths[c], CellFlags));
                }
            }
            // The gap may run past the body without harm. With body_height 1000, used 900, a row
            // of 80 and a gap of 30, the row fits and used becomes 1010, which ends the page.
            used += h + row_gap;
            y += h + row_gap;
            ++row;
            continue;
        }

        // A paragraph taller than the body goes on line by line over the
        // page breaks like the cell's other lines.
        // The row's texts stay in rows while the job runs, so where they are
        // and how long they are tells them apart; hashing them went over a
        // long text once more for every page.
        QString cellsKey;
        for (const QString &cell : cells)
            cellsKey
                += QStringLiteral("%1:%2,").arg(quintptr(cell.constData()), 0, 16).arg(cell.size());
        // The widths and the font belong in the key because the line breaks depend on them. While
        // the key matches, a row that runs over many pages is split only once.
        const QString splitKey = QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                                     .arg(row)
                                     .arg(cellsKey)
                                     .arg(column_widths[0])
                                     .arg(column_widths[1])
                                     .arg(column_widths[2])
                                     .arg(column_widths[3])
                                     .arg(painter->font().key());
        if (splitKey != m_splitKey) {
            m_splitKey = splitKey;
            for (int c = 0; c < 4; ++c)
                m_splitLines[c] = c < columns
                    ? text_lines(painter, cells.value(c), column_widths[c], CellFlags, body_height)
                    : QStringList();
        }
        const QStringList *lines = m_splitLines;

        // On a page that holds nothing yet every column takes at least one
        // line, clipped when it is taller than the body: each page moves the
        // job on, so counting the pages ends.
        const bool pageEmpty = used == 0;
        // On a page already in use a row starts only if the next line of each column fits;
        // otherwise it waits for the next page untouched. With body_height 1000 and used 950,
        // lines of 40 and 60 would end at 990 and 1010, so the row moves.
        if (!pageEmpty) {
            for (int c = 0; c < columns; ++c) {
                const int next = *lineIndex[c];
                if (next < lines[c].size()
                    && used + line_height(painter, lines[c].at(next), column_widths[c])
                        > body_height)
                    return true;
            }
        }

        int highest = used;
        int lowestY = y;
        bool linesLeft = false;
        for (int c = 0; c < columns; ++c) {
            // Each column begins at the same height and fills the page independently of the
            // others.
            int columnUsed = used;
            int columnY = y;
            int &next = *lineIndex[c];
            while (next < lines[c].size() && columnUsed < body_height) {
                const QString &line = lines[c].at(next);
                int lh = line_height(painter, line, column_widths[c]);
                if (columnUsed + lh > body_height) {
                    if (!(pageEmpty && columnUsed == 0))
                        break;
                    lh = body_height - columnUsed;
                }
                // An empty line is not drawn but still takes its height below.
                if (!countOnly && !line.isEmpty())
                    draw_text(painter, QRect(x[c], columnY, column_widths[c], lh), line, CellFlags);
                columnUsed += lh;
                columnY += lh;
                ++next;
            }
            if (next < lines[c].size())
                linesLeft = true;
            // What follows the row starts below its longest column on this page.
            highest = qMax(highest, columnUsed);
            lowestY = qMax(lowestY, columnY);
        }
        used = highest;
        y = lowestY;
        // The positions stay in the caller's variables, so the next call continues there. A column
        // already at its end adds nothing on later pages.
        if (linesLeft)
            return true;
        ++row;
        // Without this reset the next row would count as continued and lose its first lines.
        for (int c = 0; c < 4; ++c)
            *lineIndex[c] = 0;
        used += row_gap;
        y += row_gap;
    }
    // Also true when the page is full exactly at the end of a row and further rows wait.
    return row < rows.size();
}

// Bit 0 chooses date over company and bit 1 ascending over descending. Missing bits count as not
// set, so an empty array sorts by company, descending. Rows equal in both keys keep their order.
void CWjTablePrintout::sort(const QBitArray &sortBits)
{
    const bool byDate = sortBits.size() > 0 && sortBits.testBit(0);
    const bool ascending = sortBits.size() > 1 && sortBits.testBit(1);
    bool (*less)(const QStringList &, const QStringList &) = nullptr;
    if (byDate)
        less = ascending ? &less_by_date_ascending : &less_by_date_descending;
    else
        less = ascending ? &less_by_company_ascending : &less_by_company_descending;
    std::stable_sort(rows.begin(), rows.end(), less);
}

// An invalid date (no or no readable date) orders before every valid one;
// the second key always orders ascending.
bool CWjTablePrintout::less_by_date_ascending(const QStringList &a, const QStringList &b)
{
    const QDate da = sortDate(a);
    const QDate db = sortDate(b);
    if (da != db)
        return da < db;
    return sortCompany(a) < sortCompany(b);
}

bool CWjTablePrintout::less_by_date_descending(const QStringList &a, const QStringList &b)
{
    const QDate da = sortDate(a);
    const QDate db = sortDate(b);
    // Turning the order round puts rows without a valid date last.
    if (da != db)
        return da > db;
    return sortCompany(a) < sortCompany(b);
}

bool CWjTablePrintout::less_by_company_ascending(const QStringList &a, const QStringList &b)
{
    const QString ca = sortCompany(a);
    const QString cb = sortCompany(b);
    // Names that differ only in case are equal here, so the date decides between them.
    if (ca != cb)
        return ca < cb;
    return sortDate(a) < sortDate(b);
}

bool CWjTablePrintout::less_by_company_descending(const QStringList &a, const QStringList &b)
{
    const QString ca = sortCompany(a);
    const QString cb = sortCompany(b);
    if (ca != cb)
        return ca > cb;
    return sortDate(a) < sortDate(b);
}

// Midnight stands for no time: 00:00 and 00:00:30 give an empty text, as does an unreadable one,
// while 08:05:00 gives 08:05.
QString CWjTablePrintout::format_time(const QString &isoTime)
{
    const QTime time = QTime::fromString(isoTime.trimmed(), Qt::ISODate);
    if (!time.isValid() || (time.hour() == 0 && time.minute() == 0))
        return QString();
    return time.toString(QStringLiteral("hh:mm"));
}

// For display only. The form depends on the locale, so a cell used for sorting needs
// sort_date_text instead.
QString CWjTablePrintout::date_text(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

// Writes year, month and day in the form sortDate reads back; an invalid date becomes an empty
// text.
QString CWjTablePrintout::sort_date_text(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// The label is dropped together with an empty text, so that it never stands alone in a cell.
QString CWjTablePrintout::labelled(const QString &label, const QString &text)
{
    return text.isEmpty() ? QString() : label + text;
}

QString CWjTablePrintout::print_text(int index)
{
    return CWjTexts::instance()->text(index);
}

// Bits 0 to 2 of scope stand for currentReport, withoutCompany and onlyCompanies; a shorter array
// leaves the missing ones false.
KVXListFilter CWjTablePrintout::list_filter(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                            QDate toDate, const QList<int> &companyIds)
{
    KVXListFilter filter;
    filter.currentReport = scope.size() > 0 && scope.testBit(0);
    filter.withoutCompany = scope.size() > 1 && scope.testBit(1);
    filter.onlyCompanies = scope.size() > 2 && scope.testBit(2);
    filter.dateFilter = dateFilter;
    // Dates given the wrong way round are exchanged: from 10 March to 1 March becomes 1 to 10
    // March. Without the date filter they pass through as they are.
    if (dateFilter && toDate < fromDate)
        std::swap(fromDate, toDate);
    filter.fromDate = fromDate;
    filter.toDate = toDate;
    filter.companyIds = companyIds;
    return filter;
}

// request is a copy, so the caller's request is not changed. rows is the caller's list and hides
// the member of the same name, so the rows to be printed are not touched. True means that the read
// succeeded.
bool CWjTablePrintout::read_list(KVXListRequest request, const KVXListFilter &filter,
                                 KVXListRows &rows)
{
    request.scope.currentReport = filter.currentReport;
    request.scope.currentEntryId = current_entry_id;
    request.scope.dateFilter = filter.dateFilter;
    request.scope.fromDate = filter.fromDate;
    request.scope.toDate = filter.toDate;
    // Without onlyCompanies the filter's ids are ignored and the request keeps the list it came
    // with.
    if (filter.onlyCompanies)
        request.scope.companyIds = filter.companyIds;
    request.withoutCompany = filter.withoutCompany;
    return !showReadError(KVXPrintoutReader::listRows(request, rows));
}

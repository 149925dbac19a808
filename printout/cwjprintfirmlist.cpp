#include "printout/cwjprintfirmlist.h"

#include "core/companyoutputformat.h"
#include "core/kvxglobals.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxprintoutreader.h"
#include "printout/cwjreaderror.h"

#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

namespace {
// Columns of a row, in the order of the printed texts.
enum RowField {
    Type,
    Firstname,
    Lastname,
    Company,
    Street,
    Plz,
    City,
    Telephone,
    Telefax,
    Mobile,
    Email
};
const int ColumnGap = 30;
} // namespace

CWjPrintFirmList::CWjPrintFirmList(QObject *parent)
    : CWjPrintout(parent, tr("Firmenliste"))
{
    row_font = contents_font;
    heading_font = contents_font;
    heading_font.setBold(true);
}

bool CWjPrintFirmList::begin_print(CWjPrintoutMode newMode, const QString &fileName, bool ask)
{
    set_mode(newMode);
    if (!create_printer())
        return false;
    if (newMode == PrintoutPdf)
        return setup_pdf(fileName, ask, PdfFolderCompanyList);
    return setup_output(fileName, ask);
}

void CWjPrintFirmList::print(bool pdf, const QString &fileName)
{
    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return;
    if (!read_data())
        return;
    QPainter painter;
    if (!begin_painter(painter))
        return;
    prepare(&painter);
    calc_row_height(&painter);
    col1_width = int(usable_width * 0.2);
    col2_width = int(usable_width * 0.4) - ColumnGap;
    col3_width = usable_width - col1_width - col2_width - 2 * ColumnGap;

    // Wrapped names and addresses make blocks of different heights, so the
    // pages are laid out before the first one is printed: the footer needs
    // the page count. A block goes whole onto the next page when it does not
    // fit, and one taller than a page's body goes on over the pages,
    // broken between its lines.
    QList<QList<Slice>> pages;
    int used = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const Block block = layout_block(&painter, rows.at(r));
        const int height = block.height();
        if (pages.isEmpty() || (used > 0 && used + height > body_height)) {
            pages.append(QList<Slice>());
            used = 0;
        }
        const QList<int> cuts = block.cuts();
        int from = 0;
        while (from < height) {
            int to = from;
            for (int cut : cuts) {
                if (cut > from && (cut - from <= body_height - used || to == from))
                    to = cut;
                if (cut - from > body_height - used)
                    break;
            }
            pages.last() << Slice { r, from, to };
            used += to - from;
            from = to;
            if (from < height) {
                pages.append(QList<Slice>());
                used = 0;
            }
        }
    }
    page_count = pages.size();
    current_page = 0;
    for (int page = 0; page < pages.size(); ++page) {
        ++current_page;
        print_header(&painter);
        print_slices(pages.at(page), &painter);
        print_footer(&painter);
        if (page + 1 < pages.size())
            new_page(&painter);
    }
    end_painter(painter);
    end_print();
}

int CWjPrintFirmList::blocks_per_page() const
{
    // A body shorter than one block still takes one per page rather than none.
    return row_height > 0 ? qMax(1, body_height / row_height) : 1;
}

bool CWjPrintFirmList::read_data()
{
    for (int list = 1; list <= 2; ++list) {
        KVXPrintRows read;
        if (showReadError(KVXPrintoutReader::companyListRows(list, read)))
            return false;
        for (const KVXPrintRow &company : qAsConst(read)) {
            QStringList row;
            for (const QString &column : companyFieldNames())
                row << company.value(column).toString().simplified();
            rows << row;
        }
    }
    return true;
}

void CWjPrintFirmList::calc_row_height(QPainter *painter)
{
    painter->save();
    painter->setFont(heading_font);
    const int heading = single_line_rect(painter, Wj::LineHeightSample).height();
    painter->setFont(row_font);
    const int line = single_line_rect(painter, Wj::LineHeightSample).height();
    row_height = heading + 5 * line;
    painter->restore();
}

QStringList CWjPrintFirmList::wrapped_lines(QPainter *painter, const QString &text, int width)
{
    // Breaks at word boundaries and, for a word wider than the column (an
    // e-mail address, a long compound name), inside the word. The layout
    // measures a word to its end for every line before it breaks it, so a
    // word of many thousand characters cost time by the square of its
    // length; zero-width spaces (not printed) every MaxRun characters of a
    // word far wider than any column keep each measure short.
    constexpr int MaxRun = 256;
    const QChar zeroWidthSpace(0x200B);
    QString laid;
    laid.reserve(text.size() + text.size() / MaxRun);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > MaxRun) {
            laid += zeroWidthSpace;
            run = 1;
        }
        laid += c;
    }
    QTextLayout layout(laid, painter->font(), painter->device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        lines << laid.mid(line.textStart(), line.textLength()).remove(zeroWidthSpace).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

CWjPrintFirmList::Block CWjPrintFirmList::layout_block(QPainter *painter, const QStringList &row)
{
    Block block;
    painter->save();
    painter->setFont(heading_font);
    block.heading_line = single_line_rect(painter, Wj::LineHeightSample).height();
    block.descent = painter->fontMetrics().descent();
    QString name = row.value(Firstname);
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    name += row.value(Lastname);
    block.heading << wrapped_lines(painter, row.value(Type), col1_width)
                  << wrapped_lines(painter, row.value(Company), col2_width)
                  << wrapped_lines(painter, name, col3_width);

    painter->setFont(row_font);
    block.detail_line = single_line_rect(painter, Wj::LineHeightSample).height();
    QString place = row.value(Plz);
    if (!place.isEmpty())
        place += QLatin1Char(' ');
    place += row.value(City);
    const QString address[4] = { row.value(Street), place, QString(), QString() };
    const QString contact[4] = {
        tr("Telefon:") + QLatin1Char(' ') + row.value(Telephone),
        tr("Telefax:") + QLatin1Char(' ') + row.value(Telefax),
        tr("Handy:") + QLatin1Char(' ') + row.value(Mobile),
        tr("E-mail:") + QLatin1Char(' ') + row.value(Email),
    };
    for (int i = 0; i < 4; ++i) {
        block.address << wrapped_lines(painter, address[i], col2_width);
        block.contact << wrapped_lines(painter, contact[i], col3_width);
    }
    painter->restore();
    return block;
}

int CWjPrintFirmList::Block::heading_height() const
{
    int lines = 1;
    for (const QStringList &column : heading)
        lines = qMax(lines, int(column.size()));
    return lines * heading_line;
}

int CWjPrintFirmList::Block::detail_height(int i) const
{
    return qMax(address.at(i).size(), contact.at(i).size()) * detail_line;
}

int CWjPrintFirmList::Block::height() const
{
    // The rule under the heading has a descent of room above and below it;
    // that room comes out of the empty line that ends the block, so a block
    // of single lines is as tall as ever and pages break where they did.
    int h = heading_height() + 2 * descent;
    for (int i = 0; i < 4; ++i)
        h += detail_height(i);
    return h + qMax(0, detail_line - 2 * descent);
}

int CWjPrintFirmList::block_height(QPainter *painter, const QStringList &row)
{
    return layout_block(painter, row).height();
}

QList<int> CWjPrintFirmList::Block::cuts() const
{
    QList<int> at;
    int heading_lines = 1;
    for (const QStringList &column : heading)
        heading_lines = qMax(heading_lines, int(column.size()));
    for (int k = 1; k < heading_lines; ++k)
        at << k * heading_line;
    int y = heading_height() + 2 * descent;
    at << y;
    for (int i = 0; i < 4; ++i) {
        const int lines = qMax(address.at(i).size(), contact.at(i).size());
        for (int k = 1; k <= lines; ++k)
            at << y + k * detail_line;
        y += detail_height(i);
    }
    if (height() > y)
        at << height();
    return at;
}

void CWjPrintFirmList::draw_lines(QPainter *painter, int x, int y, int width, int lineHeight,
                                  const QStringList &lines, int from, int to)
{
    // y is where the block's offset 0 stands; only the lines wholly within
    // [from, to) of the block are on this page.
    int offset = 0;
    for (const QString &line : lines) {
        if (!line.isEmpty() && offset >= from && offset + lineHeight <= to)
            draw_single_line(painter, QRect(x, y + offset, width, lineHeight), line);
        offset += lineHeight;
    }
}

void CWjPrintFirmList::print_slices(const QList<Slice> &slices, QPainter *painter)
{
    const int x1 = left_margin;
    const int x2 = left_margin + col1_width + ColumnGap;
    const int x3 = left_margin + col1_width + col2_width + 2 * ColumnGap;
    const int right = page_size().width() - right_margin;
    const int xs[3] = { x1, x2, x3 };
    const int widths[3] = { col1_width, col2_width, col3_width };
    int y = body_top;
    for (const Slice &slice : slices) {
        const Block block = layout_block(painter, rows.at(slice.row));
        // Where the block's top would stand on this page.
        const int top = y - slice.from;
        const int h1 = block.heading_height();
        painter->setFont(heading_font);
        if (slice.from < h1) {
            clip_to_page(painter);
            painter->fillRect(QRect(x1, y, usable_width, qMin(h1, slice.to) - slice.from),
                              Wj::FirmListHeaderColor);
        }
        for (int c = 0; c < 3; ++c)
            draw_lines(painter, xs[c], top, widths[c], block.heading_line, block.heading.at(c),
                       slice.from, slice.to);
        int offset = h1 + block.descent;
        if (offset >= slice.from && offset < slice.to) {
            clip_to_page(painter);
            painter->drawLine(x1, top + offset, right, top + offset);
        }
        offset += block.descent;

        painter->setFont(row_font);
        for (int i = 0; i < 4; ++i) {
            draw_lines(painter, x2, top + offset, col2_width, block.detail_line,
                       block.address.at(i), slice.from - offset, slice.to - offset);
            draw_lines(painter, x3, top + offset, col3_width, block.detail_line,
                       block.contact.at(i), slice.from - offset, slice.to - offset);
            offset += block.detail_height(i);
        }
        y += slice.to - slice.from;
    }
}

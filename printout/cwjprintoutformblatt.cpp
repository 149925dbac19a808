/*
 * Prints the blank form in two steps, measuring first and then drawing page by page. print sets
 * the column geometry before anything is measured, because the header needs the column width and
 * the page count needs the header and field heights. The drawing loop passes one running label
 * index through print_page, which places fields until the page is full. count_pages and print_page
 * must break pages by the same rule, or the printed page total would be wrong.
 */
#include "printout/cwjprintoutformblatt.h"

#include "core/wjconstants.h"
#include "printout/cwjtexts.h"

#include <QPainter>

namespace {
const int ColumnGap = 150;
const int NumberLabelIndex = 41;
const int PageTextIndex = 40;
const int DateLabelIndex = 43;
} // namespace

QList<int> CWjPrintoutFormblatt::label_indices()
{
    return { 0, 6, 7, 9, 13, 24, 21, 18, 23, 15, 11, 12, 48, 20, 22, 47, 46, 25, 30, 32, 58 };
}

CWjPrintoutFormblatt::CWjPrintoutFormblatt(QObject *parent)
    : CWjPrintout(parent, QString())
{
    CWjTexts *texts = CWjTexts::instance();
    number_label = texts->text(NumberLabelIndex);
    page_template = texts->text(PageTextIndex);
    date_label = texts->text(DateLabelIndex);
    for (int index : label_indices())
        labels << texts->text(index);
}

void CWjPrintoutFormblatt::print(bool pdf)
{
    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, QString(), true))
        return;
    QPainter painter;
    if (!begin_painter(painter))
        return;
    prepare(&painter);
    // Wide page margins narrow the gap too, so the columns keep their room.
    const int gap = qMin(ColumnGap, usable_width / 6);
    // With 1800 units of usable width the gap stays at 150 and each column is 825 wide; with 600
    // the gap shrinks to 100 and each column is 250 wide.
    box_width = (usable_width - gap) / 2;
    left_column_x = left_margin;
    right_column_x = left_margin + box_width + gap;
    calc_header_height(&painter);
    calc_box_metrics(&painter);
    page_count = count_pages(&painter);
    current_page = 0;
    int next = 0;
    // The page limit also ends the loop when a field is too tall for an empty page: print_page
    // then places nothing and next stands still, so the label test alone would not stop it.
    while (current_page < page_count && next < labels.size()) {
        ++current_page;
        print_header(&painter);
        const bool more = print_page(&painter, next);
        print_footer(&painter);
        if (more)
            new_page(&painter);
    }
    end_painter(painter);
    end_print();
}

void CWjPrintoutFormblatt::calc_header_height(QPainter *painter)
{
    painter->save();
    painter->setFont(title_font);
    const int titleLine = single_line_rect(painter, Wj::LineHeightSample).height();
    const int numberWidth = qMin(box_width, single_line_rect(painter, number_label).width());
    painter->setFont(contents_font);
    // The page count is not known yet: the widest page text the form can
    // have decides where it stands.
    const int most = labels.size() + 1;
    const QRect page = single_line_rect(painter, page_text(page_template, most, most));
    const int gap = single_line_rect(painter, QStringLiteral("X")).width();
    page_below_number = numberWidth + gap + page.width() > box_width;
    // Two title lines leave a blank one under the number: with 30 for a title line and 20 for the
    // page text the header is 60 high, or 80 when the page text has its own row.
    header_height = 2 * titleLine + (page_below_number ? page.height() : 0);
    painter->restore();
}

void CWjPrintoutFormblatt::calc_box_metrics(QPainter *painter)
{
    painter->save();
    painter->setFont(contents_font);
    line_height = single_line_rect(painter, Wj::LineHeightSample).height();
    // One label line and four rules 1.5 lines apart make seven line heights, so 20 gives 140.
    // print_box steps its rules the same way; change both together.
    box_height = int(line_height + 4 * line_height * 1.5);
    painter->restore();
}

int CWjPrintoutFormblatt::count_pages(QPainter *)
{
    int used = header_height;
    int pages = 1;
    for (int i = 0; i < labels.size(); ++i) {
        if (body_height < used + box_height) {
            ++pages;
            used = header_height;
        }
        used += box_height + line_height;
    }
    return pages;
}

bool CWjPrintoutFormblatt::print_page(QPainter *painter, int &next)
{
    print_form_header(painter);
    int used = header_height;
    int y = body_top + header_height;
    while (next < labels.size() && used < body_height && used + box_height <= body_height) {
        print_box(painter, left_margin, y, next);
        ++next;
        used += box_height + line_height;
        y += box_height + line_height;
    }
    return next < labels.size();
}

void CWjPrintoutFormblatt::print_form_header(QPainter *painter)
{
    painter->save();
    painter->setFont(title_font);
    // Above a page number of its own line the report number has the width
    // of the page.
    const QString number
        = elided_line(painter, number_label, page_below_number ? usable_width : box_width);
    QRect numberRect = single_line_rect(painter, number);
    numberRect.moveTo(left_margin, body_top);
    draw_single_line(painter, numberRect, number);
    const int th = numberRect.height();

    painter->setFont(contents_font);
    const QString page
        = elided_line(painter, page_text(page_template, current_page, page_count), box_width);
    QRect pageRect = single_line_rect(painter, page);
    const int ph = pageRect.height();
    const int y = page_below_number ? body_top + th : body_top + th - ph;
    pageRect.moveTo(page_below_number ? left_margin : left_margin + box_width - pageRect.width(),
                    y);
    draw_single_line(painter, pageRect, page);

    const QString date = elided_line(painter, date_label, box_width);
    QRect dateRect = single_line_rect(painter, date);
    dateRect.moveTo(right_column_x, y);
    draw_single_line(painter, dateRect, date);
    painter->restore();
}

void CWjPrintoutFormblatt::print_box(QPainter *painter, int x, int y, int index)
{
    painter->save();
    painter->setFont(contents_font);
    const QString label = elided_line(painter, labels.value(index), usable_width);
    QRect labelRect = single_line_rect(painter, label);
    labelRect.moveTo(x, y);
    draw_single_line(painter, labelRect, label);
    const int h = labelRect.height();

    clip_to_page(painter);
    QPen pen = painter->pen();
    pen.setColor(QColor(100, 100, 100, 255));
    pen.setWidth(1);
    painter->setPen(pen);
    int yl = y + h;
    for (int i = 0; i < 4; ++i) {
        // Each step is cut to a whole unit: from y 0 and h 15 the rules stand at 37, 59, 81 and
        // 103, inside a box of 105.
        yl = int(yl + h * 1.5);
        painter->drawLine(left_column_x, yl, left_column_x + box_width, yl);
        painter->drawLine(right_column_x, yl, right_column_x + box_width, yl);
    }
    painter->restore();
}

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
    box_width = (usable_width - ColumnGap) / 2;
    left_column_x = left_margin;
    right_column_x = left_margin + box_width + ColumnGap;
    calc_header_height(&painter);
    calc_box_metrics(&painter);
    page_count = count_pages(&painter);
    current_page = 0;
    int next = 0;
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
    header_height = 2 * single_line_rect(painter, Wj::LineHeightSample).height();
    painter->restore();
}

void CWjPrintoutFormblatt::calc_box_metrics(QPainter *painter)
{
    painter->save();
    painter->setFont(contents_font);
    line_height = single_line_rect(painter, Wj::LineHeightSample).height();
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
    QRect numberRect = single_line_rect(painter, number_label);
    numberRect.moveTo(left_margin, body_top);
    draw_single_line(painter, numberRect, number_label);
    const int th = numberRect.height();

    painter->setFont(contents_font);
    const QString page = page_text(page_template, current_page, page_count);
    QRect pageRect = single_line_rect(painter, page);
    const int ph = pageRect.height();
    pageRect.moveTo(left_margin + box_width - pageRect.width(), body_top + th - ph);
    draw_single_line(painter, pageRect, page);

    QRect dateRect = single_line_rect(painter, date_label);
    dateRect.moveTo(right_column_x, body_top + th - ph);
    draw_single_line(painter, dateRect, date_label);
    painter->restore();
}

void CWjPrintoutFormblatt::print_box(QPainter *painter, int x, int y, int index)
{
    painter->save();
    painter->setFont(contents_font);
    QRect labelRect = single_line_rect(painter, labels.value(index));
    labelRect.moveTo(x, y);
    draw_single_line(painter, labelRect, labels.value(index));
    const int h = labelRect.height();

    clip_to_page(painter);
    QPen pen = painter->pen();
    pen.setColor(QColor(100, 100, 100, 255));
    pen.setWidth(1);
    painter->setPen(pen);
    int yl = y + h;
    for (int i = 0; i < 4; ++i) {
        yl = int(yl + h * 1.5);
        painter->drawLine(left_column_x, yl, left_column_x + box_width, yl);
        painter->drawLine(right_column_x, yl, right_column_x + box_width, yl);
    }
    painter->restore();
}

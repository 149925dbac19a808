// Measuring and printing of text cells, single- and multi-column sections and
// the ruled tables of the daily report printout.
//
// Line model: a cell's text is split at "\n" (empty parts kept); an empty part
// advances by the height of "Xy" in the cell's font and counts as one line; any
// other part is measured word-wrapped and counts as its height divided by that
// line height. A line fits when its last pixel row is not below body_bottom.
#include "printout/cwjprintoutreport.h"

#include "core/wjconstants.h"
#include "printout/cwjreporttablepainter.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
const int ProtectedLineCount = 12;
} // namespace

int CWjPrintoutReport::widow_correction(int total, int onPage, int textLinesOnPage,
                                        QList<int> recent, bool *moved)
{
    recent = recent.mid(textLinesOnPage);
    int result = -1;
    if (moved)
        *moved = false;
    while (onPage <= 1) {
        if (result == -1)
            result = total - onPage;
        if (recent.isEmpty())
            return result;
        const int n = recent.takeFirst();
        if (n >= ProtectedLineCount)
            return result;
        onPage += n;
        result -= n;
        if (moved)
            *moved = true;
    }
    return result;
}

CWjPrintoutReport::LayoutState CWjPrintoutReport::save_layout() const
{
    return LayoutState { current_y,  current_page, head_height, photo_head_height, column_top,
                         row_bottom, page_broken,  paint_pass,  section_printed };
}

void CWjPrintoutReport::restore_layout(const LayoutState &state)
{
    current_y = state.currentY;
    current_page = state.currentPage;
    head_height = state.headHeight;
    photo_head_height = state.photoHeadHeight;
    column_top = state.columnTop;
    row_bottom = state.rowBottom;
    page_broken = state.pageBroken;
    paint_pass = state.paintPass;
    section_printed = state.sectionPrinted;
}

int CWjPrintoutReport::line_height_of(QPainter *painter)
{
    return qMax(1, single_line_rect(painter, Wj::LineHeightSample).height());
}

int CWjPrintoutReport::page_capacity() const
{
    return body_bottom - (body_top + head_height + line_height) + 1;
}

QStringList CWjPrintoutReport::cell_lines(QPainter *painter, const QString &text, int width,
                                          int flags)
{
    return text_lines(painter, text, width, flags, page_capacity(), cut_width(width));
}

// ---------------------------------------------------------------- cells

QRect CWjPrintoutReport::cells_rect(QPainter *painter, const QFont &font, int width,
                                    const CWjTextBlock &cells)
{
    painter->setFont(font);
    QRect all;
    int y = 0;
    for (const CWjTextCell &cell : cells) {
        if (cell.has_font) {
            painter->save();
            painter->setFont(cell.font);
        }
        QRect r
            = text_rect(painter, QRect(0, 0, width, 0),
                        breakable_text(painter, cell.text, cut_width(width), BodyFlags), BodyFlags);
        if (cell.has_font)
            painter->restore();
        r.moveTo(0, y);
        all = all.united(r);
        y += r.height();
    }
    return all;
}

QRect CWjPrintoutReport::cells_rect_in(QPainter *painter, const QFont &font, const QRect &bounds,
                                       const CWjTextBlock &cells)
{
    painter->setFont(font);
    QRect all;
    for (int i = 0; i < cells.size(); ++i) {
        const CWjTextCell &cell = cells.at(i);
        if (cell.has_font) {
            painter->save();
            painter->setFont(cell.font);
        }
        QRect r
            = text_rect(painter, bounds,
                        breakable_text(painter, cell.text, bounds.width(), BodyFlags), BodyFlags);
        if (cell.has_font)
            painter->restore();
        r.moveTo(0, i * bounds.height());
        all = all.united(r);
    }
    return all;
}

int CWjPrintoutReport::longest_word(QPainter *painter, const CWjTextColumn &column)
{
    // Measured one unit wide, a block is as wide as its longest word.
    int widest = 0;
    for (const CWjTextBlock &block : column)
        widest = qMax(widest, cells_rect(painter, contents_font, 1, block).width());
    return widest;
}

int CWjPrintoutReport::widest_line(QPainter *painter, const CWjTextColumn &column)
{
    int widest = 0;
    for (const CWjTextBlock &block : column)
        widest
            = qMax(widest, lines_rect(painter, contents_font, 1 << 20, block, BodyFlags).width());
    // Laid out at its own bounding width a line may wrap once more: the text
    // engine may want a unit more.
    return widest > 0 ? widest + 1 : 0;
}

int CWjPrintoutReport::widest_letter(QPainter *painter, const CWjTextColumn &column)
{
    painter->save();
    int widest = 0;
    for (const CWjTextBlock &block : column) {
        for (const CWjTextCell &cell : block) {
            painter->setFont(cell.has_font ? cell.font : contents_font);
            QSet<QString> seen;
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, cell.text);
            int from = 0;
            for (int to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
                const QString letter = cell.text.mid(from, to - from);
                from = to;
                if (letter.trimmed().isEmpty() || seen.contains(letter))
                    continue;
                seen.insert(letter);
                widest = qMax(widest, single_line_rect(painter, letter).width() + 1);
            }
        }
    }
    painter->restore();
    return widest;
}

CWjPrintoutReport::NarrowestBesideTimes
CWjPrintoutReport::narrowest_beside_times(QPainter *painter, const CWjTextColumn &c1,
                                          const CWjTextColumn &times, const CWjTextColumn &c3,
                                          int floor1, int floor3, int few, int room)
{
    NarrowestBesideTimes n;
    n.letters[0] = widest_letter(painter, c1);
    n.letters[1] = widest_letter(painter, times);
    n.letters[2] = widest_letter(painter, c3);
    n.lettersFit = n.letters[0] + n.letters[1] + n.letters[2] <= room;
    n.least1 = qMin(floor1, few);
    n.least3 = qMin(floor3, few);
    if (n.lettersFit) {
        n.least1 = qMax(n.least1, n.letters[0]);
        n.least3 = qMax(n.least3, n.letters[2]);
        if (n.least1 + n.least3 + n.letters[1] > room) {
            n.least1 = n.letters[0];
            n.least3 = n.letters[2];
        }
    }
    return n;
}

int CWjPrintoutReport::NarrowestBesideTimes::times(int wanted, int room) const
{
    if (!lettersFit)
        return wanted;
    return qBound(letters[1], qMin(wanted, room - least1 - least3), room);
}

void CWjPrintoutReport::NarrowestBesideTimes::shares(int room, int &w1, int &w2, int &w3) const
{
    const qint64 sum = qMax(1, letters[0] + letters[1] + letters[2]);
    const int all = qMax(0, room);
    w1 = int(qint64(all) * letters[0] / sum);
    w3 = int(qint64(all) * letters[2] / sum);
    w2 = all - w1 - w3;
}

QVector<int> CWjPrintoutReport::shared_widths(const QVector<int> &wanted,
                                              const QVector<int> &floors, int room)
{
    room = qMax(0, room);
    qint64 all = 0;
    for (int w : wanted)
        all += qMax(0, w);
    QVector<int> widths(wanted.size());
    if (all <= room) {
        for (int c = 0; c < wanted.size(); ++c)
            widths[c] = qMax(0, wanted.at(c));
        return widths;
    }
    QVector<qint64> least(wanted.size());
    qint64 leastAll = 0;
    for (int c = 0; c < wanted.size(); ++c) {
        least[c] = qBound(0, c < floors.size() ? floors.at(c) : 0, qMax(0, wanted.at(c)));
        leastAll += least.at(c);
    }
    if (leastAll >= room) {
        for (int c = 0; c < wanted.size(); ++c)
            widths[c] = leastAll > 0 ? int(least.at(c) * room / leastAll) : 0;
        return widths;
    }
    const qint64 beyond = all - leastAll;
    for (int c = 0; c < wanted.size(); ++c)
        widths[c]
            = int(least.at(c) + (qMax(0, wanted.at(c)) - least.at(c)) * (room - leastAll) / beyond);
    return widths;
}

namespace {
// Widths no wider than their floors that together take room: the narrow
// floors are kept whole and the widest give way alike.
QVector<int> levelled(const QVector<int> &floors, int room)
{
    QVector<int> order(floors.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return floors.at(a) < floors.at(b); });
    QVector<int> widths(floors.size(), 0);
    int left = qMax(0, room);
    for (int k = 0; k < order.size(); ++k) {
        const int share = left / int(order.size() - k);
        const int c = order.at(k);
        widths[c] = qMin(floors.at(c), share);
        left -= widths.at(c);
    }
    return widths;
}
} // namespace

int CWjPrintoutReport::longest_value(QPainter *painter, const CWjTextColumn &column)
{
    painter->save();
    int widest = 0;
    for (const CWjTextBlock &block : column) {
        for (const CWjTextCell &cell : block) {
            painter->setFont(cell.has_font ? cell.font : contents_font);
            for (const QString &word :
                 cell.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); }))
                    widest = qMax(widest, single_line_rect(painter, word).width() + 1);
            }
        }
    }
    painter->restore();
    return widest;
}

QVector<int> CWjPrintoutReport::letters_beside_gaps(const QVector<int> &letters, int gap)
{
    // The share of the gap beside it that a column's letter may reach into:
    // the company, the types and the times stand left, the counts, breaks
    // and hours right, so the company and the counts share one gap, the
    // times and breaks the narrow one between them.
    const double shares[6] = { 0.5, 0.5, 0.5, 0.1, 0.1, 0.25 };
    QVector<int> least(letters.size());
    for (int c = 0; c < letters.size(); ++c)
        least[c] = qMax(0, letters.at(c) - int(shares[qMin(c, 5)] * gap));
    return least;
}

QVector<int> CWjPrintoutReport::letters_kept(const QVector<int> &widths,
                                             const QVector<int> &letters, int room)
{
    const int n = widths.size();
    qint64 lettersAll = 0;
    for (int c = 0; c < n; ++c)
        lettersAll += qMax(0, letters.value(c));
    if (lettersAll > room)
        return widths;
    QVector<int> kept(n);
    QVector<qint64> spare(n, 0);
    qint64 all = 0;
    qint64 spareAll = 0;
    for (int c = 0; c < n; ++c) {
        const int letter = qMax(0, letters.value(c));
        kept[c] = qMax(widths.at(c), letter);
        spare[c] = kept.at(c) - letter;
        all += kept.at(c);
        spareAll += spare.at(c);
    }
    // The letters fit, so what stands beyond them covers the excess.
    qint64 excess = all - room;
    if (excess <= 0 || spareAll <= 0)
        return kept;
    qint64 taken = 0;
    for (int c = 0; c < n; ++c) {
        const qint64 share = spare.at(c) * excess / spareAll;
        kept[c] -= int(share);
        spare[c] -= share;
        taken += share;
    }
    // What the rounding left is taken a unit at a time from the most spare.
    for (; taken < excess; ++taken) {
        const int most = int(std::max_element(spare.cbegin(), spare.cend()) - spare.cbegin());
        if (spare.at(most) <= 0)
            break;
        --kept[most];
        --spare[most];
    }
    return kept;
}

QVector<int> CWjPrintoutReport::numbers_first_widths(const QVector<int> &wanted,
                                                     const QVector<int> &floors,
                                                     const QVector<bool> &numbers, int room,
                                                     const QVector<int> &values)
{
    room = qMax(0, room);
    const int n = wanted.size();
    qint64 all = 0;
    for (int w : wanted)
        all += qMax(0, w);
    if (all <= room)
        return shared_widths(wanted, floors, room);
    QVector<int> numberWanted, numberFloors, textWanted, textFloors;
    qint64 numberWantedAll = 0;
    qint64 numberFloorsAll = 0;
    qint64 textFloorsAll = 0;
    for (int c = 0; c < n; ++c) {
        const int w = qMax(0, wanted.at(c));
        const int f = qBound(0, c < floors.size() ? floors.at(c) : 0, w);
        if (numbers.value(c)) {
            numberWanted << w;
            numberFloors << f;
            numberWantedAll += w;
            numberFloorsAll += f;
        } else {
            textWanted << w;
            textFloors << f;
            textFloorsAll += f;
        }
    }
    // The text columns need some room of their own: where the numbers'
    // words alone take it all, every column gives way alike.
    if (numberFloorsAll + 2 * textWanted.size() > room) {
        if (values.isEmpty())
            return shared_widths(wanted, floors, room);
        QVector<int> valueFloors = floors;
        for (int c = 0; c < n && c < values.size(); ++c) {
            if (numbers.value(c) && values.at(c) > 0)
                valueFloors[c] = qMin(floors.value(c), values.at(c));
        }
        return numbers_first_widths(wanted, valueFloors, numbers, room);
    }
    const int numberRoom
        = int(qBound(numberFloorsAll, qint64(room) - textFloorsAll, numberWantedAll));
    const QVector<int> numberWidths = shared_widths(numberWanted, numberFloors, numberRoom);
    int textRoom = room;
    for (int w : numberWidths)
        textRoom -= w;
    const QVector<int> textWidths = textFloorsAll <= textRoom
        ? shared_widths(textWanted, textFloors, textRoom)
        : levelled(textFloors, textRoom);
    QVector<int> widths(n);
    int nextNumber = 0;
    int nextText = 0;
    for (int c = 0; c < n; ++c)
        widths[c] = numbers.value(c) ? numberWidths.at(nextNumber++) : textWidths.at(nextText++);
    return widths;
}

int CWjPrintoutReport::cell_height(QPainter *painter, const QFont &font, int width,
                                   const CWjTextCell &cell, int flags, bool baseFontMetrics)
{
    painter->save();
    painter->setFont(font);
    const int baseLh = line_height_of(painter);
    if (cell.has_font)
        painter->setFont(cell.font);
    const int ownLh = line_height_of(painter);
    const int lh = baseFontMetrics ? baseLh : ownLh;
    int height = 0;
    for (const QString &part : cell_lines(painter, cell.text, width, flags)) {
        if (part.isEmpty()) {
            height += lh;
            continue;
        }
        const int h = text_rect(painter, QRect(0, 0, width, 0), part, flags).height();
        height += baseFontMetrics ? qMax(1, (h + ownLh / 2) / ownLh) * baseLh : h;
    }
    painter->restore();
    return height;
}

QRect CWjPrintoutReport::lines_rect(QPainter *painter, const QFont &font, int width,
                                    const CWjTextBlock &block, int flags)
{
    painter->setFont(font);
    QRect all;
    int y = 0;
    for (const CWjTextCell &cell : block) {
        if (cell.has_font) {
            painter->save();
            painter->setFont(cell.font);
        }
        const int lh = single_line_rect(painter, Wj::LineHeightSample).height();
        for (const QString &part : cell.text.split(QLatin1Char('\n'))) {
            QRect r = part.isEmpty()
                ? QRect(QPoint(0, 0), QPoint(0, lh))
                : text_rect(painter, QRect(0, 0, width, 0),
                            breakable_text(painter, part, width, flags), flags);
            r.moveTo(0, y);
            all = all.united(r);
            y += r.height();
        }
        if (cell.has_font)
            painter->restore();
    }
    return all;
}

int CWjPrintoutReport::print_cells(QPainter *painter, const QFont &font, const QPoint &pos,
                                   int width, const CWjTextBlock &cells, int breakAfterLines,
                                   int flags, bool baseFontMetrics)
{
    int y = pos.y();
    painter->setFont(font);
    const int baseLh = line_height_of(painter);
    int lines = 0;
    auto breakPage = [&]() {
        // The report head changes the font; the cell goes on in its own.
        const QFont kept = painter->font();
        next_page(painter);
        painter->setFont(kept);
        y = current_y;
    };
    for (const CWjTextCell &cell : cells) {
        if (cell.has_font) {
            painter->save();
            painter->setFont(cell.font);
        }
        const int ownLh = line_height_of(painter);
        const int lh = baseFontMetrics ? baseLh : ownLh;
        // A cell breaks its lines in its own font, the one it is drawn in;
        // with the base font's metrics each of its lines takes a base line.
        const QStringList parts = cell_lines(painter, cell.text, width, flags);
        for (const QString &part : qAsConst(parts)) {
            if (part.isEmpty()) {
                y += lh;
                lines += 1;
            } else {
                QRect r = text_rect(painter, QRect(0, 0, width, 0), part, flags);
                if (baseFontMetrics)
                    r.setHeight(qMax(1, (r.height() + ownLh / 2) / ownLh) * baseLh);
                const int h = r.height();
                if (y + h - 1 > body_bottom)
                    breakPage();
                if (paint_pass)
                    draw_measured_text(painter, pos.x(), y, width, r, part, flags);
                y += h;
                lines += h / lh;
            }
            if (lines == breakAfterLines)
                breakPage();
        }
        if (cell.has_font)
            painter->restore();
    }
    return y;
}

bool CWjPrintoutReport::orphan_break(QPainter *painter, const QFont &font, const QPoint &pos,
                                     int width, const CWjTextBlock &block)
{
    int y = pos.y();
    int count = 0;
    return orphan_walk(painter, font, y, width, block, count) == 1;
}

int CWjPrintoutReport::orphan_walk(QPainter *painter, const QFont &font, int &y, int width,
                                   const CWjTextBlock &block, int &count)
{
    painter->setFont(font);
    for (const CWjTextCell &cell : block) {
        if (cell.has_font) {
            painter->save();
            painter->setFont(cell.font);
        }
        const int lh = line_height_of(painter);
        int result = 0;
        for (const QString &part : cell_lines(painter, cell.text, width, BodyFlags)) {
            if (part.isEmpty()) {
                y += lh;
                count += 1;
            } else {
                const int h = text_rect(painter, QRect(0, 0, width, 0), part, BodyFlags).height();
                if (y + h - 1 > body_bottom) {
                    result = 1;
                    break;
                }
                y += h;
                count += h / lh;
            }
            if (count > 1) {
                result = 2;
                break;
            }
        }
        if (cell.has_font)
            painter->restore();
        if (result)
            return result;
    }
    return 0;
}

bool CWjPrintoutReport::heading_left_alone(QPainter *painter, int x, int width,
                                           const CWjTextColumn &blocks)
{
    if (blocks.isEmpty())
        return false;
    // The first lines of the body, across its blocks (each followed by a
    // line's gap): a one-line first block whose next block starts on the
    // next page leaves its heading with that one line.
    int y = current_y;
    int count = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            y += line_height;
        const int walked = orphan_walk(painter, contents_font, y, width, blocks.at(i), count);
        if (walked == 1)
            return true;
        if (walked == 2)
            break;
    }
    // The widow rule may take the second line of a first block that
    // crosses the page over to the next one.
    return widow_break(painter, contents_font, QPoint(x, current_y), width, blocks.first()) == 1;
}

int CWjPrintoutReport::widow_break(QPainter *painter, const QFont &font, const QPoint &pos,
                                   int width, const CWjTextBlock &block)
{
    const LayoutState saved = save_layout();
    paint_pass = false;

    int y = pos.y();
    int total = 0;
    int onPage = 0;
    int textLinesOnPage = 0;
    QList<int> recent;
    painter->setFont(font);
    for (const CWjTextCell &cell : block) {
        if (cell.has_font) {
            painter->save();
            painter->setFont(cell.font);
        }
        const int lh = line_height_of(painter);
        for (const QString &part : cell_lines(painter, cell.text, width, BodyFlags)) {
            int n = 1;
            if (part.isEmpty()) {
                y += lh;
            } else {
                const int h = text_rect(painter, QRect(0, 0, width, 0), part, BodyFlags).height();
                if (y + h - 1 > body_bottom) {
                    const QFont kept = painter->font();
                    next_page(painter);
                    painter->setFont(kept);
                    y = current_y;
                    onPage = 0;
                    textLinesOnPage = 0;
                }
                y += h;
                n = h / lh;
            }
            total += n;
            onPage += n;
            textLinesOnPage += 1;
            recent.prepend(n);
        }
        if (cell.has_font)
            painter->restore();
    }
    restore_layout(saved);
    return widow_correction(total, onPage, textLinesOnPage, recent, nullptr);
}

bool CWjPrintoutReport::print_section(QPainter *painter, const CWjTextBlock &heading,
                                      const CWjTextColumn &blocks)
{
    const bool blank = blocks.isEmpty() || is_blank(blocks);
    if (blank && !display_empty_categories)
        return false;

    painter->setFont(contents_font);
    const int x = left_margin + label_width + char_width;
    const int width = usable_width - label_width - char_width;
    const bool keep = heading_left_alone(painter, x, width, blocks);
    QRect hr;
    {
        HeadingScope scope(this);
        hr = cells_rect(painter, heading_font, label_width, heading);
    }
    if (keep || current_y + hr.height() - 1 > body_bottom)
        next_page(painter);

    {
        HeadingScope scope(this);
        print_cells(painter, heading_font, QPoint(left_margin, current_y), label_width, heading, -1,
                    BodyFlags, false);
    }
    const int headingBottom = hr.height() + current_y + line_height - 1;
    page_broken = false;

    for (const CWjTextBlock &block : blocks) {
        const int k = widow_break(painter, contents_font, QPoint(x, current_y), width, block);
        current_y = print_cells(painter, contents_font, QPoint(x, current_y), width, block, k,
                                BodyFlags, false)
            + line_height;
    }
    if (!page_broken && current_y < headingBottom)
        current_y = headingBottom;
    return true;
}

// ---------------------------------------------------------------- columns

bool CWjPrintoutReport::print_section_2(QPainter *painter, const CWjTextBlock &heading,
                                        const CWjTextColumn &column1, const CWjTextColumn &column2,
                                        int widthMode)
{
    const bool blank1 = column1.isEmpty() || is_blank(column1);
    const bool blank2 = column2.isEmpty() || is_blank(column2);
    if (blank1 && blank2 && !display_empty_categories)
        return false;
    if (blank1)
        return print_section(painter, heading, column2);
    if (blank2)
        return print_section(painter, heading, column1);

    const int x1 = left_margin + label_width + char_width;
    const int avail = usable_width - label_width - char_width;
    const int half = (avail - char_width) / 2;
    auto widest = [&](const CWjTextColumn &column) {
        int w = 0;
        for (const CWjTextBlock &block : column)
            w = qMax(w, cells_rect(painter, contents_font, half, block).width());
        return w;
    };
    int w1 = 0;
    int w2 = 0;
    if (widthMode == 1) {
        w1 = qMin(half, widest(column1));
        w2 = avail - w1 - char_width;
    } else if (widthMode == 2) {
        w2 = qMin(half, widest(column2));
        w1 = avail - w2 - char_width;
    } else {
        w1 = w2 = (avail - 2 * char_width) >> 1;
    }
    QVector<CWjReportTablePainter::Column> columns(2);
    columns[0].x = x1;
    columns[0].width = w1;
    columns[1].x = x1 + w1 + char_width;
    columns[1].width = w2;
    CWjReportTablePainter(this, painter, columns, { column1, column2 }).paintSection(heading);
    return true;
}

int CWjPrintoutReport::print_section_3(QPainter *painter, const CWjTextBlock &heading,
                                       const CWjTextColumn &column1, const CWjTextColumn &column2,
                                       const CWjTextColumn &column3, double f1, double f2,
                                       double f3, bool breakLongWords, bool wholeLastColumn)
{
    const bool blank1 = column1.isEmpty() || is_blank(column1);
    const bool blank2 = column2.isEmpty() || is_blank(column2);
    const bool blank3 = column3.isEmpty() || is_blank(column3);
    if (blank1 && blank2 && blank3 && !display_empty_categories)
        return -1;
    auto printed = [](bool done) { return done ? 0 : -1; };
    if (blank1 && blank2)
        return printed(print_section(painter, heading, column3));
    if (blank1 && blank3)
        return printed(print_section(painter, heading, column2));
    if (blank2 && blank3)
        return printed(print_section(painter, heading, column1));
    if (blank1)
        return printed(print_section_2(painter, heading, column2, column3, 0));
    if (blank2)
        return printed(print_section_2(painter, heading, column1, column3, 0));
    if (blank3)
        return printed(print_section_2(painter, heading, column1, column2, 0));

    const int x1 = left_margin + label_width + char_width;
    const int avail = usable_width - label_width - char_width;
    const int inner = avail - 2 * char_width;
    const int p1 = int(inner * f1);
    const int p2 = int(inner * f2);
    const int p3 = int(inner * f3);
    // The longest word of a column is its width when wrapped at one unit.
    auto longestWord = [&](const CWjTextColumn &column) {
        int w = 0;
        for (const CWjTextBlock &block : column)
            w = qMax(w, cells_rect(painter, contents_font, 1, block).width());
        return w;
    };
    int m1 = longestWord(column1);
    int m2 = longestWord(column2);
    // A column of dates needs its widest line: "bis: 10.06." over "26"
    // reads as another date.
    int m3 = wholeLastColumn ? widest_line(painter, column3) : longestWord(column3);
    if (inner < m1 + m2 + m3) {
        if (!breakLongWords)
            return -2;
        // No share is widened for a word that cannot fit anyway: the words
        // are cut at the edges of the preferred shares.
        m1 = qMin(m1, p1);
        m2 = qMin(m2, p2);
        m3 = qMin(m3, p3);
    }
    int w1 = p1;
    int w2 = p2;
    int w3 = p3;
    if (p1 < m1 && p2 < m2) {
        w1 = m1;
        w2 = m2;
        w3 = inner - m1 - m2;
    } else if (p1 < m1 && p3 < m3) {
        w1 = m1;
        w3 = m3;
        w2 = inner - m1 - m3;
    } else if (p2 < m2 && p3 < m3) {
        w2 = m2;
        w3 = m3;
        w1 = inner - m2 - m3;
    } else if (p1 < m1) {
        const int r = inner - m1;
        w1 = m1;
        w2 = int(f2 * r / (f2 + f3));
        w3 = int(f3 * r / (f2 + f3));
    } else if (p2 < m2) {
        const int r = inner - m2;
        w2 = m2;
        w1 = int(f1 * r / (f1 + f3));
        w3 = int(f3 * r / (f1 + f3));
    } else if (p3 < m3) {
        const int r = inner - m3;
        w3 = m3;
        w1 = int(f1 * r / (f1 + f2));
        w2 = int(f2 * r / (f1 + f2));
    }
    // Sharing the rest after widening one column can leave another below
    // its longest word, which then breaks inside (a date into two dates).
    // While the three minima fit, every column keeps its minimum and the
    // others share what is left in proportion.
    const int mins[3] = { m1, m2, m3 };
    int widths[3] = { w1, w2, w3 };
    const double shares[3] = { f1, f2, f3 };
    bool fixed[3] = { false, false, false };
    for (int round = 0; round < 3; ++round) {
        bool below = false;
        for (int i = 0; i < 3; ++i) {
            if (!fixed[i] && widths[i] < mins[i]) {
                fixed[i] = true;
                below = true;
            }
        }
        if (!below)
            break;
        int rest = inner;
        double restShare = 0;
        for (int i = 0; i < 3; ++i) {
            if (fixed[i]) {
                widths[i] = mins[i];
                rest -= mins[i];
            } else {
                restShare += shares[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (!fixed[i])
                widths[i] = restShare > 0 ? int(shares[i] * rest / restShare) : 0;
        }
    }
    w1 = widths[0];
    w2 = widths[1];
    w3 = widths[2];
    QVector<CWjReportTablePainter::Column> columns(3);
    columns[0].x = x1;
    columns[0].width = w1;
    columns[1].x = x1 + w1 + char_width;
    columns[1].width = w2;
    columns[2].x = columns[1].x + w2 + char_width;
    columns[2].width = w3;
    CWjReportTablePainter(this, painter, columns, { column1, column2, column3 })
        .paintSection(heading);
    return 0;
}

// ---------------------------------------------------------------- tables

namespace {
const int TopLeft = Qt::AlignTop | Qt::AlignLeft;
const int HeadingFlags = Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs;
} // namespace

int CWjPrintoutReport::print_table_heading(QPainter *painter, const CWjTextBlock &heading,
                                           int firstRowHeight)
{
    QRect hr;
    {
        HeadingScope scope(this);
        hr = cells_rect(painter, heading_font, label_width, heading);
    }
    // The first row moves to the next page whole when it does not fit; the
    // heading and its totals go with it.
    const bool rowMoves = current_y + firstRowHeight - 1 > body_bottom && !at_page_top();
    if (rowMoves || current_y + hr.height() - 1 > body_bottom)
        next_page(painter);
    {
        HeadingScope scope(this);
        print_cells(painter, heading_font, QPoint(left_margin, current_y), label_width, heading, -1,
                    HeadingFlags, false);
    }
    const int headingBottom = current_y + hr.height() + line_height - 1;
    page_broken = false;
    return headingBottom;
}

bool CWjPrintoutReport::print_workforce_table(QPainter *painter, const CWjTextBlock &heading,
                                              const CWjTextColumn &c1, const CWjTextColumn &c2,
                                              const CWjTextColumn &c3, const CWjTextColumn &c4,
                                              const CWjTextColumn &c5, const CWjTextColumn &c6)
{
    const QList<CWjTextColumn> data { c1, c2, c3, c4, c5, c6 };
    // Measured with the flags they print with: a company name measured
    // unwrapped would count one line where it prints several, and a row
    // near the foot of a page would be split instead of moving whole.
    // Every column wraps: on a narrow page the columns share the width and
    // none may run into its neighbour.
    const int printFlags[6]
        = { HeadingFlags,
            Qt::AlignTop | Qt::AlignRight | Qt::TextDontClip | Qt::TextWordWrap,
            TopLeft | Qt::TextDontClip | Qt::TextWordWrap,
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip | Qt::TextWordWrap,
            Qt::AlignVCenter | Qt::AlignRight | Qt::TextDontClip | Qt::TextWordWrap,
            Qt::AlignTop | Qt::AlignRight | Qt::TextDontClip | Qt::TextWordWrap };
    const bool baseMetrics[6] = { false, false, false, true, true, false };

    const int rows = CWjReportTablePainter::rowCount(data);
    column_top = row_bottom = 0;
    bool allBlank = true;
    for (const CWjTextColumn &column : data)
        allBlank = allBlank && (column.isEmpty() || is_blank(column));
    if (allBlank && !display_empty_categories)
        return false;

    const int g = half_char_width;
    const int gap = char_width;
    const int W = usable_width - label_width - gap;
    QVector<CWjReportTablePainter::Column> columns(6);
    int x[6] = { 0, 0, 0, 0, 0, 0 };
    int w[6] = { 0, 0, 0, 0, 0, 0 };
    if (rows > 0) {
        auto widest = [&](const CWjTextColumn &column, int width) {
            int most = 0;
            for (const CWjTextBlock &block : column)
                most = qMax(most, cells_rect(painter, contents_font, width, block).width());
            return most;
        };
        // The gaps between the columns come off the width first; the first
        // column takes what the others leave.
        const int room = qMax(0, int(W - 3.2 * gap));
        QVector<int> wanted(6);
        QVector<int> floors(6);
        for (int c = 0; c < 6; ++c) {
            wanted[c] = widest(data.at(c), qMax(1, room));
            floors[c] = longest_word(painter, data.at(c));
            // Laid out at its own bounding width a line may wrap once more:
            // the text engine may want a unit more.
            if (c > 0 && wanted.at(c) > 0)
                wanted[c] += 1;
        }
        // Counts, types, times, breaks and hours take their widest text, and
        // the company gives way first: its lines wrap, down to its longest
        // word (a long word breaks down to a reasonable column). Only where
        // that leaves too little room do the others give way too. The
        // company's floor must not be raised above its own width: a short
        // name would then never wrap, and a time or hours value beside it
        // would wrap instead.
        floors[0] = qMin(qMin(floors.at(0), 150), wanted.at(0));
        int others = 0;
        for (int c = 1; c < 6; ++c)
            others += wanted.at(c);
        if (room - others >= floors.at(0)) {
            for (int c = 1; c < 6; ++c)
                w[c] = wanted.at(c);
        } else {
            // Then the company and the person type give way further,
            // breaking their words, before a count, time or hours value
            // would break: "10" over two lines reads as 1 and 0.
            wanted[0] = floors.at(0);
            const QVector<bool> numbers { false, true, false, true, true, true };
            QVector<int> values(6, 0);
            for (int c = 1; c < 6; ++c) {
                // The text engine may want a unit more than the bounding
                // width.
                if (numbers.at(c) && floors.at(c) > 0)
                    floors[c] = qMin(floors.at(c) + 1, qMax(floors.at(c), wanted.at(c)));
                if (numbers.at(c))
                    values[c] = longest_value(painter, data.at(c));
            }
            const QVector<int> shared = numbers_first_widths(wanted, floors, numbers, room, values);
            others = 0;
            for (int c = 1; c < 6; ++c) {
                w[c] = shared.at(c);
                others += w[c];
            }
            // A time or break wrapped ("05:01-16:01" over "Uhr") reads worse
            // than a company name broken a few letters a line: they take what
            // the company holds beyond that before they wrap.
            const int companyLeast
                = qMax(qMin(floors.at(0), 2 * gap), widest_letter(painter, data.at(0)));
            int spare = room - others - companyLeast;
            for (int c : { 3, 4 }) {
                const int take = qBound(0, wanted.at(c) - w[c], qMax(0, spare));
                w[c] += take;
                others += take;
                spare -= take;
            }
        }
        w[0] = qMax(0, room - others);
        QVector<int> widths(6);
        QVector<int> letters(6);
        for (int c = 0; c < 6; ++c) {
            widths[c] = w[c];
            letters[c] = widest_letter(painter, data.at(c));
        }
        letters = letters_beside_gaps(letters, gap);
        // A count or an hours value that was given its whole width keeps
        // it: it does not break, so a narrower column would set it over the
        // company beside it, or past the margin.
        for (int c : { 1, 5 })
            letters[c] = qMax(letters.at(c), qMin(w[c], longest_value(painter, data.at(c))));
        widths = letters_kept(widths, letters, room);
        others = 0;
        for (int c = 1; c < 6; ++c) {
            w[c] = widths.at(c);
            others += w[c];
        }
        w[0] = qMax(0, room - others);
        x[0] = left_margin + label_width + gap;
        x[1] = x[0] + w[0] + gap;
        x[2] = x[1] + w[1] + int(0.5 * gap);
        x[3] = x[2] + w[2] + gap;
        x[4] = x[3] + w[3] + int(0.2 * gap);
        x[5] = x[4] + w[4] + int(0.5 * gap);
        for (int c = 0; c < 6; ++c)
            columns[c] = { x[c], w[c], printFlags[c], baseMetrics[c] };
    }
    CWjReportTablePainter table(this, painter, columns, data);
    table.setRecordColumns(1);
    const int headingBottom = print_table_heading(painter, heading, table.ruledRowHeight(0));

    if (rows > 0) {
        // The short sum rules stand in the empty line above the totals of
        // the counts and types and of the hours: in the last record of a row
        // whose counts hold more cells than its times (the reader adds the
        // empty line and the totals to those columns only), half a line
        // above the total, the last paragraph of that record's cell.
        auto totalTop = [&](const CWjTextBlock &block, int c, int top) {
            if (block.isEmpty())
                return top;
            const CWjTextCell &cell = block.last();
            CWjTextCell total = cell;
            total.text = total.text.mid(total.text.lastIndexOf(QLatin1Char('\n')) + 1);
            return top + cell_height(painter, contents_font, w[c], cell, printFlags[c], false)
                - cell_height(painter, contents_font, w[c], total, printFlags[c], false);
        };
        auto rules = [&](int row, int record, int top, int pageTop) {
            const CWjTextBlock counts = cwjBlockAt(data.at(1), row);
            const CWjTextBlock types = cwjBlockAt(data.at(2), row);
            const CWjTextBlock times = cwjBlockAt(data.at(3), row);
            const CWjTextBlock hours = cwjBlockAt(data.at(5), row);
            const int records = qMax(counts.size(), qMax(types.size(), hours.size()));
            if (!paint_pass || record != records - 1 || counts.size() <= times.size())
                return;
            clip_to_page(painter);
            const int y1 = totalTop(counts, 1, top) - half_line_height;
            if (cwjHasText(counts) && y1 > pageTop)
                painter->drawLine(x[1] + 5, y1, x[2] + w[2] - 5, y1);
            const int y2 = totalTop(hours, 5, top) - half_line_height;
            if (cwjHasText(hours) && y2 > pageTop)
                painter->drawLine(x[5] + 5, y2, x[5] + w[5] - 5, y2);
        };
        table.setRecordColumns(1, rules);
        table.paintRuledRows({ x[1] - g, x[3] - g });
    }
    if (!page_broken && headingBottom > current_y)
        current_y = headingBottom;
    return true;
}

bool CWjPrintoutReport::print_equipment_table(QPainter *painter, const CWjTextBlock &heading,
                                              const CWjTextColumn &c1, const CWjTextColumn &c2,
                                              const CWjTextColumn &c3)
{
    const QList<CWjTextColumn> data { c1, c2, c3 };
    // The times wrap too where the page leaves their column less than
    // their widest line.
    const int flags[3]
        = { TopLeft | Qt::TextWordWrap, TopLeft | Qt::TextDontClip | Qt::TextWordWrap,
            TopLeft | Qt::TextWordWrap };
    const int rows = CWjReportTablePainter::rowCount(data);
    column_top = row_bottom = 0;
    const bool blank1 = c1.isEmpty() || is_blank(c1);
    const bool blank2 = c2.isEmpty() || is_blank(c2);
    const bool blank3 = c3.isEmpty() || is_blank(c3);
    const bool shown = display_empty_categories;
    if (blank1 && blank2 && blank3 && !shown)
        return false;

    const int g = half_char_width;
    const int gap = char_width;
    const int W = usable_width - label_width - gap;
    QVector<CWjReportTablePainter::Column> columns(3);
    int x[3] = { 0, 0, 0 };
    if (rows > 0) {
        int w[3] = { 0, 0, 0 };
        int widest = 0;
        if (blank1 && blank2 && !shown) {
            w[2] = W;
        } else if (blank1 && blank3 && !shown) {
            w[1] = W;
        } else if (blank2 && blank3 && !shown) {
            w[0] = W;
        } else if (blank2) {
            w[0] = w[2] = (W - 2 * gap) / 2;
        } else {
            for (const CWjTextBlock &block : c2)
                widest
                    = qMax(widest, cells_rect(painter, contents_font, W - 2 * gap, block).width());
            const int room = W - 2 * gap;
            // The times take their widest line, and the columns beside them
            // give way first: their lines wrap, down to their longest words
            // (a long word breaks down to a reasonable column), and where the
            // margins leave little room further, down to a few letters a
            // line: each line of the times stays one line, level with the
            // remark beside it. Only a line wider than that room wraps, and
            // then the times still take all but those few letters: the fewer
            // lines a time breaks into, the fewer its label and value part.
            auto floor = [&](bool blank, const CWjTextColumn &column) {
                return blank ? 0 : qMin(qMin(longest_word(painter, column), 150), room / 3);
            };
            const int floor1 = floor(blank1, c1);
            const int floor3 = floor(blank3, c3);
            const NarrowestBesideTimes narrowest
                = narrowest_beside_times(painter, c1, c2, c3, floor1, floor3, 2 * gap, room);
            const int least1 = narrowest.least1;
            const int least3 = narrowest.least3;
            const int timesLine = widest_line(painter, c2);
            const int timesWord = qMin(longest_word(painter, c2), room / 3);
            if (timesLine <= room - least1 - least3)
                w[1] = timesLine;
            else
                w[1] = qMin(qMin(room, widest), qMax(room - least1 - least3, timesWord));
            w[1] = narrowest.times(w[1], room);
            const int rest = room - w[1];
            if (!narrowest.lettersFit) {
                narrowest.shares(room, w[0], w[1], w[2]);
            } else if (blank1) {
                w[2] = rest;
            } else if (blank3) {
                w[0] = rest;
            } else {
                // Shared alike, unless that takes one of them below its
                // longest word while the other has room to spare.
                w[0] = w[2] = rest / 2;
                if (w[0] < floor1) {
                    w[0] = qMax(rest / 2, qMin(floor1, rest - floor3));
                    w[2] = rest - w[0];
                } else if (w[2] < floor3) {
                    w[2] = qMax(rest / 2, qMin(floor3, rest - floor1));
                    w[0] = rest - w[2];
                }
                w[0] = qBound(least1, w[0], rest - least3);
                w[2] = rest - w[0];
            }
        }
        x[0] = left_margin + label_width + gap;
        x[1] = blank1 ? x[0] : x[0] + w[0] + gap;
        x[2] = blank2 ? x[1] : x[1] + w[1] + gap;
        for (int c = 0; c < 3; ++c)
            columns[c] = { x[c], w[c], flags[c], false };
    }
    CWjReportTablePainter table(this, painter, columns, data);
    const int headingBottom = print_table_heading(painter, heading, table.ruledRowHeight(0));

    if (rows > 0) {
        QVector<int> dividers;
        if (!blank1 && !(blank2 && blank3))
            dividers << x[1] - g;
        if (!blank2 && !blank3)
            dividers << x[2] - g;
        table.paintRuledRows(dividers);
    }
    if (!page_broken && headingBottom > current_y)
        current_y = headingBottom;
    return true;
}

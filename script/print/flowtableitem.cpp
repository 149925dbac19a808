/*
 * Builds a table column by column, then row by row, and pours it into successive areas. Each cell
 * becomes a small area of its own in which its items flow until one stops for lack of room.
 * Finished items are released and finished rows removed, so what remains in the table is exactly
 * what the next call has to lay out. Columns must be added before the first row, and items go into
 * the row added last.
 */
#include "script/print/flowtableitem.h"

#include "script/print/flowarea.h"
#include "script/print/pageoutput.h"
#include "script/print/printmanager.h"

#include <algorithm>

namespace print {
namespace output {
namespace flow {

FlowTableItem::FlowTableItem(int position, const helper::Scale &width)
    : FlowItemBase(position, width)
{
}

FlowTableItem::~FlowTableItem()
{
    // Items already laid out were taken from their cells when released, so none is released twice.
    // release() is used because the base destructor is protected.
    for (const Row &row : qAsConst(m_rows)) {
        for (const Cell &cell : row) {
            for (FlowItemBase *item : cell)
                item->release();
        }
    }
}

bool FlowTableItem::addColumn(const helper::Scale &width)
{
    // A row gets its cells when it is added, so a later column would leave existing rows too
    // short.
    if (!m_rows.isEmpty())
        return false;
    m_columns.append(width);
    m_continued.append(false);
    return true;
}

bool FlowTableItem::addRow()
{
    if (m_columns.isEmpty())
        return false;
    m_rows.append(Row(m_columns.size()));
    return true;
}

bool FlowTableItem::addItem(int column, FlowItemBase *item)
{
    // On false the item has not been stored and the table does not release it.
    if (m_rows.isEmpty() || column < 0 || column >= m_rows.last().size())
        return false;
    m_rows.last()[column].append(item);
    return true;
}

void FlowTableItem::setBorder(const QString &color, const helper::Scale &thickness)
{
    m_border.setLine(color, thickness);
}

QVector<int> FlowTableItem::columnWidths(PrintManager &manager, int tableWidth) const
{
    // A swapped area gives a negative width; such a table has no room at all.
    tableWidth = std::max(tableWidth, 0);
    QVector<int> widths;
    long long sum = 0;
    for (const helper::Scale &column : m_columns) {
        const int w = manager.toUnitRelative(column, helper::Scale(manager.unit(), tableWidth));
        widths.append(w);
        sum += w;
    }
    // Columns of 60 and 90 in a table of 100 sum to 150 and become 40 and 60. Division rounds
    // down, so the shrunken columns cannot exceed the table, and the 64-bit product avoids
    // overflow.
    if (sum > 0 && tableWidth < sum) {
        for (int &w : widths)
            w = static_cast<int>(static_cast<long long>(w) * tableWidth / sum);
    }
    return widths;
}

// The continued argument is ignored because cells stop independently of each other; m_continued
// keeps that state for each column.
bool FlowTableItem::flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool)
{
    const helper::Position &a = area.rect();
    const int tw = manager.toUnitRelative(width(), area.width());
    int left;
    int right;
    switch (position()) {
    case POSITION_CENTER:
        left = (a.left() + a.right() - tw) / 2;
        right = (a.left() + a.right() + tw) / 2;
        break;
    case POSITION_RIGHT:
        left = a.right() - tw;
        right = a.right();
        break;
    default:
        left = a.left();
        right = a.left() + tw;
        break;
    }
    // The rectangle starts with no height at the text cursor and grows downwards with each row, so
    // its bottom is also where the next row begins. A table wider than the area is clipped to it:
    // centred at 120 in an area from 0 to 100, it would run from -10 to 110 and is cut to 0 to
    // 100.
    helper::Position t(manager.unit(), std::max(left, a.left()), area.y(),
                       std::min(right, a.right()), area.y());
    // Without width no cell can ever take its content.
    if (t.width() <= 0 && !m_rows.isEmpty()) {
        setFailed();
        return false;
    }

    const QVector<int> w = columnWidths(manager, t.width());

    helper::Position s(manager.unit(), 0, 0, 0, 0);
    if (m_cellSpacing.unit() != UNIT_UNDEFINED)
        manager.toUnit(m_cellSpacing, s);

    while (!m_rows.isEmpty()) {
        Row &row = m_rows.first();
        int rowBottom = t.bottom() + s.top();
        int x = 0;
        for (int c = 0; c < row.size() && c < w.size() && c < m_continued.size(); ++c) {
            // The cell may use all the height left in the area. Spacing is taken out of the
            // column, so a width of 50 with 2 on either side leaves 46 for content.
            const helper::Position cellRect(manager.unit(), t.left() + x + s.left(), a.bottom(),
                                            t.left() + x + w.at(c) - s.right(),
                                            t.bottom() + s.top());
            FlowArea cellArea(cellRect);
            // Cell contents avoid what stands beside the table.
            cellArea.setBands(area.bands());
            Cell &cell = row[c];
            while (!cell.isEmpty()) {
                FlowItemBase *item = cell.first();
                if (item->flow(cellArea, page, manager, m_continued.at(c))) {
                    m_continued[c] = false;
                    cell.takeFirst()->release();
                    manager.noteProgress();
                } else if (item->failed()) {
                    // Only the item is lost, not its cell or the table.
                    m_continued[c] = false;
                    cell.takeFirst()->release();
                    manager.noteDropped();
                    manager.noteProgress();
                } else {
                    // The unfinished item stays first in its cell and resumes in the next area,
                    // while the other cells of the row still get their turn in this one.
                    m_continued[c] = true;
                    break;
                }
            }
            // Blocks do not move the text cursor, so both the lowest block and the cursor count
            // towards the row's height.
            rowBottom = std::max({ rowBottom, cellArea.lowest(), cellArea.y() });
            x += w.at(c);
        }
        t.setBottom(rowBottom + s.bottom());

        // An item that leaves its cell clears its column's flag, so once all cells are empty the
        // next row starts with no item marked as continued.
        const bool finished = std::all_of(row.cbegin(), row.cend(),
                                          [](const Cell &cell) { return cell.isEmpty(); });
        if (finished) {
            m_rows.removeFirst();
            manager.noteProgress();
        }

        if (m_drawBorder || m_drawCellBorder) {
            helper::Position v = t;
            v.setRight(v.left());
            for (int i = 0; i < w.size(); ++i) {
                if (i == 0 && m_drawBorder)
                    page.createLine(v, m_border.color(), m_border.thickness());
                // Moving both edges to the next column boundary keeps the rectangle a vertical
                // line.
                v.setLeft(v.left() + w.at(i));
                v.setRight(v.left());
                if (i != w.size() - 1 || m_drawBorder)
                    page.createLine(v, m_border.color(), m_border.thickness());
            }
            if (!m_rows.isEmpty()) {
                page.createLine(
                    helper::Position(manager.unit(), t.left(), t.bottom(), t.right(), t.bottom()),
                    m_border.color(), m_border.thickness());
            }
        }

        // Rows are laid out strictly in order: later ones wait until this row is complete.
        if (!finished)
            break;
    }

    // The part laid out here is reserved even if rows remain, so that other content stays clear of
    // it.
    area.occupy(t);
    return m_rows.isEmpty();
}

FlowTableItem *newFlowTable(int position, const helper::Scale &width)
{
    return new FlowTableItem(position, width);
}

} // namespace flow
} // namespace output
} // namespace print

/*
 * Finds room for items on a page area that fills from top to bottom. place() proposes a rectangle
 * without reserving it, occupy() records it as a band, and newSpace() moves the cursor m_y below
 * all bands and forgets them. freeGaps() tells which horizontal stretches are still open at a
 * given height.
 */
#include "script/print/flowarea.h"

#include <algorithm>

namespace print {
namespace output {
namespace flow {

FlowArea::FlowArea(const helper::Position &rect)
    : m_rect(rect)
    , m_width(rect.unit(), rect.right() - rect.left())
    , m_y(rect.top())
    , m_lowest(rect.top())
{
}

// The result is written even when false comes back, so it counts only on true.
bool FlowArea::place(int position, int width, int height, helper::Position &result) const
{
    result.setUnit(m_rect.unit());
    result.setTop(m_y);
    result.setBottom(m_y + height);
    switch (position) {
    case POSITION_CENTER: {
        // In an area from 0 to 200, a width of 60 gives 70 to 130.
        const int centre = (m_rect.left() + m_rect.right()) / 2;
        result.setLeft(centre - width / 2);
        result.setRight(centre + width / 2);
        break;
    }
    case POSITION_RIGHT:
        result.setRight(m_rect.right());
        result.setLeft(m_rect.right() - width);
        break;
    default:
        result.setLeft(m_rect.left());
        result.setRight(m_rect.left() + width);
        break;
    }
    // An item wider than the area is narrowed to it, not refused.
    result.setLeft(std::max(result.left(), m_rect.left()));
    result.setRight(std::min(result.right(), m_rect.right()));
    if (isFree(result))
        return true;
    // Only the cursor and the place below everything are tried, never a hole
    // between bands.
    const int d = lowestBottom() - m_y;
    // With the cursor at 100 and the lowest band ending at 130, an item 20 high moves from 100–120
    // to 130–150.
    result.setTop(result.top() + d);
    result.setBottom(result.bottom() + d);
    return isFree(result);
}

bool FlowArea::isFree(const helper::Position &r) const
{
    if (r.top() < m_y || r.bottom() > m_rect.bottom() || r.left() < m_rect.left()
        || r.right() > m_rect.right())
        return false;
    // A band blocks only where both its height and one of its ranges overlap, so items can stand
    // side by side.
    for (const FlowBand &band : m_bands) {
        if (!rangesOverlap(band.top, band.bottom, r.top(), r.bottom()))
            continue;
        for (const FlowRange &range : band.ranges) {
            if (rangesOverlap(range.first, range.second, r.left(), r.right()))
                return false;
        }
    }
    return true;
}

int FlowArea::lowestBottom() const
{
    // Starting at the cursor keeps it in place when there are no bands.
    int lowest = m_y;
    for (const FlowBand &band : m_bands)
        lowest = std::max(lowest, band.bottom);
    return lowest;
}

void FlowArea::occupy(const helper::Position &r)
{
    FlowBand band;
    band.top = r.top();
    band.bottom = r.bottom();
    band.ranges.append(FlowRange(r.left(), r.right()));
    m_bands.append(band);
    // Unlike lowestBottom(), this mark survives newSpace() clearing the bands.
    m_lowest = std::max(m_lowest, r.bottom());
}

void FlowArea::newSpace()
{
    // Must come before the clearing, since the new cursor is worked out from the bands.
    m_y = lowestBottom();
    m_bands.clear();
}

// Clips, sorts and merges the taken ranges, then collects what lies between. In an area 0–100,
// taken 10–30, 20–50 and 70–120 merge to 10–50 and 70–100, leaving 0–10 and 50–70.
QList<FlowRange> FlowArea::freeGaps(int top, int bottom) const
{
    QList<FlowRange> taken;
    for (const FlowBand &band : m_bands) {
        if (rangesOverlap(band.top, band.bottom, top, bottom))
            taken.append(band.ranges);
    }
    QList<FlowRange> clipped;
    for (FlowRange range : qAsConst(taken)) {
        range.first = std::max(range.first, m_rect.left());
        range.second = std::min(range.second, m_rect.right());
        if (range.first < range.second)
            clipped.append(range);
    }
    std::stable_sort(clipped.begin(), clipped.end(),
                     [](const FlowRange &a, const FlowRange &b) { return a.first < b.first; });
    QList<FlowRange> merged;
    for (const FlowRange &range : qAsConst(clipped)) {
        // Relies on the sort by left edge; the maximum keeps a range that lies inside the previous
        // one from shortening it.
        if (!merged.isEmpty() && range.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, range.second);
        else
            merged.append(range);
    }
    QList<FlowRange> gaps;
    int start = m_rect.left();
    for (const FlowRange &range : qAsConst(merged)) {
        if (start < range.first)
            gaps.append(FlowRange(start, range.first));
        start = range.second;
    }
    if (start < m_rect.right())
        gaps.append(FlowRange(start, m_rect.right()));
    return gaps;
}

} // namespace flow
} // namespace output
} // namespace print

/*
 * Lays out a horizontal rule: its thickness and width are converted to the manager's unit, the
 * area finds a rectangle for them, and the line goes into the page there.
 */
#include "script/print/flowlineitem.h"

#include "script/print/flowarea.h"
#include "script/print/pageoutput.h"
#include "script/print/printmanager.h"

namespace print {
namespace output {
namespace flow {

bool FlowLineItem::flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued)
{
    const int t = manager.toUnit(thickness());
    const int w = manager.toUnitRelative(width(), area.width());
    helper::Position r;
    const bool placed = area.place(position(), w, t, r);
    if (!placed && !continued)
        return false;
    area.occupy(r);
    // The line has no height of its own, so the band collapses to its middle: 100 to 104 gives
    // 102.
    const int middle = (r.top() + r.bottom()) / 2;
    r.setTop(middle);
    r.setBottom(middle);
    page.createLine(r, color(), thickness());
    return true;
}

FlowLineItem *newFlowLine(int position, const helper::Scale &width, const QString &color,
                          const helper::Scale &thickness)
{
    return new FlowLineItem(position, width, color, thickness);
}

} // namespace flow
} // namespace output
} // namespace print

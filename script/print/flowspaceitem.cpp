/*
 * Reserves an empty rectangle in the area, so that later content keeps clear of it, without
 * writing to the page.
 */
#include "script/print/flowspaceitem.h"

#include "script/print/flowarea.h"
#include "script/print/printmanager.h"

namespace print {
namespace output {
namespace flow {

bool FlowSpaceItem::flow(FlowArea &area, PageOutput &, PrintManager &manager, bool continued)
{
    const int h = manager.toUnit(m_height);
    const int w = manager.toUnitRelative(width(), area.width());
    helper::Position r;
    const bool placed = area.place(position(), w, h, r);
    // place() leaves the area unchanged, so a refused first attempt can simply be repeated in the
    // next area.
    if (!placed && !continued)
        return false;
    area.occupy(r);
    return true;
}

FlowSpaceItem *newFlowSpace(int position, const helper::Scale &width, const helper::Scale &height)
{
    return new FlowSpaceItem(position, width, height);
}

} // namespace flow
} // namespace output
} // namespace print

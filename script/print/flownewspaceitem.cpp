/*
 * Ends the text flow beside earlier blocks by telling the area to start anew; it draws nothing and
 * finishes at once.
 */
#include "script/print/flownewspaceitem.h"

#include "script/print/flowarea.h"

namespace print {
namespace output {
namespace flow {

bool FlowNewSpaceItem::flow(FlowArea &area, PageOutput &, PrintManager &, bool)
{
    area.newSpace();
    return true;
}

FlowNewSpaceItem *newFlowNewSpace()
{
    return new FlowNewSpaceItem();
}

} // namespace flow
} // namespace output
} // namespace print

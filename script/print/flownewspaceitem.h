#ifndef PRINT_FLOWNEWSPACEITEM_H
#define PRINT_FLOWNEWSPACEITEM_H

#include "script/print/flowitembase.h"

namespace print {
namespace output {
namespace flow {

// Moves the flow below everything placed so far in the area, at full width.
class FlowNewSpaceItem : public FlowItemBase
{
public:
    FlowNewSpaceItem()
        : FlowItemBase(POSITION_LEFT, helper::Scale())
    {
    }

    bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) override;
};

FlowNewSpaceItem *newFlowNewSpace();

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWNEWSPACEITEM_H

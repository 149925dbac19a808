#ifndef PRINT_FLOWSPACEITEM_H
#define PRINT_FLOWSPACEITEM_H

#include "script/print/flowitembase.h"

namespace print {
namespace output {
namespace flow {

// Empty room that following blocks avoid and following text flows around.
class FlowSpaceItem : public FlowItemBase
{
public:
    FlowSpaceItem(int position, const helper::Scale &width, const helper::Scale &height)
        : FlowItemBase(position, width)
        , m_height(height)
    {
    }

    helper::Scale height() const { return m_height; }

    bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) override;

private:
    helper::Scale m_height;
};

FlowSpaceItem *newFlowSpace(int position, const helper::Scale &width, const helper::Scale &height);

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWSPACEITEM_H

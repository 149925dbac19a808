#ifndef PRINT_FLOWLINEITEM_H
#define PRINT_FLOWLINEITEM_H

#include "script/print/flowitembase.h"
#include "script/print/lineitem.h"

namespace print {
namespace output {
namespace flow {

// A horizontal rule that reserves its thickness in the flow and is drawn
// through the middle of that band.
class FlowLineItem : public common::LineItem, public FlowItemBase
{
public:
    FlowLineItem(int position, const helper::Scale &width, const QString &color,
                 const helper::Scale &thickness)
        : LineItem(color, thickness)
        , FlowItemBase(position, width)
    {
    }

    bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) override;
};

FlowLineItem *newFlowLine(int position, const helper::Scale &width, const QString &color,
                          const helper::Scale &thickness);

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWLINEITEM_H

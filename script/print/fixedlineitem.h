#ifndef PRINT_FIXEDLINEITEM_H
#define PRINT_FIXEDLINEITEM_H

#include "script/print/fixeditembase.h"
#include "script/print/lineitem.h"

namespace print {
namespace output {
namespace fixed {

// A line from the top-left to the bottom-right corner of its rectangle.
class FixedLineItem : public common::LineItem, public FixedItemBase
{
public:
    FixedLineItem(const helper::Position &pos, const QString &color, const helper::Scale &thickness)
        : LineItem(color, thickness)
        , FixedItemBase(pos)
    {
    }

    bool render(PrintManager &manager) override;
};

} // namespace fixed
} // namespace output
} // namespace print

#endif // PRINT_FIXEDLINEITEM_H

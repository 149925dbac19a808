#ifndef PRINT_FLOWITEMBASE_H
#define PRINT_FLOWITEMBASE_H

#include "script/print/printflags.h"
#include "script/print/scale.h"

namespace print {
class PrintManager;
namespace output {
class PageOutput;
namespace flow {

class FlowArea;

// Content that flows through the areas of a layout output. flow() lays out as
// much as fits into the area by writing fixed items into the page; it returns
// true when nothing of the item is left. continued is true when the item
// resumes after a false return: blocks that cannot be split are then placed
// even where they do not fit, so that an oversized block cannot hold the
// layout forever.
class FlowItemBase
{
public:
    FlowItemBase(int position, const helper::Scale &width)
        : m_position(position)
        , m_width(width)
    {
    }

    virtual void release() { delete this; }
    virtual bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) = 0;

    int position() const { return m_position; }
    helper::Scale width() const { return m_width; }

protected:
    virtual ~FlowItemBase() = default;

private:
    int m_position;
    helper::Scale m_width;
};

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWITEMBASE_H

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

    // True once flow() has found that the item can never be laid out (an
    // image that does not load, a font that is not registered): the caller
    // drops it at once instead of carrying it from page to page.
    bool failed() const { return m_failed; }

protected:
    virtual ~FlowItemBase() = default;
    void setFailed() { m_failed = true; }

private:
    int m_position;
    helper::Scale m_width;
    bool m_failed = false;
};

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWITEMBASE_H

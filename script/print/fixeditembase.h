#ifndef PRINT_FIXEDITEMBASE_H
#define PRINT_FIXEDITEMBASE_H

#include "script/print/position.h"

namespace print {
class PrintManager;
namespace output {
namespace fixed {

// Something drawn at an absolute rectangle of a page; owned by the page whose
// list holds it.
class FixedItemBase
{
public:
    explicit FixedItemBase(const helper::Position &pos)
        : m_position(pos)
    {
    }

    virtual void release() { delete this; }
    virtual bool render(PrintManager &manager) = 0;

    helper::Position position() const { return m_position; }

protected:
    virtual ~FixedItemBase() = default;

private:
    helper::Position m_position;
};

} // namespace fixed
} // namespace output
} // namespace print

#endif // PRINT_FIXEDITEMBASE_H

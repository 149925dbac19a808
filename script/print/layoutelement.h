#ifndef PRINT_LAYOUTELEMENT_H
#define PRINT_LAYOUTELEMENT_H

#include "script/print/indexelement.h"
#include "script/print/linkelement.h"
#include "script/print/position.h"

namespace print {
namespace elements {

// One area of a layout that flowing content fills; next names the area that
// follows on the same page.
class LayoutElement : public IndexElement, public LinkElement
{
public:
    LayoutElement(const QString &name, const QString &next, const helper::Position &pos)
        : IndexElement(name)
        , LinkElement(next)
        , m_position(pos)
    {
    }

    helper::Position position() const { return m_position; }

private:
    helper::Position m_position;
};

} // namespace elements
} // namespace print

#endif // PRINT_LAYOUTELEMENT_H

/*
 * Creates the areas of a page layout and finds them by name. Areas are linked by names rather than
 * pointers, so an area may name a next one that is created later.
 */
#include "script/print/layout.h"

#include "script/print/layoutelement.h"

namespace print {
namespace elements {

Layout::Layout(const QString &name, const QString &next, const QString &referencePage,
               const QString &startElement)
    : IndexElement(name)
    , LinkElement(next)
    , m_referencePage(referencePage)
    , m_startElement(startElement)
{
}

Layout::~Layout()
{
    qDeleteAll(m_elements);
    qDeleteAll(m_unregistered);
}

LayoutElement *Layout::createElement(const QString &name, const QString &next,
                                     const helper::Position &pos)
{
    auto *element = new LayoutElement(name, next, pos);
    // The first area under a name keeps it; a later one is still returned and owned, but element()
    // never finds it.
    if (m_elements.contains(name))
        m_unregistered.append(element);
    else
        m_elements.insert(name, element);
    return element;
}

LayoutElement *Layout::element(const QString &name) const
{
    return m_elements.value(name, nullptr);
}

} // namespace elements
} // namespace print

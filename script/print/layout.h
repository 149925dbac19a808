#ifndef PRINT_LAYOUT_H
#define PRINT_LAYOUT_H

#include "script/print/indexelement.h"
#include "script/print/linkelement.h"
#include "script/print/position.h"

#include <QList>
#include <QMap>

namespace print {
namespace elements {

class LayoutElement;

// The shape of a page for flowing content: a page definition drawn
// underneath, a chain of areas starting at the start element, and (next) the
// layout of the following page. Owns its elements, also those created under a
// name that was already taken.
class Layout : public IndexElement, public LinkElement
{
public:
    Layout(const QString &name, const QString &next, const QString &referencePage,
           const QString &startElement);
    ~Layout() override;

    QString referencePage() const { return m_referencePage; }
    QString startElement() const { return m_startElement; }

    LayoutElement *createElement(const QString &name, const QString &next,
                                 const helper::Position &pos);
    LayoutElement *element(const QString &name) const;

private:
    Layout(const Layout &) = delete;
    Layout &operator=(const Layout &) = delete;

    QString m_referencePage;
    QString m_startElement;
    QMap<QString, LayoutElement *> m_elements;
    QList<LayoutElement *> m_unregistered;
};

} // namespace elements
} // namespace print

#endif // PRINT_LAYOUT_H

#ifndef PRINT_LINKELEMENT_H
#define PRINT_LINKELEMENT_H

#include <QString>

namespace print {
namespace elements {

// A link of a chain by name: the next layout, or the next area of a layout.
// An empty name ends the chain.
class LinkElement
{
public:
    explicit LinkElement(const QString &next)
        : m_next(next)
    {
    }
    virtual ~LinkElement() = default;

    QString next() const { return m_next; }

private:
    QString m_next;
};

} // namespace elements
} // namespace print

#endif // PRINT_LINKELEMENT_H

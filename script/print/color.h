/*
 * Ties a colour value to the name handed to its base class; no method here changes it after
 * construction.
 */
#ifndef PRINT_COLOR_H
#define PRINT_COLOR_H

#include "script/print/indexelement.h"

#include <QColor>

namespace print {
namespace helper {

class Color : public elements::IndexElement
{
public:
    // Opaque black when no colour is given.
    explicit Color(const QString &name)
        : IndexElement(name)
        , m_color(0, 0, 0, 255)
    {
    }
    Color(const QString &name, const QColor &color)
        : IndexElement(name)
        , m_color(color)
    {
    }

    QColor color() const { return m_color; }

private:
    QColor m_color;
};

} // namespace helper
} // namespace print

#endif // PRINT_COLOR_H

/*
 * Holds the colour string and the thickness of a line, given to the constructor or replaced
 * together later through setLine().
 */
#ifndef PRINT_LINEITEM_H
#define PRINT_LINEITEM_H

#include "script/print/scale.h"

#include <QString>

namespace print {
namespace output {
namespace common {

class LineItem
{
public:
    // Leaves the colour an empty string until setLine() is called.
    LineItem() = default;
    LineItem(const QString &color, const helper::Scale &thickness)
        : m_color(color)
        , m_thickness(thickness)
    {
    }

    QString color() const { return m_color; }
    helper::Scale thickness() const { return m_thickness; }
    void setLine(const QString &color, const helper::Scale &thickness)
    {
        m_color = color;
        m_thickness = thickness;
    }

private:
    QString m_color;
    helper::Scale m_thickness;
};

} // namespace common
} // namespace output
} // namespace print

#endif // PRINT_LINEITEM_H

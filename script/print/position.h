#ifndef PRINT_POSITION_H
#define PRINT_POSITION_H

#include "script/print/printflags.h"

namespace print {
namespace helper {

// A rectangle in one unit. The y axis points downwards, so on a page
// top <= bottom. Nothing normalises the edges: a swapped rectangle simply has a
// negative width or height.
class Position
{
public:
    Position() = default;
    Position(int left, int bottom, int right, int top)
        : m_left(left)
        , m_bottom(bottom)
        , m_right(right)
        , m_top(top)
    {
    }
    Position(int unit, int left, int bottom, int right, int top)
        : m_unit(unit)
        , m_left(left)
        , m_bottom(bottom)
        , m_right(right)
        , m_top(top)
    {
    }
    Position(const Position &other) = default;
    Position &operator=(const Position &other) = default;
    virtual ~Position() = default;

    int unit() const { return m_unit; }
    int left() const { return m_left; }
    int bottom() const { return m_bottom; }
    int right() const { return m_right; }
    int top() const { return m_top; }
    void setUnit(int unit) { m_unit = unit; }
    void setLeft(int v) { m_left = v; }
    void setBottom(int v) { m_bottom = v; }
    void setRight(int v) { m_right = v; }
    void setTop(int v) { m_top = v; }

    int width() const { return m_right - m_left; }
    int height() const { return m_bottom - m_top; }

private:
    int m_unit = UNIT_UNDEFINED;
    int m_left = 0;
    int m_bottom = 0;
    int m_right = 0;
    int m_top = 0;
};

} // namespace helper
} // namespace print

#endif // PRINT_POSITION_H

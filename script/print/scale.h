#ifndef PRINT_SCALE_H
#define PRINT_SCALE_H

#include "script/print/printflags.h"

namespace print {
namespace helper {

// A length with its unit; with UNIT_PERCENT the value is a share of a
// reference length that only the manager can resolve.
class Scale
{
public:
    Scale() = default;
    Scale(int unit, int value)
        : m_unit(unit)
        , m_value(value)
    {
    }
    explicit Scale(int value)
        : m_value(value)
    {
    }
    Scale(const Scale &other) = default;
    Scale &operator=(const Scale &other) = default;
    virtual ~Scale() = default;

    int unit() const { return m_unit; }
    int value() const { return m_value; }
    void setUnit(int unit) { m_unit = unit; }
    void setValue(int value) { m_value = value; }

    int valueFor(int reference) const;

private:
    int m_unit = UNIT_UNDEFINED;
    int m_value = 0;
};

} // namespace helper
} // namespace print

#endif // PRINT_SCALE_H

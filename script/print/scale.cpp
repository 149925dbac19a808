#include "script/print/scale.h"

namespace print {
namespace helper {

int Scale::valueFor(int reference) const
{
    if (m_unit != UNIT_PERCENT)
        return m_value;
    // Multiplication first, then C++ division, which truncates towards zero.
    return static_cast<int>(static_cast<long long>(reference) * m_value / 100);
}

} // namespace helper
} // namespace print

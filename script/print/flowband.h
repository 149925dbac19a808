#ifndef PRINT_FLOWBAND_H
#define PRINT_FLOWBAND_H

#include <QList>
#include <utility>

namespace print {
namespace output {
namespace flow {

// A horizontal range (left, right).
using FlowRange = std::pair<int, int>;

// Two ranges overlap when they share more than an end point; a range of zero
// length overlaps nothing.
inline bool rangesOverlap(int aStart, int aEnd, int bStart, int bEnd)
{
    return aStart < bEnd && bStart < aEnd;
}

// A horizontal band of an area in which something has been placed.
struct FlowBand
{
    int top = 0;
    int bottom = 0;
    QList<FlowRange> ranges;
};

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWBAND_H

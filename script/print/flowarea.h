#ifndef PRINT_FLOWAREA_H
#define PRINT_FLOWAREA_H

#include "script/print/flowband.h"
#include "script/print/position.h"
#include "script/print/scale.h"

namespace print {
namespace output {
namespace flow {

// The state of one area (or one table cell) while items flow into it; all
// lengths in the manager's unit. Blocks take rectangles (bands) without moving
// the text cursor y; text runs in the gaps the bands leave free.
class FlowArea
{
public:
    explicit FlowArea(const helper::Position &rect);

    bool place(int position, int width, int height, helper::Position &result) const;
    bool isFree(const helper::Position &rect) const;
    int lowestBottom() const;
    void occupy(const helper::Position &rect);
    void newSpace();
    QList<FlowRange> freeGaps(int top, int bottom) const;

    const helper::Position &rect() const { return m_rect; }
    const helper::Scale &width() const { return m_width; }
    int y() const { return m_y; }
    void setY(int y) { m_y = y; }
    int lowest() const { return m_lowest; }
    const QList<FlowBand> &bands() const { return m_bands; }
    void setBands(const QList<FlowBand> &bands) { m_bands = bands; }

private:
    QList<FlowBand> m_bands;
    helper::Position m_rect;
    helper::Scale m_width;
    int m_y;
    int m_lowest;
};

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWAREA_H

/*
 * Sets three texts side by side in a band of fixed width. The constructor wraps the centre text
 * first, because its real width decides how much the two side texts get, and keeps the wrapped
 * lines and rooms that the other methods read.
 */
#include "script/print/textband.h"

#include <QFontMetrics>

#include <algorithm>

namespace print {
namespace helper {

int TextBand::gap(const QFont &font, QPaintDevice *device)
{
    return QFontMetrics(font, device).horizontalAdvance(QStringLiteral("XX"));
}

TextBand::TextBand(const QStringList &texts, const QFont &font, QPaintDevice *device, int width,
                   int maxLines)
    : m_width(std::max(0, width))
{
    const int space = gap(font, device);
    const QString centre = texts.value(Centre);
    int centreWidth = 0;
    if (!centre.isEmpty()) {
        // With a band of 1000 and a gap of 20 the centre may wrap at (1000 - 40) / 3 = 320. A band
        // narrower than its two gaps gives 0, not a negative width.
        const int third = std::max(0, (m_width - 2 * space) / 3);
        m_lines[Centre] = BoxedText(centre, font, device, third, maxLines);
        centreWidth = m_lines[Centre].width();
        m_roomWidth[Centre] = centreWidth;
        m_roomX[Centre] = (m_width - centreWidth) / 2;
    }
    // Both gaps are taken off even without a centre text, so the sides never meet: 1000 wide with
    // a gap of 20 gives 480 each, or 430 beside a centre 100 wide.
    const int side = std::max(0, (m_width - centreWidth - 2 * space) / 2);
    for (int cell : { int(Left), int(Right) }) {
        const QString text = texts.value(cell);
        if (text.isEmpty())
            continue;
        m_lines[cell] = BoxedText(text, font, device, side, maxLines);
        m_roomWidth[cell] = side;
        m_roomX[cell] = cell == Left ? 0 : m_width - side;
    }
}

// Measures from the wrapped lines, not the room, so a right text narrower than its room still ends
// at the band's edge.
int TextBand::textX(int cell) const
{
    switch (cell) {
    case Left:
        return 0;
    case Centre:
        return (m_width - m_lines[Centre].width()) / 2;
    default:
        return m_width - m_lines[Right].width();
    }
}

int TextBand::height() const
{
    return std::max({ m_lines[Left].height(), m_lines[Centre].height(), m_lines[Right].height() });
}

} // namespace helper
} // namespace print

#ifndef PRINT_TEXTBAND_H
#define PRINT_TEXTBAND_H

#include "script/print/boxedtext.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace print {
namespace helper {

// The three texts of a page's head or foot (left, centre, right) side by side
// in one band, as every printout of the program sets them, the QPainter
// printouts and the script printouts alike. (A report definition run by the
// report kit in platform/, below this engine, lays out the head and foot it
// defines itself: each of its texts on one line, cut to its share.) The centre text gets at most a
// third of the band, less where it needs less; the side texts share what is left beside it, so that
// a short centre leaves the sides room. Between two cells there is the width of "XX". Each text
// wraps in its cell onto at most maxLines lines and is cut with a mark after them; no cell reaches
// into another.
class TextBand
{
public:
    enum Cell { Left = 0, Centre = 1, Right = 2 };

    TextBand() = default;
    // texts: left, centre, right; missing ones count as empty.
    TextBand(const QStringList &texts, const QFont &font, QPaintDevice *device, int width,
             int maxLines);

    // The room the cell's text was set in: from roomX, roomWidth wide,
    // measured from the band's left edge. An empty text has no room.
    int roomX(int cell) const { return m_roomX[cell]; }
    int roomWidth(int cell) const { return m_roomWidth[cell]; }
    // Where the cell's lines stand: at the left edge of their room for the
    // left text, in the band's middle for the centre one, at the right edge
    // for the right one.
    int textX(int cell) const;
    const BoxedText &lines(int cell) const { return m_lines[cell]; }
    // The tallest cell's height.
    int height() const;

    // The space kept between neighbouring cells.
    static int gap(const QFont &font, QPaintDevice *device);

private:
    int m_width = 0;
    int m_roomX[3] = { 0, 0, 0 };
    int m_roomWidth[3] = { 0, 0, 0 };
    BoxedText m_lines[3];
};

} // namespace helper
} // namespace print

#endif // PRINT_TEXTBAND_H

#ifndef PRINT_BOXEDTEXT_H
#define PRINT_BOXEDTEXT_H

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPainter;
class QRect;

namespace print {
namespace helper {

// A text set into a box of a fixed width and a bounded number of lines, the
// way every page head and foot of the printouts sets its texts: wrapped at
// blanks, inside a word only where the word alone is wider than the box, so
// that no line reaches past the box; where the lines run out before the
// text, the last line shown ends with "…", so that a reader sees that the
// stored text goes on. The cut never splits a character a reader sees.
class BoxedText
{
public:
    // The ellipsis that marks a text cut short.
    static const QChar CutMark;

    // No text.
    BoxedText() = default;
    // maxLines below 1 counts as 1. Tabs are expanded as QPainter does with
    // Qt::TextExpandTabs; line breaks in the text begin new lines.
    BoxedText(const QString &text, const QFont &font, QPaintDevice *device, int width,
              int maxLines);

    const QStringList &lines() const { return m_lines; }
    bool isCut() const { return m_cut; }
    int lineHeight() const { return m_lineHeight; }
    int height() const { return int(m_lines.size()) * m_lineHeight; }
    // The widest line; never more than the box's width.
    int width() const { return m_width; }
    // The direction of the whole text, which every line keeps.
    bool isRightToLeft() const { return m_rightToLeft; }

    // Draws the lines one below the other from the top of box, each set on
    // one line with the horizontal alignment of flags (left, centre or
    // right); the painter's font must be the one the text was set in.
    void draw(QPainter *painter, const QRect &box, int flags) const;

private:
    QStringList m_lines;
    bool m_cut = false;
    bool m_rightToLeft = false;
    int m_lineHeight = 0;
    int m_width = 0;
};

} // namespace helper
} // namespace print

#endif // PRINT_BOXEDTEXT_H

/*
 * Pours a text into the gaps an area leaves free, one line height at a time, and remembers how far
 * it got so that the next area continues there. On the first call with a search text, the matches
 * are located in the whole content. Lines of a text with matches are then cut into plain and
 * highlighted pieces, the others are written in one go. The count of characters taken and the
 * index of the next match move forward together across lines and areas.
 */
#include "script/print/flowtextitem.h"

#include "script/print/backendinterface.h"
#include "script/print/flowarea.h"
#include "script/print/pageoutput.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

#include <algorithm>

namespace print {
namespace output {
namespace flow {

namespace {

// Replaces characters one for one, so positions found in the folded text are valid in the
// original. Letters outside A to Z stay as they are.
QString asciiLower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

bool isAsciiAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

} // namespace

// Position and width are mere placeholders for the base class, as the layout takes both from the
// gaps of the area.
FlowTextItem::FlowTextItem(const QString &font, const QString &color, const QString &content,
                           int align)
    : TextItem(font, color, content, align)
    , FlowItemBase(POSITION_LEFT, helper::Scale())
{
}

QList<FlowTextItem::Range> FlowTextItem::findMatches(const QString &text, const QString &needle,
                                                     bool matchCase, bool wholeWord)
{
    QList<Range> ranges;
    if (needle.isEmpty())
        return ranges;
    QString haystack = text;
    QString pattern = needle;
    if (!matchCase && !wholeWord) {
        haystack = asciiLower(haystack);
        pattern = asciiLower(pattern);
    }
    int pos = -1;
    // The search resumes one character further on, not behind the match, so overlapping matches
    // are found: "aa" in "aaa" gives 0 to 1 and 1 to 2, merged below into 0 to 2.
    while ((pos = haystack.indexOf(pattern, pos + 1)) >= 0) {
        if (wholeWord) {
            const int after = pos + pattern.size();
            // Either end of the text counts as a word boundary. In "cats cat" the word "cat" is
            // refused at 0 because an s follows, and accepted at 5.
            if ((pos > 0 && isAsciiAlnum(haystack.at(pos - 1)))
                || (after < haystack.size() && isAsciiAlnum(haystack.at(after))))
                continue;
        }
        ranges.append(Range(pos, pos + pattern.size() - 1));
    }
    for (int i = 1; i < ranges.size();) {
        // Matches that merely touch, such as 0 to 1 and 2 to 3, stay separate. All matches have
        // the same length, so the later one also ends later and its end can be taken over. The
        // index stays put after a merge to compare the widened range with its new neighbour.
        if (ranges.at(i).first <= ranges.at(i - 1).second) {
            ranges[i - 1].second = ranges.at(i).second;
            ranges.removeAt(i);
        } else {
            ++i;
        }
    }
    return ranges;
}

bool FlowTextItem::flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool)
{
    // One search serves all areas, because the content is not changed by the layout and the ranges
    // refer to the whole of it.
    if (m_highlightable && !manager.highlightText().isEmpty() && !m_searched) {
        m_searched = true;
        m_highlights = findMatches(m_content, manager.highlightText(), manager.matchCase(),
                                   manager.wholeWord());
    }

    helper::Scale heightScale;
    if (!manager.adapter().backend().lineHeight(manager, m_font, heightScale)) {
        setFailed();
        return false;
    }
    const int lineHeight = manager.toUnit(heightScale);
    // A line of no height would never move the cursor.
    if (lineHeight <= 0) {
        setFailed();
        return false;
    }

    // The laid out front of the text is passed over, never removed: removing
    // it would move the whole rest of a long paragraph for every line.
    const int length = m_content.size();
    // The comparison is strict: with a line height of 10 and a bottom of 100, a line may start at
    // 89 but not at 90.
    while (m_taken < length && area.y() + lineHeight < area.rect().bottom()) {
        const int top = area.y();
        const QList<FlowRange> gaps = area.freeGaps(top, top + lineHeight);
        for (const FlowRange &gap : gaps) {
            if (m_taken >= length)
                break;
            int count = 0;
            if (!manager.adapter().backend().fitText(
                    manager, m_font, QStringView(m_content).mid(m_taken),
                    helper::Scale(manager.unit(), gap.second - gap.first), count)) {
                setFailed();
                return false;
            }
            if (count <= 0)
                break;
            const QString line = m_content.mid(m_taken, count);
            // Matches are sorted and m_taken does not go back, so passed matches can be skipped
            // for good. The end is inclusive: a match ending exactly at m_taken still has one
            // character to draw.
            while (m_nextHighlight < m_highlights.size()
                   && m_highlights.at(m_nextHighlight).second < m_taken)
                ++m_nextHighlight;
            if (m_highlightable && !m_highlights.isEmpty()) {
                drawPieces(line, gap.first, top, lineHeight, page, manager);
            } else {
                page.createText(
                    helper::Position(manager.unit(), gap.first, top + lineHeight, gap.second, top),
                    m_font, m_color, m_align, VALIGN_TOP, line, false, true);
            }
            // This must follow the drawing, since drawPieces() uses m_taken as the line's start in
            // the content.
            m_taken += count;
            manager.noteProgress();
        }
        // The cursor moves down even if no gap took any text, which ends the loop when bands block
        // the whole width.
        area.setY(top + lineHeight);
    }
    return m_taken >= length;
}

// Splits the line at the match borders, then draws the pieces side by side. With m_taken at 10 and
// a line of 8 characters, a match from 8 to 11 becomes -2 to 1, so two characters are highlighted
// and the other six are plain.
void FlowTextItem::drawPieces(const QString &line, int left, int top, int lineHeight,
                              PageOutput &page, PrintManager &manager) const
{
    struct Piece
    {
        QString text;
        bool highlighted;
    };
    QList<Piece> pieces;
    int current = 0;
    const int length = line.size();
    for (int i = m_nextHighlight; i < m_highlights.size(); ++i) {
        // Ranges relative to the line; a match that began on an earlier line
        // starts before it.
        const Range range(m_highlights.at(i).first - m_taken, m_highlights.at(i).second - m_taken);
        if (range.second < 0)
            continue;
        const int first = std::max(range.first, 0);
        if (first >= length)
            break;
        if (first > current)
            pieces.append({ line.mid(current, first - current), false });
        // Turns the inclusive end into an exclusive one and cuts it at the line's end; the next
        // line picks up the rest of the match.
        const int end = std::min(range.second + 1, length);
        if (end > first)
            pieces.append({ line.mid(first, end - first), true });
        current = std::max(current, end);
    }
    if (current < length)
        pieces.append({ line.mid(current), false });

    // Without a registered highlight colour the match is drawn in the text's
    // own colour: an unknown colour would make the backend drop the piece.
    const QString highlightColor
        = manager.color(manager.flowHighlightColor()) ? manager.flowHighlightColor() : m_color;
    int x = left;
    for (const Piece &piece : qAsConst(pieces)) {
        helper::Scale widthScale;
        int w = 0;
        // The measured width sets where the next piece begins.
        if (manager.adapter().backend().textWidth(manager, m_font, piece.text, widthScale))
            w = manager.toUnit(widthScale);
        page.createText(helper::Position(manager.unit(), x, top + lineHeight, x + w, top), m_font,
                        piece.highlighted ? highlightColor : m_color, m_align, VALIGN_TOP,
                        piece.text, false, true);
        x += w;
    }
}

FlowTextItem *newFlowText(const QString &font, const QString &color, const QString &content)
{
    return new FlowTextItem(font, color, content, ALIGN_LEFT);
}

FlowTextItem *newFlowTextRightAligned(const QString &font, const QString &color,
                                      const QString &content)
{
    return new FlowTextItem(font, color, content, ALIGN_RIGHT);
}

} // namespace flow
} // namespace output
} // namespace print

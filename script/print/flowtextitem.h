#ifndef PRINT_FLOWTEXTITEM_H
#define PRINT_FLOWTEXTITEM_H

#include "script/print/flowitembase.h"
#include "script/print/textitem.h"

#include <QList>
#include <utility>

namespace print {
namespace output {
namespace flow {

// Running text poured line by line into the free gaps of the areas; the
// content stays whole while a position moves over it as lines are laid out.
// Matches of the run's search text are drawn in the flow highlight colour.
class FlowTextItem : public common::TextItem, public FlowItemBase
{
public:
    // Inclusive character positions in the content.
    using Range = std::pair<int, int>;

    FlowTextItem(const QString &font, const QString &color, const QString &content, int align);

    bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) override;

    // The ranges of every match of needle in text by the engine's rules (ASCII
    // case folding unless matchCase or wholeWord; whole words end at anything
    // but ASCII letters and digits), overlapping matches merged.
    static QList<Range> findMatches(const QString &text, const QString &needle, bool matchCase,
                                    bool wholeWord);

private:
    void drawPieces(const QString &line, int left, int top, int lineHeight, PageOutput &page,
                    PrintManager &manager) const;

    bool m_highlightable = true;
    QList<Range> m_highlights;
    bool m_searched = false;
    int m_taken = 0; // characters of the content already laid out
    int m_nextHighlight = 0; // first match that does not end before m_taken
};

FlowTextItem *newFlowText(const QString &font, const QString &color, const QString &content);
FlowTextItem *newFlowTextRightAligned(const QString &font, const QString &color,
                                      const QString &content);

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWTEXTITEM_H

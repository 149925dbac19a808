/*
 * Joins a text's font, colour, content and alignment from the text base with a place on the page,
 * and adds vertical alignment and two switches. It only stores them; the backend reads them when
 * render() passes the item on.
 */
#ifndef PRINT_FIXEDTEXTITEM_H
#define PRINT_FIXEDTEXTITEM_H

#include "script/print/fixeditembase.h"
#include "script/print/textitem.h"

namespace print {
namespace output {
namespace fixed {

class FixedTextItem : public common::TextItem, public FixedItemBase
{
public:
    FixedTextItem(const helper::Position &pos, const QString &font, const QString &color, int align,
                  int valign, const QString &content, bool useVars, bool singleLine)
        : TextItem(font, color, content, align)
        , FixedItemBase(pos)
        , m_valign(valign)
        , m_useVars(useVars)
        , m_singleLine(singleLine)
    {
    }

    int valign() const { return m_valign; }
    bool useVars() const { return m_useVars; }
    bool singleLine() const { return m_singleLine; }

    bool render(PrintManager &manager) override;

private:
    int m_valign;
    // Only recorded here: the content is kept as given, with no variable replaced.
    bool m_useVars;
    bool m_singleLine;
};

} // namespace fixed
} // namespace output
} // namespace print

#endif // PRINT_FIXEDTEXTITEM_H

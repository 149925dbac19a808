#ifndef PRINT_FIXEDTEXTBANDITEM_H
#define PRINT_FIXEDTEXTBANDITEM_H

#include "script/print/fixeditembase.h"

#include <QString>
#include <QStringList>

namespace print {
namespace output {
namespace fixed {

// The three texts of a page's head or foot (left, centre, right) in one box,
// set side by side by the band rule every printout shares
// (helper::TextBand); each text wraps in its cell, is set smaller where its
// cell cannot hold it and is cut with a mark where that is not enough.
class FixedTextBandItem : public FixedItemBase
{
public:
    FixedTextBandItem(const helper::Position &pos, const QString &font, const QString &color,
                      const QStringList &texts, bool useVars)
        : FixedItemBase(pos)
        , m_font(font)
        , m_color(color)
        , m_texts(texts)
        , m_useVars(useVars)
    {
    }

    const QString &font() const { return m_font; }
    const QString &color() const { return m_color; }
    // Left, centre, right.
    const QStringList &texts() const { return m_texts; }
    bool useVars() const { return m_useVars; }

    bool render(PrintManager &manager) override;

private:
    QString m_font;
    QString m_color;
    QStringList m_texts;
    bool m_useVars;
};

} // namespace fixed
} // namespace output
} // namespace print

#endif // PRINT_FIXEDTEXTBANDITEM_H

#ifndef PRINT_TEXTITEM_H
#define PRINT_TEXTITEM_H

#include "script/print/printflags.h"

#include <QString>

namespace print {
namespace output {
namespace common {

// Text data shared by fixed and flowing texts. Font and colour are names that
// are looked up only when the text is measured or drawn.
class TextItem
{
public:
    TextItem(const QString &font, const QString &color, const QString &content, int align)
        : m_font(font)
        , m_color(color)
        , m_content(content)
        , m_align(align)
    {
    }

    QString font() const { return m_font; }
    QString color() const { return m_color; }
    QString content() const { return m_content; }
    int align() const { return m_align; }

protected:
    QString m_font;
    QString m_color;
    QString m_content;
    int m_align = ALIGN_LEFT;
};

} // namespace common
} // namespace output
} // namespace print

#endif // PRINT_TEXTITEM_H

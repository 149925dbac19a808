#ifndef PRINT_FONT_H
#define PRINT_FONT_H

#include "script/print/indexelement.h"
#include "script/print/scale.h"

namespace print {
namespace helper {

// A named font as the scripts describe it; the backend builds the real font
// from it at the start of every layout pass.
class Font : public elements::IndexElement
{
public:
    explicit Font(const QString &name)
        : IndexElement(name)
        , m_family(QStringLiteral("Arial"))
        , m_size(UNIT_POINT, 10)
    {
    }

    QString family() const { return m_family; }
    Scale size() const { return m_size; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    void setFamily(const QString &family) { m_family = family; }
    void setSize(const Scale &size) { m_size = size; }
    void setBold(bool bold) { m_bold = bold; }
    void setItalic(bool italic) { m_italic = italic; }

private:
    QString m_family;
    Scale m_size;
    bool m_bold = false;
    bool m_italic = false;
};

} // namespace helper
} // namespace print

#endif // PRINT_FONT_H

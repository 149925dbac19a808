#ifndef PRINT_PAGE_H
#define PRINT_PAGE_H

#include "script/print/indexelement.h"
#include "script/print/outputitem.h"
#include "script/print/position.h"
#include "script/print/scale.h"

#include <QList>
#include <QStringList>

namespace print {
namespace output {
namespace fixed {
class FixedItemBase;
class FixedImageItem;
class FixedLineItem;
class FixedTextBandItem;
class FixedTextItem;
} // namespace fixed
} // namespace output

namespace elements {

// A set of fixed items: a page definition (registered by name and drawn under
// other pages) or, through PageOutput, one printed page. Owns its items. A
// retired page takes no more items: the create calls return null.
class Page : public IndexElement, public output::OutputItem
{
public:
    Page(const QString &name, PrintManager &manager);
    ~Page() override;

    output::fixed::FixedTextItem *createText(const helper::Position &pos, const QString &font,
                                             const QString &color, int align, int valign,
                                             const QString &content, bool useVars, bool singleLine);
    // The three texts (left, centre, right) of a head or foot in one box.
    output::fixed::FixedTextBandItem *createTextBand(const helper::Position &pos,
                                                     const QString &font, const QString &color,
                                                     const QStringList &texts, bool useVars);
    output::fixed::FixedLineItem *createLine(const helper::Position &pos, const QString &color,
                                             const helper::Scale &thickness);
    output::fixed::FixedImageItem *createFileImage(const helper::Position &pos, const QString &path,
                                                   int align, int valign, int fitting,
                                                   const helper::Scale &width,
                                                   const helper::Scale &height);

    const QList<output::fixed::FixedItemBase *> &fixedItems() const { return m_items; }

    bool prepare() override;
    int pageCount() override;
    bool renderPage(unsigned index) override;
    void release() override;

protected:
    void renderOwnItems();
    void releaseContent() override;

private:
    QList<output::fixed::FixedItemBase *> m_items;
};

} // namespace elements
} // namespace print

#endif // PRINT_PAGE_H

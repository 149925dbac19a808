/*
 * Collects the fixed items of one page and draws them in the order they were created. The create
 * methods hand out pointers that the page still owns, valid until releaseContent() runs on
 * retirement or destruction. Preparing does no work here; each item is drawn through the manager
 * when the page is rendered.
 */
#include "script/print/page.h"

#include "script/print/fixedimageitem.h"
#include "script/print/fixedlineitem.h"
#include "script/print/fixedtextbanditem.h"
#include "script/print/fixedtextitem.h"

namespace print {
namespace elements {

Page::Page(const QString &name, PrintManager &manager)
    : IndexElement(name)
    , OutputItem(manager)
{
}

Page::~Page()
{
    // Called here because the destructors of the base classes can no longer reach this override.
    releaseContent();
}

void Page::releaseContent()
{
    for (output::fixed::FixedItemBase *item : qAsConst(m_items))
        item->release();
    // Without this, destroying a page after retire() would release the same items twice.
    m_items.clear();
}

output::fixed::FixedTextItem *Page::createText(const helper::Position &pos, const QString &font,
                                               const QString &color, int align, int valign,
                                               const QString &content, bool useVars,
                                               bool singleLine)
{
    // Checked before anything is allocated, so a refused call leaves nothing to free.
    if (retired())
        return nullptr;
    auto *item = new output::fixed::FixedTextItem(pos, font, color, align, valign, content, useVars,
                                                  singleLine);
    m_items.append(item);
    return item;
}

output::fixed::FixedTextBandItem *Page::createTextBand(const helper::Position &pos,
                                                       const QString &font, const QString &color,
                                                       const QStringList &texts, bool useVars)
{
    if (retired())
        return nullptr;
    auto *item = new output::fixed::FixedTextBandItem(pos, font, color, texts, useVars);
    m_items.append(item);
    return item;
}

output::fixed::FixedLineItem *Page::createLine(const helper::Position &pos, const QString &color,
                                               const helper::Scale &thickness)
{
    if (retired())
        return nullptr;
    auto *item = new output::fixed::FixedLineItem(pos, color, thickness);
    m_items.append(item);
    return item;
}

output::fixed::FixedImageItem *Page::createFileImage(const helper::Position &pos,
                                                     const QString &path, int align, int valign,
                                                     int fitting, const helper::Scale &width,
                                                     const helper::Scale &height)
{
    if (retired())
        return nullptr;
    auto *item
        = new output::fixed::FixedImageItem(pos, path, align, valign, fitting, width, height);
    m_items.append(item);
    return item;
}

bool Page::prepare()
{
    return true;
}

int Page::pageCount()
{
    // Holds for a page without items and for a retired one too.
    return 1;
}

bool Page::renderPage(unsigned)
{
    // The result is true even when an item could not be drawn, since renderOwnItems() reports
    // nothing.
    renderOwnItems();
    return true;
}

// Items created later are drawn later, so they land on top of earlier ones where they overlap.
void Page::renderOwnItems()
{
    // An item that cannot be drawn (unknown font, missing file) must not keep
    // the rest of the page from being drawn.
    for (output::fixed::FixedItemBase *item : qAsConst(m_items))
        item->render(manager());
}

void Page::release()
{
    // The page must come from new, and no pointer to it may be used after this call.
    delete this;
}

} // namespace elements
} // namespace print

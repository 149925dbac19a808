#include "script/print/layoutoutput.h"

#include "script/print/flowarea.h"
#include "script/print/flowitembase.h"
#include "script/print/layout.h"
#include "script/print/layoutelement.h"
#include "script/print/pageoutput.h"

#include <QSet>

namespace print {
namespace output {

LayoutOutput::LayoutOutput(PrintManager &manager, const QString &layout)
    : OutputItem(manager)
    , m_layout(layout)
{
}

LayoutOutput::~LayoutOutput()
{
    releaseContent();
}

void LayoutOutput::releaseContent()
{
    for (flow::FlowItemBase *item : qAsConst(m_items))
        item->release();
    m_items.clear();
    for (PageOutput *page : qAsConst(m_pages))
        page->release();
    m_pages.clear();
}

bool LayoutOutput::addItem(flow::FlowItemBase *item)
{
    if (retired()) {
        item->release();
        return false;
    }
    m_items.append(item);
    return true;
}

// An item that can never be laid out must cost only itself: everything after
// it still flows, and the pass returns false at the end so that the caller can
// tell the user. Items that know it at once (an image that does not load, an
// unregistered font) are dropped where they stand. Others only show it by
// never making progress (a text line taller than every area, a layout without
// usable areas): without progress the only state that can change is the
// "continued" state of the item in front, and a single visited area settles
// it; after that a page with a layout seen before in the same run of empty
// pages repeats exactly. With n layouts, more than 2n + 1 pages in a row that
// took nothing therefore prove that the item in front will never fit: those
// pages are dropped, and so is that item. A single empty page is legitimate:
// a block too big for the first area is forced into the next one.
bool LayoutOutput::prepare()
{
    elements::Layout *layout = manager().layout(m_layout);
    if (!layout)
        return m_items.isEmpty();
    const int droppedBefore = manager().droppedItems();
    bool complete = true;
    bool continued = false;
    int emptyPages = 0;
    bool firstPage = true;
    while (!m_items.isEmpty()) {
        if (m_pages.size() >= PrintManager::maxPagesPerOutput)
            return false;
        if (!firstPage) {
            // An empty or unknown next layout repeats the current one rather
            // than leave the rest of the content without pages.
            if (elements::Layout *next = manager().layout(layout->next()))
                layout = next;
            else
                complete = false;
        }
        firstPage = false;

        auto *page = new PageOutput(manager(), layout->referencePage());
        m_pages.append(page);
        const quint64 progressBefore = manager().progress();

        QSet<QString> usedElements;
        QString elementName = layout->startElement();
        while (!elementName.isEmpty() && !m_items.isEmpty()) {
            elements::LayoutElement *element = layout->element(elementName);
            // An unknown name or a chain that runs back into itself ends the
            // areas of this page: each area is used once.
            if (!element || usedElements.contains(elementName))
                break;
            usedElements.insert(elementName);
            elementName = element->next();

            helper::Position rect;
            manager().toUnit(element->position(), rect);
            flow::FlowArea area(rect);
            while (!m_items.isEmpty()) {
                flow::FlowItemBase *item = m_items.first();
                if (item->flow(area, *page, manager(), continued)) {
                    continued = false;
                    m_items.takeFirst()->release();
                    manager().noteProgress();
                } else if (item->failed()) {
                    continued = false;
                    m_items.takeFirst()->release();
                    manager().noteDropped();
                    manager().noteProgress();
                } else {
                    continued = true;
                    break;
                }
            }
        }

        if (!page->prepare())
            return false;

        if (manager().progress() == progressBefore) {
            ++emptyPages;
            if (emptyPages > 2 * manager().layoutCount() + 1) {
                dropLastPages(emptyPages);
                emptyPages = 0;
                continued = false;
                m_items.takeFirst()->release();
                manager().noteDropped();
            }
        } else {
            emptyPages = 0;
        }
    }
    return complete && manager().droppedItems() == droppedBefore;
}

void LayoutOutput::dropLastPages(int count)
{
    for (int i = 0; i < count && !m_pages.isEmpty(); ++i)
        m_pages.takeLast()->release();
}

int LayoutOutput::pageCount()
{
    return m_pages.size();
}

bool LayoutOutput::renderPage(unsigned index)
{
    if (index >= static_cast<unsigned>(m_pages.size()))
        return false;
    return m_pages.at(static_cast<int>(index))->renderPage(0);
}

void LayoutOutput::release()
{
    delete this;
}

} // namespace output
} // namespace print

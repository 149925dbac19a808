/*
 * Puts a printed page's own items over a page definition found by name. prepare() and renderPage()
 * each look the name up in the manager, and both fail when it is unknown.
 */
#include "script/print/pageoutput.h"

namespace print {
namespace output {

PageOutput::PageOutput(PrintManager &manager, const QString &referencePage)
    : Page(QString(), manager)
    , m_referencePage(referencePage)
{
}

bool PageOutput::prepare()
{
    if (!m_referencePage.isEmpty()) {
        elements::Page *reference = manager().page(m_referencePage);
        if (!reference || !reference->prepare())
            return false;
    }
    return Page::prepare();
}

int PageOutput::pageCount()
{
    return 1;
}

bool PageOutput::renderPage(unsigned)
{
    if (!m_referencePage.isEmpty()) {
        // Drawn first so that the page's own items end up on top; if it fails, they are not drawn
        // at all.
        elements::Page *reference = manager().page(m_referencePage);
        if (!reference || !reference->renderPage(0))
            return false;
    }
    renderOwnItems();
    return true;
}

} // namespace output
} // namespace print

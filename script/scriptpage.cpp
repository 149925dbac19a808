/*
 * Turns script calls on a page definition into calls on the elements::Page behind it. Each method
 * converts its arguments with the helpers from printbinding.h and forwards them in one call,
 * keeping no copy, so the wrapper's only state of its own is the page pointer.
 */
#include "script/scriptpage.h"

#include "script/print/page.h"
#include "script/printbinding.h"

namespace print {
namespace scriptenv {

// The page must be non-null and outlive this wrapper, since the methods use it unchecked; parent
// governs only the wrapper's own lifetime.
ScriptPage::ScriptPage(elements::Page *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
{
}

void ScriptPage::createText(const QVariantList &pos, const QString &font, const QString &color,
                            uint align, uint valign, const QString &content, bool useVars,
                            bool singleLine)
{
    // Only the content goes through toPrintedText; font and colour are plain strings and take
    // toWString.
    m_page->createText(toPosition(pos), toWString(font), toWString(color), int(align), int(valign),
                       toPrintedText(content), useVars, singleLine);
}

void ScriptPage::createTextBand(const QVariantList &pos, const QString &font, const QString &color,
                                const QString &left, const QString &centre, const QString &right,
                                bool useVars)
{
    // The braces fix the order left, centre, right; swapping two entries would still compile but
    // exchange the texts.
    m_page->createTextBand(toPosition(pos), toWString(font), toWString(color),
                           { toPrintedText(left), toPrintedText(centre), toPrintedText(right) },
                           useVars);
}

void ScriptPage::createLine(const QVariantList &pos, const QString &color,
                            const QVariantList &thickness)
{
    m_page->createLine(toPosition(pos), toWString(color), toScale(thickness));
}

void ScriptPage::createFileImage(const QVariantList &pos, const QString &path, uint align,
                                 uint valign, uint fitting, const QVariantList &width,
                                 const QVariantList &height)
{
    m_page->createFileImage(toPosition(pos), toWString(path), int(align), int(valign), int(fitting),
                            toScale(width), toScale(height));
}

} // namespace scriptenv
} // namespace print

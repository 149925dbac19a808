/*
 * Lets a script put items on one output page by converting each call's arguments and forwarding
 * them to the output::PageOutput. The conversions match those in ScriptPage, so a script passes
 * the same arguments to either; a change to one belongs in the other too.
 */
#include "script/scriptpageoutput.h"

#include "script/print/pageoutput.h"
#include "script/printbinding.h"

namespace print {
namespace scriptenv {

// Stores the pointer without taking ownership, so the page has to stay alive as long as scripts
// can reach this wrapper.
ScriptPageOutput::ScriptPageOutput(output::PageOutput *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
{
}

void ScriptPageOutput::createText(const QVariantList &pos, const QString &font,
                                  const QString &color, uint align, uint valign,
                                  const QString &content, bool useVars, bool singleLine)
{
    m_page->createText(toPosition(pos), toWString(font), toWString(color), int(align), int(valign),
                       toPrintedText(content), useVars, singleLine);
}

void ScriptPageOutput::createLine(const QVariantList &pos, const QString &color,
                                  const QVariantList &thickness)
{
    m_page->createLine(toPosition(pos), toWString(color), toScale(thickness));
}

void ScriptPageOutput::createFileImage(const QVariantList &pos, const QString &path, uint align,
                                       uint valign, uint fitting, const QVariantList &width,
                                       const QVariantList &height)
{
    // The three uint arguments are cast because the engine side is given int; small values pass
    // unchanged, while 4294967295 arrives as -1.
    m_page->createFileImage(toPosition(pos), toWString(path), int(align), int(valign), int(fitting),
                            toScale(width), toScale(height));
}

void ScriptPageOutput::setResetPageNumber(bool r)
{
    m_page->setResetPageNumber(r);
}

} // namespace scriptenv
} // namespace print

/*
 * Appends the items a script creates to one layout output, converting their lists and texts first.
 * The output takes over each item passed to addItem(), so nothing is released here. Tables alone
 * also get a wrapper, because a script goes on filling them after they were created.
 */
#include "script/scriptlayoutoutput.h"

#include "script/print/flowimageitem.h"
#include "script/print/flowlineitem.h"
#include "script/print/flownewspaceitem.h"
#include "script/print/flowspaceitem.h"
#include "script/print/flowtableitem.h"
#include "script/print/flowtextitem.h"
#include "script/print/layoutoutput.h"
#include "script/printbinding.h"
#include "script/scriptflowtableitem.h"

namespace print {
namespace scriptenv {

using namespace output::flow;

ScriptLayoutOutput::ScriptLayoutOutput(output::LayoutOutput *output, QObject *parent)
    : QObject(parent)
    , m_output(output)
{
}

void ScriptLayoutOutput::createExternalImage(uint pos, uint fitting, const QVariantList &width,
                                             const QVariantList &height, const QString &path)
{
    // No check for a retired output is needed for plain items: the output releases them itself,
    // and no pointer to them is kept here.
    m_output->addItem(
        newFlowImage(int(pos), int(fitting), toScale(width), toScale(height), toWString(path)));
}

void ScriptLayoutOutput::createLine(uint pos, const QVariantList &width, const QString &color,
                                    const QVariantList &thickness)
{
    m_output->addItem(newFlowLine(int(pos), toScale(width), toWString(color), toScale(thickness)));
}

void ScriptLayoutOutput::createNewSpace()
{
    m_output->addItem(newFlowNewSpace());
}

void ScriptLayoutOutput::createSpace(uint pos, const QVariantList &width,
                                     const QVariantList &height)
{
    m_output->addItem(newFlowSpace(int(pos), toScale(width), toScale(height)));
}

void ScriptLayoutOutput::createText(const QString &font, const QString &color,
                                    const QString &content)
{
    // The content is bounded as printed text, as in table cells, while font and colour stay plain
    // names.
    m_output->addItem(newFlowText(toWString(font), toWString(color), toPrintedText(content)));
}

ScriptFlowTableItem *ScriptLayoutOutput::createTable(uint pos, const QVariantList &width)
{
    FlowTableItem *table = newFlowTable(int(pos), toScale(width));
    // A retired output would release the table at once; the wrapper keeps it
    // instead, so that the script can go on filling it (nothing of it prints).
    if (m_output->retired())
        return new ScriptFlowTableItem(table, m_output, this, true);
    // Adding the table while it is still empty works because output and wrapper share the same
    // object: columns and rows the script adds later reach the output's table. From here on the
    // output owns it, so the wrapper is made without ownership and asks the output before each
    // call whether the table is still there.
    m_output->addItem(table);
    return new ScriptFlowTableItem(table, m_output, this);
}

void ScriptLayoutOutput::setResetPageNumber(bool r)
{
    m_output->setResetPageNumber(r);
}

} // namespace scriptenv
} // namespace print

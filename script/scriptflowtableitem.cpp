/*
 * Passes a script's table calls on to a flow table, converting lists and texts on the way. Each
 * call asks table() for its target first and does nothing, or drops the new item, where there is
 * none. New items go through addToCell(), which settles who owns them; nested tables are handled
 * apart, because their wrapper must stay usable even when the cell refuses them.
 */
#include "script/scriptflowtableitem.h"

#include "script/print/flowimageitem.h"
#include "script/print/flowlineitem.h"
#include "script/print/flownewspaceitem.h"
#include "script/print/flowspaceitem.h"
#include "script/print/flowtableitem.h"
#include "script/print/flowtextitem.h"
#include "script/print/outputitem.h"
#include "script/printbinding.h"

#include <climits>

namespace print {
namespace scriptenv {

using namespace output::flow;

ScriptFlowTableItem::ScriptFlowTableItem(FlowTableItem *table, const output::OutputItem *output,
                                         QObject *parent, bool ownsTable)
    : QObject(parent)
    , m_table(table)
    , m_output(output)
    , m_ownsTable(ownsTable)
{
}

// Ask here before each use and do not keep the result, since the output may retire between two
// script calls. A table owned by the wrapper was never given to the output, so retirement does not
// concern it. The output object itself must still exist after it has retired, as it is asked here.
FlowTableItem *ScriptFlowTableItem::table() const
{
    if (!m_ownsTable && m_output && m_output->retired())
        return nullptr;
    return m_table;
}

// Releases only a table nobody took; a taken one is released by its owner, and doing it here as
// well would free it twice.
ScriptFlowTableItem::~ScriptFlowTableItem()
{
    if (m_ownsTable)
        m_table->release();
}

// Takes over the item in every case: the table owns it after a successful addItem(), otherwise it
// is released here, so callers must not touch it afterwards. The column is compared with INT_MAX
// before the cast, as 4294967295 would otherwise turn into -1.
bool ScriptFlowTableItem::addToCell(uint col, FlowItemBase *item)
{
    FlowTableItem *target = table();
    if (target && col <= uint(INT_MAX) && target->addItem(int(col), item))
        return true;
    item->release();
    return false;
}

void ScriptFlowTableItem::addColumn(const QVariantList &width)
{
    // A malformed width still adds a column, with an undefined width, so the numbers of the
    // columns after it do not shift.
    if (FlowTableItem *target = table())
        target->addColumn(toScale(width));
}

void ScriptFlowTableItem::setCellSpacing(const QVariantList &spacing)
{
    if (FlowTableItem *target = table())
        target->setCellSpacing(toPosition(spacing));
}

void ScriptFlowTableItem::setDrawBorder(bool d)
{
    if (FlowTableItem *target = table())
        target->setDrawBorder(d);
}

void ScriptFlowTableItem::setDrawCellBorder(bool d)
{
    if (FlowTableItem *target = table())
        target->setDrawCellBorder(d);
}

void ScriptFlowTableItem::setBorder(const QString &color, const QVariantList &thickness)
{
    if (FlowTableItem *target = table())
        target->setBorder(toWString(color), toScale(thickness));
}

void ScriptFlowTableItem::createExternalImage(uint col, uint pos, uint fitting,
                                              const QVariantList &width, const QVariantList &height,
                                              const QString &path)
{
    // The item is built before the table is looked up, so it exists even when the table has gone;
    // addToCell() then releases it.
    addToCell(
        col,
        newFlowImage(int(pos), int(fitting), toScale(width), toScale(height), toWString(path)));
}

void ScriptFlowTableItem::createLine(uint col, uint pos, const QVariantList &width,
                                     const QString &color, const QVariantList &thickness)
{
    addToCell(col, newFlowLine(int(pos), toScale(width), toWString(color), toScale(thickness)));
}

void ScriptFlowTableItem::createNewSpace(uint col)
{
    addToCell(col, newFlowNewSpace());
}

void ScriptFlowTableItem::createSpace(uint col, uint pos, const QVariantList &width,
                                      const QVariantList &height)
{
    addToCell(col, newFlowSpace(int(pos), toScale(width), toScale(height)));
}

void ScriptFlowTableItem::createText(uint col, const QString &font, const QString &color,
                                     const QString &content)
{
    // Only the content is bounded as printed text. Font and colour are names to look up, so they
    // are merely cut at a null character.
    addToCell(col, newFlowText(toWString(font), toWString(color), toPrintedText(content)));
}

void ScriptFlowTableItem::createTextRightAligned(uint col, const QString &font,
                                                 const QString &color, const QString &content)
{
    addToCell(col,
              newFlowTextRightAligned(toWString(font), toWString(color), toPrintedText(content)));
}

// Does not use addToCell(), which would release a refused table while the script still gets a
// wrapper for it. If the cell takes the table, the wrapper only refers to it; if not, the wrapper
// owns it.
ScriptFlowTableItem *ScriptFlowTableItem::createTable(uint col, uint pos, const QVariantList &width)
{
    FlowTableItem *nested = newFlowTable(int(pos), toScale(width));
    FlowTableItem *target = table();
    const bool taken = target && col <= uint(INT_MAX) && target->addItem(int(col), nested);
    // The nested wrapper gets the same output, so its calls stop together with this table's, and
    // it is a child of this wrapper, which deletes it.
    return new ScriptFlowTableItem(nested, m_output, this, !taken);
}

void ScriptFlowTableItem::addRow()
{
    if (FlowTableItem *target = table())
        target->addRow();
}

} // namespace scriptenv
} // namespace print

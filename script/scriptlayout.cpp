/*
 * Hands a script's area definitions to a layout it does not own, with names cut at a null
 * character and the rectangle converted by toPosition().
 */
#include "script/scriptlayout.h"

#include "script/print/layout.h"
#include "script/printbinding.h"

namespace print {
namespace scriptenv {

ScriptLayout::ScriptLayout(elements::Layout *layout, QObject *parent)
    : QObject(parent)
    , m_layout(layout)
{
}

void ScriptLayout::createElement(const QString &name, const QString &next, const QVariantList &pos)
{
    m_layout->createElement(toWString(name), toWString(next), toPosition(pos));
}

} // namespace scriptenv
} // namespace print

/*
 * Entry point through which scripts define colours, fonts, pages and layouts and then open
 * outputs. Names and values are converted and handed to the PrintManager. Where the manager
 * returns an engine object, a new script wrapper is put around it and returned, so the script goes
 * on working on that object directly.
 */
#include "script/scriptprintmanager.h"

#include "script/kvxscriptwatchdog.h"
#include "script/print/printmanager.h"
#include "script/printbinding.h"
#include "script/scriptlayout.h"
#include "script/scriptlayoutoutput.h"
#include "script/scriptpage.h"
#include "script/scriptpageoutput.h"

#include <QColor>

namespace print {
namespace scriptenv {

ScriptPrintManager::ScriptPrintManager(PrintManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
}

void ScriptPrintManager::createColor(const QString &name, const QVariantList &color)
{
    m_manager->createColor(toWString(name), toColor(color));
}

void ScriptPrintManager::createFont(const QString &name, const QString &fontname,
                                    const QVariantList &fontsize, bool stylebold, bool styleitalic)
{
    m_manager->createFont(toWString(name), toWString(fontname), toScale(fontsize), stylebold,
                          styleitalic);
}

ScriptPage *ScriptPrintManager::createPage(const QString &name)
{
    // Passing this as parent ties the wrapper to the script manager, which deletes it at the
    // latest when it is itself destroyed.
    return new ScriptPage(m_manager->createPage(toWString(name)), this);
}

ScriptLayout *ScriptPrintManager::createLayout(const QString &name, const QString &next,
                                               const QString &page, const QString &startelement)
{
    // The next layout, the page and the start element travel as names; nothing is looked up here.
    return new ScriptLayout(m_manager->createLayout(toWString(name), toWString(next),
                                                    toWString(page), toWString(startelement)),
                            this);
}

// A new output may let the run draw the finished ones first (PrintQTJob);
// that is the printout's time, not the script's, so the time limit does not
// count it.
ScriptPageOutput *ScriptPrintManager::createOutputPage(const QString &referencePage)
{
    // This has to be a named local: it then lives until the return expression is finished, whereas
    // an unnamed temporary would be gone before the manager is called.
    KVXScriptWatchdog::Pause drawing;
    return new ScriptPageOutput(m_manager->createOutputPage(toWString(referencePage)), this);
}

ScriptLayoutOutput *ScriptPrintManager::createOutputLayout(const QString &layout)
{
    // Needed here as well, since opening a layout output can set off the same drawing.
    KVXScriptWatchdog::Pause drawing;
    return new ScriptLayoutOutput(m_manager->createOutputLayout(toWString(layout)), this);
}

void ScriptPrintManager::setFlowHighlightColor(const QString &name)
{
    m_manager->setFlowHighlightColor(toWString(name));
}

} // namespace scriptenv
} // namespace print

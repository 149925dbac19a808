#ifndef PRINT_SCRIPTENV_SCRIPTPRINTMANAGER_H
#define PRINT_SCRIPTENV_SCRIPTPRINTMANAGER_H

#include <QObject>
#include <QScriptable>
#include <QVariantList>

namespace print {

class PrintManager;

namespace scriptenv {

class ScriptLayout;
class ScriptLayoutOutput;
class ScriptPage;
class ScriptPageOutput;

// print.manager: the run's PrintManager as the scripts see it. The wrappers it
// creates are its QObject children; the engine objects behind them belong to
// the manager, never to a wrapper.
class ScriptPrintManager : public QObject, public QScriptable
{
    Q_OBJECT

public:
    explicit ScriptPrintManager(PrintManager *manager, QObject *parent = nullptr);

    Q_INVOKABLE void createColor(const QString &name, const QVariantList &color);
    Q_INVOKABLE void createFont(const QString &name, const QString &fontname,
                                const QVariantList &fontsize, bool stylebold, bool styleitalic);
    Q_INVOKABLE print::scriptenv::ScriptPage *createPage(const QString &name);
    Q_INVOKABLE print::scriptenv::ScriptLayout *createLayout(const QString &name,
                                                             const QString &next,
                                                             const QString &page,
                                                             const QString &startelement);
    Q_INVOKABLE print::scriptenv::ScriptPageOutput *createOutputPage(const QString &referencePage);
    Q_INVOKABLE print::scriptenv::ScriptLayoutOutput *createOutputLayout(const QString &layout);
    Q_INVOKABLE void setFlowHighlightColor(const QString &name);

private:
    PrintManager *m_manager;
};

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_SCRIPTPRINTMANAGER_H

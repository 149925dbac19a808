/*
 * Declares the object through which a script fills one flowing output. Q_INVOKABLE enters the
 * methods in the meta-object, where the script engine finds them by name. Widths, heights and
 * thicknesses come in as QVariantList, the form a script array converts to, while createTable
 * hands back another object for the script to work on.
 */
#ifndef PRINT_SCRIPTENV_SCRIPTLAYOUTOUTPUT_H
#define PRINT_SCRIPTENV_SCRIPTLAYOUTOUTPUT_H

#include <QObject>
#include <QScriptable>
#include <QVariantList>

namespace print {
namespace output {
class LayoutOutput;
}

namespace scriptenv {

class ScriptFlowTableItem;

// A flowing output as the scripts see it: each call appends one item.
class ScriptLayoutOutput : public QObject, public QScriptable
{
    Q_OBJECT

public:
    ScriptLayoutOutput(output::LayoutOutput *output, QObject *parent);

    Q_INVOKABLE void createExternalImage(uint pos, uint fitting, const QVariantList &width,
                                         const QVariantList &height, const QString &path);
    Q_INVOKABLE void createLine(uint pos, const QVariantList &width, const QString &color,
                                const QVariantList &thickness);
    Q_INVOKABLE void createNewSpace();
    Q_INVOKABLE void createSpace(uint pos, const QVariantList &width, const QVariantList &height);
    Q_INVOKABLE void createText(const QString &font, const QString &color, const QString &content);
    // The return type is spelled with its full namespace because moc records it as written, and Qt
    // matches meta types by that text.
    Q_INVOKABLE print::scriptenv::ScriptFlowTableItem *createTable(uint pos,
                                                                   const QVariantList &width);
    Q_INVOKABLE void setResetPageNumber(bool r);

private:
    // Dereferenced by the calls above but not owned: no destructor here deletes it.
    output::LayoutOutput *m_output;
};

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_SCRIPTLAYOUTOUTPUT_H

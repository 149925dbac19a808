#ifndef PRINT_SCRIPTENV_SCRIPTPAGEOUTPUT_H
#define PRINT_SCRIPTENV_SCRIPTPAGEOUTPUT_H

#include <QObject>
#include <QScriptable>
#include <QVariantList>

namespace print {
namespace output {
class PageOutput;
}

namespace scriptenv {

// One printed page as the scripts see it. It is not derived from ScriptPage:
// scripts see only a wrapper's own class, so the page methods are its own.
class ScriptPageOutput : public QObject, public QScriptable
{
    Q_OBJECT

public:
    ScriptPageOutput(output::PageOutput *page, QObject *parent);

    Q_INVOKABLE void createText(const QVariantList &pos, const QString &font, const QString &color,
                                uint align, uint valign, const QString &content,
                                bool useVars = true, bool singleLine = false);
    Q_INVOKABLE void createLine(const QVariantList &pos, const QString &color,
                                const QVariantList &thickness);
    Q_INVOKABLE void createFileImage(const QVariantList &pos, const QString &path, uint align,
                                     uint valign, uint fitting, const QVariantList &width,
                                     const QVariantList &height);
    Q_INVOKABLE void setResetPageNumber(bool r);

private:
    output::PageOutput *m_page;
};

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_SCRIPTPAGEOUTPUT_H

#ifndef PRINT_SCRIPTENV_SCRIPTPAGE_H
#define PRINT_SCRIPTENV_SCRIPTPAGE_H

#include <QObject>
#include <QScriptable>
#include <QVariantList>

namespace print {
namespace elements {
class Page;
}

namespace scriptenv {

// A page definition as the scripts see it: a named set of fixed items that
// printed pages draw underneath their own.
class ScriptPage : public QObject, public QScriptable
{
    Q_OBJECT

public:
    ScriptPage(elements::Page *page, QObject *parent);

    Q_INVOKABLE void createText(const QVariantList &pos, const QString &font, const QString &color,
                                uint align, uint valign, const QString &content,
                                bool useVars = true, bool singleLine = false);
    // The three texts of a head or foot (left, centre, right) in one box,
    // side by side as every printout sets them.
    Q_INVOKABLE void createTextBand(const QVariantList &pos, const QString &font,
                                    const QString &color, const QString &left,
                                    const QString &centre, const QString &right,
                                    bool useVars = true);
    Q_INVOKABLE void createLine(const QVariantList &pos, const QString &color,
                                const QVariantList &thickness);
    Q_INVOKABLE void createFileImage(const QVariantList &pos, const QString &path, uint align,
                                     uint valign, uint fitting, const QVariantList &width,
                                     const QVariantList &height);

private:
    elements::Page *m_page;
};

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_SCRIPTPAGE_H

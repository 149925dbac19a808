#ifndef PRINT_SCRIPTENV_SCRIPTLAYOUT_H
#define PRINT_SCRIPTENV_SCRIPTLAYOUT_H

#include <QObject>
#include <QScriptable>
#include <QVariantList>

namespace print {
namespace elements {
class Layout;
}

namespace scriptenv {

// A layout definition as the scripts see it: the areas flowing content fills.
class ScriptLayout : public QObject, public QScriptable
{
    Q_OBJECT

public:
    ScriptLayout(elements::Layout *layout, QObject *parent);

    Q_INVOKABLE void createElement(const QString &name, const QString &next,
                                   const QVariantList &pos);

private:
    elements::Layout *m_layout;
};

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_SCRIPTLAYOUT_H

#include "script/printbinding.h"

#include <QScriptEngine>

namespace print {
namespace scriptenv {

void registerPrintObject(QScriptEngine *engine, PrintManager *manager)
{
    Q_UNUSED(manager)
    QScriptValue printObject = engine->newObject();
    engine->globalObject().setProperty(QStringLiteral("print"), printObject);
    printObject.setProperty(QStringLiteral("flags"), engine->newObject());
}

} // namespace scriptenv
} // namespace print

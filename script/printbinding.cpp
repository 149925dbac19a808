/*
 * Builds the global "print" object and converts between script values and the engine's types. The
 * wrapper types are registered first, so that methods returning them give scripts usable objects;
 * then come the constants and the manager, from which a script starts. The list and text
 * converters keep no state and are shared by the wrapper classes.
 */
#include "script/printbinding.h"

#include "document/kvxprintoutreader.h"
#include "script/print/printflags.h"
#include "script/scriptflowtableitem.h"
#include "script/scriptlayout.h"
#include "script/scriptlayoutoutput.h"
#include "script/scriptpage.h"
#include "script/scriptpageoutput.h"
#include "script/scriptprintmanager.h"

#include <QColor>
#include <QScriptEngine>
#include <QScriptValue>

namespace print {
namespace scriptenv {

namespace {

// Checks only the upper bound, so an index must not be negative; the converters below pass fixed
// ones.
int elementAt(const QVariantList &list, int index)
{
    return index < list.size() ? list.at(index).toInt() : 0;
}

// How every wrapper reaches a script: only its own invokable methods, none of
// QObject's (no deleteLater, destroyed, objectName, findChildren) and no
// children as properties.
QScriptValue wrapObject(QScriptEngine *engine, QObject *object,
                        QScriptEngine::ValueOwnership ownership)
{
    QScriptValue value = engine->newQObject(object, ownership,
                                            QScriptEngine::ExcludeSuperClassContents
                                                | QScriptEngine::ExcludeDeleteLater
                                                | QScriptEngine::ExcludeChildObjects);
    // The engine's prototype for QObjects offers findChild and findChildren,
    // which would reach the children after all; a plain object's prototype
    // offers nothing of Qt.
    value.setPrototype(engine->globalObject()
                           .property(QStringLiteral("Object"))
                           .property(QStringLiteral("prototype")));
    return value;
}

// Wrappers handed out by the create methods stay owned by their parent
// wrapper; the engine only wraps them.
template<class T> QScriptValue wrapperToScript(QScriptEngine *engine, T *const &object)
{
    // A null wrapper reaches the script as null, which it can test for, instead of as an object
    // without a target.
    if (!object)
        return QScriptValue(QScriptValue::NullValue);
    return wrapObject(engine, object, QScriptEngine::QtOwnership);
}

// The cast gives null for a value that holds no QObject or one of another class, so whatever takes
// the pointer has to expect null.
template<class T> void wrapperFromScript(const QScriptValue &value, T *&object)
{
    object = qobject_cast<T *>(value.toQObject());
}

// Has to run for a wrapper class before a script calls a method that returns it; without the
// registration the engine would not know how to turn the pointer into an object with methods.
template<class T> void registerWrapperType(QScriptEngine *engine)
{
    qScriptRegisterMetaType<T *>(engine, wrapperToScript<T>, wrapperFromScript<T>);
}

} // namespace

// Takes [unit, value]: [UNIT_MILLIMETRE, 50] becomes a Scale of 50 in that unit. Any other length
// of list gives UNIT_UNDEFINED with 0.
helper::Scale toScale(const QVariantList &list)
{
    if (list.size() != 2)
        return helper::Scale(UNIT_UNDEFINED, 0);
    return helper::Scale(elementAt(list, 0), elementAt(list, 1));
}

// Takes [unit, left, top, right, bottom]. [UNIT_POINT, 10, 20, 110, 220] is passed on as left 10,
// bottom 220, right 110, top 20; keep the swapped indexes when changing this, or top and bottom
// trade places.
helper::Position toPosition(const QVariantList &list)
{
    if (list.size() != 5)
        return helper::Position(UNIT_UNDEFINED, 0, 0, 0, 0);
    // The script writes left, top, right, bottom; the engine's constructor
    // takes left, bottom, right, top.
    return helper::Position(elementAt(list, 0), elementAt(list, 1), elementAt(list, 4),
                            elementAt(list, 3), elementAt(list, 2));
}

// Unlike the two converters above it does not check the list's length: missing parts count 0, so
// an empty list is black, and elements after the third are ignored. The colour is opaque; a part
// outside 0 to 255 makes it an invalid QColor.
QColor toColor(const QVariantList &list)
{
    return QColor(elementAt(list, 0), elementAt(list, 1), elementAt(list, 2), 255);
}

// Ends the text at its first null character: "ab", null, "cd" gives "ab". A text without one comes
// back unchanged.
QString toWString(const QString &text)
{
    const int end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

// Cuts at the null character before bounding the length, so that characters which are dropped
// anyway do not count towards the bound.
QString toPrintedText(const QString &text)
{
    return KVXPrintoutReader::printedText(toWString(text));
}

void registerPrintObject(QScriptEngine *engine, PrintManager *manager)
{
    registerWrapperType<ScriptPage>(engine);
    registerWrapperType<ScriptPageOutput>(engine);
    registerWrapperType<ScriptLayout>(engine);
    registerWrapperType<ScriptLayoutOutput>(engine);
    registerWrapperType<ScriptFlowTableItem>(engine);

    QScriptValue printObject = engine->newObject();
    // The property refers to the same object as printObject, so what is added to it below is
    // visible to scripts too.
    engine->globalObject().setProperty(QStringLiteral("print"), printObject);

    QScriptValue flags = engine->newObject();
    printObject.setProperty(QStringLiteral("flags"), flags);
    static const struct
    {
        const char *name;
        int value;
    } constants[] = {
        { "ALIGN_LEFT", ALIGN_LEFT },           { "ALIGN_CENTER", ALIGN_CENTER },
        { "ALIGN_RIGHT", ALIGN_RIGHT },         { "VALIGN_TOP", VALIGN_TOP },
        { "VALIGN_MIDDLE", VALIGN_MIDDLE },     { "VALIGN_BOTTOM", VALIGN_BOTTOM },
        { "FITTING_AUTO", FITTING_AUTO },       { "FITTING_MANUAL", FITTING_MANUAL },
        { "UNIT_PIXEL", UNIT_PIXEL },           { "UNIT_POINT", UNIT_POINT },
        { "UNIT_CENTIMETRE", UNIT_CENTIMETRE }, { "UNIT_MILLIMETRE", UNIT_MILLIMETRE },
        { "UNIT_LOMETRIC", UNIT_LOMETRIC },     { "UNIT_HIMETRIC", UNIT_HIMETRIC },
        { "UNIT_PERCENT", UNIT_PERCENT },       { "UNIT_UNDEFINED", UNIT_UNDEFINED },
        { "POSITION_LEFT", POSITION_LEFT },     { "POSITION_CENTER", POSITION_CENTER },
        { "POSITION_RIGHT", POSITION_RIGHT },
    };
    for (const auto &constant : constants)
        flags.setProperty(QLatin1String(constant.name), QScriptValue(constant.value));

    // This wrapper is given no parent, so the engine owns it and deletes it on collection. The
    // PrintManager behind it stays with the caller and must live as long as scripts can call it.
    printObject.setProperty(
        QStringLiteral("manager"),
        wrapObject(engine, new ScriptPrintManager(manager), QScriptEngine::ScriptOwnership));
}

} // namespace scriptenv
} // namespace print

#ifndef PRINT_SCRIPTENV_PRINTBINDING_H
#define PRINT_SCRIPTENV_PRINTBINDING_H

#include "script/print/position.h"
#include "script/print/scale.h"

#include <QString>
#include <QVariantList>

class QColor;
class QScriptEngine;

namespace print {

class PrintManager;

namespace scriptenv {

// Makes the run's page-layout engine reachable from its scripts as the global
// "print": the constants in print.flags and the manager in print.manager.
// Called once per print run, after the manager exists and before any script.
void registerPrintObject(QScriptEngine *engine, PrintManager *manager);

// The script forms of the engine's values. Malformed input never fails: a
// length or rectangle with the wrong number of elements is an undefined one,
// a missing or non-numeric element counts 0.
helper::Scale toScale(const QVariantList &list);
helper::Position toPosition(const QVariantList &list);
QColor toColor(const QVariantList &list);
QString toWString(const QString &text);
// A text to print, bounded as every printout bounds a long text.
QString toPrintedText(const QString &text);

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_PRINTBINDING_H

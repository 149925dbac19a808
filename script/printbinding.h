#ifndef PRINT_SCRIPTENV_PRINTBINDING_H
#define PRINT_SCRIPTENV_PRINTBINDING_H

class QScriptEngine;

namespace print {

class PrintManager;

namespace scriptenv {

// Makes the run's page-layout engine reachable from its scripts as the global
// "print": the constants in print.flags and the manager in print.manager.
// Called once per print run, after the manager exists and before any script.
void registerPrintObject(QScriptEngine *engine, PrintManager *manager);

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_PRINTBINDING_H

#ifndef KVXPROGRAM_H
#define KVXPROGRAM_H

#include <QStringList>

class QApplication;

// The program's run from start-up to the end of its event loop, kept out of
// main() so that a test can go through the same start-up a user meets.
namespace KVXProgram {

// Everything main() does once the application object exists; returns the
// event loop's result (1000 after a restart was started, 0 when the SQLite
// driver is missing).
int run(QApplication &app);
// The same with the command line as main() received it (without the
// program), before Qt took its options out: the document it names and the
// arguments of a restart come from it.
int run(QApplication &app, const QStringList &arguments);

} // namespace KVXProgram

#endif // KVXPROGRAM_H

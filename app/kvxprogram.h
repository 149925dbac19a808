#ifndef KVXPROGRAM_H
#define KVXPROGRAM_H

class KVXMainWindow;
class QApplication;

// The one main window while run() runs, null before and after it.
extern KVXMainWindow *g_mainWindow;

// The program's run from start-up to the end of its event loop, kept out of
// main() so that a test can go through the same start-up a user meets.
namespace KVXProgram {

// Everything main() does once the application object exists; returns the
// event loop's result (1000 after a restart was started, 0 when the SQLite
// driver is missing).
int run(QApplication &app);

} // namespace KVXProgram

#endif // KVXPROGRAM_H

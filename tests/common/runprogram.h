#ifndef KVX_TESTS_RUNPROGRAM_H
#define KVX_TESTS_RUNPROGRAM_H

#include "app/kvxprogram.h"
#include "mainwindow/kvxmainwindow.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace KvxTest {

// Runs the program's whole start-up; once its main window is up, calls
// whileUp and ends the event loop. Returns the program's result.
inline int runProgram(const std::function<void()> &whileUp)
{
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!g_mainWindow || !g_mainWindow->isVisible())
            return;
        poll.stop();
        whileUp();
        g_mainWindow->close();
        QCoreApplication::exit(0);
    });
    poll.start();
    return KVXProgram::run(*qApp);
}

} // namespace KvxTest

#endif // KVX_TESTS_RUNPROGRAM_H

#ifndef KVX_TESTS_RUNPROGRAM_H
#define KVX_TESTS_RUNPROGRAM_H

#include "app/kvxprogram.h"
#include "mainwindow/kvxmainwindow.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace KvxTest {

// The program's main window while run() runs and shows it; null before and
// after.
inline KVXMainWindow *shownMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<KVXMainWindow *>(widget);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Runs the program's whole start-up; once its main window is up, calls
// whileUp and ends the event loop. Returns the program's result.
inline int runProgram(const std::function<void()> &whileUp)
{
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        KVXMainWindow *window = shownMainWindow();
        if (!window)
            return;
        poll.stop();
        whileUp();
        window->close();
        QCoreApplication::exit(0);
    });
    poll.start();
    return KVXProgram::run(*qApp);
}

} // namespace KvxTest

#endif // KVX_TESTS_RUNPROGRAM_H

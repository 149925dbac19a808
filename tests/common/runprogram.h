#ifndef KVX_TESTS_RUNPROGRAM_H
#define KVX_TESTS_RUNPROGRAM_H

#include "app/kvxprogram.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/cputime.h"
#include "tests/common/forkedchild.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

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

// Calls `once` a single time from the event loop, as soon as the program's
// window is up with a report shown.
inline void whenReportShown(QTimer &poll, const std::function<void(KVXMainWindow *)> &once)
{
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&poll, once] {
        KVXMainWindow *window = shownMainWindow();
        if (!window || QThread::currentThread()->loopLevel() < 1
            || window->entryWidget()->currentEntryId() < 0)
            return;
        poll.stop();
        once(window);
    });
    poll.start();
}

// Waits for the child as a desktop session does: SIGKILL once graceMs went
// by without its end. *tookMs: from the call to the child's end.
inline bool waitWithGrace(pid_t child, int *status, int graceMs, qint64 *tookMs)
{
    QElapsedTimer took;
    took.start();
    while (took.elapsed() < graceMs) {
        const pid_t ended = ::waitpid(child, status, WNOHANG);
        if (ended == child) {
            *tookMs = took.elapsed();
            return true;
        }
        if (ended < 0)
            return false;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    const bool ended = waitForChild(child, status);
    *tookMs = took.elapsed();
    return ended;
}

// Runs the program with `arguments` in a child process; once its window is
// up with a report shown, the child calls `once` (which ends the child with
// its own code where it fails), and the test sends it each of `signals_` at
// once. The child's end status, or -1 where it did not come that far.
// A child that is not ended within a while ends with 8, so that a lost
// signal does not hang the test. With a grace time the child is killed
// once it went by without its end; *tookMs: from the signals to the end.
inline int signalOnceUp(const QStringList &arguments,
                        const std::function<void(KVXMainWindow *)> &once,
                        const QList<int> &signals_, int graceMs = 0, qint64 *tookMs = nullptr)
{
    ChildPipe ready;
    if (!ready.isOpen())
        return -1;
    const pid_t child = forkAlone();
    if (child < 0)
        return -1;
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        QTimer poll;
        whenReportShown(poll, [&](KVXMainWindow *window) {
            once(window);
            ready.say("r");
            QTimer::singleShot(30000, [] { _exit(8); });
        });
        KVXProgram::run(*qApp, arguments);
        _exit(5);
    }
    const bool up = ready.heardWithin(60000 * SanitizerSlowdown);
    if (up) {
        for (const int signal : signals_)
            ::kill(child, signal);
    }
    int status = 0;
    qint64 took = 0;
    if (graceMs > 0 && up) {
        if (!waitWithGrace(child, &status, graceMs, &took))
            return -1;
    } else if (!waitForChild(child, &status)) {
        return -1;
    }
    if (tookMs)
        *tookMs = took;
    return up ? status : -1;
}

// Starts the program without a document in a child process, as the next
// start after a run ended, its questions answered with `answer`; once its
// window is up with a report shown, what `look` says of it and of the
// questions asked, trimmed. The child then ends as a kill would end it:
// what it holds stays for the test. Empty where it did not come up.
inline QByteArray lookAtNextStart(
    QMessageBox::StandardButton answer,
    const std::function<QByteArray(KVXMainWindow *, const KVXMessage::Recorder &)> &look)
{
    ChildPipe seen;
    if (!seen.isOpen())
        return QByteArray();
    const pid_t child = forkAlone();
    if (child < 0)
        return QByteArray();
    if (child == 0) {
        KVXMessage::Recorder boxes(answer);
        QTimer poll;
        whenReportShown(poll, [&](KVXMainWindow *window) {
            seen.say(look(window, boxes) + '\n');
            _exit(0);
        });
        QTimer::singleShot(60000 * SanitizerSlowdown, [] { _exit(8); });
        KVXProgram::run(*qApp, QStringList());
        _exit(5);
    }
    const QByteArray heard = seen.hearAll();
    int status = 0;
    waitForChild(child, &status);
    return heard.trimmed();
}

} // namespace KvxTest

#endif // KVX_TESTS_RUNPROGRAM_H

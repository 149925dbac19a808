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
#include <QThread>
#include <QTimer>

#include <functional>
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

// Starts the program without a document in a child process, as the next
// start after a run ended, its questions answered with `answer`; once its
// window is up with a report shown, what `look` says of it and of the
// questions asked, trimmed. The child then ends as a kill would end it:
// what it holds stays for the test. Empty where it did not come up.
inline QByteArray lookAtNextStart(
    QMessageBox::StandardButton answer,
    const std::function<QByteArray(KVXMainWindow *, const KVXMessage::Recorder &)> &look)
{
    int result[2];
    if (::pipe(result) != 0)
        return QByteArray();
    const pid_t child = forkAlone();
    if (child < 0)
        return QByteArray();
    if (child == 0) {
        ::close(result[0]);
        KVXMessage::Recorder boxes(answer);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            KVXMainWindow *window = shownMainWindow();
            if (!window || QThread::currentThread()->loopLevel() < 1
                || window->entryWidget()->currentEntryId() < 0)
                return;
            poll.stop();
            const QByteArray seen = look(window, boxes) + '\n';
            if (::write(result[1], seen.constData(), size_t(seen.size())) != seen.size())
                _exit(7);
            _exit(0);
        });
        poll.start();
        QTimer::singleShot(60000 * SanitizerSlowdown, [] { _exit(8); });
        KVXProgram::run(*qApp, QStringList());
        _exit(5);
    }
    ::close(result[1]);
    QByteArray seen;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(result[0], buffer, sizeof buffer)) > 0)
        seen.append(buffer, int(got));
    ::close(result[0]);
    int status = 0;
    waitForChild(child, &status);
    return seen.trimmed();
}

} // namespace KvxTest

#endif // KVX_TESTS_RUNPROGRAM_H

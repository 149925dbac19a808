#ifndef KVX_TESTS_FORKEDCHILD_H
#define KVX_TESTS_FORKEDCHILD_H

#include "tests/common/cputime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KvxTest {

// True once no thread of this process hashes a document file any more (or
// after timeoutMs, false then).
inline bool fileHashThreadsEnded(int timeoutMs = 60000 * SanitizerSlowdown)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool running = false;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "kvx-filehash")
                running = true;
        }
        if (!running)
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
}

// A fork copies the calling thread only: a lock that another thread holds
// at that moment (the allocator's, above all under the sanitizers) stays
// held in the child for good, and the child hangs at its next allocation.
// So the child is made once the program's own background threads ended.
inline pid_t forkAlone()
{
    if (!fileHashThreadsEnded())
        return -1;
    return ::fork();
}

// Waits for the child at most `seconds` (stretched under the sanitizers);
// a child that hangs past that is killed, and the wait fails instead of the
// whole test running into its time limit.
inline bool waitForChild(pid_t child, int *status, int seconds = 120)
{
    if (child <= 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const pid_t done = ::waitpid(child, status, WNOHANG);
        if (done == child)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        if (clock.elapsed() > qint64(seconds) * 1000 * SanitizerSlowdown) {
            ::kill(child, SIGKILL);
            ::waitpid(child, status, 0);
            return false;
        }
        QThread::msleep(5);
    }
}

} // namespace KvxTest

#endif

/*
 * Starts a child process once the file hashing threads are gone, waits for it with a time limit
 * and carries its words back through a pipe. A test makes the ChildPipe, calls forkAlone, lets the
 * child use say, and in the parent listens and calls waitForChild.
 */
#include "tests/common/forkedchild.h"

#include <poll.h>

namespace KvxTest {

bool fileHashThreadsEnded(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool running = false;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // A thread may end between the listing and this open; the failed open then rightly
            // counts as not running.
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

pid_t forkAlone()
{
    if (!fileHashThreadsEnded())
        return -1;
    return ::fork();
}

bool waitForChild(pid_t child, int *status, int seconds)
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

ChildPipe::ChildPipe()
{
    m_open = ::pipe(m_fd) == 0;
}

ChildPipe::~ChildPipe()
{
    closeEnd(0);
    closeEnd(1);
}

void ChildPipe::closeEnd(int end)
{
    if (m_fd[end] >= 0)
        ::close(m_fd[end]);
    m_fd[end] = -1;
}

void ChildPipe::say(const QByteArray &bytes)
{
    closeEnd(0);
    if (m_fd[1] < 0 || ::write(m_fd[1], bytes.constData(), size_t(bytes.size())) != bytes.size())
        _exit(7);
}

QByteArray ChildPipe::hearAll()
{
    // While the parent holds its own write end open, read never reports the end and the loop below
    // would hang.
    closeEnd(1);
    QByteArray heard;
    char buffer[4096];
    ssize_t got = 0;
    while (m_fd[0] >= 0 && (got = ::read(m_fd[0], buffer, sizeof buffer)) > 0)
        heard.append(buffer, int(got));
    closeEnd(0);
    return heard;
}

bool ChildPipe::heardWithin(int timeoutMs)
{
    closeEnd(1);
    if (m_fd[0] < 0)
        return false;
    pollfd wait = { m_fd[0], POLLIN, 0 };
    char byte = 0;
    // poll also reports a pipe closed without a word; the read then gets 0 bytes, so this does not
    // count as heard.
    const bool heard = ::poll(&wait, 1, timeoutMs) == 1 && ::read(m_fd[0], &byte, 1) == 1;
    closeEnd(0);
    return heard;
}

} // namespace KvxTest

#include "tests/common/forkedchild.h"

namespace KvxTest {

bool fileHashThreadsEnded(int timeoutMs)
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

} // namespace KvxTest

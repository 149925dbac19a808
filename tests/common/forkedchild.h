#ifndef KVX_TESTS_FORKEDCHILD_H
#define KVX_TESTS_FORKEDCHILD_H

#include "tests/common/cputime.h"

#include <QByteArray>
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
bool fileHashThreadsEnded(int timeoutMs = 60000 * SanitizerSlowdown);

// A fork copies the calling thread only: a lock that another thread holds
// at that moment (the allocator's, above all under the sanitizers) stays
// held in the child for good, and the child hangs at its next allocation.
// So the child is made once the program's own background threads ended.
pid_t forkAlone();

// Waits for the child at most `seconds` (stretched under the sanitizers);
// a child that hangs past that is killed, and the wait fails instead of the
// whole test running into its time limit.
bool waitForChild(pid_t child, int *status, int seconds = 120);

// A pipe from a forked child to the test, made before the fork: the child
// says what it saw, the test hears it. Each side closes the end it does not
// use on its first call.
class ChildPipe
{
public:
    ChildPipe();
    ~ChildPipe();
    ChildPipe(const ChildPipe &) = delete;
    ChildPipe &operator=(const ChildPipe &) = delete;

    bool isOpen() const { return m_open; }
    // In the child. A child that cannot say it ends with 7.
    void say(const QByteArray &bytes);
    // In the test: everything the child said until it closed its end or
    // ended.
    QByteArray hearAll();
    // In the test: whether the child said anything within timeoutMs.
    bool heardWithin(int timeoutMs);

private:
    void closeEnd(int end);

    int m_fd[2] = { -1, -1 };
    bool m_open = false;
};

} // namespace KvxTest

#endif

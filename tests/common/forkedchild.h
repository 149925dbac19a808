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

} // namespace KvxTest

#endif

#ifndef KVX_TESTS_DRAINEVENTS_H
#define KVX_TESTS_DRAINEVENTS_H

// Waits for the state that says a thing can no longer happen, where a test
// would otherwise wait some milliseconds for its absence: on a busy machine
// the milliseconds pass before the event that would show the fault arrives.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace KvxTest {

// Runs the event loop until a marker posted behind everything now queued has
// been reached, rounds times over: what the handlers of the queued events
// post in turn, and the zero timers they start, run in the later rounds.
// Objects whose deletion was queued are gone afterwards. Returns false when
// a marker was not reached within timeoutMs (a handler that blocks).
inline bool drainEvents(int rounds = 3, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        // Shared: a marker not reached in time still runs after the return.
        const auto reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
        while (!*reached) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Waits until a timer of ms started now has fired, then drains the events:
// every timer of at most ms that the program started before has fired by
// then, whatever the machine's load (expired timers fire in the order they
// are due), and what it posted has run.
inline bool passTimers(int ms, int timeoutMs = 60000)
{
    const auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(),
                       [fired] { *fired = true; });
    QElapsedTimer clock;
    clock.start();
    while (!*fired) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return drainEvents();
}

// The programs the application started and still owns (the desktop opener
// keeps its QProcess objects as children of the application until their end
// has been handled).
inline int runningChildProcesses()
{
    return QCoreApplication::instance()
        ->findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)
        .size();
}

} // namespace KvxTest

#endif // KVX_TESTS_DRAINEVENTS_H

#include "app/kvxtermination.h"

#include "core/kvxdialogedits.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxwaitingnames.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <utility>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe the handler writes into: [0] read by the event loop, [1] written
// by the handler.
int s_pipe[2] = { -1, -1 };

// The object whose window's edits an exit() keeps; only the main thread
// sets and reads it.
KVXTermination *s_live = nullptr;

// The signals a session's end sends; each ends the program through the
// same path.
constexpr int EndingSignals[] = { SIGTERM, SIGHUP };

extern "C" void onTerminate(int signal)
{
    const int saved = errno;
    // The signal's number: the first byte read says which one came first.
    const char byte = char(signal);
    // A full pipe already holds the news.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

// Ends the process the way the signal ends it, so that whoever sent it sees
// that it took effect.
[[noreturn]] void endAsSignalled(int signal)
{
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Work that holds the document (a save, a copy) finishes before the edits
// go in: at most this often, 50 ms apart.
constexpr int MaxWaits = 200;
} // namespace

// exit() destroys the calling thread's thread_local objects before anything
// else (the objects of static storage, Qt's and SQLite's connection lists
// among them, and the functions given to atexit): the one place where the
// whole program still works when a library ends the process with exit(), as
// Qt's X11 plugin does when the X server's connection breaks.
struct KVXTerminationAtExit
{
    ~KVXTerminationAtExit()
    {
        if (s_live)
            s_live->keepAtExit();
    }
};

namespace {
void armAtExit()
{
    thread_local KVXTerminationAtExit atExit;
    (void)atExit;
}
} // namespace

KVXTermination::KVXTermination(KVXMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        armAtExit();
        s_live = this;
    }
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t got = 0;
        while ((got = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
            if (m_signal == 0)
                m_signal = bytes[0];
        }
        if (m_signal == 0)
            return;
        m_notifier->setEnabled(false);
        // A quit of the window system already on its way ends as the signal.
        if (!std::exchange(m_ending, true))
            terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    for (const int signal : EndingSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndingSignals)
        sigaction(signal, &action, nullptr);

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { keepOpenReport(); });
        // Qt's own answer to the session's save request closes every
        // window, and the main window's close asks whether to save: the
        // logout would wait on that question. The request keeps the edits
        // above instead, without a question.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QGuiApplication::setFallbackSessionManagementEnabled(false);
        QT_WARNING_POP
    }
    // The session manager's "die" and the platform's own request to end
    // the program come as a Quit event to the application, which would close
    // every window the same way.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::instance()->installEventFilter(this);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { keepOpenReport(); });
}

KVXTermination::~KVXTermination()
{
    if (s_live == this)
        s_live = nullptr;
    // From here on these signals end the program at once, as they would
    // anyway.
    for (const int signal : EndingSignals)
        std::signal(signal, SIG_DFL);
}

bool KVXTermination::keepOpenReport()
{
    if (!m_window)
        return true;
    // Any box the store would show gets the answer that changes nothing.
    const KVXMessage::Responder previous
        = KVXMessage::setResponder([](const KVXMessage::Request &request) {
              return KVXMessage::QuietUser::safeAnswer(request);
          });
    // What an open dialog of the document holds goes in first: the enlarged
    // table's cells belong to the report stored after it.
    if (KVXDialogEdits::keepAll())
        m_dialogHeldText = true;
    // Nobody answers a dialog now, and one left up would hold the end until
    // the session kills the program: a name waiting for its offer is kept
    // beside the edits for the next open to name instead.
    QStringList waitingNames;
    bool kept = m_window->entryWidget()->keepAtEnd(&waitingNames);
    if (!waitingNames.isEmpty() && m_window->document()) {
        const KVXError named = KVXWaitingNames::keep(waitingNames);
        if (named.isError()) {
            KVXMessage::showError(m_window, named);
            kept = false;
        }
    }
    KVXMessage::setResponder(previous);
    return kept;
}

void KVXTermination::dropUntouchedNewDocument()
{
    // A new document that nothing went into is no work to offer at the
    // next start: it goes as a close would remove it. A dialog's text that
    // could not reach the store still makes it work.
    if (m_dialogHeldText)
        return;
    if (m_window && m_window->document())
        m_window->document()->removeUntouchedNewDocument();
}

void KVXTermination::keepAtExit()
{
    s_live = nullptr;
    // Another thread's exit() runs while the main thread goes on with the
    // widgets; and a save or copy in its middle cannot wait for its end
    // here, nor be written into.
    if (QThread::currentThread() != thread() || KVXMessage::workIsBusy())
        return;
    keepOpenReport();
    dropUntouchedNewDocument();
}

bool KVXTermination::eventFilter(QObject *watched, QEvent *event)
{
    // Qt 5 ends its own loops without this event (quit(), exit()): it comes
    // only from outside the program.
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    event->accept();
    if (!std::exchange(m_ending, true))
        terminate();
    return true;
}

void KVXTermination::terminate()
{
    if (KVXMessage::workIsBusy() && ++m_waits < MaxWaits) {
        QTimer::singleShot(50, this, [this] { terminate(); });
        return;
    }
    keepOpenReport();
    dropUntouchedNewDocument();
    s_live = nullptr;
    if (m_signal != 0)
        endAsSignalled(m_signal);
    // Asked to end, not signalled: the process ends as a program that
    // ended by itself. Nothing after this point may ask a question (a
    // window's close, the objects' teardown), and the working copy stays
    // for the next start to take up, as after a signal.
    std::fflush(nullptr);
    ::_exit(0);
}

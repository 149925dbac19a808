#include "app/kvxtermination.h"

#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe the handler writes into: [0] read by the event loop, [1] written
// by the handler.
int s_pipe[2] = { -1, -1 };

extern "C" void onTerminate(int)
{
    const int saved = errno;
    const char byte = 't';
    // A full pipe already holds the news.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

// Ends the process the way SIGTERM ends it, so that whoever sent it sees
// that it took effect.
[[noreturn]] void endAsTerminated()
{
    std::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
    ::_exit(128 + SIGTERM);
}

// Work that holds the document (a save, a copy) finishes before the edits
// go in: at most this often, 50 ms apart.
constexpr int MaxWaits = 200;
} // namespace

KVXTermination::KVXTermination(KVXMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(s_pipe[0], bytes, sizeof bytes) > 0) { }
        m_notifier->setEnabled(false);
        terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { keepOpenReport(); });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { keepOpenReport(); });
}

KVXTermination::~KVXTermination()
{
    // From here on a SIGTERM ends the program at once, as it would anyway.
    std::signal(SIGTERM, SIG_DFL);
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
    const bool kept = m_window->entryWidget()->actionAskForSubmit();
    KVXMessage::setResponder(previous);
    return kept;
}

void KVXTermination::terminate()
{
    if (KVXMessage::workIsBusy() && ++m_waits < MaxWaits) {
        QTimer::singleShot(50, this, [this] { terminate(); });
        return;
    }
    keepOpenReport();
    endAsTerminated();
}

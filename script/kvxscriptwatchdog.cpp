/*
 * Adds up the time script code runs and stops the engine once the total passes the limit or the
 * user cancels. The engine processes events during an evaluation, which lets the timer fire
 * tick(); tick() compares the spent time with the limit and shows the box. The same event
 * processing would deliver clicks and keys to the application, so an application-wide filter
 * swallows them outside the box. Each beginEvaluation() needs its endEvaluation(), and pauses nest
 * by count.
 */
#include "script/kvxscriptwatchdog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScriptEngine>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The innermost run's watchdog; outer ones hang behind it through m_outer.
KVXScriptWatchdog *s_current = nullptr;

const int tickMs = 100;
// A run shorter than this never shows the box, so quick runs do not flicker.
const int boxDelayMs = 500;

// Painting, timers and other events are not listed and still go through, so windows keep
// repainting while a script runs. Close counts as input because it would take a window away under
// the script.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}
} // namespace

KVXScriptWatchdog::KVXScriptWatchdog(QScriptEngine *engine)
    : m_engine(engine)
{
    bool ok = false;
    // Read as text and then converted: a missing, non-numeric, zero or negative value falls back
    // to the default, 600 s, giving 600000 ms.
    const int seconds
        = QSettings().value(QStringLiteral("Scripts/timeLimitSeconds")).toString().toInt(&ok);
    m_limitMs = (ok && seconds > 0 ? seconds : defaultTimeLimitSeconds) * 1000;

    // Without this interval the engine would not return to the event loop during an evaluation,
    // and neither the timer nor the cancel button would work.
    m_engine->setProcessEventsInterval(tickMs);
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &KVXScriptWatchdog::tick);
    // Remembered for the destructor to restore, so nested watchdogs must go in reverse order of
    // their making.
    m_outer = s_current;
    s_current = this;
    qApp->installEventFilter(this);
}

KVXScriptWatchdog::~KVXScriptWatchdog()
{
    qApp->removeEventFilter(this);
    s_current = m_outer;
    // A negative interval turns the engine's event processing off again; the engine must still be
    // alive here.
    m_engine->setProcessEventsInterval(-1);
    delete m_box;
}

KVXScriptWatchdog *KVXScriptWatchdog::current()
{
    return s_current;
}

QString KVXScriptWatchdog::boxObjectName()
{
    return QStringLiteral("scriptRunningBox");
}

void KVXScriptWatchdog::beginEvaluation()
{
    m_evaluating = true;
    if (m_pauses == 0)
        m_clock.start();
    m_timer.start();
}

void KVXScriptWatchdog::endEvaluation()
{
    // During a pause the clock is already invalid and its time added, so nothing is counted twice.
    // The sum is not reset: the limit covers all evaluations of the run together.
    if (m_pauses == 0 && m_clock.isValid())
        m_spentMs += m_clock.elapsed();
    m_clock.invalidate();
    m_evaluating = false;
    m_timer.stop();
    if (m_box)
        m_box->hide();
}

qint64 KVXScriptWatchdog::runningMs() const
{
    // Finished stretches plus the current one: 300 ms spent and 250 ms on the clock give 550,
    // enough for the box.
    return m_spentMs + (m_clock.isValid() ? m_clock.elapsed() : 0);
}

void KVXScriptWatchdog::pause()
{
    // Only the outermost pause stops the clock; inner ones just raise the count.
    if (m_pauses++ == 0 && m_clock.isValid()) {
        m_spentMs += m_clock.elapsed();
        m_clock.invalidate();
    }
}

void KVXScriptWatchdog::resume()
{
    // The clock restarts with the last pause gone, and only inside an evaluation, or time between
    // evaluations would count.
    if (m_pauses > 0 && --m_pauses == 0 && m_evaluating)
        m_clock.start();
}

void KVXScriptWatchdog::tick()
{
    if (!m_evaluating || m_pauses > 0 || isAborted())
        return;
    const qint64 ms = runningMs();
    if (ms > m_limitMs) {
        abort(TimeLimit);
        return;
    }
    if (ms > boxDelayMs)
        showBox();
}

void KVXScriptWatchdog::abort(AbortReason reason)
{
    // The first reason stays, so a later limit cannot overwrite a cancel.
    if (isAborted() || !m_evaluating)
        return;
    m_reason = reason;
    m_engine->abortEvaluation();
    if (m_box)
        m_box->hide();
}

QString KVXScriptWatchdog::abortMessage() const
{
    switch (m_reason) {
    case Cancelled:
        return tr("Das Script wurde abgebrochen.");
    case TimeLimit:
        return tr("Das Script lief länger als %1 Sekunden und wurde abgebrochen.")
            .arg(timeLimitSeconds());
    case NotAborted:
        break;
    }
    return QString();
}

void KVXScriptWatchdog::showBox()
{
    if (!m_box) {
        // The hints leave out a close button, and the missing parent is why the destructor deletes
        // the box.
        m_box = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        m_box->setObjectName(boxObjectName());
        m_box->setWindowTitle(tr("Script läuft"));
        auto *layout = new QVBoxLayout(m_box);
        layout->addWidget(new QLabel(tr("Das Script läuft. Bitte warten Sie ..."), m_box));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = new QPushButton(tr("Abbrechen"), m_box);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { abort(Cancelled); });
    }
    if (!m_box->isVisible())
        m_box->show();
}

bool KVXScriptWatchdog::belongsToBox(QObject *object) const
{
    if (!m_box || !object)
        return false;
    // Input reaches the native window before the widget in it, so both must be recognised or the
    // button would stay dead.
    if (auto *window = qobject_cast<QWindow *>(object))
        return m_box->windowHandle() == window;
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget == m_box || m_box->isAncestorOf(widget);
    return false;
}

bool KVXScriptWatchdog::eventFilter(QObject *watched, QEvent *event)
{
    // Input only waits while script code runs; between files and in the
    // script's own dialogs everything flows as usual.
    if (!m_evaluating || m_pauses > 0 || !isUserInput(event->type()))
        return false;
    if (!watched->isWidgetType() && !watched->isWindowType())
        return false;
    if (belongsToBox(watched))
        return false;
    // Ignoring matters for Close: an event left accepted would let the window close although it
    // was never delivered.
    event->ignore();
    return true;
}

// Holds on to the watchdog it paused, so resume() reaches the same one; with no run on, or the
// watchdog gone meanwhile, it does nothing.
KVXScriptWatchdog::Pause::Pause()
    : m_watchdog(KVXScriptWatchdog::current())
{
    if (m_watchdog)
        m_watchdog->pause();
}

KVXScriptWatchdog::Pause::~Pause()
{
    if (m_watchdog)
        m_watchdog->resume();
}

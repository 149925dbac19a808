#include "widgets/kvxdialogkeyhold.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <xcb/xcb.h>

namespace {
// A dialog that is never asked for must not keep the keyboard.
constexpr int LongestHold = 3000;
} // namespace

KVXDialogKeyHold::KVXDialogKeyHold(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
    QTimer::singleShot(LongestHold, this, [this] {
        // A dialog handed over ends the hold itself, however slowly it
        // comes up on a busy machine.
        if (m_ended || m_dialog)
            return;
        giveBack();
    });
}

KVXDialogKeyHold::~KVXDialogKeyHold()
{
    qApp->removeEventFilter(this);
    qApp->removeNativeEventFilter(this);
}

bool KVXDialogKeyHold::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (m_ended || !m_shown || !m_dialog || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Read by Qt after this, with the dialog as the window it is for.
    reinterpret_cast<xcb_key_press_event_t *>(event)->event = xcb_window_t(m_dialog->winId());
    return false;
}

void KVXDialogKeyHold::handTo(QDialog *dialog)
{
    if (m_ended)
        return;
    if (!dialog) {
        giveBack();
        return;
    }
    m_dialog = dialog;
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, [this] { end(); });
}

void KVXDialogKeyHold::giveBack()
{
    std::vector<Held> held = std::move(m_held);
    m_held.clear();
    end();
    for (Held &key : held) {
        if (key.receiver)
            QCoreApplication::sendEvent(key.receiver, key.key.get());
    }
}

bool KVXDialogKeyHold::inDialog(const QObject *object) const
{
    if (!m_dialog)
        return false;
    for (const QObject *o = object; o; o = o->parent()) {
        if (o == m_dialog)
            return true;
    }
    return false;
}

bool KVXDialogKeyHold::eventFilter(QObject *watched, QEvent *event)
{
    if (m_ended)
        return false;
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show) {
            m_shown = true;
            flush();
        } else if (event->type() == QEvent::WindowActivate) {
            // Keys typed from now on reach the dialog as any do.
            flush();
            end();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // Only the widgets' own key events: the same key also passes the window
    // on its way, and would be taken twice.
    if (!watched->isWidgetType() || inDialog(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A release of the opening key, or of one typed before, is nobody's.
    if (event->type() == QEvent::KeyRelease)
        return true;
    auto copy = std::make_unique<QKeyEvent>(
        key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
        key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    if (m_shown)
        deliver(std::move(copy), nullptr);
    else
        m_held.push_back({ watched, std::move(copy) });
    return true;
}

void KVXDialogKeyHold::deliver(std::unique_ptr<QKeyEvent> key, QObject *receiver)
{
    QObject *target = m_dialog
        ? (m_dialog->focusWidget() ? m_dialog->focusWidget() : static_cast<QObject *>(m_dialog))
        : receiver;
    if (!target)
        return;
    // Sent, not posted: a key the window system delivers after this one
    // must come after it.
    QCoreApplication::sendEvent(target, key.get());
    QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers(), key->text(),
                      key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(target, &release);
}

void KVXDialogKeyHold::flush()
{
    std::vector<Held> held = std::move(m_held);
    m_held.clear();
    for (Held &key : held)
        deliver(std::move(key.key), key.receiver);
}

void KVXDialogKeyHold::end()
{
    if (m_ended)
        return;
    m_ended = true;
    qApp->removeEventFilter(this);
    qApp->removeNativeEventFilter(this);
    if (m_dialog)
        m_dialog->removeEventFilter(this);
    deleteLater();
}

#include "core/kvxkeysahead.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

// Qt keeps whether a window is blocked by a modal one in its private part;
// keys reach a window only while that says no. Qt sets it anew each time a
// modal window shows or goes.
#include <private/qwindow_p.h>
#include <qpa/qwindowsysteminterface.h>

namespace {
// Far longer than any window system takes to activate a dialog it shows.
const int GiveUpAfterMs = 2000;

QWindow *windowOf(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    return window ? window->windowHandle() : nullptr;
}

void setBlocked(QWindow *window, bool blocked)
{
    if (window)
        QWindowPrivate::get(window)->blockedByModalWindow = blocked;
}
} // namespace

KVXKeysAhead::KVXKeysAhead()
    : QObject(QCoreApplication::instance())
{
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(GiveUpAfterMs);
    connect(&m_giveUp, &QTimer::timeout, this, [this] {
        if (m_dialog)
            dialogTakesKeys();
        else
            endHolding(false);
    });
    QCoreApplication::instance()->installEventFilter(this);
}

KVXKeysAhead *KVXKeysAhead::instance()
{
    static QPointer<KVXKeysAhead> one;
    if (!one)
        one = new KVXKeysAhead;
    return one;
}

bool KVXKeysAhead::isHolding()
{
    return instance()->m_holding;
}

void KVXKeysAhead::armForKey(QWidget *typedIn)
{
    KVXKeysAhead *self = instance();
    QWindow *window = windowOf(typedIn);
    // Keys already held go to the dialog they are held for.
    if (!window || self->m_holding)
        return;
    // Keys that arrive while the key is still being handled (its dialog
    // being made and shown) wait for it; without a dialog they go on where
    // they were typed once the key is done, before any key typed later.
    self->expect(window);
    self->endHoldingUnlessDialog(window);
}

KVXKeysAhead::Key KVXKeysAhead::keyOf(const QKeyEvent *event)
{
    return { event->type(), event->key(),          event->modifiers(),
             event->text(), event->isAutoRepeat(), ushort(event->count()) };
}

void KVXKeysAhead::handOn(const QList<Key> &keys, QWidget *typedIn)
{
    if (keys.isEmpty())
        return;
    KVXKeysAhead *self = instance();
    // Typed before whatever is held now.
    self->m_keys = keys + self->m_keys;
    if (self->m_holding)
        return;
    QWindow *window = windowOf(typedIn);
    if (!window)
        window = QGuiApplication::focusWindow();
    if (!window) {
        self->m_keys.clear();
        return;
    }
    self->m_openerWindow = nullptr;
    self->m_openerKey = 0;
    self->m_typedIn = window;
    self->m_dialog = nullptr;
    self->m_holding = true;
    self->m_giveUp.start();
    self->endHoldingUnlessDialog(window);
}

void KVXKeysAhead::openLater(QWidget *typedIn, QObject *context, std::function<void()> open)
{
    KVXKeysAhead *self = instance();
    QWindow *window = windowOf(typedIn);
    if (window && !self->m_holding)
        self->expect(window);
    // The key being handled may have armed the hold too: its end, queued
    // before this, leaves the keys to the dialog still to come.
    ++self->m_opensAhead;
    const QPointer<QObject> guard = context ? context : self;
    QMetaObject::invokeMethod(
        self,
        [self, guard, open = std::move(open)] {
            --self->m_opensAhead;
            // A context gone by now asks nothing.
            if (guard)
                open();
            // Nothing came up after all: the keys go on where they were typed.
            if (self->m_holding && !self->m_dialog && !self->m_opensAhead)
                self->endHolding(false);
        },
        Qt::QueuedConnection);
}

void KVXKeysAhead::runQueued()
{
    // Everything above is queued on the one object, as queued calls.
    QCoreApplication::sendPostedEvents(instance(), QEvent::MetaCall);
}

bool KVXKeysAhead::isOpenersKey(QObject *window, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    if (type == QEvent::ShortcutOverride) {
        m_askedWindow = window;
        m_askedKey = key;
        return false;
    }
    // The key asked about has come (or a shortcut took it and this is its
    // release): the asking is over.
    if (window == m_askedWindow && key == m_askedKey) {
        m_askedWindow = nullptr;
        m_askedKey = 0;
    }
    // Its press only: the release may come to another window, or never,
    // and must not make a later press of that key in the list the
    // opener's too (a release handed to the dialog does nothing there).
    if (type != QEvent::KeyPress || !m_openerKey || window != m_openerWindow || key != m_openerKey)
        return false;
    m_openerWindow = nullptr;
    m_openerKey = 0;
    return true;
}

// Queued behind the key being handled: where that brought up no dialog and
// none is still to open, the keys held for window go on where they were
// typed, before any key typed later.
void KVXKeysAhead::endHoldingUnlessDialog(QWindow *window)
{
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWindow>(window)] {
            if (m_holding && !m_dialog && m_typedIn == window && !m_opensAhead)
                endHolding(false);
        },
        Qt::QueuedConnection);
}

void KVXKeysAhead::expect(QWindow *window)
{
    m_openerWindow = m_askedWindow;
    m_openerKey = m_askedWindow ? m_askedKey : 0;
    m_typedIn = window;
    m_dialog = nullptr;
    m_holding = true;
    m_giveUp.start();
}

bool KVXKeysAhead::isOurs(const QObject *watched) const
{
    if (watched == m_typedIn && m_typedIn)
        return true;
    if (!watched->isWindowType())
        return false;
    // Between the dialog's activation and the hand-over the dialog's own
    // keys wait behind the held ones.
    if (watched == m_dialog)
        return m_replayPosted;
    // A list unfolded when the key came (Return on a picker's entry) has
    // gone; the keys still sent to it are the dialog's too.
    return !static_cast<const QWindow *>(watched)->isVisible();
}

bool KVXKeysAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->isWindowType() && isOpenersKey(watched, event))
        return true;
    if (!m_holding && !m_replayPosted)
        return false;
    switch (event->type()) {
    case QEvent::WindowBlocked:
        if (watched == m_typedIn && m_typedIn && !m_dialog && m_holding) {
            QWindow *modal = QGuiApplication::modalWindow();
            if (modal && modal != m_typedIn)
                startHolding(modal);
        }
        return false;
    case QEvent::WindowActivate:
        if (m_holding && m_dialog && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->windowHandle() == m_dialog)
                dialogTakesKeys();
        }
        return false;
    case QEvent::Hide:
        // A dialog that went before it was ever active: nobody read what
        // was held for it.
        if (m_holding && m_dialog && !m_replayPosted && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->windowHandle() == m_dialog)
                endHolding(true);
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The key being handed over passes.
        if (m_passing && watched == m_passing) {
            m_passing = nullptr;
            return false;
        }
        if ((m_holding || m_replayPosted) && isOurs(watched)) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            m_keys << keyOf(key);
            return true;
        }
        return false;
    case QEvent::InputMethod:
        return holdInputMethod(watched, static_cast<QInputMethodEvent *>(event));
    case QEvent::ShortcutOverride:
        if (m_passing)
            return false;
        // Held keys are no shortcuts of the window they were typed in.
        if (m_holding
            && (isOurs(watched)
                || (watched->isWidgetType()
                    && windowOf(static_cast<QWidget *>(watched)) == m_typedIn))) {
            event->accept();
            return true;
        }
        return false;
    default:
        // Open to keys, the blocked window stays closed to everything else
        // the window system sends: a close request let through would close
        // the document under the dialog coming up.
        if (m_holding && m_dialog && watched == m_typedIn && staysBlocked(event->type())) {
            event->ignore();
            return true;
        }
        return false;
    }
}

// Text an input method makes of keys (a dead key and its letter, compose,
// an input method's word) comes as no key at all: the input method hands it
// straight to the widget with the focus, which while a dialog comes up is
// still the one under it. Held as the keys are, in their order, and handed
// on as the text of a key; what is not text yet (a word still being
// composed) is kept off. Its keys never came here, so none of it is lost
// that a key would have kept.
bool KVXKeysAhead::holdInputMethod(QObject *watched, QInputMethodEvent *event)
{
    if (!m_holding && !m_replayPosted)
        return false;
    bool held = isOurs(watched);
    if (!held && watched->isWidgetType()) {
        QWindow *window = windowOf(static_cast<QWidget *>(watched));
        held = window
            && ((window == m_typedIn && m_typedIn) || (window == m_dialog && m_replayPosted));
    }
    if (!held)
        return false;
    const QString text = event->commitString();
    if (!text.isEmpty()) {
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease })
            m_keys << Key { type, 0, Qt::NoModifier, text, false, ushort(1) };
    }
    event->accept();
    return true;
}

// What Qt keeps from a window a modal dialog blocks, but for the keys.
bool KVXKeysAhead::staysBlocked(QEvent::Type type)
{
    switch (type) {
    case QEvent::Close:
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        return false;
    }
}

void KVXKeysAhead::startHolding(QWindow *dialog)
{
    m_holding = true;
    m_dialog = dialog;
    setBlocked(m_typedIn, false);
    m_giveUp.start();
}

void KVXKeysAhead::dialogTakesKeys()
{
    m_giveUp.stop();
    QWindow *modal = QGuiApplication::modalWindow();
    setBlocked(m_typedIn, modal && modal != m_typedIn);
    if (m_replayPosted)
        return;
    m_replayPosted = true;
    // The dialog's focus field is set once its activation is through.
    QMetaObject::invokeMethod(this, &KVXKeysAhead::replay, Qt::QueuedConnection);
}

void KVXKeysAhead::replay()
{
    m_replayPosted = false;
    const QPointer<QWindow> target = m_dialog;
    m_holding = false;
    m_dialog = nullptr;
    deliver(target);
}

void KVXKeysAhead::deliver(QWindow *window)
{
    const QPointer<QWindow> target = window;
    while (!m_keys.isEmpty() && target) {
        const Key key = m_keys.takeFirst();
        // A key handed over may open a dialog of its own: the keys after it
        // (held or typed meanwhile) are that dialog's.
        expect(target);
        m_passing = target;
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            target, key.type, key.key, key.modifiers, key.text, key.autoRepeat, key.count);
        m_passing = nullptr;
        // The dialog it opened, if any, has taken the keys and gone.
        if (!m_holding)
            continue;
        // The rest waits for the dialog it opened, or is about to open.
        if (m_dialog || m_opensAhead)
            return;
        m_holding = false;
        m_giveUp.stop();
    }
    if (!target)
        m_keys.clear();
}

void KVXKeysAhead::endHolding(bool dropKeys)
{
    m_giveUp.stop();
    const QPointer<QWindow> back = m_typedIn;
    m_holding = false;
    m_dialog = nullptr;
    m_replayPosted = false;
    if (dropKeys) {
        m_keys.clear();
        return;
    }
    deliver(back);
}

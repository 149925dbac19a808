#include "core/kvxmessage.h"

#include "core/kvxerror.h"
#include "core/kvxkeysahead.h"
#include "core/scopedoverridecursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace KVXMessage {

namespace {
Responder &responderSlot()
{
    static Responder responder;
    return responder;
}

std::function<void()> &beforeBoxSlot()
{
    static std::function<void()> hook;
    return hook;
}

// Boxes now shown after unwatched work by the scopes alive.
int &unwatchedScopes()
{
    static int scopes = 0;
    return scopes;
}

// Busy levels open in every window user, and when the last one ended.
int &busyLevels()
{
    static int levels = 0;
    return levels;
}

QElapsedTimer &lastBusyEnd()
{
    static QElapsedTimer ended;
    return ended;
}

bool afterUnwatchedWork(const Request &request)
{
    return request.afterUnwatchedWork || request.unbidden || unwatchedScopes() > 0
        || busyLevels() > 0 || (lastBusyEnd().isValid() && lastBusyEnd().elapsed() < KeysStillMs);
}

// When the user last pressed a key anywhere in the program: a box that comes
// up while the user types is held as one after unwatched work. Watched from
// the start of the application on.
class KeyClock : public QObject
{
public:
    static KeyClock &instance()
    {
        // Goes with its application; a later one gets a clock of its own.
        static QPointer<KeyClock> clock;
        if (!clock)
            clock = new KeyClock(qApp);
        return *clock;
    }

    bool typedWithin(int ms) const { return m_lastKey.isValid() && m_lastKey.elapsed() < ms; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_lastKey.start();
        return false;
    }

private:
    explicit KeyClock(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    QElapsedTimer m_lastKey;
};

void startKeyClock()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        KeyClock::instance();
}

// Keeps every key of the program off a box the user has not seen yet: see
// KeysStillMs and QuestionHoldMs. A held box takes no key until the keyboard
// has been still for its hold with the box up; each key dropped meanwhile is
// said in the box, and a press of a new key starts the hold anew (a key held
// down does not). A box the user asked for takes its keys at once, unless a
// key of text comes first within KeysStillMs: a word typed on where the user
// was writing, which the box now holds as the others. The mouse is not held:
// a click lands where the user looked, so a press on the box once it has been
// painted ends the hold and answers; one before that is dropped. A question
// that comes unbidden holds the mouse as the keys (see HoldsClicks).
// Once the box has an answer under way (a button held down by Space, a
// mnemonic's click running), the keys that follow were meant for what comes
// after it: they are kept and given to the widget with the keyboard once the
// box has gone. Lives as long as the box is shown.
//
// A dialog with fields that asks all the same (see QuestionDialogHold) is
// held so too, with three differences its fields make: the keyboard stays in
// the field it was in when the hold ends; a click into it turns the user to
// it as a first key does, so that the words typed next are taken; and the
// line that says a key was dropped makes the dialog taller, where a box
// grows by itself.
class KeyHold : public QObject
{
public:
    enum Kind { Box, Form };
    enum Mouse { AnswersOncePainted, HoldsClicks };

    KeyHold(QWidget *box, int holdMs, Kind kind = Box, Mouse mouse = AnswersOncePainted)
        : m_box(box)
        , m_kind(kind)
        , m_mouse(mouse)
        , m_window(box && box->parentWidget() ? box->parentWidget()->window()
                                              : QApplication::activeWindow())
    {
        m_still.setSingleShot(true);
        // A coarse timer may end the hold a twentieth early: the keyboard
        // must have been still the whole hold, not nearly.
        m_still.setTimerType(Qt::PreciseTimer);
        m_still.setInterval(holdMs > 0 ? holdMs : KeysStillMs);
        connect(&m_still, &QTimer::timeout, this, [this] { stillFor(); });
        setTaken(holdMs <= 0);
        m_up.start();
        if (holdMs > 0)
            m_still.start();
        qApp->installEventFilter(this);
    }

    ~KeyHold() override
    {
        // They go on once the caller's code that follows the answer has run:
        // to what the answer opened, or to the window that has the keyboard
        // again, never to a window under a dialog coming up.
        KVXKeysAhead::handOn(m_kept, m_window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // The wait counts from the moment the box is on the screen.
            if (watched == m_box) {
                m_up.start();
                if (!m_taken) {
                    m_still.start();
                    // A button the box puts in as it shows waits as well.
                    setTaken(false);
                }
            }
            return false;
        case QEvent::Paint:
            if (watched == m_box && !m_painted) {
                m_painted = true;
                m_box->setProperty("kvxPainted", true);
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return holdsMouse(watched, event);
        case QEvent::InputMethod:
            return holdsInputMethod(static_cast<QInputMethodEvent *>(event));
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            return false;
        }
        // A key reaches its window first, then its widget: judged once.
        if (!watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        // A key held down repeats without a new press: it neither keeps the
        // box waiting, nor is it a new key to be said, nor does it answer.
        const bool repeat = repeats(key);
        if (m_taken && !m_tookKey && press && !repeat && isText(key)
            && m_up.elapsed() < KeysStillMs) {
            m_still.setInterval(KeysStillMs);
            setTaken(false);
        }
        if (!m_taken) {
            if (press && !repeat && !isModifier(key)) {
                m_still.start();
                ++m_droppedKeys;
                m_droppedText += shownText(key);
                sayDropped();
            }
            // Accepted, so that no shortcut or mnemonic acts on it either.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
        auto *widget = static_cast<QWidget *>(watched);
        if (!m_box || event->type() == QEvent::ShortcutOverride
            || (widget != m_box && !m_box->isAncestorOf(widget)))
            return false;
        // The key that holds the answer down goes on to its release, which
        // answers; the keys after it wait for the box to go.
        if (!m_pressedHere.contains(key->key()) && answerUnderWay()) {
            keep(key);
            return true;
        }
        // Only a press that began with the box up answers: a key that was
        // down before (Return kept pressed after the click that asked)
        // answers nothing for as long as it stays down.
        if (press && !repeat) {
            m_tookKey = true;
            m_pressedHere.insert(key->key());
            return false;
        }
        if (!m_pressedHere.contains(key->key()))
            return true;
        if (!press && !repeat)
            m_pressedHere.remove(key->key());
        return false;
    }

private:
    // The hold has run out by this program's clock. On a busy machine the
    // program may not have read for a while what was typed meanwhile: the
    // keys the window system holds for it are taken in first, and the keys
    // typed before the box came up wait until the box is active; a press
    // among either starts the hold anew, as they count by when they were
    // typed.
    void stillFor()
    {
        const QPointer<KeyHold> self(this);
        QGuiApplication::sync();
        if (!self || m_taken || m_still.isActive())
            return;
        if (KVXKeysAhead::isHolding()) {
            m_still.start();
            return;
        }
        setTaken(true);
    }

    // The window system's repeat of a key held down. Qt marks it only where
    // it sees the next press already queued with the release; the X server
    // sends each repeat as a release and a press of one and the same moment,
    // which is how the rest is told from a new press (a hand takes longer to
    // lift a key and press it again).
    bool repeats(const QKeyEvent *key)
    {
        if (key->isAutoRepeat())
            return true;
        if (key->type() == QEvent::KeyRelease) {
            m_releasedAt.insert(key->key(), key->timestamp());
            return false;
        }
        const auto released = m_releasedAt.constFind(key->key());
        return key->timestamp() != 0 && released != m_releasedAt.constEnd()
            && *released == key->timestamp();
    }

    bool inBox(QObject *watched) const
    {
        if (!m_box || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        return widget == m_box || m_box->isAncestorOf(widget);
    }

    // A press on the box the user has seen answers at once; the keys wait
    // no longer either, as the user has turned to the box.
    bool holdsMouse(QObject *watched, QEvent *event)
    {
        if (m_taken || !inBox(watched))
            return false;
        if (event->type() == QEvent::MouseButtonRelease)
            return true;
        if (m_mouse == HoldsClicks) {
            m_still.start();
            ++m_droppedClicks;
            sayDropped();
            return true;
        }
        if (!m_painted)
            return true;
        m_still.stop();
        setTaken(true);
        if (m_kind == Form)
            m_tookKey = true;
        return false;
    }

    // Text an input method made of keys (a dead key and its letter) comes as
    // no key: dropped and said as a key is while the box takes none, so that
    // it fills no field of a dialog not yet read. What only tidies up (an
    // empty event as the focus moves) passes.
    bool holdsInputMethod(QInputMethodEvent *event)
    {
        if (m_taken || (event->commitString().isEmpty() && event->preeditString().isEmpty()))
            return false;
        if (!event->commitString().isEmpty()) {
            m_still.start();
            ++m_droppedKeys;
            m_droppedText += event->commitString();
            sayDropped();
        }
        event->accept();
        return true;
    }

    static bool isModifier(const QKeyEvent *key)
    {
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
            return true;
        default:
            return false;
        }
    }

    // What a dropped key typed, as the user would write it down; keys
    // without a sign of their own count, but show nothing.
    static QString shownText(const QKeyEvent *key)
    {
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QStringLiteral("\u21e5");
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\u21b5");
        default:
            return isText(key) ? key->text() : QString();
        }
    }

    // What was dropped, in one line under the box: how many keys and clicks,
    // and the text typed, so that a user who typed on sees what to type
    // again, and one who answered too early why nothing happened.
    QString droppedNote() const
    {
        // Each text is marked for the translators under the helpers' name.
        const auto said
            = [](const char *text) { return QCoreApplication::translate("KVXMessage", text); };
        QStringList what;
        if (m_droppedKeys == 1)
            what << said(QT_TRANSLATE_NOOP("KVXMessage", "Eine Taste"));
        else if (m_droppedKeys > 1)
            what << said(QT_TRANSLATE_NOOP("KVXMessage", "%1 Tasten")).arg(m_droppedKeys);
        if (m_droppedClicks == 1)
            what << (what.isEmpty() ? said(QT_TRANSLATE_NOOP("KVXMessage", "Ein Mausklick"))
                                    : said(QT_TRANSLATE_NOOP("KVXMessage", "ein Mausklick")));
        else if (m_droppedClicks > 1)
            what << said(QT_TRANSLATE_NOOP("KVXMessage", "%1 Mausklicks")).arg(m_droppedClicks);
        const QString subject = what.join(said(QT_TRANSLATE_NOOP("KVXMessage", " und ")));
        const bool one = m_droppedKeys + m_droppedClicks == 1;
        QString note;
        if (m_kind == Form)
            note = one ? said(QT_TRANSLATE_NOOP(
                       "KVXMessage",
                       "%1 kam, bevor dieses Fenster zu lesen war: Sie wurde verworfen und "
                       "hat nichts eingetragen."))
                       : said(QT_TRANSLATE_NOOP(
                           "KVXMessage",
                           "%1 kamen, bevor dieses Fenster zu lesen war: Sie wurden verworfen "
                           "und haben nichts eingetragen."));
        else
            note = one ? said(QT_TRANSLATE_NOOP(
                       "KVXMessage",
                       "%1 kam, bevor diese Meldung zu lesen war: Sie wurde verworfen und "
                       "hat nichts beantwortet."))
                       : said(QT_TRANSLATE_NOOP(
                           "KVXMessage",
                           "%1 kamen, bevor diese Meldung zu lesen war: Sie wurden verworfen "
                           "und haben nichts beantwortet."));
        note = note.arg(subject);
        if (!m_droppedText.isEmpty()) {
            // A whole paragraph typed on is named by its start and its end.
            constexpr int Shown = 80;
            QString typed = m_droppedText;
            if (typed.size() > Shown)
                typed = typed.left(Shown / 2) + QStringLiteral(" \u2026 ") + typed.right(Shown / 2);
            note += QLatin1Char(' ')
                + (m_kind == Form
                       ? said(QT_TRANSLATE_NOOP("KVXMessage",
                                                "Getippt war „%1“: Tippen Sie es erneut, wo es "
                                                "hingehört."))
                       : said(QT_TRANSLATE_NOOP("KVXMessage",
                                                "Getippt war „%1“: Tippen Sie es nach der Antwort "
                                                "erneut.")))
                      .arg(typed);
        }
        note += QLatin1Char(' ')
            + (m_kind == Form
                   ? said(QT_TRANSLATE_NOOP(
                       "KVXMessage",
                       "Füllen Sie das Fenster aus, sobald die Schaltflächen bereit "
                       "sind."))
                   : said(QT_TRANSLATE_NOOP(
                       "KVXMessage", "Antworten Sie, sobald die Schaltflächen bereit sind.")));
        return note;
    }

    void sayDropped()
    {
        if (!m_box)
            return;
        if (auto *said = m_box->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote"))) {
            said->setText(droppedNote());
            return;
        }
        auto *note = new QLabel(droppedNote(), m_box);
        note->setObjectName(QStringLiteral("kvxKeysDroppedNote"));
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        if (auto *grid = qobject_cast<QGridLayout *>(m_box->layout()))
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        else if (m_box->layout())
            m_box->layout()->addWidget(note);
        note->show();
        if (m_kind == Form && m_box->layout()) {
            // A form's own minimum does not follow its layout: the line would
            // be squeezed between the fields.
            QLayout *layout = m_box->layout();
            layout->activate();
            QSize wanted = m_box->size().expandedTo(layout->totalMinimumSize());
            if (layout->hasHeightForWidth())
                wanted.setHeight(
                    qMax(wanted.height(), layout->totalHeightForWidth(wanted.width())));
            m_box->setMinimumHeight(qMax(m_box->minimumHeight(), wanted.height()));
            m_box->resize(wanted);
        }
    }

    static bool isText(const QKeyEvent *key)
    {
        const QString text = key->text();
        return !text.isEmpty() && text.at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    // A button of the box is down: Space held on it, or a mnemonic's
    // animated click.
    bool answerUnderWay() const
    {
        if (!m_box)
            return false;
        for (const QAbstractButton *button : m_box->findChildren<QAbstractButton *>()) {
            if (button->isDown())
                return true;
        }
        return false;
    }

    void keep(const QKeyEvent *key) { m_kept.append(KVXKeysAhead::keyOf(key)); }

    // A box that takes no keys yet says so: its buttons are greyed (a click
    // on the painted box still answers, see holdsMouse), and once they take
    // keys the keyboard goes to the default button as it would have at once.
    void setTaken(bool taken)
    {
        m_taken = taken;
        if (!m_box)
            return;
        m_box->setProperty("kvxKeysTaken", taken);
        const QList<QAbstractButton *> buttons = m_box->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons)
            button->setEnabled(taken);
        // A form's keyboard stays in the field that had it.
        if (!taken || m_kind == Form)
            return;
        QAbstractButton *first = nullptr;
        for (QAbstractButton *button : buttons) {
            auto *push = qobject_cast<QPushButton *>(button);
            if (push && push->isDefault()) {
                first = push;
                break;
            }
            if (!first)
                first = button;
        }
        if (auto *box = qobject_cast<QMessageBox *>(m_box.data()); box && box->defaultButton())
            first = box->defaultButton();
        if (first && m_box->isVisible())
            first->setFocus(Qt::OtherFocusReason);
    }

    // The box may go with its parent while it is up.
    QPointer<QWidget> m_box;
    Kind m_kind;
    Mouse m_mouse;
    QPointer<QWidget> m_window;
    QTimer m_still;
    QElapsedTimer m_up;
    bool m_taken = false;
    bool m_painted = false;
    bool m_tookKey = false;
    // What was dropped so far, as the note says it.
    int m_droppedKeys = 0;
    int m_droppedClicks = 0;
    QString m_droppedText;
    QSet<int> m_pressedHere;
    // When each key was last let go, by the window system's clock.
    QHash<int, ulong> m_releasedAt;
    QList<KVXKeysAhead::Key> m_kept;
};

// A box whose answer makes the program act (a question, or any choice
// between buttons), as against one that only tells.
bool acts(const Request &request)
{
    const uint buttons = uint(request.buttons);
    return request.icon == QMessageBox::Question || (buttons & (buttons - 1)) != 0;
}

// A box comes up above the window the user worked in when it asked: where
// the parent given lies under a modal window opened over it (the enlarged
// table in front of its table), the box goes above that window, never
// behind it.
QWidget *askingWindow(QWidget *parent)
{
    QWidget *top = QApplication::activeModalWidget();
    if (!parent || !top)
        return parent;
    QWidget *own = parent->window();
    if (top == own)
        return parent;
    for (QWidget *under = top->parentWidget(); under; under = under->parentWidget()) {
        if (under->window() == own)
            return top;
    }
    return parent;
}

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startKeyClock)

Responder setResponder(Responder responder)
{
    Responder previous = responderSlot();
    responderSlot() = std::move(responder);
    return previous;
}

bool workIsBusy()
{
    return busyLevels() > 0;
}

bool hasResponder()
{
    return bool(responderSlot());
}

std::function<void()> setBeforeBoxShows(std::function<void()> hook)
{
    std::function<void()> previous = beforeBoxSlot();
    beforeBoxSlot() = std::move(hook);
    return previous;
}

QMessageBox::StandardButton show(QWidget *parent, const Request &request)
{
    // A box shown while work holds the wait cursor (a busy notice, a long
    // copy) is answered with the normal arrow.
    std::optional<ScopedOverrideCursor> arrow;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::overrideCursor())
        arrow.emplace(Qt::ArrowCursor);
    if (responderSlot())
        return responderSlot()(request);
    if (beforeBoxSlot())
        beforeBoxSlot()();

    // A child of its parent, which may go while the box waits for its answer
    // (a cell editor whose edit ends meanwhile, a window closed): the box
    // then goes with it, and is deleted here only where it is still there.
    const QPointer<QMessageBox> box = new QMessageBox(request.icon, request.title, request.text,
                                                      request.buttons, askingWindow(parent));
    // Every box is watched for keys typed before it was seen; one that acts
    // waits to be read whatever came before it.
    std::optional<KeyHold> hold;
    // A box that acts came from the user's own click or key, and a hold
    // that outlasts the keys typed on after that click is enough: each key
    // that comes starts it anew.
    int holdMs = 0;
    if (afterUnwatchedWork(request))
        holdMs = KeysStillMs;
    else if (acts(request))
        holdMs = QuestionHoldMs;
    else if (KeyClock::instance().typedWithin(KeysStillMs))
        holdMs = KeysStillMs;
    hold.emplace(box.data(), holdMs, KeyHold::Box,
                 request.unbidden ? KeyHold::HoldsClicks : KeyHold::AnswersOncePainted);
    box->setTextFormat(request.textFormat);
    box->setInformativeText(request.informativeText);
    if (request.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(request.defaultButton);
    for (auto it = request.buttonTexts.cbegin(); it != request.buttonTexts.cend(); ++it) {
        if (QAbstractButton *button = box->button(it.key()))
            button->setText(it.value());
    }
    // A list left unfolded under the box (a picker's) would take the first
    // click meant for the box, only to fold up.
    for (QWidget *popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget *next = QApplication::activePopupWidget();
        popup = next != popup ? next : nullptr;
    }
    const int result = box->exec();
    if (!box)
        return QMessageBox::NoButton;
    delete box;
    return QMessageBox::StandardButton(result);
}

QuestionDialogHold::QuestionDialogHold(QWidget *dialog)
    // Brought by the user's own key, as a question box is; after work the
    // user did not watch, as long as a box is held then.
    : m_hold(std::make_unique<KeyHold>(
        dialog, afterUnwatchedWork(Request()) ? KeysStillMs : QuestionHoldMs, KeyHold::Form))
{
}

QuestionDialogHold::~QuestionDialogHold() = default;

namespace {
Request requestFor(const KVXError &error, QMessageBox::StandardButtons buttons,
                   QMessageBox::StandardButton defaultButton)
{
    Request request;
    switch (error.severity()) {
    case KVXError::Severity::Information:
        request.icon = QMessageBox::Information;
        break;
    case KVXError::Severity::Warning:
        request.icon = QMessageBox::Warning;
        break;
    case KVXError::Severity::Critical:
        request.icon = QMessageBox::Critical;
        break;
    case KVXError::Severity::Question:
        request.icon = QMessageBox::Question;
        break;
    }
    request.title = error.title();
    request.text = error.fullText();
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return request;
}
} // namespace

QMessageBox::StandardButton showError(QWidget *parent, const KVXError &error,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    if (!error.isError() || error.isCancelled() || error.isAlreadyShown())
        return QMessageBox::NoButton;
    return show(parent, requestFor(error, buttons, defaultButton));
}

User::~User() = default;

QMessageBox::StandardButton User::ask(const KVXError &question,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    return ask(requestFor(question, buttons, defaultButton));
}

WindowUser::WindowUser(QWidget *parent)
    : m_parent(parent)
{
}

WindowUser::~WindowUser()
{
    while (!m_busy.isEmpty())
        busyEnds();
}

void WindowUser::tell(const KVXError &notice)
{
    if (!notice.isError() || notice.isCancelled() || notice.isAlreadyShown())
        return;
    const ScopedOverrideCursor arrow(Qt::ArrowCursor);
    Request request = requestFor(notice, QMessageBox::Ok, QMessageBox::NoButton);
    // Said while work runs that the user only waits for.
    request.afterUnwatchedWork = true;
    show(m_parent, request);
}

QMessageBox::StandardButton WindowUser::ask(const Request &question)
{
    const ScopedOverrideCursor arrow(Qt::ArrowCursor);
    Request request = question;
    // A lower floor asks in the middle of its work (an offer at the start,
    // a file changed on disk), never because the user clicked for it.
    request.afterUnwatchedWork = true;
    request.unbidden = true;
    return show(m_parent, request);
}

void WindowUser::busyBegins(const BusyNotice &notice)
{
    // Without widgets (a command-line run) there is nothing to show.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_busy.append({ nullptr, notice.show() });
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++busyLevels();
    QPointer<QWidget> shown;
    if (!notice.isEmpty()) {
        // A notice, not a message: it says what runs, with no icon that
        // would rank it as information or warning.
        auto *box = new QMessageBox(QMessageBox::NoIcon, notice.title(), notice.text(),
                                    QMessageBox::NoButton, m_parent);
        // Without this a message box puts in an OK button of its own, and a
        // notice the user could close would not say the work still runs.
        box->setStandardButtons(QMessageBox::NoButton);
        // A notice may name files from elsewhere: never read as markup.
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        box->show();
        shown = box;
    }
    m_busy.append({ shown, notice.show() });
    // The cursor and the notice reach the screen before the work blocks it.
    if (shown || notice.show() == BusyNotice::AtOnce)
        QCoreApplication::processEvents();
}

void WindowUser::busyEnds()
{
    if (m_busy.isEmpty())
        return;
    const BusyLevel level = m_busy.takeLast();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Hidden, not closed: a message box without buttons refuses to close.
    if (level.notice) {
        level.notice->hide();
        level.notice->deleteLater();
    }
    QGuiApplication::restoreOverrideCursor();
    --busyLevels();
    lastBusyEnd().start();
    if (level.notice || level.show == BusyNotice::AtOnce)
        QCoreApplication::processEvents();
}

UnwatchedWork::UnwatchedWork()
{
    ++unwatchedScopes();
}

UnwatchedWork::~UnwatchedWork()
{
    --unwatchedScopes();
}

QWidget *WindowUser::parent() const
{
    return m_parent;
}

void QuietUser::tell(const KVXError &notice)
{
    // What showError would have put in a box, no more.
    if (notice.isError() && !notice.isCancelled() && !notice.isAlreadyShown())
        m_told.append(notice);
}

QMessageBox::StandardButton QuietUser::ask(const Request &question)
{
    m_asked.append(question);
    return safeAnswer(question);
}

void QuietUser::busyBegins(const BusyNotice &)
{
    ++m_busyCount;
}

void QuietUser::busyEnds() { }

QMessageBox::StandardButton QuietUser::safeAnswer(const Request &question)
{
    for (QMessageBox::StandardButton button :
         { QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort }) {
        if (question.buttons & button)
            return button;
    }
    if (question.defaultButton != QMessageBox::NoButton)
        return question.defaultButton;
    return firstButton(question.buttons);
}

void QuietUser::clear()
{
    m_told.clear();
    m_asked.clear();
    m_busyCount = 0;
}

Busy::Busy(User &user, const BusyNotice &notice)
    : m_user(user)
{
    m_user.busyBegins(notice);
}

Busy::Busy(QWidget *window, const BusyNotice &notice)
    : m_window(std::make_unique<WindowUser>(window))
    , m_user(*m_window)
{
    m_user.busyBegins(notice);
}

Busy::~Busy()
{
    release();
}

void Busy::release()
{
    if (!m_held)
        return;
    m_held = false;
    m_user.busyEnds();
}

static QMessageBox::StandardButton showWith(QMessageBox::Icon icon, QWidget *parent,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return show(parent, request);
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return showWith(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

Recorder::Recorder(QMessageBox::StandardButton answer)
    : m_answer(answer)
{
    m_previous = setResponder([this](const Request &request) {
        m_requests.append(request);
        if (!m_queue.isEmpty())
            return m_queue.takeFirst();
        if (m_answer != QMessageBox::NoButton)
            return m_answer;
        if (request.defaultButton != QMessageBox::NoButton)
            return request.defaultButton;
        return firstButton(request.buttons);
    });
}

Recorder::~Recorder()
{
    setResponder(m_previous);
}

} // namespace KVXMessage

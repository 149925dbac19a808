#ifndef KVXMESSAGE_H
#define KVXMESSAGE_H

#include "core/kvxerror.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Every message box of the program goes through these helpers, never through
// QMessageBox's static functions, so that a test (or kvxtool) can answer them
// without a display. Without a responder the real box is shown.
namespace KVXMessage {

struct Request
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    // Shown below the text in a smaller type, where given.
    QString informativeText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Own captions for some of the buttons ("Speichern unter" on Save); the
    // button keeps its role, so Escape and the answer stay those of the
    // standard button.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
    // Texts that carry names or errors from outside (file names, script
    // errors) are shown as they are, never read as markup: a box that means
    // markup says so.
    Qt::TextFormat textFormat = Qt::PlainText;
    // The box comes up after work the user did not watch (see KeysStillMs).
    bool afterUnwatchedWork = false;
    // The question comes up without the user's act (an offer at the start,
    // a file changed on disk, a conflict found during a save): it comes
    // after unwatched work, and it holds a click in its first moment as it
    // holds keys (see KeysStillMs).
    bool unbidden = false;
};

// A box that comes up after work the user did not watch (a check, a
// download, a sync, a question in the middle of a save) or while the user is
// typing finds the user typing elsewhere: a Return or a blank meant for the
// report would answer it unseen, and the other keys would be lost. Such a box
// takes no key until the keyboard has been still for this long with the box
// up; each key pressed before that, whatever window it was meant for, is
// dropped, said in the box (a line below its text) and starts the wait anew;
// a key held down does not, and a key whose press the box did not see does
// nothing when it is released. The update checker's own notice keeps the
// same rule.
//
// Boxes held so: those whose request says so, those a User is told or asked
// while its work runs, those shown while the program is busy or within this
// time after its busy work ended, every box shown while an UnwatchedWork
// lives, and every box that comes up within this time after a key was
// pressed anywhere in the program. Every question and every box that offers
// a choice of buttons (its answer makes the program act: a Return or a
// letter typed on right after the click that brought it would lock, delete
// or fill in unseen) is held for QuestionHoldMs at least. Any other box
// takes its keys at once, but a key of text that comes first within this
// time (a word typed on after a click, not yet read) holds it as well. A
// held box's buttons are greyed until it takes keys, so that it shows that
// it waits; its property "kvxKeysTaken" turns true when it takes them. The
// mouse is not held: a press on the box once it has been painted (its
// property "kvxPainted" turns true) ends the hold at once and answers, as
// the user has looked where the click goes; a press before is dropped. A
// question that comes unbidden is the exception: the user clicking into the
// window as it comes up (the program starting, a save running) did not aim
// at it, so there a press on the box is held as a key is (dropped, said,
// and the wait starts anew), and no answer, not even the one that deletes
// the user's work, is given by a click before the hold has run out. The
// line that says what was dropped counts the keys and the clicks and
// quotes the text typed, so that the user can type it again. A box comes
// up above the modal window the user worked in, where its parent lies
// beneath that.
//
// No key is lost behind a box: the keys typed while its answer is under way
// (Space held on a button, a mnemonic's click running) reach the widget with
// the keyboard once the box has gone.
constexpr int KeysStillMs = 1000;
// The hold of a box the user's own click brought: longer than the keys a
// quick hand types on after the click take to come (a Return 0 to 300 ms
// after it), and short enough that a reader's first key counts.
constexpr int QuestionHoldMs = 450;

// A dialog with fields that the program brings up to ask, not one the user
// called for: the new person or firm that a name typed in a picker brings,
// which the user could not know would come (a typo of a known name brings it
// too). Its keys are held as a question box's are, for as long as one lives:
// what was typed or held before it was seen, and in its first moment, is
// dropped and said in it, its fields keep what they were given, and only a
// press begun once it could be read, or a click on it, answers it or fills
// it. Made before the dialog shows, ended once it has gone. GUI thread only.
class QuestionDialogHold
{
public:
    explicit QuestionDialogHold(QWidget *dialog);
    ~QuestionDialogHold();
    QuestionDialogHold(const QuestionDialogHold &) = delete;
    QuestionDialogHold &operator=(const QuestionDialogHold &) = delete;

private:
    std::unique_ptr<QObject> m_hold;
};

// While one lives, the boxes shown come after work the user did not watch:
// the end of a check or of a transfer that ran in the background.
class UnwatchedWork
{
public:
    UnwatchedWork();
    ~UnwatchedWork();
    UnwatchedWork(const UnwatchedWork &) = delete;
    UnwatchedWork &operator=(const UnwatchedWork &) = delete;
};

// What the user waits for while work runs, said without an icon and without
// buttons; it goes when the work ends. No error and no question: nothing to
// answer and nothing failed. An empty notice sets the wait cursor only.
class BusyNotice
{
public:
    // Work that blocks the event loop puts its cursor on the screen AtOnce
    // (the events pending run before the work starts and after it ends);
    // work that waits in an event loop of its own (a network reply) may
    // leave that to the loop, Lazily.
    enum Show { AtOnce, Lazily };

    BusyNotice() = default;
    // The wait cursor only, shown as asked.
    BusyNotice(Show show)
        : m_show(show)
    {
    }
    BusyNotice(const QString &title, const QString &text)
        : m_title(title)
        , m_text(text)
    {
    }

    const QString &title() const { return m_title; }
    const QString &text() const { return m_text; }
    Show show() const { return m_show; }
    bool isEmpty() const { return m_title.isEmpty() && m_text.isEmpty(); }

private:
    QString m_title;
    QString m_text;
    Show m_show = AtOnce;
};

// Work that blocks the event loop holds the program now (a Busy of a window
// user lives): what would touch the document waits until it ends.
bool workIsBusy();

using Responder = std::function<QMessageBox::StandardButton(const Request &)>;

// Installs a responder; returns the previous one. An empty function removes it.
Responder setResponder(Responder responder);
bool hasResponder();

// Runs before a box comes up on the screen (not for a responder's answer):
// what stands over every window, as the start's splash screen does, goes
// first, so the box is seen and answered. Returns the previous one; an
// empty function removes it.
std::function<void()> setBeforeBoxShows(std::function<void()> hook);

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton
                                        = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton
                                    = QMessageBox::NoButton);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton
                                     = QMessageBox::NoButton);
QMessageBox::StandardButton
question(QWidget *parent, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons
         = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Shows (or hands to the responder) a box of any icon.
QMessageBox::StandardButton show(QWidget *parent, const Request &request);

// The one place an error value from below the window becomes a box: its
// title, its icon by severity, and its user text with the detail beneath.
// Nothing is shown for a value that is no error, for a cancel, nor for a
// failure already shown where it happened; the answer is then NoButton.
QMessageBox::StandardButton showError(QWidget *parent, const KVXError &error,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                      QMessageBox::StandardButton defaultButton
                                      = QMessageBox::NoButton);

// Whom a lower floor tells what the user must read while its work goes on,
// asks what only the user can answer before it acts, and lets know when work
// that blocks the event loop begins and ends: the moments that a floor
// returning its failures still has. The floor sets no cursor and shows no
// widget itself; what the user sees is the business of the one it was handed.
class User
{
public:
    User() = default;
    virtual ~User();
    User(const User &) = delete;
    User &operator=(const User &) = delete;

    virtual void tell(const KVXError &notice) = 0;
    virtual QMessageBox::StandardButton ask(const Request &question) = 0;
    // Work without an event loop begins: the notice, where it is one, says
    // what the user waits for (the user cannot close it). Every begin is
    // followed by one end; they nest.
    virtual void busyBegins(const BusyNotice &notice) = 0;
    virtual void busyEnds() = 0;
    // A question worded as an error value: its title and its icon by severity.
    QMessageBox::StandardButton ask(const KVXError &question, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton
                                    = QMessageBox::NoButton);
};

// The user in front of a window: the boxes above over the parent given (or
// handed to a test's responder), the wait cursor while work is busy with an
// arrow above it for a box shown meanwhile, and the busy notice as a box
// without icon and buttons that goes when the work ends.
class WindowUser : public User
{
public:
    explicit WindowUser(QWidget *parent = nullptr);
    ~WindowUser() override;

    void tell(const KVXError &notice) override;
    QMessageBox::StandardButton ask(const Request &question) override;
    using User::ask;
    void busyBegins(const BusyNotice &notice) override;
    void busyEnds() override;

protected:
    QWidget *parent() const;

private:
    struct BusyLevel
    {
        QPointer<QWidget> notice; // null where the level has none
        BusyNotice::Show show;
    };

    QPointer<QWidget> m_parent;
    // One entry per busy level.
    QList<BusyLevel> m_busy;
};

// The user of work nobody watches (a document no window was handed to):
// nothing is shown and no cursor set; what would have been told or asked is
// kept for whoever reads it later, and every question gets the answer that
// leaves things as they are.
class QuietUser : public User
{
public:
    void tell(const KVXError &notice) override;
    QMessageBox::StandardButton ask(const Request &question) override;
    using User::ask;
    void busyBegins(const BusyNotice &notice) override;
    void busyEnds() override;

    // The answer that changes nothing: Cancel, else No, else Abort, else
    // the box's default, else its first button.
    static QMessageBox::StandardButton safeAnswer(const Request &question);

    const QList<KVXError> &told() const { return m_told; }
    const QList<Request> &asked() const { return m_asked; }
    int busyCount() const { return m_busyCount; }
    void clear();

private:
    QList<KVXError> m_told;
    QList<Request> m_asked;
    int m_busyCount = 0;
};

// Busy work for the lifetime of the object, ended exactly once however the
// work returns. The one way the program says it is busy: for a lower floor
// through the user it was handed, for a window through a user of its own in
// front of it.
class Busy
{
public:
    explicit Busy(User &user, const BusyNotice &notice = BusyNotice());
    explicit Busy(QWidget *window, const BusyNotice &notice = BusyNotice());
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

    // Ends it now, as before a message that ends the work; the destructor
    // then leaves it alone.
    void release();

private:
    std::unique_ptr<WindowUser> m_window;
    User &m_user;
    bool m_held = true;
};

// A responder for tests and the command-line harness: records every request and
// answers with a fixed button (or the box's default, then its first button).
class Recorder
{
public:
    explicit Recorder(QMessageBox::StandardButton answer = QMessageBox::NoButton);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    // Answers given in turn before falling back to the fixed answer.
    void queueAnswer(QMessageBox::StandardButton answer) { m_queue.append(answer); }
    const QList<Request> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); }
    QString lastText() const { return m_requests.isEmpty() ? QString() : m_requests.last().text; }

private:
    QMessageBox::StandardButton m_answer;
    QList<QMessageBox::StandardButton> m_queue;
    QList<Request> m_requests;
    Responder m_previous;
};

} // namespace KVXMessage

#endif // KVXMESSAGE_H

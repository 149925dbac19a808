#ifndef KVXMESSAGE_H
#define KVXMESSAGE_H

#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

class KVXError;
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
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Own captions for some of the buttons ("Speichern unter" on Save); the
    // button keeps its role, so Escape and the answer stay those of the
    // standard button.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
    // Texts that carry names or errors from outside (file names, script
    // errors) are shown as they are, never read as markup.
    Qt::TextFormat textFormat = Qt::AutoText;
};

using Responder = std::function<QMessageBox::StandardButton(const Request &)>;

// Installs a responder; returns the previous one. An empty function removes it.
Responder setResponder(Responder responder);
bool hasResponder();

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
// failure without words (the caller's own message says it); the answer is
// then NoButton.
QMessageBox::StandardButton showError(QWidget *parent, const KVXError &error,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                      QMessageBox::StandardButton defaultButton
                                      = QMessageBox::NoButton);

// Whom a lower floor tells what the user must read while its work goes on,
// and asks what only the user can answer before it acts: the two moments
// that a floor returning its failures still has. As they are, they show the
// boxes above (or hand them to a test's responder) over the parent given;
// the window hands in one parented to itself.
class User
{
public:
    explicit User(QWidget *parent = nullptr);
    virtual ~User();
    User(const User &) = delete;
    User &operator=(const User &) = delete;

    virtual void tell(const KVXError &notice);
    virtual QMessageBox::StandardButton ask(const Request &question);
    // A notice shown without waiting for work that runs without an event
    // loop (the user cannot close it); it goes when the work closes the
    // widget returned. Null where nothing is shown.
    virtual QPointer<QWidget> showWhileBusy(const KVXError &notice);
    // A question worded as an error value: its title and its icon by severity.
    QMessageBox::StandardButton ask(const KVXError &question, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton
                                    = QMessageBox::NoButton);

protected:
    QWidget *parent() const;

private:
    QPointer<QWidget> m_parent;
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

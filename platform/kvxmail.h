#ifndef KVXMAIL_H
#define KVXMAIL_H

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Hands a mail with one attachment to the desktop's mail program, which shows
// its compose window; the user sends or discards the mail there. The desktop
// is reached through "xdg-email", looked up on PATH at every send and started
// with an argument list, never through a shell. Tests install a recorder that
// takes the message instead.
namespace KVXMail {

struct Recipient
{
    // Shown to the user where a program names recipients; xdg-email takes
    // the address only.
    QString name;
    QString address;
    bool bcc = false;
};

struct Message
{
    QString subject;
    QString body;
    QList<Recipient> recipients;
    // The file to attach, and the name the recipients see it under.
    QString attachmentPath;
    QString attachmentName;
    // The fresh folder the copy under the visible name goes into, which the
    // caller keeps until the mail program is surely done with it (it may
    // read the copy after this program has ended); a mail with an
    // attachment and no folder is not sent.
    QString attachmentFolder;
};

enum Status {
    Sent = 0,
    // xdg-email is not on PATH.
    ProgramMissing = 1,
    // The copy of the attachment could not be made, xdg-email could not
    // start, crashed or ended with a non-zero code.
    Failed = 2
};

struct Result
{
    Status status = Failed;
    // The exit code of xdg-email (or the recorder's answer); -1 when it did
    // not end normally.
    int exitCode = -1;
    // What went wrong, for the debug output.
    QString detail;
};

// The name of the program on PATH.
QString programName();
// The full path of xdg-email, empty when it is not on PATH. With a recorder
// installed the recorder stands in for it.
QString programPath();
bool isAvailable();

// Whether an address may go to xdg-email as it stands: not empty, no blank
// or control character, none of , ? & < > " and no leading "-". Anything
// else could add fields to the mailto link xdg-email builds from it, or be
// taken for an option.
bool isPlainAddress(const QString &address);

// The arguments for xdg-email: the To addresses as plain arguments after
// the options, the blind copies as --bcc, the attachment as --attach on
// attachmentFile (the copy under its visible name).
QStringList arguments(const Message &message, const QString &attachmentFile);

// Copies the attachment under its visible name into a fresh folder beside
// it and runs xdg-email on the copy, waiting until it ends. The copy stays:
// some mail programs read it only after xdg-email has returned. Recipients
// whose address is not plain are left out here as well; the caller is
// expected to have told the user.
Result send(const Message &message);

// Installs a recorder (its return value plays the exit code of xdg-email)
// and returns the previous one; an empty function restores xdg-email.
using Recorder = std::function<int(const Message &)>;
Recorder setRecorder(Recorder recorder);

} // namespace KVXMail

#endif // KVXMAIL_H

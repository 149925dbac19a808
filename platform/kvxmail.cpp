/*
 * Sends a mail by running xdg-email with the message turned into command-line arguments. An
 * attachment is first copied under its visible name into the folder the caller supplies, and the
 * copy is what gets attached. The call blocks until the program ends, and its exit code decides
 * the result. A recorder, once set, takes the place of all this: it receives the message, no copy
 * is made and no process starts. It is shared by the whole process, so it stays in force until
 * replaced.
 */
#include "platform/kvxmail.h"

#include "platform/kvxfileplacing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace KVXMail {

namespace {
Recorder &recorderSlot()
{
    static Recorder recorder;
    return recorder;
}

// The visible name as a file name of its own folder: a project named "A/B"
// must not send the copy into a folder "A".
QString attachmentFileName(const QString &name)
{
    // "A/B" becomes "A_B". The check for "." and ".." comes after the replacement, since those two
    // hold no replaced character and would name a folder.
    QString result = name;
    for (QChar &c : result) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        result = QStringLiteral("Anhang.pdf");
    return result;
}

Result makeResult(Status status, int exitCode, const QString &detail = QString())
{
    Result result;
    result.status = status;
    result.exitCode = exitCode;
    result.detail = detail;
    return result;
}

// The default -1 marks failures where no exit code of the mail program exists.
Result failure(const QString &detail, int exitCode = -1)
{
    return makeResult(Failed, exitCode, detail);
}
} // namespace

QString programName()
{
    return QStringLiteral("xdg-email");
}

// With a recorder set the bare name is returned without a search, so isAvailable() is true even
// where xdg-email is not installed.
QString programPath()
{
    if (recorderSlot())
        return programName();
    return QStandardPaths::findExecutable(programName());
}

bool isAvailable()
{
    return !programPath().isEmpty();
}

bool isPlainAddress(const QString &address)
{
    // A leading "-" would let the address pass for an option on the command line.
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char(',')
            || c == QLatin1Char('?') || c == QLatin1Char('&') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

// Recipients that fail isPlainAddress() are left out silently; the mail still goes ahead without
// them. The plain recipients come last, as arguments without an option before them.
QStringList arguments(const Message &message, const QString &attachmentFile)
{
    // Everything after --utf8 is read as UTF-8 whatever the locale says.
    QStringList args { QStringLiteral("--utf8") };
    for (const Recipient &recipient : message.recipients) {
        if (recipient.bcc && isPlainAddress(recipient.address))
            args << QStringLiteral("--bcc") << recipient.address;
    }
    args << QStringLiteral("--subject") << message.subject;
    args << QStringLiteral("--body") << message.body;
    if (!attachmentFile.isEmpty())
        args << QStringLiteral("--attach") << attachmentFile;
    for (const Recipient &recipient : message.recipients) {
        if (!recipient.bcc && isPlainAddress(recipient.address))
            args << recipient.address;
    }
    return args;
}

Result send(const Message &message)
{
    if (recorderSlot()) {
        const int exitCode = recorderSlot()(message);
        return makeResult(exitCode == 0 ? Sent : Failed, exitCode);
    }

    const QString program = programPath();
    if (program.isEmpty())
        return makeResult(ProgramMissing, -1,
                          QStringLiteral("%1 is not on PATH").arg(programName()));

    QString copy;
    if (!message.attachmentPath.isEmpty()) {
        const QFileInfo source(message.attachmentPath);
        // A folder of the program's beside the attachment would outlive the
        // mail with nothing to age it out; the caller's lasting folder does.
        if (message.attachmentFolder.isEmpty())
            return failure(QStringLiteral("no folder for the attachment of %1")
                               .arg(source.absoluteFilePath()));
        // An empty attachmentName falls back to the source's own file name.
        copy = QDir(message.attachmentFolder)
                   .filePath(attachmentFileName(message.attachmentName.isEmpty()
                                                    ? source.fileName()
                                                    : message.attachmentName));
        if (!KVXFilePlacing::copyOwnFile(KVXFilePlacing::Beside::MailCopy,
                                         QFile::encodeName(source.absoluteFilePath()),
                                         QFile::encodeName(copy), S_IRUSR | S_IWUSR))
            return failure(QStringLiteral("the attachment could not be copied to %1").arg(copy));
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments(message, copy));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The arguments go over as a list, with no shell in between, so spaces and quotes in subject
    // or body need no escaping.
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted())
        return failure(QStringLiteral("%1 did not start: %2").arg(program, process.errorString()));
    // The mail program may keep xdg-email waiting until its compose window
    // is done with; the sending blocks until then, as the user expects it to.
    process.waitForFinished(-1);
    // Asked before the exit code, which means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return failure(QStringLiteral("%1 crashed").arg(program));
    if (process.exitCode() != 0)
        return failure(QStringLiteral("%1 ended with code %2").arg(program).arg(process.exitCode()),
                       process.exitCode());
    return makeResult(Sent, 0);
}

// Returns the recorder it replaces, so that a caller can put it back; an empty one restores real
// sending.
Recorder setRecorder(Recorder recorder)
{
    Recorder previous = recorderSlot();
    recorderSlot() = std::move(recorder);
    return previous;
}

} // namespace KVXMail

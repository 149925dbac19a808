// The logs beside a document file that SQLite would read with it: what is
// found there, what the user lets come along into the working copy, their
// copy beside the copy being placed and SQLite's playing of them into it.
#include "document/kvxworkingcopyfiles.h"
#include "document/kvxworkingcopyfiles_p.h"

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxsideconnection.h"
#include "document/kvxsqlerror.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXWorkingCopyFiles {

namespace {

// What SQLite reads together with a document file beside it: a rollback
// journal that another program's cut-off transaction left, or the
// write-ahead log of a document in that mode. Such a log is never played
// into the document file (it is only read at open): it is copied along with
// the file, and SQLite plays it into the copy, before the copy becomes the
// working copy.
// A symbolic link under a log's name is never followed here, but every other
// SQLite program follows it and plays what it points to: it is named too.
struct DocumentLogs
{
    QStringList carried; // suffixes of the logs copied along
    QStringList linked; // suffixes of the symbolic links under a log's name
    QString foreignLog; // a log that cannot belong to the file
};

bool isSymbolicLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool readAt(int fd, unsigned char *buffer, size_t size, off_t at)
{
    return ::pread(fd, buffer, size, at) == ssize_t(size);
}

DocumentLogs documentLogs(const QString &documentPath, const unsigned char *header)
{
    DocumentLogs logs;
    struct stat info;
    const QString journal = documentPath + JournalSuffix;
    const bool walMode = header[18] == 2 || header[19] == 2;
    if (isSymbolicLink(journal))
        logs.linked << JournalSuffix;
    // SQLite reads a log only beside a document file in log mode.
    if (walMode && isSymbolicLink(documentPath + WalSuffix))
        logs.linked << WalSuffix;
    const int journalFd = ::open(QFile::encodeName(journal).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (journalFd >= 0) {
        unsigned char first = 0;
        // A journal that starts with a zero byte is one SQLite finished with.
        if (::fstat(journalFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
            && readAt(journalFd, &first, 1, 0) && first != 0)
            logs.carried << JournalSuffix;
        ::close(journalFd);
    }
    const QString wal = documentPath + WalSuffix;
    const int walFd = ::open(QFile::encodeName(wal).constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (walFd >= 0) {
        unsigned char head[32 + 24];
        if (::fstat(walFd, &info) == 0 && S_ISREG(info.st_mode)
            && info.st_size >= qint64(sizeof head) + 512 && readAt(walFd, head, sizeof head, 0)) {
            // A log of which SQLite would play a frame: the first frame
            // carries the log's own salt.
            const bool hasFrame = head[0] == 0x37 && head[1] == 0x7f && head[2] == 0x06
                && (head[3] == 0x82 || head[3] == 0x83)
                && std::memcmp(head + 16, head + 32 + 8, 8) == 0;
            // A log without a frame holds nothing SQLite would play.
            if (walMode && hasFrame)
                logs.carried << WalSuffix;
            else if (!walMode && hasFrame)
                // A document file in rollback mode has no log of its own:
                // switching a file to a log rewrites its header first. The
                // log is another document's, or an older one of this
                // document beside a file brought back from a backup.
                logs.foreignLog = wal;
        }
        ::close(walFd);
    }
    return logs;
}

// Opens the copy with SQLite, so that it rolls back the journal or plays
// the log copied beside it, into the copy. The copy is then in rollback
// mode with nothing beside it. Empty when that worked and the result is
// sound (the check of its pages, which computes no column of another tool
// whatever one row would cost), else SQLite's words.
QString settleCopy(const QString &copy)
{
    bool settled = false;
    QString error;
    {
        KVXSideConnectionScope side(QStringLiteral("settle"), copy, KVXSideConnection::Checking);
        QSqlDatabase db = side.database();
        if (!side.isOpen()) {
            error = databaseErrorText(db.lastError());
        } else {
            // The first read plays the journal or log in; the check computes
            // nothing of the schema the log brought.
            error = KVXDocumentPrivate::pageCheckFindings(
                db, KVXDocumentPrivate::PageCheck::Pages, [](const QString &table) {
                    return KVXDocument::tr("Tabelle %1 ist beschädigt").arg(table);
                });
            settled = error.isEmpty();
            QSqlQuery query(db);
            settled = settled && query.exec(QStringLiteral("PRAGMA journal_mode = DELETE"))
                && query.next()
                && query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive)
                    == 0;
            if (!settled && error.isEmpty())
                error = databaseErrorText(query.lastError());
        }
    }
    settled = settled && !nameTaken(copy + JournalSuffix) && !nameTaken(copy + WalSuffix);
    removeSideFiles(copy);
    if (settled)
        return QString();
    return error.trimmed().isEmpty()
        ? KVXDocument::tr("Das Protokoll konnte nicht vollständig eingespielt werden.")
        : error;
}

// Copies the bytes from..to of in to the same place in out.
bool copyRange(int in, int out, off_t from, off_t to)
{
    char buffer[1 << 16];
    while (from < to) {
        loff_t inAt = from;
        loff_t outAt = from;
        ssize_t done = ::copy_file_range(in, &inAt, out, &outAt, size_t(to - from), 0);
        if (done < 0
            && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            done = ::pread(in, buffer, size_t(std::min<off_t>(to - from, sizeof buffer)), from);
            if (done > 0 && ::pwrite(out, buffer, size_t(done), from) != done)
                return false;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        from += done;
    }
    return true;
}

// A new file for a copy of a side file beside the copy of its database.
// Only what holds data is copied, at its place: a journal or log of
// gigabytes of holes (planted, or left by a file system that lost its
// blocks) would else be written out whole beside the document. SQLite
// reads a journal or log up to its first record that does not check out,
// and a hole reads as zeros, which never do, so the holes at the end are
// left out.
bool copySideFile(const QString &from, const QByteArray &to)
{
    const int in = ::open(QFile::encodeName(from).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           S_IRUSR | S_IWUSR);
    struct stat info;
    bool copied = out >= 0 && ::fstat(in, &info) == 0;
    off_t at = 0;
    while (copied && at < info.st_size) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        off_t hole = data < 0 ? info.st_size : ::lseek(in, data, SEEK_HOLE);
        // A file system that cannot tell holes: all of it is data.
        if (data < 0 || hole < 0) {
            data = at;
            hole = info.st_size;
        }
        copied = copyRange(in, out, data, std::min<off_t>(hole, info.st_size));
        at = hole;
    }
    if (out >= 0)
        ::close(out);
    ::close(in);
    return copied;
}

// What tells that nobody wrote a file between two looks at it.
QByteArray fileState(const QString &path)
{
    return KVXFileState::ofName(path).text(KVXFileState::Stored::CopiedLog);
}

// SQLite plays whatever journal or log lies under the document's name, and
// cannot tell whether it belongs to this file: another SQLite program's
// cut-off change of the document, or another document's journal or log put
// there by a copy, a sync client or a restore, which would lay that
// document's content over this one. This program never leaves one beside a
// document (it works in the working copy), so every one found is named and
// the user decides. True: open with the logs, as SQLite reads them; a
// symbolic link under a log's name is named as well, but neither followed
// nor played.
bool logMayBePlayed(const QString &documentPath, const DocumentLogs &logs, KVXMessage::User &user)
{
    auto namesOf = [&](const QStringList &suffixes) {
        QStringList names;
        for (const QString &suffix : suffixes)
            names << native(documentPath + suffix);
        return names.join(QLatin1Char('\n'));
    };
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = KVXDocument::tr("Datei-Warnung");
    const QString linked = KVXDocument::tr(
        "eine symbolische Verknüpfung unter dem Namen eines Änderungsprotokolls von SQLite. "
        "Andere SQLite-Programme folgen ihr und spielen das Protokoll, auf das sie zeigt, beim "
        "Lesen in das Dokument ein; dieses Programm folgt ihr nicht und spielt nichts davon "
        "ein.");
    if (logs.carried.isEmpty()) {
        request.text
            = KVXDocument::tr(
                  "Neben dem Dokument\n%1\nliegt\n%2\n%3 Zu welchem Dokument das Protokoll "
                  "gehört, lässt sich nicht feststellen.\n\n"
                  "- Ohne Protokoll öffnen: das Dokument wird so geöffnet, wie die Datei allein "
                  "es enthält. Die Dateien und die Verknüpfung bleiben unverändert, bis Sie "
                  "speichern.\n"
                  "- Abbrechen: das Dokument wird nicht geöffnet; es bleibt alles unverändert.")
                  .arg(native(documentPath), namesOf(logs.linked), linked);
        request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Ohne Protokoll öffnen"));
    } else {
        request.text
            = KVXDocument::tr(
                  "Neben dem Dokument\n%1\nliegt\n%2\nein Änderungsprotokoll von SQLite, das "
                  "dieses Programm nicht angelegt hat: eine Änderung eines anderen "
                  "SQLite-Programms, die nicht abgeschlossen oder nicht in die Datei übernommen "
                  "wurde, oder das Protokoll eines anderen Dokuments (zum Beispiel nach einem "
                  "Kopieren, einer Synchronisation oder einer Wiederherstellung). Zu welchem "
                  "Dokument es gehört, lässt sich nicht feststellen; das Protokoll eines anderen "
                  "Dokuments legt beim Einspielen dessen Inhalt über dieses Dokument.\n\n"
                  "- Mit Protokoll öffnen: das Dokument wird so geöffnet, wie SQLite es mit dem "
                  "Protokoll liest. Die Dateien bleiben unverändert, bis Sie speichern.\n"
                  "- Abbrechen: das Dokument wird nicht geöffnet; beide Dateien bleiben "
                  "unverändert.")
                  .arg(native(documentPath), namesOf(logs.carried));
        if (!logs.linked.isEmpty())
            request.text
                += KVXDocument::tr("\n\nDaneben liegt\n%1\n%2").arg(namesOf(logs.linked), linked);
        request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Mit Protokoll öffnen"));
    }
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    return user.ask(request) == QMessageBox::Yes;
}
} // namespace

Placed placeWorkingCopy(const QString &documentPath, const QString &workingCopy, int *lockedFd,
                        QString *why, KVXMessage::User &user, QByteArray *copiedBytes)
{
    *lockedFd = -1;
    const int in
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return Placed::Failed;
    struct stat source;
    unsigned char header[100] = {};
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        return Placed::Failed;
    }
    ::pread(in, header, sizeof header, 0);
    const DocumentLogs logs = documentLogs(documentPath, header);
    if (!logs.foreignLog.isEmpty()) {
        ::close(in);
        *why = KVXDocument::tr(
                   "Neben dem Dokument\n%1\nliegt die Datei\n%2\nein Änderungsprotokoll (WAL) "
                   "von SQLite, das nicht zu diesem Dokument gehört: das Dokument ist nicht im "
                   "WAL-Modus gespeichert. Das Protokoll stammt von einem anderen Dokument oder "
                   "von einem älteren Stand dieses Dokuments (zum Beispiel, wenn die Datei aus "
                   "einer Sicherung zurückgeholt wurde). Jedes SQLite-Programm würde es in das "
                   "Dokument einspielen und es damit verändern oder beschädigen.\nDas Dokument "
                   "wird nicht geöffnet; beide Dateien bleiben unverändert.\nBitte verschieben "
                   "Sie die Datei\n%2\nin einen anderen Ordner und öffnen Sie das Dokument dann "
                   "erneut.")
                   .arg(native(documentPath), native(logs.foreignLog));
        return Placed::Refused;
    }
    std::function<bool()> askFirst;
    if (!logs.carried.isEmpty() || !logs.linked.isEmpty())
        askFirst = [&]() { return logMayBePlayed(documentPath, logs, user); };
    const Placed placed = placeCopy(in, documentState(source), workingCopy, lockedFd, documentPath,
                                    logs.carried, why, askFirst, copiedBytes);
    ::close(in);
    return placed;
}

QByteArrayList logStates(const CopySource &source)
{
    QByteArrayList states;
    for (const QString &suffix : source.logs)
        states << fileState(source.documentPath + suffix);
    return states;
}

bool copyLogs(const CopySource &source, const QByteArray &temp)
{
    for (const QString &suffix : source.logs) {
        if (!copySideFile(source.documentPath + suffix, temp + QFile::encodeName(suffix)))
            return false;
    }
    return true;
}

bool logsPlayedIntoCopy(const CopySource &source, const QByteArrayList &logsBefore,
                        const struct stat &sourceBefore, const QByteArray &temp, QString *why)
{
    const QByteArrayList after = logStates(source);
    struct stat sourceAfter;
    if (::fstat(source.in, &sourceAfter) != 0 || after != logsBefore
        || !KVXFileState(sourceAfter).sameContentAs(KVXFileState(sourceBefore))) {
        if (why)
            *why = KVXDocument::tr("Das Dokument\n%1\nwurde während des Öffnens von einem anderen "
                                   "Programm geändert. Bitte schließen Sie das andere Programm und "
                                   "öffnen Sie das Dokument dann erneut.")
                       .arg(native(source.documentPath));
        return false;
    }
    const QString settled = settleCopy(QFile::decodeName(temp));
    if (settled.isEmpty())
        return true;
    QStringList names;
    for (const QString &suffix : source.logs)
        names << native(source.documentPath + suffix);
    if (why)
        *why = KVXDocument::tr("Neben dem Dokument\n%1\nliegt\n%2\ndas Protokoll einer "
                               "Änderung, die ein anderes SQLite-Programm nicht abgeschlossen "
                               "hat. Jedes SQLite-Programm spielt es beim Lesen in das "
                               "Dokument ein; in einer Kopie eingespielt, ergibt es kein "
                               "lesbares Dokument:\n%3\nDas Dokument wird nicht geöffnet; "
                               "die Dateien bleiben unverändert.\nBitte öffnen Sie eine "
                               "Sicherung des Dokuments (die Dateien mit der Endung .bak "
                               "neben ihm).")
                   .arg(native(source.documentPath), names.join(QLatin1Char('\n')), settled);
    return false;
}

} // namespace KVXWorkingCopyFiles

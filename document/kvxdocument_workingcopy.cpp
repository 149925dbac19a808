#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxmessage.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxsideconnection.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXDocumentPrivate {
// The document file that a name leads to: a symbolic link's target, where
// it leads to one. SQLite keeps its journal and log beside the target, and
// the working copy, which is also the lock that keeps a document in one
// program, lies there as well, so that two names of one file never give
// two working copies.
QString documentFilePath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

QString workingCopyPath(const QString &documentPath)
{
    return documentFilePath(documentPath) + WorkingCopySuffix;
}

// True when anything at all has that name, a dangling symbolic link included.
bool nameTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The files SQLite keeps beside a database under the database's name: a
// rollback journal, or the write-ahead log and its index. They belong to
// the one file of that name; SQLite plays a journal it finds there into
// whatever file has the name now, and writes through a hard link there.
const QLatin1String SideFileSuffixes[]
    = { QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm") };

// Gives what has the name from the free name to. Where the file system
// has neither an exclusive rename nor hard links, a plain rename after a
// last look.
bool moveAside(const QString &from, const QString &to)
{
    if (renameNoReplace(from, to))
        return true;
    return errno != ENOENT && !nameTaken(to)
        && ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Moves the side files of a database along with it, so that a journal
// stays with the file it belongs to. Nothing is replaced.
void moveSideFiles(const QString &from, const QString &to)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        if (nameTaken(from + suffix))
            moveAside(from + suffix, to + suffix);
    }
}

// True when the name still leads, without a symbolic link, to the file open
// as fd.
bool nameIsFile(const QString &path, int fd)
{
    struct stat byName;
    struct stat byHandle;
    return fd >= 0 && ::lstat(QFile::encodeName(path).constData(), &byName) == 0
        && ::fstat(fd, &byHandle) == 0 && S_ISREG(byName.st_mode)
        && byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino;
}

// The state of the document file that a working copy was made from or last
// saved to, kept on the working copy itself (an extended attribute, where
// the file system has them): a working copy left by a run that ended
// without closing then tells whether the document changed after it. Not in
// the database, so that no saved document carries it.
const char DocumentStateAttribute[] = "user.kvxdesk.document";

QByteArray documentState(const struct stat &document)
{
    return QByteArray::number(qint64(document.st_size)) + ' '
        + QByteArray::number(qint64(document.st_mtim.tv_sec)) + ' '
        + QByteArray::number(qint64(document.st_mtim.tv_nsec));
}

void keepDocumentState(int workingCopyFd, const struct stat &document)
{
    const QByteArray state = documentState(document);
    ::fsetxattr(workingCopyFd, DocumentStateAttribute, state.constData(), size_t(state.size()), 0);
}

// Empty where the working copy carries no state (an older build made it,
// or the file system keeps no attributes).
QByteArray keptDocumentState(int workingCopyFd)
{
    char buffer[128];
    const ssize_t size = ::fgetxattr(workingCopyFd, DocumentStateAttribute, buffer, sizeof buffer);
    return size > 0 ? QByteArray(buffer, int(size)) : QByteArray();
}

// A free name beside the document for a second state of it, saying what it
// holds: "Bau (Dateistand 2026-12-13 09-30).wj2". A document itself, so it
// opens as one.
QString documentAsideName(const QString &documentPath, const QString &what)
{
    const QFileInfo info(documentPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.absoluteDir().filePath(info.completeBaseName());
    QString name = QStringLiteral("%1 (%2)%3").arg(stem, what, suffix);
    for (int n = 2; nameTaken(name) || nameTaken(name + WorkingCopySuffix); ++n)
        name = QStringLiteral("%1 (%2 %3)%4").arg(stem, what).arg(n).arg(suffix);
    return name;
}

QString fileTimeText(const struct timespec &time)
{
    return QDateTime::fromSecsSinceEpoch(time.tv_sec).toString(QStringLiteral("yyyy-MM-dd hh-mm"));
}
} // namespace KVXDocumentPrivate

namespace {

void removeSideFiles(const QString &database);

enum class Placed { Done, NameTaken, Failed, Refused, Cancelled };

// The temporary name of a working copy being made, where the file system
// has no files without a name. The mark is the program's own, so that the
// sweep of what a kill left (removeStaleWorkingCopyParts) never takes a file
// of the user's.
const char PartMark[] = ".~kvxdesk-copy-";

QByteArray partName(const QByteArray &workingCopy)
{
    const quint64 random = QRandomGenerator::global()->generate64();
    return workingCopy + PartMark + QByteArray::number(random, 16).rightJustified(16, '0')
        + ".part";
}

// Where the file system has no hard links, the copy loses its temporary
// name when it gets its own, so nothing would tell the next open that the
// working copy it finds is a copy a killed open had just placed, holding no
// work: a note beside it says which file that is (device, inode, size and
// modification time), from just before the rename until the open is done
// with placing it.
const char PlacedNoteSuffix[] = ".placed";

QByteArray placedNoteName(const QByteArray &temp)
{
    return temp.left(temp.size() - int(std::strlen(".part"))) + PlacedNoteSuffix;
}

QByteArray placedNote(const struct stat &copy)
{
    return QByteArray::number(quint64(copy.st_dev)) + ' ' + QByteArray::number(quint64(copy.st_ino))
        + ' ' + QByteArray::number(qint64(copy.st_size)) + ' '
        + QByteArray::number(qint64(copy.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(copy.st_mtim.tv_nsec));
}

// Gives the open, complete copy fd the name workingCopy, never replacing
// what has the name already.
Placed nameCopy(int fd, const QByteArray &temp, const QByteArray &workingCopy)
{
    int result = -1;
    if (temp.isEmpty()) {
        result = ::linkat(fd, "", AT_FDCWD, workingCopy.constData(), AT_EMPTY_PATH);
        if (result != 0 && errno != EEXIST) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            result = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, workingCopy.constData(),
                              AT_SYMLINK_FOLLOW);
        }
    } else {
        result = ::link(temp.constData(), workingCopy.constData());
        // A file system without hard links: renamed, after a last look.
        if (result != 0 && errno != EEXIST && !nameTaken(QFile::decodeName(workingCopy))) {
            struct stat copy;
            const QByteArray note = placedNoteName(temp);
            const int noteFd = ::fstat(fd, &copy) == 0
                ? ::open(note.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR)
                : -1;
            if (noteFd >= 0) {
                const QByteArray text = placedNote(copy);
                const bool written = ::write(noteFd, text.constData(), size_t(text.size()))
                    == ssize_t(text.size());
                ::close(noteFd);
                if (!written)
                    ::unlink(note.constData());
            }
            result = ::rename(temp.constData(), workingCopy.constData());
        }
    }
    if (result == 0)
        return Placed::Done;
    return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
}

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
    const QString journal = documentPath + QStringLiteral("-journal");
    const bool walMode = header[18] == 2 || header[19] == 2;
    if (isSymbolicLink(journal))
        logs.linked << QStringLiteral("-journal");
    // SQLite reads a log only beside a document file in log mode.
    if (walMode && isSymbolicLink(documentPath + QStringLiteral("-wal")))
        logs.linked << QStringLiteral("-wal");
    const int journalFd = ::open(QFile::encodeName(journal).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (journalFd >= 0) {
        unsigned char first = 0;
        // A journal that starts with a zero byte is one SQLite finished with.
        if (::fstat(journalFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
            && readAt(journalFd, &first, 1, 0) && first != 0)
            logs.carried << QStringLiteral("-journal");
        ::close(journalFd);
    }
    const QString wal = documentPath + QStringLiteral("-wal");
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
                logs.carried << QStringLiteral("-wal");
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
// sound (SQLite's quick check), else SQLite's words.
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
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
                error = databaseErrorText(query.lastError());
            else if (query.value(0).toString() != QLatin1String("ok"))
                error = query.value(0).toString();
            else
                settled = true;
            query.finish();
            settled = settled && query.exec(QStringLiteral("PRAGMA journal_mode = DELETE"))
                && query.next()
                && query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive)
                    == 0;
            if (!settled && error.isEmpty())
                error = databaseErrorText(query.lastError());
        }
    }
    settled = settled && !nameTaken(copy + QStringLiteral("-journal"))
        && !nameTaken(copy + QStringLiteral("-wal"));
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
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qint64(info.st_ino)) + ' ' + QByteArray::number(qint64(info.st_size))
        + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' '
        + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_ctim.tv_nsec));
}

// Why the working copy cannot be made in the document's folder, for the
// user, where the folder takes no new file; else empty.
QString folderRefusal(const QString &workingCopy, int error)
{
    if (error != EACCES && error != EPERM && error != EROFS)
        return QString();
    return KVXDocument::tr("Die Working Copy Datei konnte nicht erstellt werden.\nIn den Ordner\n"
                           "%1\nkann nicht geschrieben werden (zum Beispiel ein schreibgeschützter "
                           "Ordner oder eine Netzwerkfreigabe, die nur gelesen werden darf). "
                           "Das Programm arbeitet immer in einer Working Copy neben dem "
                           "Dokument.\nBitte kopieren Sie das Dokument in einen Ordner, in dem "
                           "Sie schreiben dürfen, und öffnen Sie es dort.")
        .arg(native(QFileInfo(workingCopy).absolutePath()));
}

// Copies the document to its working copy in a way that a crash, a kill or
// a power cut at any moment never leaves a partial copy under the working
// copy's name: the copy is written into a file without a name (or, where the
// file system has none such, or logs come along, under a temporary name) and
// linked in under the working copy's name only when complete, with the logs
// beside the document played into it. It is locked before that, so no other
// program takes it up in between. The copy is not synced: the document file
// beside it is intact, and SQLite's first commit syncs the copy with it.
// On Done, *lockedFd is the working copy, open for reading and writing; on
// Refused, *why says why for the user.
// askFirst, where given, is asked once the copy has a file of its own (the
// folder takes new files), before anything is copied: false cancels.
Placed placeCopy(int in, const QByteArray &documentState, const QString &workingCopy, int *lockedFd,
                 const QString &documentPath = QString(), const QStringList &logs = QStringList(),
                 QString *why = nullptr, const std::function<bool()> &askFirst = {});

// SQLite plays whatever journal or log lies under the document's name, and
// cannot tell whether it belongs to this file: another SQLite program's
// cut-off change of the document, or another document's journal or log put
// there by a copy, a sync client or a restore, which would lay that
// document's content over this one. This program never leaves one beside a
// document (it works in the working copy), so every one found is named and
// the user decides. True: open with the logs, as SQLite reads them; a
// symbolic link under a log's name is named as well, but neither followed
// nor played.
bool logMayBePlayed(const QString &documentPath, const DocumentLogs &logs,
                    KVXMessage::User &user)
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
            request.text += KVXDocument::tr("\n\nDaneben liegt\n%1\n%2")
                                .arg(namesOf(logs.linked), linked);
        request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Mit Protokoll öffnen"));
    }
    request.textFormat = Qt::PlainText;
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    return user.ask(request) == QMessageBox::Yes;
}

Placed placeWorkingCopy(const QString &documentPath, const QString &workingCopy, int *lockedFd,
                        QString *why, KVXMessage::User &user)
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
                                    logs.carried, why, askFirst);
    ::close(in);
    return placed;
}

// The copy of the open file in under the working copy's name, as above;
// documentState is what the copy keeps of its document file, logs the
// suffixes of the logs beside documentPath that come along.
Placed placeCopy(int in, const QByteArray &documentState, const QString &workingCopy, int *lockedFd,
                 const QString &documentPath, const QStringList &logs, QString *why,
                 const std::function<bool()> &askFirst)
{
    *lockedFd = -1;
    const QByteArray name = QFile::encodeName(workingCopy);
    const QByteArray folder = QFile::encodeName(QFileInfo(workingCopy).absolutePath());
    Placed placed = Placed::Failed;
    int createError = 0;
    // First a file without a name; where the file system has none such, or
    // it cannot be given a name (no /proc, say), a temporary name. The logs
    // are found by SQLite only under the copy's name: a temporary one.
    for (const bool unnamed : { true, false }) {
        if (unnamed && !logs.isEmpty())
            continue;
        QByteArray temp;
        int fd = -1;
        if (unnamed) {
            fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        } else {
            for (int tries = 0; tries < 100 && fd < 0; ++tries) {
                temp = partName(name);
                fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
        }
        if (fd < 0) {
            createError = errno;
            continue;
        }
        // A new file: no other program can hold its lock yet. Locked before
        // the question, so that no sweep takes it meanwhile.
        placed = Placed::Failed;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (locked && askFirst && !askFirst()) {
            if (!temp.isEmpty())
                ::unlink(temp.constData());
            ::close(fd);
            placed = Placed::Cancelled;
            break;
        }
        // The document and its logs, as they were before the copy; a
        // program that writes them meanwhile makes the copy worthless.
        QByteArrayList before;
        for (const QString &suffix : logs)
            before << fileState(documentPath + suffix);
        struct stat sourceBefore;
        bool copied = locked && ::fstat(in, &sourceBefore) == 0 && ::lseek(in, 0, SEEK_SET) == 0
            && KVXFileCopy::copyContents(in, fd);
        for (const QString &suffix : logs)
            copied
                = copied && copySideFile(documentPath + suffix, temp + QFile::encodeName(suffix));
        if (copied && !logs.isEmpty()) {
            QByteArrayList after;
            for (const QString &suffix : logs)
                after << fileState(documentPath + suffix);
            struct stat sourceAfter;
            if (::fstat(in, &sourceAfter) != 0 || after != before
                || sourceAfter.st_size != sourceBefore.st_size
                || sourceAfter.st_mtim.tv_sec != sourceBefore.st_mtim.tv_sec
                || sourceAfter.st_mtim.tv_nsec != sourceBefore.st_mtim.tv_nsec) {
                copied = false;
                if (why)
                    *why = KVXDocument::tr(
                               "Das Dokument\n%1\nwurde während des Öffnens von einem anderen "
                               "Programm geändert. Bitte schließen Sie das andere Programm und "
                               "öffnen Sie das Dokument dann erneut.")
                               .arg(native(documentPath));
                placed = Placed::Refused;
            } else {
                const QString settled = settleCopy(QFile::decodeName(temp));
                if (!settled.isEmpty()) {
                    copied = false;
                    QStringList names;
                    for (const QString &suffix : logs)
                        names << native(documentPath + suffix);
                    if (why)
                        *why = KVXDocument::tr(
                                   "Neben dem Dokument\n%1\nliegt\n%2\ndas Protokoll einer "
                                   "Änderung, die ein anderes SQLite-Programm nicht abgeschlossen "
                                   "hat. Jedes SQLite-Programm spielt es beim Lesen in das "
                                   "Dokument ein; in einer Kopie eingespielt, ergibt es kein "
                                   "lesbares Dokument:\n%3\nDas Dokument wird nicht geöffnet; "
                                   "die Dateien bleiben unverändert.\nBitte öffnen Sie eine "
                                   "Sicherung des Dokuments (die Dateien mit der Endung .bak "
                                   "neben ihm).")
                                   .arg(native(documentPath), names.join(QLatin1Char('\n')),
                                        settled);
                    placed = Placed::Refused;
                }
            }
        }
        if (copied) {
            if (!documentState.isEmpty())
                ::fsetxattr(fd, DocumentStateAttribute, documentState.constData(),
                            size_t(documentState.size()), 0);
            placed = nameCopy(fd, temp, name);
        }
        if (!temp.isEmpty()) {
            ::unlink(temp.constData());
            ::unlink(placedNoteName(temp).constData());
            removeSideFiles(QFile::decodeName(temp));
        }
        if (placed == Placed::Done) {
            *lockedFd = fd;
            break;
        }
        ::close(fd);
        if (placed == Placed::NameTaken || placed == Placed::Refused)
            break;
    }
    if (placed == Placed::Failed && why) {
        *why = folderRefusal(workingCopy, createError);
        if (!why->isEmpty())
            placed = Placed::Refused;
    }
    return placed;
}

// Whether a working copy found at open holds a whole SQLite database: a
// copy cut short, or one whose blocks a power cut lost before they reached
// the disk, must not be taken up in place of the intact document. The header
// and the size are checked first; then SQLite's quick check reads every page
// once (only here, not at an ordinary open). A journal beside the copy means
// a commit was cut short: SQLite rolls it back, and only its check counts.
bool workingCopyIsWhole(const QString &path, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    const QFileInfo journal(path + QStringLiteral("-journal"));
    if (!(journal.exists() && journal.size() > 0)) {
        unsigned char header[100];
        if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)
            || std::memcmp(header, "SQLite format 3", 16) != 0)
            return false;
        auto be32 = [&header](int at) {
            return quint32(header[at]) << 24 | quint32(header[at + 1]) << 16
                | quint32(header[at + 2]) << 8 | quint32(header[at + 3]);
        };
        const int raw = header[16] << 8 | header[17];
        const qint64 pageSize = raw == 1 ? 65536 : raw;
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || info.st_size % pageSize != 0)
            return false;
        // The page count in the header counts only where the file's last
        // writer kept it (change counter equal to "valid for").
        if (be32(24) == be32(92) && qint64(be32(28)) * pageSize > info.st_size)
            return false;
    }
    KVXSideConnectionScope check(QStringLiteral("check"), path, KVXSideConnection::Checking);
    if (!check.isOpen())
        return false;
    QSqlQuery query(check.database());
    return query.exec(QStringLiteral("PRAGMA quick_check(1)")) && query.next()
        && query.value(0).toString() == QLatin1String("ok");
}

// A free name beside path with the tag (".damaged", ".damaged2" ...), free
// also for the side files that go with it.
QString setAsideName(const QString &path, const QString &tag)
{
    const auto taken = [](const QString &name) {
        if (nameTaken(name))
            return true;
        for (const QLatin1String &suffix : SideFileSuffixes) {
            if (nameTaken(name + suffix))
                return true;
        }
        return false;
    };
    QString aside = path + tag;
    for (int n = 2; taken(aside); ++n)
        aside = path + tag + QString::number(n);
    return aside;
}

// Whether what has the name is one that SQLite, or the program, may have
// made and may write.
bool isOwnSingleFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && KVXFileOwnership::mayRemove(info);
}

void removeSideFiles(const QString &database)
{
    for (const QLatin1String &suffix : SideFileSuffixes)
        KVXFileOwnership::removeNameIf(QFile::encodeName(database + suffix),
                                       KVXFileOwnership::mayRemoveStaleSideFile);
}

// Makes the side-file names of a working copy safe before any connection
// opens it. Whatever the program did not make is set aside under a free
// name (a link, a file with a second name, another user's file, a folder):
// SQLite would write through it. For a working copy just made, the side
// files found belong to no file at all (a journal whose working copy is
// gone would be played into the new copy) and go as well. A journal of a
// working copy found is its own and stays, for SQLite to roll back. False
// when a name could not be cleared.
bool clearSideFiles(const QString &workingCopy, bool madeNow)
{
    bool cleared = true;
    for (const QLatin1String &suffix : SideFileSuffixes) {
        const QString side = workingCopy + suffix;
        if (!nameTaken(side))
            continue;
        const QByteArray name = QFile::encodeName(side);
        if (isOwnSingleFile(side)) {
            if (madeNow && ::unlink(name.constData()) != 0 && errno != ENOENT)
                cleared = false;
            continue;
        }
        if (!moveAside(side, setAsideName(side, QStringLiteral(".aside"))) && nameTaken(side))
            cleared = false;
    }
    return cleared;
}

// The working copy of a document file: a new, complete copy where there is
// none, else the one found, when it is whole. What a crash or a power cut
// leaves at each moment of the copy, and what this does with it:
// - while copying: the copy has no name yet (or a temporary one), there is
//   no working copy, and the document is copied anew;
// - after the copy got its name: a complete copy, taken up; after a power
//   cut its blocks may not all have reached the disk (the copy is not
//   synced), so a copy found is checked first, and one that is not whole is
//   kept under another name and replaced by a new copy of the document;
// - an empty working copy (as an older build left it when cut short, or
//   another program's just made) holds no work and is replaced as well.
enum class Taking { Taken, NotMade, InUse, NotPlain, Refused, Cancelled };

// A working copy that is not taken up, locked as fd: kept with its side
// files under a free name with the tag, and the user told why (text with
// %1 the working copy, %2 where it stays). An empty one holds no work and
// goes. Only the file locked here is moved, never what took its name
// meanwhile. Closes fd; false only when the name could not be moved.
bool keepAside(const QString &workingCopy, int fd, off_t size, const QString &tag,
               KVXMessage::User &user, const QString &text)
{
    if (!nameIsFile(workingCopy, fd)) {
        ::close(fd);
        return true;
    }
    if (size == 0) {
        ::unlink(QFile::encodeName(workingCopy).constData());
        ::close(fd);
        return true;
    }
    const QString aside = setAsideName(workingCopy, tag);
    const bool setAside = moveAside(workingCopy, aside);
    ::close(fd);
    if (!setAside)
        return false;
    moveSideFiles(workingCopy, aside);
    user.tell(KVXError::warning(KVXDocument::tr("Datei-Warnung"),
                                text.arg(native(workingCopy), native(aside))));
    return true;
}

// Whether the working copy (locked here, so no open is placing it now) is
// one that an open placed and was killed before it was done with: its
// temporary name is still a second name of it, or (without hard links) the
// note of the placing names this very file. The twin or the note goes.
bool isHalfPlacedCopy(const QString &workingCopy, const struct stat &copy)
{
    const QFileInfo info(workingCopy);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QLatin1String(PartMark);
    const QRegularExpression pattern(QStringLiteral("^%1[0-9a-f]{16}(\\.part|\\.placed)$")
                                         .arg(QRegularExpression::escape(prefix)));
    const QStringList names
        = folder.entryList({ prefix + QLatin1Char('*') },
                           QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &found : names) {
        const QRegularExpressionMatch match = pattern.match(found);
        if (!match.hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.absoluteFilePath(found));
        struct stat twin;
        if (::lstat(path.constData(), &twin) != 0 || !KVXFileOwnership::mayRemoveOwnName(twin))
            continue;
        if (match.captured(1) == QLatin1String(".part")) {
            if (copy.st_nlink == 2 && twin.st_dev == copy.st_dev && twin.st_ino == copy.st_ino
                && ::unlink(path.constData()) == 0)
                return true;
            continue;
        }
        const int noteFd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (noteFd < 0)
            continue;
        char text[128];
        const ssize_t size = ::read(noteFd, text, sizeof text);
        ::close(noteFd);
        if (copy.st_nlink == 1 && size > 0 && QByteArray(text, int(size)) == placedNote(copy)) {
            ::unlink(path.constData());
            return true;
        }
    }
    return false;
}

// On Taken, *lockedFd is the working copy, locked.
// On Refused, *why says why for the user.
Taking takeDocumentWorkingCopy(const QString &documentPath, const QString &workingCopy,
                               KVXMessage::User &user, int *lockedFd, bool *created, QString *why)
{
    const QByteArray name = QFile::encodeName(workingCopy);
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        if (!nameTaken(workingCopy)) {
            int fd = -1;
            const Placed placed = placeWorkingCopy(documentPath, workingCopy, &fd, why, user);
            if (placed == Placed::Refused)
                return Taking::Refused;
            if (placed == Placed::Cancelled)
                return Taking::Cancelled;
            if (placed == Placed::Failed)
                return Taking::NotMade;
            if (placed == Placed::Done) {
                if (!clearSideFiles(workingCopy, true)) {
                    if (nameIsFile(workingCopy, fd))
                        ::unlink(name.constData());
                    ::close(fd);
                    return Taking::NotMade;
                }
                *created = true;
                *lockedFd = fd;
                return Taking::Taken;
            }
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return errno == ELOOP ? Taking::NotPlain : Taking::NotMade;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !KVXFileOwnership::mayTakeUpWorkingCopy(info)) {
            ::close(fd);
            return Taking::NotPlain;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return Taking::InUse;
        }
        if (isHalfPlacedCopy(workingCopy, info)) {
            // What an open killed while placing it left: a copy of the
            // document (with the logs beside it played in) that holds no
            // work. It goes, and the document is copied anew.
            if (nameIsFile(workingCopy, fd))
                ::unlink(name.constData());
            ::close(fd);
            continue;
        }
        if (!KVXFileOwnership::hasOneName(info)) {
            // A second name of another file (another document, the document
            // itself, a snapshot made with hard links): every write to the
            // working copy would change that file too. Nothing is read or
            // written through it; the name is kept aside with what it holds.
            if (!keepAside(workingCopy, fd, info.st_size, QStringLiteral(".linked"), user,
                           KVXDocument::tr(
                               "Die Working Copy Datei\n%1\nist ein weiterer Name einer anderen "
                               "Datei (eine harte Verknüpfung, zum Beispiel aus einer Sicherung "
                               "des Ordners). Jede Änderung würde auch diese Datei ändern. Sie "
                               "wird nicht übernommen und bleibt als\n%2\nerhalten.\nDas "
                               "Dokument wird mit seinem zuletzt gespeicherten Stand geöffnet.")))
                return Taking::NotPlain;
            continue;
        }
        // A copy of a read-only document inherits its rights; the copy must be writable.
        if ((info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
            ::fchmod(fd, info.st_mode | S_IRUSR | S_IWUSR);
        if (!clearSideFiles(workingCopy, false)) {
            ::close(fd);
            return Taking::NotPlain;
        }
        if (info.st_size > 0 && workingCopyIsWhole(workingCopy, fd)) {
            *lockedFd = fd;
            return Taking::Taken;
        }
        if (!keepAside(
                workingCopy, fd, info.st_size, QStringLiteral(".damaged"), user,
                KVXDocument::tr("Die Working Copy Datei\n%1\nist unvollständig oder beschädigt, "
                                "zum Beispiel nach einem Absturz oder Stromausfall. Sie wird nicht "
                                "übernommen und bleibt als\n%2\nerhalten.\nDas Dokument wird mit "
                                "seinem zuletzt gespeicherten Stand geöffnet.")))
            return Taking::NotMade;
    }
    return Taking::NotMade;
}
} // namespace

KVXError KVXDocument::notPlainWorkingCopy(const QString &workingCopy)
{
    return KVXError::critical(tr("Dateifehler"),
                              tr("Die Working Copy Datei\n%1\nist keine gewöhnliche Datei des "
                                 "angemeldeten Benutzers (zum Beispiel eine Verknüpfung).\nDas "
                                 "Dokument wird nicht geöffnet; es wurde nichts verändert.")
                                  .arg(native(workingCopy)));
}

namespace {
// Whether another open file description holds the lock of the file; a lock
// of our own on a second descriptor still meets the holder's.
bool lockHeld(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
} // namespace

bool KVXDocument::isOpenAnywhere(const QString &path)
{
    return lockHeld(workingCopyPath(path), O_RDONLY | O_NOFOLLOW)
        || lockHeld(documentFilePath(path), O_RDONLY);
}

bool KVXDocument::lockDocumentFile(const QString &documentPath)
{
    unlockDocumentFile();
    const int fd = ::open(QFile::encodeName(documentPath).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_documentLock = fd;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    // A file system without such locks: the working copy's lock alone.
    ::close(fd);
    return !held;
}

void KVXDocument::unlockDocumentFile()
{
    if (m_documentLock >= 0)
        ::close(m_documentLock);
    m_documentLock = -1;
}

void KVXDocument::documentFileSaved()
{
    // The file the save replaced is a backup now, or gone.
    lockDocumentFile(documentFilePath(m_filepath));
    KVXSavedFingerprint::record(documentFilePath(m_filepath));
}

bool KVXDocument::isWholeDatabaseFile(const QString &path)
{
    // Without blocking, so a FIFO under the name cannot hang the check.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
        && workingCopyIsWhole(path, fd);
    ::close(fd);
    return whole;
}

bool KVXDocument::discardLeftWorkingCopy(const QString &documentPath)
{
    const QString workingCopy = workingCopyPath(documentPath);
    const QByteArray name = QFile::encodeName(workingCopy);
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        if (!nameTaken(workingCopy))
            return true;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            // A link, or nothing this user can open: no program holds it as
            // a working copy, and only the name goes, where it is not
            // another account's work.
            struct stat entry;
            if (::lstat(name.constData(), &entry) == 0
                && !KVXFileOwnership::mayDiscardLeftWorkingCopy(entry))
                return false;
            if (::unlink(name.constData()) != 0 && errno != ENOENT)
                return false;
            removeSideFiles(workingCopy);
            return true;
        }
        // Held for the unlink, so no program takes the copy up meanwhile;
        // whoever holds it already has the document open.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat byName;
        struct stat byHandle;
        const bool same = ::lstat(name.constData(), &byName) == 0 && ::fstat(fd, &byHandle) == 0
            && byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino;
        if (same && !KVXFileOwnership::mayDiscardLeftWorkingCopy(byHandle)) {
            ::close(fd);
            return false;
        }
        const bool removed = same && ::unlink(name.constData()) == 0;
        // The journal goes with its working copy: left alone, the next open
        // would play it into the new copy of the document. Removed after the
        // copy, so that a crash in between leaves a journal without a copy,
        // which an open removes, never a copy without its journal.
        if (removed)
            removeSideFiles(workingCopy);
        ::close(fd);
        if (removed)
            return true;
        if (same)
            return false;
    }
    return !nameTaken(workingCopy);
}

// The working copy is locked (flock, apart from SQLite's own locks) for as
// long as this object holds the document, saves included, so a second
// program never takes up a working copy that is in use, and only the owner
// of the lock ever deletes it. A name that is not a plain file of the user
// (a symbolic link planted in a shared folder, say) is never opened through.
KVXDocument::WorkingCopyState KVXDocument::takeWorkingCopy(const QString &documentPath,
                                                           const QString &workingCopy,
                                                           bool *created, KVXError *refused)
{
    *created = false;
    if (m_workingCopyLock >= 0) {
        // Still held after a save that could not reopen the document.
        if (nameIsFile(workingCopy, m_workingCopyLock))
            return WorkingCopyTaken;
        releaseWorkingCopy(false);
    }
    if (!documentPath.isEmpty()) {
        int fd = -1;
        QString why;
        switch (takeDocumentWorkingCopy(documentPath, workingCopy, user(), &fd, created, &why)) {
        case Taking::Taken:
            m_workingCopyLock = fd;
            m_lockedWorkingCopyPath = workingCopy;
            return WorkingCopyTaken;
        case Taking::InUse:
            return WorkingCopyInUse;
        case Taking::NotPlain:
            return WorkingCopyNotPlain;
        case Taking::Refused:
            if (refused)
                *refused = KVXError::critical(tr("Dateifehler"), why);
            return WorkingCopyRefused;
        case Taking::Cancelled:
            if (refused)
                *refused = KVXError::cancelled();
            return WorkingCopyRefused;
        case Taking::NotMade:
            break;
        }
        return WorkingCopyNotMade;
    }
    const QByteArray name = QFile::encodeName(workingCopy);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Another program took the new file up in the instant before the lock.
            ::close(fd);
            return WorkingCopyInUse;
        }
        *created = true;
        m_workingCopyLock = fd;
        m_lockedWorkingCopyPath = workingCopy;
        return WorkingCopyTaken;
    }
    if (errno != EEXIST)
        return errno == ELOOP ? WorkingCopyNotPlain : WorkingCopyNotMade;
    fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return WorkingCopyNotPlain;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !KVXFileOwnership::mayTakeUpWorkingCopy(info)) {
        ::close(fd);
        return WorkingCopyNotPlain;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return WorkingCopyInUse;
    }
    // A copy of a read-only document inherits its rights; the copy must be writable.
    if ((info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        ::fchmod(fd, info.st_mode | S_IRUSR | S_IWUSR);
    m_workingCopyLock = fd;
    m_lockedWorkingCopyPath = workingCopy;
    return WorkingCopyTaken;
}

void KVXDocument::releaseWorkingCopy(bool remove)
{
    if (m_workingCopyLock < 0)
        return;
    // Only the file this object locked goes, never what now has its name.
    if (remove && nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock))
        ::unlink(QFile::encodeName(m_lockedWorkingCopyPath).constData());
    ::close(m_workingCopyLock);
    m_workingCopyLock = -1;
    m_lockedWorkingCopyPath.clear();
}

// Deletes the working copy this object locked and checks that very file, not
// its name: another program may already have made a new working copy under
// the name the moment this one was gone. False when the file still exists.
bool KVXDocument::removeLockedWorkingCopy()
{
    if (m_workingCopyLock < 0)
        return !nameTaken(m_workingCopyPath);
    if (nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock))
        ::unlink(QFile::encodeName(m_lockedWorkingCopyPath).constData());
    struct stat info;
    const bool gone = ::fstat(m_workingCopyLock, &info) == 0 && info.st_nlink == 0;
    // What the closed connection left under the copy's name (a zeroed
    // journal) goes with it: a new copy under that name must not find it.
    if (gone)
        removeSideFiles(m_lockedWorkingCopyPath);
    releaseWorkingCopy(false);
    return gone;
}

// Keeps the lock on the working copy after it moved. A move across file
// systems is a copy: the lock is then taken on the new file.
bool KVXDocument::followWorkingCopy(const QString &path)
{
    if (nameIsFile(path, m_workingCopyLock)) {
        m_lockedWorkingCopyPath = path;
        return true;
    }
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !KVXFileOwnership::mayTakeUpWorkingCopy(info)
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    if (m_workingCopyLock >= 0)
        ::close(m_workingCopyLock);
    m_workingCopyLock = fd;
    m_lockedWorkingCopyPath = path;
    return true;
}

// Gives the name of the working copy back to the file this object holds,
// before a save writes from it or reopens it by name. A sync client or
// another PC on a shared folder may have removed the name, or put another
// file under it, during the session: the work is in the held file, never in
// what has the name now. A file found there is kept under a free name
// (*found); the held file is copied under the working copy's name again
// and becomes the locked copy. False when the name cannot be given back.
namespace KVXDocumentPrivate {
bool reclaimWorkingCopyName(int *lockFd, const QString &workingCopy, QString *found)
{
    found->clear();
    if (*lockFd < 0 || nameIsFile(workingCopy, *lockFd))
        return true;
    for (int round = 0; round < 4; ++round) {
        if (nameTaken(workingCopy)) {
            const QString aside = setAsideName(workingCopy, QStringLiteral(".found"));
            if (!moveAside(workingCopy, aside)) {
                if (!nameTaken(workingCopy))
                    continue;
                return false;
            }
            moveSideFiles(workingCopy, aside);
            *found = aside;
        }
        int fd = -1;
        const Placed placed = placeCopy(*lockFd, keptDocumentState(*lockFd), workingCopy, &fd);
        if (placed == Placed::Failed)
            return false;
        if (placed == Placed::Done) {
            clearSideFiles(workingCopy, true);
            ::close(*lockFd);
            *lockFd = fd;
            return true;
        }
    }
    return false;
}
} // namespace KVXDocumentPrivate

namespace KVXDocumentPrivate {
void removeStaleWorkingCopyParts(const QString &documentPath)
{
    const QFileInfo document(workingCopyPath(documentPath));
    const QDir folder = document.absoluteDir();
    const QString prefix = document.fileName() + QLatin1String(PartMark);
    const QRegularExpression pattern(
        QStringLiteral("^(%1[0-9a-f]{16}\\.part)(-journal|-wal|-shm|)$|^(%1[0-9a-f]{16})\\.placed$")
            .arg(QRegularExpression::escape(prefix)));
    const QStringList names
        = folder.entryList({ prefix + QLatin1Char('*') },
                           QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // The copies first: a side file, or the note of a placing, goes only
    // once its copy is gone.
    QList<QPair<QString, QString>> besideCopies;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        if (!match.captured(3).isEmpty()) {
            besideCopies.append({ name, match.captured(3) + QLatin1String(".part") });
            continue;
        }
        if (!match.captured(2).isEmpty()) {
            besideCopies.append({ name, match.captured(1) });
            continue;
        }
        // A copy still being made is locked by the program making it.
        KVXFileCopy::removeUnheldLeftover(QFile::encodeName(folder.absoluteFilePath(name)));
    }
    for (const auto &besideCopy : qAsConst(besideCopies)) {
        if (!nameTaken(folder.absoluteFilePath(besideCopy.second)))
            KVXFileOwnership::removeNameIf(
                QFile::encodeName(folder.absoluteFilePath(besideCopy.first)),
                KVXFileOwnership::mayRemoveOwnName);
    }
}
} // namespace KVXDocumentPrivate

bool KVXDocument::connectionIsOnLockedFile() const
{
    return nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock);
}

// A working copy found at open was left by a run that ended without closing
// the document (a crash, a kill, a logout). It is taken up, and what it
// holds beyond the document file is unsaved work, which the save question
// asks about. Where the document file changed after the working copy was
// made from it or saved to it (a colleague's newer copy, a sync client),
// neither may silently replace the other: the user chooses which to open,
// and the other stays beside the document under a name that says what it
// holds.
namespace KVXDocumentPrivate {
LeftWork takeUpLeftWork(const QString &path, const QString &workingCopy, int lockFd,
                        KVXMessage::User &user, KVXError *stopped)
{
    struct stat document;
    struct stat copy;
    if (::stat(QFile::encodeName(path).constData(), &document) != 0 || ::fstat(lockFd, &copy) != 0)
        return LeftWork::Unsaved;
    if (KVXFileCopy::sameContents(lockFd, path))
        return LeftWork::Nothing;
    const QByteArray kept = keptDocumentState(lockFd);
    // Without a kept state (a file system without extended attributes, or
    // a working copy of an older build) nothing tells which of the two is
    // newer: modification times do not, as the working copy is younger
    // whenever the user went on working after a colleague saved. Any
    // difference is then a change, and the user chooses.
    if (!kept.isEmpty() && kept == documentState(document))
        return LeftWork::Unsaved;

    const QString fileAside = documentAsideName(
        path, KVXDocument::tr("Dateistand %1").arg(fileTimeText(document.st_mtim)));
    const QString copyAside = documentAsideName(
        path, KVXDocument::tr("nicht gespeicherte Arbeit %1").arg(fileTimeText(copy.st_mtim)));
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = KVXDocument::tr("Datei-Warnung");
    const QString why = kept.isEmpty()
        ? KVXDocument::tr("Sie unterscheidet sich von der Dokumentdatei. Hier ist nicht "
                          "vermerkt, von welchem Stand der Dokumentdatei sie angelegt wurde "
                          "(der Ordner bewahrt diese Angabe nicht auf, zum Beispiel auf einem "
                          "USB-Stick oder einer Netzwerkfreigabe, oder eine ältere "
                          "Programmversion hat sie angelegt): die Dokumentdatei kann seither "
                          "geändert worden sein (zum Beispiel von einem anderen PC oder einem "
                          "Synchronisationsprogramm).")
        : KVXDocument::tr("Die Dokumentdatei wurde geändert, nachdem diese Working Copy von "
                          "ihr angelegt wurde (zum Beispiel von einem anderen PC oder einem "
                          "Synchronisationsprogramm).");
    request.text
        = KVXDocument::tr(
              "Neben dem Dokument\n%1\nliegt die Working Copy eines Programmlaufs, der nicht "
              "ordnungsgemäß beendet wurde; sie enthält nicht gespeicherte Arbeit. %4\n\n"
              "Welchen Stand möchten Sie öffnen? Der andere bleibt neben dem Dokument "
              "erhalten:\n- Working Copy öffnen: die Dokumentdatei bleibt als\n%2\n"
              "- Dokumentdatei öffnen: die Working Copy bleibt als\n%3")
              .arg(native(path), native(fileAside), native(copyAside), why);
    request.textFormat = Qt::PlainText;
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Working Copy öffnen"));
    request.buttonTexts.insert(QMessageBox::No, KVXDocument::tr("Dokumentdatei öffnen"));
    const QMessageBox::StandardButton answer = user.ask(request);
    if (answer == QMessageBox::Yes) {
        const KVXFileCopy::Outcome copied = KVXFileCopy::copyNew(path, fileAside);
        if (!copied.ok) {
            *stopped = KVXError::critical(
                KVXDocument::tr("Dateifehler"),
                KVXDocument::tr("Die Dokumentdatei konnte nicht als\n%1\nerhalten werden "
                                "(%2). Es wurde nichts verändert.")
                    .arg(native(fileAside), copied.errorText));
            return LeftWork::Stop;
        }
        // The working copy continues from the document file as it is now.
        keepDocumentState(lockFd, document);
        return LeftWork::Unsaved;
    }
    if (answer != QMessageBox::No) {
        *stopped = KVXError::cancelled();
        return LeftWork::Stop;
    }
    if (!nameIsFile(workingCopy, lockFd) || !moveAside(workingCopy, copyAside)) {
        *stopped = KVXError::critical(
            KVXDocument::tr("Dateifehler"),
            KVXDocument::tr("Die Working Copy Datei\n%1\nkonnte nicht in\n%2\numbenannt "
                            "werden. Es wurde nichts verändert.")
                .arg(native(workingCopy), native(copyAside)));
        return LeftWork::Stop;
    }
    moveSideFiles(workingCopy, copyAside);
    ::fremovexattr(lockFd, DocumentStateAttribute);
    return LeftWork::SetAside;
}
} // namespace KVXDocumentPrivate

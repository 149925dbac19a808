#include "document/kvxworkingcopyfiles.h"

#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxmessage.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "document/kvxsideconnection.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXWorkingCopyFiles {

// True when anything at all has that name, a dangling symbolic link included.
bool nameTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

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

// The state of the document file is kept on the working copy itself, not in
// the database, so that no saved document carries it.
void keepDocumentState(int workingCopyFd, const struct stat &document)
{
    const QByteArray state = documentState(document);
    ::fsetxattr(workingCopyFd, DocumentStateAttribute, state.constData(), size_t(state.size()), 0);
}

namespace {

// A temporary name is the working copy's name, the mark, a random number
// in hexadecimal digits and the suffix.
const int PartRandomDigits = 16;
const char PartSuffix[] = ".part";

QByteArray partName(const QByteArray &workingCopy)
{
    const quint64 random = QRandomGenerator::global()->generate64();
    return workingCopy + PartMark
        + QByteArray::number(random, 16).rightJustified(PartRandomDigits, '0') + PartSuffix;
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
    return temp.left(temp.size() - int(std::strlen(PartSuffix))) + PlacedNoteSuffix;
}

QByteArray placedNote(const struct stat &copy)
{
    return KVXFileState(copy).text(KVXFileState::Device | KVXFileState::Inode | KVXFileState::Size
                                   | KVXFileState::Modified);
}

QString escaped(const char *suffix)
{
    return QRegularExpression::escape(QLatin1String(suffix));
}

// What lies in the folder of a working copy under the mark of its temporary
// names, and the pattern of such a name up to its suffix.
struct PartNames
{
    QDir folder;
    QStringList names;
    QString stem;
};

PartNames partNamesBeside(const QString &workingCopy)
{
    const QFileInfo info(workingCopy);
    const QString prefix = info.fileName() + QLatin1String(PartMark);
    PartNames parts;
    parts.folder = info.absoluteDir();
    parts.names
        = parts.folder.entryList({ prefix + QLatin1Char('*') },
                                 QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    parts.stem
        = QRegularExpression::escape(prefix) + QStringLiteral("[0-9a-f]{%1}").arg(PartRandomDigits);
    return parts;
}

// Gives the open, complete copy fd the name workingCopy, never replacing
// what has the name already. A copy under a temporary name gets a second
// name, so that the temporary one marks it as a copy being placed until this
// open is done with it; without hard links, a note beside it marks it.
Placed nameCopy(int fd, const QByteArray &temp, const QByteArray &workingCopy)
{
    bool named = false;
    if (temp.isEmpty()) {
        named = KVXFilePlacing::nameUnnamed(fd, workingCopy);
    } else {
        named = KVXFilePlacing::secondName(temp, workingCopy);
        if (!named && errno != EEXIST) {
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
            named = KVXFilePlacing::renameIfFree(temp, workingCopy);
        }
    }
    if (named)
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
    return KVXFileState::ofName(path).text(KVXFileState::Inode | KVXFileState::Size
                                           | KVXFileState::Modified | KVXFileState::Changed);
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

// A new file under a free temporary name beside the working copy (*temp).
int openPartFile(const QByteArray &name, QByteArray *temp)
{
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        *temp = partName(name);
        fd = ::open(temp->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// The question askFirst, where there is one, once the new file fd is
// locked; a cancel takes the new file back.
bool cancelledAtQuestion(int fd, const QByteArray &temp, bool locked,
                         const std::function<bool()> &askFirst)
{
    if (!(locked && askFirst && !askFirst()))
        return false;
    if (!temp.isEmpty())
        ::unlink(temp.constData());
    ::close(fd);
    return true;
}

// What a working copy is copied from: the document file open as in, and the
// suffixes of the logs beside documentPath that come along.
struct CopySource
{
    int in;
    const QString &documentPath;
    const QStringList &logs;
};

QByteArrayList logStates(const CopySource &source)
{
    QByteArrayList states;
    for (const QString &suffix : source.logs)
        states << fileState(source.documentPath + suffix);
    return states;
}

// Copies the document file into fd and its logs beside temp; *before is the
// document file as it was.
bool copySource(const CopySource &source, int fd, const QByteArray &temp, struct stat *before)
{
    bool copied = ::fstat(source.in, before) == 0 && ::lseek(source.in, 0, SEEK_SET) == 0
        && KVXFileCopy::copyContents(source.in, fd);
    for (const QString &suffix : source.logs)
        copied = copied
            && copySideFile(source.documentPath + suffix, temp + QFile::encodeName(suffix));
    return copied;
}

// Whether the copy made with logs holds the document as SQLite reads it:
// nobody wrote the document or its logs meanwhile, and SQLite played the
// logs into the copy. Where not, *why says why for the user.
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

// Fills the new file fd (locked where locked) with the copy and, once it is
// complete and sound, gives it the working copy's name, with what it keeps
// of its document file.
Placed fillAndNameCopy(const CopySource &source, int fd, const QByteArray &temp, bool locked,
                       const QByteArray &name, const QByteArray &documentState, QString *why)
{
    // The document and its logs, as they were before the copy; a program
    // that writes them meanwhile makes the copy worthless.
    const QByteArrayList logsBefore = logStates(source);
    struct stat sourceBefore;
    if (!locked || !copySource(source, fd, temp, &sourceBefore))
        return Placed::Failed;
    if (!source.logs.isEmpty() && !logsPlayedIntoCopy(source, logsBefore, sourceBefore, temp, why))
        return Placed::Refused;
    if (!documentState.isEmpty())
        ::fsetxattr(fd, DocumentStateAttribute, documentState.constData(),
                    size_t(documentState.size()), 0);
    return nameCopy(fd, temp, name);
}

// The temporary name goes once the copy has its own or is given up, with
// the note of its placing and what SQLite left beside it.
void removePartNames(const QByteArray &temp)
{
    if (temp.isEmpty())
        return;
    ::unlink(temp.constData());
    ::unlink(placedNoteName(temp).constData());
    removeSideFiles(QFile::decodeName(temp));
}
} // namespace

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
    const CopySource source { in, documentPath, logs };
    Placed placed = Placed::Failed;
    int createError = 0;
    // First a file without a name; where the file system has none such, or
    // it cannot be given a name (no /proc, say), a temporary name. The logs
    // are found by SQLite only under the copy's name: a temporary one.
    for (const bool unnamed : { true, false }) {
        if (unnamed && !logs.isEmpty())
            continue;
        QByteArray temp;
        const int fd = unnamed ? KVXFilePlacing::openUnnamed(folder, S_IRUSR | S_IWUSR)
                               : openPartFile(name, &temp);
        if (fd < 0) {
            createError = errno;
            continue;
        }
        // A new file: no other program can hold its lock yet. Locked before
        // the question, so that no sweep takes it meanwhile.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (cancelledAtQuestion(fd, temp, locked, askFirst)) {
            placed = Placed::Cancelled;
            break;
        }
        placed = fillAndNameCopy(source, fd, temp, locked, name, documentState, why);
        removePartNames(temp);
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

// Gives the name of the working copy back to the file this object holds,
// before a save writes from it or reopens it by name. A sync client or
// another PC on a shared folder may have removed the name, or put another
// file under it, during the session: the work is in the held file, never in
// what has the name now. A file found there is kept under a free name
// (*found); the held file is copied under the working copy's name again
// and becomes the locked copy. False when the name cannot be given back.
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

// Whether a working copy found at open holds a whole SQLite database: a
// copy cut short, or one whose blocks a power cut lost before they reached
// the disk, must not be taken up in place of the intact document. The header
// and the size are checked first; then the check of its pages
// (pageCheckFindings, which computes nothing a schema of another tool
// planted: the open removes that only after this). A journal beside the copy means
// a commit was cut short: SQLite rolls it back, and only its check counts.
bool workingCopyIsWhole(const QString &path, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    const QFileInfo journal(path + JournalSuffix);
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
    return check.isOpen()
        && KVXDocumentPrivate::pageCheckFindings(check.database(),
                                                 KVXDocumentPrivate::PageCheck::Pages,
                                                 [](const QString &table) { return table; })
               .isEmpty();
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

namespace {
// Whether what has the name is one that SQLite, or the program, may have
// made and may write.
bool isOwnSingleFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && KVXFileOwnership::mayRemove(info);
}
} // namespace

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

namespace {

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
    const PartNames parts = partNamesBeside(workingCopy);
    const QRegularExpression pattern(
        QStringLiteral("^%1(%2|%3)$")
            .arg(parts.stem, escaped(PartSuffix), escaped(PlacedNoteSuffix)));
    for (const QString &found : parts.names) {
        const QRegularExpressionMatch match = pattern.match(found);
        if (!match.hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(parts.folder.absoluteFilePath(found));
        struct stat twin;
        if (::lstat(path.constData(), &twin) != 0 || !KVXFileOwnership::mayRemoveOwnName(twin))
            continue;
        if (match.captured(1) == QLatin1String(PartSuffix)) {
            if (copy.st_nlink == 2 && KVXFileState(twin).isSameFileAs(KVXFileState(copy))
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
} // namespace

void removeStaleWorkingCopyParts(const QString &documentPath)
{
    const PartNames parts = partNamesBeside(workingCopyPath(documentPath));
    QStringList sideFiles;
    for (const QLatin1String &suffix : SideFileSuffixes)
        sideFiles << QRegularExpression::escape(suffix);
    const QRegularExpression pattern(QStringLiteral("^(%1%2)(%3|)$|^(%1)%4$")
                                         .arg(parts.stem, escaped(PartSuffix),
                                              sideFiles.join(QLatin1Char('|')),
                                              escaped(PlacedNoteSuffix)));
    const QDir &folder = parts.folder;
    // The copies first: a side file, or the note of a placing, goes only
    // once its copy is gone.
    QList<QPair<QString, QString>> besideCopies;
    for (const QString &name : parts.names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        if (!match.captured(3).isEmpty()) {
            besideCopies.append({ name, match.captured(3) + QLatin1String(PartSuffix) });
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

namespace {
// Where a step of taking up the working copy leaves the round: with the
// answer, in the next round (another program made or removed the working
// copy in between), or at the next step.
enum class Then { Answer, NextRound, NextStep };

struct Step
{
    Then then;
    Taking answer = Taking::NotMade;
    bool goesOn() const { return then == Then::NextStep; }
};

const Step NextRound { Then::NextRound };
const Step NextStep { Then::NextStep };

Step answer(Taking taking)
{
    return { Then::Answer, taking };
}

// What has the working copy's name, open as fd.
struct FoundCopy
{
    int fd = -1;
    struct stat info
    {
    };
};

// A new copy of the document under the working copy's free name; the next
// step where another program took the name in between.
Step placeNewWorkingCopy(const QString &documentPath, const QString &workingCopy,
                         KVXMessage::User &user, int *lockedFd, bool *created, QString *why)
{
    int fd = -1;
    const Placed placed = placeWorkingCopy(documentPath, workingCopy, &fd, why, user);
    if (placed == Placed::Refused)
        return answer(Taking::Refused);
    if (placed == Placed::Cancelled)
        return answer(Taking::Cancelled);
    if (placed == Placed::Failed)
        return answer(Taking::NotMade);
    if (placed == Placed::Done) {
        if (!clearSideFiles(workingCopy, true)) {
            if (nameIsFile(workingCopy, fd))
                ::unlink(QFile::encodeName(workingCopy).constData());
            ::close(fd);
            return answer(Taking::NotMade);
        }
        *created = true;
        *lockedFd = fd;
        return answer(Taking::Taken);
    }
    return NextStep;
}

// Opens what has the working copy's name, without following a link, where
// it is a file this user may take up.
Step openFoundCopy(const QString &workingCopy, FoundCopy *found)
{
    const QByteArray name = QFile::encodeName(workingCopy);
    found->fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (found->fd < 0) {
        if (errno == ENOENT)
            return NextRound;
        return answer(errno == ELOOP ? Taking::NotPlain : Taking::NotMade);
    }
    if (::fstat(found->fd, &found->info) != 0
        || !KVXFileOwnership::mayTakeUpWorkingCopy(found->info)) {
        ::close(found->fd);
        return answer(Taking::NotPlain);
    }
    return NextStep;
}

// Locks the working copy found, so that no other program takes it up
// meanwhile; one that an open killed while placing it goes, for a new copy.
Step lockFoundCopy(const QString &documentPath, const QString &workingCopy, const FoundCopy &found)
{
    // The document file itself under the working copy's name (a hard
    // link): its lock is the one this open holds on the document, and
    // the name is set aside below like any second name of a file.
    struct stat document;
    const bool isDocument = ::stat(QFile::encodeName(documentPath).constData(), &document) == 0
        && KVXFileState(document).isSameFileAs(KVXFileState(found.info));
    if (!isDocument && ::flock(found.fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(found.fd);
        return answer(Taking::InUse);
    }
    if (!isDocument && isHalfPlacedCopy(workingCopy, found.info)) {
        // What an open killed while placing it left: a copy of the
        // document (with the logs beside it played in) that holds no
        // work. It goes, and the document is copied anew.
        if (nameIsFile(workingCopy, found.fd))
            ::unlink(QFile::encodeName(workingCopy).constData());
        ::close(found.fd);
        return NextRound;
    }
    return NextStep;
}

// A second name of another file (another document, the document itself, a
// snapshot made with hard links): every write to the working copy would
// change that file too. Nothing is read or written through it; the name is
// kept aside with what it holds.
Step keepSecondNameAside(const QString &workingCopy, const FoundCopy &found, KVXMessage::User &user)
{
    if (KVXFileOwnership::hasOneName(found.info))
        return NextStep;
    if (!keepAside(
            workingCopy, found.fd, found.info.st_size, QStringLiteral(".linked"), user,
            KVXDocument::tr("Die Working Copy Datei\n%1\nist ein weiterer Name einer anderen "
                            "Datei (eine harte Verknüpfung, zum Beispiel aus einer Sicherung "
                            "des Ordners). Jede Änderung würde auch diese Datei ändern. Sie "
                            "wird nicht übernommen und bleibt als\n%2\nerhalten.\nDas "
                            "Dokument wird mit seinem zuletzt gespeicherten Stand geöffnet.")))
        return answer(Taking::NotPlain);
    return NextRound;
}

// Takes up the working copy found where it is whole; else it is kept aside
// (an empty one goes) and the next round copies the document anew.
Step takeUpWholeCopy(const QString &workingCopy, const FoundCopy &found, KVXMessage::User &user,
                     int *lockedFd)
{
    // A copy of a read-only document inherits its rights; the copy must be writable.
    if ((found.info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        ::fchmod(found.fd, found.info.st_mode | S_IRUSR | S_IWUSR);
    if (!clearSideFiles(workingCopy, false)) {
        ::close(found.fd);
        return answer(Taking::NotPlain);
    }
    if (found.info.st_size > 0 && workingCopyIsWhole(workingCopy, found.fd)) {
        *lockedFd = found.fd;
        return answer(Taking::Taken);
    }
    if (!keepAside(
            workingCopy, found.fd, found.info.st_size, QStringLiteral(".damaged"), user,
            KVXDocument::tr("Die Working Copy Datei\n%1\nist unvollständig oder beschädigt, "
                            "zum Beispiel nach einem Absturz oder Stromausfall. Sie wird nicht "
                            "übernommen und bleibt als\n%2\nerhalten.\nDas Dokument wird mit "
                            "seinem zuletzt gespeicherten Stand geöffnet.")))
        return answer(Taking::NotMade);
    return NextRound;
}
} // namespace

// On Taken, *lockedFd is the working copy, locked.
// On Refused, *why says why for the user.
Taking takeDocumentWorkingCopy(const QString &documentPath, const QString &workingCopy,
                               KVXMessage::User &user, int *lockedFd, bool *created, QString *why)
{
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        Step step = nameTaken(workingCopy)
            ? NextStep
            : placeNewWorkingCopy(documentPath, workingCopy, user, lockedFd, created, why);
        FoundCopy found;
        if (step.goesOn())
            step = openFoundCopy(workingCopy, &found);
        if (step.goesOn())
            step = lockFoundCopy(documentPath, workingCopy, found);
        if (step.goesOn())
            step = keepSecondNameAside(workingCopy, found, user);
        if (step.goesOn())
            step = takeUpWholeCopy(workingCopy, found, user, lockedFd);
        if (step.then == Then::Answer)
            return step.answer;
    }
    return Taking::NotMade;
}
} // namespace KVXWorkingCopyFiles

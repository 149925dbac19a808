#include "document/kvxdocument.h"
#include "document/kvxbackupwarning.h"

#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"
#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "core/scopedoverridecursor.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocumentstandins.h"
#include "document/kvxfilecopy.h"
#include "document/kvxreportsections.h"
#include "document/kvxscriptdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
const QString ConnectionName = QStringLiteral("WJTDOC");
const QString WorkingCopySuffix = QStringLiteral(".workingcopy");
constexpr QFileDevice::Permissions UserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QSqlDatabase s_database;
// Set by an open that took schema objects of another tool out of the working
// copy: the document then differs from its file until it is saved.
bool s_schemaCleaned = false;

QString tableWalkFindings(QSqlDatabase db, const std::function<QString(const QString &)> &damaged);
bool documentWalksClean(const QString &path);
const QStringList &essentialTables();
KVXDocument::TableMap tableColumnsOf(QSqlDatabase db);
bool sameFileState(const struct stat &a, const struct stat &b);

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The name of a save's new file beside its target. The mark in it is the
// program's own, so that the sweep after an interrupted save
// (removeStaleSaveFiles) never takes a file the user named "F.wj2.v2.new".
const char SaveFileMark[] = ".~kvxdesk-save-";
QByteArray saveFileName(const QByteArray &target)
{
    const quint64 random = QRandomGenerator::global()->generate64();
    return target + SaveFileMark + QByteArray::number(random, 16).rightJustified(16, '0') + ".new";
}

// True when anything at all has that name, a dangling symbolic link included.
bool nameTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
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

// True when the name leads (through links, as documents may) to a regular file.
bool isPlainFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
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

// True when SQLite reads the file through a write-ahead log: the header
// says so, or a log lies beside it, which SQLite plays in either way.
bool inWriteAheadMode(const QString &path)
{
    if (nameTaken(path + QStringLiteral("-wal")))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3")
        && (header.at(18) == 2 || header.at(19) == 2);
}

// The write-ahead log and its index beside a file that is about to be
// replaced: SQLite would lay the old log's pages over the new file.
void removeWriteAheadFiles(const QString &path)
{
    QStringList names { path };
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        names << info.canonicalFilePath();
    for (const QString &name : qAsConst(names))
        for (const char *suffix : { "-wal", "-shm" }) {
            const QByteArray beside = QFile::encodeName(name + QLatin1String(suffix));
            struct stat entry;
            if (::lstat(beside.constData(), &entry) == 0 && !S_ISDIR(entry.st_mode))
                ::unlink(beside.constData());
        }
}

enum class Placed { Done, NameTaken, Failed };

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
        if (result != 0 && errno != EEXIST && !nameTaken(QFile::decodeName(workingCopy)))
            result = ::rename(temp.constData(), workingCopy.constData());
    }
    if (result == 0)
        return Placed::Done;
    return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
}

// Copies the document to its working copy in a way that a crash, a kill or
// a power cut at any moment never leaves a partial copy under the working
// copy's name: the copy is written into a file without a name (or, where the
// file system has none such, under a temporary name) and linked in under the
// working copy's name only when complete. It is locked before that, so no
// other program takes it up in between. The copy is not synced: the document
// file beside it is intact, and SQLite's first commit syncs the copy with it.
// On Done, *lockedFd is the working copy, open for reading and writing.
Placed placeCopy(int in, const QByteArray &documentState, const QString &workingCopy,
                 int *lockedFd);

Placed placeWorkingCopy(const QString &documentPath, const QString &workingCopy, int *lockedFd)
{
    *lockedFd = -1;
    const int in
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return Placed::Failed;
    struct stat source;
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        return Placed::Failed;
    }
    const Placed placed = placeCopy(in, documentState(source), workingCopy, lockedFd);
    ::close(in);
    return placed;
}

// The copy of the open file in under the working copy's name, as above;
// documentState is what the copy keeps of its document file.
Placed placeCopy(int in, const QByteArray &documentState, const QString &workingCopy, int *lockedFd)
{
    *lockedFd = -1;
    const QByteArray name = QFile::encodeName(workingCopy);
    const QByteArray folder = QFile::encodeName(QFileInfo(workingCopy).absolutePath());
    Placed placed = Placed::Failed;
    // First a file without a name; where the file system has none such, or
    // it cannot be given a name (no /proc, say), a temporary name.
    for (const bool unnamed : { true, false }) {
        QByteArray temp;
        int fd = -1;
        if (unnamed) {
            fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        } else {
            for (int tries = 0; tries < 100 && fd < 0; ++tries) {
                temp = name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36)
                    + ".part";
                fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
        }
        if (fd < 0)
            continue;
        // A new file: no other program can hold its lock yet.
        placed = Placed::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lseek(in, 0, SEEK_SET) == 0
            && KVXFileCopy::copyContents(in, fd)) {
            if (!documentState.isEmpty())
                ::fsetxattr(fd, DocumentStateAttribute, documentState.constData(),
                            size_t(documentState.size()), 0);
            placed = nameCopy(fd, temp, name);
        }
        if (!temp.isEmpty())
            ::unlink(temp.constData());
        if (placed == Placed::Done) {
            *lockedFd = fd;
            break;
        }
        ::close(fd);
        if (placed == Placed::NameTaken)
            break;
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
    const QString connection = QStringLiteral("WJTDOC-check");
    bool whole = false;
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        check.setDatabaseName(path);
        if (check.open()) {
            QSqlQuery query(check);
            query.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
            whole = query.exec(QStringLiteral("PRAGMA quick_check(1)")) && query.next()
                && query.value(0).toString() == QLatin1String("ok");
        }
        check.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return whole;
}

// The files SQLite keeps beside a database under the database's name: a
// rollback journal, or the write-ahead log and its index. They belong to
// the one file of that name; SQLite plays a journal it finds there into
// whatever file has the name now, and writes through a hard link there.
const QLatin1String SideFileSuffixes[]
    = { QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm") };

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

// Whether what has the name is a plain file of this user with no other
// name: one that SQLite, or the program, may have made and may write.
bool isOwnSingleFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

bool renameNoReplace(const QString &from, const QString &to);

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

// Removes the names of a database's side files; a link goes as a link and
// never touches what it leads to.
void removeSideFiles(const QString &database)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        const QByteArray name = QFile::encodeName(database + suffix);
        struct stat info;
        if (::lstat(name.constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            ::unlink(name.constData());
    }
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

// A new file written beside its target and renamed over it on commit, so
// the target is at every moment either the old or the new file. Unlike
// QSaveFile it replaces a target that is itself read-only, as removing it
// first would (the folder decides, not the file), and the new file gets the
// old one's rights with the owner's write right, or the default rights.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &target)
    {
        const QFileInfo info(target);
        // A document reached through a link is replaced where it lies.
        m_target = info.isSymLink() && info.exists() ? info.canonicalFilePath()
                                                     : info.absoluteFilePath();
    }
    ~ReplacingFile() { cancel(); }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool open()
    {
        const QByteArray target = QFile::encodeName(m_target);
        struct stat old;
        const bool exists = ::stat(target.constData(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode))
            return false;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temp = saveFileName(target);
            m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            return false;
        if (exists)
            ::fchmod(m_fd, (old.st_mode & 07777) | S_IRUSR | S_IWUSR);
        return m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    bool write(const QByteArray &data) { return m_file.write(data) == data.size(); }
    bool sync() { return m_fd >= 0 && m_file.flush() && ::fsync(m_fd) == 0; }
    bool commit()
    {
        if (m_fd < 0 || !m_file.flush() || ::fsync(m_fd) != 0)
            return false;
        m_file.close();
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0
            || ::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0) {
            ::unlink(m_temp.constData());
            m_temp.clear();
            return false;
        }
        m_temp.clear();
        return true;
    }
    void cancel()
    {
        if (m_fd >= 0) {
            m_file.close();
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
    }

private:
    QString m_target;
    QByteArray m_temp;
    QFile m_file;
    int m_fd = -1;
};

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString settingsCopyName(const QString &base, int generation)
{
    const QString stem = generation < 10 ? QStringLiteral("%1.0%2").arg(base).arg(generation)
                                         : QStringLiteral("%1.%2").arg(base).arg(generation);
    return stem + QStringLiteral(".sxf");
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
enum class Taking { Taken, NotMade, InUse, NotPlain };

// A working copy that is not taken up, locked as fd: kept with its side
// files under a free name with the tag, and the user told why (text with
// %1 the working copy, %2 where it stays). An empty one holds no work and
// goes. Only the file locked here is moved, never what took its name
// meanwhile. Closes fd; false only when the name could not be moved.
bool keepAside(const QString &workingCopy, int fd, off_t size, const QString &tag,
               QWidget *messageParent, const QString &text)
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
    const ScopedOverrideCursor message(Qt::ArrowCursor);
    KVXDocument::showMessage(messageParent,
                             KvxError::warning(KVXDocument::tr("Datei-Warnung"),
                                               text.arg(native(workingCopy), native(aside))));
    return true;
}

// On Taken, *lockedFd is the working copy, locked.
Taking takeDocumentWorkingCopy(const QString &documentPath, const QString &workingCopy,
                               QWidget *messageParent, int *lockedFd, bool *created)
{
    const QByteArray name = QFile::encodeName(workingCopy);
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        if (!nameTaken(workingCopy)) {
            int fd = -1;
            const Placed placed = placeWorkingCopy(documentPath, workingCopy, &fd);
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
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            ::close(fd);
            return Taking::NotPlain;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return Taking::InUse;
        }
        if (info.st_nlink > 1) {
            // A second name of another file (another document, the document
            // itself, a snapshot made with hard links): every write to the
            // working copy would change that file too. Nothing is read or
            // written through it; the name is kept aside with what it holds.
            if (!keepAside(workingCopy, fd, info.st_size, QStringLiteral(".linked"), messageParent,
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
                workingCopy, fd, info.st_size, QStringLiteral(".damaged"), messageParent,
                KVXDocument::tr("Die Working Copy Datei\n%1\nist unvollständig oder beschädigt, "
                                "zum Beispiel nach einem Absturz oder Stromausfall. Sie wird nicht "
                                "übernommen und bleibt als\n%2\nerhalten.\nDas Dokument wird mit "
                                "seinem zuletzt gespeicherten Stand geöffnet.")))
            return Taking::NotMade;
    }
    return Taking::NotMade;
}
} // namespace

KVXDocument::KVXDocument(QObject *parent)
    : QObject(parent)
    , m_entryModels(KVXReportSections::count())
{
}

KVXDocument::~KVXDocument()
{
    // A document never closed keeps its working copy, as after a crash.
    releaseWorkingCopy(false);
    for (const QString &file : qAsConst(m_handedOutTempFiles))
        QFile::remove(file);
}

QSqlDatabase *KVXDocument::database()
{
    return &s_database;
}

bool KVXDocument::passes(SaveStep step) const
{
    const auto &fault = kvxHooks().saveStepFault;
    return !fault || fault(step);
}

QWidget *KVXDocument::messageParent() const
{
    return qobject_cast<QWidget *>(parent());
}

// ---------------------------------------------------------------------------
// Connection

bool KVXDocument::openConnection(const QString &databasePath)
{
    s_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    s_database.setDatabaseName(databasePath);
    if (!s_database.open())
        return false;
    QSqlQuery pragma(s_database);
    pragma.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // A document is outside input: its schema must not run SQL functions of
    // its own choosing.
    pragma.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    // A working copy of a document another program left in write-ahead
    // mode: saved as it is, the document would stay in that mode.
    pragma.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    return true;
}

void KVXDocument::dropConnection(bool commit)
{
    if (s_database.isOpen()) {
        if (commit)
            s_database.commit();
        s_database.close();
    }
    s_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}

// Takes down what a failed new or open built, so the next attempt starts clean.
void KVXDocument::abandonOpen(bool removeWorkingCopy)
{
    if (m_transactionDepth > 0 && s_database.isOpen()) {
        QSqlQuery rollback(s_database);
        rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
    }
    m_transactionDepth = 0;
    releaseModels();
    dropConnection(false);
    releaseWorkingCopy(removeWorkingCopy);
}

void KVXDocument::notPlainWorkingCopy(const QString &workingCopy)
{
    KVXDocument::showMessage(
        messageParent(),
        KvxError::critical(tr("Dateifehler"),
                           tr("Die Working Copy Datei\n%1\nist keine gewöhnliche Datei des "
                              "angemeldeten Benutzers (zum Beispiel eine Verknüpfung).\nDas "
                              "Dokument wird nicht geöffnet; es wurde nichts verändert.")
                               .arg(native(workingCopy))));
}

void KVXDocument::makeImageFolder()
{
    const QString folder = tempFileName();
    QFile::remove(folder);
    QDir().mkpath(folder);
    m_imageFolder = folder;
}

bool KVXDocument::isOpenAnywhere(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path + WorkingCopySuffix).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A lock of our own on a second descriptor still meets the holder's.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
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
    const QString workingCopy = documentPath + WorkingCopySuffix;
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
            // a working copy, and only the name goes.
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
KVXDocument::WorkingCopyState
KVXDocument::takeWorkingCopy(const QString &documentPath, const QString &workingCopy, bool *created)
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
        switch (takeDocumentWorkingCopy(documentPath, workingCopy, messageParent(), &fd, created)) {
        case Taking::Taken:
            m_workingCopyLock = fd;
            m_lockedWorkingCopyPath = workingCopy;
            return WorkingCopyTaken;
        case Taking::InUse:
            return WorkingCopyInUse;
        case Taking::NotPlain:
            return WorkingCopyNotPlain;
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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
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
namespace {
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
} // namespace

bool KVXDocument::connectionIsOnLockedFile() const
{
    return nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock);
}

// ---------------------------------------------------------------------------
// New document

// The tables of a new document, from the schema resource, statement by
// statement; false at the first statement that fails.
bool KVXDocument::createSchema(QSqlDatabase db)
{
    QFile script(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    const QStringList statements = QString::fromUtf8(script.readAll()).split(QLatin1Char(';'));
    for (const QString &part : statements) {
        const QString statement = part.trimmed();
        if (statement.isEmpty())
            continue;
        QSqlQuery query(db);
        if (!query.exec(statement))
            return false;
    }
    return true;
}

bool KVXDocument::newDocument()
{
    if (m_valid)
        return false;
    m_upgraded = false;

    const QString workingCopy = tempFileName();
    // Created here, user-only, so SQLite never makes it with wider rights;
    // locked, as it moves beside the document at the first save.
    bool madeWorkingCopy = false;
    if (takeWorkingCopy(QString(), workingCopy, &madeWorkingCopy) != WorkingCopyTaken) {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Die Working Copy Datei konnte nicht erstellt werden.")));
        return false;
    }
    if (!openConnection(workingCopy)) {
        const QString error = s_database.lastError().text();
        abandonOpen(true);
        KVXDocument::showMessage(messageParent(), KvxError::critical(tr("Datenbankfehler"), error));
        return false;
    }

    auto failInitialisation = [this]() {
        abandonOpen(true);
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("interner Fehler"),
                               tr("Datenbank-Initialisierung fehlgeschlagen.")));
        return false;
    };

    KVXTransactionGuard guard(this);
    if (!createSchema(s_database))
        return failInitialisation();
    ensureReportIndexes();

    ensureDocumentModels();
    m_fileVersion = QStringLiteral("0.2");
    m_modelMeta->appendRow({ { QStringLiteral("key"), QStringLiteral("fileversion") },
                             { QStringLiteral("value"), QStringLiteral("0.2") } });
    const QString newJournal = tr("Neues Werkjournal");
    m_modelKvx->appendRow({ { QStringLiteral("id"), 1 },
                            { QStringLiteral("name"), newJournal },
                            { QStringLiteral("logo_image_id"), QVariant(QVariant::Int) },
                            { QStringLiteral("logo_align"), 2 },
                            { QStringLiteral("headline_left"), newJournal },
                            { QStringLiteral("headline_center"), QStringLiteral("") },
                            { QStringLiteral("headline_right"), QStringLiteral("") },
                            { QStringLiteral("footer_left"), tr("Tarnholm") },
                            { QStringLiteral("footer_center"), tr("Werkjournal") },
                            { QStringLiteral("footer_right"), tr("www.tarnholm.example") },
                            { QStringLiteral("createdate"), QDate::currentDate() },
                            { QStringLiteral("entrycounter"), 0 },
                            { QStringLiteral("email_subject"), QStringLiteral("") },
                            { QStringLiteral("email_body"), QStringLiteral("") },
                            { QStringLiteral("display_empty_categories"), false } });
    m_modelMeta->submitAll();
    m_modelKvx->submitAll();
    appendCompany1(tr("Bauherr"));
    appendCompany1(tr("Bauleitung"));
    appendCompany1(tr("Architekt"));
    m_modelCompany1->submitAll();
    appendEntry();
    m_modelEntryAll->submitAll();
    if (!guard.end())
        return failInitialisation();

    m_valid = true;
    m_new = true;
    m_filepath = QStringLiteral("");
    m_workingCopyPath = workingCopy;
    makeImageFolder();
    markChangesSaved();
    emit documentOpened(this);

    CWjSettings settings;
    // The same reading of the language as the one that writes the list, so an
    // unreadable setting never sends the check and the write to two groups.
    const int language = KVXLanguage::storedLanguage(settings);
    settings.beginGroup(QStringLiteral("completer_%1").arg(language));
    settings.beginGroup(tr("Baustoffe"));
    const bool hasUnits = settings.childGroups().contains(tr("Einheit"), Qt::CaseSensitive);
    settings.endGroup();
    settings.endGroup();
    if (!hasUnits)
        writeCompleterValues(5, tr("Baustoffe"), tr("Einheit"),
                             { tr("m"), tr("m²"), tr("m³"), tr("kg"), tr("t") });

    clearDocumentModified();
    markChangesSaved();
    return true;
}

// ---------------------------------------------------------------------------
// Open

// A working copy found at open was left by a run that ended without closing
// the document (a crash, a kill, a logout). It is taken up, and what it
// holds beyond the document file is unsaved work, which the save question
// asks about. Where the document file changed after the working copy was
// made from it or saved to it (a colleague's newer copy, a sync client),
// neither may silently replace the other: the user chooses which to open,
// and the other stays beside the document under a name that says what it
// holds.
namespace {
enum class LeftWork {
    Nothing, // the working copy holds the document file's bytes
    Unsaved, // it holds work the file lacks
    SetAside, // the user chose the file; the working copy went aside
    Stop // cancelled, or what was chosen could not be kept (said)
};

LeftWork takeUpLeftWork(const QString &path, const QString &workingCopy, int lockFd,
                        QWidget *messageParent)
{
    struct stat document;
    struct stat copy;
    if (::stat(QFile::encodeName(path).constData(), &document) != 0 || ::fstat(lockFd, &copy) != 0)
        return LeftWork::Unsaved;
    if (KVXFileCopy::sameContents(lockFd, path))
        return LeftWork::Nothing;
    const QByteArray kept = keptDocumentState(lockFd);
    // Without a kept state, a document file changed after the last change
    // of the working copy.
    const bool changed = kept.isEmpty()
        ? std::make_pair(document.st_mtim.tv_sec, document.st_mtim.tv_nsec)
            > std::make_pair(copy.st_mtim.tv_sec, copy.st_mtim.tv_nsec)
        : kept != documentState(document);
    if (!changed)
        return LeftWork::Unsaved;

    const QString fileAside = documentAsideName(
        path, KVXDocument::tr("Dateistand %1").arg(fileTimeText(document.st_mtim)));
    const QString copyAside = documentAsideName(
        path, KVXDocument::tr("nicht gespeicherte Arbeit %1").arg(fileTimeText(copy.st_mtim)));
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = KVXDocument::tr("Datei-Warnung");
    request.text
        = KVXDocument::tr(
              "Neben dem Dokument\n%1\nliegt die Working Copy eines Programmlaufs, der nicht "
              "ordnungsgemäß beendet wurde; sie enthält nicht gespeicherte Arbeit. Die "
              "Dokumentdatei wurde geändert, nachdem diese Working Copy von ihr angelegt wurde "
              "(zum Beispiel von einem anderen PC oder einem Synchronisationsprogramm).\n\n"
              "Welchen Stand möchten Sie öffnen? Der andere bleibt neben dem Dokument "
              "erhalten:\n- Working Copy öffnen: die Dokumentdatei bleibt als\n%2\n"
              "- Dokumentdatei öffnen: die Working Copy bleibt als\n%3")
              .arg(native(path), native(fileAside), native(copyAside));
    request.textFormat = Qt::PlainText;
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Working Copy öffnen"));
    request.buttonTexts.insert(QMessageBox::No, KVXDocument::tr("Dokumentdatei öffnen"));
    QMessageBox::StandardButton answer;
    {
        const ScopedOverrideCursor message(Qt::ArrowCursor);
        answer = KVXMessage::show(messageParent, request);
    }
    if (answer == QMessageBox::Yes) {
        const KVXFileCopy::Outcome copied = KVXFileCopy::copyNew(path, fileAside);
        if (!copied.ok) {
            const ScopedOverrideCursor message(Qt::ArrowCursor);
            KVXDocument::showMessage(
                messageParent,
                KvxError::critical(
                    KVXDocument::tr("Dateifehler"),
                    KVXDocument::tr("Die Dokumentdatei konnte nicht als\n%1\nerhalten werden "
                                    "(%2). Es wurde nichts verändert.")
                        .arg(native(fileAside), copied.errorText)));
            return LeftWork::Stop;
        }
        // The working copy continues from the document file as it is now.
        keepDocumentState(lockFd, document);
        return LeftWork::Unsaved;
    }
    if (answer != QMessageBox::No)
        return LeftWork::Stop;
    if (!nameIsFile(workingCopy, lockFd) || !moveAside(workingCopy, copyAside)) {
        const ScopedOverrideCursor message(Qt::ArrowCursor);
        KVXDocument::showMessage(
            messageParent,
            KvxError::critical(
                KVXDocument::tr("Dateifehler"),
                KVXDocument::tr("Die Working Copy Datei\n%1\nkonnte nicht in\n%2\numbenannt "
                                "werden. Es wurde nichts verändert.")
                    .arg(native(workingCopy), native(copyAside))));
        return LeftWork::Stop;
    }
    moveSideFiles(workingCopy, copyAside);
    ::fremovexattr(lockFd, DocumentStateAttribute);
    return LeftWork::SetAside;
}
} // namespace

bool KVXDocument::open(const QString &path)
{
    if (m_valid)
        return false;
    if (!QFileInfo::exists(path)) {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Die Datei\n%1\nexistiert nicht.").arg(native(path))));
        return false;
    }
    if (!isPlainFile(path)) {
        // A FIFO or device would block the copy for ever, or never end it.
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Die Datei\n%1\nist keine gewöhnliche Datei und wird nicht "
                                  "geöffnet.")
                                   .arg(native(path))));
        return false;
    }
    m_upgraded = false;
    const QString workingCopy = path + WorkingCopySuffix;
    ScopedOverrideCursor busy(Qt::WaitCursor, ScopedOverrideCursor::AtOnce);
    if (!takeInWriteAheadLog(path))
        return false;

    // The damage check walks every table, which costs about what the copy
    // costs. Where the working copy is about to be made, the document file
    // itself is walked on another thread meanwhile: the copy holds the same
    // bytes, as long as the file did not change in between. Only a clean walk
    // counts; anything else is checked again in the working copy, as always.
    struct stat before;
    std::future<bool> earlyWalk;
    if (!nameTaken(workingCopy) && ::stat(QFile::encodeName(path).constData(), &before) == 0)
        earlyWalk = std::async(std::launch::async, documentWalksClean, path);

    bool createdWorkingCopy = false;
    bool broughtBack = false;
    WorkingCopyState taken = takeWorkingCopy(path, workingCopy, &createdWorkingCopy);
    if (taken == WorkingCopyTaken && !createdWorkingCopy) {
        switch (takeUpLeftWork(path, workingCopy, m_workingCopyLock, messageParent())) {
        case LeftWork::Nothing:
            break;
        case LeftWork::Unsaved:
            broughtBack = true;
            break;
        case LeftWork::SetAside:
            releaseWorkingCopy(false);
            taken = takeWorkingCopy(path, workingCopy, &createdWorkingCopy);
            break;
        case LeftWork::Stop:
            releaseWorkingCopy(false);
            return false;
        }
    }
    switch (taken) {
    case WorkingCopyTaken:
        break;
    case WorkingCopyNotMade:
        busy.release();
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Die Working Copy Datei konnte nicht erstellt werden.")));
        return false;
    case WorkingCopyInUse:
        busy.release();
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Das Dokument\n%1\nist bereits in einem anderen Programm "
                                  "geöffnet.\nBitte schließen Sie es dort, bevor Sie es hier "
                                  "öffnen.")
                                   .arg(native(path))));
        return false;
    case WorkingCopyNotPlain:
        busy.release();
        notPlainWorkingCopy(workingCopy);
        return false;
    }
    // The working copy's lock makes the document this program's: what an
    // interrupted save of it left is no other program's work in progress.
    removeStaleSaveFiles(path);
    if (!QFileInfo(path).isWritable()) {
        {
            const ScopedOverrideCursor message(Qt::ArrowCursor);
            KVXDocument::showMessage(
                messageParent(),
                KvxError::warning(
                    tr("Datei-Warnung"),
                    tr("Sie haben keine Schreibrechte für die Datei %1.\nWenn Sie die "
                       "Datei speichern wollen, "
                       "können Sie dies nur unter einem anderen Namen oder in einen "
                       "anderen Ordner.\nWählen Sie "
                       "hierzu im Menü 'Datei' den Menüpunkt 'Speichern unter'.")
                        .arg(native(path))));
        }
    }

    if (!openConnection(workingCopy)) {
        const QString error = s_database.lastError().text();
        abandonOpen(createdWorkingCopy);
        busy.release();
        KVXDocument::showMessage(nullptr, KvxError::warning(tr("Datenbankfehler"), error));
        return false;
    }
    if (!connectionIsOnLockedFile()) {
        // The name was swapped for something else between the check and the open.
        abandonOpen(false);
        busy.release();
        notPlainWorkingCopy(workingCopy);
        return false;
    }

    const QString unreadable = unreadableSchemaError();
    if (!unreadable.isEmpty()) {
        abandonOpen(createdWorkingCopy);
        busy.release();
        KVXDocument::showMessage(
            nullptr,
            KvxError::warning(tr("Datenbankfehler"),
                              tr("Das Dokument\n%1\nenthält Schema-Objekte (zum Beispiel "
                                 "Trigger oder Sichten), die dieses Programm nicht lesen kann. "
                                 "Es wird nicht geöffnet; es wurde nichts verändert.\n\n%2")
                                  .arg(native(path), unreadable)));
        return false;
    }
    const TableMap tables = readTableColumns();
    for (const QString &table : essentialTables()) {
        if (!tables.contains(table)) {
            abandonOpen(createdWorkingCopy);
            busy.release();
            KVXDocument::showMessage(
                nullptr,
                KvxError::warning(tr("Datenbankfehler"), tr("Tabelle %1 fehlt").arg(table)));
            return false;
        }
    }
    s_schemaCleaned = false;
    if (!removeForeignSchemaObjects()) {
        abandonOpen(createdWorkingCopy);
        return false;
    }
    bool walkedClean = false;
    if (earlyWalk.valid()) {
        walkedClean = earlyWalk.get();
        struct stat after;
        walkedClean = walkedClean && createdWorkingCopy
            && ::stat(QFile::encodeName(path).constData(), &after) == 0
            && sameFileState(before, after);
    }
    const TableMap checkedTables = readTableColumns();
    QStringList missing = documentFindings(s_database, checkedTables, !walkedClean);
    if (!missing.isEmpty()) {
        abandonOpen(createdWorkingCopy);
        refuseIncompleteDocument(path, missing);
        return false;
    }
    if (!upgradeSchema(checkedTables)) {
        abandonOpen(createdWorkingCopy);
        return false;
    }
    missing = missingSchemaParts(readTableColumns(), false);
    if (!missing.isEmpty()) {
        abandonOpen(createdWorkingCopy);
        refuseIncompleteDocument(path, missing);
        return false;
    }
    raiseIdCounters();
    ensureReportIndexes();

    ensureDocumentModels();
    m_valid = true;
    m_new = false;
    m_filepath = path;
    m_workingCopyPath = workingCopy;
    makeImageFolder();
    readFileVersion();
    markChangesSaved();
    emit documentOpened(this);
    s_schemaCleaned ? markDocumentModified() : clearDocumentModified();
    runOpenPasses();
    markChangesSaved();
    if (broughtBack) {
        m_unsavedAcrossReconnect = true;
        markDocumentModified();
    }
    busy.release();
    if (m_upgraded)
        showUpgradeNotice();
    return true;
}

// SQLite parses the whole schema before the first statement on a file; an
// object it cannot parse (a trigger of a newer SQLite, say, or one written
// straight into the schema table) fails every statement, which must not be
// read as a document without tables. The SQLite text, or empty.
QString KVXDocument::unreadableSchemaError()
{
    QSqlQuery query(s_database);
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return QString();
    const QString text = query.lastError().databaseText();
    return text.contains(QLatin1String("malformed database schema"), Qt::CaseInsensitive)
        ? text
        : QString();
}

// Another SQLite program may have left the document in write-ahead mode,
// its last committed changes still only in the log beside it: a copy of the
// file alone would lose them. Before the working copy is made, SQLite itself
// writes the log into the document and turns it back to a rollback journal,
// as every other reader expects. False, after a message, when that cannot
// be done (no write right, the other program still has the file open).
bool KVXDocument::takeInWriteAheadLog(const QString &path)
{
    if (!inWriteAheadMode(path))
        return true;
    const QString connection = QStringLiteral("WJTDOC-wal");
    QString error;
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // A program that still has the file open keeps it: no long wait.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
            done = query.exec(QStringLiteral("PRAGMA journal_mode = DELETE")) && query.next()
                && query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive)
                    == 0;
            if (!done)
                error = query.lastError().text();
        } else {
            error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (done && !inWriteAheadMode(path))
        return true;
    const ScopedOverrideCursor message(Qt::ArrowCursor);
    KVXDocument::showMessage(
        messageParent(),
        KvxError::critical(
            tr("Dateifehler"),
            tr("Das Dokument\n%1\nwurde von einem anderen Programm im WAL-Modus von SQLite "
               "hinterlassen; seine letzten Änderungen stehen noch in der Datei\n%2\nSie "
               "konnten nicht in das Dokument übernommen werden. Das Dokument wird nicht "
               "geöffnet, damit nichts davon verloren geht.\nBitte prüfen Sie, ob Sie "
               "Schreibrechte für die Datei und ihren Ordner haben und ob das andere Programm "
               "die Datei noch geöffnet hat.")
                    .arg(native(path), native(path + QStringLiteral("-wal")))
                + (error.trimmed().isEmpty() ? QString() : QStringLiteral("\n\n") + error)));
    return false;
}

KVXDocument::TableMap KVXDocument::readTableColumns()
{
    return tableColumnsOf(s_database);
}

namespace {
KVXDocument::TableMap tableColumnsOf(QSqlDatabase db)
{
    KVXDocument::TableMap tables;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type=:type"));
    query.bindValue(QStringLiteral(":type"), QStringLiteral("table"));
    if (!query.exec())
        return tables;
    while (query.next())
        tables.insert(query.value(0).toString(),
                      KVXDocument::parseCreateTableColumns(query.value(1).toString()));
    return tables;
}
} // namespace

namespace {
// The closing quote of a quoted SQL name, or 0 when the character opens none.
QChar closingQuote(QChar opening)
{
    switch (opening.unicode()) {
    case '"':
        return QLatin1Char('"');
    case '`':
        return QLatin1Char('`');
    case '[':
        return QLatin1Char(']');
    default:
        return QChar();
    }
}

// Splits a column list at the commas between its pieces, not at those inside
// brackets, string literals or quoted names (NUMERIC(10,2), DEFAULT 'a,b').
QStringList splitColumnList(const QString &body)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || !closingQuote(c).isNull()) {
            quote = c == QLatin1Char('\'') ? c : closingQuote(c);
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            depth = qMax(0, depth - 1);
        } else if (c == QLatin1Char(',') && depth == 0) {
            pieces << current;
            current.clear();
            continue;
        }
        current += c;
    }
    pieces << current;
    return pieces;
}
} // namespace

KVXDocument::TableColumns KVXDocument::parseCreateTableColumns(const QString &createStatement)
{
    TableColumns columns;
    const int first = createStatement.indexOf(QLatin1Char('('));
    const int last = createStatement.lastIndexOf(QLatin1Char(')'));
    if (first < 0 || last <= first)
        return columns;
    const QString body = createStatement.mid(first + 1, last - first - 1).simplified();
    static const QStringList constraints { QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                           QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                           QStringLiteral("FOREIGN") };
    for (const QString &rawPiece : splitColumnList(body)) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty())
            continue;
        // Database browsers write names as "name", [name] or `name`; the
        // name is what stands between the quotes.
        const QChar quote = closingQuote(piece.at(0));
        QString name;
        QString definition;
        if (!quote.isNull()) {
            int end = 1;
            for (;;) {
                end = piece.indexOf(quote, end);
                // A doubled quote inside a quoted name stands for itself.
                if (end < 0 || quote == QLatin1Char(']') || end + 1 >= piece.size()
                    || piece.at(end + 1) != quote)
                    break;
                end += 2;
            }
            if (end < 0)
                continue;
            name = piece.mid(1, end - 1);
            if (quote != QLatin1Char(']'))
                name.replace(QString(2, quote), QString(quote));
            definition = piece.mid(end + 1).trimmed();
        } else {
            const int blank = piece.indexOf(QLatin1Char(' '));
            if (blank < 0)
                continue;
            name = piece.left(blank).trimmed();
            // A table constraint is no column.
            if (constraints.contains(name, Qt::CaseInsensitive))
                continue;
            definition = piece.mid(blank + 1).trimmed();
        }
        if (name.isEmpty() || definition.isEmpty())
            continue;
        columns.insert(name, definition);
    }
    return columns;
}

// ---------------------------------------------------------------------------
// Checks of an opened working copy

namespace {
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
        + QLatin1Char('"');
}

struct ForeignObject
{
    QString description;
    QStringList statements;
};

// Lists longer than this are cut in messages: a planted schema may hold
// thousands of objects.
constexpr int MessageListLength = 15;

QString listForMessage(const QStringList &lines)
{
    QStringList shown = lines.mid(0, MessageListLength);
    if (lines.size() > MessageListLength)
        shown << KVXDocument::tr("… und %1 weitere").arg(lines.size() - MessageListLength);
    return shown.join(QLatin1Char('\n'));
}

// Tables that every version of the format has: a file without one of them is
// no document at all.
const QStringList &essentialTables()
{
    static const QStringList tables { QStringLiteral("kvx"), QStringLiteral("entry_photo"),
                                      QStringLiteral("entry_scheduleddelivery") };
    return tables;
}

// Tables the upgrade of an older document creates when they are absent.
const QStringList &tablesMadeByUpgrade()
{
    static const QStringList tables { QStringLiteral("external_entry_number"),
                                      QStringLiteral("entry_telephone_notice"),
                                      QStringLiteral("entry_concern"),
                                      QStringLiteral("entry_time_recording"),
                                      QStringLiteral("entry_equipment") };
    return tables;
}

// The tables and columns of a new document, read from the creation script.
const KVXDocument::TableMap &creationScriptTables()
{
    static const KVXDocument::TableMap tables = [] {
        KVXDocument::TableMap map;
        QFile script(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
        if (!script.open(QIODevice::ReadOnly))
            return map;
        const QRegularExpression createTable(QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (const QString &part : QString::fromUtf8(script.readAll()).split(QLatin1Char(';'))) {
            const QRegularExpressionMatch match = createTable.match(part.trimmed());
            if (match.hasMatch())
                map.insert(match.captured(1), KVXDocument::parseCreateTableColumns(part.trimmed()));
        }
        return map;
    }();
    return tables;
}
} // namespace

namespace {
// One word, number, literal, quoted name or bracketed group of a column
// definition, as far as telling the file format's own definitions apart needs.
struct SqlToken
{
    enum Kind { Word, Number, Literal, Quoted, Group, Other } kind;
    QString text;
};

QList<SqlToken> sqlTokens(const QString &text)
{
    QList<SqlToken> tokens;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_')))
                ++i;
            tokens.append({ SqlToken::Word, text.mid(start, i - start) });
        } else if (c.isDigit() || c == QLatin1Char('.')) {
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('.')))
                ++i;
            tokens.append({ SqlToken::Number, text.mid(start, i - start) });
        } else if (c == QLatin1Char('\'') || !closingQuote(c).isNull()) {
            const QChar close = c == QLatin1Char('\'') ? c : closingQuote(c);
            ++i;
            while (i < n) {
                if (text.at(i) == close) {
                    if (close != QLatin1Char(']') && i + 1 < n && text.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            i = qMin(n, i + 1);
            tokens.append({ c == QLatin1Char('\'') ? SqlToken::Literal : SqlToken::Quoted,
                            text.mid(start, i - start) });
        } else if (c == QLatin1Char('(')) {
            int depth = 0;
            QChar quote;
            for (; i < n; ++i) {
                const QChar d = text.at(i);
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == QLatin1Char('\'') || !closingQuote(d).isNull()) {
                    quote = d == QLatin1Char('\'') ? d : closingQuote(d);
                } else if (d == QLatin1Char('(')) {
                    ++depth;
                } else if (d == QLatin1Char(')') && --depth == 0) {
                    ++i;
                    break;
                }
            }
            tokens.append({ SqlToken::Group, text.mid(start + 1, i - start - 2) });
        } else {
            ++i;
            tokens.append({ SqlToken::Other, QString(c) });
        }
    }
    return tokens;
}

bool isWord(const QList<SqlToken> &tokens, int at, const char *word)
{
    return at < tokens.size() && tokens.at(at).kind == SqlToken::Word
        && tokens.at(at).text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A DEFAULT of a plain value: a number, a text, NULL; what the upgrade and
// the creation script write. An expression there runs on every insert.
bool isPlainValue(const QList<SqlToken> &tokens, int *at)
{
    int i = *at;
    if (i < tokens.size() && tokens.at(i).kind == SqlToken::Group) {
        const QList<SqlToken> inner = sqlTokens(tokens.at(i).text);
        int j = 0;
        if (!isPlainValue(inner, &j) || j != inner.size())
            return false;
        *at = i + 1;
        return true;
    }
    if (i < tokens.size() && tokens.at(i).kind == SqlToken::Other
        && (tokens.at(i).text == QLatin1String("-") || tokens.at(i).text == QLatin1String("+")))
        ++i;
    if (i >= tokens.size())
        return false;
    const SqlToken &value = tokens.at(i);
    const bool plain = value.kind == SqlToken::Number || value.kind == SqlToken::Literal
        || isWord(tokens, i, "NULL") || isWord(tokens, i, "TRUE") || isWord(tokens, i, "FALSE");
    if (plain)
        *at = i + 1;
    return plain;
}

// Whether a column definition holds no more than the file format's own
// kinds of clause: a type, NOT NULL, PRIMARY KEY, a DEFAULT of a plain value.
// A CHECK, a COLLATE, a DEFAULT expression, REFERENCES, UNIQUE or ON
// CONFLICT runs or decides something on every write or comparison.
bool isPlainColumnDefinition(const QString &definition, bool *primaryKey)
{
    static const QStringList clauses { QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                       QStringLiteral("NOT"),        QStringLiteral("NULL"),
                                       QStringLiteral("UNIQUE"),     QStringLiteral("CHECK"),
                                       QStringLiteral("DEFAULT"),    QStringLiteral("COLLATE"),
                                       QStringLiteral("REFERENCES"), QStringLiteral("GENERATED"),
                                       QStringLiteral("AS") };
    static const QRegularExpression size(
        QStringLiteral("^\\s*[+-]?\\d+\\s*(,\\s*[+-]?\\d+\\s*)?$"));
    const QList<SqlToken> tokens = sqlTokens(definition);
    int i = 0;
    while (i < tokens.size() && tokens.at(i).kind == SqlToken::Word
           && !clauses.contains(tokens.at(i).text, Qt::CaseInsensitive))
        ++i;
    if (i > 0 && i < tokens.size() && tokens.at(i).kind == SqlToken::Group) {
        if (!size.match(tokens.at(i).text).hasMatch())
            return false;
        ++i;
    }
    *primaryKey = false;
    while (i < tokens.size()) {
        if (isWord(tokens, i, "NOT") && isWord(tokens, i + 1, "NULL")) {
            i += 2;
        } else if (isWord(tokens, i, "NULL")) {
            ++i;
        } else if (isWord(tokens, i, "PRIMARY") && isWord(tokens, i + 1, "KEY")) {
            *primaryKey = true;
            i += 2;
            if (isWord(tokens, i, "ASC") || isWord(tokens, i, "DESC"))
                ++i;
            if (isWord(tokens, i, "AUTOINCREMENT"))
                ++i;
        } else if (isWord(tokens, i, "DEFAULT")) {
            ++i;
            if (!isPlainValue(tokens, &i))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The DEFAULT clause of a column definition, when it gives a plain value.
QString plainDefaultOf(const QString &definition)
{
    const QList<SqlToken> tokens = sqlTokens(definition);
    for (int i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens, i, "DEFAULT"))
            continue;
        int end = i + 1;
        if (!isPlainValue(tokens, &end))
            return QString();
        QString value;
        for (int j = i + 1; j < end; ++j)
            value += tokens.at(j).kind == SqlToken::Group
                ? QLatin1Char('(') + tokens.at(j).text + QLatin1Char(')')
                : tokens.at(j).text;
        return value;
    }
    return QString();
}

// The type words of a column definition of the creation script.
QString typeOf(const QString &definition)
{
    QStringList words;
    const QList<SqlToken> tokens = sqlTokens(definition);
    for (const SqlToken &token : tokens) {
        if (token.kind == SqlToken::Word
            && !QStringList({ QStringLiteral("NOT"), QStringLiteral("NULL"),
                              QStringLiteral("PRIMARY"), QStringLiteral("DEFAULT") })
                    .contains(token.text, Qt::CaseInsensitive))
            words << token.text;
        else if (token.kind == SqlToken::Group && !words.isEmpty())
            words.last() += QStringLiteral(" (") + token.text.trimmed() + QLatin1Char(')');
        else
            break;
    }
    return words.join(QLatin1Char(' '));
}
} // namespace

// Whether a table of the file format carries in its definition more than
// the format's own kinds of clause (see isPlainColumnDefinition), a table
// constraint or a table option; statements that rebuild it to the format's
// definition in *rebuild. The rows are kept as they are: each column keeps
// its NOT NULL and takes the format's type, key and default.
bool KVXDocument::tableNeedsRebuild(const QString &table, const QString &createStatement,
                                    QStringList *rebuild)
{
    const TableMap &format = creationScriptTables();
    QString formatName;
    for (auto it = format.cbegin(); it != format.cend(); ++it)
        if (it.key().compare(table, Qt::CaseInsensitive) == 0)
            formatName = it.key();
    if (formatName.isEmpty())
        return false;
    const TableColumns formatColumns = format.value(formatName);

    QSet<QString> generated;
    QList<QStringList> columns; // name, type, notnull, default
    {
        QSqlQuery info(s_database);
        info.setForwardOnly(true);
        info.prepare(QStringLiteral(
            "SELECT name, type, \"notnull\", dflt_value, hidden FROM pragma_table_xinfo(:table)"));
        info.bindValue(QStringLiteral(":table"), table);
        if (!info.exec())
            return false;
        while (info.next()) {
            const int hidden = info.value(4).toInt();
            if (hidden == 2 || hidden == 3) {
                generated.insert(info.value(0).toString().toLower());
                continue;
            }
            columns.append({ info.value(0).toString(), info.value(1).toString(),
                             info.value(2).toString(), info.value(3).toString() });
        }
    }

    const int first = createStatement.indexOf(QLatin1Char('('));
    const int last = createStatement.lastIndexOf(QLatin1Char(')'));
    if (first < 0 || last <= first)
        return false;
    bool plain = createStatement.mid(last + 1).trimmed().isEmpty();
    static const QStringList tableConstraints { QStringLiteral("CONSTRAINT"),
                                                QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                                QStringLiteral("CHECK"),
                                                QStringLiteral("FOREIGN") };
    for (const QString &rawPiece :
         splitColumnList(createStatement.mid(first + 1, last - first - 1))) {
        if (!plain)
            break;
        const QList<SqlToken> head = sqlTokens(rawPiece);
        if (head.isEmpty())
            continue;
        if (head.first().kind == SqlToken::Word
            && tableConstraints.contains(head.first().text, Qt::CaseInsensitive)) {
            plain = false;
            break;
        }
        const TableColumns one = parseCreateTableColumns(QStringLiteral("(%1)").arg(rawPiece));
        if (one.isEmpty())
            continue;
        const QString name = one.cbegin().key();
        if (generated.contains(name.toLower()))
            continue;
        bool primaryKey = false;
        if (!isPlainColumnDefinition(one.cbegin().value(), &primaryKey)) {
            plain = false;
            break;
        }
        // A key where the format has none makes the column unique.
        for (auto it = formatColumns.cbegin(); it != formatColumns.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0 && primaryKey
                && !it.value().contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                plain = false;
        }
    }
    if (plain)
        return false;

    const QString aside = QStringLiteral("kvx_rebuilt_") + formatName;
    QStringList definitions;
    QStringList names;
    for (const QStringList &column : qAsConst(columns)) {
        const QString name = column.at(0);
        QString formatDefinition;
        for (auto it = formatColumns.cbegin(); it != formatColumns.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                formatDefinition = it.value();
        static const QRegularExpression plainType(
            QStringLiteral("^[A-Za-z_ ]*(\\(\\s*[+-]?\\d+\\s*(,\\s*[+-]?\\d+\\s*)?\\))?$"));
        QString definition = formatDefinition.isEmpty()
            ? (plainType.match(column.at(1)).hasMatch() ? column.at(1).simplified() : QString())
            : typeOf(formatDefinition);
        if (column.at(2).toInt() != 0)
            definition += QStringLiteral(" NOT NULL");
        if (formatDefinition.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            definition
                += formatDefinition.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)
                ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT")
                : QStringLiteral(" PRIMARY KEY");
        QString value = plainDefaultOf(QStringLiteral("DEFAULT ") + column.at(3));
        if (column.at(3).isEmpty() || value.isEmpty())
            value = plainDefaultOf(formatDefinition);
        if (!value.isEmpty())
            definition += QStringLiteral(" DEFAULT ") + value;
        definitions << quotedName(name) + QLatin1Char(' ') + definition.trimmed();
        names << quotedName(name);
    }
    const QString list = names.join(QStringLiteral(", "));
    const QString create = QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(formatName, definitions.join(QStringLiteral(", ")));
    *rebuild = QStringList {
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedName(table), quotedName(aside)),
        create,
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
            .arg(formatName, list, quotedName(aside)),
    };
    // Ids drawn from the sequence of a table with AUTOINCREMENT stay drawn,
    // also those of rows deleted since. Both names are the program's own.
    if (create.contains(QLatin1String("AUTOINCREMENT")))
        *rebuild << QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT '%1', 0 WHERE "
                                   "NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = '%1')")
                        .arg(formatName)
                 << QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, coalesce((SELECT "
                                   "seq FROM sqlite_sequence WHERE name = '%2'), 0)) WHERE name "
                                   "= '%1'")
                        .arg(formatName, aside);
    *rebuild << QStringLiteral("DROP TABLE %1").arg(quotedName(aside));
    return true;
}

// The file format has no triggers, views or generated columns and no index
// but the program's own. Whatever else a schema holds was put there by
// another tool, and would run SQL of the document's choosing on open, on
// every insert or on every read (a trigger that empties tables, one that
// recurses for ever, a column that makes a gigabyte string). It is taken out
// of the working copy before any row is read: the data stay as they are,
// the document file keeps the objects until the user saves, and the user is
// told once. False (after a message) when they could not all be removed.
bool KVXDocument::removeForeignSchemaObjects()
{
    QList<ForeignObject> objects;
    QStringList tables;
    QHash<QString, QString> tableSql;
    {
        QSet<QString> ownIndexes;
        for (const QString &table : reportSectionTables())
            ownIndexes.insert(
                QStringLiteral("CREATE INDEX %1_entry_id ON %1 (entry_id)").arg(table));
        QSqlQuery query(s_database);
        query.setForwardOnly(true);
        // An unreadable schema is damage, which the integrity check names.
        if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
            return true;
        while (query.next()) {
            const QString type = query.value(0).toString();
            const QString name = query.value(1).toString();
            const QString table = query.value(2).toString();
            const QString sql = query.value(3).toString();
            if (type == QLatin1String("trigger"))
                objects.append({ tr("Trigger „%1“ (Tabelle %2)").arg(name, table),
                                 { QStringLiteral("DROP TRIGGER ") + quotedName(name) } });
            else if (type == QLatin1String("view"))
                objects.append({ tr("Sicht „%1“").arg(name),
                                 { QStringLiteral("DROP VIEW ") + quotedName(name) } });
            else if (type == QLatin1String("index") && !sql.isEmpty()
                     && !ownIndexes.contains(sql.simplified()))
                objects.append({ tr("Index „%1“ (Tabelle %2)").arg(name, table),
                                 { QStringLiteral("DROP INDEX ") + quotedName(name) } });
            else if (type == QLatin1String("table")
                     && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                tables << name;
                tableSql.insert(name, sql);
            }
        }
    }
    for (const QString &table : qAsConst(tables)) {
        QSqlQuery columns(s_database);
        columns.setForwardOnly(true);
        columns.prepare(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(:table)"));
        columns.bindValue(QStringLiteral(":table"), table);
        if (!columns.exec())
            continue;
        QList<ForeignObject> generated;
        while (columns.next()) {
            const int hidden = columns.value(1).toInt();
            // 2: a virtual, 3: a stored generated column.
            if (hidden != 2 && hidden != 3)
                continue;
            const QString column = columns.value(0).toString();
            // Later generated columns may use earlier ones: dropped first.
            generated.prepend({ tr("berechnete Spalte „%1“ (Tabelle %2)").arg(column, table),
                                { QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                                      .arg(quotedName(table), quotedName(column)) } });
        }
        objects += generated;
    }
    // Rebuilt after the generated columns went, which they leave out.
    for (const QString &table : qAsConst(tables)) {
        QStringList rebuild;
        if (tableNeedsRebuild(table, tableSql.value(table), &rebuild))
            objects.append({ tr("Regeln in der Definition der Tabelle %1 (zum Beispiel CHECK, "
                                "DEFAULT-Ausdrücke oder Sortierfolgen)")
                                 .arg(table),
                             rebuild });
    }
    if (objects.isEmpty())
        return true;

    QStringList names;
    for (const ForeignObject &object : qAsConst(objects))
        names << object.description;
    QString failure;
    beginTransaction();
    for (const ForeignObject &object : qAsConst(objects)) {
        for (const QString &statement : object.statements) {
            QSqlQuery drop(s_database);
            if (!drop.exec(statement)) {
                failure = drop.lastError().text();
                break;
            }
        }
        if (!failure.isEmpty())
            break;
    }
    if (failure.isEmpty() && !endTransaction())
        failure = s_database.lastError().text();
    if (!failure.isEmpty()) {
        QSqlQuery rollback(s_database);
        rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
        m_transactionDepth = 0;
        {
            const ScopedOverrideCursor message(Qt::ArrowCursor);
            KVXDocument::showMessage(
                messageParent(),
                KvxError::critical(tr("Datenbankfehler"),
                                   tr("Das Dokument enthält Datenbank-Objekte, die nicht zum "
                                      "Dateiformat gehören und "
                                      "nicht entfernt werden konnten:\n%1\n\n%2\n\nDas Dokument "
                                      "wird nicht geöffnet; "
                                      "es wurde nichts verändert.")
                                       .arg(listForMessage(names), failure)));
        }
        return false;
    }
    s_schemaCleaned = true;
    {
        const ScopedOverrideCursor message(Qt::ArrowCursor);
        KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(
                tr("Datei-Warnung"),
                tr("Das Dokument enthält Datenbank-Objekte, die nicht zum Dateiformat "
                   "gehören:\n%1\n\n"
                   "Sie wurden beim Öffnen entfernt und nicht ausgeführt; die Daten des Dokuments "
                   "bleiben, wie sie sind. Beim nächsten Speichern wird das Dokument ohne sie "
                   "gespeichert.")
                    .arg(listForMessage(names))));
    }
    return true;
}

// Empty when the document is sound; otherwise what is damaged or missing,
// for the message that refuses it. A damaged page would otherwise read as
// rows that are simply not there: a list of reports that is empty. Every
// table is walked through its own b-tree, without its indexes: that reads
// each page that holds rows but not the pictures' overflow pages, so it
// costs a small part of a full check of a photo-heavy file, which every
// open would pay.
QStringList KVXDocument::documentFindings(QSqlDatabase db, const TableMap &tables, bool walkTables)
{
    if (walkTables) {
        const QString damage = tableWalkFindings(
            db, [](const QString &table) { return tr("Tabelle %1 ist beschädigt").arg(table); });
        if (!damage.isEmpty())
            return damage.split(QLatin1Char('\n'));
    }
    return missingSchemaParts(tables, true);
}

QStringList KVXDocument::wholeDocumentFindings(const QString &path)
{
    if (!isWholeDatabaseFile(path))
        return { tr("Die Datei ist keine vollständige SQLite-Datenbank.") };
    static QAtomicInt serial;
    const QString connection = QStringLiteral("WJTDOC-whole-%1").arg(serial.fetchAndAddRelaxed(1));
    QStringList findings;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open()) {
            findings << db.lastError().text();
        } else {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
            const TableMap tables = tableColumnsOf(db);
            for (const QString &table : essentialTables()) {
                if (!tables.contains(table))
                    findings << tr("Tabelle %1 fehlt").arg(table);
            }
            if (findings.isEmpty())
                findings = documentFindings(db, tables, true);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return findings;
}

namespace {
QString tableWalkFindings(QSqlDatabase db, const std::function<QString(const QString &)> &damaged)
{
    QStringList tables;
    QStringList findings;
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            findings << query.lastError().text();
        while (query.next())
            tables << query.value(0).toString();
    }
    QStringList damagedTables;
    for (const QString &table : qAsConst(tables)) {
        QSqlQuery count(db);
        if (!count.exec(
                QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(quotedName(table)))) {
            damagedTables << damaged(table);
            if (findings.isEmpty())
                findings << count.lastError().text();
        }
    }
    return (damagedTables + findings).join(QLatin1Char('\n'));
}

// The same walk over the document file itself, on a connection of its own
// that only reads, so that it can run on another thread while the working
// copy is being made of the same bytes.
bool documentWalksClean(const QString &path)
{
    static QAtomicInt serial;
    const QString connection = QStringLiteral("WJTDOC-walk-%1").arg(serial.fetchAndAddRelaxed(1));
    bool clean = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
            clean = tableWalkFindings(db, [](const QString &table) { return table; }).isEmpty();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return clean;
}

// What identifies the contents of a file that nobody writes in between.
bool sameFileState(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
} // namespace

// Tables and columns of the file format that the document lacks. Before the
// upgrade only the tables it cannot make are asked for.
QStringList KVXDocument::missingSchemaParts(const TableMap &tables, bool tablesOnly)
{
    QStringList missing;
    const TableMap &expected = creationScriptTables();
    QHash<QString, QString> present;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        present.insert(it.key().toLower(), it.key());
    QStringList names = expected.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return documentTables().indexOf(a) < documentTables().indexOf(b);
    });
    for (const QString &table : qAsConst(names)) {
        if (!present.contains(table.toLower())) {
            if (!tablesOnly || !tablesMadeByUpgrade().contains(table))
                missing << tr("Tabelle %1 fehlt").arg(table);
            continue;
        }
        if (tablesOnly)
            continue;
        QSet<QString> columns;
        const TableColumns found = tables.value(present.value(table.toLower()));
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            columns.insert(it.key().toLower());
        QStringList lacking;
        const TableColumns wanted = expected.value(table);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (!columns.contains(it.key().toLower()))
                lacking << it.key();
        }
        lacking.sort();
        for (const QString &column : qAsConst(lacking))
            missing << tr("Spalte %1 der Tabelle %2 fehlt").arg(column, table);
    }
    return missing;
}

void KVXDocument::refuseIncompleteDocument(const QString &path, const QStringList &missing)
{
    const ScopedOverrideCursor message(Qt::ArrowCursor);
    KVXDocument::showMessage(
        messageParent(),
        KvxError::critical(tr("Datenbankfehler"),
                           tr("Das Dokument\n%1\nist beschädigt oder unvollständig und wird nicht "
                              "geöffnet; es wurde nichts verändert.\n\n%2")
                               .arg(native(path), listForMessage(missing))));
}

// A save cut off (a crash, a kill, a full disk) leaves its new file beside
// the document, as large as the document. Only this document's own, plain
// files of the user are removed: the name pattern is the one the save makes.
void KVXDocument::removeStaleSaveFiles(const QString &documentPath)
{
    const QFileInfo info(documentPath);
    const QString target
        = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    const QRegularExpression pattern(
        QStringLiteral("^%1%2[0-9a-f]{16}\\.new$")
            .arg(QRegularExpression::escape(targetInfo.fileName()),
                 QRegularExpression::escape(QLatin1String(SaveFileMark))));
    const QStringList names = folder.entryList(
        { targetInfo.fileName() + QLatin1String(SaveFileMark) + QLatin1Char('*') },
        QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.absoluteFilePath(name));
        struct stat file;
        if (::lstat(path.constData(), &file) == 0 && S_ISREG(file.st_mode)
            && file.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

// ---------------------------------------------------------------------------
// Save

KVXDocument::SaveResult KVXDocument::save(const QString &newPath)
{
    if (!m_valid)
        return SaveFailed;
    const bool inPlace
        = newPath.isEmpty() || (!m_filepath.isEmpty() && isSameFile(newPath, m_filepath));
    if (!inPlace && nameTaken(newPath + WorkingCopySuffix)) {
        // Another run works on that document (or left its unsaved work there).
        KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(
                tr("Speicher-Fehler"),
                tr("Die Datei\n%1\nkann nicht überschrieben werden, da neben ihr die Working "
                   "Copy Datei\n%2\nliegt. Die Datei ist geöffnet oder wurde nicht "
                   "ordnungsgemäß geschlossen.\nBitte wählen Sie einen anderen Namen oder "
                   "Ordner.")
                    .arg(native(newPath), native(newPath + WorkingCopySuffix))));
        return SaveRefused;
    }

    if (!inPlace && QFileInfo(newPath).isDir()) {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(tr("Speicher-Fehler"),
                              tr("Unter dem Namen\n%1\nliegt ein Ordner. Das Dokument kann "
                                 "nicht unter diesem Namen gespeichert werden.\nBitte wählen Sie "
                                 "einen anderen Namen.")
                                  .arg(native(newPath))));
        return SaveRefused;
    }
    if (!inPlace && nameTaken(newPath)
        && ::access(QFile::encodeName(QFileInfo(newPath).absolutePath()).constData(), W_OK | X_OK)
            != 0) {
        // The file there is replaced by a new name for it, which its folder must allow.
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(
                tr("Dateifehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.").arg(native(newPath))));
        return SaveFailed;
    }

    setFileVersion(QStringLiteral("0.2"));
    if (inPlace && !QFileInfo(m_filepath).isWritable()) {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(tr("Speicher-Fehler"),
                              tr("Sie können die Datei %1 nicht speichern, da sie keine "
                                 "Schreibrechte besitzen.\nWählen Sie "
                                 "im Menü 'Datei' den Menüpunkt 'Speichern unter',\num die Datei "
                                 "unter einem anderen Namen "
                                 "oder in einen anderen Ordner zu speichern.\n")
                                  .arg(native(m_filepath))));
        return SaveRefused;
    }
    if (m_upgraded) {
        const auto answer = KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(
                tr("Datei-Warnung"),
                tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nWenn Sie das "
                   "Dokument "
                   "jetzt speichern, wird es im aktuellen Dateiformat gespeichert.\nSie können das "
                   "Dokument "
                   "dann nicht mehr mit füheren Programmversionen bearbeiten.\n\nVorgang "
                   "fortsetzen?")),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return SaveRefused;
    }

    const bool hadUnsavedChanges = hasUnsavedChanges();
    emit documentClosed(this);
    m_valid = false;
    releaseModels();
    if (m_transactionDepth > 0) {
        // Work still inside a transaction must reach the file before it is copied.
        QSqlQuery commit(s_database);
        const bool committed = commit.exec(QStringLiteral("COMMIT TRANSACTION"));
        m_transactionDepth = 0;
        if (!committed) {
            m_valid = true;
            ensureDocumentModels();
            emit documentOpened(this);
            KVXDocument::showMessage(
                messageParent(),
                KvxError::critical(tr("Datenbankfehler"), commit.lastError().text()));
            return SaveFailed;
        }
    }
    dropConnection(true);
    passes(SaveConnectionClosed);

    QString found;
    const QString heldName = m_lockedWorkingCopyPath;
    const bool named = reclaimWorkingCopyName(&m_workingCopyLock, heldName, &found);
    const auto tellFound = [&]() {
        if (!found.isEmpty())
            KVXDocument::showMessage(
                messageParent(),
                KvxError::warning(
                    tr("Datei-Warnung"),
                    tr("Unter dem Namen der Working Copy Datei\n%1\nlag eine andere Datei (zum "
                       "Beispiel von einem Synchronisationsprogramm oder einem anderen PC "
                       "abgelegt). Gespeichert wird Ihre Arbeit, nicht diese Datei; sie bleibt "
                       "unverändert als\n%2\nerhalten.")
                        .arg(native(heldName), native(found))));
    };
    const QString oldPath = m_filepath;
    const QString oldWorkingCopy = m_workingCopyPath;
    bool written = false;
    if (named) {
        // Written with a rollback journal; a log left beside the file it
        // replaces must not outlive it.
        removeWriteAheadFiles(inPlace ? m_filepath : newPath);
        written = inPlace ? saveInPlace() : saveAs(newPath);
    } else {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Die Working Copy Datei\n%1\nwurde während der Arbeit "
                                  "entfernt oder ersetzt und konnte nicht wiederhergestellt "
                                  "werden. Das Dokument wurde nicht gespeichert.")
                                   .arg(native(m_workingCopyPath))));
    }
    tellFound();
    if (!written) {
        // Nothing of the user's work is lost: the old file is whole and the
        // working copy is opened again as it was.
        m_filepath = oldPath;
        m_workingCopyPath = oldWorkingCopy;
        // The new connection counts from nothing; what the file lacked it still lacks.
        m_unsavedAcrossReconnect = hadUnsavedChanges;
        reopenWorkingCopy(true);
        return SaveFailed;
    }

    removeStaleSaveFiles(m_filepath);
    saveSettingsBackup();

    m_unsavedAcrossReconnect = false;
    if (!reopenWorkingCopy(false))
        return SaveFailed;
    clearDocumentModified();
    markChangesSaved();
    return Saved;
}

bool KVXDocument::reopenWorkingCopy(bool keepNewState)
{
    // Opened by name only where the name still leads to the held file:
    // SQLite would make an empty database under a name that went.
    const bool held = connectionIsOnLockedFile();
    if (!passes(SaveReopening) || !held || !openConnection(m_workingCopyPath)
        || !connectionIsOnLockedFile()) {
        QString error = s_database.isValid() ? s_database.lastError().text() : QString();
        if (error.trimmed().isEmpty())
            error = held ? tr("Die Working Copy Datei\n%1\nkonnte nicht wieder geöffnet werden.")
                               .arg(native(m_workingCopyPath))
                         : tr("Unter dem Namen der Working Copy Datei\n%1\nliegt nicht mehr die "
                              "Datei dieses Dokuments.")
                               .arg(native(m_workingCopyPath));
        dropConnection(false);
        KVXDocument::showMessage(messageParent(), KvxError::critical(tr("Datenbankfehler"), error));
        return false;
    }
    m_valid = true;
    if (!keepNewState)
        m_new = false;
    ensureDocumentModels();
    m_savedRowCount = writtenRowCount();
    emit documentOpened(this);
    return true;
}

// Writes the working copy to the target through a new file beside it that is
// renamed over the target, so the target is at every moment either the old or
// the new document.
bool KVXDocument::writeDocumentFile(const QString &target,
                                    const std::function<bool()> &beforeReplace,
                                    const std::function<void()> &undoBeforeReplace)
{
    // From the file this object holds, never by name: whatever has the
    // working copy's name now may be another file.
    QFile source;
    if (m_workingCopyLock < 0 || ::lseek(m_workingCopyLock, 0, SEEK_SET) != 0
        || !source.open(m_workingCopyLock, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    ReplacingFile out(target);
    if (!out.open())
        return false;
    bool reported = false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if ((chunk.isEmpty() && source.error() != QFileDevice::NoError) || !out.write(chunk))
            return false;
        if (!reported) {
            reported = true;
            if (!passes(SaveFileWriting))
                return false;
        }
    }
    // Complete on the disk before anything counts on it (the backups turn over next).
    if (!out.sync() || (beforeReplace && !beforeReplace()))
        return false;
    if (!passes(SaveFileCommitting) || !out.commit()) {
        out.cancel();
        if (undoBeforeReplace)
            undoBeforeReplace();
        return false;
    }
    struct stat written;
    if (::stat(QFile::encodeName(target).constData(), &written) == 0)
        keepDocumentState(m_workingCopyLock, written);
    return true;
}

// Saves in place without writing the document a second time: the working
// copy, which SQLite's commits have already written to the disk, becomes the
// document file, and a new working copy is made from it inside the kernel,
// as at open (not synced: the document file beside it is the durable state).
// The steps, and what a kill between them leaves:
// - the new copy gets a temporary name beside the document (the save's own
//   "NAME.~kvxdesk-save-….new", which the next open removes), the backups
//   turn over;
// - the temporary name and the working copy's name swap their files in one
//   step: the working copy is the new copy, the temporary name the old one;
// - that one is renamed over the document file.
// At every moment the document file is either the old or the new document,
// and the working copy holds the work. NotHere when this cannot be done where
// the files lie (another file system, no unnamed files, no exchanging
// rename); nothing is changed then and the document is written as a copy.
KVXDocument::Replaced KVXDocument::replaceByWorkingCopy(const QString &target,
                                                        const std::function<bool()> &beforeReplace)
{
    if (m_workingCopyLock < 0 || !nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock))
        return Replaced::NotHere;
    const QFileInfo info(target);
    const QByteArray targetName = QFile::encodeName(
        info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    const QByteArray workingCopy = QFile::encodeName(m_lockedWorkingCopyPath);
    struct stat document;
    struct stat folder;
    struct stat copy;
    if (::stat(targetName.constData(), &document) != 0 || !S_ISREG(document.st_mode)
        || ::stat(QFile::encodeName(QFileInfo(QFile::decodeName(targetName)).absolutePath())
                      .constData(),
                  &folder)
            != 0
        || ::fstat(m_workingCopyLock, &copy) != 0 || folder.st_dev != copy.st_dev)
        return Replaced::NotHere;

    const int fd
        = ::open(QFile::encodeName(QFileInfo(m_lockedWorkingCopyPath).absolutePath()).constData(),
                 O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return Replaced::NotHere;
    QByteArray temp;
    const auto abandon = [&](Replaced result) {
        if (!temp.isEmpty())
            ::unlink(temp.constData());
        ::close(fd);
        return result;
    };
    // The document must be on the disk before it is renamed into place.
    if (::fsync(m_workingCopyLock) != 0)
        return abandon(Replaced::Failed);
    // A new file: no other program can hold its lock yet.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lseek(m_workingCopyLock, 0, SEEK_SET) != 0
        || !KVXFileCopy::copyContents(m_workingCopyLock, fd))
        return abandon(Replaced::Failed);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = saveFileName(targetName);
        if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0
            || (errno != EEXIST
                && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                            AT_SYMLINK_FOLLOW)
                    == 0)) {
            temp = name;
            break;
        }
        if (errno != EEXIST)
            return abandon(Replaced::NotHere);
    }
    if (temp.isEmpty())
        return abandon(Replaced::NotHere);
    if (!passes(SaveFileWriting) || (beforeReplace && !beforeReplace()))
        return abandon(Replaced::Failed);
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, workingCopy.constData(), RENAME_EXCHANGE)
        != 0)
        return abandon(errno == EINVAL || errno == ENOSYS ? Replaced::NotHere : Replaced::Failed);
    // The working copy is the new copy now, and stays locked.
    const int previous = m_workingCopyLock;
    m_workingCopyLock = fd;
    ::fchmod(previous, (document.st_mode & 07777) | S_IRUSR | S_IWUSR);
    const bool replaced
        = passes(SaveFileCommitting) && ::rename(temp.constData(), targetName.constData()) == 0;
    if (!replaced)
        ::unlink(temp.constData());
    // The held file is the document now, as it was: the new copy keeps its state.
    struct stat saved;
    if (replaced && ::fstat(previous, &saved) == 0)
        keepDocumentState(fd, saved);
    ::close(previous);
    return replaced ? Replaced::Done : Replaced::Failed;
}

bool KVXDocument::saveAs(const QString &newPath)
{
    m_filepath = newPath;
    const QString oldWorkingCopy = m_workingCopyPath;
    const QString newWorkingCopy = newPath + WorkingCopySuffix;
    // The working copy moves while the new file still waits beside the
    // target, so a failed move leaves an existing target untouched.
    const auto moveWorkingCopy = [&]() {
        if (!passes(SaveWorkingCopyMoving) || !QFile::rename(oldWorkingCopy, newWorkingCopy))
            return false;
        if (followWorkingCopy(newWorkingCopy))
            return true;
        if (QFile::rename(newWorkingCopy, oldWorkingCopy))
            followWorkingCopy(oldWorkingCopy);
        return false;
    };
    const auto moveBack = [&]() {
        if (QFile::rename(newWorkingCopy, oldWorkingCopy))
            followWorkingCopy(oldWorkingCopy);
    };
    if (!writeDocumentFile(newPath, moveWorkingCopy, moveBack)) {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::critical(tr("Dateifehler"),
                               tr("Fehler beim Kopieren der Working Copy Datei.")));
        return false;
    }
    QFile::setPermissions(newWorkingCopy, UserOnly);
    m_workingCopyPath = newWorkingCopy;
    return true;
}

QString KVXDocument::backupName(const QString &path, int generation)
{
    if (generation == 0)
        return path + QStringLiteral(".bak");
    if (generation < 10)
        return QStringLiteral("%1.0%2.bak").arg(path).arg(generation);
    return QStringLiteral("%1.%2.bak").arg(path).arg(generation);
}

int KVXDocument::backupGenerations()
{
    // A value that is no number counts as absent, not as "no backups".
    bool isNumber = false;
    const int generations = CWjSettings().value(WjKey::NumberOfBackups, 5).toInt(&isNumber);
    return isNumber ? generations : 5;
}

bool KVXDocument::saveInPlace()
{
    if (m_filepath.isEmpty()) {
        KVXDocument::showMessage(messageParent(),
                                 KvxError::critical(tr("interner Fehler"), tr("Dateiname fehlt.")));
        return false;
    }
    ScopedOverrideCursor busy(Qt::WaitCursor, ScopedOverrideCursor::AtOnce);
    const int generations = backupGenerations();
    // The backups turn over only once the new file is complete beside the
    // document: a save cut off before that leaves every generation as it was.
    bool backupKept = false;
    const auto keepBackup = [&]() {
        if (generations <= 0 || backupKept || backupIsCurrentDocument())
            return true;
        backupKept = true;
        const bool newestFree = rotateBackups(generations);
        passes(SaveBackupsRotated);
        if (!newestFree)
            return true;
        bool copied = writeNewestBackup(m_filepath);
        if (!passes(SaveBackupWritten))
            copied = false;
        if (!copied) {
            {
                const ScopedOverrideCursor message(Qt::ArrowCursor);
                KVXDocument::showMessage(
                    messageParent(),
                    KvxError::warning(tr("Dateifehler"),
                                      tr("Kopieren der Backup-Datei\n%1\n fehlgeschlagen.")
                                          .arg(native(m_filepath))));
            }
        }
        return true;
    };
    const Replaced replaced = replaceByWorkingCopy(m_filepath, keepBackup);
    if (replaced == Replaced::Failed
        || (replaced == Replaced::NotHere && !writeDocumentFile(m_filepath, keepBackup))) {
        busy.release();
        KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(
                tr("Dateifehler"),
                tr("Kopieren der Datei\n%1\n fehlgeschlagen.").arg(native(m_workingCopyPath))));
        return false;
    }
    return true;
}

// True when generation 0 is the document file itself: a save cut off after
// making it and before replacing the document. Turning the generations over
// again would push an older state out for a second copy of the same one. A
// link at that name is no backup, even one that leads to the document.
bool KVXDocument::backupIsCurrentDocument() const
{
    struct stat backup;
    struct stat document;
    return ::lstat(QFile::encodeName(backupName(m_filepath, 0)).constData(), &backup) == 0
        && S_ISREG(backup.st_mode)
        && ::stat(QFile::encodeName(m_filepath).constData(), &document) == 0
        && backup.st_dev == document.st_dev && backup.st_ino == document.st_ino;
}

namespace {
// Renames a plain file without ever replacing what has the new name.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a second name, then the first goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST || nameTaken(to))
        return false;
    // Nor hard links (a USB stick): a plain rename after a last look.
    return ::rename(source.constData(), target.constData()) == 0;
}

// The oldest generation waits under this name while the others move up, and
// goes only once the newest is written: a save cut off in between loses no
// generation. Ends in ".bak" like every generation.
QString parkedBackupName(const QString &documentPath)
{
    return documentPath + QStringLiteral(".alt.bak");
}

// Asked before each rename of the turn-over; false makes that rename fail.
bool backupRenamePasses()
{
    const auto &fault = kvxHooks().saveStepFault;
    return !fault || fault(KVXDocument::SaveBackupRenaming);
}
} // namespace

// The generations move up only as far as the first one missing, so a gap
// (left by a turn-over cut off, or by the user) is filled and nothing
// beyond it moves. Where none is missing, the oldest is parked first and
// removed only after the newest is written (writeNewestBackup): at every
// moment each generation exists under some name.
KVXDocument::BackupRotation KVXDocument::rotateBackupFiles(const QString &documentPath,
                                                           int generations)
{
    BackupRotation rotation;
    // Whatever is no plain file under a backup name was not made by a save:
    // a link there would carry the document to wherever it leads, a FIFO
    // would block the copy for ever.
    int usable = qMax(0, generations);
    for (int k = 0; k < usable; ++k) {
        if (KVXFileCopy::entryAt(backupName(documentPath, k)) == KVXFileCopy::Entry::Other) {
            rotation.notPlain = backupName(documentPath, k);
            usable = k;
        }
    }
    rotation.generations = usable;
    if (usable == 0)
        return rotation;
    int free = 0;
    while (free < usable
           && KVXFileCopy::entryAt(backupName(documentPath, free)) != KVXFileCopy::Entry::Missing)
        ++free;
    if (free == usable) {
        free = usable - 1;
        const QString oldest = backupName(documentPath, free);
        const QString parked = parkedBackupName(documentPath);
        const KVXFileCopy::Entry parkedEntry = KVXFileCopy::entryAt(parked);
        // One parked already is older than every generation: a turn-over
        // cut off after the newest was written left it.
        if (parkedEntry == KVXFileCopy::Entry::RegularFile)
            ::unlink(QFile::encodeName(parked).constData());
        const bool movedAside = parkedEntry != KVXFileCopy::Entry::Other && backupRenamePasses()
            && renameNoReplace(oldest, parked);
        if (!movedAside && parkedEntry != KVXFileCopy::Entry::Other) {
            rotation.removeFailed = oldest;
        } else if (!movedAside && ::unlink(QFile::encodeName(oldest).constData()) != 0
                   && errno != ENOENT) {
            // Nowhere to park it: it goes at once, as it always did.
            rotation.removeFailed = oldest;
        }
    }
    for (int k = free; k >= 1; --k) {
        const QString from = backupName(documentPath, k - 1);
        if (!backupRenamePasses() || !renameNoReplace(from, backupName(documentPath, k)))
            rotation.renameFailed << from;
    }
    return rotation;
}

bool KVXDocument::writeNewestBackup(const QString &documentPath)
{
    const QString backup = backupName(documentPath, 0);
    // The document file is only ever replaced by renaming a new file over
    // it, never written in place, so a second name for the old file is as
    // good a backup as a copy, without writing the whole file again. The
    // name goes to the file itself, not to a symbolic link in front of it:
    // the link would show the new content once the file is replaced. Like
    // link(), the copy never replaces what has the name meanwhile.
    bool written = ::linkat(AT_FDCWD, QFile::encodeName(documentPath).constData(), AT_FDCWD,
                            QFile::encodeName(backup).constData(), AT_SYMLINK_FOLLOW)
        == 0;
    if (!written && errno == EEXIST)
        return false;
    if (!written)
        written = KVXFileCopy::copyNew(documentPath, backup).ok;
    const QString parked = parkedBackupName(documentPath);
    if (written && KVXFileCopy::entryAt(parked) == KVXFileCopy::Entry::RegularFile)
        ::unlink(QFile::encodeName(parked).constData());
    return written;
}

QString kvxNotPlainBackupText(const QString &backupPath)
{
    return KVXDocument::tr(
               "Unter dem Namen der Backup-Datei\n%1\nliegt keine gewöhnliche Datei (zum "
               "Beispiel eine Verknüpfung). Sie wird weder beschrieben noch umbenannt oder "
               "gelöscht; die Backups werden nur bis zu diesem Namen weitergeführt.")
        .arg(native(backupPath));
}

// False when generation 0 cannot be made: its name holds something that is
// no plain file.
bool KVXDocument::rotateBackups(int generations)
{
    const BackupRotation rotation = rotateBackupFiles(m_filepath, generations);
    if (rotation.removeFailed.isEmpty() && rotation.renameFailed.isEmpty()
        && rotation.notPlain.isEmpty())
        return true;
    {
        const ScopedOverrideCursor message(Qt::ArrowCursor);
        if (!rotation.removeFailed.isEmpty())
            KVXDocument::showMessage(
                messageParent(),
                KvxError::warning(tr("Dateifehler"),
                                  tr("Löschen der Backup-Datei\n%1\n fehlgeschlagen.")
                                      .arg(native(rotation.removeFailed))));
        for (const QString &from : rotation.renameFailed)
            KVXDocument::showMessage(
                messageParent(),
                KvxError::warning(
                    tr("Dateifehler"),
                    tr("Umbenennen der Backup-Datei\n%1\n fehlgeschlagen.").arg(native(from))));
        if (!rotation.notPlain.isEmpty())
            KVXDocument::showMessage(
                messageParent(),
                KvxError::warning(tr("Datei-Warnung"),
                                  kvxNotPlainBackupText(rotation.notPlain) + QLatin1Char('\n')
                                      + tr("Das Dokument selbst wird gespeichert.")));
    }
    return rotation.generations > 0;
}

QString KVXDocument::settingsBackupFolder()
{
    // The per-user data folder of the program, whatever the running binary is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName;
}

bool KVXDocument::saveSettingsBackup()
{
    const auto &writeSettingsFile = kvxHooks().writeSettingsFile;
    if (!writeSettingsFile)
        return true;
    const QString folder = settingsBackupFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        KVXDocument::showMessage(
            nullptr,
            KvxError::critical(
                tr("Fehler"),
                tr("Ordner %1 \nzum Speichern der Einstellungen konnte nicht angelegt werden!")
                    .arg(folder)));
        return false;
    }
    const QString base = QDir(folder).absoluteFilePath(QStringLiteral("WJT-Settings"));
    // Only plain files turn over: a rename onto a link would copy through it
    // where the plain rename is refused.
    if (KVXFileCopy::entryAt(settingsCopyName(base, 12)) == KVXFileCopy::Entry::RegularFile)
        QFile::remove(settingsCopyName(base, 12));
    for (int k = 11; k >= 1; --k) {
        if (KVXFileCopy::entryAt(settingsCopyName(base, k)) == KVXFileCopy::Entry::RegularFile)
            renameNoReplace(settingsCopyName(base, k), settingsCopyName(base, k + 1));
    }
    const QString newest = settingsCopyName(base, 1);
    {
        // The settings may carry personal data: the copy is the user's alone
        // from its first byte (the writer keeps an existing file's rights).
        // Whatever still has the name after the rotation (a planted link, say)
        // is never written through.
        QFile file(newest);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.setPermissions(UserOnly);
    }
    return writeSettingsFile(newest);
}

// ---------------------------------------------------------------------------
// Close

bool KVXDocument::close()
{
    if (!m_valid)
        return false;
    emit documentClosed(this);
    m_valid = false;
    for (const QString &file : qAsConst(m_exportedImages))
        QFile::remove(file);
    m_exportedImages.clear();
    for (const QString &file : qAsConst(m_exportedThumbnails))
        QFile::remove(file);
    m_exportedThumbnails.clear();
    // Only the folder itself: its parent is the program's private temporary
    // folder, which must stay for the rest of the run.
    if (!m_imageFolder.isEmpty())
        QDir().rmdir(m_imageFolder);
    m_imageFolder.clear();
    m_uploadImages.clear();
    m_uploadThumbnails.clear();
    releaseModels();
    m_transactionDepth = 0;
    dropConnection(false);
    if (!removeLockedWorkingCopy()) {
        KVXDocument::showMessage(
            messageParent(),
            KvxError::warning(
                tr("Dateifehler"),
                tr("Löschen der Datei\n%1\n fehlgeschlagen.").arg(native(m_workingCopyPath))));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Transactions and ids

int KVXDocument::beginTransaction()
{
    if (m_transactionDepth == 0) {
        QSqlQuery begin(s_database);
        begin.exec(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
    }
    return ++m_transactionDepth;
}

bool KVXDocument::rollbackTransaction()
{
    if (m_transactionDepth <= 0) {
        m_transactionDepth = 0;
        return false;
    }
    m_transactionDepth = 0;
    QSqlQuery rollback(s_database);
    rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
    for (QSqlTableModel *model :
         findChildren<QSqlTableModel *>(QString(), Qt::FindDirectChildrenOnly))
        model->select();
    return true;
}

bool KVXDocument::endTransaction()
{
    if (m_transactionDepth <= 0) {
        m_transactionDepth = 0;
        return false;
    }
    if (--m_transactionDepth > 0)
        return true;
    QSqlQuery commit(s_database);
    if (!commit.exec(QStringLiteral("COMMIT TRANSACTION"))) {
        qCDebug(kvxDiagnostics) << commit.lastError();
        m_commitError = KvxError::failure(QString(), commit.lastError().text());
        return false;
    }
    return true;
}

// A counter hands out counter + 1; an id must stay a positive int, as every
// reader of the file takes it for one.
bool KVXDocument::idCounterHasRoom(qint64 counter)
{
    return counter >= 0 && counter < std::numeric_limits<int>::max();
}

void KVXDocument::refuseExhaustedCounter(const QString &table, qint64 counter)
{
    m_counterRefused = true;
    KVXDocument::showMessage(
        messageParent(),
        KvxError::critical(tr("Nummernvergabe"),
                           tr("Der Zähler der Tabelle %1 steht auf %2; es kann keine weitere Zeile "
                              "angelegt werden.\nDas Dokument ist beschädigt oder wurde "
                              "verändert. Legen Sie eine neue Datei an.")
                               .arg(table)
                               .arg(counter)));
}

// The next id of a table is free when its counter has room; the reason is
// shown when it has not.
bool KVXDocument::nextIdAvailable(const QString &table)
{
    QSqlQuery select(s_database);
    select.prepare(
        QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
    select.bindValue(QStringLiteral(":tablename"), table);
    if (!select.exec() || !select.next())
        return true;
    const qint64 counter = select.value(0).toLongLong();
    if (idCounterHasRoom(counter))
        return true;
    refuseExhaustedCounter(table, counter);
    return false;
}

void KVXDocument::sqlTableIdGenerator(int row, QSqlRecord &record)
{
    Q_UNUSED(row)
    auto *model = qobject_cast<QSqlTableModel *>(sender());
    if (!model)
        return;
    const QVariant current = record.value(QStringLiteral("id"));
    if (!current.isNull() && current.toInt() != 0)
        return;
    const QString table = model->tableName();

    beginTransaction();
    QSqlQuery select(s_database);
    select.prepare(QStringLiteral(
        "SELECT id_table, id_counter FROM id_generator WHERE id_table = :tablename"));
    select.bindValue(QStringLiteral(":tablename"), table);
    select.exec();
    int newId = 1;
    QSqlQuery write(s_database);
    if (select.next()) {
        const qint64 counter = select.value(1).toLongLong();
        if (!idCounterHasRoom(counter)) {
            select.finish();
            endTransaction();
            refuseExhaustedCounter(table, counter);
            // The model takes the row back; nothing reaches the file.
            if (auto *kvxModel = qobject_cast<KVXSqlTableModel *>(model))
                kvxModel->refuseInsert();
            return;
        }
        newId = int(counter + 1);
        write.prepare(QStringLiteral(
            "UPDATE id_generator SET id_counter = :newid WHERE id_table = :tablename"));
        write.bindValue(QStringLiteral(":newid"), newId);
        write.bindValue(QStringLiteral(":tablename"), table);
    } else {
        write.prepare(QStringLiteral(
            "INSERT INTO id_generator (id_table, id_counter) VALUES (:tablename, 1)"));
        write.bindValue(QStringLiteral(":tablename"), table);
    }
    select.finish();
    write.exec();
    endTransaction();
    record.setValue(QStringLiteral("id"), newId);
    // A field the model did not set itself is left out of its INSERT, and
    // SQLite would then pick an id of its own that the model never sees.
    record.setGenerated(QStringLiteral("id"), true);
}

// Every report model reads its rows by report id; without an index each of
// them reads the whole table, which on a document of a thousand reports makes
// copying or locking one report cost more than copying the whole file. An
// index is no table: readers of the file that do not know it never see it.
const QStringList &KVXDocument::reportSectionTables()
{
    return KVXReportSections::tables();
}

const QStringList &KVXDocument::countedTables()
{
    static const QStringList tables = QStringList {
        QStringLiteral("kvx"), QStringLiteral("addresslist"), QStringLiteral("addresslist_item"),
        QStringLiteral("company"), QStringLiteral("entry")
    } + reportSectionTables();
    return tables;
}

const QStringList &KVXDocument::documentTables()
{
    static const QStringList tables
        = QStringList { QStringLiteral("id_generator"), QStringLiteral("meta"),
                        QStringLiteral("image"),        QStringLiteral("kvx"),
                        QStringLiteral("company"),      QStringLiteral("entry") }
        + reportSectionTables()
        + QStringList { QStringLiteral("addresslist"), QStringLiteral("addresslist_item"),
                        QStringLiteral("external_entry_number") };
    return tables;
}

void KVXDocument::ensureReportIndexes()
{
    KVXTransactionGuard guard(this);
    // The names are this program's own, never taken from the document.
    for (const QString &table : reportSectionTables()) {
        QSqlQuery query(s_database);
        query.exec(
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_entry_id ON %1 (entry_id)").arg(table));
    }
}

// Earlier builds let SQLite choose the ids, so a document may hold rows above
// its counters; the next id handed out must lie above every stored one.
void KVXDocument::raiseIdCounters()
{
    KVXTransactionGuard guard(this);
    // The names are this program's own, never taken from the document.
    for (const QString &table : countedTables()) {
        QSqlQuery highest(s_database);
        if (!highest.exec(QStringLiteral("SELECT max(id) FROM %1").arg(table)) || !highest.next()
            || highest.value(0).isNull())
            continue;
        const qint64 top = highest.value(0).toLongLong();
        QSqlQuery counter(s_database);
        counter.prepare(
            QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
        counter.bindValue(QStringLiteral(":tablename"), table);
        if (!counter.exec())
            continue;
        const bool known = counter.next();
        if (known && counter.value(0).toLongLong() >= top)
            continue;
        counter.finish();
        QSqlQuery write(s_database);
        write.prepare(known ? QStringLiteral("UPDATE id_generator SET id_counter = :counter WHERE "
                                             "id_table = :tablename")
                            : QStringLiteral("INSERT INTO id_generator (id_table, id_counter) "
                                             "VALUES (:tablename, :counter)"));
        write.bindValue(QStringLiteral(":tablename"), table);
        write.bindValue(QStringLiteral(":counter"), top);
        write.exec();
    }
}

// ---------------------------------------------------------------------------
// Temporary files

QString KVXDocument::tempFileName(const QString &suffix) const
{
    QString folder = KVXTempDir::path();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    for (;;) {
        QElapsedTimer ticks;
        ticks.start();
        QString name = QStringLiteral("%1/wjt_temp.%2.%3")
                           .arg(folder)
                           .arg(quint64(ticks.msecsSinceReference()))
                           .arg(QRandomGenerator::global()->bounded(RAND_MAX));
        if (!suffix.isNull())
            name += QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(name))
            return name;
        QThread::msleep(500);
    }
}

QString KVXDocument::getFreeTempFile(const QString &suffix)
{
    const QString name = tempFileName(suffix);
    m_handedOutTempFiles.append(name);
    return name;
}

void KVXDocument::registerScriptObject(QScriptEngine *engine)
{
    if (!engine)
        return;
    // No parent: the engine alone decides when the object goes, so each
    // engine keeps its own object for as long as it runs.
    auto *facade = new KVXScriptDocument(this, nullptr);
    // Scripts see the document's own methods only: no children, no
    // deleteLater, nothing QObject has.
    const QScriptValue object = engine->newQObject(facade, QScriptEngine::ScriptOwnership,
                                                   QScriptEngine::ExcludeChildObjects
                                                       | QScriptEngine::ExcludeSuperClassContents
                                                       | QScriptEngine::ExcludeDeleteLater);
    engine->globalObject().setProperty(QStringLiteral("document"), object,
                                       QScriptValue::KeepExistingFlags);
}

// ---------------------------------------------------------------------------
// Meta keys

QList<int> KVXDocument::metaRows(const QString &key)
{
    QList<int> rows;
    if (!m_modelMeta)
        return rows;
    const int count = m_modelMeta->rowCount(QModelIndex(), true);
    for (int row = 0; row < count; ++row) {
        if (m_modelMeta->fieldData(row, QStringLiteral("key"), Qt::DisplayRole).toString() == key)
            rows << row;
    }
    return rows;
}

void KVXDocument::setFileVersion(const QString &version)
{
    if (!m_modelMeta)
        return;
    for (int row : metaRows(QStringLiteral("fileversion")))
        m_modelMeta->setFieldData(row, QStringLiteral("value"), version, Qt::EditRole);
    m_modelMeta->submitAll();
}

void KVXDocument::readFileVersion()
{
    // A document without the key must not inherit the previous document's value.
    m_fileVersion.clear();
    const QList<int> rows = metaRows(QStringLiteral("fileversion"));
    if (!rows.isEmpty())
        m_fileVersion
            = m_modelMeta->fieldData(rows.last(), QStringLiteral("value"), Qt::EditRole).toString();
}

void KVXDocument::setNoFileSizeWarning()
{
    if (!m_modelMeta)
        return;
    const QList<int> rows = metaRows(QStringLiteral("NoFileSizeWarning"));
    if (rows.isEmpty())
        m_modelMeta->appendRow({ { QStringLiteral("key"), QStringLiteral("NoFileSizeWarning") },
                                 { QStringLiteral("value"), 1 } });
    else
        m_modelMeta->setFieldData(rows.first(), QStringLiteral("value"), QStringLiteral("1"),
                                  Qt::EditRole);
    m_modelMeta->submitAll();
}

int KVXDocument::noFileSizeWarning()
{
    const QList<int> rows = metaRows(QStringLiteral("NoFileSizeWarning"));
    if (rows.isEmpty())
        return 0;
    return m_modelMeta->fieldData(rows.first(), QStringLiteral("value"), Qt::DisplayRole).toInt();
}

bool KVXDocument::isExportedTo()
{
    return !metaRows(QStringLiteral("exportedTo")).isEmpty();
}

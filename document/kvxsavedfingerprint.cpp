#include "document/kvxsavedfingerprint.h"

#include "document/kvxfilestate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The first page holds the header with the change counter and the root of
// the schema; its size is read from the header, at most the largest page.
const int FirstPageBytes = 65536;

QByteArray timeText(const struct timespec &time)
{
    return QByteArray::number(qint64(time.tv_sec)) + '.' + QByteArray::number(qint64(time.tv_nsec));
}

// The notes folder, made the user's alone where the program makes it; one
// that is there already (the user's, or a link the user put there) keeps
// its rights.
bool notesFolderReady()
{
    const QString folder = KVXSavedFingerprint::notesFolder();
    struct stat entry;
    if (::stat(QFile::encodeName(folder).constData(), &entry) == 0)
        return S_ISDIR(entry.st_mode);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0)
        return true;
    return errno == EEXIST && ::stat(QFile::encodeName(folder).constData(), &entry) == 0
        && S_ISDIR(entry.st_mode);
}

} // namespace

// One note per document name: a save overwrites the note of the file it
// replaced, so the notes do not pile up one per saved version. The file's
// device and inode are in the note itself.
QString KVXSavedFingerprint::noteName(const QString &documentPath)
{
    QString name = QFileInfo(documentPath).canonicalFilePath();
    if (name.isEmpty())
        name = QFileInfo(documentPath).absoluteFilePath();
    return KVXSavedFingerprint::notesFolder() + QLatin1Char('/')
        + QString::fromLatin1(
               QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha256)
                   .toHex()
                   .left(40));
}

bool KVXSavedFingerprint::sameState(const struct stat &a, const struct stat &b)
{
    return KVXFileState(a).untouchedSince(KVXFileState(b));
}

QString KVXSavedFingerprint::notesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/kvxdesk/saved-documents");
}

QByteArray KVXSavedFingerprint::fingerprintOf(int fd, const struct stat &state)
{
    QByteArray page(FirstPageBytes, '\0');
    const ssize_t got = ::pread(fd, page.data(), size_t(page.size()), 0);
    struct stat after;
    // A file system that keeps whole seconds only (FAT, some shares) cannot
    // tell two writes within a second apart: no note vouches for it.
    if (got < 100 || ::fstat(fd, &after) != 0 || !sameState(after, state)
        || (state.st_ctim.tv_nsec == 0 && state.st_mtim.tv_nsec == 0)
        || !page.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QByteArray();
    const int raw = quint8(page.at(16)) << 8 | quint8(page.at(17));
    const int pageSize = raw == 1 ? 65536 : raw;
    page.truncate(int(std::min<ssize_t>(got, pageSize)));
    return QByteArray("2 ") + QByteArray::number(quint64(state.st_dev)) + ' '
        + QByteArray::number(quint64(state.st_ino)) + ' '
        + QByteArray::number(qint64(state.st_size)) + ' ' + timeText(state.st_mtim) + ' '
        + timeText(state.st_ctim) + ' ' + page.mid(24, 4).toHex() + ' '
        + QByteArray::number(qHashBits(page.constData(), size_t(page.size()), 0x6b7678), 16);
}

void KVXSavedFingerprint::record(const QString &documentPath, const struct stat &written)
{
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat state;
    // The rename that gave the file its name moved only its change time:
    // anything else moved means another program wrote it since.
    const QByteArray note = ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode)
            && KVXFileState(state).sameContentAs(KVXFileState(written))
        ? fingerprintOf(fd, state)
        : QByteArray();
    ::close(fd);
    if (note.isEmpty() || !notesFolderReady())
        return;
    QSaveFile out(noteName(documentPath));
    if (out.open(QIODevice::WriteOnly) && out.write(note) == note.size())
        out.commit();
}

bool KVXSavedFingerprint::matches(const QString &documentPath, const struct stat &seen)
{
    // Only a plain file is a note: opened without waiting (a FIFO would wait
    // for a writer) and without following a link.
    const int noteFd = ::open(QFile::encodeName(noteName(documentPath)).constData(),
                              O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (noteFd < 0)
        return false;
    struct stat noteState;
    QByteArray note(256, '\0');
    const ssize_t got = ::fstat(noteFd, &noteState) == 0 && S_ISREG(noteState.st_mode)
        ? ::read(noteFd, note.data(), size_t(note.size()))
        : -1;
    ::close(noteFd);
    if (got <= 0)
        return false;
    note.truncate(int(got));
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray now = fingerprintOf(fd, seen);
    ::close(fd);
    return !now.isEmpty() && now == note;
}

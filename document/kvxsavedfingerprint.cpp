#include "document/kvxsavedfingerprint.h"

#include "document/kvxfilelookwithoutconnection.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

#include <cerrno>
#include <ctime>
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

bool notesFolderReady();

struct timespec fromText(const QByteArray &text, bool *ok)
{
    const QList<QByteArray> parts = text.split('.');
    bool secondsOk = false;
    bool nanoOk = false;
    struct timespec time = {};
    if (parts.size() == 2) {
        time.tv_sec = time_t(parts.at(0).toLongLong(&secondsOk));
        time.tv_nsec = long(parts.at(1).toLong(&nanoOk));
    }
    *ok = secondsOk && nanoOk;
    return time;
}

// The hashes of the last saves' files a note keeps, for the backups they
// became: at least as many as backups are kept.
constexpr int KeptSavedHashes = 32;
// The line of a note that lists them, newest first: "saved H1 H2 …".
const QByteArray SavedHashesLine("saved");
// The field of that line that names the hash of bytes whose every table was
// walked to its end, "walked:H". Not of a hash's form, so that an earlier
// build passes over it, and drops it when it writes the note anew.
const QByteArray WalkedField("walked:");

// Writes the note of the document in its own name, readable by the user
// alone: a link or a FIFO put there is replaced, never written through.
// "FINGERPRINT [HASH] KNOWN", then the line of saved hashes where there are
// any or the hash's tables were walked (`walked`).
void writeNote(const QString &documentPath, const QByteArray &fingerprint, const QByteArray &hash,
               const struct timespec &known, const QList<QByteArray> &savedHashes, bool walked)
{
    if (fingerprint.isEmpty() || !notesFolderReady())
        return;
    const QByteArray bytes = hash.isEmpty() ? QByteArray() : hash + ' ';
    QByteArray text = fingerprint + ' ' + bytes + timeText(known);
    QList<QByteArray> line = savedHashes;
    if (walked && !hash.isEmpty())
        line.append(WalkedField + hash);
    if (!line.isEmpty())
        text += '\n' + SavedHashesLine + ' ' + line.join(' ');
    KVXFilePlacing::writeOver(KVXFilePlacing::Beside::SavedNote,
                              QFile::encodeName(KVXSavedFingerprint::noteName(documentPath)), text,
                              S_IRUSR | S_IWUSR);
}

// A note's hash: hex digits of SHA-256.
bool isHashText(const QByteArray &text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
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
    if (got < 100 || ::fstat(fd, &after) != 0
        || !KVXFileState(after).untouchedSince(KVXFileState(state))
        || !KVXFileState(state).keepsFineTimes()
        || !page.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QByteArray();
    const int raw = quint8(page.at(16)) << 8 | quint8(page.at(17));
    const int pageSize = raw == 1 ? 65536 : raw;
    page.truncate(int(std::min<ssize_t>(got, pageSize)));
    return QByteArray("3 ") + KVXFileState(state).text(KVXFileState::Stored::SavedNote) + ' '
        + page.mid(24, 4).toHex() + ' '
        + QByteArray::number(qHashBits(page.constData(), size_t(page.size()), 0x6b7678), 16);
}

QByteArray KVXSavedFingerprint::wholeFileHash(const QByteArray &fingerprint)
{
    return fingerprint.isEmpty()
        ? QByteArray()
        : QCryptographicHash::hash(fingerprint, QCryptographicHash::Sha256).toHex();
}

void KVXSavedFingerprint::record(const QString &documentPath, const struct stat &written,
                                 const QByteArray &counter, const QByteArray &hash,
                                 bool tablesWalked)
{
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat state;
    // The rename that gave the file its name moved only its change time:
    // anything else moved means another program wrote it since, and a
    // commit within the tick of the save's write moved the counter.
    QByteArray note = ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode)
            && KVXFileState(state).sameContentAs(KVXFileState(written))
        ? fingerprintOf(fd, state)
        : QByteArray();
    if (!note.isEmpty() && (counter.size() != 4 || note.split(' ').value(6) != counter.toHex()))
        note.clear();
    ::close(fd);
    // The file this save replaced became the newest backup: the hashes of
    // what the saves wrote tell which backups still hold those bytes.
    QList<QByteArray> saved = savedHashes(documentPath);
    if (isHashText(hash)) {
        saved.removeAll(hash);
        saved.prepend(hash);
        saved = saved.mid(0, KeptSavedHashes);
    }
    // The save knows the bytes up to its own last write, not after it: by
    // time, and by the hash of what it wrote.
    writeNote(documentPath, note, isHashText(hash) ? hash : QByteArray(),
              KVXFileState(written).modified(), saved, tablesWalked);
}

void KVXSavedFingerprint::recordChecked(const QString &documentPath, const struct stat &checked,
                                        const struct timespec &checkStarted, const QByteArray &hash)
{
    if (!knownSince(checkStarted, checked))
        return;
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat state;
    const QByteArray note = ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode)
            && KVXFileState(state).untouchedSince(KVXFileState(checked))
        ? fingerprintOf(fd, state)
        : QByteArray();
    ::close(fd);
    // Checked means: in full, or every table walked over bytes a note's
    // hash vouched for.
    writeNote(documentPath, note, isHashText(hash) ? hash : QByteArray(), checkStarted,
              savedHashes(documentPath), true);
}

qint64 KVXSavedFingerprint::tickNanoseconds()
{
    // Far above a kernel's tick (at most 10 ms) and the clocks of a local
    // share that differ a little: a note made that much after the file's
    // last write costs one more full check at most.
    return 1000000000;
}

bool KVXSavedFingerprint::knownSince(const struct timespec &known, const struct stat &file)
{
    return KVXFileState(file).lastTimeBefore(known, tickNanoseconds());
}

bool KVXSavedFingerprint::matches(const QString &documentPath, const struct stat &seen)
{
    QByteArray savedHash;
    return vouches(documentPath, seen, &savedHash) == Vouch::ByTime;
}

namespace {
// The note of the document name: its fingerprint, its hash (or empty) and
// the moment from which on it knew the bytes. False where there is none.
bool readNote(const QString &documentPath, QByteArray *fingerprint, QByteArray *hash,
              struct timespec *known, QList<QByteArray> *saved = nullptr,
              QByteArray *walked = nullptr)
{
    // Only a plain file is a note: opened without waiting (a FIFO would wait
    // for a writer) and without following a link.
    const int noteFd
        = ::open(QFile::encodeName(KVXSavedFingerprint::noteName(documentPath)).constData(),
                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (noteFd < 0)
        return false;
    struct stat noteState;
    QByteArray note(4096, '\0');
    const ssize_t got = ::fstat(noteFd, &noteState) == 0 && S_ISREG(noteState.st_mode)
        ? ::read(noteFd, note.data(), size_t(note.size()))
        : -1;
    ::close(noteFd);
    if (got <= 0)
        return false;
    note.truncate(int(got));
    const int lineEnd = note.indexOf('\n');
    if (lineEnd >= 0) {
        const QList<QByteArray> line = note.mid(lineEnd + 1).split(' ');
        if (line.value(0) == SavedHashesLine) {
            for (const QByteArray &field : line.mid(1)) {
                if (saved && isHashText(field))
                    saved->append(field);
                else if (walked && field.startsWith(WalkedField)
                         && isHashText(field.mid(WalkedField.size())))
                    *walked = field.mid(WalkedField.size());
            }
        }
        note.truncate(lineEnd);
    }
    const int space = note.lastIndexOf(' ');
    bool timeOk = false;
    *known = fromText(note.mid(space + 1), &timeOk);
    if (space < 0 || !timeOk)
        return false;
    note.truncate(space);
    // "FINGERPRINT HASH" or "FINGERPRINT": the fingerprint's own fields are
    // separated by spaces too, and a hash is the only field of its form.
    const int last = note.lastIndexOf(' ');
    if (last > 0 && isHashText(note.mid(last + 1))) {
        *hash = note.mid(last + 1);
        *fingerprint = note.left(last);
    } else {
        hash->clear();
        *fingerprint = note;
    }
    return true;
}
} // namespace

KVXSavedFingerprint::Vouch KVXSavedFingerprint::vouches(const QString &documentPath,
                                                        const struct stat &seen,
                                                        QByteArray *savedHash, bool *tablesWalked)
{
    savedHash->clear();
    if (tablesWalked)
        *tablesWalked = false;
    QByteArray noted;
    QByteArray hash;
    QByteArray walked;
    struct timespec known = {};
    if (!readNote(documentPath, &noted, &hash, &known, nullptr, &walked))
        return Vouch::No;
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Vouch::No;
    const QByteArray now = fingerprintOf(fd, seen);
    ::close(fd);
    if (now.isEmpty() || noted != now)
        return Vouch::No;
    *savedHash = hash;
    if (tablesWalked)
        *tablesWalked = !hash.isEmpty() && walked == hash;
    if (knownSince(known, seen))
        return Vouch::ByTime;
    return hash.isEmpty() ? Vouch::No : Vouch::ByBytes;
}

KVXSavedFingerprint::Noted KVXSavedFingerprint::bytesAsNoted(const QString &documentPath)
{
    QByteArray noted;
    QByteArray hash;
    struct timespec known = {};
    if (!readNote(documentPath, &noted, &hash, &known))
        return Noted::Unknown;
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat seen;
    if (fd < 0 || ::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return Noted::Unknown;
    }
    Noted answer = Noted::Same;
    const QByteArray now = fingerprintOf(fd, seen);
    if (now.isEmpty() || now != noted) {
        const QByteArray bytes = hash.isEmpty()
            ? QByteArray()
            : wholeFileHash(KVXFileLookWithoutConnection::hashOf(fd));
        answer = !bytes.isEmpty() && bytes == hash ? Noted::Same : Noted::Changed;
    }
    ::close(fd);
    return answer;
}

QList<QByteArray> KVXSavedFingerprint::savedHashes(const QString &documentPath)
{
    QByteArray noted;
    QByteArray hash;
    struct timespec known = {};
    QList<QByteArray> saved;
    readNote(documentPath, &noted, &hash, &known, &saved);
    return saved;
}

QByteArray KVXSavedFingerprint::hashNotedForState(const QString &documentPath,
                                                  const struct stat &seen)
{
    QByteArray noted;
    QByteArray hash;
    struct timespec known = {};
    if (!readNote(documentPath, &noted, &hash, &known) || hash.isEmpty()
        || !KVXFileState(seen).keepsFineTimes())
        return QByteArray();
    // A write in the very tick of the save's last write and rename keeps
    // both times: only a file whose bytes were known a tick after its last
    // time, or whose times differ (a write after the rename would have
    // moved the modification time to the change time or later), shows that
    // nothing wrote it since.
    const bool timesTell = knownSince(known, seen) || KVXFileState(seen).timesApart();
    if (!timesTell)
        return QByteArray();
    // The fingerprint's first fields: its form, then what the file system
    // shows of the file; the change counter and the first page's checksum
    // that follow are of its bytes.
    const QByteArray state
        = QByteArray("3 ") + KVXFileState(seen).text(KVXFileState::Stored::SavedNote) + ' ';
    return noted.startsWith(state) && noted.count(' ') == state.count(' ') + 1 ? hash
                                                                               : QByteArray();
}

QByteArray KVXSavedFingerprint::hashOfFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat info;
    const QByteArray hash = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        ? wholeFileHash(KVXFileLookWithoutConnection::hashOf(fd))
        : QByteArray();
    ::close(fd);
    return hash;
}

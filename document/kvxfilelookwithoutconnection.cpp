#include "document/kvxfilelookwithoutconnection.h"

#include "document/kvxbackupturnover.h"
#include "document/kvxchunksum.h"
#include "document/kvxdocument_p.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXFileLookWithoutConnection {

// SQLite's file change counter, bytes 24 to 27 of the header: every commit
// in rollback mode changes it.
QByteArray changeCounter(int fd)
{
    char counter[4];
    return ::pread(fd, counter, sizeof counter, 24) == ssize_t(sizeof counter)
        ? QByteArray(counter, int(sizeof counter))
        : QByteArray();
}

// The state of a write-ahead log beside a database, read without reading
// its frames: every commit into it grows it, or (once a checkpoint started
// it afresh) rewrites its header with new salts, and moves its time. No log,
// or one without a header, holds no commit.
QByteArray logLook(const QString &database)
{
    // SQLite keeps the log beside the file a link leads to.
    const int fd = ::open(
        QFile::encodeName(documentFilePath(database) + KVXWorkingCopyFiles::WalSuffix).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? QByteArray() : QByteArray("unreadable");
    struct stat log;
    char header[32];
    QByteArray look;
    if (::fstat(fd, &log) != 0 || !S_ISREG(log.st_mode))
        look = "other";
    else if (log.st_size >= off_t(sizeof header)
             && ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header))
        look = KVXFileState(log).text(KVXFileState::Stored::LogLook) + ' '
            + QByteArray(header, int(sizeof header)).toHex();
    ::close(fd);
    return look;
}

// What another program's commit changes, read cheaply: the file under the
// name (device, inode, size, modification time), SQLite's change counter and
// the log beside it. Empty where no plain file has the name.
QByteArray cheapLook(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat file;
    if (fd < 0)
        return QByteArray();
    QByteArray look;
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode))
        look = KVXFileState(file).text(KVXFileState::Stored::DocumentLook) + ' '
            + changeCounter(fd).toHex() + ' ' + logLook(path);
    ::close(fd);
    return look;
}

namespace {
// Whether a lock another connection holds meets a read lock of one byte of
// the file: asked as an open file description's lock, which meets every
// process's record locks, this one's included, and which a close of this
// probe never takes from anyone.
bool byteWriteLocked(const QString &path, off_t at)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = at;
    probe.l_len = 1;
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}
} // namespace

// Whether another program holds a write transaction on the database open:
// in rollback mode the RESERVED lock (the byte after SQLite's pending byte,
// held from a transaction's first write until it ends, while its journal
// lies beside the file), in write-ahead mode the writer's lock in the log's
// index. Renamed away under such a program, the file would take that
// program's commit into a backup, and the program would be told it failed.
bool anotherProgramWrites(const QString &database)
{
    const off_t PendingByte = 0x40000000;
    const off_t IndexWriterLock = 120;
    const QString file = documentFilePath(database);
    return byteWriteLocked(file, PendingByte + 1)
        || byteWriteLocked(file + KVXWorkingCopyFiles::WalIndexSuffix, IndexWriterLock);
}

// True when the newest backup is only a second name of the document's file:
// the save made it so and did not get to replace the document.
bool newestBackupIsDocumentFile(const QString &document)
{
    const QByteArray newest = QFile::encodeName(KVXBackupTurnOver::backupName(document, 0));
    struct stat backup;
    struct stat file;
    return ::lstat(newest.constData(), &backup) == 0 && S_ISREG(backup.st_mode)
        && ::stat(QFile::encodeName(document).constData(), &file) == 0
        && KVXFileState(backup).isSameFileAs(KVXFileState(file));
}

// A fingerprint of the file's bytes, one checksum per megabyte: it only has
// to tell this file from another program's rewrite of it, never stand
// against a forger, and a cryptographic hash of a large document cost more
// than the whole rest of an open. Qt's checksum of each megabyte, on the
// processor's CRC instruction in three lanes at once (KVXChunkSum).
QByteArray hashOf(int fd)
{
    BytesFingerprint fingerprint;
    QByteArray chunk(BytesFingerprint::ChunkBytes, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (got < 0)
            return QByteArray();
        if (got == 0)
            return fingerprint.result();
        fingerprint.add(chunk.constData(), got);
        at += got;
    }
}

void BytesFingerprint::sum(const char *chunk, int size)
{
    const uint value = KVXChunkSum::sum(chunk, size_t(size), uint(m_at >> 20));
    m_fingerprint.append(reinterpret_cast<const char *>(&value), sizeof value);
    m_at += size;
}

void BytesFingerprint::add(const char *bytes, qint64 size)
{
    while (size > 0) {
        // Whole megabytes straight from the caller's buffer; the rest
        // waits until its megabyte is complete.
        if (m_partial.isEmpty() && size >= ChunkBytes) {
            sum(bytes, ChunkBytes);
            bytes += ChunkBytes;
            size -= ChunkBytes;
            continue;
        }
        const int take = int(qMin<qint64>(size, ChunkBytes - m_partial.size()));
        m_partial.append(bytes, take);
        bytes += take;
        size -= take;
        if (m_partial.size() == ChunkBytes) {
            sum(m_partial.constData(), ChunkBytes);
            m_partial.clear();
        }
    }
}

QByteArray BytesFingerprint::result()
{
    if (!m_partial.isEmpty()) {
        sum(m_partial.constData(), m_partial.size());
        m_partial.clear();
    }
    return m_fingerprint.isEmpty() ? QByteArray("empty") : m_fingerprint;
}

// The hash of the open file as it was in `expected`; empty where it is
// another file or changed while it was read. Closes fd.
QByteArray hashOfState(int fd, struct stat expected)
{
    struct stat before;
    struct stat after;
    QByteArray hash;
    // The change time also moves without a write (a rename, a second name,
    // new rights, all of which open itself may cause): a write moves the
    // modification time.
    if (::fstat(fd, &before) == 0 && KVXFileState(before).sameContentAs(KVXFileState(expected))) {
        hash = hashOf(fd);
        if (::fstat(fd, &after) != 0 || !KVXFileState(after).sameContentAs(KVXFileState(expected)))
            hash.clear();
    }
    ::close(fd);
    return hash;
}

} // namespace KVXFileLookWithoutConnection

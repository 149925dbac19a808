#include "document/kvxfilecopy.h"

#include "core/kvxhooks.h"
#include "document/kvxfilelookwithoutconnection.h"
#include "document/kvxfileownership.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace KVXFileCopy {

namespace {

Outcome failure(QFileDevice::FileError error, int code)
{
    Outcome outcome;
    outcome.error = error;
    outcome.errorText = qt_error_string(code);
    return outcome;
}

// Closes a descriptor and, unless kept, removes the temporary file.
class TempFile
{
public:
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!name.isEmpty())
            ::unlink(name.constData());
    }
    int fd = -1;
    QByteArray name;
};

class Descriptor
{
public:
    explicit Descriptor(int value)
        : fd(value)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd;
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies the open file into a new file under name, which must not exist:
// O_EXCL keeps whatever appeared there. A copy cut short removes its file.
bool writeNew(int from, const QByteArray &name, mode_t mode, const KVXFileState &source)
{
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           mode | S_IRUSR | S_IWUSR);
    if (out < 0)
        return false;
    const bool done = ::lseek(from, 0, SEEK_SET) == 0 && copyContents(from, out)
        && ::fchmod(out, mode) == 0 && source.giveTimesTo(out) && ::fsync(out) == 0;
    const int error = errno;
    ::close(out);
    if (!done) {
        ::unlink(name.constData());
        errno = error;
    }
    return done;
}

Outcome copy(const QString &source, const QString &target, bool mayReplace, const Check &check)
{
    removeStaleTemporaries(target);

    // The source is opened without blocking, so a FIFO under its name cannot
    // hang the program, and must be a plain file.
    Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0)
        return failure(QFileDevice::OpenError, errno);
    struct stat sourceInfo;
    if (::fstat(in.fd, &sourceInfo) != 0)
        return failure(QFileDevice::ReadError, errno);
    if (!S_ISREG(sourceInfo.st_mode))
        return failure(QFileDevice::OpenError, EINVAL);
    ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);

    mode_t mode = sourceInfo.st_mode & 07777;
    struct stat existing;
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0) {
        if (!mayReplace)
            return failure(QFileDevice::CopyError, EEXIST);
        if (S_ISREG(existing.st_mode))
            mode = existing.st_mode & 07777;
    }

    TempFile temp;
    // The clean-up takes only names with the program's mark, never a
    // user's "~NAME.notiz1.tmp".
    const QByteArray pattern = QFile::encodeName(KVXOwnNames::copyTemporaryTemplate(target));
    QByteArray name = pattern;
    temp.fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (temp.fd < 0)
        return failure(QFileDevice::OpenError, errno);
    temp.name = name;
    // Tells a later clean-up that this copy is still running.
    ::flock(temp.fd, LOCK_EX | LOCK_NB);

    qint64 allowed = -1;
    if (const auto &fault = kvxHooks().fileCopyFault)
        allowed = fault(target);
    if (allowed < 0 && !copyContents(in.fd, temp.fd))
        return failure(QFileDevice::WriteError, errno);
    // A copy a test cuts short: in pieces, up to where it stops.
    QByteArray buffer(allowed < 0 ? 0 : 1 << 16, Qt::Uninitialized);
    while (allowed >= 0) {
        const ssize_t got = ::read(in.fd, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failure(QFileDevice::ReadError, errno);
        }
        if (got == 0)
            break;
        qint64 size = got;
        if (allowed >= 0 && size > allowed)
            size = allowed;
        if (!writeAll(temp.fd, buffer.constData(), size))
            return failure(QFileDevice::WriteError, errno);
        if (allowed >= 0) {
            allowed -= size;
            if (size < got)
                return failure(QFileDevice::WriteError, ENOSPC);
        }
    }

    // The synchronisation takes equal times for an untouched pair, so the
    // copy carries the source's time, not the moment it was written.
    const KVXFileState sourceState(sourceInfo);
    if (::fchmod(temp.fd, mode) != 0 || !sourceState.giveTimesTo(temp.fd))
        return failure(QFileDevice::PermissionsError, errno);
    if (::fsync(temp.fd) != 0)
        return failure(QFileDevice::WriteError, errno);
    if (check && !check(QFile::decodeName(temp.name))) {
        Outcome refused = failure(QFileDevice::CopyError, EINVAL);
        refused.refused = true;
        return refused;
    }

    const QByteArray targetName = QFile::encodeName(target);
    if (mayReplace) {
        if (!KVXFilePlacing::replace(temp.name, targetName))
            return failure(QFileDevice::RenameError, errno);
    } else if (!KVXFilePlacing::placeNew(temp.name, targetName, [&]() {
                   // Neither hard links nor a rename that keeps what is
                   // there (vfat, exFAT on older kernels): written once more,
                   // into a file only this copy can have made.
                   if (!writeNew(temp.fd, targetName, mode, sourceState))
                       return false;
                   ::unlink(temp.name.constData());
                   return true;
               })) {
        return failure(QFileDevice::CopyError, errno);
    }
    temp.name.clear();
    Outcome outcome;
    outcome.ok = true;
    return outcome;
}

} // namespace

namespace {
// Copies from where `in` stands to its end into the new file out, inside the
// kernel where it can; `reached`, where given, hears after each piece how
// many bytes of out are written.
bool copyRest(int in, int out, size_t piece, const std::function<void(off_t)> &reached)
{
    off_t written = 0;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
        if (copied == 0)
            return true;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        written += copied;
        if (reached)
            reached(written);
    }
    // Not between these two files: the rest by reading and writing, from
    // where the kernel's copy stopped.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(out, buffer.constData(), got))
            return false;
        written += got;
        if (reached)
            reached(written);
    }
}

// Sums the copy's bytes on a thread of its own, right behind the kernel's
// copy: each piece is read back from the page cache just after it was
// written, while the next piece is being copied, so the copy and its sum
// take about the time of the copy alone (two passes one after the other
// took twice that; one pass through this process, reading, summing and
// writing each megabyte, half as much again).
class SumBehind
{
public:
    explicit SumBehind(int out)
        : m_out(out)
        , m_thread([this]() { run(); })
    {
    }
    ~SumBehind() { finish(); }
    SumBehind(const SumBehind &) = delete;
    SumBehind &operator=(const SumBehind &) = delete;

    void reached(off_t end)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_end = end;
        }
        m_moved.notify_one();
    }

    // Waits for the sum of every byte reached; empty where the copy could
    // not be read back.
    QByteArray finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_moved.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_failed ? QByteArray() : m_fingerprint.result();
    }

private:
    void run()
    {
        QByteArray chunk(KVXFileLookWithoutConnection::BytesFingerprint::ChunkBytes,
                         Qt::Uninitialized);
        for (off_t at = 0;;) {
            off_t end = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_moved.wait(lock, [&]() { return m_end > at || m_over; });
                end = m_end;
            }
            if (at >= end)
                return;
            while (at < end) {
                const ssize_t got = ::pread(m_out, chunk.data(),
                                            size_t(std::min<off_t>(chunk.size(), end - at)), at);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    m_failed = true;
                    return;
                }
                m_fingerprint.add(chunk.constData(), got);
                at += got;
            }
        }
    }

    const int m_out;
    std::mutex m_mutex;
    std::condition_variable m_moved;
    off_t m_end = 0;
    bool m_over = false;
    bool m_failed = false;
    KVXFileLookWithoutConnection::BytesFingerprint m_fingerprint;
    // Last: the thread starts once everything it uses is there.
    std::thread m_thread;
};

} // namespace

bool copyContents(int in, int out)
{
#ifdef FICLONE
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
#endif
    return copyRest(in, out, 1 << 30, {});
}

bool copyContents(int in, int out, QByteArray *fingerprint)
{
#ifdef FICLONE
    // A clone copies nothing: the sum reads the shared blocks once.
    if (::ioctl(out, FICLONE, in) == 0) {
        *fingerprint = KVXFileLookWithoutConnection::hashOf(out);
        return !fingerprint->isEmpty();
    }
#endif
    SumBehind sum(out);
    const bool copied = copyRest(in, out, 8 << 20, [&](off_t end) { sum.reached(end); });
    *fingerprint = sum.finish();
    return copied && !fingerprint->isEmpty();
}

Entry entryAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Entry::Missing : Entry::Other;
    return S_ISREG(info.st_mode) ? Entry::RegularFile : Entry::Other;
}

Outcome replace(const QString &source, const QString &target, const Check &check)
{
    return copy(source, target, true, check);
}

Outcome copyNew(const QString &source, const QString &target, const Check &check)
{
    return copy(source, target, false, check);
}

void removeStaleTemporaries(const QString &target)
{
    const QFileInfo targetInfo(target);
    const QString targetName = targetInfo.fileName();
    KVXOwnSweep::sweep(QFile::encodeName(targetInfo.absolutePath()),
                       { KVXOwnNames::Kind::CopyTemporary },
                       [&targetName](const KVXOwnSweep::Found &found) {
                           // A copy killed after it gave the target its file,
                           // before it dropped its own name: the two names
                           // share one file.
                           return found.named.target == targetName
                               && removeUnheldLeftover(found.path(), found.isSecondNameOfTarget());
                       });
}

bool removeUnheldLeftover(const QByteArray &path, bool secondNames)
{
    Descriptor fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat file;
    if (fd.fd < 0 || ::fstat(fd.fd, &file) != 0
        || !(secondNames ? KVXFileOwnership::mayRemoveOwnName(file)
                         : KVXFileOwnership::mayRemove(file))
        || !KVXFileOwnership::carriesOwnMark(QFileInfo(QFile::decodeName(path)).fileName())
        || ::flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat named;
    return ::lstat(path.constData(), &named) == 0
        && KVXFileState(named).isSameFileAs(KVXFileState(file)) && ::unlink(path.constData()) == 0;
}

} // namespace KVXFileCopy

bool KVXFileCopy::sameContents(int fd, const QString &path)
{
    struct stat mine;
    struct stat theirs;
    const int other
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (other < 0)
        return false;
    bool same = ::fstat(fd, &mine) == 0 && ::fstat(other, &theirs) == 0 && S_ISREG(theirs.st_mode)
        && mine.st_size == theirs.st_size;
    QByteArray a(1 << 20, Qt::Uninitialized);
    QByteArray b(1 << 20, Qt::Uninitialized);
    for (off_t at = 0; same && at < mine.st_size;) {
        const ssize_t n = ::pread(fd, a.data(), size_t(a.size()), at);
        same = n > 0 && ::pread(other, b.data(), size_t(n), at) == n
            && std::memcmp(a.constData(), b.constData(), size_t(n)) == 0;
        at += n;
    }
    ::close(other);
    return same;
}

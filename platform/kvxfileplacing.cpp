#include "platform/kvxfileplacing.h"

#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace KVXFilePlacing {

namespace {
WriteRecorder &recorderSlot()
{
    static WriteRecorder recorder;
    return recorder;
}

void heard(Beside kind, const QByteArray &path)
{
    if (recorderSlot())
        recorderSlot()(kind, path);
}

QByteArray folderOf(const QByteArray &path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// The host goes into the temporary names: a folder shared over the network
// holds the names of processes of other hosts, whose numbers say nothing
// here.
const QByteArray &hostMark()
{
    return KVXOwnNames::hostName();
}

// A new file of the user's alone beside `path`, created where no name was.
int openTemporaryBeside(const QByteArray &path, mode_t mode, QByteArray *temp)
{
    removeLeftovers(folderOf(path));
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = temporaryName(path, ::getpid(), attempt);
        const int fd
            = ::open(temp->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Locked for as long as it is written and until it has its name,
            // as a run in another PID namespace sweeping the folder cannot
            // tell by the number whether this process lives. The umask may
            // have taken rights away, never given any.
            if (!KVXOwnSweep::holdForRun(fd, *temp)) {
                ::close(fd);
                continue;
            }
            if (::fchmod(fd, mode) != 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(temp->constData());
                errno = error;
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size_t(size));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

// Gives fd's file the name, or removes it, and closes it; errno of the
// step that failed. The file is closed (and its lock given up) only once it
// has its name.
bool finish(int fd, bool written, const QByteArray &temp, const QByteArray &path, bool over,
            bool sync = true)
{
    bool done = written && (!sync || ::fsync(fd) == 0);
    int error = errno;
    if (done) {
        done = over ? replace(temp, path) : placeNew(temp, path);
        error = errno;
    }
    if (!done)
        ::unlink(temp.constData());
    ::close(fd);
    if (!done)
        errno = error;
    return done;
}

// A cache of the program's own (the saved-document note) is not synced:
// losing it in a power cut costs a check, never data, and the sync cost
// the open that writes it tens of milliseconds. It still gets its name in
// one step, so a reader finds the whole old note or the whole new one.
bool isCache(Beside kind)
{
    return kind == Beside::SavedNote;
}

bool writeWhole(Beside kind, const QByteArray &path, const QByteArray &bytes, mode_t mode,
                bool over)
{
    QByteArray temp;
    const int fd = openTemporaryBeside(path, mode, &temp);
    if (fd < 0)
        return false;
    return finish(fd, writeAll(fd, bytes.constData(), bytes.size()), temp, path, over,
                  !isCache(kind));
}

bool nameTaken(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}
} // namespace

QByteArray temporaryName(const QByteArray &path, pid_t pid, int attempt)
{
    const QByteArray name = QFile::encodeName(QFileInfo(QFile::decodeName(path)).fileName());
    return folderOf(path) + '/' + KVXOwnNames::placingTemporaryName(name, pid, attempt, hostMark());
}

int removeLeftovers(const QByteArray &folder)
{
    return KVXOwnSweep::removeStale(folder, KVXOwnNames::Kind::PlacingTemporary);
}

bool readPlain(const QByteArray &path, qint64 maxSize, QByteArray *bytes)
{
    bytes->clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0)
            break;
        if (bytes->size() + got > maxSize) {
            ::close(fd);
            bytes->clear();
            errno = EFBIG;
            return false;
        }
        bytes->append(buffer, int(got));
    }
    ::close(fd);
    return true;
}

const char *besideName(Beside kind)
{
    switch (kind) {
    case Beside::SavedNote:
        return "saved-document note";
    case Beside::SettingsSafetyCopy:
        return "settings safety copy";
    case Beside::MailCopy:
        return "mail attachment copy";
    case Beside::AlbumCopy:
        return "album picture copy";
    case Beside::AlbumPage:
        return "album page";
    case Beside::AttachmentCounter:
        return "attachment counter";
    case Beside::AttachmentCopy:
        return "attachment copy";
    case Beside::UserDictionary:
        return "user dictionary";
    case Beside::SuggestionTexts:
        return "suggestion texts";
    case Beside::KindCount:
        break;
    }
    return "";
}

WriteRecorder setWriteRecorder(WriteRecorder recorder)
{
    WriteRecorder previous = std::move(recorderSlot());
    recorderSlot() = std::move(recorder);
    return previous;
}

bool writeOver(Beside kind, const QByteArray &path, const QByteArray &bytes, mode_t mode)
{
    heard(kind, path);
    return writeWhole(kind, path, bytes, mode, true);
}

bool writeNew(Beside kind, const QByteArray &path, const QByteArray &bytes, mode_t mode)
{
    heard(kind, path);
    return writeWhole(kind, path, bytes, mode, false);
}

namespace {
// The umask as the kernel tells it, without changing it; -1 where it does
// not.
int umaskFromKernel()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("Umask:"))
            continue;
        bool ok = false;
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        return ok ? int(mask & 0777) : -1;
    }
    return -1;
}

std::atomic<int> &startUmask()
{
    static std::atomic<int> mask { -1 };
    return mask;
}
// The copy of the plain file open as `in`, from where it stands; `in` stays
// open.
bool copyFrom(int in, const QByteArray &to, mode_t mode)
{
    QByteArray temp;
    const int out = openTemporaryBeside(to, mode, &temp);
    if (out < 0)
        return false;
    bool written = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            written = got == 0;
            break;
        }
        if (!writeAll(out, buffer, got)) {
            written = false;
            break;
        }
    }
    return finish(out, written, temp, to, false);
}

bool copyOwn(Beside kind, const QByteArray &from, const QByteArray &to, const mode_t *fixedMode)
{
    heard(kind, to);
    const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat source;
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const mode_t mode = fixedMode
        ? *fixedMode
        : mode_t(source.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)
                 & ~umaskAtStart());
    const bool copied = copyFrom(in, to, mode);
    const int error = errno;
    ::close(in);
    errno = error;
    return copied;
}
} // namespace

bool copyOpenFile(int from, const QByteArray &to, mode_t mode)
{
    struct stat source;
    if (::fstat(from, &source) != 0 || !S_ISREG(source.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    return copyFrom(from, to, mode);
}

void readUmaskAtStart()
{
    int mask = umaskFromKernel();
    if (mask < 0) {
        // One thread still: setting it to read it harms nobody.
        const mode_t old = ::umask(077);
        ::umask(old);
        mask = int(old);
    }
    startUmask().store(mask);
}

mode_t umaskAtStart()
{
    int mask = startUmask().load();
    if (mask >= 0)
        return mode_t(mask);
    // Start-up did not read it (a test, a tool): the kernel's word, or the
    // strictest mask where it says none.
    mask = umaskFromKernel();
    if (mask < 0)
        mask = 077;
    int unread = -1;
    startUmask().compare_exchange_strong(unread, mask);
    return mode_t(startUmask().load());
}

namespace {
// The group the replaced file had, so that its group bits go to the same
// people; where the user may not give the file that group, the bits go to
// no group at all rather than to the user's own.
bool keepGroup(int fd, gid_t group, mode_t *mode)
{
    if (::fchown(fd, uid_t(-1), group) != 0)
        *mode &= ~mode_t(S_IRWXG);
    return true;
}

// The replaced file's access list (POSIX ACL) on the new file, or none where
// it had none: one inherited from the folder would grant more than the file
// did. A list that cannot be kept fails the write.
bool keepAccessList(int fd, const QByteArray &target)
{
    static const char name[] = "system.posix_acl_access";
    QByteArray list(256, '\0');
    ssize_t size = ::lgetxattr(target.constData(), name, list.data(), size_t(list.size()));
    if (size < 0 && errno == ERANGE) {
        size = ::lgetxattr(target.constData(), name, nullptr, 0);
        if (size > 0) {
            list.resize(int(size));
            size = ::lgetxattr(target.constData(), name, list.data(), size_t(list.size()));
        }
    }
    if (size < 0) {
        if (errno != ENODATA && errno != ENOTSUP)
            return false;
        if (::fremovexattr(fd, name) == 0 || errno == ENODATA || errno == ENOTSUP)
            return true;
        return false;
    }
    return ::fsetxattr(fd, name, list.constData(), size_t(size), 0) == 0;
}
} // namespace

SaveFile::SaveFile(const QString &target)
    : m_target(target)
{
}

SaveFile::~SaveFile()
{
    cancel();
}

bool SaveFile::noted(bool done)
{
    if (!done && m_error == 0)
        m_error = errno ? errno : EIO;
    if (!done)
        errno = m_error;
    return done;
}

bool SaveFile::open()
{
    cancel();
    m_error = 0;
    const QByteArray target = QFile::encodeName(QFileInfo(m_target).absoluteFilePath());
    struct stat named;
    const bool taken = ::lstat(target.constData(), &named) == 0;
    if (taken && !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
        errno = S_ISDIR(named.st_mode) ? EISDIR : EINVAL;
        return noted(false);
    }
    // A file the user may not write is not the user's to replace, though
    // the folder lets the name go to another file (a read-only file of the
    // user's own, a file of another account's): refused as a write into it
    // would be. A link is replaced itself, whatever it leads to.
    if (taken && S_ISREG(named.st_mode)
        && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return noted(false);
    // A file of another account stays that account's, though its group or
    // an ACL lets the user write into it: a new file at its name would be
    // the user's, and the other account could no longer write its own file.
    if (taken && S_ISREG(named.st_mode) && named.st_uid != ::geteuid()) {
        errno = EACCES;
        return noted(false);
    }
    // Private while it is written: the rights it gets come on commit.
    m_fd = openTemporaryBeside(target, S_IRUSR | S_IWUSR, &m_part);
    if (m_fd < 0)
        m_part.clear();
    return noted(m_fd >= 0);
}

QString SaveFile::partPath() const
{
    return QFile::decodeName(m_part);
}

bool SaveFile::write(const QByteArray &bytes)
{
    return noted(m_fd >= 0 && writeAll(m_fd, bytes.constData(), bytes.size()));
}

bool SaveFile::commit()
{
    if (m_fd < 0) {
        errno = EBADF;
        return noted(false);
    }
    const QByteArray target = QFile::encodeName(QFileInfo(m_target).absoluteFilePath());
    // The rights of the plain file replaced (a link's are none of its own),
    // else a new file's.
    struct stat named;
    const bool replacing = ::lstat(target.constData(), &named) == 0 && S_ISREG(named.st_mode);
    mode_t mode = replacing ? mode_t(named.st_mode & 0777) : mode_t(0666 & ~umaskAtStart());
    // Another account's file put there since open() is refused as open() refuses it.
    if (replacing && named.st_uid != ::geteuid())
        errno = EACCES;
    const bool done = noted(!replacing || named.st_uid == ::geteuid()) && noted(::fsync(m_fd) == 0)
        && noted(!replacing || keepGroup(m_fd, named.st_gid, &mode))
        && noted(::fchmod(m_fd, mode) == 0) && noted(!replacing || keepAccessList(m_fd, target))
        && noted(replace(m_part, target));
    if (!done)
        ::unlink(m_part.constData());
    // Closed (and its lock given up) only once it has its name or is gone.
    ::close(m_fd);
    m_fd = -1;
    m_part.clear();
    if (!done)
        errno = m_error;
    return done;
}

void SaveFile::cancel()
{
    if (m_fd < 0)
        return;
    const int error = errno;
    ::unlink(m_part.constData());
    ::close(m_fd);
    m_fd = -1;
    m_part.clear();
    errno = error;
}

bool copyOwnFile(Beside kind, const QByteArray &from, const QByteArray &to, mode_t mode)
{
    return copyOwn(kind, from, to, &mode);
}

bool copyOwnFileKeepingAccess(Beside kind, const QByteArray &from, const QByteArray &to)
{
    return copyOwn(kind, from, to, nullptr);
}

bool replace(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

bool secondName(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EEXIST && nameTaken(to))
        errno = EEXIST;
    return false;
}

bool renameIfFree(const QByteArray &from, const QByteArray &to)
{
    if (nameTaken(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool placeNew(const QByteArray &from, const QByteArray &to, const std::function<bool()> &lastResort)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (secondName(from, to)) {
        if (::unlink(from.constData()) == 0)
            return true;
        // Placed is what has one name: a file left under both would be two
        // generations of a turn-over at once, and the first name taken still.
        const int error = errno;
        ::unlink(to.constData());
        errno = error;
        return false;
    }
    if (errno == EEXIST)
        return false;
    return lastResort ? lastResort() : renameIfFree(from, to);
}

bool placeNew(const QString &from, const QString &to)
{
    return placeNew(QFile::encodeName(from), QFile::encodeName(to));
}

bool exchange(const QByteArray &first, const QByteArray &second)
{
    return ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE)
        == 0;
}

int openUnnamed(const QByteArray &folder, mode_t mode)
{
    return ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

bool nameUnnamed(int fd, const QByteArray &to)
{
    if (::linkat(fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Linking by descriptor needs a right that a plain user lacks in some
    // settings; the descriptor's entry in /proc links as any name does.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace KVXFilePlacing

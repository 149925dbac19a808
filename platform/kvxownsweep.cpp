#include "platform/kvxownsweep.h"

#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace KVXOwnSweep {

using KVXOwnNames::Kind;

QByteArray Found::path() const
{
    return m_folder + '/' + m_encoded;
}

bool Found::isPlainFile() const
{
    return statted && S_ISREG(info.st_mode);
}

bool Found::isFolder() const
{
    return statted && S_ISDIR(info.st_mode);
}

bool Found::isOwnedByRunningUser() const
{
    return statted && info.st_uid == ::geteuid();
}

bool Found::isOfThisHost(bool namelessMadeHere) const
{
    if (named.host.isEmpty())
        return namelessMadeHere || KVXOwnNames::hostName().isEmpty();
    return named.host.toLatin1() == KVXOwnNames::hostName();
}

bool Found::processGone() const
{
    const pid_t pid = pid_t(named.pid);
    if (pid <= 0 || pid == ::getpid())
        return false;
    // EPERM: alive, and another user's.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool Found::targetTaken() const
{
    struct stat target;
    return !named.target.isEmpty()
        && ::fstatat(m_folderFd, QFile::encodeName(named.target).constData(), &target,
                     AT_SYMLINK_NOFOLLOW)
        == 0;
}

bool Found::isSecondNameOfTarget() const
{
    struct stat target;
    return statted && !named.target.isEmpty()
        && ::fstatat(m_folderFd, QFile::encodeName(named.target).constData(), &target,
                     AT_SYMLINK_NOFOLLOW)
        == 0
        && S_ISREG(target.st_mode) && KVXFileState(info).isSameFileAs(KVXFileState(target));
}

bool Found::carriesRunMark() const
{
    const int folderFd = ::openat(m_folderFd, m_encoded.constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const QByteArray expected
        = KVXOwnNames::runFolderMark(named.pid, QString::fromLatin1(KVXOwnNames::hostName()));
    const int fd = ::openat(folderFd, QFile::encodeName(KVXOwnNames::RunFolderMarkName).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(folderFd);
    if (fd < 0)
        return false;
    struct stat mark;
    QByteArray read(int(expected.size()) + 1, '\0');
    const bool marked = ::fstat(fd, &mark) == 0 && S_ISREG(mark.st_mode)
        && mark.st_uid == ::geteuid() && mark.st_size == expected.size()
        && ::read(fd, read.data(), size_t(read.size())) == expected.size()
        && read.left(int(expected.size())) == expected;
    ::close(fd);
    return marked;
}

bool Found::modifiedBefore(const QDateTime &limit) const
{
    return statted && KVXFileState(info).modifiedBefore(limit.toMSecsSinceEpoch());
}

bool Found::canLock() const
{
    int fd = -1;
    if (KVXOwnNames::namesFolder(named.kind)) {
        const int folderFd = ::openat(m_folderFd, m_encoded.constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            return false;
        fd = ::openat(folderFd, QFile::encodeName(KVXOwnNames::RunFolderMarkName).constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ::close(folderFd);
    } else {
        fd = ::openat(m_folderFd, m_encoded.constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    // Shared: two sweeps at once do not mistake each other for a run.
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool Found::removeName() const
{
    return ::unlinkat(m_folderFd, m_encoded.constData(), 0) == 0;
}

bool Found::removeUnlocked() const
{
    const int fd = ::openat(m_folderFd, m_encoded.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Held while the name goes: a writer that made the file a moment ago
    // waits for the lock, then finds its name gone and makes another.
    struct stat opened;
    const bool removed = ::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && statted
        && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino
        && ::unlinkat(m_folderFd, m_encoded.constData(), 0) == 0;
    ::close(fd);
    return removed;
}

namespace {
// Empties the folder open as fd of what belongs to the running user, depth
// first, never following a link; true where nothing is left in it.
bool removeOwnEntries(int fd, int depth)
{
    // A folder nested deeper than any the program makes is left alone.
    if (depth > 16)
        return false;
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (::strcmp(name, ".") == 0 || ::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                empty = false;
            continue;
        }
        if (info.st_uid != ::geteuid()) {
            empty = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool emptied = inner >= 0 && removeOwnEntries(inner, depth + 1);
            if (inner >= 0)
                ::close(inner);
            if (!emptied || ::unlinkat(fd, name, AT_REMOVEDIR) != 0)
                empty = false;
        } else if (::unlinkat(fd, name, 0) != 0) {
            empty = false;
        }
    }
    ::closedir(dir);
    return empty;
}
} // namespace

bool Found::removeFolder() const
{
    const int fd = ::openat(m_folderFd, m_encoded.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    // Only the folder the walk found under the name, not one put there since.
    const bool same = ::fstat(fd, &opened) == 0 && statted && opened.st_dev == info.st_dev
        && opened.st_ino == info.st_ino;
    const bool emptied = same && removeOwnEntries(fd, 0);
    ::close(fd);
    return emptied && ::unlinkat(m_folderFd, m_encoded.constData(), AT_REMOVEDIR) == 0;
}

Walk::Walk(const QByteArray &folder, const QVector<Kind> &kinds)
{
    m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // fdopendir takes the descriptor it is given; the walk keeps its own.
    const int listed = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray encoded(entry->d_name);
        if (encoded == "." || encoded == "..")
            continue;
        const QString name = QFile::decodeName(encoded);
        for (const Kind kind : kinds) {
            KVXOwnNames::Named named = KVXOwnNames::named(name, kind);
            if (named.kind == Kind::None)
                continue;
            Found found;
            found.name = name;
            found.named = std::move(named);
            found.m_folderFd = m_fd;
            found.m_folder = folder;
            found.m_encoded = encoded;
            found.statted = ::fstatat(m_fd, entry->d_name, &found.info, AT_SYMLINK_NOFOLLOW) == 0;
            m_found.append(found);
            break;
        }
    }
    ::closedir(dir);
}

Walk::~Walk()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Walk::take(const Take &take) const
{
    int taken = 0;
    for (const Found &found : m_found) {
        if (take(found))
            ++taken;
    }
    return taken;
}

bool holdForRun(int fd, const QByteArray &path)
{
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // A file system that keeps no locks: the sweep cannot lock the file
    // either, and leaves it.
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int sweep(const QByteArray &folder, const QVector<Kind> &kinds, const Take &take)
{
    const int error = errno;
    const int taken = Walk(folder, kinds).take(take);
    errno = error;
    return taken;
}

bool isStale(const Found &found)
{
    switch (found.named.kind) {
    case Kind::PlacingTemporary:
        // A name without a host is taken for this host's: the sweep runs in
        // the folder the file was written in, and a host mark that is
        // missing says nothing of another host. Only a plain file of this
        // user's: a link, a folder or anything of another user's with such
        // a name was made by someone else. Whether its writer still lives,
        // the lock says, as for a run's folder: the number may name a live
        // process that is not the writer.
        return found.isOfThisHost(true) && found.isPlainFile() && found.isOwnedByRunningUser()
            && found.canLock();
    case Kind::RunFolder:
        // Another host's run may live on: its number says nothing here. The
        // system's temporary folder is everyone's: only a folder of this
        // user's with its run's mark. Whether its run still lives, the lock
        // on the mark says: a run's number may name a live process here that
        // is not that run (a run that was the first process of a container,
        // number 1, or one of another PID namespace).
        return found.isOfThisHost(false) && found.isFolder() && found.isOwnedByRunningUser()
            && found.carriesRunMark() && found.canLock();
    default:
        return false;
    }
}

bool judgesAlone(Kind kind)
{
    return kind == Kind::PlacingTemporary || kind == Kind::RunFolder;
}

int removeStale(const QByteArray &folder, Kind kind)
{
    return sweep(folder, { kind }, [](const Found &found) {
        return isStale(found)
            && (KVXOwnNames::namesFolder(found.named.kind) ? found.removeFolder()
                                                           : found.removeUnlocked());
    });
}

} // namespace KVXOwnSweep

#include "platform/kvxownsweep.h"

#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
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
    if (!statted)
        return false;
    const qint64 msecs
        = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
    return QDateTime::fromMSecsSinceEpoch(msecs) < limit;
}

bool Found::removeName() const
{
    return ::unlinkat(m_folderFd, m_encoded.constData(), 0) == 0;
}

bool Found::removeFolder() const
{
    return QDir(QFile::decodeName(path())).removeRecursively();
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
        // Names without a host come from the program before it named its
        // host; they were left on this one. Only a plain file of this
        // user's: a link, a folder or anything of another user's with such
        // a name was made by someone else.
        return found.isOfThisHost(true) && found.isPlainFile() && found.isOwnedByRunningUser()
            && found.processGone();
    case Kind::RunFolder:
        // Another host's run may live on: its number says nothing here. The
        // system's temporary folder is everyone's: only a folder of this
        // user's with its run's mark.
        return found.isOfThisHost(false) && found.processGone() && found.isFolder()
            && found.isOwnedByRunningUser() && found.carriesRunMark();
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
                                                           : found.removeName());
    });
}

} // namespace KVXOwnSweep

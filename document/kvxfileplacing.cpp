/*
 * Gives files their names by direct system calls; each function reports success as a bool or a
 * descriptor and leaves the cause in errno. placeNew moves a file to a name that must be free,
 * falling from renameat2 to link plus unlink and then to the caller's last resort or renameIfFree.
 * openUnnamed and nameUnnamed pair up: a file without a name is opened first and linked into the
 * folder later.
 */
#include "document/kvxfileplacing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVXFilePlacing {

namespace {
bool nameTaken(const QByteArray &path)
{
    // lstat does not follow links, so a dangling symbolic link still counts as a taken name.
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}
} // namespace

bool replace(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

bool secondName(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    // Some failures hide that the name is taken; placeNew stops on EEXIST alone, so it is set
    // here.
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
    // Only a file system or kernel without this kind of rename leads on to the other ways.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (secondName(from, to)) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    return lastResort ? lastResort() : renameIfFree(from, to);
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

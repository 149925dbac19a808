#ifndef KVX_TESTS_FOLDERSEAMS_H
#define KVX_TESTS_FOLDERSEAMS_H

// Folders that behave as file systems the tests cannot mount, for the whole
// test process (include in the one source file of a test program): these
// definitions stand in front of the C library's and pass every call on
// outside the folders they are given.
// - A folder without hard links, as vfat or exFAT on a USB stick answers:
//   link() fails with EPERM, O_TMPFILE with EOPNOTSUPP and the exchanging
//   rename with EINVAL.
// - A read-only folder, as a share mounted read-only answers even to root
//   (who writes through every permission bit): no file is created in it.
// - A kill at the moment a copy under a temporary ".part" name would be
//   renamed to its final name (without hard links the last step of making
//   a working copy): what a kill at that system call leaves.
// - A kill just after such a copy got its final name (by a hard link, or by
//   the rename where there are none), before the program is done with it.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KvxTest {
namespace FolderSeams {
inline char *noLinkRoot()
{
    static char root[4096] = "";
    return root;
}
inline char *readOnlyRoot()
{
    static char root[4096] = "";
    return root;
}
inline std::atomic<bool> &killAtPartRename()
{
    static std::atomic<bool> kill { false };
    return kill;
}
inline std::atomic<bool> &killAfterPartPlaced()
{
    static std::atomic<bool> kill { false };
    return kill;
}
inline bool isPart(const char *path)
{
    const size_t length = path ? std::strlen(path) : 0;
    return length > 5 && std::strcmp(path + length - 5, ".part") == 0;
}
inline void setRoot(char *root, const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    std::strncpy(root, path.constData(), 4095);
    root[4095] = '\0';
}
inline void reset()
{
    noLinkRoot()[0] = '\0';
    readOnlyRoot()[0] = '\0';
    killAtPartRename() = false;
    killAfterPartPlaced() = false;
}
inline bool under(const char *root, const char *path)
{
    const size_t length = std::strlen(root);
    return length > 0 && path && std::strncmp(path, root, length) == 0;
}
template<typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
inline int openThrough(const char *name, const char *path, int flags, va_list modes)
{
    mode_t mode = 0;
    const bool tmpFile = (flags & O_TMPFILE) == O_TMPFILE;
    if ((flags & O_CREAT) || tmpFile)
        mode = mode_t(va_arg(modes, int));
    if (tmpFile && under(noLinkRoot(), path)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if ((tmpFile || (flags & O_CREAT)) && under(readOnlyRoot(), path)) {
        struct stat info;
        errno = !tmpFile && (flags & O_EXCL) && ::lstat(path, &info) == 0 ? EEXIST : EROFS;
        return -1;
    }
    return next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}
} // namespace FolderSeams
} // namespace KvxTest

extern "C" {
int open(const char *path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const int fd = KvxTest::FolderSeams::openThrough("open", path, flags, modes);
    va_end(modes);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const int fd = KvxTest::FolderSeams::openThrough("open64", path, flags, modes);
    va_end(modes);
    return fd;
}

int link(const char *from, const char *to) noexcept
{
    using namespace KvxTest::FolderSeams;
    if (under(noLinkRoot(), to) || under(readOnlyRoot(), to)) {
        errno = under(readOnlyRoot(), to) ? EROFS : EPERM;
        return -1;
    }
    const int result = next<int (*)(const char *, const char *)>("link")(from, to);
    if (result == 0 && killAfterPartPlaced() && isPart(from))
        ::raise(SIGKILL);
    return result;
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) noexcept
{
    using namespace KvxTest::FolderSeams;
    if (under(noLinkRoot(), to) || under(readOnlyRoot(), to)) {
        errno = under(readOnlyRoot(), to) ? EROFS : EPERM;
        return -1;
    }
    return next<int (*)(int, const char *, int, const char *, int)>("linkat")(fromDir, from, toDir,
                                                                              to, flags);
}

int rename(const char *from, const char *to) noexcept
{
    using namespace KvxTest::FolderSeams;
    const size_t length = from ? std::strlen(from) : 0;
    if (killAtPartRename() && length > 5 && std::strcmp(from + length - 5, ".part") == 0)
        ::raise(SIGKILL);
    if (under(readOnlyRoot(), to)) {
        errno = EROFS;
        return -1;
    }
    const int result = next<int (*)(const char *, const char *)>("rename")(from, to);
    if (result == 0 && killAfterPartPlaced() && isPart(from))
        ::raise(SIGKILL);
    return result;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) noexcept
{
    using namespace KvxTest::FolderSeams;
    if (under(noLinkRoot(), to) && (flags & RENAME_EXCHANGE)) {
        errno = EINVAL;
        return -1;
    }
    return next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2")(
        fromDir, from, toDir, to, flags);
}
}

#endif // KVX_TESTS_FOLDERSEAMS_H

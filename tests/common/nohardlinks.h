#ifndef KVX_TESTS_NOHARDLINKS_H
#define KVX_TESTS_NOHARDLINKS_H

// A file system without hard links under one folder, as vfat or exFAT on a
// USB stick answers: link() fails with EPERM, O_TMPFILE with EOPNOTSUPP and
// the exchanging rename with EINVAL; with ExclusiveRename among what it
// lacks, renameat2's RENAME_NOREPLACE fails with EINVAL too (older kernels'
// vfat). These definitions in the test program stand in front of the C
// library's for the whole process; outside the folder they pass every call
// on. Each call that names a file under the folder (rename, link, unlink in
// all their forms) is written down in order, so that a test sees which way
// a name was given. Include it in one file of a test program only.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>

namespace KvxTest {
namespace NoHardLinks {
inline char s_root[4096] = "";

// What the folder's file system lacks.
enum Lack { HardLinks = 1, UnnamedFiles = 2, ExchangingRename = 4, ExclusiveRename = 8 };

// A folder whose names cannot be removed (EACCES, as where it is not
// writable, which root would not meet); an empty one ends that.
inline char s_fixed[4096] = "";
inline bool fixed(const char *path)
{
    const size_t length = std::strlen(s_fixed);
    return length > 0 && path && std::strncmp(path, s_fixed, length) == 0;
}
inline void setFixedFolder(const QString &folder)
{
    qstrncpy(s_fixed, folder.toLocal8Bit().constData(), sizeof s_fixed);
}
constexpr int UsbStick = HardLinks | UnnamedFiles | ExchangingRename;
inline std::atomic<int> s_lacks { UsbStick };

inline bool under(const char *path)
{
    const size_t length = std::strlen(s_root);
    return length > 0 && path && std::strncmp(path, s_root, length) == 0;
}

// The calls under the folder since the last takeCalls(), by name, one space
// between them ("renameat2/noreplace link unlink"); renameat2 says which of
// its flags it got.
inline std::mutex s_callsLock;
inline char s_calls[4096] = "";

inline void heard(const char *path, const char *call)
{
    if (!under(path))
        return;
    const std::lock_guard<std::mutex> lock(s_callsLock);
    const size_t used = std::strlen(s_calls);
    if (used + std::strlen(call) + 2 >= sizeof s_calls)
        return;
    if (used > 0)
        std::strcat(s_calls, " ");
    std::strcat(s_calls, call);
}

inline QByteArray takeCalls()
{
    const std::lock_guard<std::mutex> lock(s_callsLock);
    const QByteArray calls(s_calls);
    s_calls[0] = '\0';
    return calls;
}

inline bool lacks(const char *path, int what)
{
    return (s_lacks.load() & what) != 0 && under(path);
}

// From now on the folder (and all under it) has no hard links; an empty
// folder ends that.
inline void setRoot(const QString &folder, int lacking = UsbStick)
{
    s_lacks = lacking;
    qstrncpy(s_root, folder.toLocal8Bit().constData(), sizeof s_root);
    takeCalls();
}

template<typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

inline int openThrough(const char *name, const char *path, int flags, va_list modes)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = mode_t(va_arg(modes, int));
    if ((flags & O_TMPFILE) == O_TMPFILE && lacks(path, UnnamedFiles)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}
} // namespace NoHardLinks
} // namespace KvxTest

extern "C" {
int open(const char *path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const int fd = KvxTest::NoHardLinks::openThrough("open", path, flags, modes);
    va_end(modes);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const int fd = KvxTest::NoHardLinks::openThrough("open64", path, flags, modes);
    va_end(modes);
    return fd;
}

int link(const char *from, const char *to) noexcept
{
    KvxTest::NoHardLinks::heard(to, "link");
    if (KvxTest::NoHardLinks::lacks(to, KvxTest::NoHardLinks::HardLinks)) {
        errno = EPERM;
        return -1;
    }
    return KvxTest::NoHardLinks::next<int (*)(const char *, const char *)>("link")(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) noexcept
{
    KvxTest::NoHardLinks::heard(to, "linkat");
    if (KvxTest::NoHardLinks::lacks(to, KvxTest::NoHardLinks::HardLinks)) {
        errno = EPERM;
        return -1;
    }
    return KvxTest::NoHardLinks::next<int (*)(int, const char *, int, const char *, int)>("linkat")(
        fromDir, from, toDir, to, flags);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) noexcept
{
    using namespace KvxTest::NoHardLinks;
    heard(to,
          (flags & RENAME_EXCHANGE)        ? "renameat2/exchange"
              : (flags & RENAME_NOREPLACE) ? "renameat2/noreplace"
                                           : "renameat2");
    if (((flags & RENAME_EXCHANGE) && lacks(to, ExchangingRename))
        || ((flags & RENAME_NOREPLACE) && lacks(to, ExclusiveRename))) {
        errno = EINVAL;
        return -1;
    }
    return KvxTest::NoHardLinks::next<int (*)(int, const char *, int, const char *, unsigned int)>(
        "renameat2")(fromDir, from, toDir, to, flags);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) noexcept
{
    KvxTest::NoHardLinks::heard(to, "renameat");
    return KvxTest::NoHardLinks::next<int (*)(int, const char *, int, const char *)>("renameat")(
        fromDir, from, toDir, to);
}

int rename(const char *from, const char *to) noexcept
{
    KvxTest::NoHardLinks::heard(to, "rename");
    return KvxTest::NoHardLinks::next<int (*)(const char *, const char *)>("rename")(from, to);
}

int unlink(const char *path) noexcept
{
    KvxTest::NoHardLinks::heard(path, "unlink");
    if (KvxTest::NoHardLinks::fixed(path)) {
        errno = EACCES;
        return -1;
    }
    return KvxTest::NoHardLinks::next<int (*)(const char *)>("unlink")(path);
}

int unlinkat(int dir, const char *path, int flags) noexcept
{
    KvxTest::NoHardLinks::heard(path, "unlinkat");
    return KvxTest::NoHardLinks::next<int (*)(int, const char *, int)>("unlinkat")(dir, path,
                                                                                   flags);
}
}

#endif // KVX_TESTS_NOHARDLINKS_H

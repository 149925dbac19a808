#ifndef KVX_TESTS_ORDINARYUSER_H
#define KVX_TESTS_ORDINARYUSER_H

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace KvxTest {

namespace detail {
inline uid_t &ordinaryUid()
{
    static uid_t uid = 0;
    return uid;
}
inline gid_t &ordinaryGid()
{
    static gid_t gid = 0;
    return gid;
}
inline int handOver(const char *path, const struct stat *, int, struct FTW *)
{
    if (lchown(path, ordinaryUid(), ordinaryGid()) != 0)
        std::perror(path);
    return 0;
}
} // namespace detail

// Root reads and writes through every permission bit, so a test of what an
// ordinary user meets with a read-only or unreadable folder must not run as
// root. Run before the application object (KVX_TEST_MAIN_AFTER): under root
// the test's own HOME (which holds its XDG and temporary folders) is handed
// to "nobody", and the whole test process becomes that user for good.
// Anything else the test reads (the build tree) must be readable by all.
inline void becomeOrdinaryUser()
{
    if (geteuid() != 0)
        return;
    const struct passwd *nobody = getpwnam("nobody");
    const char *home = std::getenv("HOME");
    if (!nobody || !home || home[0] != '/') {
        std::fprintf(stderr, "no ordinary user to run as\n");
        std::exit(1);
    }
    detail::ordinaryUid() = nobody->pw_uid;
    detail::ordinaryGid() = nobody->pw_gid;
    nftw(home, detail::handOver, 16, FTW_PHYS);
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        std::perror("dropping root");
        std::exit(1);
    }
}

} // namespace KvxTest

#endif // KVX_TESTS_ORDINARYUSER_H

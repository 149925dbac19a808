#ifndef KVX_TESTS_ORDINARYUSER_H
#define KVX_TESTS_ORDINARYUSER_H

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KvxTest {

namespace detail {
uid_t &ordinaryUid();
gid_t &ordinaryGid();
int handOver(const char *path, const struct stat *, int, struct FTW *);

[[noreturn]] inline void giveUp(const char *what)
{
    std::fprintf(stderr, "running as an ordinary user: %s\n", what);
    std::fflush(stderr);
    _exit(1);
}

// Copies, never hard links: the tree is handed to "nobody", and a link
// would hand over the build tree's own file with it.
bool placeFile(const QString &from, const QString &to);

bool placeFolder(const QString &from, const QString &to);

// "suppressions=<path>" in a sanitizer's options names a file in the build's
// source tree; the copy of it goes beside the test.
void placeSuppressions(const char *variable, const QString &tree);

void removeTree(const QString &tree);
} // namespace detail

// Root reads and writes through every permission bit, so a test of what an
// ordinary user meets with a read-only or unreadable folder must not run as
// root. Run first thing in main(), before the application object: under root
// the test runs again as "nobody", from a private tree under /tmp that holds
// a copy of the test program, the data folders the program finds beside its
// own (Dictionaries, Translations, Scripts, Help) and a fresh HOME with its
// XDG and temporary folders. The build tree itself may lie where nobody
// cannot enter (a checkout in root's home, mode 700): the program would then
// misread its own folder and miss its data. This process waits, removes the
// tree and ends with the test's result; under any other user the test runs
// as it is.
// Each of othersFolders (a path under that HOME) is made there as a folder
// of another account: root's, mode 0777, its parents the ordinary user's.
void becomeOrdinaryUser(char *argv[], const QStringList &othersFolders = QStringList());

} // namespace KvxTest

#endif // KVX_TESTS_ORDINARYUSER_H

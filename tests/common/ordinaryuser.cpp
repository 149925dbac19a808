/*
 * Runs a test program started as root again as the user nobody. As root, it copies the program and
 * its data folders into a private tree, gives that tree to nobody and points the environment at
 * it; then a forked child drops root and executes the copy. The parent waits and ends as the child
 * did, so becomeOrdinaryUser() returns only in a process that is not root.
 */
#include "tests/common/ordinaryuser.h"

namespace KvxTest {
namespace detail {

// Kept in statics because nftw() hands its callback no argument of the caller's; both ids must be
// set before handOver() runs.
uid_t &ordinaryUid()
{
    static uid_t uid = 0;
    return uid;
}

gid_t &ordinaryGid()
{
    static gid_t gid = 0;
    return gid;
}

int handOver(const char *path, const struct stat *, int, struct FTW *)
{
    if (lchown(path, ordinaryUid(), ordinaryGid()) != 0)
        std::perror(path);
    // Zero keeps the walk going, so one entry that cannot be handed over does not stop the rest.
    return 0;
}

bool placeFile(const QString &from, const QString &to)
{
    // QFile::copy never overwrites: an existing target makes this false.
    return QFile::copy(from, to);
}

bool placeFolder(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir())
        return true; // not laid out in this build: the test says what it misses
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    if (!QDir().mkpath(to))
        return false;
    while (it.hasNext()) {
        const QString path = it.next();
        // The rest of the path keeps its leading slash: from "/b/Help", "/b/Help/en/a" gives to +
        // "/en/a".
        const QString target = to + path.mid(from.size());
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!placeFile(path, target)) {
            return false;
        }
    }
    return true;
}

void placeSuppressions(const char *variable, const QString &tree)
{
    QByteArray options = qgetenv(variable);
    const QByteArray key = "suppressions=";
    const int at = options.indexOf(key);
    if (at < 0)
        return;
    const int start = at + key.size();
    // The value runs to the next colon or the end: in "suppressions=/s/a.supp:x=1" start is 13 and
    // end 22, and only those nine characters are replaced.
    int end = options.indexOf(':', start);
    if (end < 0)
        end = options.size();
    const QString file = QFile::decodeName(options.mid(start, end - start));
    const QString copy
        = tree + QLatin1Char('/') + QString::fromLatin1(variable) + QStringLiteral(".supp");
    if (!QFile::copy(file, copy))
        giveUp("the sanitizer's suppressions cannot be copied");
    options.replace(start, end - start, QFile::encodeName(copy));
    qputenv(variable, options);
}

void removeTree(const QString &tree)
{
    QDir(tree).removeRecursively();
}

} // namespace detail
} // namespace KvxTest

namespace KvxTest {

void becomeOrdinaryUser(char *argv[], const QStringList &othersFolders)
{
    // This also ends the second round: the copy, no longer root, goes straight on to its tests.
    if (geteuid() != 0)
        return;
    const struct passwd *nobody = getpwnam("nobody");
    if (!nobody)
        detail::giveUp("no user \"nobody\"");
    detail::ordinaryUid() = nobody->pw_uid;
    detail::ordinaryGid() = nobody->pw_gid;

    const QString programPath = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (programPath.isEmpty())
        detail::giveUp("the test program's own path is unknown");
    const QString programFolder = QFileInfo(programPath).path();
    // The tree repeats the build's layout: /b/app/test is copied to build/app/test, with the data
    // folders beside app as before.
    const QString buildFolder = QFileInfo(programFolder).path();

    QByteArray pattern = QByteArrayLiteral("/tmp/kvx-ordinary-XXXXXX");
    // mkdtemp() writes the final name over the X's, so pattern holds the folder's real path from
    // here on.
    if (!mkdtemp(pattern.data()))
        detail::giveUp("no private folder under /tmp");
    const QString tree = QFile::decodeName(pattern);
    const QString build = tree + QStringLiteral("/build");
    const QString bin = build + QLatin1Char('/') + QFileInfo(programFolder).fileName();
    const QString copy = bin + QLatin1Char('/') + QFileInfo(programPath).fileName();
    const QString home = tree + QStringLiteral("/home");
    bool placed = QDir().mkpath(bin) && detail::placeFile(programPath, copy);
    for (const char *folder : { "Dictionaries", "Translations", "Scripts", "Help" }) {
        placed = placed
            && detail::placeFolder(buildFolder + QLatin1Char('/') + QLatin1String(folder),
                                   build + QLatin1Char('/') + QLatin1String(folder));
    }
    for (const char *folder : { "config", "data", "cache", "runtime", "tmp" })
        placed = placed && QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
    if (!placed) {
        detail::removeTree(tree);
        detail::giveUp("the private tree cannot be laid out");
    }
    // The XDG runtime folder must be open to its owner alone.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    detail::placeSuppressions("ASAN_OPTIONS", tree);
    detail::placeSuppressions("LSAN_OPTIONS", tree);
    detail::placeSuppressions("UBSAN_OPTIONS", tree);
    for (const QString &folder : othersFolders)
        placed = placed && QDir().mkpath(home + QLatin1Char('/') + folder);
    if (!placed) {
        detail::removeTree(tree);
        detail::giveUp("another account's folder cannot be made");
    }
    // Comes after everything is placed, so that nothing stays root's. FTW_PHYS keeps the walk from
    // following links out of the tree.
    nftw(QFile::encodeName(tree).constData(), detail::handOver, 16, FTW_PHYS);
    // Must follow the walk, which gave these to nobody too: they go back to root, yet open to all,
    // so the test can write in a folder it does not own.
    for (const QString &folder : othersFolders) {
        const QByteArray path = QFile::encodeName(home + QLatin1Char('/') + folder);
        if (lchown(path.constData(), 0, 0) != 0 || chmod(path.constData(), 0777) != 0)
            std::perror(path.constData());
    }

    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(home + QStringLiteral("/tmp")));
    qputenv("KVX_BUILD_DIR", QFile::encodeName(build));

    // Empties the stdio buffers before the fork, or both processes could print the same pending
    // text.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        detail::removeTree(tree);
        detail::giveUp("fork");
    }
    if (child == 0) {
        const QByteArray path = QFile::encodeName(copy);
        // The groups go before the user: after setuid() the process would lack the right to change
        // them.
        if (chdir(QFile::encodeName(bin).constData()) != 0 || setgroups(0, nullptr) != 0
            || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            detail::giveUp("dropping root");
        // The test's arguments as given; only the program is the copy.
        argv[0] = const_cast<char *>(path.constData());
        execv(path.constData(), argv);
        detail::giveUp("the test program's copy cannot be started");
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal that merely interrupts the wait is no result; wait again.
        if (errno != EINTR)
            detail::giveUp("waiting for the test");
    }
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (passed)
        detail::removeTree(tree);
    else
        std::fprintf(stderr, "the test's private tree is kept: %s\n", pattern.constData());
    // Neither _exit() nor death by a signal flushes stdio.
    std::fflush(nullptr);
    if (WIFSIGNALED(status)) {
        // Ends by the child's own signal, so the caller sees a SIGSEGV as a SIGSEGV; the default
        // action is restored first so that no handler catches it.
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    // Nothing of this process is left to end: no leak check, no handlers.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace KvxTest

#include "core/kvxtempdir.h"

#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVXTempDir {

namespace {
// The process's number and the host are in the folder's name, so that a
// later run can tell the folder of a run that was killed from that of one
// still running, here or on another host sharing the temporary folder; the
// mark inside says the program made it, whatever its name. The run holds
// the mark locked for as long as it lives: a run in a container or sandbox
// that shares the temporary folder has a number that means nothing here,
// and its lock keeps its folder from another run's sweep.
bool markFolder(const QString &path)
{
    const QByteArray name
        = QFile::encodeName(path + QLatin1Char('/') + KVXOwnNames::RunFolderMarkName);
    const int fd
        = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray mark
        = KVXOwnNames::runFolderMark(::getpid(), QString::fromLatin1(KVXOwnNames::hostName()));
    // Locked before a word is in it: a sweep finds either no mark or a held one.
    if (!KVXOwnSweep::holdForRun(fd, name)
        || ::write(fd, mark.constData(), size_t(mark.size())) != mark.size()) {
        ::close(fd);
        return false;
    }
    // Kept open, and so locked, until the process ends.
    return true;
}

QTemporaryDir *folder()
{
    // Lives until static destruction, which removes the folder with its files.
    static const int swept = removeLeftovers();
    Q_UNUSED(swept);
    static QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/')
                             + KVXOwnNames::runFolderTemplate(::getpid()));
    static bool secured = false;
    if (!secured && dir.isValid()) {
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        markFolder(dir.path());
        secured = true;
    }
    return &dir;
}
} // namespace

QString path()
{
    QTemporaryDir *dir = folder();
    return dir->isValid() ? dir->path() : QString();
}

QString createFile(const QString &prefix, const QString &suffix)
{
    const QString base = path();
    if (base.isEmpty())
        return QString();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/%2%3%4")
                                 .arg(base, prefix)
                                 .arg(QRandomGenerator::global()->generate64(), 0, 36)
                                 .arg(suffix);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return name;
        }
    }
    return QString();
}

QString filePath(const QString &name)
{
    const QString base = path();
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + name;
}

QString handOverRoot()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QLatin1Char('/') + KVXOwnNames::HandOverRootName;
}

namespace {
void removeOld(const QString &folder, KVXOwnNames::Kind kind)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-HandOverDays);
    // Only what this program made: its folders' names, not links, and in
    // them only the user's own.
    KVXOwnSweep::sweep(QFile::encodeName(folder), { kind },
                       [&limit](const KVXOwnSweep::Found &found) {
                           return found.isFolder() && found.isOwnedByRunningUser()
                               && found.modifiedBefore(limit) && found.removeFolder();
                       });
}

void removeOldHandOvers(const QString &root)
{
    removeOld(root, KVXOwnNames::Kind::HandOverFolder);
}

// The fresh folders made beside a root that could not be had age as the
// hand-over folders in it do.
void removeOldSpareHandOvers(const QString &root)
{
    removeOld(QFileInfo(root).absolutePath(), KVXOwnNames::Kind::SpareHandOverFolder);
}
} // namespace

namespace {
// Where the root of the hand-over folders cannot be had (a link, a FIFO or
// another account's folder at its name), a hand-over still needs a folder
// that outlives the program: a fresh one of its own beside the root, made
// under a name nobody holds (mode 0700), never through what has the root's
// name.
QString freshFolderBeside(const QString &root)
{
    QByteArray name = QFile::encodeName(KVXOwnNames::spareHandOverFolderTemplate(root));
    if (!::mkdtemp(name.data()))
        return QString();
    return QFile::decodeName(name);
}

QString handOverFolderIn(const QString &root);
} // namespace

QString handOverFolder()
{
    const QString root = handOverRoot();
    if (root.isEmpty() || !QDir().mkpath(QFileInfo(root).absolutePath()))
        return QString();
    removeOldSpareHandOvers(root);
    const QString made = handOverFolderIn(root);
    return made.isEmpty() ? freshFolderBeside(root) : made;
}

namespace {
QString handOverFolderIn(const QString &root)
{
    // The folder is opened once, without following a link at its name, and
    // everything below is done through that handle: a link put there would
    // otherwise have its target's mode changed and the files handed over
    // written into it.
    const QByteArray rootName = QFile::encodeName(root);
    if (::mkdir(rootName.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    const int rootFd
        = ::open(rootName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0)
        return QString();
    struct stat info;
    if (::fstat(rootFd, &info) != 0 || info.st_uid != ::geteuid() || ::fchmod(rootFd, 0700) != 0) {
        ::close(rootFd);
        return QString();
    }
    removeOldHandOvers(root);
    QString made;
    for (int attempt = 0; attempt < 100 && made.isEmpty(); ++attempt) {
        const QString name = KVXOwnNames::handOverFolderName(
            QRandomGenerator::global()->generate64() & 0xffffffffffull);
        const QByteArray encoded = QFile::encodeName(name);
        if (::mkdirat(rootFd, encoded.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // The umask may have taken rights away, never given any.
        const int fd = ::openat(rootFd, encoded.constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::fchmod(fd, 0700) == 0)
            made = root + QLatin1Char('/') + name;
        if (fd >= 0)
            ::close(fd);
        if (made.isEmpty()) {
            ::unlinkat(rootFd, encoded.constData(), AT_REMOVEDIR);
            break;
        }
    }
    ::close(rootFd);
    return made;
}
} // namespace

int removeLeftovers()
{
    return KVXOwnSweep::removeStale(QFile::encodeName(QDir::tempPath()),
                                    KVXOwnNames::Kind::RunFolder);
}

bool contains(const QString &file)
{
    const QString base = path();
    if (base.isEmpty())
        return false;
    const QString folder = QDir(base).canonicalPath();
    const QString target = QFileInfo(file).canonicalFilePath();
    return !folder.isEmpty() && target.startsWith(folder + QLatin1Char('/'));
}

} // namespace KVXTempDir

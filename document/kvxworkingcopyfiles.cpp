// The names of a working copy's files: what has a name at all, moving a file
// and its side files to a free name, the free names a file is kept under,
// and the temporary names of a copy being placed, which the placing gives
// and the sweep of what a kill left recognises.
#include "document/kvxworkingcopyfiles.h"
#include "document/kvxworkingcopyfiles_p.h"

#include "document/kvxfileownership.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVXWorkingCopyFiles {

// True when anything at all has that name, a dangling symbolic link included.
bool nameTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Moves the side files of a database along with it, so that a journal
// stays with the file it belongs to. Nothing is replaced.
void moveSideFiles(const QString &from, const QString &to)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        if (nameTaken(from + suffix))
            KVXFilePlacing::placeNew(from + suffix, to + suffix);
    }
}

QString setAsideName(const QString &path, KVXOwnNames::SetAside why)
{
    return KVXOwnNames::setAsideName(path, why, [](const QString &name) {
        if (nameTaken(name))
            return false;
        for (const QLatin1String &suffix : SideFileSuffixes) {
            if (nameTaken(name + suffix))
                return false;
        }
        return true;
    });
}

void removeSideFiles(const QString &database)
{
    for (const QLatin1String &suffix : SideFileSuffixes)
        KVXFileOwnership::removeNameIf(QFile::encodeName(database + suffix),
                                       KVXFileOwnership::mayRemoveStaleSideFile);
}

namespace {
// SQLite's own test: a journal whose first byte is zero holds nothing to
// roll back, nor does an empty one.
bool journalFinished(int fd, const struct stat &info)
{
    char first = 0;
    return info.st_size == 0 || (::pread(fd, &first, 1, 0) == 1 && first == 0);
}
} // namespace

void removeFinishedJournal(const QString &database)
{
    const QByteArray name = QFile::encodeName(database + JournalSuffix);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    const bool finished = ::fstat(fd, &info) == 0 && KVXFileOwnership::mayRemoveStaleSideFile(info)
        && journalFinished(fd, info);
    ::close(fd);
    if (finished)
        KVXFileOwnership::removeNameIf(name, KVXFileOwnership::mayRemoveStaleSideFile);
}

bool journalIsHot(const QString &database)
{
    const QByteArray name = QFile::encodeName(database + JournalSuffix);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    struct stat info;
    const bool hot
        = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !journalFinished(fd, info);
    ::close(fd);
    return hot;
}

QByteArray partName(const QByteArray &workingCopy)
{
    return KVXOwnNames::partName(workingCopy, QRandomGenerator::global()->generate64());
}

QByteArray placedNote(const struct stat &copy)
{
    return KVXFileState(copy).text(KVXFileState::Stored::PlacedCopy);
}

} // namespace KVXWorkingCopyFiles

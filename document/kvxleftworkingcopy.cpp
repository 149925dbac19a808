#include "document/kvxleftworkingcopy.h"

#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using KVXWorkingCopyFiles::JournalSuffix;
using KVXWorkingCopyFiles::moveSideFiles;
using KVXWorkingCopyFiles::nameTaken;
using KVXWorkingCopyFiles::SideFileSuffixes;
using KVXWorkingCopyFiles::WorkingCopySuffix;

QString KVXLeftWorkingCopy::asideName(const QString &documentPath)
{
    return KVXOwnNames::unsavedWorkingCopyName(documentPath, [](const QString &path) {
        return !nameTaken(path) && !nameTaken(path + JournalSuffix);
    });
}

namespace {

// Whether any program holds a lock on the file, from the kernel's list of
// locks: for a file this user cannot open, whose lock cannot be tried.
bool heldByAnyProgram(const struct stat &info)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        for (const QByteArray &field : line.simplified().split(' ')) {
            const QList<QByteArray> parts = field.split(':');
            if (parts.size() != 3)
                continue;
            bool ok[3] = { false, false, false };
            const uint majorNumber = parts.at(0).toUInt(&ok[0], 16);
            const uint minorNumber = parts.at(1).toUInt(&ok[1], 16);
            const qulonglong inode = parts.at(2).toULongLong(&ok[2]);
            if (ok[0] && ok[1] && ok[2] && majorNumber == major(info.st_dev)
                && minorNumber == minor(info.st_dev) && inode == qulonglong(info.st_ino))
                return true;
        }
    }
    return false;
}

bool hasSideFiles(const QString &workingCopy)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        if (nameTaken(workingCopy + suffix))
            return true;
    }
    return false;
}

KVXLeftWorkingCopy::Result renamedAside(const QString &documentPath, const QString &workingCopy,
                                        bool notOurs)
{
    KVXLeftWorkingCopy::Result result;
    result.notOurs = notOurs;
    result.aside = KVXLeftWorkingCopy::asideName(documentPath);
    if (!KVXFilePlacing::placeNew(workingCopy, result.aside)) {
        result.aside.clear();
        result.outcome = KVXLeftWorkingCopy::Outcome::Failed;
        return result;
    }
    // A write cut short left its journal: without it the copy reads as
    // the torn pages it holds, with it SQLite rolls them back. One SQLite
    // was done with holds nothing and stays behind no more.
    KVXWorkingCopyFiles::removeFinishedJournal(workingCopy);
    moveSideFiles(workingCopy, result.aside);
    result.outcome = KVXLeftWorkingCopy::Outcome::SetAside;
    return result;
}

// Another account's copy, open and locked as fd: the user gets a copy of
// it under the aside name, and only once that copy holds every byte does
// the name go. Where the name cannot go, the copy goes again and the file
// is renamed instead, if that can be done.
KVXLeftWorkingCopy::Result copiedAside(const QString &documentPath, const QString &workingCopy,
                                       int fd, const struct stat &info)
{
    if (hasSideFiles(workingCopy))
        return renamedAside(documentPath, workingCopy, true);
    const QString aside = KVXLeftWorkingCopy::asideName(documentPath);
    const QByteArray asideName = QFile::encodeName(aside);
    if (KVXFileCopy::copyNew(workingCopy, aside).ok) {
        struct stat byName;
        const QByteArray name = QFile::encodeName(workingCopy);
        if (KVXFileCopy::sameContents(fd, aside) && ::lstat(name.constData(), &byName) == 0
            && KVXFileState(byName).isSameFileAs(KVXFileState(info))
            && ::unlink(name.constData()) == 0) {
            KVXLeftWorkingCopy::Result result;
            result.outcome = KVXLeftWorkingCopy::Outcome::SetAside;
            result.aside = aside;
            result.notOurs = true;
            return result;
        }
        ::unlink(asideName.constData());
    }
    return renamedAside(documentPath, workingCopy, true);
}

} // namespace

KVXLeftWorkingCopy::Result KVXLeftWorkingCopy::setAside(const QString &documentPath)
{
    const QString workingCopy = documentPath + WorkingCopySuffix;
    const QByteArray name = QFile::encodeName(workingCopy);
    auto discard = [&documentPath]() {
        Result result;
        result.outcome = KVXDocument::discardLeftWorkingCopy(documentPath)
            ? Outcome::None
            : (KVXDocument::isOpenAnywhere(documentPath) ? Outcome::InUse : Outcome::Failed);
        return result;
    };
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        struct stat byName;
        if (::lstat(name.constData(), &byName) != 0) {
            if (errno == ENOENT)
                return Result();
            return renamedAside(documentPath, workingCopy, true);
        }
        // A link, a FIFO, a folder: nothing the program made, and nothing to
        // open; it keeps what it is under another name.
        if (!KVXFileOwnership::isPlainFile(byName))
            return renamedAside(documentPath, workingCopy, true);
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            // Not to be read by this user, so its lock cannot be tried here.
            if (heldByAnyProgram(byName)) {
                Result result;
                result.outcome = Outcome::InUse;
                return result;
            }
            return renamedAside(documentPath, workingCopy, true);
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !KVXFileState(info).isSameFileAs(KVXFileState(byName))) {
            ::close(fd);
            continue;
        }
        // Held while it moves, so no program takes it up meanwhile; whoever
        // holds it already has the document open.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            Result result;
            result.outcome = Outcome::InUse;
            return result;
        }
        Result result;
        if (!KVXFileOwnership::mayRemove(info)) {
            result = KVXFileOwnership::keepBy(info, true) == KVXFileOwnership::KeepBy::Copy
                ? copiedAside(documentPath, workingCopy, fd, info)
                : renamedAside(documentPath, workingCopy, true);
            ::close(fd);
            return result;
        }
        if (info.st_size == 0 || KVXFileCopy::sameContents(fd, documentPath)) {
            ::close(fd);
            return discard();
        }
        result = renamedAside(documentPath, workingCopy, false);
        ::close(fd);
        return result;
    }
    Result unsettled;
    unsettled.outcome = Outcome::Failed;
    return unsettled;
}

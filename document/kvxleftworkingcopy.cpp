#include "document/kvxleftworkingcopy.h"

#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char WorkingCopySuffix[] = ".workingcopy";
const char JournalSuffix[] = "-journal";

} // namespace

using KVXDocumentPrivate::moveAside;
using KVXDocumentPrivate::moveSideFiles;
using KVXDocumentPrivate::nameTaken;

QString KVXLeftWorkingCopy::asideName(const QString &documentPath)
{
    const QFileInfo document(documentPath);
    QString base = document.fileName();
    if (base.endsWith(QLatin1String(".wj2")))
        base.chop(4);
    base += QStringLiteral(".unsaved_workingcopy");
    const QDir folder = document.absoluteDir();
    auto free = [](const QString &path) {
        return !nameTaken(path) && !nameTaken(path + QLatin1String(JournalSuffix));
    };
    QString candidate = folder.filePath(base + QStringLiteral(".wj2"));
    for (int i = 1; !free(candidate); ++i)
        candidate
            = folder.filePath((i < 10 ? QStringLiteral("%1.0%2.wj2") : QStringLiteral("%1.%2.wj2"))
                                  .arg(base, QString::number(i)));
    return candidate;
}

KVXLeftWorkingCopy::Result KVXLeftWorkingCopy::setAside(const QString &documentPath)
{
    const QString workingCopy = documentPath + QLatin1String(WorkingCopySuffix);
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
        if (!nameTaken(workingCopy))
            return discard();
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return discard();
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || info.st_size == 0) {
            ::close(fd);
            return discard();
        }
        // Held while it moves, so no program takes it up meanwhile; whoever
        // holds it already has the document open.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            Result result;
            result.outcome = Outcome::InUse;
            return result;
        }
        if (KVXFileCopy::sameContents(fd, documentPath)) {
            ::close(fd);
            return discard();
        }
        struct stat byName;
        if (::lstat(name.constData(), &byName) != 0 || byName.st_dev != info.st_dev
            || byName.st_ino != info.st_ino) {
            ::close(fd);
            continue;
        }
        Result result;
        result.aside = asideName(documentPath);
        const bool moved = moveAside(workingCopy, result.aside);
        // A write cut short left its journal: without it the copy reads as
        // the torn pages it holds, with it SQLite rolls them back.
        if (moved)
            moveSideFiles(workingCopy, result.aside);
        ::close(fd);
        result.outcome = moved ? Outcome::SetAside : Outcome::Failed;
        if (!moved)
            result.aside.clear();
        return result;
    }
    return discard();
}

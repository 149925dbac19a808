// What a placing killed midway leaves beside a working copy: copies under
// the temporary names, their side files, the notes of a placing, and a
// working copy that was named but not yet given up by its placing. Only
// names with the program's own mark, and no copy still being made.
#include "document/kvxworkingcopyfiles.h"
#include "document/kvxworkingcopyfiles_p.h"

#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "platform/kvxfilestate.h"
#include "platform/kvxownsweep.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXWorkingCopyFiles {

namespace {

using KVXOwnNames::Kind;

// The working copy a part, a part's side file or the note of its placing
// belongs to.
QString workingCopyOf(const KVXOwnNames::Named &named)
{
    return named.kind == Kind::CopyPart ? named.target
                                        : KVXOwnNames::named(named.target, Kind::CopyPart).target;
}

} // namespace

// Whether the working copy (locked here, so no open is placing it now) is
// one that an open placed and was killed before it was done with: its
// temporary name is still a second name of it, or (without hard links) the
// note of the placing names this very file. The twin or the note goes.
bool isHalfPlacedCopy(const QString &workingCopy, const struct stat &copy)
{
    const QFileInfo info(workingCopy);
    const KVXOwnSweep::Walk walk(QFile::encodeName(info.absolutePath()),
                                 { Kind::CopyPart, Kind::PlacedNote });
    for (const KVXOwnSweep::Found &found : walk.found()) {
        if (workingCopyOf(found.named) != info.fileName())
            continue;
        const QByteArray path = found.path();
        struct stat twin;
        if (::lstat(path.constData(), &twin) != 0 || !KVXFileOwnership::mayRemoveOwnName(twin))
            continue;
        if (found.named.kind == Kind::CopyPart) {
            if (copy.st_nlink == 2 && KVXFileState(twin).isSameFileAs(KVXFileState(copy))
                && ::unlink(path.constData()) == 0)
                return true;
            continue;
        }
        const int noteFd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (noteFd < 0)
            continue;
        char text[128];
        const ssize_t size = ::read(noteFd, text, sizeof text);
        ::close(noteFd);
        if (copy.st_nlink == 1 && size > 0 && QByteArray(text, int(size)) == placedNote(copy)) {
            ::unlink(path.constData());
            return true;
        }
    }
    return false;
}

void removeStaleWorkingCopyParts(const QString &documentPath)
{
    const QFileInfo info(workingCopyPath(documentPath));
    const KVXOwnSweep::Walk walk(QFile::encodeName(info.absolutePath()),
                                 { Kind::CopyPart, Kind::CopyPartSideFile, Kind::PlacedNote });
    const auto ofThisCopy = [&info](const KVXOwnSweep::Found &found) {
        return workingCopyOf(found.named) == info.fileName();
    };
    // The copies first: a side file, or the note of a placing, goes only
    // once its copy is gone. A copy still being made is locked by the
    // program making it.
    walk.take([&ofThisCopy](const KVXOwnSweep::Found &found) {
        return found.named.kind == Kind::CopyPart && ofThisCopy(found)
            && KVXFileCopy::removeUnheldLeftover(found.path());
    });
    walk.take([&ofThisCopy](const KVXOwnSweep::Found &found) {
        return found.named.kind != Kind::CopyPart && ofThisCopy(found) && !found.targetTaken()
            && KVXFileOwnership::removeNameIf(found.path(), KVXFileOwnership::mayRemoveOwnName);
    });
}

} // namespace KVXWorkingCopyFiles

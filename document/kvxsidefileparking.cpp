#include "document/kvxsidefileparking.h"

#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfileplacing.h"

#include <QFile>
#include <QFileInfo>

using namespace KVXDocumentPrivate;
// Once a save has put a new file under a name, the side files found there
// belong to the old file: SQLite would play a journal or log into the new one.
using KVXWorkingCopyFiles::SideFileSuffixes;

namespace KVXSideFileParking {

// What a name leads to, through a link, as a save replaces it.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

// The side files of a file that a save replaced, whose old content has no
// name any more: without it they are worth nothing, and over the new file
// they would do harm.
void removeOldSideFiles(const QString &path)
{
    for (const QLatin1String &suffix : SideFileSuffixes)
        KVXFileOwnership::removeNameIf(QFile::encodeName(path + suffix),
                                       KVXFileOwnership::mayRemoveStaleSideFile);
}

// Where a journal or log of the replaced file is kept beside the backup
// generation that holds that file ("F.wj2.bak.~kvxdesk-journal"): under a
// name SQLite never plays into anything, as it may as well be another
// program's or another document's. Renamed to "F.wj2.bak-journal" by hand,
// it gives the generation as SQLite saw the file.
QString parkedSideName(const QString &generation, const QLatin1String &suffix)
{
    return KVXOwnNames::parkedSideName(generation, suffix);
}

bool removeOwnFile(const QString &path)
{
    return KVXFileOwnership::removeNameIf(QFile::encodeName(path),
                                          KVXFileOwnership::mayRemoveOwnName);
}

// Once a generation's file is gone: the side files kept beside it, and
// those under its SQLite names, which belong to no file now.
void removeParkedSideFiles(const QString &generation)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        removeOwnFile(parkedSideName(generation, suffix));
        KVXFileOwnership::removeNameIf(QFile::encodeName(generation + suffix),
                                       KVXFileOwnership::mayRemoveStaleSideFile);
    }
}

// Side files under the SQLite names of a generation that is missing (a
// gap, or the name the newest is about to get) belong to no file: SQLite
// would play them into the file that next gets the name.
void removeSideFilesOfNoFile(const QString &generation)
{
    if (KVXFileCopy::entryAt(generation) != KVXFileCopy::Entry::Missing)
        return;
    for (const QLatin1String &suffix : SideFileSuffixes)
        KVXFileOwnership::removeNameIf(QFile::encodeName(generation + suffix),
                                       KVXFileOwnership::mayRemoveStaleSideFile);
}

namespace {
// A journal, log or index under a generation's own SQLite names
// ("F.wj2.bak-journal": a tool killed while it changed that backup; the
// log and index that a look at a backup in write-ahead mode leaves) belongs
// to that generation's file and moves with it, so that SQLite never plays
// it into another generation. One found under the free name belongs to no
// file and goes first; nothing is replaced, and what cannot move goes.
void moveOwnSideFiles(const QString &from, const QString &to)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        const QString source = from + suffix;
        const QString target = to + suffix;
        KVXFileOwnership::removeNameIf(QFile::encodeName(target),
                                       KVXFileOwnership::mayRemoveStaleSideFile);
        if (!KVXWorkingCopyFiles::nameTaken(source))
            continue;
        if (KVXFileCopy::entryAt(source) != KVXFileCopy::Entry::RegularFile
            || !KVXFilePlacing::placeNew(source, target))
            KVXFileOwnership::removeNameIf(QFile::encodeName(source),
                                           KVXFileOwnership::mayRemoveStaleSideFile);
    }
}
} // namespace

// The side files move with their generation.
void moveParkedSideFiles(const QString &from, const QString &to)
{
    moveOwnSideFiles(from, to);
    for (const QLatin1String &suffix : SideFileSuffixes) {
        const QString source = parkedSideName(from, suffix);
        if (KVXFileCopy::entryAt(source) != KVXFileCopy::Entry::RegularFile)
            continue;
        removeOwnFile(parkedSideName(to, suffix));
        if (!KVXFilePlacing::placeNew(source, parkedSideName(to, suffix)))
            removeOwnFile(source);
    }
}

// The journal or log beside a file that a save replaced goes beside the
// generation that holds that file now; what cannot be kept there goes.
void parkSideFiles(const QString &replaced, const QString &generation)
{
    for (const QLatin1String &suffix : SideFileSuffixes) {
        const QString side = replaced + suffix;
        if (KVXFileCopy::entryAt(side) != KVXFileCopy::Entry::RegularFile)
            continue;
        removeOwnFile(parkedSideName(generation, suffix));
        KVXFilePlacing::placeNew(side, parkedSideName(generation, suffix));
    }
}

} // namespace KVXSideFileParking

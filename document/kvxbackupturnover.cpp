#include "document/kvxbackupturnover.h"

#include "document/kvxbackupwarning.h"
#include "document/kvxfileownership.h"
#include "document/kvxsidefileparking.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfileplacing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXSideFileParking;

namespace KVXBackupTurnOver {

Series documentBackups(const QString &documentPath)
{
    return { [documentPath](int generation) { return backupName(documentPath, generation); },
             parkedBackupName(documentPath), true };
}

namespace {
// The first name of a generation that the turn-over can neither use nor
// clear: the generation's own name holding something other than a plain
// file, or one of its side-file names holding a folder. Empty when none.
QString nameThatCannotMove(const Series &series, const QString &generation)
{
    if (KVXFileCopy::entryAt(generation) == KVXFileCopy::Entry::Other)
        return generation;
    if (!series.databaseFiles)
        return QString();
    for (const QLatin1String &suffix : KVXWorkingCopyFiles::SideFileSuffixes) {
        struct stat info;
        const QString side = generation + suffix;
        if (::lstat(QFile::encodeName(side).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return side;
    }
    return QString();
}
} // namespace

void removeParked(const Series &series)
{
    if (removeOwnFile(series.parked) && series.databaseFiles)
        removeParkedSideFiles(series.parked);
}

void removeParkedBackup(const QString &documentPath)
{
    removeParked(documentBackups(documentPath));
}

// The generations move up only as far as the first one missing, so a gap
// (left by a turn-over cut off, or by the user) is filled and nothing
// beyond it moves. Where none is missing, the oldest is parked first and
// removed only after the newest is written (removeParked): at every
// moment each generation exists under some name.
BackupRotation rotate(const Series &series, int generations,
                      const std::function<bool()> &renameStep)
{
    const auto &name = series.name;
    const bool databaseFiles = series.databaseFiles;
    const auto backupRenamePasses = [&renameStep]() { return !renameStep || renameStep(); };
    BackupRotation rotation;
    // Whatever is no plain file under a backup name was not made by a save:
    // a link there would carry the document to wherever it leads, a FIFO
    // would block the copy for ever.
    // Nor can a generation move where one of its SQLite side-file names
    // holds a folder, which nothing here removes: SQLite would take it for
    // that generation's journal or log and fail on every read of the file.
    int usable = qMax(0, generations);
    for (int k = 0; k < usable; ++k) {
        const QString unmovable = nameThatCannotMove(series, name(k));
        if (!unmovable.isEmpty()) {
            rotation.notPlain = unmovable;
            usable = k;
        }
    }
    rotation.generations = usable;
    if (usable == 0)
        return rotation;
    int free = 0;
    while (free < usable && KVXFileCopy::entryAt(name(free)) != KVXFileCopy::Entry::Missing)
        ++free;
    if (free == usable) {
        free = usable - 1;
        const QString oldest = name(free);
        const QString &parked = series.parked;
        const KVXFileCopy::Entry parkedEntry = KVXFileCopy::entryAt(parked);
        // One parked already is older than every generation: a turn-over
        // cut off after the newest was written left it.
        if (parkedEntry == KVXFileCopy::Entry::RegularFile)
            removeParked(series);
        errno = 0;
        const bool movedAside = parkedEntry != KVXFileCopy::Entry::Other && backupRenamePasses()
            && KVXFilePlacing::placeNew(oldest, parked);
        int removeError = errno;
        if (!movedAside && parkedEntry == KVXFileCopy::Entry::Other) {
            errno = 0;
            if (KVXFileOwnership::removeNameIf(QFile::encodeName(oldest),
                                               KVXFileOwnership::mayRemove))
                removeError = 0;
            else
                removeError = errno != 0 ? errno : EPERM;
        }
        if (movedAside) {
            if (databaseFiles)
                moveParkedSideFiles(oldest, parked);
        } else if (parkedEntry != KVXFileCopy::Entry::Other || removeError != 0) {
            // Nowhere to park it, and not the program's to remove (another
            // account's, or a second name of another file): it stays, and
            // nothing moves onto it.
            rotation.removeFailed = oldest;
            rotation.removeError = removeError;
            rotation.generations = 0;
            return rotation;
        } else if (databaseFiles) {
            removeParkedSideFiles(oldest);
        }
    }
    // A generation's journal or log moves with it, so that it never lies
    // beside another generation.
    for (int k = free; k >= 1; --k) {
        const QString from = name(k - 1);
        if (databaseFiles)
            removeSideFilesOfNoFile(name(k));
        errno = 0;
        if (!backupRenamePasses() || !KVXFilePlacing::placeNew(from, name(k))) {
            rotation.renameFailed << from;
            rotation.renameErrors << errno;
        } else if (databaseFiles) {
            moveParkedSideFiles(from, name(k));
        }
    }
    if (databaseFiles)
        removeSideFilesOfNoFile(name(0));
    return rotation;
}

bool writeNewestBackup(const QString &documentPath, bool *linked, KVXFileCopy::Outcome *failure)
{
    const QString backup = backupName(documentPath, 0);
    // A file with no other name, about to be replaced by a rename, becomes
    // the newest backup itself: its second name now, its only one once the
    // new file has its first. Nothing then writes into it through a name of
    // the user's, and nothing is copied or synced again.
    if (linked) {
        const QByteArray replaced = QFile::encodeName(resolvedTarget(documentPath));
        struct stat file;
        *linked = ::lstat(replaced.constData(), &file) == 0 && KVXFileOwnership::isPlainFile(file)
            && KVXFileOwnership::hasOneName(file)
            && KVXFilePlacing::secondName(replaced, QFile::encodeName(backup));
        if (*linked) {
            removeParkedBackup(documentPath);
            return true;
        }
    }
    // Else a copy of its own, never a second name of the document's file: what
    // writes into that file through another of its names (a hard link of
    // the user's, a program still holding it open after the save) would
    // change the backup, and a kill before the document is replaced would
    // leave both names on one file. The copy is of the file itself, not of
    // a symbolic link in front of it, and never replaces what has the name
    // meanwhile.
    const KVXFileCopy::Outcome copied = KVXFileCopy::copyNew(documentPath, backup);
    if (failure)
        *failure = copied;
    if (copied.ok)
        removeParkedBackup(documentPath);
    return copied.ok;
}

} // namespace KVXBackupTurnOver

QString kvxNotPlainBackupText(const QString &backupPath)
{
    // Translated with the save's other messages, in the document's context.
    return QCoreApplication::translate(
               "KVXDocument",
               "Unter dem Namen der Backup-Datei\n%1\nliegt keine gewöhnliche Datei (zum "
               "Beispiel eine Verknüpfung oder ein Ordner). Sie wird weder beschrieben noch "
               "umbenannt oder gelöscht; die Backups werden nur bis zu diesem Namen "
               "weitergeführt.")
        .arg(QDir::toNativeSeparators(backupPath));
}

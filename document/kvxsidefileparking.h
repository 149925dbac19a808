#ifndef KVXSIDEFILEPARKING_H
#define KVXSIDEFILEPARKING_H

#include <QString>

// The journal, write-ahead log and index SQLite keeps beside a database under
// its name, as a save and the backups' turn-over move files under them: they
// go with the file they belong to, are kept beside the backup generation
// that holds it, or go where no file is theirs any more.
namespace KVXSideFileParking {

// What a name leads to, through a link, as a save replaces it.
QString resolvedTarget(const QString &path);

// Removes a name only where it is the program's own.
bool removeOwnFile(const QString &path);

// The side files of a file that a save replaced, whose old content has no
// name any more.
void removeOldSideFiles(const QString &path);

// Where a side file of the replaced file is kept beside a backup generation.
QString parkedSideName(const QString &generation, const QLatin1String &suffix);

// Once a generation's file is gone: the side files kept beside it and those
// under its SQLite names.
void removeParkedSideFiles(const QString &generation);

// Side files under the SQLite names of a generation that is missing.
void removeSideFilesOfNoFile(const QString &generation);

// A generation's side files, its own and those kept beside it, move with it.
void moveParkedSideFiles(const QString &from, const QString &to);

// The journal or log beside a file that a save replaced goes beside the
// generation that holds that file now.
void parkSideFiles(const QString &replaced, const QString &generation);

} // namespace KVXSideFileParking

#endif // KVXSIDEFILEPARKING_H

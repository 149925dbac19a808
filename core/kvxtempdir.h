#ifndef KVXTEMPDIR_H
#define KVXTEMPDIR_H

#include <QString>

// One private folder (mode 0700) per process holds every temporary file of the
// program. It is created on first use and removed when the process ends.
namespace KVXTempDir {

// The folder's path; empty when it could not be created.
QString path();

// Creates a new, empty file "<prefix><unique><suffix>" in the folder,
// exclusively and readable by the user only, and returns its path (empty on
// failure). The caller owns the file.
QString createFile(const QString &prefix, const QString &suffix = QString());

// A path in the folder under a fixed visible name (e.g. "Werkjournal.pdf").
QString filePath(const QString &name);

} // namespace KVXTempDir

#endif // KVXTEMPDIR_H

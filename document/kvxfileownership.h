#ifndef KVXFILEOWNERSHIP_H
#define KVXFILEOWNERSHIP_H

#include <QString>

#include <sys/stat.h>

// Whether a file the program finds beside a document is its own to remove or
// replace. A folder can be shared between accounts, restored by another
// account or reached over a share with another owner mapping, and a name can
// hold a link or a FIFO: only a plain file of the running user with no second
// name is the program's to remove, and only where its name carries the
// program's mark when it was found by that mark. Everything else is kept,
// under another name if it must leave its own.
namespace KVXFileOwnership {

bool isOwnedByRunningUser(const struct stat &info);
bool isPlainFile(const struct stat &info);
// A second name (a hard link) may be another document, or the document itself.
bool hasOneName(const struct stat &info);
// The program's temporary names beside a document carry ".~kvxdesk-".
bool carriesOwnMark(const QString &fileName);

// A file the program may remove or replace in place.
bool mayRemove(const struct stat &info);
// A leftover the program found by its marked name and may remove.
bool mayRemoveLeftover(const struct stat &info, const QString &fileName);

// How a file that must leave its name but is not the program's to remove is
// kept: the user's own copy of it where it can be read (a plain file of
// another account), else the file itself under another name.
enum class KeepBy { Rename, Copy };
KeepBy keepBy(const struct stat &info, bool readable);

} // namespace KVXFileOwnership

#endif // KVXFILEOWNERSHIP_H

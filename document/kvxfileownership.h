#ifndef KVXFILEOWNERSHIP_H
#define KVXFILEOWNERSHIP_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Whether a file the program finds beside a document is its own to remove or
// replace. A folder can be shared between accounts, restored by another
// account or reached over a share with another owner mapping, and a name can
// hold a link or a FIFO: only a plain file of the running user with no second
// name is the program's to remove, and only where its name carries the
// program's mark when it was found by that mark. Everything else is kept,
// under another name if it must leave its own.
//
// Every such question in the program is answered here; the rules below that
// differ from mayRemove say why they differ. Each takes what lstat (or fstat
// of the file the program holds) gives, so that a link is judged as a link.
namespace KVXFileOwnership {

bool isOwnedByRunningUser(const struct stat &info);
bool isPlainFile(const struct stat &info);
bool isFolder(const struct stat &info);
// A second name (a hard link) may be another document, or the document itself.
bool hasOneName(const struct stat &info);
// The program's temporary names beside a document carry its mark.
bool carriesOwnMark(const QString &fileName);

// A file the program may remove or replace in place.
bool mayRemove(const struct stat &info);
// A leftover the program found by its marked name and may remove.
bool mayRemoveLeftover(const struct stat &info, const QString &fileName);

// A name the program makes itself and no one else would choose (a save's new
// file, a parked backup generation or the journal kept beside it, the twin
// name of a working copy being placed): a plain file of the running user
// under it is the program's whatever other names the file has. The twin is a
// second name of the working copy by design, and older versions kept the
// newest backup as a second name of the document; only this name goes, and
// the content stays under the other.
bool mayRemoveOwnName(const struct stat &info);

// A journal, log or index under the name of a database file that was
// replaced or removed: it belongs to content that has no name any more, and
// SQLite would play it into whatever file next has that name, whoever made
// it. Anything but a folder goes; a link goes as a link, never what it leads
// to. A folder there is nothing SQLite wrote.
bool mayRemoveStaleSideFile(const struct stat &info);

// A working copy found under its name, to be taken up, locked or followed
// and then written into: a plain file of the running user. A second name is
// not refused here: the caller sets such a copy aside and tells the user.
bool mayTakeUpWorkingCopy(const struct stat &info);

// A working copy left by a run that ended without closing, which the user
// chose to throw away: where it is a plain file, only the user's own with no
// second name goes (another account's copy may hold that account's work, a
// second name is another file). A link or a FIFO holds no work, and its name
// goes; a folder is nothing the program made.
bool mayDiscardLeftWorkingCopy(const struct stat &info);

// The document file a save replaces by renaming its new file over it, as
// stat (through a link) sees it: any plain file, whoever owns it, since the
// user chose the name and the folder's rights decide, as they would for
// removing it. What is no plain file (a FIFO, a device, a folder) is no
// document and is never replaced.
bool mayReplaceDocument(const struct stat &resolved);

// How a file that must leave its name but is not the program's to remove is
// kept: the user's own copy of it where it can be read (a plain file of
// another account), else the file itself under another name.
enum class KeepBy { Rename, Copy };
KeepBy keepBy(const struct stat &info, bool readable);

// Removes the name (never what a link leads to) where what has it now
// passes the rule; true when it was removed.
bool removeNameIf(const QByteArray &name, bool (*rule)(const struct stat &));

} // namespace KVXFileOwnership

#endif // KVXFILEOWNERSHIP_H

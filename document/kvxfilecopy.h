#ifndef KVXFILECOPY_H
#define KVXFILECOPY_H

#include <QFileDevice>
#include <QString>

#include <functional>

// Copies of whole document files between the user's folders and the Dropbox
// folder. A file is never deleted to make room for its replacement: the copy
// is written under a temporary name beside the target ("~<name>.~kvxdesk-XXXXXX.tmp",
// a name the Dropbox client does not upload), gets the source's modification
// time and is then renamed over the target in one step. A copy that fails at
// any point leaves the target as it was and removes its temporary file.
namespace KVXFileCopy {

struct Outcome
{
    bool ok = false;
    // What failed, in the file layer's terms, for the user's message.
    QFileDevice::FileError error = QFileDevice::NoError;
    QString errorText;
    // The check refused the copy.
    bool refused = false;
};

// What lies under a name, without following a symbolic link.
enum class Entry { Missing, RegularFile, Other };
Entry entryAt(const QString &path);

// Decides on the written copy, under its temporary name, whether it may
// take the target's place: what is checked is what will stand there.
using Check = std::function<bool(const QString &written)>;

// Copies source over target, or to target where nothing is there yet. A copy
// the check refuses is removed and leaves the target as it was (refused set).
Outcome replace(const QString &source, const QString &target, const Check &check = Check());
// The same, but fails when a file appeared under target meanwhile.
Outcome copyNew(const QString &source, const QString &target, const Check &check = Check());

// Copies the whole of one open file into another, inside the kernel where
// the file system allows it: a clone where blocks can be shared, else
// copy_file_range, else reading and writing. Nothing is synced. False with
// errno set when it failed.
bool copyContents(int in, int out);
// The same, and *fingerprint the fingerprint (hashOf) of the bytes copied,
// each piece summed from the copy on a second thread while the kernel
// copies the next, so that the copy takes hardly longer for it.
bool copyContents(int in, int out, QByteArray *fingerprint);

// Whether the open file fd holds the same bytes as the plain file at path.
bool sameContents(int fd, const QString &path);

// Removes the temporary files that copies to target left behind when they
// were cut short (a killed program, a power cut). A copy still running holds
// a lock on its file, which keeps it.
void removeStaleTemporaries(const QString &target);

// Removes the file at path when it is the program's own leftover
// (KVXFileOwnership::mayRemoveLeftover) that no running copy holds locked;
// only the file checked, never what took its name meanwhile.
// With secondNames, also where the file has other names: a copy killed
// between giving its target the file and dropping the temporary name leaves
// the target's file under both, and only the temporary name goes. True
// where it went.
bool removeUnheldLeftover(const QByteArray &path, bool secondNames = false);

} // namespace KVXFileCopy

#endif // KVXFILECOPY_H

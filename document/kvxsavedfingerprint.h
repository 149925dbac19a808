#ifndef KVXSAVEDFINGERPRINT_H
#define KVXSAVEDFINGERPRINT_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// What a save of this program noted of the document file it wrote, so that
// a later open (in this run or another) recognises the file as the one it
// wrote, unchanged since, and does not read every page again to check it:
// device, inode, size, modification and change times, SQLite's change
// counter and a checksum of the first page. The change time is set by the
// system at every write, rename or change of rights and cannot be set back
// by a program, so a file written by anyone since no longer matches. Kept
// in the user's own cache folder, never in or beside the document, so that
// a copied or synced document carries no note that would vouch for it.
namespace KVXSavedFingerprint {
// Notes the file that now has the name, where it is still the file a save
// wrote (`written`, its state right before it got the name: device, inode,
// size, modification time); nothing where another write came after, it is
// no plain file or its file system keeps times too coarse to tell writes
// apart.
void record(const QString &documentPath, const struct stat &written);
// True when the file that has the name, in the state `seen`, is the one
// last noted: same device, inode, size, times, counter and first page.
bool matches(const QString &documentPath, const struct stat &seen);
// The note as text, from an open file in a known state (for the tests).
QByteArray fingerprintOf(int fd, const struct stat &state);
// Where the notes are kept, one per document name, and the note of a name.
QString notesFolder();
QString noteName(const QString &documentPath);
// Same file, size and times to the nanosecond: nothing wrote it between
// the two looks.
bool sameState(const struct stat &a, const struct stat &b);
} // namespace KVXSavedFingerprint

#endif // KVXSAVEDFINGERPRINT_H

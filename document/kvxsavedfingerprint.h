#ifndef KVXSAVEDFINGERPRINT_H
#define KVXSAVEDFINGERPRINT_H

#include <QByteArray>
#include <QList>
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
//
// The file system stamps times in ticks: a write in the tick of the last
// one known keeps size, inode and times, and one to another page than the
// first keeps the counter and the first page as well. So a note also holds
// the moment from which on the file's bytes were known, and vouches only
// for a file whose last time is older than that by more than a tick (as a
// version-control index treats its racily clean entries). The save knows
// its bytes only up to its own last write, so by time its note vouches for
// nothing; it also holds a hash of the whole file as the save wrote it
// (wholeFileHash), and an open whose note cannot vouch by time hashes the
// bytes it copies and needs no check where they are those bytes: a write
// in the save's tick keeps the times but changes the hash. As a
// version-control index compares a racily clean entry's content, not
// everything. An open that checked, or found the saved bytes, notes the
// file once more, from its start, once the time has moved on.
//
// Times vouch only that nobody wrote through the file system: a storage
// fault (a page changed beneath it, on a USB stick say) keeps every time.
// So an open takes no note's word by time alone; it compares the bytes it
// copies with the note's hash all the same, and checks in full where they
// differ or the note has none.
namespace KVXSavedFingerprint {
// Notes the file that now has the name, where it is still the file a save
// wrote (`written`, its state right before it got the name: device, inode,
// size, modification time; `counter`, SQLite's change counter it wrote;
// `hash`, wholeFileHash of the bytes it wrote, or empty); nothing where
// another write came after, it is no plain file or its file system keeps
// times too coarse to tell writes apart. `tablesWalked`: every table of
// those bytes was walked to its end, so an open that finds them needs no
// walk of its own.
void record(const QString &documentPath, const struct stat &written, const QByteArray &counter,
            const QByteArray &hash, bool tablesWalked = false);
// Notes the file that has the name, in the state `checked`, which a full
// check found sound or whose bytes were found to be the saved ones with
// every table walked (`hash`, where known, noted as walked);
// `checkStarted` was taken before the open read a byte.
// Nothing where the file is no longer in that state or was written within
// a tick of the check's start.
void recordChecked(const QString &documentPath, const struct stat &checked,
                   const struct timespec &checkStarted, const QByteArray &hash = QByteArray());
// What the note says of the file that has the name, in the state `seen`.
enum class Vouch {
    // Not the file noted (device, inode, size, times, counter or first page
    // differ), or no note.
    No,
    // The file noted, last written more than a tick before its bytes were known.
    ByTime,
    // The file noted, but written within that tick: only bytes whose
    // wholeFileHash is *savedHash are the noted ones.
    ByBytes
};
// *savedHash is the note's hash of the file's bytes wherever the note is of
// the file seen (ByTime too), else empty; *tablesWalked whether the note
// says that every table of the bytes with that hash was walked to its end
// (by the save that wrote them, or an open that checked them).
Vouch vouches(const QString &documentPath, const struct stat &seen, QByteArray *savedHash,
              bool *tablesWalked = nullptr);
// True when the note vouches by time.
bool matches(const QString &documentPath, const struct stat &seen);
// Whether the file that has the name holds the bytes its note was made of,
// for one who knows only its size and modification time (which another
// program may put back after writing): Same where the note is of the file
// as it is, change time included; where it is not, the file's bytes are
// compared with the note's hash, and a note without one cannot tell.
// Unknown where there is no note.
enum class Noted { Unknown, Same, Changed };
Noted bytesAsNoted(const QString &documentPath);
// The note's hash of the file's bytes where the note is of the file in the
// state `seen` as the file system shows it (device, inode, size and both
// times), whatever its bytes hold now, and those times show that nothing
// wrote the file since the note knew its bytes; empty where it is not, or
// the note has no hash. Bytes that differ from it changed beneath the file
// system: no program wrote them through it.
QByteArray hashNotedForState(const QString &documentPath, const struct stat &seen);
// The hashes of what the last saves of the document name wrote (newest
// first, at least as many as backups are kept): a backup that holds one of
// them holds a save's bytes as written.
QList<QByteArray> savedHashes(const QString &documentPath);
// wholeFileHash of the plain file at path (never through a link); empty
// where it cannot be read.
QByteArray hashOfFile(const QString &path);
// The note's hash of a file's bytes, from their fingerprint
// (KVXFileLookWithoutConnection::hashOf); empty where that is.
QByteArray wholeFileHash(const QByteArray &fingerprint);
// Whether bytes known from `known` on are all of a file in the state
// `file`: its last time is older than `known` by more than a tick.
bool knownSince(const struct timespec &known, const struct stat &file);
// How long a tick of the file system's times is taken to be.
qint64 tickNanoseconds();
// The note as text, from an open file in a known state (for the tests).
QByteArray fingerprintOf(int fd, const struct stat &state);
// Where the notes are kept, one per document name, and the note of a name.
QString notesFolder();
QString noteName(const QString &documentPath);
} // namespace KVXSavedFingerprint

#endif // KVXSAVEDFINGERPRINT_H

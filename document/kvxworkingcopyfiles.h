#ifndef KVXWORKINGCOPYFILES_H
#define KVXWORKINGCOPYFILES_H

#include "core/kvxmessage.h"
#include "platform/kvxownnames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

// The files of a document's working copy in the document's folder: how the
// copy is made and named so that a kill or a power cut never leaves half a
// copy under the working copy's name, what a journal or log beside the
// document does to it, and what open does with whatever it finds under the
// working copy's name and its side-file names. Only the file system and
// SQLite's own checks; the document's connection is KVXDocument's.
namespace KVXWorkingCopyFiles {

// The working copy's suffix and SQLite's side files beside a database
// (journal, write-ahead log and its index): they belong to the one file of
// that name; SQLite plays a journal it finds there into whatever file has the
// name now, and writes through a hard link there.
using KVXOwnNames::JournalSuffix;
using KVXOwnNames::SideFileSuffixes;
using KVXOwnNames::WalIndexSuffix;
using KVXOwnNames::WalSuffix;
using KVXOwnNames::WorkingCopySuffix;

// The names (kvxworkingcopyfiles.cpp).
// True when anything at all has that name, a dangling symbolic link included.
bool nameTaken(const QString &path);
// Moves the side files SQLite keeps beside a database (journal, write-ahead
// log and its index) along with it, so they stay with their file.
void moveSideFiles(const QString &from, const QString &to);
// A free name beside path for it set aside (KVXOwnNames::setAsideName),
// free also for the side files that go with it.
QString setAsideName(const QString &path, KVXOwnNames::SetAside why);
// Removes the journal and log names of a database that the program may
// remove (its own, stale ones).
void removeSideFiles(const QString &database);
// Removes the rollback journal beside a database where SQLite is done with
// it (empty, or its header zeroed) and it is the program's to remove: it
// holds nothing to roll back.
void removeFinishedJournal(const QString &database);
// Whether the rollback journal beside a database is hot, as SQLite tells
// one: there, not empty and its header not zeroed, so that the next
// connection rolls the database back to the commit before a cut one. In
// exclusive locking mode SQLite keeps a journal with a zeroed header beside
// every database it ever wrote: that one is finished, no cut commit. A
// journal that cannot be read counts as hot.
bool journalIsHot(const QString &database);

// What a working copy keeps of the document file it was made from or last
// saved to (kvxworkingcopyfiles_documentstate.cpp): its size and
// modification time, in an attribute of the working copy's own file.
QByteArray documentState(const struct stat &document);
// Empty where the working copy keeps none.
QByteArray keptDocumentState(int workingCopyFd);
void keepDocumentState(int workingCopyFd, const struct stat &document);
// A state as documentState gives it; an empty one is not kept.
void keepDocumentState(int workingCopyFd, const QByteArray &state);
// The working copy no longer stands for the document file (it was set aside).
void forgetDocumentState(int workingCopyFd);
// Size and modification time can be put back by a program that wrote the
// file; its change time cannot. Kept beside the state where the document
// file is known to be the one the state describes (a new state drops it),
// and true where the document file still has that change time: false where
// it moved, or where none is kept.
void keepDocumentChangeTime(int workingCopyFd, const struct stat &document);
bool documentChangeTimeKept(int workingCopyFd, const struct stat &document);

// Placing a copy (kvxworkingcopyfiles_place.cpp).
enum class Placed { Done, NameTaken, Failed, Refused, Cancelled };

// The temporary name of a working copy being made, where the file system
// has no files without a name. The mark is the program's own, so that the
// sweep of what a kill left (removeStaleWorkingCopyParts) never takes a file
// of the user's.
using KVXOwnNames::PartMark;

// Copies the document to its working copy in a way that a crash, a kill or
// a power cut at any moment never leaves a partial copy under the working
// copy's name: the copy is written into a file without a name (or, where the
// file system has none such, or logs come along, under a temporary name) and
// linked in under the working copy's name only when complete, with the logs
// beside the document played into it (kvxworkingcopyfiles_logs.cpp). It is
// locked before that, so no other program takes it up in between. The copy
// is not synced: the document file beside it is intact, and SQLite's first
// commit syncs the copy with it.
// On Done, *lockedFd is the working copy, open for reading and writing; on
// Refused, *why says why for the user.
// askFirst, where given, is asked once the copy has a file of its own (the
// folder takes new files), before anything is copied: false cancels.
// copiedBytes, where given, gets the fingerprint (hashOf) of the bytes
// copied, taken in the copy's own pass; empty where logs were played in.
Placed placeCopy(int in, const QByteArray &documentState, const QString &workingCopy, int *lockedFd,
                 const QString &documentPath = QString(), const QStringList &logs = QStringList(),
                 QString *why = nullptr, const std::function<bool()> &askFirst = {},
                 QByteArray *copiedBytes = nullptr);

// Gives the name of the working copy back to the file held as *lockFd where
// another file took it or it is gone; a file found under it is kept under a
// free name (*found). False when the name cannot be given back.
bool reclaimWorkingCopyName(int *lockFd, const QString &workingCopy, QString *found);

// What a placing killed midway left (kvxworkingcopyfiles_sweep.cpp).
// Removes the copies that a working copy being made left under its
// temporary name beside the document when the program was killed (where
// the file system has no files without a name), with their side files.
// Only names with the program's own mark, and no copy still being made.
void removeStaleWorkingCopyParts(const QString &documentPath);

// Taking up the working copy at open (kvxworkingcopyfiles_takeup.cpp).
// Whether a working copy found at open holds a whole SQLite database.
bool workingCopyIsWhole(const QString &path, int fd);

// Makes the side-file names of a working copy safe before any connection
// opens it; false when a name could not be cleared.
bool clearSideFiles(const QString &workingCopy, bool madeNow);

// The working copy of a document file: a new, complete copy where there is
// none, else the one found, when it is whole. What a crash or a power cut
// leaves at each moment of the copy, and what this does with it:
// - while copying: the copy has no name yet (or a temporary one), there is
//   no working copy, and the document is copied anew;
// - after the copy got its name: a complete copy, taken up; after a power
//   cut its blocks may not all have reached the disk (the copy is not
//   synced), so a copy found is checked first, and one that is not whole is
//   kept under another name and replaced by a new copy of the document;
// - an empty working copy (as an older build left it when cut short, or
//   another program's just made) holds no work and is replaced as well.
enum class Taking { Taken, NotMade, InUse, NotPlain, Refused, Cancelled };

// On Taken, *lockedFd is the working copy, locked, and *created whether it
// was made just now; where it was, *copiedBytes the fingerprint of the
// document file's bytes taken as they were copied (else empty). On
// Refused, *why says why for the user.
Taking takeDocumentWorkingCopy(const QString &documentPath, const QString &workingCopy,
                               KVXMessage::User &user, int *lockedFd, bool *created, QString *why,
                               QByteArray *copiedBytes = nullptr);

} // namespace KVXWorkingCopyFiles

#endif // KVXWORKINGCOPYFILES_H

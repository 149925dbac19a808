#ifndef KVXWORKINGCOPYFILES_P_H
#define KVXWORKINGCOPYFILES_P_H

#include "core/kvxmessage.h"
#include "document/kvxworkingcopyfiles.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// What the files of the working copy (kvxworkingcopyfiles*.cpp) share among
// themselves; nothing else includes this.
namespace KVXWorkingCopyFiles {

// The temporary names of a copy being placed (kvxworkingcopyfiles.cpp): the
// working copy's name, the mark, a random number in hexadecimal digits and
// the suffix.
using KVXOwnNames::PartRandomDigits;
using KVXOwnNames::PartSuffix;
QByteArray partName(const QByteArray &workingCopy);

// Where the file system has no hard links, the copy loses its temporary
// name when it gets its own, so nothing would tell the next open that the
// working copy it finds is a copy a killed open had just placed, holding no
// work: a note beside it says which file that is (device, inode, size and
// modification time), from just before the rename until the open is done
// with placing it.
using KVXOwnNames::placedNoteName;
using KVXOwnNames::PlacedNoteSuffix;
QByteArray placedNote(const struct stat &copy);

// What a working copy is copied from: the document file open as in, and the
// suffixes of the logs beside documentPath that come along
// (kvxworkingcopyfiles_logs.cpp).
struct CopySource
{
    int in;
    const QString &documentPath;
    const QStringList &logs;
};

// The states of the logs that come along, to tell whether anybody wrote one
// while it was copied.
QByteArrayList logStates(const CopySource &source);
// Copies the logs that come along beside the copy's temporary name.
bool copyLogs(const CopySource &source, const QByteArray &temp);
// Whether the copy made with logs holds the document as SQLite reads it:
// nobody wrote the document or its logs meanwhile, and SQLite played the
// logs into the copy. Where not, *why says why for the user.
bool logsPlayedIntoCopy(const CopySource &source, const QByteArrayList &logsBefore,
                        const struct stat &sourceBefore, const QByteArray &temp, QString *why);
// A new working copy of the document file, with the logs beside it that the
// user lets come along (placeCopy); Refused with *why where a log beside it
// is not the document's.
Placed placeWorkingCopy(const QString &documentPath, const QString &workingCopy, int *lockedFd,
                        QString *why, KVXMessage::User &user, QByteArray *copiedBytes);

// Whether the working copy (locked, so no open is placing it now) is one
// that an open placed and was killed before it was done with; the twin or
// the note of its placing goes (kvxworkingcopyfiles_sweep.cpp).
bool isHalfPlacedCopy(const QString &workingCopy, const struct stat &copy);

} // namespace KVXWorkingCopyFiles

#endif // KVXWORKINGCOPYFILES_P_H

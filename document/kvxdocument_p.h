#ifndef KVXDOCUMENT_P_H
#define KVXDOCUMENT_P_H

#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "platform/kvxownnames.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>

// What the files of KVXDocument (kvxdocument*.cpp: the life cycle, the
// working copy and its locks, the names it keeps beside it, the schema
// checks, its own file, save and what it leaves beside the document) share
// among themselves and with the files that keep the user's data safe beside
// them: SQLite's side files moved with their file
// (kvxsidefileparking.cpp), a file looked at without a connection
// (kvxfilelookwithoutconnection.cpp), the setting aside of a left working
// copy (kvxleftworkingcopy.cpp) and the working copy's files
// (kvxworkingcopyfiles_*.cpp); nothing else includes this.
namespace KVXDocumentPrivate {
// In the name of a save's new file beside its target ("F.wj2.~kvxdesk-save-….new"):
// the program's own, so that the sweep after an interrupted save
// (KVXDocument::removeStaleSaveFiles) never takes a file the user named
// "F.wj2.v2.new".
using KVXOwnNames::SaveFileMark;

// The document's one connection, KVXDocument::connectionName().
extern QSqlDatabase s_database;

QString native(const QString &path);
// What a document's name leads to (through a symbolic link), and the name of
// its working copy beside that.
QString documentFilePath(const QString &path);
QString workingCopyPath(const QString &documentPath);
// True when the name still leads, without a symbolic link, to the file open
// as fd.
bool nameIsFile(const QString &path, int fd);
// A free name beside the document for a second state of it, saying what it
// holds and from when (KVXOwnNames::keptStateName); free also with the
// working copy's suffix, so that it opens as a document of its own.
QString keptStateName(const QString &documentPath, KVXOwnNames::KeptState state,
                      const struct timespec &time);

// Tables that every version of the format has: a file without one of them is
// no document at all.
const QStringList &essentialTables();
// What says that the open file, which has SQLite's header, ends before its
// last page (a copy or a transfer that stopped); empty where it does not.
// Such a file lacks tables only because it was cut: it is named damaged or
// incomplete, never "no document".
QString cutShortFinding(int fd);
// What says that SQLite cannot read the schema's own pages (the list of
// tables) because they are damaged; empty where it can, and where the open
// file fd is no SQLite file at all. Such a file lacks no table: it is named
// damaged, never "no document".
QString schemaDamageFinding(QSqlDatabase db, int fd);
bool documentWalksClean(const QString &path);
// Whether every table of the document file can be walked to its end, each
// through its own b-tree, on a connection of its own that only reads:
// for a file whose bytes a note's hash vouches for, beside the copy of them.
bool documentTablesReadable(const QString &path);
// The one check of a database's pages, for every file the program checks
// (a document, the copy a log was played into, a working copy found, a
// Dropbox copy): SQLite's quick check, with PagesAndIndexes its integrity
// check where every index is the file format's. It never computes a
// column of another tool: SQLite's check would compute a generated column
// on every row, and one row may cost minutes, past any time bound (SQLite
// looks at it only between rows). Where the file has such a column, only
// each table's rows are walked. Empty when sound; else what is damaged,
// each table named through damaged, then SQLite's first words.
enum class PageCheck { Pages, PagesAndIndexes };
QString pageCheckFindings(QSqlDatabase db, PageCheck depth,
                          const std::function<QString(const QString &)> &damaged);
// What the schema of the file at path holds that is not the file format's
// (for messages), read from the file alone.
QStringList foreignSchemaObjectNames(const QString &path);
// The open of path ended because its checks ran past the time bound
// (KVXSchemaWatch): says so, with what the file holds that costs the time.
KVXError checkTookTooLong(const QString &path);

enum class LeftWork {
    Nothing, // the working copy holds the document file's bytes
    Unsaved, // it holds work the file lacks
    SetAside, // the user chose the file; the working copy went aside
    Stop // cancelled, or what was chosen could not be kept (*stopped says which)
};
// Asks user which state to open where both changed.
LeftWork takeUpLeftWork(const QString &path, const QString &workingCopy, int lockFd,
                        KVXMessage::User &user, KVXError *stopped);
} // namespace KVXDocumentPrivate

#endif // KVXDOCUMENT_P_H

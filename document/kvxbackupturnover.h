#ifndef KVXBACKUPTURNOVER_H
#define KVXBACKUPTURNOVER_H

#include "document/kvxfilecopy.h"
#include "platform/kvxownnames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The numbered copies the program keeps of a file, turned over by one
// generation before a new newest one is written: the backups of a document
// file before a save or a download replaces it, and the settings safety
// copies a save leaves. Only the series' own names are touched; what a name
// holds is never followed through a link, and nothing is ever replaced.
namespace KVXBackupTurnOver {

// How the copies of one series are named.
struct Series
{
    // Generation k's name, 0 the newest.
    std::function<QString(int generation)> name;
    // Where the oldest waits while the others move up, until the newest is
    // written (removeParked).
    QString parked;
    // SQLite keeps a journal and a log beside each copy under its name,
    // which move with it.
    bool databaseFiles = true;
};

// A document's backups, beside it and named after it.
Series documentBackups(const QString &documentPath);

// The series' names, newest first, and where the oldest is parked.
using KVXOwnNames::backupName;
using KVXOwnNames::numberedName;
using KVXOwnNames::parkedBackupName;

// Removes the parked oldest generation with its side files, where it is
// the program's own plain file. Only once generation 0 is written (or no
// generations are kept) is it older than every generation.
void removeParked(const Series &series);
void removeParkedBackup(const QString &documentPath);

// What a turn-over did, for the user's messages.
struct BackupRotation
{
    // The first backup name that holds no plain file, or the side-file name
    // of a generation that holds a folder; empty when none did.
    QString notPlain;
    // Generations the rotation could use (the setting, or fewer before notPlain).
    int generations = 0;
    QString removeFailed;
    QStringList renameFailed;
    // errno of each failure (EPERM where the file is not the program's
    // to remove), for the user's message.
    int removeError = 0;
    QList<int> renameErrors;
};

// Turns a series over by one generation up to the first one missing, which
// fills that gap; where none is missing the oldest is set aside and dropped
// once generation 0 is written. Never through a symbolic link and never
// onto anything but a plain file: the first name of the series that holds
// something else (a link, a FIFO, a folder), or whose journal or log name
// holds a folder, ends the rotation there (notPlain names it), and it and the generations beyond it
// stay as they are. Generation 0 is then free unless its own
// name was the one that held something else.
// renameStep, where given, is asked before each rename; false makes that
// rename fail.
BackupRotation rotate(const Series &series, int generations,
                      const std::function<bool()> &renameStep = {});

// Makes generation 0 of the document file: a second name for the file
// itself where the file system allows, else a copy. Never replaces
// anything and never writes through a link at that name. Once it is
// written, the oldest generation the turn-over set aside goes.
// With linked given, a document file with no other name becomes the
// backup itself (a second name, its only one once the save renames the
// new file over it), and *linked says whether it did.
// A failed copy says why in *failure, where given.
bool writeNewestBackup(const QString &documentPath, bool *linked = nullptr,
                       KVXFileCopy::Outcome *failure = nullptr);

} // namespace KVXBackupTurnOver

#endif // KVXBACKUPTURNOVER_H

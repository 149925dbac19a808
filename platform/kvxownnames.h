#ifndef KVXOWNNAMES_H
#define KVXOWNNAMES_H

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <functional>

#include <sys/types.h>

// Every name the program gives a file of its own beside a document, and the
// one answer to "is this file one of ours?". The backups, the working copy,
// SQLite's side files, the temporaries of a copy, a save or a placing, the
// parked and the set-aside copies are named here and nowhere else, so that
// a sweep, a file picker and the code that makes a file agree on each name.
// Only names: what a name holds is for the callers to check.
namespace KVXOwnNames {

// A document file's own suffix.
inline const QLatin1String DocumentSuffix(".wj2");
// The name without the document's suffix at its end (only there).
QString withoutDocumentSuffix(const QString &fileName);

// The program's mark. Every temporary and parked name carries it after a
// dot, so that no name a user chooses ("Bau.wj2.alt.bak", "~Bau.notiz.tmp")
// is ever taken for one of them.
inline const QLatin1String Mark("~kvxdesk");
inline const QLatin1String TemporaryMark(".~kvxdesk-");
bool carriesMark(const QString &fileName);

// A copy's name with its number of at least two digits: "BASE.01SUFFIX" up
// to "BASE.09SUFFIX", then "BASE.10SUFFIX" and on.
QString numberedName(const QString &base, int number, const QString &suffix);
// The first of "BASE SUFFIX", "BASE.01SUFFIX", "BASE.02SUFFIX" … that isFree
// accepts.
QString firstFreeNumbered(const QString &base, const QString &suffix,
                          const std::function<bool(const QString &)> &isFree);

// A document's backups, newest first: "F.wj2.bak", then "F.wj2.01.bak" and on.
inline const QLatin1String BackupSuffix(".bak");
QString backupName(const QString &documentPath, int generation);
// Where a turn-over parks the oldest backup until the newest is written.
QString parkedBackupName(const QString &documentPath);

// The settings' safety copies in the program's data folder, newest first:
// "WJT-Settings.01.sxf" and on, and where the oldest waits.
QString settingsCopyName(const QString &folder, int generation);
QString parkedSettingsCopyName(const QString &folder);

// A document's working copy lies beside it under its name with this suffix.
inline const QLatin1String WorkingCopySuffix(".workingcopy");
QString workingCopyName(const QString &documentPath);

// The files SQLite keeps beside a database under the database's name: a
// rollback journal, or the write-ahead log and its index.
inline const QLatin1String JournalSuffix("-journal");
inline const QLatin1String WalSuffix("-wal");
inline const QLatin1String WalIndexSuffix("-shm");
inline const QLatin1String SideFileSuffixes[] = { JournalSuffix, WalSuffix, WalIndexSuffix };
// Where a side file of a replaced document is kept beside the backup
// generation that holds that file ("F.wj2.bak.~kvxdesk-journal"): a name
// SQLite never plays into anything.
QString parkedSideName(const QString &generation, const QLatin1String &suffix);

// A working copy being placed: "F.wj2.workingcopy.~kvxdesk-copy-<16 hex>.part",
// and the note beside it while it gets its own name ("….placed").
inline const QLatin1String PartMark(".~kvxdesk-copy-");
inline const QLatin1String PartSuffix(".part");
inline const QLatin1String PlacedNoteSuffix(".placed");
inline constexpr int PartRandomDigits = 16;
QByteArray partName(const QByteArray &workingCopy, quint64 random);
QByteArray placedNoteName(const QByteArray &partName);

// A save's new file beside its target: "F.wj2.~kvxdesk-save-<16 hex>.new".
inline const QLatin1String SaveFileMark(".~kvxdesk-save-");
QByteArray saveFileName(const QByteArray &target, quint64 random);
bool isSaveFileOf(const QString &targetName, const QString &fileName);

// A whole-file copy's temporary beside its target, for mkostemps:
// "~NAME.~kvxdesk-XXXXXX.tmp", a name the Dropbox client does not upload.
QString copyTemporaryTemplate(const QString &targetPath);
// The target's file name a copy's temporary is named after; empty where the
// name is none such.
QString copyTemporaryTarget(const QString &fileName);

// A file the placing writes beside the user's data, while it is written:
// ".NAME.~kvxdesk-PID-ATTEMPT@HOST.tmp". Where the name matches, *pid and
// *host say whose it was (an empty host: a build that named none).
QByteArray placingTemporaryName(const QByteArray &fileName, pid_t pid, int attempt,
                                const QByteArray &host);
bool isPlacingTemporary(const QString &fileName, qint64 *pid, QString *host);

// The host's name as the program's names carry it: letters, digits, "-" and
// "." of the host name, at most 32; empty where the host has no name.
const QByteArray &hostName();

// A run's private temporary folder in the system's temporary folder, for
// QTemporaryDir: "~kvxdesk-PID@HOST-XXXXXX", and the mark a run puts in it
// as it makes it. Where the name matches, *pid and *host say whose it is.
QString runFolderTemplate(qint64 pid);
bool isRunFolder(const QString &fileName, qint64 *pid, QString *host);
inline const QLatin1String RunFolderMarkName(".~kvxdesk-run");
QByteArray runFolderMark(qint64 pid, const QString &host);

// Every name below that may be taken already is numbered as the copies
// above are (firstFreeNumbered), and isFree says whether a name may be
// given: the caller knows which names beside it must be free as well.
using IsFree = std::function<bool(const QString &)>;

// Copies of a document kept beside it as documents of their own, named
// after it without its suffix: a working copy a killed run left
// ("Bau.unsaved_workingcopy.wj2", "Bau.unsaved_workingcopy.01.wj2" …), and
// the Dropbox exchange's copies of the shared file and of the user's own
// version before one replaced the other ("Bau.dropbox_backup.wj2",
// "Bau.local_backup.wj2" …), and the last backup whose bytes a saved hash
// vouches for, kept aside where the document's own bytes turned out changed
// beneath the file system ("Bau.intact_backup.wj2" …), so that no save
// turns it over.
enum class KeptCopy { UnsavedWorkingCopy, DropboxBackup, LocalBackup, IntactBackup };
inline constexpr KeptCopy KeptCopies[] = { KeptCopy::UnsavedWorkingCopy, KeptCopy::DropboxBackup,
                                           KeptCopy::LocalBackup, KeptCopy::IntactBackup };
QString keptCopyName(const QString &folder, const QString &documentName, KeptCopy copy,
                     const IsFree &isFree);
QString unsavedWorkingCopyName(const QString &documentPath, const IsFree &isFree);
// Whether fileName (in the document's folder) is such a copy of the
// document named documentName, or a log of one.
bool isKeptCopyName(const QString &documentName, const QString &fileName);

// A second state of the document kept beside it, saying what it holds and
// from when: "Bau (Dateistand 2026-12-13 09-30).wj2", the file another
// program wrote, and "Bau (nicht gespeicherte Arbeit 2026-12-13 09-30).wj2",
// the work a killed run left; a document itself, so it opens as one.
enum class KeptState { DocumentFile, UnsavedWork };
inline constexpr KeptState KeptStates[] = { KeptState::DocumentFile, KeptState::UnsavedWork };
QString keptStateName(const QString &documentPath, KeptState state, qint64 secsSinceEpoch,
                      const IsFree &isFree);
// Whether fileName (in the document's folder) is such a state of the
// document named documentName, or a log of one.
bool isKeptStateName(const QString &documentName, const QString &fileName);

// A file of the program's set aside under its own name with a tag: a
// working copy found damaged ("F.wj2.workingcopy.damaged", then
// "F.wj2.workingcopy.01.damaged" …), a file found under the working copy's
// name that was not the one held ("….found"), one found to be a second
// name of another file ("….linked"), and a side file found beside a
// working copy that is not its own ("F.wj2.workingcopy-journal.aside").
enum class SetAside { Damaged, Found, Linked, ForeignSideFile };
inline constexpr SetAside SetAsides[]
    = { SetAside::Damaged, SetAside::Found, SetAside::Linked, SetAside::ForeignSideFile };
QString setAsideName(const QString &path, SetAside why, const IsFree &isFree);

// A temporary file's name in a folder of the program's own, for scripts
// and the program's own temporaries: "wjt_temp.<ticks>.<random>" and the
// suffix after a dot where one is given (not null). No file is made.
QString temporaryFileName(const QString &folder, quint64 ticks, quint32 random,
                          const QString &suffix, const IsFree &isFree);

// The folders a hand-over to another program gets under their root,
// "kvx-<random>": what the sweep of old hand-overs takes.
QString handOverFolderName(quint64 random);
// The root of the hand-over folders in the user's cache folder, and the
// fresh folder a hand-over gets beside it where something else has the
// root's name, for mkdtemp: "handover-XXXXXX".
inline const QLatin1String HandOverRootName("handover");
QString spareHandOverFolderTemplate(const QString &root);

// A new document lives, until its first save gives it a name, in a store of
// its own in the program's folder of new documents ("new-documents" in the
// user's data folder): "~kvxdesk-new-<16 hex>.wj2". A run that ended
// without saving it leaves it there for the next start to offer.
inline const QLatin1String NewDocumentsFolderName("new-documents");
QString newDocumentName(quint64 random);
// Where neither the data folder nor the state folder can hold them, the
// stores live in a folder of the user's in the system's temporary folder,
// named for the account: "~kvxdesk-new-documents-<uid>".
QString temporaryNewDocumentsFolderName(uint uid);

// What a sweep may take when it is stale, by its name. Each kind says what
// its name carries: the name of the file it stands for or beside (target),
// and for a run's names the run's number and host.
enum class Kind {
    None,
    PlacingTemporary, // ".NAME.~kvxdesk-PID-ATTEMPT@HOST.tmp": NAME, pid, host
    CopyTemporary, // "~NAME.~kvxdesk-XXXXXX.tmp": NAME
    SaveFile, // "NAME.~kvxdesk-save-<hex>.new": NAME
    CopyPart, // "W.~kvxdesk-copy-<hex>.part": the working copy W
    CopyPartSideFile, // "….part-journal" and the other side files: the part
    PlacedNote, // "W.~kvxdesk-copy-<hex>.placed": the part it notes
    RunFolder, // "~kvxdesk-PID@HOST-XXXXXX": pid, host
    HandOverFolder, // "kvx-…" under the hand-over root
    SpareHandOverFolder, // "handover-XXXXXX" beside the hand-over root
    NewDocument, // "~kvxdesk-new-<hex>.wj2" in the folder of new documents
};
inline constexpr Kind SweptKinds[]
    = { Kind::PlacingTemporary, Kind::CopyTemporary,    Kind::SaveFile,
        Kind::CopyPart,         Kind::CopyPartSideFile, Kind::PlacedNote,
        Kind::RunFolder,        Kind::HandOverFolder,   Kind::SpareHandOverFolder };
const char *kindName(Kind kind);
// Whether the kind names a folder (else a file).
bool namesFolder(Kind kind);

struct Named
{
    Kind kind = Kind::None;
    QString target;
    qint64 pid = 0;
    QString host; // empty: a build that named none
};
// What fileName is as a name of that kind; kind None where it is no such name.
Named named(const QString &fileName, Kind kind);
// The kind of fileName among the swept ones (None where it is none of them).
Named whatIs(const QString &fileName);

// Whether the file at path is one the program keeps beside the document:
// its backups, working copy, set-aside copies, SQLite's side files of any of
// them or of the document, or a temporary or parked file with the mark. A
// name the user gave a copy ("Bau.wj2.alt.bak") is not.
bool isOwnFileBeside(const QString &documentPath, const QString &path);

} // namespace KVXOwnNames

#endif // KVXOWNNAMES_H

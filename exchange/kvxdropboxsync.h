#ifndef KVXDROPBOXSYNC_H
#define KVXDROPBOXSYNC_H

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QWidget;

// One document for which Dropbox synchronisation is switched on. lastSync is
// the local file's modification time at the end of its last successful
// synchronisation; invalid when it never was.
struct KVXSyncFileRecord
{
    QString filePath;
    QDateTime lastSync;
    bool operator==(const KVXSyncFileRecord &other) const
    {
        return filePath == other.filePath && lastSync == other.lastSync;
    }
};

// Dropbox synchronisation of documents: the Dropbox folder, the list of
// synchronised documents, the copies to and from the app folder, the
// synchronisation runs with their conflict rule, and switching a document on
// and off.
//
// Everything runs on the GUI thread. The Dropbox folder is looked up afresh by
// every operation (the client may move it at any time); the list is stored
// after every change. A document counts as open while some program holds the
// lock on its working copy, so a download never replaces a file in use.
//
// What only the person at the screen or the window with the open document can
// give comes through User, which the window implements and tests answer. The
// object lives as long as the window: what it was told once "per run" (an
// outage, a refused Completer.xml) it keeps for that long.
class KVXDropboxSync
{
    // The texts were the window's and keep its translation context, so the
    // existing translations still find them.
    Q_DECLARE_TR_FUNCTIONS(KVXMainWindow)

public:
    class User
    {
    public:
        virtual ~User() = default;
        // Every question and notice; names of files from other devices stand
        // in the texts, which are therefore plain text.
        virtual QMessageBox::StandardButton message(const KVXMessage::Request &request) = 0;
        // The Dropbox main folder the user picks when host.db names none;
        // empty when cancelled.
        virtual QString chooseDropboxFolder() = 0;
        // Where a new document is saved before it can be synchronised; empty
        // when cancelled.
        virtual QString chooseNewDocumentPath(const QString &suggested) = 0;
        // A document another device put into the app folder, and the local
        // folder it is copied to; empty when cancelled.
        virtual QString chooseDropboxDocument(const QString &appFolder) = 0;
        virtual QString chooseTakeOverFolder() = 0;
        // Opens a document just taken over, as the user asked.
        virtual void openTakenDocument(const QString &path) = 0;
        // The one-time grant with the Dropbox service; true when the app
        // folder exists afterwards.
        virtual bool authorize(const QString &appFolder) = 0;
        // Parent of the non-modal progress boxes; may be null.
        virtual QWidget *progressParent() { return nullptr; }

        // The open document. Its path is empty when none is open.
        virtual QString documentPath() = 0;
        virtual bool documentIsNew() = 0;
        virtual bool documentHasUnsavedWork() = 0;
        virtual bool documentUpgraded() = 0;
        enum class Save {
            CurrentFormat, // in place, in this version's file format
            NewFile, // under target, which the user chose
            WithEdits // in place, with the editor's pending edits
        };
        // Refused: not saved and the user knows why; failed: the caller tells.
        virtual KVXDocument::SaveResult saveDocument(Save how, const QString &target) = 0;
        // Closes the document without asking, dropping its edits.
        virtual bool closeDocument() = 0;
        virtual bool reopenDocument(const QString &path) = 0;
        // The list of synchronised documents changed.
        virtual void syncListChanged() { }
    };

    // Results of a copy; the values are those the window's callers compare with 0.
    enum class Upload { Copied = 0, NotAPlainFile = 1, Failed = 2, NotWholeDocument = 3 };
    enum class Download {
        Copied = 0,
        DocumentOpen = 1,
        OldestBackupStays = 2,
        NoBackup = 3,
        NotReplaced = 4
    };
    // What a synchronisation run did with one document.
    enum class SyncResult {
        InStep, // nothing to copy, or nothing to synchronise
        Uploaded,
        Downloaded,
        ConflictResolved, // the local file won; the Dropbox copy is kept beside it
        UploadFailed,
        DownloadFailed,
        ConflictBackupFailed,
        DropboxCopyMissing, // switches off
        LocalFileMissing, // switches off; the Dropbox copy was kept or deleted
        BothMissing, // switches off
        NoLastSync, // switches off
        NotAPlainFile // left listed until it is cleared up
    };
    static bool switchesOff(SyncResult result);

    explicit KVXDropboxSync(User &user);
    KVXDropboxSync(const KVXDropboxSync &) = delete;
    KVXDropboxSync &operator=(const KVXDropboxSync &) = delete;

    // The list of synchronised documents, stored under "syncFileList".
    QList<KVXSyncFileRecord> records() const { return m_syncFileList; }
    QStringList filePaths() const;
    int fileCount() const { return m_syncFileList.size(); }
    void load();
    bool isSyncFile(const QString &path) const;
    QDateTime lastSyncTime(const QString &path) const;
    bool setLastSyncTime(const QString &path);
    // Whether file (the local document or its Dropbox copy) changed since
    // the last synchronisation of the local document at localPath, also
    // within the second that synchronisation was recorded in.
    bool changedSinceLastSync(const QString &localPath, const QString &file);
    // The first document put under synchronisation makes Completer.xml; the
    // last one leaving removes it.
    void addSyncFile(const QString &path, const QDateTime &lastSync);
    void removeSyncFile(const QString &path);
    void stopAll(bool ask);
    QString findSyncFileContaining(const QString &text) const;

    // The app folder "Apps/Tarnholm" as the user sees it, and its path
    // inside a Dropbox main folder, both with native separators.
    static QString appFolderName();
    static QString appFolder(const QString &dropboxFolder);
    // The start of every message that the app folder is missing.
    static QString appFolderMissingText(const QString &dropboxFolder);
    // 0 found, 1 no home folder, 2 host.db unreadable or its folder no folder.
    static int readDropboxFolderFromHostDb(QString &folder);
    // Standard Base64 into a zero-terminated buffer of size bytes; anything
    // outside the alphabet is skipped, decoding ends at the first "=".
    static void decodeBase64(const QByteArray &input, char *output, int size);
    // 0 and the Dropbox main folder, 1 not available (the user was told).
    // automatic: asked for a run the program starts by itself.
    int getDropboxFolder(QString &folder, bool automatic = false);
    // The app folder for a synchronisation the program starts by itself
    // (start-up, open, save, closing, suggestion texts), or empty. That the
    // Dropbox folder or the app folder cannot be reached is said once per
    // run, not at every one of them.
    QString automaticAppFolder(bool offerSwitchOff);

    Upload copyToDropbox(const QString &localPath, const QString &dropboxPath, bool quiet);
    Download copyFromDropbox(const QString &dropboxPath, const QString &localPath, bool quiet);
    // A free name beside the local file for the Dropbox copy a conflict replaces.
    static QString backupFileName(const QString &folder, const QString &fileName);

    SyncResult syncFile(const QString &localPath, const QString &appFolder);
    // Every listed document, at start-up; those whose synchronisation ends
    // are named in one notice.
    void syncAll();
    // The document about to be opened, when it is listed.
    void syncBeforeOpen(const QString &path);
    QStringList filesWithNewerDropboxVersion();
    bool hasNewerDropboxVersion(const QString &path);
    // When the program closes: offers a run for documents with newer versions.
    void offerSyncBeforeClose();

    // Suggestion texts through Completer.xml in the app folder. A file that
    // cannot be read is told once per run.
    bool syncCompleterTexts();
    bool createCompleterExchangeFile();
    bool removeCompleterExchangeFile();

    // Copies a document another device put into the app folder to a local
    // folder and switches synchronisation on for the copy.
    void takeOverNewDocument();

    // Switching the open document on and off; true when it ends listed
    // (on) or unlisted (off).
    bool start();
    bool stop();

private:
    QMessageBox::StandardButton
    box(QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {},
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    void save();
    QString reachableAppFolder() const;
    int checkFilesExist(const QString &localPath, const QString &appFolder);
    int checkConflict(const QString &localPath, const QString &appFolder);
    // The file's time as the synchronisation compares it with lastSync: a
    // file changed within the second of the last synchronisation counts as
    // a second later.
    QDateTime syncTime(const QString &localPath, const QString &file);
    QByteArray contentHash(const QString &path);

    User &m_user;
    QList<KVXSyncFileRecord> m_syncFileList;
    // The user was told this run that Dropbox cannot be reached.
    bool m_outageTold = false;
    // A Dropbox folder the user chose because host.db named none.
    QString m_chosenDropboxFolder;
    bool m_completerErrorTold = false;
    // Size and content hash of each listed document at its last
    // synchronisation, by path: file times keep whole seconds only, and a
    // change within the second of the last synchronisation shows only here.
    // Stored beside lastSync; missing where an older version listed it.
    struct SyncedContent
    {
        qint64 size = -1;
        QByteArray hash;
    };
    QHash<QString, SyncedContent> m_syncedContent;
    // A conflict whose upload failed after the Dropbox copy was kept beside
    // the local document, by local path: the state of the Dropbox copy then
    // and where it was kept. While the Dropbox copy stays as it was, a later
    // run keeps no second copy of it and shows no second conflict, and only
    // the upload is tried again. Stored beside lastSync.
    struct FailedUpload
    {
        QByteArray dropboxState;
        QString backup;
    };
    QHash<QString, FailedUpload> m_failedUploads;
    // The user was told this run that the Dropbox folder takes no upload.
    bool m_unwritableTold = false;
    // Hashes already taken, by the identity of the file they were taken of.
    QHash<QString, QPair<QByteArray, QByteArray>> m_hashes;
};

#endif // KVXDROPBOXSYNC_H

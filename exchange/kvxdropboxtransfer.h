#ifndef KVXDROPBOXTRANSFER_H
#define KVXDROPBOXTRANSFER_H

#include "exchange/kvxdropboxuser.h"
#include "platform/kvxownnames.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>

class KVXSyncFileList;

// The copies of a synchronised document to and from the app folder, and the
// synchronisation of one document with its conflict rule: the local file
// wins, and the Dropbox copy it replaces is kept beside it.
//
// A document counts as open while some program holds the lock on its working
// copy, so a download never replaces a file in use.
class KVXDropboxTransfer
{
    // The texts were the window's and keep its translation context, so the
    // existing translations still find them.
    Q_DECLARE_TR_FUNCTIONS(KVXMainWindow)

public:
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

    KVXDropboxTransfer(KVXDropboxUser &user, KVXSyncFileList &list);
    KVXDropboxTransfer(const KVXDropboxTransfer &) = delete;
    KVXDropboxTransfer &operator=(const KVXDropboxTransfer &) = delete;

    // With failure, a refusal is not shown but written there, for the
    // caller's one message about the outcome.
    Upload copyToDropbox(const QString &localPath, const QString &dropboxPath, bool quiet,
                         QString *failure = nullptr);
    Download copyFromDropbox(const QString &dropboxPath, const QString &localPath, bool quiet,
                             QString *failure = nullptr);
    // A free name beside the local file for the Dropbox copy a conflict replaces.
    static QString backupFileName(const QString &folder, const QString &fileName);
    // A free name beside the local file for the user's own version where the
    // Dropbox copy takes its place and no backups are kept.
    static QString ownVersionFileName(const QString &folder, const QString &fileName);

    SyncResult syncFile(const QString &localPath, const QString &appFolder);

private:
    QMessageBox::StandardButton
    box(QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {},
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QString freeName(const QString &folder, const QString &fileName,
                            KVXOwnNames::KeptCopy copy);
    int checkFilesExist(const QString &localPath, const QString &appFolder);
    int checkConflict(const QString &localPath, const QString &appFolder);

    KVXDropboxUser &m_user;
    KVXSyncFileList &m_list;
    // The user was told this run that the Dropbox folder takes no upload.
    bool m_unwritableTold = false;
};

#endif // KVXDROPBOXTRANSFER_H

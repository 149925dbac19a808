#ifndef KVXDROPBOXSYNC_H
#define KVXDROPBOXSYNC_H

#include "exchange/kvxdropboxcompletertexts.h"
#include "exchange/kvxdropboxfolder.h"
#include "exchange/kvxdropboxtransfer.h"
#include "exchange/kvxdropboxuser.h"
#include "exchange/kvxsyncfilelist.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace KVXMessage {
class User;
}

// Dropbox synchronisation of documents, as the window asks for it: the
// synchronisation runs at start-up, open and closing, switching a document on
// and off, and taking over a document another device made. The parts it
// drives have files of their own: the list of synchronised documents and its
// store (KVXSyncFileList), the Dropbox folder (KVXDropboxFolder), the copies
// and the conflict rule (KVXDropboxTransfer) and the suggestion texts
// (KVXDropboxCompleterTexts).
//
// Everything runs on the GUI thread. What only the person at the screen or
// the window with the open document can give comes through User, which the
// window implements and tests answer. The object lives as long as the
// window: what it was told once "per run" (an outage, a refused
// Completer.xml) it keeps for that long.
class KVXDropboxSync
{
    // The texts were the window's and keep its translation context, so the
    // existing translations still find them.
    Q_DECLARE_TR_FUNCTIONS(KVXMainWindow)

public:
    using User = KVXDropboxUser;
    using Upload = KVXDropboxTransfer::Upload;
    using Download = KVXDropboxTransfer::Download;
    using SyncResult = KVXDropboxTransfer::SyncResult;
    static bool switchesOff(SyncResult result) { return KVXDropboxTransfer::switchesOff(result); }

    explicit KVXDropboxSync(User &user);
    KVXDropboxSync(const KVXDropboxSync &) = delete;
    KVXDropboxSync &operator=(const KVXDropboxSync &) = delete;

    // The list of synchronised documents, stored under "syncFileList".
    QList<KVXSyncFileRecord> records() const { return m_list.records(); }
    QStringList filePaths() const { return m_list.filePaths(); }
    int fileCount() const { return m_list.fileCount(); }
    void load() { m_list.load(); }
    bool isSyncFile(const QString &path) const { return m_list.isSyncFile(path); }
    QDateTime lastSyncTime(const QString &path) const { return m_list.lastSyncTime(path); }
    bool setLastSyncTime(const QString &path) { return m_list.setLastSyncTime(path); }
    // Whether file (the local document or its Dropbox copy) changed since
    // the last synchronisation of the local document at localPath, also
    // within the second that synchronisation was recorded in.
    bool changedSinceLastSync(const QString &localPath, const QString &file)
    {
        return m_list.changedSinceLastSync(localPath, file);
    }
    // The first document put under synchronisation makes Completer.xml; the
    // last one leaving removes it.
    void addSyncFile(const QString &path, const QDateTime &lastSync);
    void removeSyncFile(const QString &path);
    void stopAll(bool ask);
    QString findSyncFileContaining(const QString &text) const
    {
        return m_list.findSyncFileContaining(text);
    }

    // The app folder "Apps/Tarnholm" as the user sees it, and its path
    // inside a Dropbox main folder, both with native separators.
    static QString appFolderName() { return KVXDropboxFolder::appFolderName(); }
    static QString appFolder(const QString &dropboxFolder)
    {
        return KVXDropboxFolder::appFolder(dropboxFolder);
    }
    // The start of every message that the app folder is missing.
    static QString appFolderMissingText(const QString &dropboxFolder)
    {
        return KVXDropboxFolder::appFolderMissingText(dropboxFolder);
    }
    // Standard Base64 into a zero-terminated buffer of size bytes; anything
    // outside the alphabet is skipped, decoding ends at the first "=".
    static void decodeBase64(const QByteArray &input, char *output, int size)
    {
        KVXDropboxFolder::decodeBase64(input, output, size);
    }
    // 0 and the Dropbox main folder, 1 not available (the user was told).
    // automatic: asked for a run the program starts by itself.
    int getDropboxFolder(QString &folder, bool automatic = false)
    {
        return m_folder.getDropboxFolder(folder, automatic);
    }
    // The app folder for a synchronisation the program starts by itself
    // (start-up, open, save, closing, suggestion texts), or empty. That the
    // Dropbox folder or the app folder cannot be reached is said once per
    // run, not at every one of them.
    QString automaticAppFolder(bool offerSwitchOff)
    {
        return m_folder.automaticAppFolder(offerSwitchOff);
    }

    Upload copyToDropbox(const QString &localPath, const QString &dropboxPath, bool quiet,
                         QString *failure = nullptr)
    {
        return m_transfer.copyToDropbox(localPath, dropboxPath, quiet, failure);
    }
    Download copyFromDropbox(const QString &dropboxPath, const QString &localPath, bool quiet,
                             QString *failure = nullptr)
    {
        return m_transfer.copyFromDropbox(dropboxPath, localPath, quiet, failure);
    }
    // A free name beside the local file for the Dropbox copy a conflict replaces.
    static QString backupFileName(const QString &folder, const QString &fileName)
    {
        return KVXDropboxTransfer::backupFileName(folder, fileName);
    }
    static QString ownVersionFileName(const QString &folder, const QString &fileName)
    {
        return KVXDropboxTransfer::ownVersionFileName(folder, fileName);
    }

    SyncResult syncFile(const QString &localPath, const QString &appFolder)
    {
        return m_transfer.syncFile(localPath, appFolder);
    }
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
    bool syncCompleterTexts(QString *failureText = nullptr)
    {
        return m_completerTexts.sync(failureText);
    }
    bool createCompleterExchangeFile() { return m_completerTexts.createExchangeFile(); }
    bool removeCompleterExchangeFile() { return m_completerTexts.removeExchangeFile(); }

    // Copies a document another device put into the app folder to a local
    // folder and switches synchronisation on for the copy.
    void takeOverNewDocument();

    // Switching the open document on and off; true when it ends listed
    // (on) or unlisted (off).
    bool start();
    bool stop();

private:
    // A document another device made, on its way to a local folder.
    struct TakeOver
    {
        QString source;
        QString fileName;
        QString folder;
        QString target;
        bool replace = false; // the user chose to replace a file at target
    };
    bool confirmTakeOver();
    QString takeOverAppFolder();
    bool chooseTakeOverSource(const QString &appFolder, TakeOver &take);
    bool chooseTakeOverTarget(TakeOver &take);
    bool copyTakenDocument(const TakeOver &take);
    void listTakenDocument(const TakeOver &take);

    bool confirmStart();
    bool saveInCurrentFormat();
    bool saveNewDocumentFirst();
    bool startableName(const QString &path);
    QString appFolderForStart();
    bool dropboxNameFree(const QString &path, const QString &dropboxPath);
    bool saveEditsBeforeStart(const QString &path, qint64 megabytes, KVXMessage::User &shown);
    bool copyIntoDropbox(const QString &path, const QString &dropboxPath, const QString &appFolder,
                         qint64 megabytes, KVXMessage::User &shown);
    void tellStarted(qint64 megabytes);

    bool confirmStop();
    bool offerSwitchOffAnyway(const QString &path, const QString &problem);
    void tellSwitchedOff();
    void stopForOnlyCopy(const QString &path);
    bool takeNewerDropboxVersion(const QString &path, const QString &dropboxPath);
    bool saveEditsOverDropboxVersion(const QString &path);
    bool replaceWithDropboxVersion(const QString &path, const QString &dropboxPath);
    bool removeDropboxCopy(const QString &path, const QString &dropboxPath);

    QMessageBox::StandardButton
    box(QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {},
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    User &m_user;
    KVXSyncFileList m_list;
    KVXDropboxFolder m_folder;
    KVXDropboxTransfer m_transfer;
    KVXDropboxCompleterTexts m_completerTexts;
};

#endif // KVXDROPBOXSYNC_H

#ifndef KVXPHOTOALBUMUPLOADER_H
#define KVXPHOTOALBUMUPLOADER_H

#include "core/kvxmessage.h"
#include "platform/kvxftp.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>

#include <QMessageBox>

class KVXDocument;
class KVXFtpHandler;
class QWidget;

// The boxes of the album upload, its window's and its run's alike: names of
// files and folders on the server are outside text, shown as plain text.
namespace KVXAlbumUploadMessage {
QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text);
void tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);
} // namespace KVXAlbumUploadMessage

// One run of the photo-album upload, from the album's names on the server to
// the last picture: a folder walk that makes missing folders after one
// question, a check of the target folder for an album already there, the page
// puts, then the pictures in the album's own folder. The FTP handler's signals
// drive the run; what the window shows of it comes out as signals, the run's
// questions and failures as message boxes over the window.
class KVXPhotoAlbumUploader : public QObject
{
    Q_OBJECT

public:
    // UploadedUnconfirmed: every file went out whole, but the server told
    // the size it holds of some of them neither by SIZE nor in a listing.
    enum class Outcome { Uploaded, UploadedUnconfirmed, Failed, Cancelled };
    Q_ENUM(Outcome)

    // The window is the parent of the run's boxes; it may be null.
    KVXPhotoAlbumUploader(KVXDocument *document, QWidget *window);
    ~KVXPhotoAlbumUploader() override;

    // Forgets what the run before left.
    void reset();
    // The server and the album's names on it, from what the user typed; the
    // names go into the document, where the layout script reads them.
    void prepare(const QString &host, const QString &user, const QString &password,
                 const QString &target);
    // Sends the pages the layout script wrote (the first at firstPage, the
    // others beside it) and the document's upload files.
    void start(const QString &firstPage);
    // The user ends the run.
    void cancel();

    // After UploadedUnconfirmed: the files whose size the server did not
    // tell, and all files of the run that went out.
    QStringList unconfirmedFiles() const { return m_unconfirmedFiles; }
    int uploadedFileCount() const { return m_uploadedFileCount; }

    // While the window asks the user something of its own, the run's
    // failures are kept instead of shown, so that no box comes up over the
    // question; the window takes them with the answer.
    void holdFailures(bool hold) { m_holdFailures = hold; }
    QList<KVXMessage::Request> takeHeldFailures()
    {
        return std::exchange(m_heldFailures, QList<KVXMessage::Request>());
    }

signals:
    // An empty text clears the status.
    void statusChanged(const QString &text);
    void progressChanged(int percent);
    void cancelled();
    // The server took the password.
    void loggedIn();
    // The album's web address comes with Uploaded only.
    void finished(KVXPhotoAlbumUploader::Outcome outcome, const QString &albumUrl);

private slots:
    void slot_ftpConnectStarted(int id);
    void slot_ftpLoginStarted(int id);
    void slot_ftpListStarted(int id);
    void slot_ftpPutStarted(int id);
    void slot_ftpConnectFinished(bool error);
    void slot_ftpLoginFinished(bool error);
    void slot_ftpListFinished(bool error, const QList<KVXUrlInfo> &entries);
    void slot_ftpPutFinished(bool error);
    void slot_ftpChangeDirFinished(bool error);
    void slot_ftpMakeDirFinished(bool error);
    void slot_ftpError(const QString &message);
    void slot_ftpDone(bool error);
    void slot_ftpProgress(qint64 done, qint64 total);
    void slot_ftpSizeUnconfirmed(const QString &remoteName);

private:
    void report(QMessageBox::Icon icon, const QString &title, const QString &text);
    void setCancelled();
    void startTransfer();
    // Lists the target folder (connecting first when asked), then queues
    // every page and the change into the picture folder.
    void queueAlbum(bool connectFirst);
    bool uploadFile(bool connectFirst);
    void uploadImages();
    QString pageLocalPath(int page) const;
    QString pageRemoteName(int page) const;
    int pageCount() const;

    KVXDocument *m_document = nullptr;
    QPointer<QWidget> m_window;
    QPointer<KVXFtpHandler> m_ftpHandler;
    bool m_cancelled = false;
    bool m_walkingPath = false;
    QStringList m_pathLevels;
    int m_pathLevelIndex = 0;
    QString m_remoteFileName;
    QString m_albumFileName;
    QString m_albumBaseName;
    QString m_albumSuffix;
    QString m_targetPath;
    QString m_remotePath;
    bool m_askBeforeCreatingFolders = true;
    QString m_localHtmlPath;
    QString m_firstPageLocalPath;
    QString m_imageFolderName;
    qint64 m_bytesTotal = 0;
    qint64 m_bytesDone = 0;
    qint64 m_bytesCurrentFile = 0;
    QString m_hostUrl;
    QStringList m_unconfirmedFiles;
    int m_uploadedFileCount = 0;
    bool m_holdFailures = false;
    QList<KVXMessage::Request> m_heldFailures;
};

#endif // KVXPHOTOALBUMUPLOADER_H

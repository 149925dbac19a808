#ifndef KVXPHOTOALBUMUPLOADDIALOG_H
#define KVXPHOTOALBUMUPLOADDIALOG_H

#include "platform/kvxftp.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class KVXDocument;
class KVXFtpHandler;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// Publishes the photos of chosen reports as an HTML album on the user's web
// server: the chosen layout's upload script builds the pages and pictures on
// this PC, then they go up over FTP. The FTP handler's signals drive the run:
// a folder walk that makes missing folders after one question, a check of
// the target folder for an album already there, the page puts, then the
// pictures in the album's own folder.
class KVXPhotoAlbumUploadDialog : public QDialog
{
    Q_OBJECT

public:
    KVXPhotoAlbumUploadDialog(QWidget *parent, KVXDocument *document, const QList<int> &reportIds);
    ~KVXPhotoAlbumUploadDialog() override;

    // True while a run is under way (the "Hochladen" button is disabled).
    bool isUploading() const;

public slots:
    void upload_clicked();
    void closeDialog_clicked();
    void fotoLayoutSelection(int index);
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
    void slot_photosPerPageChanged(int value);
    void scriptErrorOccured(const QString &file, int linenumber, const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void initDialog();
    void loadSettings();
    void saveSettings();
    int countPhotos();
    void setStatusText(const QString &text);
    void clearStatusText();
    void setCancelled(bool flag);
    void resetRun();
    void startTransfer();
    // Lists the target folder (connecting first when asked), then queues
    // every page and the change into the picture folder.
    void queueAlbum(bool connectFirst);
    bool uploadFile(bool connectFirst);
    void uploadImages();
    QString fixedLayoutScript(int index) const;
    QString pageLocalPath(int page) const;
    QString pageRemoteName(int page) const;
    int pageCount() const;
    void failPreparation(const QString &text);

    KVXDocument *m_document = nullptr;
    QList<int> m_reportIds;
    QPointer<KVXFtpHandler> m_ftpHandler;
    bool m_cancelled = false;
    bool m_walkingPath = false;
    QStringList m_pathLevels;
    int m_pathLevelIndex = 0;
    QString m_remoteFileName;
    QString m_albumFileName;
    QString m_albumBaseName;
    QString m_albumSuffix;
    QString m_remotePath;
    bool m_askBeforeCreatingFolders = true;
    bool m_closedByUser = false;
    QString m_layoutScriptPath;
    QString m_localHtmlPath;
    QString m_firstPageLocalPath;
    QString m_localImageFolder;
    QString m_imageFolderName;
    qint64 m_bytesTotal = 0;
    qint64 m_bytesDone = 0;
    qint64 m_bytesCurrentFile = 0;
    QString m_hostUrl;
    // The password of this run, kept in the keyring once the server took it.
    QString m_passwordKey;
    QString m_passwordToKeep;

    QComboBox *fotoLayout_ = nullptr;
    QLabel *lblPhotoCnt = nullptr;
    QLabel *lblPhotosPerPage = nullptr;
    QSpinBox *spinBoxPhotosPerPage = nullptr;
    QLineEdit *host_ = nullptr;
    QLineEdit *userID_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLineEdit *filename_ = nullptr;
    QCheckBox *rememberPassword_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QLabel *lblProgressBar_ = nullptr;
    QPushButton *upload_ = nullptr;
    QPushButton *closeDialog_ = nullptr;
};

// Tells that the album is on the server, with its web address, which the
// user may still correct before starting the browser with it.
class KVXPhotoAlbumUploadSuccessDialog : public QDialog
{
    Q_OBJECT

public:
    KVXPhotoAlbumUploadSuccessDialog(QWidget *parent, const QString &url);

public slots:
    void startBrowser_clicked();

private:
    QLineEdit *m_url = nullptr;
};

#endif // KVXPHOTOALBUMUPLOADDIALOG_H

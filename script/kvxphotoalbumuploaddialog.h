#ifndef KVXPHOTOALBUMUPLOADDIALOG_H
#define KVXPHOTOALBUMUPLOADDIALOG_H

#include "core/kvxmessage.h"
#include "script/kvxphotoalbumuploader.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class KVXDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// Publishes the photos of chosen reports as an HTML album on the user's web
// server: the chosen layout's upload script builds the pages and pictures on
// this PC, then the uploader sends them over FTP while the window shows how
// far it got.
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
    void slot_photosPerPageChanged(int value);
    void scriptErrorOccured(const QString &file, int linenumber, const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void initDialog();
    void loadSettings();
    void saveSettings();
    int countPhotos();
    void setStatusText(const QString &text);
    void showCancelled();
    void showProgress(int percent);
    void keepPassword();
    void uploadFinished(KVXPhotoAlbumUploader::Outcome outcome, const QString &albumUrl);
    // Tells how the run ended, with the failures the run met on the way.
    void tellEnd(KVXPhotoAlbumUploader::Outcome outcome, const QString &albumUrl,
                 const QList<KVXMessage::Request> &failures);
    // Asks whether to stop the running upload; true where the window may
    // close now.
    bool askToStop();
    QString fixedLayoutScript(int index) const;
    void failPreparation(const QString &text);

    KVXDocument *m_document = nullptr;
    QList<int> m_reportIds;
    QPointer<KVXPhotoAlbumUploader> m_uploader;
    bool m_closedByUser = false;
    // The question whether to stop the run is open, and how the run ended
    // while it was.
    bool m_askingToStop = false;
    std::optional<std::pair<KVXPhotoAlbumUploader::Outcome, QString>> m_endedWhileAsked;
    QString m_layoutScriptPath;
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
// user may still correct before starting the browser with it. A message
// other than the plain success (sizes the server did not confirm) takes the
// place of its first paragraph.
class KVXPhotoAlbumUploadSuccessDialog : public QDialog
{
    Q_OBJECT

public:
    KVXPhotoAlbumUploadSuccessDialog(QWidget *parent, const QString &url,
                                     const QString &outcome = QString());

public slots:
    void startBrowser_clicked();

private:
    QLineEdit *m_url = nullptr;
};

#endif // KVXPHOTOALBUMUPLOADDIALOG_H

/*
 * Lets the user set up and watch the upload of a photo album. The constructor builds the form and
 * restores the last entries; upload_clicked() then checks them, has the layout script write pages
 * and pictures to local files, and passes the first page to the uploader, whose signals bring back
 * status, progress and the end of the run. The names taken from the target must be in the document
 * before the script runs, so prepare() comes first. The enabled state of the upload button doubles
 * as the mark of a running upload. While the user is asked whether to stop, failures and the end
 * of the run are held back and told after the answer.
 */
#include "script/kvxphotoalbumuploaddialog.h"

#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/kvxnumberinput.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "platform/kvxopener.h"
#include "platform/kvxsecretstore.h"
#include "script/kvxscriptenv.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const Qt::WindowFlags DialogFlags
    = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Indexed by the position in the layout box, so the order must match the first three items that
// initDialog() adds; moving an entry in one place alone would run the wrong script for a layout.
const char *const LayoutScripts[]
    = { "photoalbum-tab.upload.js", "photoalbum.upload.js", "photoalbum-ot.upload.js" };

// Puts this window's own settings under one group: "remember" becomes
// "PhotoAlbumUploadDialog/remember". The other entries use the WjKey names instead.
QString key(const char *name)
{
    return QStringLiteral("PhotoAlbumUploadDialog/") + QLatin1String(name);
}

// The key under which the password of that host and user is kept in the
// keyring.
QString passwordKey(const QString &host, const QString &user)
{
    // Blanks around the host are dropped, as the uploader drops them too, so " ftp.example.org "
    // and "ftp.example.org" share one password. With the user "web1" the key is
    // "ftp/ftp.example.org/web1". The user name goes in unchanged.
    return QStringLiteral("ftp/") + host.simplified() + QLatin1Char('/') + user;
}

QPushButton *iconButton(const char *icon, const QString &text)
{
    return new QPushButton(QIcon(QLatin1String(icon)), text);
}

} // namespace

KVXPhotoAlbumUploadDialog::KVXPhotoAlbumUploadDialog(QWidget *parent, KVXDocument *document,
                                                     const QList<int> &reportIds)
    : QDialog(parent, DialogFlags)
    , m_document(document)
    , m_reportIds(reportIds)
{
    // The widgets must exist before initDialog() connects and fills them.
    buildForm();
    initDialog();
}

KVXPhotoAlbumUploadDialog::~KVXPhotoAlbumUploadDialog()
{
    // The uploader is a child of this window and would otherwise go in the QObject clean-up, after
    // the members of this class are gone. Deleting it here ends it while they still exist.
    delete m_uploader.data();
}

bool KVXPhotoAlbumUploadDialog::isUploading() const
{
    // The button is the one record of a run: upload_clicked() disables it, and failPreparation()
    // and tellEnd() enable it again. Enabling it elsewhere during a run would let the window close
    // without the question.
    return !upload_->isEnabled();
}

void KVXPhotoAlbumUploadDialog::buildForm()
{
    setObjectName(QStringLiteral("KVXPhotoAlbumUploadDialog"));
    setWindowTitle(tr("Fotoalbum hochladen"));
    setWindowIcon(QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-fotoalbum-net.png")));
    resize(428, 427);

    auto *layoutFrame = new QFrame;
    layoutFrame->setObjectName(QStringLiteral("frame_2"));
    auto *layoutRow = new QHBoxLayout(layoutFrame);
    auto *layoutLabel = new QLabel(tr("Fotoalbum-Layout:"));
    layoutLabel->setObjectName(QStringLiteral("lblFotoLayout_"));
    fotoLayout_ = new QComboBox;
    fotoLayout_->setObjectName(QStringLiteral("fotoLayout_"));
    layoutRow->addWidget(layoutLabel);
    layoutRow->addWidget(fotoLayout_);

    lblPhotoCnt = new QLabel;
    lblPhotoCnt->setObjectName(QStringLiteral("lblPhotoCnt"));

    auto *perPageRow = new QHBoxLayout;
    perPageRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    lblPhotosPerPage = new QLabel;
    lblPhotosPerPage->setObjectName(QStringLiteral("lblPhotosPerPage"));
    spinBoxPhotosPerPage = new KVXSpinBox;
    spinBoxPhotosPerPage->setObjectName(QStringLiteral("spinBoxPhotosPerPage"));
    spinBoxPhotosPerPage->setRange(0, 9999);
    spinBoxPhotosPerPage->setAlignment(Qt::AlignRight);
    lblPhotosPerPage->setBuddy(spinBoxPhotosPerPage);
    perPageRow->addWidget(lblPhotosPerPage);
    perPageRow->addWidget(spinBoxPhotosPerPage);
    perPageRow->addStretch();

    auto *serverFrame = new QFrame;
    serverFrame->setObjectName(QStringLiteral("frame"));
    serverFrame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(serverFrame);
    auto label = [](const char *name, const QString &text) {
        auto *result = new QLabel(text);
        result->setObjectName(QLatin1String(name));
        return result;
    };
    auto edit = [](const char *name) {
        auto *result = new QLineEdit;
        result->setObjectName(QLatin1String(name));
        return result;
    };
    host_ = edit("host_");
    userID_ = edit("userID_");
    password_ = edit("password_");
    password_->setEchoMode(QLineEdit::Password);
    filename_ = edit("filename_");
    rememberPassword_ = new QCheckBox(tr("Passwort speichern"));
    rememberPassword_->setObjectName(QStringLiteral("rememberPassword_"));
    grid->addWidget(label("lblHost", tr("Host")), 0, 0);
    grid->addWidget(host_, 0, 1);
    grid->addWidget(label("lblFilename_3", tr("z.B.: ftp.example.org")), 1, 1);
    grid->addWidget(label("lblUserID", tr("User-ID")), 2, 0);
    grid->addWidget(userID_, 2, 1);
    grid->addWidget(label("lblPassword", tr("Passwort")), 3, 0);
    grid->addWidget(password_, 3, 1);
    grid->addWidget(label("lblFilename", tr("Ziel-Dateiname \n(inkl. Pfad)")), 4, 0);
    grid->addWidget(filename_, 4, 1);
    grid->addWidget(label("lblFilename_2", tr("z.B.: projekte/projekt-1/fotos.html")), 5, 1);
    grid->addWidget(rememberPassword_, 6, 1);

    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("progressBar_"));
    progressBar_->setValue(0);
    // The percentage is written into the label below by showProgress(), so the bar carries no text
    // of its own.
    progressBar_->setTextVisible(false);
    progressBar_->setFormat(QStringLiteral("%p%"));

    lblProgressBar_ = new QLabel;
    lblProgressBar_->setObjectName(QStringLiteral("lblProgressBar_"));
    QFont statusFont = lblProgressBar_->font();
    statusFont.setPointSize(10);
    statusFont.setBold(true);
    lblProgressBar_->setFont(statusFont);
    lblProgressBar_->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    lblProgressBar_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Status texts are shown literally, not taken for rich text.
    lblProgressBar_->setTextFormat(Qt::PlainText);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    upload_ = iconButton(":/KVXMainWindow/Resources/icon-allgemein-ok.png", tr("Hochladen"));
    upload_->setObjectName(QStringLiteral("upload_"));
    closeDialog_ = iconButton(":/KVXMainWindow/Resources/icon-allgemein-cancel.png", tr("Beenden"));
    closeDialog_->setObjectName(QStringLiteral("closeDialog_"));
    buttons->addStretch();
    buttons->addWidget(upload_);
    buttons->addWidget(closeDialog_);

    // The widgets above were made without a parent; putting them into the window's layout makes
    // the window their owner, which deletes them with itself.
    auto *main = new QGridLayout(this);
    int row = 0;
    main->addWidget(layoutFrame, row++, 0);
    main->addWidget(lblPhotoCnt, row++, 0);
    main->addLayout(perPageRow, row++, 0);
    main->addItem(new QSpacerItem(10, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), row++, 0);
    main->addWidget(serverFrame, row++, 0);
    // This spacer takes up the extra height when the window grows, which keeps the progress and
    // the buttons at the bottom; the one above the server frame stays at 8 pixels.
    main->addItem(new QSpacerItem(10, 8, QSizePolicy::Minimum, QSizePolicy::Expanding), row++, 0);
    main->addWidget(progressBar_, row++, 0);
    main->addWidget(lblProgressBar_, row++, 0);
    main->addLayout(buttons, row++, 0);
}

// Wires the window up and fills it. Several steps depend on their order: the layouts are added
// before the settings select one of them, and the fields are filled before the signals that react
// to changes by the user are connected.
void KVXPhotoAlbumUploadDialog::initDialog()
{
    connect(closeDialog_, &QPushButton::clicked, this,
            &KVXPhotoAlbumUploadDialog::closeDialog_clicked);
    connect(upload_, &QPushButton::clicked, this, &KVXPhotoAlbumUploadDialog::upload_clicked);

    // The position of an item is its meaning: 0 to 2 pick an entry of LayoutScripts, 3 asks for a
    // file. The position is also what the settings store, so a changed order would give users a
    // different layout from the one they saved.
    fotoLayout_->addItem(tr("Foto-Tabelle mit Texten"));
    fotoLayout_->addItem(tr("Foto-Spalte mit Texten"));
    fotoLayout_->addItem(tr("Foto-Spalte nur mit Foto-Kommentaren"));
    fotoLayout_->addItem(tr("Eigenes Layout wählen"));
    QSizePolicy policy = fotoLayout_->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    fotoLayout_->setSizePolicy(policy);

    m_uploader = new KVXPhotoAlbumUploader(m_document, this);
    KVXPhotoAlbumUploader *uploader = m_uploader;
    using D = KVXPhotoAlbumUploadDialog;
    connect(uploader, &KVXPhotoAlbumUploader::statusChanged, this, &D::setStatusText);
    connect(uploader, &KVXPhotoAlbumUploader::progressChanged, this, &D::showProgress);
    connect(uploader, &KVXPhotoAlbumUploader::cancelled, this, &D::showCancelled);
    // A login that worked is the proof that the password is right, and so the moment to store it.
    connect(uploader, &KVXPhotoAlbumUploader::loggedIn, this, &D::keepPassword);
    connect(uploader, &KVXPhotoAlbumUploader::finished, this, &D::uploadFinished);

    progressBar_->reset();
    // The bar stays hidden until a layout script has run; upload_clicked() shows it then.
    progressBar_->hide();
    upload_->setEnabled(true);

    loadSettings();

    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // restoring a saved own layout does not open the file dialog. It also comes when the same item
    // is picked again, which lets the user choose another file for the own layout.
    connect(fotoLayout_, QOverload<int>::of(&QComboBox::activated), this, &D::fotoLayoutSelection);

    const int photos = countPhotos();
    lblPhotoCnt->setText(tr("Das Fotoalbum umfasst %1 Fotos.").arg(photos));
    lblPhotosPerPage->setText(tr("Fotos pro Seite:"));
    // The starting value puts the whole album on one page: with 24 photos the box shows 24. The
    // document gets the number directly below, because the box is not connected yet.
    spinBoxPhotosPerPage->setValue(photos);
    if (m_document)
        m_document->setPhotoAlbumPhotosPerPage(photos);
    connect(spinBoxPhotosPerPage, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &D::slot_photosPerPageChanged);
}

// Gives the full path of a supplied layout script, for example photoalbum.upload.js in the script
// folder for index 1. An index outside 0 to 2 gives an empty path, which also keeps the array
// access within its three entries.
QString KVXPhotoAlbumUploadDialog::fixedLayoutScript(int index) const
{
    if (index < 0 || index > 2)
        return QString();
    return QDir::cleanPath(
        QDir(KVXScriptEnv::scriptFolder()).absoluteFilePath(QLatin1String(LayoutScripts[index])));
}

// Restores the form from the last run. Host and user must be set before the password is looked up,
// as the key in the keyring is made from those two fields.
void KVXPhotoAlbumUploadDialog::loadSettings()
{
    QSettings settings;
    fotoLayout_->setCurrentIndex(
        KVXSettingsFileFormat::storedInt(settings, WjKey::PhotoAlbumLayoutIndex));
    host_->setText(settings.value(WjKey::PhotoAlbumHost).toString());
    userID_->setText(settings.value(WjKey::PhotoAlbumUserId).toString());
    filename_->setText(settings.value(WjKey::PhotoAlbumFilename).toString());
    rememberPassword_->setChecked(settings.value(key("remember"), false).toBool());

    // The password lives in the keyring under host and user. One that an
    // older version left in the settings moves there now.
    const QString keyringKey = passwordKey(host_->text(), userID_->text());
    const QString oldPassword = settings.value(key("LIP")).toString();
    if (!oldPassword.isEmpty()) {
        KVXSecretStore::write(keyringKey, oldPassword);
        settings.setValue(key("LIP"), QString(QLatin1String("")));
    }
    // Without the tick, or without a user to look under, the field stays empty and the password
    // has to be typed.
    if (rememberPassword_->isChecked() && !userID_->text().isEmpty())
        password_->setText(KVXSecretStore::read(keyringKey));

    // The box, not the stored number, decides: a number that matches no item leaves nothing
    // selected, and the path is then cleared. For the supplied layouts the path is worked out
    // afresh, so a stored path from another program folder does not matter; the stored path counts
    // for the own layout alone.
    const int index = fotoLayout_->currentIndex();
    if (index >= 0 && index <= 2)
        m_layoutScriptPath = fixedLayoutScript(index);
    else if (index == 3)
        m_layoutScriptPath = settings.value(WjKey::PhotoAlbumLayout).toString();
    else
        m_layoutScriptPath.clear();
}

// Stores the entries at the start of a run and sets the password aside for keepPassword(). It runs
// before the script, so the entries survive a run that fails later.
void KVXPhotoAlbumUploadDialog::saveSettings()
{
    QSettings settings;
    settings.setValue(WjKey::PhotoAlbumLayoutIndex, fotoLayout_->currentIndex());
    settings.setValue(WjKey::PhotoAlbumLayout, m_layoutScriptPath);
    settings.setValue(WjKey::PhotoAlbumHost, host_->text());
    settings.setValue(WjKey::PhotoAlbumUserId, userID_->text());
    settings.setValue(WjKey::PhotoAlbumFilename, filename_->text());
    settings.setValue(key("remember"), rememberPassword_->isChecked());
    // Never the password itself: it goes to the keyring once the server has
    // taken it, so that a mistyped one is not remembered.
    settings.setValue(key("LIP"), QString(QLatin1String("")));
    // The key is fixed now, because the user can edit host and user while the upload runs; the
    // password must be stored under the pair it was tried with.
    m_passwordKey = passwordKey(host_->text(), userID_->text());
    // A run whose login failed leaves its password here; without this it could be stored by the
    // next login even with the box unticked.
    m_passwordToKeep.clear();
    // An unticked box also removes what an earlier run stored for this host and user, so that
    // choice takes effect at once and not after the login.
    if (rememberPassword_->isChecked())
        m_passwordToKeep = password_->text();
    else
        KVXSecretStore::remove(m_passwordKey);
}

// Adds up the photos of the chosen reports over the sections that have a photo category. Two
// reports, one with 3 and 2 photos in two sections and one with 4 in a single section, give 9.
// Without a document the count is 0.
int KVXPhotoAlbumUploadDialog::countPhotos()
{
    if (!m_document)
        return 0;
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    const int rows = reports ? reports->rowCount(QModelIndex(), true) : 0;
    int count = 0;
    for (int row = 0; row < rows; ++row) {
        const int id = reports->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
        // The table holds the document's reports, not just the chosen ones; the others are passed
        // over here.
        if (!m_reportIds.contains(id))
            continue;
        for (const KVXReportSections::Section &section : KVXReportSections::all()) {
            // Category 0 marks a section without photos, for which no photo table is asked.
            if (section.photoCategory == 0)
                continue;
            const auto category = static_cast<KVXPhotoCategory>(section.photoCategory);
            // Where the document gives no table for a section, the section adds nothing.
            if (KVXSqlTableModel *photos = m_document->modelEntryPhoto(category, id))
                count += photos->rowCount(QModelIndex(), true);
        }
    }
    return count;
}

void KVXPhotoAlbumUploadDialog::setStatusText(const QString &text)
{
    lblProgressBar_->setText(text);
}

// Serves both the uploader's cancelled signal and a preparation that failed before the uploader
// was started.
void KVXPhotoAlbumUploadDialog::showCancelled()
{
    progressBar_->reset();
    setStatusText(tr("Hochladen abgebrochen."));
}

void KVXPhotoAlbumUploadDialog::showProgress(int percent)
{
    progressBar_->setValue(percent);
    // The number is padded to two places, so 7 and 42 take the same number of characters. The
    // percent sign is added after arg() has done its work, which keeps it out of the text that
    // holds the placeholder.
    setStatusText(tr("Hochladen:  %1").arg(percent, 2, 10, QLatin1Char(' ')) + QLatin1Char('%'));
}

// Runs when the server has accepted the login. The stored copy is empty where the user did not
// want the password kept, and it is emptied after writing, so a further login in the same run
// writes nothing.
void KVXPhotoAlbumUploadDialog::keepPassword()
{
    if (!m_passwordToKeep.isEmpty()) {
        KVXSecretStore::write(m_passwordKey, m_passwordToKeep);
        m_passwordToKeep.clear();
    }
}

// Turns a choice in the layout box into the script path used by the next run. The path may end up
// empty, and upload_clicked() then refuses to start and asks for a layout.
void KVXPhotoAlbumUploadDialog::fotoLayoutSelection(int index)
{
    if (index >= 0 && index <= 2) {
        m_layoutScriptPath = fixedLayoutScript(index);
    } else if (index == 3) {
        const QString start = QDir::cleanPath(KVXScriptEnv::scriptFolder()) + QLatin1Char('/');
        m_layoutScriptPath = KVXFileDialog::getOpenFileName(
            this, tr("Layout-Datei auswählen"), start, tr("Fotoalbum Layout Dateien (*.js)"),
            nullptr, QFileDialog::Options());
    } else {
        m_layoutScriptPath.clear();
    }
}

void KVXPhotoAlbumUploadDialog::slot_photosPerPageChanged(int value)
{
    if (m_document)
        m_document->setPhotoAlbumPhotosPerPage(value);
}

void KVXPhotoAlbumUploadDialog::scriptErrorOccured(const QString &file, int linenumber,
                                                   const QString &message)
{
    KVXScriptEnv::showScriptError(this, file, linenumber, message);
}

// Ends a run that broke off before the uploader was started. No finished signal follows in that
// case, so the button has to be enabled here; without it the window would go on as if an upload
// were running.
void KVXPhotoAlbumUploadDialog::failPreparation(const QString &text)
{
    // The text may name the user's own layout script: shown as it is.
    KVXMessage::Request request;
    request.icon = QMessageBox::Critical;
    request.title = tr("Fehler");
    request.text = text;
    // The window still counts as uploading while this box is open; the button comes back after the
    // user has closed it.
    KVXMessage::show(this, request);
    upload_->setEnabled(true);
    showCancelled();
}

// Takes a run from the click to the start of the transfer. Until the button is disabled a plain
// return leaves the window ready for another try; after that point an early exit must go through
// failPreparation().
void KVXPhotoAlbumUploadDialog::upload_clicked()
{
    if (!KVXNumberInput::confirmFields(this))
        return;
    if (!m_document || !m_document->state_valid()) {
        KVXMessage::critical(this, tr("Fehler"), tr("Es ist kein Werkjournal geöffnet."));
        return;
    }
    // Clears the flags and lists of an earlier run, such as the consent to create folders, which
    // has to be asked for again.
    m_uploader->reset();
    // The uploader sends the files listed in the document, so pictures left from an earlier run
    // would go up with this album.
    m_document->clearUploadFiles();
    progressBar_->reset();

    const QString host = host_->text();
    const QString user = userID_->text();
    const QString password = password_->text();
    const QString target = filename_->text();
    // The order of the table is the order of the checks: with both host and password empty, the
    // user hears about the host first. The entries refer to the strings instead of copying them,
    // which works because those outlive the table.
    const struct
    {
        const QString &value;
        QString text;
    } required[] = {
        { m_layoutScriptPath, tr("Sie müssen ein Layout auswählen!") },
        { host, tr("Sie müssen einen Hostnamen eingeben!") },
        { user, tr("Sie müssen eine User-ID eingeben!") },
        { password, tr("Sie müssen ein Passwort eingeben!") },
        { target, tr("Sie müssen einen Dateinamen eingeben!") },
    };
    for (const auto &field : required) {
        if (field.value.isEmpty()) {
            KVXMessage::warning(this, tr("Fehlende Eingabe"), field.text);
            return;
        }
    }

    setStatusText(tr("Hochladen wird vorbereitet."));
    // From here on isUploading() is true, so closing the window asks first.
    upload_->setEnabled(false);

    saveSettings();
    // Must come before the script: this puts the album's base name, suffix and picture folder into
    // the document that the script is given.
    m_uploader->prepare(host, user, password, target);

    // A path with backslashes is brought to slashes, so that QFileInfo can split it on each
    // platform: "C:\layouts\own.js" gives the file name "own.js" and the folder "C:/layouts".
    const QFileInfo scriptInfo(
        QString(m_layoutScriptPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    m_document->setPhotoAlbumEntryIds(m_reportIds);
    // A script that sets no page count made one page; a count left from an
    // earlier run must not make this one look for pages it never wrote.
    m_document->setPhotoAlbumPageCount(0);
    // Emptied so that the check after the script can tell whether this run wrote a page; the page
    // of an earlier run would otherwise be taken for the new one.
    m_document->setLastTempFile(QString());

    // The block below ends the script environment and the busy notice before an error box can
    // open.
    QString failedScript;
    {
        KVXScriptEnv env;
        // Errors while the script runs are shown through this window; the connection lasts for
        // this one run of the script.
        connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
                &KVXPhotoAlbumUploadDialog::scriptErrorOccured);
        const KVXMessage::Busy wait(this, KVXMessage::BusyNotice::Lazily);
        failedScript
            = env.runPhotoAlbumUpload(m_document, scriptInfo.fileName(), scriptInfo.path());
        disconnect(&env, &KVXScriptEnv::scriptErrorOccured, this,
                   &KVXPhotoAlbumUploadDialog::scriptErrorOccured);
    }
    // A null string means that the script could be opened. The test is for null and not for empty,
    // so an empty but non-null name still counts as a failure.
    if (!failedScript.isNull()) {
        failPreparation(tr("Layout-Script\n%1\nkonnte nicht geöffnet werden.\nFotoalbum konnte "
                           "nicht erstellt werden.")
                            .arg(failedScript));
        return;
    }

    progressBar_->show();
    // The script reports its first page through the document; the uploader works out the names of
    // further pages from this one.
    const QString firstPage = m_document->lastTempFile();
    if (firstPage.isEmpty()) {
        failPreparation(tr("Fehler im Layout-Script: HTML-Datei wurde nicht erstellt.\nFotoalbum "
                           "konnte nicht erstellt werden."));
        return;
    }
    if (m_document->tempFolder().isEmpty()) {
        failPreparation(tr("Fehler im Layout-Script: Foto-Ordner wurde nicht erstellt.\n"
                           "Fotoalbum konnte nicht erstellt werden."));
        return;
    }
    // What follows arrives through the uploader's signals, and uploadFinished() closes the run.
    m_uploader->start(firstPage);
}

// Receives the end of a run and decides whether to tell it now, later or not at all. A user who
// has stopped the run needs no report of it.
void KVXPhotoAlbumUploadDialog::uploadFinished(KVXPhotoAlbumUploader::Outcome outcome,
                                               const QString &albumUrl)
{
    if (m_closedByUser)
        return;
    if (m_askingToStop) {
        // Told once the user has answered: a box of its own now would stand
        // over the question, which would then ask to stop what has ended.
        m_endedWhileAsked.emplace(outcome, albumUrl);
        return;
    }
    tellEnd(outcome, albumUrl, {});
}

// Tells the end of the run in one box. After either kind of success the window closes with
// accept(); after a failure or a cancelled run it stays open with its entries, and the button is
// enabled for another try.
void KVXPhotoAlbumUploadDialog::tellEnd(KVXPhotoAlbumUploader::Outcome outcome,
                                        const QString &albumUrl,
                                        const QList<KVXMessage::Request> &failures)
{
    QString text;
    switch (outcome) {
    case KVXPhotoAlbumUploader::Outcome::Uploaded: {
        setStatusText(tr("Hochladen beendet."));
        KVXPhotoAlbumUploadSuccessDialog success(this, albumUrl);
        success.exec();
        accept();
        return;
    }
    case KVXPhotoAlbumUploader::Outcome::UploadedUnconfirmed: {
        setStatusText(tr("Hochladen beendet, Dateigrößen nicht bestätigt."));
        // The number of unconfirmed files is set against the number sent, for example 3 of 40.
        // qMax keeps the total from falling below the first number. The example name is filled in
        // last, so a "%1" inside a file name is not taken for a placeholder.
        const QStringList untold = m_uploader->unconfirmedFiles();
        KVXPhotoAlbumUploadSuccessDialog success(
            this, albumUrl,
            tr("Das Hochladen des Fotoalbums wurde beendet, aber die Größe der hochgeladenen "
               "Dateien konnte nicht bestätigt werden: der FTP-Server hat sie für %1 von %2 "
               "Dateien (zum Beispiel „%3“) nicht genannt. Ob das Fotoalbum vollständig auf dem "
               "Server liegt, ist daher nicht sicher.")
                .arg(untold.size())
                .arg(qMax(untold.size(), m_uploader->uploadedFileCount()))
                .arg(untold.value(0)));
        success.exec();
        accept();
        return;
    }
    case KVXPhotoAlbumUploader::Outcome::Failed:
        setStatusText(tr("Hochladen fehlgeschlagen."));
        text = tr("Hochladen fehlgeschlagen.");
        break;
    // The status line needs no text here, as the uploader's cancelled signal has already set it
    // through showCancelled().
    case KVXPhotoAlbumUploader::Outcome::Cancelled:
        text = tr("Hochladen abgebrochen.");
        break;
    }
    // What the server said comes with the end, in the same box.
    for (const KVXMessage::Request &failure : failures)
        text += QStringLiteral("\n\n") + failure.text;
    KVXMessage::Request request;
    request.icon = QMessageBox::Critical;
    request.title = tr("Fotoalbum hochladen");
    request.text = text;
    KVXMessage::show(this, request);
    // Enabled after the box has closed, which is when the run is over for this window.
    upload_->setEnabled(true);
}

void KVXPhotoAlbumUploadDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is "Beenden": a running upload is not left behind unasked.
    if (event->matches(QKeySequence::Cancel)) {
        // Handled here because QDialog would answer Escape with reject() and close the window at
        // once.
        event->accept();
        closeDialog_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box is "Beenden" too.
void KVXPhotoAlbumUploadDialog::closeEvent(QCloseEvent *event)
{
    if (isUploading() && !askToStop()) {
        // Ignoring the event keeps the window open and the upload running.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void KVXPhotoAlbumUploadDialog::closeDialog_clicked()
{
    if (!isUploading()) {
        accept();
        return;
    }
    // If the run ended well during the question, tellEnd() has already closed the window with
    // accept(); a reject() on top would replace that result.
    if (askToStop() && isVisible())
        reject();
}

// Asks the user while the upload goes on: the question box handles events, so progress, failures
// and even the end of the run can arrive before the answer. These are collected and dealt with
// once it is there. The result is true where the user chose to stop, also if the run had ended by
// then.
bool KVXPhotoAlbumUploadDialog::askToStop()
{
    m_askingToStop = true;
    // Failures are collected from here on instead of opening boxes on top of the question.
    m_uploader->holdFailures(true);
    const QMessageBox::StandardButton answer = KVXMessage::question(
        this, tr("Warnung"), tr("Wollen Sie das Hochladen des Fotoalbums wirklich abbrechen?"));
    m_askingToStop = false;
    if (!m_uploader) // the window went while it asked
        return false;
    // Holding ends before the collected failures are fetched, so later ones are shown directly
    // again.
    m_uploader->holdFailures(false);
    const QList<KVXMessage::Request> failures = m_uploader->takeHeldFailures();
    if (m_endedWhileAsked) {
        // The run ended by itself meanwhile: nothing is left to stop, and
        // its end is what the user learns, once, whatever the answer. A
        // user who wanted to leave then leaves.
        const auto [outcome, albumUrl] = *std::exchange(m_endedWhileAsked, std::nullopt);
        // The stored end was taken out by the exchange above, so it cannot be told again by a
        // later question.
        tellEnd(outcome, albumUrl, failures);
        return answer == QMessageBox::Yes;
    }
    if (answer != QMessageBox::Yes) {
        // The run goes on; what it met meanwhile is told now, as it would
        // have been.
        for (const KVXMessage::Request &failure : failures)
            KVXMessage::show(this, failure);
        return false;
    }
    m_uploader->cancel();
    // The user ended the run: the done report of the abort says nothing more.
    m_closedByUser = true;
    return true;
}

// Builds the closing window. An empty outcome gives the plain success text; otherwise the outcome
// replaces the first paragraph and the hint about the browser follows it. The longer text is
// wrapped, while the plain one keeps its own line breaks.
KVXPhotoAlbumUploadSuccessDialog::KVXPhotoAlbumUploadSuccessDialog(QWidget *parent,
                                                                   const QString &url,
                                                                   const QString &outcome)
    : QDialog(parent, DialogFlags)
{
    setWindowTitle(tr("Fotoalbum hochladen"));

    m_url = new QLineEdit(url);
    m_url->setObjectName(QStringLiteral("url"));
    m_url->setMinimumWidth(300);
    m_url->setMinimumHeight(20);
    m_url->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // The start of a long address tells more than its end.
    m_url->setCursorPosition(0);

    auto *addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(4, 10, 4, 10);
    addressRow->addWidget(new QLabel(tr("URL:")));
    addressRow->addWidget(m_url);
    addressRow->addStretch();

    auto *message = new QLabel(
        outcome.isEmpty()
            ? tr("Das Hochladen des Fotoalbums wurde erfolgreich beendet.\n\nSie haben jetzt die "
                 "Möglichkeit, den Browser mit der URL des Fotoalbums zu starten.\n")
            : outcome
                + tr("\n\nSie haben jetzt die Möglichkeit, den Browser mit der URL des "
                     "Fotoalbums zu starten.\n"));
    message->setObjectName(QStringLiteral("message"));
    // The outcome can contain a file name, which must appear literally and not as markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(!outcome.isEmpty());
    auto *column = new QVBoxLayout;
    column->addWidget(message);
    column->addLayout(addressRow);
    column->addStretch();

    auto *start
        = iconButton(":/KVXMainWindow/Resources/icon-allgemein-ok.png", tr("Browser starten"));
    auto *close = iconButton(":/KVXMainWindow/Resources/icon-allgemein-cancel.png", tr("Beenden"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(close);

    auto *top = new QHBoxLayout;
    top->addLayout(column);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(start, &QPushButton::clicked, this,
            &KVXPhotoAlbumUploadSuccessDialog::startBrowser_clicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Opens the address as it stands in the field now, including changes by the user. Tolerant mode
// mends small slips, such as a blank in the path, which becomes %20. The caller does the same
// after accept() and reject(), so both buttons just close this window.
void KVXPhotoAlbumUploadSuccessDialog::startBrowser_clicked()
{
    KVXOpener::openUrl(QUrl(m_url->text(), QUrl::TolerantMode));
    accept();
}

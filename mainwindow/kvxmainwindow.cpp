#include "mainwindow/kvxmainwindow.h"

#include "core/wjfiledialogs.h"

#include "core/cwjconfigdialog.h"
#include "core/kvxfilesizeconfigdialog.h"
#include "core/kvxfilesizedialog.h"
#include "core/kvxglobals.h"
#include "core/kvxlanguagewidget.h"
#include "core/kvxmessage.h"
#include "core/kvxtipswidget.h"
#include "core/kvxupdatecheck.h"
#include "document/kvxdocument.h"
#include "ui_kvxmainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

KVXMainWindow::KVXMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(new Ui::KVXMainWindowClass)
{
    m_ui->setupUi(this);
    m_document = new KVXDocument(this);
    m_tipsWidget = new KVXTipsWidget(this);
    m_languageWidget = new KVXLanguageWidget(this);
    updateGui();
}

KVXMainWindow::~KVXMainWindow()
{
    delete m_ui;
}

// --- document life cycle -------------------------------------------------

bool KVXMainWindow::documentIsOpen() const
{
    return m_document->state_valid();
}

bool KVXMainWindow::documentIsNew() const
{
    return m_document->state_new();
}

QString KVXMainWindow::documentFilePath() const
{
    return m_document->filepath();
}

bool KVXMainWindow::openDocumentFile(const QString &path)
{
    return m_document->open(path);
}

int KVXMainWindow::saveDocumentFile()
{
    QString target;
    if (documentIsNew()) {
        target = getSaveFileName(this, tr("Datei speichern"), QString(), tr("Werkjournal (*.wj2)"),
                                 nullptr, QFileDialog::Options(), FileDialogDBSave);
        if (target.isEmpty())
            return 1;
    }
    return m_document->save(target);
}

bool KVXMainWindow::closeDocumentFile()
{
    return m_document->close();
}

bool KVXMainWindow::documentWantsFileSizeWarning()
{
    return m_document->noFileSizeWarning() == 0 && !m_document->isExportedTo();
}

void KVXMainWindow::markNoFileSizeWarning()
{
    m_document->setNoFileSizeWarning();
    if (m_document->save() == 0)
        g_documentModified = false;
}

int KVXMainWindow::saveQuestion()
{
    if (!g_documentModified || !documentIsOpen())
        return 0;
    const QMessageBox::StandardButton answer = KVXMessage::question(
        this, tr("Dokument geändert"),
        tr("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard) {
        g_documentModified = false;
        return 0;
    }
    if (answer != QMessageBox::Save)
        return 1;

    const int result = saveDocumentFile();
    if (result == 2) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
        return 2;
    }
    if (result == 0)
        g_documentModified = false;
    return result;
}

int KVXMainWindow::openDocument(const QString &path, bool skipRecentList, bool skipSaveQuestion)
{
    Q_UNUSED(skipRecentList)
    if (!skipSaveQuestion) {
        const int answer = saveQuestion();
        if (answer != 0)
            return answer;
    }

    QString target = path;
    if (target.isNull()) {
        target = getOpenFileName(this, tr("Dokument öffnen"), QString(),
                                 tr("Werkjournal (*.wj2 *.wjt)"), nullptr, QFileDialog::Options(),
                                 FileDialogDBOpen);
    }
    if (target.isEmpty())
        return 2;
    if (target.toLower().endsWith(QLatin1String(".wjt"))) {
        KVXMessage::information(
            this, tr("Dateiformat"),
            tr("Sie haben eine Datei mit einem alten Dateiformat ausgewählt. Wenn "
               "Sie die Datei öffnen möchten, muss diese in das aktuelle Format "
               "umgewandelt werden."));
        return 2;
    }

    if (!closeDocument(false))
        return 2;
    if (!openDocumentFile(target)) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Beim Öffnen des gewählten Dokuments ist ein Fehler aufgetreten!"));
        return 2;
    }
    updateGui();
    checkFileSize(target);
    return 0;
}

void KVXMainWindow::checkFileSize(const QString &path)
{
    if (!documentWantsFileSizeWarning())
        return;
    const qint64 bytes = QFileInfo(path).size();
    if (!KVXFileSizeDialog::exceedsThreshold(bytes, KVXFileSizeConfigDialog::storedFileSize()))
        return;

    KVXFileSizeDialog dialog(this,
                             tr("Diese Datei hat eine Größe von %1 MB.\nSie können eine "
                                "Folgedatei anlegen, indem Sie die Stammdaten exportieren.")
                                 .arg(KVXFileSizeDialog::sizeInMegabytes(bytes)));
    dialog.exec();
    if (dialog.dontShowAgain())
        markNoFileSizeWarning();
    // The master-data export that a confirmation starts belongs to the
    // project-management actions of this window.
}

bool KVXMainWindow::closeDocument(bool askToSave)
{
    if (!documentIsOpen())
        return true;
    if (askToSave && saveQuestion() != 0)
        return false;
    if (!closeDocumentFile()) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Beim Schließen des Dokuments ist ein Fehler aufgetreten!"));
        return false;
    }
    updateGui();
    return true;
}

void KVXMainWindow::updateGui()
{
    const QString path = documentIsOpen() ? documentFilePath() : QString();
    if (path.isEmpty()) {
        setWindowTitle(tr("Werkjournal"));
        m_ui->labelProjectHeader->clear();
    } else {
        setWindowTitle(tr("Werkjournal - %1").arg(QFileInfo(path).fileName()));
        m_ui->labelProjectHeader->setText(QDir::toNativeSeparators(path));
    }
}

void KVXMainWindow::closeEvent(QCloseEvent *event)
{
    if (!closeDocument(true)) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainWindow/windowState"), saveState());
    QMainWindow::closeEvent(event);
}

// --- actions ---------------------------------------------------------------

void KVXMainWindow::on_actionFileOpen_triggered()
{
    openDocument(QString(), false, false);
}

void KVXMainWindow::on_actionFileExit_triggered()
{
    close();
}

void KVXMainWindow::on_actionSettingsLanguage_triggered()
{
    m_languageWidget->setDocument(m_document);
    m_languageWidget->setMainWindow(this);
    m_languageWidget->exec();
}

void KVXMainWindow::on_actionFileSizeWarning_triggered()
{
    KVXFileSizeConfigDialog dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionSchriftarten_triggered()
{
    CWjConfigDialog dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionHelpHints_triggered()
{
    displayTip();
}

void KVXMainWindow::displayTip()
{
    m_tipsWidget->exec();
}

bool KVXMainWindow::hasNetworkConnection() const
{
    return KVXUpdateCheck::hasNetworkConnection();
}

void KVXMainWindow::on_actionUpdateTest_triggered()
{
    const QString title = tr("Update Test");
    const QString missing = KVXUpdateCheck::missingFileMessage(KVXUpdateCheck::programFolder());
    if (!missing.isEmpty()) {
        KVXMessage::critical(this, title, missing);
        return;
    }
    if (!KVXUpdateCheck::isOnline()) {
        KVXMessage::critical(
            this, title,
            tr("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.\n"
               "Bitte stellen Sie die Verbindung her und versuchen Sie es "
               "anschließend erneut."));
        return;
    }

    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &KVXMainWindow::networkReplyFinished);
    QNetworkRequest request(KVXUpdateCheck::endpoint());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    manager->get(request);
}

void KVXMainWindow::networkReplyFinished(QNetworkReply *reply)
{
    const QString title = tr("Update Test");
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status is judged by its code, whatever the reply's error.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        KVXMessage::critical(
            this, title,
            tr("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.\n"
               "Bitte stellen Sie die Verbindung her und versuchen Sie es "
               "anschließend erneut."));
        return;
    }
    if (status != 200) {
        KVXMessage::critical(this, title,
                             tr("Der Updateserver ist nicht erreichbar.\nBitte versuchen sie es "
                                "später erneut."));
        return;
    }
    KVXUpdateCheck::startCheckerDetached(QStringList());
}

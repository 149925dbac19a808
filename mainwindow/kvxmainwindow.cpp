#include "mainwindow/kvxmainwindow.h"

#include "core/wjfiledialogs.h"

#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "ui_kvxmainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

KVXMainWindow::KVXMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(new Ui::KVXMainWindowClass)
{
    m_ui->setupUi(this);
    m_document = new KVXDocument(this);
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
    if (!m_shell.warnFileSize || !documentWantsFileSizeWarning())
        return;
    if (m_shell.warnFileSize(QFileInfo(path).size()))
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
    if (m_shell.chooseLanguage)
        m_shell.chooseLanguage();
}

void KVXMainWindow::on_actionFileSizeWarning_triggered()
{
    if (m_shell.editFileSizeSettings)
        m_shell.editFileSizeSettings();
}

void KVXMainWindow::on_actionSchriftarten_triggered()
{
    if (m_shell.editPrintoutFonts)
        m_shell.editPrintoutFonts();
}

void KVXMainWindow::on_actionHelpHints_triggered()
{
    displayTip();
}

void KVXMainWindow::displayTip()
{
    if (m_shell.showTip)
        m_shell.showTip();
}

bool KVXMainWindow::hasNetworkConnection() const
{
    return m_shell.hasNetworkConnection && m_shell.hasNetworkConnection();
}

void KVXMainWindow::on_actionUpdateTest_triggered()
{
    if (m_shell.checkForUpdates)
        m_shell.checkForUpdates();
}

// The window's side of Dropbox synchronisation: it answers KVXDropboxSync's
// questions with its boxes, dialogs and the open document, and forwards its
// menu actions and document life cycle there.
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxsynclistdialog.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjfiledialogs.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxdropboxnotice.h"
#include "ui_kvxmainwindow.h"

#include <QFileInfo>
#include <QThread>

namespace {

// For paths in message texts; the file operations keep Qt's forward slashes. On Windows
// "C:/Docs/a.wj2" is shown as "C:\Docs\a.wj2", elsewhere the text stays as it is.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Gives KVXDropboxSync its access to the window, so the exchange code needs no knowledge of
// dialogs, menu actions or the editor. As a friend of KVXMainWindow it reaches private parts such
// as m_document, m_ui and leaveRow(). It holds a plain reference: the window owns this object and
// so outlives it.
class KVXWindowDropboxUser : public KVXDropboxSync::User
{
public:
    explicit KVXWindowDropboxUser(KVXMainWindow &window)
        : m_window(window)
    {
    }

    QString chooseDropboxFolder() override
    {
        return getExistingDirectory(&m_window, KVXMainWindow::tr("Dropbox-Hauptordner wählen"),
                                    QFileDialog::ShowDirsOnly, FileDialogNoPurpose);
    }
    QString chooseNewDocumentPath(const QString &suggested) override
    {
        return getSaveFileName(&m_window, KVXMainWindow::tr("Datei speichern"), suggested,
                               KVXMainWindow::tr("Werkjournal (*.wj2)"), nullptr,
                               QFileDialog::Options(), FileDialogDBSave, QStringLiteral("wj2"));
    }
    // The dialog starts in the app folder and lists both *.wj2 and *.wjt, while a new document
    // path is offered as *.wj2 alone.
    QString chooseDropboxDocument(const QString &appFolder) override
    {
        return KVXFileDialog::getOpenFileName(
            &m_window, KVXMainWindow::tr("Dokument auswählen"), appFolder,
            KVXMainWindow::tr("Werkjournal (*.wj2 *.wjt)"), nullptr, {});
    }
    QString chooseTakeOverFolder() override
    {
        return getExistingDirectory(&m_window, KVXMainWindow::tr("Dropbox Synchronisation"),
                                    QFileDialog::ShowDirsOnly, FileDialogDBOpen);
    }
    void openTakenDocument(const QString &path) override
    {
        // The open is told to skip the recent list but to ask about unsaved work. The path is
        // listed here instead, once the result is Done. After Failed nothing is open, so a new
        // document fills the window. Cancelled needs no step, because the save question stopped
        // the change of documents.
        const KVXMainWindow::DocumentResult opened = m_window.openDocument(path, true, false);
        if (opened == KVXMainWindow::DocumentResult::Done)
            m_window.addRecentFile(path);
        else if (opened == KVXMainWindow::DocumentResult::Failed)
            m_window.newDocument();
    }
    bool authorize(const QString &appFolder) override
    {
        return m_window.authorizeDropbox(QDir(appFolder));
    }
    QWidget *boxParent() override { return &m_window; }

    // The answers down to documentUpgraded() are read afresh at each call, so the synchronisation
    // sees the state after its own saves and closes. They need the document object to exist, but
    // not an open file: the path is kept after a close and is empty for a document never saved.
    QString documentPath() override { return m_window.m_document->filepath(); }
    bool documentIsNew() override { return m_window.documentIsNew(); }
    bool documentHasUnsavedWork() override { return m_window.documentHasUnsavedWork(); }
    bool documentUpgraded() override { return m_window.m_document->upgraded(); }
    // Saves in one of three ways and shows the error here, then hands back only the reduced
    // SaveResult. CurrentFormat and WithEdits pass no path to the document; NewFile passes target.
    // WithEdits is the one case that first stores the report row being edited and that clears the
    // modified mark afterwards.
    KVXDocument::SaveResult saveDocument(Save how, const QString &target) override
    {
        KVXDocument *document = m_window.m_document;
        // The document's reason is shown before the synchronisation says what follows from it.
        const auto shownSave = [this, document](const QString &path) {
            const KVXError result = document->save(path);
            KVXMessage::showError(&m_window, result);
            return result;
        };
        KVXError saved;
        switch (how) {
        case Save::CurrentFormat:
            // The mark is taken off before the save and put back if the save fails. Otherwise
            // documentUpgraded() would answer false although the file was never written in the
            // current format.
            document->setUpgraded(false);
            saved = shownSave(QString());
            if (saved.isError())
                document->setUpgraded(true);
            break;
        case Save::NewFile:
            saved = shownSave(target);
            // The recent list gets the path the document holds after the save, not the one that
            // was asked for.
            if (saved.isOk())
                m_window.addRecentFile(document->filepath());
            break;
        case Save::WithEdits:
            // A refused store of the report was said; the file is not saved
            // without the edits it would then miss.
            if (!m_window.leaveRow()) {
                // Leaves the switch without touching the file. No second box appears, because
                // shownSave, which shows errors, is not reached.
                saved = KVXError::cancelled();
                break;
            }
            saved = shownSave(QString());
            if (saved.isOk()) {
                m_window.addRecentFile(document->filepath());
                clearDocumentModified();
            }
            break;
        }
        // The title marks unsaved work, so it is renewed after each successful save. After a
        // failure the mark is still right and stays.
        if (saved.isOk())
            m_window.updateWindowTitle();
        return KVXDocument::saveResult(saved);
    }
    bool closeDocument() override
    {
        // Closes without the save question. The modified mark is cleared only once the close has
        // succeeded; after a refusal the document is still open and its unsaved changes must stay
        // marked.
        if (!m_window.closeDocument(false))
            return false;
        clearDocumentModified();
        return true;
    }
    bool reopenDocument(const QString &path) override
    {
        // Opens on the document object directly, not through the window's openDocument(), so
        // neither the save question nor the recent list takes part. The title and the project
        // header are renewed only after a successful open.
        const KVXError reopened = m_window.m_document->open(path);
        KVXMessage::showError(&m_window, reopened);
        if (reopened.isError())
            return false;
        m_window.updateGui();
        return true;
    }
    void syncListChanged() override
    {
        m_window.updateSyncFileActions();
        const QString path = m_window.m_document->filepath();
        // A document never saved has an empty path and counts as not listed, so starting is
        // enabled and stopping disabled. The two actions are set to opposite states from this one
        // value. isSyncFile() goes through m_dropboxSync, so this must not be called before that
        // pointer is set, for example from the constructor of KVXDropboxSync.
        const bool listed = !path.isEmpty() && m_window.isSyncFile(path);
        m_window.m_ui->actionStartDropboxSync->setEnabled(!listed);
        m_window.m_ui->actionStopDropboxSync->setEnabled(listed);
    }

private:
    KVXMainWindow &m_window;
};

void KVXMainWindow::loadSyncFileList()
{
    // The first call builds the two objects and returns; later calls read the list again through
    // load(). It has to run before the forwarding methods below and the inline ones in the header,
    // which use m_dropboxSync without a null check.
    if (!m_dropboxSync) {
        // The user object comes first because the synchronisation is constructed with a reference
        // to it. The order of the members in the header matters for the same reason: they are
        // destroyed in reverse, the synchronisation before its user.
        m_dropboxUser = std::make_unique<KVXWindowDropboxUser>(*this);
        m_dropboxSync = std::make_unique<KVXDropboxSync>(*m_dropboxUser);
        return;
    }
    m_dropboxSync->load();
}

void KVXMainWindow::addSyncFile(const QString &path, const QDateTime &lastSync)
{
    m_dropboxSync->addSyncFile(path, lastSync);
}

void KVXMainWindow::showDropboxSyncFiles()
{
    // With no synchronised file the user gets a notice instead of an empty list.
    if (m_dropboxSync->fileCount() == 0) {
        KVXMessage::information(
            this, tr("Dropbox Synchronisation"),
            tr("Die Synchronisation über Dropbox ist für keine Datei eingeschaltet."));
        return;
    }
    KVXSyncListDialog dialog(this);
    dialog.setMainWindow(this);
    dialog.exec();
}

QString KVXMainWindow::automaticSyncAppFolder(bool offerSwitchOff)
{
    return m_dropboxSync->automaticAppFolder(offerSwitchOff);
}

KVXDropboxSync::Upload KVXMainWindow::copyToDropbox(const QString &localPath,
                                                    const QString &dropboxPath, bool quiet)
{
    // This forward returns the outcome without the reason for a refusal. settleDropboxAfterSave()
    // needs that text for its own message and therefore calls m_dropboxSync directly; the same
    // holds for copyFromDropbox().
    return m_dropboxSync->copyToDropbox(localPath, dropboxPath, quiet);
}

KVXDropboxSync::Download KVXMainWindow::copyFromDropbox(const QString &dropboxPath,
                                                        const QString &localPath, bool quiet)
{
    return m_dropboxSync->copyFromDropbox(dropboxPath, localPath, quiet);
}

QString KVXMainWindow::dropboxBackupFileName(const QString &folder, const QString &fileName) const
{
    return KVXDropboxSync::backupFileName(folder, fileName);
}

void KVXMainWindow::syncAllDropboxFiles()
{
    m_dropboxSync->syncAll();
}

QStringList KVXMainWindow::syncFilesWithNewerDropboxVersion()
{
    return m_dropboxSync->filesWithNewerDropboxVersion();
}

bool KVXMainWindow::syncCompleterTexts(QString *failureText)
{
    return m_dropboxSync->syncCompleterTexts(failureText);
}

bool KVXMainWindow::startDropboxSync()
{
    return m_dropboxSync->start();
}

bool KVXMainWindow::stopDropboxSync()
{
    return m_dropboxSync->stop();
}

void KVXMainWindow::sleep(int milliseconds)
{
    // Zero and negative values return at once. Without the test the cast would turn -1 into
    // 4294967295 where unsigned long has 32 bits, a wait of about 49 days. The calling thread is
    // blocked and handles no events meanwhile.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void KVXMainWindow::on_actionStartDropboxSync_triggered()
{
    // The two actions change places only when the start succeeded; after a refusal or a cancel
    // they keep showing the true state. The result matches what syncListChanged() sets for a
    // listed document.
    if (startDropboxSync()) {
        m_ui->actionStartDropboxSync->setEnabled(false);
        m_ui->actionStopDropboxSync->setEnabled(true);
    }
}

void KVXMainWindow::on_actionStopDropboxSync_triggered()
{
    if (stopDropboxSync()) {
        m_ui->actionStartDropboxSync->setEnabled(true);
        m_ui->actionStopDropboxSync->setEnabled(false);
    }
}

// Splits the path into folder and name, so the copy stands beside the document: for "/docs/a.wj2"
// the name is formed from "/docs" and "a.wj2".
QString KVXMainWindow::ownVersionKeptAt(const QString &path) const
{
    // A file of its own at every backup count: a backup generation would be
    // turned over, and at last removed, by the next downloads.
    return KVXDropboxSync::ownVersionFileName(QFileInfo(path).absolutePath(),
                                              QFileInfo(path).fileName());
}

// Choices 0 and 1 upload the saved document while it stays open; 1 first backs up the Dropbox
// version. Any other choice closes the document, keeps a copy of it, downloads the Dropbox version
// and opens the path again. The result speaks of the document, not of the transfer: a failed
// upload or download is told in a box and still gives true.
bool KVXMainWindow::settleDropboxAfterSave(const QString &path, const QString &dropboxCopy,
                                           int choice)
{
    // The boxes here follow copies the user only waited for.
    const KVXMessage::UnwatchedWork unwatched;
    const QString fileName = QFileInfo(path).fileName();
    // A refusal here is the save's outcome: the exchange of the suggestion
    // texts, which follows every save, runs first and adds its own failure to
    // that message, so the user reads one box, not two.
    const auto completerTextsFailure = [this] {
        // The returned bool is not used; the text decides. An empty text adds nothing, any other
        // is set off by a blank line so it can be appended to the caller's message.
        QString failure;
        syncCompleterTexts(&failure);
        return failure.isEmpty() ? QString() : QStringLiteral("\n\n") + failure;
    };
    if (choice == 0 || choice == 1) {
        // The outcome of the backup and of the upload is told in one box,
        // once both are done.
        QString backupDone;
        // Stays empty for choice 0. That later decides whether a successful upload is reported:
        // choice 0 ends silently, choice 1 names the backup.
        if (choice == 1) {
            // Beside the document, where the question said it would be,
            // not in the app folder, from where it would go to every device.
            const QString backup = dropboxBackupFileName(QFileInfo(path).absolutePath(), fileName);
            if (!KVXFileCopy::copyNew(dropboxCopy, backup).ok) {
                // Without its backup the Dropbox version would be lost to
                // the upload: it stays where it is.
                KVXMessage::critical(this, tr("Backup der Dropbox-Datei"),
                                     tr("Das Backup der Dropbox-Datei ist "
                                        "fehlgeschlagen.\nDie Datei\n%1\nkonte nicht "
                                        "nach\n%2\nkopiert werden.")
                                             .arg(native(dropboxCopy), backup)
                                         + tr("\n\nIhre Änderungen sind im Dokument gespeichert; "
                                              "die Dropbox-Datei ist unverändert.")
                                         + completerTextsFailure());
                // True although nothing was uploaded, since the document is saved and still open.
                return true;
            }
            backupDone = tr("Von der Dropbox-Datei\n%1\nwurde eine "
                            "Sicherungskopie erstellt unter\n%2.")
                             .arg(native(dropboxCopy), backup);
        }
        // The refusal and what follows from it, in one message.
        QString why;
        // A failed upload also mentions the backup, if one was made, because that file remains on
        // the disk.
        if (m_dropboxSync->copyToDropbox(path, dropboxCopy, false, &why)
            != KVXDropboxSync::Upload::Copied)
            KVXMessage::critical(
                this, tr("Fehler Dropbox Synchronisation"),
                tr("Die Dropbox Synchronisation ist fehlgeschlagen.\nDas Dokument %1 konnte "
                   "nicht in den Dropbox Ordner\n%2\nkopiert werden.")
                        .arg(fileName, native(dropboxCopy))
                    + QStringLiteral("\n\n") + why
                    + tr("\n\nIhre Änderungen sind im Dokument gespeichert; "
                         "die Dropbox-Datei ist unverändert.")
                    + (backupDone.isEmpty() ? QString() : QStringLiteral("\n\n") + backupDone)
                    + completerTextsFailure());
        else if (!backupDone.isEmpty())
            KVXMessage::information(this, tr("Backup der Dropbox-Datei"), backupDone);
        return true;
    }

    // The document must let go of its file before another version replaces it. No save question is
    // needed, as this runs after the save. If the close is refused, nothing has been copied yet
    // and the method ends with the document as it was.
    if (!closeDocument(false)) {
        KVXMessage::critical(this, tr("Fehler Dropbox Synchronisation"),
                             tr("Fehler beim Schließen des Dokuments.\nDie "
                                "Dropbox-Datei %1 konnte nicht in den Ordner\n"
                                "%2\nkopiert werden.")
                                 .arg(fileName, native(QFileInfo(path).absolutePath())));
        return true;
    }
    // The user's version, just saved, is kept before the Dropbox version
    // takes its place; the notice names it only once it is there.
    const QString kept = ownVersionKeptAt(path);
    // The download stands in the else branch of this copy's check, so the Dropbox version can
    // never replace the file unless the user's version has been kept first.
    const KVXFileCopy::Outcome copied = KVXFileCopy::copyNew(path, kept);
    QString why;
    if (!copied.ok) {
        KVXMessage::critical(this, tr("Fehler Dropbox Synchronisation"),
                             tr("Ihre Änderungen konnten nicht unter\n%1\ngesichert "
                                "werden. Die Dropbox-Version wird deshalb nicht "
                                "übernommen; das Dokument\n%2\nbleibt, wie Sie es "
                                "gespeichert haben.\n\n")
                                     .arg(kept, native(path))
                                 + KVXDropboxNotice::fileErrorText(copied));
    } else if (m_dropboxSync->copyFromDropbox(dropboxCopy, path, false, &why)
               == KVXDropboxSync::Download::Copied) {
        KVXMessage::information(this, tr("Datei Backup"),
                                tr("Von der Datei\n%1\n wurde eine Sicherungskopie "
                                   "erstellt unter\n%2.")
                                    .arg(fileName, kept));
    } else {
        // Nothing replaced the saved file: the copy made for the download
        // would only stand beside an equal document. The refusal and what
        // follows from it are told in one message.
        QFile::remove(kept);
        KVXMessage::critical(this, tr("Fehler Dropbox Synchronisation"),
                             tr("Die Dropbox Synchronisation ist fehlgeschlagen.\nDie "
                                "Dropbox-Datei %1 konnte nicht in den Ordner\n%2\nkopiert "
                                "werden.")
                                     .arg(fileName, native(path))
                                 + QStringLiteral("\n\n") + why
                                 + tr("\n\nDie Dropbox-Version wurde nicht übernommen; Ihre "
                                      "Änderungen sind im Dokument geblieben."));
    }
    // Reached after all three outcomes above, because the document was closed in each. The path
    // now holds the Dropbox version if the download succeeded, otherwise the version the user
    // saved.
    const KVXError reopened = m_document->open(path);
    if (reopened.isError()) {
        KVXMessage::showError(this, reopened);
        // A cancelled open gets no second box, but it also returns false: the caller must know
        // that no document was opened again.
        if (!reopened.isCancelled())
            KVXMessage::critical(this, tr("Dateifehler"),
                                 tr("Fehler beim Öffnen des Dokuments\n%1\n.\n").arg(native(path)));
        return false;
    }
    return true;
}

// The document's life cycle as the window drives it: new, open, save, close,
// the window's close event and the menus of recent and synchronised
// documents. The document object does the file work; this file holds the
// questions and the order of the steps around it.
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "core/wjfiledialogs.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "ui_kvxmainwindow.h"
#include "widgets/kvxtableview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QSettings>

namespace {

const char RecentIcon[] = ":/KVXMainWindow/Resources/icon-datei-oeffnen.png";

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// True when the file is there but may not be read, or when a folder on its
// way may not be searched, so that not even its existence can be told.
bool isUnreadable(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return !file.isReadable();
    QString folder = file.absolutePath();
    for (;;) {
        const QFileInfo info(folder);
        if (info.exists())
            return info.isDir() && !info.isExecutable();
        const QString up = info.absolutePath();
        if (up == folder)
            return false;
        folder = up;
    }
}

// What the document returned, then the window's own line about it; after a
// cancel the user has answered already and hears nothing more.
void showFailure(QWidget *parent, const KVXError &error, const QString &title, const QString &text)
{
    KVXMessage::showError(parent, error);
    if (!error.isCancelled())
        KVXMessage::critical(parent, title, text);
}

} // namespace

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

bool KVXMainWindow::documentHasUnsavedWork() const
{
    return documentIsOpen() && KVXDocumentModified::isModified();
}

void KVXMainWindow::updateWindowTitle()
{
    QString title;
    if (!documentIsOpen())
        title = tr("Werkjournal");
    else if (documentIsNew())
        title = tr("Neues Dokument - Werkjournal");
    else
        title = tr("%0 - Werkjournal").arg(QDir(documentFilePath()).dirName());
    if (documentHasUnsavedWork())
        title.prepend(QLatin1Char('*'));
    if (title != windowTitle())
        setWindowTitle(title);
}

bool KVXMainWindow::documentWantsFileSizeWarning()
{
    return m_document->noFileSizeWarning() == 0 && !m_document->isExportedTo();
}

namespace {

// After a document was opened, made or saved the keys go into the report.
// Every table that follows the report's row takes the focus when its posted
// notice arrives, so the report's turn is posted behind them. A field that
// had the keyboard before (keep) gets it back.
void keyboardIntoReport(KVXEntryWidget *editor, bool firstPage, QWidget *keep = nullptr)
{
    const QPointer<QWidget> field = keep;
    QMetaObject::invokeMethod(
        editor,
        [editor, firstPage, field] {
            if (field && field != editor && field->isVisible() && field->isEnabled())
                field->setFocus(Qt::OtherFocusReason);
            else
                editor->focusFirstField(firstPage);
        },
        Qt::QueuedConnection);
}

} // namespace

KVXMainWindow::DocumentResult KVXMainWindow::saveDocument(bool saveAs, bool saveRequested)
{
    if (!documentIsOpen())
        return DocumentResult::Done;
    // Storing the report takes the focus from the field being edited.
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    if (!leaveRow())
        return DocumentResult::Cancelled;

    SaveRun run;
    run.path = m_document->filepath();
    run.saveAs = saveAs;
    run.readOnly = !saveAs && !run.path.isEmpty() && !QFileInfo(run.path).isWritable();
    if (run.readOnly && saveRequested && !askSaveReadOnlyElsewhere(run.path))
        return DocumentResult::Cancelled;

    // The flag alone would miss writes whose writer forgot to set it; the
    // document knows what its working copy holds beyond the file.
    if (saveRequested || documentHasUnsavedWork()) {
        const ReportPlace place = currentReportPlace();
        const QMessageBox::StandardButton decision
            = saveRequested ? QMessageBox::Save : askSaveChanges(run.path, run.readOnly);
        if (decision == QMessageBox::Cancel)
            return DocumentResult::Cancelled;
        if (decision == QMessageBox::Save) {
            const DocumentResult saved = saveToFile(run);
            if (saved != DocumentResult::Done)
                return saved;
        }
        refreshAfterSave(place);
        keyboardBackAfterSave(focusBefore);
    }

    if (run.dropboxWarned) {
        m_ui->actionStartDropboxSync->setEnabled(true);
        m_ui->actionStopDropboxSync->setEnabled(false);
    }
    return DocumentResult::Done;
}

// Asked when the user chose Save on a write-protected file: false to cancel.
bool KVXMainWindow::askSaveReadOnlyElsewhere(const QString &path)
{
    KVXMessage::Request ask;
    ask.icon = QMessageBox::Question;
    ask.title = tr("Dokument speichern");
    ask.text = tr("Das Dokument kann nicht gespeichert werden, da die Datei\n%1\n"
                  "schreibgeschützt ist.\n\nMöchten Sie die Änderungen in einer neuen "
                  "Datei speichern?")
                   .arg(native(path));
    ask.buttons = QMessageBox::Save | QMessageBox::Cancel;
    ask.buttonTexts = { { QMessageBox::Save, tr("Speichern unter") },
                        { QMessageBox::Cancel, tr("Abbrechen") } };
    return KVXMessage::show(this, ask) == QMessageBox::Save;
}

QMessageBox::StandardButton KVXMainWindow::askSaveChanges(const QString &path, bool readOnly)
{
    if (readOnly) {
        KVXMessage::Request ask;
        ask.icon = QMessageBox::Question;
        ask.title = tr("Dokument geändert");
        ask.text = tr("Das Dokument wurde geändert.\nDie Datei \n%1\nist jedoch "
                      "schreibgeschützt.\n\nMöchten Sie die Änderungen in einer neuen "
                      "Datei speichern?")
                       .arg(native(path));
        ask.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        ask.defaultButton = QMessageBox::Yes;
        ask.buttonTexts = { { QMessageBox::Yes, tr("Speichern unter") },
                            { QMessageBox::No, tr("Verwerfen") },
                            { QMessageBox::Cancel, tr("Abbrechen") } };
        const QMessageBox::StandardButton answer = KVXMessage::show(this, ask);
        return answer == QMessageBox::Yes ? QMessageBox::Save
            : answer == QMessageBox::No   ? QMessageBox::Discard
                                          : QMessageBox::Cancel;
    }
    const QMessageBox::StandardButton answer = KVXMessage::question(
        this, tr("Dokument geändert"),
        tr("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    return answer == QMessageBox::Save || answer == QMessageBox::Discard ? answer
                                                                         : QMessageBox::Cancel;
}

KVXMainWindow::DocumentResult KVXMainWindow::saveToFile(SaveRun &run)
{
    run.wasSynchronised = isSyncFile(run.path);
    if ((run.saveAs || run.readOnly || documentIsNew()) && !chooseSaveTarget(run))
        return DocumentResult::Cancelled;
    if (run.target.isEmpty() && !documentIsNew() && run.wasSynchronised)
        askDropboxConflict(run);

    const DocumentResult written = writeDocumentFile(run);
    if (written != DocumentResult::Done)
        return written;

    // The suggestion texts' exchange is told after the document's outcome,
    // which the user waits for.
    if (!run.skipUpload && run.wasSynchronised && !run.dropboxCopy.isEmpty()
        && !settleDropboxAfterSave(run.path, run.dropboxCopy, run.conflictChoice)) {
        syncCompleterTexts();
        return DocumentResult::Failed;
    }
    syncCompleterTexts();
    addRecentFile(m_document->filepath());
    return DocumentResult::Done;
}

QString KVXMainWindow::askSaveTarget(const QString &path)
{
    return getSaveFileName(this, tr("Datei speichern"), path, tr("Werkjournal (*.wj2)"), nullptr,
                           QFileDialog::Options(), FileDialogDBSave, QStringLiteral("wj2"));
}

// False when the user cancelled the file dialog.
bool KVXMainWindow::chooseSaveTarget(SaveRun &run)
{
    run.target = askSaveTarget(run.path);
    if (run.target.isEmpty())
        return false;
    if (!run.wasSynchronised)
        return true;
    if (!isSyncFile(run.target)) {
        KVXMessage::warning(this, tr("Dropbox Synchronisation"),
                            tr("Sie speichern eine Datei, für die Dropbox Synchronisation "
                               "eingeschaltet ist unter einem anderen Namen / Ordner.\nFür diese "
                               "neue Datei ist Dropbox Synchronisation ausgeschaltet."));
        run.dropboxWarned = true;
    }
    // A save under another name that stays synchronised has no Dropbox copy
    // worked out here either: the upload waits for the next synchronisation.
    run.skipUpload = true;
    return true;
}

// Where the Dropbox copy of a synchronised document is, and the user's answer
// when it changed since the last synchronisation.
void KVXMainWindow::askDropboxConflict(SaveRun &run)
{
    // An unreachable Dropbox is told once per run, not at every save.
    const QString appFolder = automaticSyncAppFolder(false);
    if (appFolder.isEmpty()) {
        run.skipUpload = true;
        return;
    }
    const QString &path = run.path;
    run.dropboxCopy = native(appFolder + QLatin1Char('/') + QFileInfo(path).fileName());
    // Also a change within the second the last synchronisation was recorded
    // in, which the file time cannot show.
    if (!lastSyncTime(path).isValid()
        || !m_dropboxSync->changedSinceLastSync(path, run.dropboxCopy))
        return;
    KVXMessage::Request ask;
    ask.icon = QMessageBox::Warning;
    ask.title = tr("Dropbox Synchronisation");
    ask.text = tr("Die Datei im Dropbox-Ordner wurde während der Bearbeitung "
                  "der lokalen Datei geändert.\n")
        + tr("Dadurch ist ein Konflikt entstanden.Sie haben folgende "
             "Möglichkeiten, den Konflikt zu beheben:\n- Das von Ihnen "
             "geänderte Dokument wird zur aktuellen Dokument-Version.\n"
             "  Die Dropbox-Version wird dann unter \n  %1\n  gesichert."
             "\n- Die Dropbox-Version des Dokuments wird zur aktuellen "
             "Dokument-Version.\n  Ihre Änderungen werden dann unter \n"
             "  %2\n  gesichert.\n\n")
              .arg(
                  dropboxBackupFileName(QFileInfo(path).absolutePath(), QFileInfo(path).fileName()),
                  ownVersionKeptAt(path));
    ask.buttons = QMessageBox::Yes | QMessageBox::No;
    // Found by a comparison the user did not watch, in the middle of the save.
    ask.unbidden = true;
    ask.buttonTexts = { { QMessageBox::Yes, tr("Aktuelle Änderungen behalten") },
                        { QMessageBox::No, tr("Dropbox-Version behalten") } };
    run.conflictChoice = KVXMessage::show(this, ask) == QMessageBox::Yes ? 1 : 2;
}

KVXMainWindow::DocumentResult KVXMainWindow::writeDocumentFile(SaveRun &run)
{
    KVXError saved = m_document->save(run.target);
    if (saved.isRefused() && m_document->saveAsWanted()) {
        // The document file changed since it was read and stays as it is;
        // the work goes to a file of the user's choice, on the road of every
        // save under a new name.
        if (!chooseSaveTarget(run))
            return DocumentResult::Cancelled;
        run.skipUpload = true;
        saved = m_document->save(run.target);
    }
    KVXMessage::showError(this, saved);
    if (saved.isRefused())
        return DocumentResult::Cancelled;
    if (saved.isError()) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Beim Speichern des Dokuments ist ein Fehler "
                                "aufgetreten!"));
        return DocumentResult::Failed;
    }
    return DocumentResult::Done;
}

// The keyboard goes back to the field it was in; from anywhere else (the
// report list, the date search) it goes into the report.
void KVXMainWindow::keyboardBackAfterSave(const QPointer<QWidget> &focusBefore)
{
    KVXEntryWidget *editor = entryWidget();
    keyboardIntoReport(editor, false,
                       focusBefore && editor->isAncestorOf(focusBefore) ? focusBefore.data()
                                                                        : nullptr);
}

KVXMainWindow::ReportPlace KVXMainWindow::currentReportPlace() const
{
    ReportPlace place;
    place.row = entryWidget()->currentRow();
    place.id = place.row >= 0 ? entryWidget()->currentEntryId() : -1;
    if (KVXTableView *list = m_entryListWidget ? m_entryListWidget->tableView() : nullptr) {
        place.sortColumn = list->horizontalHeader()->sortIndicatorSection();
        place.sortOrder = list->horizontalHeader()->sortIndicatorOrder();
    }
    return place;
}

void KVXMainWindow::refreshAfterSave(const ReportPlace &place)
{
    auto renewDraftSuffixes = [this]() {
        KVXAllEntryTableModel *reports = m_document->modelEntryAll();
        if (!reports)
            return;
        const int rows = reports->rowCount(QModelIndex(), true);
        for (int i = 0; i < rows; ++i)
            m_document->updateDraftSuffix(i);
    };
    renewDraftSuffixes();
    // The save read the reports afresh, and the list took its first order
    // again: the user's order comes back, and the editor goes back to the
    // report it was on, wherever that now stands.
    KVXTableView *list = m_entryListWidget ? m_entryListWidget->tableView() : nullptr;
    if (list && list->model() && place.sortColumn >= 0) {
        QHeaderView *header = list->horizontalHeader();
        if (header->sortIndicatorSection() != place.sortColumn
            || header->sortIndicatorOrder() != place.sortOrder) {
            // The sort puts the focus on the list; the user stays where the
            // save found them.
            const QPointer<QWidget> focus = QApplication::focusWidget();
            list->setSortIndicator(place.sortColumn, place.sortOrder);
            if (focus)
                focus->setFocus(Qt::OtherFocusReason);
        }
    }
    int row = place.row;
    if (place.id >= 0) {
        KVXAllEntryTableModel *reports = m_document->modelEntryAll();
        // A report the file no longer holds (the Dropbox version was taken)
        // leaves the editor at the row it was at.
        const int found = reports ? reports->rowById(place.id) : -1;
        if (found >= 0)
            row = found;
    }
    entryWidget()->actionGoto(row, -1);
    WjEventsController::instance()->post(SelectEntryRow, row);
    renewDraftSuffixes();
    // After a discard as after a save: what the working copy holds now is
    // no longer the user's to be asked about.
    m_document->markChangesSaved();
    clearDocumentModified();
}

bool KVXMainWindow::newDocument()
{
    if (saveDocument(false, false) != DocumentResult::Done)
        return false;
    if (documentIsOpen() && !closeDocument(false))
        return false;
    const KVXError made = m_document->newDocument();
    if (made.isError()) {
        showFailure(this, made, tr("Fehler"),
                    tr("Beim Erstellen eines neuen Dokuments ist ein Fehler aufgetreten!"));
        return false;
    }
    clearDocumentModified();
    m_ui->actionStartDropboxSync->setEnabled(true);
    m_ui->actionStopDropboxSync->setEnabled(false);
    syncCompleterTexts();
    keyboardIntoReport(entryWidget(), true);
    return true;
}

KVXMainWindow::DocumentResult KVXMainWindow::openDocument(const QString &path, bool skipRecentList,
                                                          bool skipSaveQuestion)
{
    if (!skipSaveQuestion) {
        const DocumentResult answer = saveDocument(false, false);
        if (answer != DocumentResult::Done)
            return answer;
    }

    QString target = path;
    if (target.isNull()) {
        target = getOpenFileName(this, tr("Dokument öffnen"), QString(),
                                 tr("Werkjournal (*.wj2 *.wjt)"), nullptr, QFileDialog::Options(),
                                 FileDialogDBOpen);
    }
    if (target.isEmpty())
        return DocumentResult::Failed;
    if (target.toLower().endsWith(QLatin1String(".wjt"))) {
        KVXMessage::information(
            this, tr("Dateiformat"),
            tr("Sie haben eine Datei mit einem alten Dateiformat ausgewählt. Wenn "
               "Sie die Datei öffnen möchten, muss diese in das aktuelle Format "
               "umgewandelt werden."));
        return DocumentResult::Failed;
    }

    if (documentIsOpen() && !closeDocument(false))
        return DocumentResult::Failed;

    const bool synchronised = isSyncFile(target);
    m_ui->actionStartDropboxSync->setEnabled(!synchronised);
    m_ui->actionStopDropboxSync->setEnabled(synchronised);
    if (synchronised)
        m_dropboxSync->syncBeforeOpen(target);

    const KVXError opened = m_document->open(target);
    if (opened.isError()) {
        showFailure(this, opened, tr("Fehler"),
                    tr("Beim Öffnen des gewählten Dokuments ist ein Fehler aufgetreten!"));
        return DocumentResult::Failed;
    }
    updateGui();
    syncCompleterTexts();
    keyboardIntoReport(entryWidget(), true);
    if (!skipRecentList)
        addRecentFile(m_document->filepath());
    checkFileSize(m_document->filepath());
    return DocumentResult::Done;
}

void KVXMainWindow::checkFileSize(const QString &path)
{
    if (!m_shell.warnFileSize || !documentWantsFileSizeWarning())
        return;
    const KVXWindowHooks::FileSizeAnswer answer = m_shell.warnFileSize(QFileInfo(path).size());
    if (answer.dontShowAgain) {
        m_document->setNoFileSizeWarning();
        saveDocument(false, true);
    }
    if (answer.exportWanted)
        on_actionExportMasterData_triggered();
}

bool KVXMainWindow::closeDocument(bool askToSave)
{
    if (!documentIsOpen())
        return true;
    if (askToSave && saveDocument(false, false) != DocumentResult::Done)
        return false;
    const KVXError closed = m_document->close();
    if (closed.isError()) {
        KVXMessage::showError(this, closed);
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Beim Schließen des Dokuments ist ein Fehler aufgetreten!"));
        return false;
    }
    updateGui();
    return true;
}

void KVXMainWindow::closeEvent(QCloseEvent *event)
{
    if (!closeDocument(true)) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(WjKey::MainWindowGeometry, saveGeometry());
    settings.setValue(WjKey::MainWindowState, saveState(0));
    syncCompleterTexts();
    m_dropboxSync->offerSyncBeforeClose();

    // The report list goes with its dock before the window's children, so it
    // never reacts to the editor while the window is torn down.
    delete m_dockWidgetEntryList;
    m_dockWidgetEntryList = nullptr;
    m_entryListWidget = nullptr;
    QMainWindow::closeEvent(event);
}

// --- recent and synchronised documents ----------------------------------------

void KVXMainWindow::addRecentFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_recentFileList.removeAll(absolute);
    m_recentFileList.prepend(absolute);
    QSettings().setValue(WjKey::RecentFileList, m_recentFileList);
    updateRecentFileActions();
}

namespace {
// An action of the menu may be the one whose trigger is being handled right
// now, so the old entries are deleted once control is back in the event loop.
void clearMenuLater(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        menu->removeAction(action);
        if (action->parent() == menu)
            action->deleteLater();
    }
}
} // namespace

void KVXMainWindow::updateRecentFileActions()
{
    QMenu *menu = m_ui->menuFileRecent;
    clearMenuLater(menu);
    for (const QString &path : qAsConst(m_recentFileList)) {
        QAction *action
            = new QAction(QIcon(QLatin1String(RecentIcon)), QFileInfo(path).fileName(), menu);
        action->setData(path);
        connect(action, &QAction::triggered, this, &KVXMainWindow::slot_actionRecentFile_triggered);
        menu->addAction(action);
    }
}

void KVXMainWindow::updateSyncFileActions()
{
    QMenu *menu = m_ui->menuSyncFiles;
    clearMenuLater(menu);
    menu->menuAction()->setVisible(syncFileCount() > 0);
    for (const QString &path : syncFilePaths()) {
        QAction *action
            = new QAction(QIcon(QLatin1String(RecentIcon)), QFileInfo(path).fileName(), menu);
        action->setData(path);
        connect(action, &QAction::triggered, this, &KVXMainWindow::slot_actionSyncFile_triggered);
        menu->addAction(action);
    }
}

void KVXMainWindow::openFromMenuAction(bool addToRecent)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // Told before the save question: the open document must not be closed
    // for a file that cannot be opened anyway. The document open here holds
    // its own lock; picking it again reopens it as before.
    const QString path = action->data().toString();
    if (isUnreadable(path)) {
        KVXMessage::critical(this, tr("Dateifehler"),
                             tr("Die Datei\n%1\nkann nicht gelesen werden.").arg(native(path)));
        return;
    }
    const bool openHere = documentIsOpen() && !documentIsNew()
        && QFileInfo(path) == QFileInfo(m_document->filepath());
    if (!openHere) {
        const KVXError refused = KVXDocument::openRefusal(path);
        if (refused.isError()) {
            KVXMessage::showError(this, refused);
            return;
        }
    }
    if (openDocument(path, !addToRecent, false) == DocumentResult::Failed)
        newDocument();
}

void KVXMainWindow::slot_actionRecentFile_triggered()
{
    // The list keeps its order: picking from it is a choice among the
    // documents as they stand, and a moved entry would be missed next time.
    openFromMenuAction(false);
}

void KVXMainWindow::slot_actionSyncFile_triggered()
{
    openFromMenuAction(false);
}

// --- file actions ---------------------------------------------------------------

void KVXMainWindow::on_actionFileNew_triggered()
{
    newDocument();
}

void KVXMainWindow::on_actionFileOpen_triggered()
{
    if (openDocument(QString(), false, false) == DocumentResult::Failed)
        newDocument();
}

void KVXMainWindow::on_actionFileSave_triggered()
{
    saveDocument(false, true);
}

void KVXMainWindow::on_actionFileSaveAs_triggered()
{
    saveDocument(true, true);
}

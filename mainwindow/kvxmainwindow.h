#ifndef KVXMAINWINDOW_H
#define KVXMAINWINDOW_H

#include "exchange/kvxdropboxsync.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

#include "core/kvxhooks.h"

class KVXDocument;
class KVXEntryDateWidget;
class KVXEntryListWidget;
class KVXEntryWidget;
class KVXImageManagerWidget;
class KVXMailDialog;
class KVXPrintPreviewWidget;
class KVXProjectDataWidget;
class KVXSearchWidget;
class KVXSqlTableModel;
class QDockWidget;
class QLineEdit;
class QTimer;
enum CWjPrintoutMode : int;
enum KVXPhotoCategory : int;

namespace CWjTableLists {
enum Kind : int;
}

namespace Ui {
class KVXMainWindowClass;
}

// The program's one main window. It owns the open document, the report
// editor, the docks and the long-lived dialogs, wires them together and turns
// every menu action into a call of the part of the program that does the work.
// It runs the document's life cycle: open and close with the save question,
// the file-size warning after an open, and storing its geometry and state
// when it is closed.
class KVXMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit KVXMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KVXMainWindow() override;

    KVXDocument *document() const { return m_document; }
    // The program's shell fills these once for each window (KVXShell).
    void setShellHooks(const KVXWindowHooks &hooks) { m_shell = hooks; }

    // Output (kvxmainwindow_output.cpp).
    bool selectEntries(QList<int> &ids, int preset, const QString &labelText);
    bool isDocumentReady() const;
    void runReportPreview(const QString &path);
    void runReportPrint(const QString &path);
    bool runReportPdf(const QString &path, QString &pdfFileName);
    // The name parts a suggested PDF name takes from the document, made safe
    // to stand in one file name.
    static QString fileNamePart(const QString &text);

    // What the save and the open routine did. The numbers are the codes
    // these results have always had.
    enum class DocumentResult {
        Done = 0, // saved, nothing to save, or opened
        Cancelled = 1, // cancelled by the user or refused by the document
        Failed = 2 // failed; for an open also refused or a file dialog cancelled
    };
    Q_ENUM(DocumentResult)

    // The one save routine. saveRequested: the user chose Save or Save As
    // (false: saving is offered before the document goes).
    DocumentResult saveDocument(bool saveAs, bool saveRequested);
    // Replaces the open document by a new untitled one.
    bool newDocument();
    // Failed: nothing opened, and the caller starts a new document; otherwise
    // the save question's result when that was not Done. A null path asks
    // for the file.
    DocumentResult openDocument(const QString &path, bool skipRecentList, bool skipSaveQuestion);
    // True when no document is open or it was closed.
    bool closeDocument(bool askToSave);
    // At a start that opens no document: offers each new document that a
    // run which ended without saving it left (KVXDocument::leftNewDocuments),
    // oldest first, to open, to save under a name the user chooses, to
    // discard, or to keep for the next start. Once one is opened, the others
    // wait for the next start. True where one was opened.
    bool offerLeftNewDocuments();

    // Documents opened or saved, newest first, stored under "recentFileList".
    QStringList recentFileList() const { return m_recentFileList; }
    void addRecentFile(const QString &path);
    void updateRecentFileActions();
    void updateSyncFileActions();

    // Dropbox synchronisation of documents runs in KVXDropboxSync; the window
    // answers its questions and forwards (kvxmainwindow_dropbox.cpp).
    KVXDropboxSync &dropboxSync() { return *m_dropboxSync; }
    QList<KVXSyncFileRecord> syncFileRecords() const { return m_dropboxSync->records(); }
    QStringList syncFilePaths() const { return m_dropboxSync->filePaths(); }
    int syncFileCount() const { return m_dropboxSync->fileCount(); }
    bool isSyncFile(const QString &path) const { return m_dropboxSync->isSyncFile(path); }
    QDateTime lastSyncTime(const QString &path) const { return m_dropboxSync->lastSyncTime(path); }
    void loadSyncFileList();
    void addSyncFile(const QString &path, const QDateTime &lastSync);
    void showDropboxSyncFiles();
    QString automaticSyncAppFolder(bool offerSwitchOff);
    KVXDropboxSync::Upload copyToDropbox(const QString &localPath, const QString &dropboxPath,
                                         bool quiet);
    KVXDropboxSync::Download copyFromDropbox(const QString &dropboxPath, const QString &localPath,
                                             bool quiet);
    QString dropboxBackupFileName(const QString &folder, const QString &fileName) const;
    void syncAllDropboxFiles();
    QStringList syncFilesWithNewerDropboxVersion();
    bool syncCompleterTexts(QString *failureText = nullptr);
    // The one-time grant with the Dropbox service; true when the app folder
    // exists afterwards.
    bool authorizeDropbox(const QDir &appFolder);
    bool startDropboxSync();
    bool stopDropboxSync();
    static void sleep(int milliseconds);
    // Takes a document another device put into the app folder into a local
    // folder and switches synchronisation on for it.
    void syncNewDropboxFile();

    // Master-data export into a follow-up document: the document writes
    // file, to be moved to exportPath.
    bool exportMasterData(const QString &file, const QString &exportPath);
    QString exportedToPath(bool *found);

    // Deletes the pictures nothing refers to, once per document; false (and
    // why, where the document knows) when the references could not be read.
    bool deleteUnreferencedImages();
    // How the compaction reports a file size ("2 MB", "999 KB"; a megabyte
    // is 1,024,000 bytes), and whether the file shrank by that measure.
    static QString compactionSizeText(qint64 bytes);
    static bool compactionShrank(qint64 bytesBefore, qint64 bytesAfter);
    // The path the document object holds (kept after a close; empty for a
    // new document never saved).
    QString documentFilePath() const;
    // Whether closing the document must ask: something marked it modified,
    // or its working copy holds writes that the file lacks.
    bool documentHasUnsavedWork() const;

    bool hasNetworkConnection() const;

    // Makes sure every suggestion field of the document's tables has its
    // stored record, so the suggestion editor lists it before anything was
    // typed there. Writes nothing when every record exists.
    void updateCompleters();
    void registerCompleterField(int regIdx, KVXSqlTableModel *model, const QString &column);

    // Shows the help file of the program's language, at a page inside it
    // ("/Tagesdaten.htm") or at its start page for a null topic.
    void openHelp(const QString &topic);
    void runMailDialog(int entryId);

    // Window title and project header from the document.
    void updateGui();
    // The title alone: the document's name, marked while it has unsaved work.
    void updateWindowTitle();

    // The docks, dialogs and widgets the constructor builds, for the code and
    // tests that reach them.
    KVXEntryWidget *entryWidget() const;

    // The window's actions (by object name) that leave the shown report's
    // row or hand on what is stored of it (a printout, an export, a mail, a
    // save, another report or document). Each goes through leaveRow() before
    // anything else: a name typed in the row is offered and the edits are
    // stored, and the action stops where that store was refused.
    static const QVector<const char *> &rowLeavingActions();
    QDockWidget *dockWidgetEntryList() const { return m_dockWidgetEntryList; }
    QDockWidget *dockWidgetEntryDate() const { return m_dockWidgetEntryDate; }
    QDockWidget *dockWidgetPrintPreview() const { return m_dockWidgetPrintPreview; }
    KVXPrintPreviewWidget *printPreviewWidget() const { return m_printPreviewWidget; }
    QDockWidget *dockWidgetSearch() const { return m_dockWidgetSearch; }
    KVXEntryListWidget *entryListWidget() const { return m_entryListWidget; }
    KVXEntryDateWidget *entryDateWidget() const { return m_entryDateWidget; }
    KVXImageManagerWidget *imageManager(KVXPhotoCategory category) const;
    KVXProjectDataWidget *projectDataWidget() const { return m_projectDataWidget; }
    QLineEdit *gotoNumberEdit() const { return m_gotoNumberEdit; }

    // Shows the preview dock at the first of the page pictures a preview print
    // run wrote; the files stay the run's.
    void showPrintPreviewPages(const QStringList &pageFiles);

signals:
    void rehighlightAllSpellCheckerWidgets();

public slots:
    void updateStatusBar();
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    void slotCheckForSubmit();
    void slot_scriptEnv_scriptErrorOccured(const QString &file, int line, const QString &message);
    void displayTip();

    // File, view and settings
    void slot_actionRecentFile_triggered();
    void slot_actionSyncFile_triggered();
    void on_actionFileNew_triggered();
    void on_actionFileOpen_triggered();
    void on_actionFileSave_triggered();
    void on_actionFileSaveAs_triggered();
    void on_actionExportMasterData_triggered();
    void on_actionCompactDB_triggered();
    void on_actionFileExit_triggered();
    void on_actionSettingsLanguage_triggered();
    void on_actionFileSizeWarning_triggered();
    void on_actionSchriftarten_triggered();
    void on_actionHelpHints_triggered();
    void on_actionHelpShowHelp_triggered();
    void on_actionHelpInfoDialog_triggered();
    void on_actionUpdateTest_triggered();
    void on_actionEntrySearchByDate_triggered();
    void on_actionSettingsSearch_triggered();
    void on_actionViewEntryList_triggered();
    void on_actionViewToolbar_triggered();
    void on_actionViewStatusbar_triggered();
    void on_actionViewSaveRevertButtons_triggered();
    void on_actionSettingsProjectData_triggered();
    void on_actionSettingsCompanyList_triggered();
    void on_actionFormatCompany_triggered();
    void on_actionSettingsProjectLogo_triggered();
    void on_actionFotos_verkleinern_triggered();
    void on_actionSettingsSketchSize_triggered();
    void on_actionNumberOfBackups_triggered();
    void on_actionPrintoutSettings_triggered();
    void on_actionStartSpellChecking_triggered();
    void on_actionStartSpellCheckerDialog_triggered();
    void on_actionDrucktexte_triggered();
    void on_actionVorschlagtexte_triggered();
    void on_actionCompleter_triggered();
    void on_actionExportImportSettings_triggered();

    // Synchronisation with other devices
    void on_actionStartDropboxSync_triggered();
    void on_actionStopDropboxSync_triggered();
    void on_actionSyncNewDropboxFile_triggered();
    void on_actionShowDropboxSyncFiles_triggered();
    void on_actionDropboxSyncShortHelpMobile_triggered();
    void on_actionDropboxSyncShortHelpNotebook_triggered();

    // Reports
    void on_actionEntryNew_triggered();
    void on_actionEntryInsert_triggered();
    void on_actionEntryCopy_triggered();
    void on_actionEntryDelete_triggered();
    void on_actionEntryGotoFirst_triggered();
    void on_actionEntryGotoPrevious_triggered();
    void on_actionEntryGotoNext_triggered();
    void on_actionEntryGotoLast_triggered();
    void on_actionEntryGotoNumber_triggered();
    void on_actionEntryAlterNumber_triggered();

    // Printouts: the printing actions fill these in.
    void on_actionFilePrintCompanyList_triggered();
    void sl_ProjectdataPreview();
    void slot_dockWidgetEntryList_doEntryAllPrint(int row);
    void slot_dockWidgetEntryList_doEntryAllPdf(int row);
    void slot_dockWidgetSearch_entryClicked(int entryId, const QString &text, bool caseSensitive,
                                            bool wholeWord);
    void on_actionFilePrintEntries_triggered();
    void on_actionFilePDFEntries_triggered();
    void on_actionFilePrintCurEntry_triggered();
    void on_actionFilePDFCurEntry_triggered();
    void on_actionFilePreviewEntry_triggered();
    void on_actionCompanyListPDF_triggered();
    void on_actionFilePrintEmptyEntry_triggered();
    void on_actionMangelListe_triggered();
    void on_actionMangelListePDF_triggered();
    void on_actionObstructionList_triggered();
    void on_actionObstructionListPDF_triggered();
    void on_actionDelayList_triggered();
    void on_actionDelayListPDF_triggered();
    void on_actionDirectiveList_triggered();
    void on_actionDirectiveListPDF_triggered();
    void on_actionAuxiliaryServiceList_triggered();
    void on_actionAuxiliaryServiceListPDF_triggered();
    void on_actionMaterialList_triggered();
    void on_actionMaterialListPDF_triggered();
    void on_actionMeasureList_triggered();
    void on_actionMeasureListPDF_triggered();
    void on_actionDeliveryList_triggered();
    void on_actionDeliveryListPDF_triggered();
    void on_actionTimeRecording_triggered();
    void on_actionTimeRecordingPDF_triggered();
    void on_actionEquipment_triggered();
    void on_actionEquipmentPDF_triggered();
    void on_actionBerichte_bearbeiten_triggered();
    void on_actionProjektdatenblatt_triggered();
    void on_actionProjektdatenblatt2PDF_triggered();
    void on_actionEigene_Berichte_triggered();
    void on_actionReport2PDF_triggered();
    void on_actionEntrySendAsEmail_triggered();
    void on_actionEntryExportPocketPC_triggered();
    void on_actionEntryExportPocketPCCompany_triggered();
    void on_actionEntryImportPocketPC_triggered();
    void on_actionEntryExportTextCompany_triggered();
    void on_actionEntryImportTextCompany_triggered();
    void on_actionViewPhotoAlbum_triggered();
    void on_actionUploadPhotoAlbum_triggered();

    // The editor's and the docks' requests
    void on_widgetEntry_currentRowChanged(int row);
    void on_widgetEntry_displayPhotos(int category, int row);
    void on_widgetEntry_doOpenHelp(int section);
    void slot_dockWidgetEntryList_doEntryAllDisplay(int row);
    void slot_dockWidgetEntryList_doEntryAllCopy(int row);
    void slot_dockWidgetEntryList_doEntryAllDelete(int row);
    void slot_dockWidgetEntryList_doEntryAllMail(int row);
    void slot_dockWidgetEntryList_doEntryDisableDelete();
    void slot_dockWidgetEntryList_doEntryEnableDelete();
    void slot_dockWidgetEntryDate_dateSelected(const QDate &date, bool &found);
    // The date search shows the day of the report in the editor, also after
    // that report's date was changed.
    void selectCurrentReportDate();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void checkFileSize(const QString &path);
    void openFromMenuAction(bool addToRecent);
    // Where the user was before a save re-read the reports: the report by
    // its id (rows move when the list is read afresh) and the list's order.
    struct ReportPlace
    {
        int row = -1;
        int id = -1;
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::DescendingOrder;
    };
    ReportPlace currentReportPlace() const;
    void refreshAfterSave(const ReportPlace &place);
    // A save's answer to a Dropbox copy changed elsewhere: where taking the
    // Dropbox version keeps the user's version of the document at path, as
    // the question names it; then, after the save, the upload or the
    // download the answer chose (choice 0 without a conflict, 1 keeps the
    // user's changes, 2 the Dropbox version). False when the document could
    // not be opened again.
    QString ownVersionKeptAt(const QString &path) const;
    bool settleDropboxAfterSave(const QString &path, const QString &dropboxCopy, int choice);
    // One save as its steps see it: the file it starts from, the file it
    // goes to (empty: in place) and what it found out about Dropbox on the way.
    struct SaveRun
    {
        QString path;
        bool saveAs = false;
        bool readOnly = false;
        bool wasSynchronised = false;
        QString target;
        bool skipUpload = false;
        QString dropboxCopy;
        int conflictChoice = 0;
        bool dropboxWarned = false;
    };
    bool askSaveReadOnlyElsewhere(const QString &path);
    // Save, Discard or Cancel for changes the user did not ask to save.
    QMessageBox::StandardButton askSaveChanges(const QString &path, bool readOnly);
    DocumentResult saveToFile(SaveRun &run);
    QString askSaveTarget(const QString &path);
    bool chooseSaveTarget(SaveRun &run);
    void askDropboxConflict(SaveRun &run);
    DocumentResult writeDocumentFile(SaveRun &run);
    void keyboardBackAfterSave(const QPointer<QWidget> &focusBefore);
    bool isExportTargetRefused(const QString &target) const;
    // The steps of the master-data export.
    bool masterDataExportMayStart(const QString &path);
    bool masterDataExportConfirmed(bool *exportedBefore);
    QString masterDataExportTarget();
    bool placeFollowUpDocument(const QString &target, bool markedNow);
    void takeBackExportMark(bool markedNow, bool wasSaved);
    void openFollowUpDocument(const QString &path, const QString &target);
    // The steps of the compaction.
    bool compactionConfirmed();
    bool compactionSaveConfirmed();
    bool startCompaction(std::optional<KVXMessage::Busy> &busy);
    static KVXMessage::BusyNotice compactionNotice(bool modified);
    bool saveBeforeCompaction();
    bool compactDocumentFile(KVXMessage::Busy &busy);
    void connectReportDates();
    void showProjectData(int tab);
    void showPhotos(KVXPhotoCategory category, int row);
    // false when the editor did not reach the report of that list row
    bool showEntryFromList(int row);
    // The one way out of the shown report's row: false when its store was
    // refused (the editor showed the refusal), and the caller goes no
    // further with what the file still holds.
    [[nodiscard]] bool leaveRow();
    // Says which names typed into a picker the last run's end kept without
    // their offer of a new entry.
    void nameWaitingNames();
    // The id of the report at a row of the report list; -1 when there is none.
    int entryIdOfListRow(int row);
    static void toggle(QWidget *widget);
    // The part of the screen a floating dock may take: below the menus and
    // tool bars of this window, whole on the screen.
    QRect floatingDockArea() const;
    // Before a floating dock is shown: one that still stands where it was
    // made (the screen's corner), over the menus or off the screen goes over
    // the right of the report editor.
    void placeFloatingDock(QDockWidget *dock);

    bool documentIsOpen() const;
    void runListAction(CWjTableLists::Kind kind, bool pdf);
    void printCurrentEntry(CWjPrintoutMode mode);
    void printEntryOfRow(int row, CWjPrintoutMode mode);
    void printEntrySet(bool pdf);
    bool currentEntryId(int &id, bool warn);
    QString projectName() const;
    QString entryPdfName(int entryId) const;
    bool findProjectDataReport(QString &path);
    void runListDialog(int entryId, CWjTableLists::Kind kind, bool pdf, const QString &projectName);
    bool documentIsNew() const;
    bool documentWantsFileSizeWarning();

    Ui::KVXMainWindowClass *m_ui;
    KVXDocument *m_document = nullptr;
    // Answers the document's questions and shows its notices over this window.
    KVXMessage::WindowUser m_documentUser { this };
    KVXWindowHooks m_shell;
    QStringList m_recentFileList;
    friend class KVXWindowDropboxUser;
    std::unique_ptr<KVXDropboxSync::User> m_dropboxUser;
    std::unique_ptr<KVXDropboxSync> m_dropboxSync;

    QDockWidget *m_dockWidgetEntryList = nullptr;
    QDockWidget *m_dockWidgetPrintPreview = nullptr;
    QDockWidget *m_dockWidgetEntryDate = nullptr;
    QDockWidget *m_dockWidgetSearch = nullptr;
    KVXEntryListWidget *m_entryListWidget = nullptr;
    KVXPrintPreviewWidget *m_printPreviewWidget = nullptr;
    KVXEntryDateWidget *m_entryDateWidget = nullptr;
    KVXSearchWidget *m_searchWidget = nullptr;
    QHash<int, KVXImageManagerWidget *> m_imageManagers; // by photo category
    KVXProjectDataWidget *m_projectDataWidget = nullptr;
    KVXMailDialog *m_mailDialog = nullptr;
    QLineEdit *m_gotoNumberEdit = nullptr;
    QTimer *m_statusTimer = nullptr;
};

#endif // KVXMAINWINDOW_H

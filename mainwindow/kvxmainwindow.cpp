/*
 * Builds the main window around one document: the constructor creates the docks and dialogs,
 * connects them and the editor to the document's signals, and only then calls newDocument. Actions
 * that move to, add, copy or delete a report go through leaveRow first and stop when it returns
 * false, so unsaved edits are settled before the editor changes rows. Opening or closing a
 * document refreshes the title and header, and a one-second timer keeps the clock and the title
 * current. Language, tips, fonts and update checks go to optional hooks in m_shell.
 */
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "core/wjfiledialogs.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxwaitingnames.h"
#include "editor/completereditor.h"
#include "editor/kvxbackupconfigdialog.h"
#include "editor/kvxentrydatewidget.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "exchange/kvxmaildialog.h"
#include "images/kvxfotoconfigdialog.h"
#include "images/kvximagemanagerwidget.h"
#include "images/kvxsketchsizedialog.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "mainwindow/kvxsearchwidget.h"
#include "mainwindow/kvxwindowplacement.h"
#include "platform/kvxhtmlhelp.h"
#include "printout/cwjprintoutsettings.h"
#include "printout/cwjprojectlogodialog.h"
#include "printout/kvxprinttextseditor.h"
#include "script/kvxprintpreviewwidget.h"
#include "script/kvxscriptenv.h"
#include "ui_kvxmainwindow.h"
#include "widgets/advancedcalendar.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxspellcheckertextedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QStyle>
#include <QTimer>

namespace {

// The page inside the help file for each help button of the editor.
QString helpTopic(int section)
{
    // The order follows the section numbers, which start at 1: section 3 reads topics[2],
    // "/Astand.htm". An added page also needs the upper bound below raised.
    static const char *const topics[]
        = { "/Tagesdaten.htm", "/Anwesende.htm", "/Astand.htm",        "/Aktionen.htm",
            "/Ausfhrung.htm",  "/Baustoffe.htm", "/Planlieferung.htm", "/Maschinen.htm" };
    // The null string matters: openHelp tests isNull and then opens the help file without naming a
    // page.
    if (section < 1 || section > 8)
        return QString();
    return QString::fromLatin1(topics[section - 1]);
}

// Compared with the stored language in the constructor, which then hides both spell-checking
// actions.
const int FinnishLanguage = 36;
// Shown as the version in the information dialog.
const char BuildDate[] = "2015-05-28";

} // namespace

// The order of the steps counts. Docks, editor links and dialogs exist before the document is
// connected to them, newDocument runs once every receiver is connected, and the suggestion lists
// are set up after both, because they are looked up among the window's children.
KVXMainWindow::KVXMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(new Ui::KVXMainWindowClass)
{
    m_recentFileList = QSettings().value(WjKey::RecentFileList).toStringList();
    loadSyncFileList();
    m_ui->setupUi(this);
    m_ui->actionViewSaveRevertButtons->setEnabled(false);
    m_ui->actionViewSaveRevertButtons->setVisible(false);
    // Shown by the document life cycle only while a document is synchronised.
    m_ui->menuSyncFiles->menuAction()->setVisible(false);

    const QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetClosable
        | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

    m_dockWidgetEntryList = new QDockWidget(tr("Bautagesberichte"), this);
    // QMainWindow's saveState and restoreState identify docks by object name, so changing one of
    // these names would lose the place saved for that dock.
    m_dockWidgetEntryList->setObjectName(QStringLiteral("dockWidgetEntryList"));
    m_dockWidgetEntryList->setFeatures(features);
    addDockWidget(Qt::RightDockWidgetArea, m_dockWidgetEntryList);
    m_entryListWidget = new KVXEntryListWidget(m_dockWidgetEntryList);
    m_dockWidgetEntryList->setWidget(m_entryListWidget);
    m_ui->menuView->addAction(m_dockWidgetEntryList->toggleViewAction());
    connect(m_entryListWidget, &KVXEntryListWidget::doEntryAllDisplay, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryAllDisplay);
    connect(m_entryListWidget, &KVXEntryListWidget::doEntryAllPrint, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryAllPrint);
    connect(m_entryListWidget, &KVXEntryListWidget::doEntryAllPdf, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryAllPdf);
    connect(m_entryListWidget, &KVXEntryListWidget::doEntryAllCopy, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryAllCopy);
    connect(m_entryListWidget, &KVXEntryListWidget::doEntryAllDelete, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryAllDelete);
    connect(m_entryListWidget, &KVXEntryListWidget::doEntryAllMail, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryAllMail);
    connect(m_entryListWidget, &KVXEntryListWidget::rowChangedToLockedEntry, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryDisableDelete);
    connect(m_entryListWidget, &KVXEntryListWidget::rowChangedToUnlockedEntry, this,
            &KVXMainWindow::slot_dockWidgetEntryList_doEntryEnableDelete);

    // The editor is made by setupUi, so this can't move above that call.
    KVXEntryWidget *editor = entryWidget();
    connect(editor, &KVXEntryWidget::currentRowChanged, m_entryListWidget,
            &KVXEntryListWidget::slot_entryWidget_currentRowChanged);
    // The list tells only of rows chosen in it; the report shown also changes
    // by an opened document, a new or inserted report, a sort or a lock.
    connect(editor, &KVXEntryWidget::editableChanged, m_ui->actionEntryDelete,
            &QAction::setEnabled);

    m_dockWidgetEntryDate = new QDockWidget(tr("Suche nach Datum"), this);
    m_dockWidgetEntryDate->setObjectName(QStringLiteral("dockWidgetEntryDate"));
    m_dockWidgetEntryDate->setFeatures(features);
    addDockWidget(Qt::RightDockWidgetArea, m_dockWidgetEntryDate);
    m_entryDateWidget = new KVXEntryDateWidget(m_dockWidgetEntryDate);
    m_dockWidgetEntryDate->setWidget(m_entryDateWidget);
    connect(m_entryDateWidget, &KVXEntryDateWidget::dateSelected, this,
            &KVXMainWindow::slot_dockWidgetEntryDate_dateSelected);
    connect(m_entryListWidget, &KVXEntryListWidget::dateSelected, m_entryDateWidget,
            &KVXEntryDateWidget::slot_dateSelected);

    // Each photo category gets its own manager, kept in a map by category. The document
    // connections below and showPhotos look the managers up there and expect one for each category
    // in the catalogue.
    for (KVXPhotoCategory category : KVXReportSections::photoCategories()) {
        auto *manager = new KVXImageManagerWidget(category, this);
        manager->setWindowTitle(KVXReportSections::photoTitle(category));
        m_imageManagers.insert(category, manager);
        connect(editor, &KVXEntryWidget::currentRowChanged, manager,
                &KVXImageManagerWidget::slot_entryWidget_currentRowChanged);
    }

    m_projectDataWidget = new KVXProjectDataWidget(this);
    connect(m_projectDataWidget, &KVXProjectDataWidget::si_printProjectdata, this,
            &KVXMainWindow::sl_ProjectdataPreview);
    connect(m_projectDataWidget, &KVXProjectDataWidget::si_printCompanyList, this,
            &KVXMainWindow::on_actionFilePrintCompanyList_triggered);

    m_dockWidgetPrintPreview = new QDockWidget(tr("Druck-Ansicht"), this);
    m_dockWidgetPrintPreview->setObjectName(QStringLiteral("dockWidgetPrintPreview"));
    m_dockWidgetPrintPreview->setFeatures(features);
    addDockWidget(Qt::LeftDockWidgetArea, m_dockWidgetPrintPreview);
    // The preview starts floating and hidden, with no position set. showPrintPreviewPages finds it
    // one through placeFloatingDock the first time pages are shown.
    m_dockWidgetPrintPreview->setFloating(true);
    m_dockWidgetPrintPreview->hide();
    m_printPreviewWidget = new KVXPrintPreviewWidget(m_dockWidgetPrintPreview);
    m_dockWidgetPrintPreview->setWidget(m_printPreviewWidget);

    m_dockWidgetSearch = new QDockWidget(tr("Volltextsuche"), this);
    m_dockWidgetSearch->setObjectName(QStringLiteral("dockWidgetSearch"));
    m_dockWidgetSearch->setFeatures(features);
    addDockWidget(Qt::LeftDockWidgetArea, m_dockWidgetSearch);
    m_dockWidgetSearch->setFloating(true);
    m_dockWidgetSearch->hide();
    m_searchWidget = new KVXSearchWidget(m_dockWidgetSearch);
    m_dockWidgetSearch->setWidget(m_searchWidget);
    connect(m_searchWidget, &KVXSearchWidget::entryClicked, this,
            &KVXMainWindow::slot_dockWidgetSearch_entryClicked);
    connect(m_searchWidget, &KVXSearchWidget::hint, this,
            [this](const QString &text) { statusBar()->showMessage(text, 10000); });
    // Finding a report by text or date and looking at a preview edit nothing.
    for (QDockWidget *dock :
         { m_dockWidgetEntryDate, m_dockWidgetPrintPreview, m_dockWidgetSearch })
        KVXDocumentModified::setKeysEditNothing(dock);
    connect(KVXDocumentModified::flag(), &KVXChangedFlag::changed, this,
            &KVXMainWindow::updateWindowTitle);

    // The tips and language dialogs belong to the program's shell, which
    // installs them through the shell hooks.
    m_mailDialog = new KVXMailDialog(this);

    m_gotoNumberEdit = new QLineEdit(this);
    m_gotoNumberEdit->setObjectName(QStringLiteral("gotoNumberEdit"));
    m_ui->mainToolBar->insertWidget(m_ui->actionEntryGotoNumber, m_gotoNumberEdit);
    // Wide enough for a five-digit number with the field's own font.
    m_gotoNumberEdit->setMaximumWidth(
        m_gotoNumberEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000"))
        + 4 * m_gotoNumberEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12);
    m_gotoNumberEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Return in the field triggers the toolbar action instead of going to the report directly, so
    // both ways pass the same checks in on_actionEntryGotoNumber_triggered.
    connect(m_gotoNumberEdit, &QLineEdit::returnPressed, m_ui->actionEntryGotoNumber,
            &QAction::trigger);

    m_document = new KVXDocument(this);
    // The document now holds a pointer to a member of this window, which the destructor has to
    // take back.
    m_document->setUser(&m_documentUser);
    // The window's own connection comes first, so it reacts to a document
    // change before every other receiver.
    connect(m_document, &KVXDocument::documentOpened, this, &KVXMainWindow::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, this, &KVXMainWindow::slotDocumentClosed);
    connect(m_document, &KVXDocument::checkForSubmit, this, &KVXMainWindow::slotCheckForSubmit);
    // Works for any receiver that has slots named slotDocumentOpened and slotDocumentClosed; the
    // compiler deduces the class from the pointer passed in. A class lacking one of the slots
    // fails to compile here.
    auto connectDocument = [this](auto *receiver) {
        using Receiver = std::remove_pointer_t<decltype(receiver)>;
        connect(m_document, &KVXDocument::documentOpened, receiver, &Receiver::slotDocumentOpened);
        connect(m_document, &KVXDocument::documentClosed, receiver, &Receiver::slotDocumentClosed);
    };
    // Qt calls directly connected slots in the order of connection, so this sequence is also the
    // one in which the parts react: the report list and the photo managers before the editor, the
    // mail dialog and the search after it.
    connectDocument(m_projectDataWidget);
    connectDocument(m_entryListWidget);
    for (KVXPhotoCategory category : KVXReportSections::photoCategories())
        connectDocument(imageManager(category));
    connectDocument(editor);
    connectDocument(m_mailDialog);
    connectDocument(m_searchWidget);

    // Has to follow the connections above, or the receivers would miss what the document signals
    // during this call.
    newDocument();
    updateRecentFileActions();
    updateSyncFileActions();

    m_statusTimer = new QTimer(this);
    connect(m_statusTimer, &QTimer::timeout, this, &KVXMainWindow::updateStatusBar);
    // One tick a second drives both the clock in the status bar and the check of the title's mark.
    m_statusTimer->start(1000);

    connectReportDates();

    // The text names what a click will do, not the current state: an active checker offers
    // switching off. A checker that isn't loaded counts as inactive.
    m_ui->actionStartSpellChecking->setText(g_spellChecker && g_spellChecker->isActive()
                                                ? tr("Rechtschreibprüfung aus")
                                                : tr("Rechtschreibprüfung ein"));
    if (KVXLanguage::storedLanguage(QSettings()) == FinnishLanguage) {
        m_ui->actionStartSpellChecking->setVisible(false);
        m_ui->actionStartSpellCheckerDialog->setVisible(false);
    }

    // Switching the spell checker on or off emits this signal, so the fields of the editor and of
    // the project data dialog redraw their marks without being touched.
    connect(this, &KVXMainWindow::rehighlightAllSpellCheckerWidgets, editor,
            &KVXEntryWidget::slot_rehighlight);
    connect(this, &KVXMainWindow::rehighlightAllSpellCheckerWidgets, m_projectDataWidget,
            &KVXProjectDataWidget::slot_rehighlight);

    // Searches the window's children for completers and table models, so it needs the widgets and
    // the document created above.
    updateCompleters();
    // Last, with no document open yet, so a download may replace any listed file.
    syncAllDropboxFiles();
}

KVXMainWindow::~KVXMainWindow()
{
    // The document outlives the window's members until Qt deletes it.
    m_document->setUser(nullptr);
    // This frees only the generated structure of pointers. The widgets it points to are children
    // of the window, and Qt deletes them with it.
    delete m_ui;
}

KVXEntryWidget *KVXMainWindow::entryWidget() const
{
    return m_ui->widgetEntry;
}

KVXImageManagerWidget *KVXMainWindow::imageManager(KVXPhotoCategory category) const
{
    // A category without a manager yields a null pointer.
    return m_imageManagers.value(category);
}

// --- title, header, clock ------------------------------------------------

void KVXMainWindow::updateGui()
{
    // With no document the three header fields are emptied, so that they don't keep showing the
    // names of the project just closed.
    if (!documentIsOpen()) {
        updateWindowTitle();
        m_ui->projectdataName->clear();
        m_ui->projectdataBuldingOwner->clear();
        m_ui->projectdataConstructionManagement->clear();
        return;
    }
    updateWindowTitle();

    KVXSqlTableModel *project = m_document->modelKvx();
    // The project's own data is the record with id 1. Without a project model every field reads as
    // empty text, so the header is cleared and not left stale.
    auto field = [project](const char *name) {
        return project ? project->dataById(1, QString::fromLatin1(name)).toString() : QString();
    };
    m_ui->projectdataBuldingOwner->setText(field("headline_center"));
    m_ui->projectdataConstructionManagement->setText(field("headline_right"));
    m_ui->projectdataName->setText(field("name"));
}

void KVXMainWindow::updateStatusBar()
{
    statusBar()->showMessage(
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    // Most writers only set a flag, so the title's mark follows the clock.
    updateWindowTitle();
}

// Called from the constructor and again on each opened document. Qt::UniqueConnection makes the
// repeats harmless: without it every open would add another connection and the slots would run
// several times for one signal.
void KVXMainWindow::connectReportDates()
{
    if (auto *model = qobject_cast<KVXAllEntryTableModel *>(m_document->modelEntryAll())) {
        // Connected before selectCurrentReportDate, so the calendar widget has received the new
        // set of dates by the time the current report's date is selected in it.
        connect(model, &KVXAllEntryTableModel::reportDatesChanged, m_entryDateWidget,
                &KVXEntryDateWidget::setAvailableDates, Qt::UniqueConnection);
        connect(model, &KVXAllEntryTableModel::reportDatesChanged, this,
                &KVXMainWindow::selectCurrentReportDate, Qt::UniqueConnection);
    }
}

void KVXMainWindow::selectCurrentReportDate()
{
    // A row of -1 means no report is shown, in which case the calendar keeps its selection.
    const int row = entryWidget() ? entryWidget()->currentRow() : -1;
    if (!documentIsOpen() || row < 0)
        return;
    const QDate date
        = m_document->modelEntryAll()->fieldData(row, QStringLiteral("inspection_date")).toDate();
    // An unchanged date is not passed on, so a re-read list with the same current report doesn't
    // make the calendar select again.
    if (date.isValid() && date != m_entryDateWidget->calendar()->selectedDate())
        m_entryDateWidget->slot_dateSelected(date);
}

void KVXMainWindow::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
    updateGui();
    if (auto *model = qobject_cast<KVXAllEntryTableModel *>(m_document->modelEntryAll())) {
        // Connecting comes before updateDates, so that a change of dates signalled by it already
        // finds its receivers.
        connectReportDates();
        model->updateDates();
    }
    // Once the open is over and the window shows the document.
    QMetaObject::invokeMethod(
        this, [this] { nameWaitingNames(); }, Qt::QueuedConnection);
}

void KVXMainWindow::nameWaitingNames()
{
    // The call was queued, so the document may have been closed in the meantime. Checking before
    // take() leaves the names waiting for a later open instead of fetching them with no document
    // to enter them in.
    if (!documentIsOpen())
        return;
    const QStringList names = KVXWaitingNames::take();
    if (names.isEmpty())
        return;
    KVXMessage::information(
        this, tr("Eingegebene Namen"),
        tr("Als das Programm beendet wurde, war für diese eingegebenen Namen noch kein "
           "Eintrag angelegt:\n\n%1\n\nBitte legen Sie sie bei Bedarf mit „Neu…“ an und "
           "wählen Sie sie in ihrer Zeile aus.")
            .arg(names.join(QLatin1Char('\n'))));
}

void KVXMainWindow::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    updateGui();
}

void KVXMainWindow::slotCheckForSubmit()
{
    // The list sorts whatever the answer: the edits a refused store kept
    // stay in the editor, the refusal said.
    (void)leaveRow();
}

bool KVXMainWindow::leaveRow()
{
    // The single gate before the editor leaves its report. True lets the caller go on; on false
    // the edits could not be settled, and a caller that would change the row has to stop.
    return entryWidget()->actionAskForSubmit();
}

// The compaction is not among them: it asks first whether to go on at all,
// and leaves the row (through leaveRow) only once the user agreed.
const QVector<const char *> &KVXMainWindow::rowLeavingActions()
{
    // Built once, on the first call. The entries are plain text, so the compiler doesn't notice
    // when an action is renamed: the name has to be changed here as well. A new action that leaves
    // the report shown belongs in this list too.
    static const QVector<const char *> actions = {
        // other reports
        "actionEntryNew",
        "actionEntryInsert",
        "actionEntryCopy",
        "actionEntryDelete",
        "actionEntryGotoFirst",
        "actionEntryGotoPrevious",
        "actionEntryGotoNext",
        "actionEntryGotoLast",
        "actionEntryGotoNumber",
        // the document
        "actionFileSave",
        "actionFileSaveAs",
        "actionFileNew",
        "actionFileOpen",
        // printouts
        "actionFilePrintEntries",
        "actionFilePDFEntries",
        "actionFilePrintCurEntry",
        "actionFilePDFCurEntry",
        "actionFilePreviewEntry",
        "actionFilePrintCompanyList",
        "actionCompanyListPDF",
        "actionFilePrintEmptyEntry",
        "actionMangelListe",
        "actionMangelListePDF",
        "actionObstructionList",
        "actionObstructionListPDF",
        "actionDelayList",
        "actionDelayListPDF",
        "actionDirectiveList",
        "actionDirectiveListPDF",
        "actionAuxiliaryServiceList",
        "actionAuxiliaryServiceListPDF",
        "actionMaterialList",
        "actionMaterialListPDF",
        "actionMeasureList",
        "actionMeasureListPDF",
        "actionDeliveryList",
        "actionDeliveryListPDF",
        "actionTimeRecording",
        "actionTimeRecordingPDF",
        "actionEquipment",
        "actionEquipmentPDF",
        "actionProjektdatenblatt",
        "actionProjektdatenblatt2PDF",
        "actionEigene_Berichte",
        "actionReport2PDF",
        // mail, the mobile device, the company-list files
        "actionEntrySendAsEmail",
        "actionEntryExportPocketPC",
        "actionEntryExportPocketPCCompany",
        "actionEntryImportPocketPC",
        "actionEntryExportTextCompany",
        "actionEntryImportTextCompany",
        // the photo album, the master data in a new document
        "actionViewPhotoAlbum",
        "actionUploadPhotoAlbum",
        "actionExportMasterData",
    };
    return actions;
}

void KVXMainWindow::showPrintPreviewPages(const QStringList &pageFiles)
{
    // Only a hidden preview is placed, and that before it is shown, so it doesn't appear in one
    // spot and jump to another. One already open stays where the user put it.
    if (m_dockWidgetPrintPreview->isHidden())
        placeFloatingDock(m_dockWidgetPrintPreview);
    m_dockWidgetPrintPreview->show();
    m_printPreviewWidget->setPageFiles(pageFiles);
}

void KVXMainWindow::slot_scriptEnv_scriptErrorOccured(const QString &file, int line,
                                                      const QString &message)
{
    KVXScriptEnv::showScriptError(this, file, line, message);
}

// --- suggestion fields -----------------------------------------------------

void KVXMainWindow::updateCompleters()
{
    // First pass: the completers that belong to fields of the window. Each loads its list, and one
    // with no stored table yet is saved so that an id exists for updateStoredTableId to pick up.
    for (KVXCompleter *completer : findChildren<KVXCompleter *>()) {
        completer->load();
        if (!completer->hasStoredTable())
            completer->save(false);
        completer->updateStoredTableId();
    }
    const QList<KVXSqlTableModel *> models = findChildren<KVXSqlTableModel *>();
    for (KVXSqlTableModel *model : models) {
        // Second pass: the suggested columns of the report tables, taken from the section
        // catalogue. Models whose kind belongs to no report section, a negative index, have no
        // suggestions to register.
        const int section = KVXReportSections::indexOfKind(model->kind());
        if (section < 0)
            continue;
        const KVXReportSections::Section &fields = KVXReportSections::at(section);
        for (const char *column : fields.suggested)
            registerCompleterField(fields.suggestionPage, model, QLatin1String(column));
    }
}

// Makes sure that a stored suggestion list exists for one column of a table, even when no field
// with a completer has been created for it. An existing table and column are loaded and not saved
// again; only their table id is updated.
void KVXMainWindow::registerCompleterField(int regIdx, KVXSqlTableModel *model,
                                           const QString &column)
{
    if (!model)
        return;
    const int columnId = model->fieldIndex(column);
    const QString fieldTitle = model->headerData(columnId, Qt::Horizontal).toString();
    const int tableId = model->kind();
    // A temporary without a parent: it lives only for this call and is not among the completers
    // that findChildren returns elsewhere.
    KVXCompleter completer(regIdx, model->objectName(), tableId, fieldTitle, columnId, nullptr);
    completer.load();
    if (!completer.hasStoredTable() || !completer.hasStoredColumn())
        completer.save(false);
    completer.updateStoredTableId();
}

// --- help ------------------------------------------------------------------

void KVXMainWindow::openHelp(const QString &topic)
{
    // Only German and Spanish have a help file of their own. The locale name is cut at the
    // underscore, so de_AT gives "de" and opens ../Help/de.chm; a French locale falls back to
    // ../Help/en.chm. The path is relative to the program's folder, not to the working directory.
    const QLocale locale;
    const bool ownFile
        = locale.language() == QLocale::German || locale.language() == QLocale::Spanish;
    const QString file
        = ownFile ? QStringLiteral("../Help/%1.chm") : QStringLiteral("../Help/en.chm");
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QString path = QDir::toNativeSeparators(QDir::cleanPath(programFolder.absoluteFilePath(file)));
    if (ownFile)
        path = path.arg(locale.name().section(QLatin1Char('_'), 0, 0));
    // Without a word a missing help file looks like a dead menu entry.
    if (!QFileInfo(path).isFile()) {
        KVXMessage::information(
            this, tr("Hilfe"),
            tr("Die Hilfedatei %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The page is appended after the check above, because the file name with "::" and a page is no
    // longer a path that QFileInfo could find. Section 1 gives a path ending in ::/Tagesdaten.htm.
    if (!topic.isNull())
        path += QStringLiteral("::") + topic;
    KVXHtmlHelp::htmlHelp(this, path, KVXHtmlHelp::DisplayTopic, 0);
}

void KVXMainWindow::on_widgetEntry_doOpenHelp(int section)
{
    openHelp(helpTopic(section));
}

void KVXMainWindow::on_actionHelpShowHelp_triggered()
{
    openHelp(QString());
}

void KVXMainWindow::on_actionHelpInfoDialog_triggered()
{
    KVXMessage::Request about;
    about.icon = QMessageBox::Information;
    about.title = tr("Werkjournal");
    about.text = tr("Werkjournal\nVersion %1\n\nTarnholm - Software").arg(QLatin1String(BuildDate));
    KVXMessage::show(this, about);
}

// --- file, view and settings actions -----------------------------------------

void KVXMainWindow::on_actionFileExit_triggered()
{
    close();
}

void KVXMainWindow::on_actionSettingsLanguage_triggered()
{
    // The hooks in m_shell are optional, and calling an empty one would fail, so each is tested
    // first. Without a hook the menu entry does nothing.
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
    // With no hook installed the answer is false, so callers treat the program as offline.
    return m_shell.hasNetworkConnection && m_shell.hasNetworkConnection();
}

void KVXMainWindow::on_actionUpdateTest_triggered()
{
    if (m_shell.checkForUpdates)
        m_shell.checkForUpdates();
}

void KVXMainWindow::toggle(QWidget *widget)
{
    // isHidden tells whether the widget itself was hidden, while isVisible would also be false
    // when only its parent is not shown. The toggle therefore works on the widget's own state.
    widget->setVisible(widget->isHidden());
}

QRect KVXMainWindow::floatingDockArea() const
{
    // The result is the part of the screen where a floating dock may lie without covering the
    // menus and toolbars.
    QRect area = KVXWindowPlacement::availableArea(this);
    // Where the window is not shown, there are no menus to keep free.
    if (!isVisible())
        return area;
    const QWidget *below = centralWidget() ? centralWidget() : this;
    // The height in screen coordinates at which the central widget starts. On a screen from 0 to
    // 1079, a top of 200 leaves 879 pixels and docks start at 200; a top of 900 leaves only 179,
    // fewer than the 300 required, so the area keeps its full height.
    const int top = below->mapToGlobal(QPoint(0, 0)).y();
    // A window far down the screen leaves its docks the whole height.
    if (top > area.top() && area.bottom() - top >= 300)
        area.setTop(top);
    return area;
}

// Moves a floating dock over the editor when it has never been placed or when it doesn't lie fully
// inside the allowed area. A docked one is left alone, since the window's layout decides its
// position.
void KVXMainWindow::placeFloatingDock(QDockWidget *dock)
{
    if (!dock || !dock->isFloating())
        return;
    const QRect screen = KVXWindowPlacement::availableArea(this);
    const QRect area = floatingDockArea();
    const QRect frame = dock->frameGeometry();
    // A dock still at 0,0 or at the screen's upper left corner on its first showing has had no
    // position set or restored. The property limits this test to the first time, so a dock the
    // user later moves into that corner isn't taken for a new one.
    const bool asMade = !dock->property("kvxShownOnce").toBool()
        && (frame.topLeft() == QPoint(0, 0) || frame.topLeft() == screen.topLeft());
    dock->setProperty("kvxShownOnce", true);
    // A dock with a position of its own stays there as long as its whole frame fits. If it sticks
    // out, for instance after a change of screen, it is placed anew.
    if (!asMade && area.contains(frame))
        return;
    const QWidget *editor = centralWidget() ? centralWidget() : this;
    // The editor's rectangle is converted to screen coordinates because a floating dock is
    // positioned on the screen, not inside the window.
    const QRect over(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    KVXWindowPlacement::placeOver(dock, over, area);
}

void KVXMainWindow::on_actionEntrySearchByDate_triggered()
{
    toggle(m_dockWidgetEntryDate);
}

void KVXMainWindow::on_actionSettingsSearch_triggered()
{
    // The same action closes an open search; everything below runs only when it is being opened.
    if (!m_dockWidgetSearch->isHidden()) {
        m_dockWidgetSearch->hide();
        return;
    }
    placeFloatingDock(m_dockWidgetSearch);
    m_dockWidgetSearch->show();
    // The search is opened to type what to find: the first word goes into
    // its field, not into the report behind it. A floating dock is a window
    // of its own, which the window system does not always hand the keyboard.
    m_searchWidget->focusSearchText();
    if (m_dockWidgetSearch->isFloating()) {
        m_dockWidgetSearch->raise();
        m_dockWidgetSearch->activateWindow();
    }
}

void KVXMainWindow::on_actionViewEntryList_triggered()
{
    if (m_dockWidgetEntryList)
        toggle(m_dockWidgetEntryList);
}

void KVXMainWindow::on_actionViewToolbar_triggered()
{
    toggle(m_ui->mainToolBar);
}

void KVXMainWindow::on_actionViewStatusbar_triggered()
{
    toggle(statusBar());
}

void KVXMainWindow::on_actionViewSaveRevertButtons_triggered()
{
    // Never reached: the constructor disables and hides this action, since
    // the editor stores on its own and shows no save or revert buttons.
}

void KVXMainWindow::showProjectData(int tab)
{
    // The tab is chosen before exec, which blocks until the dialog is closed. Name and headlines
    // may have changed by then, so the window's header is read again. The three callers pass 0, 1
    // and 2 for project data, company list and company format.
    m_projectDataWidget->setCurrentTab(tab);
    m_projectDataWidget->exec();
    updateGui();
}

void KVXMainWindow::on_actionSettingsProjectData_triggered()
{
    showProjectData(0);
}

void KVXMainWindow::on_actionSettingsCompanyList_triggered()
{
    showProjectData(1);
}

void KVXMainWindow::on_actionFormatCompany_triggered()
{
    showProjectData(2);
}

void KVXMainWindow::on_actionSettingsProjectLogo_triggered()
{
    CWjProjectLogoDialog dialog(m_document, this);
    // The photo size dialog opens on top of this one and is its child. With the dialog as the
    // connection's context, the lambda can't run after the dialog it refers to is gone.
    connect(&dialog, &CWjProjectLogoDialog::photoSizeRequested, &dialog, [&dialog] {
        KVXFotoConfigDialog photoSize(&dialog);
        photoSize.exec();
    });
    dialog.exec();
}

void KVXMainWindow::on_actionFotos_verkleinern_triggered()
{
    KVXFotoConfigDialog dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionSettingsSketchSize_triggered()
{
    KVXSketchSizeDialog dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionNumberOfBackups_triggered()
{
    KVXBackupConfigDialog dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionPrintoutSettings_triggered()
{
    CWjPrintoutSettings dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionDrucktexte_triggered()
{
    KVXPrintTextsEditor dialog(this);
    dialog.exec();
}

void KVXMainWindow::on_actionVorschlagtexte_triggered()
{
    // The editor reads the stored lists when it is built: texts typed since
    // the last store would be missing from it and overwritten by its OK.
    for (KVXCompleter *completer : findChildren<KVXCompleter *>())
        completer->save(true);
    CompleterEditor editor(this);
    if (editor.exec() == QDialog::Accepted) {
        // Only an accepted editor reaches the fields. After a cancel they keep the suggestions
        // they had, which were stored above.
        for (KVXCompleterLineEdit *field : findChildren<KVXCompleterLineEdit *>())
            field->initCompleter();
        // initCompleter may have replaced completers: ask for the list anew.
        for (KVXCompleter *completer : findChildren<KVXCompleter *>())
            completer->reload();
    }
}

void KVXMainWindow::on_actionExportImportSettings_triggered()
{
    KVXExchangeSettingsDialog dialog(this);
    // Saving or loading the program's settings leaves the open document as
    // it was: keys that chose and confirmed in the dialog edited nothing.
    KVXDocumentModified::setKeysEditNothing(&dialog);
    dialog.exec();
}

void KVXMainWindow::on_actionCompleter_triggered()
{
    // Left empty on purpose: the form puts this action in no menu and no
    // toolbar, so no user can choose it. Suggestions are switched per list in
    // the suggestion-text editor ("Vorschlagtexte"); an effect here would
    // change a setting behind that editor's back.
}

void KVXMainWindow::on_actionStartSpellChecking_triggered()
{
    // A missing checker can't be switched on, so the user is told, the label goes back to "ein"
    // and the stored setting stays untouched.
    if (!g_spellChecker) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Das Modul Rechtschreibprüfung ist nicht geladen!"));
        m_ui->actionStartSpellChecking->setText(tr("Rechtschreibprüfung ein"));
        return;
    }
    // Checker, label and stored setting change together, and the signal comes last, so the fields
    // are redrawn when the checker is already in its new state.
    const bool switchOn = !g_spellChecker->isActive();
    g_spellChecker->setActive(switchOn);
    m_ui->actionStartSpellChecking->setText(switchOn ? tr("Rechtschreibprüfung aus")
                                                     : tr("Rechtschreibprüfung ein"));
    QSettings().setValue(WjKey::SpellCheckerActive, switchOn);
    emit rehighlightAllSpellCheckerWidgets();
}

void KVXMainWindow::on_actionStartSpellCheckerDialog_triggered()
{
    // Only the field with the focus runs its dialog.
    QWidget *field = QApplication::focusWidget();
    // The two kinds of checked text field are tried one after the other. If the focus is on
    // something else or nowhere, neither cast succeeds and the message below says so.
    if (auto *plain = qobject_cast<KVXSpellCheckerTextEdit *>(field)) {
        plain->slot_checkSpelling();
        return;
    }
    if (auto *suggesting = qobject_cast<KVXSpellCheckerCompleterTextEdit *>(field)) {
        suggesting->slot_checkSpelling();
        return;
    }
    KVXMessage::information(this, tr("Rechtschreibprüfung"),
                            tr("keine Rechtschreibprüfung für das aktive Eingabefeld möglich!"));
}

// --- reports -----------------------------------------------------------------

void KVXMainWindow::on_actionEntryNew_triggered()
{
    // The report actions share this pattern: nothing happens without a document, and leaveRow
    // settles the edits of the report shown before the editor is told to move. Calling the editor
    // first would let it change rows with edits still open.
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionNew();
}

void KVXMainWindow::on_actionEntryInsert_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionInsert();
}

void KVXMainWindow::on_actionEntryCopy_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionCopy();
}

void KVXMainWindow::on_actionEntryDelete_triggered()
{
    if (!documentIsOpen())
        return;
    // Deleting goes through leaveRow as well: if the edits can't be settled, the report is not
    // deleted.
    if (!leaveRow())
        return;
    entryWidget()->actionDelete();
}

void KVXMainWindow::on_actionEntryGotoFirst_triggered()
{
    // The first report is the one with no previous, so the same test serves this action and the
    // step back. It comes before leaveRow, so a click that can lead nowhere doesn't ask to store
    // anything.
    if (!documentIsOpen() || !entryWidget()->hasPrevious())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionToFirst();
}

void KVXMainWindow::on_actionEntryGotoPrevious_triggered()
{
    if (!documentIsOpen() || !entryWidget()->hasPrevious())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionToPrevious();
}

void KVXMainWindow::on_actionEntryGotoNext_triggered()
{
    if (!documentIsOpen() || !entryWidget()->hasNext())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionToNext();
}

void KVXMainWindow::on_actionEntryGotoLast_triggered()
{
    // Mirrors the way to the first report: without a next one the editor is already at the last.
    if (!documentIsOpen() || !entryWidget()->hasNext())
        return;
    if (!leaveRow())
        return;
    entryWidget()->actionToLast();
}

void KVXMainWindow::on_actionEntryGotoNumber_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    // Text that is no number, an empty field included, becomes 0.
    const int value = m_gotoNumberEdit->text().toInt();
    // Report numbers are looked up as text with at least three digits: 7 becomes "007" and 42
    // becomes "042", while 1234 stays as it is.
    const QString number = QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
    if (!entryWidget()->actionGotoNumber(number))
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Der Baubericht %1 konnte nicht aufgerufen werden!").arg(number));
}

void KVXMainWindow::on_actionEntryAlterNumber_triggered()
{
    if (!documentIsOpen())
        return;
    entryWidget()->actionAlterNumber();
    updateGui();
}

void KVXMainWindow::on_widgetEntry_currentRowChanged(int row)
{
    // A negative row means no report is shown, and the number field is emptied.
    m_gotoNumberEdit->setText(row < 0 ? QString() : m_document->entryNumberText(row));
}

void KVXMainWindow::showPhotos(KVXPhotoCategory category, int row)
{
    // The category has to be one for which the constructor made a manager;
    // on_widgetEntry_displayPhotos checks that before it calls this method.
    KVXImageManagerWidget *manager = imageManager(category);
    // Without a row the dialog shows its drag-and-drop hint by itself.
    if (row != -1)
        manager->setSelectedRow(row);
    manager->exec();
}

void KVXMainWindow::on_widgetEntry_displayPhotos(int category, int row)
{
    // The catalogue knows the categories; anything else has no manager.
    if (KVXReportSections::indexOfPhotoCategory(category) < 0) {
        qCritical("KVXMainWindow: no photos of category %d", category);
        return;
    }
    showPhotos(static_cast<KVXPhotoCategory>(category), row);
}

int KVXMainWindow::entryIdOfListRow(int row)
{
    // Turns a row of the report list into the report's id, which stays the same when the list is
    // sorted. The result is -1 for a missing model, a negative row or a row without an id.
    KVXAllEntryTableModel *reports = m_document ? m_document->modelEntryAll() : nullptr;
    if (!reports || row < 0)
        return -1;
    const QVariant id = reports->fieldData(row, QStringLiteral("id"), Qt::EditRole);
    return id.isValid() && !id.isNull() ? id.toInt() : -1;
}

// Shows the report the user chose in the list and returns true only if the editor really shows it.
// Copying and deleting from the list depend on this, as they act on the report in the editor and
// not on a row number.
bool KVXMainWindow::showEntryFromList(int row)
{
    // The row is the list's as the user chose from it; storing the current
    // report re-reads the list and may re-sort it, so the chosen report is
    // held by its id across the store.
    const int id = entryIdOfListRow(row);
    if (id < 0)
        return false;
    if (!leaveRow())
        return false;
    // The row is looked up again after the store. If the chosen report was in row 4 and sorting
    // moved it to row 2, the editor has to go to 2; row 4 may now hold a different report.
    const int now = m_document->modelEntryAll()->rowById(id);
    entryWidget()->actionGoto(now, -1);
    // The editor may have stayed where it was (edits that could not be
    // stored): nothing may then act on the report it still shows.
    if (entryWidget()->currentEntryId() != id)
        return false;
    // Sent only after the check above and with the new row, so receivers select the report that is
    // shown.
    WjEventsController::instance()->post(SelectEntryRow, now);
    return true;
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryAllDisplay(int row)
{
    showEntryFromList(row);
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryAllCopy(int row)
{
    // A report that could not be shown is not copied, or the one still in the editor would be
    // copied in its place.
    if (showEntryFromList(row))
        entryWidget()->actionCopy();
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryAllDelete(int row)
{
    // The check matters most here: without it a refused change of report would delete the report
    // still shown.
    if (showEntryFromList(row))
        entryWidget()->actionDelete();
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryAllMail(int row)
{
    // The id is taken before leaveRow because storing may re-sort the list, after which the row
    // could point to another report. The editor stays on its report; only the dialog gets the
    // chosen one.
    const int id = entryIdOfListRow(row);
    if (!leaveRow())
        return;
    runMailDialog(id);
}

void KVXMainWindow::runMailDialog(int entryId)
{
    // Set before exec, which doesn't return until the dialog is closed.
    m_mailDialog->setEntryId(entryId);
    m_mailDialog->exec();
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryDisableDelete()
{
    // This slot, its counterpart below and the editor's editableChanged signal all set the state
    // of the same action; the latest call decides.
    m_ui->actionEntryDelete->setEnabled(false);
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryEnableDelete()
{
    m_ui->actionEntryDelete->setEnabled(true);
}

void KVXMainWindow::slot_dockWidgetEntryDate_dateSelected(const QDate &date, bool &found)
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    // The answer goes back to the sender through the reference, which requires a direct
    // connection. On the early returns above, found keeps the value the sender gave it.
    found = entryWidget()->actionGotoDate(date);
}

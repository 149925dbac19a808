// Every action of the main window does something the user can see: a dialog
// or window opens, a message or notice shows, the document, the shown report,
// the view or a setting changes, or a file is written. Each action runs on a
// fresh window over a document with two reports, the first one finished,
// under the message, file-dialog and print-dialog seams; a table names the
// effect each action must have, and an action the table does not know fails.
#include "app/kvxshell.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxopener.h"
#include "tests/common/testmain.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <QUrl>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Gives the settings file as raw bytes, so two calls around an action show whether a stored
// setting changed. A file that cannot be opened gives an empty array, so a file absent both times
// compares as unchanged.
QByteArray settingsBytes()
{
    QSettings settings;
    // QSettings keeps writes in memory for a while; without the sync a setting just changed might
    // not be in the file read below.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A save writes a new file and renames it over the old one, with the same
// bytes when nothing changed: the file's identity and its time in
// nanoseconds tell (on a RAM disk a save can end within the millisecond).
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    struct stat info
    {
    };
    // A missing file gives an empty array, so its first appearance counts as a change too.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    // The stamp goes before the content: inode 12 written at 5 s and 7 ns gives "12:5.7:" and then
    // the bytes. A save that writes identical content still differs through the inode or the time.
    const QByteArray stamp = QByteArray::number(qulonglong(info.st_ino)) + ':'
        + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ':';
    return file.open(QIODevice::ReadOnly) ? stamp + file.readAll() : QByteArray();
}

// What the user can reach: an action placed in a visible menu or the toolbar.
bool reachable(const QAction *action)
{
    if (!action->isVisible())
        return false;
    // These are the widgets the action was added to; an action added to no toolbar or menu falls
    // through to false.
    for (QWidget *widget : action->associatedWidgets()) {
        if (qobject_cast<QToolBar *>(widget))
            return true;
        if (auto *menu = qobject_cast<QMenu *>(widget)) {
            // The menu's own action is asked, since a QMenu itself is visible just while it is
            // popped up. Only the menu holding the action is checked, not the menus above it.
            if (menu->menuAction()->isVisible())
                return true;
        }
    }
    return false;
}

// The expected effect of each action. "unreachable": placed nowhere and
// without a task; "disabled": greyed out in this state.
const QMap<QString, QString> &expectedEffects()
{
    // A value lists the accepted kinds of event, separated by '|', and one of them is enough.
    // "dialog" accepts a dialog of any class, while "dialog:KVXMailDialog" asks for that class.
    // The kinds must be spelled as the recorders, the closer timer and stateEvents write them;
    // "unreachable" and "disabled" are handled before the action is triggered.
    static const QMap<QString, QString> effects {
        // File
        { "actionFileNew", "document" },
        { "actionFileOpen", "file-dialog" },
        { "actionFileSave", "file" },
        { "actionFileSaveAs", "file-dialog" },
        { "actionCompactDB", "message" },
        { "actionExportMasterData", "file-dialog|message" },
        { "actionFileExit", "closed" },
        { "actionFileRecentPlaceholder", "unreachable" },
        { "actionSyncFilePlaceholder", "unreachable" },
        { "actionStartDropboxSync", "message" },
        { "actionStopDropboxSync", "disabled" },
        { "actionSyncNewDropboxFile", "message" },
        { "actionShowDropboxSyncFiles", "message" },
        { "actionDropboxSyncShortHelpMobile", "dialog:KVXSyncShortHelpDialog" },
        { "actionDropboxSyncShortHelpNotebook", "dialog:KVXSyncShortHelpDialog" },
        // Printouts and files
        { "actionFilePreviewEntry", "visible:dockWidgetPrintPreview|window|dialog" },
        { "actionFilePrintCurEntry", "print-dialog|opened" },
        { "actionFilePDFCurEntry", "file-dialog" },
        { "actionFilePrintEntries", "dialog" },
        { "actionFilePDFEntries", "dialog" },
        { "actionFilePrintEmptyEntry", "print-dialog" },
        { "actionProjektdatenblatt", "window|dialog|message" },
        { "actionProjektdatenblatt2PDF", "file-dialog|message" },
        { "actionFilePrintCompanyList", "print-dialog|dialog" },
        { "actionCompanyListPDF", "file-dialog|dialog" },
        { "actionEigene_Berichte", "file-dialog" },
        { "actionReport2PDF", "file-dialog" },
        { "actionBerichte_bearbeiten", "window" },
        { "actionEntryExportTextCompany", "dialog:KVXExportoptionsDialog" },
        { "actionEntryImportTextCompany", "dialog:KVXExportoptionsDialog" },
        { "actionEntrySendAsEmail", "dialog:KVXMailDialog" },
        { "actionViewPhotoAlbum", "dialog:KVXPhotoAlbumDialog" },
        { "actionUploadPhotoAlbum", "dialog:KVXPhotoAlbumUploadDialog|message|dialog" },
        // Lists
        { "actionTimeRecording", "list-dialog" },
        { "actionTimeRecordingPDF", "list-dialog" },
        { "actionEquipment", "list-dialog" },
        { "actionEquipmentPDF", "list-dialog" },
        { "actionMangelListe", "list-dialog" },
        { "actionMangelListePDF", "list-dialog" },
        { "actionObstructionList", "list-dialog" },
        { "actionObstructionListPDF", "list-dialog" },
        { "actionDelayList", "list-dialog" },
        { "actionDelayListPDF", "list-dialog" },
        { "actionDirectiveList", "list-dialog" },
        { "actionDirectiveListPDF", "list-dialog" },
        { "actionAuxiliaryServiceList", "list-dialog" },
        { "actionAuxiliaryServiceListPDF", "list-dialog" },
        { "actionMaterialList", "list-dialog" },
        { "actionMaterialListPDF", "list-dialog" },
        { "actionMeasureList", "list-dialog" },
        { "actionMeasureListPDF", "list-dialog" },
        { "actionDeliveryList", "list-dialog" },
        { "actionDeliveryListPDF", "list-dialog" },
        // Reports
        { "actionEntryNew", "reports" },
        { "actionEntryInsert", "dialog" },
        { "actionEntryCopy", "reports" },
        { "actionEntryDelete", "message" },
        { "actionEntryAlterNumber", "dialog" },
        { "actionEntrySearchByDate", "visible:dockWidgetEntryDate" },
        { "actionSettingsSearch", "visible:dockWidgetSearch" },
        { "actionEntryGotoFirst", "row" },
        { "actionEntryGotoPrevious", "row" },
        { "actionEntryGotoNext", "row" },
        { "actionEntryGotoLast", "row" },
        { "actionEntryGotoNumber", "row" },
        { "actionEntryExportPocketPC", "unreachable" },
        { "actionEntryImportPocketPC", "unreachable" },
        { "actionEntryExportPocketPCCompany", "unreachable" },
        { "actionEntryExportPocketPCEntry", "unreachable" },
        { "actionEntryExportPocketPCCompanyList", "unreachable" },
        { "actionEntryImportPocketPCEntry", "unreachable" },
        { "actionFilePrintSettings", "unreachable" },
        // View
        { "actionViewEntryList", "visible:dockWidgetEntryList" },
        { "actionViewToolbar", "visible:mainToolBar" },
        { "actionViewStatusbar", "visible:statusBar" },
        { "actionViewSaveRevertButtons", "unreachable" },
        // Settings
        { "actionSettingsProjectData", "dialog:KVXProjectDataWidget" },
        { "actionSettingsCompanyList", "dialog:KVXProjectDataWidget" },
        { "actionFormatCompany", "dialog:KVXProjectDataWidget" },
        { "actionSettingsProjectLogo", "dialog:CWjProjectLogoDialog" },
        { "actionFotos_verkleinern", "dialog:KVXFotoConfigDialog" },
        { "actionSettingsSketchSize", "dialog:KVXSketchSizeDialog" },
        { "actionSettingsLanguage", "dialog:KVXLanguageWidget" },
        { "actionPrintoutSettings", "dialog:CWjPrintoutSettings" },
        { "actionSchriftarten", "dialog:CWjConfigDialog" },
        { "actionDrucktexte", "dialog:KVXPrintTextsEditor" },
        { "actionVorschlagtexte", "dialog:CompleterEditor" },
        { "actionNumberOfBackups", "dialog:KVXBackupConfigDialog" },
        { "actionFileSizeWarning", "dialog:KVXFileSizeConfigDialog" },
        { "actionStartSpellChecking", "setting|message" },
        { "actionStartSpellCheckerDialog", "message" },
        { "actionExportImportSettings", "dialog:KVXExchangeSettingsDialog" },
        { "actionCompleter", "unreachable" },
        { "actionProjektdatenblatt_2", "unreachable" },
        { "actionImportSettings", "unreachable" },
        { "actionSynchronisierte_Dateien", "unreachable" },
        // Help
        { "actionHelpHints", "dialog:KVXTipsWidget" },
        { "actionHelpShowHelp", "message|opened" },
        { "actionUpdateTest", "message" },
        { "actionHelpInfoDialog", "message" },
    };
    return effects;
}

// The panels whose showing or hiding is an action's effect.
const QStringList &watchedPanels()
{
    static const QStringList panels
        = { "dockWidgetPrintPreview", "dockWidgetEntryDate", "dockWidgetSearch",
            "dockWidgetEntryList",    "mainToolBar",         "statusBar" };
    return panels;
}

// Answers for one name from watchedPanels. isVisible is also false for a panel inside a hidden
// window, so once the window is closed its docked panels count as hidden.
bool panelVisible(KVXMainWindow *window, const QString &objectName)
{
    // The status bar is fetched through its accessor, so it need not carry this object name.
    if (objectName == QLatin1String("statusBar"))
        return window->statusBar()->isVisible();
    if (QWidget *widget = window->findChild<QWidget *>(objectName))
        return widget->isVisible();
    // A name that finds no widget counts as hidden, so a misspelt panel name shows up as an effect
    // that never comes.
    return false;
}

// A snapshot of the watched panels by name. Two snapshots compare with ==, which is how a row
// finds out whether the window still has its fresh layout.
QMap<QString, bool> panelLayout(KVXMainWindow *window)
{
    QMap<QString, bool> layout;
    for (const QString &objectName : watchedPanels())
        layout[objectName] = panelVisible(window, objectName);
    return layout;
}

// The actions a window holds, by name.
QStringList actionNamesOf(const KVXMainWindow &window)
{
    QStringList names;
    for (QAction *action : window.findChildren<QAction *>()) {
        // Leaves out separators and other actions without such a name; the table could not refer
        // to them.
        if (action->objectName().startsWith(QLatin1String("action")))
            names << action->objectName();
    }
    // Each name becomes the tag of one data row, so it may occur once; sorting keeps the order of
    // the rows the same from run to run.
    names.removeDuplicates();
    names.sort();
    return names;
}

} // namespace

// The fixture document is built once, then each action gets a data row with its own copy of it.
// Recorders and the closer timer collect events in m_events while the action runs, a comparison of
// the state before and after adds the rest, and the row passes when one event fits the table. The
// window is reused between rows as long as its layout is untouched.
class TstEveryAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyActionHasAnEffectListed();
    void actionDoesSomething_data();
    void actionDoesSomething();

private:
    // Seams that note what each action reaches.
    void installRecorders();
    // The window the rows share, made for the first row; a row that leaves
    // it closed or with other panels shown drops it, so every row starts from
    // the layout a new window has.
    KVXMainWindow *sharedWindow();
    // Closes the document and deletes the shared window; does nothing when there is none.
    void dropWindow();

    QTemporaryDir m_dir;
    // Filled in initTestCase, which QtTest runs before it asks for the data rows built from this
    // list.
    QStringList m_actionNames;
    KVXMainWindow *m_window = nullptr;
    // The panels as they were when the current shared window was first shown; each row is compared
    // with it at its end.
    QMap<QString, bool> m_freshLayout;
    QString m_fixture;
    // What the current row has seen so far, as "kind" or "kind:detail"; init empties it before the
    // next row.
    QStringList m_events;
    // The list-dialog hook that was in place before installRecorders; cleanup puts it back.
    decltype(KVXHooks::runListDialog) m_previousRunner;
};

void TstEveryAction::initTestCase()
{
    // Starts from empty settings, so earlier runs cannot decide what an action does. The language
    // is set after this, as clearing would remove it again.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    KVXServices::install();
    kvxHooks().compactionPause = [] { return 0; };

    // Two reports, the first finished, saved under a name.
    m_fixture = m_dir.filePath(QStringLiteral("zwei.wj2"));
    // While the fixture is built, questions are answered with Yes. The responder is removed again
    // below, before the rows install their declining one.
    KVXMessage::setResponder([](const KVXMessage::Request &) { return QMessageBox::Yes; });
    KVXFileDialog::Recorder files;
    // The path handed to the file dialog seam when the save below asks for a name.
    files.queueAnswer(m_fixture);
    {
        // The inner block destroys this window before the fixture is copied, so no row starts
        // while it still has the document.
        KVXMainWindow window;
        m_actionNames = actionNamesOf(window);
        KVXEntryWidget *editor = window.entryWidget();
        // The finish button acts on the current report, so this makes sure it is the first. The
        // order matters: finish first, then add the second, which stays open for the actions that
        // need an editable report.
        QCOMPARE(editor->currentRow(), 0);
        auto *finish = editor->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"));
        QVERIFY(finish);
        finish->click();
        editor->actionNew();
        QCOMPARE(window.document()->modelEntryAll()->rowCount(), 2);
        QCOMPARE(window.saveDocument(true, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY(window.closeDocument(false));
    }
    KVXMessage::setResponder({});
    QVERIFY(QFileInfo::exists(m_fixture));
}

void TstEveryAction::cleanupTestCase()
{
    // The last row may leave its window alive for reuse; it has to go while m_dir, which holds its
    // document, still exists.
    dropWindow();
}

KVXMainWindow *TstEveryAction::sharedWindow()
{
    if (!m_window) {
        m_window = new KVXMainWindow;
        // The exit action closes the window. If closing deleted it, m_window would dangle when the
        // end of the row asks whether it is visible and dropWindow deletes it.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        new KVXShell(m_window); // goes with the window
    }
    return m_window;
}

void TstEveryAction::dropWindow()
{
    if (!m_window)
        return;
    // The document is closed before the window is destroyed, and the flag passed here leaves room
    // for questions, so the responder set at that moment answers them.
    m_window->closeDocument(false);
    delete m_window;
    // The null pointer tells sharedWindow to build a new window for the next row.
    m_window = nullptr;
}

// QtTest calls this before every data row, so each one starts with no events, an unmodified
// document state and new recorders.
void TstEveryAction::init()
{
    m_events.clear();
    clearDocumentModified();
    installRecorders();
}

// Runs after the test function has returned, so the guard that ends a row has already closed the
// document. Every seam is emptied, as the lambdas hold this object.
void TstEveryAction::cleanup()
{
    KVXMessage::setResponder({});
    KVXFileDialog::setResponder({});
    KVXPrintDialogSeam::setResponder({});
    KVXOpener::setRecorder({});
    // Must be undone on each row: otherwise the next installRecorders would save its own recorder
    // as the previous runner.
    kvxHooks().runListDialog = m_previousRunner;
}

// Replaces the places where an action would wait for the user or leave the program. Each
// replacement notes the call in m_events and answers at once, so the action runs to its end
// without help.
void TstEveryAction::installRecorders()
{
    KVXMessage::setResponder([this](const KVXMessage::Request &request) {
        m_events << QStringLiteral("message:") + request.title;
        // Answer as a careful user would: cancel or decline where possible.
        if (request.buttons & QMessageBox::Cancel)
            return QMessageBox::Cancel;
        if (request.buttons & QMessageBox::No)
            return QMessageBox::No;
        return QMessageBox::Ok;
    });
    KVXFileDialog::setResponder([this](const KVXFileDialog::Request &request) {
        m_events << QStringLiteral("file-dialog:") + request.caption;
        // An empty list means that no file was chosen, so the action stops after asking.
        return QStringList();
    });
    KVXPrintDialogSeam::setResponder([this](QPrinter *) {
        m_events << QStringLiteral("print-dialog");
        return KVXPrintDialogSeam::Answer::cancel();
    });
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_events << QStringLiteral("opened:") + url.toString();
        return true;
    });
    // std::exchange installs the recorder and hands back the old runner in one step. The table
    // names just "list-dialog", so the number after the colon serves the failure message and does
    // not decide the match.
    m_previousRunner = std::exchange(kvxHooks().runListDialog,
                                     [this](QWidget *, int, int kind, bool, const QString &) {
                                         m_events << QStringLiteral("list-dialog:%1").arg(kind);
                                     });
}

void TstEveryAction::everyActionHasAnEffectListed()
{
    // With no names found the loop below would pass without checking anything.
    QVERIFY(!m_actionNames.isEmpty());
    // The names are collected first, so one failure lists all actions the table lacks instead of
    // the first one.
    QStringList missing;
    for (const QString &name : qAsConst(m_actionNames)) {
        if (!expectedEffects().contains(name))
            missing << name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TstEveryAction::actionDoesSomething_data()
{
    QTest::addColumn<QString>("expected");
    // The action's name is the row's tag, and the test reads it back from there. An action missing
    // from the table gets an empty string here, which the test turns into a failure.
    for (const QString &name : qAsConst(m_actionNames))
        QTest::newRow(qPrintable(name)) << expectedEffects().value(name);
}

// Runs one action: open a copy of the fixture, choose a report from which the action can have an
// effect, note the state, trigger, wait for the listed effect, then judge. Rows for unreachable or
// disabled actions end before the trigger.
void TstEveryAction::actionDoesSomething()
{
    QFETCH(QString, expected);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    if (expected.isEmpty())
        QFAIL("no effect listed for this action");

    const QString path = m_dir.filePath(name + QStringLiteral(".wj2"));
    // QFile::copy does not overwrite, so a leftover of the same name would make it fail.
    QFile::remove(path);
    QVERIFY(QFile::copy(m_fixture, path));

    KVXMainWindow *window = sharedWindow();
    QCOMPARE(window->openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    // True for a newly made window only, as a row that leaves it hidden drops it. The fresh layout
    // is taken here, with the document open and before any action has run.
    if (!window->isVisible()) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_freshLayout = panelLayout(window);
    }
    // Rows end as a window is dropped: closing the document under a
    // declining answer, and leaving no panel in the next row's way.
    auto endRow = qScopeGuard([this] {
        // Takes the place of the recorder, which prefers Cancel. The guard runs on each way out
        // from here on, including a failed check and the early returns.
        KVXMessage::setResponder([](const KVXMessage::Request &) { return QMessageBox::No; });
        // A closed window or a moved panel means the next row could not start from the fresh
        // layout, so the window is given up; otherwise just the document is closed.
        if (!m_window->isVisible() || panelLayout(m_window) != m_freshLayout)
            dropWindow();
        else
            m_window->closeDocument(false);
    });
    // Start on the open report, or where the action has somewhere to go.
    KVXEntryWidget *editor = window->entryWidget();
    KVXAllEntryTableModel *reports = window->document()->modelEntryAll();
    int startRow = 0;
    // Looks for the first report that is not locked, but stops at the last row. With two reports
    // and the first locked, row 0 is skipped and row 1 ends the loop, as 1 is not below rowCount -
    // 1.
    while (startRow < reports->rowCount() - 1
           && reports->fieldData(startRow, QStringLiteral("locked")).toBool())
        ++startRow;
    // From the last report these two could not move; from row 0 they change the current row, which
    // is the effect the table expects.
    if (name == QLatin1String("actionEntryGotoNext")
        || name == QLatin1String("actionEntryGotoLast"))
        startRow = 0;
    // The opposite case: these go towards the front, so they start on the last report.
    if (name == QLatin1String("actionEntryGotoFirst")
        || name == QLatin1String("actionEntryGotoPrevious")
        || name == QLatin1String("actionEntryGotoNumber"))
        startRow = reports->rowCount() - 1;
    editor->actionGoto(startRow);
    QCoreApplication::processEvents();
    QTRY_COMPARE(editor->currentRow(), startRow);
    // Enters the number of the report in row 0 while the last one is shown, so that the jump
    // changes the row.
    if (name == QLatin1String("actionEntryGotoNumber"))
        window->gotoNumberEdit()->setText(window->document()->entryNumberText(0));
    // Save must have something to write.
    if (name == QLatin1String("actionFileSave"))
        markDocumentModified();

    QAction *action = window->findChild<QAction *>(name);
    QVERIFY(action);

    // Here the check is that no visible menu or toolbar offers the action; it is not triggered.
    if (expected == QLatin1String("unreachable")) {
        QVERIFY2(!reachable(action), "listed as unreachable, but the user can reach it");
        return;
    }
    // A greyed-out action passes here. If it is enabled after all, the row goes on and fails,
    // because no event is ever called "disabled".
    if (expected.split(QLatin1Char('|')).contains(QStringLiteral("disabled"))
        && !action->isEnabled())
        return;
    QVERIFY2(action->isEnabled(), "the action is greyed out");

    // The state the user sees before.
    const QMap<QString, bool> visibleBefore = panelLayout(window);
    const QString titleBefore = window->windowTitle();
    const int rowBefore = editor->currentRow();
    const int reportsBefore = window->document()->modelEntryAll()->rowCount();
    const QByteArray settingsBefore = settingsBytes();
    const QByteArray fileBefore = fileBytes(path);
    const QString documentBefore = window->documentFilePath();
    // Windows already showing, the main window among them, so that just those the action opens are
    // counted and closed later.
    QSet<QWidget *> windowsBefore;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windowsBefore << widget;
    }

    // Modal dialogs are noted and closed as soon as they show.
    QTimer closer;
    closer.setInterval(10);
    // A modal dialog runs its own event loop inside trigger(), and the timer still fires there.
    // Without it trigger() would not return until someone closed the dialog. Each tick handles the
    // one active modal, so dialogs opened one after another are closed in turn.
    connect(&closer, &QTimer::timeout, this, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_events << QStringLiteral("dialog:")
                    + QString::fromLatin1(modal->metaObject()->className());
            // reject() ends a dialog as Cancel would, so nothing is accepted on the user's behalf;
            // other modal widgets are just closed.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    // What the user sees changed besides the recorded events.
    auto stateEvents = [&]() {
        QStringList events;
        if (!window->isVisible())
            events << QStringLiteral("closed");
        for (const QString &objectName : watchedPanels()) {
            if (panelVisible(window, objectName) != visibleBefore.value(objectName))
                events << QStringLiteral("visible:") + objectName;
        }
        // A change of the title alone is enough, so a new mark in the title counts as well as
        // another file.
        if (window->windowTitle() != titleBefore || window->documentFilePath() != documentBefore)
            events << QStringLiteral("document");
        // An action may leave the window without a document or its report model; the counts are
        // then left out.
        if (window->document() && window->document()->modelEntryAll()) {
            if (window->document()->modelEntryAll()->rowCount() != reportsBefore)
                events << QStringLiteral("reports");
            if (window->entryWidget()->currentRow() != rowBefore)
                events << QStringLiteral("row");
        }
        // Compares the whole settings file, so any stored value that changed counts, whichever
        // action wrote it.
        if (settingsBytes() != settingsBefore)
            events << QStringLiteral("setting");
        if (fileBytes(path) != fileBefore)
            events << QStringLiteral("file");
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !windowsBefore.contains(widget) && widget != window)
                events << QStringLiteral("window:")
                        + QString::fromLatin1(widget->metaObject()->className());
        }
        return events;
    };
    // True when one event fits one of the accepted kinds. "file-dialog|message" accepts
    // "message:Export" through its second part. The added colon keeps "file" from accepting
    // "file-dialog:Open", which merely begins with the same letters.
    auto matches = [&expected](const QStringList &events) {
        for (const QString &kind : expected.split(QLatin1Char('|'))) {
            for (const QString &event : events) {
                if (event == kind || event.startsWith(kind + QLatin1Char(':')))
                    return true;
            }
        }
        return false;
    };

    // Has to run before the trigger, which may block in a modal dialog until the timer closes it.
    closer.start();
    action->trigger();
    // Some effects come from a timer (the viewer opens the written PDF): wait
    // for the expected one, the second only bounds an action that does nothing.
    if (!QTest::qWaitFor([&] { return matches(m_events + stateEvents()); }, 5000))
        m_events << QStringLiteral("(nothing expected within the wait)");
    closer.stop();

    // Taken before the extra windows are closed, as they would otherwise be missing from the list.
    m_events << stateEvents();
    // Closes what the action opened, so the next row does not find it among its windows from
    // before.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !windowsBefore.contains(widget) && widget != window)
            widget->close();
    }

    // Judged last, so that a failing row has closed its windows too; the message shows every event
    // seen beside the expected ones.
    const bool matched = matches(m_events);
    QVERIFY2(matched,
             qPrintable(QStringLiteral("expected %1, saw: %2")
                            .arg(expected, m_events.join(QStringLiteral(", ")))));
}

KVX_TEST_MAIN(TstEveryAction, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_everyaction.moc"

// What the main window's actions and the requests of its editor and docks
// do: the title and header, the docks, navigation and the number field, the
// help pages, spell checking and the stored suggestion fields.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrydatewidget.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxmaildialog.h"
#include "images/kvximagemanagerwidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxopener.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxspellcheckertextedit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// The lookup goes by object name through all children of the window and yields null for a name
// that does not exist. Callers use the result at once, so the names here must follow the object
// names in the window.
QAction *action(KVXMainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

QString label(KVXMainWindow &window, const char *name)
{
    return window.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Pending changes are written out by sync() before the file is read, so the bytes show the current
// state. A file that cannot be opened gives an empty array, which is why the caller checks for
// emptiness before comparing.
QByteArray settingsBytes()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Each test or data row runs between init() and cleanup(), which reset what is shared by the whole
// process: settings, default locale, modified mark, spell checker pointer and URL recorder. A new
// test may rely on these defaults but must not expect anything left by an earlier one.
class TstMainWindowActions : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void startsWithUntitledDocument();
    void titleAfterSaveAndClose();
    void reportActionsNeedDocument();
    void toggles();
    void gotoNumber_data();
    void gotoNumber();
    void numberFieldFollowsEditor();
    void lockedReportDisablesDelete();
    void listRequests();
    void photoManagers_data();
    void photoManagers();
    void pictureSettingsDialogs_data();
    void pictureSettingsDialogs();
    void projectDataRefreshesHeader();
    void helpPages_data();
    void helpPages();
    void missingHelpFileIsSaid();
    void spellCheckingSwitch();
    void spellCheckingWithoutChecker();
    void spellCheckingHiddenForFinnish();
    void spellCheckDialogNeedsSpellField();
    void suggestionFieldsRegistered();
    void scriptErrorMessage();

private:
    // One window serves the tests whose subject is not the window's own
    // start: freshWindow gives it with a new untitled document, as a new
    // window has it; functionWindow gives the rows of one function the same
    // document, for the first row a new one. Tests about what a window sets
    // up when it is made, or that add widgets to it, make their own.
    KVXMainWindow &freshWindow();
    KVXMainWindow &functionWindow();

    // Owned here, made new by init() for every test and data row and deleted by cleanup().
    QTemporaryDir *m_dir = nullptr;
    // Stays null until a test first asks for the shared window, then lives on until
    // cleanupTestCase().
    std::unique_ptr<KVXMainWindow> m_window;
    // Name of the test function that last called freshWindow(). It decides whether the next row
    // may go on with the same document and whether init() closes it.
    QByteArray m_windowFunction;
};

// Widgets must be destroyed while the QApplication still exists, so the shared window goes here
// and is not left to the destructor of the test object.
void TstMainWindowActions::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

// The function name is noted first, so that init() and functionWindow() recognise later rows. A
// window just made already has its untitled document and is returned as it is; an existing one has
// its document closed and replaced.
KVXMainWindow &TstMainWindowActions::freshWindow()
{
    m_windowFunction = QTest::currentTestFunction();
    if (!m_window) {
        m_window = std::make_unique<KVXMainWindow>();
        return *m_window;
    }
    // The modified mark belongs to the program and not to a window. It is cleared before the
    // close, so that edits of an earlier test do not count as unsaved work.
    clearDocumentModified();
    m_window->closeDocument(false);
    // QVERIFY cannot be used in a function that returns a reference, so a failure is only logged
    // and the comparisons of the calling test have to show it.
    if (!m_window->newDocument())
        qWarning("the shared window made no new document");
    return *m_window;
}

// Reuse needs three things: a window, the same test function and a document that is still valid.
// Of the five rows of gotoNumber(), the first gets a new document and the other four share it. A
// row that closes the document makes the next one start anew.
KVXMainWindow &TstMainWindowActions::functionWindow()
{
    // The stored name is a QByteArray, so == compares the characters and not the pointers.
    if (m_window && m_windowFunction == QTest::currentTestFunction()
        && m_window->document()->state_valid())
        return *m_window;
    return freshWindow();
}

void TstMainWindowActions::init()
{
    // The program holds one document at a time: a test of its own window
    // finds the shared one's closed.
    if (m_window && m_windowFunction != QTest::currentTestFunction())
        m_window->closeDocument(false);
    // Everything stored by the test before is dropped, then the language is set again. The number
    // 42 returns in the "completer_42/" groups that suggestionFieldsRegistered() reads, so both
    // must be changed together.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    // Some tests point this global at a checker on their own stack. A failed comparison leaves
    // such a test early, before it resets the pointer, so the next test clears it here.
    g_spellChecker = nullptr;
    // helpPages() changes the default locale row by row, and this brings German back for whatever
    // runs next.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = new QTemporaryDir;
}

// Runs after failed tests too, so what must be undone in every case belongs here and not at the
// end of a test, which a failed QCOMPARE skips.
void TstMainWindowActions::cleanup()
{
    // The recorders set by the help tests hold references to a local list of the test function,
    // which no longer exists at this point.
    KVXOpener::setRecorder({});
    // After a failure the directory is kept, so that the files the test wrote can be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

// A window of its own is needed here, because the state checked is the one the constructor leaves,
// before any action has run.
void TstMainWindowActions::startsWithUntitledDocument()
{
    KVXMainWindow window;
    QVERIFY(window.document()->state_valid());
    QCOMPARE(window.windowTitle(), QStringLiteral("Neues Dokument - Werkjournal"));
    // The project record has the id 1. The header label must repeat its name, whatever default
    // text the new document brings.
    const QString name = window.document()->modelKvx()->dataById(1, "name").toString();
    QVERIFY(!name.isEmpty());
    QCOMPARE(label(window, "projectdataName"), name);

    QVERIFY(!window.dockWidgetEntryList()->isHidden());
    QVERIFY(!window.dockWidgetEntryList()->isFloating());
    QCOMPARE(window.dockWidgetArea(window.dockWidgetEntryList()), Qt::RightDockWidgetArea);
    QVERIFY(!window.dockWidgetEntryDate()->isHidden());
    QCOMPARE(window.dockWidgetArea(window.dockWidgetEntryDate()), Qt::RightDockWidgetArea);
    // These two docks wait hidden and are already floating, so that they open as windows of their
    // own. The two docks checked above start visible at the right edge.
    for (QDockWidget *dock : { window.dockWidgetPrintPreview(), window.dockWidgetSearch() }) {
        QVERIFY(dock->isHidden());
        QVERIFY(dock->isFloating());
    }
    const QStringList titles { "Bilder Leistungsstand", "Bilder Mängel", "Bilder Behinderungen",
                               "Bilder Wichtige Baumaßnahmen", "Bilder Baustoffe" };
    // Categories count from 1 and the list from 0: category 5 is compared with titles.at(4),
    // "Bilder Baustoffe".
    for (int category = 1; category <= 5; ++category)
        QCOMPARE(window.imageManager(static_cast<KVXPhotoCategory>(category))->windowTitle(),
                 titles.at(category - 1));
    // The report dates reach the calendar as soon as the document is there.
    QVERIFY(!window.entryDateWidget()->availableDates().isEmpty());

    window.updateStatusBar();
    QVERIFY(!window.statusBar()->currentMessage().isEmpty());
    window.closeDocument(false);
}

void TstMainWindowActions::titleAfterSaveAndClose()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow &window = freshWindow();
    const QString path = m_dir->filePath(QStringLiteral("Projekt.wj2"));
    QVERIFY(!KvxTest::shown(window.document()->save(path)));
    // Only the file name enters the title; the directory it was saved in does not.
    QCOMPARE(window.windowTitle(), QStringLiteral("Projekt.wj2 - Werkjournal"));

    QVERIFY(window.closeDocument(false));
    QCOMPARE(window.windowTitle(), QStringLiteral("Werkjournal"));
    // The header must not keep showing the closed project. A null QString compares equal to an
    // empty text, so it does not matter how the labels were emptied.
    for (const char *name :
         { "projectdataName", "projectdataBuldingOwner", "projectdataConstructionManagement" })
        QCOMPARE(label(window, name), QString());
}

// Counts are taken relative to the start: a new report makes before + 1, the copy before + 2, the
// deletion goes back to before + 1, and an insertion that is cancelled changes nothing. The
// recorder answers Yes, which lets the deletion go through.
void TstMainWindowActions::reportActionsNeedDocument()
{
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow &window = freshWindow();
    KVXEntryWidget *editor = window.entryWidget();
    KVXAllEntryTableModel *reports = window.document()->modelEntryAll();
    const int before = reports->rowCount(QModelIndex(), true);
    QVERIFY(editor->currentRow() >= 0);

    // A pending edit is stored before every report operation.
    reports->setFieldData(editor->currentRow(), "env_weather1", QStringLiteral("heiter"));
    QVERIFY(editor->isDirty());
    action(window, "actionEntryNew")->trigger();
    QCOMPARE(reports->rowCount(QModelIndex(), true), before + 1);
    // The query reads the table in the database and not the model, which would show the edit even
    // if it had not been stored. A count of exactly 1 also shows that the new report did not take
    // over the weather text.
    QSqlQuery stored(*KVXDocument::database());
    QVERIFY(stored.exec("select count(*) from entry where env_weather1 = 'heiter'"));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), 1);

    action(window, "actionEntryCopy")->trigger();
    QCOMPARE(reports->rowCount(QModelIndex(), true), before + 2);
    action(window, "actionEntryDelete")->trigger();
    QCOMPARE(reports->rowCount(QModelIndex(), true), before + 1);
    // The insert action opens a modal dialog and does not return while it is open. The timer must
    // therefore be set before the trigger; it fires in the event loop of the dialog and cancels
    // it.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    action(window, "actionEntryInsert")->trigger();
    QCOMPARE(reports->rowCount(QModelIndex(), true), before + 1);

    QVERIFY(window.closeDocument(false));
    // The question asked for the deletion above is forgotten first, so that the check at the end
    // sees only boxes raised without a document.
    recorder.clear();
    for (const char *name : { "actionEntryNew", "actionEntryCopy", "actionEntryDelete",
                              "actionEntryInsert", "actionEntryGotoNumber", "actionEntryGotoLast" })
        action(window, name)->trigger();
    // Row -1 means that no report is current. None of the six actions may move the editor away
    // from it or raise a box.
    QCOMPARE(editor->currentRow(), -1);
    QVERIFY(recorder.requests().isEmpty());
}

void TstMainWindowActions::toggles()
{
    KVXMainWindow window;
    window.show();
    QDockWidget *search = window.dockWidgetSearch();
    action(window, "actionSettingsSearch")->trigger();
    // isHidden() tells whether the dock itself was hidden, while isVisible() would also depend on
    // the windows around it.
    QVERIFY(!search->isHidden());
    action(window, "actionSettingsSearch")->trigger();
    QVERIFY(search->isHidden());
    action(window, "actionSettingsSearch")->trigger();
    // Closing the dock this way goes past the action. The next trigger must show the dock again,
    // so the action has to follow the real state of the dock and cannot simply alternate between
    // showing and hiding.
    search->close(); // the dock's own close button
    action(window, "actionSettingsSearch")->trigger();
    QVERIFY(!search->isHidden());

    // The date dock, the list, the status bar and the toolbar start visible, so a single trigger
    // must hide each of them.
    action(window, "actionEntrySearchByDate")->trigger();
    QVERIFY(window.dockWidgetEntryDate()->isHidden());
    action(window, "actionViewEntryList")->trigger();
    QVERIFY(window.dockWidgetEntryList()->isHidden());
    action(window, "actionViewStatusbar")->trigger();
    QVERIFY(window.statusBar()->isHidden());
    action(window, "actionViewToolbar")->trigger();
    QVERIFY(window.findChild<QWidget *>("mainToolBar")->isHidden());
    action(window, "actionViewToolbar")->trigger();
    QVERIFY(!window.findChild<QWidget *>("mainToolBar")->isHidden());
    window.closeDocument(false);
}

// The text is read as a whole number and filled up to at least three digits: "12" becomes "012"
// and "1234" stays. Text that is no number, such as "12a" or an empty field, counts as 0 and
// becomes "000". A new document has only report 001, so only "1" is found.
void TstMainWindowActions::gotoNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<bool>("found");

    QTest::newRow("12 looks for 012") << "12"
                                      << "012" << false;
    QTest::newRow("1 finds the first report") << "1"
                                              << "001" << true;
    QTest::newRow("an index letter is no whole number") << "12a"
                                                        << "000" << false;
    QTest::newRow("empty field") << ""
                                 << "000" << false;
    QTest::newRow("four digits stay") << "1234"
                                      << "1234" << false;
}

void TstMainWindowActions::gotoNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, sought);
    QFETCH(bool, found);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow &window = functionWindow();
    KVXEntryWidget *editor = window.entryWidget();
    // The editor is taken off every report first. Row 0 can then only come from the action, and a
    // row that finds nothing must still be at -1, whichever row ran before on the same window.
    editor->actionToInvalid();
    window.gotoNumberEdit()->setText(typed);
    action(window, "actionEntryGotoNumber")->trigger();
    QCOMPARE(editor->currentRow(), found ? 0 : -1);
    if (found) {
        QVERIFY(recorder.requests().isEmpty());
    } else {
        // One box is expected, and it names the filled-up number and not the typed one: typing
        // "12" gives "Der Baubericht 012 konnte nicht aufgerufen werden!".
        QCOMPARE(recorder.requests().size(), 1);
        QCOMPARE(recorder.requests().first().title, QStringLiteral("Fehler"));
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Der Baubericht %1 konnte nicht aufgerufen werden!").arg(sought));
    }
}

void TstMainWindowActions::numberFieldFollowsEditor()
{
    KVXMainWindow &window = freshWindow();
    KVXDocument *document = window.document();
    // The new document has one report in row 0, so the appended one is row 1.
    QCOMPARE(KvxTest::shownValue(document->appendEntry()), 1);
    document->modelEntryAll()->submitAll();
    QCOMPARE(document->modelEntryAll()->rowCount(), 2);
    // A stored number may carry an index letter. The field must show it as it is, although the
    // same text typed into the field is not accepted as a number.
    document->modelEntryAll()->setFieldData(1, "number", QStringLiteral("012a"));

    // The signal is emitted by hand, which tests the connection to the number field without moving
    // the editor. Row -1 has no report and must empty the field.
    emit window.entryWidget()->currentRowChanged(1);
    QCOMPARE(window.gotoNumberEdit()->text(), QStringLiteral("012a"));
    emit window.entryWidget()->currentRowChanged(-1);
    QCOMPARE(window.gotoNumberEdit()->text(), QString());

    // Navigation moves only where there is a report to move to.
    window.entryWidget()->actionGoto(0, -1);
    // The spy is made after the jump to row 0, so that this move is not counted. Of the three
    // triggers, only the first "next" moves, from row 0 to row 1; "previous" at the first row and
    // "next" at the last one do nothing, hence one signal.
    QSignalSpy moves(window.entryWidget(), &KVXEntryWidget::currentRowChanged);
    action(window, "actionEntryGotoPrevious")->trigger();
    action(window, "actionEntryGotoNext")->trigger();
    action(window, "actionEntryGotoNext")->trigger();
    QCOMPARE(moves.count(), 1);
    QCOMPARE(window.entryWidget()->currentRow(), 1);
    window.closeDocument(false);
}

// Only the link from the list to the action is tested: the signals are emitted directly, so no
// report has to be locked in the document.
void TstMainWindowActions::lockedReportDisablesDelete()
{
    KVXMainWindow &window = freshWindow();
    QAction *remove = action(window, "actionEntryDelete");
    emit window.entryListWidget()->rowChangedToLockedEntry();
    QVERIFY(!remove->isEnabled());
    emit window.entryListWidget()->rowChangedToUnlockedEntry();
    QVERIFY(remove->isEnabled());
    window.closeDocument(false);
}

void TstMainWindowActions::listRequests()
{
    KVXMainWindow &window = freshWindow();
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXEntryWidget *editor = window.entryWidget();
    KVXAllEntryTableModel *reports = window.document()->modelEntryAll();
    const int before = reports->rowCount(QModelIndex(), true);
    // Copying from the list also moves the editor: its current report afterwards is the copy, with
    // the next number 002.
    emit window.entryListWidget()->doEntryAllCopy(0);
    QCOMPARE(reports->rowCount(QModelIndex(), true), before + 1);
    QCOMPARE(window.document()->entryNumberText(editor->currentRow()), QStringLiteral("002"));
    emit window.entryListWidget()->doEntryAllDelete(0);
    QCOMPARE(reports->rowCount(QModelIndex(), true), before);
    // The question must name 002, the number the copy has just received.
    QCOMPARE(recorder.lastText(), QStringLiteral("Möchten Sie den Bericht 002 wirklich löschen?"));

    // The mail goes out with what was typed.
    reports->setFieldData(editor->currentRow(), "env_weather2", QStringLiteral("Regen"));
    QVERIFY(editor->isDirty());
    // Stays at -1 if the dialog never opens, which then fails the comparison with the report's id.
    int shownFor = -1;
    KvxTest::whenModal<KVXMailDialog>([&shownFor](KVXMailDialog *dialog) {
        shownFor = dialog->entryId();
        dialog->reject();
    });
    emit window.entryListWidget()->doEntryAllMail(0);
    QVERIFY(!editor->isDirty());
    QCOMPARE(shownFor, window.document()->modelEntryAll()->fieldData(0, "id").toInt());

    // The receiver answers through the reference parameter. Each call starts with the opposite of
    // the expected value, so a signal that nobody handles fails the test in both directions.
    bool found = false;
    const QDate date = window.document()->modelEntryAll()->fieldData(0, "inspection_date").toDate();
    emit window.entryDateWidget()->dateSelected(date, found);
    QVERIFY(found);
    found = true;
    // The document has a single report left, so a date three years before it matches none.
    emit window.entryDateWidget()->dateSelected(date.addYears(-3), found);
    QVERIFY(!found);
    window.closeDocument(false);
}

// The row is the photo asked for, with -1 for none. Only -1 may bring up the drop hint.
void TstMainWindowActions::photoManagers_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("row");

    QTest::newRow("category 1, no photo: the drop hint") << 1 << -1;
    QTest::newRow("category 4, photo 2") << 4 << 2;
    QTest::newRow("category 5, photo 0") << 5 << 0;
}

void TstMainWindowActions::photoManagers()
{
    QFETCH(int, category);
    QFETCH(int, row);

    KVXMainWindow &window = functionWindow();
    KVXEntryWidget *editor = window.entryWidget();
    // The manager runs modally: look at it while it is open, then close it.
    QList<int> shown;
    bool hintShown = false;
    // The timer has to be set before the signal is emitted, because the emit returns only after
    // the manager is closed. For the same reason the lambda may use the local variables by
    // reference.
    QTimer::singleShot(0, &window, [&] {
        // All five managers are asked and not just the expected one, so that a wrong or additional
        // window shows up: category 4 must give exactly the list { 4 }.
        for (int other = 1; other <= 5; ++other) {
            if (window.imageManager(static_cast<KVXPhotoCategory>(other))->isVisible())
                shown << other;
        }
        KVXImageManagerWidget *manager
            = window.imageManager(static_cast<KVXPhotoCategory>(category));
        hintShown = manager->hintShown();
        manager->reject();
    });
    emit editor->displayPhotos(category, row);
    QCOMPARE(shown, QList<int>({ category }));
    QCOMPARE(hintShown, row == -1);
    QVERIFY(!window.imageManager(static_cast<KVXPhotoCategory>(category))->isVisible());
}

void TstMainWindowActions::pictureSettingsDialogs_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QStringList>("titles"); // the dialogs that open, outermost first

    QTest::newRow("photo size") << "actionFotos_verkleinern" << QStringList { "Bildgröße Fotos" };
    QTest::newRow("sketch size") << "actionSettingsSketchSize"
                                 << QStringList { "Bildgröße Skizzen" };
    QTest::newRow("logos, their settings open the photo size")
        << "actionSettingsProjectLogo" << QStringList { "Logo bearbeiten", "Bildgröße Fotos" };
}

void TstMainWindowActions::pictureSettingsDialogs()
{
    QFETCH(QString, actionName);
    QFETCH(QStringList, titles);
    KVXMainWindow &window = functionWindow();
    QStringList seen;
    // Each open dialog is noted; the logo dialog's settings button opens the
    // next one, and every dialog is closed again from inside out.
    std::function<void()> answer = [&] {
        // For the logo row, the first pass notes "Logo bearbeiten" and clicks its settings button;
        // a later pass finds "Bildgröße Fotos", notes it and rejects it, as it has no such button.
        // The two size rows end with their first dialog.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || (!seen.isEmpty() && modal->windowTitle() == seen.last())) {
            // Either no dialog is open yet or the one in front has already been noted. Trying
            // again a little later keeps a title from being entered twice.
            QTimer::singleShot(10, answer);
            return;
        }
        seen << modal->windowTitle();
        if (auto *settings = modal->findChild<QPushButton *>(QStringLiteral("settingsButton"))) {
            // Both timers are set before click(), which does not return while the dialog it opens
            // is running. Set afterwards, nothing would be left to answer that inner dialog.
            QTimer::singleShot(10, answer);
            QTimer::singleShot(0, modal, [modal] { static_cast<QDialog *>(modal)->reject(); });
            settings->click();
            return;
        }
        static_cast<QDialog *>(modal)->reject();
    };
    // The timers get copies of the function, but these still refer to the local variables. That
    // holds because trigger() returns only after the last dialog is closed, and no further call is
    // scheduled then.
    QTimer::singleShot(0, answer);
    action(window, actionName.toLatin1().constData())->trigger();
    QCOMPARE(seen, titles);
}

// The texts are written straight into the model, then the dialog is opened by three actions, each
// of which must lead to its own tab. The header must be filled again afterwards even though the
// dialog is cancelled.
void TstMainWindowActions::projectDataRefreshesHeader()
{
    KVXMainWindow &window = freshWindow();
    KVXSqlTableModel *project = window.document()->modelKvx();
    project->setDataById(1, "name", QStringLiteral("Brücke Nord"));
    project->setDataById(1, "headline_center", QStringLiteral("Bauherr: Stadt"));
    project->setDataById(1, "headline_right", QStringLiteral("Bauleitung: Amt"));

    const QList<QPair<const char *, int>> entries { { "actionSettingsProjectData", 0 },
                                                    { "actionSettingsCompanyList", 1 },
                                                    { "actionFormatCompany", 2 } };
    int opened = 0;
    for (const auto &entry : entries) {
        // An emptied label proves that this pass wrote the name again; otherwise the text of the
        // pass before would satisfy the comparison.
        window.findChild<QLabel *>("projectdataName")->clear();
        // No expected tab has this value, so a pass in which the dialog was not seen fails.
        int tab = -1;
        // The dialog is modal: note its tab and leave it with "Abbrechen".
        QTimer::singleShot(0, [&]() {
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog != window.projectDataWidget())
                return;
            ++opened;
            tab = dialog->findChild<QTabWidget *>("tabWidget")->currentIndex();
            dialog->findChild<QPushButton *>("pushButtonCancel")->click();
        });
        action(window, entry.first)->trigger();
        QCOMPARE(tab, entry.second);
        QCOMPARE(label(window, "projectdataName"), QStringLiteral("Brücke Nord"));
    }
    QCOMPARE(opened, 3);
    QCOMPARE(label(window, "projectdataBuldingOwner"), QStringLiteral("Bauherr: Stadt"));
    QCOMPARE(label(window, "projectdataConstructionManagement"), QStringLiteral("Bauleitung: Amt"));
    window.closeDocument(false);
}

// A null page stands for the start page, which is expected for section 0 and for a section beyond
// 8. German and Spanish have their own files; English, Greek, Romanian and Russian share en.chm.
void TstMainWindowActions::helpPages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("section"); // 0: the menu's "Hilfe"
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("page");

    const int german = QLocale::German;
    QTest::newRow("menu: start page") << german << 0 << "de.chm" << QString();
    QTest::newRow("section 1") << german << 1 << "de.chm"
                               << "/Tagesdaten.htm";
    QTest::newRow("section 2") << german << 2 << "de.chm"
                               << "/Anwesende.htm";
    QTest::newRow("section 3") << german << 3 << "de.chm"
                               << "/Astand.htm";
    QTest::newRow("section 4") << german << 4 << "de.chm"
                               << "/Aktionen.htm";
    QTest::newRow("section 5 (spelt so)") << german << 5 << "de.chm"
                                          << "/Ausfhrung.htm";
    QTest::newRow("section 6") << german << 6 << "de.chm"
                               << "/Baustoffe.htm";
    QTest::newRow("section 7") << german << 7 << "de.chm"
                               << "/Planlieferung.htm";
    QTest::newRow("section 8") << german << 8 << "de.chm"
                               << "/Maschinen.htm";
    QTest::newRow("unknown section: start page") << german << 9 << "de.chm" << QString();
    QTest::newRow("Spanish has its own file") << int(QLocale::Spanish) << 5 << "es.chm"
                                              << "/Ausfhrung.htm";
    QTest::newRow("English") << int(QLocale::English) << 1 << "en.chm"
                             << "/Tagesdaten.htm";
    QTest::newRow("Greek") << int(QLocale::Greek) << 1 << "en.chm"
                           << "/Tagesdaten.htm";
    QTest::newRow("Romanian") << int(QLocale::Romanian) << 0 << "en.chm" << QString();
    QTest::newRow("Russian") << int(QLocale::Russian) << 2 << "en.chm"
                             << "/Anwesende.htm";
}

void TstMainWindowActions::helpPages()
{
    QFETCH(int, language);
    QFETCH(int, section);
    QFETCH(QString, file);
    QFETCH(QString, page);

    QLocale::setDefault(QLocale(QLocale::Language(language)));
    QList<QUrl> opened;
    // The recorder receives the address in place of the system, and its true reports the page as
    // opened. Nothing is really started, so an empty help file is enough.
    KVXOpener::setRecorder([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    // No help files are shipped: the test puts the one it expects in place.
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                             + QStringLiteral("/../Help/") + file);
    // A file that is already there is used and left alone; only one made by this row is removed
    // again. The path was normalised because it is compared as text: from a program directory
    // /a/bin it becomes /a/Help/de.chm.
    const bool madeHere = !QFileInfo::exists(expected);
    if (madeHere) {
        QDir().mkpath(QFileInfo(expected).absolutePath());
        QFile help(expected);
        QVERIFY(help.open(QIODevice::WriteOnly));
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // The rows share one window although their languages differ. The help file must therefore be
    // chosen when help is asked for and not when the window is made.
    KVXMainWindow &window = functionWindow();
    if (section == 0)
        action(window, "actionHelpShowHelp")->trigger();
    else
        emit window.entryWidget()->doOpenHelp(section);
    // Removal comes before the comparisons, because a failed one leaves the function at once and
    // the file would stay for later tests.
    if (madeHere)
        QFile::remove(expected);

    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toLocalFile(), expected);
    QCOMPARE(opened.first().fragment(), page);
    // The page travels as the fragment of the address. For the start page there must be no
    // fragment at all, which an empty one would not satisfy; hence the test for null and not for
    // empty.
    QCOMPARE(opened.first().hasFragment(), !page.isNull());
}

void TstMainWindowActions::missingHelpFileIsSaid()
{
    QLocale::setDefault(QLocale(QLocale::German));
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                             + QStringLiteral("/../Help/de.chm"));
    // Makes sure that the file is missing; if there is none, remove() only returns false.
    QFile::remove(expected);
    QList<QUrl> opened;
    KVXOpener::setRecorder([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = freshWindow();
    action(window, "actionHelpShowHelp")->trigger();

    QVERIFY(opened.isEmpty());
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Hilfe"));
    // Only the path is looked for, in the notation of the platform, so the wording around it may
    // change. On failure the whole text is printed.
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(expected)),
             qPrintable(boxes.lastText()));
    window.closeDocument(false);
}

void TstMainWindowActions::spellCheckingSwitch()
{
    KVXSpellChecker checker(m_dir->filePath(QStringLiteral("user.txt")));
    checker.setActive(true);
    // The checker must be in place before the window is made, because the text of the action is
    // compared before anything is triggered. It is declared before the window and so outlives it.
    g_spellChecker = &checker;
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    QAction *toggle = action(window, "actionStartSpellChecking");
    // The text names what the next click will do and not the present state: while checking is on
    // it offers "aus".
    QCOMPARE(toggle->text(), QStringLiteral("Rechtschreibprüfung aus"));
    QSignalSpy rehighlights(&window, &KVXMainWindow::rehighlightAllSpellCheckerWidgets);

    const QString key = QStringLiteral("spellCheckerActive");
    toggle->trigger();
    QVERIFY(!checker.isActive());
    QCOMPARE(QSettings().value(key).toString(), QStringLiteral("false"));
    QCOMPARE(toggle->text(), QStringLiteral("Rechtschreibprüfung ein"));
    toggle->trigger();
    QVERIFY(checker.isActive());
    QCOMPARE(QSettings().value(key).toString(), QStringLiteral("true"));
    QCOMPARE(toggle->text(), QStringLiteral("Rechtschreibprüfung aus"));
    // Each of the two switches must have the fields highlighted once.
    QCOMPARE(rehighlights.count(), 2);
    QVERIFY(recorder.requests().isEmpty());
    g_spellChecker = nullptr;
    window.closeDocument(false);
}

void TstMainWindowActions::spellCheckingWithoutChecker()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    QAction *toggle = action(window, "actionStartSpellChecking");
    QCOMPARE(toggle->text(), QStringLiteral("Rechtschreibprüfung ein"));
    // The second pass shows that a refused switch leaves nothing behind: the text does not flip
    // and the box comes again.
    for (int i = 0; i < 2; ++i) {
        toggle->trigger();
        QCOMPARE(recorder.requests().size(), i + 1);
        QCOMPARE(recorder.requests().last().icon, QMessageBox::Critical);
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Das Modul Rechtschreibprüfung ist nicht geladen!"));
        QCOMPARE(toggle->text(), QStringLiteral("Rechtschreibprüfung ein"));
    }
    // A refused switch must not be stored either, or the next start would find a choice that never
    // took effect.
    QVERIFY(!QSettings().contains(QStringLiteral("spellCheckerActive")));
    window.closeDocument(false);
}

void TstMainWindowActions::spellCheckingHiddenForFinnish()
{
    // Has to be stored before the window is made, because the actions are checked right after the
    // constructor. Their visibility is a property of their own, so the window need not be shown.
    QSettings().setValue(QStringLiteral("language"), 36);
    KVXMainWindow window;
    QVERIFY(!action(window, "actionStartSpellChecking")->isVisible());
    QVERIFY(!action(window, "actionStartSpellCheckerDialog")->isVisible());
    window.closeDocument(false);
}

void TstMainWindowActions::spellCheckDialogNeedsSpellField()
{
    // A checker without a dictionary knows every word: each walk that runs
    // ends with the box that found nothing.
    KVXSpellChecker checker(m_dir->filePath(QStringLiteral("user.txt")));
    checker.setActive(true);
    g_spellChecker = &checker;
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    // The three fields belong to the entry widget and go with it. They are added before show(),
    // since a child added to a visible parent stays hidden and could not take the focus.
    auto *plain = new QLineEdit(window.entryWidget());
    auto *spelling = new KVXSpellCheckerTextEdit(window.entryWidget());
    auto *suggesting = new KVXSpellCheckerCompleterTextEdit(window.entryWidget());
    window.show();
    // Qt gives the keyboard focus only to a widget of the active window, and the action works on
    // the field that has it.
    QApplication::setActiveWindow(&window);

    plain->setFocus();
    // The focus may arrive only after some events have been processed, so the check is repeated
    // until it holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), plain);
    action(window, "actionStartSpellCheckerDialog")->trigger();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Rechtschreibprüfung"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("keine Rechtschreibprüfung für das aktive Eingabefeld möglich!"));

    for (QWidget *field :
         { static_cast<QWidget *>(spelling), static_cast<QWidget *>(suggesting) }) {
        recorder.clear();
        for (int run = 0; run < 2; ++run) {
            // The focus is set again for every run, so that the result does not depend on where it
            // is after the box of the run before.
            field->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            action(window, "actionStartSpellCheckerDialog")->trigger();
        }
        // Each trigger walks the field with the focus once.
        QCOMPARE(recorder.requests().size(), 2);
        for (const KVXMessage::Request &request : recorder.requests())
            QCOMPARE(request.text,
                     QStringLiteral("Die Rechtschreibprüfung konnte keinen Fehler finden."));
    }
    g_spellChecker = nullptr;
    window.closeDocument(false);
}

void TstMainWindowActions::suggestionFieldsRegistered()
{
    KVXMainWindow &window = freshWindow();
    KVXDocument *document = window.document();
    const int entryId = document->modelEntryAll()->fieldData(0, "id").toInt();
    // The tables of a single report are made on demand. Without this call there might be no
    // material model to ask for, and no record for it to check.
    document->ensureEntryModels(entryId);
    KVXSqlTableModel *materials = document->modelEntryConstructionmaterial(entryId);
    QVERIFY(materials);
    window.updateCompleters();

    QSettings settings;
    const QString group = QStringLiteral("completer_42/") + materials->objectName();
    // A record has the table number directly in the group of the table. Below it, each column has
    // a group named after its header, with columnID, regIdx, enabled and the array "values".
    QCOMPARE(settings.value(group + "/tableID").toInt(),
             int(KVXSqlTableModel::ConstructionMaterial));
    const int column = materials->fieldIndex(QStringLiteral("material"));
    const QString field
        = group + "/" + materials->headerData(column, Qt::Horizontal).toString() + "/";
    QCOMPARE(settings.value(field + "columnID").toInt(), column);
    QCOMPARE(settings.value(field + "regIdx").toInt(), 5);
    QCOMPARE(settings.value(field + "enabled").toBool(), true);
    // Every listed column of every model that exists has its record.
    KVXSqlTableModel *equipment = document->modelEntryEquipment(entryId);
    for (const char *name : { "operating_zone", "equipment", "comment", "downtime_reasons" }) {
        const QString header
            = equipment
                  ->headerData(equipment->fieldIndex(QString::fromLatin1(name)), Qt::Horizontal)
                  .toString();
        QCOMPARE(
            settings
                .value(QStringLiteral("completer_42/Geräte und Maschinen/%1/regIdx").arg(header))
                .toInt(),
            7);
    }

    // A second pass over complete records must leave the file byte for byte as it was.
    const QByteArray before = settingsBytes();
    QVERIFY(!before.isEmpty());
    window.updateCompleters();
    QCOMPARE(settingsBytes(), before);
    // The file itself is written again: the report editor's list of general
    // deficiencies and the deficiency table's list share the group "Mängel"
    // with different table numbers, which each pass sets back and forth and
    // leaves at the table's.
    QCOMPARE(QSettings().value(QStringLiteral("completer_42/Mängel/tableID")).toInt(),
             int(KVXSqlTableModel::Deficiency));

    // A complete record is left as it is: a list switched off stays off.
    QSettings().setValue(field + "enabled", false);
    window.updateCompleters();
    QCOMPARE(QSettings().value(field + "enabled").toBool(), false);

    // A record that lost its table number is written again, with the texts
    // the user gave it.
    {
        QSettings user;
        user.remove(group + "/tableID");
        // The array is stored with its size and its entries in order, each text under "centry".
        // Index 1 is the second text, "Sand", which is read back below.
        user.beginWriteArray(field + "values", 2);
        user.setArrayIndex(0);
        user.setValue("centry", QStringLiteral("Kies 0/16"));
        user.setArrayIndex(1);
        user.setValue("centry", QStringLiteral("Sand"));
        user.endArray();
    }
    window.updateCompleters();
    QSettings after;
    QCOMPARE(after.value(group + "/tableID").toInt(), int(KVXSqlTableModel::ConstructionMaterial));
    QCOMPARE(after.beginReadArray(field + "values"), 2);
    after.setArrayIndex(1);
    QCOMPARE(after.value("centry").toString(), QStringLiteral("Sand"));
    after.endArray();
    window.closeDocument(false);
}

// The slot is called directly, so no script has to run. The box must give the file, the line and
// the engine's message, in this order.
void TstMainWindowActions::scriptErrorMessage()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow &window = freshWindow();
    window.slot_scriptEnv_scriptErrorOccured(QStringLiteral("a.js"), 12,
                                             QStringLiteral("ReferenceError: x"));
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Fehler"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Fehler in Datei a.js Zeile 12!\n\nNachricht:\nReferenceError: x"));
    window.closeDocument(false);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it.
KVX_TEST_MAIN_SERVICES(TstMainWindowActions, KvxTest::DocumentApp)

#include "tst_mainwindowactions.moc"

// The window's output actions: which reports the chooser yields, which
// printout runs with which suggested name, what the list actions hand to the
// list dialog, the report engine's data sheet and own reports, and the checks
// before mail and the photo album.
#include "core/kvxfiledialog.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "core/kvxtempdir.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentryselectorwidget.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxmaildialog.h"
#include "lists/cwjmangellistedialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxopener.h"
#include "platform/kvxreport.h"
#include "script/kvxphotoalbumuploaddialog.h"
#include "script/kvxprintpreviewwidget.h"
#include "tests/common/drainevents.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace {

// A pending edit of the shown report tells whether the editor was asked to
// store it.
void makeEditorDirty(KVXMainWindow &window, const QString &text = QStringLiteral("Probe"))
{
    // The value is written through the model at the editor's current row and not submitted, so it
    // stays pending. After an action, isDirty() tells the outcome: false means the report was
    // stored, true means the edit is still waiting. A current report is required.
    KVXEntryWidget *editor = window.entryWidget();
    QVERIFY(editor->currentRow() >= 0);
    window.document()->modelEntryAll()->setFieldData(editor->currentRow(), "env_weather1", text);
    QVERIFY(editor->isDirty());
}
QAction *action(KVXMainWindow &window, const QString &name)
{
    // The search by object name covers everything below the window. An unknown name yields a null
    // pointer, so a renamed action shows up here first.
    return window.findChild<QAction *>(name);
}

using KvxTest::pdfText;

// Writes a report definition for the report engine; false where it could not.
bool writeDefinition(const QString &path, const QByteArray &xml)
{
    QFile file(path);
    // A short write counts as a failure as well, since the written length must equal the length of
    // the XML. The file is closed when the function returns, so its content is complete before an
    // action opens it.
    return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size();
}

// Numbers the reports of a window's document and makes row `current` current.
void makeReports(KVXMainWindow &window, const QStringList &numbers, int current = 0)
{
    KVXDocument *document = window.document();
    KVXAllEntryTableModel *model = document->modelEntryAll();
    // Reports are only added, never removed: a document with one report and three numbers gets two
    // more, while a document with more reports than numbers keeps the surplus under their old
    // numbers.
    while (model->rowCount(QModelIndex(), true) < numbers.size())
        KvxTest::shownValue(document->appendEntry());
    // The numbers go to the rows in list order. The model sorts its reports, so callers pass the
    // numbers in ascending order to have row `current` carry numbers[current].
    for (int row = 0; row < numbers.size(); ++row)
        model->setFieldData(row, "number", numbers.at(row));
    model->submitAll();
    // Everything is submitted before the move, so the editor changes rows with nothing pending
    // from this set-up. A `current` of -1 leaves the window without a current report, which the
    // tests of the missing selection rely on.
    window.entryWidget()->actionGoto(current, -1);
}

void setProjectName(KVXMainWindow &window, const QString &name)
{
    // The name is written straight to the database, past the model, so modelKvx() has to select
    // again or the window would go on using the old name. Binding the value lets names with a
    // slash or backslash arrive unchanged.
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE kvx SET name = :name WHERE id = 1"));
    q.bindValue(QStringLiteral(":name"), name);
    q.exec();
    window.document()->modelKvx()->select();
}

// Answers the next report chooser: records what it showed, then applies the
// choice (0 cancels).
struct ChooserAnswer
{
    explicit ChooserAnswer(int choice, const QString &from = QString(),
                           const QString &to = QString())
        : choice(choice)
        , from(from)
        , to(to)
    {
    }
    // The chooser's options by number, as the rows of chooser_data() use them: 1 all, 2 finished,
    // 3 drafts, 4 the current report, 5 a range of numbers; 0 is this helper's own value for
    // cancelling.
    int choice;
    // Kept as text so that an empty string can mean "leave the proposed range alone"; only a
    // filled `from` makes the helper set both number fields.
    QString from;
    QString to;
    // What the chooser proposed before the helper touched it. The value -1 remains when no chooser
    // was ever seen.
    int shownSelection = -1;
    int shownFrom = -1;
    int shownTo = -1;
    // Stays false when an action ends without asking, which is how tests prove that no chooser
    // came up.
    bool shown = false;
    QTimer poll;

    void arm()
    {
        // The chooser blocks its caller in an event loop of its own, so the answer must be armed
        // before the action is triggered. The timer then fires inside that loop. It is a member,
        // so polling ends at the latest when the answer goes out of scope.
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            KVXEntrySelectorWidget *selector = nullptr;
            // Only a visible chooser is answered; a selector that exists but is hidden must not be
            // taken for the question. While none is up, the timer simply tries again 10 ms later.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && qobject_cast<KVXEntrySelectorWidget *>(w))
                    selector = qobject_cast<KVXEntrySelectorWidget *>(w);
            }
            if (!selector)
                return;
            // Stopping first keeps the timer from answering the same chooser twice. The proposals
            // are read next, before setSelection() and the number fields overwrite them.
            poll.stop();
            shown = true;
            shownSelection = selector->selection();
            shownFrom = selector->numberFrom();
            shownTo = selector->numberTo();
            if (choice == 0) {
                selector->reject();
                return;
            }
            selector->setSelection(choice);
            if (!from.isEmpty()) {
                selector->setNumberFrom(from.toInt());
                selector->setNumberTo(to.toInt());
            }
            selector->accept();
        });
        poll.start();
    }
};
// The window's functions and the free ones of its sources, by name, each
// with its body: a definition starts at the line's first column and opens
// its body with a "{" line of its own, closed by the first "}" there.
QMap<QString, QString> mainWindowFunctions()
{
    // The pattern finds a name before the first parenthesis of a line that starts at the first
    // column. "void KVXMainWindow::leaveRow()" yields the class in capture 1 and "leaveRow" in
    // capture 2; a free "bool check(int n)" leaves capture 1 empty and yields "check". Indented
    // lines, and so calls inside a body, do not match.
    static const QRegularExpression header(
        QStringLiteral("^[A-Za-z_][^;(]*?(?:\\b(\\w+)::)?(\\w+)\\s*\\("));
    QMap<QString, QString> functions;
    const QMap<QString, QString> texts = KvxTest::sourceTexts({ QStringLiteral("mainwindow") });
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String(".cpp")))
            continue;
        const QStringList lines = it.value().split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch named = header.match(lines.at(i));
            // Members of other classes are passed over; an empty capture 1 marks a free function,
            // which is kept because a slot may do its reading there.
            if (!named.hasMatch()
                || (!named.captured(1).isEmpty()
                    && named.captured(1) != QLatin1String("KVXMainWindow")))
                continue;
            // The parameters may run over several lines, so the opening brace is looked for up to
            // five lines below the header. A semicolon on the way means a declaration or a
            // statement, and the candidate is dropped.
            int open = i;
            while (open < lines.size() && open < i + 5 && lines.at(open) != QLatin1String("{")
                   && !lines.at(open).contains(QLatin1Char(';')))
                ++open;
            if (open >= lines.size() || lines.at(open) != QLatin1String("{"))
                continue;
            // Braces of inner blocks are indented, so the first line that is nothing but "}"
            // closes the function.
            int close = open + 1;
            while (close < lines.size() && lines.at(close) != QLatin1String("}"))
                ++close;
            // Appending joins overloads, and a free function of the same name, into one text. A
            // read in any one of them then counts for the name, which errs on the side of
            // reporting an action. The scan goes on behind the body just taken.
            functions[named.captured(2)] += lines.mid(open, close - open).join(QLatin1Char('\n'));
            i = close;
        }
    }
    return functions;
}

// Whether the action's slot, or a function of the window it calls, reads
// what is stored of the document: the document itself, a printout, a
// report of the report engine, a script run, a choice of stored reports.
// The checks that a document is open read nothing of it.
bool slotReadsTheDocument(const QMap<QString, QString> &functions, const QString &slot)
{
    // The word boundaries keep longer names such as m_documentPath from matching. The look-ahead
    // leaves out CWjPrintoutSettings, since handling settings alone reads nothing of a report,
    // while every other name that begins with CWjPrintout counts.
    static const QRegularExpression reads(
        QStringLiteral("\\bm_document\\b|\\bdocument\\s*\\(\\s*\\)|\\bCWjPrintout(?!Settings)\\w*|"
                       "\\bKVXReport\\b|\\bKVXScriptEnv\\b|\\bselectEntries\\s*\\(|"
                       "\\bcurrentEntryId\\s*\\("));
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
    // The walk does not enter these functions. Many slots call them, so a mention of the document
    // inside one would turn nearly every caller into a reader and make the result worthless.
    const QSet<QString> guards { QStringLiteral("documentIsOpen"),
                                 QStringLiteral("isDocumentReady"), QStringLiteral("updateGui"),
                                 QStringLiteral("updateWindowTitle"), QStringLiteral("leaveRow") };
    // The walk goes breadth first from the slot through the functions it calls. Names are marked
    // as seen when they are queued, so functions that call each other are visited once and the
    // loop ends: with a calling b and b calling a, a is not queued again.
    QSet<QString> seen { slot };
    QStringList next { slot };
    while (!next.isEmpty()) {
        const QString body = functions.value(next.takeFirst());
        if (reads.match(body).hasMatch())
            return true;
        auto calls = call.globalMatch(body);
        while (calls.hasNext()) {
            // The call pattern also catches keywords such as "if (" and calls into Qt or other
            // classes. Looking the name up in `functions` drops whatever is not defined in the
            // window's sources. A function absent there would have an empty body and match
            // nothing.
            const QString callee = calls.next().captured(1);
            if (functions.contains(callee) && !guards.contains(callee) && !seen.contains(callee)) {
                seen.insert(callee);
                next << callee;
            }
        }
    }
    return false;
}

// Every action the window shows in its menus and tool bars.
QList<QAction *> shownActions(KVXMainWindow &window)
{
    QList<QAction *> actions;
    QList<QMenu *> menus;
    for (QAction *top : window.menuBar()->actions())
        if (top->menu())
            menus << top->menu();
    // Submenus join the same list they are taken from, so menus nested to any depth are reached.
    // The contains() check lists an action once even when several menus or a tool bar share it.
    while (!menus.isEmpty()) {
        for (QAction *item : menus.takeFirst()->actions()) {
            if (item->menu())
                menus << item->menu();
            else if (!item->isSeparator() && !actions.contains(item))
                actions << item;
        }
    }
    // A tool bar may hold actions without an object name. They are left out, because
    // everyReadingActionLeavesTheRow() finds an action's slot by that name.
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        for (QAction *item : bar->actions())
            if (!item->isSeparator() && !actions.contains(item) && !item->objectName().isEmpty())
                actions << item;
    return actions;
}

// The actions that read the stored document and still need not leave the
// row first, each with the reason.
const QMap<QString, QString> &readingActionsThatStay()
{
    // An entry is valid only as long as its slot still reads the document and the action is absent
    // from the window's table; everyReadingActionLeavesTheRow() checks both, so outdated entries
    // make the test fail. An action that starts storing the row through the table has to leave
    // this map.
    static const QMap<QString, QString> stay {
        { QStringLiteral("actionCompactDB"),
          QStringLiteral("asks first whether to go on at all, and leaves the row (through "
                         "leaveRow) only once the user agreed") },
        { QStringLiteral("actionSettingsProjectLogo"),
          QStringLiteral("reads and writes the project's logo alone, nothing of a report") },
        { QStringLiteral("actionBerichte_bearbeiten"),
          QStringLiteral("the designer edits a definition file in a window of its own; its "
                         "preview is asked for there, long after the action") },
    };
    return stay;
}

} // namespace

// Tests use one of two windows. Those that change a lot create their own KVXMainWindow and end
// with closeDocument(false); the ones with many data rows borrow m_shared and must leave it fit
// for the next row. Message boxes, file dialogs, the print dialog and the desktop opener are
// replaced by recorders, so nothing waits for a user.
class TstOutputActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void chooser_data();
    void chooser();
    void chooserWithoutReports();
    void printCurrentReport();
    void printWithoutPdfProgramSaysWhere_data();
    void printWithoutPdfProgramSaysWhere();
    void everyPdfWithoutPdfProgramSaysWhere_data();
    void everyPdfWithoutPdfProgramSaysWhere();
    void previewWithoutReportWarns();
    void suggestedNames_data();
    void suggestedNames();
    void listActions_data();
    void listActions();
    void listActionsNeedCurrentReport();
    void listsThroughTheDialog();
    void projectDataSheetPdf();
    void missingProjectDataDefinition();
    void ownReportWithDeleteIsRefused();
    void designerWindow();
    void projectDataPreview();
    void searchHitOpensPreviewDock();
    void handOvers_data();
    void handOvers();
    void mailNeedsReport();
    void uploadPhotoCount_data();
    void uploadPhotoCount();
    void refusedStoreStopsTheAction_data();
    void refusedStoreStopsTheAction();
    void everyReadingActionLeavesTheRow();
    void typedValueReachesOwnReport_data();
    void typedValueReachesOwnReport();

private:
    // Made in init() and deleted in cleanup(), so each data row has an empty folder of its own for
    // definitions, PDFs and scripts.
    QTemporaryDir *m_dir = nullptr;
    KvxTest::SharedWindow m_shared;
    // Local paths of the files handed to the desktop during the current row, filled by the
    // recorder that init() installs.
    QStringList m_opened;
};

void TstOutputActions::initTestCase()
{
    // A box no test expects fails the test instead of waiting for a click.
    KVXMessage::setResponder([](const KVXMessage::Request &request) {
        qWarning("unexpected message box: %s: %s", qPrintable(request.title),
                 qPrintable(request.text));
        return QMessageBox::Ok;
    });
}

void TstOutputActions::cleanupTestCase()
{
    m_shared.drop();
}

void TstOutputActions::init()
{
    // This runs before each data row, not just once per test function. Clearing the settings drops
    // the folders an earlier row made the program remember; otherwise the proposals of file
    // dialogs would depend on the order of the tests.
    m_shared.dropStale();
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = new QTemporaryDir;
    m_opened.clear();
    // Returning true plays a desktop that accepts the file, so no viewer starts. The lambda uses
    // this object and is taken out again in cleanup().
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url.toLocalFile();
        return true;
    });
}

void TstOutputActions::cleanup()
{
    // Both replacements can refer to things that end with the test, such as the local `calls` in
    // listActions(), so they are removed after every row. Without a recorder the real opener is
    // back, and without the hook the list actions open their real dialog.
    KVXOpener::setRecorder({});
    kvxHooks().runListDialog = nullptr;
    // After a failure the folder stays on disk, so that the PDFs and definitions of the failed row
    // can be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstOutputActions::chooser_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("numbers");
    // The range compares the numeric part only: "012a" counts as 12, so the letter does not push
    // it out of a range from 12 to 12.
    QTest::newRow("range 12 to 12 gives 012a") << 5 << "12"
                                               << "12" << QStringList { "012a" };
    QTest::newRow("range 7 to 15 gives all") << 5 << "7"
                                             << "15" << QStringList { "007", "012a", "015" };
    QTest::newRow("all") << 1 << ""
                         << "" << QStringList { "007", "012a", "015" };
    QTest::newRow("finished") << 2 << ""
                              << "" << QStringList { "015" };
    // Two kinds of report are drafts: 007 has no lock value at all and 012a has 0. Only 015, with
    // 1, is finished, so the two choices together cover all three reports.
    QTest::newRow("drafts, empty lock included") << 3 << ""
                                                 << "" << QStringList { "007", "012a" };
    QTest::newRow("current") << 4 << ""
                             << "" << QStringList { "012a" };
}

void TstOutputActions::chooser()
{
    QFETCH(int, choice);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, numbers);
    KVXMainWindow window;
    // Row 1 becomes current, so "012a" is the report the choice "current" must yield.
    makeReports(window, { "007", "012a", "015" }, 1);
    KVXAllEntryTableModel *model = window.document()->modelEntryAll();
    // The report list sorts the reports: find each by its number.
    const auto rowOf = [model](const QString &number) {
        for (int row = 0; row < model->rowCount(QModelIndex(), true); ++row) {
            if (model->fieldData(row, "number").toString() == number)
                return row;
        }
        return -1;
    };
    model->setFieldData(rowOf("007"), "locked", QVariant());
    model->setFieldData(rowOf("012a"), "locked", 0);
    model->setFieldData(rowOf("015"), "locked", 1);

    ChooserAnswer answer(choice, from, to);
    answer.arm();
    QList<int> ids;
    // The 4 asks for "current" as the preselected option, and the chooser must show exactly that.
    // The proposed range runs from the lowest to the highest number present, 7 from "007" and 15
    // from "015".
    QVERIFY(window.selectEntries(ids, 4, QStringLiteral("Bitte")));
    QVERIFY(answer.shown);
    QCOMPARE(answer.shownSelection, 4);
    QCOMPARE(answer.shownFrom, 7);
    QCOMPARE(answer.shownTo, 15);
    QStringList got;
    // Ids depend on the database, so they are turned back into report numbers, which the data
    // table can state in plain text.
    for (int id : ids)
        got << model->dataById(id, "number").toString();
    // The printout orders the reports itself; the choice is what counts.
    got.sort();
    QCOMPARE(got, numbers);
    window.closeDocument(false);
}

void TstOutputActions::chooserWithoutReports()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    // The document of a new window holds one report; deleting it is what leaves the list empty, as
    // the row count confirms.
    QVERIFY(window.document()->deleteEntry(0));
    window.document()->modelEntryAll()->submitAll();
    QCOMPARE(window.document()->modelEntryAll()->rowCount(QModelIndex(), true), 0);
    ChooserAnswer answer(1);
    for (const char *name : { "actionFilePrintEntries", "actionFilePDFEntries" }) {
        recorder.clear();
        // The answer is armed although no chooser is expected. Should one appear, it would be
        // answered and recorded in `shown`, and the test would fail instead of hanging.
        answer.arm();
        action(window, name)->trigger();
        QVERIFY(!answer.shown);
        QCOMPARE(recorder.requests().size(), 1);
        QCOMPARE(recorder.requests().first().title, QStringLiteral("Hinweis"));
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Sie haben keinen Bautagesbericht ausgewählt!"));
    }
    QVERIFY(KvxTest::drainEvents());
    window.closeDocument(false);
}

void TstOutputActions::printCurrentReport()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    makeReports(window, { "007" });
    const QString pdf = KVXTempDir::filePath(QStringLiteral("Werkjournal.pdf"));
    // The name in the temporary folder is fixed, so a PDF from an earlier run could still lie
    // there. Removing it makes the later exists() prove that this action wrote the file.
    QFile::remove(pdf);
    makeEditorDirty(window);
    action(window, QStringLiteral("actionFilePrintCurEntry"))->trigger();
    // The edit made just before the trigger is no longer pending, so the report was stored as part
    // of printing.
    QVERIFY(!window.entryWidget()->isDirty());
    QVERIFY(QFile::exists(pdf));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Baubericht-Nr.:")));
    // The PDF is complete when trigger() returns, but it is handed to the desktop only later from
    // the event loop. Hence the list is empty at first and holds exactly this one file within two
    // seconds.
    QVERIFY(m_opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_opened, QStringList { pdf }, 2000);
    QVERIFY(recorder.requests().isEmpty());
    window.closeDocument(false);
}

void TstOutputActions::printWithoutPdfProgramSaysWhere_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("told");

    // The column holds either the word "refuses", for a recorder that returns false, or the last
    // command of the shell script that plays xdg-open. Any exit code but 0 has to lead to the
    // message.
    QTest::newRow("the desktop refuses the file") << "refuses" << true;
    QTest::newRow("xdg-open knows no program for it") << "exit 3" << true;
    QTest::newRow("xdg-open's program fails") << "exit 4" << true;
    QTest::newRow("xdg-open opens it") << "exit 0" << false;
}

// Printing hands the written PDF to the desktop; where no program opens it,
// one message names the file, so that the user can print it from there.
void TstOutputActions::printWithoutPdfProgramSaysWhere()
{
    QFETCH(QString, opener);
    QFETCH(bool, told);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    const QByteArray path = qgetenv("PATH");
    const QString log = m_dir->filePath(QStringLiteral("geoeffnet.txt"));
    if (opener == QLatin1String("refuses")) {
        KVXOpener::setRecorder([](const QUrl &) { return false; });
    } else {
        // The real opener, finding a stand-in for xdg-open first on the PATH.
        KVXOpener::setRecorder({});
        QFile script(m_dir->filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script appends its first argument to the log and then ends with the command of the
        // row, for example "exit 3". arg() replaces %1 and %2 only, so the shell's own %s
        // survives.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n%2\n")
                         .arg(log, opener)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        qputenv("PATH", QFile::encodeName(m_dir->path()) + ':' + path);
    }
    KVXMainWindow window;
    makeReports(window, { "007" });
    const QString pdf = KVXTempDir::filePath(QStringLiteral("Werkjournal.pdf"));
    QFile::remove(pdf);
    action(window, QStringLiteral("actionFilePrintCurEntry"))->trigger();
    QVERIFY(QFile::exists(pdf));
    if (opener != QLatin1String("refuses")) {
        // The log is written by another process, so the test waits for it. Comparing its whole
        // content with the path also shows that the script was called once, with the PDF as its
        // argument.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 5000);
        QFile opened(log);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(opened.readAll()).trimmed(), pdf);
    }
    if (told) {
        QTRY_COMPARE_WITH_TIMEOUT(recorder.requests().size(), 1, 5000);
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(recorder.lastText().contains(QDir::toNativeSeparators(pdf)),
                 qPrintable(recorder.lastText()));
        QVERIFY2(recorder.lastText().contains(QStringLiteral("Kein Programm")),
                 qPrintable(recorder.lastText()));
    }
    // Nothing more follows: the opener has ended and its end was handled.
    QTRY_COMPARE_WITH_TIMEOUT(KvxTest::runningChildProcesses(), 0, 10000);
    QVERIFY(KvxTest::drainEvents());
    QCOMPARE(recorder.requests().size(), told ? 1 : 0);
    qputenv("PATH", path);
    window.closeDocument(false);
}

void TstOutputActions::everyPdfWithoutPdfProgramSaysWhere_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("saveAs"); // the save dialog's answer; none for printing
    QTest::addColumn<QString>("title");

    QTest::newRow("PDF of the current report") << "actionFilePDFCurEntry"
                                               << "bericht.pdf"
                                               << "PDF-Ausgabe";
    QTest::newRow("PDF of a list") << "actionCompanyListPDF"
                                   << "firmen.pdf"
                                   << "PDF-Ausgabe";
    QTest::newRow("PDF of an own report") << "actionReport2PDF"
                                          << "eigener.pdf"
                                          << "PDF-Ausgabe";
    QTest::newRow("printing through the viewer") << "actionFilePrintCurEntry"
                                                 << ""
                                                 << "Drucken";
}

// Whatever output hands a PDF to the desktop: where no program opens it, one
// message names the file and says so, within a second of the refusal.
void TstOutputActions::everyPdfWithoutPdfProgramSaysWhere()
{
    QFETCH(QString, actionName);
    QFETCH(QString, saveAs);
    QFETCH(QString, title);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    QElapsedTimer clock;
    clock.start();
    // Milliseconds on the test's clock at the moment of the refusal, or -1 before it. The
    // difference to the time when the message was seen gives the delay that must stay below one
    // second.
    qint64 refusedAt = -1;
    QStringList handed;
    KVXOpener::setRecorder([&](const QUrl &url) {
        handed << url.toLocalFile();
        refusedAt = clock.elapsed();
        return false;
    });
    KVXMainWindow &window = m_shared.get();
    makeReports(window, { "007" });
    if (actionName == QLatin1String("actionReport2PDF")) {
        const QString definition = m_dir->filePath(QStringLiteral("liste.XML"));
        QVERIFY(writeDefinition(definition, "<report><body><text>Liste</text></body></report>"));
        // The own report asks for its definition before it asks where to save, so the definition
        // must be queued ahead of the PDF's name.
        files.queueAnswer(definition);
    }
    // Printing asks for no file name and writes to the fixed name in the temporary folder; the
    // other rows save where the file dialog's queued answer says.
    const QString pdf = saveAs.isEmpty() ? KVXTempDir::filePath(QStringLiteral("Werkjournal.pdf"))
                                         : m_dir->filePath(saveAs);
    QFile::remove(pdf);
    if (!saveAs.isEmpty())
        files.queueAnswer(pdf);
    // Choice 4 takes the current report should an action ask for one. Where no chooser comes, the
    // timer finds nothing and ends with the answer.
    ChooserAnswer answer(4);
    answer.arm();
    action(window, actionName)->trigger();

    // The refusal has to arrive exactly once and for the file that was written. The size check
    // rules out an empty file, which would exist just as well.
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 3000);
    QCOMPARE(handed.first(), pdf);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.requests().size(), 1, 1000);
    QVERIFY2(clock.elapsed() - refusedAt < 1000,
             qPrintable(QString::number(clock.elapsed() - refusedAt)));
    const KVXMessage::Request &told = recorder.requests().first();
    QCOMPARE(told.icon, QMessageBox::Warning);
    QCOMPARE(told.title, title);
    QVERIFY2(told.text.contains(QDir::toNativeSeparators(pdf)), qPrintable(told.text));
    QVERIFY2(told.text.contains(QStringLiteral("Kein Programm hat die Datei geöffnet")),
             qPrintable(told.text));
    // One message, once.
    QTRY_COMPARE_WITH_TIMEOUT(KvxTest::runningChildProcesses(), 0, 10000);
    QVERIFY(KvxTest::drainEvents());
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(handed.size(), 1);
}

void TstOutputActions::previewWithoutReportWarns()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    makeReports(window, { "007" }, -1);
    // Without a current report, printing and PDF output end silently, with neither a message nor a
    // file dialog. Only the preview tells the user that nothing is selected.
    for (const char *name : { "actionFilePrintCurEntry", "actionFilePDFCurEntry" })
        action(window, name)->trigger();
    QVERIFY(recorder.requests().isEmpty());
    QVERIFY(files.requests().isEmpty());
    action(window, "actionFilePreviewEntry")->trigger();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.lastText(), QStringLiteral("Sie haben keinen Bautagesbericht ausgewählt!"));
    QVERIFY(KvxTest::drainEvents());
    QVERIFY(m_opened.isEmpty());
    window.closeDocument(false);
}

void TstOutputActions::suggestedNames_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("suggested");
    // The expected names are compared character by character. Report sets and lists have two
    // blanks after the hyphen, while a single report and an own report have one.
    QTest::newRow("report set") << "Baustelle"
                                << "actionFilePDFEntries"
                                << "Baustelle -  Berichte.pdf";
    QTest::newRow("current report") << "Baustelle"
                                    << "actionFilePDFCurEntry"
                                    << "Baustelle - Bericht 012a.pdf";
    QTest::newRow("company list") << "Baustelle"
                                  << "actionCompanyListPDF"
                                  << "Baustelle -  Firmenliste.pdf";
    QTest::newRow("own report keeps its suffix") << "Baustelle"
                                                 << "actionReport2PDF"
                                                 << "Baustelle - liste.XML.pdf";
    // A slash or backslash in the project's name would be read as a folder separator, so each
    // becomes an underscore: "A/B" is proposed as "A_B".
    QTest::newRow("slash in project") << "A/B"
                                      << "actionFilePDFCurEntry"
                                      << "A_B - Bericht 012a.pdf";
    QTest::newRow("backslash in own report") << "A\\B"
                                             << "actionReport2PDF"
                                             << "A_B - liste.XML.pdf";
}

void TstOutputActions::suggestedNames()
{
    QFETCH(QString, project);
    QFETCH(QString, actionName);
    QFETCH(QString, suggested);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXMainWindow &window = m_shared.get();
    makeReports(window, { "012a" });
    setProjectName(window, project);
    const QString definition = m_dir->filePath(QStringLiteral("liste.XML"));
    QVERIFY(writeDefinition(definition, "<report><body><text>Liste</text></body></report>"));
    if (actionName == QLatin1String("actionReport2PDF"))
        files.queueAnswer(definition);
    ChooserAnswer answer(4);
    answer.arm();
    action(window, actionName)->trigger();
    QVERIFY(!files.requests().isEmpty());
    // An own report produces two requests, first the opening of its definition and then the saving
    // of the PDF, so the one to look at is the last.
    const KVXFileDialog::Request &save = files.requests().last();
    QCOMPARE(save.kind, KVXFileDialog::Kind::SaveFileName);
    QCOMPARE(QFileInfo(save.start).fileName(), suggested);
    // A PDF is the user's: proposed in their own folder, not beside the
    // definition, which may lie in the program's folder.
    QCOMPARE(QFileInfo(save.start).absolutePath(), userDocumentsFolder());
    QVERIFY(recorder.requests().isEmpty());
}

void TstOutputActions::listActions_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("title");
    // The position in this table is the kind number the list dialog receives: "actionMangelListe"
    // is 0 and "actionEquipment" is 9. Reordering the lines changes the expected numbers. Each
    // line gives two rows, the action itself and the one with "PDF" appended, and both carry the
    // same title.
    const struct
    {
        const char *print;
        const char *title;
    } kinds[] = { { "actionMangelListe", "Mängelliste" },
                  { "actionObstructionList", "Behinderungen" },
                  { "actionDelayList", "Verzüge" },
                  { "actionDirectiveList", "Weisungen" },
                  { "actionAuxiliaryServiceList", "Zusatzleistungen" },
                  { "actionMaterialList", "Baustoffe" },
                  { "actionMeasureList", "Wichtige Baumaßnahmen" },
                  { "actionDeliveryList", "Pläne und Dokumente" },
                  { "actionTimeRecording", "Baubesetzung Stundenlisten" },
                  { "actionEquipment", "Geräteeinsatz" } };
    for (int kind = 0; kind < 10; ++kind) {
        for (bool pdf : { false, true }) {
            const QString name = QString::fromLatin1(kinds[kind].print)
                + (pdf ? QStringLiteral("PDF") : QString());
            QTest::newRow(qPrintable(name))
                << name << kind << pdf << QString::fromUtf8(kinds[kind].title);
        }
    }
}

void TstOutputActions::listActions()
{
    QFETCH(QString, actionName);
    QFETCH(int, kind);
    QFETCH(bool, pdf);
    QFETCH(QString, title);
    KVXMainWindow &window = m_shared.get();
    makeReports(window, { "001", "002" }, 1);
    setProjectName(window, QStringLiteral("Baustelle"));
    const int currentId
        = window.document()->modelEntryAll()->fieldData(1, "id", Qt::EditRole).toInt();
    QStringList calls;
    // The hook stands in for the dialog and writes its arguments into one line. For report id 5,
    // the equipment list as a PDF gives "5 9 1 Baustelle"; printing gives "5 9 0 " with nothing
    // after the last blank, because the project's name is passed for PDFs only.
    kvxHooks().runListDialog
        = [&calls](QWidget *, int entryId, int k, bool p, const QString &project) {
              calls << QStringLiteral("%1 %2 %3 %4").arg(entryId).arg(k).arg(p).arg(project);
          };
    QAction *a = action(window, actionName);
    QVERIFY(a);
    QCOMPARE(a->text(), title);
    // A text of its own per row: the same text again would change nothing.
    makeEditorDirty(window, actionName);
    a->trigger();
    // The hook leaves the editor alone, so a clean editor means that the action stored the report
    // on its way to the dialog.
    QVERIFY(!window.entryWidget()->isDirty());
    QCOMPARE(calls,
             QStringList { QStringLiteral("%1 %2 %3 %4")
                               .arg(currentId)
                               .arg(kind)
                               .arg(pdf)
                               .arg(pdf ? QStringLiteral("Baustelle") : QString()) });
}

void TstOutputActions::listActionsNeedCurrentReport()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    // With no current report neither list action may reach the dialog, and unlike the preview they
    // end without a message.
    makeReports(window, { "001" }, -1);
    int calls = 0;
    kvxHooks().runListDialog = [&calls](QWidget *, int, int, bool, const QString &) { ++calls; };
    action(window, "actionMangelListe")->trigger();
    action(window, "actionMangelListePDF")->trigger();
    QCOMPARE(calls, 0);
    QVERIFY(recorder.requests().isEmpty());
    window.closeDocument(false);
}

// Every list action opens the list dialog, which writes the chosen list; the
// workforce and equipment lists go through it as well, never to the hand-over.
void TstOutputActions::listsThroughTheDialog()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    makeReports(window, { "001" });
    setProjectName(window, QStringLiteral("Baustelle"));
    // A list without rows writes no file: the report has one deficiency.
    QSqlQuery row(*KVXDocument::database());
    KvxTest::insertCompany(900, 1,
                           { QString(), QString(), QString(), QStringLiteral("Meier Bau") });
    // The deficiency is tied to the document's report with the lowest id and to company 900,
    // inserted just above. A new window has one report, so this is the one numbered 001.
    QVERIFY(row.exec(
        QStringLiteral("INSERT INTO entry_progress (entry_id, type, description, company_id) "
                       "VALUES ((SELECT MIN(id) FROM entry), 4, 'Putzriss', 900)")));
    const QString out = m_dir->filePath(QStringLiteral("maengel.pdf"));
    files.queueAnswer(out);
    QStringList titles;
    // The callback has to be registered before the trigger, because the dialog keeps trigger()
    // from returning until it is closed. Calling print_clicked() takes the same way as the button,
    // and the save name queued above answers its file dialog.
    KvxTest::whenModal<CWjMangelListeDialog>([&titles](CWjMangelListeDialog *dialog) {
        titles << dialog->windowTitle();
        dialog->print_clicked();
    });
    action(window, "actionMangelListePDF")->trigger();
    QCOMPARE(titles.size(), 1);
    QVERIFY(!files.requests().isEmpty());
    QCOMPARE(QFileInfo(files.requests().first().start).fileName(),
             QStringLiteral("Baustelle -  Mängelliste.pdf"));
    QVERIFY(QFile::exists(out));

    // Kinds 8 and 9 run through the same dialog.
    KvxTest::whenModal<CWjMangelListeDialog>([&titles](CWjMangelListeDialog *dialog) {
        titles << dialog->windowTitle();
        dialog->reject();
    });
    action(window, "actionEquipment")->trigger();
    QCOMPARE(titles.size(), 2);
    window.closeDocument(false);
}

void TstOutputActions::projectDataSheetPdf()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    setProjectName(window, QStringLiteral("Baustelle Nord"));
    QSqlQuery q(*KVXDocument::database());
    QVERIFY(q.exec(QStringLiteral(
        "INSERT INTO company (id, category, type, firstname, lastname, company, street, plz, "
        "city, telephone, telefax, mobile, email) VALUES (77, 1, 'Bauherr', 'Eva', 'Roth', "
        "'Wohnbau Roth', 'Ringstr. 1', '12345', 'Neustadt', '', '', '', '')")));
    // The project refers to the company by its id, and the two show flags are set to 1, so both
    // the project's name and the company can be expected on the sheet.
    QVERIFY(q.exec(QStringLiteral("UPDATE kvx SET address1 = 77, show_address1 = 1, "
                                  "show_projectname = 1 WHERE id = 1")));
    // The sheet's real definition is read from the source tree, so the environment variable
    // KVX_SOURCE_DIR has to name that tree when the test runs.
    QSettings().setValue(QStringLiteral("Reports/stdReportDir"),
                         qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/data/reports"));
    QSettings().setValue(QStringLiteral("PDFExport/stdProjectDataPDFDir"), m_dir->path());
    // The answer has no suffix on purpose: the action must add it, so "blatt" is written and
    // opened as "blatt.pdf".
    const QString out = m_dir->filePath(QStringLiteral("blatt"));
    files.queueAnswer(out);
    action(window, "actionProjektdatenblatt2PDF")->trigger();
    QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.lastText()));
    QCOMPARE(QFileInfo(files.requests().first().start).fileName(),
             QStringLiteral("Baustelle Nord -  Projektdatenblatt.pdf"));
    const QString written = out + QStringLiteral(".pdf");
    QCOMPARE(m_opened, QStringList { written });
    const QString text = pdfText(written);
    QVERIFY2(text.contains(QStringLiteral("Baustelle Nord")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Wohnbau Roth")), qPrintable(text));
    QCOMPARE(QSettings().value(QStringLiteral("PDFExport/stdProjectDataPDFDir")).toString(),
             m_dir->path());
    window.closeDocument(false);
}

void TstOutputActions::missingProjectDataDefinition()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXPrintDialogSeam::Recorder printer;
    KVXMainWindow window;
    // The fresh folder holds no definition. The first attempt therefore reports the full path it
    // tried and asks for another file; with no answer queued it stops there, before any print
    // dialog.
    QSettings().setValue(QStringLiteral("Reports/stdReportDir"), m_dir->path());
    action(window, "actionProjektdatenblatt")->trigger();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title,
             QStringLiteral("Fehler beim Öffnen der Berichtsvorlage"));
    QVERIFY(recorder.lastText().contains(m_dir->filePath(QStringLiteral("ProjectDataReport.xml"))));
    QCOMPARE(files.requests().size(), 1);
    QCOMPARE(files.requests().first().kind, KVXFileDialog::Kind::OpenFileName);
    QCOMPARE(files.requests().first().caption, QStringLiteral("Berichtsvorlage auswählen"));
    QCOMPARE(printer.requests(), 0);

    // A definition chosen under another name runs; its folder is remembered,
    // the file name is not.
    QTemporaryDir other;
    const QString mine = other.filePath(QStringLiteral("MeinBlatt.xml"));
    {
        // The inner block closes the file, so its content is on disk before the action reads it.
        QFile file(mine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<report><body><text>Blatt</text></body></report>");
    }
    files.queueAnswer(mine);
    const QString out = m_dir->filePath(QStringLiteral("druck.pdf"));
    // The queued PDF is the print dialog's answer: the output goes to this file instead of a
    // printer, and its text can be read back.
    printer.queuePdf(out);
    action(window, "actionProjektdatenblatt")->trigger();
    QCOMPARE(printer.requests(), 1);
    QVERIFY(pdfText(out).contains(QStringLiteral("Blatt")));
    QCOMPARE(QSettings().value(QStringLiteral("Reports/stdReportDir")).toString(), other.path());
    QVERIFY(!QSettings().contains(QStringLiteral("Reports/stdProjectDataRep")));
    window.closeDocument(false);
}

void TstOutputActions::ownReportWithDeleteIsRefused()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    // Returns -1 when the count cannot be read, so a failing query is not mistaken for an empty
    // table.
    auto companies = [] {
        QSqlQuery q(*KVXDocument::database());
        q.exec(QStringLiteral("SELECT count(*) FROM company"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int before = companies();
    const QString definition = m_dir->filePath(QStringLiteral("loeschen.xml"));
    // The data source holds a statement that would empty the company table. The definition must be
    // refused as a whole: the message names DELETE, the table keeps its rows, and the export stops
    // before asking for a file to save.
    QVERIFY(writeDefinition(definition,
                            "<report><datasource name='weg'>DELETE FROM company</datasource>"
                            "<body/></report>"));
    files.queueAnswer(definition);
    action(window, "actionReport2PDF")->trigger();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Fehler bei Berichtsvorlage"));
    QVERIFY(recorder.lastText().contains(QStringLiteral("DELETE")));
    QCOMPARE(files.requests().size(), 1); // no save dialog
    QCOMPARE(companies(), before);
    // Only the folder of the chosen definition is remembered. The PDF folder is still unset, since
    // the action never got as far as choosing one.
    QVERIFY(!QSettings().contains(QStringLiteral("PDFExport/stdReportPDFDir")));
    QCOMPARE(QSettings().value(QStringLiteral("Reports/userReportDir")).toString(), m_dir->path());
    window.closeDocument(false);
}

void TstOutputActions::designerWindow()
{
    KVXMainWindow window;
    // Triggering twice must give two separate designer windows and not bring the first one to the
    // front again.
    action(window, "actionBerichte_bearbeiten")->trigger();
    action(window, "actionBerichte_bearbeiten")->trigger();
    int designers = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("Werkjournal - Berichtseditor") && w->isVisible()) {
            ++designers;
            // Nobody keeps a pointer to a designer, so each window has to delete itself on
            // closing. Qt does that later from the event loop, and the loop runs over a copy of
            // the widget list, so closing inside it is sound.
            QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
            w->close();
        }
    }
    QCOMPARE(designers, 2);
    window.closeDocument(false);
}

void TstOutputActions::projectDataPreview()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    setProjectName(window, QStringLiteral("Baustelle Nord"));
    QSettings().setValue(QStringLiteral("Reports/stdReportDir"),
                         qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/data/reports"));
    window.sl_ProjectdataPreview();
    QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.lastText()));
    KVXReportPreviewWindow *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<KVXReportPreviewWindow *>(w))
            preview = p;
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Bericht erstellen"));
    QCOMPARE(preview->windowModality(), Qt::ApplicationModal);
    QCOMPARE(preview->pageCount(), 1);
    // The guarded pointer turns null when the window is really destroyed. Closing only schedules
    // the deletion, hence the wait instead of an immediate check.
    QPointer<KVXReportPreviewWindow> guard(preview);
    preview->close();
    QTRY_VERIFY(guard.isNull());
    window.closeDocument(false);
}

void TstOutputActions::searchHitOpensPreviewDock()
{
    KVXMainWindow window;
    makeEditorDirty(window);
    // The main window itself is never shown in this test, so isVisible() would be false for the
    // dock in either case. isHidden() tells whether the dock itself is open or closed.
    QVERIFY(window.dockWidgetPrintPreview()->isHidden());
    window.slot_dockWidgetSearch_entryClicked(3, QStringLiteral("Beton"), false, true);
    // The preview shows what is stored, so the pending edit has to be saved before the dock opens.
    QVERIFY(!window.entryWidget()->isDirty());
    QVERIFY(!window.dockWidgetPrintPreview()->isHidden());
    // The report script renders the preview itself.
    QCOMPARE(window.printPreviewWidget()->currentPage(), 0);
    window.closeDocument(false);
}

void TstOutputActions::handOvers_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<int>("answer"); // to the question, if one comes
    QTest::addColumn<bool>("asks");
    QTest::newRow("mobile export, no")
        << "actionEntryExportPocketPC" << int(QMessageBox::No) << true;
    QTest::newRow("mobile companies, no")
        << "actionEntryExportPocketPCCompany" << int(QMessageBox::No) << true;
}

void TstOutputActions::handOvers()
{
    QFETCH(QString, actionName);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    // The braces matter: with parentheses, this line would declare a function named recorder that
    // takes a parameter called answer.
    KVXMessage::Recorder recorder { QMessageBox::StandardButton(answer) };
    KVXMainWindow window;
    makeReports(window, { "001" });
    QAction *a = action(window, actionName);
    QVERIFY(a);
    a->trigger();
    QCOMPARE(recorder.requests().size(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(recorder.requests().first().title, QStringLiteral("Export"));
        QCOMPARE(recorder.requests().first().buttons,
                 QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    }
    window.closeDocument(false);
}

void TstOutputActions::mailNeedsReport()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    // The first half runs without a current report and expects only the message; the second half
    // makes report 0 current and expects the dialog to open for that report's id.
    makeReports(window, { "007" }, -1);
    // The window owns its mail dialog from the start, so it can be found before any use, and its
    // visibility shows whether the action opened it.
    KVXMailDialog *mail = window.findChild<KVXMailDialog *>();
    QVERIFY(mail);
    // Without a report the dialog does not open (exec would wait here).
    action(window, "actionEntrySendAsEmail")->trigger();
    QCOMPARE(recorder.lastText(), QStringLiteral("Sie haben keinen Bautagesbericht ausgewählt!"));
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Hinweis"));
    QVERIFY(!mail->isVisible());

    window.entryWidget()->actionGoto(0, -1);
    int shownFor = -1;
    KvxTest::whenModal<KVXMailDialog>([&shownFor](KVXMailDialog *dialog) {
        shownFor = dialog->entryId();
        dialog->reject();
    });
    action(window, "actionEntrySendAsEmail")->trigger();
    QCOMPARE(shownFor,
             window.document()->modelEntryAll()->fieldData(0, "id", Qt::EditRole).toInt());
    window.closeDocument(false);
}

void TstOutputActions::uploadPhotoCount_data()
{
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("choice"); // of the chooser when there is one
    QTest::addColumn<int>("photoCategory"); // 0: none
    QTest::addColumn<QString>("message");
    // An empty message means the upload dialog must appear; any other text is the one message
    // expected in its place. Photos of categories 4 and 5 do not count for the album, those of
    // category 2 do. With a single report no chooser comes up, so the choice of such a row is
    // never used.
    QTest::newRow("one report, photos 4 and 5 only")
        << 1 << 0 << 4 << "Der Bautagesbericht enthält keine Fotos!";
    QTest::newRow("one chosen of two")
        << 2 << 4 << 0 << "Der ausgewählte Bautagesbericht enthält keine Fotos!";
    QTest::newRow("several chosen")
        << 2 << 1 << 5 << "Die ausgewählten Bautagesberichte enthalten keine Fotos!";
    QTest::newRow("chooser cancelled")
        << 2 << 0 << 0 << "Sie haben keinen Bautagesbericht ausgewählt!";
    QTest::newRow("photo of category 2 counts") << 1 << 0 << 2 << "";
}

void TstOutputActions::uploadPhotoCount()
{
    QFETCH(int, reports);
    QFETCH(int, choice);
    QFETCH(int, photoCategory);
    QFETCH(QString, message);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    QStringList numbers;
    for (int i = 1; i <= reports; ++i)
        numbers << QString::number(i);
    makeReports(window, numbers, 0);
    KVXDocument *document = window.document();
    const int firstId = document->modelEntryAll()->fieldData(0, "id", Qt::EditRole).toInt();
    const QDate day(2024, 5, 6);
    if (photoCategory == 2) {
        KvxTest::shownValue(document->appendEntryPhoto2(firstId, day, QStringLiteral("Riss"), 1));
        document->modelEntryPhoto2(firstId)->submitAll();
    } else if (photoCategory == 4 || photoCategory == 5) {
        KvxTest::shownValue(document->appendEntryPhoto4(firstId, day, QStringLiteral("Decke"), 1));
        KvxTest::shownValue(document->appendEntryPhoto5(firstId, day, QStringLiteral("Beton"), 1));
        document->modelEntryPhoto4(firstId)->submitAll();
        document->modelEntryPhoto5(firstId)->submitAll();
    }
    ChooserAnswer answer(choice);
    answer.arm();
    QString uploadCount;
    // The upload dialog is awaited only where it is expected. Its label is read while the dialog
    // is still open, and the dialog is then cancelled, so nothing is uploaded.
    if (message.isEmpty()) {
        // The chooser comes first when there is one; the upload dialog after it.
        std::function<void(KVXPhotoAlbumUploadDialog *)> look
            = [&uploadCount](KVXPhotoAlbumUploadDialog *dialog) {
                  uploadCount = dialog->findChild<QLabel *>(QStringLiteral("lblPhotoCnt"))->text();
                  dialog->reject();
              };
        KvxTest::whenModal<KVXPhotoAlbumUploadDialog>(look);
    }
    action(window, "actionUploadPhotoAlbum")->trigger();
    // The chooser comes up only when there is more than one report. It opens with option 1, all
    // reports, unlike the preselected current report in chooser().
    QCOMPARE(answer.shown, reports != 1);
    if (answer.shown)
        QCOMPARE(answer.shownSelection, 1);
    if (message.isEmpty()) {
        QVERIFY(recorder.requests().isEmpty());
        QCOMPARE(uploadCount, QStringLiteral("Das Fotoalbum umfasst 1 Fotos."));
    } else {
        QCOMPARE(recorder.requests().size(), 1);
        QCOMPARE(recorder.requests().first().title, QStringLiteral("Fotoalbum hochladen"));
        QCOMPARE(recorder.lastText(), message);
    }
    window.closeDocument(false);
}

// The report's store refused (here by the file): every action that leaves the
// row or hands on what is stored of it stops after the refusal's words, with
// the report and its edits as they were: no printout of what the file still
// holds, no file chosen, no other report or document.
void TstOutputActions::refusedStoreStopsTheAction_data()
{
    QTest::addColumn<QString>("actionName");
    // The rows come from the window's own table, so an action added there is tested without a
    // change here.
    for (const char *name : KVXMainWindow::rowLeavingActions())
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstOutputActions::refusedStoreStopsTheAction()
{
    QFETCH(QString, actionName);
    KVXMainWindow &window = m_shared.get();
    makeReports(window, { "001", "002", "003" }, 1);
    KVXEntryWidget *editor = window.entryWidget();
    const int shown = editor->currentEntryId();
    const QString path = window.document()->filepath();
    QAction *leaving = action(window, actionName);
    QVERIFY(leaving);
    if (!leaving->isEnabled())
        QSKIP("the action is disabled here");
    // The edit has to be pending before the trigger below is created, since from then on each
    // attempt to store the row fails.
    makeEditorDirty(window, QStringLiteral("Frost"));

    QSqlQuery refuse(*KVXDocument::database());
    // A temporary trigger belongs to this database connection and is not written into the
    // document. It aborts every UPDATE of a report with the word "gesperrt", which the test later
    // finds in the message and so knows that this very refusal was shown.
    QVERIFY(refuse.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON entry "
                                       "BEGIN SELECT raise(abort, 'gesperrt'); END")));
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    QStringList opened;
    QTimer watch;
    watch.setInterval(10);
    // A dialog opened in spite of the refusal would block the test. The timer closes it and notes
    // its class, so the later check can name what came up.
    connect(&watch, &QTimer::timeout, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    watch.start();
    leaving->trigger();
    QVERIFY(KvxTest::drainEvents());
    watch.stop();
    // The trigger goes before the checks start. A failing check leaves the function at once, and
    // the shared window would otherwise refuse to store anything in the following rows.
    QVERIFY(refuse.exec(QStringLiteral("DROP TRIGGER refuse")));

    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QVERIFY2(recorder.lastText().contains(QStringLiteral("gesperrt")),
             qPrintable(recorder.lastText()));
    QCOMPARE(files.requests().size(), 0);
    QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QStringLiteral(", "))));
    // The same document, the same report and the edit still pending: the refused action has
    // changed nothing. The edit is then reverted, so that the shared window goes to the next row
    // without it.
    QCOMPARE(window.document()->filepath(), path);
    QCOMPARE(editor->currentEntryId(), shown);
    QVERIFY(editor->isDirty());
    editor->actionRevert();
}

// An action that prints, exports, mails or otherwise reads what is stored
// of the document stores the shown report first, or the user's last edits
// miss from what it hands on: each is found from its slot, and is in the
// window's table of actions that leave the row or named with its reason.
void TstOutputActions::everyReadingActionLeavesTheRow()
{
    const QMap<QString, QString> functions = mainWindowFunctions();
    // The test rests on reading source text, and a scan that finds next to nothing would pass
    // without checking anything. The lower limits here and for `withSlot` make it fail if the
    // sources are missing or their layout no longer fits the patterns.
    QVERIFY(functions.size() > 100);
    QSet<QString> tabled;
    for (const char *name : KVXMainWindow::rowLeavingActions())
        tabled.insert(QString::fromLatin1(name));
    KVXMainWindow &window = m_shared.get();
    QStringList untabled;
    QSet<QString> readers;
    int withSlot = 0;
    for (QAction *shown : shownActions(window)) {
        // Slots follow Qt's naming for automatic connection, on_<object name>_triggered. An action
        // without such a function is not judged here.
        const QString slot = QStringLiteral("on_%1_triggered").arg(shown->objectName());
        if (!functions.contains(slot))
            continue;
        ++withSlot;
        if (!slotReadsTheDocument(functions, slot))
            continue;
        // Every reading action is collected, even if it is in the table, because the two checks at
        // the end compare this set with the table and with the list of exceptions.
        readers.insert(shown->objectName());
        if (!tabled.contains(shown->objectName())
            && !readingActionsThatStay().contains(shown->objectName()))
            untabled << shown->objectName();
    }
    QVERIFY(withSlot > 60);
    QVERIFY2(untabled.isEmpty(), qPrintable(untabled.join(QStringLiteral(", "))));
    // The walk finds what it should: most of the table reads the document
    // by the slot's own words (the rest through the report editor).
    QVERIFY2(int((readers & tabled).size()) > tabled.size() / 2,
             qPrintable(QString::number((readers & tabled).size())));
    for (auto it = readingActionsThatStay().cbegin(); it != readingActionsThatStay().cend(); ++it)
        QVERIFY2(readers.contains(it.key()) && !tabled.contains(it.key()), qPrintable(it.key()));
}

// A value typed into the shown report and not stored yet is on the paper of
// an own report, printed or written as a PDF: the report is stored first.
void TstOutputActions::typedValueReachesOwnReport_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("typed");
    // The two rows type different words. They share one window, and typing the value already
    // stored would leave the editor clean.
    QTest::newRow("printed") << "actionEigene_Berichte"
                             << "Eisregen";
    QTest::newRow("as a PDF") << "actionReport2PDF"
                              << "Nieselregen";
}

void TstOutputActions::typedValueReachesOwnReport()
{
    QFETCH(QString, actionName);
    QFETCH(QString, typed);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXPrintDialogSeam::Recorder printer;
    KVXMainWindow &window = m_shared.get();
    makeReports(window, { "007" });
    makeEditorDirty(window, typed);
    const QString definition = m_dir->filePath(QStringLiteral("wetter.xml"));
    // The report engine reads the weather from the database and knows nothing of the editor. The
    // typed word can reach the paper only if the report was stored first. The placeholder names
    // the data source "e" and its column.
    QVERIFY(writeDefinition(definition,
                            "<report><datasource name=\"e\">SELECT env_weather1 FROM entry "
                            "WHERE number = '007'</datasource>"
                            "<body><text>Wetter: $F{e.env_weather1}</text></body></report>"));
    files.queueAnswer(definition);
    const QString pdf = m_dir->filePath(QStringLiteral("wetter.pdf"));
    // Both ways end in the same file: the PDF action takes it as the second answer of the file
    // dialog, after the definition, and printing takes it as the print dialog's output.
    if (actionName == QLatin1String("actionReport2PDF"))
        files.queueAnswer(pdf);
    else
        printer.queuePdf(pdf);
    action(window, actionName)->trigger();
    QVERIFY(KvxTest::drainEvents());
    QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.lastText()));
    QVERIFY(!window.entryWidget()->isDirty());
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Wetter: ") + typed), qPrintable(text));
}

KVX_TEST_MAIN_SERVICES(TstOutputActions, KvxTest::DocumentApp)
#include "tst_outputactions.moc"

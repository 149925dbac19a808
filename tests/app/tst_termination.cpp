// A shutdown, a logout, a closed terminal or the X server's end ends the
// program without a switch of report or a save: the program, run in a
// process of its own through its whole start-up with a document, is ended
// after texts were typed into the open report. It ends as the signal (or
// the display's end) ends it, and the next open takes the texts up as
// unsaved work. A name typed and not yet offered, and text typed into an
// open dialog of the document, are kept too, and nothing waits on a dialog.
#include "app/kvxprogram.h"
#include "core/kvxdialogedits.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxwaitingnames.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/runprogram.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/userkeys.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString Typed = QStringLiteral("Nieselregen");
const QString TypedSecond = QStringLiteral("Hagel");

// Set for the copy of this test program that runs the program on a display
// of its own: the document it opens.
const char DisplayChildDocument[] = "KVX_TERMINATION_DISPLAY_CHILD";
// And the name it types into a fresh row of the attendees, where one is set.
const char DisplayChildName[] = "KVX_TERMINATION_DISPLAY_NAME";

// A name nobody has, typed into a fresh row of the report's attendees after
// the texts, and left in the picker: the program ends with its offer of
// "Am Bau beteiligte Person anlegen" still to come.
const QString WaitingName = QStringLiteral("Zacharias Zett");
QString s_waitingName;

bool typeWaitingName(KVXMainWindow *window, const QString &name)
{
    auto *view
        = window->entryWidget()->findChild<KVXTableView *>(QStringLiteral("entrydataAttendees"));
    if (!view || !view->addButton())
        return false;
    KvxTest::showPageOf(view);
    KvxTest::settle();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    KvxTest::settle();
    KvxTest::typeAsUser(name);
    KvxTest::settle();
    auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
    return picker && picker->typedName() == name;
}

// Types the texts into the shown report's first two weather fields, the
// second one still being edited.
void typeTexts(KVXMainWindow *window)
{
    QApplication::setActiveWindow(window);
    const struct
    {
        QLineEdit *field;
        QString text;
    } fields[] = {
        { window->entryWidget()->form()->entrydataEnvWeather1, Typed },
        { window->entryWidget()->form()->entrydataEnvWeather2, TypedSecond },
    };
    for (const auto &entry : fields) {
        KvxTest::showPageOf(entry.field);
        entry.field->setFocus();
        KvxTest::settle();
        KvxTest::typeAsUser(entry.text);
        KvxTest::settle();
        if (entry.field->text() != entry.text)
            _exit(6);
    }
    if (!s_waitingName.isEmpty() && !typeWaitingName(window, s_waitingName))
        _exit(9);
}

// Runs the program on the document in a child process (without a document
// it starts with a new one), types the texts, and sends the child each of
// `signals` at once. The child's end status, or -1. With a grace time the
// child is killed once it went by, as a desktop session does.
int typeThenSignal(const QString &file, const QList<int> &signals_, bool type = true,
                   int graceMs = 0, qint64 *tookMs = nullptr)
{
    return KvxTest::signalOnceUp(
        file.isEmpty() ? QStringList() : QStringList { file },
        [type](KVXMainWindow *window) {
            if (type)
                typeTexts(window);
        },
        signals_, graceMs, tookMs);
}

// In the child: the window system asks the program to end, as the session
// manager's "die" does once a logout goes on.
void windowSystemEnds()
{
    QTimer::singleShot(0, [] {
        QWindowSystemInterface::handleApplicationTermination<
            QWindowSystemInterface::SynchronousDelivery>();
    });
}

// Starts the program without a document in a child process, as the next
// start after a run ended, the start's questions answered with `answer`;
// once it is up, what its window holds: "new|<weather 1 of the first
// report>|<unsaved work>|<questions asked>". Empty where it did not come up.
QByteArray nextStart(QMessageBox::StandardButton answer)
{
    return KvxTest::lookAtNextStart(
        answer, [](KVXMainWindow *window, const KVXMessage::Recorder &boxes) {
            KVXSqlTableModel *reports = window->document()->modelEntryAll();
            return QByteArray(window->document()->state_new() ? "new" : "file") + '|'
                + reports->fieldData(0, QStringLiteral("env_weather1")).toString().toUtf8() + '|'
                + (window->documentHasUnsavedWork() ? "unsaved" : "saved") + '|'
                + QByteArray::number(boxes.requests().size());
        });
}

// The copy of this test program on a display of its own: the program's
// whole start-up on the document, the texts typed, then "typed" on
// standard output. What ends it is the test's business.
int runOnDisplay(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KvxTest::initApplication(KvxTest::DocumentApp);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QTimer poll;
    // Without a document: the program's new document, left untouched.
    const QString document = QString::fromLocal8Bit(qgetenv(DisplayChildDocument));
    s_waitingName = QString::fromUtf8(qgetenv(DisplayChildName));
    KvxTest::whenReportShown(poll, [&document](KVXMainWindow *window) {
        if (!document.isEmpty())
            typeTexts(window);
        ::fprintf(stdout, "typed\n");
        ::fflush(stdout);
        QTimer::singleShot(30000, [] { _exit(8); });
    });
    KVXProgram::run(app, document.isEmpty() ? QStringList() : QStringList { document });
    return 5;
}
} // namespace

class TstTermination : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typedTextOutlivesTheSignal_data();
    void typedTextOutlivesTheSignal();
    void typedTextOutlivesTheDisplay();
    void newDocumentOutlivesTheSignal_data();
    void newDocumentOutlivesTheSignal();
    void untouchedNewDocumentIsNeverOffered_data();
    void untouchedNewDocumentIsNeverOffered();
    void untouchedNewDocumentGoesWithTheDisplay();
    void olderDocumentAskedAgainAfterTheSignal();
    void waitingNameAsksNothingAtTheEnd_data();
    void waitingNameAsksNothingAtTheEnd();
    void dialogTextOutlivesTheSignal_data();
    void dialogTextOutlivesTheSignal();
    void sessionEndAsksNothing_data();
    void sessionEndAsksNothing();

private:
    // The texts the next open of the document finds in its first report,
    // and whether it takes them up as unsaved work.
    void compareNextOpen(bool kept);

    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstTermination::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("ende.wj2")), QStringLiteral("ende"),
        [](const QString &path) { return KvxTest::savedDocument(path, 1); });
    QVERIFY(!m_file.isEmpty());
    clearDocumentModified();
}

void TstTermination::cleanup()
{
    clearDocumentModified();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstTermination::compareNextOpen(bool kept)
{
    QVERIFY(QFileInfo::exists(m_file + QStringLiteral(".workingcopy")));
    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_file, false, true), KVXMainWindow::DocumentResult::Done);
    KVXSqlTableModel *reports = window.document()->modelEntryAll();
    QCOMPARE(reports->fieldData(0, QStringLiteral("env_weather1")).toString() == Typed, kept);
    QCOMPARE(reports->fieldData(0, QStringLiteral("env_weather2")).toString() == TypedSecond, kept);
    QCOMPARE(window.documentHasUnsavedWork(), kept);
    window.closeDocument(false);
}

void TstTermination::typedTextOutlivesTheSignal_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("kept");
    QTest::newRow("SIGTERM: shutdown or logout") << QList<int> { SIGTERM } << true;
    QTest::newRow("SIGHUP: closed terminal") << QList<int> { SIGHUP } << true;
    // A session's stop sends both at once: the second must not end the
    // program before the first was handled.
    QTest::newRow("SIGTERM with SIGHUP") << QList<int> { SIGTERM, SIGHUP } << true;
    QTest::newRow("SIGHUP with SIGTERM") << QList<int> { SIGHUP, SIGTERM } << true;
    // Nothing can be done on a SIGKILL: the text since the last switch goes.
    QTest::newRow("SIGKILL") << QList<int> { SIGKILL } << false;
}

void TstTermination::typedTextOutlivesTheSignal()
{
    QFETCH(QList<int>, sent);
    QFETCH(bool, kept);
    const int status = typeThenSignal(m_file, sent);
    QVERIFY2(status != -1, "the program did not come up with the report");
    // Two signals sent at once may be taken in either order.
    QVERIFY2(WIFSIGNALED(status) && sent.contains(WTERMSIG(status)),
             qPrintable(QStringLiteral("status %1").arg(status)));
    compareNextOpen(kept);
}

namespace {
// Runs a copy of this test program on an X server of its own with the
// document (none: a new one, untouched), ends the server once the program
// is up, and checks that the program ended as Qt ends it then.
void endByTheDisplay(const QString &document, const QString &name = QString())
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    QVERIFY2(!server.isEmpty(), "Xvfb is not installed (scripts/setup installs it)");
    QProcess display;
    display.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    display.start(server,
                  { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24") });
    QVERIFY(display.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine() || display.state() != QProcess::Running,
                             30000 * KvxTest::SanitizerSlowdown);
    const QByteArray number = display.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb found no display");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"),
                       QStringLiteral(":") + QString::fromLatin1(number));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(DisplayChildDocument), document);
    environment.insert(QString::fromLatin1(DisplayChildName), name);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine() || program.state() != QProcess::Running,
                             60000 * KvxTest::SanitizerSlowdown);
    QCOMPARE(program.readLine().trimmed(), QByteArray("typed"));

    display.kill();
    QVERIFY(display.waitForFinished());
    QVERIFY(program.waitForFinished(60000 * KvxTest::SanitizerSlowdown));
    const QByteArray errors = program.readAllStandardError();
    // Qt's X11 plugin ends the process with exit(1) when the display goes.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 1,
             errors.constData());
    QVERIFY2(errors.contains("X11 connection broke"), errors.constData());
}
} // namespace

void TstTermination::typedTextOutlivesTheDisplay()
{
    endByTheDisplay(m_file);
    if (QTest::currentTestFailed())
        return;
    compareNextOpen(true);
}

// A new document never saved: what was typed into it goes into its store,
// which the signal leaves in the folder of new documents, and the next
// start offers it: "Öffnen" takes it up as the new document with unsaved
// work, "Später" keeps it for the start after, "Verwerfen" removes it.
void TstTermination::newDocumentOutlivesTheSignal_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("seen");
    QTest::addColumn<bool>("stays");
    QTest::newRow("SIGTERM, opened") << int(SIGTERM) << int(QMessageBox::Open)
                                     << QByteArray("new|Nieselregen|unsaved|1") << true;
    QTest::newRow("SIGHUP, opened")
        << int(SIGHUP) << int(QMessageBox::Open) << QByteArray("new|Nieselregen|unsaved|1") << true;
    QTest::newRow("SIGTERM, later")
        << int(SIGTERM) << int(QMessageBox::Cancel) << QByteArray("new||saved|1") << true;
    QTest::newRow("SIGHUP, discarded")
        << int(SIGHUP) << int(QMessageBox::Discard) << QByteArray("new||saved|1") << false;
}

void TstTermination::newDocumentOutlivesTheSignal()
{
    QFETCH(int, sent);
    QFETCH(int, answer);
    QFETCH(QByteArray, seen);
    QFETCH(bool, stays);
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
    const int status = typeThenSignal(QString(), { sent });
    QVERIFY2(status != -1, "the program did not come up with the new document");
    QVERIFY2(sent == 0 ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                       : WIFSIGNALED(status) && WTERMSIG(status) == sent,
             qPrintable(QStringLiteral("status %1").arg(status)));
    const QStringList left = KVXDocument::leftNewDocuments();
    QCOMPARE(left.size(), 1);

    QCOMPARE(nextStart(QMessageBox::StandardButton(answer)), seen);
    // The next start ended as a kill ends it: a store it took up is left
    // again with the work; one it discarded is gone.
    QCOMPARE(KVXDocument::leftNewDocuments().contains(left.first()), stays);
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
}

namespace {
QString newDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tarnholm - Software/Werkjournal/new-documents");
}

QStringList newDocumentsFolderEntries()
{
    return QDir(newDocumentsFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

// A run that started without a document and was ended with nothing typed:
// a shutdown, a logout or a closed terminal removes its new document's
// store as a close does, so that nothing stays in the folder of new
// documents; a kill leaves it, and the next start removes it without a
// word. Three logouts in a row give no question at the next start.
void TstTermination::untouchedNewDocumentIsNeverOffered_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("runs");
    QTest::newRow("three logouts (SIGTERM)") << int(SIGTERM) << 3;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 1;
    QTest::newRow("SIGKILL") << int(SIGKILL) << 1;
}

void TstTermination::untouchedNewDocumentIsNeverOffered()
{
    QFETCH(int, sent);
    QFETCH(int, runs);
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
    for (int run = 0; run < runs; ++run) {
        const QStringList before = newDocumentsFolderEntries();
        const int status = typeThenSignal(QString(), { sent }, false);
        QVERIFY2(status != -1, "the program did not come up with the new document");
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == sent,
                 qPrintable(QStringLiteral("status %1").arg(status)));
        if (sent == SIGKILL)
            QVERIFY(newDocumentsFolderEntries() != before);
        else
            QCOMPARE(newDocumentsFolderEntries(), before);
    }
    const QStringList left = newDocumentsFolderEntries();
    QCOMPARE(nextStart(QMessageBox::Open), QByteArray("new||saved|0"));
    for (const QString &name : left)
        QVERIFY2(!newDocumentsFolderEntries().contains(name), qPrintable(name));
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
}

// The display's end removes an untouched new document's store as a close
// does: nothing of it stays in the folder of new documents.
void TstTermination::untouchedNewDocumentGoesWithTheDisplay()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
    const QStringList before = newDocumentsFolderEntries();
    endByTheDisplay(QString());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(newDocumentsFolderEntries(), before);
}

namespace {
// Whether the document file on disk is in the current format: the last
// table the upgrade adds is there.
bool fileInCurrentFormat(const QString &file)
{
    return KvxTest::fileRows(file,
                             QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'table' AND name = 'entry_equipment'"))
        == QStringList { QStringLiteral("1") };
}

int upgradeQuestions(const KVXMessage::Recorder &boxes)
{
    int questions = 0;
    for (const auto &request : boxes.requests())
        questions += request.text.contains(QLatin1String("aktuellen Dateiformat"))
            && request.text.endsWith(QLatin1String("Vorgang fortsetzen?"));
    return questions;
}
} // namespace

// An older document opened (the upgrade's notice comes), the program ended
// by a logout, the document opened again from the working copy the run
// left, which holds the current format already: the save that turns the
// file on disk into the current format still asks first, and a cancelled
// question leaves the file in its older format.
void TstTermination::olderDocumentAskedAgainAfterTheSignal()
{
    const QString old = m_dir->filePath(QStringLiteral("alt.wj2"));
    {
        QFile fixture(qEnvironmentVariable("KVX_SOURCE_DIR")
                      + QStringLiteral("/tests/fixtures/document-v01.sql"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QVERIFY(KvxTest::runSql(old, QString::fromUtf8(fixture.readAll())));
    }
    QVERIFY(!fileInCurrentFormat(old));
    const int status = typeThenSignal(old, { SIGTERM }, false);
    QVERIFY2(status != -1, "the program did not come up with the report");
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM,
             qPrintable(QStringLiteral("status %1").arg(status)));
    QVERIFY(QFileInfo::exists(old + QStringLiteral(".workingcopy")));
    QVERIFY(!fileInCurrentFormat(old));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(old, false, true), KVXMainWindow::DocumentResult::Done);
    auto *save = window.findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    boxes.clear();
    boxes.queueAnswer(QMessageBox::Cancel);
    save->trigger();
    QCOMPARE(upgradeQuestions(boxes), 1);
    QVERIFY(!fileInCurrentFormat(old));
    boxes.clear();
    save->trigger();
    QCOMPARE(upgradeQuestions(boxes), 1);
    QVERIFY(fileInCurrentFormat(old));
    window.closeDocument(false);
}

// A name typed into a fresh row of the attendees and left in the picker:
// the end stores the report without the offer's dialog, as nobody is there
// to answer it, ends within the session's grace time, and keeps the name
// beside the report's edits; the next open says which name waited.
void TstTermination::waitingNameAsksNothingAtTheEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("SIGTERM, SIGKILL after the grace time") << QStringLiteral("SIGTERM");
    QTest::newRow("SIGHUP, SIGKILL after the grace time") << QStringLiteral("SIGHUP");
    QTest::newRow("the display's end") << QStringLiteral("display");
}

void TstTermination::waitingNameAsksNothingAtTheEnd()
{
    QFETCH(QString, end);
    if (end == QLatin1String("display")) {
        endByTheDisplay(m_file, WaitingName);
        if (QTest::currentTestFailed())
            return;
    } else {
        const int sent = end == QLatin1String("SIGTERM") ? SIGTERM : SIGHUP;
        s_waitingName = WaitingName;
        qint64 took = 0;
        const int status
            = typeThenSignal(m_file, { sent }, true, 10000 * KvxTest::SanitizerSlowdown, &took);
        s_waitingName.clear();
        QVERIFY2(status != -1, "the program did not come up with the name typed");
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == sent,
                 qPrintable(QStringLiteral("status %1 after %2 ms").arg(status).arg(took)));
        qInfo("ended %lld ms after %s", took, qPrintable(end));
    }
    // The open that takes the work up has the texts and says the name once.
    QVERIFY(QFileInfo::exists(m_file + QStringLiteral(".workingcopy")));
    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_file, false, true), KVXMainWindow::DocumentResult::Done);
    KVXSqlTableModel *reports = window.document()->modelEntryAll();
    QCOMPARE(reports->fieldData(0, QStringLiteral("env_weather1")).toString(), Typed);
    QVERIFY(window.documentHasUnsavedWork());
    const auto said = [&boxes] {
        QStringList texts;
        for (const KVXMessage::Request &box : boxes.requests()) {
            if (box.icon == QMessageBox::Information)
                texts << box.text;
        }
        return texts;
    };
    QTRY_COMPARE(said().size(), 1);
    QVERIFY2(said().first().contains(QStringLiteral("„%1“").arg(WaitingName)),
             qPrintable(said().first()));
    QVERIFY2(said().first().contains(QStringLiteral("Bericht 001")), qPrintable(said().first()));
    QCOMPARE(KVXWaitingNames::take(), QStringList());
    window.closeDocument(false);
}

namespace {
const QString TypedInDialog = QStringLiteral("PN_TERM");

// The dialog is what the end finds open, the last of `count` (a cell's
// dialog stands over its editor, which the end keeps too); the child ends
// with 10 where not.
void endFindsTheDialog(QWidget *shown, int count = 1)
{
    const QList<KVXDialogEdits::Shown> open = KVXDialogEdits::open();
    if (open.size() != count || open.last().dialog != shown)
        _exit(10);
}

// Opens the dialog through the window's own action once the program shows
// its new document, types into it as the user would and leaves it open;
// typed() then. The child ends with 6 where the text did not arrive.
void typeIntoDialog(KVXMainWindow *window, const QString &dialog,
                    const std::function<void()> &typed)
{
    QApplication::setActiveWindow(window);
    const auto type = [typed](QWidget *shown, QWidget *field, int open = 1) {
        // A form that asks drops what comes at once after it appears, as a
        // user typing on would not know it is there; the user types it again
        // once it takes keys, as its word under the fields says.
        auto *line = qobject_cast<QLineEdit *>(field);
        for (int tries = 0;; ++tries) {
            if (!KvxTest::untilItTakesKeys(shown, 30000) || !field || tries == 3)
                _exit(6);
            QApplication::setActiveWindow(shown);
            field->setFocus(Qt::OtherFocusReason);
            KvxTest::settle();
            KvxTest::typeAsUser(TypedInDialog);
            KvxTest::settle();
            if (!line || line->text() == TypedInDialog)
                break;
        }
        endFindsTheDialog(shown, open);
        typed();
    };
    if (dialog == QLatin1String("Projektdaten bearbeiten")) {
        KvxTest::whenModal<KVXProjectDataWidget>([type](KVXProjectDataWidget *shown) {
            type(shown, shown->findChild<QLineEdit *>(QStringLiteral("lineEditProjectNumber")));
        });
        window->findChild<QAction *>(QStringLiteral("actionSettingsProjectData"))->trigger();
    } else if (dialog == QLatin1String("Firmenliste")) {
        KvxTest::whenModal<KVXProjectDataWidget>([type](KVXProjectDataWidget *shown) {
            auto *list = shown->findChild<KVXTableView *>(QStringLiteral("tableViewCompanies1"));
            if (!list)
                _exit(6);
            QTest::mouseClick(list->addButton(), Qt::LeftButton);
            KvxTest::settle();
            KVXSqlTableModel *model = list->sqlModel();
            const QModelIndex cell = list->model()->index(
                list->currentIndex().row(), model->fieldIndex(QStringLiteral("company")));
            list->setCurrentIndex(cell);
            list->edit(cell);
            KvxTest::settle();
            type(shown, QApplication::focusWidget());
        });
        window->findChild<QAction *>(QStringLiteral("actionSettingsCompanyList"))->trigger();
    } else if (dialog == QStringLiteral("die vergrößerte Tabelle")) {
        auto *view
            = window->entryWidget()->findChild<KVXTableView *>(QStringLiteral("entrydataConcern"));
        if (!view)
            _exit(6);
        KvxTest::showPageOf(view);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        KvxTest::settle();
        const int row = view->currentIndex().row();
        KvxTest::whenModal<KVXTableViewDialog>([type, row](KVXTableViewDialog *shown) {
            KVXTableView *big = shown->tableView();
            const QModelIndex cell = big->model()->index(
                row, big->sqlModel()->fieldIndex(QStringLiteral("description")));
            big->setFocus(Qt::OtherFocusReason);
            big->setCurrentIndex(cell);
            big->edit(cell);
            KvxTest::settle();
            type(shown, QApplication::focusWidget());
        });
        QTest::mouseClick(view->bigviewButton(), Qt::LeftButton);
    } else if (dialog == QLatin1String("Zeiterfassung")) {
        // A count typed on a fresh crew's persons opens the recording, the
        // rest of it and the crew's kind are typed on in there.
        auto *view = window->entryWidget()->findChild<KVXTableView *>(
            QStringLiteral("entrydataWorkforce"));
        if (!view)
            _exit(6);
        KvxTest::showPageOf(view);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        KvxTest::settle();
        KVXSqlTableModel *crews = view->sqlModel();
        const QModelIndex persons = view->model()->index(
            view->currentIndex().row(), crews->fieldIndex(QStringLiteral("person_count")));
        if (!persons.isValid())
            _exit(6);
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(persons);
        KvxTest::whenModal<KVXTimeRecordingWidget>([typed](KVXTimeRecordingWidget *shown) {
            if (!KvxTest::untilItTakesKeys(shown, 30000))
                _exit(6);
            QApplication::setActiveWindow(shown);
            KvxTest::settle();
            KvxTest::typeAsUser(QStringLiteral("2"));
            KvxTest::press(Qt::Key_Tab);
            KvxTest::typeAsUser(TypedInDialog);
            KvxTest::settle();
            endFindsTheDialog(shown);
            typed();
        });
        QTest::keyClicks(view, QStringLiteral("1"));
    } else if (dialog == QStringLiteral("Neu…")) {
        // A name nobody has, Tab after it: "Neu…" comes with the name in
        // it, and the firm is typed on in there.
        KvxTest::whenModal<KVXCompanyDialog>([type](KVXCompanyDialog *shown) {
            type(shown, shown->findChild<QLineEdit *>(QStringLiteral("le_company")), 2);
        });
        if (!typeWaitingName(window, WaitingName))
            _exit(6);
        KvxTest::press(Qt::Key_Tab);
    }
}

// The program started without a document in a child process, the text
// typed into the dialog, then the signal (0: the window system's request to
// end). The child's end status, or -1.
int typeIntoDialogThenSignal(const QString &dialog, int signal)
{
    KvxTest::ChildPipe ready;
    if (!ready.isOpen())
        return -1;
    const pid_t child = KvxTest::forkAlone();
    if (child < 0)
        return -1;
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        QTimer poll;
        KvxTest::whenReportShown(poll, [&ready, dialog, signal](KVXMainWindow *window) {
            QTimer::singleShot(60000, [] { _exit(8); });
            typeIntoDialog(window, dialog, [&ready, signal] {
                ready.say("r");
                if (signal == 0)
                    windowSystemEnds();
            });
        });
        KVXProgram::run(*qApp, QStringList());
        _exit(5);
    }
    const bool typed = ready.heardWithin(60000 * KvxTest::SanitizerSlowdown);
    if (typed && signal != 0)
        ::kill(child, signal);
    int status = 0;
    qint64 took = 0;
    if (!typed ? !KvxTest::waitForChild(child, &status)
               : !KvxTest::waitWithGrace(child, &status, 10000 * KvxTest::SanitizerSlowdown, &took))
        return -1;
    if (!typed)
        qWarning("the child ended with status %d before it typed", status);
    return typed ? status : -1;
}
} // namespace

// Text typed into an open dialog of a new document and not confirmed: the
// end puts it into the new document's store as the dialog's OK would, the
// store stays, and the next start offers it with the text.
void TstTermination::dialogTextOutlivesTheSignal_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("kept"); // a query of the store that counts the text
    const QString project
        = QStringLiteral("SELECT count(*) FROM kvx WHERE projectnumber = 'PN_TERM'");
    const QString company
        = QStringLiteral("SELECT count(*) FROM company WHERE company = 'PN_TERM'");
    const QString concern
        = QStringLiteral("SELECT count(*) FROM entry_concern WHERE description = 'PN_TERM'");
    for (const int sent : { SIGTERM, SIGHUP }) {
        const char *name = sent == SIGTERM ? "SIGTERM" : "SIGHUP";
        QTest::addRow("Projektdaten bearbeiten, %s", name)
            << QStringLiteral("Projektdaten bearbeiten") << sent << project;
        QTest::addRow("Firmenliste, %s", name) << QStringLiteral("Firmenliste") << sent << company;
        QTest::addRow("die vergrößerte Tabelle, %s", name)
            << QStringLiteral("die vergrößerte Tabelle") << sent << concern;
    }
    // An entry nobody confirmed is not made: what its "Neu…" held is kept
    // for the next open to name, the name typed in the picker with it.
    for (const int sent : { SIGTERM, SIGHUP })
        QTest::addRow("Neu…, %s", sent == SIGTERM ? "SIGTERM" : "SIGHUP")
            << QStringLiteral("Neu…") << sent
            << QStringLiteral("SELECT count(*) FROM meta WHERE key = 'waitingNames' AND value = "
                              "'Firma „PN_TERM“, Nachname „Zacharias Zett“ – eingegeben in "
                              "„Am Bau beteiligte Person anlegen“, nicht bestätigt' AND NOT "
                              "EXISTS (SELECT 1 FROM company WHERE lastname = 'Zacharias Zett')");
    // The window system's request to end (0) keeps them as a signal does.
    QTest::newRow("Projektdaten bearbeiten, the window system's end")
        << QStringLiteral("Projektdaten bearbeiten") << 0 << project;
    QTest::newRow("Neu…, the window system's end")
        << QStringLiteral("Neu…") << 0
        << QStringLiteral("SELECT count(*) FROM meta WHERE key = 'waitingNames' AND value LIKE "
                          "'Firma „PN_TERM“, Nachname „Zacharias Zett“ – %'");
    // The recording's crews go into the document, their sum into the
    // report's crew.
    QTest::newRow("Zeiterfassung, SIGTERM")
        << QStringLiteral("Zeiterfassung") << int(SIGTERM)
        << QStringLiteral("SELECT count(*) FROM entry_time_recording t JOIN entry_workforce w "
                          "ON w.id = t.workforce_id WHERE t.person_count = 12 AND "
                          "t.person_type = 'PN_TERM' AND w.person_count = 12");
}

void TstTermination::dialogTextOutlivesTheSignal()
{
    QFETCH(QString, dialog);
    QFETCH(int, sent);
    QFETCH(QString, kept);
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
    const int status = typeIntoDialogThenSignal(dialog, sent);
    QVERIFY2(status != -1, "the program did not come up with the text typed into the dialog");
    QVERIFY2(sent == 0 ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                       : WIFSIGNALED(status) && WTERMSIG(status) == sent,
             qPrintable(QStringLiteral("status %1").arg(status)));
    const QStringList left = KVXDocument::leftNewDocuments();
    QCOMPARE(left.size(), 1);
    QVERIFY2(KvxTest::sqlite(left.first(), kept) == QStringLiteral("1"),
             qPrintable(KvxTest::sqlite(left.first(), QStringLiteral("SELECT * FROM meta"))));
    const QList<QByteArray> next = nextStart(QMessageBox::Open).split('|');
    QCOMPARE(next.value(2), QByteArray("unsaved"));
    // The start's offer; and where an entry was left unconfirmed, the open
    // names it.
    QCOMPARE(next.value(3), QByteArray(dialog == QStringLiteral("Neu…") ? "2" : "1"));
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
}

// A logout through the session manager: its request to keep the data (the
// program runs on after it) and its "die". Neither asks anything: the
// program would wait on the question until the session kills it. The
// request keeps the report's edits in the working copy, so even the kill
// after it loses nothing; the "die" keeps them and ends the program.
void TstTermination::sessionEndAsksNothing_data()
{
    QTest::addColumn<bool>("die");
    QTest::newRow("the session's save request, then SIGKILL") << false;
    QTest::newRow("the session manager's die") << true;
}

void TstTermination::sessionEndAsksNothing()
{
    QFETCH(bool, die);
    const int status = KvxTest::signalOnceUp(
        { m_file },
        [die](KVXMainWindow *window) {
            typeTexts(window);
            KVXMessage::setResponder(
                [](const KVXMessage::Request &) -> QMessageBox::StandardButton { _exit(11); });
            if (die) {
                windowSystemEnds();
                return;
            }
            QGuiApplicationPrivate::instance()->commitData();
            KvxTest::settle();
            if (!window->isVisible() || !window->document())
                _exit(12);
        },
        die ? QList<int>() : QList<int> { SIGKILL });
    QVERIFY2(status != -1, "the program did not come up with the report");
    QVERIFY2(die ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                 : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             qPrintable(QStringLiteral("status %1").arg(status)));
    compareNextOpen(true);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(DisplayChildDocument))
        return runOnDisplay(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    return KvxTest::runTest<TstTermination>(argc, argv, KvxTest::DocumentApp);
}

#include "tst_termination.moc"

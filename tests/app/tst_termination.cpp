// A shutdown, a logout, a closed terminal or the X server's end ends the
// program without a switch of report or a save: the program, run in a
// process of its own through its whole start-up with a document, is ended
// after texts were typed into the open report. It ends as the signal (or
// the display's end) ends it, and the next open takes the texts up as
// unsaved work.
#include "app/kvxprogram.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/runprogram.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/userkeys.h"
#include "ui_kvxentrywidget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString Typed = QStringLiteral("Nieselregen");
const QString TypedSecond = QStringLiteral("Hagel");

// Set for the copy of this test program that runs the program on a display
// of its own: the document it opens.
const char DisplayChildDocument[] = "KVX_TERMINATION_DISPLAY_CHILD";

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
}

// Runs the program on the document in a child process (without a document
// it starts with a new one), types the texts, and sends the child each of
// `signals` at once. The child's end status, or -1.
int typeThenSignal(const QString &file, const QList<int> &signals_, bool type = true)
{
    return KvxTest::signalOnceUp(
        file.isEmpty() ? QStringList() : QStringList { file },
        [type](KVXMainWindow *window) {
            if (type)
                typeTexts(window);
        },
        signals_);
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
void endByTheDisplay(const QString &document)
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
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == sent,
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

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(DisplayChildDocument))
        return runOnDisplay(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    return KvxTest::runTest<TstTermination>(argc, argv, KvxTest::DocumentApp);
}

#include "tst_termination.moc"

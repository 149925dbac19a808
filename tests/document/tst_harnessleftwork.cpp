// The harness's commands on a document whose working copy a killed run left
// with committed, unsaved work: a command that does not save leaves the
// working copy where the next open takes the work up again and says so;
// "save" keeps the work in the document file.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString LeftName = QStringLiteral("Ungesichert");

using KvxTest::sqlite;

// Opens the document in a child process, renames the project, commits it to
// the working copy and kills the child, as a crash or a logout does.
bool leaveWorkingCopy(const QString &file)
{
    const pid_t child = KvxTest::forkAlone();
    if (child < 0)
        return false;
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXDocument document;
        if (KvxTest::shown(document.open(file)))
            _exit(3);
        if (!document.modelKvx()->setDataById(1, QStringLiteral("name"), LeftName)
            || !document.modelKvx()->submitAll())
            _exit(5);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    return KvxTest::waitForChild(child, &status) && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}
} // namespace

class TstHarnessLeftWork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandKeepsLeftWork_data();
    void commandKeepsLeftWork();
    void everyCommandOpensThroughTheHarness();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstHarnessLeftWork::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("bau.wj2")), QStringLiteral("bau"),
        [](const QString &path) { return KvxTest::savedDocument(path, 1, QStringLiteral("Alt")); });
    QVERIFY(!m_file.isEmpty());
    clearDocumentModified();
}

void TstHarnessLeftWork::cleanup()
{
    clearDocumentModified();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstHarnessLeftWork::commandKeepsLeftWork_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("saves");
    QTest::newRow("info") << "info" << false;
    QTest::newRow("open") << "open" << false;
    QTest::newRow("print-report") << "print-report" << false;
    QTest::newRow("save") << "save" << true;
}

void TstHarnessLeftWork::commandKeepsLeftWork()
{
    QFETCH(QString, command);
    QFETCH(bool, saves);
    // The one report, by its number's value.
    const QString number
        = QString::number(sqlite(m_file, QStringLiteral("SELECT count(*) FROM entry")).toInt());
    QCOMPARE(number, QStringLiteral("1"));
    QVERIFY(leaveWorkingCopy(m_file));
    const QString workingCopy = m_file + QStringLiteral(".workingcopy");
    QVERIFY(QFileInfo::exists(workingCopy));

    QStringList arguments { command, m_file };
    if (command == QLatin1String("print-report"))
        arguments << number << m_dir->filePath(QStringLiteral("bericht.pdf"));
    QProcess tool;
    tool.start(qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool"), arguments);
    QVERIFY(tool.waitForFinished(120000));
    const QString said = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, qPrintable(said));

    if (saves) {
        QCOMPARE(sqlite(m_file, QStringLiteral("SELECT name FROM kvx WHERE id = 1")), LeftName);
        QVERIFY(!QFileInfo::exists(workingCopy));
        return;
    }
    QCOMPARE(sqlite(m_file, QStringLiteral("SELECT name FROM kvx WHERE id = 1")),
             QStringLiteral("Alt"));
    QVERIFY2(QFileInfo::exists(workingCopy), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Ungesicherte Arbeit")) && said.contains(workingCopy),
             qPrintable(said));

    // The next open takes the work up as unsaved, as after the kill.
    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXDocument document;
    QVERIFY(!KvxTest::shown(document.open(m_file)));
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(), LeftName);
    QVERIFY(document.hasUnsavedChanges());
    QVERIFY(!KvxTest::shown(document.close()));
}

// Every command of the harness opens and closes its document through the
// pair that keeps a killed run's work, found from the sources: an open or a
// close of its own would throw that work away again.
void TstHarnessLeftWork::everyCommandOpensThroughTheHarness()
{
    const QRegularExpression own(
        QStringLiteral("\\b\\w*[dD]ocument\\w*\\s*(?:\\.|->)\\s*(?:open|close)\\s*\\("));
    const QRegularExpression through(QStringLiteral("\\bKvxTool::(?:opened|closed)\\s*\\("));
    const QMap<QString, QString> texts = KvxTest::sourceTexts({ QStringLiteral("tools/kvxtool") });
    QVERIFY(texts.size() > 10);
    QStringList offenders;
    int calls = 0;
    for (auto file = texts.cbegin(); file != texts.cend(); ++file) {
        auto found = through.globalMatch(file.value());
        while (found.hasNext()) {
            found.next();
            ++calls;
        }
        // The pair itself.
        if (file.key().endsWith(QLatin1String("/main.cpp"))
            || file.key().endsWith(QLatin1String("/kvxtool.h")))
            continue;
        auto match = own.globalMatch(file.value());
        while (match.hasNext()) {
            const int at = match.next().capturedStart();
            offenders << QStringLiteral("%1:%2")
                             .arg(file.key())
                             .arg(file.value().left(at).count(QLatin1Char('\n')) + 1);
        }
    }
    qInfo("opens and closes through the harness: %d", calls);
    QVERIFY(calls > 40);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

KVX_TEST_MAIN(TstHarnessLeftWork, KvxTest::DocumentApp)
#include "tst_harnessleftwork.moc"

// The harness's commands on a document whose working copy a killed run left
// with committed, unsaved work: a command that does not save leaves the
// working copy where the next open takes the work up again and says so;
// "save" keeps the work in the document file.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/killedrun.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString LeftName = QStringLiteral("Ungesichert");

using KvxTest::sqlite;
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
    m_file = KvxTest::killedRunDocument(m_dir->filePath(QStringLiteral("bau.wj2")));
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
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("saves");
    // After the document: NUMBER is the one report's number, a name with a
    // dot one in the test's folder.
    QTest::newRow("info") << QStringList { QStringLiteral("info") } << false;
    QTest::newRow("open") << QStringList { QStringLiteral("open") } << false;
    QTest::newRow("print-report") << QStringList {
        QStringLiteral("print-report"), QStringLiteral("NUMBER"), QStringLiteral("bericht.pdf")
    } << false;
    QTest::newRow("save") << QStringList { QStringLiteral("save") } << true;
    // Through the main window's actions.
    QTest::newRow("script-exchange export")
        << QStringList { QStringLiteral("script-exchange"), QStringLiteral("export"),
                         QStringLiteral("NUMBER"), QStringLiteral("bericht.wje") }
        << false;
    QTest::newRow("dropbox-off") << QStringList { QStringLiteral("dropbox-off") } << false;
    QTest::newRow("export-master")
        << QStringList { QStringLiteral("export-master"), QStringLiteral("folge.wj2") } << true;
    QTest::newRow("compact") << QStringList { QStringLiteral("compact") } << true;
}

void TstHarnessLeftWork::commandKeepsLeftWork()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, saves);
    // The one report, by its number's value.
    const QString number
        = QString::number(sqlite(m_file, QStringLiteral("SELECT count(*) FROM entry")).toInt());
    QCOMPARE(number, QStringLiteral("1"));
    QVERIFY(KvxTest::leaveWorkingCopy(m_file, LeftName));
    const QString workingCopy = m_file + QStringLiteral(".workingcopy");
    QVERIFY(QFileInfo::exists(workingCopy));

    for (QString &argument : arguments) {
        if (argument == QLatin1String("NUMBER"))
            argument = number;
        else if (argument.contains(QLatin1Char('.')))
            argument = m_dir->filePath(argument);
    }
    arguments.insert(1, m_file);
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
             KvxTest::killedRunSavedName());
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
    // A document's own open or close, and the main window's.
    const QRegularExpression own(
        QStringLiteral("\\b\\w*[dD]ocument\\w*(?:\\(\\))?\\s*(?:\\.|->)\\s*(?:open|close)\\s*\\(|"
                       "(?:\\.|->)\\s*(?:open|close)Document\\s*\\("));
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

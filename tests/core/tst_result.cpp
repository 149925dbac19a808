// A failed result holds no value in any build: reading one is a caller's
// fault that the program logs with the error and survives with a made-up
// value, and that stops a test program, so the suite names the caller. A
// failure made without words is the same kind of fault, and still reaches
// the user with a text.
#include "core/kvxerror.h"
#include "core/kvxresult.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

Q_DECLARE_METATYPE(KVXError)

namespace {

QStringList g_faults;

void recordFault(const QString &fault, const KVXError &error)
{
    g_faults << fault + QStringLiteral(": ") + error.fullText();
}

// Records faults instead of the test program's handler while it lives.
class FaultRecorder
{
public:
    FaultRecorder()
        : m_previous(KVXError::setFaultHandler(&recordFault))
    {
        g_faults.clear();
    }
    ~FaultRecorder() { KVXError::setFaultHandler(m_previous); }
    FaultRecorder(const FaultRecorder &) = delete;
    FaultRecorder &operator=(const FaultRecorder &) = delete;

private:
    KVXError::FaultHandler m_previous;
};

const char *const ChildVariable = "KVX_RESULT_CHILD";

} // namespace

class TstResult : public QObject
{
    Q_OBJECT

private slots:
    void failedResultHasNoValue_data();
    void failedResultHasNoValue();
    void programLogsAndGoesOn();
    void testsStop();
    void childReadsFailedValue();
    void failureWithoutWords();
};

void TstResult::failedResultHasNoValue_data()
{
    QTest::addColumn<KVXError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("failure") << KVXError::failure(QStringLiteral("Die Datei fehlt."))
                             << QStringLiteral("Die Datei fehlt.");
    QTest::newRow("cancel") << KVXError::cancelled() << QString();
    QTest::newRow("already shown") << KVXError::alreadyShown() << QString();
    // A driver that failed without saying so hands up a success value.
    QTest::newRow("success handed as failure")
        << KVXError() << QStringLiteral("Der Vorgang ist fehlgeschlagen.");
}

// Row 0 and id 0 are real rows: a failed result must not hand out 0 as if
// it were one, in a build without Q_ASSERT too.
void TstResult::failedResultHasNoValue()
{
    QFETCH(KVXError, error);
    QFETCH(QString, text);
    const KVXResult<int> failed = error;
    QVERIFY(failed.isError());
    QVERIFY(!failed.isOk());
    QCOMPARE(failed.error().userText(), text);
    FaultRecorder recorder;
    QCOMPARE(failed.value(), 0);
    QCOMPARE(g_faults.size(), 1);
    QVERIFY2(g_faults.first().startsWith(QStringLiteral("value() of a failed result")),
             qPrintable(g_faults.first()));
    QVERIFY(g_faults.first().endsWith(text));

    const KVXResult<int> ok = 0;
    QVERIFY(ok.isOk());
    QCOMPARE(ok.value(), 0);
    QCOMPARE(g_faults.size(), 1);
}

// Without a test's handler the fault is logged with the error, and the
// caller goes on with an empty value.
void TstResult::programLogsAndGoesOn()
{
    const KVXError::FaultHandler tests = KVXError::setFaultHandler(nullptr);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral(
                             "value\\(\\) of a failed result.*Der Bericht ist abgeschlossen")));
    const KVXResult<QString> failed
        = KVXError::failure(QStringLiteral("Der Bericht ist abgeschlossen."));
    const QString value = failed.value();
    KVXError::setFaultHandler(tests);
    QVERIFY(value.isEmpty());
}

// The handler every test program is linked with stops it at the read.
void TstResult::testsStop()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("childReadsFailedValue") });
    QVERIFY(child.waitForFinished(60000));
    const QString output
        = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("value() of a failed result: Die Datei fehlt.")),
             qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("went on")), qPrintable(output));
}

void TstResult::childReadsFailedValue()
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        QSKIP("run by testsStop in a process of its own");
    const KVXResult<int> failed = KVXError::failure(QStringLiteral("Die Datei fehlt."));
    const int value = failed.value();
    qWarning("went on with %d", value);
}

// An empty failure would show as nothing: it is a fault, and the user
// still reads that the work failed.
void TstResult::failureWithoutWords()
{
    FaultRecorder recorder;
    const KVXError error = KVXError::failure(QString());
    QVERIFY(error.isError());
    QVERIFY(!error.userText().isEmpty());
    QCOMPARE(g_faults.size(), 1);
    QVERIFY(g_faults.first().startsWith(QStringLiteral("failure without words")));

    g_faults.clear();
    const KVXError withDetail = KVXError::failure(QString(), QStringLiteral("disk I/O error"));
    QCOMPARE(withDetail.fullText(), QStringLiteral("disk I/O error"));
    QVERIFY(g_faults.isEmpty());
}

QTEST_GUILESS_MAIN(TstResult)

#include "tst_result.moc"

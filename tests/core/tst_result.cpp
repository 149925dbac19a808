// A failed result holds no value in any build: reading one is a caller's
// fault that the program logs with the error and survives with a made-up
// value, and that stops a test program, so the suite names the caller. A
// failure made without words, and a result made from an error value that is
// none, are the same kind of fault, and still reach the user with a text.
#include "core/kvxerror.h"
#include "core/kvxresult.h"
#include "tests/common/verifyok.h"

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

// The output of this test program run with one test function in a process of
// its own, which must fail; empty where it passed.
QString runChild(const QString &function)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), { function });
    if (!process.waitForFinished(60000))
        return QString();
    const QString output
        = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    const bool failed = process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0;
    return failed ? output : QString();
}

} // namespace

class TstResult : public QObject
{
    Q_OBJECT

private slots:
    void failedResultHasNoValue_data();
    void failedResultHasNoValue();
    void programLogsAndGoesOn();
    void testsStop_data();
    void testsStop();
    void childReadsFailedValue();
    void childMakesResultFromNoError();
    void childMakesFailureWithoutWords();
    void verifyOkNamesTheError();
    void childVerifiesFailedResult();
    void failureWithoutWords();
};

void TstResult::failedResultHasNoValue_data()
{
    QTest::addColumn<KVXError>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("madeFromNoError");
    QTest::newRow("failure") << KVXError::failure(QStringLiteral("Die Datei fehlt."))
                             << QStringLiteral("Die Datei fehlt.") << false;
    QTest::newRow("cancel") << KVXError::cancelled() << QString() << false;
    QTest::newRow("already shown") << KVXError::alreadyShown() << QString() << false;
    // A driver that failed without saying so hands up a success value: the
    // caller made a result of it without asking.
    QTest::newRow("success handed as failure")
        << KVXError() << QStringLiteral("Der Vorgang ist fehlgeschlagen.") << true;
}

// Row 0 and id 0 are real rows: a failed result must not hand out 0 as if
// it were one, in a build without Q_ASSERT too.
void TstResult::failedResultHasNoValue()
{
    QFETCH(KVXError, error);
    QFETCH(QString, text);
    QFETCH(bool, madeFromNoError);
    FaultRecorder recorder;
    const KVXResult<int> failed = error;
    if (madeFromNoError) {
        QCOMPARE(g_faults, QStringList { QStringLiteral("result made from no error: ") + text });
        g_faults.clear();
    }
    QVERIFY(g_faults.isEmpty());
    QVERIFY(failed.isError());
    QVERIFY(!failed.isOk());
    QCOMPARE(failed.error().userText(), text);
    QCOMPARE(failed.value(), 0);
    QCOMPARE(g_faults.size(), 1);
    QVERIFY2(g_faults.first().startsWith(QStringLiteral("value() of a failed result")),
             qPrintable(g_faults.first()));
    QVERIFY(g_faults.first().endsWith(text));

    const KVXResult<int> ok = 0;
    KVX_VERIFY_OK(ok);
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

// The handler every test program is linked with stops it at each kind of
// fault, with the fault and the error in its last words.
void TstResult::testsStop_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("said");
    QTest::newRow("value of a failed result")
        << QStringLiteral("childReadsFailedValue")
        << QStringLiteral("value() of a failed result: Die Datei fehlt.");
    QTest::newRow("result from no error")
        << QStringLiteral("childMakesResultFromNoError")
        << QStringLiteral("result made from no error: Der Vorgang ist fehlgeschlagen.");
    QTest::newRow("failure without words")
        << QStringLiteral("childMakesFailureWithoutWords")
        << QStringLiteral("failure without words: Der Vorgang ist fehlgeschlagen.");
}

void TstResult::testsStop()
{
    QFETCH(QString, child);
    QFETCH(QString, said);
    const QString output = runChild(child);
    QVERIFY2(output.contains(said), qPrintable(output));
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

void TstResult::childMakesResultFromNoError()
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        QSKIP("run by testsStop in a process of its own");
    const KVXResult<int> made = KVXError();
    qWarning("went on with %d", int(made.isError()));
}

void TstResult::childMakesFailureWithoutWords()
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        QSKIP("run by testsStop in a process of its own");
    const KVXError made = KVXError::failure(QString());
    qWarning("went on with %d", int(made.isError()));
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

// A failed check of a result names the error, so the test's output says
// why without a second run.
void TstResult::verifyOkNamesTheError()
{
    const QString output = runChild(QStringLiteral("childVerifiesFailedResult"));
    QVERIFY2(output.contains(QStringLiteral("Die Datei fehlt.")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("opened is ok")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("went on")), qPrintable(output));

    KVX_VERIFY_OK(KVXError());
    KVX_VERIFY_OK(KVXResult<int>(0));
}

void TstResult::childVerifiesFailedResult()
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        QSKIP("run by verifyOkNamesTheError in a process of its own");
    const KVXResult<int> opened = KVXError::failure(QStringLiteral("Die Datei fehlt."));
    KVX_VERIFY_OK(opened);
    qWarning("went on");
}

QTEST_GUILESS_MAIN(TstResult)

#include "tst_result.moc"

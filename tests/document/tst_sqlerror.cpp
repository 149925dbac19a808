// A failed statement reaches the user as one box: a sentence to act on, the
// driver's texts beneath it, and nothing of where in the code it happened.
#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "document/kvxsqlerror.h"
#include "tests/common/verifyok.h"

#include <QSqlError>
#include <QtTest>

// Builds QSqlError values, turns them into a KVXError with databaseError(), hands that to
// KVXMessage::showError() and reads the box back from a KVXMessage::Recorder. The table-driven
// test varies the two texts and the error type; the other one looks at the error value itself and
// at the button showError() returns. The Recorder has to exist before showError() is called,
// because the checks read what it took down.
class TstSqlError : public QObject
{
    Q_OBJECT

private slots:
    void failedStatementBox_data();
    void failedStatementBox();
    void errorValueCarriesTitleAndDetail();
};

void TstSqlError::failedStatementBox_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("detail");

    // The "type" column is an int and Qt Test wants a streamed value of exactly the column's type,
    // so the enum is turned into an int first.
    const int stmt = QSqlError::StatementError;
    QTest::newRow("both texts") << "Treiber"
                                << "no such table: x" << stmt << true
                                << "Treiber\nno such table: x";
    QTest::newRow("equal texts shown once") << "kaputt"
                                            << "kaputt" << stmt << true << "kaputt";
    QTest::newRow("database text alone") << ""
                                         << "disk I/O error" << stmt << true << "disk I/O error";
    QTest::newRow("no error type shows nothing")
        << "Treiber"
        << "Text" << int(QSqlError::NoError) << false << "";
    // A failure the driver gives no words for is still a failure.
    QTest::newRow("failure without words") << ""
                                           << "" << int(QSqlError::UnknownError) << true << "";
}

void TstSqlError::failedStatementBox()
{
    QFETCH(QString, driverText);
    QFETCH(QString, databaseText);
    QFETCH(int, type);
    QFETCH(bool, shown);
    QFETCH(QString, detail);

    KVXMessage::Recorder recorder;
    KVXMessage::showError(
        nullptr, databaseError(QSqlError(driverText, databaseText, QSqlError::ErrorType(type))));
    // The NoError row ends here, since first() must not be called on an empty list.
    if (!shown) {
        QVERIFY(recorder.requests().isEmpty());
        return;
    }
    QCOMPARE(recorder.requests().size(), 1);
    const KVXMessage::Request &box = recorder.requests().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Datenbankfehler"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // For "Treiber" and "no such table: x" the text has to end with a blank line and "Treiber\nno
    // such table: x" but not begin with it, so a sentence stands in front. With an empty detail
    // startsWith() would be true and the check would fail, hence the condition.
    if (!detail.isEmpty()) {
        QVERIFY2(box.text.endsWith(QStringLiteral("\n\n") + detail), qPrintable(box.text));
        QVERIFY(!box.text.startsWith(detail));
    }
    QVERIFY(!box.text.trimmed().isEmpty());
    for (const char *noise : { "Class name", "Function name", "Line" })
        QVERIFY2(!box.text.contains(QLatin1String(noise)), noise);
}

void TstSqlError::errorValueCarriesTitleAndDetail()
{
    // A default QSqlError has the type NoError, which must give a value that is no error.
    KVX_VERIFY_OK(databaseError(QSqlError()));
    const KVXError error
        = databaseError(QSqlError(QStringLiteral("Treiber"), QString(), QSqlError::ConnectionError),
                        QStringLiteral("Die Liste lässt sich nicht lesen."));
    QVERIFY(error.isError());
    QCOMPARE(error.userText(), QStringLiteral("Die Liste lässt sich nicht lesen."));
    QCOMPARE(error.detail(), QStringLiteral("Treiber"));

    // The recorder answers the question below with No. A value that is no error asks nothing, so
    // it returns NoButton instead of that answer.
    KVXMessage::Recorder recorder(QMessageBox::No);
    QCOMPARE(KVXMessage::showError(nullptr, KVXError()), QMessageBox::NoButton);
    QVERIFY(recorder.requests().isEmpty());
    QCOMPARE(KVXMessage::showError(
                 nullptr,
                 KVXError::question(QStringLiteral("Warnung"), QStringLiteral("Trotzdem?")),
                 QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(recorder.requests().last().icon, QMessageBox::Question);
    QCOMPARE(recorder.requests().last().title, QStringLiteral("Warnung"));
    QCOMPARE(recorder.requests().last().text, QStringLiteral("Trotzdem?"));
}

QTEST_MAIN(TstSqlError)
#include "tst_sqlerror.moc"

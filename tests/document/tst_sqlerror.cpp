// A failed statement reaches the user as one box: a sentence to act on, the
// driver's texts beneath it, and nothing of where in the code it happened.
#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "document/kvxsqlerror.h"

#include <QSqlError>
#include <QtTest>

class TstSqlError : public QObject
{
    Q_OBJECT

private slots:
    void reportSqlError_data();
    void reportSqlError();
    void errorValueCarriesTitleAndDetail();
};

void TstSqlError::reportSqlError_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("detail"); // empty: no box at all

    const int stmt = QSqlError::StatementError;
    QTest::newRow("both texts") << "Treiber"
                                << "no such table: x" << stmt << "Treiber\nno such table: x";
    QTest::newRow("equal texts shown once") << "kaputt"
                                            << "kaputt" << stmt << "kaputt";
    QTest::newRow("database text alone") << ""
                                         << "disk I/O error" << stmt << "disk I/O error";
    QTest::newRow("no error type shows nothing") << "Treiber"
                                                 << "Text" << int(QSqlError::NoError) << "";
    QTest::newRow("nothing to say shows nothing") << ""
                                                  << "" << int(QSqlError::UnknownError) << "";
}

void TstSqlError::reportSqlError()
{
    QFETCH(QString, driverText);
    QFETCH(QString, databaseText);
    QFETCH(int, type);
    QFETCH(QString, detail);

    KVXMessage::Recorder recorder;
    ::reportSqlError(QSqlError(driverText, databaseText, QSqlError::ErrorType(type)),
                     QStringLiteral("CWjPrintout"), QStringLiteral("print"), 42);
    if (detail.isEmpty()) {
        QVERIFY(recorder.requests().isEmpty());
        return;
    }
    QCOMPARE(recorder.requests().size(), 1);
    const KVXMessage::Request &box = recorder.requests().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Datenbankfehler"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.text.endsWith(QStringLiteral("\n\n") + detail), qPrintable(box.text));
    QVERIFY(!box.text.startsWith(detail));
    for (const char *noise : { "Class name", "Function name", "Line", "CWjPrintout", "42" })
        QVERIFY2(!box.text.contains(QLatin1String(noise)), noise);
}

void TstSqlError::errorValueCarriesTitleAndDetail()
{
    QVERIFY(databaseError(QSqlError()).isOk());
    const KvxError error
        = databaseError(QSqlError(QStringLiteral("Treiber"), QString(), QSqlError::ConnectionError),
                        QStringLiteral("Die Liste lässt sich nicht lesen."));
    QVERIFY(error.isError());
    QCOMPARE(error.userText(), QStringLiteral("Die Liste lässt sich nicht lesen."));
    QCOMPARE(error.detail(), QStringLiteral("Treiber"));

    KVXMessage::Recorder recorder(QMessageBox::No);
    QCOMPARE(KVXMessage::showError(nullptr, KvxError()), QMessageBox::NoButton);
    QVERIFY(recorder.requests().isEmpty());
    QCOMPARE(KVXMessage::showError(
                 nullptr,
                 KvxError::question(QStringLiteral("Warnung"), QStringLiteral("Trotzdem?")),
                 QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(recorder.requests().last().icon, QMessageBox::Question);
    QCOMPARE(recorder.requests().last().title, QStringLiteral("Warnung"));
    QCOMPARE(recorder.requests().last().text, QStringLiteral("Trotzdem?"));
}

QTEST_MAIN(TstSqlError)
#include "tst_sqlerror.moc"

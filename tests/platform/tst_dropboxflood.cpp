// The storage service's authorisation against a local server that answers
// without end, plainly, with a gzip body that inflates a thousandfold, or with
// a header that never ends (one line, many lines, "100 Continue" answers):
// the token request ends soon, says why, keeps no more of the answer than a
// token could be, and closes the connection at its end.
#include "platform/qdropbox.h"
#include "tests/common/cputime.h"
#include "tests/common/floodinghttp.h"

#include <QElapsedTimer>
#include <QtTest>

class TstDropboxFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodIsCutOff_data();
    void floodIsCutOff();
};

void TstDropboxFlood::floodIsCutOff_data()
{
    QTest::addColumn<bool>("accessToken");
    QTest::addColumn<int>("flood");
    QTest::newRow("request token, endless body")
        << false << int(KvxTest::FloodingHttpServer::EndlessBody);
    QTest::newRow("access token, endless body")
        << true << int(KvxTest::FloodingHttpServer::EndlessBody);
    QTest::newRow("request token, gzip bomb")
        << false << int(KvxTest::FloodingHttpServer::GzipBomb);
    QTest::newRow("access token, gzip bomb") << true << int(KvxTest::FloodingHttpServer::GzipBomb);
    QTest::newRow("request token, endless header line")
        << false << int(KvxTest::FloodingHttpServer::EndlessHeaderLine);
    QTest::newRow("access token, many header lines")
        << true << int(KvxTest::FloodingHttpServer::ManyHeaderLines);
    QTest::newRow("request token, 100 Continue flood")
        << false << int(KvxTest::FloodingHttpServer::ContinueFlood);
}

void TstDropboxFlood::floodIsCutOff()
{
    QFETCH(bool, accessToken);
    QFETCH(int, flood);
    // Made before the measure starts: the bomb's making is the server's cost.
    KvxTest::FloodingHttpServer::bomb();
    KvxTest::FloodingHttpServer service { KvxTest::FloodingHttpServer::Flood(flood) };
    QVERIFY(service.listen(QHostAddress::LocalHost));
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/1").arg(service.serverPort()));
    QDropbox dropbox(QStringLiteral("key"), QStringLiteral("secret"), QDropbox::HMACSHA1, api,
                     QUrl(QStringLiteral("http://127.0.0.1/authorize")));
    // Below the test's own wait, so that a bound that holds only by time
    // shows here as the wrong answer, not as a hang.
    dropbox.setTimeout(8000);
    const qint64 memoryBefore = KvxTest::peakMemoryKb();
    QElapsedTimer timer;
    timer.start();
    const bool taken
        = accessToken ? dropbox.requestAccessTokenAndWait() : dropbox.requestTokenAndWait();
    const qint64 elapsed = timer.elapsed();
    const qint64 grown = KvxTest::peakMemoryKb() - memoryBefore;
    qInfo("%s: %lld ms, peak memory grown by %lld kB, %lld bytes sent", QTest::currentDataTag(),
          elapsed, grown, service.bytesSent());
    QVERIFY(!taken);
    QCOMPARE(service.requests(), 1);
    QCOMPARE(dropbox.error(), int(QDropbox::ResponseParseError));
    QCOMPARE(dropbox.errorString(),
             QStringLiteral("Die Antwort des Dropbox-Dienstes ist zu groß."));
    // Far below the time-out: the answer is cut off, not waited out.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
    QTRY_COMPARE_WITH_TIMEOUT(service.openConnections(), 0, 2000);
}

QTEST_GUILESS_MAIN(TstDropboxFlood)
#include "tst_dropboxflood.moc"

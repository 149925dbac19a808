// The storage service's authorisation against a local server that answers
// without end, plainly, with a gzip body that inflates a thousandfold, or with
// a header that never ends (one line, many lines, "100 Continue" answers):
// the token request ends soon, says why, keeps no more of the answer than a
// token could be, and closes the connection at its end; so does a chunked
// answer whose chunk-size line carries an extension without end. A service
// that goes silent, or whose name server answers late, ends the request at
// its bound without a byte, shorter than its bound in all. An interim answer
// in small letters, which the transfer library reads as the final one, is
// refused for its status line, not as a network error.
#include "platform/qdropbox.h"
#include "tests/common/cputime.h"
#include "tests/common/floodinghttp.h"
#include "tests/common/lookupshim/slowlookup.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

namespace {

// Accepts every connection and says nothing.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                socket->setParent(this);
        });
    }
};

} // namespace

class TstDropboxFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodIsCutOff_data();
    void floodIsCutOff();
    void silenceEndsBeforeTheWhole_data();
    void silenceEndsBeforeTheWhole();
    void smallLetterInterimAnswer();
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
    QTest::newRow("access token, endless chunk extension")
        << true << int(KvxTest::FloodingHttpServer::EndlessChunkExtension);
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

void TstDropboxFlood::silenceEndsBeforeTheWhole_data()
{
    QTest::addColumn<bool>("slowLookup");
    QTest::newRow("a service that says nothing") << false;
    QTest::newRow("a name server that answers late") << true;
}

// No byte of an answer for a third of the request's time ends it as not
// answered in time, long before the whole is up, whether the service is
// silent or its name is still being looked up; the lookup is not waited for.
void TstDropboxFlood::silenceEndsBeforeTheWhole()
{
    QFETCH(bool, slowLookup);
    SilentServer service;
    QVERIFY(service.listen(QHostAddress::LocalHost));
    const char *const host = slowLookup ? "slow-lookup.test" : "127.0.0.1";
    if (slowLookup)
        KvxTest::SlowLookup::hold(host, 120 * 1000);
    const QUrl api(
        QStringLiteral("http://%1:%2/1").arg(QLatin1String(host)).arg(service.serverPort()));
    QDropbox dropbox(QStringLiteral("key"), QStringLiteral("secret"), QDropbox::HMACSHA1, api,
                     QUrl(QStringLiteral("http://127.0.0.1/authorize")));
    const int whole = 9000;
    dropbox.setTimeout(whole);
    QElapsedTimer timer;
    timer.start();
    const bool taken = dropbox.requestTokenAndWait();
    const qint64 elapsed = timer.elapsed();
    const int stillWaiting = KvxTest::SlowLookup::waiting();
    KvxTest::SlowLookup::release();
    qInfo("%s: %lld ms", QTest::currentDataTag(), elapsed);
    QVERIFY(!taken);
    QCOMPARE(dropbox.error(), int(QDropbox::TimedOut));
    QCOMPARE(dropbox.errorString(),
             QStringLiteral("Der Dropbox-Dienst hat nicht rechtzeitig geantwortet."));
    QVERIFY2(elapsed >= whole / QDropbox::IdleParts - 100 && elapsed < whole,
             qPrintable(QString::number(elapsed)));
    if (slowLookup) {
        QCOMPARE(stillWaiting, 1);
        QTRY_COMPARE_WITH_TIMEOUT(KvxTest::SlowLookup::waiting(), 0, 10000);
    }
}

void TstDropboxFlood::smallLetterInterimAnswer()
{
    const QByteArray token = "oauth_token=t&oauth_token_secret=s";
    KvxTest::OneAnswerServer service(
        "http/1.1 100 Continue\r\n\r\nhttp/1.1 200 OK\r\nContent-Length: "
        + QByteArray::number(token.size()) + "\r\n\r\n" + token);
    QVERIFY(service.listen(QHostAddress::LocalHost));
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/1").arg(service.serverPort()));
    QDropbox dropbox(QStringLiteral("key"), QStringLiteral("secret"), QDropbox::HMACSHA1, api,
                     QUrl(QStringLiteral("http://127.0.0.1/authorize")));
    dropbox.setTimeout(8000);
    QVERIFY(!dropbox.requestTokenAndWait());
    QCOMPARE(dropbox.errorString(),
             QStringLiteral("Die Statuszeile der Antwort des Dropbox-Dienstes ist nicht lesbar."));
    QCOMPARE(dropbox.error(), int(QDropbox::ResponseParseError));
}

QTEST_GUILESS_MAIN(TstDropboxFlood)
#include "tst_dropboxflood.moc"

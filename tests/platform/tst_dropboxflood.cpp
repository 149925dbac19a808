// The storage service's authorisation against a local server that answers
// without end: the token request ends soon, says why, and keeps no more of
// the answer than a token could be.
#include "platform/qdropbox.h"
#include "tests/common/cputime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Answers every request with a status line and then bytes for as long as the
// client reads them.
class FloodingService : public QTcpServer
{
public:
    FloodingService()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")
                    || socket->property("answering").toBool())
                    return;
                socket->setProperty("answering", true);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
                socket->write(block());
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
                if (socket->bytesToWrite() < 256 * 1024)
                    socket->write(block());
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

private:
    static QByteArray block() { return QByteArray("oauth_token=a&") + QByteArray(64 * 1024, 'x'); }
};

} // namespace

class TstDropboxFlood : public QObject
{
    Q_OBJECT

private slots:
    void endlessAnswerIsCutOff_data();
    void endlessAnswerIsCutOff();
};

void TstDropboxFlood::endlessAnswerIsCutOff_data()
{
    QTest::addColumn<bool>("accessToken");
    QTest::newRow("request token") << false;
    QTest::newRow("access token") << true;
}

void TstDropboxFlood::endlessAnswerIsCutOff()
{
    QFETCH(bool, accessToken);
    FloodingService service;
    QVERIFY(service.listen(QHostAddress::LocalHost));
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/1").arg(service.serverPort()));
    QDropbox dropbox(QStringLiteral("key"), QStringLiteral("secret"), QDropbox::HMACSHA1, api,
                     QUrl(QStringLiteral("http://127.0.0.1/authorize")));
    dropbox.setTimeout(20000);
    const qint64 memoryBefore = KvxTest::peakMemoryKb();
    QElapsedTimer timer;
    timer.start();
    const bool taken
        = accessToken ? dropbox.requestAccessTokenAndWait() : dropbox.requestTokenAndWait();
    const qint64 elapsed = timer.elapsed();
    QVERIFY(!taken);
    QCOMPARE(dropbox.error(), int(QDropbox::ResponseParseError));
    QCOMPARE(dropbox.errorString(),
             QStringLiteral("Die Antwort des Dropbox-Dienstes ist zu groß."));
    // Far below the time-out: the answer is cut off, not waited out.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    const qint64 grown = KvxTest::peakMemoryKb() - memoryBefore;
    QVERIFY2(grown < 100 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
}

QTEST_GUILESS_MAIN(TstDropboxFlood)
#include "tst_dropboxflood.moc"

// The bounded HTTP reply against local servers whose header never ends: one
// line without end, header lines without end, "100 Continue" answers without
// end. Each answer ends at its header bound, closes its connection there (the
// server sees the close, so nothing more is read), keeps the process's memory
// within what the reply may hold, and leaves the next request to be answered.
// A reply destroyed while a server still floods it returns at once. A name
// server that answers late holds neither the answer past its bounds nor a
// stop: both end while the lookup still waits, and a name whose lookup never
// returns holds one lookup, however many requests ask for it. A status line
// is read as the transfer library reads it, or refused in words of its own.
#include "platform/kvxboundedreply.h"
#include "tests/common/cputime.h"
#include "tests/common/floodinghttp.h"
#include "tests/common/lookupshim/slowlookup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Answers each request with 200 and a short body (or the answer given),
// then closes.
class GoodServer : public KvxTest::OneAnswerServer
{
public:
    explicit GoodServer(const QByteArray &answer
                        = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"
                          "kvxdesk:2.1\n")
        : OneAnswerServer(answer)
    {
    }
};

QNetworkRequest requestTo(const QTcpServer &server, const QString &host = "127.0.0.1")
{
    return QNetworkRequest(
        QUrl(QStringLiteral("http://%1:%2/update.php").arg(host).arg(server.serverPort())));
}

int entriesIn(const char *folder)
{
    return QDir(QString::fromLatin1(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
        .size();
}

// A name whose lookup answers only once the test lets it; one of its own
// for each case, so that no case meets the lookup another one let go
// before it has ended.
QByteArray slowName(const char *caseName)
{
    return QByteArray("slow-lookup-") + QByteArray(caseName).toLower().replace(' ', '-') + ".test";
}

} // namespace

class TstBoundedReply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerFlood_data();
    void headerFlood();
    void destroyedWhileFlooded();
    void slowNameLookup_data();
    void slowNameLookup();
    void heldLookupsBounded();
    void statusLine_data();
    void statusLine();
};

// One answered request first, so that what the first request of a process
// sets up once (the transfer library, its thread, the allocator's pools) is
// not counted as memory held for a flood.
void TstBoundedReply::initTestCase()
{
    GoodServer good;
    QVERIFY(good.listen(QHostAddress::LocalHost));
    KVXBoundedReply::Limits limits;
    limits.maxBody = 1024;
    QScopedPointer<KVXBoundedReply> reply(KVXBoundedReply::get(requestTo(good), limits));
    reply->waitForFinished();
    QCOMPARE(reply->outcome(), KVXBoundedReply::Complete);
}

void TstBoundedReply::headerFlood_data()
{
    QTest::addColumn<int>("flood");
    QTest::addColumn<qint64>("maxBody");
    using F = KvxTest::FloodingHttpServer;
    QTest::newRow("endless header line, status only") << int(F::EndlessHeaderLine) << qint64(0);
    QTest::newRow("endless header line, with body") << int(F::EndlessHeaderLine) << qint64(65536);
    QTest::newRow("many header lines, status only") << int(F::ManyHeaderLines) << qint64(0);
    QTest::newRow("many header lines, with body") << int(F::ManyHeaderLines) << qint64(65536);
    QTest::newRow("100 Continue flood, status only") << int(F::ContinueFlood) << qint64(0);
    QTest::newRow("100 Continue flood, with body") << int(F::ContinueFlood) << qint64(65536);
}

void TstBoundedReply::headerFlood()
{
    QFETCH(int, flood);
    QFETCH(qint64, maxBody);
    KvxTest::FloodingHttpServer server { KvxTest::FloodingHttpServer::Flood(flood) };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    KVXBoundedReply::Limits limits;
    limits.maxBody = maxBody;
    // Far beyond what the test waits: only the header bound may end it.
    limits.idleMs = 60000;
    limits.totalMs = 60000;

    const qint64 memoryBefore = KvxTest::peakMemoryKb();
    QElapsedTimer clock;
    clock.start();
    QScopedPointer<KVXBoundedReply> reply(KVXBoundedReply::get(requestTo(server), limits));
    reply->waitForFinished();
    const qint64 waited = clock.elapsed();
    // The connection is closed when the answer ends, not later.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 2000);
    const qint64 sentAtEnd = server.bytesSent();
    const qint64 grown = KvxTest::peakMemoryKb() - memoryBefore;
    qInfo("%s: %lld ms, peak memory grown by %lld kB, %lld bytes sent, %lld header bytes read",
          QTest::currentDataTag(), waited, grown, sentAtEnd, reply->headerBytes());

    QCOMPARE(reply->outcome(), KVXBoundedReply::TooLarge);
    QCOMPARE(reply->status(), 0);
    QVERIFY(reply->body().isEmpty());
    QVERIFY(reply->headerBytes() <= limits.maxHeader + 1024);
    QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
    // What the reply may hold, and some room for the allocator and the
    // server's own buffers in this process.
    QVERIFY2(grown * 1024 < KVXBoundedReply::heldAtMost(limits) + 4 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 kB").arg(grown)));
    QCOMPARE(server.bytesSent(), sentAtEnd);

    // The next request goes out and is answered.
    GoodServer good;
    QVERIFY(good.listen(QHostAddress::LocalHost));
    limits.maxBody = 1024;
    QScopedPointer<KVXBoundedReply> next(KVXBoundedReply::get(requestTo(good), limits));
    next->waitForFinished();
    QCOMPARE(next->outcome(), KVXBoundedReply::Complete);
    QCOMPARE(next->status(), 200);
    QCOMPARE(next->body(), QByteArray("kvxdesk:2.1\n"));
}

// The program ends without waiting for a server: a reply destroyed while a
// server still floods it returns at once and closes its connection.
void TstBoundedReply::destroyedWhileFlooded()
{
    KvxTest::FloodingHttpServer server { KvxTest::FloodingHttpServer::EndlessBody };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    KVXBoundedReply::Limits limits;
    limits.maxBody = qint64(1) << 40;
    limits.idleMs = 60000;
    limits.totalMs = 60000;
    auto *reply = KVXBoundedReply::get(requestTo(server), limits);
    QTRY_VERIFY_WITH_TIMEOUT(server.bytesSent() > 4 * 1024 * 1024, 10000);
    QVERIFY(!reply->isFinished());
    QElapsedTimer clock;
    clock.start();
    delete reply;
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 2000);
}

void TstBoundedReply::slowNameLookup_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("the bound without a byte") << "idle";
    QTest::newRow("the bound in all") << "total";
    QTest::newRow("abort") << "abort";
    QTest::newRow("destroyed") << "destroy";
}

// A name server that answers late (a captive portal, a VPN gone): the answer
// ends by its bound, and a stop returns at once, while the lookup still
// waits; the lookup left behind ends by itself, and the next request is
// answered.
void TstBoundedReply::slowNameLookup()
{
    QFETCH(QString, end);
    GoodServer good;
    QVERIFY(good.listen(QHostAddress::LocalHost));
    // Far beyond every bound here: it answers once the test lets it.
    const QByteArray name = slowName(QTest::currentDataTag());
    KvxTest::SlowLookup::hold(name.constData(), 120 * 1000);
    KVXBoundedReply::Limits limits;
    limits.maxBody = 1024;
    limits.idleMs = end == "idle" ? 500 : 60000;
    limits.totalMs = end == "total" ? 500 : 60000;
    QElapsedTimer clock;
    clock.start();
    QScopedPointer<KVXBoundedReply> reply(
        KVXBoundedReply::get(requestTo(good, QLatin1String(name)), limits));
    QTRY_COMPARE_WITH_TIMEOUT(KvxTest::SlowLookup::waiting(), 1, 10000);
    if (end == "abort") {
        QSignalSpy finished(reply.data(), &KVXBoundedReply::finished);
        clock.restart();
        reply->abort();
        const qint64 took = clock.elapsed();
        qInfo("abort took %lld ms", took);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->outcome(), KVXBoundedReply::Failed);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    } else if (end == "destroy") {
        clock.restart();
        reply.reset();
        const qint64 took = clock.elapsed();
        qInfo("destruction took %lld ms", took);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    } else {
        reply->waitForFinished();
        qInfo("ended after %lld ms", clock.elapsed());
        QCOMPARE(reply->outcome(), KVXBoundedReply::TimedOut);
        QCOMPARE(reply->status(), 0);
        QVERIFY(clock.elapsed() >= 450);
    }
    // Ended, and the lookup has not answered yet.
    const int stillWaiting = KvxTest::SlowLookup::waiting();
    KvxTest::SlowLookup::release();
    QCOMPARE(stillWaiting, 1);
    QTRY_COMPARE_WITH_TIMEOUT(KvxTest::SlowLookup::waiting(), 0, 10000);

    QScopedPointer<KVXBoundedReply> next(KVXBoundedReply::get(requestTo(good), limits));
    next->waitForFinished();
    QCOMPARE(next->outcome(), KVXBoundedReply::Complete);
    QCOMPARE(next->body(), QByteArray("kvxdesk:2.1\n"));
}

// A name server that never answers one name (glibc's resolver behind a
// truncating one, a captive portal): every request to it ends by its bounds,
// in a row or many at once, and all of them hold one lookup, one thread and
// what it holds, not one each.
void TstBoundedReply::heldLookupsBounded()
{
    GoodServer good;
    QVERIFY(good.listen(QHostAddress::LocalHost));
    const int threadsBefore = entriesIn("/proc/self/task");
    const int descriptorsBefore = entriesIn("/proc/self/fd");
    const QByteArray name = slowName("held");
    KvxTest::SlowLookup::hold(name.constData(), 3600 * 1000);
    KVXBoundedReply::Limits limits;
    limits.maxBody = 1024;
    limits.idleMs = 100;
    for (int i = 0; i < 40; ++i) {
        QScopedPointer<KVXBoundedReply> reply(
            KVXBoundedReply::get(requestTo(good, QLatin1String(name)), limits));
        reply->waitForFinished();
        QCOMPARE(reply->outcome(), KVXBoundedReply::TimedOut);
    }
    limits.idleMs = 500;
    std::vector<std::unique_ptr<KVXBoundedReply>> together;
    for (int i = 0; i < 100; ++i)
        together.emplace_back(KVXBoundedReply::get(requestTo(good, QLatin1String(name)), limits));
    for (const auto &reply : together) {
        reply->waitForFinished();
        QCOMPARE(reply->outcome(), KVXBoundedReply::TimedOut);
    }
    together.clear();
    const int threadsLeft = entriesIn("/proc/self/task") - threadsBefore;
    const int descriptorsLeft = entriesIn("/proc/self/fd") - descriptorsBefore;
    const int begun = KvxTest::SlowLookup::begun();
    qInfo("140 requests left %d threads, %d descriptors, %d lookups begun", threadsLeft,
          descriptorsLeft, begun);
    KvxTest::SlowLookup::release();
    QTRY_COMPARE_WITH_TIMEOUT(KvxTest::SlowLookup::waiting(), 0, 10000);
    QCOMPARE(begun, 1);
    QVERIFY2(threadsLeft <= 1, qPrintable(QString::number(threadsLeft)));
    QVERIFY2(descriptorsLeft <= 2, qPrintable(QString::number(descriptorsLeft)));

    // Answered now, the name is looked up again and leads to its server.
    KvxTest::SlowLookup::hold(name.constData(), 0);
    limits.idleMs = 10000;
    QScopedPointer<KVXBoundedReply> next(
        KVXBoundedReply::get(requestTo(good, QLatin1String(name)), limits));
    next->waitForFinished();
    QCOMPARE(next->outcome(), KVXBoundedReply::Complete);
    QCOMPARE(next->body(), QByteArray("kvxdesk:2.1\n"));
}

void TstBoundedReply::statusLine_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("status");
    const QByteArray rest = "Content-Length: 12\r\nConnection: close\r\n\r\nkvxdesk:2.1\n";
    QTest::newRow("small letters, final")
        << "http/1.1 200 OK\r\n" + rest << int(KVXBoundedReply::Complete) << 200;
    QTest::newRow("capitals, interim then final")
        << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n" + rest
        << int(KVXBoundedReply::Complete) << 200;
    QTest::newRow("small letters, interim then final")
        << "http/1.1 100 Continue\r\n\r\nhttp/1.1 200 OK\r\n" + rest
        << int(KVXBoundedReply::Unreadable) << 0;
    QTest::newRow("small letters, interim then capitals")
        << "http/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n" + rest
        << int(KVXBoundedReply::Unreadable) << 0;
    // The library would take it for a 200.
    QTest::newRow("small letters, not found")
        << "http/1.1 404 Not Found\r\n" + rest << int(KVXBoundedReply::Unreadable) << 0;
    QTest::newRow("capitals, not found")
        << "HTTP/1.1 404 Not Found\r\n" + rest << int(KVXBoundedReply::Complete) << 404;
}

// The transfer library and the answer's own header reading take the same
// line for the status: a line the library reads otherwise than it says
// (it takes "http/1.1 100" for an HTTP/1.0 200 whose body is the rest) is
// refused as unreadable, not as a header beyond its bound or a failed
// connection.
void TstBoundedReply::statusLine()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, outcome);
    QFETCH(int, status);
    GoodServer server(answer);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    for (const qint64 maxBody : { qint64(0), qint64(1024) }) {
        KVXBoundedReply::Limits limits;
        limits.maxBody = maxBody;
        QScopedPointer<KVXBoundedReply> reply(KVXBoundedReply::get(requestTo(server), limits));
        reply->waitForFinished();
        QCOMPARE(int(reply->outcome()), outcome);
        QCOMPARE(reply->status(), status);
        const bool complete = outcome == KVXBoundedReply::Complete;
        QCOMPARE(reply->body(),
                 complete && maxBody > 0 ? QByteArray("kvxdesk:2.1\n") : QByteArray());
        if (!complete)
            QVERIFY2(reply->errorText().contains("status line"), qPrintable(reply->errorText()));
    }
}

QTEST_GUILESS_MAIN(TstBoundedReply)
#include "tst_boundedreply.moc"

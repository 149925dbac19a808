#include "../common/cputime.h"
#include "core/kvxtempdir.h"
#include "platform/kvxftp.h"
#include "script/kvxftphandler.h"

#include "../common/drainevents.h"
#include "../common/ftpserver.h"
#include "../common/testmain.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything a handler said, in order, as "signal:argument" lines.
struct Recorder
{
    QStringList events;
    QStringList errors;
    bool finished = false;
    bool doneError = false;
    QList<KVXUrlInfo> listing;

    void attach(KVXFtpHandler *handler)
    {
        QObject::connect(handler, &KVXFtpHandler::ftpConnectFinished, handler,
                         [this](bool e) { events << QStringLiteral("connect:%1").arg(e); });
        QObject::connect(handler, &KVXFtpHandler::ftpLoginFinished, handler,
                         [this](bool e) { events << QStringLiteral("login:%1").arg(e); });
        QObject::connect(handler, &KVXFtpHandler::ftpListFinished, handler,
                         [this](bool e, const QList<KVXUrlInfo> &l) {
                             events << QStringLiteral("list:%1").arg(e);
                             listing = l;
                         });
        QObject::connect(handler, &KVXFtpHandler::ftpPutFinished, handler,
                         [this](bool e) { events << QStringLiteral("put:%1").arg(e); });
        QObject::connect(handler, &KVXFtpHandler::ftpChangeDirFinished, handler,
                         [this](bool e) { events << QStringLiteral("cd:%1").arg(e); });
        QObject::connect(handler, &KVXFtpHandler::ftpMakeDirFinished, handler,
                         [this](bool e) { events << QStringLiteral("mkdir:%1").arg(e); });
        QObject::connect(handler, &KVXFtpHandler::ftpError, handler,
                         [this](const QString &m) { errors << m; });
        QObject::connect(handler, &KVXFtpHandler::ftpDone, handler, [this](bool e) {
            events << QStringLiteral("done:%1").arg(e);
            finished = true;
            doneError = e;
        });
    }

    bool waitDone(int ms = 15000)
    {
        return QTest::qWaitFor([this] { return finished; }, ms);
    }
};

// A peer that speaks no proper FTP: what it does on every connection.
class BadPeer : public QTcpServer
{
public:
    enum Kind { Silent, ClosesMidReply, EndlessLine };
    explicit BadPeer(Kind kind)
        : m_kind(kind)
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            QTcpSocket *socket = nextPendingConnection();
            switch (m_kind) {
            case Silent:
                break;
            case ClosesMidReply:
                socket->write("220-Willkommen\r\n220-noch eine Zeile");
                socket->flush();
                socket->disconnectFromHost();
                break;
            case EndlessLine:
                socket->write("220 " + QByteArray(10 * 1024 * 1024, 'x'));
                break;
            }
        });
    }

private:
    Kind m_kind;
};

} // namespace

class TestFtpUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void albumReachesTheServer();
    void wrongPasswordStopsTheQueue();
    void missingFolderIsMadeOnTheSameConnection();
    void uploadedPagesAreDeletedOnlyFromTheTempFolder_data();
    void uploadedPagesAreDeletedOnlyFromTheTempFolder();
    void fileGoneDuringItsPutIsClosed();
    void badPutArgumentsCloseTheConnection_data();
    void badPutArgumentsCloseTheConnection();
    void namesWithLineBreaksNeverReachTheServer();
    void unreachableHostEndsTheRun();
    void badPeersFailWithinTheTimeout_data();
    void badPeersFailWithinTheTimeout();
    void slowListingEndsAtTheCommandBound_data();
    void slowListingEndsAtTheCommandBound();
    void floodingServerEndsWithinTheBound_data();
    void floodingServerEndsWithinTheBound();
    void photoCountsWhatTheServerTook_data();
    void photoCountsWhatTheServerTook();
    void putCutShortByTheServerFails_data();
    void putCutShortByTheServerFails();
    void messagesShowNoUserInfo();
    void abortStillReportsDone();
    void secondConnectLeavesTheOldOneSilent();
    void listingStartsEmpty();
    void listLinesAreRead_data();
    void listLinesAreRead();

private:
    KVXFtpHandler *newHandler(Recorder &recorder, const QString &password = QString());
    KvxFtpServer m_server;
    bool m_serverUp = false;
};

void TestFtpUpload::initTestCase()
{
    m_serverUp = m_server.startLogged();
    QVERIFY2(m_serverUp, "the local FTP server (python3-pyftpdlib) did not start");
}

KVXFtpHandler *TestFtpUpload::newHandler(Recorder &recorder, const QString &password)
{
    auto *handler = new KVXFtpHandler(this);
    handler->setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(m_server.port()));
    handler->setUser(QLatin1String(KvxFtpServer::User));
    handler->setPassword(password.isNull() ? QLatin1String(KvxFtpServer::Password) : password);
    handler->setTimeout(5000);
    recorder.attach(handler);
    return handler;
}

// The album's order of work: connect, cd into the target folder, put the page
// and a picture, on one connection; the folder of the cd carries to the put.
void TestFtpUpload::albumReachesTheServer()
{
    QDir(m_server.root()).mkpath(QStringLiteral("a"));
    const QString page = KVXTempDir::createFile(QStringLiteral("album"), QStringLiteral(".html"));
    writeFile(page, "<html>Fotos</html>");
    QTemporaryDir local;
    const QByteArray picture(300000, 'p');
    const QString image = writeFile(local.filePath(QStringLiteral("bild.jpg")), picture);

    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    QSignalSpy progress(handler, &KVXFtpHandler::ftpProgress);
    handler->connectAndLogin();
    handler->cd(QStringLiteral("a"));
    QVERIFY(handler->put(page, QStringLiteral("fotos.html")));
    QVERIFY(handler->put(image, QStringLiteral("bild.jpg")));
    QVERIFY(recorder.waitDone());

    QCOMPARE(recorder.events,
             QStringList({ "connect:0", "login:0", "cd:0", "put:0", "put:0", "done:0" }));
    QVERIFY(recorder.errors.isEmpty());
    QCOMPARE(readFile(m_server.root() + QStringLiteral("/a/fotos.html")),
             QByteArray("<html>Fotos</html>"));
    QCOMPARE(readFile(m_server.root() + QStringLiteral("/a/bild.jpg")), picture);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(picture.size()));
    QVERIFY(!QFile::exists(page));
    QVERIFY(QFile::exists(image));
}

void TestFtpUpload::wrongPasswordStopsTheQueue()
{
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder, QStringLiteral("falsch"));
    handler->connectAndLogin();
    handler->cd(QStringLiteral("a"));
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.events, QStringList({ "connect:0", "login:1", "done:1" }));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(recorder.errors.first().startsWith(QStringLiteral("Login bei dem FTP server:")));
    QVERIFY(!recorder.errors.first().contains(QLatin1String("falsch")));
}

// A failed cd is no failure of the run: the caller answers it with a mkdir,
// which must still run on the same connection (a queued command in the
// Finished slot), followed by the cd and the put.
void TestFtpUpload::missingFolderIsMadeOnTheSameConnection()
{
    const QString page = KVXTempDir::createFile(QStringLiteral("neu"), QStringLiteral(".html"));
    writeFile(page, "neu");
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    connect(handler, &KVXFtpHandler::ftpChangeDirFinished, this, [handler, page](bool error) {
        static bool madeOnce = false;
        if (error && !madeOnce) {
            madeOnce = true;
            handler->mkdir(QStringLiteral("neu"));
            handler->cd(QStringLiteral("neu"));
            handler->put(page, QStringLiteral("seite.html"));
        }
    });
    handler->connectAndLogin();
    handler->cd(QStringLiteral("neu"));
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.events,
             QStringList({ "connect:0", "login:0", "cd:1", "mkdir:0", "cd:0", "put:0", "done:0" }));
    QVERIFY(recorder.errors.isEmpty());
    QCOMPARE(readFile(m_server.root() + QStringLiteral("/neu/seite.html")), QByteArray("neu"));
}

void TestFtpUpload::uploadedPagesAreDeletedOnlyFromTheTempFolder_data()
{
    QTest::addColumn<bool>("inTempFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("page in temp") << true << "seite.html" << true;
    QTest::newRow("htm page in temp") << true << "seite.htm" << true;
    QTest::newRow("upper-case page") << true << "SEITE.HTML" << false;
    QTest::newRow("picture in temp") << true << "bild.jpg" << false;
    QTest::newRow("page of the user") << false << "seite.html" << false;
}

void TestFtpUpload::uploadedPagesAreDeletedOnlyFromTheTempFolder()
{
    QFETCH(bool, inTempFolder);
    QFETCH(QString, name);
    QFETCH(bool, deleted);
    QTemporaryDir userFolder;
    const QString folder = inTempFolder ? KVXTempDir::path() : userFolder.path();
    const QString path = writeFile(folder + QLatin1Char('/') + name, "x");
    QVERIFY(!path.isEmpty());

    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->connectAndLogin();
    QVERIFY(handler->put(path, name));
    QVERIFY(recorder.waitDone());
    QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(QLatin1Char('\n'))));
    QCOMPARE(recorder.events.value(2), QStringLiteral("put:0"));
    QCOMPARE(!QFile::exists(path), deleted);
    QFile::remove(path);
}

// Open descriptors of this process on the file (deleted or not).
int openDescriptors(const QString &path)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd :
         fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        count += target == path || target == path + QStringLiteral(" (deleted)");
    }
    return count;
}

// A file removed while it goes up still reaches the server whole (its
// descriptor is open); once its put is over the descriptor is closed, with
// the handler still alive.
void TestFtpUpload::fileGoneDuringItsPutIsClosed()
{
    QTemporaryDir local;
    const QByteArray picture(1000000, 'q');
    const QString path = writeFile(local.filePath(QStringLiteral("weg.jpg")), picture);
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    connect(handler, &KVXFtpHandler::ftpProgress, this, [path] { QFile::remove(path); });
    handler->connectAndLogin();
    QVERIFY(handler->put(path, QStringLiteral("weg.jpg")));
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.events, QStringList({ "connect:0", "login:0", "put:0", "done:0" }));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(readFile(m_server.root() + QStringLiteral("/weg.jpg")), picture);
    QCOMPARE(openDescriptors(path), 0);
    delete handler;
}

void TestFtpUpload::badPutArgumentsCloseTheConnection_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("message");
    QTest::newRow("no local path") << ""
                                   << "a.html"
                                   << "Quelldatei ist leer.";
    QTest::newRow("no remote name") << "EXISTING"
                                    << ""
                                    << "Ziel-Dateiname ist leer.";
    QTest::newRow("unreadable file") << "/nonexistent/a.html"
                                     << "a.html"
                                     << "Temporäre HTML-Datei konnte nicht";
}

void TestFtpUpload::badPutArgumentsCloseTheConnection()
{
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QString, message);
    QTemporaryDir folder;
    if (local == QLatin1String("EXISTING"))
        local = writeFile(folder.filePath(QStringLiteral("a.html")), "a");
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->connectAndLogin();
    QVERIFY(!handler->put(local, remote));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY2(recorder.errors.first().startsWith(message), qPrintable(recorder.errors.first()));
    QVERIFY(recorder.waitDone());
    QVERIFY(recorder.doneError);
    QVERIFY(!recorder.events.contains(QStringLiteral("put:0")));
}

void TestFtpUpload::namesWithLineBreaksNeverReachTheServer()
{
    writeFile(m_server.root() + QStringLiteral("/bleibt.txt"), "bleibt");
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->connectAndLogin();
    handler->cd(QStringLiteral("x\r\nDELE bleibt.txt"));
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.events, QStringList({ "connect:0", "login:0", "cd:1", "done:1" }));
    QCOMPARE(readFile(m_server.root() + QStringLiteral("/bleibt.txt")), QByteArray("bleibt"));
}

void TestFtpUpload::unreachableHostEndsTheRun()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(port));
    handler->connectAndLogin();
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.events, QStringList({ "connect:1", "done:1" }));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(recorder.errors.first().startsWith(QStringLiteral("Verbinden mit dem FTP server:")));
    QVERIFY(recorder.errors.first().contains(QStringLiteral("127.0.0.1:%1").arg(port)));
}

void TestFtpUpload::badPeersFailWithinTheTimeout_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("never answers") << int(BadPeer::Silent);
    QTest::newRow("closes mid-reply") << int(BadPeer::ClosesMidReply);
    QTest::newRow("10 MB line") << int(BadPeer::EndlessLine);
}

void TestFtpUpload::badPeersFailWithinTheTimeout()
{
    QFETCH(int, kind);
    BadPeer peer(static_cast<BadPeer::Kind>(kind));
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(peer.serverPort()));
    handler->setTimeout(800);
    QElapsedTimer timer;
    timer.start();
    handler->connectAndLogin();
    // Far beyond the 800 ms set, far below the 30 s a connection waits
    // otherwise: a busy machine cannot stretch the one into the other.
    QVERIFY(recorder.waitDone(15000));
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(recorder.events, QStringList({ "connect:1", "done:1" }));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(recorder.errors.first().size() < 1000);
}

void TestFtpUpload::slowListingEndsAtTheCommandBound_data()
{
    QTest::addColumn<int>("bytesPerSecondRequired");
    QTest::addColumn<bool>("finished");
    // Ten bytes 100 ms apart: a second in all, over the command's bound of
    // 400 ms. A put's data would earn 1000 / rate ms a byte; a listing's
    // earn nothing, however steadily they come.
    QTest::newRow("slow but steady listing") << 5 << false;
    QTest::newRow("slower than the rate a put must keep") << 1000 << false;
}

// A listing is small: it ends within the bound of its command.
void TestFtpUpload::slowListingEndsAtTheCommandBound()
{
    QFETCH(int, bytesPerSecondRequired);
    QFETCH(bool, finished);
    QTcpServer control;
    QTcpServer data;
    QVERIFY(control.listen(QHostAddress::LocalHost));
    QVERIFY(data.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> controlSocket;
    connect(&control, &QTcpServer::newConnection, this, [&] {
        controlSocket = control.nextPendingConnection();
        controlSocket->write("220 Bereit\r\n");
        connect(controlSocket.data(), &QTcpSocket::readyRead, this, [&] {
            while (controlSocket && controlSocket->canReadLine()) {
                const QByteArray verb = controlSocket->readLine().trimmed().split(' ').value(0);
                if (verb == "EPSV")
                    controlSocket->write("229 Passiv (|||" + QByteArray::number(data.serverPort())
                                         + "|)\r\n");
                else if (verb == "MLSD")
                    controlSocket->write("150 Liste\r\n");
                else
                    controlSocket->write(verb == "USER" ? "331 Passwort\r\n" : "200 OK\r\n");
            }
        });
    });
    connect(&data, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = data.nextPendingConnection();
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, &controlSocket] {
            if (++*sent <= 10) {
                socket->write(*sent < 10 ? "x" : "\n");
                return;
            }
            timer->stop();
            socket->disconnectFromHost();
            if (controlSocket)
                controlSocket->write("226 Fertig\r\n");
        });
        timer->start(100);
    });

    KVXFtp ftp;
    ftp.setTimeout(5000);
    ftp.setCommandTimeout(400);
    ftp.setMinimumRate(bytesPerSecondRequired);
    QSignalSpy done(&ftp, &KVXFtp::done);
    QSignalSpy finishedCommands(&ftp, &KVXFtp::commandFinished);
    ftp.connectToHost(QStringLiteral("127.0.0.1"), control.serverPort());
    ftp.login(QStringLiteral("u"), QStringLiteral("p"));
    QElapsedTimer timer;
    timer.start();
    ftp.list();
    QVERIFY(done.wait(10000));
    // The commands before the listing take a little of the bound too.
    QVERIFY2(finished || timer.elapsed() < 900, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(finishedCommands.size(), 3);
    QCOMPARE(finishedCommands.last().at(1).toBool(), !finished);
    if (!finished)
        QVERIFY2(ftp.errorString().startsWith(QStringLiteral("Zeitüberschreitung")),
                 qPrintable(ftp.errorString()));
}

void TestFtpUpload::floodingServerEndsWithinTheBound_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    // Preliminary replies gain no time: the idle bound ends these.
    const QString idle = QStringLiteral("Zeitüberschreitung: Der FTP-Server antwortet nicht.");
    QTest::newRow("a thousand 120 a send instead of the greeting") << "greeting" << idle;
    QTest::newRow("a thousand 150 a send after STOR") << "stor" << idle;
    QTest::newRow("endless listing") << "listdata" << QStringLiteral("ist zu groß");
    // At 1.2 kB/s the listing's cap would take half an hour to reach.
    QTest::newRow("endless listing trickled at 1.2 kB/s")
        << "listtrickle" << QStringLiteral("Zeitüberschreitung: Der FTP-Server hat nicht in 1 ");
    QTest::newRow("bytes back on the data connection of a put")
        << "stordata" << QStringLiteral("Zeitüberschreitung: Der FTP-Server");
}

namespace {

} // namespace

// A server that sends as fast as the line takes neither holds the event
// loop nor the command beyond its bound, nor fills the memory.
void TestFtpUpload::floodingServerEndsWithinTheBound()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    KvxFtpServer flood;
    QVERIFY(flood.startFlood(mode));
    QTemporaryDir dir;
    const QString page = writeFile(dir.filePath(QStringLiteral("seite.html")), "<html/>");
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(flood.port()));
    handler->setTimeout(1000);
    handler->setCommandTimeout(1500);

    // The loop must come round however busy the connection keeps it.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this,
            [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    const qint64 memoryBefore = KvxTest::peakMemoryKb();
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    tick.start(20);
    handler->list(QStringLiteral("seite.html"), true);
    handler->put(page, QStringLiteral("seite.html"));
    QVERIFY(recorder.waitDone(20000));
    const qint64 elapsed = timer.elapsed();
    tick.stop();
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
    QVERIFY(recorder.doneError);
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY2(recorder.errors.first().contains(message), qPrintable(recorder.errors.first()));
    const qint64 grown = KvxTest::peakMemoryKb() - memoryBefore;
    // The sanitizer keeps freed memory aside for a while: more is held there.
    QVERIFY2(grown < 100 * 1024 * KvxTest::SanitizerSlowdown,
             qPrintable(QStringLiteral("%1 kB").arg(grown)));
}

void TestFtpUpload::photoCountsWhatTheServerTook_data()
{
    QTest::addColumn<QString>("flood");
    QTest::newRow("a server that takes it all") << QString();
    QTest::newRow("150 without end after STOR, the data never read") << QStringLiteral("stor");
}

// A photo of a MB with the shipped bounds but the idle one: a server that
// takes the data ends the put with the bar at its end; one that answers
// "150" without end and reads nothing ends at the idle bound, its bar where
// the server's side stopped taking, far from the end - not after the
// command's bound plus a second per kB handed to the local socket.
void TestFtpUpload::photoCountsWhatTheServerTook()
{
    QFETCH(QString, flood);
    KvxFtpServer server;
    QVERIFY(flood.isEmpty() ? server.start() : server.startFlood(flood));
    QTemporaryDir dir;
    const qint64 size = 1024 * 1024;
    QByteArray photo(int(size), '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 7 + i / 251);
    QFile file(writeFile(dir.filePath(QStringLiteral("bild.jpg")), photo));

    KVXFtp ftp;
    ftp.setTimeout(1000);
    ftp.setCommandTimeout(120000);
    ftp.setMinimumRate(1024);
    qint64 shown = 0;
    qint64 shownTotal = 0;
    connect(&ftp, &KVXFtp::dataTransferProgress, this, [&](qint64 done, qint64 total) {
        QVERIFY(done >= shown);
        shown = done;
        shownTotal = total;
    });
    QSignalSpy done(&ftp, &KVXFtp::done);
    const qint64 memoryBefore = KvxTest::peakMemoryKb();
    QElapsedTimer timer;
    timer.start();
    ftp.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
    ftp.login(QLatin1String(KvxFtpServer::User), QLatin1String(KvxFtpServer::Password));
    ftp.put(&file, QStringLiteral("bild.jpg"));
    QVERIFY(done.wait(30000));
    const qint64 elapsed = timer.elapsed();
    const qint64 grown = KvxTest::peakMemoryKb() - memoryBefore;
    qInfo("%s: %lld ms, bar at %lld of %lld bytes, peak memory grown by %lld kB, \"%s\"",
          QTest::currentDataTag(), elapsed, shown, shownTotal, grown,
          qPrintable(ftp.errorString()));
    QCOMPARE(shownTotal, size);
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    if (flood.isEmpty()) {
        QCOMPARE(done.first().at(0).toBool(), false);
        QCOMPARE(shown, size);
        QCOMPARE(readFile(server.root() + QStringLiteral("/bild.jpg")), photo);
    } else {
        QCOMPARE(done.first().at(0).toBool(), true);
        QCOMPARE(ftp.errorString(),
                 QStringLiteral("Zeitüberschreitung: Der FTP-Server antwortet nicht."));
        // What the server's kernel holds unread is all it took.
        QVERIFY2(shown < size / 2, qPrintable(QString::number(shown)));
    }
}

void TestFtpUpload::putCutShortByTheServerFails_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("succeeds");
    // The server takes 10 kB of each file, ends the data connection (closed,
    // or reset) and answers "226" all the same. 60 kB go out to the
    // server's kernel whole before it stops reading.
    QTest::newRow("closed, 4 kB file") << "cut" << 4 * 1024 << true;
    // Exactly what the server reads, then a close: it saw all there was.
    QTest::newRow("closed, 10 kB file") << "cut" << 10 * 1024 << true;
    QTest::newRow("closed, 60 kB file") << "cut" << 60 * 1024 << false;
    QTest::newRow("closed, 1 MB file") << "cut" << 1024 * 1024 << false;
    // A reset says nothing of what the server's side kept: even after the
    // whole of a small file it fails the put.
    QTest::newRow("reset, 4 kB file") << "cutreset" << 4 * 1024 << false;
    QTest::newRow("reset, 60 kB file") << "cutreset" << 60 * 1024 << false;
    QTest::newRow("reset, 1 MB file") << "cutreset" << 1024 * 1024 << false;
}

// A put is done only when the server took the whole file: a server that
// stops reading early fails it with words, whatever it answers, and the
// files queued behind it are not sent, as after a refused put.
void TestFtpUpload::putCutShortByTheServerFails()
{
    QFETCH(QString, mode);
    QFETCH(int, size);
    QFETCH(bool, succeeds);
    KvxFtpServer server;
    QVERIFY(server.startFlood(mode));
    QTemporaryDir dir;
    QByteArray photo(size, '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 13 + i / 509);
    const QString first = writeFile(dir.filePath(QStringLiteral("eins.jpg")), photo);
    const QString second = writeFile(dir.filePath(QStringLiteral("zwei.jpg")), photo);

    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(server.port()));
    QSignalSpy progress(handler, &KVXFtpHandler::ftpProgress);
    handler->connectAndLogin();
    QVERIFY(handler->put(first, QStringLiteral("eins.jpg")));
    QVERIFY(handler->put(second, QStringLiteral("zwei.jpg")));
    QVERIFY(recorder.waitDone());
    const QByteArray held = readFile(server.root() + QStringLiteral("/eins.jpg"));
    qInfo("%s: %s; the server holds %d of %d bytes", QTest::currentDataTag(),
          qPrintable(recorder.errors.value(0, QStringLiteral("no message"))), int(held.size()),
          size);
    QCOMPARE(held, photo.left(10 * 1024));
    if (succeeds) {
        QCOMPARE(recorder.events,
                 QStringList({ "connect:0", "login:0", "put:0", "put:0", "done:0" }));
        QVERIFY(recorder.errors.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(size));
        return;
    }
    QCOMPARE(recorder.events, QStringList({ "connect:0", "login:0", "put:1", "done:1" }));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY2(recorder.errors.first().contains(QStringLiteral("unvollständig")),
             qPrintable(recorder.errors.first()));
    QVERIFY(!QFile::exists(server.root() + QStringLiteral("/zwei.jpg")));
}

void TestFtpUpload::messagesShowNoUserInfo()
{
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    handler->setUrl(QStringLiteral("ftp://bauleiter:geheim@127.0.0.1:%1/fotos").arg(port));
    handler->connectAndLogin();
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(!recorder.errors.first().contains(QLatin1String("geheim")));
    QVERIFY(!recorder.errors.first().contains(QLatin1String("bauleiter")));
    QVERIFY(recorder.errors.first().contains(QStringLiteral("127.0.0.1:%1/fotos").arg(port)));
}

// The dialog's cancel closes a running queue; it still learns that the run
// ended, and nothing queued behind reaches the server.
void TestFtpUpload::abortStillReportsDone()
{
    const int mark = m_server.logLines().size();
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->connectAndLogin();
    handler->mkdir(QStringLiteral("nie"));
    // Aborted before the event loop runs: a local server answers the login
    // within a millisecond, and a wait here would let the mkdir through.
    handler->abortAndClose();
    QVERIFY(recorder.waitDone());
    QVERIFY(recorder.doneError);
    QVERIFY(!recorder.events.contains(QStringLiteral("mkdir:0")));
    // The client's connection is gone, and the server has read all it sent.
    QTRY_VERIFY_WITH_TIMEOUT(handler->findChildren<KVXFtp *>().isEmpty(), 10000);
    QVERIFY(m_server.probeSession() >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.sessionsEndedSince(mark), 10000);
    for (const QString &line : m_server.logLines().mid(mark))
        QVERIFY2(!line.contains(QLatin1String(" MKD ")), qPrintable(line));
    QVERIFY(!QFileInfo::exists(m_server.root() + QStringLiteral("/nie")));
}

// A connection opened over one under way replaces it: the old one's end
// is not the new one's.
void TestFtpUpload::secondConnectLeavesTheOldOneSilent()
{
    QTemporaryDir local;
    const QString page = writeFile(local.filePath(QStringLiteral("zweite.txt")), "zwei");
    QVERIFY(!page.isEmpty());
    const int mark = m_server.logLines().size();
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->connectAndLogin();
    handler->connectAndLogin();
    QVERIFY(handler->put(page, QStringLiteral("zweite.txt")));
    QVERIFY(recorder.waitDone());
    // Both connections have ended on the server, and whatever their ends
    // sent the handler has been delivered.
    QTRY_VERIFY_WITH_TIMEOUT(handler->findChildren<KVXFtp *>().isEmpty(), 10000);
    QVERIFY(m_server.probeSession() >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.sessionsEndedSince(mark), 10000);
    QVERIFY(KvxTest::drainEvents());
    QCOMPARE(recorder.events, QStringList({ "connect:0", "login:0", "put:0", "done:0" }));
    QCOMPARE(readFile(m_server.root() + QStringLiteral("/zweite.txt")), QByteArray("zwei"));
}

void TestFtpUpload::listingStartsEmpty()
{
    QDir(m_server.root()).mkpath(QStringLiteral("liste/ordner"));
    writeFile(m_server.root() + QStringLiteral("/liste/datei.html"), "d");
    Recorder recorder;
    KVXFtpHandler *handler = newHandler(recorder);
    handler->connectAndLogin();
    handler->cd(QStringLiteral("liste"));
    handler->list(QStringLiteral("datei.html"), false);
    QVERIFY(recorder.waitDone());
    QCOMPARE(recorder.listing.size(), 2);
    QCOMPARE(handler->fileName(), QStringLiteral("datei.html"));

    Recorder second;
    second.attach(handler);
    handler->list(QStringLiteral("datei.html"), true);
    QVERIFY(second.waitDone());
    // The second run lists the home folder, and only what it found there.
    QStringList names;
    for (const KVXUrlInfo &info : second.listing)
        names << info.name();
    QVERIFY(!names.contains(QStringLiteral("datei.html")));
    QVERIFY(names.contains(QStringLiteral("liste")));
}

void TestFtpUpload::listLinesAreRead_data()
{
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dir");
    QTest::newRow("mlsd file") << true << "type=file;size=12;modify=20261212101010; a b.html"
                               << "a b.html" << false;
    QTest::newRow("mlsd dir") << true << "type=dir;modify=20261212101010; fotos_images"
                              << "fotos_images" << true;
    QTest::newRow("mlsd parent") << true << "type=pdir; .."
                                 << "" << false;
    QTest::newRow("unix file") << false << "-rw-r--r--   1 u g   4096 Dec 12 10:10 a b.html"
                               << "a b.html" << false;
    QTest::newRow("unix dir") << false << "drwxr-xr-x 2 u g 4096 Jan  1  2026 fotos"
                              << "fotos" << true;
    QTest::newRow("unix total") << false << "total 12"
                                << "" << false;
}

void TestFtpUpload::listLinesAreRead()
{
    QFETCH(bool, mlsd);
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(bool, dir);
    const KVXUrlInfo info = mlsd ? KVXUrlInfo::fromMlsdLine(line) : KVXUrlInfo::fromListLine(line);
    QCOMPARE(info.name(), name);
    if (!name.isEmpty())
        QCOMPARE(info.isDir(), dir);
}

KVX_TEST_MAIN(TestFtpUpload, KvxTest::Names)
#include "tst_ftpupload.moc"

// The update action: its file and online checks, the address it asks and
// the answer of a local HTTP server deciding whether the checker starts.
#include "app/kvxshell.h"
#include "app/kvxupdatecheck.h"
#include "app/kvxupdatenotice.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/cputime.h"
#include "tests/common/floodinghttp.h"
#include "tests/common/lookupshim/slowlookup.h"
#include "tests/common/noticechecker.h"
#include "tests/common/storedlanguagecases.h"
#include "tests/common/testservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// The path of the test's own requests, which the server does not count.
const char *const ownPath = "/own";

// Answers every request with a fixed status line and counts the requests.
class FixedHttpServer : public QTcpServer
{
public:
    explicit FixedHttpServer(QByteArray status)
        : m_status(std::move(status))
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            QTcpSocket *socket = nextPendingConnection();
            auto *request = new QByteArray;
            connect(socket, &QObject::destroyed, [request] { delete request; });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request]() {
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                if (request->startsWith(QByteArray("GET ") + ownPath + ' ')) {
                    ++m_own;
                } else {
                    ++m_requests;
                    m_request = *request;
                }
                socket->write("HTTP/1.1 " + m_status
                              + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    int requests() const { return m_requests; }
    int ownRequests() const { return m_own; }
    QByteArray lastRequest() const { return m_request; }

private:
    QByteArray m_status;
    QByteArray m_request;
    int m_requests = 0;
    int m_own = 0;
};

// Accepts every connection and then either says nothing at all or sends the
// head of a reply a byte at a time, never to its end; counts the connections.
class StallingServer : public QTcpServer
{
public:
    explicit StallingServer(bool trickle)
    {
        connect(this, &QTcpServer::newConnection, this, [this, trickle]() {
            QTcpSocket *socket = nextPendingConnection();
            ++m_connections;
            if (!trickle)
                return;
            socket->write("HTTP/1.1 200 OK\r\nX-Slow: ");
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(50);
        });
    }
    int connections() const { return m_connections; }

private:
    int m_connections = 0;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// These cases run as a build with an update server.
void setOverridesWithServer(KVXHooks::UpdateCheck overrides)
{
    overrides.serverConfigured = [] { return true; };
    kvxHooks().updateCheck = overrides;
}

// The update server's address on this machine at port.
QUrl updateUrlAt(quint16 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/update.php").arg(port));
}

// The program in folder, built with an update server, asks the one at port.
void askServerAt(const QString &folder, quint16 port)
{
    setOverridesWithServer({ folder, [] { return true; }, updateUrlAt(port), {} });
}
} // namespace

class TstUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void missingFiles_data();
    void missingFiles();
    void offline();
    void endpointByLanguage_data();
    void endpointByLanguage();
    void endpointHostChecked();
    void storedLanguageTable_data();
    void storedLanguageTable();
    void unusableHostNamed_data();
    void unusableHostNamed();
    void languageChoosesServer_data();
    void languageChoosesServer();
    void serverAnswer_data();
    void serverAnswer();
    void menuCheckerHoldsKeys();
    void serverRefusesConnection();
    void serverNeverAnswers_data();
    void serverNeverAnswers();
    void slowNameLookup();
    void boundsAreTheCheckers();
    void floodedBody_data();
    void floodedBody();
    void headerWithoutEnd_data();
    void headerWithoutEnd();
    void noUpdateServer();
    void noUpdateServerBoxTakesNoEarlyKey();
    void buildSettingShipsFiles();
    void startUp_data();
    void startUp();
    void checkerReadsOurSettingsFolders_data();
    void checkerReadsOurSettingsFolders();

private:
    // A program folder with a blank in its name holding a checker that
    // records its start and arguments.
    QString makeProgramFolder(const QStringList &files);
    // Instead of waiting a while for something that must not come: a
    // request of the test's own, sent after the program's chance to send
    // one, answered; a request the program sent would have come in first.
    void sendOwnRequest(FixedHttpServer &server);
    // The same for the checker: started once by the test itself ("start 1"
    // in the marker) after the program's chance to start it.
    void startOwnChecker(const QString &folder);
    QByteArray markerText() const;
    // A check the action asks of a flooding server: the bounds it was
    // given, and the peak memory and the clock from just before the asking.
    struct FloodedAsk
    {
        KVXHooks::UpdateCheck overrides;
        qint64 memoryBefore = 0;
        QElapsedTimer clock;
    };
    // The program folder in place, server listening here as the update
    // server with both bounds at boundMs, the action asked once.
    void askFloodingServer(KvxTest::FloodingHttpServer &server, int boundMs, FloodedAsk &ask);

    // The window only carries the action; one serves every case.
    KVXMainWindow *m_window = nullptr;
    QTemporaryDir *m_dir = nullptr;
    QString m_marker;
};

void TstUpdateCheck::initTestCase()
{
    m_window = new KVXMainWindow;
    new KVXShell(m_window);
}

void TstUpdateCheck::cleanupTestCase()
{
    delete m_window;
    m_window = nullptr;
}

void TstUpdateCheck::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    m_marker = m_dir->filePath(QStringLiteral("started.txt"));
}

void TstUpdateCheck::cleanup()
{
    kvxHooks().updateCheck = {};
    delete m_dir;
}

QString TstUpdateCheck::makeProgramFolder(const QStringList &files)
{
    const QString folder = m_dir->filePath(QStringLiteral("Werk journal/bin"));
    QDir().mkpath(folder);
    for (const QString &name : files) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name == QLatin1String("verprobe")) {
            writeFile(
                path,
                QStringLiteral("#!/bin/sh\necho \"start $#\" >> '%1'\n").arg(m_marker).toUtf8());
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            writeFile(path, "x\n");
        }
    }
    return folder;
}

void TstUpdateCheck::sendOwnRequest(FixedHttpServer &server)
{
    const int own = server.ownRequests();
    QNetworkAccessManager manager;
    QScopedPointer<QNetworkReply> reply(manager.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(ownPath)))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(server.ownRequests(), own + 1);
}

void TstUpdateCheck::startOwnChecker(const QString &folder)
{
    QCOMPARE(QProcess::execute(folder + QStringLiteral("/verprobe"), { QStringLiteral("own") }), 0);
}

QByteArray TstUpdateCheck::markerText() const
{
    QFile marker(m_marker);
    return marker.open(QIODevice::ReadOnly) ? marker.readAll() : QByteArray();
}

void TstUpdateCheck::askFloodingServer(KvxTest::FloodingHttpServer &server, int boundMs,
                                       FloodedAsk &ask)
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    QVERIFY(server.listen(QHostAddress::LocalHost));
    ask.overrides = { folder, [] { return true; }, updateUrlAt(server.serverPort()), {} };
    ask.overrides.idleTimeout = boundMs;
    ask.overrides.totalTimeout = boundMs;
    setOverridesWithServer(ask.overrides);
    ask.memoryBefore = KvxTest::peakMemoryKb();
    ask.clock.start();
    m_window->on_actionUpdateTest_triggered();
}

void TstUpdateCheck::missingFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("named");

    QTest::newRow("checker missing") << QStringList { "config.txt", "versions.txt" } << "verprobe";
    QTest::newRow("config missing") << QStringList { "verprobe", "versions.txt" } << "config.txt";
    QTest::newRow("versions missing") << QStringList { "verprobe", "config.txt" } << "versions.txt";
}

void TstUpdateCheck::missingFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, named);
    const QString folder = makeProgramFolder(files);
    FixedHttpServer server("200 OK");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    askServerAt(folder, server.serverPort());

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Die Prüfung auf Updates kann nicht durchgeführt werden,\nda die "
                            "Datei '%1' im Ordner\n%2\nnicht vorhanden ist.")
                 .arg(named, QDir::toNativeSeparators(folder)));
    sendOwnRequest(server);
    QCOMPARE(server.requests(), 0);
}

void TstUpdateCheck::offline()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    setOverridesWithServer({ folder, [] { return false; }, updateUrlAt(1), {} });
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QCOMPARE(recorder.requests().size(), 1);
    QVERIFY(recorder.lastText().startsWith(
        QStringLiteral("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.")));
}

void TstUpdateCheck::endpointByLanguage_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QString>("url");

    const QString de = QStringLiteral("http://de.updates.test/update.php");
    const QString en = QStringLiteral("http://en.updates.test:8080/update.php");
    const QString es = QStringLiteral("http://es.updates.test/update.php");
    QTest::newRow("111 Spanish") << QVariant(111) << es;
    QTest::newRow("54 Spanish, user texts") << QVariant(54) << es;
    QTest::newRow("31 English") << QVariant(31) << en;
    QTest::newRow("55 English, user texts") << QVariant(55) << en;
    QTest::newRow("51 English (USA)") << QVariant(51) << en;
    QTest::newRow("42 German") << QVariant(42) << de;
    QTest::newRow("52 English (USA), user texts: German") << QVariant(52) << de;
    QTest::newRow("53 German, user texts") << QVariant(53) << de;
    QTest::newRow("36 Finnish: German") << QVariant(36) << de;
    QTest::newRow("none stored: German") << QVariant() << de;
    QTest::newRow("not a number: German") << QVariant(QStringLiteral("x")) << de;
}

// The update page follows the stored language whatever the checker's own
// "config.txt" names, always with the same path.
void TstUpdateCheck::endpointByLanguage()
{
    QFETCH(QVariant, language);
    QFETCH(QString, url);
    const QString folder = makeProgramFolder({ "verprobe", "versions.txt" });
    writeFile(folder + QStringLiteral("/config.txt"),
              "lists.updates.test/werkjournal/versions.txt\nWerkjournal\n1.0\n");
    if (language.isValid())
        QSettings().setValue(QStringLiteral("language"), language);
    KVXHooks::UpdateCheck overrides { folder, [] { return true; }, QUrl(), {} };
    overrides.hosts
        = QStringList { QStringLiteral("de.updates.test"), QStringLiteral("en.updates.test:8080"),
                        QStringLiteral("es.updates.test") };
    setOverridesWithServer(overrides);
    QCOMPARE(KVXUpdateCheck::endpoint().toString(), url);
}

void TstUpdateCheck::storedLanguageTable_data()
{
    KvxTest::addStoredLanguageRows();
}

// The settings file as the user or another program left it: the edition the
// update check asks is the one the file means, as verprobe's test of the
// same rows holds it to.
void TstUpdateCheck::storedLanguageTable()
{
    QFETCH(QByteArray, file);
    QFETCH(int, edition);
    const QString path = QSettings().fileName();
    writeFile(path, file);
    // A time of its own for each case: the settings class would take a file
    // of the same size and time for the one it read before.
    static int row = 0;
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadWrite));
    QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(-100000 + ++row),
                                QFileDevice::FileModificationTime));
    written.close();
    const QStringList hosts { QStringLiteral("de.updates.test"), QStringLiteral("en.updates.test"),
                              QStringLiteral("es.updates.test") };
    KVXHooks::UpdateCheck overrides { m_dir->path(), [] { return true; }, QUrl(), {} };
    overrides.hosts = hosts;
    setOverridesWithServer(overrides);
    QCOMPARE(hosts.indexOf(KVXUpdateCheck::endpoint().host()), edition);
}

// A host that is more than a host and port names no update page; the
// build's hosts default to the host of its update-list address.
void TstUpdateCheck::endpointHostChecked()
{
    KVXHooks::UpdateCheck overrides;
    overrides.hosts = QStringList { QStringLiteral("de.updates.test/x"), QString(),
                                    QStringLiteral("user@es.updates.test") };
    kvxHooks().updateCheck = overrides;
    QVERIFY(!KVXUpdateCheck::endpointForLanguage(42).isValid());
    QVERIFY(!KVXUpdateCheck::endpointForLanguage(31).isValid());
    QVERIFY(!KVXUpdateCheck::endpointForLanguage(111).isValid());
    kvxHooks().updateCheck = {};
    const QString address = KVXUpdateCheck::updateListAddress();
    const QString host = address.left(address.indexOf(QLatin1Char('/')));
    QCOMPARE(KVXUpdateCheck::editionHosts().size(), 3);
    if (!address.isEmpty())
        QCOMPARE(KVXUpdateCheck::endpointForLanguage(42).toString(),
                 QStringLiteral("http://") + host + QStringLiteral("/update.php"));
}

void TstUpdateCheck::unusableHostNamed_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("none") << QString();
    QTest::newRow("a path behind the host") << QStringLiteral("de.updates.test/x");
    QTest::newRow("user before the host") << QStringLiteral("user@de.updates.test");
    QTest::newRow("a blank") << QStringLiteral("de updates.test");
    QTest::newRow("a port that is none") << QStringLiteral("de.updates.test:http");
}

// A build with an address whose edition host cannot make an address: the
// menu's check says the build has no usable update server (not that the
// machine is offline), asks nothing and starts no checker.
void TstUpdateCheck::unusableHostNamed()
{
    QFETCH(QString, host);
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    FixedHttpServer server("200 OK");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QSettings().setValue(QStringLiteral("language"), 42);
    KVXHooks::UpdateCheck overrides { folder, [] { return true; }, QUrl(), {} };
    overrides.hosts = QStringList { host, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                                    QStringLiteral("127.0.0.1:%1").arg(server.serverPort()) };
    setOverridesWithServer(overrides);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Für diese Ausgabe des Programms ist kein nutzbarer Update-Server "
                            "eingerichtet.\nDie Prüfung auf Updates ist daher nicht möglich."));
    sendOwnRequest(server);
    QCOMPARE(server.requests(), 0);
    startOwnChecker(folder);
    QCOMPARE(markerText(), QByteArray("start 1\n")); // the test's own start only
}

// The menu's check asks the update page of the stored language's edition on
// its host (here local servers), and that answer starts the checker.
void TstUpdateCheck::languageChoosesServer_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("edition");
    QTest::newRow("42: German") << 42 << 0;
    QTest::newRow("55: English") << 55 << 1;
    QTest::newRow("54: Spanish") << 54 << 2;
}

void TstUpdateCheck::languageChoosesServer()
{
    QFETCH(int, language);
    QFETCH(int, edition);
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    FixedHttpServer de("200 OK");
    FixedHttpServer en("200 OK");
    FixedHttpServer es("200 OK");
    FixedHttpServer *servers[] = { &de, &en, &es };
    QStringList hosts;
    for (FixedHttpServer *server : servers) {
        QVERIFY(server->listen(QHostAddress::LocalHost));
        hosts << QStringLiteral("127.0.0.1:%1").arg(server->serverPort());
    }
    QSettings().setValue(QStringLiteral("language"), language);
    KVXHooks::UpdateCheck overrides { folder, [] { return true; }, QUrl(), {} };
    overrides.hosts = hosts;
    setOverridesWithServer(overrides);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE(servers[edition]->requests(), 1);
    QVERIFY(servers[edition]->lastRequest().startsWith("GET /update.php "));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_marker).size() > 0, 5000);
    QCOMPARE(markerText(), QByteArray("start 0\n"));
    for (int other = 0; other < 3; ++other) {
        if (other == edition)
            continue;
        sendOwnRequest(*servers[other]);
        QCOMPARE(servers[other]->requests(), 0);
    }
    QVERIFY(recorder.requests().isEmpty());
}

void TstUpdateCheck::serverAnswer_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("started");

    QTest::newRow("200 starts the checker") << QByteArray("200 OK") << true;
    QTest::newRow("404") << QByteArray("404 Not Found") << false;
    QTest::newRow("301") << QByteArray("301 Moved Permanently") << false;
    QTest::newRow("500") << QByteArray("500 Internal Server Error") << false;
}

void TstUpdateCheck::serverAnswer()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, started);

    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    FixedHttpServer server(status);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    askServerAt(folder, server.serverPort());

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE(server.requests(), 1);
    QVERIFY(server.lastRequest().startsWith("GET /update.php "));
    if (started) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_marker).size() > 0, 5000);
        QFile marker(m_marker);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("start 0\n")); // no arguments
        QVERIFY(recorder.requests().isEmpty());
    } else {
        QTRY_COMPARE(recorder.requests().size(), 1);
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Der Updateserver ist nicht erreichbar.\nBitte versuchen sie "
                                "es später erneut."));
        startOwnChecker(folder);
        QCOMPARE(markerText(), QByteArray("start 1\n")); // the test's own start only
    }
}

// The checker the action starts shows its notice while the user may still be
// typing in the report: a key typed as it appears must not answer it unseen,
// so no key reaches the program while it waits, as at start-up.
void TstUpdateCheck::menuCheckerHoldsKeys()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    const QString answered = m_dir->filePath(QStringLiteral("answered"));
    // Tells of its notice only where it is asked to, as verprobe does.
    writeFile(folder + QStringLiteral("/verprobe"),
              (QStringLiteral("#!/bin/sh\necho \"start $#\" >> '%1'\n").arg(m_marker)
               + KvxTest::noticeUntilAnswered(answered))
                  .toUtf8());
    FixedHttpServer server("200 OK");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    askServerAt(folder, server.serverPort());

    QLineEdit edit;
    edit.show();
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QTRY_VERIFY_WITH_TIMEOUT(KVXUpdateNotice::isUp(), 10000);
    QCOMPARE(markerText(), QByteArray("start 0\n"));
    QTest::keyClicks(&edit, QStringLiteral("ja"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), QString());

    QFile(answered).open(QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(!KVXUpdateNotice::isUp(), 10000);
    QTest::keyClicks(&edit, QStringLiteral("ja"));
    QCOMPARE(edit.text(), QStringLiteral("ja"));
    QVERIFY(recorder.requests().isEmpty());
}

// No HTTP answer at all (nothing listens): the reply's error counts as no
// internet connection, and the checker is not started.
void TstUpdateCheck::serverRefusesConnection()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    askServerAt(folder, port);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QCOMPARE(
        recorder.lastText(),
        QStringLiteral("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.\nBitte "
                       "stellen Sie die Verbindung her und versuchen Sie es anschließend erneut."));
    startOwnChecker(folder);
    QCOMPARE(markerText(), QByteArray("start 1\n")); // the test's own start only
}

void TstUpdateCheck::serverNeverAnswers_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("accepts and says nothing: the bound without data") << false;
    QTest::newRow("sends its head a byte at a time, never to its end") << true;
}

// A server that accepts and never finishes its answer: the action's request
// keeps the checker's bounds (here shortened) and then says the server
// cannot be reached; a click while it waits asks nothing more, and one
// after the answer asks again.
void TstUpdateCheck::serverNeverAnswers()
{
    QFETCH(bool, trickle);
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    StallingServer server(trickle);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    KVXHooks::UpdateCheck overrides {
        folder, [] { return true; }, updateUrlAt(server.serverPort()), {}
    };
    overrides.idleTimeout = 300;
    overrides.totalTimeout = 2500;
    setOverridesWithServer(overrides);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE(server.connections(), 1);
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.requests().size(), 1, 10000);
    const qint64 waited = clock.elapsed();
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Der Updateserver ist nicht erreichbar.\nBitte versuchen sie "
                            "es später erneut."));
    QCOMPARE(server.connections(), 1);
    // A head that never ends shows no progress: the bound without data
    // ends it as it ends silence. Qt's coarse timers may fire up to 5 %
    // early, hence the margins.
    QVERIFY2(waited >= 250 && waited < 2000, qPrintable(QString::number(waited)));
    startOwnChecker(folder);
    QCOMPARE(markerText(), QByteArray("start 1\n")); // the test's own start only

    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE(server.connections(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.requests().size(), 2, 10000);
}

// A name server that answers late (a captive portal, a VPN gone): the
// action's request keeps its bound without a byte, the lookup included, and
// says the server cannot be reached while the lookup still waits.
void TstUpdateCheck::slowNameLookup()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    FixedHttpServer server("200 OK");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Far beyond the bounds: it answers once the test lets it.
    KvxTest::SlowLookup::hold("slow-lookup.test", 120 * 1000);
    KVXHooks::UpdateCheck overrides {
        folder,
        [] { return true; },
        QUrl(QStringLiteral("http://slow-lookup.test:%1/update.php").arg(server.serverPort())),
        {}
    };
    overrides.idleTimeout = 500;
    overrides.totalTimeout = 2500;
    setOverridesWithServer(overrides);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.requests().size(), 1, 20000);
    const qint64 waited = clock.elapsed();
    const int stillWaiting = KvxTest::SlowLookup::waiting();
    const int begun = KvxTest::SlowLookup::begun();
    KvxTest::SlowLookup::release();
    qInfo("answered after %lld ms", waited);
    QCOMPARE(begun, 1);
    QCOMPARE(stillWaiting, 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Der Updateserver ist nicht erreichbar.\nBitte versuchen sie "
                            "es später erneut."));
    QVERIFY2(waited >= 450, qPrintable(QString::number(waited)));
    QTRY_COMPARE_WITH_TIMEOUT(KvxTest::SlowLookup::waiting(), 0, 10000);
    QCOMPARE(server.requests(), 0);
    startOwnChecker(folder);
    QCOMPARE(markerText(), QByteArray("start 1\n")); // the test's own start only
}

void TstUpdateCheck::floodedBody_data()
{
    QTest::addColumn<int>("flood");
    QTest::newRow("endless body") << int(KvxTest::FloodingHttpServer::EndlessBody);
    QTest::newRow("gzip bomb") << int(KvxTest::FloodingHttpServer::GzipBomb);
}

// The status is all the action needs: a "200" followed by a body without
// end, or one that would inflate a thousandfold, starts the checker at once
// and is not taken in while the bounds run.
void TstUpdateCheck::floodedBody()
{
    QFETCH(int, flood);
    KvxTest::FloodingHttpServer::bomb();
    KvxTest::FloodingHttpServer server { KvxTest::FloodingHttpServer::Flood(flood) };
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    FloodedAsk ask;
    askFloodingServer(server, 3000, ask);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_marker).size() > 0 || !recorder.requests().isEmpty(),
                             10000);
    const qint64 waited = ask.clock.elapsed();
    const qint64 grown = KvxTest::peakMemoryKb() - ask.memoryBefore;
    qInfo("%s: %lld ms, peak memory grown by %lld kB, %lld bytes sent", QTest::currentDataTag(),
          waited, grown, server.bytesSent());
    QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.lastText()));
    QCOMPARE(markerText(), QByteArray("start 0\n"));
    QCOMPARE(server.requests(), 1);
    QVERIFY2(waited < 2500, qPrintable(QString::number(waited)));
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
}

void TstUpdateCheck::headerWithoutEnd_data()
{
    QTest::addColumn<int>("flood");
    QTest::newRow("endless header line") << int(KvxTest::FloodingHttpServer::EndlessHeaderLine);
    QTest::newRow("many header lines") << int(KvxTest::FloodingHttpServer::ManyHeaderLines);
    QTest::newRow("100 Continue flood") << int(KvxTest::FloodingHttpServer::ContinueFlood);
}

// A server whose header never ends: the action says the server cannot be
// reached as soon as the header passed its bound, long before the time
// bounds; the connection is closed then, so the server sends nothing more;
// memory grows by no more than the reply may hold; and the next check,
// against a good server, is answered and starts the checker.
void TstUpdateCheck::headerWithoutEnd()
{
    QFETCH(int, flood);
    KvxTest::FloodingHttpServer server { KvxTest::FloodingHttpServer::Flood(flood) };
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    FloodedAsk ask;
    askFloodingServer(server, 4000, ask);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(recorder.requests().size(), 1, 10000);
    const qint64 waited = ask.clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 2000);
    const qint64 sentAtEnd = server.bytesSent();
    const qint64 grown = KvxTest::peakMemoryKb() - ask.memoryBefore;
    qInfo("%s: %lld ms, peak memory grown by %lld kB, %lld bytes sent", QTest::currentDataTag(),
          waited, grown, sentAtEnd);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Der Updateserver ist nicht erreichbar.\nBitte versuchen sie "
                            "es später erneut."));
    QVERIFY2(waited < 3000, qPrintable(QString::number(waited)));
    QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
    QCOMPARE(markerText(), QByteArray());

    FixedHttpServer good("200 OK");
    QVERIFY(good.listen(QHostAddress::LocalHost));
    ask.overrides.endpoint = updateUrlAt(good.serverPort());
    setOverridesWithServer(ask.overrides);
    m_window->on_actionUpdateTest_triggered();
    QTRY_COMPARE_WITH_TIMEOUT(markerText(), QByteArray("start 0\n"), 10000);
    QCOMPARE(good.requests(), 1);
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(server.bytesSent(), sentAtEnd);
}

// Without a test's bounds, the action's request keeps the checker's.
void TstUpdateCheck::boundsAreTheCheckers()
{
    QCOMPARE(KVXUpdateCheck::idleTimeout(), 10000);
    QCOMPARE(KVXUpdateCheck::totalTimeout(), 30000);
}

// A build without an update server: the action says so and neither asks
// the network nor starts the checker, even with every file in place.
void TstUpdateCheck::noUpdateServer()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    FixedHttpServer server("200 OK");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    kvxHooks().updateCheck
        = KVXHooks::UpdateCheck { folder, [] { return true; }, updateUrlAt(server.serverPort()),
                                  [] { return false; } };

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_window->on_actionUpdateTest_triggered();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Information);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QVERIFY(recorder.lastText().contains(QStringLiteral("kein Update-Server")));
    sendOwnRequest(server);
    QCOMPARE(server.requests(), 0);
    startOwnChecker(folder);
    QCOMPARE(markerText(), QByteArray("start 1\n")); // the test's own start only
}

// The user chose "Auf Updates prüfen" and typed on: the box that says there
// is no update server takes neither the Return typed a moment after it came
// up nor the letters before it; once the keyboard was still, Return closes it.
void TstUpdateCheck::noUpdateServerBoxTakesNoEarlyKey()
{
    kvxHooks().updateCheck = KVXHooks::UpdateCheck { makeProgramFolder({}), [] { return true; },
                                                     QUrl(), [] { return false; } };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);

    QPointer<QMessageBox> box;
    bool openAfterEarlyKeys = false;
    bool keysTakenAtOnce = true;
    bool closedByLateReturn = false;
    bool heldAtReturn = false;
    std::function<void(int)> look = [&](int looksLeft) {
        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (looksLeft > 0)
                QTimer::singleShot(10, [&look, looksLeft] { look(looksLeft - 1); });
            return;
        }
        const auto keys = [&box] { return box->focusWidget() ? box->focusWidget() : box.data(); };
        keysTakenAtOnce = box->property("kvxKeysTaken").toBool();
        QTest::keyClicks(keys(), QStringLiteral("Decke "));
        // The box has said that it dropped the letters; the Return comes
        // while it still holds (nothing ran in between that could end the
        // hold, however long the machine stalls).
        QTRY_VERIFY_WITH_TIMEOUT(
            box && box->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")), 5000);
        heldAtReturn = !box->property("kvxKeysTaken").toBool();
        QTest::keyClick(keys(), Qt::Key_Return);
        QCoreApplication::processEvents();
        openAfterEarlyKeys = box->isVisible();
        QTRY_VERIFY_WITH_TIMEOUT(!box || box->property("kvxKeysTaken").toBool(), 5000);
        if (box && box->isVisible())
            QTest::keyClick(keys(), Qt::Key_Return);
        QCoreApplication::processEvents();
        closedByLateReturn = !box || !box->isVisible();
        if (box && box->isVisible())
            box->done(QMessageBox::Ok);
    };
    QTimer::singleShot(0, [&look] { look(500); });
    m_window->on_actionUpdateTest_triggered();

    QVERIFY(!keysTakenAtOnce);
    QVERIFY(heldAtReturn);
    QVERIFY(openAfterEarlyKeys);
    QVERIFY(closedByLateReturn);
    m_window->hide();
}

// The program and the built tree agree: an update server exactly when the
// checker's files are shipped, and config.txt names the build's address.
void TstUpdateCheck::buildSettingShipsFiles()
{
    const QString bin = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin");
    QVERIFY(QFileInfo::exists(bin + QStringLiteral("/verprobe")));
    const bool configured = KVXUpdateCheck::isServerConfigured();
    QCOMPARE(QFileInfo::exists(bin + QStringLiteral("/config.txt")), configured);
    QCOMPARE(QFileInfo::exists(bin + QStringLiteral("/versions.txt")), configured);
    if (!configured)
        return;
    QFile config(bin + QStringLiteral("/config.txt"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = config.readAll().split('\n');
    QVERIFY(lines.size() > 3); // the checker needs three lines
    QCOMPARE(QString::fromUtf8(lines.first()), KVXUpdateCheck::updateListAddress());
    QFile versions(bin + QStringLiteral("/versions.txt"));
    QVERIFY(versions.open(QIODevice::ReadOnly));
    const QByteArray listed = versions.readAll();
    QVERIFY(listed.contains("\nkvxdesk:" KVX_VERSION "\n"));
    QVERIFY(listed.contains("\nverprobe:" KVX_VERSION "\n"));
}

void TstUpdateCheck::startUp_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("started");

    const QStringList all { "verprobe", "config.txt", "versions.txt" };
    QTest::newRow("with a server: started with -s") << true << all << true;
    QTest::newRow("without a server: not started") << false << all << false;
    QTest::newRow("with a server but no checker") << true << QStringList { "config.txt" } << false;
}

void TstUpdateCheck::startUp()
{
    QFETCH(bool, server);
    QFETCH(QStringList, files);
    QFETCH(bool, started);

    const QString folder = makeProgramFolder(files);
    kvxHooks().updateCheck = KVXHooks::UpdateCheck { folder, [] { return true; }, QUrl(),
                                                     [server] { return server; } };
    QProcess process;
    QCOMPARE(KVXUpdateCheck::startAtStartup(process), started);
    if (started) {
        QVERIFY(process.waitForFinished(5000));
        QFile marker(m_marker);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("start 1\n"));
    } else {
        QCOMPARE(process.state(), QProcess::NotRunning);
        QVERIFY(!QFileInfo::exists(m_marker));
    }
}

void TstUpdateCheck::checkerReadsOurSettingsFolders_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("configDirs");
    QTest::addColumn<QString>("handedHome");
    QTest::addColumn<QString>("handedDirs");
    // "@" stands for the working directory of the program.
    QTest::newRow("absolute folders as they are") << "/x/cfg"
                                                  << "/x/sys:/y"
                                                  << "/x/cfg"
                                                  << "/x/sys:/y";
    QTest::newRow("relative folders made whole") << "cfg"
                                                 << "sys:/y:../z"
                                                 << "@/cfg"
                                                 << "@/sys:/y:@/../z";
    QTest::newRow("an empty entry kept") << ""
                                         << "sys::/y"
                                         << ""
                                         << "@/sys::/y";
}

// The checker runs in the user's data folder: settings folders named
// relative to the program's working directory reach it whole, so that it
// reads the language from the files the program reads.
void TstUpdateCheck::checkerReadsOurSettingsFolders()
{
    QFETCH(QString, configHome);
    QFETCH(QString, configDirs);
    QFETCH(QString, handedHome);
    QFETCH(QString, handedDirs);
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    kvxHooks().updateCheck
        = KVXHooks::UpdateCheck { folder, [] { return true; }, QUrl(), [] { return true; } };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), configDirs);
    QProcess process;
    process.setProcessEnvironment(environment);
    QVERIFY(KVXUpdateCheck::prepareChecker(process, {}));
    const QString here = QDir::currentPath();
    const QProcessEnvironment handed = process.processEnvironment();
    QCOMPARE(handed.value(QStringLiteral("XDG_CONFIG_HOME")),
             QString(handedHome).replace(QLatin1Char('@'), here));
    QCOMPARE(handed.value(QStringLiteral("XDG_CONFIG_DIRS")),
             QString(handedDirs).replace(QLatin1Char('@'), here));
    QVERIFY(QDir(process.workingDirectory()) != QDir::current());
}

KVX_TEST_MAIN_SERVICES(TstUpdateCheck, KvxTest::DocumentApp)

#include "tst_updatecheck.moc"

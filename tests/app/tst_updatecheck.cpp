// The update action: its file and online checks, the edition's endpoint and
// the answer of a local HTTP server deciding whether the checker starts.
#include "app/kvxshell.h"
#include "app/kvxupdatecheck.h"
#include "core/kvxmessage.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/testservices.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Answers every request with a fixed status line and counts the requests.
class FixedHttpServer : public QTcpServer
{
public:
    explicit FixedHttpServer(QByteArray status)
        : m_status(std::move(status))
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n"))
                    return;
                ++m_requests;
                socket->write("HTTP/1.1 " + m_status
                              + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
    }
    int requests() const { return m_requests; }
    QByteArray lastRequest() const { return m_request; }

private:
    QByteArray m_status;
    QByteArray m_request;
    int m_requests = 0;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// These cases run as a build with an update server.
void setOverridesWithServer(KVXUpdateCheck::Overrides overrides)
{
    overrides.serverConfigured = [] { return true; };
    KVXUpdateCheck::setOverrides(overrides);
}
} // namespace

class TstUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingFiles_data();
    void missingFiles();
    void offline();
    void endpointByLanguage_data();
    void endpointByLanguage();
    void serverAnswer_data();
    void serverAnswer();
    void serverRefusesConnection();
    void noUpdateServer();
    void buildSettingShipsFiles();
    void startUp_data();
    void startUp();

private:
    // A program folder with a blank in its name holding a checker that
    // records its start and arguments.
    QString makeProgramFolder(const QStringList &files);

    QTemporaryDir *m_dir = nullptr;
    QString m_marker;
};

void TstUpdateCheck::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    m_marker = m_dir->filePath(QStringLiteral("started.txt"));
}

void TstUpdateCheck::cleanup()
{
    KVXUpdateCheck::clearOverrides();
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
    setOverridesWithServer(
        { folder,
          [] { return true; },
          QUrl(QStringLiteral("http://127.0.0.1:%1/update.php").arg(server.serverPort())),
          {} });

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    new KVXShell(&window);
    window.on_actionUpdateTest_triggered();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Die Prüfung auf Updates kann nicht durchgeführt werden,\nda die "
                            "Datei '%1' im Ordner\n%2\nnicht vorhanden ist.")
                 .arg(named, QDir::toNativeSeparators(folder)));
    QTest::qWait(100);
    QCOMPARE(server.requests(), 0);
}

void TstUpdateCheck::offline()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    setOverridesWithServer({ folder, [] { return false; }, QUrl(), {} });
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    new KVXShell(&window);
    window.on_actionUpdateTest_triggered();
    QCOMPARE(recorder.requests().size(), 1);
    QVERIFY(recorder.lastText().startsWith(
        QStringLiteral("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.")));
}

void TstUpdateCheck::endpointByLanguage_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QString>("host");

    QTest::newRow("none stored") << QVariant() << "update.werkjournal.example";
    QTest::newRow("42 German") << QVariant(42) << "update.werkjournal.example";
    QTest::newRow("52") << QVariant(52) << "update.werkjournal.example";
    QTest::newRow("53") << QVariant(53) << "update.werkjournal.example";
    QTest::newRow("54 Spanish") << QVariant(54) << "update-es.werkjournal.example";
    QTest::newRow("111 Spanish") << QVariant(111) << "update-es.werkjournal.example";
    QTest::newRow("31 English") << QVariant(31) << "update-en.werkjournal.example";
    QTest::newRow("51 English") << QVariant(51) << "update-en.werkjournal.example";
    QTest::newRow("55 English") << QVariant(55) << "update-en.werkjournal.example";
}

void TstUpdateCheck::endpointByLanguage()
{
    QFETCH(QVariant, language);
    QFETCH(QString, host);
    if (language.isValid())
        QSettings().setValue(QStringLiteral("language"), language);
    QSettings().sync();
    const QUrl url = KVXUpdateCheck::endpoint();
    QCOMPARE(url.host(), host);
    QCOMPARE(url.path(), QStringLiteral("/update.php"));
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
    setOverridesWithServer(
        { folder,
          [] { return true; },
          QUrl(QStringLiteral("http://127.0.0.1:%1/update.php").arg(server.serverPort())),
          {} });

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    new KVXShell(&window);
    window.on_actionUpdateTest_triggered();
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
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(m_marker));
    }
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
    setOverridesWithServer({ folder,
                             [] { return true; },
                             QUrl(QStringLiteral("http://127.0.0.1:%1/update.php").arg(port)),
                             {} });

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    new KVXShell(&window);
    window.on_actionUpdateTest_triggered();
    QTRY_COMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QCOMPARE(
        recorder.lastText(),
        QStringLiteral("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.\nBitte "
                       "stellen Sie die Verbindung her und versuchen Sie es anschließend erneut."));
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(m_marker));
}

// A build without an update server: the action says so and neither asks
// the network nor starts the checker, even with every file in place.
void TstUpdateCheck::noUpdateServer()
{
    const QString folder = makeProgramFolder({ "verprobe", "config.txt", "versions.txt" });
    FixedHttpServer server("200 OK");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    KVXUpdateCheck::setOverrides(
        { folder, [] { return true; },
          QUrl(QStringLiteral("http://127.0.0.1:%1/update.php").arg(server.serverPort())),
          [] { return false; } });

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    new KVXShell(&window);
    window.on_actionUpdateTest_triggered();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Information);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Update Test"));
    QVERIFY(recorder.lastText().contains(QStringLiteral("kein Update-Server")));
    QTest::qWait(200);
    QCOMPARE(server.requests(), 0);
    QVERIFY(!QFileInfo::exists(m_marker));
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
    KVXUpdateCheck::setOverrides(
        { folder, [] { return true; }, QUrl(), [server] { return server; } });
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

KVX_TEST_MAIN_SERVICES(TstUpdateCheck, KvxTest::DocumentApp)

#include "tst_updatecheck.moc"

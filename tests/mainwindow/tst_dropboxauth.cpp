// The one-time grant with the storage service from the main window, against a
// small OAuth 1.0 server on 127.0.0.1: every request's signature is checked
// here, the authorisation page goes to the opener, a refusal and a failure
// end with their messages, and the app folder appearing ends the wait.
#include "core/kvxmessage.h"
#include "exchange/kvxdropboxauthorization.h"
#include "mainwindow/kvxmainwindow.h"
#include "platform/kvxdropboxconfig.h"
#include "platform/kvxopener.h"
#include "platform/qdropbox.h"
#include "tests/common/testservices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// Runs the window's authorisation against a server object in the same process and compares three
// records: the requests that arrived, the addresses handed to the opener and the boxes shown. A
// test starts a FakeOAuthServer, useServer() makes its addresses and the app credentials the
// current configuration, and authorizeDropbox() does the rest. The server lives in the test's own
// thread, so it answers only while that thread processes events. It notes signature faults in a
// list and does not fail by itself, so a test has to look at that list afterwards. QDropbox is
// also tested directly, for its choice of signature method and for empty credentials.
const char kKey[] = "k3y0fth3pr0gram";
const char kSecret[] = "s3cr3t0fth3app1";

// One request as the server saw it.
struct SeenRequest
{
    QByteArray method;
    // The request target as sent, query included. The server compares it whole, so a token request
    // with a query string would get the 404.
    QByteArray path;
    QMap<QString, QString> oauth; // the Authorization header's parameters, decoded
};

// Serves the two token requests of OAuth 1.0. Each answer can be set; the
// access-token answer can make the app folder after a delay, as the service
// does once the user has granted access.
class FakeOAuthServer : public QObject
{
public:
    FakeOAuthServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // One request can arrive in several pieces, so readyRead may fire more than once
                // for it; read() collects the pieces per socket.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one. apiUrl() and authorizeUrl() read it
        // from the listening server, which is why listening starts in the constructor.
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl apiUrl() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/1").arg(m_server.serverPort()));
    }
    QUrl authorizeUrl() const
    {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/1/oauth/authorize").arg(m_server.serverPort()));
    }

    // Any status other than 200 also replaces the token answer by a JSON error body.
    int requestTokenStatus = 200;
    int accessTokenStatus = 200;
    // Empty means that no folder is made. A folder is made only along with an access-token answer
    // of status 200.
    QString appFolderToMake;
    int appFolderDelayMs = 0;
    QList<SeenRequest> seen;
    QList<QByteArray> rawRequests;
    // The secrets each token request must have been signed with.
    QList<QByteArray> tokenSecretsExpected;
    // Collected here because a QVERIFY inside the server's slot would only return from that slot
    // and let the test go on.
    QStringList signatureFaults;

private:
    void read(QTcpSocket *socket)
    {
        // This is a reference into m_buffers, so it must not be used after the entry is removed
        // further down; rawRequests takes its copy before that.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return at each line's end; the trimmed()
        // calls below take it off.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        SeenRequest request;
        request.method = first.value(0);
        request.path = first.value(1);
        QByteArray authorization;
        for (const QByteArray &line : lines) {
            // Header names are case-insensitive, hence toLower() for the comparison only. The 14
            // characters cut off are the name with its colon; the value keeps its case, which the
            // signature needs.
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        }
        if (authorization.startsWith("OAuth "))
            authorization = authorization.mid(6);
        // Commas inside values arrive percent-encoded, so each comma separates two parameters. For
        // example oauth_token="req%2Btoken" is stored as oauth_token with the value req+token. A
        // request without the header leaves one empty entry and no signature method, which
        // verify() reports as an unknown method.
        for (const QByteArray &part : authorization.split(',')) {
            const int eq = part.indexOf('=');
            QByteArray value = part.mid(eq + 1).trimmed();
            if (value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            request.oauth.insert(QString::fromLatin1(part.left(eq).trimmed()),
                                 QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
        }
        rawRequests << buffer.left(end);
        m_buffers.remove(socket);
        // Must come before verify(), which takes the index of the expected token secret from the
        // size of this list.
        seen << request;
        verify(request);

        int status = 404;
        QByteArray body;
        if (request.path == "/1/oauth/request_token") {
            status = requestTokenStatus;
            // The token holds an encoded plus sign on purpose: a client that did not decode the
            // answer, or read the plus as a space, would send back something other than req+token.
            body = "oauth_token=req%2Btoken&oauth_token_secret=req-secret";
        } else if (request.path == "/1/oauth/access_token") {
            status = accessTokenStatus;
            body = "oauth_token=acc-token&oauth_token_secret=acc-secret&uid=7";
            if (status == 200 && !appFolderToMake.isEmpty()) {
                // Copies for the thread: it is detached and may still be sleeping when the test
                // has destroyed this server.
                const QString folder = appFolderToMake;
                const int delay = appFolderDelayMs;
                // The client then waits without processing events; the
                // service makes the folder meanwhile.
                std::thread([folder, delay] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    QDir().mkpath(folder);
                }).detach();
            }
        }
        if (status != 200)
            body = "{\"error\": \"Unauthorized\"}";
        // The length is taken after the body may have become the error text. Each connection
        // carries one request: disconnectFromHost() closes it once the written data has gone out.
        socket->write("HTTP/1.1 " + QByteArray::number(status)
                      + " X\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    // Checks the request's signature as the service would (RFC 5849, 3.4).
    void verify(const SeenRequest &request)
    {
        // The first request uses entry 0, the second entry 1. Past the end of the list value()
        // gives an empty secret, so an unexpected further request is checked as if it had no
        // token.
        const QByteArray tokenSecret = tokenSecretsExpected.value(seen.size() - 1);
        const QString method = request.oauth.value(QStringLiteral("oauth_signature_method"));
        // Both parts are encoded before they are joined, so the ampersand between them is
        // unambiguous. It stays even when there is no token secret: the key of the first request
        // ends with it.
        const QByteArray key = QUrl::toPercentEncoding(QString::fromLatin1(kSecret)) + '&'
            + QUrl::toPercentEncoding(QString::fromLatin1(tokenSecret));
        const QByteArray given = request.oauth.value(QStringLiteral("oauth_signature")).toUtf8();
        // With PLAINTEXT the signature is the key itself. The comparison works directly because
        // read() has already undone the header's encoding.
        if (method == QLatin1String("PLAINTEXT")) {
            if (given != key)
                signatureFaults << QStringLiteral("plaintext signature wrong");
            return;
        }
        if (method != QLatin1String("HMAC-SHA1")) {
            signatureFaults << QStringLiteral("unknown method ") + method;
            return;
        }
        QStringList pairs;
        for (auto it = request.oauth.cbegin(); it != request.oauth.cend(); ++it) {
            // The signature cannot cover itself, and the realm is not part of the signed
            // parameters.
            if (it.key() == QLatin1String("oauth_signature") || it.key() == QLatin1String("realm"))
                continue;
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=')
                    + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
        }
        // Client and server must hash the same text, so the order is fixed by sorting the encoded
        // pairs and not by their order in the header.
        pairs.sort();
        // The port belongs in the signed address because it is not the default one of http. The
        // path is used as received, which fits the token requests as they carry no query.
        const QByteArray baseUrl
            = "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + request.path;
        // Parameter values end up encoded twice, once in their pair and once as part of the joined
        // text: req+token becomes req%2Btoken and then req%252Btoken.
        const QByteArray base = request.method + '&'
            + QUrl::toPercentEncoding(QString::fromLatin1(baseUrl)) + '&'
            + QUrl::toPercentEncoding(pairs.join(QLatin1Char('&')));
        const QByteArray expected
            = QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
        if (given != expected)
            signatureFaults << QStringLiteral("HMAC-SHA1 signature wrong for ")
                    + QString::fromLatin1(request.path);
    }

    QTcpServer m_server;
    // Unfinished requests, one entry for each socket; the entry goes when the header's closing
    // blank line has arrived.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so the
// settings, the folder and the list of opened addresses start afresh each time. The window is the
// exception: it is made at first use and carried from test to test.
class TstDropboxAuth : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void grantEndsWhenTheServiceMakesTheAppFolder();
    void outcomesOfTheGrant_data();
    void outcomesOfTheGrant();
    void plaintextOnlyOverHttps_data();
    void plaintextOnlyOverHttps();
    void withoutCredentialsNoRequestIsMade();

private:
    void useServer(const FakeOAuthServer &server);

    QTemporaryDir *m_dir = nullptr;
    QList<QUrl> m_opened;
    // The grant needs only a window to ask from: every test uses this one.
    KVXMainWindow &testWindow();
    std::unique_ptr<KVXMainWindow> m_window;
};

void TstDropboxAuth::cleanupTestCase()
{
    // The window goes here, after the last test, and does not wait for the destructor of the test
    // object.
    m_window.reset();
}

KVXMainWindow &TstDropboxAuth::testWindow()
{
    if (!m_window)
        m_window = std::make_unique<KVXMainWindow>();
    return *m_window;
}

void TstDropboxAuth::init()
{
    QSettings().clear();
    // Has to follow clear(), which would drop it. The short interval keeps the row in which the
    // folder never appears quick.
    QSettings().setValue(QStringLiteral("dropbox/appFolderPollInterval"), 40);
    m_dir = new QTemporaryDir;
    m_opened.clear();
    // The recorder takes the place of a browser: it keeps the address and reports success. It
    // captures this object, so cleanup() takes it out again.
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TstDropboxAuth::cleanup()
{
    KVXOpener::setRecorder(nullptr);
    KVXDropboxConfig::setProvider(nullptr);
    // The folder of a failed test stays on disk so that its files can be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstDropboxAuth::useServer(const FakeOAuthServer &server)
{
    KVXDropboxConfig::Credentials credentials;
    credentials.appKey = QString::fromLatin1(kKey);
    credentials.appSecret = QString::fromLatin1(kSecret);
    credentials.apiUrl = server.apiUrl();
    credentials.authorizeUrl = server.authorizeUrl();
    // The credentials are captured by value, as the local variable is gone when the provider is
    // called. The port in them is that of the given server, which therefore has to live as long as
    // the grant runs.
    KVXDropboxConfig::setProvider([credentials] { return credentials; });
}

void TstDropboxAuth::grantEndsWhenTheServiceMakesTheAppFolder()
{
    FakeOAuthServer server;
    // The first request is signed before any token exists, the second with the secret that came
    // with the request token.
    server.tokenSecretsExpected = { QByteArray(), QByteArray("req-secret") };
    const QString appFolder = m_dir->filePath(QStringLiteral("Dropbox/Apps/Tarnholm"));
    server.appFolderToMake = appFolder;
    server.appFolderDelayMs = 50;
    useServer(server);
    // Replaces the interval from init(). The folder appears 50 ms after the access-token answer,
    // while the limit below is 7 * 300 = 2100 ms; with 40 ms it would be 280 ms and leave little
    // room for the rest of the grant.
    const int interval = 300;
    QSettings().setValue(QStringLiteral("dropbox/appFolderPollInterval"), interval);

    KVXMessage::Recorder messages(QMessageBox::Yes);
    KVXMainWindow &window = testWindow();
    // Drops whatever was recorded while the window was being built, so that the count below covers
    // the grant alone.
    messages.clear();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(window.authorizeDropbox(QDir(appFolder)));
    // Found at one of the first looks: the wait ends before all seven. A busy
    // machine only makes the pauses longer, so seven looks take at least
    // seven intervals however loaded it is.
    QVERIFY2(clock.elapsed() < 7 * interval, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(server.seen.size(), 2);
    QCOMPARE(server.seen.at(0).path, QByteArray("/1/oauth/request_token"));
    QCOMPARE(server.seen.at(1).path, QByteArray("/1/oauth/access_token"));
    QCOMPARE(server.seen.at(0).oauth.value(QStringLiteral("oauth_consumer_key")),
             QString::fromLatin1(kKey));
    // value() gives an empty string for an absent parameter as well as for an empty one; both
    // pass.
    QVERIFY(server.seen.at(0).oauth.value(QStringLiteral("oauth_token")).isEmpty());
    QCOMPARE(server.seen.at(1).oauth.value(QStringLiteral("oauth_token")),
             QStringLiteral("req+token"));
    // Plain http: the secrets never travel as they are.
    QCOMPARE(server.seen.at(1).oauth.value(QStringLiteral("oauth_signature_method")),
             QStringLiteral("HMAC-SHA1"));
    QVERIFY2(server.signatureFaults.isEmpty(), qPrintable(server.signatureFaults.join(", ")));
    // The app secret consists of letters and digits, which percent-encoding leaves alone, so a
    // plain search would find it in a header in either form.
    for (const QByteArray &raw : qAsConst(server.rawRequests))
        QVERIFY(!raw.contains(kSecret));

    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.at(0).path(), QStringLiteral("/1/oauth/authorize"));
    // FullyDecoded is needed because the default form keeps %2B encoded and the comparison would
    // fail.
    QCOMPARE(
        QUrlQuery(m_opened.at(0)).queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded),
        QStringLiteral("req+token"));

    // The one box: the confirmation, with its two buttons.
    QCOMPARE(messages.requests().size(), 1);
    const KVXMessage::Request &box = messages.requests().at(0);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("Dropbox Autorisierung"));
    QVERIFY(box.text.startsWith(QStringLiteral("Sie müssen die Tarnholm-Software einmalig")));
    QCOMPARE(box.buttonTexts.value(QMessageBox::Yes),
             QStringLiteral("Autorisierung abgeschlossen"));
    QCOMPARE(box.buttonTexts.value(QMessageBox::No), QStringLiteral("Abbrechen"));

    // The tokens are nowhere in the settings.
    QSettings settings;
    // Both tokens of the server contain the word token and both of their secrets the word secret,
    // so two searches cover all four values.
    for (const QString &key : settings.allKeys()) {
        const QString value = settings.value(key).toString();
        QVERIFY(!value.contains(QStringLiteral("token"))
                && !value.contains(QStringLiteral("secret")));
    }
}

void TstDropboxAuth::outcomesOfTheGrant_data()
{
    QTest::addColumn<int>("requestTokenStatus");
    QTest::addColumn<int>("accessTokenStatus");
    QTest::addColumn<int>("confirm"); // answer to the confirmation box
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("title"); // of the message after the confirmation; empty: none
    QTest::addColumn<QString>("textEnd");

    // 401 at the second request counts as the user's refusal and has a text of its own; the 503
    // row below shows that other failures are reported with their status.
    QTest::newRow("access refused on the service's page")
        << 200 << 401 << int(QMessageBox::Yes) << false << 2
        << QStringLiteral("Dropbox Autorisierungsfehler")
        << QStringLiteral("wurde nicht durchgeführt.\nDer Vorgang wird abgebrochen.");
    // The box stands between the two requests: answered with No, the access token is not asked
    // for, so the folder is not made either, although this row would allow it.
    QTest::newRow("confirmation closed with Escape")
        << 200 << 200 << int(QMessageBox::No) << true << 1 << QString() << QString();
    // Fails before the confirmation box, so the error is the first and only message.
    QTest::newRow("request token fails")
        << 500 << 200 << int(QMessageBox::Yes) << true << 1
        << QStringLiteral("Dropbox Autorisierungsfehler")
        << QStringLiteral("Fehler: 1 - Der Dropbox-Dienst antwortete mit dem Status 500.");
    QTest::newRow("access token fails otherwise")
        << 200 << 503 << int(QMessageBox::Yes) << false << 2
        << QStringLiteral("Dropbox Autorisierungsfehler")
        << QStringLiteral("Fehler: 1 - Der Dropbox-Dienst antwortete mit dem Status 503.");
    // The closing message has the same title as the confirmation, so the test has to tell the two
    // apart by their position and not by the title alone.
    QTest::newRow("granted, folder never appears")
        << 200 << 200 << int(QMessageBox::Yes) << false << 2
        << QStringLiteral("Dropbox Autorisierung")
        << QStringLiteral("sobald die Dropbox-Software Ihren Dropbox-Ordner aktualisiert hat.");
}

void TstDropboxAuth::outcomesOfTheGrant()
{
    QFETCH(int, requestTokenStatus);
    QFETCH(int, accessTokenStatus);
    QFETCH(int, confirm);
    QFETCH(bool, makeFolder);
    QFETCH(int, requests);
    QFETCH(QString, title);
    QFETCH(QString, textEnd);

    FakeOAuthServer server;
    server.requestTokenStatus = requestTokenStatus;
    server.accessTokenStatus = accessTokenStatus;
    server.tokenSecretsExpected = { QByteArray(), QByteArray("req-secret") };
    const QString appFolder = m_dir->filePath(QStringLiteral("Dropbox/Apps/Tarnholm"));
    if (makeFolder)
        server.appFolderToMake = appFolder;
    useServer(server);

    KVXMessage::Recorder messages { QMessageBox::StandardButton(confirm) };
    KVXMainWindow &window = testWindow();
    messages.clear();
    // Every row expects false, even the one with both tokens granted: without the app folder the
    // authorisation does not count as done.
    QVERIFY(!window.authorizeDropbox(QDir(appFolder)));
    QCOMPARE(server.seen.size(), requests);
    QVERIFY2(server.signatureFaults.isEmpty(), qPrintable(server.signatureFaults.join(", ")));

    QList<KVXMessage::Request> after = messages.requests();
    // Removes at most one box. When the request token fails there is no confirmation, and the
    // error box with its different title stays in the list.
    if (!after.isEmpty() && after.first().title == QLatin1String("Dropbox Autorisierung")
        && after.first().icon == QMessageBox::Information)
        after.removeFirst(); // the confirmation
    if (title.isEmpty()) {
        QVERIFY(after.isEmpty());
        return;
    }
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().title, title);
    QVERIFY2(after.first().text.endsWith(textEnd), qPrintable(after.first().text));
}

void TstDropboxAuth::plaintextOnlyOverHttps_data()
{
    QTest::addColumn<QString>("apiUrl");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("effective");

    QTest::newRow("PLAINTEXT over http becomes HMAC-SHA1")
        << QStringLiteral("http://api.example.org/1") << int(QDropbox::Plaintext)
        << int(QDropbox::HMACSHA1);
    QTest::newRow("PLAINTEXT over https stays")
        << QStringLiteral("https://api.example.org/1") << int(QDropbox::Plaintext)
        << int(QDropbox::Plaintext);
    QTest::newRow("HMAC-SHA1 over https stays")
        << QStringLiteral("https://api.example.org/1") << int(QDropbox::HMACSHA1)
        << int(QDropbox::HMACSHA1);
}

void TstDropboxAuth::plaintextOnlyOverHttps()
{
    QFETCH(QString, apiUrl);
    QFETCH(int, method);
    QFETCH(int, effective);
    QDropbox dropbox(QString::fromLatin1(kKey), QString::fromLatin1(kSecret),
                     QDropbox::OAuthMethod(method), QUrl(apiUrl),
                     QUrl(QStringLiteral("https://www.example.org/1/oauth/authorize")));
    // No request is sent: the method follows from the scheme of the API address. The authorisation
    // address is https in every row, so it cannot be what decides.
    QCOMPARE(int(dropbox.effectiveAuthMethod()), effective);
    // Setting the method afterwards must go through the same rule as passing it to the
    // constructor.
    dropbox.setAuthMethod(method);
    QCOMPARE(int(dropbox.effectiveAuthMethod()), effective);
}

void TstDropboxAuth::withoutCredentialsNoRequestIsMade()
{
    KVXDropboxConfig::setProvider([] { return KVXDropboxConfig::Credentials(); });
    KVXMessage::Recorder messages(QMessageBox::Yes);
    KVXMainWindow &window = testWindow();
    messages.clear();

    QDropbox dropbox(QString(), QString(), QDropbox::Plaintext, QUrl(), QUrl());
    KVXDropboxAuthorization authorization;
    // The authorisation object alone reports the failure through its return value. The messages
    // were cleared before this call, so the single box counted below also shows that this call
    // adds none.
    QCOMPARE(authorization.authorize(&dropbox, QDropbox::Plaintext, nullptr),
             int(KVXDropboxAuthorization::RequestTokenFailed));

    QVERIFY(!window.authorizeDropbox(QDir(m_dir->filePath(QStringLiteral("Apps/Tarnholm")))));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests().at(0).icon, QMessageBox::Critical);
    QCOMPARE(messages.requests().at(0).text,
             QStringLiteral("Die Dropbox-Autorisierung der Tarnholm-Software wurde mit folgendem "
                            "Fehler abgebrochen: \n\nFehler: 3 - Für die Dropbox-Autorisierung "
                            "sind in dieser Version keine Zugangsdaten und keine Dienstadressen "
                            "eingerichtet.\n\nDie Synchronisation selbst braucht die "
                            "Autorisierung nicht, nur den Ordner\n%1\nim Dropbox-Ordner. Legen "
                            "Sie ihn an (oder warten Sie, bis die Dropbox-Software ihn von einem "
                            "anderen Gerät übertragen hat) und wiederholen Sie den Vorgang.")
                 .arg(m_dir->filePath(QStringLiteral("Apps/Tarnholm"))));
}

KVX_TEST_MAIN_SERVICES(TstDropboxAuth, KvxTest::DocumentApp)

#include "tst_dropboxauth.moc"

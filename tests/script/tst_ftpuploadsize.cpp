// An album's file counts as uploaded by the size the server holds, where the
// server tells it: a real FTP server (pyftpdlib) that reads a photo whole,
// answers "226" and keeps only its first 10 kB fails the put with words, and
// the files queued behind it are not sent; one that knows no SIZE leaves the
// put as the transfer ended.
#include "platform/kvxftp.h"
#include "script/kvxftphandler.h"

#include "../common/ftpserver.h"
#include "../common/testmain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFtpUploadSize : public QObject
{
    Q_OBJECT

private slots:
    void heldSizeDecides_data();
    void heldSizeDecides();
};

void TestFtpUploadSize::heldSizeDecides_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("held");
    const int photo = 72 * 1024;
    QTest::newRow("keeps 10 kB, answers SIZE")
        << QStringList { "--keep=10240" } << photo << false << 10240;
    QTest::newRow("keeps 10 kB, knows no SIZE")
        << QStringList { "--keep=10240", "--no-size" } << photo << true << 10240;
    QTest::newRow("keeps all, answers SIZE") << QStringList() << photo << true << photo;
    QTest::newRow("keeps all, knows no SIZE")
        << QStringList { "--no-size" } << photo << true << photo;
    QTest::newRow("empty file, answers SIZE") << QStringList() << 0 << true << 0;
    QTest::newRow("keeps a file smaller than the cut whole")
        << QStringList { "--keep=10240" } << 4096 << true << 4096;
}

void TestFtpUploadSize::heldSizeDecides()
{
    QFETCH(QStringList, options);
    QFETCH(int, size);
    QFETCH(bool, succeeds);
    QFETCH(int, held);
    KvxFtpServer server;
    QVERIFY2(server.start(options), "the local FTP server (python3-pyftpdlib) did not start");
    QTemporaryDir dir;
    QByteArray photo(size, '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 13 + i / 509);
    const QString first = writeFile(dir.filePath(QStringLiteral("eins.jpg")), photo);
    const QString second = writeFile(dir.filePath(QStringLiteral("zwei.jpg")), photo);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    auto *handler = new KVXFtpHandler(this);
    handler->setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(server.port()));
    handler->setUser(QLatin1String(KvxFtpServer::User));
    handler->setPassword(QLatin1String(KvxFtpServer::Password));
    handler->setTimeout(10000);
    QStringList events;
    QStringList errors;
    connect(handler, &KVXFtpHandler::ftpPutFinished, this,
            [&events](bool e) { events << QStringLiteral("put:%1").arg(e); });
    connect(handler, &KVXFtpHandler::ftpError, this, [&errors](const QString &m) { errors << m; });
    QSignalSpy done(handler, &KVXFtpHandler::ftpDone);
    handler->connectAndLogin();
    QVERIFY(handler->put(first, QStringLiteral("eins.jpg")));
    QVERIFY(handler->put(second, QStringLiteral("zwei.jpg")));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);

    QCOMPARE(readFile(server.root() + QStringLiteral("/eins.jpg")).size(), held);
    if (succeeds) {
        QCOMPARE(done.first().at(0).toBool(), false);
        QCOMPARE(events, QStringList({ "put:0", "put:0" }));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(done.first().at(0).toBool(), true);
    QCOMPARE(events, QStringList({ "put:1" }));
    QCOMPARE(errors.size(), 1);
    const QString expected = QStringLiteral("Die Datei „eins.jpg“ ist auf dem FTP-Server "
                                            "unvollständig: der Server hat 10.240 von 73.728 "
                                            "Bytes gespeichert.");
    QVERIFY2(errors.first().contains(expected), qPrintable(errors.first()));
    QVERIFY(!QFile::exists(server.root() + QStringLiteral("/zwei.jpg")));
    handler->deleteLater();
}

KVX_TEST_MAIN(TestFtpUploadSize, KvxTest::PrintApp)
#include "tst_ftpuploadsize.moc"

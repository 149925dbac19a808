// Every answer from the network is read in one of three places, each with a
// bound on the bytes it keeps: HTTP through the bounded reply (libcurl, whose
// header, byte and time bounds end a transfer at once), FTP through the
// program's own client, the update list through the checker's download. Qt's
// HTTP layer reads headers without bound on a thread nobody can stop, so no
// program file uses it. This test finds the sites itself in the sources, so
// a new request written beside them fails here before it can hold an
// unbounded answer.
#include "tests/common/sourcetexts.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

struct Rule
{
    QString what;
    QRegularExpression pattern;
    // Paths relative to the source root that may match; none where no file may.
    QStringList owners;
};

} // namespace

class TstNetworkReplies : public QObject
{
    Q_OBJECT

private slots:
    void everyReplyHasItsOwner_data();
    void everyReplyHasItsOwner();
};

void TstNetworkReplies::everyReplyHasItsOwner_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("owners");

    const QStringList bounded { QStringLiteral("platform/kvxboundedreply.cpp"),
                                QStringLiteral("platform/kvxboundedreply.h") };
    // Qt's HTTP layer: its replies' headers are read without bound.
    QTest::newRow("Qt's HTTP") << QStringLiteral("\\b(QNetworkReply|QNetworkAccessManager)\\b")
                               << QStringList();
    // A request sent through a manager or the OAuth class hands back a
    // reply, even where its type is never written out.
    QTest::newRow("requests") << QStringLiteral(
        "(->|\\.)\\s*(get|post|put|head|deleteResource|sendCustomRequest|"
        "requestTemporaryCredentials|requestTokenCredentials|grant)\\s*\\(")
                              << QStringList();
    QTest::newRow("libcurl") << QStringLiteral("\\bcurl_\\w+\\s*\\(") << bounded;
    QTest::newRow("sockets") << QStringLiteral(
        "\\b(QTcpSocket|QSslSocket|QUdpSocket|QAbstractSocket|QWebSocket)\\b")
                             << QStringList { QStringLiteral("platform/kvxftp.cpp"),
                                              QStringLiteral("platform/kvxftp.h") };
    // The FTP client reads the end of an upload's data connection itself, a
    // portion per turn, dropping what a server sends there, under the
    // command's time bound.
    QTest::newRow("system sockets") << QStringLiteral("(::|\\b)(recv|recvfrom|recvmsg)\\s*\\(")
                                    << QStringList { QStringLiteral("updater/versionfetch.cpp"),
                                                     QStringLiteral("platform/kvxftp.cpp") };
}

void TstNetworkReplies::everyReplyHasItsOwner()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, owners);
    QVERIFY2(!qEnvironmentVariable("KVX_SOURCE_DIR").isEmpty(), "KVX_SOURCE_DIR not set");
    const QRegularExpression expression(pattern);
    QVERIFY(expression.isValid());

    // The files that touch the network at all: a request in any other one
    // would have nothing to send it with.
    const QRegularExpression network(QStringLiteral(
        "QNetworkAccessManager|QNetworkReply|QOAuth|QAbstractOAuth|Socket\\b|<sys/socket.h>|"
        "<curl/"));
    QStringList offenders;
    QSet<QString> ownersSeen;
    int networkFiles = 0;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(KvxTest::programFolders());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString &relative = it.key();
        const QString &text = it.value();
        QVERIFY2(!text.isNull(), qPrintable(relative));
        if (!text.contains(network))
            continue;
        ++networkFiles;
        int line = 1;
        for (const QString &l : text.split(QLatin1Char('\n'))) {
            if (expression.match(l).hasMatch()) {
                if (owners.contains(relative))
                    ownersSeen.insert(relative);
                else
                    offenders << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(l);
            }
            ++line;
        }
    }
    QVERIFY(networkFiles >= 4);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    // The owner is still where the rule says: a rule about a file that has
    // moved away would hold nothing.
    QVERIFY2(owners.isEmpty() || !ownersSeen.isEmpty(), qPrintable(owners.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TstNetworkReplies)
#include "tst_networkreplies.moc"

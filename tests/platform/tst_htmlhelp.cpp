/*
 * Hands help requests to KVXHtmlHelp::htmlHelp and checks which URL reaches KVXOpener. Each data
 * row runs with a recorder that keeps the URLs in a local list, and cleanup takes the recorder
 * away after the row. The part of a request before "::" has to arrive as the local path, the part
 * after it as the URL's fragment.
 */
#include "platform/kvxhtmlhelp.h"
#include "platform/kvxopener.h"

#include <QGuiApplication>
#include <QtTest>

class TstHtmlHelp : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void openedThroughOpener_data();
    void openedThroughOpener();
};

void TstHtmlHelp::cleanup()
{
    // The recorder refers to a list local to the test function, so it must not outlast the row,
    // even when a failed check returns early.
    KVXOpener::setRecorder({});
}

void TstHtmlHelp::openedThroughOpener_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("file"); // empty: nothing opened
    QTest::addColumn<QString>("page");

    QTest::newRow("start page") << "/opt/wj/Help/de.chm" << 0 << "/opt/wj/Help/de.chm" << QString();
    QTest::newRow("page inside the file")
        << "/opt/wj/Help/es.chm::/Ausfhrung.htm" << 0 << "/opt/wj/Help/es.chm"
        << "/Ausfhrung.htm";
    // Read as URL text, the hash in "/opt/w j#1/Help/en.chm" would end the path at "/opt/w j".
    QTest::newRow("blank and hash stay in the path")
        << "/opt/w j#1/Help/en.chm::/Anwesende.htm" << 0 << "/opt/w j#1/Help/en.chm"
        << "/Anwesende.htm";
    QTest::newRow("other commands are not offered") << "/opt/wj/Help/de.chm" << 1 << ""
                                                    << "";
    QTest::newRow("no file") << "" << 0 << ""
                             << "";
}

void TstHtmlHelp::openedThroughOpener()
{
    QFETCH(QString, request);
    QFETCH(int, command);
    QFETCH(QString, file);
    QFETCH(QString, page);

    QList<QUrl> opened;
    KVXOpener::setRecorder([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    QCOMPARE(KVXHtmlHelp::htmlHelp(nullptr, request, command, 0), !file.isEmpty());
    if (file.isEmpty()) {
        QVERIFY(opened.isEmpty());
        return;
    }
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().isLocalFile());
    QCOMPARE(opened.first().toLocalFile(), file);
    QCOMPARE(opened.first().fragment(), page);
}

QTEST_GUILESS_MAIN(TstHtmlHelp)

#include "tst_htmlhelp.moc"

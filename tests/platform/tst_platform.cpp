/*
 * Checks two desktop services: paths and addresses to open arrive at a recorder as unaltered URLs,
 * and Windows font names resolve to the substitutes.
 */
#include "core/kvxfonts.h"
#include "platform/kvxopener.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtTest>

class TstPlatform : public QObject
{
    Q_OBJECT

private slots:
    void openerGoesToRecorder();
    void windowsFontsAreSubstituted();
};

void TstPlatform::openerGoesToRecorder()
{
    QList<QUrl> seen;
    KVXOpener::setRecorder([&seen](const QUrl &url) {
        seen << url;
        return true;
    });
    QVERIFY(KVXOpener::openPath(QStringLiteral("/tmp/Bericht 001; rm -rf x.pdf")));
    // An empty path fails before it reaches the recorder, which is why two URLs are counted below
    // and not three.
    QVERIFY(!KVXOpener::openPath(QString()));
    QVERIFY(KVXOpener::openUrl(QUrl(QStringLiteral("https://example.org/update"))));
    // The recorder holds a reference to the local list, so it must be taken out before this
    // function returns.
    KVXOpener::setRecorder({});
    QCOMPARE(seen.size(), 2);
    // The whole name stays one local path: nothing of it is taken as a command.
    QVERIFY(seen.at(0).isLocalFile());
    QCOMPARE(seen.at(0).toLocalFile(), QStringLiteral("/tmp/Bericht 001; rm -rf x.pdf"));
}

void TstPlatform::windowsFontsAreSubstituted()
{
    KVXFonts::installSubstitutions();
    QFont arial(QStringLiteral("Arial"), 9);
    // QFontInfo tells the font really found, so the substitute must be installed on the machine.
    QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
    QFont dialog(QStringLiteral("MS Shell Dlg 2"), 8);
    QCOMPARE(QFontInfo(dialog).family(), QStringLiteral("DejaVu Sans"));
}

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"

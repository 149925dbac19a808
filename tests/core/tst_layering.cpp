// The folders are floors: a file may include its own folder and the floors
// below it, never one above, and siblings on one floor talk through the main
// window or the event bus. The table below is the design, and the floors'
// link lists in the CMake files are the same table; a new arrow is a
// decision taken in the commit that changes both.
#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Folder -> the folders its sources may include besides its own.
// "resources" is the compiled resource bundle (it includes nothing) and
// "script/print" the page-layout engine, which needs only Qt: both may be
// used from any floor but the lowest.
const QMap<QString, QSet<QString>> &allowedIncludes()
{
    static const QSet<QString> ground { "platform" };
    static const QSet<QString> store { "core", "platform", "resources" };
    static const QSet<QString> widgets { "document", "core", "platform", "resources" };
    static const QSet<QString> rooms { "widgets",  "document",  "core",
                                       "platform", "resources", "script/print" };
    // The list printouts are printouts: they build on the printout floor's
    // page engine and table printout, the one arrow between rooms.
    static const QSet<QString> listRooms = rooms + QSet<QString> { "printout" };
    static const QSet<QString> window
        = rooms + QSet<QString> { "editor", "images", "printout", "lists", "exchange", "script" };
    static const QSet<QString> top = window + QSet<QString> { "mainwindow" };
    static const QMap<QString, QSet<QString>> table {
        { "app", top },           { "tools", top },       { "bench", top },
        { "mainwindow", window }, { "editor", rooms },    { "images", rooms },
        { "printout", rooms },    { "lists", listRooms }, { "exchange", rooms },
        { "script", rooms },      { "widgets", widgets }, { "document", store },
        { "core", ground },       { "resources", {} },    { "platform", {} },
        { "script/print", {} },   { "updater", {} },
    };
    return table;
}

// The floor a path (relative to the source root) belongs to: "script/print"
// is a floor of its own inside "script".
QString floorOf(const QString &relativePath)
{
    if (relativePath.startsWith(QLatin1String("script/print/")))
        return QStringLiteral("script/print");
    if (relativePath.startsWith(QLatin1String("tools/")))
        return QStringLiteral("tools");
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

// Empty when the include is allowed, otherwise why not.
QString checkInclude(const QString &file, const QString &included)
{
    const QString from = floorOf(file);
    const QString to = floorOf(included);
    if (from == to)
        return QString();
    const auto &table = allowedIncludes();
    if (!table.contains(from))
        return QStringLiteral("%1 is in no floor of the table").arg(file);
    if (!table.contains(to))
        return QStringLiteral("%1 includes %2, which is in no floor of the table")
            .arg(file, included);
    if (!table.value(from).contains(to))
        return QStringLiteral("%1 includes %2 (%3 may not use %4)").arg(file, included, from, to);
    return QString();
}

} // namespace

class TstLayering : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void sourcesFollowTheFloors();
};

void TstLayering::rule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("included");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("core up to the main window") << "core/kvxmessage.cpp"
                                                << "mainwindow/kvxmainwindow.h" << false;
    QTest::newRow("document up to the main window") << "document/kvxdocument.cpp"
                                                    << "mainwindow/kvxmainwindow.h" << false;
    QTest::newRow("document up to script") << "document/kvxdocument.cpp"
                                           << "script/kvxscriptengine.h" << false;
    QTest::newRow("core up to the document") << "core/companyoutputformat.cpp"
                                             << "document/kvxsqltablemodel.h" << false;
    QTest::newRow("sibling editor to printout") << "editor/x.cpp"
                                                << "printout/cwjprintout.h" << false;
    QTest::newRow("printout to the lists") << "printout/x.cpp"
                                           << "lists/cwjtablelists.h" << false;
    QTest::newRow("lists to the printout engine") << "lists/x.cpp"
                                                  << "printout/cwjtableprintout.h" << true;
    QTest::newRow("main window up to app") << "mainwindow/kvxmainwindow.cpp"
                                           << "app/kvxtipswidget.h" << false;
    QTest::newRow("engine to the document") << "script/print/layout.cpp"
                                            << "document/kvxdocument.h" << false;
    QTest::newRow("platform to core") << "platform/kvxopener.cpp"
                                      << "core/kvxmessage.h" << false;
    QTest::newRow("app to the main window") << "app/main.cpp"
                                            << "mainwindow/kvxmainwindow.h" << true;
    QTest::newRow("printout to the document") << "printout/x.cpp"
                                              << "document/kvxdocument.h" << true;
    QTest::newRow("script to its engine") << "script/x.cpp"
                                          << "script/print/layout.h" << true;
    QTest::newRow("engine within itself") << "script/print/layout.cpp"
                                          << "script/print/page.h" << true;
    QTest::newRow("core to platform") << "core/x.cpp"
                                      << "platform/kvxopener.h" << true;
    QTest::newRow("document up to the shared widgets") << "document/kvxsqltablemodel.cpp"
                                                       << "widgets/kvxitemdelegate.h" << false;
    QTest::newRow("shared widgets up to the editor") << "widgets/kvxtableview.cpp"
                                                     << "editor/kvxentrywidget.h" << false;
    QTest::newRow("shared widgets up to the engine") << "widgets/kvxtableview.cpp"
                                                     << "script/print/layout.h" << false;
    QTest::newRow("editor to the shared widgets") << "editor/kvxentrywidget.cpp"
                                                  << "widgets/kvxdateedit.h" << true;
    QTest::newRow("lists to the shared widgets") << "lists/x.cpp"
                                                 << "widgets/kvxdateedit.h" << true;
    QTest::newRow("shared widgets to the document") << "widgets/kvxtableview.cpp"
                                                    << "document/kvxsqltablemodel.h" << true;
    QTest::newRow("tool to the exchange") << "tools/kvxtool/main.cpp"
                                          << "exchange/kvxexchangesettingsdialog.h" << true;
}

void TstLayering::rule()
{
    QFETCH(QString, file);
    QFETCH(QString, included);
    QFETCH(bool, allowed);
    QCOMPARE(checkInclude(file, included).isEmpty(), allowed);
}

void TstLayering::sourcesFollowTheFloors()
{
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "KVX_SOURCE_DIR not set");
    const QDir rootDir(root);
    // Only includes that name a folder of ours: "folder/file.h".
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z]+/[^\"]+)\""));
    QStringList offenders;
    int files = 0;
    for (auto it = allowedIncludes().cbegin(); it != allowedIncludes().cend(); ++it) {
        if (it.key() == QLatin1String("script/print"))
            continue; // walked as part of "script"
        const QString folder = rootDir.filePath(it.key());
        QDirIterator walk(folder, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QString relative = rootDir.relativeFilePath(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            int line = 0;
            for (const QByteArray &raw : file.readAll().split('\n')) {
                ++line;
                const QRegularExpressionMatch match = include.match(QString::fromUtf8(raw));
                if (!match.hasMatch())
                    continue;
                const QString why = checkInclude(relative, match.captured(1));
                if (!why.isEmpty())
                    offenders << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(why);
            }
        }
    }
    QVERIFY(files > 50);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstLayering)
#include "tst_layering.moc"

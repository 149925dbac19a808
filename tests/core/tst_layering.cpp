// The folders are floors: a file may include its own folder and the floors
// below it, never one above, and siblings on one floor talk through the main
// window or the event bus. The floors' link lists in the CMake files
// (kvx_add_floor ... USES ... LIBS ...) are the design; the include table
// below, and the table in the README, are checked against them, so a new
// arrow is a decision taken in the commit that changes all three.
#include "tests/common/sourcetexts.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Folder -> the folders its sources may include besides its own.
// "resources" is the compiled resource bundle and "script/print" the
// page-layout engine; both use nothing of ours. The bundle may be used from
// document/ up, the engine from the rooms up.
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

// The folders whose sources the floors' rules hold for: every folder of the
// programs' sources as the build names them, and the benchmarks, which link
// the floors as the harness does. A folder added to the build without a row
// of the table is found as "in no floor of the table".
QStringList layeredFolders()
{
    return KvxTest::programFolders() << QStringLiteral("bench");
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

// One floor's row of the link lists: the floors it uses and the libraries
// beyond Qt's base it names.
struct LinkRow
{
    QString folder;
    QSet<QString> uses;
    QSet<QString> libs;
};

// kvx_add_floor(<target> USES ... LIBS ... EXCLUDE ...) of every folder's
// CMakeLists.txt, by target.
QMap<QString, LinkRow> readLinkLists()
{
    QMap<QString, LinkRow> rows;
    const QRegularExpression call(QStringLiteral("kvx_add_floor\\(([^)]*)\\)"));
    const QMap<QString, QString> lists
        = KvxTest::sourceTexts(KvxTest::programFolders(), { QStringLiteral("CMakeLists.txt") });
    for (auto list = lists.cbegin(); list != lists.cend(); ++list) {
        const QString folder = QFileInfo(list.key()).path();
        QString text;
        for (const QString &line : list.value().split(QLatin1Char('\n')))
            text += line.section(QLatin1Char('#'), 0, 0) + QLatin1Char(' ');
        auto it = call.globalMatch(text);
        while (it.hasNext()) {
            const QStringList words = it.next().captured(1).split(
                QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // The function's own definition names its parameter, not a floor.
            if (words.isEmpty() || !words.first().startsWith(QLatin1String("kvx_")))
                continue;
            LinkRow row;
            row.folder = folder;
            QSet<QString> *into = nullptr;
            for (const QString &word : words.mid(1)) {
                if (word == QLatin1String("USES"))
                    into = &row.uses;
                else if (word == QLatin1String("LIBS"))
                    into = &row.libs;
                else if (word == QLatin1String("EXCLUDE"))
                    into = nullptr;
                else if (into)
                    into->insert(word);
            }
            rows.insert(words.first(), row);
        }
    }
    return rows;
}

// Every floor a target reaches through its USES, itself left out.
QSet<QString> reachedFolders(const QMap<QString, LinkRow> &rows, const QString &target)
{
    QSet<QString> folders;
    QStringList todo = rows.value(target).uses.values();
    QSet<QString> seen;
    while (!todo.isEmpty()) {
        const QString next = todo.takeFirst();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        // A library that no kvx_add_floor makes is named by its target; the
        // check of the floor checks reports it.
        folders.insert(rows.contains(next) ? rows.value(next).folder : next);
        todo += rows.value(next).uses.values();
    }
    return folders;
}

QSet<QString> backticked(const QString &cell, const QString &prefix)
{
    QSet<QString> names;
    const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    auto it = quoted.globalMatch(cell);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (name.startsWith(prefix))
            names.insert(name);
    }
    return names;
}

// The floor of every class that a header of ours declares; a name declared
// on two floors is left out, as a definition could mean either.
QMap<QString, QString> classFloors()
{
    const QRegularExpression declaration(
        QStringLiteral("^\\s*(?:class|struct)\\s+(\\w+)\\s*(?:final\\s*)?(?::[^;]*)?$"));
    QMap<QString, QString> floors;
    QSet<QString> ambiguous;
    const QMap<QString, QString> headers
        = KvxTest::sourceTexts(layeredFolders(), { QStringLiteral("*.h") });
    for (auto header = headers.cbegin(); header != headers.cend(); ++header) {
        const QString floor = floorOf(header.key());
        for (const QString &raw : header.value().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = declaration.match(raw);
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(1);
            if (floors.contains(name) && floors.value(name) != floor)
                ambiguous.insert(name);
            floors.insert(name, floor);
        }
    }
    for (const QString &name : ambiguous)
        floors.remove(name);
    return floors;
}

} // namespace

class TstLayering : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void sourcesFollowTheFloors();
    void membersAreDefinedOnTheirFloor();
    void includeTableFollowsTheLinkLists();
    void readmeTableFollowsTheLinkLists();
    void everyFloorIsLinkedWhole();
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
    QTest::newRow("document to the resources") << "document/x.cpp"
                                               << "resources/kvxresources.h" << true;
    QTest::newRow("core to the resources") << "core/x.cpp"
                                           << "resources/kvxresources.h" << false;
    QTest::newRow("resources to core") << "resources/kvxresources.cpp"
                                       << "core/kvxmessage.h" << false;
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
    QVERIFY2(!qEnvironmentVariable("KVX_SOURCE_DIR").isEmpty(), "KVX_SOURCE_DIR not set");
    // Only includes that name a folder of ours: "folder/file.h".
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z]+/[^\"]+)\""));
    QStringList offenders;
    const QMap<QString, QString> sources = KvxTest::sourceTexts(layeredFolders());
    const int files = sources.size();
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        QVERIFY2(!source.value().isNull(), qPrintable(source.key()));
        int line = 0;
        for (const QString &raw : source.value().split(QLatin1Char('\n'))) {
            ++line;
            const QRegularExpressionMatch match = include.match(raw);
            if (!match.hasMatch())
                continue;
            const QString why = checkInclude(source.key(), match.captured(1));
            if (!why.isEmpty())
                offenders << QStringLiteral("%1:%2: %3").arg(source.key()).arg(line).arg(why);
        }
    }
    QVERIFY(files > 50);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// A floor's library holds the members of its own classes only: a member
// defined a floor up would let the class reach that floor behind the
// include table's back.
void TstLayering::membersAreDefinedOnTheirFloor()
{
    const QMap<QString, QString> floors = classFloors();
    QVERIFY(floors.contains(QStringLiteral("KVXSqlTableModel")));
    QVERIFY(floors.contains(QStringLiteral("KVXTableView")));
    // A definition starts its line: return type, then Class::member(.
    const QRegularExpression definition(
        QStringLiteral("^(?:[\\w:<>,*&]+[\\s*&]+)*(\\w+)::~?\\w+\\s*\\("));
    QStringList offenders;
    const QMap<QString, QString> sources
        = KvxTest::sourceTexts(layeredFolders(), { QStringLiteral("*.cpp") });
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const QString floor = floorOf(source.key());
        QVERIFY2(!source.value().isNull(), qPrintable(source.key()));
        int line = 0;
        for (const QString &raw : source.value().split(QLatin1Char('\n'))) {
            ++line;
            const QRegularExpressionMatch match = definition.match(raw);
            if (!match.hasMatch())
                continue;
            const QString owner = floors.value(match.captured(1));
            if (!owner.isEmpty() && owner != floor)
                offenders << QStringLiteral("%1:%2: a member of %3 (%4)")
                                 .arg(source.key())
                                 .arg(line)
                                 .arg(match.captured(1), owner);
        }
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void TstLayering::includeTableFollowsTheLinkLists()
{
    const QMap<QString, LinkRow> rows = readLinkLists();
    QVERIFY(rows.size() >= 12);
    QStringList disagreements;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QString folder = it.value().folder;
        if (!allowedIncludes().contains(folder)) {
            disagreements << QStringLiteral("%1 (%2) is in no floor of the include table")
                                 .arg(it.key(), folder);
            continue;
        }
        const QSet<QString> linked = reachedFolders(rows, it.key());
        const QSet<QString> included = allowedIncludes().value(folder);
        if (linked != included) {
            QStringList l = linked.values(), i = included.values();
            l.sort();
            i.sort();
            disagreements << QStringLiteral("%1: links %2, may include %3")
                                 .arg(folder, l.join(QLatin1Char(' ')), i.join(QLatin1Char(' ')));
        }
    }
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(QLatin1Char('\n'))));
}

void TstLayering::readmeTableFollowsTheLinkLists()
{
    const QDir root(qEnvironmentVariable("KVX_SOURCE_DIR"));
    const QMap<QString, LinkRow> rows = readLinkLists();
    QFile readme(root.filePath(QStringLiteral("README.md")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QSet<QString> described;
    QStringList disagreements;
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        // | folder | target | uses | links |
        if (cells.size() != 6 || !cells.at(2).contains(QLatin1String("`kvx_")))
            continue;
        const QSet<QString> uses = backticked(cells.at(3), QStringLiteral("kvx_"));
        QSet<QString> libs = backticked(cells.at(4), QString());
        for (const QString &target : backticked(cells.at(2), QStringLiteral("kvx_"))) {
            described.insert(target);
            const LinkRow row = rows.value(target);
            if (row.uses != uses || row.libs != libs)
                disagreements << QStringLiteral("README row of %1 differs from its CMakeLists.txt")
                                     .arg(target);
        }
    }
    for (const QString &target : rows.keys())
        if (!described.contains(target))
            disagreements << QStringLiteral("%1 has no row in the README").arg(target);
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(QLatin1Char('\n'))));
}

// Every floor of KVX_FLOORS (and the engine inside script/) is made by
// kvx_add_floor, so its link list is a row of the table and the floor check
// links it whole; a floor made by a plain add_library would be checked by
// neither, and a floor that uses one it does not make is found as well.
void TstLayering::everyFloorIsLinkedWhole()
{
    const QDir root(qEnvironmentVariable("KVX_SOURCE_DIR"));
    QFile top(root.filePath(QStringLiteral("CMakeLists.txt")));
    QVERIFY(top.open(QIODevice::ReadOnly));
    const QRegularExpression list(QStringLiteral("set\\(KVX_FLOORS([^)]*)\\)"));
    const QRegularExpressionMatch match = list.match(QString::fromUtf8(top.readAll()));
    QVERIFY2(match.hasMatch(), "no set(KVX_FLOORS ...) in CMakeLists.txt");
    QStringList floors
        = match.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QVERIFY(floors.size() >= 12);
    floors << QStringLiteral("script/print");

    const QMap<QString, LinkRow> rows = readLinkLists();
    QSet<QString> made;
    for (const LinkRow &row : rows)
        made.insert(row.folder);
    QStringList missing;
    for (const QString &floor : floors)
        if (!made.contains(floor))
            missing << QStringLiteral("%1/ is made by no kvx_add_floor").arg(floor);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        for (const QString &used : it.value().uses)
            if (!rows.contains(used))
                missing << QStringLiteral("%1 uses %2, which no kvx_add_floor makes")
                               .arg(it.key(), used);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstLayering)
#include "tst_layering.moc"

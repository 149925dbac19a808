// The stored suggestion lists have one owner: its names of the layout are
// spelled nowhere else in the programs' sources (found by scanning every
// string literal of them, not from a list of files), and a list's register
// index reads the same wherever it is read.
#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "tests/common/sourcetexts.h"

#include <QtTest>

namespace {

// The string literals of a C++ source, each with its line; comments are
// passed over, so a comment may name the layout.
QList<QPair<int, QString>> stringLiterals(const QString &text)
{
    QList<QPair<int, QString>> literals;
    int line = 1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i + 1 < text.size() && text.at(i + 1) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? text.size() : end + 1;
            line += text.midRef(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
        } else if (c == QLatin1Char('\'')) {
            // A character literal, so that '"' opens no string.
            for (++i; i < text.size() && text.at(i) != QLatin1Char('\''); ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('"')) {
            QString literal;
            const int first = line;
            for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\n'))
                    ++line;
                if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
                    literal += text.at(i++);
                literal += text.at(i);
            }
            literals.append({ first, literal });
        }
    }
    return literals;
}

// What a literal names of the layout: a settings key, or one part of a
// key's path, the owners' names stand for.
QString layoutName(const QString &literal)
{
    if (literal == QLatin1String("MainWindow/windowState"))
        return literal;
    for (const QString &part : literal.split(QLatin1Char('/'))) {
        if (part == QLatin1String("values") || part == QLatin1String("centry")
            || part == QLatin1String("regIdx"))
            return part;
    }
    return QString();
}

bool isOwner(const QString &relative, const QString &name)
{
    if (name == QLatin1String("MainWindow/windowState"))
        return relative == QLatin1String("core/wjconstants.h");
    return relative.startsWith(QLatin1String("core/completerstore."));
}

} // namespace

class TstCompleterStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { CWjSettings().clear(); }
    void layoutIsSpelledByItsOwnersOnly();
    void registerIndexReadsAlike_data();
    void registerIndexReadsAlike();
    void blankEntriesStayForThoseThatCarryTheLists();
    void listsReadAsWritten_data();
    void listsReadAsWritten();
    void writeStoresOnlyItsParts();
    void recordsCarryTheListsToAnotherStore();
    void recordsMergeIntoListsHere();
};

void TstCompleterStore::layoutIsSpelledByItsOwnersOnly()
{
    const QStringList folders = KvxTest::programFolders();
    QVERIFY2(!qEnvironmentVariable("KVX_SOURCE_DIR").isEmpty() && !folders.isEmpty(),
             "KVX_SOURCE_DIR or KVX_SOURCE_FOLDERS not set");
    QStringList offenders;
    QSet<QString> ownersSeen;
    int files = 0;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(folders);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString &relative = it.key();
        QVERIFY2(!it.value().isNull(), qPrintable(relative));
        ++files;
        for (const auto &literal : stringLiterals(it.value())) {
            const QString name = layoutName(literal.second);
            if (name.isEmpty())
                continue;
            if (isOwner(relative, name))
                ownersSeen.insert(name);
            else
                offenders << QStringLiteral("%1:%2: \"%3\"")
                                 .arg(relative)
                                 .arg(literal.first)
                                 .arg(literal.second);
        }
    }
    QVERIFY(files > 100);
    QVERIFY2(offenders.isEmpty(),
             qPrintable(QStringLiteral("the suggestion lists' layout or the window state spelled "
                                       "outside core/completerstore and WjKey:\n")
                        + offenders.join(QLatin1Char('\n'))));
    // The scan finds the names where they belong, so it would find them
    // elsewhere too.
    QCOMPARE(ownersSeen.size(), 4);
}

void TstCompleterStore::registerIndexReadsAlike_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<int>("read");
    QTest::newRow("none stored") << QVariant() << -1;
    QTest::newRow("the first page") << QVariant(0) << 0;
    QTest::newRow("a page as text, as the store gives it back") << QVariant("5") << 5;
    QTest::newRow("no number") << QVariant("fünf") << -1;
    QTest::newRow("empty") << QVariant("") << -1;
    QTest::newRow("negative") << QVariant(-3) << -1;
}

// A stored index the list's writer leaves out reads as none, whoever reads
// it; what none means (the first page, the list's own) is the reader's.
void TstCompleterStore::registerIndexReadsAlike()
{
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    const QString group = completerLanguageGroup(31) + QStringLiteral("/Wetter/simple");
    CompleterList list;
    list.table = QStringLiteral("Wetter");
    list.values = QStringList { QStringLiteral("Regen") };
    {
        CWjSettings settings;
        writeCompleterList(settings, list, CompleterPart::RegIdx | CompleterPart::Values, 31);
        if (stored.isValid())
            settings.setValue(group + QLatin1Char('/') + CompleterKey::RegIdx, stored);
        settings.sync();
    }
    CWjSettings settings;
    settings.beginGroup(group);
    QCOMPARE(readCompleterRegIdx(settings), read);
    settings.endGroup();
    QCOMPARE(readCompleterList(settings, list.table, QString(), 31).regIdx, read);

    // Written back, none stays none and a page stays that page.
    list.table = QStringLiteral("Kopie");
    list.regIdx = read;
    writeCompleterList(settings, list, CompleterPart::RegIdx | CompleterPart::Values, 31);
    settings.beginGroup(completerLanguageGroup(31) + QStringLiteral("/Kopie/simple"));
    QCOMPARE(settings.contains(CompleterKey::RegIdx), read >= 0);
    QCOMPARE(readCompleterRegIdx(settings), read);
}

// The exchange carries a list as it is stored, blank entries included;
// the lists in use drop them.
void TstCompleterStore::blankEntriesStayForThoseThatCarryTheLists()
{
    CWjSettings settings;
    settings.beginGroup(QStringLiteral("completer_31/Wetter/simple"));
    replaceCompleterEntries(
        settings,
        { QStringLiteral("Regen"), QStringLiteral("  "), QStringLiteral("Schnee"), QString() });
    QCOMPARE(readCompleterEntries(settings),
             QStringList({ QStringLiteral("Regen"), QStringLiteral("  "), QStringLiteral("Schnee"),
                           QString() }));
    QCOMPARE(readCompleterValues(settings),
             QStringList({ QStringLiteral("Regen"), QStringLiteral("Schnee") }));
    // A shorter list leaves nothing of the longer one behind.
    replaceCompleterEntries(settings, { QStringLiteral("Hagel") });
    QCOMPARE(readCompleterEntries(settings), QStringList(QStringLiteral("Hagel")));
    QVERIFY(!settings.contains(CompleterKey::Values + QStringLiteral("/2/") + CompleterKey::Entry));
}

// What one writer stores, the reader and the walk over all lists give back,
// whatever the names hold.
void TstCompleterStore::listsReadAsWritten_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain names") << "Baustoffe"
                                 << "Einheit" << true;
    QTest::newRow("a whole field's list") << "Witterung Wind"
                                          << "" << false;
    QTest::newRow("slashes and percent signs") << "Polier/e 50%"
                                               << "a\\b/c" << false;
}

void TstCompleterStore::listsReadAsWritten()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(bool, enabled);
    CWjSettings settings;
    settings.setValue(QStringLiteral("language"), 42);
    CompleterList list;
    list.table = table;
    list.field = field;
    list.enabled = enabled;
    list.regIdx = 5;
    list.tableId = 11;
    list.columnId = 3;
    list.values = QStringList { QStringLiteral("m"), QStringLiteral(" "), QStringLiteral("m²") };
    QVERIFY(!hasCompleterList(settings, table, field));
    writeCompleterList(settings, list,
                       CompleterPart::Enabled | CompleterPart::RegIdx | CompleterPart::Ids
                           | CompleterPart::Values);
    QVERIFY(hasCompleterList(settings, table, field));
    QVERIFY(hasCompleterList(settings, table, field, 42));
    QVERIFY(!hasCompleterList(settings, table, field, 31));

    const QString shownField = field.isEmpty() ? QStringLiteral("simple") : field;
    const QStringList shown { QStringLiteral("m"), QStringLiteral("m²") };
    const CompleterList read = readCompleterList(settings, table, field);
    QCOMPARE(read.table, table);
    QCOMPARE(read.field, shownField);
    QCOMPARE(read.enabled, enabled);
    QCOMPARE(read.regIdx, 5);
    QCOMPARE(read.tableId, 11);
    QCOMPARE(read.columnId, 3);
    QCOMPARE(read.values, shown);

    const QVector<CompleterList> all = readCompleterLists(settings);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().table, table);
    QCOMPARE(all.first().field, shownField);
    QCOMPARE(all.first().enabled, enabled);
    QCOMPARE(all.first().tableId, 11);
    QCOMPARE(all.first().values, shown);
    QVERIFY(readCompleterLists(settings, 31).isEmpty());

    moveCompleterList(settings, table, field, QStringLiteral("Zeiterfassung"),
                      QStringLiteral("Personen"));
    QVERIFY(!hasCompleterList(settings, table, field));
    const CompleterList moved
        = readCompleterList(settings, QStringLiteral("Zeiterfassung"), QStringLiteral("Personen"));
    QCOMPARE(moved.enabled, enabled);
    QCOMPARE(moved.regIdx, 5);
    QCOMPARE(moved.values, shown);
    // The ids are those of the table and column the list served.
    QCOMPARE(moved.tableId, -1);
    QCOMPARE(moved.columnId, -1);
}

// A part not asked for stays as stored: the list editor's switch does not
// touch the texts, and its texts not the switch.
void TstCompleterStore::writeStoresOnlyItsParts()
{
    CWjSettings settings;
    CompleterList list;
    list.table = QStringLiteral("Baustoffe");
    list.field = QStringLiteral("Vorgang");
    list.regIdx = 5;
    list.values = QStringList { QStringLiteral("geliefert") };
    writeCompleterList(settings, list, CompleterPart::RegIdx | CompleterPart::Values);

    CompleterList change = list;
    change.enabled = false;
    change.regIdx = 2;
    change.values.clear();
    writeCompleterList(settings, change, CompleterPart::Enabled | CompleterPart::UpdateTime);
    CompleterList read = readCompleterList(settings, list.table, list.field);
    QCOMPARE(read.enabled, false);
    QCOMPARE(read.regIdx, 5);
    QCOMPARE(read.values, list.values);

    change.values = QStringList { QStringLiteral("eingebaut") };
    change.enabled = true;
    writeCompleterList(settings, change, CompleterPart::Values);
    read = readCompleterList(settings, list.table, list.field);
    QCOMPARE(read.enabled, false);
    QCOMPARE(read.values, change.values);
}

namespace {
QMap<QString, QVariant> recordMap(const QVector<CompleterRecord> &records)
{
    QMap<QString, QVariant> map;
    for (const CompleterRecord &record : records)
        map.insert(record.key, record.value);
    return map;
}

CompleterList weather(const QStringList &values)
{
    CompleterList list;
    list.table = QStringLiteral("Witterung/Wind");
    list.field = QStringLiteral("simple");
    list.regIdx = 0;
    list.tableId = 3;
    list.columnId = 7;
    list.values = values;
    return list;
}

constexpr CompleterParts AllParts
    = CompleterPart::Enabled | CompleterPart::RegIdx | CompleterPart::Ids | CompleterPart::Values;
} // namespace

// What an exchange file carries is the records; taken into an empty store
// they make the same lists.
void TstCompleterStore::recordsCarryTheListsToAnotherStore()
{
    CWjSettings settings;
    const CompleterList sent = weather({ QStringLiteral("windstill"), QStringLiteral("böig") });
    writeCompleterList(settings, sent, AllParts, 31);
    const QVector<CompleterRecord> records = readCompleterRecords(settings, 31);
    for (const CompleterRecord &record : records) {
        const bool number = record.key.endsWith(QLatin1String("/size"))
            || isCompleterNumberKey(record.key.section(QLatin1Char('/'), -1));
        QCOMPARE(record.isNumber, number);
        if (number)
            QCOMPARE(record.value.type(), QVariant::Int);
    }
    QVERIFY(records.size() >= 6);
    mergeCompleterRecords(settings, 42, recordMap(records));
    const QVector<CompleterList> received = readCompleterLists(settings, 42);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().table, sent.table);
    QCOMPARE(received.first().values, sent.values);
    QCOMPARE(received.first().tableId, sent.tableId);
    QCOMPARE(received.first().columnId, sent.columnId);
    QCOMPARE(received.first().regIdx, sent.regIdx);
    QCOMPARE(recordMap(readCompleterRecords(settings, 42)), recordMap(records));
}

// Into lists that exist the entries are appended where missing, blank ones
// and the order here kept; a count of 0 never drops entries here.
void TstCompleterStore::recordsMergeIntoListsHere()
{
    CWjSettings settings;
    const QString listGroup = completerLanguageGroup(42) + QStringLiteral("/")
        + completerGroupName(QStringLiteral("Witterung/Wind")) + QStringLiteral("/simple");
    writeCompleterList(settings, weather({}), AllParts, 42);
    settings.beginGroup(listGroup);
    replaceCompleterEntries(settings,
                            { QStringLiteral("stürmisch"), QString(), QStringLiteral("böig") });
    settings.endGroup();
    CWjSettings other;
    writeCompleterList(other, weather({ QStringLiteral("böig"), QStringLiteral("windstill") }),
                       AllParts, 31);
    mergeCompleterRecords(settings, 42, recordMap(readCompleterRecords(other, 31)));
    settings.beginGroup(listGroup);
    QCOMPARE(readCompleterEntries(settings), QStringList({ "stürmisch", "", "böig", "windstill" }));
    settings.endGroup();

    QMap<QString, QVariant> emptyList;
    emptyList.insert(completerGroupName(QStringLiteral("Witterung/Wind"))
                         + QStringLiteral("/simple/values/size"),
                     0);
    mergeCompleterRecords(settings, 42, emptyList);
    QCOMPARE(readCompleterList(settings, QStringLiteral("Witterung/Wind"), QString(), 42).values,
             QStringList({ "stürmisch", "böig", "windstill" }));
}

QTEST_MAIN(TstCompleterStore)
#include "tst_completerstore.moc"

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
    const QString group = QStringLiteral("completer_31/Wetter/simple");
    {
        CWjSettings settings;
        writeCompleterList(settings, group, -1, { QStringLiteral("Regen") });
        if (stored.isValid())
            settings.setValue(group + QLatin1Char('/') + CompleterKey::RegIdx, stored);
        settings.sync();
    }
    CWjSettings settings;
    settings.beginGroup(group);
    QCOMPARE(readCompleterRegIdx(settings), read);
    settings.endGroup();

    // Written back, none stays none and a page stays that page.
    writeCompleterList(settings, QStringLiteral("completer_31/Kopie/simple"), read,
                       { QStringLiteral("Regen") });
    settings.beginGroup(QStringLiteral("completer_31/Kopie/simple"));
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

QTEST_MAIN(TstCompleterStore)
#include "tst_completerstore.moc"

// Start-up decisions: language table, start document, persons list seeding,
// spell-checker set-up, the SQLite check, the key-press filter, the style and
// the restart.
#include "app/keypresseater.h"
#include "app/kvxfilesizeconfigdialog.h"
#include "app/kvxstartup.h"
#include "app/myproxystyle.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/winregkey.h"
#include "tests/common/testmain.h"
#include "widgets/kvxspellchecker.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// Creates the parent folder first, because opening a QFile for writing does not create missing
// folders. An existing file is truncated, so a second call with the same path replaces the
// content. The QVERIFY ends only this helper when it fails: the failure is recorded, but the
// calling test function goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A tiny Hunspell dictionary: three words, Latin-1 by default.
void writeDictionary(const QString &base, const QByteArray &affix = "SET ISO8859-1\n")
{
    writeFile(base + QStringLiteral(".aff"), affix);
    // The first line of a .dic file gives the number of words that follow, here 3. Tests rely on
    // this list: "Baustelle" is accepted, while "Bausstelle" and "Nachtragsangebot" are unknown.
    writeFile(base + QStringLiteral(".dic"), "3\nHaus\nBaustelle\nPolier\n");
}

// Reads back a list stored with beginWriteArray(): the entries lie under "values" in the group,
// each with its text in "centry". The group name is taken relative to whatever group the caller
// has open, which seedPersons() uses. A group that does not exist gives a count of 0 and so an
// empty list. Array and group are closed again, so the caller's position in the settings is
// unchanged.
QStringList readArray(QSettings &settings, const QString &group)
{
    QStringList values;
    settings.beginGroup(group);
    const int count = settings.beginReadArray(QStringLiteral("values"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        values << settings.value(QStringLiteral("centry")).toString();
    }
    settings.endArray();
    settings.endGroup();
    return values;
}
} // namespace

// Qt Test runs the private slots as tests, taking the rows for a function from the slot of the
// same name with _data. The tests share process-wide state: the default QSettings, g_spellChecker,
// the mark for a modified document and the hooks. init() puts the first three back before a test
// rather than after it, so a new test can count on empty settings, no checker and no mark.
class TstStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void languageTable_data();
    void languageTable();
    void dictionaryPaths();
    void documentFromArguments_data();
    void documentFromArguments();
    void documentArgumentHiddenFromQt_data();
    void documentArgumentHiddenFromQt();
    void reopenKeyWinsAndIsRemoved();
    void seedPersons_data();
    void seedPersons();
    void spellCheckerSetup_data();
    void spellCheckerSetup();
    void spellCheckerEncodingAndUserDictionary();
    void userDictionaryKeepsWords_data();
    void userDictionaryKeepsWords();
    void languageOfLocale_data();
    void languageOfLocale();
    void codeNamingNoLanguageIsGerman_data();
    void codeNamingNoLanguageIsGerman();
    void shippedDictionaries_data();
    void shippedDictionaries();
    void missingSqliteDriver();
    void keyPressMarksDocumentModified();
    void keysThatChangeNothingMarkNothing_data();
    void keysThatChangeNothingMarkNothing();
    void keysInADialogCountOnceItIsAccepted_data();
    void keysInADialogCountOnceItIsAccepted();
    void smallIconsAre22Pixels();
    void restartStartsProgramWithArguments();
    void registryKeyReadsSettings();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test of its own.
    void resetSpellChecker();
};

// Qt Test calls this before each data row as well, not just once per function, so rows cannot see
// each other's settings. Tests that expect a fallback, such as the stored language in
// dictionaryPaths(), need the cleared store.
void TstStartup::init()
{
    QSettings().clear();
    resetSpellChecker();
    clearDocumentModified();
}

// The pointer must be nulled after the delete: tests read a null g_spellChecker as "no checker was
// set up", and the next call would otherwise delete the same object twice.
// userDictionaryKeepsWords() also calls it midway to play the end of one program run.
void TstStartup::resetSpellChecker()
{
    delete g_spellChecker;
    g_spellChecker = nullptr;
}

// The locale, the translation, its suffix and the dictionary are chosen separately, so a code can
// mix them. Code 53, for instance, expects an English locale together with the translation "de",
// the suffix "_user" and the dictionary "DE". An empty dictionary entry means the language runs
// without spell check.
void TstStartup::languageTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("dictionary");

    // Held as int because the column is declared as int and Qt Test checks the type of each
    // streamed value against its column; the bare enum value would not match. The string literals
    // need no such care, as Qt Test stores them as QString.
    const int en = QLocale::English;
    QTest::newRow("31 English") << 31 << en << "en"
                                << ""
                                << "EN";
    QTest::newRow("36 Finnish") << 36 << int(QLocale::Finnish) << "fi"
                                << ""
                                << "";
    QTest::newRow("42 German") << 42 << int(QLocale::German) << "de_DE"
                               << ""
                               << "DE";
    QTest::newRow("43 Greek") << 43 << int(QLocale::Greek) << "gr"
                              << ""
                              << "GR";
    QTest::newRow("95 Romanian") << 95 << int(QLocale::Romanian) << "rm"
                                 << ""
                                 << "RM";
    QTest::newRow("96 Russian") << 96 << int(QLocale::Russian) << "ru"
                                << ""
                                << "RU";
    QTest::newRow("111 Spanish") << 111 << int(QLocale::Spanish) << "es_ES"
                                 << ""
                                 << "ES";
    QTest::newRow("51 English USA") << 51 << en << "usa"
                                    << ""
                                    << "USA";
    QTest::newRow("52 USA user, no dictionary") << 52 << en << "usa"
                                                << "_user"
                                                << "";
    QTest::newRow("53 German user texts, English locale") << 53 << en << "de"
                                                          << "_user"
                                                          << "DE";
    QTest::newRow("54 Spanish user") << 54 << en << "es"
                                     << "_user"
                                     << "ES";
    QTest::newRow("55 English user") << 55 << en << "en"
                                     << "_user"
                                     << "EN";
    // The translation name expected here is the locale's own name, fr_FR, in contrast to short
    // names such as "gr" or "usa" in the rows above.
    QTest::newRow("French: locale name, no dictionary")
        << int(QLocale::French) << int(QLocale::French) << "fr_FR"
        << ""
        << "";
}

void TstStartup::languageTable()
{
    QFETCH(int, code);
    QFETCH(int, language);
    QFETCH(QString, translation);
    QFETCH(QString, suffix);
    QFETCH(QString, dictionary);

    const KVXStartup::LanguageInfo info = KVXStartup::languageInfo(code);
    QCOMPARE(int(info.locale.language()), language);
    QCOMPARE(info.translationName, translation);
    QCOMPARE(info.suffix, suffix);
    QCOMPARE(info.dictionaryCode, dictionary);
}

// Checks how the paths are put together, with folders that need not exist. The dictionaries lie
// beside the program folder, not in it: /opt/kvx/bin leads to /opt/kvx/Dictionaries. The user
// dictionary lies directly in the data folder passed in, while the old location is the one beside
// the dictionaries.
void TstStartup::dictionaryPaths()
{
    const QString appDir = QStringLiteral("/opt/kvx/bin");
    const auto de = KVXStartup::languageInfo(42);
    QCOMPARE(KVXStartup::dictionaryBasePath(de, appDir),
             QStringLiteral("/opt/kvx/Dictionaries/kvx_DE"));
    QCOMPARE(KVXStartup::userDictionaryPath(KVXStartup::languageInfo(51),
                                            QStringLiteral("/home/bauleiter/.local/share/W")),
             QStringLiteral("/home/bauleiter/.local/share/W/kvx_userDict_USA.txt"));
    QCOMPARE(KVXStartup::oldUserDictionaryPath(KVXStartup::languageInfo(51), appDir),
             QStringLiteral("/opt/kvx/Dictionaries/kvx_userDict_USA.txt"));
    // A language without a dictionary has no user dictionary either, which shows as an empty path
    // rather than a file name with a missing code.
    QCOMPARE(KVXStartup::userDictionaryPath(KVXStartup::languageInfo(52), appDir), QString());
    // Without a dictionary the base is the program folder itself.
    QCOMPARE(KVXStartup::dictionaryBasePath(KVXStartup::languageInfo(52), appDir), appDir);

    // init() has emptied the store, so the first comparison takes the fallback to the system
    // locale. The number is then stored as text, the form a value has when it is read from an ini
    // file, and must still come back as the integer 111.
    QSettings settings;
    QCOMPARE(KVXLanguage::storedLanguage(settings),
             KVXLanguage::languageOfLocale(QLocale::system()));
    settings.setValue(QStringLiteral("language"), QStringLiteral("111"));
    QCOMPARE(KVXLanguage::storedLanguage(settings), 111);
}

// The arguments come without the program name. A lone argument is the document whatever it looks
// like; with more than one, only the argument after the first "-file" counts. In the row with five
// arguments the first "-file" is at index 1, so index 2, "c.wj2", is the document and "d.wj2" is
// ignored. Two plain arguments are ambiguous and open nothing.
void TstStartup::documentFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one path") << QStringList { "a.wj2" } << "a.wj2";
    QTest::newRow("single -file is a path") << QStringList { "-file" } << "-file";
    QTest::newRow("-file and path") << QStringList { "-file", "b.wj2" } << "b.wj2";
    // With two arguments the lone-argument rule no longer applies, and nothing follows "-file", so
    // "x" is not taken as a substitute.
    QTest::newRow("-file last opens nothing") << QStringList { "x", "-file" } << QString();
    QTest::newRow("first -file wins")
        << QStringList { "-v", "-file", "c.wj2", "-file", "d.wj2" } << "c.wj2";
    QTest::newRow("two plain arguments") << QStringList { "a.wj2", "b.wj2" } << QString();
}

void TstStartup::documentFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    QCOMPARE(KVXStartup::documentFromArguments(arguments), document);
}

// The column forQt lists what must remain after the program name. A "-file" goes together with the
// name behind it: from "-style fusion -file -reverse -x" two of five arguments are removed and
// three stay in their order. Where no document is named, as with "-style fusion" alone, nothing is
// removed.
void TstStartup::documentArgumentHiddenFromQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("forQt");

    QTest::newRow("a file named like a Qt option")
        << QStringList { "-reverse" } << "-reverse" << QStringList();
    QTest::newRow("a file named like an option with a value")
        << QStringList { "-style" } << "-style" << QStringList();
    QTest::newRow("-file before a name like an option")
        << QStringList { "-file", "-reverse" } << "-reverse" << QStringList();
    QTest::newRow("Qt's options around -file stay Qt's")
        << QStringList { "-style", "fusion", "-file", "-reverse", "-x" } << "-reverse"
        << QStringList { "-style", "fusion", "-x" };
    QTest::newRow("Qt's options alone")
        << QStringList { "-style", "fusion" } << QString() << QStringList { "-style", "fusion" };
    QTest::newRow("umlauts in the name")
        << QStringList { "Baustelle Süd.wj2" } << "Baustelle Süd.wj2" << QStringList();
    QTest::newRow("nothing") << QStringList() << QString() << QStringList();
}

// What names the document is taken out before the application object reads
// the command line, and the rest is left to Qt as it was.
void TstStartup::documentArgumentHiddenFromQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    QFETCH(QStringList, forQt);

    // These byte arrays own the text that argv points into, so they must outlive argv and stay
    // unchanged once the pointers are taken. The arguments are encoded in the local 8-bit
    // encoding, the form in which main() receives them, so commandLineArguments() has to decode
    // them back to the same strings.
    QList<QByteArray> bytes { QByteArrayLiteral("/opt/kvx/bin/kvxdesk") };
    for (const QString &argument : arguments)
        bytes << argument.toLocal8Bit();
    QVector<char *> argv;
    // Iterates by non-const reference so that data() gives a writable pointer into the array held
    // in the list, not into a temporary copy.
    for (QByteArray &argument : bytes)
        argv << argument.data();
    // A real argv ends with a null pointer that argc does not count. It is added here, and the
    // size less one is passed as argc.
    argv << nullptr;
    const int argc = argv.size() - 1;

    QCOMPARE(KVXStartup::commandLineArguments(argc, argv.data()), arguments);
    QCOMPARE(KVXStartup::documentFromArguments(arguments), document);
    const int left = KVXStartup::withoutDocumentArgument(argc, argv.data());
    // The returned count includes the program name, hence the 1 added. For "-style fusion -file
    // -reverse -x" that is 3 + 1 = 4, and argv[4] must then be the terminating null pointer.
    QCOMPARE(left, forQt.size() + 1);
    QCOMPARE(QByteArray(argv.at(0)), QByteArrayLiteral("/opt/kvx/bin/kvxdesk"));
    QVERIFY(argv.at(left) == nullptr);
    QCOMPARE(KVXStartup::commandLineArguments(left, argv.data()), forQt);
}

// The stored key is used for one start only: the first call returns A.wj2 and removes the key, so
// the second call with the same argument falls through to B.wj2. What decides is whether the key
// exists, not whether it holds text; with an empty path stored, B.wj2 on the command line is not
// used as a fallback.
void TstStartup::reopenKeyWinsAndIsRemoved()
{
    QSettings settings;
    settings.setValue(QStringLiteral("file/reopenFilename"), QStringLiteral("/x/A.wj2"));
    QCOMPARE(KVXStartup::takeStartDocument(settings, { QStringLiteral("/x/B.wj2") }),
             QStringLiteral("/x/A.wj2"));
    QVERIFY(!settings.contains(QStringLiteral("file/reopenFilename")));
    QCOMPARE(KVXStartup::takeStartDocument(settings, { QStringLiteral("/x/B.wj2") }),
             QStringLiteral("/x/B.wj2"));

    // An empty stored path (a never-saved document) opens nothing, and is removed too.
    settings.setValue(QStringLiteral("file/reopenFilename"), QString());
    QCOMPARE(KVXStartup::takeStartDocument(settings, { QStringLiteral("/x/B.wj2") }), QString());
    QVERIFY(!settings.contains(QStringLiteral("file/reopenFilename")));
}

// An empty list in the first two columns means that the group is not written at all. The index
// expected is "1" for the built-in defaults and "2" where it came along with the moved list, since
// the test stores 2 at the source. An empty expectedRegIdx means the index is not compared.
void TstStartup::seedPersons_data()
{
    QTest::addColumn<QStringList>("existingTarget");
    QTest::addColumn<QStringList>("workforce");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("expectedRegIdx");

    const QStringList defaults { "Personen",    "Bauleiter",    "Polier/e",
                                 "Vorarbeiter", "Facharbeiter", "Helfer" };
    QTest::newRow("nothing stored: defaults") << QStringList() << QStringList() << defaults << "1";
    QTest::newRow("workforce list moves, blank dropped")
        << QStringList() << QStringList { "Maurer", "  ", "Kranführer" }
        << QStringList { "Maurer", "Kranführer" } << "2";
    QTest::newRow("existing list untouched")
        << QStringList { "Eigene" } << QStringList { "Maurer" } << QStringList { "Eigene" } << "";
}

void TstStartup::seedPersons()
{
    QFETCH(QStringList, existingTarget);
    QFETCH(QStringList, workforce);
    QFETCH(QStringList, expected);
    QFETCH(QString, expectedRegIdx);

    // The 42 in both group names is the language code handed to seedTimeRecordingPersons() below;
    // the two must agree, or the seeding would look at other groups than the test does.
    const QString target = QStringLiteral("completer_42/Zeiterfassung/Personen");
    const QString source = QStringLiteral("completer_42/Bau-Besetzung/Personen");
    QSettings settings;
    // Stores a list in the layout readArray() expects, plus two values beside it. The index 2
    // differs from the 1 of the default list, so the check after seeding can tell a value that was
    // moved from one newly written.
    auto write = [&settings](const QString &group, const QStringList &values) {
        settings.beginGroup(group);
        settings.setValue(QStringLiteral("enabled"), false);
        settings.setValue(QStringLiteral("regIdx"), 2);
        settings.beginWriteArray(QStringLiteral("values"));
        for (int i = 0; i < values.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("centry"), values.at(i));
        }
        settings.endArray();
        settings.endGroup();
    };
    // An empty list is skipped, not written: writing it would still leave "enabled" and "regIdx"
    // in the group, which is not the same as a group that was never stored.
    if (!existingTarget.isEmpty())
        write(target, existingTarget);
    if (!workforce.isEmpty())
        write(source, workforce);

    KVXStartup::seedTimeRecordingPersons(settings, 42);

    QCOMPARE(readArray(settings, target), expected);
    if (!expectedRegIdx.isEmpty())
        QCOMPARE(settings.value(target + QStringLiteral("/regIdx")).toString(), expectedRegIdx);
    // Only one row meets this: no target list and a workforce list to take over. The neighbouring
    // value "enabled" must then have moved too, and the source must no longer hold a list.
    const bool moved = existingTarget.isEmpty() && !workforce.isEmpty();
    if (moved) {
        QCOMPARE(settings.value(target + QStringLiteral("/enabled")).toBool(), false);
        QVERIFY(!settings.childGroups().isEmpty());
        settings.beginGroup(QStringLiteral("completer_42"));
        // Accepts both ways of emptying the source, the whole group gone or just its list. The
        // names are relative to the completer_42 group opened above, and readArray() opens its own
        // group inside it.
        QVERIFY(!settings.childGroups().contains(QStringLiteral("Bau-Besetzung"))
                || readArray(settings, QStringLiteral("Bau-Besetzung/Personen")).isEmpty());
        settings.endGroup();
    }
}

// The test tree plays an installation, with Dictionaries beside the program folder bin. A warning
// is expected where the language has a dictionary code but a file is missing. For a code without a
// dictionary, such as 36 or 52, the German files lying there must neither be loaded nor lead to a
// message.
void TstStartup::spellCheckerSetup_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("files"); // relative to the tree
    QTest::addColumn<bool>("expectChecker");
    QTest::addColumn<QString>("warningNames"); // file named in the warning, "" for none

    const QStringList both { "Dictionaries/kvx_DE.aff", "Dictionaries/kvx_DE.dic" };
    QTest::newRow("German with both files") << 42 << both << true << "";
    QTest::newRow("user-text German shares it") << 53 << both << true << "";
    QTest::newRow("dic missing") << 42 << QStringList { "Dictionaries/kvx_DE.aff" } << false
                                 << "Dictionaries/kvx_DE.dic";
    QTest::newRow("aff missing") << 42 << QStringList { "Dictionaries/kvx_DE.dic" } << false
                                 << "Dictionaries/kvx_DE.aff";
    // On a file system that tells case apart both lower-case names are missing here, yet one file
    // is named: the .dic comes first. The row needs such a file system.
    QTest::newRow("upper-case files do not count")
        << 42 << QStringList { "Dictionaries/kvx_DE.AFF", "Dictionaries/kvx_DE.DIC" } << false
        << "Dictionaries/kvx_DE.dic";
    QTest::newRow("Finnish: no checker, no warning") << 36 << both << false << "";
    // Languages without a dictionary of their own run without spell check,
    // and no start names a dictionary file that was never meant to exist.
    QTest::newRow("52: no dictionary, no warning") << 52 << both << false << "";
    QTest::newRow("French: no dictionary, no warning")
        << int(QLocale::French) << both << false << "";
}

void TstStartup::spellCheckerSetup()
{
    QFETCH(int, code);
    QFETCH(QStringList, files);
    QFETCH(bool, expectChecker);
    QFETCH(QString, warningNames);

    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString appDir = tree.filePath(QStringLiteral("bin"));
    QDir().mkpath(appDir);
    for (const QString &file : files) {
        // The ending is compared without regard to case so that the upper-case files get valid
        // content too. In that row the names alone then decide that no checker is set up.
        if (file.endsWith(QLatin1String(".aff"), Qt::CaseInsensitive))
            writeFile(tree.filePath(file), "SET ISO8859-1\n");
        else
            writeFile(tree.filePath(file), "3\nHaus\nBaustelle\nPolier\n");
    }

    QSettings settings;
    // Stored as off to see that the setup reads it. The checks further down show that being active
    // is a separate flag: with isActive() false, spell() still accepts "Baustelle" and rejects
    // "Bausstelle".
    settings.setValue(QStringLiteral("spellCheckerActive"), false);
    const QString dataDir = tree.filePath(QStringLiteral("home/data"));
    const QString warning = KVXStartup::setupSpellChecker(code, appDir, dataDir, settings);

    QCOMPARE(g_spellChecker != nullptr, expectChecker);
    if (warningNames.isEmpty()) {
        QCOMPARE(warning, QString());
    } else {
        QCOMPARE(warning,
                 QStringLiteral("Wörterbuch-Datei %1 exisitert nicht.")
                     .arg(tree.filePath(warningNames)));
    }
    if (g_spellChecker) {
        QVERIFY(!g_spellChecker->isActive());
        QVERIFY(g_spellChecker->spell(QStringLiteral("Baustelle")));
        QVERIFY(!g_spellChecker->spell(QStringLiteral("Bausstelle")));
        // The user dictionary is created empty in the user's data folder,
        // nothing beside the dictionaries.
        QFileInfo user(dataDir + QStringLiteral("/kvx_userDict_DE.txt"));
        QVERIFY(user.exists());
        QCOMPARE(user.size(), qint64(0));
        QVERIFY(
            !QFileInfo::exists(tree.filePath(QStringLiteral("Dictionaries/kvx_userDict_DE.txt"))));
    }
}

// One pair of files at the same base path is rewritten before the loads, and a new checker object
// is used for each case, so no encoding or word list carries over from the case before.
void TstStartup::spellCheckerEncodingAndUserDictionary()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("kvx_XX"));

    // Comments and an empty line before SET: the SET line still counts, as
    // it does for Hunspell itself.
    writeDictionary(base, "# comment\n\nSET UTF-8\n");
    // The braces matter: with round brackets around QString() this line would declare a function
    // instead of creating a checker.
    KVXSpellChecker late { QString() };
    QVERIFY(late.load(base));
    QCOMPARE(late.encoding(), QStringLiteral("UTF-8"));

    // No SET line at all: Latin-1.
    writeDictionary(base, "# comment\n\nTRY esianrtolcdugmphbyfvkwz\n");
    KVXSpellChecker none { QString() };
    QVERIFY(none.load(base));
    QCOMPARE(none.encoding(), QStringLiteral("ISO8859-1"));

    writeDictionary(base, "SET UTF-8\n");
    const QString userPath = dir.filePath(QStringLiteral("user.txt"));
    // The list mixes Windows and Unix line ends and has an empty line in between. "Werkjournal" is
    // accepted only if the carriage return is stripped from it, and neither word is in the main
    // dictionary, so their acceptance comes from this file.
    writeFile(userPath, "Werkjournal\r\n\r\nBautagebuch\n");
    KVXSpellChecker checker(userPath);
    QVERIFY(checker.load(base));
    QCOMPARE(checker.encoding(), QStringLiteral("UTF-8"));
    QVERIFY(checker.spell(QStringLiteral("Werkjournal")));
    QVERIFY(checker.spell(QStringLiteral("Bautagebuch")));
    QVERIFY(!checker.spell(QStringLiteral("Werkjurnal")));

    // No dictionary files: no checker can be built.
    KVXSpellChecker missing { QString() };
    QVERIFY(!missing.load(dir.filePath(QStringLiteral("nothing"))));
    // After a failed load the checker accepts words, so text that cannot be checked is not
    // reported as misspelt.
    QVERIFY(missing.spell(QStringLiteral("egal")));

    // An encoding no codec knows is refused rather than used.
    writeDictionary(base, "SET NO-SUCH-CODEC\n");
    KVXSpellChecker unknown { QString() };
    // Both files exist here, so the false result comes from the encoding name alone.
    QVERIFY(!unknown.load(base));
}

void TstStartup::userDictionaryKeepsWords_data()
{
    QTest::addColumn<QByteArray>("oldDictionary"); // beside the dictionaries; empty: none
    QTest::addColumn<QByteArray>("newDictionary"); // in the data folder; empty: none
    QTest::addColumn<QStringList>("accepted");

    QTest::newRow("fresh account") << QByteArray() << QByteArray() << QStringList();
    QTest::newRow("old one is moved over")
        << QByteArray("Werkjournal\n") << QByteArray() << QStringList { "Werkjournal" };
    QTest::newRow("the data folder's one wins, the old one is left")
        << QByteArray("Werkjournal\n") << QByteArray("Bautagebuch\n")
        << QStringList { "Bautagebuch" };
}

// Words added for good live in the user's data folder and are accepted at
// the next start; an old user dictionary beside the dictionaries is taken
// over once.
void TstStartup::userDictionaryKeepsWords()
{
    QFETCH(QByteArray, oldDictionary);
    QFETCH(QByteArray, newDictionary);
    QFETCH(QStringList, accepted);

    QTemporaryDir tree;
    const QString appDir = tree.filePath(QStringLiteral("bin"));
    QDir().mkpath(appDir);
    writeDictionary(tree.filePath(QStringLiteral("Dictionaries/kvx_DE")));
    const QString oldPath = tree.filePath(QStringLiteral("Dictionaries/kvx_userDict_DE.txt"));
    const QString dataDir = tree.filePath(QStringLiteral("home/data"));
    const QString newPath = dataDir + QStringLiteral("/kvx_userDict_DE.txt");
    if (!oldDictionary.isEmpty()) {
        writeFile(oldPath, oldDictionary);
        // As a read-only program folder would hand it over.
        QFile::setPermissions(oldPath, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    }
    if (!newDictionary.isEmpty())
        writeFile(newPath, newDictionary);

    // Collects message boxes for the whole run; the last check demands that there were none, so
    // the takeover of an old dictionary has to happen silently.
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    QSettings settings;
    QCOMPARE(KVXStartup::setupSpellChecker(42, appDir, dataDir, settings), QString());
    QVERIFY(g_spellChecker);
    QCOMPARE(g_spellChecker->userDictionaryPath(), newPath);
    for (const QString &word : accepted)
        QVERIFY2(g_spellChecker->spell(word), qPrintable(word));
    // Makes sure the word is unknown at this point. Its acceptance after addToUserDictionary() and
    // after the second start can then come only from the user dictionary.
    QVERIFY(!g_spellChecker->spell(QStringLiteral("Nachtragsangebot")));
    // The old file may remain only where the data folder had a dictionary already. In the row with
    // just an old one it must be gone after the takeover, and for a fresh account it never
    // existed; both give false.
    QCOMPARE(QFileInfo::exists(oldPath), !newDictionary.isEmpty());

    // An ignored word counts until the checker object is gone, while an added word is also written
    // to the file. The second start below separates the two: "Zwischenwort" is rejected again,
    // "Nachtragsangebot" stays accepted.
    g_spellChecker->ignoreWord(QStringLiteral("Zwischenwort"));
    g_spellChecker->addToUserDictionary(QStringLiteral("Nachtragsangebot"));
    g_spellChecker->addToUserDictionary(QStringLiteral("Nachtragsangebot"));
    QVERIFY(g_spellChecker->spell(QStringLiteral("Zwischenwort")));
    QVERIFY(g_spellChecker->spell(QStringLiteral("Nachtragsangebot")));

    // The next start.
    resetSpellChecker();
    // Runs with the same folders and settings, but the user dictionary now exists in the data
    // folder. What is accepted from here on has been read from disk.
    QCOMPARE(KVXStartup::setupSpellChecker(42, appDir, dataDir, settings), QString());
    QVERIFY(g_spellChecker->spell(QStringLiteral("Nachtragsangebot")));
    QVERIFY(!g_spellChecker->spell(QStringLiteral("Zwischenwort")));
    for (const QString &word : accepted)
        QVERIFY2(g_spellChecker->spell(word), qPrintable(word));

    QFile file(newPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = newDictionary.isEmpty() ? oldDictionary : newDictionary;
    // Compares the bytes: the earlier content is kept unchanged and new words are appended, one to
    // a line. Adding a word twice writes it twice, so the old dictionary "Werkjournal\n" ends up
    // as that line followed by two lines "Nachtragsangebot".
    QCOMPARE(file.readAll(), before + "Nachtragsangebot\nNachtragsangebot\n");
    // The old file was made read-only above, and a moved or copied file can bring its permissions
    // along. The new one must be writable, or later words could not be stored.
    QVERIFY(QFileInfo(newPath).isWritable());
    QVERIFY(recorder.requests().isEmpty());
}

// The country plays no part: de_DE and de_AT both give 42. Likewise en_US gives 31, the plain
// English code, and not 51, which languageTable_data() uses for English USA.
void TstStartup::languageOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("code");

    QTest::newRow("C: German") << "C" << 42;
    QTest::newRow("POSIX: German") << "POSIX" << 42;
    QTest::newRow("de_DE") << "de_DE" << 42;
    QTest::newRow("de_AT") << "de_AT" << 42;
    QTest::newRow("en_US: English") << "en_US" << 31;
    QTest::newRow("es_ES") << "es_ES" << 111;
    QTest::newRow("fr_FR keeps its language") << "fr_FR" << int(QLocale::French);
}

// A locale without a language (C, POSIX) starts the program in German, with
// its dictionary; a real locale keeps its language.
void TstStartup::languageOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, code);
    QCOMPARE(KVXLanguage::languageOfLocale(QLocale(locale)), code);
    if (code == 42) {
        const KVXStartup::LanguageInfo info = KVXStartup::languageInfo(code);
        QCOMPARE(info.dictionaryCode, QStringLiteral("DE"));
    }
}

// The column is a QVariant so that a row can store either a number or text. The rows sit on both
// sides of the accepted range: 0 and 1 fall back to 42, while QLocale::LastLanguage is still kept,
// so the upper limit is inclusive. Code 52 is kept as one of the codes from the language table.
void TstStartup::codeNamingNoLanguageIsGerman_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("code");

    QTest::newRow("99999") << QVariant(99999) << 42;
    QTest::newRow("-1") << QVariant(-1) << 42;
    QTest::newRow("2000000000") << QVariant(2000000000) << 42;
    QTest::newRow("as text, out of range") << QVariant(QStringLiteral("1000000")) << 42;
    QTest::newRow("0 names any language") << QVariant(0) << 42;
    QTest::newRow("1 is the C locale") << QVariant(1) << 42;
    QTest::newRow("last language of the locale kept")
        << QVariant(int(QLocale::LastLanguage)) << int(QLocale::LastLanguage);
    QTest::newRow("French kept") << QVariant(int(QLocale::French)) << int(QLocale::French);
    QTest::newRow("52 kept") << QVariant(52) << 52;
}

// A stored code that names no language of the locale (a damaged or foreign
// settings file) starts the program in German: dates in German, the German
// dictionary; the locale is never built from such a code.
void TstStartup::codeNamingNoLanguageIsGerman()
{
    QFETCH(QVariant, stored);
    QFETCH(int, code);
    QSettings settings;
    settings.setValue(QStringLiteral("language"), stored);
    QCOMPARE(KVXLanguage::storedLanguage(settings), code);
    if (code != 42)
        return;
    // Passes the raw stored value, not the corrected code from storedLanguage(), so languageInfo()
    // has to fall back on its own. With 99999 stored, the call receives 99999 and must still
    // return the German entry.
    const KVXStartup::LanguageInfo info = KVXStartup::languageInfo(stored.toInt());
    QCOMPARE(info.locale.language(), QLocale::German);
    QCOMPARE(info.translationName, QStringLiteral("de_DE"));
    QCOMPARE(info.dictionaryCode, QStringLiteral("DE"));
    QCOMPARE(info.locale.toString(QDate(2026, 12, 13), QStringLiteral("dddd, d. MMMM yyyy")),
             QStringLiteral("Sonntag, 13. Dezember 2026"));
}

// Most of the pairs differ at a letter outside ASCII, so reading a dictionary in the wrong
// encoding would show up. The Greek word cannot be written in Latin-1 at all, which makes that row
// fail if the encoding were simply left at the default.
void TstStartup::shippedDictionaries_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("wrong");

    QTest::newRow("German umlauts") << "DE"
                                    << "Größe"
                                    << "Grösse";
    QTest::newRow("German sharp s") << "DE"
                                    << "Baustraße"
                                    << "Baustrase";
    QTest::newRow("Spanish accents") << "ES"
                                     << "construcción"
                                     << "construccion";
    QTest::newRow("English") << "EN"
                             << "building"
                             << "bilding";
    QTest::newRow("Greek, ISO 8859-7") << "GR"
                                       << "σπίτι"
                                       << "σππίτι";
}

// The dictionaries the build lays out beside the program must check words
// outside ASCII too, whatever comments precede their character-set line.
void TstStartup::shippedDictionaries()
{
    QFETCH(QString, code);
    QFETCH(QString, correct);
    QFETCH(QString, wrong);

    const QString base = QDir(qEnvironmentVariable("KVX_BUILD_DIR"))
                             .filePath(QStringLiteral("Dictionaries/kvx_") + code);
    // Skips this row alone; the other languages are still checked. Only the .aff file is looked
    // for, so a dictionary that lacks just its .dic file fails at load() and is not skipped.
    if (!QFileInfo::exists(base + QStringLiteral(".aff")))
        QSKIP("dictionary not installed in the build tree");
    QTemporaryDir dir;
    // The user dictionary path points into a new temporary folder, so no word stored on the
    // machine can influence the result.
    KVXSpellChecker checker(dir.filePath(QStringLiteral("user.txt")));
    QVERIFY(checker.load(base));
    QVERIFY2(checker.spell(correct),
             qPrintable(correct + QStringLiteral(" rejected, encoding ") + checker.encoding()));
    QVERIFY(!checker.spell(wrong));
    // Tests the way back as well: a suggestion has to be decoded from the dictionary's encoding to
    // equal the expected word.
    QVERIFY(checker.suggest(wrong).contains(correct));
}

void TstStartup::missingSqliteDriver()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    // Replaces the list of database drivers with one that lacks SQLite, so the failure can be
    // tested on a machine that has the driver. Setting the hook back to empty further down returns
    // to the real list, and the unchanged count of one message shows that the successful call says
    // nothing.
    kvxHooks().sqlDrivers = [] { return QStringList { QStringLiteral("QPSQL") }; };
    QVERIFY(!KVXStartup::ensureSqliteDriver());
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Fehler"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Ihre QT-Installation unterstützt SQLITE nicht. Bitte "
                            "kontaktieren Sie den Softwarehersteller."));
    kvxHooks().sqlDrivers = {};
    QVERIFY(KVXStartup::ensureSqliteDriver());
    QCOMPARE(recorder.requests().size(), 1);
}

// The filter is installed on the application object, so it sees events on their way to any widget,
// and the field needs no window on screen because Qt Test sends the events to it directly. A mouse
// click leaves the document unmarked; a key press marks it.
void TstStartup::keyPressMarksDocumentModified()
{
    KeyPressEater eater;
    qApp->installEventFilter(&eater);
    QLineEdit edit; // any widget, unrelated to a document
    QVERIFY(!KVXDocumentModified::isMarked());
    QTest::mouseClick(&edit, Qt::LeftButton);
    QVERIFY(!KVXDocumentModified::isMarked());
    QTest::keyClick(&edit, Qt::Key_A);
    QVERIFY(KVXDocumentModified::isMarked());
    // The key still reaches its receiver.
    QCOMPARE(edit.text(), QStringLiteral("a"));
    qApp->removeEventFilter(&eater);
}

// Both the key and the receiver decide. Keys that can change content mark the document, and
// moving, copying, function and modifier keys do not. Return shows the part of the receiver: it
// marks in a field, but not in a menu or on a button of a message box, where it only picks
// something.
void TstStartup::keysThatChangeNothingMarkNothing_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("marks");

    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("letter in a field") << "field" << int(Qt::Key_X) << none << true;
    QTest::newRow("space") << "field" << int(Qt::Key_Space) << none << true;
    QTest::newRow("backspace") << "field" << int(Qt::Key_Backspace) << none << true;
    QTest::newRow("delete") << "field" << int(Qt::Key_Delete) << none << true;
    QTest::newRow("Return") << "field" << int(Qt::Key_Return) << none << true;
    QTest::newRow("Ctrl+V pastes") << "field" << int(Qt::Key_V) << ctrl << true;
    QTest::newRow("Ctrl+Z undoes") << "field" << int(Qt::Key_Z) << ctrl << true;
    QTest::newRow("Escape") << "field" << int(Qt::Key_Escape) << none << false;
    QTest::newRow("Tab") << "field" << int(Qt::Key_Tab) << none << false;
    QTest::newRow("arrow") << "field" << int(Qt::Key_Down) << none << false;
    QTest::newRow("Home") << "field" << int(Qt::Key_Home) << none << false;
    QTest::newRow("F1") << "field" << int(Qt::Key_F1) << none << false;
    QTest::newRow("Shift alone") << "field" << int(Qt::Key_Shift) << none << false;
    QTest::newRow("Alt alone") << "field" << int(Qt::Key_Alt) << none << false;
    QTest::newRow("Ctrl+C copies") << "field" << int(Qt::Key_C) << ctrl << false;
    QTest::newRow("Alt+D opens a menu")
        << "field" << int(Qt::Key_D) << int(Qt::AltModifier) << false;
    QTest::newRow("Escape in a menu") << "menu" << int(Qt::Key_Escape) << none << false;
    QTest::newRow("Return in a menu") << "menu" << int(Qt::Key_Return) << none << false;
    QTest::newRow("letter in a menu") << "menu" << int(Qt::Key_S) << none << false;
    QTest::newRow("Return in a message box") << "box" << int(Qt::Key_Return) << none << false;
}

void TstStartup::keysThatChangeNothingMarkNothing()
{
    QFETCH(QString, receiver);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, marks);

    KeyPressEater eater;
    qApp->installEventFilter(&eater);
    QLineEdit edit;
    QMenu menu;
    menu.addAction(QStringLiteral("Speichern"));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("Weiter?"),
                    QMessageBox::Yes | QMessageBox::No);
    // Cleared right before the single key press, so the mark compared below comes from that key
    // and not from building the widgets.
    clearDocumentModified();
    QWidget *target = &edit;
    if (receiver == QLatin1String("menu")) {
        // A menu has to be open to receive keys as it does in use, hence the popup and the wait
        // until it is exposed. For the message box the key goes to its Yes button, the widget that
        // would have the focus, and not to the box itself.
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        target = &menu;
    } else if (receiver == QLatin1String("box")) {
        box.show();
        target = box.button(QMessageBox::Yes);
    }
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(KVXDocumentModified::isMarked(), marks);
    qApp->removeEventFilter(&eater);
    clearDocumentModified();
}

// The column "end" may name several ways of leaving, separated by a comma and a blank; the dialog
// is shown again between them.
void TstStartup::keysInADialogCountOnceItIsAccepted_data()
{
    QTest::addColumn<QString>("dialog"); // "fields", "table" or "file size"
    QTest::addColumn<QString>("end"); // how the dialog is left
    QTest::addColumn<bool>("marks");
    QTest::newRow("field, Escape") << "fields"
                                   << "Escape" << false;
    QTest::newRow("field, Cancel") << "fields"
                                   << "Cancel" << false;
    QTest::newRow("field, window closed") << "fields"
                                          << "close" << false;
    QTest::newRow("field, OK") << "fields"
                               << "OK" << true;
    // The input typed before Escape is discarded for good: accepting the dialog at its second
    // showing, with nothing typed, must not bring the earlier key presses back.
    QTest::newRow("field, Escape, then opened again and OK untouched") << "fields"
                                                                       << "Escape, OK" << false;
    // Table entries take effect while typing and not on OK, so Escape cannot undo the mark here.
    QTest::newRow("a table's rows change as typed") << "table"
                                                    << "Escape" << true;
    QTest::newRow("the file size settings, Escape") << "file size"
                                                    << "Escape" << false;
    QTest::newRow("the file size settings, OK") << "file size"
                                                << "OK" << true;
}

// Typed into a settings dialog, then Escape: the document counted as changed,
// and closing it asked to save what nothing had changed.
void TstStartup::keysInADialogCountOnceItIsAccepted()
{
    QFETCH(QString, dialog);
    QFETCH(QString, end);
    QFETCH(bool, marks);
    KeyPressEater eater;
    qApp->installEventFilter(&eater);
    clearDocumentModified();
    KVXMessage::Recorder boxes(QMessageBox::Ok);

    std::unique_ptr<QDialog> window;
    QWidget *typedInto = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    if (dialog == QLatin1String("file size")) {
        // Kept as a raw pointer of the derived type for the searches below, while the unique_ptr
        // owns the dialog. The buttons are found by their visible text, so the test depends on the
        // German "Abbrechen"; the QVERIFY after the branches stops it if a widget was not found.
        auto *sizes = new KVXFileSizeConfigDialog;
        window.reset(sizes);
        typedInto = sizes->findChild<QSpinBox *>();
        for (QPushButton *button : sizes->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("OK"))
                ok = button;
            else if (button->text() == QStringLiteral("Abbrechen"))
                cancel = button;
        }
    } else {
        window = std::make_unique<QDialog>();
        auto *layout = new QVBoxLayout(window.get());
        if (dialog == QLatin1String("table")) {
            auto *table = new QTableWidget(2, 2, window.get());
            layout->addWidget(table);
            table->setCurrentCell(0, 0);
            typedInto = table;
        } else {
            typedInto = new QLineEdit(window.get());
            layout->addWidget(typedInto);
        }
        ok = new QPushButton(QStringLiteral("OK"), window.get());
        cancel = new QPushButton(QStringLiteral("Abbrechen"), window.get());
        layout->addWidget(ok);
        layout->addWidget(cancel);
        QObject::connect(ok, &QPushButton::clicked, window.get(), &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, window.get(), &QDialog::reject);
    }
    QVERIFY(typedInto && ok && cancel);
    // Leaves the dialog in the way named; a name not listed, such as "OK", clicks the OK button.
    // Escape goes to the widget that has the focus, not to the dialog, so it takes the same path
    // as a real key press and may be used up by that widget.
    const auto leave = [&](const QString &how) {
        if (how == QLatin1String("Escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QLatin1String("Cancel"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (how == QLatin1String("close"))
            window->close();
        else if (how == QLatin1String("reject"))
            window->reject();
        else
            QTest::mouseClick(ok, Qt::LeftButton);
    };
    window->show();
    QApplication::setActiveWindow(window.get());
    // Without an active window QApplication::focusWidget() can be null, and the key presses below
    // are sent to that widget.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    typedInto->setFocus();
    // Selects what the field holds, so that the digits replace the value instead of being added to
    // it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
    const QStringList ends = end.split(QStringLiteral(", "));
    leave(ends.first());
    // In the table, Escape may just close the cell editor and leave the dialog open, so that row
    // is exempt from the check.
    QVERIFY(!window->isVisible() || dialog == QLatin1String("table"));
    // On the second showing nothing is typed; the row tests whether the mark is affected by
    // leaving alone.
    if (ends.size() > 1) {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        leave(ends.at(1));
    }
    QCOMPARE(KVXDocumentModified::isMarked(), marks);
    window.reset();
    qApp->removeEventFilter(&eater);
    clearDocumentModified();
}

// Compares the tool bar size with the base style to show that the override is limited to the small
// icons and that another metric is passed through unchanged.
void TstStartup::smallIconsAre22Pixels()
{
    MyProxyStyle style;
    QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 22);
    QCOMPARE(style.pixelMetric(QStyle::PM_ToolBarIconSize),
             style.baseStyle()->pixelMetric(QStyle::PM_ToolBarIconSize));
}

void TstStartup::restartStartsProgramWithArguments()
{
    QTemporaryDir dir;
    // A folder with a blank, and arguments a shell would split or expand.
    const QString folder = dir.filePath(QStringLiteral("mit Leerzeichen"));
    QDir().mkpath(folder);
    const QString marker = dir.filePath(QStringLiteral("marker.txt"));
    const QString program = folder + QStringLiteral("/kvxdesk");
    writeFile(program,
              QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                  .arg(marker)
                  .toUtf8());
    // A file written through QFile has no execute permission by default, and the script could not
    // be started without it.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(
        KVXStartup::restart(program, { QStringLiteral("-file"), QStringLiteral("a b;$(x).wj2") }));
    // The started script runs in its own process, so the result is waited for. Checking that the
    // file exists would not be enough, because the shell creates it empty before the first line is
    // written.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 5000);
    QFile file(marker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two arguments give exactly two lines. Had a shell been in between, "a b;$(x).wj2" would have
    // been split at the blank and the semicolon, and $(x) would have been run as a command.
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("-file\na b;$(x).wj2\n"));
    QVERIFY(!KVXStartup::restart(QString(), {}));
}

// The key reads the program's settings through a registry-style path made of the organisation and
// application name. open() returns 0 on success and another value for a path without these names.
// readDWord() answers 0 when the key is closed, the value is missing or the text is not a number,
// so a caller cannot tell these cases from a stored 0.
void TstStartup::registryKeyReadsSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("language"), 54);
    settings.setValue(QStringLiteral("text"), QStringLiteral("abc"));
    settings.sync();

    WinRegKey key;
    QCOMPARE(key.readDWord(QStringLiteral("language")), 0); // nothing open
    QCOMPARE(key.open(WinRegKey::CurrentUser,
                      QStringLiteral("Software\\%1\\%2")
                          .arg(QCoreApplication::organizationName(),
                               QCoreApplication::applicationName())),
             0);
    QCOMPARE(key.readDWord(QStringLiteral("language")), 54);
    QCOMPARE(key.readDWord(QStringLiteral("text")), 0);
    QCOMPARE(key.readDWord(QStringLiteral("missing")), 0);
    key.close();
    QCOMPARE(key.readDWord(QStringLiteral("language")), 0);
    QVERIFY(key.open(WinRegKey::CurrentUser, QStringLiteral("Software")) != 0);
}

KVX_TEST_MAIN(TstStartup, KvxTest::Names)

#include "tst_startup.moc"

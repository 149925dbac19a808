// The spell checker over the dictionaries the build lays out (Debian's
// Hunspell files under the program's names) and over small hand-made ones:
// words in the dictionary's own encoding, the affix file's SET line, and the
// user's own words.
#include "core/kvxmessage.h"
#include "tests/common/testmain.h"
#include "widgets/kvxspellchecker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QString shippedBase(const QString &code)
{
    return qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/Dictionaries/kvx_") + code;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TstSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void germanDictionary();
    void everyShippedDictionary_data();
    void everyShippedDictionary();
    void encodingFromAffixFile_data();
    void encodingFromAffixFile();
    void unknownEncodingMakesCheckerInert();
    void userDictionaryWord();
    void whatTheUserDictionaryNameHolds_data();
    void whatTheUserDictionaryNameHolds();
};

void TstSpellChecker::germanDictionary()
{
    KVXSpellChecker checker { QString() };
    QVERIFY(checker.load(shippedBase(QStringLiteral("DE"))));
    // Debian's German affix file has comment lines and an empty line before
    // its SET line; read as Latin-1 the umlaut words below would be wrong.
    QCOMPARE(checker.encoding(), QStringLiteral("UTF-8"));
    QVERIFY(checker.spell(QStringLiteral("Baustelle")));
    QVERIFY(checker.spell(QStringLiteral("Mängel")));
    QVERIFY(checker.spell(QStringLiteral("Gerüst")));
    QVERIFY(!checker.spell(QStringLiteral("Baustelel")));
    const QStringList suggestions = checker.suggest(QStringLiteral("Baustelel"));
    QVERIFY2(suggestions.contains(QStringLiteral("Baustelle")), qPrintable(suggestions.join(',')));
    QVERIFY(checker.suggest(QStringLiteral("Gerüßt")).contains(QStringLiteral("Gerüst")));
}

void TstSpellChecker::everyShippedDictionary_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("wrong");

    QTest::newRow("DE") << "DE"
                        << "UTF-8"
                        << "Bautagebuch"
                        << "Bautagebuhc";
    QTest::newRow("EN") << "EN"
                        << "UTF-8"
                        << "colour"
                        << "colourr";
    QTest::newRow("USA") << "USA"
                         << "UTF-8"
                         << "color"
                         << "colorr";
    QTest::newRow("ES") << "ES"
                        << "UTF-8"
                        << "construcción"
                        << "construcciónn";
    QTest::newRow("GR: an 8-bit Greek dictionary")
        << "GR"
        << "ISO8859-7" << QString::fromUtf8("σπίτι") << QString::fromUtf8("σπίττι");
    QTest::newRow("RM") << "RM"
                        << "UTF-8" << QString::fromUtf8("casă") << QString::fromUtf8("cassă");
    QTest::newRow("RU") << "RU"
                        << "UTF-8" << QString::fromUtf8("дом") << QString::fromUtf8("доом");
}

// Each language the program offers finds its dictionary in the built tree,
// and words outside Latin-1 reach Hunspell in the dictionary's encoding.
void TstSpellChecker::everyShippedDictionary()
{
    QFETCH(QString, code);
    QFETCH(QString, encoding);
    QFETCH(QString, word);
    QFETCH(QString, wrong);

    KVXSpellChecker checker { QString() };
    QVERIFY2(checker.load(shippedBase(code)), qPrintable(shippedBase(code)));
    QCOMPARE(checker.encoding(), encoding);
    QVERIFY(checker.spell(word));
    QVERIFY(!checker.spell(wrong));
    QVERIFY2(checker.suggest(wrong).contains(word), qPrintable(checker.suggest(wrong).join(',')));
}

void TstSpellChecker::encodingFromAffixFile_data()
{
    QTest::addColumn<QByteArray>("affix");
    QTest::addColumn<QString>("encoding");

    QTest::newRow("SET on the first line") << QByteArray("SET UTF-8\n") << "UTF-8";
    QTest::newRow("after comments and an empty line")
        << QByteArray("# Kommentar\n\nSET UTF-8\n") << "UTF-8";
    QTest::newRow("byte-order mark before SET")
        << QByteArray("\xEF\xBB\xBFSET UTF-8\r\n") << "UTF-8";
    QTest::newRow("lower case, text behind the name")
        << QByteArray("  set koi8-r # russisch\n") << "koi8-r";
    QTest::newRow("name ends at the first other character")
        << QByteArray("SET ISO_8859-1\n") << "ISO";
    QTest::newRow("no SET line") << QByteArray("TRY abc\n") << "ISO8859-1";
}

void TstSpellChecker::encodingFromAffixFile()
{
    QFETCH(QByteArray, affix);
    QFETCH(QString, encoding);

    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("kvx_XX"));
    writeFile(base + QStringLiteral(".aff"), affix);
    writeFile(base + QStringLiteral(".dic"), "1\nHaus\n");
    KVXSpellChecker checker { QString() };
    // "ISO" names no codec: such a checker is refused (see below).
    QCOMPARE(checker.load(base), encoding != QLatin1String("ISO"));
    QCOMPARE(checker.encoding(), encoding);
}

// A checker that cannot convert words answers as if every word were right and
// offers nothing, rather than hand Hunspell bytes in the wrong encoding; its
// set-up reports the failure once.
void TstSpellChecker::unknownEncodingMakesCheckerInert()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("kvx_XX"));
    writeFile(base + QStringLiteral(".aff"), "SET NO-SUCH-CODEC\nTRY ahsu\n");
    writeFile(base + QStringLiteral(".dic"), "1\nHaus\n");
    const QString userPath = dir.filePath(QStringLiteral("user.txt"));

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXSpellChecker checker(userPath);
    QVERIFY(!checker.load(base));
    QVERIFY(!checker.isLoaded());
    QVERIFY(checker.spell(QStringLiteral("Hauss")));
    QCOMPARE(checker.suggest(QStringLiteral("Hauss")), QStringList());
    checker.addWord(QStringLiteral("Hauss"));
    checker.ignoreWord(QStringLiteral("Hauss"));
    QVERIFY(recorder.requests().isEmpty());
}

// A word added for good is written to the user dictionary once per adding,
// counts at once, and counts again after the next start; a word ignored
// counts for this run only and is not written.
void TstSpellChecker::userDictionaryWord()
{
    QTemporaryDir dir;
    const QString userPath = dir.filePath(QStringLiteral("kvx_userDict_DE.txt"));
    const QString word = QStringLiteral("Kvxbaustellenheft");
    const QString ignored = QStringLiteral("Kvxzwischenwort");

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    {
        KVXSpellChecker checker(userPath);
        QVERIFY(checker.load(shippedBase(QStringLiteral("DE"))));
        QVERIFY(QFileInfo::exists(userPath));
        QCOMPARE(QFileInfo(userPath).size(), qint64(0));
        QVERIFY(!checker.spell(word));
        QVERIFY(!checker.spell(ignored));

        checker.addToUserDictionary(word);
        checker.ignoreWord(ignored);
        QVERIFY(checker.spell(word));
        QVERIFY(checker.spell(ignored));
        QCOMPARE(readFile(userPath), QByteArray("Kvxbaustellenheft\n"));
    }

    KVXSpellChecker nextStart(userPath);
    QVERIFY(nextStart.load(shippedBase(QStringLiteral("DE"))));
    QVERIFY(nextStart.spell(word));
    QVERIFY(!nextStart.spell(ignored));
    QCOMPARE(readFile(userPath), QByteArray("Kvxbaustellenheft\n"));

    // A user dictionary that cannot be opened (its folder is missing): the
    // user is told at loading and at adding, and the word still counts for
    // this run.
    const QString lost = dir.filePath(QStringLiteral("fehlt/kvx_userDict_DE.txt"));
    KVXSpellChecker broken(lost);
    QVERIFY(broken.load(shippedBase(QStringLiteral("DE"))));
    broken.addToUserDictionary(QStringLiteral("Kvxnachtrag"));
    QVERIFY(broken.spell(QStringLiteral("Kvxnachtrag")));
    QCOMPARE(recorder.requests().size(), 2);
    QCOMPARE(recorder.requests().at(0).title, QStringLiteral("Dateifehler"));
    QCOMPARE(recorder.requests().at(0).text,
             QStringLiteral("Anwender-Wörterbuch in %1 konnte nicht geöffnet werden").arg(lost));
    QCOMPARE(recorder.requests().at(1).text,
             QStringLiteral("Anwender-Wörterbuch in %1 konnte nicht geöffnet werden.\n(Evtl. "
                            "fehlende Schreibrechte)\nHinzufügen des Wortes nicht möglich!")
                 .arg(lost));
    QVERIFY(!QFileInfo::exists(lost));
}

KVX_TEST_MAIN(TstSpellChecker, KvxTest::Names)

// What has the user's word list's name. The list lives in the user's own
// data folder, where only the user can put a link: a link there (a dotfile
// manager's) is followed for reading and adding, and stays a link. A FIFO or
// a folder holds no list: it is refused with words that name it, not with
// write rights, and neither loading nor adding waits for a writer at a FIFO.
void TstSpellChecker::whatTheUserDictionaryNameHolds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("followed");
    QTest::addColumn<QString>("cause"); // words the refusal names it by
    QTest::newRow("link to the user's list elsewhere") << "link" << true << QString();
    QTest::newRow("link by a relative name") << "relative link" << true << QString();
    QTest::newRow("link to a list not there yet") << "dangling" << true << QString();
    QTest::newRow("fifo") << "fifo" << false << "Pipe (FIFO)";
    QTest::newRow("folder") << "folder" << false << "Ordner";
    QTest::newRow("link to a fifo") << "link to fifo" << false << "Pipe (FIFO)";
}

void TstSpellChecker::whatTheUserDictionaryNameHolds()
{
    QFETCH(QString, kind);
    QFETCH(bool, followed);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dotfiles")));
    const QString userPath = dir.filePath(QStringLiteral("kvx_userDict_DE.txt"));
    const QString kept = dir.filePath(QStringLiteral("dotfiles/woerter.txt"));
    const QByteArray userName = QFile::encodeName(userPath);
    if (kind == QLatin1String("link") || kind == QLatin1String("relative link"))
        writeFile(kept, "Kvxbetonruettler\n");
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(kept, userPath));
    else if (kind == QLatin1String("relative link") || kind == QLatin1String("dangling"))
        QCOMPARE(::symlink("dotfiles/woerter.txt", userName.constData()), 0);
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(userName.constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(userPath));
    else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
        QVERIFY(QFile::link(kept, userPath));
    }

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXSpellChecker checker(userPath);
    QVERIFY(checker.load(shippedBase(QStringLiteral("DE"))));
    if (kind == QLatin1String("link") || kind == QLatin1String("relative link"))
        QVERIFY(checker.spell(QStringLiteral("Kvxbetonruettler")));
    checker.addToUserDictionary(QStringLiteral("Kvxbaustellenheft"));
    QVERIFY(checker.spell(QStringLiteral("Kvxbaustellenheft")));
    if (kind != QLatin1String("folder"))
        QVERIFY(QFileInfo(userPath).isSymLink() || kind == QLatin1String("fifo"));

    if (followed) {
        QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.requests().value(0).text));
        QCOMPARE(readFile(kept),
                 kind == QLatin1String("dangling")
                     ? QByteArray("Kvxbaustellenheft\n")
                     : QByteArray("Kvxbetonruettler\nKvxbaustellenheft\n"));
        // The next start reads the list through the link.
        KVXSpellChecker nextStart(userPath);
        QVERIFY(nextStart.load(shippedBase(QStringLiteral("DE"))));
        QVERIFY(nextStart.spell(QStringLiteral("Kvxbaustellenheft")));
        return;
    }
    // Told at loading and at adding, by its cause; nothing written anywhere.
    QCOMPARE(recorder.requests().size(), 2);
    for (const KVXMessage::Request &request : recorder.requests()) {
        QCOMPARE(request.title, QStringLiteral("Dateifehler"));
        QVERIFY2(request.text.contains(userPath) && request.text.contains(cause)
                     && !request.text.contains(QStringLiteral("Schreibrechte")),
                 qPrintable(request.text));
    }
    const QFileInfo there(kind == QLatin1String("link to fifo") ? kept : userPath);
    QVERIFY(!there.isFile());
}

#include "tst_spellchecker.moc"

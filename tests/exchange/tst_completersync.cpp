// Suggestion texts kept in step with other PCs through Completer.xml: the
// element names, the merge, the decision when to import or export, files
// that must be refused, and the synchronisation's part.
#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxmessage.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxdropboxsync.h"
#include "platform/kvxfilestate.h"
#include "tests/common/dropboxtestuser.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Returns the raw bytes of the whole settings file, so that two calls show whether any key at all
// was written in between, not just a suggestion text.
QByteArray settingsBytes()
{
    CWjSettings settings;
    // Pending values have to reach the disk first; the bytes are read from the file, past the
    // settings object.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes one list the way a table's field keeps it: a group named by language, table and field,
// with two plain keys beside the array. Entries that an earlier, longer list left behind are not
// removed, so callers start from an empty store or clear it first.
void storeList(int language, const QString &table, const QString &field, const QStringList &texts)
{
    CWjSettings s;
    s.beginGroup(QStringLiteral("completer_%1/%2/%3").arg(language).arg(table, field));
    s.setValue(QStringLiteral("tableID"), 4);
    s.setValue(QStringLiteral("enabled"), QStringLiteral("true"));
    s.beginWriteArray(QStringLiteral("values"), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // The index counts from 0 here, while the stored entry counts from 1: texts.at(0) ends up
        // under values/1, which the exchange file calls value_1.
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("centry"), texts.at(i));
    }
    s.endArray();
    s.endGroup();
    s.sync();
}

// Reads back what storeList() or an import left, in stored order. A list that does not exist has
// the count 0 and gives an empty result.
QStringList storedList(int language, const QString &table, const QString &field)
{
    CWjSettings s;
    s.beginGroup(QStringLiteral("completer_%1/%2/%3").arg(language).arg(table, field));
    QStringList texts;
    const int count = s.beginReadArray(QStringLiteral("values"));
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        texts << s.value(QStringLiteral("centry")).toString();
    }
    s.endArray();
    return texts;
}

// Keeps the suggestion keys only, so that other settings do not disturb a comparison. Values are
// compared as text because tableID is stored as the number 4, whereas an import takes it from XML
// text.
QMap<QString, QString> completerDump()
{
    CWjSettings s;
    QMap<QString, QString> values;
    for (const QString &key : s.allKeys()) {
        if (key.startsWith(QLatin1String("completer_")))
            values.insert(key, s.value(key).toString());
    }
    return values;
}

// A file that is not there gives empty bytes. decision() relies on this: where no file existed
// before, a newly exported one counts as changed.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Has to return void, as QVERIFY leaves the function with a plain return. A failure here ends this
// helper and marks the test as failed, but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The file time a second ahead of now, as the Dropbox client leaves it
// after bringing a newer file.
void touchLater(const QString &path)
{
    QFile file(path);
    // ReadWrite keeps the content; WriteOnly alone would empty the file. Setting a file time needs
    // the file open.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Five seconds put the time into a later whole second, whatever fraction the old time had, so
    // a comparison by whole seconds sees a newer file.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
}

// The file's time a fraction of a second past its whole second, as a copy of
// the same moment carries it where the other copy kept whole seconds.
void touchWithinItsSecond(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Drops the fraction, so the new time stays in the same second: a file time of 1000.2 s gives
    // 1000, and then 1000 * 1000 + 700 ms, which is 1000.7 s.
    const qint64 second = file.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(second * 1000 + 700),
                             QFileDevice::FileModificationTime));
}

} // namespace

// Every test works on real settings and a real Completer file in its own temporary folder. The
// usual pattern is to store a list, export it, clear the store, then import and compare. Functions
// ending in _data supply the rows for the test of the same name.
class TstCompleterSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void elementNames_data();
    void elementNames();
    void historicNamesRead_data();
    void historicNamesRead();
    void exportedFileIsValidAndReadsBack();
    void signedNumberNamesReadBack();
    void mergeKeepsEveryWord();
    void mergeWithoutFirstEntry();
    void decision_data();
    void decision();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void nothingWithoutSyncedDocuments();

private:
    // Replaced in init(); the old folder and its files are deleted with the old object.
    QScopedPointer<QTemporaryDir> m_dir;
};

// Qt Test runs this before each test function and before each data row, so no row sees the texts,
// the changed flag or the file of the one before.
void TstCompleterSync::init()
{
    CWjSettings().clear();
    completerTextsChanged()->clear();
    m_dir.reset(new QTemporaryDir);
}

// Each row must hold in both directions. A blank becomes an underscore, a plain number gets the
// prefix value_, and a character that cannot stand as it is becomes its hexadecimal code between
// _x and _.
void TstCompleterSync::elementNames_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("element");
    QTest::newRow("blanks") << "Geräte und Maschinen"
                            << "Geräte_und_Maschinen";
    QTest::newRow("array entry") << "12"
                                 << "value_12";
    QTest::newRow("Nº índice") << "Nº índice"
                               << "No_índice";
    QTest::newRow("Equipo, máquina") << "Equipo, máquina"
                                     << "Equipo_máquina";
    // The double underscore is no slip: the first one is the blank, the second opens _x0028_ for
    // the bracket.
    QTest::newRow("brackets, superscript") << "Maße (m²)"
                                           << "Maße__x0028_m_x00B2__x0029_";
    QTest::newRow("leading digit") << "1. Bauabschnitt"
                                   << "_x0031_._Bauabschnitt";
    QTest::newRow("colon") << "Zeit: von"
                           << "Zeit_x003A__von";
    // Written plainly this would be value_7, which reads back as the array entry 7. Escaping the v
    // keeps the two apart.
    QTest::newRow("looks like an entry") << "value 7"
                                         << "_x0076_alue_7";
    // With a plain underscore for the first blank the name would be a_x0041_b, and _x0041_ would
    // read back as the letter A. So that blank is escaped too, while the second one can stay an
    // underscore.
    QTest::newRow("looks like an escape") << "a x0041 b"
                                          << "a_x0020_x0041_b";
    // The digits are kept as text; going through a number would turn 007 into 7 and so into
    // another key.
    QTest::newRow("entry number with leading zero") << "007"
                                                    << "value_007";
    QTest::newRow("plus sign") << "+1"
                               << "_x002B_1";
    // A hyphen is allowed inside an XML name, a plus sign is not. That is why -1 can keep the
    // value_ form and +1 needs an escape.
    QTest::newRow("minus sign") << "-1"
                                << "value_-1";
}

// The historic names where they are valid XML; other characters written so
// that they come back; every name accepted by an XML reader.
void TstCompleterSync::elementNames()
{
    QFETCH(QString, part);
    QFETCH(QString, element);
    QCOMPARE(KVXCompleterExchange::elementName(part), element);
    QCOMPARE(KVXCompleterExchange::keyPart(element), part);
    QXmlStreamReader xml(QStringLiteral("<%1/>").arg(element));
    // atEnd() also becomes true after an error, so the loop ends for a bad name as well and the
    // check below reports it.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

// Reading direction only, so the columns are the other way round than in elementNames_data().
void TstCompleterSync::historicNamesRead_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("part");
    QTest::newRow("underscore is a blank") << "Geräte_und_Maschinen"
                                           << "Geräte und Maschinen";
    QTest::newRow("entry number") << "value_3"
                                  << "3";
    // The general rule would give "No índice" here and no comma in the next row. These two names
    // lose a character when written and have to be recognised as whole names.
    QTest::newRow("Nº índice") << "No_índice"
                               << "Nº índice";
    QTest::newRow("Equipo, máquina") << "Equipo_máquina"
                                     << "Equipo, máquina";
}

void TstCompleterSync::historicNamesRead()
{
    QFETCH(QString, element);
    QFETCH(QString, part);
    QCOMPARE(KVXCompleterExchange::keyPart(element), part);
}

void TstCompleterSync::exportedFileIsValidAndReadsBack()
{
    // The awkward characters appear in names and in texts, because the two are written
    // differently: names follow the element rules, while texts must keep markup characters, quotes
    // and the line break unchanged.
    storeList(42, QStringLiteral("Nº índice"), QStringLiteral("Equipo, máquina"),
              { QStringLiteral("Maße (m²)"), QStringLiteral("1. Bauabschnitt"),
                QStringLiteral("<Kran> & \"Walze\"\nzweite Zeile") });
    storeList(111, QStringLiteral("Maße (m²)"), QStringLiteral("1. Bauabschnitt"),
              { QStringLiteral("Nº índice"), QStringLiteral("Equipo, máquina") });
    const QMap<QString, QString> before = completerDump();
    QVERIFY(KVXCompleterExchange::exportTexts(m_dir->path()));
    const QString path = KVXCompleterExchange::fileName(m_dir->path());

    // A second parser, independent of Qt's reader, judges the file. xmllint has to be installed on
    // the machine; if it cannot be started, waitForFinished() returns false and the test fails.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
    QVERIFY(lint.waitForFinished());
    QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
             lint.readAllStandardError().constData());
    const QByteArray xml = fileBytes(path);
    // Fixes the indentation and the order: German, language 42, comes first although completer_111
    // sorts before completer_42 as text.
    QVERIFY(
        xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n    <German>\n"));
    QVERIFY(xml.contains("\n        <No_índice>\n"));

    // Without an empty store the comparison would succeed even if the import did nothing.
    CWjSettings().clear();
    KVXMessage::Recorder boxes;
    KVX_VERIFY_OK(KVXCompleterExchange::importTexts(m_dir->path()));
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(completerDump(), before);
    // An import also notes the time of the file it has read, so that the next decision finds both
    // sides in step.
    QCOMPARE(KVXCompleterExchange::lastSync(), KVXFileState::at(path).copyTime().kept());
}

// A table or field called like a signed number: "+1" was once written as
// "value_+1", which no XML reader accepts: every later import failed.
void TstCompleterSync::signedNumberNamesReadBack()
{
    // Covers both signs in one list: the table becomes _x002B_1, the field value_-2.
    storeList(42, QStringLiteral("+1"), QStringLiteral("-2"), { QStringLiteral("Kran") });
    const QMap<QString, QString> before = completerDump();
    QVERIFY(KVXCompleterExchange::exportTexts(m_dir->path()));
    const QString path = KVXCompleterExchange::fileName(m_dir->path());

    QProcess lint;
    lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
    QVERIFY(lint.waitForFinished());
    QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
             lint.readAllStandardError().constData());

    CWjSettings().clear();
    KVXMessage::Recorder boxes;
    KVX_VERIFY_OK(KVXCompleterExchange::importTexts(m_dir->path()));
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(completerDump(), before);
}

// The file holds Kran and Walze, the store Bagger and Kran. The result has all three words, with
// Kran only once.
void TstCompleterSync::mergeKeepsEveryWord()
{
    storeList(42, QStringLiteral("Bericht"), QStringLiteral("Geräte"),
              { QStringLiteral("Kran"), QStringLiteral("Walze") });
    QVERIFY(KVXCompleterExchange::exportTexts(m_dir->path()));
    CWjSettings().clear();
    storeList(42, QStringLiteral("Bericht"), QStringLiteral("Geräte"),
              { QStringLiteral("Bagger"), QStringLiteral("Kran") });
    // storeList() writes 4 as the tableID on both sides, so the local value is set to 9 to show
    // which side wins.
    CWjSettings().setValue(QStringLiteral("completer_42/Bericht/Geräte/tableID"), 9);

    KVX_VERIFY_OK(KVXCompleterExchange::importTexts(m_dir->path()));
    QCOMPARE(storedList(42, QStringLiteral("Bericht"), QStringLiteral("Geräte")),
             QStringList({ "Bagger", "Kran", "Walze" }));
    // Other keys: the file wins.
    QCOMPARE(CWjSettings().value(QStringLiteral("completer_42/Bericht/Geräte/tableID")).toInt(), 4);
}

// A blank first suggestion is not in the file; the rest of the list still
// merges and overwrites nothing.
void TstCompleterSync::mergeWithoutFirstEntry()
{
    // Both places are taken here. Going by the entry numbers in the file, Walze as value_2 would
    // replace Kran; it has to become a third entry instead.
    storeList(42, QStringLiteral("T"), QStringLiteral("F"),
              { QStringLiteral("Bagger"), QStringLiteral("Kran") });
    writeFile(KVXCompleterExchange::fileName(m_dir->path()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n<German><T><F>"
              "<columnID>3</columnID><values><value_1><centry></centry></value_1>"
              "<value_2><centry>Walze</centry></value_2><size>2</size></values></F></T>"
              "</German></Settings>\n");
    KVXMessage::Recorder boxes;
    KVX_VERIFY_OK(KVXCompleterExchange::importTexts(m_dir->path()));
    QCOMPARE(storedList(42, QStringLiteral("T"), QStringLiteral("F")),
             QStringList({ "Bagger", "Kran", "Walze" }));
    // A key the store did not have before is taken over from the file, even with an incomplete
    // list beside it.
    QCOMPARE(CWjSettings().value(QStringLiteral("completer_42/T/F/columnID")).toInt(), 3);
}

void TstCompleterSync::decision_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("lastStored");
    QTest::addColumn<int>("fileNewer"); // 0 no, 1 by seconds, 2 within its second only
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("flagAfter");
    using A = KVXCompleterExchange::Action;
    // Without a file there is nothing to import, so the texts are exported whether or not they
    // changed and whether or not an earlier exchange is on record.
    QTest::newRow("no file: export") << false << false << 0 << true << int(A::Export) << false;
    QTest::newRow("no file, unchanged: export")
        << false << true << 0 << false << int(A::Export) << false;
    // The flag stays set because local changes have not been written out yet. With the import's
    // time on record, the next run then meets the case "changed here: export".
    QTest::newRow("never exchanged: import only")
        << true << false << 0 << true << int(A::Import) << true;
    QTest::newRow("in step: nothing") << true << true << 0 << false << int(A::Nothing) << false;
    QTest::newRow("changed here: export") << true << true << 0 << true << int(A::Export) << false;
    QTest::newRow("newer file: import, export")
        << true << true << 1 << false << int(A::ImportThenExport) << false;
    QTest::newRow("both changed: import, export")
        << true << true << 1 << true << int(A::ImportThenExport) << false;
    // Newer as the documents' copies are: by whole seconds.
    QTest::newRow("newer within its second only: nothing")
        << true << true << 2 << false << int(A::Nothing) << false;
}

// Each row run on real files: what the store and the file hold afterwards
// shows which way the texts went.
void TstCompleterSync::decision()
{
    // Walze exists only in the file and Bagger only in the store, so each word shows whether its
    // side reached the other.
    QFETCH(bool, fileExists);
    QFETCH(bool, lastStored);
    QFETCH(int, fileNewer);
    QFETCH(bool, changed);
    QFETCH(int, action);
    QFETCH(bool, flagAfter);
    using A = KVXCompleterExchange::Action;
    const QString path = KVXCompleterExchange::fileName(m_dir->path());

    if (fileExists) {
        storeList(42, QStringLiteral("T"), QStringLiteral("F"), { QStringLiteral("Walze") });
        QVERIFY(KVXCompleterExchange::exportTexts(m_dir->path()));
        // Takes Walze out of the store again. Rows with lastStored false also depend on no
        // exchange time being left over from the export.
        CWjSettings().clear();
        // The time is noted before the file is touched; the other way round the file would never
        // look newer than the last exchange.
        if (lastStored)
            KVXCompleterExchange::setLastSync(QFileInfo(path).lastModified());
        if (fileNewer == 1)
            touchLater(path);
        else if (fileNewer == 2)
            touchWithinItsSecond(path);
    } else if (lastStored) {
        KVXCompleterExchange::setLastSync(QDateTime::currentDateTime());
    }
    storeList(42, QStringLiteral("T"), QStringLiteral("F"), { QStringLiteral("Bagger") });
    // Set after the list is stored, so that the row alone determines the flag when the decision is
    // made.
    changed ? completerTextsChanged()->mark() : completerTextsChanged()->clear();

    const auto last = KVXFileState::CopyTime::fromKept(KVXCompleterExchange::lastSync());
    // Checks the bare decision first, with the same inputs the synchronisation is about to meet;
    // the run below then has to act accordingly.
    QCOMPARE(int(KVXCompleterExchange::decide(QFileInfo::exists(path), last,
                                              KVXFileState::at(path).copyTime(), changed)),
             action);
    const QByteArray fileBefore = fileBytes(path);

    KVXMessage::Recorder boxes;
    KVX_VERIFY_OK(KVXCompleterExchange::sync(m_dir->path()));
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(completerTextsChanged()->isSet(), flagAfter);

    const QStringList stored = storedList(42, QStringLiteral("T"), QStringLiteral("F"));
    const QByteArray file = fileBytes(path);
    const bool imported = stored.contains(QStringLiteral("Walze"));
    // Any export changes the bytes: the old file held Walze alone, the new one has Bagger, with or
    // without Walze.
    const bool exported = file != fileBefore;
    QCOMPARE(imported, action == int(A::Import) || action == int(A::ImportThenExport));
    QCOMPARE(exported, action == int(A::Export) || action == int(A::ImportThenExport));
    if (exported) {
        QVERIFY(file.contains("<centry>Bagger</centry>"));
        // The file's new time must be noted after writing, or the program's own export would look
        // like a newer file at the next run.
        QCOMPARE(KVXCompleterExchange::lastSync(), KVXFileState::at(path).copyTime().kept());
    }
    // Holds for every action: an import adds to the local texts and does not replace them.
    QVERIFY(stored.contains(QStringLiteral("Bagger")));
}

void TstCompleterSync::badFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n";
    QTest::newRow("not well-formed")
        << QByteArray(head + "    <German>\n        <T>\n    </German>\n</Settings>\n")
        << "Opening and ending tag mismatch. in Zeile 5";
    QTest::newRow("name of a blank")
        << QByteArray(head + "    <German>\n        <Maße (m²)>x</Maße (m²)>\n") << "in Zeile 4";
    QTest::newRow("DOCTYPE") << QByteArray(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE Settings [<!ENTITY a \"aaaa\">]>\n"
        "<Settings><German><T><F><values><value_1><centry>&a;</centry>"
        "</value_1></values></F></T></German></Settings>\n")
                             << "DOCTYPE ist nicht erlaubt in Zeile 2";
    QByteArray many = head + "<German>\n<T>\n<F>\n<values>\n";
    for (int i = 1; i <= 10001; ++i)
        many += "<value_" + QByteArray::number(i) + "><centry>w" + QByteArray::number(i)
            + "</centry></value_" + QByteArray::number(i) + ">\n";
    many += "</values></F></T></German></Settings>\n";
    QTest::newRow("10,001 entries") << many << "in Zeile 10007";
    QTest::newRow("text of 1,001 characters")
        << QByteArray(head + "<German>\n<T>\n<F>\n<values><value_1><centry>" + QByteArray(1001, 'x')
                      + "</centry></value_1></values></F></T>"
                        "</German></Settings>\n")
        << "in Zeile 6";
    QByteArray large = head
        + "<German>\n<T>\n<F>\n<values><value_1><centry>Kran</centry>"
          "</value_1></values></F></T></German>\n";
    large += QByteArray(8 * 1024 * 1024, ' ');
    large += "\n</Settings>\n";
    QTest::newRow("over 8 MiB") << large << "größer als 8 MiB in Zeile 7";
    // The element name is valid XML and becomes dangerous only once decoded, as two dots within a
    // settings key. The message quotes the name as it stands in the file.
    QTest::newRow("a part naming another group through ..")
        << QByteArray(head
                      + "<German>\n<_x002E__x002E_>\n<printTexts_42><values><value_1>"
                        "<centry>x</centry></value_1></values></printTexts_42>"
                        "</_x002E__x002E_></German></Settings>\n")
        << "Elementname _x002E__x002E_ ist kein gültiger Schlüssel in Zeile 4";
    // Decoded, the name is T/U/V, which would make three key levels out of one element.
    QTest::newRow("a separator written as an escape")
        << QByteArray(head
                      + "<German>\n<T_x002F_U_x002F_V><values><value_1><centry>x</centry>"
                        "</value_1></values></T_x002F_U_x002F_V></German></Settings>\n")
        << "ist kein gültiger Schlüssel in Zeile 4";
    QByteArray deep = head + "<German>\n";
    for (int i = 0; i < 5000; ++i)
        deep += "<T>";
    deep += "x";
    for (int i = 0; i < 5000; ++i)
        deep += "</T>";
    deep += "\n</German></Settings>\n";
    QTest::newRow("5,000 levels deep") << deep << "Mehr als 16 Ebenen verschachtelt in Zeile 4";
}

void TstCompleterSync::badFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    storeList(42, QStringLiteral("T"), QStringLiteral("F"), { QStringLiteral("Bagger") });
    const QString path = KVXCompleterExchange::fileName(m_dir->path());
    writeFile(path, content);
    const QByteArray before = settingsBytes();

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // No exchange time is on record and the file exists, so the decision is to import and the file
    // does get read.
    const KVXError error = KVXCompleterExchange::sync(m_dir->path());
    QVERIFY(error.isError());
    // The box is the caller's, shown once per run.
    QCOMPARE(boxes.requests().size(), 0);
    // The message has three parts: what failed with the full path, the reason with its line, and
    // the consequence for the user.
    QVERIFY2(error.userText().startsWith(QStringLiteral("Fehler beim Lesen der Austausch-Datei für "
                                                        "Autovervollständigen-Texte\n")
                                         + path + QStringLiteral(":\n")),
             qPrintable(error.userText()));
    QVERIFY2(error.userText().contains(reason), qPrintable(error.userText()));
    QVERIFY(error.userText().endsWith(
        QStringLiteral("\n\nDie Autovervollständigen-Texte konnten nicht synchronisiert werden.")));
    // Compares the whole settings file, so neither part of a list nor a new exchange time may have
    // been written.
    QCOMPARE(settingsBytes(), before);
}

// Without synchronised documents nothing is exchanged, whatever the caller.
void TstCompleterSync::nothingWithoutSyncedDocuments()
{
    KvxTest::DropboxUser user;
    KVXDropboxSync sync(user);
    QVERIFY(sync.filePaths().isEmpty());
    // A pending change would be a reason to export; it must not lead to one here.
    completerTextsChanged()->mark();
    const QByteArray before = settingsBytes();
    KVXMessage::Recorder boxes;
    // Having nothing to exchange counts as success, not as a failure.
    QVERIFY(sync.syncCompleterTexts());
    QCOMPARE(settingsBytes(), before);
    QVERIFY(boxes.requests().isEmpty());
    completerTextsChanged()->clear();
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
KVX_TEST_MAIN(TstCompleterSync, KvxTest::DocumentApp)
#include "tst_completersync.moc"

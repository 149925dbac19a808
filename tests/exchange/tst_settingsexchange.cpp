// Reading the settings exchange file back: the round trip, damaged and
// crafted files, and the printout settings that must stay after an import.
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "core/printtextstore.h"
#include "core/wjconstants.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "exchange/kvxsettingsfilereader.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Every key as text, so that a value stored as a number and the same
// number stored as text compare equal, as they read back from the file.
QMap<QString, QString> dump()
{
    // Gives the store as a sorted map of full key to text, so two states compare regardless of the
    // order in which they were written. Lists are joined with "|" and dates become ISO text: the
    // firms 3 and 7 read as "3|7", the from date as "2015-03-01".
    CWjSettings settings;
    QMap<QString, QString> values;
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        // A list of one element gives the same text as a plain string, so "12" stands for both.
        // That matters because the INI format of QSettings hands a list of one back as a string.
        values.insert(key,
                      value.type() == QVariant::StringList
                          ? value.toStringList().join(QLatin1Char('|'))
                          : value.type() == QVariant::Date ? value.toDate().toString(Qt::ISODate)
                                                           : value.toString());
    }
    return values;
}

// Gives the raw bytes of the settings file, which show more than dump() does: a value rewritten
// with another type, or a key added and left empty, changes them as well.
QByteArray settingsBytes()
{
    CWjSettings settings;
    // Changes may still be held in memory; without the sync the bytes read below could be older
    // than what the test has just set.
    settings.sync();
    QFile file(settings.fileName());
    // A settings file that cannot be opened counts as empty. On a fresh store "before" and "after"
    // are then both empty and still compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from this helper: a failed open marks the test as failed, but the calling
// test runs on. The bytes are on disk when the function returns, because the QFile closes with its
// scope, so callers can hand the path straight to a reader.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A store that fills every section of the file, with print texts of two
// languages and suggestions that span lines.
void fillStore()
{
    // Golden is the file for exactly these values, so a changed or added value here needs the
    // matching line there. Most of the numbers differ from each other so that swapped lines show
    // up in the comparison.
    CWjSettings s;
    s.setValue(QStringLiteral("exportoptions_companylist"), QStringLiteral("1;0;1;;"));
    s.setValue(QStringLiteral("MangelPrintDialog/Current Report"), QStringLiteral("3"));
    s.setValue(QStringLiteral("MangelPrintDialog/Selected Firma"), QStringLiteral("2"));
    s.setValue(QStringLiteral("MangelPrintDialog/Anonymous"), true);
    s.setValue(QStringLiteral("MangelPrintDialog/Sort By Date"), false);
    s.setValue(QStringLiteral("MangelPrintDialog/Sort Ascending"), true);
    s.setValue(QStringLiteral("MangelPrintDialog/dateFilter"), QStringLiteral("1"));
    s.setValue(QStringLiteral("MangelPrintDialog/fromDate"), QDate(2015, 3, 1));
    s.setValue(QStringLiteral("MangelPrintDialog/toDate"), QDate(2015, 12, 31));
    // Lists take a different form in each section: these ids become "3;7;" in the file, while the
    // column widths further down are written with a blank after each number.
    s.setValue(QStringLiteral("MangelPrintDialog/Firms"), QStringList { "3", "7" });
    s.setValue(WjKey::NumberOfBackups, 6);
    s.setValue(WjKey::FileSize, 250);
    s.setValue(WjKey::ImageSize, 1600);
    s.setValue(WjKey::SketchWidth, 1024);
    s.setValue(WjKey::SketchHeight, 768);
    s.setValue(QStringLiteral("tips/showTipsOnStart"), true);
    s.setValue(QStringLiteral("tips/lastShownTip"), 4);
    s.setValue(WjKey::PhotoAlbumLayoutIndex, 2);
    s.setValue(WjKey::PhotoAlbumLayout, QStringLiteral("Galerie"));
    s.setValue(WjKey::PhotoAlbumHost, QStringLiteral("ftp.example.org"));
    s.setValue(WjKey::PhotoAlbumUserId, QStringLiteral("bauleiter"));
    s.setValue(WjKey::PhotoAlbumFilename, QStringLiteral("album/fotos.html"));
    // The chosen language differs from both print text languages and from one of the suggestion
    // languages, so that those sections cannot pass by following the current language alone.
    s.setValue(QStringLiteral("language"), 31);
    s.setValue(WjKey::PrintoutHeaderFont, QStringLiteral("Arial,11,-1,5,75,0,0,0,0,0"));
    s.setValue(WjKey::PrintoutTitleFont, QStringLiteral("Arial,18,-1,5,75,0,0,0,0,0"));
    s.setValue(WjKey::PrintoutContentsFont, QStringLiteral("Arial,10,-1,5,50,0,0,0,0,0"));
    s.setValue(WjKey::PrintoutFooterFont, QStringLiteral("Arial,8,-1,5,50,0,0,0,0,0"));
    s.setValue(WjKey::PrintoutLeftMargin, 25);
    s.setValue(WjKey::PrintoutRightMargin, 12);
    s.setValue(WjKey::PrintoutTopMargin, 14);
    s.setValue(WjKey::PrintoutBottomMargin, 18);
    // Golden has the print texts of 42 before those of 111, and the suggestions of 42 before those
    // of 31. Sorting the group names as text would give 111 before 42, and sorting by number 31
    // before 42.
    for (int language : { 42, 111 }) {
        s.beginGroup(QStringLiteral("printTexts_%1").arg(language));
        s.setValue(QStringLiteral("version"), 3);
        // No size is passed, so endArray() stores one itself from the highest index used: two
        // passes of the loop give "values/size" = 2.
        s.beginWriteArray(QStringLiteral("values"));
        for (int i = 0; i < 2; ++i) {
            // QSettings counts array indexes from 0 in the call but from 1 in the key, so index 0
            // is stored below "values/1".
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("centry"), QStringLiteral("Text %1\nzweite Zeile").arg(i));
            // Both numbers go into the text, such as "Texto 0 (111)", so an entry that ends up
            // under the wrong index or the wrong language is recognised by its content.
            s.setValue(QStringLiteral("transEntry"),
                       QStringLiteral("Texto %1 (%2)").arg(i).arg(language));
        }
        s.endArray();
        s.endGroup();
    }
    for (int language : { 42, 31 }) {
        // The slashes make nested groups, so the table id lands under
        // "completer_42/Bericht/Wetter/tableID". Golden repeats that full path on the key line of
        // every suggestion record.
        s.beginGroup(QStringLiteral("completer_%1/Bericht/Wetter").arg(language));
        s.setValue(QStringLiteral("tableID"), 4);
        s.setValue(QStringLiteral("regIdx"), 2);
        s.setValue(QStringLiteral("columnID"), 7);
        // As the store hands it back after a restart.
        s.setValue(QStringLiteral("enabled"), QStringLiteral("true"));
        s.beginWriteArray(QStringLiteral("values"));
        // One plain text, one with a line break and one with characters outside ASCII. The second
        // is why a text in the file needs an end token after it, the third checks that the file is
        // written as UTF-8.
        const QStringList texts { "sonnig", "Regen\nam Nachmittag", "Maße (m²)" };
        for (int i = 0; i < texts.size(); ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("centry"), texts.at(i));
        }
        s.endArray();
        s.endGroup();
    }
    s.beginGroup(WjKey::CompanyOutputFormats);
    s.setValue(WjKey::Format1Field1, QStringLiteral("lastname"));
    s.setValue(WjKey::Format1Field2, QStringLiteral("company"));
    s.setValue(WjKey::Format1Field3, QStringLiteral("city"));
    // The two bracket flags are false then true here and true then false in the second format, so
    // exchanging the flags or the formats changes the file.
    s.setValue(WjKey::Format1Field2InBrackets, false);
    s.setValue(WjKey::Format1Field3InBrackets, true);
    s.setValue(WjKey::Format2Field1, QStringLiteral("empty"));
    s.setValue(WjKey::Format2Field2, QStringLiteral("firstname"));
    s.setValue(WjKey::Format2Field3, QStringLiteral("lastname"));
    s.setValue(WjKey::Format2Field4, QStringLiteral("type"));
    s.setValue(WjKey::Format2Field3InBrackets, true);
    s.setValue(WjKey::Format2Field4InBrackets, false);
    s.endGroup();
    s.setValue(WjKey::Company1ColumnWidths, QStringList { "120", "80", "200" });
    s.setValue(WjKey::Company2ColumnWidths, QStringList { "60", "90" });
    // Writes the values out, so that tests which read the settings file directly or open another
    // settings object find the whole store.
    s.sync();
}

// The file a store of fillStore gives, reviewed line by line.
const char Golden[]
    = "$KVX$TOK_ExportCompanylistSettings\n"
      "1;0;1;;\n"
      "$KVX$TOK_PrintoutTableSettings\n"
      "3\n2\ntrue\nfalse\ntrue\n1\n2015-03-01\n2015-12-31\n"
      "$KVX$TOK_SelectedCompanies\n"
      "3;7;\n"
      "$KVX$NumberOfBackups\n6\n"
      "$KVX$FileSize4Warning\n250\n"
      "$KVX$ImageSize\n1600\n"
      "$KVX$SketchSize\n1024\n768\n"
      "$KVX$TipSetting\ntrue\n4\n"
      "$KVX$TOK_PhotoalbumUploadSettings\n2\nGalerie\nftp.example.org\nbauleiter\n"
      "album/fotos.html\n"
      "$KVX$Language\n31\n"
      "$KVX$PrintSettings\n"
      "Arial,11,-1,5,75,0,0,0,0,0\nArial,18,-1,5,75,0,0,0,0,0\n"
      "Arial,10,-1,5,50,0,0,0,0,0\nArial,8,-1,5,50,0,0,0,0,0\n25\n12\n14\n18\n"
      "$KVX$UserTexts\n"
      "printTexts_42\n3\nvalues\n2\n"
      "Text 0\nzweite Zeile\n$KVX$StringEnd\nTexto 0 (42)\n$KVX$StringEnd\n"
      "Text 1\nzweite Zeile\n$KVX$StringEnd\nTexto 1 (42)\n$KVX$StringEnd\n"
      "$KVX$GroupEnd\n"
      "printTexts_111\n3\nvalues\n2\n"
      "Text 0\nzweite Zeile\n$KVX$StringEnd\nTexto 0 (111)\n$KVX$StringEnd\n"
      "Text 1\nzweite Zeile\n$KVX$StringEnd\nTexto 1 (111)\n$KVX$StringEnd\n"
      "$KVX$GroupEnd\n"
      "$KVX$UserTextsEnd\n"
      "$KVX$CompleterTexts\n"
      "completer_42/Bericht/Wetter/columnID\nint\n7\n"
      "completer_42/Bericht/Wetter/enabled\nQString\ntrue\n$KVX$StringEnd\n"
      "completer_42/Bericht/Wetter/regIdx\nint\n2\n"
      "completer_42/Bericht/Wetter/tableID\nint\n4\n"
      "completer_42/Bericht/Wetter/values/1/centry\nQString\nsonnig\n$KVX$StringEnd\n"
      "completer_42/Bericht/Wetter/values/2/centry\nQString\nRegen\nam Nachmittag\n"
      "$KVX$StringEnd\n"
      "completer_42/Bericht/Wetter/values/3/centry\nQString\nMaße (m²)\n$KVX$StringEnd\n"
      "completer_42/Bericht/Wetter/values/size\nint\n3\n"
      "completer_31/Bericht/Wetter/columnID\nint\n7\n"
      "completer_31/Bericht/Wetter/enabled\nQString\ntrue\n$KVX$StringEnd\n"
      "completer_31/Bericht/Wetter/regIdx\nint\n2\n"
      "completer_31/Bericht/Wetter/tableID\nint\n4\n"
      "completer_31/Bericht/Wetter/values/1/centry\nQString\nsonnig\n$KVX$StringEnd\n"
      "completer_31/Bericht/Wetter/values/2/centry\nQString\nRegen\nam Nachmittag\n"
      "$KVX$StringEnd\n"
      "completer_31/Bericht/Wetter/values/3/centry\nQString\nMaße (m²)\n$KVX$StringEnd\n"
      "completer_31/Bericht/Wetter/values/size\nint\n3\n"
      "$KVX$CompleterTextsEnd\n"
      "$KVX$TOK_CompanyFormatSettings\n"
      "lastname\ncompany\ncity\nfalse\ntrue\nempty\nfirstname\nlastname\ntype\ntrue\nfalse\n"
      "$KVX$TOK_Company1Columnwidths\n120 80 200 \n"
      "$KVX$TOK_Company2Columnwidths\n60 90 \n";

} // namespace

// Most tests follow one pattern: prepare the store, write or craft an exchange file below m_dir,
// read it, then compare the store and the recorded message boxes. A slot ending in _data supplies
// the rows for the slot of the same name, so the two must agree on column names and types.
class TstSettingsExchange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with an empty store. The CWjConfig instance is not reset by it; the test that needs a
    // new one deletes the old one itself.
    void init() { CWjSettings().clear(); }
    void writerGivesTheGoldenFile();
    void restoreGivesEveryValueBack();
    void loadMergesSuggestionsAndKeepsOthers();
    void cutFileChangesNothing_data();
    void cutFileChangesNothing();
    void craftedKeysAreSkipped();
    void importedPrintoutSettingsStay();
    void valuesInRangeAreTaken_data();
    void valuesInRangeAreTaken();
    void lastSectionOfANameDecides_data();
    void lastSectionOfANameDecides();
    void ownFileChangesNothing_data();
    void ownFileChangesNothing();
    void ownFileOutlivesTheProgramEnd_data();
    void ownFileOutlivesTheProgramEnd();
    void noSettingsFileIsNoLoad_data();
    void noSettingsFileIsNoLoad();
    void listHoldsAtMostItsEntries();
    void keysBeyondTheirGroupAreRefused();
    void fifoIsRefusedAtOnce();
    void unknownSectionIsNamed_data();
    void unknownSectionIsNamed();
    void unknownTypesCostOneMessage();
    void printTextsRoundTrip();
    void printTextsOfAnotherFormAreNamed_data();
    void printTextsOfAnotherFormAreNamed();

private:
    // One directory for all tests, removed when the test object goes. Rows of a data test reuse
    // the same file name and overwrite the file of the row before.
    QTemporaryDir m_dir;
};

// Fixes the written format to the byte, so a change of the writer that its own reader would
// happily accept still fails here.
void TstSettingsExchange::writerGivesTheGoldenFile()
{
    fillStore();
    const QString path = m_dir.filePath(QStringLiteral("golden.sxf"));
    const KVXError written = KVXExchangeSettingsDialog::writeSettingsFile(path);
    QVERIFY2(written.isOk(), qPrintable(written.fullText()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Compared line by line first, because a failure then names the index of the first differing
    // line. The comparison of the raw bytes after it also catches what decoding could hide, such
    // as an invalid byte that fromUtf8() turned into a replacement character.
    QCOMPARE(QString::fromUtf8(bytes).split(QLatin1Char('\n')),
             QString::fromUtf8(Golden).split(QLatin1Char('\n')));
    QCOMPARE(bytes, QByteArray(Golden));
}

void TstSettingsExchange::restoreGivesEveryValueBack()
{
    fillStore();
    // Taken before the store is emptied; it is the only record of what the restore has to bring
    // back.
    const QMap<QString, QString> before = dump();
    const QString path = m_dir.filePath(QStringLiteral("all.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(path));
    // With nothing left in the store, a value found afterwards must have come from the file, apart
    // from the foreign suggestion set next.
    CWjSettings().clear();
    // Suggestions of a language the file does not hold go in a restore.
    CWjSettings().setValue(QStringLiteral("completer_43/Bericht/Wetter/values/1/centry"),
                           QStringLiteral("weg"));

    // Collects the message boxes instead of leaving them to a user, with Ok as the answer. It has
    // to exist before the dialog reads, since the requests are counted afterwards.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    // The second argument selects the mode: true restores, false loads.
    QVERIFY(dialog.readSettingsFrom(path, true));
    // A file chooses neither the album's upload script nor its server: the
    // one warning names both, and they stay as they were.
    QCOMPARE(boxes.requests().size(), 1);
    // The line break ties the name to the end of its line; a longer key that merely begins with
    // the same letters would not satisfy the check. The host is looked for without one, as it may
    // end the text.
    QVERIFY(boxes.lastText().contains(WjKey::PhotoAlbumLayout + QLatin1Char('\n')));
    QVERIFY(boxes.lastText().contains(WjKey::PhotoAlbumHost));
    // A value equal to the default the file writes for a missing key is not
    // stored: the store then reads the same, and nothing appears that no
    // one chose.
    QMap<QString, QString> expected = before;
    // The store was cleared before reading and the file sets neither value, so "as they were"
    // means absent here.
    expected.remove(WjKey::PhotoAlbumLayout);
    expected.remove(WjKey::PhotoAlbumHost);
    // An empty store yields the default: currentLine() asked on it returns the line the file
    // carries when the key is not set. A key of fillStore whose value equals that line is
    // therefore expected to be gone after the restore.
    QSettings empty(m_dir.filePath(QStringLiteral("empty.ini")), QSettings::IniFormat);
    // Suggestion keys are left out of this rule and stay expected, each with its value, because
    // their records are written only for keys that exist.
    for (const QString &key : before.keys()) {
        if (!key.startsWith(QLatin1String("completer_"))
            && before.value(key) == KVXExchangeSettingsDialog::currentLine(empty, key))
            expected.remove(key);
    }
    // Comparing whole maps also proves the absence of things: the suggestion of language 43 set
    // above would appear as an extra key if the restore had kept it.
    QCOMPARE(dump(), expected);
}

// Loading merges: a list size never shrinks, integer records other than sizes
// are not taken, and suggestions the file lacks stay.
void TstSettingsExchange::loadMergesSuggestionsAndKeepsOthers()
{
    const QString path = m_dir.filePath(QStringLiteral("load.sxf"));
    // The blanks around "31" and "true" are intended: both values must be read without them. The
    // size 1 and the regIdx 9 contradict the stored 2 and 3, which decides the checks below.
    writeFile(path,
              "$KVX$Language\n 31\n"
              "$KVX$CompleterTexts\n"
              "completer_42/T/F/values/size\nint\n1\n"
              "completer_42/T/F/values/1/centry\nQString\nneu\n$KVX$StringEnd\n"
              "completer_42/T/F/regIdx\nint\n9\n"
              "completer_42/T/F/enabled\nbool\n true \n"
              "$KVX$CompleterTextsEnd\n");
    CWjSettings s;
    // A list of two whose second entry the file does not know. If the size fell to the file's 1,
    // "alt" would still be stored but lie beyond the end of the list.
    s.setValue(QStringLiteral("completer_42/T/F/values/size"), 2);
    s.setValue(QStringLiteral("completer_42/T/F/values/2/centry"), QStringLiteral("alt"));
    s.setValue(QStringLiteral("completer_42/T/F/regIdx"), 3);
    s.setValue(QStringLiteral("completer_31/T/F/values/1/centry"), QStringLiteral("bleibt"));
    s.sync();

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(path, false));
    CWjSettings after;
    QCOMPARE(after.value(QStringLiteral("language")).toInt(), 31);
    // The larger of the two sizes stays: 1 in the file, 2 in the store, result 2.
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/values/size")).toInt(), 2);
    // The first entry had no text in the store, so it is filled from the file while the second one
    // keeps its own.
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/values/1/centry")).toString(),
             QStringLiteral("neu"));
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/values/2/centry")).toString(),
             QStringLiteral("alt"));
    // The file says 9; an integer record that is no list size leaves the stored 3 alone in a load.
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/regIdx")).toInt(), 3);
    // The record has the type bool while the golden file writes this key as QString; either way
    // the store reads back as the text "true".
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/enabled")).toString(),
             QStringLiteral("true"));
    QCOMPARE(after.value(QStringLiteral("completer_31/T/F/values/1/centry")).toString(),
             QStringLiteral("bleibt"));
}

void TstSettingsExchange::cutFileChangesNothing_data()
{
    // Both modes run over the same cuts. A restore also removes suggestions, so it has more to
    // leave undone when the file turns out to be incomplete.
    QTest::addColumn<bool>("restore");
    QTest::newRow("load") << false;
    QTest::newRow("restore") << true;
}

// The golden file cut after each of its lines. Where a section still needs
// a line, the message names that line and the store keeps every byte.
void TstSettingsExchange::cutFileChangesNothing()
{
    QFETCH(bool, restore);
    const QStringList lines = QString::fromUtf8(Golden).split(QLatin1Char('\n'));
    // The last element is the empty rest after the final line break.
    const int lineCount = lines.size() - 1;
    // Counts the refusals, because the loop alone would also pass if every cut file were accepted.
    int refused = 0;
    // The variable is the number of lines left, from 0 up to one less than the whole file; the
    // complete file is covered by other tests.
    for (int kept = 0; kept < lineCount; ++kept) {
        // Set up anew in each pass, since a cut that ends with a section is accepted and changes
        // the store for the next one.
        CWjSettings().clear();
        CWjSettings other;
        // Values a partial import would disturb: a restore drops this suggestion list, and the
        // language 42 differs from the file's 31. Even one section applied too early changes the
        // bytes compared below.
        other.setValue(QStringLiteral("completer_42/Alt/F/values/1/centry"), QStringLiteral("a"));
        other.setValue(QStringLiteral("completer_42/Alt/F/values/size"), 1);
        other.setValue(QStringLiteral("language"), 42);
        other.sync();
        const QByteArray before = settingsBytes();

        const QString path = m_dir.filePath(QStringLiteral("cut.sxf"));
        // join() puts no line break after the last line, so it is added; otherwise the last line
        // kept would be unfinished as well. With nothing kept the file stays empty rather than
        // holding one blank line.
        writeFile(path,
                  (QStringList(lines.mid(0, kept)).join(QLatin1Char('\n'))
                   + (kept ? QStringLiteral("\n") : QString()))
                      .toUtf8());
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXExchangeSettingsDialog dialog;
        if (dialog.readSettingsFrom(path, restore))
            continue; // ends where a section ends: a whole file of its own
        // An empty file lacks no particular line, so it gets the general refusal and no line
        // number, and it does not count among the refused cuts.
        if (kept == 0) {
            // Nothing left of it: no settings file at all.
            QCOMPARE(boxes.lastText(),
                     QStringLiteral("Die Datei %1 ist keine Einstellungsdatei.")
                         .arg(QDir::toNativeSeparators(path)));
            QVERIFY(settingsBytes() == before);
            continue;
        }
        // Golden has 16 sections. The 15 section ends before the last one and the empty file make
        // 16 cuts that are not counted here, which the bound of 20 after the loop allows. Adding
        // several sections to Golden means raising that bound.
        ++refused;
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.lastText(),
                 QStringLiteral("unerwartetes Dateiende in Zeile %1!").arg(kept + 1));
        QVERIFY2(settingsBytes() == before, qPrintable(QStringLiteral("cut after %1").arg(kept)));
    }
    // Only the ends of the sections make whole files.
    QVERIFY2(refused > lineCount - 20, qPrintable(QString::number(refused)));
}

// A file from anyone reaches suggestion and print texts only.
void TstSettingsExchange::craftedKeysAreSkipped()
{
    // Five keys that must not be stored stand beside one proper suggestion. Reading succeeds all
    // the same: a refused key costs only its own record, or its own group in the print texts, not
    // the rest of the file.
    const QString path = m_dir.filePath(QStringLiteral("crafted.sxf"));
    writeFile(path,
              "$KVX$UserTexts\n"
              "printTexts_7\n1\nvalues\n1\nfremd\n$KVX$StringEnd\nfremd\n$KVX$StringEnd\n"
              "$KVX$GroupEnd\n"
              "$KVX$UserTextsEnd\n"
              "$KVX$CompleterTexts\n"
              "syncFileList/size\nint\n1\n"
              "syncFileList/1/file\nQString\n/home/opfer/.ssh/id_rsa\n$KVX$StringEnd\n"
              "PhotoAlbumUploadDialog/LIP\nQString\ngeheim\n$KVX$StringEnd\n"
              "completer_42x/T/values/1/centry\nQString\nx\n$KVX$StringEnd\n"
              "completer_42/T/F/values/1/centry\nQString\nBagger\n$KVX$StringEnd\n"
              "$KVX$CompleterTextsEnd\n");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(path, false));
    CWjSettings after;
    QVERIFY(!after.contains(QStringLiteral("syncFileList/size")));
    QVERIFY(!after.contains(QStringLiteral("syncFileList/1/file")));
    QVERIFY(!after.contains(WjKey::PhotoAlbumPassword));
    // No group at all may appear, not even an empty one with a version or a size, since the file's
    // print text group is left out as a whole.
    QVERIFY(after.childGroups().filter(QStringLiteral("printTexts")).isEmpty());
    // The part after "completer_" has to be a number to its end; "42x" does not pass for 42.
    QVERIFY(!after.childGroups().contains(QStringLiteral("completer_42x")));
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/values/1/centry")).toString(),
             QStringLiteral("Bagger"));
    // All refused keys share a single warning, and each of them must be named in it.
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    for (const char *name : { "printTexts_7", "syncFileList/size", "syncFileList/1/file",
                              "PhotoAlbumUploadDialog/LIP", "completer_42x/T/values/1/centry" })
        QVERIFY2(boxes.lastText().contains(QLatin1String(name)), name);
}

// The configuration stores its printout fonts when a printout ends and at
// exit; an import must not be undone by either.
void TstSettingsExchange::importedPrintoutSettingsStay()
{
    // Fetched before the import, so the object already holds its own fonts and margins. Only then
    // does the test show that reading the file reaches the living configuration and not just the
    // store behind it.
    CWjConfig *config = CWjConfig::instance();
    const QString path = m_dir.filePath(QStringLiteral("print.sxf"));
    // The lines follow a fixed order: header, title, contents and footer font, then the left,
    // right, top and bottom margin. That gives the contents font size 11, the left margin 30 and
    // the bottom margin 19 for the checks below.
    writeFile(path,
              "$KVX$PrintSettings\n"
              "Arial,12,-1,5,75,0,0,0,0,0\nArial,20,-1,5,75,0,0,0,0,0\n"
              "Arial,11,-1,5,50,0,0,0,0,0\nArial,6,-1,5,50,0,0,0,0,0\n30\n16\n11\n19\n");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(path, false));
    // Checked in the object first: if it still held its old values, the writes that follow would
    // put them back over the imported ones.
    QCOMPARE(config->contentsFont().pointSize(), 11);
    QCOMPARE(config->leftMargin(), 30);

    config->writeSettings(); // what the end of a printout does
    // Later tests call instance() again after a delete like this one, so the singleton has to
    // create itself anew when it is asked for the next time.
    delete config; // and the end of the program
    CWjSettings after;
    // The store holds the font as text; fromString() also fails on a line that is no font
    // description, so the comparison of sizes rests on a valid font.
    QFont stored;
    QVERIFY(stored.fromString(after.value(WjKey::PrintoutContentsFont).toString()));
    QCOMPARE(stored.pointSize(), 11);
    QCOMPARE(after.value(WjKey::PrintoutLeftMargin).toInt(), 30);
    QCOMPARE(after.value(WjKey::PrintoutBottomMargin).toInt(), 19);
}

// Each row gives the file, the key to look at and the value expected there, written in the text
// form of dump().
void TstSettingsExchange::valuesInRangeAreTaken_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    // 25 and 0 are both taken without a warning, so the bounds themselves belong to the allowed
    // range. The same holds for the photo sizes 300 and 5000 below.
    QTest::newRow("most backups") << QByteArray("$KVX$NumberOfBackups\n25\n")
                                  << WjKey::NumberOfBackups << "25";
    QTest::newRow("no backups") << QByteArray("$KVX$NumberOfBackups\n0\n") << WjKey::NumberOfBackups
                                << "0";
    QTest::newRow("smallest photo")
        << QByteArray("$KVX$ImageSize\n300\n") << WjKey::ImageSize << "300";
    QTest::newRow("largest photo")
        << QByteArray("$KVX$ImageSize\n5000\n") << WjKey::ImageSize << "5000";
    // The font line is stored as it stands, with the blank before the 10. Only the header font is
    // compared; the margin of 70 is covered by the rule that no message box may appear.
    QTest::newRow("default fonts, widest margin")
        << QByteArray("$KVX$PrintSettings\nArial, 10,-1,5,75,0,0,0,0,0\n"
                      "Arial,17,-1,5,75,0,0,0,0,0\nArial,9,-1,5,50,0,0,0,0,0\n"
                      "Arial, 7,-1,5,50,0,0,0,0,0\n70\n15\n10\n15\n")
        << WjKey::PrintoutHeaderFont << "Arial, 10,-1,5,75,0,0,0,0,0";
    QTest::newRow("Finnish") << QByteArray("$KVX$Language\n36\n") << "language"
                             << "36";
    // The trailing blank must not add a fourth, empty width: "120 0 10000 " gives three entries. A
    // width of 0 is as valid as one of 10000.
    QTest::newRow("column widths") << QByteArray("$KVX$TOK_Company1Columnwidths\n120 0 10000 \n")
                                   << WjKey::Company1ColumnWidths << "120|0|10000";
    // The program ends every id with ";"; a file written by hand may not.
    QTest::newRow("company ids, each with its \";\"")
        << QByteArray("$KVX$TOK_SelectedCompanies\n3;7;\n") << "MangelPrintDialog/Firms"
        << "3|7";
    QTest::newRow("company ids, the last without \";\"")
        << QByteArray("$KVX$TOK_SelectedCompanies\n3;7\n") << "MangelPrintDialog/Firms"
        << "3|7";
    // A single id without its semicolon has no separator at all and must still count as a list of
    // one entry.
    QTest::newRow("one company id without \";\"")
        << QByteArray("$KVX$TOK_SelectedCompanies\n12\n") << "MangelPrintDialog/Firms"
        << "12";
    // The empty second and third line are the layout and the server. Left empty they cause no
    // warning, while filled ones that differ from the store are named, as the restore test shows.
    QTest::newRow("built-in album layout")
        << QByteArray("$KVX$TOK_PhotoalbumUploadSettings\n2\n\n\nbau\nfotos.html\n")
        << WjKey::PhotoAlbumLayoutIndex << "2";
}

// The bounds are those of the dialogs: what a dialog could store is taken
// without a word, even where this PC holds something else.
void TstSettingsExchange::valuesInRangeAreTaken()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    // Where a row's key is set here, the value differs from the one in the row's file, so a value
    // that was simply left alone cannot pass for one that was taken. The keys not set here start
    // out absent.
    CWjSettings before;
    before.setValue(WjKey::NumberOfBackups, 6);
    before.setValue(WjKey::ImageSize, 1600);
    before.setValue(WjKey::PrintoutHeaderFont, QStringLiteral("Arial,12,-1,5,75,0,0,0,0,0"));
    before.setValue(QStringLiteral("language"), 42);
    before.setValue(WjKey::PhotoAlbumLayoutIndex, 3);
    before.sync();
    const QString path = m_dir.filePath(QStringLiteral("range.sxf"));
    writeFile(path, content);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(path, false));
    // The text of an unexpected box goes into the failure message, which tells directly which
    // bound a row ran into.
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(dump().value(key), stored);
}

// The rows lean on the store prepared in the test below: photo size 1600, sketch 800 by 600, 6
// backups and the suggestion "Sonne". "As stored before" refers to these values.
void TstSettingsExchange::lastSectionOfANameDecides_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("warned"); // about a value out of range
    // The case that is easy to lose: 1600 equals the stored value, so a reader that skips
    // unchanged values one section at a time would drop it and leave the 2000 of the first section
    // in place.
    QTest::newRow("the second as stored before")
        << QByteArray("$KVX$ImageSize\n2000\n$KVX$ImageSize\n1600\n") << WjKey::ImageSize << "1600"
        << false;
    QTest::newRow("the first as stored before")
        << QByteArray("$KVX$ImageSize\n1600\n$KVX$ImageSize\n2000\n") << WjKey::ImageSize << "2000"
        << false;
    QTest::newRow("two new values") << QByteArray("$KVX$ImageSize\n2000\n$KVX$ImageSize\n3000\n")
                                    << WjKey::ImageSize << "3000" << false;
    QTest::newRow("three, the last as stored before")
        << QByteArray("$KVX$ImageSize\n2000\n$KVX$ImageSize\n3000\n$KVX$ImageSize\n1600\n")
        << WjKey::ImageSize << "1600" << false;
    // The last section decides even when its value is refused: the stored 1600 stays and the valid
    // 2000 before it does not step in. The refusal brings the one warning this table expects.
    QTest::newRow("the second out of range")
        << QByteArray("$KVX$ImageSize\n2000\n$KVX$ImageSize\n99999\n") << WjKey::ImageSize << "1600"
        << true;
    // Of the second section the width equals the stored 800 and the height 650 does not. Both must
    // come from it; a mix of 900 and 650 would be wrong. The next row checks the height of the
    // same file.
    QTest::newRow("two lines a section, the second's width as stored before")
        << QByteArray("$KVX$SketchSize\n900\n700\n$KVX$SketchSize\n800\n650\n")
        << WjKey::SketchWidth << "800" << false;
    QTest::newRow("two lines a section, the height of the second")
        << QByteArray("$KVX$SketchSize\n900\n700\n$KVX$SketchSize\n800\n650\n")
        << WjKey::SketchHeight << "650" << false;
    // The three values are 9, 6 and 6, the last after a section of another name. The order in the
    // file counts, whether or not the sections of one name follow each other.
    QTest::newRow("another section between")
        << QByteArray("$KVX$NumberOfBackups\n9\n$KVX$NumberOfBackups\n6\n"
                      "$KVX$ImageSize\n2000\n$KVX$NumberOfBackups\n6\n")
        << WjKey::NumberOfBackups << "6" << false;
    // The same rule inside a section: a key that two records name takes the text of the second,
    // although that text is already in the store.
    QTest::newRow("a suggestion text twice, the second as stored before")
        << QByteArray("$KVX$CompleterTexts\ncompleter_31/Wetter/simple/values/1/centry\nQString\n"
                      "Regen\n$KVX$StringEnd\ncompleter_31/Wetter/simple/values/1/centry\n"
                      "QString\nSonne\n$KVX$StringEnd\n$KVX$CompleterTextsEnd\n")
        << "completer_31/Wetter/simple/values/1/centry"
        << "Sonne" << false;
}

// A file that names a section twice: its last says what is stored, whatever
// the store held before, as the settings' own file format reads a key twice.
void TstSettingsExchange::lastSectionOfANameDecides()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, warned);
    CWjSettings before;
    before.setValue(WjKey::ImageSize, 1600);
    before.setValue(WjKey::SketchWidth, 800);
    before.setValue(WjKey::SketchHeight, 600);
    before.setValue(WjKey::NumberOfBackups, 6);
    before.setValue(QStringLiteral("completer_31/Wetter/simple/values/1/centry"),
                    QStringLiteral("Sonne"));
    before.sync();
    const QString path = m_dir.filePath(QStringLiteral("twice.sxf"));
    writeFile(path, content);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(path, false));
    // Naming a section twice is no reason for a message by itself, so a box is expected only in
    // the row with the value out of range.
    QVERIFY2(boxes.requests().size() == (warned ? 1 : 0), qPrintable(boxes.lastText()));
    QCOMPARE(dump().value(key), stored);
}

// A used account has the store of fillStore; a fresh one has no key at all, which shows whether
// defaults written to the file turn into stored values when it is read.
void TstSettingsExchange::ownFileChangesNothing_data()
{
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("restore");
    QTest::newRow("fresh account, load") << false << false;
    QTest::newRow("fresh account, restore") << false << true;
    QTest::newRow("used account, load") << true << false;
    QTest::newRow("used account, restore") << true << true;
}

// Saving, loading what was saved and saving again: the two files are the
// same byte for byte, the store is as it was (no language appears that the
// user never chose), and nothing is reported.
void TstSettingsExchange::ownFileChangesNothing()
{
    QFETCH(bool, used);
    QFETCH(bool, restore);
    if (used)
        fillStore();
    // Read before the first file is written, so the final comparison also covers
    // writeSettingsFile(), which must leave the store alone.
    const QByteArray storeBefore = settingsBytes();
    const QString first = m_dir.filePath(QStringLiteral("first.sxf"));
    const QString second = m_dir.filePath(QStringLiteral("second.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(first));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(first, restore));
    // The file of a used account names an album layout and a server, yet no warning is due: they
    // equal what is stored. In the restore test the same lines brought one because the store had
    // been emptied.
    QCOMPARE(boxes.requests().size(), 0);
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(second));

    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    CWjSettings after;
    // The language must exist afterwards exactly where it existed before, in the used account
    // only.
    QCOMPARE(after.contains(QStringLiteral("language")), used);
    if (used)
        QCOMPARE(after.value(QStringLiteral("language")).toInt(), 31);
    // A language that is not set reads as the number 0, so a suggestion group made for it would
    // carry this name.
    QVERIFY(!after.childGroups().contains(QStringLiteral("completer_0")));
    // Equal bytes are the strictest form of "nothing changed": they cover the types of the values
    // and keys that no check above names.
    QCOMPARE(settingsBytes(), storeBefore);
}

// The fresh account is the harder row: its store holds no fonts, so the configuration adds keys at
// the program end that were absent when the first file was written.
void TstSettingsExchange::ownFileOutlivesTheProgramEnd_data()
{
    QTest::addColumn<bool>("used");
    QTest::newRow("fresh account") << false;
    QTest::newRow("used account") << true;
}

// The configuration stores its printout fonts when a printout ends and when
// the program ends, also where the store held none: a file saved before,
// loaded, and saved again after that is the same byte for byte.
void TstSettingsExchange::ownFileOutlivesTheProgramEnd()
{
    QFETCH(bool, used);
    // A configuration of its own, as a program started on this account has.
    delete CWjConfig::instance();
    // This has to come after the delete, because the configuration stores its fonts when it goes;
    // the clearing done by init() was too early for that.
    CWjSettings().clear();
    if (used)
        fillStore();
    // The names are the same as in the test before, which does no harm, as both files are written
    // anew before they are read.
    const QString first = m_dir.filePath(QStringLiteral("first.sxf"));
    const QString second = m_dir.filePath(QStringLiteral("second.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(first));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(first, false));
    QCOMPARE(boxes.requests().size(), 0);
    delete CWjConfig::instance(); // the end of the program
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(second));

    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = a.readAll();
    // Compared as lines so that a failure points to the section that changed; the comparison at
    // the end of the test uses the bytes.
    QCOMPARE(QString::fromUtf8(b.readAll()).split(QLatin1Char('\n')),
             QString::fromUtf8(firstBytes).split(QLatin1Char('\n')));
    // And once more: the file keeps its form.
    QVERIFY(dialog.readSettingsFrom(second, false));
    // A second program end, now after reading a file that was itself written after one. A value
    // that shifts its form a little with each pass would show here.
    delete CWjConfig::instance();
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(second));
    QVERIFY(b.seek(0));
    QCOMPARE(b.readAll(), firstBytes);
}

// None of these files contains a line that is exactly the token of a known section, which is what
// makes a settings file.
void TstSettingsExchange::noSettingsFileIsNoLoad_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("a letter") << QByteArray("Sehr geehrte Damen und Herren,\n\nanbei ...\n");
    // A token counts only if it is the whole line. In the first line text stands before it and in
    // the third a number follows, so neither opens a section.
    QTest::newRow("token as part of a line")
        << QByteArray("siehe $KVX$Language\n31\n$KVX$ImageSize 3000\n");
    // End tokens close something; without an opening one they are not a section, and a file made
    // of them holds no settings.
    QTest::newRow("end tokens only")
        << QByteArray("$KVX$UserTextsEnd\n$KVX$CompleterTextsEnd\n$KVX$StringEnd\n");
    // Filled by a formula instead of random numbers, so that each run reads the same bytes: the
    // first is 0, the second 239. The largest product, 65535 * 7919, is about 519 million and fits
    // an int.
    QByteArray binary(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919 + i / 13) & 0xff);
    QTest::newRow("binary") << binary;
}

// Read to its end without a single section, a file would change nothing and
// still close the dialog as if it had been loaded.
void TstSettingsExchange::noSettingsFileIsNoLoad()
{
    QFETCH(QByteArray, content);
    // Gives the store something to lose, a language other than the 31 that stands in one of the
    // files.
    CWjSettings().setValue(QStringLiteral("language"), 42);
    const QByteArray before = settingsBytes();
    const QString path = m_dir.filePath(QStringLiteral("brief.sxf"));
    writeFile(path, content);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    // The result is what the dialog goes by when it decides whether it was successful, so it must
    // be false and not only accompanied by a message.
    QVERIFY(!dialog.readSettingsFrom(path, false));
    QCOMPARE(boxes.requests().size(), 1);
    // A refused file is an error and shown as critical; a file that was read with some parts left
    // out gives only a warning.
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Die Datei %1 ist keine Einstellungsdatei.")
                 .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(settingsBytes(), before);
    // The reader alone hands the refusal back and shows nothing.
    boxes.clear();
    // Called without the dialog, the reader returns the same text together with its title and
    // severity, which is all a caller needs to show the box itself.
    const KVXError refusal = KVXSettingsFileReader().read(path, false);
    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(refusal.severity(), KVXError::Severity::Critical);
    QCOMPARE(refusal.title(), QStringLiteral("Fehler"));
    QCOMPARE(refusal.userText(),
             QStringLiteral("Die Datei %1 ist keine Einstellungsdatei.")
                 .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(settingsBytes(), before);
}

// One list takes as many records as it may hold entries; the one beyond is
// named with the bound, the others are taken.
void TstSettingsExchange::listHoldsAtMostItsEntries()
{
    // Taken from the class, so the test follows when the bound changes.
    const int max = KVXCompleterExchange::MaxListEntries;
    QByteArray content = "$KVX$CompleterTexts\ncompleter_42/T/L/values/size\nint\n"
        + QByteArray::number(max) + "\n";
    for (int i = 1; i <= max; ++i)
        content += "completer_42/T/L/values/" + QByteArray::number(i) + "/centry\nQString\nText "
            + QByteArray::number(i) + "\n$KVX$StringEnd\n";
    // The surplus record names entry 1, which is well inside the list; it is refused because of
    // the number of records and not because of its index. The record of list M after it shows that
    // each list has a count of its own.
    content += "completer_42/T/L/values/1/mehr\nQString\nx\n$KVX$StringEnd\n"
               "completer_42/T/M/values/1/centry\nQString\nandere Liste\n$KVX$StringEnd\n"
               "$KVX$CompleterTextsEnd\n";
    const QString path = m_dir.filePath(QStringLiteral("liste.sxf"));
    writeFile(path, content);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    QVERIFY(dialog.readSettingsFrom(path, false));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    // Checking the end of the text means that nothing else is reported after this key.
    QVERIFY2(boxes.lastText().endsWith(
                 QStringLiteral("\ncompleter_42/T/L/values/1/mehr (erlaubt: höchstens %1 "
                                "Einträge je Liste)")
                     .arg(max)),
             qPrintable(boxes.lastText()));
    CWjSettings after;
    // The size and all texts up to the last one are stored, so the size record does not use up one
    // of the places for entries.
    QCOMPARE(after.value(QStringLiteral("completer_42/T/L/values/size")).toInt(), max);
    QCOMPARE(after.value(QStringLiteral("completer_42/T/L/values/%1/centry").arg(max)).toString(),
             QStringLiteral("Text %1").arg(max));
    QVERIFY(!after.contains(QStringLiteral("completer_42/T/L/values/1/mehr")));
    QCOMPARE(after.value(QStringLiteral("completer_42/T/M/values/1/centry")).toString(),
             QStringLiteral("andere Liste"));
}

// A suggestion record may name a key only inside its own group, and no
// deeper than the suggestion exchange takes one: a key of 5,000 levels, or
// one that leaves the group through "..", is refused like the other
// out-of-bounds records; the good record beside them is taken.
void TstSettingsExchange::keysBeyondTheirGroupAreRefused()
{
    // The group name and 5000 times "/T" make a key of 5001 levels, the number the message has to
    // give.
    QByteArray deep = "completer_42";
    for (int i = 0; i < 5000; ++i)
        deep += "/T";
    // Taken as paths, the second key would end in the print texts and the third in the plain key
    // "language". The fourth contains a single backslash, which QSettings turns into a slash on
    // Windows, so one part would become two. The last record is a proper one.
    const QByteArray content = "$KVX$CompleterTexts\n" + deep
        + "\nQString\ntief\n$KVX$StringEnd\n"
          "completer_42/../printTexts_42/values/1/centry\nQString\nfremd\n$KVX$StringEnd\n"
          "completer_42/T/../../language\nint\n7\n"
          "completer_42/T\\U/F/values/1/centry\nQString\nweiter\n$KVX$StringEnd\n"
          "completer_42/T/F/values/1/centry\nQString\nBagger\n$KVX$StringEnd\n"
          "$KVX$CompleterTextsEnd\n";
    const QString path = m_dir.filePath(QStringLiteral("tief.sxf"));
    writeFile(path, content);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    // The limit of 5 seconds is generous for a handful of records; it is there to catch work that
    // grows out of proportion with the depth of a key.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(dialog.readSettingsFrom(path, false));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    const QString text = boxes.lastText();
    // The text states the depth found and the depth allowed. For the other keys it names the part
    // that was refused, ".." or "T\U".
    QVERIFY2(text.contains(QStringLiteral("(5001 Ebenen; erlaubt: höchstens 16)")),
             qPrintable(text));
    QVERIFY2(
        text.contains(QStringLiteral(
            "completer_42/../printTexts_42/values/1/centry (ungültiger Schlüsselteil \"..\")")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("completer_42/T/../../language")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("(ungültiger Schlüsselteil \"T\\U\")")),
             qPrintable(text));
    CWjSettings after;
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/values/1/centry")).toString(),
             QStringLiteral("Bagger"));
    // Looks through all keys instead of asking for the refused ones, so a key stored in a changed
    // form is found as well. Sixteen levels have 15 slashes, hence the "less than 16". Failure
    // messages show at most 200 characters of a key.
    const QStringList keys = after.allKeys();
    for (const QString &key : keys) {
        QVERIFY2(!key.contains(QStringLiteral("..")) && key.count(QLatin1Char('/')) < 16,
                 qPrintable(key.left(200)));
        QVERIFY2(!key.startsWith(QStringLiteral("printTexts_42")), qPrintable(key));
    }
    // The store was empty at the start, so a language found here could only come from the record
    // with "..".
    QVERIFY(!after.contains(QStringLiteral("language")));
}

// A FIFO picked as a settings file is refused at once, with a message,
// instead of waiting for a writer.
void TstSettingsExchange::fifoIsRefusedAtOnce()
{
    // Creating the FIFO fails if the name is already taken, so no other test may use this file
    // name in the shared directory.
    const QString path = m_dir.filePath(QStringLiteral("pipe.sxf"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXExchangeSettingsDialog dialog;
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does so here. A reader that waits would therefore hang in the call itself; the clock catches
    // a refusal that comes only after a delay.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!dialog.readSettingsFrom(path, false));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(boxes.lastText()));
}

// Each row holds the section NumberOfBackups with the value 2, which must be taken whatever stands
// before or after it.
void TstSettingsExchange::unknownSectionIsNamed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named"); // empty: no notice
    // The lines below the unknown token are skipped up to the next token, however many there are;
    // the photo size after them is read as usual.
    QTest::newRow("a section of a later version between two known ones")
        << QByteArray("$KVX$NumberOfBackups\n2\n$KVX$TOK_CloudSettings\n7\nhttps://x\n"
                      "$KVX$ImageSize\n1200\n")
        << "$KVX$TOK_CloudSettings";
    // Blanks around a token do not make it a different one, and a section that occurs twice is
    // named once.
    QTest::newRow("the same one twice, with blanks around it")
        << QByteArray("$KVX$TOK_CloudSettings\n7\n$KVX$NumberOfBackups\n2\n"
                      "  $KVX$TOK_CloudSettings \n8\n")
        << "$KVX$TOK_CloudSettings";
    // What marks a section is the prefix at the start of the line and not the characters after it.
    // This row and the next two vary the rest with a hyphen, a dot, an umlaut and a blank.
    QTest::newRow("a name with a hyphen")
        << QByteArray("$KVX$NumberOfBackups\n2\n$KVX$TOK_Future-Thing\n7\n")
        << "$KVX$TOK_Future-Thing";
    QTest::newRow("a name with a dot and an umlaut")
        << QByteArray("$KVX$TOK_Größe.2\n7\n$KVX$NumberOfBackups\n2\n") << "$KVX$TOK_Größe.2";
    QTest::newRow("a token with a blank")
        << QByteArray("$KVX$TOK Leer zeichen\n7\n$KVX$NumberOfBackups\n2\n")
        << "$KVX$TOK Leer zeichen";
    // With more text after it this is no longer the section SketchSize, so 900 and 700 must not be
    // stored. Unlike a file that has nothing but such a line, this one is still read, because it
    // holds a known section too.
    QTest::newRow("a known token with more after it")
        << QByteArray("$KVX$NumberOfBackups\n2\n$KVX$SketchSize 2\n900\n700\n")
        << "$KVX$SketchSize 2";
    // The prefix alone is reported like a name, and the section after it is still recognised.
    QTest::newRow("the bare prefix") << QByteArray("$KVX$\n$KVX$NumberOfBackups\n2\n") << "$KVX$";
    QTest::newRow("stray end tokens are no sections")
        << QByteArray("$KVX$NumberOfBackups\n2\n$KVX$GroupEnd\n$KVX$StringEnd\n"
                      "$KVX$UserTextsEnd\n$KVX$CompleterTextsEnd\n")
        << QString();
}

// A section this version does not know is skipped, nothing of it is stored,
// and one notice names it; the known sections around it are taken. Read
// without a dialog, which shows nothing.
void TstSettingsExchange::unknownSectionIsNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    const QString path = m_dir.filePath(QStringLiteral("neuer.sxf"));
    writeFile(path, bytes);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXSettingsFileReader reader;
    KVX_VERIFY_OK(reader.read(path, false));
    // The reader shows nothing; the notice is its caller's to show.
    QCOMPARE(boxes.requests().size(), 0);
    // read() reports success although something was skipped; what was left out has to be asked for
    // separately, and after the reading.
    const KVXError notice = reader.leftOut();
    CWjSettings after;
    QCOMPARE(after.value(WjKey::NumberOfBackups).toInt(), 2);
    // The complete set of keys is compared, so a line of the unknown section stored under whatever
    // name would be noticed. This works only because init() emptied the store.
    QStringList expected { WjKey::NumberOfBackups };
    if (bytes.contains("$KVX$ImageSize"))
        expected << WjKey::ImageSize;
    QStringList keys = after.allKeys();
    // Both lists are sorted so that the comparison does not depend on the order in which the store
    // returns its keys.
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    // Stray end tokens must not produce a notice at all, so the checks of its wording are skipped
    // for that row.
    if (named.isEmpty()) {
        KVX_VERIFY_OK(notice);
        return;
    }
    QVERIFY(notice.isError());
    QCOMPARE(notice.severity(), KVXError::Severity::Warning);
    QCOMPARE(notice.title(), QStringLiteral("Einstellungen laden"));
    QVERIFY2(notice.userText().contains(QStringLiteral("kennt diese Programmversion nicht")),
             qPrintable(notice.userText()));
    // Exactly once: twice would mean the same section reported again. For the bare prefix it also
    // means that no other token appears in the text.
    QCOMPARE(notice.userText().count(named), 1);
}

// 99,990 suggestion records of a type this version does not know (the file
// may hold 100,000 records of all kinds) cost one
// message that names the first line and the count, not a box each; none of
// them is stored, the good record beside them is.
void TstSettingsExchange::unknownTypesCostOneMessage()
{
    // Together with the good record this stays just below the limit of 100,000 records, so the
    // file is read to its end and not refused for its length.
    const int count = 99990;
    QByteArray content = "$KVX$CompleterTexts\n"
                         "completer_42/T/F/values/1/centry\nQString\nBagger\n$KVX$StringEnd\n";
    // A record of an unknown type consists of the key and the type here, without a value. The
    // reader has to take the next line as a key again; if it skipped a line as a value, the count
    // in the message would no longer be 99990.
    for (int i = 0; i < count; ++i)
        content += "completer_42/X/" + QByteArray::number(i) + "\nXX\n";
    content += "$KVX$CompleterTextsEnd\n";
    const QString path = m_dir.filePath(QStringLiteral("typen.sxf"));
    writeFile(path, content);
    KVXSettingsFileReader reader;
    KVX_VERIFY_OK(reader.read(path, false));
    const QString text = reader.leftOut().userText();
    // The first type line is line 7: the section token, four lines of the
    // good record, then the key of the first bad one.
    QVERIFY2(text.contains(
                 QStringLiteral("unbekannter Datentyp im Abschnitt Completertexte (Zeile 7).")),
             qPrintable(text.left(500)));
    // The total is given as a number in addition to the first line. Failure messages are cut to
    // 500 characters because the text might hold thousands of lines in the very case that fails.
    QVERIFY2(text.contains(QStringLiteral("Insgesamt 99990 Einträge mit unbekanntem Datentyp")),
             qPrintable(text.left(500)));
    CWjSettings after;
    QCOMPARE(after.value(QStringLiteral("completer_42/T/F/values/1/centry")).toString(),
             QStringLiteral("Bagger"));
    const QStringList keys = after.allKeys();
    for (const QString &key : keys)
        QVERIFY2(!key.startsWith(QStringLiteral("completer_42/X")), qPrintable(key));
}

// The print texts go out and come back byte for byte, own lines (without a
// template) and texts over several lines included.
void TstSettingsExchange::printTextsRoundTrip()
{
    {
        // The inner block ends the life of this settings object, so its changes are written out
        // before the export reads the store.
        CWjSettings s;
        for (int language : { 42, 111 }) {
            PrintTexts texts;
            texts.version = PrintTextStore::Version;
            // A template with its translation, a line of its own with an empty template, and a
            // pair that spans lines. The %1 and %2 of the first pair are stored as they stand,
            // since arg() is not called on them.
            texts.pairs = { { QStringLiteral("Wetter: %1"), QStringLiteral("Weather: %1 (%2)") },
                            { QString(), QStringLiteral("eigene Zeile %1").arg(language) },
                            { QStringLiteral("zwei\nZeilen"), QStringLiteral("two\nlines") } };
            PrintTextStore::write(s, language, texts);
        }
    }
    const QString first = m_dir.filePath(QStringLiteral("texte1.sxf"));
    const QString second = m_dir.filePath(QStringLiteral("texte2.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(first));
    // Taken after the export, which does not change the store, and before it is emptied.
    const QMap<QString, QString> before = dump();
    CWjSettings().clear();
    KVXSettingsFileReader reader;
    KVX_VERIFY_OK(reader.read(first, false));
    // Both languages must come back although neither is the chosen language of this store.
    QCOMPARE(dump(), before);
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(second));
    QFile a(first);
    QFile b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // After the group name come the version 3, the name of the array and the number of pairs, 3 as
    // well. This makes sure that the byte comparison is not between two files without print texts.
    QVERIFY(bytes.contains("printTexts_111\n3\nvalues\n3\n"));
    QCOMPARE(b.readAll(), bytes);
}

// A file whose print texts name their array otherwise, or carry an older
// version, is not stored and then never shown: the warning names them and
// the texts stored stay; the form the program reads is stored.
void TstSettingsExchange::printTextsOfAnotherFormAreNamed_data()
{
    // The column "head" holds the two lines that follow the group name: the version and the name
    // of the array.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the array the program reads") << QByteArray("3\nvalues\n") << true;
    // The version is a lower bound: 3 and 4 are taken, 2 is not.
    QTest::newRow("a later version") << QByteArray("4\nvalues\n") << true;
    QTest::newRow("another array") << QByteArray("3\ntexte\n") << false;
    // An empty name is another name than the expected one, and below a version that is no number
    // is refused like one that is too old.
    QTest::newRow("no array") << QByteArray("3\n\n") << false;
    QTest::newRow("an older version") << QByteArray("2\nvalues\n") << false;
    QTest::newRow("no version") << QByteArray("x\nvalues\n") << false;
}

void TstSettingsExchange::printTextsOfAnotherFormAreNamed()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, taken);
    // Stored under the same language and the same template as the pair in the file, so the second
    // text alone tells which of the two is in the store: "hier" or "aus der Datei".
    PrintTexts kept;
    kept.version = PrintTextStore::Version;
    kept.pairs = { { QStringLiteral("Wetter"), QStringLiteral("hier") } };
    {
        CWjSettings s;
        PrintTextStore::write(s, 42, kept);
    }
    const QString path = m_dir.filePath(QStringLiteral("texte.sxf"));
    // The 1 after the head is the number of pairs; apart from the head the file is the same in
    // every row.
    writeFile(path,
              "$KVX$UserTexts\nprintTexts_42\n" + head
                  + "1\nWetter\n$KVX$StringEnd\naus der Datei\n$KVX$StringEnd\n"
                    "$KVX$GroupEnd\n$KVX$UserTextsEnd\n");
    KVXSettingsFileReader reader;
    KVX_VERIFY_OK(reader.read(path, false));
    CWjSettings after;
    const PrintTexts stored = PrintTextStore::read(after, 42);
    // Holds in every row: whether the file was taken or refused, the store must be left with print
    // texts the program can read.
    QVERIFY(PrintTextStore::isReadable(stored.version, PrintTextStore::arrayName()));
    // Print texts that are taken replace the stored ones. If they were added to them, there would
    // be two pairs.
    QCOMPARE(stored.pairs.size(), 1);
    const QString text = reader.leftOut().userText();
    if (taken) {
        QCOMPARE(stored.pairs.first().second, QStringLiteral("aus der Datei"));
        QVERIFY2(!reader.leftOut().isError(), qPrintable(text));
        return;
    }
    QCOMPARE(stored.pairs.first().second, QStringLiteral("hier"));
    // Splitting "3\ntexte\n" gives "3", "texte" and an empty rest, so the expected text is: Liste
    // "texte", Version 3. The version is quoted as it stands in the file, "x" included.
    const QList<QByteArray> lines = head.split('\n');
    QVERIFY2(
        text.contains(QStringLiteral("printTexts_42 (Liste \"%1\", Version %2)")
                          .arg(QString::fromUtf8(lines.at(1)), QString::fromUtf8(lines.at(0)))),
        qPrintable(text));
}

// The test class with Q_OBJECT is defined in this source and not in a header, so the generated moc
// source is included after it; the slots could not be found by name without it.
KVX_TEST_MAIN(TstSettingsExchange, KvxTest::Names | KvxTest::Resources)
#include "tst_settingsexchange.moc"

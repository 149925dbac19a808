// The settings exchange file as the writer produces it.
#include "core/cwjsettings.h"
#include "core/kvxerror.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "tests/common/verifyok.h"

#include <QTemporaryDir>
#include <QtTest>

// Fills the settings store, has the settings writer turn it into a text file, and compares that
// file line by line. init empties the store before each test function and each data row, so a row
// sees the defaults plus whatever it stores itself. The tests write into a temporary folder and
// read the file back through writtenLines. They then compare the whole list, or look up a
// section's token and check the lines straight after it. Where the writer has to refuse a path or
// leave a value out, they also check the KVXError it returns.
class TstSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // The objects made here and in the tests are short-lived, yet all of them reach one and the
    // same store. A value that one row leaves behind would change the expected text of the next.
    void init() { CWjSettings().clear(); }
    void emptyStoreGivesCompleteFile();
    void valueEncodings_data();
    void valueEncodings();
    void numbersGoAsThisPcUsesThem_data();
    void numbersGoAsThisPcUsesThem();
    void unwritablePathFails();
    void ftpSecretsStayBehind();
    void unwritableValuesLeftOut_data();
    void unwritableValuesLeftOut();
    void printTextPairLeftOut();
};

// Splitting keeps empty parts, which matters because a blank line in this format is a value of its
// own. A line feed at the end of the file gives one more empty entry. A file that cannot be opened
// gives an empty list, while an empty file gives a list with one empty string.
static QStringList writtenLines(const QString &path)
{
    QFile file(path);
    // Opened without text mode, so a carriage return in the file would stay visible in the
    // compared lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

void TstSettingsFile::emptyStoreGivesCompleteFile()
{
    // The folder and the files in it vanish when dir goes out of scope, so the file has to be read
    // back before the test function ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QStringList lines = writtenLines(path);
    // The default fonts as the configuration stores them, without the blank
    // before the size that the default texts carry.
    const QStringList expected { "$KVX$TOK_ExportCompanylistSettings",
                                 "",
                                 "$KVX$TOK_PrintoutTableSettings",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "$KVX$TOK_SelectedCompanies",
                                 "",
                                 "$KVX$NumberOfBackups",
                                 "5",
                                 "$KVX$FileSize4Warning",
                                 "100",
                                 "$KVX$ImageSize",
                                 "1000",
                                 "$KVX$SketchSize",
                                 "800",
                                 "600",
                                 "$KVX$TipSetting",
                                 "false",
                                 "-1",
                                 "$KVX$TOK_PhotoalbumUploadSettings",
                                 "0",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "$KVX$Language",
                                 "",
                                 "$KVX$PrintSettings",
                                 "Arial,10,-1,5,75,0,0,0,0,0",
                                 "Arial,17,-1,5,75,0,0,0,0,0",
                                 "Arial,9,-1,5,50,0,0,0,0,0",
                                 "Arial,7,-1,5,50,0,0,0,0,0",
                                 "20",
                                 "15",
                                 "10",
                                 "15",
                                 "$KVX$UserTexts",
                                 "$KVX$UserTextsEnd",
                                 "$KVX$CompleterTexts",
                                 "$KVX$CompleterTextsEnd",
                                 "$KVX$TOK_CompanyFormatSettings",
                                 "empty",
                                 "company",
                                 "type",
                                 "false",
                                 "false",
                                 "empty",
                                 "lastname",
                                 "company",
                                 "type",
                                 "false",
                                 "false",
                                 "" };
    // The whole list is compared because in most sections a value is known by its position alone.
    // One blank too few under the printout table token, where eight are expected, would shift each
    // value after it. The last empty entry stands for the line feed that ends the file.
    QCOMPARE(lines, expected);
}

// A row gives the key and value to store, the token that opens the section, and the lines that
// must follow that token directly.
void TstSettingsFile::valueEncodings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("following");
    // Each id is followed by a semicolon, the last one too: 3 and 7 become "3;7;".
    QTest::newRow("company ids") << "MangelPrintDialog/Firms" << QVariant(QVariantList { 3, 7 })
                                 << "$KVX$TOK_SelectedCompanies" << QStringList { "3;7;" };
    // Widths follow the same pattern with a blank, so the expected line ends in one.
    QTest::newRow("column widths")
        << "Geometries/ProjectData/Company1ColumnWidths"
        << QVariant(QStringList { "120", "80", "200" }) << "$KVX$TOK_Company1Columnwidths"
        << QStringList { "120 80 200 " };
    // The date is the seventh of the section's eight values. The six blanks before it show that
    // values not stored still hold their place, and the date itself goes as year-month-day.
    QTest::newRow("date") << "MangelPrintDialog/fromDate" << QVariant(QDate(2015, 3, 1))
                          << "$KVX$TOK_PrintoutTableSettings"
                          << QStringList { "", "", "", "", "", "", "2015-03-01", "" };
    // A suggestion carries its own key and type name, then its text on as many lines as it has,
    // then an end marker. With a single suggestion stored, the marker that closes the section must
    // come right after.
    QTest::newRow("multi-line suggestion")
        << "completer_42/Baustoffe/Einheit/values/1/centry" << QVariant(QStringLiteral("a\nb"))
        << "$KVX$CompleterTexts"
        << QStringList { "completer_42/Baustoffe/Einheit/values/1/centry",
                         "QString",
                         "a",
                         "b",
                         "$KVX$StringEnd",
                         "$KVX$CompleterTextsEnd" };
}

void TstSettingsFile::valueEncodings()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, token);
    QFETCH(QStringList, following);
    CWjSettings().setValue(key, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QStringList lines = writtenLines(path);
    const int at = lines.indexOf(token);
    QVERIFY(at >= 0);
    // Just as many lines are compared as the row lists. A file that ends too early gives a shorter
    // list and fails as well.
    QCOMPARE(lines.mid(at + 1, following.size()), following);
}

// A number goes as the program here uses it: text that is no number as the
// default (never 0, which would switch the other PC's backups off), one
// beyond the dialog's range as its nearer bound (never its wrap), a language
// that names none as the language shown here.
void TstSettingsFile::numbersGoAsThisPcUsesThem_data()
{
    QTest::addColumn<QString>("key");
    // Stored as text, so a row can hold blanks, exponents and numbers that fit no integer type.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("following");
    const QString backups = QStringLiteral("$KVX$NumberOfBackups");
    // The count this PC's saves keep, never a number that would switch the
    // other PC's backups off.
    QTest::newRow("backups: no number") << "file/NumberOfBackups"
                                        << "abc" << backups << QStringList { "5" };
    // An exponent does not count as a number here. Read as one, 1e9 would end at the upper bound
    // 25 instead of the default 5.
    QTest::newRow("backups: exponent") << "file/NumberOfBackups"
                                       << "1e9" << backups << QStringList { "5" };
    // A negative count gives the default 5, not the bound 0, which would mean no backups.
    QTest::newRow("backups: negative") << "file/NumberOfBackups"
                                       << "-1" << backups << QStringList { "5" };
    // A stored 0 is a choice and must pass unchanged, unlike text that merely fails to read as a
    // number.
    QTest::newRow("backups: none chosen") << "file/NumberOfBackups"
                                          << "0" << backups << QStringList { "0" };
    QTest::newRow("backups: beyond every int") << "file/NumberOfBackups"
                                               << "99999999999" << backups << QStringList { "25" };
    // 2147483648 is 2^31. Cut down to a 32-bit int it would turn negative and give 5, so the range
    // has to be applied before narrowing.
    QTest::newRow("backups: one past the int") << "file/NumberOfBackups"
                                               << "2147483648" << backups << QStringList { "25" };
    // The reverse case: -2147483649 would wrap to 2147483647 and come out as 25.
    QTest::newRow("backups: below every int") << "file/NumberOfBackups"
                                              << "-2147483649" << backups << QStringList { "5" };
    QTest::newRow("backups: blanks around") << "file/NumberOfBackups"
                                            << " 12 " << backups << QStringList { "12" };
    QTest::newRow("file size: exponent") << "file/FileSize"
                                         << "1e3"
                                         << "$KVX$FileSize4Warning" << QStringList { "100" };
    // Too large even for a 64-bit integer, yet still a number: it must give the bound 5000 and not
    // the default 1000.
    QTest::newRow("photo size: beyond 64 bits") << "foto/imagesize"
                                                << "99999999999999999999999"
                                                << "$KVX$ImageSize" << QStringList { "5000" };
    QTest::newRow("sketch: no height") << "sketch/height"
                                       << "-1"
                                       << "$KVX$SketchSize" << QStringList { "800", "600" };
    // The sides are judged one by one. The width goes to its bound 10000 while the height, which
    // is not stored, stays at the default 600.
    QTest::newRow("sketch: too wide") << "sketch/width"
                                      << "99999999999"
                                      << "$KVX$SketchSize" << QStringList { "10000", "600" };
    QTest::newRow("tips: no number") << "tips/lastShownTip"
                                     << "x"
                                     << "$KVX$TipSetting" << QStringList { "false", "-1" };
    QTest::newRow("own album layout") << "PhotoAlbumUploadDialog/Layout-Index"
                                      << "3"
                                      << "$KVX$TOK_PhotoalbumUploadSettings" << QStringList { "3" };
    // 4294967316 is 2^32 + 20, so a wrapped value would be 20, the same as the default, and look
    // right. The bound 70 tells the two apart. The margin is the fifth value of its section, hence
    // the four font lines before it.
    QTest::newRow("margin beyond every int")
        << "Printout/Left Margin"
        << "4294967316"
        << "$KVX$PrintSettings"
        << QStringList { "Arial,10,-1,5,75,0,0,0,0,0", "Arial,17,-1,5,75,0,0,0,0,0",
                         "Arial,9,-1,5,50,0,0,0,0,0", "Arial,7,-1,5,50,0,0,0,0,0", "70" };
    // 4294967327 is 2^32 + 31 and would wrap to 31, which a later row shows to be a language that
    // can be chosen. It must count as naming none and give 42.
    QTest::newRow("language wrapping to English") << "language"
                                                  << "4294967327"
                                                  << "$KVX$Language" << QStringList { "42" };
    QTest::newRow("language wrapping to Spanish") << "language"
                                                  << "4294967407"
                                                  << "$KVX$Language" << QStringList { "42" };
    QTest::newRow("language chosen") << "language"
                                     << "31"
                                     << "$KVX$Language" << QStringList { "31" };
    // No choice stays an empty line. It is not replaced by 42, unlike a stored number that names
    // no language.
    QTest::newRow("language not chosen") << "language"
                                         << ""
                                         << "$KVX$Language" << QStringList { "" };
}

void TstSettingsFile::numbersGoAsThisPcUsesThem()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, token);
    QFETCH(QStringList, following);
    CWjSettings().setValue(key, stored);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QStringList lines = writtenLines(path);
    const int at = lines.indexOf(token);
    QVERIFY(at >= 0);
    QCOMPARE(lines.mid(at + 1, following.size()), following);
}

void TstSettingsFile::unwritablePathFails()
{
    QTemporaryDir dir;
    // An empty path has to end in an error too, before any of the real paths are tried.
    QVERIFY(KVXExchangeSettingsDialog::writeSettingsFile(QString()).isError());
    // A file that cannot be written says which.
    for (const QString &path :
         { dir.filePath(QStringLiteral("no/such/folder/s.sxf")), dir.path() }) {
        const KVXError written = KVXExchangeSettingsDialog::writeSettingsFile(path);
        QVERIFY(written.isError());
        // The message shows the path with the platform's separators, so the expected text is
        // converted the same way before the search.
        QVERIFY2(written.fullText().contains(QDir::toNativeSeparators(path)),
                 qPrintable(written.fullText()));
    }
}

// The file travels between PCs and lies in the safety copies: the photo-album
// upload's password and its remember switch never go into it.
void TstSettingsFile::ftpSecretsStayBehind()
{
    CWjSettings settings;
    settings.setValue(QStringLiteral("PhotoAlbumUploadDialog/Host"),
                      QStringLiteral("ftp.example.org"));
    settings.setValue(QStringLiteral("PhotoAlbumUploadDialog/LIP"), QStringLiteral("Geheim-4711"));
    settings.setValue(QStringLiteral("PhotoAlbumUploadDialog/remember"), true);
    // Hands the values over to the store while this object is still alive, before the writer reads
    // them.
    settings.sync();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QString text = writtenLines(path).join(QLatin1Char('\n'));
    // The host name has to be found first. Without it, the absence checks below would also pass if
    // the whole upload section had been dropped.
    QVERIFY(text.contains(QLatin1String("ftp.example.org")));
    QVERIFY(!text.contains(QLatin1String("Geheim-4711")));
    // Some sections write a value's key along with it, so the key names are searched for as well
    // as the password text.
    QVERIFY(!text.contains(QLatin1String("LIP")));
    QVERIFY(!text.contains(QLatin1String("remember")));
}

void TstSettingsFile::unwritableValuesLeftOut_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The line feeds on both sides make the marker a line of its own, which is the form that would
    // end a text early.
    const QString end = QStringLiteral("\n$KVX$StringEnd\n");
    // In a one-line value the part after the break would take the place of the next value and
    // shift the rest of the section.
    QTest::newRow("line feed in a one-line value")
        << "exportoptions_companylist" << QVariant(QStringLiteral("a\nb"));
    QTest::newRow("carriage return in a one-line value")
        << "MangelPrintDialog/Current Report" << QVariant(QStringLiteral("a\rb"));
    QTest::newRow("line break in a printout font")
        << "Printout/Normaltext" << QVariant(QStringLiteral("Arial\n9"));
    // One broken entry costs the whole list. The result must equal a file written without the key,
    // so the 3 may not remain either.
    QTest::newRow("line break in a company id")
        << "MangelPrintDialog/Firms" << QVariant(QStringList { "3", "7\n8" });
    QTest::newRow("line break in a column width")
        << "Geometries/ProjectData/Company2ColumnWidths" << QVariant(QStringList { "1\n2" });
    // Suggestions may have several lines, so the line breaks are no obstacle here. The marker line
    // is, because the text would end there and "b" would be taken for something else.
    QTest::newRow("suggestion holding the end marker line")
        << "completer_42/Baustoffe/Einheit/values/1/centry"
        << QVariant(QStringLiteral("a") + end + QStringLiteral("b"));
    // The carriage return before the line feed must not hide the marker: the line still counts as
    // one.
    QTest::newRow("end marker line with a CR LF line end")
        << "completer_31/x" << QVariant(QStringLiteral("a\n$KVX$StringEnd\r\nb"));
    QTest::newRow("suggestion that is only the end marker")
        << "completer_31/x" << QVariant(QStringLiteral("$KVX$StringEnd"));
}

// A value the format cannot hold is left out as if it were not stored, the
// writer says which, and everything around it is written as before.
void TstSettingsFile::unwritableValuesLeftOut()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("ohne.sxf"));
    const QString path = dir.filePath(QStringLiteral("mit.sxf"));
    {
        CWjSettings settings;
        // These neighbours stay in the store throughout: an allowed two-line suggestion with a
        // non-ASCII character, column widths and a tip number. They show that leaving one value
        // out does not disturb the others.
        settings.setValue(QStringLiteral("completer_42/Baustoffe/Einheit/values/2/centry"),
                          QStringLiteral("m\u00b3\nt"));
        settings.setValue(QStringLiteral("Geometries/ProjectData/Company1ColumnWidths"),
                          QStringList { "120", "80" });
        settings.setValue(QStringLiteral("tips/lastShownTip"), 3);
    }
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(reference));

    CWjSettings().setValue(key, value);
    const KVXError written = KVXExchangeSettingsDialog::writeSettingsFile(path);
    // An error does not mean that no file was written here. The value left out is reported, and
    // the file is still complete enough to be compared below.
    QVERIFY(written.isError());
    QVERIFY2(written.fullText().contains(key), qPrintable(written.fullText()));
    // What was left out belongs to that write alone.
    QVERIFY(KVXExchangeSettingsDialog::writeSettingsFile(reference + QStringLiteral(".2"))
                .fullText()
                .contains(key));
    CWjSettings().remove(key);
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(reference + QStringLiteral(".3")));
    QCOMPARE(writtenLines(path), writtenLines(reference));
}

void TstSettingsFile::printTextPairLeftOut()
{
    // Rebuilds the store from nothing on each call, so the second list does not mix with leftovers
    // of the first.
    const auto store = [](const QList<QPair<QString, QString>> &pairs) {
        CWjSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("printTexts_31/version"), 2);
        settings.beginWriteArray(QStringLiteral("printTexts_31/values"));
        for (int i = 0; i < pairs.size(); ++i) {
            // Indexes count from 0 here, but the stored keys count from 1. The pair at index 1
            // therefore lies under printTexts_31/values/2, the name the error has to give.
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("centry"), pairs.at(i).first);
            settings.setValue(QStringLiteral("transEntry"), pairs.at(i).second);
        }
        settings.endArray();
    };
    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("ohne.sxf"));
    const QString path = dir.filePath(QStringLiteral("mit.sxf"));
    store({ { "Bauleiter", "site manager" }, { "Polier", "foreman" } });
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(reference));
    // The refused pair sits in the middle, so the one after it has to move up for the two files to
    // match.
    store({ { "Bauleiter", "site manager" },
            { "Zeile\n$KVX$StringEnd\nmehr", "line" },
            { "Polier", "foreman" } });
    const KVXError written = KVXExchangeSettingsDialog::writeSettingsFile(path);
    QVERIFY(written.isError());
    QVERIFY2(written.fullText().contains(QLatin1String("printTexts_31/values/2")),
             qPrintable(written.fullText()));
    const QStringList lines = writtenLines(path);
    QCOMPARE(lines, writtenLines(reference));
    // The array's size must be 2, the number of pairs written, not the 3 that are stored. The
    // first "2" is the version, which just happens to be the same.
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("printTexts_31")), 4),
             QStringList({ "printTexts_31", "2", "values", "2" }));
}

QTEST_MAIN(TstSettingsFile)
#include "tst_settingsfile.moc"

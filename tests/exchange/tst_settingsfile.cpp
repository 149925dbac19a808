// The settings exchange file as the writer produces it.
#include "core/cwjsettings.h"
#include "exchange/kvxexchangesettingsdialog.h"

#include <QTemporaryDir>
#include <QtTest>

class TstSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { CWjSettings().clear(); }
    void emptyStoreGivesCompleteFile();
    void valueEncodings_data();
    void valueEncodings();
    void unwritablePathFails();
    void ftpSecretsStayBehind();
};

static QStringList writtenLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

void TstSettingsFile::emptyStoreGivesCompleteFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sxf"));
    QVERIFY(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QStringList lines = writtenLines(path);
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
                                 "4",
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
                                 "Arial, 10,-1,5,75,0,0,0,0,0",
                                 "Arial,17,-1,5,75,0,0,0,0,0",
                                 "Arial,9,-1,5,50,0,0,0,0,0",
                                 "Arial, 7,-1,5,50,0,0,0,0,0",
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
    QCOMPARE(lines, expected);
}

void TstSettingsFile::valueEncodings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("following");
    QTest::newRow("company ids") << "MangelPrintDialog/Firms" << QVariant(QVariantList { 3, 7 })
                                 << "$KVX$TOK_SelectedCompanies" << QStringList { "3;7;" };
    QTest::newRow("column widths")
        << "Geometries/ProjectData/Company1ColumnWidths"
        << QVariant(QStringList { "120", "80", "200" }) << "$KVX$TOK_Company1Columnwidths"
        << QStringList { "120 80 200 " };
    QTest::newRow("date") << "MangelPrintDialog/fromDate" << QVariant(QDate(2015, 3, 1))
                          << "$KVX$TOK_PrintoutTableSettings"
                          << QStringList { "", "", "", "", "", "", "2015-03-01", "" };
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
    QVERIFY(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QStringList lines = writtenLines(path);
    const int at = lines.indexOf(token);
    QVERIFY(at >= 0);
    QCOMPARE(lines.mid(at + 1, following.size()), following);
}

void TstSettingsFile::unwritablePathFails()
{
    QTemporaryDir dir;
    QVERIFY(!KVXExchangeSettingsDialog::writeSettingsFile(QString()));
    QVERIFY(!KVXExchangeSettingsDialog::writeSettingsFile(
        dir.filePath(QStringLiteral("no/such/folder/s.sxf"))));
    QVERIFY(!KVXExchangeSettingsDialog::writeSettingsFile(dir.path()));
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
    settings.sync();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sxf"));
    QVERIFY(KVXExchangeSettingsDialog::writeSettingsFile(path));
    const QString text = writtenLines(path).join(QLatin1Char('\n'));
    QVERIFY(text.contains(QLatin1String("ftp.example.org")));
    QVERIFY(!text.contains(QLatin1String("Geheim-4711")));
    QVERIFY(!text.contains(QLatin1String("LIP")));
    QVERIFY(!text.contains(QLatin1String("remember")));
}

QTEST_MAIN(TstSettingsFile)
#include "tst_settingsfile.moc"

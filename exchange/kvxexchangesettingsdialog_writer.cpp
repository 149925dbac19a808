// Writer of the settings exchange file.
#include "exchange/kvxexchangesettingsdialog.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/wjconstants.h"

#include <QDate>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace {
void line(QTextStream &out, const QString &text)
{
    out << text << '\n';
}

void multiLine(QTextStream &out, const QString &text)
{
    out << text << '\n' << WjToken::StringEnd << '\n';
}

void textValue(QTextStream &out, QSettings &settings, const QString &key,
               const QString &fallback = QString())
{
    line(out, settings.value(key, fallback).toString());
}

void intValue(QTextStream &out, QSettings &settings, const QString &key, int fallback)
{
    line(out, QString::number(settings.value(key, fallback).toInt()));
}

void boolValue(QTextStream &out, QSettings &settings, const QString &key, bool fallback)
{
    line(out,
         settings.value(key, fallback).toBool() ? QStringLiteral("true") : QStringLiteral("false"));
}

void dateValue(QTextStream &out, QSettings &settings, const QString &key)
{
    const QDate date = settings.value(key).toDate();
    line(out, date.isValid() ? date.toString(Qt::ISODate) : QString());
}

// Each element followed by the separator, so a list ends with it.
QString joinEach(const QStringList &items, QChar separator)
{
    QString result;
    for (const QString &item : items)
        result += item + separator;
    return result;
}
} // namespace

const QList<int> &KVXExchangeSettingsDialog::languageCodes()
{
    static const QList<int> codes { 42, 31, 111, 95, 53, 54, 55, 51, 43, 96, 36 };
    return codes;
}

bool KVXExchangeSettingsDialog::writeSettingsFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec(QTextCodec::codecForName("utf-8"));
    out.setGenerateByteOrderMark(false);

    CWjSettings settings;

    line(out, WjToken::ExportCompanylistSettings);
    textValue(out, settings, QStringLiteral("exportoptions_companylist"));

    line(out, WjToken::PrintoutTableSettings);
    for (const char *key : { "Current Report", "Selected Firma", "Anonymous", "Sort By Date",
                             "Sort Ascending", "dateFilter" })
        textValue(out, settings, QStringLiteral("MangelPrintDialog/") + QLatin1String(key));
    dateValue(out, settings, QStringLiteral("MangelPrintDialog/fromDate"));
    dateValue(out, settings, QStringLiteral("MangelPrintDialog/toDate"));

    line(out, WjToken::SelectedCompanies);
    line(out,
         joinEach(settings.value(QStringLiteral("MangelPrintDialog/Firms")).toStringList(),
                  QLatin1Char(';')));

    line(out, WjToken::NumberOfBackups);
    intValue(out, settings, WjKey::NumberOfBackups, 4);
    line(out, WjToken::FileSize4Warning);
    intValue(out, settings, WjKey::FileSize, 100);
    // The configuration's defaults for photo and sketch sizes; read without
    // creating the configuration object, whose destruction would store
    // every printout setting.
    line(out, WjToken::ImageSize);
    intValue(out, settings, WjKey::ImageSize, 1000);
    line(out, WjToken::SketchSize);
    intValue(out, settings, WjKey::SketchWidth, 800);
    intValue(out, settings, WjKey::SketchHeight, 600);

    line(out, WjToken::TipSetting);
    boolValue(out, settings, QStringLiteral("tips/showTipsOnStart"), false);
    intValue(out, settings, QStringLiteral("tips/lastShownTip"), -1);

    line(out, WjToken::PhotoalbumUploadSettings);
    intValue(out, settings, WjKey::PhotoAlbumLayoutIndex, 0);
    textValue(out, settings, WjKey::PhotoAlbumLayout);
    textValue(out, settings, WjKey::PhotoAlbumHost);
    textValue(out, settings, WjKey::PhotoAlbumUserId);
    textValue(out, settings, WjKey::PhotoAlbumFilename);

    line(out, WjToken::Language);
    line(out,
         settings.contains(QStringLiteral("language"))
             ? QString::number(settings.value(QStringLiteral("language")).toInt())
             : QString());

    line(out, WjToken::PrintSettings);
    settings.beginGroup(QStringLiteral("Printout"));
    textValue(out, settings, QStringLiteral("Kopfzeile"),
              QLatin1String(CWjConfig::DefaultHeaderFontText));
    textValue(out, settings, QStringLiteral("Überschriften"),
              QLatin1String(CWjConfig::DefaultTitleFontText));
    textValue(out, settings, QStringLiteral("Normaltext"),
              QLatin1String(CWjConfig::DefaultContentsFontText));
    textValue(out, settings, QStringLiteral("Fußzeile"),
              QLatin1String(CWjConfig::DefaultFooterFontText));
    intValue(out, settings, QStringLiteral("Left Margin"), 20);
    intValue(out, settings, QStringLiteral("Right Margin"), 15);
    intValue(out, settings, QStringLiteral("Top Margin"), 10);
    intValue(out, settings, QStringLiteral("Bottom Margin"), 15);
    settings.endGroup();

    line(out, WjToken::UserTexts);
    for (int language : languageCodes())
        writePrintTexts(out, language);
    line(out, WjToken::UserTextsEnd);

    line(out, WjToken::CompleterTexts);
    for (int language : languageCodes())
        writeCompleterTexts(out, language);
    line(out, WjToken::CompleterTextsEnd);

    line(out, WjToken::CompanyFormatSettings);
    settings.beginGroup(WjKey::CompanyOutputFormats);
    textValue(out, settings, WjKey::Format1Field1, Wj::EmptyFieldName);
    textValue(out, settings, WjKey::Format1Field2, QStringLiteral("company"));
    textValue(out, settings, WjKey::Format1Field3, QStringLiteral("type"));
    boolValue(out, settings, WjKey::Format1Field2InBrackets, false);
    boolValue(out, settings, WjKey::Format1Field3InBrackets, false);
    textValue(out, settings, WjKey::Format2Field1, Wj::EmptyFieldName);
    textValue(out, settings, WjKey::Format2Field2, QStringLiteral("lastname"));
    textValue(out, settings, WjKey::Format2Field3, QStringLiteral("company"));
    textValue(out, settings, WjKey::Format2Field4, QStringLiteral("type"));
    boolValue(out, settings, WjKey::Format2Field3InBrackets, false);
    boolValue(out, settings, WjKey::Format2Field4InBrackets, false);
    settings.endGroup();

    QVariant widths;
    if (settings.readValue(WjKey::Company1ColumnWidths, widths)) {
        line(out, WjToken::Company1Columnwidths);
        line(out, joinEach(widths.toStringList(), QLatin1Char(' ')));
    }
    if (settings.readValue(WjKey::Company2ColumnWidths, widths)) {
        line(out, WjToken::Company2Columnwidths);
        line(out, joinEach(widths.toStringList(), QLatin1Char(' ')));
    }

    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void KVXExchangeSettingsDialog::writePrintTexts(QTextStream &out, int language)
{
    CWjSettings settings;
    const QString group = QStringLiteral("printTexts_%1").arg(language);
    settings.beginGroup(group);
    if (settings.allKeys().isEmpty())
        return;
    line(out, group);
    line(out, QString::number(settings.value(QStringLiteral("version"), -1).toInt()));
    line(out, QStringLiteral("values"));
    const int count = settings.beginReadArray(QStringLiteral("values"));
    line(out, QString::number(count));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        multiLine(out, settings.value(QStringLiteral("centry")).toString());
        multiLine(out, settings.value(QStringLiteral("transEntry")).toString());
    }
    settings.endArray();
    line(out, WjToken::GroupEnd);
}

void KVXExchangeSettingsDialog::writeCompleterTexts(QTextStream &out, int language)
{
    CWjSettings settings;
    const QString group = QStringLiteral("completer_%1").arg(language);
    settings.beginGroup(group);
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        const QVariant value = settings.value(key);
        line(out, group + QLatin1Char('/') + key);
        const QString type = QString::fromLatin1(value.typeName());
        line(out, type);
        if (type == QLatin1String("QString"))
            multiLine(out, value.toString());
        else
            line(out, value.toString());
    }
}

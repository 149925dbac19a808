// Writer of the settings exchange file.
#include "exchange/kvxexchangesettingsdialog.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/wjconstants.h"

#include <QDate>
#include <QDir>
#include <QPair>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace {
// The format has no escape: a line break in a one-line value, or a line
// "$KVX$StringEnd" in a text, would end its record early and shift every
// record after it. Such values are left out and listed here.
QStringList g_leftOut;
QString g_writeError;

bool isOneLine(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

bool isWholeText(const QString &text)
{
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    for (const QStringRef &l : lines) {
        // Text mode reading drops the carriage return of a CR LF line end.
        if (l == WjToken::StringEnd
            || (l.endsWith(QLatin1Char('\r')) && l.chopped(1) == WjToken::StringEnd))
            return false;
    }
    return true;
}

void leaveOut(const QSettings &settings, const QString &key)
{
    g_leftOut << (settings.group().isEmpty() ? key : settings.group() + QLatin1Char('/') + key);
}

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
    const QString value = settings.value(key, fallback).toString();
    if (isOneLine(value)) {
        line(out, value);
    } else {
        leaveOut(settings, key);
        line(out, fallback);
    }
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

const QStringList &integerRecords()
{
    static const QStringList names { QStringLiteral("size"), QStringLiteral("tableID"),
                                     QStringLiteral("regIdx"), QStringLiteral("columnID") };
    return names;
}

// Each element followed by the separator, so a list ends with it.
QString joinEach(const QStringList &items, QChar separator)
{
    QString result;
    for (const QString &item : items)
        result += item + separator;
    return result;
}

void writePrintTexts(QTextStream &out, int language)
{
    CWjSettings settings;
    const QString group = QStringLiteral("printTexts_%1").arg(language);
    settings.beginGroup(group);
    if (settings.allKeys().isEmpty())
        return;
    line(out, group);
    line(out, QString::number(settings.value(QStringLiteral("version"), -1).toInt()));
    line(out, QStringLiteral("values"));
    // The count comes before the entries, so the pairs that cannot be
    // written are sorted out first.
    QList<QPair<QString, QString>> entries;
    const int count = settings.beginReadArray(QStringLiteral("values"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString entry = settings.value(QStringLiteral("centry")).toString();
        const QString translation = settings.value(QStringLiteral("transEntry")).toString();
        if (isWholeText(entry) && isWholeText(translation))
            entries.append({ entry, translation });
        else
            g_leftOut << QStringLiteral("%1/values/%2").arg(group).arg(i + 1);
    }
    settings.endArray();
    line(out, QString::number(entries.size()));
    for (const auto &entry : qAsConst(entries)) {
        multiLine(out, entry.first);
        multiLine(out, entry.second);
    }
    line(out, WjToken::GroupEnd);
}

void writeCompleterTexts(QTextStream &out, int language)
{
    CWjSettings settings;
    const QString group = QStringLiteral("completer_%1").arg(language);
    settings.beginGroup(group);
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        const QVariant value = settings.value(key);
        QString type = QString::fromLatin1(value.typeName());
        QString text = value.toString();
        // The store hands every value back as text; these records are
        // numbers, and the reader merges array sizes only when they say so.
        bool isNumber = false;
        const int number = text.trimmed().toInt(&isNumber);
        if (isNumber && integerRecords().contains(key.section(QLatin1Char('/'), -1))) {
            type = QStringLiteral("int");
            text = QString::number(number);
        }
        const bool isText = type == QLatin1String("QString");
        // A record that cannot be written is left out whole; the records
        // stand on their own.
        if (!isOneLine(key) || !isOneLine(type)
            || !(isText ? isWholeText(text) : isOneLine(text))) {
            g_leftOut << group + QLatin1Char('/') + key;
            continue;
        }
        line(out, group + QLatin1Char('/') + key);
        line(out, type);
        if (isText)
            multiLine(out, text);
        else
            line(out, text);
    }
}
} // namespace

const QList<int> &KVXExchangeSettingsDialog::languageCodes()
{
    static const QList<int> codes { 42, 31, 111, 95, 53, 54, 55, 51, 43, 96, 36 };
    return codes;
}

QString KVXExchangeSettingsDialog::writeError()
{
    return g_writeError;
}

bool KVXExchangeSettingsDialog::writeSettingsFile(const QString &path)
{
    g_leftOut.clear();
    g_writeError.clear();
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        g_writeError = QObject::tr("Die Datei %1 konnte nicht geschrieben werden.")
                           .arg(QDir::toNativeSeparators(path));
        return false;
    }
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
    const QString firms = joinEach(
        settings.value(QStringLiteral("MangelPrintDialog/Firms")).toStringList(), QLatin1Char(';'));
    if (isOneLine(firms)) {
        line(out, firms);
    } else {
        leaveOut(settings, QStringLiteral("MangelPrintDialog/Firms"));
        line(out, QString());
    }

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

    // The width sections are optional: one that cannot be written is left out whole.
    const QList<QPair<QString, QString>> widthSections {
        { WjKey::Company1ColumnWidths, WjToken::Company1Columnwidths },
        { WjKey::Company2ColumnWidths, WjToken::Company2Columnwidths }
    };
    for (const auto &section : widthSections) {
        QVariant widths;
        if (!settings.readValue(section.first, widths))
            continue;
        const QString text = joinEach(widths.toStringList(), QLatin1Char(' '));
        if (isOneLine(text)) {
            line(out, section.second);
            line(out, text);
        } else {
            leaveOut(settings, section.first);
        }
    }

    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        g_writeError = QObject::tr("Die Datei %1 konnte nicht geschrieben werden.")
                           .arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!file.commit()) {
        g_writeError = QObject::tr("Die Datei %1 konnte nicht geschrieben werden.")
                           .arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!g_leftOut.isEmpty()) {
        g_writeError = QObject::tr("Diese Einstellungen enthalten Zeilenumbrüche oder die Zeile "
                                   "\"%1\" und wurden nicht in die Datei geschrieben:\n%2")
                           .arg(WjToken::StringEnd, g_leftOut.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

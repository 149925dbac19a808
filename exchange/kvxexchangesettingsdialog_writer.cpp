// Writer of the settings exchange file.
#include "exchange/kvxexchangesettingsdialog.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxerror.h"
#include "core/wjconstants.h"
#include "exchange/kvxsettingsfileformat.h"

#include <QDate>
#include <QDir>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace {
// The format has no escape: a line break in a one-line value, or a line
// "$KVX$StringEnd" in a text, would end its record early and shift every
// record after it. Such values are left out; the writer lists their keys in
// the list it hands down.
using LeftOut = QStringList;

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

void line(QTextStream &out, const QString &text)
{
    out << text << '\n';
}

void multiLine(QTextStream &out, const QString &text)
{
    out << text << '\n' << WjToken::StringEnd << '\n';
}

enum class Kind { Text, Integer, Bool, Date, IdList, WidthList, Language };

struct ValueForm
{
    Kind kind;
    QString fallback;
};

// A default font as the configuration stores it when the store has none:
// the description QFont gives, without the blanks of the default's text.
// Written so, one's own file on a fresh account reads the same after a load
// and the end of the program, when the configuration stores its fonts.
QString storedFont(const char *defaultText)
{
    QFont font;
    font.fromString(QLatin1String(defaultText));
    return font.toString();
}

// Each one-line value of the file: how it is written and its default.
const QHash<QString, ValueForm> &valueForms()
{
    static const QHash<QString, ValueForm> forms = [] {
        QHash<QString, ValueForm> t;
        const QString none;
        t.insert(QStringLiteral("exportoptions_companylist"), { Kind::Text, none });
        for (const char *key : { "Current Report", "Selected Firma", "Anonymous", "Sort By Date",
                                 "Sort Ascending", "dateFilter" })
            t.insert(QStringLiteral("MangelPrintDialog/") + QLatin1String(key),
                     { Kind::Text, none });
        t.insert(QStringLiteral("MangelPrintDialog/fromDate"), { Kind::Date, none });
        t.insert(QStringLiteral("MangelPrintDialog/toDate"), { Kind::Date, none });
        t.insert(QStringLiteral("MangelPrintDialog/Firms"), { Kind::IdList, none });
        t.insert(WjKey::NumberOfBackups, { Kind::Integer, QStringLiteral("4") });
        t.insert(WjKey::FileSize, { Kind::Integer, QStringLiteral("100") });
        // The configuration's defaults for photo and sketch sizes; not read
        // from the configuration object, whose destruction would store every
        // printout setting.
        t.insert(WjKey::ImageSize, { Kind::Integer, QStringLiteral("1000") });
        t.insert(WjKey::SketchWidth, { Kind::Integer, QStringLiteral("800") });
        t.insert(WjKey::SketchHeight, { Kind::Integer, QStringLiteral("600") });
        t.insert(QStringLiteral("tips/showTipsOnStart"), { Kind::Bool, QStringLiteral("false") });
        t.insert(QStringLiteral("tips/lastShownTip"), { Kind::Integer, QStringLiteral("-1") });
        t.insert(WjKey::PhotoAlbumLayoutIndex, { Kind::Integer, QStringLiteral("0") });
        for (const QString &key : { WjKey::PhotoAlbumLayout, WjKey::PhotoAlbumHost,
                                    WjKey::PhotoAlbumUserId, WjKey::PhotoAlbumFilename })
            t.insert(key, { Kind::Text, none });
        t.insert(QStringLiteral("language"), { Kind::Language, none });
        t.insert(WjKey::PrintoutHeaderFont,
                 { Kind::Text, storedFont(CWjConfig::DefaultHeaderFontText) });
        t.insert(WjKey::PrintoutTitleFont,
                 { Kind::Text, storedFont(CWjConfig::DefaultTitleFontText) });
        t.insert(WjKey::PrintoutContentsFont,
                 { Kind::Text, storedFont(CWjConfig::DefaultContentsFontText) });
        t.insert(WjKey::PrintoutFooterFont,
                 { Kind::Text, storedFont(CWjConfig::DefaultFooterFontText) });
        t.insert(WjKey::PrintoutLeftMargin, { Kind::Integer, QStringLiteral("20") });
        t.insert(WjKey::PrintoutRightMargin, { Kind::Integer, QStringLiteral("15") });
        t.insert(WjKey::PrintoutTopMargin, { Kind::Integer, QStringLiteral("10") });
        t.insert(WjKey::PrintoutBottomMargin, { Kind::Integer, QStringLiteral("15") });
        const QString formats = WjKey::CompanyOutputFormats + QLatin1Char('/');
        t.insert(formats + WjKey::Format1Field1, { Kind::Text, Wj::EmptyFieldName });
        t.insert(formats + WjKey::Format1Field2, { Kind::Text, QStringLiteral("company") });
        t.insert(formats + WjKey::Format1Field3, { Kind::Text, QStringLiteral("type") });
        t.insert(formats + WjKey::Format1Field2InBrackets, { Kind::Bool, QStringLiteral("false") });
        t.insert(formats + WjKey::Format1Field3InBrackets, { Kind::Bool, QStringLiteral("false") });
        t.insert(formats + WjKey::Format2Field1, { Kind::Text, Wj::EmptyFieldName });
        t.insert(formats + WjKey::Format2Field2, { Kind::Text, QStringLiteral("lastname") });
        t.insert(formats + WjKey::Format2Field3, { Kind::Text, QStringLiteral("company") });
        t.insert(formats + WjKey::Format2Field4, { Kind::Text, QStringLiteral("type") });
        t.insert(formats + WjKey::Format2Field3InBrackets, { Kind::Bool, QStringLiteral("false") });
        t.insert(formats + WjKey::Format2Field4InBrackets, { Kind::Bool, QStringLiteral("false") });
        t.insert(WjKey::Company1ColumnWidths, { Kind::WidthList, none });
        t.insert(WjKey::Company2ColumnWidths, { Kind::WidthList, none });
        return t;
    }();
    return forms;
}

// Each element followed by the separator, so a list ends with it.
QString joinEach(const QStringList &items, QChar separator)
{
    QString result;
    for (const QString &item : items)
        result += item + separator;
    return result;
}

// The line of one value as the file holds it; false when the value cannot
// be written on one line, the line then being the default.
bool valueLine(QSettings &settings, const QString &key, QString &text, LeftOut &leftOut)
{
    const ValueForm form = valueForms().value(key, { Kind::Text, QString() });
    switch (form.kind) {
    case Kind::Text:
        text = settings.value(key, form.fallback).toString();
        break;
    case Kind::Integer:
        text = QString::number(settings.value(key, form.fallback.toInt()).toInt());
        return true;
    case Kind::Bool:
        text = settings.value(key, form.fallback == QLatin1String("true")).toBool()
            ? QStringLiteral("true")
            : QStringLiteral("false");
        return true;
    case Kind::Date: {
        const QDate date = settings.value(key).toDate();
        text = date.isValid() ? date.toString(Qt::ISODate) : QString();
        return true;
    }
    case Kind::IdList:
        text = joinEach(settings.value(key).toStringList(), QLatin1Char(';'));
        break;
    case Kind::WidthList:
        text = joinEach(settings.value(key).toStringList(), QLatin1Char(' '));
        break;
    case Kind::Language:
        text = settings.contains(key) ? QString::number(settings.value(key).toInt()) : QString();
        return true;
    }
    if (isOneLine(text))
        return true;
    leftOut << key;
    text = form.fallback;
    return false;
}

void value(QTextStream &out, QSettings &settings, const QString &key, LeftOut &leftOut)
{
    QString text;
    valueLine(settings, key, text, leftOut);
    line(out, text);
}

const QStringList &integerRecords()
{
    static const QStringList names { QStringLiteral("size"), QStringLiteral("tableID"),
                                     QStringLiteral("regIdx"), QStringLiteral("columnID") };
    return names;
}

void writePrintTexts(QTextStream &out, int language, LeftOut &leftOut)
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
            leftOut << QStringLiteral("%1/values/%2").arg(group).arg(i + 1);
    }
    settings.endArray();
    line(out, QString::number(entries.size()));
    for (const auto &entry : qAsConst(entries)) {
        multiLine(out, entry.first);
        multiLine(out, entry.second);
    }
    line(out, WjToken::GroupEnd);
}

void writeCompleterTexts(QTextStream &out, int language, LeftOut &leftOut)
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
            leftOut << group + QLatin1Char('/') + key;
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

QString KVXExchangeSettingsDialog::currentLine(QSettings &settings, const QString &key)
{
    QString text;
    LeftOut ignored;
    valueLine(settings, key, text, ignored);
    return text;
}

KVXError KVXExchangeSettingsDialog::writeSettingsFile(const QString &path)
{
    if (path.isEmpty())
        return KVXError::warning(tr("Einstellungen speichern"),
                                 tr("Es wurde kein Dateiname angegeben."));
    const auto notWritten = [&path]() {
        return KVXError::warning(tr("Einstellungen speichern"),
                                 QObject::tr("Die Datei %1 konnte nicht geschrieben werden.")
                                     .arg(QDir::toNativeSeparators(path)));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return notWritten();
    QTextStream out(&file);
    out.setCodec(QTextCodec::codecForName("utf-8"));
    out.setGenerateByteOrderMark(false);

    CWjSettings settings;
    LeftOut leftOut;
    for (const auto &section : KVXSettingsFileFormat::sections()) {
        if (section.first == WjToken::UserTexts) {
            line(out, WjToken::UserTexts);
            for (int language : KVXSettingsFileFormat::languageCodes())
                writePrintTexts(out, language, leftOut);
            line(out, WjToken::UserTextsEnd);
            continue;
        }
        if (section.first == WjToken::CompleterTexts) {
            line(out, WjToken::CompleterTexts);
            for (int language : KVXSettingsFileFormat::languageCodes())
                writeCompleterTexts(out, language, leftOut);
            line(out, WjToken::CompleterTextsEnd);
            continue;
        }
        // The width sections are optional: one that cannot be written is
        // left out whole.
        const bool optional = section.first == WjToken::Company1Columnwidths
            || section.first == WjToken::Company2Columnwidths;
        if (optional) {
            const QString &key = section.second.first();
            QString text;
            if (!settings.contains(key) || !valueLine(settings, key, text, leftOut))
                continue;
            line(out, section.first);
            line(out, text);
            continue;
        }
        line(out, section.first);
        for (const QString &key : section.second)
            value(out, settings, key, leftOut);
    }

    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return notWritten();
    }
    if (!file.commit())
        return notWritten();
    if (!leftOut.isEmpty())
        return KVXError::warning(tr("Einstellungen speichern"),
                                 QObject::tr("Diese Einstellungen enthalten Zeilenumbrüche oder "
                                             "die Zeile \"%1\" und wurden nicht in die Datei "
                                             "geschrieben:\n%2")
                                     .arg(WjToken::StringEnd, leftOut.join(QLatin1Char('\n'))));
    return KVXError();
}

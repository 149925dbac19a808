// Writer of the settings exchange file.
#include "exchange/kvxexchangesettingsdialog.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxerror.h"
#include "core/kvxlanguage.h"
#include "core/kvxsettingsfileformat.h"
#include "core/printtextstore.h"
#include "core/wjconstants.h"
#include "platform/kvxfileplacing.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFont>
#include <QPair>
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

using Format = KVXSettingsFileFormat::Kind;

// A default font as the configuration stores it when the store has none:
// the description QFont gives, without the blanks of the default's text.
// Written so, one's own file on a fresh account reads the same after a load
// and the end of the program, when the configuration stores its fonts.
QString storedFont(const QString &defaultText)
{
    QFont font;
    font.fromString(defaultText);
    return font.toString();
}

// The line of a row's default, where a value cannot be written.
QString fallbackLine(const KVXSettingsFileFormat::Row &row)
{
    switch (row.kind) {
    case Format::Font:
        return storedFont(row.fallback.toString());
    case Format::Bool:
        return row.fallback.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return row.fallback.toString();
    }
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
bool valueLine(QSettings &settings, const KVXSettingsFileFormat::Row &row, QString &text,
               LeftOut &leftOut)
{
    const QString &key = row.key;
    switch (row.kind) {
    case Format::Text:
        text = settings.value(key, row.fallback).toString();
        break;
    case Format::Font:
        text = settings.contains(key) ? settings.value(key).toString() : fallbackLine(row);
        break;
    case Format::Integer:
        // As the program uses it: a value no dialog would store goes as the
        // number this PC works with, never as the wrap of a longer one.
        text = QString::number(KVXSettingsFileFormat::storedInt(settings, key));
        return true;
    case Format::Bool:
        text = settings.value(key, row.fallback).toBool() ? QStringLiteral("true")
                                                          : QStringLiteral("false");
        return true;
    case Format::Date: {
        const QDate date = settings.value(key).toDate();
        text = date.isValid() ? date.toString(Qt::ISODate) : QString();
        return true;
    }
    case Format::IdList:
        text = joinEach(settings.value(key).toStringList(), QLatin1Char(';'));
        break;
    case Format::WidthList:
        text = joinEach(settings.value(key).toStringList(), QLatin1Char(' '));
        break;
    case Format::Language:
        // Nothing chosen goes as nothing, so the other PC keeps its own
        // account's language; anything else as the language this PC shows.
        text = settings.value(key).toString().trimmed().isEmpty()
            ? QString()
            : QString::number(KVXLanguage::storedLanguage(settings));
        return true;
    }
    if (isOneLine(text))
        return true;
    leftOut << key;
    text = fallbackLine(row);
    return false;
}

void value(QTextStream &out, QSettings &settings, const KVXSettingsFileFormat::Row &row,
           LeftOut &leftOut)
{
    QString text;
    valueLine(settings, row, text, leftOut);
    line(out, text);
}

void writePrintTexts(QTextStream &out, int language, LeftOut &leftOut)
{
    CWjSettings settings;
    if (!PrintTextStore::isStored(settings, language))
        return;
    const PrintTexts texts = PrintTextStore::read(settings, language);
    line(out, PrintTextStore::group(language));
    line(out, QString::number(texts.version));
    line(out, PrintTextStore::arrayName());
    // The count comes before the entries, so the pairs that cannot be
    // written are sorted out first.
    QList<QPair<QString, QString>> entries;
    for (int i = 0; i < texts.pairs.size(); ++i) {
        const auto &pair = texts.pairs.at(i);
        if (isWholeText(pair.first) && isWholeText(pair.second))
            entries.append(pair);
        else
            leftOut << PrintTextStore::pairKey(language, i);
    }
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
    const QString group = completerLanguageGroup(language);
    const QVector<CompleterRecord> records = readCompleterRecords(settings, language);
    for (const CompleterRecord &record : records) {
        const QString &key = record.key;
        const QString type = record.isNumber ? QStringLiteral("int")
                                             : QString::fromLatin1(record.value.typeName());
        const QString text = record.value.toString();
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
    const KVXSettingsFileFormat::Row *row = KVXSettingsFileFormat::row(key);
    if (!row)
        return QString();
    QString text;
    LeftOut ignored;
    valueLine(settings, *row, text, ignored);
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
    // Written whole beside the chosen name and put in its place when done.
    KVXFilePlacing::SaveFile file(path);
    if (!file.open())
        return notWritten();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream out(&buffer);
    out.setCodec(QTextCodec::codecForName("utf-8"));
    out.setGenerateByteOrderMark(false);

    CWjSettings settings;
    LeftOut leftOut;
    for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections()) {
        if (section.token == WjToken::UserTexts) {
            line(out, WjToken::UserTexts);
            for (int language : KVXSettingsFileFormat::languageCodes())
                writePrintTexts(out, language, leftOut);
            line(out, WjToken::UserTextsEnd);
            continue;
        }
        if (section.token == WjToken::CompleterTexts) {
            line(out, WjToken::CompleterTexts);
            for (int language : KVXSettingsFileFormat::languageCodes())
                writeCompleterTexts(out, language, leftOut);
            line(out, WjToken::CompleterTextsEnd);
            continue;
        }
        // An optional section that cannot be written is left out whole.
        if (section.optional) {
            const KVXSettingsFileFormat::Row &row = section.rows.first();
            QString text;
            if (!settings.contains(row.key) || !valueLine(settings, row, text, leftOut))
                continue;
            line(out, section.token);
            line(out, text);
            continue;
        }
        line(out, section.token);
        for (const KVXSettingsFileFormat::Row &row : section.rows)
            value(out, settings, row, leftOut);
    }

    out.flush();
    if (out.status() != QTextStream::Ok)
        return notWritten();
    if (!file.write(bytes) || !file.commit())
        return notWritten();
    if (!leftOut.isEmpty())
        return KVXError::warning(tr("Einstellungen speichern"),
                                 QObject::tr("Diese Einstellungen enthalten Zeilenumbrüche oder "
                                             "die Zeile \"%1\" und wurden nicht in die Datei "
                                             "geschrieben:\n%2")
                                     .arg(WjToken::StringEnd, leftOut.join(QLatin1Char('\n'))));
    return KVXError();
}

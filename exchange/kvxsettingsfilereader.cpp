// The reader's checks of single values: which keys a file may set, the
// ranges the dialogs allow, and how a value compares with the stored one.
#include "exchange/kvxsettingsfilereader.h"

#include "core/companyoutputformat.h"
#include "core/completerstore.h"
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxerror.h"
#include "core/kvxplainfile.h"
#include "core/kvxsettingsfileformat.h"
#include "core/printtextstore.h"
#include "core/wjconstants.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxexchangesettingsdialog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextCodec>
#include <QTextStream>

namespace {

// The texts keep the translation context they always had.
QString tr(const char *text)
{
    return KVXExchangeSettingsDialog::tr(text);
}

// "completer_<code>/" with one of the interface languages, and a key below it.
bool isCompleterKey(const QString &key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    int language = 0;
    return slash > 0 && slash < key.size() - 1
        && isCompleterLanguageGroup(key.left(slash), &language)
        && KVXSettingsFileFormat::languageCodes().contains(language);
}

QStringList idList(const QString &line)
{
    // The program ends every id with ";"; a file written by hand may leave
    // the last one off, and its last id counts all the same.
    QStringList ids = line.split(QLatin1Char(';'));
    if (ids.last().trimmed().isEmpty())
        ids.removeLast();
    return ids;
}

QDate dateValue(const QString &line)
{
    return QDate::fromString(line, Qt::ISODate);
}

// The names in a warning, the first few of a long list.
QString listed(QStringList names)
{
    names.removeDuplicates();
    constexpr int Shown = 20;
    if (names.size() <= Shown)
        return names.join(QLatin1Char('\n'));
    return QStringList(names.mid(0, Shown)).join(QLatin1Char('\n')) + QLatin1Char('\n')
        + QCoreApplication::translate("KVXExchangeSettingsDialog", "… und %1 weitere")
              .arg(names.size() - Shown);
}

// A file can come from anyone: it may choose neither the script the album
// upload runs nor the server the album and the password go to.
bool isKeptOut(const QString &key, const QString &value)
{
    if (key == WjKey::PhotoAlbumLayout || key == WjKey::PhotoAlbumHost)
        return true;
    bool ok = false;
    const int index = value.trimmed().toInt(&ok);
    return key == WjKey::PhotoAlbumLayoutIndex && ok && index == 3;
}

QString rangeRefusal(const QString &key, const QString &value, const KVXRange &range)
{
    return QCoreApplication::translate("KVXExchangeSettingsDialog", "%1 = %2 (erlaubt: %3 bis %4)")
        .arg(key, value.left(40))
        .arg(range.minimum)
        .arg(range.maximum);
}

bool isInRange(const QString &text, const KVXRange &range)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && range.contains(number);
}

// Whether a value line says what the store holds. Fonts are compared by
// their fields: the stored defaults carry a blank before the size that the
// font's own description lacks, and either form names the same font.
bool isSameLine(const KVXSettingsFileFormat::Row &row, const QString &value, const QString &current)
{
    if (value == current)
        return true;
    if (row.kind != KVXSettingsFileFormat::Kind::Font)
        return false;
    const QStringList a = value.split(QLatin1Char(','));
    const QStringList b = current.split(QLatin1Char(','));
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).trimmed() != b.at(i).trimmed())
            return false;
    }
    return true;
}

// A font as the program writes it (QFont's description): family, point size,
// pixel size (-1: the size is in points), style hint, weight, style,
// underline, strike-out, fixed pitch, raw mode and, where the font has one,
// its style name. Blanks around a number are read, as the stored defaults
// hold them. Anything else would be taken by the font parser as a family
// name with some size and reach the printouts unnoticed.
bool isFontDescription(const QString &value)
{
    const QStringList fields = value.split(QLatin1Char(','));
    if (fields.size() != 10 && fields.size() != 11)
        return false;
    if (fields.at(0).trimmed().isEmpty())
        return false;
    bool ok = false;
    const double points = fields.at(1).trimmed().toDouble(&ok);
    if (!ok || points < CWjRanges::FontPointSize.minimum
        || points > CWjRanges::FontPointSize.maximum)
        return false;
    // Pixel size, style hint (QFont::StyleHint), weight, style (QFont::Style)
    // and the four flags.
    static const KVXRange numbers[]
        = { { -1, -1 }, { 0, 8 }, { 0, 99 }, { 0, 2 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } };
    for (int i = 0; i < 8; ++i) {
        if (!isInRange(fields.at(i + 2), numbers[i]))
            return false;
    }
    return true;
}

// Empty when the value is one its own dialog could have stored; otherwise
// the line that names it in the warning.
QString outOfRange(const KVXSettingsFileFormat::Row &row, const QString &value)
{
    const QString &key = row.key;
    if (row.range)
        return isInRange(value, *row.range) ? QString() : rangeRefusal(key, value, *row.range);

    if (row.kind == KVXSettingsFileFormat::Kind::Language) {
        bool ok = false;
        const int code = value.trimmed().toInt(&ok);
        if (ok && KVXSettingsFileFormat::languageCodes().contains(code))
            return QString();
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 = %2 (keine Sprache des Programms)")
            .arg(key, value.left(40));
    }
    if (row.kind == KVXSettingsFileFormat::Kind::Font) {
        const KVXRange &sizes = CWjRanges::FontPointSize;
        if (isFontDescription(value))
            return QString();
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 = %2 (keine Schriftangabe der Form "
                                           "\"Arial,10,-1,5,50,0,0,0,0,0\"; Schriftgröße "
                                           "erlaubt: %3 bis %4 Punkt)")
            .arg(key, value.left(60))
            .arg(sizes.minimum)
            .arg(sizes.maximum);
    }
    if (row.kind == KVXSettingsFileFormat::Kind::WidthList) {
        const QStringList widths = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool valid = widths.size() <= companyFieldNames().size();
        for (const QString &width : widths)
            valid = valid && isInRange(width, CWjRanges::ColumnWidth);
        if (valid)
            return QString();
        return QCoreApplication::translate(
                   "KVXExchangeSettingsDialog",
                   "%1 = %2 (erlaubt: höchstens %3 Spalten von %4 bis %5 Pixel)")
            .arg(key, value.left(60))
            .arg(companyFieldNames().size())
            .arg(CWjRanges::ColumnWidth.minimum)
            .arg(CWjRanges::ColumnWidth.maximum);
    }
    return QString();
}

// A suggestion record whose list size or entry number goes beyond what a
// list may hold: the readers of the lists walk every entry up to the size.
QString completerRecordRefusal(const QString &key, const QString &type, const QString &value)
{
    const QStringList parts = key.split(QLatin1Char('/'));
    const int max = KVXCompleterExchange::MaxListEntries;
    // As deep as the suggestion exchange takes a key, and every part one
    // level of it inside its own group: ".." would name another group.
    if (parts.size() > KVXCompleterExchange::MaxDepth)
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 (%2 Ebenen; erlaubt: höchstens %3)")
            .arg(key.left(200))
            .arg(parts.size())
            .arg(KVXCompleterExchange::MaxDepth);
    for (int i = 1; i < parts.size(); ++i) {
        if (!KVXCompleterExchange::isKeyPart(parts.at(i)))
            return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                               "%1 (ungültiger Schlüsselteil \"%2\")")
                .arg(key.left(200), parts.at(i).left(40));
    }
    if (!completerEntryNumbersWithin(key, 1, max))
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 (erlaubt: Eintrag 1 bis %2)")
            .arg(key.left(200))
            .arg(max);
    if (type == QLatin1String("QString") && value.size() > KVXCompleterExchange::MaxTextLength)
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 (%2 Zeichen; erlaubt: höchstens %3)")
            .arg(key.left(200))
            .arg(value.size())
            .arg(KVXCompleterExchange::MaxTextLength);
    if (type == QLatin1String("int") && isCompleterCountRecord(key)) {
        bool ok = false;
        const qlonglong size = value.trimmed().toLongLong(&ok);
        if (!ok || size < 0 || size > max)
            return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                               "%1 = %2 (erlaubt: 0 bis %3)")
                .arg(key.left(200), value.left(40))
                .arg(max);
    }
    return QString();
}

// A line that begins as a section token does ("$KVX$"; a later version, or a
// hand, may write any name after it, blanks too) and is none of the tokens
// the writer puts at a section's start or end.
bool isUnknownSectionToken(const QString &token)
{
    if (!token.startsWith(QLatin1String("$KVX$")))
        return false;
    for (const QString &known :
         { WjToken::UserTexts, WjToken::UserTextsEnd, WjToken::CompleterTexts,
           WjToken::CompleterTextsEnd, WjToken::StringEnd, WjToken::GroupEnd })
        if (token == known)
            return false;
    for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections())
        if (token == section.token)
            return false;
    return true;
}

} // namespace

KVXError KVXSettingsFileReader::read(const QString &path, bool restore)
{
    m_restore = restore;
    QFile file;
    QString reason;
    if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly, &reason)) {
        m_refusal = KVXError::critical(tr("Fehler"),
                                       tr("Die Datei %1 konnte nicht geladen werden.\n%2")
                                           .arg(QDir::toNativeSeparators(path), reason));
        return m_refusal;
    }
    // No settings file comes near the size the suggestion exchange allows;
    // one beyond it is not read at all, so it can neither keep the program
    // busy nor fill the store that every save copies twice.
    QByteArray bytes = file.read(KVXCompleterExchange::MaxFileSize + 1);
    file.close();
    if (bytes.size() > KVXCompleterExchange::MaxFileSize) {
        m_refusal
            = KVXError::critical(tr("Fehler"),
                                 tr("Die Datei %1 ist größer als %2 MiB und wurde nicht geladen; "
                                    "eine Einstellungsdatei ist nie so groß.")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(KVXCompleterExchange::MaxFileSize / (1024 * 1024)));
        return m_refusal;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&buffer);
    in.setCodec(QTextCodec::codecForName("utf-8"));
    if (!collect(in, path))
        return m_refusal.isError() ? m_refusal : KVXError::failureWithoutError();
    store();
    reportLeftOut();
    return KVXError();
}

bool KVXSettingsFileReader::readLineChecked(QTextStream &in, QString &line)
{
    line = in.readLine();
    ++m_lineNumber;
    if (line.isNull()) {
        m_refusal = KVXError::critical(tr("Fehler"),
                                       tr("unerwartetes Dateiende in Zeile %1!").arg(m_lineNumber));
        return false;
    }
    return true;
}

bool KVXSettingsFileReader::readText(QTextStream &in, QString &text)
{
    QStringList lines;
    QString line;
    for (;;) {
        if (!readLineChecked(in, line))
            return false;
        if (line == WjToken::StringEnd)
            break;
        lines << line;
    }
    text = lines.join(QLatin1Char('\n'));
    return true;
}

// Reads count lines for a section; false (after the message) when the file
// ends first.
bool KVXSettingsFileReader::readLines(QTextStream &in, int count, QStringList &lines)
{
    lines.clear();
    QString line;
    for (int i = 0; i < count; ++i) {
        if (!readLineChecked(in, line))
            return false;
        lines << line;
    }
    return true;
}

void KVXSettingsFileReader::setText(const QString &key, const QString &value)
{
    storeKey(key, [key, value](CWjSettings &s) { s.setValue(key, value); });
}

void KVXSettingsFileReader::storeKey(const QString &key, Store store)
{
    const auto earlier = m_keyStores.constFind(key);
    if (earlier != m_keyStores.constEnd()) {
        m_stores[*earlier] = [](CWjSettings &) {};
        m_keyStores.erase(earlier);
    }
    if (!store)
        return;
    m_keyStores.insert(key, m_stores.size());
    m_stores << store;
}

bool KVXSettingsFileReader::readPrintTexts(QTextStream &in)
{
    QString line;
    do {
        if (!readLineChecked(in, line))
            return false;
        // A group's line: anything that begins as one, so that a group this
        // program does not take is read past whole and named.
        if (!PrintTextStore::beginsAsGroup(line))
            continue;
        const QString group = line;
        QStringList head;
        if (!readLines(in, 3, head))
            return false;
        PrintTexts texts;
        texts.version = head.at(0).toInt();
        const QString arrayName = head.at(1);
        const int count = head.at(2).toInt();
        for (int i = 0; i < count; ++i) {
            QString entry, translation;
            if (!readText(in, entry) || !readText(in, translation))
                return false;
            texts.pairs.append({ entry, translation });
        }
        int language = 0;
        if (!PrintTextStore::isGroup(group, &language)
            || !KVXSettingsFileFormat::languageCodes().contains(language)) {
            m_skipped << group;
            continue;
        }
        // Stored, texts of another form would be kept and never shown.
        if (!PrintTextStore::isReadable(texts.version, arrayName)) {
            m_unreadable << tr("%1 (Liste \"%2\", Version %3)")
                                .arg(group.left(200), arrayName.left(40), head.at(0).left(20));
            continue;
        }
        m_stores <<
            [language, texts](CWjSettings &s) { PrintTextStore::write(s, language, texts); };
    } while (line != WjToken::UserTextsEnd);
    return true;
}

bool KVXSettingsFileReader::readCompleterTexts(QTextStream &in)
{
    if (m_restore)
        m_stores << [](CWjSettings &) { KVXExchangeSettingsDialog::clearAllCompleterTexts(); };
    const CWjSettings &current = *m_current;
    QString line;
    for (;;) {
        if (!readLineChecked(in, line))
            return false;
        if (line == WjToken::CompleterTextsEnd)
            return true;
        const QString key = line.trimmed();
        if (!readLineChecked(in, line))
            return false;
        const QString type = line.trimmed();
        const int typeLine = m_lineNumber;
        if (++m_records > KVXCompleterExchange::MaxKeys) {
            m_tooManyRecords = true;
            return false;
        }
        QString value;
        if (type == QLatin1String("int") || type == QLatin1String("bool")) {
            if (!readLineChecked(in, line))
                return false;
            value = line;
        } else if (type == QLatin1String("QString")) {
            if (!readText(in, value))
                return false;
        } else {
            // Told once with the rest of what was left out: a file of many
            // such records must not cost a box each.
            if (m_unknownTypes++ == 0)
                m_firstUnknownTypeLine = typeLine;
            continue;
        }
        // A file may come from anyone: its records reach the suggestion
        // texts and nothing else of the store.
        if (!isCompleterKey(key)) {
            m_skipped << key;
            continue;
        }
        const QString refusal = completerRecordRefusal(key, type, value);
        if (!refusal.isEmpty()) {
            m_refused << refusal;
            continue;
        }
        // The entries of one list: a list holds one text per entry, so
        // more records than a list may hold entries are refused.
        const QString list = completerEntryList(key);
        if (!list.isEmpty() && ++m_listRecords[list] > KVXCompleterExchange::MaxListEntries) {
            m_refused << tr("%1 (erlaubt: höchstens %2 Einträge je Liste)")
                             .arg(key.left(200))
                             .arg(KVXCompleterExchange::MaxListEntries);
            continue;
        }
        if (type == QLatin1String("int")) {
            const int number = value.toInt();
            if (isCompleterCountRecord(key)) {
                m_stores << [key, number](CWjSettings &s) { storeCompleterCount(s, key, number); };
            } else if (m_restore) {
                // The removal before took them; without them the lists
                // lose their table, field and register.
                m_stores << [key, number](CWjSettings &s) { storeCompleterRecord(s, key, number); };
            }
        } else {
            const QString text = type == QLatin1String("QString") ? value : value.trimmed();
            // The suggestion texts already here stay untouched (a restore
            // has removed them first, so it stores every text).
            if (m_restore || current.value(key).toString() != text || !current.contains(key))
                storeKey(key, [key, text](CWjSettings &s) { storeCompleterRecord(s, key, text); });
            else
                storeKey(key);
        }
    }
}

// One value line of a section: nothing happens when it says what the store
// already holds, so loading one's own file changes nothing.
void KVXSettingsFileReader::consider(const KVXSettingsFileFormat::Row &row, const QString &value)
{
    using Kind = KVXSettingsFileFormat::Kind;
    const QString &key = row.key;
    // Whatever this line makes of the key, an earlier section of the same
    // name no longer counts.
    storeKey(key);
    if (isSameLine(row, value, KVXExchangeSettingsDialog::currentLine(*m_current, key)))
        return;
    if (row.kind == Kind::Language && value.trimmed().isEmpty())
        return; // the other PC never chose one
    if (isKeptOut(key, value)) {
        m_keptOut << key;
        return;
    }
    const QString refusal = outOfRange(row, value);
    if (!refusal.isEmpty()) {
        m_refused << refusal;
        return;
    }
    switch (row.kind) {
    case Kind::Text:
    case Kind::Bool:
    case Kind::Font:
        setText(key, value);
        break;
    case Kind::Integer:
    case Kind::Language: {
        const int number = value.toInt();
        storeKey(key, [key, number](CWjSettings &s) { s.setValue(key, number); });
        break;
    }
    case Kind::Date: {
        const QDate date = dateValue(value);
        storeKey(key, [key, date](CWjSettings &s) { s.setValue(key, date); });
        break;
    }
    case Kind::IdList: {
        const QStringList ids = idList(value);
        storeKey(key, [key, ids](CWjSettings &s) { s.setValue(key, ids); });
        break;
    }
    case Kind::WidthList: {
        const QStringList widths = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        storeKey(key, [key, widths](CWjSettings &s) { s.writeValue(key, widths); });
        break;
    }
    }
}

// The first pass: reads the whole file and collects what it would store.
bool KVXSettingsFileReader::collect(QTextStream &in, const QString &path)
{
    // What the store holds now, to leave alone what the file repeats.
    CWjSettings current;
    m_current = &current;
    QString line;
    while (!in.atEnd()) {
        if (!readLineChecked(in, line))
            return false;
        const QString token = line.trimmed();
        if (token == WjToken::UserTexts) {
            m_settingsFile = true;
            if (!readPrintTexts(in))
                return false;
            continue;
        }
        if (token == WjToken::CompleterTexts) {
            m_settingsFile = true;
            if (readCompleterTexts(in))
                continue;
            if (m_tooManyRecords) {
                m_refusal
                    = KVXError::critical(tr("Fehler"),
                                         tr("Die Datei %1 enthält mehr als %2 Vorschlagstexte und "
                                            "wurde nicht geladen.")
                                             .arg(QDir::toNativeSeparators(path))
                                             .arg(KVXCompleterExchange::MaxKeys));
            }
            return false;
        }
        bool known = false;
        for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections()) {
            if (token != section.token || section.rows.isEmpty())
                continue;
            known = true;
            m_settingsFile = true;
            QStringList values;
            if (!readLines(in, section.rows.size(), values))
                return false;
            for (int i = 0; i < values.size(); ++i)
                consider(section.rows.at(i), values.at(i));
            m_formatsRead = m_formatsRead || token == WjToken::CompanyFormatSettings;
            break;
        }
        // A section of a later version: its lines are read as lines between
        // sections, so nothing of it is stored, but the user learns it was
        // there.
        if (!known && isUnknownSectionToken(token) && !m_unknownSections.contains(token.left(200)))
            m_unknownSections << token.left(200);
    }
    // Read to its end without one section: whatever it is, loading it would
    // look like a success and change nothing.
    if (!m_settingsFile) {
        m_refusal = KVXError::critical(
            tr("Fehler"),
            tr("Die Datei %1 ist keine Einstellungsdatei.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

// The second pass: stores what the first collected, and makes the program
// use it.
void KVXSettingsFileReader::store()
{
    {
        CWjSettings settings;
        for (const Store &store : qAsConst(m_stores))
            store(settings);
        settings.sync();
    }
    if (m_formatsRead)
        loadCompanyOutputFormats();
    // The configuration keeps the printout fonts and margins in memory and
    // stores them again when a printout ends and at exit; without reading
    // them anew the imported ones would be overwritten.
    CWjConfig::instance()->readSettings();
    updateCompletersInUse();
    KVXExchangeSettingsDialog::companyColumnWidthsImported()->mark();
}

// Everything left out, in one warning.
void KVXSettingsFileReader::reportLeftOut()
{
    QStringList parts;
    if (m_unknownTypes > 0) {
        parts << tr("unbekannter Datentyp im Abschnitt Completertexte (Zeile %1).")
                     .arg(m_firstUnknownTypeLine)
                + QLatin1Char(' ')
                + (m_unknownTypes == 1
                       ? tr("Dieser Eintrag wurde nicht übernommen.")
                       : tr("Insgesamt %1 Einträge mit unbekanntem Datentyp wurden nicht "
                            "übernommen.")
                             .arg(m_unknownTypes));
    }
    if (!m_unknownSections.isEmpty()) {
        parts << tr("Diese Abschnitte der Datei kennt diese Programmversion nicht; aus ihnen "
                    "wurde nichts übernommen:\n%1")
                     .arg(listed(m_unknownSections));
    }
    if (!m_skipped.isEmpty()) {
        parts << tr("Diese Einträge der Datei gehören nicht zu den Vorschlagstexten "
                    "oder Drucktexten und wurden nicht übernommen:\n%1")
                     .arg(listed(m_skipped));
    }
    if (!m_unreadable.isEmpty()) {
        parts << tr("Diese Drucktexte der Datei haben eine Form, die dieses Programm nicht "
                    "liest (erwartet: Liste \"%1\", Version %2 oder später), und wurden nicht "
                    "übernommen:\n%3")
                     .arg(PrintTextStore::arrayName())
                     .arg(PrintTextStore::Version)
                     .arg(listed(m_unreadable));
    }
    if (!m_refused.isEmpty()) {
        parts << tr("Diese Werte liegen außerhalb des Bereichs, den ihr Dialog erlaubt, und "
                    "wurden nicht übernommen:\n%1")
                     .arg(listed(m_refused));
    }
    if (!m_keptOut.isEmpty()) {
        parts << tr("Layout-Script und FTP-Server des Fotoalbums werden nicht aus einer Datei "
                    "übernommen. Bitte wählen Sie sie im Dialog \"Fotoalbum hochladen\" "
                    "selbst:\n%1")
                     .arg(listed(m_keptOut));
    }
    if (!parts.isEmpty())
        m_leftOut
            = KVXError::warning(tr("Einstellungen laden"), parts.join(QStringLiteral("\n\n")));
}

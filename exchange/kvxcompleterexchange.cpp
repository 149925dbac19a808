#include "exchange/kvxcompleterexchange.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxplainfile.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString LastSyncKey = QStringLiteral("syncCompleter/lastSyncCompleter");
const QString RootName = QStringLiteral("Settings");
const QString ValuePrefix = QStringLiteral("value_");

// The names that the historic mapping turns into valid element names of
// their own; a reader turns them back wherever they appear.
const QList<QPair<QString, QString>> &specialNames()
{
    static const QList<QPair<QString, QString>> names {
        { QStringLiteral("Equipo, máquina"), QStringLiteral("Equipo_máquina") },
        { QStringLiteral("Nº índice"), QStringLiteral("No_índice") },
    };
    return names;
}

const QRegularExpression &escapePattern()
{
    static const QRegularExpression pattern(QStringLiteral("_x([0-9A-F]{4,6})_"));
    return pattern;
}

bool inRanges(uint c, std::initializer_list<std::pair<uint, uint>> ranges)
{
    for (const auto &range : ranges) {
        if (c >= range.first && c <= range.second)
            return true;
    }
    return false;
}

// XML 1.0 name characters, narrowed to letters (and, after the first
// character, digits and marks) so that readers of either edition of the
// rules accept them. No ":": the reader treats it as a namespace prefix.
bool isNameCharacter(uint c, bool first)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return true;
    if (c < 0x80)
        return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
    if (c > 0xFFFF)
        return false;
    const QChar ch(static_cast<ushort>(c));
    const bool startRange = inRanges(c,
                                     { { 0xC0, 0xD6 },
                                       { 0xD8, 0xF6 },
                                       { 0xF8, 0x2FF },
                                       { 0x370, 0x37D },
                                       { 0x37F, 0x1FFF },
                                       { 0x2C00, 0x2FEF },
                                       { 0x3001, 0xD7FF },
                                       { 0xF900, 0xFDCF },
                                       { 0xFDF0, 0xFFFD } });
    if (startRange && ch.isLetter())
        return true;
    if (first)
        return false;
    const bool mark
        = ch.category() == QChar::Mark_NonSpacing || ch.category() == QChar::Mark_SpacingCombining;
    return (startRange && (ch.isDigit() || mark)) || inRanges(c, { { 0x300, 0x36F } });
}

QString escaped(uint c)
{
    return QStringLiteral("_x")
        + QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')) + QLatin1Char('_');
}

// The historic reading of a name without escapes.
QString plainKeyPart(QString name)
{
    name.remove(ValuePrefix);
    for (const auto &special : specialNames())
        name.replace(special.second, special.first);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

QString readError(const QString &message, qint64 line)
{
    return QStringLiteral("%1 in Zeile %2").arg(message, QString::number(line));
}

// The exchange file travels as the synchronised documents do, so it is
// newer than the last exchange as a copy is (KVXFileState's copy time).
KVXFileState::CopyTime exchangeTime(const QString &path)
{
    return KVXFileState::at(path).copyTime();
}

} // namespace

namespace KVXCompleterExchange {

QString fileName(const QString &appFolder)
{
    return QDir::toNativeSeparators(appFolder + QStringLiteral("/Completer.xml"));
}

QString elementName(const QString &part)
{
    // A run of ASCII digits, with a minus sign or not, is a number whose
    // prefixed name is valid; a plus sign or a blank that toInt() would let
    // through is no name character after the prefix.
    const int digitsFrom = part.startsWith(QLatin1Char('-')) ? 1 : 0;
    const bool isNumber = part.size() > digitsFrom
        && std::all_of(part.begin() + digitsFrom, part.end(),
                       [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
    if (isNumber)
        return ValuePrefix + part;

    // The part as the historic mapping writes it, with where each character
    // came from, so that a character can be written in a form of its own
    // where the mapped text would read back as something else.
    QString mapped;
    QVector<int> origin; // index in part, or -1 inside a special name
    for (int i = 0; i < part.size();) {
        bool special = false;
        for (const auto &name : specialNames()) {
            if (part.midRef(i).startsWith(name.first)) {
                mapped += name.second;
                origin.append(QVector<int>(name.second.size(), -1));
                i += name.first.size();
                special = true;
                break;
            }
        }
        if (special)
            continue;
        mapped += part.at(i) == QLatin1Char(' ') ? QChar(QLatin1Char('_')) : part.at(i);
        origin.append(i);
        ++i;
    }

    QString name;
    for (int i = 0; i < mapped.size(); ++i) {
        if (origin.at(i) < 0) {
            name += mapped.at(i);
            continue;
        }
        const QStringRef rest = mapped.midRef(i);
        bool misread = rest.startsWith(ValuePrefix)
            || (mapped.at(i) == QLatin1Char('_')
                && escapePattern()
                       .match(mapped, i, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchoredMatchOption)
                       .hasMatch());
        for (const auto &special : specialNames())
            misread = misread || rest.startsWith(special.second);
        const QChar ch = mapped.at(i);
        uint code = ch.unicode();
        int width = 1;
        if (ch.isHighSurrogate() && i + 1 < mapped.size() && mapped.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(ch, mapped.at(i + 1));
            width = 2;
        }
        if (misread || !isNameCharacter(code, name.isEmpty())) {
            // The character of the key, not its mapped form: a blank stays a blank.
            const uint original = part.at(origin.at(i)) == QLatin1Char(' ') ? uint(' ') : code;
            name += escaped(original);
        } else {
            name += mapped.midRef(i, width);
        }
        i += width - 1;
    }
    return name;
}

bool isKeyPart(const QString &part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
        && !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\'));
}

QString keyPart(const QString &name)
{
    QString part;
    int at = 0;
    QRegularExpressionMatchIterator it = escapePattern().globalMatch(name);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        part += plainKeyPart(name.mid(at, match.capturedStart() - at));
        bool ok = false;
        const uint code = match.captured(1).toUInt(&ok, 16);
        if (ok && code > 0 && code <= 0x10FFFF)
            part += QString::fromUcs4(&code, 1);
        at = match.capturedEnd();
    }
    part += plainKeyPart(name.mid(at));
    return part;
}

const QList<QPair<QString, int>> &languages()
{
    static const QList<QPair<QString, int>> table {
        { QStringLiteral("English"), 31 },  { QStringLiteral("Finnish"), 36 },
        { QStringLiteral("German"), 42 },   { QStringLiteral("Greek"), 43 },
        { QStringLiteral("Romanian"), 95 }, { QStringLiteral("Russian"), 96 },
        { QStringLiteral("Spanish"), 111 }, { QStringLiteral("USA"), 51 },
    };
    return table;
}

QDateTime lastSync()
{
    // Earlier runs kept milliseconds.
    return KVXFileState::CopyTime::fromKept(CWjSettings().value(LastSyncKey).toDateTime()).kept();
}

void setLastSync(const QDateTime &time)
{
    CWjSettings settings;
    if (time.isValid())
        settings.setValue(LastSyncKey, time);
    else
        settings.remove(LastSyncKey);
}

namespace {
// Whether a reader takes the key with its text: the same bounds as readXmlSettings.
bool isReadable(const QString &fileKey, const QString &text)
{
    if (text.size() > MaxTextLength)
        return false;
    const QStringList parts = fileKey.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() > MaxDepth)
        return false;
    for (const QString &part : parts) {
        if (elementName(part).size() > MaxNameLength)
            return false;
    }
    // An entry number beyond a list's end opens more children of the list
    // than a reader takes.
    return completerEntryNumbersWithin(fileKey, 0, MaxListEntries);
}
} // namespace

bool exportTexts(const QString &appFolder)
{
    if (appFolder.isEmpty())
        return false;
    QSettings::SettingsMap map;
    CWjSettings settings;
    for (const auto &language : languages()) {
        const QVector<CompleterRecord> records = readCompleterRecords(settings, language.second);
        for (const CompleterRecord &record : records) {
            if (map.size() >= MaxKeys)
                break;
            const QString fileKey = language.first + QLatin1Char('/') + record.key;
            if (isReadable(fileKey, record.value.toString()))
                map.insert(fileKey, record.value);
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeXmlSettings(buffer, map) || buffer.size() > MaxFileSize)
        return false;
    const QString path = fileName(appFolder);
    // The sync program carries the bytes to the other PCs, not the mode.
    if (!KVXFilePlacing::writeOver(KVXFilePlacing::Beside::SuggestionTexts, QFile::encodeName(path),
                                   buffer.data(), S_IRUSR | S_IWUSR))
        return false;
    setLastSync(exchangeTime(path).kept());
    return true;
}

namespace {

KVXError readFailure(const QString &path, const QString &reason)
{
    return KVXError::failure(
        QCoreApplication::translate("KVXMainWindow",
                                    "Fehler beim Lesen der Austausch-Datei für "
                                    "Autovervollständigen-Texte\n%1:\n%2\n\nDie "
                                    "Autovervollständigen-Texte konnten nicht "
                                    "synchronisiert werden.")
            .arg(QDir::toNativeSeparators(path), reason),
        reason);
}

KVXError writeFailure(const QString &path)
{
    return KVXError::failure(
        QCoreApplication::translate("KVXMainWindow",
                                    "Die Autovervollständigen-Texte konnten nicht in die "
                                    "Austausch-Datei %1 geschrieben werden; sie werden beim "
                                    "nächsten Mal wieder versucht.")
            .arg(QDir::toNativeSeparators(path)));
}

} // namespace

KVXError importTexts(const QString &appFolder)
{
    if (appFolder.isEmpty())
        return readFailure(
            fileName(appFolder),
            QCoreApplication::translate("KVXMainWindow",
                                        "Der Dropbox-Ordner des Programms ist nicht bekannt."));
    const QString path = fileName(appFolder);
    if (!QFileInfo::exists(path))
        return readFailure(
            path, QCoreApplication::translate("KVXMainWindow", "Die Datei ist nicht vorhanden."));
    QSettings::SettingsMap map;
    QFile file;
    QString reason;
    // Another device's file: a FIFO under its name must not hang the program.
    const KVXError read = KVXPlainFile::open(file, path, QIODevice::ReadOnly, &reason)
        ? readXmlSettings(file, map)
        : KVXError::failure(reason);
    if (read.isError())
        return readFailure(path, read.userText());
    const KVXFileState::CopyTime time = exchangeTime(path);

    CWjSettings settings;
    for (const auto &language : languages()) {
        const QString prefix = language.first + QLatin1Char('/');
        QMap<QString, QVariant> keys;
        for (auto it = map.lowerBound(prefix); it != map.end() && it.key().startsWith(prefix); ++it)
            keys.insert(it.key().mid(prefix.size()), it.value());
        if (!keys.isEmpty())
            mergeCompleterRecords(settings, language.second, keys);
    }
    settings.sync();
    setLastSync(time.kept());
    return KVXError();
}

Action decide(bool fileExists, const KVXFileState::CopyTime &lastExchange,
              const KVXFileState::CopyTime &fileTime, bool textsChanged)
{
    if (!fileExists)
        return Action::Export;
    if (!lastExchange.isValid())
        return Action::Import;
    if (fileTime.newerThan(lastExchange))
        return Action::ImportThenExport;
    return textsChanged ? Action::Export : Action::Nothing;
}

KVXError sync(const QString &appFolder)
{
    const QString path = fileName(appFolder);
    // Neither read nor replaced: whatever stands under the name is not ours
    // to remove, and the user learns why the texts do not travel.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return readFailure(path, KVXPlainFile::notPlainReason(path));
    const Action action
        = decide(QFileInfo::exists(path), KVXFileState::CopyTime::fromKept(lastSync()),
                 exchangeTime(path), completerTextsChanged()->isSet());
    switch (action) {
    case Action::Nothing:
        return KVXError();
    case Action::Import:
        return importTexts(appFolder);
    case Action::ImportThenExport: {
        const KVXError imported = importTexts(appFolder);
        if (imported.isError())
            return imported;
        break;
    }
    case Action::Export:
        break;
    }
    // A file the stored texts cannot make stays as it is, for the next try.
    if (!exportTexts(appFolder))
        return writeFailure(fileName(appFolder));
    completerTextsChanged()->clear();
    return KVXError();
}

bool createFile(const QString &appFolder)
{
    if (appFolder.isEmpty() || !QFileInfo(appFolder).isDir()
        || QFileInfo::exists(fileName(appFolder)))
        return false;
    return exportTexts(appFolder);
}

bool removeFile(const QString &appFolder)
{
    if (appFolder.isEmpty() || !QFile::remove(fileName(appFolder)))
        return false;
    setLastSync(QDateTime());
    return true;
}

} // namespace KVXCompleterExchange

bool writeXmlSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    QXmlStreamWriter xml(&device);
    xml.setCodec("UTF-8");
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(RootName);
    QStringList open;
    // Table and field names and entry numbers repeat from key to key.
    QHash<QString, QString> elementNames;
    for (auto it = map.begin(); it != map.end(); ++it) {
        QStringList names;
        const QStringList parts = it.key().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            auto known = elementNames.constFind(part);
            if (known == elementNames.constEnd())
                known = elementNames.insert(part, KVXCompleterExchange::elementName(part));
            names << *known;
        }
        int common = 0;
        while (common < open.size() && common < names.size() && open.at(common) == names.at(common))
            ++common;
        // A key equal to the one before cannot occur; a key that ends where the
        // one before went on gets its own element.
        if (common == names.size() && common > 0)
            --common;
        while (open.size() > common) {
            xml.writeEndElement();
            open.removeLast();
        }
        for (int i = common; i < names.size(); ++i) {
            xml.writeStartElement(names.at(i));
            open << names.at(i);
        }
        xml.writeCharacters(it.value().toString());
    }
    while (!open.isEmpty()) {
        xml.writeEndElement();
        open.removeLast();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}

KVXError readXmlSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    map.clear();
    // Read as a whole, so that the size is known before anything is parsed.
    const QByteArray bytes = device.read(KVXCompleterExchange::MaxFileSize + 1);
    if (bytes.size() > KVXCompleterExchange::MaxFileSize) {
        return KVXError::failure(
            readError(QStringLiteral("Die Datei ist größer als 8 MiB"),
                      bytes.left(KVXCompleterExchange::MaxFileSize).count('\n') + 1));
    }
    QXmlStreamReader xml(bytes);
    struct Level
    {
        bool opens = false; // the root "Settings" opens none
        QString part;
        QString text;
        int children = 0;
    };
    QList<Level> levels;
    QStringList parts;
    auto fail = [&](const QString &message) {
        map.clear();
        return KVXError::failure(readError(message, xml.lineNumber()));
    };
    bool rootSeen = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("DOCTYPE ist nicht erlaubt"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("Entitäten sind nicht erlaubt"));
        case QXmlStreamReader::StartElement: {
            if (!levels.isEmpty()) {
                Level &parent = levels.last();
                if (++parent.children > KVXCompleterExchange::MaxListEntries
                    && parent.part == CompleterKey::Values)
                    return fail(QStringLiteral("Mehr als %1 Einträge in einer Liste")
                                    .arg(KVXCompleterExchange::MaxListEntries));
            }
            Level level;
            level.opens = !(levels.isEmpty() && !rootSeen && xml.name() == RootName);
            rootSeen = true;
            if (level.opens) {
                if (parts.size() >= KVXCompleterExchange::MaxDepth)
                    return fail(QStringLiteral("Mehr als %1 Ebenen verschachtelt")
                                    .arg(KVXCompleterExchange::MaxDepth));
                if (xml.name().size() > KVXCompleterExchange::MaxNameLength)
                    return fail(QStringLiteral("Elementname länger als %1 Zeichen")
                                    .arg(KVXCompleterExchange::MaxNameLength));
                level.part = KVXCompleterExchange::keyPart(xml.name().toString());
                // A part must stay one level of the key: written as an
                // escape, a separator would nest the key deeper than its
                // elements, and ".." would name another group of the store.
                if (!KVXCompleterExchange::isKeyPart(level.part))
                    return fail(QStringLiteral("Elementname %1 ist kein gültiger Schlüssel")
                                    .arg(xml.name().left(80).toString()));
                parts << level.part;
            }
            levels << level;
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (levels.isEmpty())
                break;
            const Level level = levels.takeLast();
            if (!level.opens)
                break;
            if (!level.text.trimmed().isEmpty()) {
                if (map.size() >= KVXCompleterExchange::MaxKeys)
                    return fail(
                        QStringLiteral("Mehr als %1 Einträge").arg(KVXCompleterExchange::MaxKeys));
                map.insert(parts.join(QLatin1Char('/')), level.text);
            }
            parts.removeLast();
            break;
        }
        case QXmlStreamReader::Characters:
            if (!levels.isEmpty() && !xml.isWhitespace()) {
                Level &level = levels.last();
                level.text += xml.text();
                if (level.text.size() > KVXCompleterExchange::MaxTextLength)
                    return fail(QStringLiteral("Text länger als %1 Zeichen")
                                    .arg(KVXCompleterExchange::MaxTextLength));
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return fail(xml.errorString());
    return KVXError();
}

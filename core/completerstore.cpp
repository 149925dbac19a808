/*
 * Keeps suggestion lists in QSettings, nested by language, table and field, and turns them into
 * CompleterList values and back. Names are escaped on the way in and unescaped on the way out, so
 * a slash in a name cannot open another group level. Functions on whole lists build the path, open
 * the groups and leave the keys to helpers that work on whatever group is open. A second route
 * treats the same subtree as flat records and merges them list by list. Functions that open a
 * language group must be called with no group open, because QSettings nests each beginGroup in the
 * last.
 */
#include "core/completerstore.h"

#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace {

// Translation looks texts up by context and source text together; under another context the lookup
// finds nothing and the source text comes back.
const char *const DefaultsContext = "CompleterEditor";

// Shared by completerLanguageGroup, which builds the names, and isCompleterLanguageGroup, which
// takes them apart.
const QString LanguagePrefix = QStringLiteral("completer_");
const QString SimpleField = QStringLiteral("simple");
const QString EnabledKey = QStringLiteral("enabled");
const QString TableIdKey = QStringLiteral("tableID");
const QString ColumnIdKey = QStringLiteral("columnID");
const QString UpdateTimeKey = QStringLiteral("updateTime");

// A stored id; -1 where none is stored or it is no number.
int readId(const QSettings &settings, const QString &key)
{
    bool ok = false;
    // A failed conversion yields 0, which writeCompleterList accepts as an id, so ok has to decide
    // and not the number.
    const int id = settings.value(key, -1).toInt(&ok);
    return ok ? id : -1;
}

QString fieldGroupName(const QString &field)
{
    // An empty field and a field named "simple" lead to the same group. A list read back with the
    // field "simple" can therefore be written again without translating the name.
    return field.isEmpty() ? SimpleField : completerGroupName(field);
}

// The list in the current group (its field's group), its table's id from
// the group above.
CompleterList readCurrentList(QSettings &settings, const QString &table, const QString &field,
                              int tableId)
{
    CompleterList list;
    list.table = table;
    list.field = field.isEmpty() ? SimpleField : field;
    // A list stored without this key counts as switched on.
    list.enabled = settings.value(EnabledKey, true).toBool();
    list.regIdx = readCompleterRegIdx(settings);
    // Handed in because the id lies one level up, out of reach once the field's group is open.
    list.tableId = tableId;
    list.columnId = readId(settings, ColumnIdKey);
    list.values = readCompleterValues(settings);
    return list;
}

QString defaultsText(const char *source)
{
    return QCoreApplication::translate(DefaultsContext, source);
}

} // namespace

KVXChangedFlag *completerTextsChanged()
{
    return KVXChangedFlag::owned(KVXChangedFlag::Owned::CompleterTexts);
}

QString completerGroupName(const QString &name)
{
    // Percent signs are escaped too, so that the form can be read back
    // without guessing; names without any of the three stay as they were.
    QString escaped;
    escaped.reserve(name.size());
    // One pass over the source, so the percent signs of inserted codes are not escaped again:
    // "a/b%" becomes "a%2Fb%25".
    for (const QChar ch : name) {
        if (ch == QLatin1Char('%'))
            escaped += QLatin1String("%25");
        else if (ch == QLatin1Char('/'))
            escaped += QLatin1String("%2F");
        else if (ch == QLatin1Char('\\'))
            escaped += QLatin1String("%5C");
        else
            escaped += ch;
    }
    return escaped;
}

QString completerGroupTitle(const QString &groupName)
{
    QString title;
    title.reserve(groupName.size());
    for (int i = 0; i < groupName.size(); ++i) {
        // Near the end of the name this holds fewer than three characters, matches no code, and
        // the character is copied as it is.
        const QStringRef code = groupName.midRef(i, 3);
        if (code.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0) {
            title += QLatin1Char('%');
            // With the loop's own step this skips the whole code. The restored percent sign is not
            // looked at again, so "%252F" gives "%2F" and not "/".
            i += 2;
        } else if (code.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            title += QLatin1Char('/');
            i += 2;
        } else if (code.compare(QLatin1String("%5C"), Qt::CaseInsensitive) == 0) {
            title += QLatin1Char('\\');
            i += 2;
        } else {
            title += groupName.at(i);
        }
    }
    return title;
}

int completerLanguage(const QSettings &settings)
{
    return KVXLanguage::storedLanguage(settings);
}

QString completerLanguageGroup(const QSettings &settings)
{
    return completerLanguageGroup(completerLanguage(settings));
}

QString completerLanguageGroup(int language)
{
    return LanguagePrefix + QString::number(language);
}

bool isCompleterLanguageGroup(const QString &group, int *language)
{
    if (!group.startsWith(LanguagePrefix))
        return false;
    bool ok = false;
    // Parses the rest as a number and builds the name anew from it; only a name equal to the
    // rebuilt one passes. A bare "completer_" fails at the conversion.
    const int code = group.midRef(LanguagePrefix.size()).toInt(&ok);
    // One spelling per language: "completer_042" or "completer_+42" would
    // be a group of its own that no one reads.
    if (!ok || group != completerLanguageGroup(code))
        return false;
    // Written only on success; otherwise the caller's variable keeps its value.
    if (language)
        *language = code;
    return true;
}

QString completerListGroup(const QSettings &settings, const QString &table, const QString &field)
{
    return completerLanguageGroup(settings) + QLatin1Char('/') + completerGroupName(table)
        + QLatin1Char('/') + fieldGroupName(field);
}

namespace {
QString tableGroup(const QSettings &settings, const QString &table, int language)
{
    // The constant -1 stands for the current language, which has to be looked up in the settings;
    // any other value goes into the group name directly.
    return (language == CurrentCompleterLanguage ? completerLanguageGroup(settings)
                                                 : completerLanguageGroup(language))
        + QLatin1Char('/') + completerGroupName(table);
}
} // namespace

CompleterList readCompleterList(QSettings &settings, const QString &table, const QString &field,
                                int language)
{
    // The path is complete before the group opens, so the current language is looked up outside
    // it. The table's group is opened first because the table's id is stored there, beside the
    // field groups.
    settings.beginGroup(tableGroup(settings, table, language));
    const int tableId = readId(settings, TableIdKey);
    settings.beginGroup(fieldGroupName(field));
    const CompleterList list = readCurrentList(settings, table, field, tableId);
    settings.endGroup();
    settings.endGroup();
    return list;
}

bool hasCompleterList(QSettings &settings, const QString &table, const QString &field, int language)
{
    settings.beginGroup(tableGroup(settings, table, language));
    // childGroups names a group only when some key lies beneath it, so a list counts as stored as
    // soon as it has one key, even an entry count of 0. The name is compared in its escaped form.
    const bool has = settings.childGroups().contains(fieldGroupName(field), Qt::CaseSensitive);
    settings.endGroup();
    return has;
}

void writeCompleterList(QSettings &settings, const CompleterList &list, CompleterParts parts,
                        int language)
{
    settings.beginGroup(tableGroup(settings, list.table, language));
    // Written before the field's group opens, since all lists of a table share this id. An id of 0
    // is stored; -1 leaves the one already there.
    if (parts.testFlag(CompleterPart::Ids) && list.tableId >= 0)
        settings.setValue(TableIdKey, list.tableId);
    settings.beginGroup(fieldGroupName(list.field));
    // The time is taken at the write; CompleterList has no member for it, and reading a list does
    // not return it.
    if (parts.testFlag(CompleterPart::UpdateTime))
        settings.setValue(UpdateTimeKey, QDateTime::currentDateTime().toString(Qt::TextDate));
    if (parts.testFlag(CompleterPart::Enabled))
        settings.setValue(EnabledKey, list.enabled);
    if (parts.testFlag(CompleterPart::Ids) && list.columnId >= 0)
        settings.setValue(ColumnIdKey, list.columnId);
    if (parts.testFlag(CompleterPart::RegIdx) && list.regIdx >= 0)
        settings.setValue(CompleterKey::RegIdx, list.regIdx);
    // Needs the field's group open, as the array is replaced relative to the current group.
    if (parts.testFlag(CompleterPart::Values))
        replaceCompleterEntries(settings, list.values);
    settings.endGroup();
    settings.endGroup();
}

void moveCompleterList(QSettings &settings, const QString &table, const QString &field,
                       const QString &toTable, const QString &toField, int language)
{
    // Without this check a missing list would be read as an enabled one without texts, and writing
    // that would empty the list at the target.
    if (!hasCompleterList(settings, table, field, language))
        return;
    CompleterList moved = readCompleterList(settings, table, field, language);
    moved.table = toTable;
    moved.field = toField;
    // Removed before the write, so that a move onto the same table and field does not delete what
    // it has just stored. The column id and update time go with the old group.
    settings.remove(tableGroup(settings, table, language) + QLatin1Char('/')
                    + fieldGroupName(field));
    // A list already at the target loses its texts to the moved ones but keeps its own ids; it
    // also keeps its page if the moved list has none.
    writeCompleterList(settings, moved,
                       CompleterPart::Enabled | CompleterPart::RegIdx | CompleterPart::Values,
                       language);
}

QVector<CompleterList> readCompleterLists(QSettings &settings, int language)
{
    QVector<CompleterList> lists;
    settings.beginGroup(language == CurrentCompleterLanguage ? completerLanguageGroup(settings)
                                                             : completerLanguageGroup(language));
    const QStringList tables = settings.childGroups();
    for (const QString &table : tables) {
        // Groups are opened by their stored, escaped names; only the names put into the
        // CompleterList are unescaped.
        settings.beginGroup(table);
        const int tableId = readId(settings, TableIdKey);
        const QStringList fields = settings.childGroups();
        for (const QString &field : fields) {
            settings.beginGroup(field);
            lists << readCurrentList(settings, completerGroupTitle(table),
                                     completerGroupTitle(field), tableId);
            settings.endGroup();
        }
        settings.endGroup();
    }
    settings.endGroup();
    return lists;
}

bool isCompleterNumberKey(const QString &name)
{
    // An array's count is not among these names; readCompleterRecords tests for it separately.
    return name == CompleterKey::RegIdx || name == TableIdKey || name == ColumnIdKey;
}

namespace {

// The key under which QSettings itself stores an array's length, so "values/size" stands beside
// "values/1/centry".
const QString CountKey = QStringLiteral("size");

QString lastPart(const QString &key)
{
    return key.section(QLatin1Char('/'), -1);
}

QString languageGroupOf(const QSettings &settings, int language)
{
    return language == CurrentCompleterLanguage ? completerLanguageGroup(settings)
                                                : completerLanguageGroup(language);
}

// The records' entries of one list, in the order of their numbers.
QStringList recordEntries(const QMap<QString, QVariant> &records, const QString &list)
{
    // Text keys sort "10" before "2"; a map keyed by the number restores the order of the entries.
    // Gaps in the numbering simply close up.
    QMap<int, QString> byNumber;
    const QString prefix = list + QLatin1Char('/') + CompleterKey::Values + QLatin1Char('/');
    const QString entry = QLatin1Char('/') + CompleterKey::Entry;
    // The records are sorted by key, so all keys with this prefix lie next to each other and the
    // walk can stop at the first one without it.
    for (auto it = records.lowerBound(prefix); it != records.end() && it.key().startsWith(prefix);
         ++it) {
        // For "Wetter/simple/values/3/centry" this leaves "3/centry", and cutting off "/centry"
        // gives 3. The count record leaves "size" and is skipped.
        const QString rest = it.key().mid(prefix.size());
        if (!rest.endsWith(entry))
            continue;
        bool ok = false;
        const int number = rest.chopped(entry.size()).toInt(&ok);
        if (ok)
            byNumber.insert(number, it.value().toString());
    }
    return byNumber.values();
}

void appendMissingEntries(QSettings &settings, const QString &list, const QStringList &incoming)
{
    // Blank entries included: the merge changes nothing but what it appends.
    settings.beginGroup(list);
    QStringList entries = readCompleterEntries(settings);
    // A set keeps the merge of two long lists linear.
    QSet<QString> known(entries.begin(), entries.end());
    bool appended = false;
    for (const QString &entry : incoming) {
        if (!known.contains(entry)) {
            // Added at once so that a text repeated among the incoming ones is appended once:
            // stored A, B with incoming B, C, C gives A, B, C. Texts are compared exactly,
            // including case.
            known.insert(entry);
            entries << entry;
            appended = true;
        }
    }
    // With nothing new the array is not rewritten.
    if (appended)
        replaceCompleterEntries(settings, entries);
    settings.endGroup();
}

} // namespace

QVector<CompleterRecord> readCompleterRecords(QSettings &settings, int language)
{
    QVector<CompleterRecord> records;
    settings.beginGroup(languageGroupOf(settings, language));
    // allKeys goes through all levels below the open group, and its keys are relative to that
    // group, the form mergeCompleterRecords expects.
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        CompleterRecord record { key, settings.value(key), false };
        // The store hands every value back as text; these records are
        // numbers, and a reader merges array counts only when they say so.
        const QString name = lastPart(key);
        if (name == CountKey || isCompleterNumberKey(name)) {
            bool isNumber = false;
            // Text that is no whole number, or too large for an int, stays as stored and is not
            // marked as a number.
            const int number = record.value.toString().trimmed().toInt(&isNumber);
            if (isNumber) {
                record.value = number;
                record.isNumber = true;
            }
        }
        records << record;
    }
    settings.endGroup();
    return records;
}

void mergeCompleterRecords(QSettings &settings, int language,
                           const QMap<QString, QVariant> &records)
{
    settings.beginGroup(languageGroupOf(settings, language));
    // With no table here there is nothing to merge with, so entries and counts can be taken over
    // key by key.
    if (settings.childGroups().isEmpty()) {
        for (auto it = records.begin(); it != records.end(); ++it)
            settings.setValue(it.key(), it.value());
        settings.endGroup();
        return;
    }
    // Lists are merged as a whole at their first entry; their other entry
    // records and their count are then passed over. Going by the list
    // rather than by a count keeps the walk in step when entries are
    // missing.
    QSet<QString> merged;
    // Keys come in ascending order and digits sort before "size", so a list's entries are met
    // before its count.
    for (auto it = records.begin(); it != records.end(); ++it) {
        const QString &key = it.key();
        const QString countSuffix
            = QLatin1Char('/') + CompleterKey::Values + QLatin1Char('/') + CountKey;
        if (key.endsWith(countSuffix)) {
            const QString list = key.chopped(countSuffix.size());
            // Only the count of a list without entries matters here: a 0 makes an empty list known
            // where no count is stored. Other counts are ignored, since appendMissingEntries
            // writes the right one.
            if (!merged.contains(list) && it.value().toString().trimmed() == QLatin1String("0")
                && !settings.contains(key))
                settings.setValue(key, 0);
            continue;
        }
        // The greedy first part reaches to the last "/values/" followed by a number, so a table
        // that is itself named "values" does not cut the list's path short.
        static const QRegularExpression entryKey(
            QStringLiteral("^(.*)/%1/\\d+/[^/]+$")
                .arg(QRegularExpression::escape(CompleterKey::Values)));
        const QRegularExpressionMatch match = entryKey.match(key);
        if (match.hasMatch()) {
            const QString list = match.captured(1);
            if (merged.contains(list))
                continue;
            merged.insert(list);
            // Entry numbers from elsewhere say nothing about positions here: an incoming entry 1
            // stored by its key would overwrite the local entry 1. The texts are therefore
            // collected and appended.
            appendMissingEntries(settings, list, recordEntries(records, list));
            continue;
        }
        // Reached by records outside the arrays, such as the switch, page and ids; the incoming
        // value wins.
        settings.setValue(key, it.value());
    }
    settings.endGroup();
}

bool isCompleterCountRecord(const QString &key)
{
    return lastPart(key) == CountKey;
}

QString completerEntryList(const QString &key)
{
    const QString array = QLatin1Char('/') + CompleterKey::Values + QLatin1Char('/');
    const int values = key.indexOf(array);
    // Also rejects a key that begins with the array, as no list name would stand before it.
    if (values <= 0 || key.endsWith(array + CountKey))
        return QString();
    return key.left(values);
}

bool completerEntryNumbersWithin(const QString &key, qlonglong first, qlonglong last)
{
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A part is tested only if it follows "values" and has another part after it, so in
    // "Wetter/simple/values/3/centry" just the 3 is compared. A count record, where "size" comes
    // last, passes.
    for (int i = 1; i + 1 < parts.size(); ++i) {
        if (parts.at(i - 1) != CompleterKey::Values)
            continue;
        bool ok = false;
        // Read wider than an int, so that a number such as 3000000000 is still compared with the
        // bounds.
        const qlonglong number = parts.at(i).toLongLong(&ok);
        if (ok && (number < first || number > last))
            return false;
    }
    return true;
}

void storeCompleterCount(QSettings &settings, const QString &key, int count)
{
    // Reading an array stops at its count, so a smaller one would hide entries: with 5 stored, 3
    // changes nothing and 8 is written. A missing count reads as 0.
    if (settings.value(key, 0).toInt() < count)
        settings.setValue(key, count);
}

void storeCompleterRecord(QSettings &settings, const QString &key, const QVariant &value)
{
    settings.setValue(key, value);
}

void removeCompleterLists(QSettings &settings, int language)
{
    settings.beginGroup(languageGroupOf(settings, language));
    // An empty key removes everything in the current group, so this must stay between beginGroup
    // and endGroup; with no group open it would clear all the settings.
    settings.remove(QString());
    settings.endGroup();
}

QStringList readCompleterEntries(QSettings &settings)
{
    QStringList entries;
    const int count = settings.beginReadArray(CompleterKey::Values);
    for (int i = 0; i < count; ++i) {
        // The index starts at 0 here, while QSettings numbers the stored keys from 1. A number
        // without an entry yields an empty text, so later entries keep their positions.
        settings.setArrayIndex(i);
        entries << settings.value(CompleterKey::Entry).toString();
    }
    settings.endArray();
    return entries;
}

QStringList readCompleterValues(QSettings &settings)
{
    QStringList values = readCompleterEntries(settings);
    // simplified serves only the test: texts of nothing but whitespace go, and the others keep
    // their own blanks.
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](const QString &text) { return text.simplified().isEmpty(); }),
                 values.end());
    return values;
}

void replaceCompleterEntries(QSettings &settings, const QStringList &texts)
{
    // Writing a shorter array does not delete the surplus: going from 5 texts to 3 would leave
    // entries 4 and 5 in the store, where allKeys still finds them.
    settings.remove(CompleterKey::Values);
    // Giving the size stores the count even for no texts, so an emptied list still exists for
    // hasCompleterList.
    settings.beginWriteArray(CompleterKey::Values, texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(CompleterKey::Entry, texts.at(i));
    }
    settings.endArray();
}

int readCompleterRegIdx(const QSettings &settings)
{
    bool ok = false;
    const int regIdx = settings.value(CompleterKey::RegIdx).toInt(&ok);
    return ok && regIdx >= 0 ? regIdx : -1;
}

void writeCompleterValues(int regIdx, const QString &table, const QString &field,
                          const QStringList &values)
{
    CWjSettings settings;
    CompleterList list;
    list.table = table;
    list.field = field;
    list.regIdx = regIdx;
    list.values = values;
    // Only these two parts are named, so the defaults left in the other members of list are not
    // stored over the user's switch or the ids.
    writeCompleterList(settings, list, CompleterPart::RegIdx | CompleterPart::Values);
    completerTextsChanged()->mark();
}

void updateCompletersInUse()
{
    if (const auto &update = kvxHooks().updateCompletersInUse)
        update();
}

void writeDefaultCompleterValues(bool onlyIfMissing)
{
    CWjSettings settings;
    if (!onlyIfMissing) {
        // Takes the user's own lists of the current language along with the built-in ones; other
        // languages stay.
        settings.remove(completerLanguageGroup(settings));
        settings.sync();
    }
    // Each built-in list goes in where it is missing, whatever else the
    // language's group holds already (a list another part of the program
    // wrote first must not keep the others out); a stored one stays as the
    // user left it.
    bool initMarked = false;
    const auto writeBuiltIn
        = [&](int regIdx, const QString &table, const QString &field, const QStringList &values) {
              // Tested per field, so one stored list of a table does not keep out the table's
              // other lists.
              if (onlyIfMissing && hasCompleterList(settings, table, field))
                  return;
              if (!initMarked) {
                  // Set once, ahead of the first list actually written; when no list is missing,
                  // nothing is stored at all.
                  settings.setValue(QStringLiteral("init"), 1);
                  settings.sync();
                  initMarked = true;
              }
              writeCompleterValues(regIdx, table, field, values);
          };

    // An empty field puts these lists in the group "simple".
    const QString weather = QString();
    // Table and field names are translated before they become group names, so the check for a
    // stored list looks for the name in the language loaded at the time.
    writeBuiltIn(0, defaultsText("Witterung Bewölkung"), weather,
                 { defaultsText("wolkenlos"), defaultsText("heiter"), defaultsText("wolkig"),
                   defaultsText("stark bewölkt"), defaultsText("bedeckt") });
    writeBuiltIn(0, defaultsText("Witterung Niederschlag"), weather,
                 { defaultsText("trocken"), defaultsText("Niesel"), defaultsText("Regen"),
                   defaultsText("Schauer"), defaultsText("Hagel"), defaultsText("Schnee"),
                   defaultsText("Gewitter"), defaultsText("Nebel") });
    writeBuiltIn(0, defaultsText("Witterung Wind"), weather,
                 { defaultsText("windstill"), defaultsText("windig"), defaultsText("böig"),
                   defaultsText("stürmisch") });
    writeBuiltIn(5, defaultsText("Baustoffe"), defaultsText("Baustoff"),
                 { defaultsText("Beispiel \"Beton\":"),
                   defaultsText("Zement, Zuschläge, Zusatzmittel, Zusatzstoffe"),
                   defaultsText("Baustellenbeton..., mit Zuschlag..., Zusätze..., Zementgehalt..."),
                   defaultsText("Transportbeton..., Betonsortenverzeichnis..., Fahrzeugvz..."),
                   defaultsText("Betonfertigteile..., Bauteil..., Bauabschnitt..."),
                   defaultsText("Betonstahl..., Sorte...") });
    // Shares its table with the list above and becomes a second field group beneath it.
    writeBuiltIn(
        5, defaultsText("Baustoffe"), defaultsText("Vorgang"),
        { defaultsText("geliefert"), defaultsText("gelagert"), defaultsText("eingebaut") });
    writeBuiltIn(5, defaultsText("Baustoffe"), defaultsText("Memo"),
                 { defaultsText("Lieferschein-Nr.:"), defaultsText("Chargen-Nr.:"),
                   defaultsText("Lagerplatz:"), defaultsText("Einbauort:") });
    writeBuiltIn(5, defaultsText("Baustoffe"), defaultsText("Einheit"),
                 { defaultsText("m"), defaultsText("m²"), defaultsText("m³"), defaultsText("kg"),
                   defaultsText("t") });
    writeBuiltIn(
        4, defaultsText("Baumaßnahmen"), defaultsText("Beschreibung"),
        { defaultsText("Beispiel \"Beton\":"),
          defaultsText("Beton einbringen, Betontemp., LuftTemp., Witterung..."),
          defaultsText("Ausschal-Arbeiten..."), defaultsText("Nachbehandlung, Methode, Dauer..."),
          defaultsText("Betonprobekörper..., Bezeichnung..., Bauteil..., Prüfergebnis..."),
          defaultsText("Frischbetonuntersuchung..., "), defaultsText("Tragwerk-Eingriffe") });
    writeBuiltIn(1, defaultsText("Zeiterfassung"), defaultsText("Personen"),
                 { defaultsText("Personen"), defaultsText("Bauleiter"), defaultsText("Polier/e"),
                   defaultsText("Vorarbeiter"), defaultsText("Facharbeiter"),
                   defaultsText("Helfer") });
}

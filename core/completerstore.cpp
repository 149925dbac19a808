#include "core/completerstore.h"

#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace {

const char *const DefaultsContext = "CompleterEditor";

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
    const int id = settings.value(key, -1).toInt(&ok);
    return ok ? id : -1;
}

QString fieldGroupName(const QString &field)
{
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
    list.enabled = settings.value(EnabledKey, true).toBool();
    list.regIdx = readCompleterRegIdx(settings);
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
        const QStringRef code = groupName.midRef(i, 3);
        if (code.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0) {
            title += QLatin1Char('%');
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
    const int code = group.midRef(LanguagePrefix.size()).toInt(&ok);
    // One spelling per language: "completer_042" or "completer_+42" would
    // be a group of its own that no one reads.
    if (!ok || group != completerLanguageGroup(code))
        return false;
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
    return (language == CurrentCompleterLanguage ? completerLanguageGroup(settings)
                                                 : completerLanguageGroup(language))
        + QLatin1Char('/') + completerGroupName(table);
}
} // namespace

CompleterList readCompleterList(QSettings &settings, const QString &table, const QString &field,
                                int language)
{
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
    const bool has = settings.childGroups().contains(fieldGroupName(field), Qt::CaseSensitive);
    settings.endGroup();
    return has;
}

void writeCompleterList(QSettings &settings, const CompleterList &list, CompleterParts parts,
                        int language)
{
    settings.beginGroup(tableGroup(settings, list.table, language));
    if (parts.testFlag(CompleterPart::Ids) && list.tableId >= 0)
        settings.setValue(TableIdKey, list.tableId);
    settings.beginGroup(fieldGroupName(list.field));
    if (parts.testFlag(CompleterPart::UpdateTime))
        settings.setValue(UpdateTimeKey, QDateTime::currentDateTime().toString(Qt::TextDate));
    if (parts.testFlag(CompleterPart::Enabled))
        settings.setValue(EnabledKey, list.enabled);
    if (parts.testFlag(CompleterPart::Ids) && list.columnId >= 0)
        settings.setValue(ColumnIdKey, list.columnId);
    if (parts.testFlag(CompleterPart::RegIdx) && list.regIdx >= 0)
        settings.setValue(CompleterKey::RegIdx, list.regIdx);
    if (parts.testFlag(CompleterPart::Values))
        replaceCompleterEntries(settings, list.values);
    settings.endGroup();
    settings.endGroup();
}

void moveCompleterList(QSettings &settings, const QString &table, const QString &field,
                       const QString &toTable, const QString &toField, int language)
{
    if (!hasCompleterList(settings, table, field, language))
        return;
    CompleterList moved = readCompleterList(settings, table, field, language);
    moved.table = toTable;
    moved.field = toField;
    settings.remove(tableGroup(settings, table, language) + QLatin1Char('/')
                    + fieldGroupName(field));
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
    return name == CompleterKey::RegIdx || name == TableIdKey || name == ColumnIdKey;
}

QStringList readCompleterEntries(QSettings &settings)
{
    QStringList entries;
    const int count = settings.beginReadArray(CompleterKey::Values);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        entries << settings.value(CompleterKey::Entry).toString();
    }
    settings.endArray();
    return entries;
}

QStringList readCompleterValues(QSettings &settings)
{
    QStringList values = readCompleterEntries(settings);
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](const QString &text) { return text.simplified().isEmpty(); }),
                 values.end());
    return values;
}

void replaceCompleterEntries(QSettings &settings, const QStringList &texts)
{
    settings.remove(CompleterKey::Values);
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
    const QString language = completerLanguageGroup(settings);
    if (onlyIfMissing && settings.childGroups().contains(language, Qt::CaseSensitive))
        return;
    settings.remove(language);
    settings.setValue(QStringLiteral("init"), 1);
    settings.sync();

    const QString weather = QString();
    writeCompleterValues(0, defaultsText("Witterung Bewölkung"), weather,
                         { defaultsText("wolkenlos"), defaultsText("heiter"),
                           defaultsText("wolkig"), defaultsText("stark bewölkt"),
                           defaultsText("bedeckt") });
    writeCompleterValues(0, defaultsText("Witterung Niederschlag"), weather,
                         { defaultsText("trocken"), defaultsText("Niesel"), defaultsText("Regen"),
                           defaultsText("Schauer"), defaultsText("Hagel"), defaultsText("Schnee"),
                           defaultsText("Gewitter"), defaultsText("Nebel") });
    writeCompleterValues(0, defaultsText("Witterung Wind"), weather,
                         { defaultsText("windstill"), defaultsText("windig"), defaultsText("böig"),
                           defaultsText("stürmisch") });
    writeCompleterValues(
        5, defaultsText("Baustoffe"), defaultsText("Baustoff"),
        { defaultsText("Beispiel \"Beton\":"),
          defaultsText("Zement, Zuschläge, Zusatzmittel, Zusatzstoffe"),
          defaultsText("Baustellenbeton..., mit Zuschlag..., Zusätze..., Zementgehalt..."),
          defaultsText("Transportbeton..., Betonsortenverzeichnis..., Fahrzeugvz..."),
          defaultsText("Betonfertigteile..., Bauteil..., Bauabschnitt..."),
          defaultsText("Betonstahl..., Sorte...") });
    writeCompleterValues(
        5, defaultsText("Baustoffe"), defaultsText("Vorgang"),
        { defaultsText("geliefert"), defaultsText("gelagert"), defaultsText("eingebaut") });
    writeCompleterValues(5, defaultsText("Baustoffe"), defaultsText("Memo"),
                         { defaultsText("Lieferschein-Nr.:"), defaultsText("Chargen-Nr.:"),
                           defaultsText("Lagerplatz:"), defaultsText("Einbauort:") });
    writeCompleterValues(5, defaultsText("Baustoffe"), defaultsText("Einheit"),
                         { defaultsText("m"), defaultsText("m²"), defaultsText("m³"),
                           defaultsText("kg"), defaultsText("t") });
    writeCompleterValues(
        4, defaultsText("Baumaßnahmen"), defaultsText("Beschreibung"),
        { defaultsText("Beispiel \"Beton\":"),
          defaultsText("Beton einbringen, Betontemp., LuftTemp., Witterung..."),
          defaultsText("Ausschal-Arbeiten..."), defaultsText("Nachbehandlung, Methode, Dauer..."),
          defaultsText("Betonprobekörper..., Bezeichnung..., Bauteil..., Prüfergebnis..."),
          defaultsText("Frischbetonuntersuchung..., "), defaultsText("Tragwerk-Eingriffe") });
    writeCompleterValues(1, defaultsText("Zeiterfassung"), defaultsText("Personen"),
                         { defaultsText("Personen"), defaultsText("Bauleiter"),
                           defaultsText("Polier/e"), defaultsText("Vorarbeiter"),
                           defaultsText("Facharbeiter"), defaultsText("Helfer") });
}

#include "core/completerstore.h"

#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace {

const char *const DefaultsContext = "CompleterEditor";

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
    return QStringLiteral("completer_%1").arg(completerLanguage(settings));
}

QString completerListGroup(const QSettings &settings, const QString &table, const QString &field)
{
    return completerLanguageGroup(settings) + QLatin1Char('/') + completerGroupName(table)
        + QLatin1Char('/')
        + (field.isEmpty() ? QStringLiteral("simple") : completerGroupName(field));
}

void writeCompleterList(QSettings &settings, const QString &group, int regIdx,
                        const QStringList &values)
{
    settings.beginGroup(group);
    if (regIdx >= 0)
        settings.setValue(CompleterKey::RegIdx, regIdx);
    settings.beginWriteArray(CompleterKey::Values, values.size());
    for (int i = 0; i < values.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(CompleterKey::Entry, values.at(i));
    }
    settings.endArray();
    settings.endGroup();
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
    writeCompleterList(settings, completerListGroup(settings, table, field), regIdx, values);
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

#include "printout/cwjtexts.h"

#include "printout/kvxprinttextmodel.h"

#include <QCoreApplication>

namespace {
// Index order is the stored and the printed order: never reorder. 38 and 71
// are lines of our own that we leave empty.
const char *const SourceTexts[] = {
    QT_TRANSLATE_NOOP("QObject", "Wetter:"),
    QT_TRANSLATE_NOOP("QObject", "Temperatur: %1°C"),
    QT_TRANSLATE_NOOP("QObject", "Luftfeuchtigkeit: %1%"),
    QT_TRANSLATE_NOOP("QObject", " um %1 Uhr"),
    QT_TRANSLATE_NOOP("QObject", "Uhr"),
    QT_TRANSLATE_NOOP("QObject", "Temperatur: %1°C, Luftfeuchtigkeit: %2% um %3 Uhr"),
    QT_TRANSLATE_NOOP("QObject", "Anwesende:"),
    QT_TRANSLATE_NOOP("QObject", "Bau-Besetzung:"),
    QT_TRANSLATE_NOOP("QObject", "%1 Personen"),
    QT_TRANSLATE_NOOP("QObject", "Leistungsstand:"),
    QT_TRANSLATE_NOOP("QObject", "(siehe Fotos)"),
    QT_TRANSLATE_NOOP("QObject", "Verzüge:"),
    QT_TRANSLATE_NOOP("QObject", "Behinderungen:"),
    QT_TRANSLATE_NOOP("QObject", "Abnahmen:"),
    QT_TRANSLATE_NOOP("QObject", "Mängelliste"),
    QT_TRANSLATE_NOOP("QObject", "Mängel:"),
    QT_TRANSLATE_NOOP("QObject", "Mängel ohne Firmenzuordnung:"),
    QT_TRANSLATE_NOOP("QObject", "(siehe Fotos)"),
    QT_TRANSLATE_NOOP("QObject", "Weisungen:"),
    QT_TRANSLATE_NOOP("QObject", "Zusatzleistungen:"),
    QT_TRANSLATE_NOOP("QObject", "Zusatzleistungen:"),
    QT_TRANSLATE_NOOP("QObject", "Wichtige Baumaßnahmen:"),
    QT_TRANSLATE_NOOP("QObject", "Prüfungen / Messungen:"),
    QT_TRANSLATE_NOOP("QObject", "Eingriffe in Tragwerke:"),
    QT_TRANSLATE_NOOP("QObject", "Besondere Vorkommnisse:"),
    QT_TRANSLATE_NOOP("QObject", "Baustoffe:"),
    QT_TRANSLATE_NOOP("QObject", "von Firma: %1"),
    QT_TRANSLATE_NOOP("QObject", "Baustofftemperatur: %1°C"),
    QT_TRANSLATE_NOOP("QObject", "Verarbeitungsbedingungen: %1"),
    QT_TRANSLATE_NOOP("QObject", "Arbeitsabläufe: %1"),
    QT_TRANSLATE_NOOP("QObject", "Probekörper:"),
    QT_TRANSLATE_NOOP("QObject",
                      "Es wurden Probekörper hergestellt. Siehe hierzu anliegendes Protokoll."),
    QT_TRANSLATE_NOOP("QObject", "Pläne und Dokumente:"),
    QT_TRANSLATE_NOOP("QObject", "Übergeben an: %1"),
    QT_TRANSLATE_NOOP("QObject", "Bild %1 von %2 von Leistungsstand"),
    QT_TRANSLATE_NOOP("QObject", "Bild %1 von %2 von Mängel"),
    QT_TRANSLATE_NOOP("QObject", "Bild %1 von %2 von Behinderungen"),
    QT_TRANSLATE_NOOP("QObject", "Datum: %1"),
    "",
    QT_TRANSLATE_NOOP("QObject", "Baubericht-Nr.: %1"),
    QT_TRANSLATE_NOOP("QObject", "Seite ${page.cur}/${page.count}"),
    QT_TRANSLATE_NOOP("QObject", "Baubericht-Nr.:"),
    QT_TRANSLATE_NOOP("QObject", "Baubegehung vom %1"),
    QT_TRANSLATE_NOOP("QObject", "Baubegehung vom:"),
    QT_TRANSLATE_NOOP("QObject", "Ort        Datum        Unterschrift Bauleitung"),
    QT_TRANSLATE_NOOP("QObject", "Dokument: %1"),
    QT_TRANSLATE_NOOP("QObject", "Sonstige Notizen:"),
    QT_TRANSLATE_NOOP("QObject", "Telefonnotizen:"),
    QT_TRANSLATE_NOOP("QObject", "Bedenkenanmeldungen:"),
    QT_TRANSLATE_NOOP("QObject", "%1 Mannstunden"),
    QT_TRANSLATE_NOOP("QObject", "Baubesetzung und Stundenlisten:"),
    QT_TRANSLATE_NOOP("QObject", "Baustellenbesetzung am %1:"),
    QT_TRANSLATE_NOOP("QObject", "Gesamtstunden nach Firmen:"),
    QT_TRANSLATE_NOOP("QObject", "am %2"),
    QT_TRANSLATE_NOOP("QObject", "vom %2 bis %3"),
    QT_TRANSLATE_NOOP("QObject", "%1 Mannstunden"),
    QT_TRANSLATE_NOOP("QObject", "- ohne Firmenzuordnung -"),
    QT_TRANSLATE_NOOP("QObject", "keine Stunden erfasst"),
    QT_TRANSLATE_NOOP("QObject", "Geräte und Maschinen:"),
    QT_TRANSLATE_NOOP("QObject", "Zugang: %1 Uhr"),
    QT_TRANSLATE_NOOP("QObject", "Abgang: %1 Uhr"),
    QT_TRANSLATE_NOOP("QObject", "Stillstand: "),
    QT_TRANSLATE_NOOP("QObject", "Einsatzzeit: "),
    QT_TRANSLATE_NOOP("QObject", "Stillstandsgründe: %1"),
    QT_TRANSLATE_NOOP("QObject", "Einsatzzeiten:\n"),
    QT_TRANSLATE_NOOP("QObject", "Stillstandszeiten:\n"),
    QT_TRANSLATE_NOOP("QObject", "Leistungszeit: "),
    QT_TRANSLATE_NOOP("QObject", "Notiz: "),
    QT_TRANSLATE_NOOP("QObject", "Summen:"),
    QT_TRANSLATE_NOOP("QObject", "Geräteeinsatz Zusammenfassung"),
    QT_TRANSLATE_NOOP("QObject", "Geräteeinsatz nach Firmen"),
    "",
    QT_TRANSLATE_NOOP("QObject", "Bild %1 von %2 von Wichtige Baumaßnahmen"),
    QT_TRANSLATE_NOOP("QObject", "Bild %1 von %2 von Baustoffe"),
    QT_TRANSLATE_NOOP("QObject", "(siehe Fotos)"),
    QT_TRANSLATE_NOOP("QObject", "(siehe Fotos)"),
};

QStringList &templateList()
{
    static QStringList list;
    return list;
}

void buildTemplates()
{
    QStringList &list = templateList();
    list.clear();
    for (const char *source : SourceTexts) {
        // An empty source text would give the translation file's header.
        list << (*source ? QCoreApplication::translate("QObject", source) : QString(""));
    }
}

CWjTexts *&theInstance()
{
    static CWjTexts *texts = nullptr;
    return texts;
}
} // namespace

CWjTexts::CWjTexts()
    : QObject(nullptr)
{
    buildTemplates();
    m_model = new KVXPrintTextModel(templateList(), this);
}

CWjTexts *CWjTexts::instance()
{
    if (!theInstance())
        theInstance() = new CWjTexts;
    return theInstance();
}

QString CWjTexts::text(int index) const
{
    return m_model->printText(index);
}

void CWjTexts::reset()
{
    m_model->resetToTemplates(templateList());
}

const QStringList &CWjTexts::templates()
{
    return templateList();
}

int CWjTexts::count()
{
    return int(sizeof(SourceTexts) / sizeof(SourceTexts[0]));
}

QMap<QString, QString> printTextsMap()
{
    CWjTexts *texts = CWjTexts::instance();
    return texts && texts->model() ? texts->model()->textMap() : QMap<QString, QString>();
}

// The empty report form: the head of a daily report with blank fields and
// ruled space under the heading of every field, to be filled in by hand on
// site: the weather and the twenty sections of a report.

function formLines(output, count) {
    for (var i = 0; i < count; ++i) {
        printSpace(output, 70);
        printRule(output);
    }
}

function printEmptyForm() {
    printSetup(tr("Formular"));
    var output = printNewOutput(true);
    output.createText("f1", "black", tr("Baubericht-Nr.:"));
    printSpace(output, 30);
    output.createText("f2b", "black", tr("Baubegehung vom:"));
    formLines(output, 1);
    printHeading(output, tr("Wetter:"));
    formLines(output, 4);

    // The fields of the report printout's empty form, in its order; each has
    // four lines to write on. No signature line: the form ends with its last
    // field, so no page is left holding a line of its own.
    var sections = [
        tr("Anwesende:"), tr("Bau-Besetzung:"), tr("Leistungsstand:"), tr("Abnahmen:"),
        tr("Besondere Vorkommnisse:"), tr("Wichtige Bauma\u00dfnahmen:"), tr("Weisungen:"),
        tr("Eingriffe in Tragwerke:"), tr("M\u00e4ngel:"), tr("Verz\u00fcge:"), tr("Behinderungen:"),
        tr("Bedenkenanmeldungen:"), tr("Zusatzleistungen:"), tr("Pr\u00fcfungen / Messungen:"),
        tr("Telefonnotizen:"), tr("Sonstige Notizen:"), tr("Baustoffe:"), tr("Probek\u00f6rper:"),
        tr("Pl\u00e4ne und Dokumente:"), tr("Ger\u00e4te und Maschinen:")
    ];
    for (var i = 0; i < sections.length; ++i) {
        printHeading(output, sections[i]);
        formLines(output, 4);
    }
}

printEmptyForm();

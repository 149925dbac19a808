// The empty report form: the head of a daily report with blank fields and
// ruled space under every section heading, to be filled in by hand on site.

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
    output.createText("f2b", "black", tr("Wetter:"));
    formLines(output, 1);

    var sections = [
        [tr("Anwesende:"), 3],
        [tr("Bau-Besetzung:"), 4],
        [tr("Leistungsstand:"), 4],
        [tr("Verz\u00fcge:"), 2],
        [tr("Behinderungen:"), 2],
        [tr("M\u00e4ngel:"), 3],
        [tr("Abnahmen:"), 2],
        [tr("Weisungen:"), 2],
        [tr("Zusatzleistungen:"), 2],
        [tr("Wichtige Bauma\u00dfnahmen:"), 3],
        [tr("Baustoffe:"), 3],
        [tr("Pl\u00e4ne und Dokumente:"), 2],
        [tr("Ger\u00e4te und Maschinen:"), 3],
        [tr("Pr\u00fcfungen / Messungen:"), 2],
        [tr("Eingriffe in Tragwerke:"), 2],
        [tr("Besondere Vorkommnisse:"), 2],
        [tr("Telefonnotizen:"), 2],
        [tr("Bedenkenanmeldungen:"), 2],
        [tr("Sonstige Notizen:"), 3]
    ];
    for (var i = 0; i < sections.length; ++i) {
        printHeading(output, sections[i][0]);
        formLines(output, sections[i][1]);
    }
    printSpace(output, 150);
    output.createText("f5", "black", tr("Ort        Datum        Unterschrift Bauleitung"));
}

printEmptyForm();

// The daily report printout: one flowing output per report of task.entry_ids,
// each with its own page numbers. A report shows its head (number, date,
// times, weather) and then every section that holds something; a project
// that shows empty categories gets their headings as well.

// Every row of a section model as a plain object of the named fields.
function entryRows(model, fields) {
    var rows = [];
    var count = model.rowCount();
    for (var row = 0; row < count; ++row) {
        var record = {};
        for (var i = 0; i < fields.length; ++i)
            record[fields[i]] = model.data(row, fields[i]);
        rows.push(record);
    }
    return rows;
}

function entryHours(value) {
    if (kvxIsEmpty(value))
        return "";
    return document.number2Locale(value);
}

var entryShowEmpty = false;

// The heading and table of one section; nothing at all when it is empty and
// the project does not show empty categories.
function entrySection(output, heading, shares, rows, note) {
    if (rows.length === 0 && !entryShowEmpty)
        return;
    printHeading(output, heading);
    if (!kvxIsEmpty(note))
        output.createText("f5", "grey", note);
    printTable(output, shares, rows, false);
}

// A text field of the report under its heading.
function entryTextSection(output, heading, text) {
    if (kvxIsEmpty(text) && !entryShowEmpty)
        return;
    printHeading(output, heading);
    printParagraph(output, text);
}

function entryHead(output, id, entries) {
    var field = function (name) { return entries.dataById(id, name); };
    output.createText("f1", "black", kvxArg(tr("Baubericht-Nr.: %1"), kvxText(field("number"))));
    printSpace(output, 20);
    var visit = kvxArg(tr("Baubegehung vom %1"), kvxDate(field("inspection_date")));
    var from = kvxTime(field("inspection_time_from"));
    var to = kvxTime(field("inspection_time_to"));
    if (!kvxIsEmpty(from) || !kvxIsEmpty(to))
        visit += " " + kvxJoin([from, to], " - ") + " " + tr("Uhr");
    output.createText("f2b", "black", visit);

    var weather = kvxJoin([field("env_weather1"), field("env_weather2"), field("env_weather3")], ", ");
    var climate = [];
    if (!kvxIsEmpty(field("env_temperature")))
        climate.push(kvxArg(tr("Temperatur: %1\u00b0C"), kvxText(field("env_temperature"))));
    if (!kvxIsEmpty(field("env_humidity")))
        climate.push(kvxArg(tr("Luftfeuchtigkeit: %1%"), kvxText(field("env_humidity"))));
    var line = kvxJoin([weather, climate.join(", ")], ", ");
    if (!kvxIsEmpty(line)) {
        if (!kvxIsEmpty(field("env_time")))
            line += kvxArg(tr(" um %1 Uhr"), kvxTime(field("env_time")));
        output.createText("f2", "black", tr("Wetter:") + " " + line);
    }
    printRule(output);
}

function entryAttendees(output, id) {
    var rows = entryRows(document.modelEntryAttendee(id), ["company_id", "comment"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i)
        table.push([kvxCompanyName(rows[i].company_id), kvxText(rows[i].comment)]);
    entrySection(output, tr("Anwesende:"), [45, 55], table);
}

function entryWorkforce(output, id) {
    var workforce = entryRows(document.modelEntryWorkforce(id),
                              ["id", "company_id", "comment", "person_count", "person_type", "man_hours"]);
    var times = entryRows(document.modelEntryTimeRecording(id),
                          ["workforce_id", "person_count", "person_type", "time_from", "time_to", "breaks", "hours"]);
    var table = [];
    var persons = 0;
    var hours = 0;
    for (var i = 0; i < workforce.length; ++i) {
        var w = workforce[i];
        persons += Number(w.person_count) || 0;
        hours += Number(w.man_hours) || 0;
        var people = kvxJoin([kvxArg(tr("%1 Personen"), kvxText(w.person_count)), w.person_type], " ");
        var records = [];
        for (var t = 0; t < times.length; ++t) {
            var r = times[t];
            if (Number(r.workforce_id) !== Number(w.id))
                continue;
            var span = kvxJoin([kvxTime(r.time_from), kvxTime(r.time_to)], "-");
            records.push(kvxJoin([kvxText(r.person_count) + " " + kvxText(r.person_type),
                                  span.length ? span + " " + tr("Uhr") : "",
                                  r.breaks ? "(- " + r.breaks + " " + tr("min") + ")" : "",
                                  r.hours ? kvxArg(tr("%1 Mannstunden"), entryHours(r.hours)) : ""], " "));
        }
        table.push([kvxCompanyName(w.company_id), [people, kvxText(w.comment)].concat(records),
                    w.man_hours ? kvxArg(tr("%1 Mannstunden"), entryHours(w.man_hours)) : ""]);
    }
    var note = workforce.length ? kvxArg(tr("%1 Personen"), persons)
                                      + (hours ? ", " + kvxArg(tr("%1 Mannstunden"), entryHours(hours)) : "")
                                : "";
    entrySection(output, tr("Bau-Besetzung:"), [30, 48, 22], table, note);
}

// Delays, obstructions, deficiencies and acceptances share one table layout.
function entryProgress(output, heading, model, dateLabel) {
    var rows = entryRows(model, ["description", "company_id", "date"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var date = kvxDate(rows[i].date);
        table.push([kvxText(rows[i].description), kvxCompanyName(rows[i].company_id),
                    date.length && dateLabel ? dateLabel + date : date]);
    }
    entrySection(output, heading, [50, 28, 22], table);
}

function entryTasks(output, heading, model) {
    var rows = entryRows(model, ["description", "company_id"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i)
        table.push([kvxText(rows[i].description), kvxCompanyName(rows[i].company_id)]);
    entrySection(output, heading, [65, 35], table);
}

function entryMeasures(output, id) {
    var rows = entryRows(document.modelEntryConstructionmeasure(id),
                         ["description", "timefrom", "timeto", "company_id", "location", "kks"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        table.push([kvxText(r.description),
                    kvxJoin([kvxTime(r.timefrom), kvxTime(r.timeto)], " - ") + " " + tr("Uhr"),
                    [kvxText(r.location), kvxText(r.kks)], kvxCompanyName(r.company_id)]);
    }
    entrySection(output, tr("Wichtige Bauma\u00dfnahmen:"), [38, 20, 22, 20], table);
}

function entryMaterials(output, id) {
    var rows = entryRows(document.modelEntryConstructionmaterial(id),
                         ["material", "quantity", "unit", "process", "company_id", "material_temperature",
                          "conditions", "workflow", "note", "document"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var details = [];
        var company = kvxCompanyName(r.company_id);
        if (company.length)
            details.push(kvxArg(tr("von Firma: %1"), company));
        if (r.material_temperature !== null && Number(r.material_temperature) !== 0)
            details.push(kvxArg(tr("Baustofftemperatur: %1\u00b0C"), r.material_temperature));
        if (!kvxIsEmpty(r.conditions))
            details.push(kvxArg(tr("Verarbeitungsbedingungen: %1"), r.conditions));
        if (!kvxIsEmpty(r.workflow))
            details.push(kvxArg(tr("Arbeitsabl\u00e4ufe: %1"), r.workflow));
        if (!kvxIsEmpty(r.note))
            details.push(kvxText(r.note));
        if (!kvxIsEmpty(r.document))
            details.push(kvxArg(tr("Dokument: %1"), r.document));
        var amount = r.quantity === null ? "" : document.number2Locale(r.quantity);
        table.push([kvxText(r.material), kvxJoin([amount, r.unit], " "), kvxText(r.process), details]);
    }
    entrySection(output, tr("Baustoffe:"), [25, 15, 20, 40], table);
}

function entryDeliveries(output, id) {
    var rows = entryRows(document.modelEntryScheduleddelivery(id),
                         ["deliverynumber", "deliveryindex", "deliverydate", "company_id", "comment", "document"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var company = kvxCompanyName(r.company_id);
        table.push([kvxJoin([r.deliverynumber, r.deliveryindex], " / "), kvxDate(r.deliverydate),
                    company.length ? kvxArg(tr("\u00dcbergeben an: %1"), company) : "",
                    [kvxText(r.comment), kvxIsEmpty(r.document) ? "" : kvxArg(tr("Dokument: %1"), r.document)]]);
    }
    entrySection(output, tr("Pl\u00e4ne und Dokumente:"), [20, 15, 30, 35], table);
}

function entryTelephone(output, id) {
    var rows = entryRows(document.modelEntryTelephoneNotice(id), ["description", "company_id", "time"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i)
        table.push([kvxText(rows[i].description), kvxCompanyName(rows[i].company_id),
                    kvxIsEmpty(rows[i].time) ? "" : kvxTime(rows[i].time) + " " + tr("Uhr")]);
    entrySection(output, tr("Telefonnotizen:"), [55, 30, 15], table);
}

function entryEquipment(output, id) {
    var rows = entryRows(document.modelEntryEquipment(id),
                         ["equipment", "operating_zone", "company_id", "entry_time", "exit_time",
                          "operating_time", "downtime", "downtime_reasons", "comment"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var times = [];
        if (!kvxIsEmpty(r.entry_time))
            times.push(kvxArg(tr("Zugang: %1 Uhr"), kvxTime(r.entry_time)));
        if (!kvxIsEmpty(r.exit_time))
            times.push(kvxArg(tr("Abgang: %1 Uhr"), kvxTime(r.exit_time)));
        if (r.operating_time !== null)
            times.push(tr("Einsatzzeit: ") + kvxDuration(r.operating_time) + " " + tr("Stunden"));
        if (r.downtime !== null)
            times.push(tr("Stillstand: ") + kvxDuration(r.downtime) + " " + tr("Stunden"));
        var remarks = [];
        if (!kvxIsEmpty(r.downtime_reasons))
            remarks.push(kvxArg(tr("Stillstandsgr\u00fcnde: %1"), r.downtime_reasons));
        if (!kvxIsEmpty(r.comment))
            remarks.push(tr("Notiz: ") + kvxText(r.comment));
        table.push([[kvxText(r.equipment), kvxText(r.operating_zone)], kvxCompanyName(r.company_id), times, remarks]);
    }
    entrySection(output, tr("Ger\u00e4te und Maschinen:"), [25, 20, 25, 30], table);
}

function entryConcerns(output, id) {
    entryTasks(output, tr("Bedenkenanmeldungen:"), document.modelEntryConcern(id));
}

var entryPhotoTitles = [
    "Bild %1 von %2 von Leistungsstand",
    "Bild %1 von %2 von M\u00e4ngel",
    "Bild %1 von %2 von Behinderungen",
    "Bild %1 von %2 von Wichtige Bauma\u00dfnahmen",
    "Bild %1 von %2 von Baustoffe"
];

// The photos of the five categories, each with its caption and comment.
function entryPhotos(output, id) {
    var models = [document.modelEntryPhoto1(id), document.modelEntryPhoto2(id), document.modelEntryPhoto3(id),
                  document.modelEntryPhoto4(id), document.modelEntryPhoto5(id)];
    for (var c = 0; c < models.length; ++c) {
        var rows = entryRows(models[c], ["photo_image_id", "caption", "comment", "company_id", "date"]);
        for (var i = 0; i < rows.length; ++i) {
            var r = rows[i];
            printHeading(output, kvxArg(tr(entryPhotoTitles[c]), i + 1, rows.length));
            if (r.photo_image_id !== null)
                printImage(output, document.getImagePath(Number(r.photo_image_id)), 1200, 900);
            printParagraph(output, kvxJoin([r.caption, kvxDate(r.date), kvxCompanyName(r.company_id)], " - "));
            printParagraph(output, r.comment);
        }
    }
}

function entryHasPhotos(model) {
    return model.rowCount() > 0 ? tr("(siehe Fotos)") : "";
}

function printEntry(id) {
    var entries = document.modelEntryAll();
    if (entries.rowById(id) < 0)
        return;
    var field = function (name) { return entries.dataById(id, name); };
    var output = printNewOutput(true);

    entryHead(output, id, entries);
    entryAttendees(output, id);
    entryWorkforce(output, id);

    if (!kvxIsEmpty(field("progress")) || entryShowEmpty) {
        printHeading(output, tr("Leistungsstand:"));
        var seeProgress = entryHasPhotos(document.modelEntryPhoto1(id));
        if (seeProgress.length)
            output.createText("f5", "grey", seeProgress);
        printParagraph(output, field("progress"));
    }
    entryProgress(output, tr("Verz\u00fcge:"), document.modelEntryDelay(id), tr("Aufarbeitung bis: "));
    entryProgress(output, tr("Behinderungen:"), document.modelEntryObstruction(id), tr("Beseitigung bis: "));
    entryTextSection(output, tr("M\u00e4ngelliste"), field("deficiencies"));
    entryProgress(output, tr("M\u00e4ngel:"), document.modelEntryDfcy(id), tr("Beseitigung bis: "));
    entryProgress(output, tr("Abnahmen:"), document.modelEntryAcceptance(id), "");
    entryTasks(output, tr("Weisungen:"), document.modelEntryDirective(id));
    entryTasks(output, tr("Zusatzleistungen:"), document.modelEntryAuxiliaryservice(id));
    entryMeasures(output, id);
    entryMaterials(output, id);
    entryDeliveries(output, id);
    entryEquipment(output, id);
    entryTextSection(output, tr("Pr\u00fcfungen / Messungen:"), field("tests"));
    entryTextSection(output, tr("Eingriffe in Tragwerke:"), field("interventions"));
    entryTextSection(output, tr("Besondere Vorkommnisse:"), field("special_incidents"));
    if (Number(field("construction_material_sample")) !== 0) {
        printHeading(output, tr("Probek\u00f6rper:"));
        printParagraph(output, tr("Es wurden Probek\u00f6rper hergestellt. Siehe hierzu anliegendes Protokoll."));
    }
    if (Number(field("print_telephone_notice")) !== 0)
        entryTelephone(output, id);
    entryConcerns(output, id);
    if (Number(field("print_notice")) !== 0)
        entryTextSection(output, tr("Sonstige Notizen:"), field("notice"));
    entryPhotos(output, id);

    printSpace(output, 150);
    output.createText("f5", "black", tr("Ort        Datum        Unterschrift Bauleitung"));
}

function printEntries() {
    entryShowEmpty = Number(kvxProject("display_empty_categories")) !== 0;
    printSetup(tr("Baubericht"));
    var ids = task.entry_ids;
    for (var i = 0; i < ids.length; ++i)
        printEntry(Number(ids[i]));
}

printEntries();

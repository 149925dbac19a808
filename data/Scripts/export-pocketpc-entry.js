// Export of one daily report (task.entry_id) for the mobile device.
//
// The report file (suffix .wje) is plain ASCII text, one line per item, lines
// ended by CR LF:
//
//   WJMOBILE-REPORT;1          first line: format name and version
//   [entry]                    the report's own fields follow
//   number=012
//   inspection_date=2024-03-05
//   notice                     a name without "=" is a field without value
//   [workforce]                every further "[section]" line starts one row
//   key=17                     of that section; "key" is the row's id in the
//   company_id=4               exporting document (only workforce rows have
//   company_id.list=1          it: time records name it in "workforce")
//   company_id.type=Rohbau
//   company_id.company=Muster Bau GmbH
//   company_id.firstname=
//   company_id.lastname=Meier
//   comment=Schalung\nErdgeschoss
//   [timerecording]
//   workforce=17
//   time_from=07:00:00
//   [photo1]
//   image.data=/9j/4AAQ...     the photo's JPEG in Base64, so the file carries
//   thumbnail.data=/9j/4AA...  its pictures; a photo without picture has none
//   [end]                      last line
//
// Sections, in this order: entry, attendee, workforce, timerecording (after
// all workforce rows), delay, obstruction, deficiency, acceptance, photo1 to
// photo5, directive, auxiliaryservice, measure, material, delivery, telephone,
// concern, equipment; the fields of each are listed in importexport-common.js.
// Values are written as stored: dates "yyyy-mm-dd", times "hh:mm:ss", numbers
// with a decimal point. In a value "\\" stands for a backslash, "\n", "\r" and
// "\t" for line feed, carriage return and tab, and "\uXXXX" (four hex digits)
// for every other character outside printable ASCII. A company is named by
// its id and, in the "company_id." lines, by its list, type and names, so the
// importing document can find or add it. A reader skips lines it does not know.
// Pictures travel only inside the file: a reader takes none from a path.

function exportCompanyLines(lines, companyId) {
    lines.push(mobileFieldLine("company_id", companyId));
    var record = kvxCompanyRecord(companyId);
    if (record === null)
        return;
    lines.push(mobileFieldLine("company_id.list", record.list));
    lines.push(mobileFieldLine("company_id.type", record.type));
    lines.push(mobileFieldLine("company_id.company", record.company));
    lines.push(mobileFieldLine("company_id.firstname", record.firstname));
    lines.push(mobileFieldLine("company_id.lastname", record.lastname));
}

function exportSectionRows(lines, section, entryId) {
    var model = document[section.model](entryId);
    var count = model.rowCount();
    for (var row = 0; row < count; ++row) {
        lines.push("[" + section.name + "]");
        if (section.name === "workforce")
            lines.push(mobileFieldLine("key", model.data(row, "id")));
        if (section.name === "timerecording")
            lines.push(mobileFieldLine("workforce", model.data(row, "workforce_id")));
        if (section.name.indexOf("photo") === 0) {
            var imageId = model.data(row, "photo_image_id");
            if (imageId !== null) {
                // Base64 needs no escaping; the pictures are the file's longest lines.
                lines.push("image.data=" + document.getImageData(Number(imageId)));
                lines.push("thumbnail.data=" + document.getImageThumbnailData(Number(imageId)));
            }
        }
        for (var i = 0; i < section.fields.length; ++i) {
            var field = section.fields[i];
            if (field === "company_id")
                exportCompanyLines(lines, model.data(row, field));
            else
                lines.push(mobileFieldLine(field, model.data(row, field)));
        }
    }
}

// The whole file of a report as lines; null for an unknown report.
function exportEntryLines(entryId) {
    var entries = document.modelEntryAll();
    if (entries.rowById(entryId) < 0)
        return null;
    var lines = [MOBILE_REPORT_HEADER, "[entry]"];
    for (var i = 0; i < MOBILE_ENTRY_FIELDS.length; ++i)
        lines.push(mobileFieldLine(MOBILE_ENTRY_FIELDS[i], entries.dataById(entryId, MOBILE_ENTRY_FIELDS[i])));
    for (var s = 0; s < MOBILE_SECTIONS.length; ++s)
        exportSectionRows(lines, MOBILE_SECTIONS[s], entryId);
    lines.push("[end]");
    return lines;
}

function exportEntry() {
    var title = tr("Export");
    var lines = exportEntryLines(Number(task.entry_id));
    if (lines === null) {
        gui.api.warning(title, tr("Bitte w\u00e4hlen Sie zuerst einen Bericht aus."), gui.flags.Ok);
        return;
    }
    var number = kvxText(document.modelEntryAll().dataById(Number(task.entry_id), "number"));
    var proposal = kvxArg(tr("Bericht %1.wje"), number);
    var path = gui.api.getSaveFileName2(tr("Bericht-Dateien (*.wje)"), proposal);
    if (kvxIsEmpty(path))
        return;
    if (!/\.wje$/i.test(path))
        path += ".wje";
    if (!mobileWriteFile(path, lines)) {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 konnte nicht geschrieben werden."), path), gui.flags.Ok);
        return;
    }
    gui.api.information(title, tr("Export wurde erfolgreich abgeschlossen!"), gui.flags.Ok);
}

exportEntry();

// Import of a daily report from the mobile device: reads a report file (the
// format is described in export-pocketpc-entry.js) and adds it to the open
// document as a new report with all its rows and time records.

// The bounds of a report file, far above any report of a day: a file beyond
// them is refused before anything of it reaches the document (8,000 rows
// take a quarter of a minute to import; a file of photos stays well below
// the size).
var IMPORT_MAX_FILE_BYTES = 250 * 1000 * 1000;
var IMPORT_MAX_ROWS = 5000;

// The longest line a report file may have: far above any text or photo of a
// report (a photo of 100 million pixels takes some 70 MB as Base64), and
// small enough that reading, decoding and storing the longest picture stays
// within the memory the import may take.
var IMPORT_MAX_LINE = 64 * 1000 * 1000;

// The fields the import stores or reads; every other line of a section is
// skipped as it is read, so a file cannot fill the memory with names.
var IMPORT_FIELDS = (function () {
    var names = {};
    var add = function (list) {
        for (var i = 0; i < list.length; ++i)
            names[list[i]] = true;
    };
    add(MOBILE_ENTRY_FIELDS);
    for (var s = 0; s < MOBILE_SECTIONS.length; ++s)
        add(MOBILE_SECTIONS[s].fields);
    add(["company_id.list", "company_id.type", "company_id.company", "company_id.firstname",
         "company_id.lastname", "image", "image.data", "thumbnail.data", "caption", "key", "workforce"]);
    return names;
})();

// The file read line by line as { entry: fields, rows: [{ section, fields }],
// badNumbers: the lines (number and text) of number fields the document
// cannot hold, tooManyRows: the file holds more rows than a report may have
// (reading stopped there) }; null when the file is no report file;
// "cannotOpen", "tooLarge" or { longLine: number } when it cannot be opened,
// is too large or has a line too long.
function importRead(path) {
    var result = { entry: null, rows: [], complete: false, badNumbers: [], tooManyRows: false };
    var header = false;
    var current = null;
    var read = mobileEachLine(path, IMPORT_MAX_FILE_BYTES, IMPORT_MAX_LINE, function (line, number) {
        if (number === 1) {
            header = line === MOBILE_REPORT_HEADER;
            return header;
        }
        var section = /^\[([a-z0-9]+)\]$/.exec(line);
        if (section) {
            if (section[1] === "end") {
                result.complete = true;
                return false;
            }
            current = {};
            if (section[1] === "entry") {
                result.entry = current;
            } else {
                if (result.rows.length >= IMPORT_MAX_ROWS) {
                    result.tooManyRows = true;
                    return false;
                }
                result.rows.push({ section: section[1], fields: current });
            }
            return true;
        }
        if (current === null || line === "")
            return true;
        var at = line.indexOf("=");
        var name = at < 0 ? line : line.substring(0, at);
        if (IMPORT_FIELDS[name] !== true)
            return true;
        var field = mobileParseField(line);
        if (MOBILE_NUMBER_FIELDS[field[0]] === true && !mobileNumberFits(field[0], field[1]))
            result.badNumbers.push(kvxArg(tr("Zeile %1: %2"), number, line.substring(0, 80)));
        current[field[0]] = field[1];
        return true;
    });
    if (read === null)
        return "cannotOpen";
    if (read !== true)
        return read;
    return header && result.entry !== null ? result : null;
}

function importValue(field, value) {
    if (value === null || value === undefined)
        return null;
    if (MOBILE_NUMBER_FIELDS[field] === true) {
        if (kvxIsEmpty(value))
            return null;
        var number = Number(value);
        return isNaN(number) ? value : number;
    }
    return value;
}

// The widths of the company columns: a longer name from a file is cut, as
// the company-list import cuts it, so no value outgrows its column.
var IMPORT_COMPANY_WIDTHS = { type: 64, company: 128, firstname: 64, lastname: 64 };
var IMPORT_COMPANY_NAMES = ["type", "company", "firstname", "lastname"];

function importCompanyNames(fields) {
    var names = {};
    for (var n = 0; n < IMPORT_COMPANY_NAMES.length; ++n) {
        var name = IMPORT_COMPANY_NAMES[n];
        names[name] = kvxText(fields["company_id." + name]).substring(0, IMPORT_COMPANY_WIDTHS[name]);
    }
    return names;
}

function importCompanyKey(list, names) {
    return list + "|" + names.type + "|" + names.company + "|" + names.firstname + "|" + names.lastname;
}

// Both company lists read once: by id, and the listed ones by their names.
// Rows of a large report name the same few companies, so every lookup after
// the first is a look into these tables, not a walk through the lists.
var importCompanies = null;

function importCompanyIndex() {
    if (importCompanies !== null)
        return importCompanies;
    importCompanies = { models: [document.modelCompany1(), document.modelCompany2()], byId: {}, byNames: {} };
    for (var m = 0; m < importCompanies.models.length; ++m) {
        var model = importCompanies.models[m];
        var count = model.rowCount();
        for (var r = 0; r < count; ++r) {
            var names = {};
            for (var n = 0; n < IMPORT_COMPANY_NAMES.length; ++n)
                names[IMPORT_COMPANY_NAMES[n]] = kvxText(model.data(r, IMPORT_COMPANY_NAMES[n]));
            var id = Number(model.data(r, "id"));
            var same = importCompanyKey(0, names);
            importCompanies.byId[id] = same;
            var key = importCompanyKey(m + 1, names);
            if (Number(model.data(r, "category")) > 0 && importCompanies.byNames[key] === undefined)
                importCompanies.byNames[key] = id;
        }
    }
    return importCompanies;
}

// The company of a row in this document: the same id where it names the same
// company, else a listed company of the same names, else a new one in the
// list the file names (added once, however many rows name it). Null when the
// row names no company.
function importCompanyId(fields) {
    var id = importValue("company_id", fields["company_id"]);
    if (id === null || fields["company_id.company"] === undefined)
        return null;
    var list = Number(fields["company_id.list"]) === 2 ? 2 : 1;
    var names = importCompanyNames(fields);
    var index = importCompanyIndex();
    if (index.byId[id] === importCompanyKey(0, names))
        return id;
    var key = importCompanyKey(list, names);
    if (index.byNames[key] !== undefined)
        return index.byNames[key];
    var model = index.models[list - 1];
    var added = list === 2 ? document.appendCompany2() : document.appendCompany1();
    if (added < 0)
        return null;
    for (var n = 0; n < IMPORT_COMPANY_NAMES.length; ++n)
        model.setData(added, IMPORT_COMPANY_NAMES[n], names[IMPORT_COMPANY_NAMES[n]]);
    if (!model.submitAll())
        return null;
    // The list is read anew after the submit: the new row is the one whose
    // id no row had before.
    var count = model.rowCount();
    for (var r = count - 1; r >= 0; --r) {
        var newId = Number(model.data(r, "id"));
        if (index.byId[newId] === undefined) {
            index.byId[newId] = importCompanyKey(0, names);
            index.byNames[key] = newId;
            return newId;
        }
    }
    return null;
}

// Finds or adds the company of every row that names one, before any row is
// appended: adding a company makes the program read its lists anew, and rows
// appended but not yet submitted must not be in the middle of that.
function importResolveCompanies(data) {
    var all = [data.entry];
    for (var i = 0; i < data.rows.length; ++i)
        all.push(data.rows[i].fields);
    for (var f = 0; f < all.length; ++f) {
        if ("company_id" in all[f])
            all[f].companyResolved = importCompanyId(all[f]);
    }
}

function importSetFields(model, row, fieldNames, fields) {
    var ok = true;
    for (var i = 0; i < fieldNames.length; ++i) {
        var name = fieldNames[i];
        if (!(name in fields))
            continue;
        var value = name === "company_id" ? fields.companyResolved : importValue(name, fields[name]);
        if (!model.setData(row, name, value))
            ok = false;
    }
    return ok;
}

var IMPORT_PHOTO_CATEGORIES = {
    photo1: "Leistungsstand", photo2: "M\u00e4ngel", photo3: "Behinderungen",
    photo4: "Wichtige Bauma\u00dfnahmen", photo5: "Baustoffe"
};

// How a message names a photo: its category and caption.
function importPhotoName(item) {
    return kvxArg(tr("Foto \"%1\" (%2)"), kvxText(item.fields["caption"]),
                  tr(IMPORT_PHOTO_CATEGORIES[item.section]));
}

// The pictures of the photo rows, stored before anything else: a picture
// comes only from the file itself (a path in the file may name any picture
// of this PC, and is refused). { ids: image id per photo row (-1 none),
// refused: names of the photos that cannot be taken }.
function importPictures(rows) {
    var result = { ids: [], created: [], refused: [] };
    for (var i = 0; i < rows.length; ++i) {
        var item = rows[i];
        result.ids.push(-1);
        if (IMPORT_PHOTO_CATEGORIES[item.section] === undefined)
            continue;
        if (!kvxIsEmpty(item.fields["image"])) {
            result.refused.push(importPhotoName(item));
            continue;
        }
        // A photo without a picture has no such line, as the export writes
        // it; a line without a picture is a picture lost on the way.
        var data = item.fields["image.data"];
        if (data === undefined)
            continue;
        if (kvxIsEmpty(data)) {
            result.refused.push(importPhotoName(item));
            continue;
        }
        var imageId = document.createImageFromData(data, kvxText(item.fields["thumbnail.data"]));
        if (imageId < 0) {
            result.refused.push(importPhotoName(item));
            continue;
        }
        result.ids[i] = imageId;
        result.created.push(imageId);
    }
    return result;
}

// Rows are submitted in batches. A submit reads the section's rows anew, so
// one per row made the import grow with the square of the rows; but every
// look at a row also walks the rows appended and not yet submitted, so one
// submit for a whole large section would do the same.
var IMPORT_SUBMIT_ROWS = 100;

// Submits the rows appended since the last submit. For workforce rows it
// notes the ids they were given under their keys in the file: the document
// gives ids in ascending order, so the new ids, sorted, are the rows in the
// order they were appended. known: the ids the section held before.
function importSubmit(model, section, batch, known, workforceIds) {
    var ok = model.submitAll();
    if (section.name !== "workforce")
        return ok;
    var fresh = [];
    var count = model.rowCount();
    for (var r = 0; r < count; ++r) {
        var id = Number(model.data(r, "id"));
        if (known[id] !== true) {
            known[id] = true;
            fresh.push(id);
        }
    }
    fresh.sort(function (a, b) { return a - b; });
    if (fresh.length !== batch.length)
        ok = false;
    for (var w = 0; w < batch.length && w < fresh.length; ++w)
        workforceIds[kvxText(batch[w].fields["key"])] = fresh[w];
    return ok;
}

// Adds the report; true when every row reached the document. Each section's
// rows are appended, filled and submitted in batches.
function importEntry(data, pictures) {
    var entries = document.modelEntryAll();
    var row = document.appendEntry();
    if (row < 0)
        return false;
    var entryId = Number(entries.data(row, "id"));
    var ok = true;

    // The report keeps the number it had on the device unless the number is
    // taken here; then it keeps the new one it was given.
    var fields = data.entry;
    var number = fields["number"];
    var taken = false;
    var count = entries.rowCount();
    for (var r = 0; r < count && number !== undefined; ++r) {
        if (r !== row && kvxText(entries.data(r, "number")) === kvxText(number)) {
            taken = true;
            break;
        }
    }
    var entryFields = [];
    for (var f = 0; f < MOBILE_ENTRY_FIELDS.length; ++f) {
        if (MOBILE_ENTRY_FIELDS[f] !== "number" || !taken)
            entryFields.push(MOBILE_ENTRY_FIELDS[f]);
    }
    ok = importSetFields(entries, row, entryFields, fields) && ok;
    ok = entries.submitAll() && ok;

    var bySection = {};
    for (var i = 0; i < data.rows.length; ++i) {
        var name = data.rows[i].section;
        if (mobileSection(name) === null)
            continue;
        if (bySection[name] === undefined)
            bySection[name] = [];
        bySection[name].push(i);
    }

    var workforceIds = {};
    for (var s = 0; s < MOBILE_SECTIONS.length; ++s) {
        var section = MOBILE_SECTIONS[s];
        var items = bySection[section.name];
        if (items === undefined)
            continue;
        var model = document[section.model](entryId);
        var isPhoto = IMPORT_PHOTO_CATEGORIES[section.name] !== undefined;
        var known = {};
        var batch = [];
        for (var k = 0; k < items.length; ++k) {
            var item = data.rows[items[k]];
            var added;
            if (section.name === "timerecording") {
                var workforceId = workforceIds[kvxText(item.fields["workforce"])];
                if (workforceId === undefined) {
                    ok = false;
                    continue;
                }
                added = document.appendEntryTimeRecording(entryId, workforceId);
            } else if (isPhoto) {
                var imageId = pictures.ids[items[k]];
                added = document[section.append](entryId, kvxText(item.fields["caption"]), imageId);
                if (added >= 0 && imageId < 0)
                    model.setData(added, "photo_image_id", null);
            } else {
                added = document[section.append](entryId);
            }
            if (added < 0) {
                ok = false;
                continue;
            }
            ok = importSetFields(model, added, section.fields, item.fields) && ok;
            batch.push(item);
            if (batch.length >= IMPORT_SUBMIT_ROWS) {
                ok = importSubmit(model, section, batch, known, workforceIds) && ok;
                batch = [];
            }
        }
        if (batch.length > 0)
            ok = importSubmit(model, section, batch, known, workforceIds) && ok;
    }
    return ok;
}

function importFile(path) {
    var title = tr("Import");
    var data;
    try {
        data = importRead(path);
    } catch (error) {
        // Whatever stopped the reading (the memory, a broken file system)
        // is said as it is: the file may be a complete report file.
        gui.api.critical(title, kvxArg(tr("Der Bericht wurde nicht importiert: die Datei %1 konnte nicht "
                                          + "gelesen werden.\n%2"), path, String(error)),
                         gui.flags.Ok);
        return false;
    }
    if (data === "cannotOpen") {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 konnte nicht ge\u00f6ffnet werden."), path), gui.flags.Ok);
        return false;
    }
    if (data === "tooLarge") {
        gui.api.critical(title, kvxArg(tr("Der Bericht wurde nicht importiert: die Datei %1 ist gr\u00f6\u00dfer "
                                          + "als %2 MB. Eine Bericht-Datei darf h\u00f6chstens %2 MB gro\u00df "
                                          + "sein."), path, IMPORT_MAX_FILE_BYTES / 1000000),
                         gui.flags.Ok);
        return false;
    }
    if (data !== null && data.longLine !== undefined) {
        gui.api.critical(title, kvxArg(tr("Der Bericht wurde nicht importiert: Zeile %2 der Datei %1 ist l\u00e4nger "
                                          + "als %3 Millionen Zeichen. Eine Zeile einer Bericht-Datei darf "
                                          + "h\u00f6chstens %3 Millionen Zeichen haben."), path, data.longLine,
                                          IMPORT_MAX_LINE / 1000000),
                         gui.flags.Ok);
        return false;
    }
    if (data !== null && data.tooManyRows) {
        gui.api.critical(title, kvxArg(tr("Der Bericht wurde nicht importiert: die Datei %1 enth\u00e4lt mehr "
                                          + "als %2 Eintr\u00e4ge. Ein Bericht darf h\u00f6chstens %2 Eintr\u00e4ge "
                                          + "(Zeilen aller Abschnitte zusammen) haben."), path, IMPORT_MAX_ROWS),
                         gui.flags.Ok);
        return false;
    }
    if (data === null || !data.complete) {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 ist keine vollst\u00e4ndige Bericht-Datei."), path),
                         gui.flags.Ok);
        return false;
    }
    // A number the document cannot hold would be stored changed (a count
    // too large as 0) or make every sum over it meaningless: the report is
    // refused whole, before anything is stored.
    if (data.badNumbers.length > 0) {
        var shown = data.badNumbers.slice(0, 20);
        if (data.badNumbers.length > shown.length)
            shown.push(kvxArg(tr("\u2026 und %1 weitere"), data.badNumbers.length - shown.length));
        gui.api.critical(title, kvxArg(tr("Der Bericht wurde nicht importiert: die Datei %1 enth\u00e4lt "
                                          + "Zahlen, die das Programm nicht aufnehmen kann (ganze Zahlen von "
                                          + "%2 bis %3, Dezimalzahlen dem Betrag nach unter %4):\n%5"), path,
                                          MOBILE_MIN_INTEGER, MOBILE_MAX_INTEGER, MOBILE_MAX_DECIMAL,
                                          shown.join("\n")),
                         gui.flags.Ok);
        return false;
    }
    document.beginTransaction();
    var pictures = importPictures(data.rows);
    if (pictures.refused.length > 0) {
        for (var i = 0; i < pictures.created.length; ++i)
            document.deleteImage(pictures.created[i]);
        document.endTransaction();
        gui.api.critical(title, kvxArg(tr("Der Bericht wurde nicht importiert: die Datei %1 enth\u00e4lt "
                                          + "Fotos, deren Bild nicht in der Datei selbst steht oder "
                                          + "nicht lesbar ist:\n%2"), path, pictures.refused.join("\n")),
                         gui.flags.Ok);
        return false;
    }
    importResolveCompanies(data);
    var ok = importEntry(data, pictures);
    document.endTransaction();
    if (!ok) {
        // An error, not a notice: the report in the document is not the one
        // in the file.
        gui.api.critical(title, tr("Der Bericht wurde importiert, aber nicht alle Eintr\u00e4ge konnten "
                                   + "\u00fcbernommen werden."), gui.flags.Ok);
        return false;
    }
    gui.api.information(title, tr("Import wurde erfolgreich abgeschlossen!"), gui.flags.Ok);
    return true;
}

function importPocketPcEntry() {
    var path = gui.api.getOpenFileName(tr("Bericht-Dateien (*.wje)"));
    if (kvxIsEmpty(path))
        return;
    importFile(path);
}

importPocketPcEntry();

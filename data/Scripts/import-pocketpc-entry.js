// Import of a daily report from the mobile device: reads a report file (the
// format is described in export-pocketpc-entry.js) and adds it to the open
// document as a new report with all its rows and time records.

// The file as { entry: fields, rows: [{ section, fields }] }; null when the
// file is no report file.
function importParse(lines) {
    if (lines.length === 0 || lines[0] !== MOBILE_REPORT_HEADER)
        return null;
    var result = { entry: null, rows: [], complete: false };
    var current = null;
    for (var i = 1; i < lines.length; ++i) {
        var line = lines[i];
        var section = /^\[([a-z0-9]+)\]$/.exec(line);
        if (section) {
            if (section[1] === "end") {
                result.complete = true;
                break;
            }
            current = {};
            if (section[1] === "entry")
                result.entry = current;
            else
                result.rows.push({ section: section[1], fields: current });
            continue;
        }
        if (current === null || line === "")
            continue;
        var field = mobileParseField(line);
        current[field[0]] = field[1];
    }
    return result.entry === null ? null : result;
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

function importSameCompany(model, row, fields) {
    return kvxText(model.data(row, "company")) === kvxText(fields["company_id.company"])
        && kvxText(model.data(row, "firstname")) === kvxText(fields["company_id.firstname"])
        && kvxText(model.data(row, "lastname")) === kvxText(fields["company_id.lastname"])
        && kvxText(model.data(row, "type")) === kvxText(fields["company_id.type"]);
}

// The company of a row in this document: the same id where it names the same
// company, else a listed company of the same names, else a new one in the
// list the file names. Null when the row names no company.
var importAddedCompanies = {};

function importCompanyId(fields) {
    var id = importValue("company_id", fields["company_id"]);
    if (id === null || fields["company_id.company"] === undefined)
        return null;
    var list = Number(fields["company_id.list"]) === 2 ? 2 : 1;
    var models = [document.modelCompany1(), document.modelCompany2()];
    for (var m = 0; m < models.length; ++m) {
        var row = models[m].rowById(id);
        if (row >= 0 && importSameCompany(models[m], row, fields))
            return id;
    }
    var model = models[list - 1];
    var count = model.rowCount();
    for (var r = 0; r < count; ++r) {
        if (Number(model.data(r, "category")) > 0 && importSameCompany(model, r, fields))
            return Number(model.data(r, "id"));
    }
    var key = list + "|" + fields["company_id.type"] + "|" + fields["company_id.company"] + "|"
        + fields["company_id.firstname"] + "|" + fields["company_id.lastname"];
    if (importAddedCompanies[key] !== undefined)
        return importAddedCompanies[key];
    var added = list === 2 ? document.appendCompany2() : document.appendCompany1();
    if (added < 0)
        return null;
    var names = ["type", "company", "firstname", "lastname"];
    for (var n = 0; n < names.length; ++n)
        model.setData(added, names[n], kvxText(fields["company_id." + names[n]]));
    var newId = Number(model.data(added, "id"));
    if (!model.submitAll())
        return null;
    importAddedCompanies[key] = newId;
    return newId;
}

function importSetFields(model, row, fieldNames, fields) {
    var ok = true;
    for (var i = 0; i < fieldNames.length; ++i) {
        var name = fieldNames[i];
        if (!(name in fields))
            continue;
        var value = name === "company_id" ? importCompanyId(fields) : importValue(name, fields[name]);
        if (!model.setData(row, name, value))
            ok = false;
    }
    return ok;
}

// Adds the report; true when every row reached the document.
function importEntry(data) {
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
        if (r !== row && kvxText(entries.data(r, "number")) === kvxText(number))
            taken = true;
    }
    var entryFields = [];
    for (var f = 0; f < MOBILE_ENTRY_FIELDS.length; ++f) {
        if (MOBILE_ENTRY_FIELDS[f] !== "number" || !taken)
            entryFields.push(MOBILE_ENTRY_FIELDS[f]);
    }
    ok = importSetFields(entries, row, entryFields, fields) && ok;
    ok = entries.submitAll() && ok;

    var workforceIds = {};
    for (var i = 0; i < data.rows.length; ++i) {
        var item = data.rows[i];
        var section = mobileSection(item.section);
        if (section === null)
            continue;
        var model = document[section.model](entryId);
        var added;
        if (section.name === "timerecording") {
            var workforceId = workforceIds[kvxText(item.fields["workforce"])];
            if (workforceId === undefined) {
                ok = false;
                continue;
            }
            added = document.appendEntryTimeRecording(entryId, workforceId);
        } else if (section.name.indexOf("photo") === 0) {
            var imagePath = item.fields["image"];
            var imageId = kvxIsEmpty(imagePath) ? -1 : document.createImage(imagePath);
            if (!kvxIsEmpty(imagePath) && imageId < 0)
                ok = false;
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
        if (section.name === "workforce")
            workforceIds[kvxText(item.fields["key"])] = Number(model.data(added, "id"));
        ok = importSetFields(model, added, section.fields, item.fields) && ok;
        ok = model.submitAll() && ok;
    }
    return ok;
}

function importFile(path) {
    var title = tr("Import");
    var lines = mobileReadFile(path);
    if (lines === null) {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 konnte nicht ge\u00f6ffnet werden."), path), gui.flags.Ok);
        return false;
    }
    var data = importParse(lines);
    if (data === null || !data.complete) {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 ist keine vollst\u00e4ndige Bericht-Datei."), path),
                         gui.flags.Ok);
        return false;
    }
    document.beginTransaction();
    var ok = importEntry(data);
    document.endTransaction();
    if (!ok) {
        gui.api.warning(title, tr("Der Bericht wurde importiert, aber nicht alle Eintr\u00e4ge konnten "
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

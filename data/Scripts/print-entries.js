// The daily report printout: one flowing output per report of task.entry_ids,
// each with its own page numbers. A report prints what the program's own
// report printout prints, in its order and with its texts: the head (number,
// date, times), then its sections in groups, each group closed by a rule
// when something of it printed, then its photos. A project that shows empty
// categories gets the headings of empty sections as well.

// Every row of a section model as a plain object of the named fields, in the
// order of the rows' ids, as the report printout lists them.
function entryRows(model, fields) {
    var rows = [];
    var count = model.rowCount();
    for (var row = 0; row < count; ++row) {
        var record = { id: Number(model.data(row, "id")) };
        for (var i = 0; i < fields.length; ++i)
            record[fields[i]] = model.data(row, fields[i]);
        rows.push(record);
    }
    rows.sort(function (a, b) { return a.id - b.id; });
    return rows;
}

function entryTrim(value) {
    return kvxText(value).replace(/^\s+|\s+$/g, "");
}

// "07:30:00" as "07:30"; empty for 00:00, an empty or an unreadable time.
function entryTime(value) {
    var match = /^(\d{1,2}):(\d{2})/.exec(entryTrim(value));
    if (!match || (Number(match[1]) === 0 && Number(match[2]) === 0))
        return "";
    return kvxPad2(parseInt(match[1], 10)) + ":" + match[2];
}

function entryNumber(value) {
    var number = Number(value);
    return value === null || value === undefined || isNaN(number) ? 0 : number;
}

// A stored count as decimal digits; "0" for none. Counts are whole and far
// below 1e21, where String stops writing every digit.
function entryCountText(value) {
    var number = entryNumber(value);
    return number > 0 ? String(Math.floor(number)) : "0";
}

// The sum of two counts given as decimal digits, digit by digit: a script
// number sums whole numbers exactly only up to 2^53, and a crew's records
// may hold counts that large.
function entryCountSum(a, b) {
    var result = "";
    var carry = 0;
    for (var i = a.length - 1, j = b.length - 1; i >= 0 || j >= 0 || carry; --i, --j) {
        var digit = (i >= 0 ? a.charCodeAt(i) - 48 : 0) + (j >= 0 ? b.charCodeAt(j) - 48 : 0) + carry;
        carry = digit >= 10 ? 1 : 0;
        result = String(digit % 10) + result;
    }
    return result.replace(/^0+(?=\d)/, "");
}

// Minutes as "h:mm Stunden".
function entryHoursText(minutes) {
    var sign = minutes < 0 ? "-" : "";
    var value = Math.abs(minutes);
    return sign + Math.floor(value / 60) + ":" + kvxPad2(value % 60) + " " + tr("Stunden");
}

// A photo category's rows, for the "(siehe Fotos)" notes.
function entryPhotoCount(id, category) {
    return document["modelEntryPhoto" + category](id).rowCount();
}

var entryShowEmpty = false;
var entryPrinted = false;

// One section: the heading (with its notes) and a table of the rows; nothing
// when every cell is empty and the project does not show empty categories.
// A cell may be a list of texts, printed one below the other.
function entrySection(output, heading, notes, shares, rows) {
    var blank = true;
    for (var r = 0; r < rows.length && blank; ++r) {
        for (var c = 0; c < rows[r].length && blank; ++c) {
            var texts = rows[r][c] instanceof Array ? rows[r][c] : [rows[r][c]];
            for (var t = 0; t < texts.length; ++t) {
                if (!kvxIsEmpty(texts[t]))
                    blank = false;
            }
        }
    }
    if (blank && !entryShowEmpty)
        return;
    printHeading(output, heading);
    for (var n = 0; n < notes.length; ++n) {
        if (!kvxIsEmpty(notes[n]))
            output.createText("f5", "grey", notes[n]);
    }
    if (!blank)
        printTable(output, shares, rows, false);
    entryPrinted = true;
}

// A text of the report under its heading.
function entryTextSection(output, heading, notes, text) {
    entrySection(output, heading, notes, [100], [[entryTrim(text)]]);
}

// Closes a group of sections: a rule when one of them printed.
function entryGroupEnd(output) {
    if (entryPrinted)
        printRule(output);
    entryPrinted = false;
}

function entryHead(output, id, entries) {
    var field = function (name) { return entries.dataById(id, name); };
    var number = kvxText(field("number"));
    var bracket = number.indexOf("(");
    if (bracket >= 0)
        number = number.substring(0, bracket);
    output.createText("f1", "black", kvxArg(tr("Baubericht-Nr.: %1"), entryTrim(number)));
    printSpace(output, 20);
    var visit = document.date2Locale(field("inspection_date"), true);
    var from = entryTime(field("inspection_time_from"));
    var to = entryTime(field("inspection_time_to"));
    if (from.length)
        visit += " " + from;
    if (to.length)
        visit += (from.length ? "-" : " ") + to;
    if (from.length || to.length)
        visit += " " + tr("Uhr");
    output.createText("f2b", "black", kvxArg(tr("Baubegehung vom %1"), visit));
    printRule(output);
}

function entryWeather(output, id, entries) {
    var field = function (name) { return entryTrim(entries.dataById(id, name)); };
    var parts = [field("env_weather1"), field("env_weather2"), field("env_weather3")];
    if (field("env_temperature").length)
        parts.push(kvxArg(tr("Temperatur: %1\u00b0C"), field("env_temperature")));
    if (field("env_humidity").length)
        parts.push(kvxArg(tr("Luftfeuchtigkeit: %1%"), field("env_humidity")));
    var text = kvxJoin(parts, ", ");
    var time = entryTime(field("env_time"));
    if (time.length && text.length)
        text += " " + kvxArg(tr(" um %1 Uhr"), time);
    entryTextSection(output, tr("Wetter:"), [], text);
}

function entryAttendees(output, id) {
    var rows = entryRows(document.modelEntryAttendee(id), ["company_id", "comment"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i)
        table.push([document.companyText(rows[i].company_id, 2), entryTrim(rows[i].comment)]);
    entrySection(output, tr("Anwesende:"), [], [45, 55], table);
}

// A person type as the report prints it: over 25 characters cut to 22 and "...".
function entryPersonType(value) {
    var text = entryTrim(value);
    return text.length > 25 ? text.substring(0, 22) + "..." : text;
}

// About how wide a text prints in the body font, in tenths of a millimetre:
// the engine measures only while it lays out, so the columns are sized from
// the letters (Arial's widths, a little generous).
function entryTextWidth(text) {
    var em = 0;
    for (var i = 0; i < text.length; ++i) {
        var c = text.charAt(i);
        if (/[0-9]/.test(c))
            em += 0.56;
        else if (/[A-Z\u00c4\u00d6\u00dc]/.test(c))
            em += 0.72;
        else if (/[a-z\u00e4\u00f6\u00fc\u00df]/.test(c))
            em += /[ijlft]/.test(c) ? 0.3 : 0.56;
        else
            em += 0.34;
    }
    return Math.ceil(em * 37 * 1.05);
}

// The widths of the widest words with a digit in each record column (a
// count, a time, a value of breaks or hours), 0 for none.
function entryRecordValueWidths(rows) {
    var values = [0, 0, 0, 0, 0];
    for (var i = 0; i < rows.length; ++i) {
        var lines = rows[i].records.concat(rows[i].total ? [rows[i].total] : []);
        for (var j = 0; j < lines.length; ++j) {
            for (var c = 0; c < 5; ++c) {
                var words = String(lines[j][c]).split(/\s+/);
                for (var k = 0; k < words.length; ++k) {
                    if (/[0-9]/.test(words[k]))
                        values[c] = Math.max(values[c], entryTextWidth(words[k]));
                }
            }
        }
    }
    return values;
}

// The workforce rows in their order, each with its time records: company and
// comment, then per record the persons, their type, the time, the breaks and
// the man-hours, and a sum line when the row has persons or hours. The
// totals come from the time records.
//
// Each time record is a row of its own beside the company, so that its
// count, type, time, breaks and hours begin on one line whatever wraps; the
// totals stand below all records under their rules. The record columns are
// as wide as their widest texts; the company column gives way first.
function entryWorkforce(output, id) {
    var workforce = entryRows(document.modelEntryWorkforce(id), ["company_id", "comment", "pos"]);
    workforce.sort(function (a, b) { return entryNumber(a.pos) - entryNumber(b.pos) || a.id - b.id; });
    var times = entryRows(document.modelEntryTimeRecording(id),
                          ["workforce_id", "person_count", "person_type", "time_from", "time_to", "breaks", "hours"]);
    var rows = [];
    var persons = "0";
    var hours = 0;
    var blank = true;
    for (var i = 0; i < workforce.length; ++i) {
        var w = workforce[i];
        var row = { company: [document.companyText(w.company_id, 1), entryTrim(w.comment)],
                    records: [], total: null };
        var groupPersons = "0";
        var groupHours = 0;
        for (var t = 0; t < times.length; ++t) {
            var r = times[t];
            if (Number(r.workforce_id) !== w.id)
                continue;
            var count = entryCountText(r.person_count);
            var rowHours = entryNumber(r.hours);
            groupPersons = entryCountSum(groupPersons, count);
            groupHours += rowHours;
            var from = entryTime(r.time_from);
            var to = entryTime(r.time_to);
            var span = from.length && to.length ? from + "-" + to + " " + tr("Uhr") : "";
            row.records.push([count !== "0" ? count : "",
                              entryPersonType(r.person_type),
                              span,
                              span.length && entryNumber(r.breaks) > 0
                                  ? "(- " + entryNumber(r.breaks) + " " + tr("min") + ")" : "",
                              rowHours > 0 ? kvxArg(tr("%1 Mannstunden"), document.number2Locale(rowHours)) : ""]);
        }
        persons = entryCountSum(persons, groupPersons);
        hours += groupHours;
        if (groupPersons !== "0" || groupHours > 0)
            row.total = [groupPersons !== "0" ? groupPersons : "",
                         groupPersons === "1" ? tr("Person") : groupPersons !== "0" ? tr("Personen") : "",
                         "", "",
                         groupHours > 0 ? kvxArg(tr("%1 Mannstunden"), document.number2Locale(groupHours)) : ""];
        var texts = row.company.slice(0);
        for (var k = 0; k < row.records.length; ++k)
            texts = texts.concat(row.records[k]);
        for (var x = 0; x < texts.length; ++x) {
            if (!kvxIsEmpty(texts[x]))
                blank = false;
        }
        rows.push(row);
    }
    if (blank && !entryShowEmpty)
        return;
    printHeading(output, tr("Bau-Besetzung:"));
    var notes = [];
    if (persons !== "0")
        notes.push(kvxArg(tr("%1 Personen"), persons));
    if (hours > 0)
        notes.push(kvxArg(tr("%1 Mannstunden"), document.number2Locale(hours)));
    if (notes.length)
        output.createText("f5", "grey", notes.join(", "));
    entryPrinted = true;
    if (blank || rows.length === 0)
        return;

    // Record columns: count, gap, type, gap, time, gap, breaks, gap, hours.
    var gap = 25;
    var widths = [0, 0, 0, 0, 0];
    for (var i2 = 0; i2 < rows.length; ++i2) {
        var lines = rows[i2].records.concat(rows[i2].total ? [rows[i2].total] : []);
        for (var j = 0; j < lines.length; ++j) {
            for (var c = 0; c < 5; ++c)
                widths[c] = Math.max(widths[c], entryTextWidth(lines[j][c]));
        }
    }
    var spacing = 20;
    var records = gap * 4 + spacing;
    for (var c2 = 0; c2 < 5; ++c2)
        records += widths[c2];
    var companyMinimum = Math.round(PRINT_WIDTH * 0.2);
    var company = PRINT_WIDTH - records;
    if (company < companyMinimum) {
        // Not even the company's least: the type gives way first and wraps,
        // as in the program's printouts; a count, time, breaks or hours
        // value never breaks ("1234" over two lines reads as two numbers),
        // and where the type's few letters and the values' whole lines do
        // not fit, the units beside the values ("Uhr", "Mannstunden") wrap.
        company = companyMinimum;
        var room = PRINT_WIDTH - company - gap * 4 - spacing;
        var numbers = [0, 2, 3, 4];
        var typeLeast = Math.min(widths[1], entryTextWidth("Mmmm"));
        var numbersWanted = 0;
        for (var c3 = 0; c3 < numbers.length; ++c3)
            numbersWanted += widths[numbers[c3]];
        if (numbersWanted + typeLeast <= room) {
            widths[1] = room - numbersWanted;
        } else {
            var values = entryRecordValueWidths(rows);
            var valuesWanted = 0;
            for (var c4 = 0; c4 < numbers.length; ++c4)
                valuesWanted += values[numbers[c4]];
            // The company gives up the rest of its least before a value breaks.
            var numbersRoom = Math.max(valuesWanted, room - typeLeast);
            for (var c5 = 0; c5 < numbers.length; ++c5) {
                var n5 = numbers[c5];
                var beyond = numbersWanted - valuesWanted;
                widths[n5] = beyond > 0
                    ? values[n5] + Math.floor((widths[n5] - values[n5]) * (numbersRoom - valuesWanted) / beyond)
                    : widths[n5];
            }
            widths[1] = typeLeast;
            company = PRINT_WIDTH - gap * 4 - spacing - typeLeast;
            for (var c6 = 0; c6 < numbers.length; ++c6)
                company -= widths[numbers[c6]];
            company = Math.min(companyMinimum, company);
        }
    }
    var f = print.flags;
    var table = output.createTable(f.POSITION_LEFT, lo(PRINT_WIDTH));
    table.addColumn(lo(company));
    table.addColumn(lo(PRINT_WIDTH - company));
    table.setCellSpacing(loRect(0, 8, spacing, 8));
    var columnOf = [0, 2, 4, 6, 8];
    var rightAligned = [true, false, false, false, true];
    for (var n = 0; n < rows.length; ++n) {
        var row2 = rows[n];
        table.addRow();
        var firstText = true;
        for (var m = 0; m < row2.company.length; ++m) {
            if (kvxIsEmpty(row2.company[m]))
                continue;
            if (!firstText)
                table.createNewSpace(0);
            table.createText(0, "f2", "black", kvxText(row2.company[m]));
            firstText = false;
        }
        if (row2.records.length === 0)
            continue;
        var inner = table.createTable(1, f.POSITION_LEFT, lo(PRINT_WIDTH - company - spacing));
        for (var d = 0; d < 5; ++d) {
            inner.addColumn(lo(widths[d]));
            if (d < 4)
                inner.addColumn(lo(gap));
        }
        var put = function (cells) {
            inner.addRow();
            for (var e = 0; e < 5; ++e) {
                if (kvxIsEmpty(cells[e]))
                    continue;
                if (rightAligned[e])
                    inner.createTextRightAligned(columnOf[e], "f2", "black", kvxText(cells[e]));
                else
                    inner.createText(columnOf[e], "f2", "black", kvxText(cells[e]));
            }
        };
        for (var q = 0; q < row2.records.length; ++q)
            put(row2.records[q]);
        if (row2.total) {
            // The rules in a line of their own above the totals: over the
            // counts and types, and over the hours.
            inner.addRow();
            if (!kvxIsEmpty(row2.total[0])) {
                for (var u = 0; u <= 2; ++u)
                    inner.createLine(u, f.POSITION_LEFT, lo(u === 1 ? gap : widths[u / 2]), "black", lo(2));
            }
            if (!kvxIsEmpty(row2.total[4]))
                inner.createLine(8, f.POSITION_LEFT, lo(widths[4]), "black", lo(2));
            put(row2.total);
        }
    }
}

// Delays, obstructions, deficiencies and acceptances: company, description
// and, but for acceptances, the date with its label.
function entryProgress(output, heading, notes, model, dateLabel) {
    var rows = entryRows(model, ["description", "company_id", "date"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var row = [document.companyText(rows[i].company_id, 1), entryTrim(rows[i].description)];
        if (dateLabel !== null) {
            var date = document.date2Locale(rows[i].date, false);
            row.push(date.length ? dateLabel + date : "");
        }
        table.push(row);
    }
    entrySection(output, heading, notes, dateLabel !== null ? [20, 60, 20] : [30, 70], table);
}

function entryTasks(output, heading, model, format) {
    var rows = entryRows(model, ["description", "company_id"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i)
        table.push([document.companyText(rows[i].company_id, format), entryTrim(rows[i].description)]);
    entrySection(output, heading, [], [30, 70], table);
}

function entryMeasures(output, id, notes) {
    var rows = entryRows(document.modelEntryConstructionmeasure(id),
                         ["description", "timefrom", "timeto", "company_id", "location", "kks"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var time = entryTime(r.timefrom);
        var to = entryTime(r.timeto);
        if (to.length)
            time += (time.length ? " - " : "") + to;
        if (time.length)
            time += " " + tr("Uhr");
        table.push([[document.companyText(r.company_id, 1), entryTrim(r.location), entryTrim(r.kks),
                     entryTrim(r.description)], time]);
    }
    entrySection(output, tr("Wichtige Bauma\u00dfnahmen:"), notes, [75, 25], table);
}

// A stored document as the user named it: the document's store adds "_" and
// a counter to the name it keeps.
function entryDocumentName(value) {
    var path = entryTrim(value);
    if (!path.length)
        return "";
    var name = path.substring(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
    var dot = name.lastIndexOf(".");
    var base = dot >= 0 ? name.substring(0, dot) : name;
    var suffix = dot >= 0 ? name.substring(dot + 1) : "";
    var counter = /^(.+)_(\d+)$/.exec(base);
    if (counter && counter[1].length >= 1)
        base = counter[1];
    return base + "." + suffix;
}

function entryMaterials(output, id, notes) {
    var model = document.modelEntryConstructionmaterial(id);
    var rows = entryRows(model, ["material", "unit", "process", "company_id", "material_temperature",
                                 "conditions", "workflow", "note", "document"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var parts = [entryTrim(r.material)];
        // As stored: a text typed into the quantity ("2 Paletten") prints as it stands.
        var quantity = document.quantity2Locale(model.storedData(i, "quantity"));
        var unit = entryTrim(r.unit);
        if (quantity.length || unit.length)
            parts.push(quantity + " " + unit);
        parts.push(entryTrim(r.process));
        var company = document.companyText(r.company_id, 1).replace(/\n/g, " ");
        if (company.length)
            parts.push(kvxArg(tr("von Firma: %1"), company));
        if (entryNumber(r.material_temperature) !== 0 && entryNumber(r.material_temperature) % 1 === 0)
            parts.push(kvxArg(tr("Baustofftemperatur: %1\u00b0C"), entryTrim(r.material_temperature)));
        if (entryTrim(r.conditions).length)
            parts.push(kvxArg(tr("Verarbeitungsbedingungen: %1"), entryTrim(r.conditions)));
        if (entryTrim(r.workflow).length)
            parts.push(kvxArg(tr("Arbeitsabl\u00e4ufe: %1"), entryTrim(r.workflow)));
        parts.push(entryTrim(r.note));
        var cell = [kvxJoin(parts, ", ") + "."];
        if (entryTrim(r.document).length)
            cell.push(kvxArg(tr("Dokument: %1"), entryDocumentName(r.document)));
        table.push([cell]);
    }
    entrySection(output, tr("Baustoffe:"), notes, [100], table);
}

function entryDeliveries(output, id) {
    var rows = entryRows(document.modelEntryScheduleddelivery(id),
                         ["deliverynumber", "deliveryindex", "deliverydate", "company_id", "comment", "document"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var company = document.companyText(r.company_id, 2).replace(/\n/g, " ");
        table.push([[entryTrim(entryTrim(r.deliverynumber) + " " + entryTrim(r.deliveryindex)),
                     entryDocumentName(r.document)],
                    document.date2Locale(r.deliverydate, true),
                    [company.length ? kvxArg(tr("\u00dcbergeben an: %1"), company) : "", entryTrim(r.comment)]]);
    }
    entrySection(output, tr("Pl\u00e4ne und Dokumente:"), [], [15, 15, 70], table);
}

function entryTelephone(output, id) {
    var rows = entryRows(document.modelEntryTelephoneNotice(id), ["description", "company_id", "time"]);
    var table = [];
    for (var i = 0; i < rows.length; ++i) {
        var company = document.companyText(rows[i].company_id, 2).replace(/\n/g, " ");
        var time = entryTime(rows[i].time);
        table.push([company, entryTrim(rows[i].description),
                    time.length && company.length ? time + " " + tr("Uhr") : time]);
    }
    entrySection(output, tr("Telefonnotizen:"), [], [42, 42, 16], table);
}

function entryEquipment(output, id) {
    var rows = entryRows(document.modelEntryEquipment(id),
                         ["equipment", "operating_zone", "company_id", "entry_time", "exit_time",
                          "operating_time", "downtime", "downtime_reasons", "comment"]);
    var table = [];
    var operatingTotal = 0;
    var downtimeTotal = 0;
    for (var i = 0; i < rows.length; ++i) {
        var r = rows[i];
        var operating = Math.round(entryNumber(r.operating_time));
        var downtime = Math.round(entryNumber(r.downtime));
        operatingTotal += operating;
        downtimeTotal += downtime;
        var times = [];
        var presence = "";
        var entry = entryTime(r.entry_time);
        var exit = entryTime(r.exit_time);
        if (entry.length)
            presence = kvxArg(tr("Zugang: %1 Uhr"), entry);
        if (presence.length)
            presence += "  ";
        if (exit.length)
            presence += kvxArg(tr("Abgang: %1 Uhr"), exit);
        times.push(presence);
        if (downtime !== 0)
            times.push(tr("Stillstand: ") + entryHoursText(downtime));
        if (operating !== 0)
            times.push(tr("Einsatzzeit: ") + entryHoursText(operating));
        if (operating > 0 && operating - downtime !== 0)
            times.push(tr("Leistungszeit: ") + entryHoursText(operating - downtime));
        var remarks = [];
        if (entryTrim(r.downtime_reasons).length)
            remarks.push(kvxArg(tr("Stillstandsgr\u00fcnde: %1"), entryTrim(r.downtime_reasons)));
        if (entryTrim(r.comment).length)
            remarks.push(tr("Notiz: ") + entryTrim(r.comment));
        table.push([[entryTrim(r.equipment), document.companyText(r.company_id, 1), entryTrim(r.operating_zone)],
                    times, remarks]);
    }
    var notes = [];
    if (operatingTotal > 0)
        notes.push(tr("Einsatzzeiten:\n") + entryHoursText(operatingTotal));
    if (downtimeTotal > 0)
        notes.push(tr("Stillstandszeiten:\n") + entryHoursText(downtimeTotal));
    entrySection(output, tr("Ger\u00e4te und Maschinen:"), [notes.join("\n")], [30, 35, 35], table);
}

var entryPhotoTitles = [
    "Bild %1 von %2 von Leistungsstand",
    "Bild %1 von %2 von M\u00e4ngel",
    "Bild %1 von %2 von Behinderungen",
    "Bild %1 von %2 von Wichtige Bauma\u00dfnahmen",
    "Bild %1 von %2 von Baustoffe"
];

var ENTRY_PHOTO_WIDTH = 1200;
var ENTRY_PHOTO_HEIGHT = 750;

// The photos of the five categories on pages of their own, two to a page,
// each with its caption and comment. A page starts with a photo's heading,
// and a page holds two photos only when the first one's texts are short, so
// a heading never stands at the foot of a page with its photo on the next.
function entryPhotos(id) {
    var output = null;
    var onPage = 0;
    for (var c = 0; c < 5; ++c) {
        var rows = entryRows(document["modelEntryPhoto" + (c + 1)](id),
                             ["photo_image_id", "caption", "comment", "company_id", "date", "pos"]);
        rows.sort(function (a, b) { return entryNumber(a.pos) - entryNumber(b.pos) || a.id - b.id; });
        for (var i = 0; i < rows.length; ++i) {
            var r = rows[i];
            if (output === null || onPage >= 2) {
                output = printNewOutput(false);
                onPage = 0;
            }
            printHeading(output, kvxArg(tr(entryPhotoTitles[c]), i + 1, rows.length));
            if (r.photo_image_id !== null)
                printImage(output, document.getImagePath(Number(r.photo_image_id)), ENTRY_PHOTO_WIDTH,
                           ENTRY_PHOTO_HEIGHT);
            var date = document.date2Locale(r.date, true);
            printParagraph(output, kvxJoin([entryTrim(r.caption), date.length ? kvxArg(tr("Datum: %1"), date) : "",
                                            document.companyText(r.company_id, 1).replace(/\n/g, " ")], " - "));
            printParagraph(output, entryTrim(r.comment));
            onPage += kvxText(r.caption).length + kvxText(r.comment).length > 300 ? 2 : 1;
        }
    }
}

function printEntry(id) {
    var entries = document.modelEntryAll();
    if (entries.rowById(id) < 0)
        return;
    var field = function (name) { return entries.dataById(id, name); };
    var seePhotos = function (category) { return entryPhotoCount(id, category) > 0 ? tr("(siehe Fotos)") : ""; };
    var output = printNewOutput(true);
    entryPrinted = false;

    entryHead(output, id, entries);
    entryWeather(output, id, entries);
    entryGroupEnd(output);

    entryAttendees(output, id);
    entryWorkforce(output, id);
    entryGroupEnd(output);

    entryTextSection(output, tr("Leistungsstand:"), [seePhotos(1)], field("progress"));
    entryProgress(output, tr("Abnahmen:"), [], document.modelEntryAcceptance(id), null);
    entryTextSection(output, tr("Besondere Vorkommnisse:"), [], field("special_incidents"));
    entryGroupEnd(output);

    entryMeasures(output, id, [seePhotos(4)]);
    entryTasks(output, tr("Weisungen:"), document.modelEntryDirective(id), 2);
    entryTextSection(output, tr("Eingriffe in Tragwerke:"), [], field("interventions"));
    entryGroupEnd(output);

    entryProgress(output, tr("M\u00e4ngel:"), [seePhotos(2)], document.modelEntryDfcy(id), tr("Beseitigung bis: "));
    entryTextSection(output, tr("M\u00e4ngel ohne Firmenzuordnung:"), [seePhotos(2)], field("deficiencies"));
    entryProgress(output, tr("Verz\u00fcge:"), [], document.modelEntryDelay(id), tr("Aufarbeitung bis: "));
    entryProgress(output, tr("Behinderungen:"), [seePhotos(3)], document.modelEntryObstruction(id),
                  tr("Beseitigung bis: "));
    entryTasks(output, tr("Bedenkenanmeldungen:"), document.modelEntryConcern(id), 1);
    entryGroupEnd(output);

    entryTasks(output, tr("Zusatzleistungen:"), document.modelEntryAuxiliaryservice(id), 2);
    entryTextSection(output, tr("Pr\u00fcfungen / Messungen:"), [], field("tests"));
    if (Number(field("print_telephone_notice")) !== 0)
        entryTelephone(output, id);
    if (Number(field("print_notice")) !== 0)
        entryTextSection(output, tr("Sonstige Notizen:"), [], field("notice"));
    entryGroupEnd(output);

    entryMaterials(output, id, [seePhotos(5)]);
    entryTextSection(output, tr("Probek\u00f6rper:"), [],
                     Number(field("construction_material_sample")) !== 0
                         ? tr("Es wurden Probek\u00f6rper hergestellt. Siehe hierzu anliegendes Protokoll.") : "");
    entryGroupEnd(output);

    entryDeliveries(output, id);
    entryGroupEnd(output);

    entryEquipment(output, id);

    printSpace(output, 150);
    output.createText("f5", "black", tr("Ort        Datum        Unterschrift Bauleitung"));
    entryPhotos(id);
}

function printEntries() {
    entryShowEmpty = Number(kvxProject("display_empty_categories")) !== 0;
    printSetup(tr("Baubericht"));
    var ids = task.entry_ids;
    for (var i = 0; i < ids.length; ++i)
        printEntry(Number(ids[i]));
}

printEntries();

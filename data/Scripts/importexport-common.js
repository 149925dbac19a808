// What the exchange with the mobile device shares: the report file format
// (described at the top of export-pocketpc-entry.js), its sections and
// fields, the escaping of values, and reading and writing files through io.

var MOBILE_REPORT_HEADER = "WJMOBILE-REPORT;1";

// The fields of the report itself. "locked" and the stored PDF stay behind:
// an imported report starts open for editing.
var MOBILE_ENTRY_FIELDS = [
    "number", "inspection_date", "inspection_time_from", "inspection_time_to", "env_time",
    "env_weather1", "env_weather2", "env_weather3", "env_temperature", "env_humidity",
    "progress", "deficiencies", "tests", "interventions", "special_incidents",
    "construction_material_sample", "notice", "print_notice", "print_telephone_notice"
];

var MOBILE_PROGRESS_FIELDS = ["description", "company_id", "date"];
var MOBILE_TASK_FIELDS = ["description", "company_id"];
var MOBILE_PHOTO_FIELDS = ["pos", "caption", "comment", "company_id", "date"];

// Every section of a report, in file order: its name in the file, the
// document's model and append methods and the fields carried. Time records
// follow the workforce rows they belong to; photos carry their picture file.
var MOBILE_SECTIONS = [
    { name: "attendee", model: "modelEntryAttendee", append: "appendEntryAttendee",
      fields: ["company_id", "comment"] },
    { name: "workforce", model: "modelEntryWorkforce", append: "appendEntryWorkforce",
      fields: ["company_id", "comment", "person_count", "person_type", "man_hours", "pos"] },
    { name: "timerecording", model: "modelEntryTimeRecording", append: "appendEntryTimeRecording",
      fields: ["person_count", "person_type", "time_from", "time_to", "breaks", "hours"] },
    { name: "delay", model: "modelEntryDelay", append: "appendEntryDelay", fields: MOBILE_PROGRESS_FIELDS },
    { name: "obstruction", model: "modelEntryObstruction", append: "appendEntryObstruction",
      fields: MOBILE_PROGRESS_FIELDS },
    { name: "deficiency", model: "modelEntryDfcy", append: "appendEntryDfcy", fields: MOBILE_PROGRESS_FIELDS },
    { name: "acceptance", model: "modelEntryAcceptance", append: "appendEntryAcceptance",
      fields: MOBILE_PROGRESS_FIELDS },
    { name: "photo1", model: "modelEntryPhoto1", append: "appendEntryPhoto1", fields: MOBILE_PHOTO_FIELDS },
    { name: "photo2", model: "modelEntryPhoto2", append: "appendEntryPhoto2", fields: MOBILE_PHOTO_FIELDS },
    { name: "photo3", model: "modelEntryPhoto3", append: "appendEntryPhoto3", fields: MOBILE_PHOTO_FIELDS },
    { name: "photo4", model: "modelEntryPhoto4", append: "appendEntryPhoto4", fields: MOBILE_PHOTO_FIELDS },
    { name: "photo5", model: "modelEntryPhoto5", append: "appendEntryPhoto5", fields: MOBILE_PHOTO_FIELDS },
    { name: "directive", model: "modelEntryDirective", append: "appendEntryDirective", fields: MOBILE_TASK_FIELDS },
    { name: "auxiliaryservice", model: "modelEntryAuxiliaryservice", append: "appendEntryAuxiliaryservice",
      fields: MOBILE_TASK_FIELDS },
    { name: "measure", model: "modelEntryConstructionmeasure", append: "appendEntryConstructionmeasure",
      fields: ["description", "timefrom", "timeto", "company_id", "location", "kks"] },
    { name: "material", model: "modelEntryConstructionmaterial", append: "appendEntryConstructionmaterial",
      fields: ["material", "quantity", "unit", "process", "company_id", "material_temperature", "conditions",
               "workflow", "note", "document"] },
    { name: "delivery", model: "modelEntryScheduleddelivery", append: "appendEntryScheduleddelivery",
      fields: ["deliverynumber", "deliveryindex", "deliverydate", "company_id", "comment", "document"] },
    { name: "telephone", model: "modelEntryTelephoneNotice", append: "appendEntryTelephoneNotice",
      fields: ["description", "company_id", "time"] },
    { name: "concern", model: "modelEntryConcern", append: "appendEntryConcern", fields: MOBILE_TASK_FIELDS },
    { name: "equipment", model: "modelEntryEquipment", append: "appendEntryEquipment",
      fields: ["equipment", "operating_zone", "company_id", "entry_time", "exit_time", "operating_time",
               "downtime", "downtime_reasons", "comment"] }
];

// Fields stored as numbers: their texts in the file become numbers again.
var MOBILE_NUMBER_FIELDS = {
    construction_material_sample: true, print_notice: true, print_telephone_notice: true,
    company_id: true, person_count: true, man_hours: true, pos: true, breaks: true, hours: true,
    quantity: true, material_temperature: true, operating_time: true, downtime: true
};

// The characters of Windows-1252 above ASCII that are not at their Latin-1
// places; 0x80 to 0x9F of Latin-1 are none of them.
var MOBILE_CODE_PAGE_EXTRA = "\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152"
    + "\u017d\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178";

// Whether the text survives a file in Windows-1252, the code page of the
// scripts' file streams; any other character would be written as "?".
function mobileFitsCodePage(text) {
    for (var i = 0; i < text.length; ++i) {
        var code = text.charCodeAt(i);
        if (code < 0x80 || (code >= 0xa0 && code <= 0xff))
            continue;
        if (MOBILE_CODE_PAGE_EXTRA.indexOf(text.charAt(i)) < 0)
            return false;
    }
    return true;
}

// The number fields stored as decimals; the others hold whole numbers. The
// flags among them are written as "true" and "false".
var MOBILE_DECIMAL_FIELDS = { man_hours: true, hours: true, quantity: true };
var MOBILE_FLAG_FIELDS = { construction_material_sample: true, print_notice: true, print_telephone_notice: true };

// The bounds of what the document holds without changing it: whole numbers
// in the 32 bits every reader of the document takes them in, decimals below
// the size where a double keeps the two decimals the program shows.
var MOBILE_MAX_INTEGER = 2147483647;
var MOBILE_MIN_INTEGER = -2147483648;
var MOBILE_MAX_DECIMAL = 1e13;

// Whether the text of a number field is a number the document can hold as
// it stands. An empty text is a field without value. Only plain decimal
// notation counts: "Infinity", "0x10" and the like are no numbers of a file.
function mobileNumberFits(field, text) {
    if (kvxIsEmpty(text))
        return true;
    var trimmed = kvxText(text).replace(/^\s+|\s+$/g, "");
    if (MOBILE_FLAG_FIELDS[field] === true && (trimmed === "true" || trimmed === "false"))
        return true;
    if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed))
        return false;
    var number = Number(trimmed);
    if (!isFinite(number))
        return false;
    if (MOBILE_DECIMAL_FIELDS[field] === true)
        return Math.abs(number) < MOBILE_MAX_DECIMAL;
    return Math.floor(number) === number && number >= MOBILE_MIN_INTEGER && number <= MOBILE_MAX_INTEGER;
}

function mobileSection(name) {
    for (var i = 0; i < MOBILE_SECTIONS.length; ++i) {
        if (MOBILE_SECTIONS[i].name === name)
            return MOBILE_SECTIONS[i];
    }
    return null;
}

function mobileHex4(code) {
    var hex = code.toString(16).toUpperCase();
    while (hex.length < 4)
        hex = "0" + hex;
    return hex;
}

// A value as one line of plain ASCII, whatever the code page of the file.
// One pass of the engine's own replace: values may be long (pictures, pasted
// texts), and a character-by-character loop in script is slow on them.
function mobileEscape(value) {
    return String(value).replace(/[\\\n\r\t]|[^\x20-\x7e]/g, function (ch) {
        if (ch === "\\")
            return "\\\\";
        if (ch === "\n")
            return "\\n";
        if (ch === "\r")
            return "\\r";
        if (ch === "\t")
            return "\\t";
        return "\\u" + mobileHex4(ch.charCodeAt(0));
    });
}

// The reverse of mobileEscape; an unknown or broken escape keeps its text.
function mobileUnescape(text) {
    if (text.indexOf("\\") < 0)
        return text;
    return text.replace(/\\(u[0-9A-Fa-f]{4}|[nrt\\])/g, function (all, code) {
        if (code === "n")
            return "\n";
        if (code === "r")
            return "\r";
        if (code === "t")
            return "\t";
        if (code === "\\")
            return "\\";
        return String.fromCharCode(parseInt(code.substring(1), 16));
    });
}

// One field line: "name=value", or the name alone for a field without value.
function mobileFieldLine(name, value) {
    if (value === null || value === undefined)
        return name;
    return name + "=" + mobileEscape(value);
}

// Splits a field line into [name, value]; value null for a bare name.
function mobileParseField(line) {
    var at = line.indexOf("=");
    if (at < 0)
        return [line, null];
    return [line.substring(0, at), mobileUnescape(line.substring(at + 1))];
}

// Writes the lines with CR LF to the file; false when it cannot be opened.
function mobileWriteFile(path, lines) {
    return kvxWriteFile(path, lines.join("\r\n") + "\r\n");
}

// How much of a file is read at once: a report file may be hundreds of
// megabytes, and held whole as text (and again as its lines) it took many
// times its size in memory.
var MOBILE_READ_PIECE = 64 * 1024;

// Hands every line of a file (CR LF or LF) and its number, from 1, to
// each(line, number), which returns false to stop; the file is read in pieces
// and never held whole. Null when it cannot be opened (a FIFO or a device is
// not opened at all). With maxBytes, a larger file is not read and the result
// is the string "tooLarge"; with maxLine, a line of more characters is not
// handed over and the result is { longLine: its number }. Else true.
function mobileEachLine(path, maxBytes, maxLine, each) {
    var stream = io.api.openFileStream(path, io.flags.ReadOnly);
    if (!stream)
        return null;
    if (maxBytes !== undefined && stream.size() > maxBytes)
        return "tooLarge";
    var pending = [];
    var pendingLength = 0;
    var number = 0;
    var hand = function (line) {
        ++number;
        if (maxLine !== undefined && line.length > maxLine + 1)
            return { longLine: number };
        if (line.charAt(line.length - 1) === "\r")
            line = line.substring(0, line.length - 1);
        if (maxLine !== undefined && line.length > maxLine)
            return { longLine: number };
        return each(line, number) === false ? true : null;
    };
    while (!stream.atEnd()) {
        var piece = String(stream.read(MOBILE_READ_PIECE));
        var at = piece.indexOf("\n");
        if (at < 0) {
            pending.push(piece);
            pendingLength += piece.length;
            // A line already too long is refused before the rest of it is read.
            if (maxLine !== undefined && pendingLength > maxLine + 1)
                return { longLine: number + 1 };
            continue;
        }
        pending.push(piece.substring(0, at));
        var line = pending.join("");
        pending = [];
        pendingLength = 0;
        var done = hand(line);
        if (done !== null)
            return done;
        var lines = piece.substring(at + 1).split("\n");
        var last = lines.pop();
        for (var i = 0; i < lines.length; ++i) {
            done = hand(lines[i]);
            if (done !== null)
                return done;
        }
        pending.push(last);
        pendingLength = last.length;
    }
    var rest = pending.join("");
    if (rest !== "") {
        var end = hand(rest);
        if (end !== null)
            return end;
    }
    return true;
}

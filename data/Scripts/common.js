// Helpers shared by every script run: text formatting, dates and times, and
// the names of the companies that report rows point to. Nothing here uses
// "print", "io" or "gui": this file is loaded by every kind of run.

// Replaces %1, %2, ... in text by the further arguments, the way the program's
// own texts are filled. A placeholder without an argument stays as it is.
function kvxArg(text) {
    var args = arguments;
    return String(text).replace(/%(\d)/g, function (all, digit) {
        var index = parseInt(digit, 10);
        return index < args.length ? kvxText(args[index]) : all;
    });
}

// A field value as text: null and undefined become the empty text.
function kvxText(value) {
    if (value === null || value === undefined)
        return "";
    return String(value);
}

function kvxIsEmpty(value) {
    return kvxText(value).replace(/\s+/g, "") === "";
}

function kvxPad2(number) {
    return number < 10 ? "0" + number : String(number);
}

// "2024-03-05" (or "2024-03-05T10:00:00") as "05.03.2024"; other texts unchanged.
function kvxDate(value) {
    var text = kvxText(value);
    var match = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
    if (!match)
        return text;
    return match[3] + "." + match[2] + "." + match[1];
}

// "07:30:00" or "07:30" as "07:30"; other texts unchanged.
function kvxTime(value) {
    var text = kvxText(value);
    var match = /^(\d{1,2}):(\d{2})/.exec(text);
    if (!match)
        return text;
    return kvxPad2(parseInt(match[1], 10)) + ":" + match[2];
}

// Minutes as "h:mm", negative values with a leading minus.
function kvxDuration(minutes) {
    if (minutes === null || minutes === undefined || isNaN(Number(minutes)))
        return "";
    var value = Math.round(Number(minutes));
    if (value < 0)
        return "-" + kvxDuration(-value);
    return Math.floor(value / 60) + ":" + kvxPad2(value % 60);
}

// Joins the non-empty texts of a list with the separator.
function kvxJoin(list, separator) {
    var parts = [];
    for (var i = 0; i < list.length; ++i) {
        if (!kvxIsEmpty(list[i]))
            parts.push(kvxText(list[i]));
    }
    return parts.join(separator);
}

// The company a row names, looked up in both company lists (the frozen copies
// of finished reports are rows of the same lists). Null when the row names none.
// Looked up once per run: a printout of many reports names the same few.
var kvxCompanyModels = null;
var kvxCompanyCache = {};

function kvxCompanyRecord(companyId) {
    if (companyId === null || companyId === undefined || companyId === "")
        return null;
    var key = String(companyId);
    if (kvxCompanyCache.hasOwnProperty(key))
        return kvxCompanyCache[key];
    if (kvxCompanyModels === null)
        kvxCompanyModels = [document.modelCompany1(), document.modelCompany2()];
    kvxCompanyCache[key] = null;
    for (var i = 0; i < kvxCompanyModels.length; ++i) {
        var model = kvxCompanyModels[i];
        var row = model.rowById(Number(companyId));
        if (row >= 0) {
            kvxCompanyCache[key] = {
                list: i + 1,
                type: kvxText(model.data(row, "type")),
                company: kvxText(model.data(row, "company")),
                firstname: kvxText(model.data(row, "firstname")),
                lastname: kvxText(model.data(row, "lastname"))
            };
            break;
        }
    }
    return kvxCompanyCache[key];
}

// The name a printout shows for a company: its company name, else the name of
// the person.
function kvxCompanyName(companyId) {
    var record = kvxCompanyRecord(companyId);
    if (record === null)
        return "";
    if (!kvxIsEmpty(record.company))
        return record.company;
    return kvxJoin([record.firstname, record.lastname], " ");
}

// The project row (id 1) of the document.
function kvxProject(field) {
    return document.modelKvx().dataById(1, field);
}

// Helpers shared by every script run: text formatting, dates and times, and
// the names of the companies that report rows point to. Only kvxWriteFile and
// the photo album's helpers at the end use "io" and "gui", and only when a run
// that has them calls them: this file is loaded by every kind of run.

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

// The scripts' short name of a company: its company name, else the name of
// the person. The program's own printouts follow the user's output format for
// companies instead, so the two can differ.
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

// Writes the text as the whole file; false when it cannot be opened or
// written. The file that had the name stays whole until the new one is.
function kvxWriteFile(path, text) {
    var stream = io.api.openFileStream(path, io.flags.WriteOnly | io.flags.Truncate);
    if (!stream)
        return false;
    stream.write(text);
    return stream.close();
}

// --- photo album pages ---------------------------------------------------------

// Text for an HTML page: markup characters and everything outside ASCII as
// character references, so the page reads the same whatever its encoding.
function albumEscape(value) {
    var text = kvxText(value);
    var out = "";
    for (var i = 0; i < text.length; ++i) {
        var c = text.charAt(i);
        var code = text.charCodeAt(i);
        if (c === "&")
            out += "&amp;";
        else if (c === "<")
            out += "&lt;";
        else if (c === ">")
            out += "&gt;";
        else if (c === "\"")
            out += "&quot;";
        else if (code > 126 || (code < 32 && c !== "\n"))
            out += "&#" + code + ";";
        else
            out += c;
    }
    return out.replace(/\n/g, "<br>");
}

var albumCategories = [
    "Fotos Baufortschritt", "Fotos M\u00e4ngel", "Fotos Behinderungen",
    "Fotos Bauma\u00dfnahmen", "Fotos Baumaterial"
];

// Every photo of the chosen reports (all reports when the run names none), in
// report order, then category and row order.
function albumPhotos(forUpload) {
    var photos = [];
    var reports = document.modelEntryAll();
    var count = reports.rowCount();
    for (var row = 0; row < count; ++row) {
        var id = Number(reports.data(row, "id"));
        if (forUpload && !document.checkPhotoAlbumEntryId(id))
            continue;
        var models = [document.modelEntryPhoto1(id), document.modelEntryPhoto2(id), document.modelEntryPhoto3(id),
                      document.modelEntryPhoto4(id), document.modelEntryPhoto5(id)];
        for (var c = 0; c < models.length; ++c) {
            var rows = models[c].rowCount();
            for (var r = 0; r < rows; ++r) {
                var imageId = models[c].data(r, "photo_image_id");
                if (kvxIsEmpty(imageId))
                    continue;
                photos.push({
                    number: kvxText(reports.data(row, "number")),
                    date: kvxDate(reports.data(row, "inspection_date")),
                    category: tr(albumCategories[c]),
                    caption: kvxText(models[c].data(r, "caption")),
                    comment: kvxText(models[c].data(r, "comment")),
                    imageId: Number(imageId)
                });
            }
        }
    }
    return photos;
}

// One photo's block in the chosen layout: "tab" a table cell, "column" a row
// with all texts, "comments" a row with the photo's own texts only.
// With a link, the picture is a preview that opens the full picture.
function albumPhotoHtml(photo, image, layout, link) {
    var img = "<img src=\"" + albumEscape(image) + "\" style=\"max-width:100%\">";
    if (link)
        img = "<a href=\"" + albumEscape(link) + "\">" + img + "</a>";
    var own = "<b>" + albumEscape(photo.caption) + "</b>";
    if (!kvxIsEmpty(photo.comment))
        own += "<br>" + albumEscape(photo.comment);
    if (layout === "comments")
        return "<tr><td>" + img + "<p>" + own + "</p></td></tr>\n";
    var about = albumEscape(kvxArg(tr("Bericht %1 vom %2"), photo.number, photo.date)) + "<br>"
            + albumEscape(photo.category) + "<br>" + own;
    if (layout === "tab")
        return "<td style=\"vertical-align:top;width:33%\">" + img + "<p>" + about + "</p></td>";
    return "<tr><td style=\"width:60%\">" + img + "</td><td style=\"vertical-align:top\">" + about
            + "</td></tr>\n";
}

// The page of a list of photos, with the project's name as its title.
function albumPageHtml(photos, images, layout, pageIndex, pageCount, pageNames, links) {
    var title = albumEscape(kvxArg(tr("Fotoalbum %1"), kvxProject("name")));
    var html = "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>" + title
            + "</title></head>\n<body style=\"font-family:sans-serif\"><h1>" + title + "</h1>\n";
    html += "<table style=\"width:100%;border-collapse:collapse\">\n";
    for (var i = 0; i < photos.length; ++i) {
        if (layout === "tab" && i % 3 === 0)
            html += "<tr>";
        html += albumPhotoHtml(photos[i], images[i], layout, links ? links[i] : null);
        if (layout === "tab" && (i % 3 === 2 || i === photos.length - 1))
            html += "</tr>\n";
    }
    if (photos.length === 0)
        html += "<tr><td>" + albumEscape(tr("Die Berichte enthalten keine Fotos.")) + "</td></tr>\n";
    html += "</table>\n";
    if (pageCount > 1) {
        html += "<p>";
        for (var p = 0; p < pageCount; ++p) {
            if (p === pageIndex)
                html += " <b>" + (p + 1) + "</b>";
            else
                html += " <a href=\"" + albumEscape(pageNames[p]) + "\">" + (p + 1) + "</a>";
        }
        html += "</p>\n";
    }
    return html + "</body></html>\n";
}

// The album for viewing on this PC: one page in the temporary folder, the
// pictures beside it, shown with the default browser.
function albumShow(layout) {
    var photos = albumPhotos(false);
    var images = [];
    for (var i = 0; i < photos.length; ++i)
        images.push("file://" + document.getImagePath(photos[i].imageId));
    var page = document.getFreeTempFile("html");
    if (!kvxWriteFile(page, albumPageHtml(photos, images, layout, 0, 1, [])))
        throw new Error(kvxArg(tr("Die Datei %1 konnte nicht geschrieben werden."), page));
    gui.api.shellExec(page);
}

// The album for the web server. Only the first page is a temporary file
// obtained from the document: the program uploads the last temporary file it
// handed out as the album's first page and finds the others beside it by
// name ("<first>_1.html", ...). Every photo and its preview lie in the album's
// picture folder, whose name the pages use.
function albumUpload(layout) {
    var photos = albumPhotos(true);
    var perPage = document.getPhotoAlbumPhotosPerPage();
    if (perPage <= 0 || perPage > photos.length)
        perPage = Math.max(photos.length, 1);
    var pageCount = Math.max(1, Math.ceil(photos.length / perPage));
    var base = document.getPhotoAlbumFileName();
    var suffix = document.getPhotoAlbumFileSuffix();
    var folder = document.getPhotoAlbumDir();
    var pageNames = [];
    for (var p = 0; p < pageCount; ++p)
        pageNames.push((p === 0 ? base : base + "_" + p) + "." + suffix);

    var previews = [];
    var links = [];
    for (var i = 0; i < photos.length; ++i) {
        var full = document.getImagePath4Upload(photos[i].imageId);
        var preview = document.getImageThumbnailPath4Upload(photos[i].imageId);
        links.push(folder + "/" + full);
        previews.push(folder + "/" + (kvxIsEmpty(preview) ? full : preview));
    }

    var first = document.getFreeTempFile("html");
    var stem = first.substring(0, first.length - 5);
    for (var page = 0; page < pageCount; ++page) {
        var from = page * perPage;
        var to = Math.min(from + perPage, photos.length);
        var path = page === 0 ? first : stem + "_" + page + ".html";
        var html = albumPageHtml(photos.slice(from, to), previews.slice(from, to), layout, page,
                                 pageCount, pageNames, links.slice(from, to));
        if (!kvxWriteFile(path, html))
            throw new Error(kvxArg(tr("Die Datei %1 konnte nicht geschrieben werden."), path));
    }
    document.setPhotoAlbumPageCnt(pageCount);
}

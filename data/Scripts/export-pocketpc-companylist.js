// Export of both company lists for the mobile device: the device's short
// company list (.wjm), five lines per company (type, company, last name, list
// number, an empty line), lines ended by CR LF, in Windows-1252. The frozen
// copies kept for finished reports are left out. Line breaks inside a value
// become blanks, so one value can never shift the blocks that follow. A
// company whose names the code page cannot hold is not written as question
// marks: the export names it and writes no file.

function companyListValue(value) {
    return kvxText(value).replace(/[\r\n]+/g, " ");
}

// The lines, and in unwritable how the companies the code page cannot hold
// are named.
function companyListLines(unwritable) {
    var lines = [];
    var models = [document.modelCompany1(), document.modelCompany2()];
    for (var m = 0; m < models.length; ++m) {
        var model = models[m];
        var count = model.rowCount();
        for (var row = 0; row < count; ++row) {
            if (Number(model.data(row, "category")) <= 0)
                continue;
            var values = [companyListValue(model.data(row, "type")),
                          companyListValue(model.data(row, "company")),
                          companyListValue(model.data(row, "lastname"))];
            lines.push(values[0], values[1], values[2], String(m + 1), "");
            if (!mobileFitsCodePage(values.join(""))) {
                var named = [];
                for (var v = 0; v < values.length; ++v) {
                    if (values[v] !== "")
                        named.push(values[v]);
                }
                unwritable.push(named.join(" / "));
            }
        }
    }
    return lines;
}

function exportCompanyList() {
    var title = tr("Export");
    var path = gui.api.getSaveFileName(tr("Export-Dateien (*.wjm)"));
    if (kvxIsEmpty(path))
        return;
    var unwritable = [];
    var lines = companyListLines(unwritable);
    if (unwritable.length > 0) {
        gui.api.warning(title, kvxArg(tr("Die Firmenliste f\u00fcr das mobile Ger\u00e4t kann nur Zeichen des "
                                         + "westeurop\u00e4ischen Zeichensatzes (Windows-1252) aufnehmen. Diese "
                                         + "Firmen enthalten andere Zeichen; die Datei wurde daher nicht "
                                         + "geschrieben:\n%1"), unwritable.join("\n")),
                        gui.flags.Ok);
        return;
    }
    // Without a company the file stays empty rather than holding one line end.
    var written = lines.length > 0 ? mobileWriteFile(path, lines) : kvxWriteFile(path, "");
    if (!written) {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 konnte nicht geschrieben werden."), path), gui.flags.Ok);
        return;
    }
    gui.api.information(title, tr("Export wurde erfolgreich abgeschlossen!"), gui.flags.Ok);
}

exportCompanyList();

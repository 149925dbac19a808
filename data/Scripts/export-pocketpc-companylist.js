// Export of both company lists for the mobile device: the device's short
// company list (.wjm), five lines per company (type, company, last name, list
// number, an empty line), lines ended by CR LF. The frozen copies kept for
// finished reports are left out. Line breaks inside a value become blanks, so
// one value can never shift the blocks that follow.

function companyListValue(value) {
    return kvxText(value).replace(/[\r\n]+/g, " ");
}

function companyListLines() {
    var lines = [];
    var models = [document.modelCompany1(), document.modelCompany2()];
    for (var m = 0; m < models.length; ++m) {
        var model = models[m];
        var count = model.rowCount();
        for (var row = 0; row < count; ++row) {
            if (Number(model.data(row, "category")) <= 0)
                continue;
            lines.push(companyListValue(model.data(row, "type")));
            lines.push(companyListValue(model.data(row, "company")));
            lines.push(companyListValue(model.data(row, "lastname")));
            lines.push(String(m + 1));
            lines.push("");
        }
    }
    return lines;
}

function exportCompanyList() {
    var title = tr("Export");
    var path = gui.api.getSaveFileName(tr("Export-Dateien (*.wjm)"));
    if (kvxIsEmpty(path))
        return;
    var lines = companyListLines();
    // Without a company the file stays empty rather than holding one line end.
    var written = lines.length > 0 ? mobileWriteFile(path, lines) : kvxWriteFile(path, "");
    if (!written) {
        gui.api.critical(title, kvxArg(tr("Die Datei %1 konnte nicht geschrieben werden."), path), gui.flags.Ok);
        return;
    }
    gui.api.information(title, tr("Export wurde erfolgreich abgeschlossen!"), gui.flags.Ok);
}

exportCompanyList();

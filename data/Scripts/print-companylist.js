// The company list: both company lists of the project, one table each, with
// type, company, contact person, address and ways to reach them. The frozen
// copies kept for finished reports are not listed.

function companyRows(model) {
    var rows = [];
    var count = model.rowCount();
    for (var row = 0; row < count; ++row) {
        if (Number(model.data(row, "category")) <= 0)
            continue;
        var value = function (field) { return kvxText(model.data(row, field)); };
        rows.push([
            value("type"),
            value("company"),
            kvxJoin([value("firstname"), value("lastname")], " "),
            [value("street"), kvxJoin([value("plz"), value("city")], " ")],
            [value("telephone").length ? tr("Tel.") + " " + value("telephone") : "",
             value("telefax").length ? tr("Fax") + " " + value("telefax") : "",
             value("mobile").length ? tr("Mobil") + " " + value("mobile") : "",
             value("email")]
        ]);
    }
    return rows;
}

function printCompanyList() {
    printSetup(tr("Firmenliste"));
    var output = printNewOutput(true);
    output.createText("f1", "black", tr("Firmenliste"));
    var lists = [[tr("Am Bau beteiligte Personen"), document.modelCompany1()],
                 [tr("Gewerke / Baufirmen"), document.modelCompany2()]];
    for (var i = 0; i < lists.length; ++i) {
        var rows = companyRows(lists[i][1]);
        printHeading(output, lists[i][0]);
        if (rows.length === 0) {
            printParagraph(output, tr("- keine Eintr\u00e4ge -"));
            continue;
        }
        printTable(output, [14, 22, 18, 22, 24],
                   [[tr("Typ"), tr("Firma"), tr("Name"), tr("Anschrift"), tr("Kontakt")]], true);
        printRule(output);
        printTable(output, [14, 22, 18, 22, 24], rows, false);
    }
}

printCompanyList();

// A stand-in for the global "print" that checks every call against the
// interface of the page-layout engine (argument count and kinds) and records
// what a printout creates: names, texts and images.
var recorder = { errors: [], texts: [], images: [], names: { font: {}, color: {}, page: {}, layout: {}, element: {} },
                 used: [], outputs: 0 };

function recorderCheck(where, args, kinds, optional) {
    var min = kinds.length - (optional || 0);
    if (args.length < min || args.length > kinds.length) {
        recorder.errors.push(where + ": " + args.length + " arguments");
        return;
    }
    for (var i = 0; i < args.length; ++i) {
        var a = args[i];
        var k = kinds.charAt(i);
        var ok = (k === "s" && typeof a === "string")
            || (k === "u" && typeof a === "number" && a >= 0 && Math.floor(a) === a)
            || (k === "b" && typeof a === "boolean")
            || (k === "L" && a instanceof Array && a.length === 2 && typeof a[0] === "number" && typeof a[1] === "number"
                && !isNaN(a[1]))
            || (k === "P" && a instanceof Array && a.length === 5 && !isNaN(a[1] + a[2] + a[3] + a[4]))
            || (k === "C" && a instanceof Array && a.length === 3);
        if (!ok)
            recorder.errors.push(where + ": argument " + (i + 1) + " is no " + k + " (" + a + ")");
    }
}

function recorderUse(kind, name) {
    if (name !== "")
        recorder.used.push([kind, name]);
}

function RecorderTable() {}
RecorderTable.prototype = {
    columns: 0,
    rows: 0,
    addColumn: function () { recorderCheck("table.addColumn", arguments, "L"); if (this.rows) recorder.errors.push("column after row"); this.columns++; },
    setCellSpacing: function () { recorderCheck("table.setCellSpacing", arguments, "P"); },
    setDrawBorder: function () { recorderCheck("table.setDrawBorder", arguments, "b"); },
    setDrawCellBorder: function () { recorderCheck("table.setDrawCellBorder", arguments, "b"); },
    setBorder: function (c) { recorderCheck("table.setBorder", arguments, "sL"); recorderUse("color", c); },
    cell: function (where, col) { if (!this.rows || col >= this.columns) recorder.errors.push(where + ": no cell " + col); },
    createExternalImage: function (col, p, f, w, h, path) { recorderCheck("table.createExternalImage", arguments, "uuuLLs"); this.cell("image", col); recorder.images.push(path); },
    createLine: function (col, p, w, c) { recorderCheck("table.createLine", arguments, "uuLsL"); this.cell("line", col); recorderUse("color", c); },
    createNewSpace: function (col) { recorderCheck("table.createNewSpace", arguments, "u"); this.cell("newspace", col); },
    createSpace: function (col) { recorderCheck("table.createSpace", arguments, "uuLL"); this.cell("space", col); },
    createText: function (col, f, c, text) { recorderCheck("table.createText", arguments, "usss"); this.cell("text", col); recorderUse("font", f); recorderUse("color", c); recorder.texts.push(text); },
    createTextRightAligned: function (col, f, c, text) { recorderCheck("table.createTextRightAligned", arguments, "usss"); this.cell("text", col); recorderUse("font", f); recorderUse("color", c); recorder.texts.push(text); },
    createTable: function (col) { recorderCheck("table.createTable", arguments, "uuL"); this.cell("table", col); return new RecorderTable(); },
    addRow: function () { recorderCheck("table.addRow", arguments, ""); if (!this.columns) recorder.errors.push("row before column"); this.rows++; }
};

function RecorderPage(output) { this.output = output; }
RecorderPage.prototype = {
    createText: function (pos, f, c, al, va, text) { recorderCheck("page.createText", arguments, "Pssuusbb", 2); recorderUse("font", f); recorderUse("color", c); recorder.texts.push(text); },
    createTextBand: function (pos, f, c, left, centre, right) { recorderCheck("page.createTextBand", arguments, "Psssssb", 1); recorderUse("font", f); recorderUse("color", c); recorder.texts.push(left, centre, right); },
    createLine: function (pos, c) { recorderCheck("page.createLine", arguments, "PsL"); recorderUse("color", c); },
    createFileImage: function (pos, path) { recorderCheck("page.createFileImage", arguments, "PsuuuLL"); recorder.images.push(path); },
    setResetPageNumber: function () { recorderCheck("output.setResetPageNumber", arguments, "b"); if (!this.output) recorder.errors.push("page definition has no page number"); }
};

function RecorderLayout() {}
RecorderLayout.prototype = {
    createElement: function (name, next) { recorderCheck("layout.createElement", arguments, "ssP"); recorder.names.element[name] = true; recorderUse("element", next); }
};

function RecorderLayoutOutput() {}
RecorderLayoutOutput.prototype = {
    createExternalImage: function (p, f, w, h, path) { recorderCheck("output.createExternalImage", arguments, "uuLLs"); recorder.images.push(path); },
    createLine: function (p, w, c) { recorderCheck("output.createLine", arguments, "uLsL"); recorderUse("color", c); },
    createNewSpace: function () { recorderCheck("output.createNewSpace", arguments, ""); },
    createSpace: function () { recorderCheck("output.createSpace", arguments, "uLL"); },
    createText: function (f, c, text) { recorderCheck("output.createText", arguments, "sss"); recorderUse("font", f); recorderUse("color", c); recorder.texts.push(text); },
    createTable: function () { recorderCheck("output.createTable", arguments, "uL"); return new RecorderTable(); },
    setResetPageNumber: function () { recorderCheck("output.setResetPageNumber", arguments, "b"); }
};

var print = {
    flags: { ALIGN_LEFT: 0, ALIGN_CENTER: 1, ALIGN_RIGHT: 2, VALIGN_TOP: 0, VALIGN_MIDDLE: 1, VALIGN_BOTTOM: 2,
             FITTING_AUTO: 0, FITTING_MANUAL: 1, UNIT_PIXEL: 0, UNIT_POINT: 1, UNIT_CENTIMETRE: 2,
             UNIT_MILLIMETRE: 3, UNIT_LOMETRIC: 4, UNIT_HIMETRIC: 5, UNIT_PERCENT: 6, UNIT_UNDEFINED: 7,
             POSITION_LEFT: 0, POSITION_CENTER: 1, POSITION_RIGHT: 2 },
    manager: {
        createColor: function (name) { recorderCheck("createColor", arguments, "sC"); recorder.names.color[name] = true; },
        createFont: function (name) { recorderCheck("createFont", arguments, "ssLbb"); recorder.names.font[name] = true; },
        createPage: function (name) { recorderCheck("createPage", arguments, "s"); recorder.names.page[name] = true; return new RecorderPage(false); },
        createLayout: function (name, next, page, start) {
            recorderCheck("createLayout", arguments, "ssss"); recorder.names.layout[name] = true;
            recorderUse("layout", next); recorderUse("page", page); recorderUse("element", start);
            return new RecorderLayout();
        },
        createOutputPage: function (page) { recorderCheck("createOutputPage", arguments, "s"); recorderUse("page", page); recorder.outputs++; return new RecorderPage(true); },
        createOutputLayout: function (layout) { recorderCheck("createOutputLayout", arguments, "s"); recorderUse("layout", layout); recorder.outputs++; return new RecorderLayoutOutput(); },
        setFlowHighlightColor: function (c) { recorderCheck("setFlowHighlightColor", arguments, "s"); recorderUse("color", c); }
    }
};

// Every name a printout used must have been created.
function recorderUnresolved() {
    var missing = [];
    for (var i = 0; i < recorder.used.length; ++i) {
        var kind = recorder.used[i][0];
        var name = recorder.used[i][1];
        if (!recorder.names[kind][name])
            missing.push(kind + " " + name);
    }
    return missing;
}

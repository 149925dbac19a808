// Building blocks of every printout: colours, fonts, the page frame (project
// name, headlines, logos, footer, page number) and the flowing body of A4 pages.
// Lengths are given in tenths of a millimetre.

var PRINT_LEFT = 200;
var PRINT_RIGHT = 1900;
var PRINT_TOP = 120;
var PRINT_BOTTOM = 2850;
var PRINT_BODY_TOP = 300;
var PRINT_BODY_BOTTOM = 2740;
var PRINT_WIDTH = PRINT_RIGHT - PRINT_LEFT;

function lo(value) {
    return [print.flags.UNIT_LOMETRIC, Math.round(value)];
}

function loRect(left, top, right, bottom) {
    return [print.flags.UNIT_LOMETRIC, Math.round(left), Math.round(top),
            Math.round(right), Math.round(bottom)];
}

// Fonts of fontcreate.js (from fonts.txt); the defaults stand in for any the
// file leaves out, since a font that was created first keeps its name.
function printCreateFonts() {
    if (typeof createFonts == "function")
        createFonts();
    var m = print.manager;
    var mm = print.flags.UNIT_LOMETRIC;
    m.createFont("f1", "Arial", [mm, 70], true, false);
    m.createFont("f2", "Arial", [mm, 37], false, false);
    m.createFont("f2b", "Arial", [mm, 37], true, false);
    m.createFont("f3", "Arial", [mm, 41], true, false);
    m.createFont("f4", "Arial", [mm, 20], false, false);
    m.createFont("f5", "Arial", [mm, 30], false, false);
}

function printCreateColors() {
    var m = print.manager;
    m.createColor("black", [0, 0, 0]);
    m.createColor("grey", [110, 110, 110]);
    m.createColor("rule", [160, 160, 160]);
    // Search matches are marked with a box of this colour behind the text.
    m.createColor("highlight", [255, 255, 0]);
    m.setFlowHighlightColor("highlight");
}

// The project's logos as the report printout places them: [image id,
// alignment 1 left, 2 centre, 3 right]; a second logo on the place of the
// first moves one place on.
function printLogos() {
    var logos = [];
    var first = Number(kvxProject("logo_image_id")) || 0;
    var firstAlign = Number(kvxProject("logo_align")) || 0;
    var second = Number(kvxProject("logo2_image_id")) || 0;
    var secondAlign = Number(kvxProject("logo2_align")) || 0;
    if (secondAlign !== 0 && secondAlign === firstAlign)
        secondAlign = secondAlign % 3 + 1;
    if (first !== 0 && firstAlign >= 1 && firstAlign <= 3)
        logos.push([first, firstAlign]);
    if (second !== 0 && secondAlign >= 1 && secondAlign <= 3)
        logos.push([second, secondAlign]);
    return logos;
}

var PRINT_LOGO_HEIGHT = 250;

// The frame drawn under every page of a printout: the project's three
// headlines, its logos, the project name and the title at the top; the three
// footer texts and the page number at the bottom. Returns where the body
// begins: below the logos when there are any.
function printCreateFrame(title) {
    var f = print.flags;
    var page = print.manager.createPage("frame");
    var third = PRINT_WIDTH / 3;
    var aligns = [f.ALIGN_LEFT, f.ALIGN_CENTER, f.ALIGN_RIGHT];

    // Head and foot: the project's three texts side by side by the band rule
    // of every printout (the centre at most a third, the sides the rest).
    page.createTextBand(loRect(PRINT_LEFT, PRINT_TOP, PRINT_RIGHT, PRINT_TOP + 80), "f4", "grey",
                        kvxText(kvxProject("headline_left")), kvxText(kvxProject("headline_center")),
                        kvxText(kvxProject("headline_right")), false);
    var y = PRINT_TOP + 90;
    var logos = printLogos();
    for (var l = 0; l < logos.length; ++l) {
        var path = document.getImagePath(logos[l][0]);
        if (kvxIsEmpty(path))
            continue;
        var left = PRINT_LEFT + (logos[l][1] - 1) * third;
        page.createFileImage(loRect(left, y, left + third, y + PRINT_LOGO_HEIGHT), path,
                             aligns[logos[l][1] - 1], f.VALIGN_TOP, f.FITTING_AUTO,
                             lo(PRINT_WIDTH / 3), lo(PRINT_LOGO_HEIGHT));
    }
    if (logos.length > 0)
        y += PRINT_LOGO_HEIGHT + 10;

    // Wrapped, so that the engine sets a name or title too long for one line
    // of the box on two lines, smaller where it must, instead of cutting it.
    page.createText(loRect(PRINT_LEFT, y, PRINT_LEFT + 1100, y + 60), "f2b", "black",
                    f.ALIGN_LEFT, f.VALIGN_TOP, kvxText(kvxProject("name")), false, false);
    page.createText(loRect(PRINT_LEFT + 1100, y, PRINT_RIGHT, y + 60), "f5", "black",
                    f.ALIGN_RIGHT, f.VALIGN_TOP, title, false, false);
    var bodyTop = y + 90;
    page.createLine(loRect(PRINT_LEFT, bodyTop - 20, PRINT_RIGHT, bodyTop - 20), "black", lo(3));

    page.createLine(loRect(PRINT_LEFT, PRINT_BODY_BOTTOM + 20, PRINT_RIGHT, PRINT_BODY_BOTTOM + 20), "black", lo(3));
    page.createTextBand(loRect(PRINT_LEFT, PRINT_BODY_BOTTOM + 30, PRINT_RIGHT, PRINT_BOTTOM - 30),
                        "f4", "grey", kvxText(kvxProject("footer_left")),
                        kvxText(kvxProject("footer_center")), kvxText(kvxProject("footer_right")),
                        false);
    page.createText(loRect(PRINT_LEFT, PRINT_BOTTOM - 30, PRINT_RIGHT, PRINT_BOTTOM + 20), "f5", "black",
                    f.ALIGN_RIGHT, f.VALIGN_TOP, tr("Seite ${page.cur}/${page.count}"), true, true);
    return bodyTop;
}

// Everything a printout needs before its content: fonts, colours, the frame
// and the layout "body" whose one area takes the flowing content, page after
// page.
function printSetup(title) {
    printCreateFonts();
    printCreateColors();
    PRINT_BODY_TOP = printCreateFrame(title);
    var layout = print.manager.createLayout("body", "body", "frame", "area");
    layout.createElement("area", "", loRect(PRINT_LEFT, PRINT_BODY_TOP, PRINT_RIGHT, PRINT_BODY_BOTTOM));
}

// A new flowing output over the body layout; with its own page numbers when
// asked (one report = pages 1..n of its own).
function printNewOutput(ownPageNumbers) {
    var output = print.manager.createOutputLayout("body");
    if (ownPageNumbers)
        output.setResetPageNumber(true);
    return output;
}

function printSpace(output, height) {
    output.createSpace(print.flags.POSITION_LEFT, lo(PRINT_WIDTH), lo(height));
    output.createNewSpace();
}

function printRule(output) {
    output.createLine(print.flags.POSITION_LEFT, lo(PRINT_WIDTH), "rule", lo(2));
    output.createNewSpace();
}

function printHeading(output, text) {
    printSpace(output, 25);
    output.createText("f3", "black", text);
}

function printParagraph(output, text) {
    if (!kvxIsEmpty(text))
        output.createText("f2", "black", kvxText(text));
}

// A table over the body's width: shares are the columns' widths in percent,
// rows are lists of cell texts (a cell may also be a list of texts, printed
// one below the other). bold: every cell in bold, as for a row of titles.
function printTable(output, shares, rows, bold) {
    if (rows.length === 0)
        return null;
    var table = output.createTable(print.flags.POSITION_LEFT, lo(PRINT_WIDTH));
    for (var c = 0; c < shares.length; ++c)
        table.addColumn(lo(PRINT_WIDTH * shares[c] / 100));
    table.setCellSpacing(loRect(0, 8, 20, 8));
    for (var r = 0; r < rows.length; ++r) {
        table.addRow();
        for (var col = 0; col < rows[r].length && col < shares.length; ++col) {
            var cell = rows[r][col];
            var texts = (cell instanceof Array) ? cell : [cell];
            var first = true;
            for (var t = 0; t < texts.length; ++t) {
                if (kvxIsEmpty(texts[t]))
                    continue;
                if (!first)
                    table.createNewSpace(col);
                table.createText(col, bold ? "f2b" : "f2", "black", kvxText(texts[t]));
                first = false;
            }
        }
    }
    return table;
}

// An image file in the flow, scaled into the box keeping its proportions.
function printImage(output, path, width, height) {
    if (kvxIsEmpty(path))
        return;
    output.createExternalImage(print.flags.POSITION_LEFT, print.flags.FITTING_AUTO, lo(width), lo(height), path);
    output.createNewSpace();
}

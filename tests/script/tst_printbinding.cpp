// The page-layout engine as print scripts see it: the global "print", the
// value forms scripts write, and printouts built by small scripts on a real
// manager drawing into a recording backend.
#include "fakeprintbackend.h"
#include "script/print/fixedtextitem.h"
#include "script/print/flowtableitem.h"
#include "script/print/layoutoutput.h"
#include "script/print/page.h"
#include "script/print/pageoutput.h"
#include "script/printbinding.h"
#include "script/scriptflowtableitem.h"
#include "tests/common/testmain.h"

#include <QPointer>
#include <QScriptEngine>
#include <QtTest>

#include <memory>

using namespace print;

namespace {

// One print run: a manager on the recording backend and a fresh engine with
// "print" registered, as a run sets them up. As in a run, the manager goes
// first and its engine after it.
struct Run
{
    // The body runs after all members are initialised, so engine and manager both exist here
    // although they are declared further down.
    Run() { scriptenv::registerPrintObject(&engine, &manager); }

    // Evaluates a script and fails the test on a script error; the test runs
    // on with "script error" as the result, which no check expects.
    QScriptValue eval(const QString &program)
    {
        QScriptValue result = engine.evaluate(program);
        if (engine.hasUncaughtException()) {
            // Built before clearExceptions(), which drops the exception and its line number. The
            // script's own line goes into the message because the __LINE__ handed to qFail()
            // always names this helper, not the failing test.
            const QString message = QStringLiteral("%1 at line %2")
                                        .arg(result.toString())
                                        .arg(engine.uncaughtExceptionLineNumber());
            engine.clearExceptions();
            // qFail() records the failure but does not leave the test function, so a value still
            // has to be returned to the caller.
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            return QScriptValue(QStringLiteral("script error"));
        }
        return result;
    }

    // Prints the whole job and returns the recorded items per page, in drawing order. If prepare()
    // fails the result is empty, so callers compare the page count before they index a page.
    QVector<QVector<DrawnItem>> renderAll()
    {
        QVector<QVector<DrawnItem>> pages;
        if (!manager.prepare())
            return pages;
        for (int i = 0; i < manager.pageCount(); ++i) {
            // The backend records all pages into the same list, so it is emptied before each page
            // and copied after it. Without this, page 2 would also contain the items of page 1.
            adapter.fake.drawn.clear();
            manager.renderPage(i);
            pages.append(adapter.fake.drawn);
        }
        return pages;
    }

    // The declaration order matters. The manager is constructed from the adapter, so the adapter
    // comes first and is destroyed last; the manager stands at the end, so it is destroyed before
    // the engine.
    FakePrintAdapter adapter;
    // Held by pointer so that a test can destroy the engine ahead of the manager with
    // enginePtr.reset(). After that the reference below dangles and eval() must not be called
    // again.
    std::unique_ptr<QScriptEngine> enginePtr { new QScriptEngine };
    QScriptEngine &engine = *enginePtr;
    PrintManager manager { adapter };
};

// The font "f" (5 mm lines, 1 mm per character on the recording backend),
// the colour "black" and a one-area layout "L" of 100 x 100 mm at (10, 10).
const char *const prelude = R"(
    var m = print.manager, F = print.flags;
    m.createFont("f", "Arial", [F.UNIT_HIMETRIC, 500], false, false);
    m.createColor("black", [0, 0, 0]);
    var l = m.createLayout("L", "L", "", "E");
    l.createElement("E", "", [F.UNIT_MILLIMETRE, 10, 10, 110, 110]);
    var out = m.createOutputLayout("L");
)";

// Keeps the drawing order and drops lines and images, so a comparison with an exact list also
// proves that no further text was printed.
QStringList texts(const QVector<DrawnItem> &items)
{
    QStringList out;
    for (const DrawnItem &item : items) {
        if (item.kind == QLatin1String("text"))
            out << item.text;
    }
    return out;
}

// Finds the first text item that matches exactly, or null. The pointer leads into the given vector
// and holds as long as that vector lives unchanged, so call it on a stored page list, not on a
// temporary.
const DrawnItem *drawnText(const QVector<DrawnItem> &items, const QString &text)
{
    for (const DrawnItem &item : items) {
        if (item.kind == QLatin1String("text") && item.text == text)
            return &item;
    }
    return nullptr;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row. Tests
// that need a manager build their own Run, so names such as "f" or "p" never collide between tests
// or rows.
class TstPrintBinding : public QObject
{
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void flagsAreTheTableInOrder();
    void scale_data();
    void scale();
    void position_data();
    void position();
    void color_data();
    void color();
    void wideString_data();
    void wideString();

    void pageTextArguments_data();
    void pageTextArguments();
    void pageItemsAreDrawn();
    void tableCells();
    void tableColumnsAndRowsInOrder();
    void nestedTable();
    void nestedTableRefusedByItsOuterTable();
    void flowingItemsAndHighlight();

    void scriptsSeeOnlyTheInvokables_data();
    void scriptsSeeOnlyTheInvokables();
    void wrappersDieWithTheEngine();
    void retiredOutputTakesNothingMore();
};

// The numbers restart at 0 in each group, so ALIGN_LEFT, VALIGN_TOP and UNIT_PIXEL are all 0. They
// are written out instead of taken from the C++ constants: scripts may write the bare number, as
// in [5, 100], so a renumbering has to fail here.
void TstPrintBinding::flags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::newRow("ALIGN_LEFT") << "ALIGN_LEFT" << 0;
    QTest::newRow("ALIGN_CENTER") << "ALIGN_CENTER" << 1;
    QTest::newRow("ALIGN_RIGHT") << "ALIGN_RIGHT" << 2;
    QTest::newRow("VALIGN_TOP") << "VALIGN_TOP" << 0;
    QTest::newRow("VALIGN_MIDDLE") << "VALIGN_MIDDLE" << 1;
    QTest::newRow("VALIGN_BOTTOM") << "VALIGN_BOTTOM" << 2;
    QTest::newRow("FITTING_AUTO") << "FITTING_AUTO" << 0;
    QTest::newRow("FITTING_MANUAL") << "FITTING_MANUAL" << 1;
    QTest::newRow("UNIT_PIXEL") << "UNIT_PIXEL" << 0;
    QTest::newRow("UNIT_POINT") << "UNIT_POINT" << 1;
    QTest::newRow("UNIT_CENTIMETRE") << "UNIT_CENTIMETRE" << 2;
    QTest::newRow("UNIT_MILLIMETRE") << "UNIT_MILLIMETRE" << 3;
    QTest::newRow("UNIT_LOMETRIC") << "UNIT_LOMETRIC" << 4;
    QTest::newRow("UNIT_HIMETRIC") << "UNIT_HIMETRIC" << 5;
    QTest::newRow("UNIT_PERCENT") << "UNIT_PERCENT" << 6;
    QTest::newRow("UNIT_UNDEFINED") << "UNIT_UNDEFINED" << 7;
    QTest::newRow("POSITION_LEFT") << "POSITION_LEFT" << 0;
    QTest::newRow("POSITION_CENTER") << "POSITION_CENTER" << 1;
    QTest::newRow("POSITION_RIGHT") << "POSITION_RIGHT" << 2;
}

void TstPrintBinding::flags()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    Run run;
    const QScriptValue constant = run.eval(QStringLiteral("print.flags.") + name);
    // Has to come before the comparison: a misspelt or absent constant is undefined, and toInt32()
    // turns that into 0, which would pass for the rows that expect 0.
    QVERIFY(constant.isNumber());
    QCOMPARE(constant.toInt32(), value);
    // Each run starts from its own engine with the same table.
    Run second;
    QCOMPARE(second.eval(QStringLiteral("print.flags.") + name).toInt32(), value);
}

// Complements flags(), which looks up known names one at a time and so would not notice an
// additional constant or a changed order.
void TstPrintBinding::flagsAreTheTableInOrder()
{
    Run run;
    // for-in visits the enumerable properties of the flags object. Joining them into one string
    // makes a single comparison cover the names, their number and their sequence.
    const QString names
        = run.eval(QStringLiteral("var n = []; for (var k in print.flags) n.push(k); n.join(',')"))
              .toString();
    QCOMPARE(names,
             QStringLiteral("ALIGN_LEFT,ALIGN_CENTER,ALIGN_RIGHT,VALIGN_TOP,VALIGN_MIDDLE,"
                            "VALIGN_BOTTOM,FITTING_AUTO,FITTING_MANUAL,UNIT_PIXEL,UNIT_POINT,"
                            "UNIT_CENTIMETRE,UNIT_MILLIMETRE,UNIT_LOMETRIC,UNIT_HIMETRIC,"
                            "UNIT_PERCENT,UNIT_UNDEFINED,POSITION_LEFT,POSITION_CENTER,"
                            "POSITION_RIGHT"));
    // Plain writable properties: a script may overwrite a constant of its run.
    QCOMPARE(
        run.eval(QStringLiteral("print.flags.UNIT_PIXEL = 9; print.flags.UNIT_PIXEL")).toInt32(),
        9);
}

// The script arrays go through the engine's own conversion into the
// QVariantList a wrapper method receives.
static QVariantList scriptList(QScriptEngine &engine, const QString &array)
{
    // A script array becomes a variant list whose elements keep their own kinds, so a row may mix
    // numbers, texts and null and leave the interpretation to the conversion under test.
    return engine.evaluate(array).toVariant().toList();
}

// A scale is written [unit, value] and needs exactly two elements; any other length gives
// UNIT_UNDEFINED and 0. With the right length the parts are converted separately: [5, 'abc'] keeps
// unit 5 (UNIT_HIMETRIC) and only the value falls to 0, while ['6', '25'] reads as 25 percent.
void TstPrintBinding::scale_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");
    QTest::newRow("[3, 12] millimetres") << "[3, 12]" << int(UNIT_MILLIMETRE) << 12;
    QTest::newRow("one element") << "[5]" << int(UNIT_UNDEFINED) << 0;
    QTest::newRow("three elements") << "[5, 10, 20]" << int(UNIT_UNDEFINED) << 0;
    QTest::newRow("empty") << "[]" << int(UNIT_UNDEFINED) << 0;
    QTest::newRow("non-number value") << "[5, 'abc']" << int(UNIT_HIMETRIC) << 0;
    QTest::newRow("number as text") << "['6', '25']" << int(UNIT_PERCENT) << 25;
    QTest::newRow("negative") << "[5, -300]" << int(UNIT_HIMETRIC) << -300;
}

// Checks each row twice, first on the conversion function alone and then on a font created by a
// script, so a wrapper that bypassed or altered the conversion would show up.
void TstPrintBinding::scale()
{
    QFETCH(QString, array);
    QFETCH(int, unit);
    QFETCH(int, value);
    QScriptEngine engine;
    const helper::Scale s = scriptenv::toScale(scriptList(engine, array));
    QCOMPARE(s.unit(), unit);
    QCOMPARE(s.value(), value);

    // The same through a wrapper: the font size a script gives.
    Run run;
    run.eval(QStringLiteral("print.manager.createFont('x', 'Arial', %1, true, false)").arg(array));
    // The font exists even when its size is malformed: for "[]" it is created with UNIT_UNDEFINED
    // and 0. The pointer is checked first because the following lines dereference it.
    QVERIFY(run.manager.font(QStringLiteral("x")));
    QCOMPARE(run.manager.font(QStringLiteral("x"))->size().unit(), unit);
    QCOMPARE(run.manager.font(QStringLiteral("x"))->size().value(), value);
    // The script passes true and then false after the size, so this also pins which of the two
    // arguments means bold.
    QVERIFY(run.manager.font(QStringLiteral("x"))->bold());
}

// A position is [unit, left, top, right, bottom] and needs exactly five elements. Four or six
// discard everything, giving UNIT_UNDEFINED and zeros, whereas one unusable edge becomes 0 by
// itself: [5, 'x', 2, 3, null] keeps the unit, top 2 and right 3.
void TstPrintBinding::position_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<QList<int>>("expected"); // unit, left, top, right, bottom
    QTest::newRow("five elements")
        << "[3, 10, 20, 110, 220]" << QList<int> { UNIT_MILLIMETRE, 10, 20, 110, 220 };
    QTest::newRow("four elements")
        << "[3, 10, 20, 110]" << QList<int> { UNIT_UNDEFINED, 0, 0, 0, 0 };
    QTest::newRow("six elements") << "[3, 10, 20, 110, 220, 5]"
                                  << QList<int> { UNIT_UNDEFINED, 0, 0, 0, 0 };
    QTest::newRow("empty") << "[]" << QList<int> { UNIT_UNDEFINED, 0, 0, 0, 0 };
    QTest::newRow("non-number edge")
        << "[5, 'x', 2, 3, null]" << QList<int> { UNIT_HIMETRIC, 0, 2, 3, 0 };
}

void TstPrintBinding::position()
{
    QFETCH(QString, array);
    QFETCH(QList<int>, expected);
    QScriptEngine engine;
    const helper::Position p = scriptenv::toPosition(scriptList(engine, array));
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the commas in the list would otherwise split it into several macro arguments. The same holds
    // for the other braced lists in this file.
    QCOMPARE((QList<int> { p.unit(), p.left(), p.top(), p.right(), p.bottom() }), expected);
}

// Unlike scales and positions, a colour accepts any number of elements. Components that are absent
// or not numeric count as 0, so [10, 20] is (10, 20, 0). Alpha stays 255 whatever a fourth element
// says.
void TstPrintBinding::color_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("[255] is red") << "[255]" << QColor(255, 0, 0, 255);
    QTest::newRow("[] is black") << "[]" << QColor(0, 0, 0, 255);
    QTest::newRow("two elements") << "[10, 20]" << QColor(10, 20, 0, 255);
    QTest::newRow("three elements") << "[10, 20, 30]" << QColor(10, 20, 30, 255);
    QTest::newRow("a fourth is no alpha") << "[10, 20, 30, 40]" << QColor(10, 20, 30, 255);
    QTest::newRow("non-number") << "['x', 20, 30]" << QColor(0, 20, 30, 255);
}

void TstPrintBinding::color()
{
    QFETCH(QString, array);
    QFETCH(QColor, expected);
    Run run;
    run.eval(QStringLiteral("print.manager.createColor('c', %1)").arg(array));
    // Even an empty array yields a colour under the given name, so the lookup must succeed in all
    // rows.
    QVERIFY(run.manager.color(QStringLiteral("c")));
    QCOMPARE(run.manager.color(QStringLiteral("c"))->color(), expected);
}

// Each literal is pasted into a script with its quotes. The doubled backslashes leave the escapes
// to the script engine, so U+0000 arises inside the script string and does not end the C++ literal
// early.
void TstPrintBinding::wideString_data()
{
    QTest::addColumn<QString>("literal"); // a script string literal
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "'Bericht'"
                           << "Bericht";
    QTest::newRow("umlauts") << "'Gerüst \\u00df'" << QString::fromUtf8("Gerüst ß");
    QTest::newRow("cut at U+0000") << "'ab\\u0000cd'"
                                   << "ab";
    QTest::newRow("U+0000 first") << "'\\u0000cd'"
                                  << "";
    QTest::newRow("empty") << "''"
                           << "";
}

void TstPrintBinding::wideString()
{
    QFETCH(QString, literal);
    QFETCH(QString, expected);
    QScriptEngine engine;
    QCOMPARE(scriptenv::toWString(engine.evaluate(literal).toString()), expected);

    // Names and texts a script hands over arrive cut the same way.
    Run run;
    run.eval(QStringLiteral("print.manager.createPage('p').createText("
                            "[5, 0, 0, 100, 100], 'f', 'black', 0, 0, %1)")
                 .arg(literal));
    const auto items = run.manager.page(QStringLiteral("p"))->fixedItems();
    // A failed QCOMPARE returns from the test, so first() is never reached on an empty list. The
    // item is there although this run defines neither a font "f" nor a colour "black"; both are
    // passed by name.
    QCOMPARE(items.size(), 1);
    // The cast is unchecked and rests on createText() having made the single item of this page.
    QCOMPARE(static_cast<output::fixed::FixedTextItem *>(items.first())->content(), expected);
}

// The last two arguments are optional and positional: the seventh is useVars, true when left out,
// and the eighth is singleLine, false when left out. To set singleLine a script therefore has to
// write useVars as well.
void TstPrintBinding::pageTextArguments_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("useVars");
    QTest::addColumn<bool>("singleLine");
    QTest::newRow("six arguments") << "createText(pos, 'f', 'black', 1, 2, 'T')" << true << false;
    QTest::newRow("seven: the seventh is useVars")
        << "createText(pos, 'f', 'black', 1, 2, 'T', false)" << false << false;
    QTest::newRow("eight arguments")
        << "createText(pos, 'f', 'black', 1, 2, 'T', false, true)" << false << true;
}

void TstPrintBinding::pageTextArguments()
{
    QFETCH(QString, call);
    QFETCH(bool, useVars);
    QFETCH(bool, singleLine);
    // Page definitions and output pages must read the arguments alike, so each row runs against
    // both, with a new Run each time to keep the page lookup below unambiguous.
    for (const QString &target : { QStringLiteral("print.manager.createPage('p')"),
                                   QStringLiteral("print.manager.createOutputPage('')") }) {
        Run run;
        run.eval(QStringLiteral("var pos = [3, 10, 20, 110, 40]; var t = %1; t.%2; 'ok'")
                     .arg(target, call));
        // Tells the two targets apart. Only the first one registers a page named "p"; for the
        // output page the lookup gives null and the item is sought in the first output instead. If
        // there is no output either, value(0) is null, the cast keeps it null and QVERIFY reports
        // it.
        elements::Page *page = run.manager.page(QStringLiteral("p"));
        if (!page)
            page = static_cast<output::PageOutput *>(run.manager.outputs().value(0));
        QVERIFY(page);
        QCOMPARE(page->fixedItems().size(), 1);
        auto *text = static_cast<output::fixed::FixedTextItem *>(page->fixedItems().first());
        QCOMPARE(text->useVars(), useVars);
        QCOMPARE(text->singleLine(), singleLine);
        // The scripts write these as the bare numbers 1 and 2, so the check also shows that
        // horizontal alignment comes before vertical.
        QCOMPARE(text->align(), int(ALIGN_CENTER));
        QCOMPARE(text->valign(), int(VALIGN_BOTTOM));
        QCOMPARE(text->position().top(), 20);
        QCOMPARE(text->position().bottom(), 40);
    }
}

void TstPrintBinding::pageItemsAreDrawn()
{
    Run run;
    run.adapter.fake.images.insert(QStringLiteral("logo.png"), QSize(10, 10));
    // The prelude has already created "out", which makes it output 0 and the page output 1. Pages
    // follow the order in which outputs are created, not the order in which they are filled, so
    // "Fluss" lands on the first page although it is the last item created.
    run.eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
        var frame = m.createPage("frame");
        frame.createText([F.UNIT_MILLIMETRE, 10, 280, 200, 290], "f", "black",
                         F.ALIGN_LEFT, F.VALIGN_TOP, "Seite ${page.cur}");
        frame.createLine([F.UNIT_MILLIMETRE, 10, 275, 200, 275], "black", [F.UNIT_MILLIMETRE, 1]);
        var p = m.createOutputPage("frame");
        p.createText([F.UNIT_MILLIMETRE, 10, 10, 200, 20], "f", "black",
                     F.ALIGN_LEFT, F.VALIGN_TOP, "${page.cur} bleibt", false);
        p.createFileImage([F.UNIT_MILLIMETRE, 10, 30, 60, 80], "logo.png",
                          F.ALIGN_LEFT, F.VALIGN_TOP, F.FITTING_AUTO, [], []);
        p.setResetPageNumber(true);
        out.createText("f", "black", "Fluss");
    )"));
    QVERIFY(run.manager.outputs().value(1)->resetPageNumber());
    QVERIFY(!run.manager.outputs().value(0)->resetPageNumber());
    const auto pages = run.renderAll();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(texts(pages.at(0)), QStringList { QStringLiteral("Fluss") });
    // The page definition first, with its variable filled; then the page's own.
    QCOMPARE(texts(pages.at(1)),
             (QStringList { QStringLiteral("Seite 1"), QStringLiteral("${page.cur} bleibt") }));
    QStringList kinds;
    for (const DrawnItem &item : pages.at(1))
        kinds << item.kind;
    // Text and line come from the definition "frame", the second text and the image from the
    // output page itself.
    QCOMPARE(kinds, (QStringList { "text", "line", "text", "image" }));
    // The backend records hundredths of a millimetre, so the top edge at 280 mm becomes 28000.
    QCOMPARE(pages.at(1).at(0).top, 28000);
}

// Column indexes count from 0 and the cells of a row may be filled in any order. With two columns
// index 2 names no cell, so "keine" is dropped without a script error.
void TstPrintBinding::tableCells()
{
    Run run;
    run.eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
        var t = out.createTable(F.POSITION_LEFT, [F.UNIT_HIMETRIC, 8000]);
        t.addColumn([5, 2000]);
        t.addColumn([5, 6000]);
        t.addRow();
        t.createText(1, "f", "black", "zweite");
        t.createText(2, "f", "black", "keine");
        t.createText(0, "f", "black", "erste");
        t.createTextRightAligned(1, "f", "black", "rechts");
    )"));
    // The script variable holds a wrapper object; fetching it from the global object gives the
    // test access to the native table behind it.
    auto *table = qobject_cast<scriptenv::ScriptFlowTableItem *>(
        run.engine.globalObject().property(QStringLiteral("t")).toQObject());
    QVERIFY(table);
    QCOMPARE(table->table()->columnCount(), 2);
    QCOMPARE(table->table()->rowCount(), 1);

    const auto pages = run.renderAll();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages.at(0)).size(), 3);
    QVERIFY(!drawnText(pages.at(0), QStringLiteral("keine")));
    const DrawnItem *first = drawnText(pages.at(0), QStringLiteral("erste"));
    const DrawnItem *second = drawnText(pages.at(0), QStringLiteral("zweite"));
    const DrawnItem *right = drawnText(pages.at(0), QStringLiteral("rechts"));
    QVERIFY(first && second && right);
    // The layout area starts at 10 mm, recorded as 1000. The second column begins after the first
    // one's 2000, so at 3000.
    QCOMPARE(first->left, 1000);
    QCOMPARE(second->left, 1000 + 2000);
    // Below "zweite" in the same cell, ending at the cell's right edge.
    QVERIFY(right->top > second->top);
    // The right edge is that of the whole table, since column 1 is the last: 1000 + 2000 + 6000 =
    // 9000.
    QCOMPARE(right->right, 1000 + 8000);
}

// Pins the order a table needs: columns, then rows, then items. The first addRow() comes before
// any column and makes no row, so "ohne Zeile" has no cell to go to. The second addColumn() comes
// after a row and is refused, so column 1 does not exist and "nicht da" is lost too. One column
// and one row remain.
void TstPrintBinding::tableColumnsAndRowsInOrder()
{
    Run run;
    run.eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
        var t = out.createTable(F.POSITION_LEFT, [F.UNIT_HIMETRIC, 8000]);
        t.addRow();
        t.createText(0, "f", "black", "ohne Zeile");
        t.addColumn([5, 3000]);
        t.addRow();
        t.addColumn([5, 3000]);
        t.createText(0, "f", "black", "da");
        t.createText(1, "f", "black", "nicht da");
        t.setCellSpacing([5, 100, 0, 0, 0]);
        t.setDrawBorder(true);
        t.setDrawCellBorder(true);
        t.setBorder("black", [5, 10]);
    )"));
    auto *table = qobject_cast<scriptenv::ScriptFlowTableItem *>(
        run.engine.globalObject().property(QStringLiteral("t")).toQObject());
    QVERIFY(table);
    QCOMPARE(table->table()->columnCount(), 1);
    QCOMPARE(table->table()->rowCount(), 1);
    const auto pages = run.renderAll();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages.at(0)), QStringList { QStringLiteral("da") });
    // The first edge in the cell spacing is the left one: 100 is added to the area's left edge of
    // 1000.
    QCOMPARE(drawnText(pages.at(0), QStringLiteral("da"))->left, 1000 + 100);
    int lines = 0;
    // The comparison counts as 1 or 0. The check below asks for at least two lines and leaves open
    // how many strokes the borders are drawn with.
    for (const DrawnItem &item : pages.at(0))
        lines += item.kind == QLatin1String("line");
    QVERIFY(lines >= 2);
}

// A table inside a cell follows the same rules as an outer one: column 2 does not exist, so
// "nirgends" disappears, and the third addColumn() comes after the row and changes nothing.
void TstPrintBinding::nestedTable()
{
    Run run;
    run.adapter.fake.images.insert(QStringLiteral("bild.png"), QSize(10, 10));
    run.eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
        var t = out.createTable(F.POSITION_LEFT, [F.UNIT_HIMETRIC, 8000]);
        t.addColumn([5, 2000]);
        t.addColumn([5, 6000]);
        t.addRow();
        var inner = t.createTable(1, F.POSITION_LEFT, [F.UNIT_PERCENT, 100]);
        inner.addColumn([5, 1000]);
        inner.addColumn([5, 5000]);
        inner.addRow();
        inner.createText(1, "f", "black", "innen");
        inner.createText(2, "f", "black", "nirgends");
        inner.addColumn([5, 1000]);
        inner.createSpace(0, F.POSITION_LEFT, [5, 500], [5, 700]);
        inner.createNewSpace(0);
        inner.createLine(0, F.POSITION_LEFT, [5, 500], "black", [5, 10]);
        inner.createExternalImage(0, F.POSITION_LEFT, F.FITTING_MANUAL, [5, 400], [5, 400], "bild.png");
    )"));
    auto *inner = qobject_cast<scriptenv::ScriptFlowTableItem *>(
        run.engine.globalObject().property(QStringLiteral("inner")).toQObject());
    QVERIFY(inner);
    // The nested wrapper is a QObject child of the outer table's wrapper, so it goes when that one
    // goes.
    QCOMPARE(inner->parent(), run.engine.globalObject().property(QStringLiteral("t")).toQObject());
    QCOMPARE(inner->table()->columnCount(), 2);
    QCOMPARE(inner->table()->rowCount(), 1);
    const auto pages = run.renderAll();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages.at(0)), QStringList { QStringLiteral("innen") });
    // The offsets add up: area 1000, first outer column 2000, first inner column 1000, so the text
    // starts at 4000.
    QCOMPARE(drawnText(pages.at(0), QStringLiteral("innen"))->left, 1000 + 2000 + 1000);
    QStringList kinds;
    for (const DrawnItem &item : pages.at(0))
        kinds << item.kind;
    // Exactly one line and one image also shows that the two spaces draw nothing and that neither
    // table has a border unless a script asks for it.
    QCOMPARE(kinds.count(QStringLiteral("line")), 1);
    QCOMPARE(kinds.count(QStringLiteral("image")), 1);
}

void TstPrintBinding::nestedTableRefusedByItsOuterTable()
{
    // Before the first row the outer table takes no item: the nested table
    // stays the wrapper's, the script may go on using it, and it prints
    // nothing. Both orders of teardown must leave nothing dangling.
    for (const bool managerFirst : { true, false }) {
        auto run = std::make_unique<Run>();
        // "lost" is requested before t.addRow(), so the outer table does not take it. It still
        // accepts a column, a row, a text and a further nested table. The later row of "t" does
        // not bring it back, so "sichtbar" is the only text printed.
        run->eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
            var t = out.createTable(F.POSITION_LEFT, [F.UNIT_HIMETRIC, 8000]);
            t.addColumn([5, 8000]);
            var lost = t.createTable(0, F.POSITION_LEFT, [5, 1000]);
            lost.addColumn([5, 1000]);
            lost.addRow();
            lost.createText(0, "f", "black", "verloren");
            var deeper = lost.createTable(0, F.POSITION_LEFT, [5, 1000]);
            deeper.addColumn([5, 1000]);
            t.addRow();
            t.createText(0, "f", "black", "sichtbar");
        )"));
        auto *lost = qobject_cast<scriptenv::ScriptFlowTableItem *>(
            run->engine.globalObject().property(QStringLiteral("lost")).toQObject());
        QVERIFY(lost);
        QCOMPARE(lost->table()->rowCount(), 1);
        const auto pages = run->renderAll();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(texts(pages.at(0)), QStringList { QStringLiteral("sichtbar") });
        // Destroying the engine here takes the wrappers away while the manager still lives. In the
        // other pass run.reset() destroys the manager first and the wrappers with the engine
        // afterwards. No check follows, so an ownership mistake such as a double delete would show
        // as a crash.
        if (!managerFirst)
            run->enginePtr.reset();
        run.reset();
    }
}

// The highlight colour is given by name and has to be created before it can be used for drawing;
// [255, 255] leaves blue at 0 and so is yellow.
void TstPrintBinding::flowingItemsAndHighlight()
{
    Run run;
    run.adapter.fake.images.insert(QStringLiteral("bild.png"), QSize(20, 10));
    run.manager.setHighlightText(QStringLiteral("Treffer"));
    run.eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
        m.createColor("mark", [255, 255]);
        m.setFlowHighlightColor("mark");
        out.createText("f", "black", "vor");
        out.createSpace(F.POSITION_LEFT, [5, 1000], [5, 1000]);
        out.createNewSpace();
        out.createLine(F.POSITION_LEFT, [5, 4000], "black", [5, 20]);
        out.createExternalImage(F.POSITION_RIGHT, F.FITTING_MANUAL, [5, 2000], [5, 1000], "bild.png");
        out.createText("f", "black", "ein Treffer");
        out.setResetPageNumber(true);
    )"));
    QCOMPARE(run.manager.flowHighlightColor(), QStringLiteral("mark"));
    // Both kinds of space count as items, although they leave no mark on the page: two texts, two
    // spaces, one line and one image make six.
    QCOMPARE(static_cast<output::LayoutOutput *>(run.manager.outputs().value(0))->itemCount(), 6);
    QVERIFY(run.manager.outputs().value(0)->resetPageNumber());
    const auto pages = run.renderAll();
    QCOMPARE(pages.size(), 1);
    QStringList kinds;
    bool marked = false;
    for (const DrawnItem &item : pages.at(0)) {
        kinds << item.kind;
        // Once true it stays true. The test looks for the word inside the item's text, so it holds
        // whether the line is drawn whole or in pieces, and compares the colour by its name
        // "mark".
        marked = marked
            || (item.kind == QLatin1String("text") && item.text.contains("Treffer")
                && item.color == QLatin1String("mark"));
    }
    QVERIFY(kinds.contains(QStringLiteral("line")));
    QVERIFY(kinds.contains(QStringLiteral("image")));
    QVERIFY(marked);
    for (const DrawnItem &item : pages.at(0)) {
        if (item.kind == QLatin1String("image")) {
            // Right alignment is measured against the area: its right edge is 1000 + 10000 =
            // 11000, and with a width of 2000 the image starts at 9000.
            QCOMPARE(item.right, 1000 + 10000);
            QCOMPARE(item.right - item.left, 2000);
        }
    }
}

// The expressions run after the prelude, so they may use "m" and "out". Each row also names a
// method the wrapper must offer, as the counterpart to the names that must be hidden.
void TstPrintBinding::scriptsSeeOnlyTheInvokables_data()
{
    QTest::addColumn<QString>("wrapper");
    QTest::addColumn<QString>("method");
    QTest::newRow("manager") << "print.manager"
                             << "createOutputLayout";
    QTest::newRow("page") << "m.createPage('p')"
                          << "createFileImage";
    QTest::newRow("page output") << "m.createOutputPage('')"
                                 << "setResetPageNumber";
    QTest::newRow("layout") << "m.createLayout('A', '', '', 'E')"
                            << "createElement";
    QTest::newRow("layout output") << "out"
                                   << "createNewSpace";
    QTest::newRow("table") << "out.createTable(0, [5, 100])"
                           << "addRow";
    // Column and row are added first so that the outer table takes the nested one. The function
    // returns the wrapper because a row has to be a single expression.
    QTest::newRow("nested table")
        << "(function() { var t = out.createTable(0, [5, 100]); t.addColumn([5, 100]);"
           " t.addRow(); return t.createTable(0, 0, [5, 100]); })()"
        << "createTextRightAligned";
}

void TstPrintBinding::scriptsSeeOnlyTheInvokables()
{
    QFETCH(QString, wrapper);
    QFETCH(QString, method);
    Run run;
    run.eval(QString::fromLatin1(prelude));
    run.eval(QStringLiteral("var w = %1;").arg(wrapper));
    QVERIFY(run.engine.globalObject().property(QStringLiteral("w")).isQObject());
    // A named child would otherwise show as a property of its parent.
    for (QObject *child :
         run.engine.globalObject().property(QStringLiteral("w")).toQObject()->children())
        child->setObjectName(QStringLiteral("kind"));
    // The manager's wrapper gets the same treatment, since it is checked in all rows. The child is
    // dereferenced unchecked, which relies on the prelude having left the manager at least one
    // child object.
    run.engine.globalObject()
        .property(QStringLiteral("print"))
        .property(QStringLiteral("manager"))
        .toQObject()
        ->children()
        .value(0)
        ->setObjectName(QStringLiteral("kind"));

    // Comes first as a control: a wrapper that showed nothing at all would pass the loop below as
    // well.
    QCOMPARE(run.eval(QStringLiteral("typeof w.%1").arg(method)).toString(),
             QStringLiteral("function"));
    // These are names a QObject would normally offer to scripts, plus "kind", the child name set
    // above. typeof gives "undefined" for an absent property without raising an error, so eval()
    // can be used.
    for (const char *hidden : { "deleteLater", "destroyed", "objectName", "objectNameChanged",
                                "findChild", "findChildren", "kind", "parent", "children",
                                "setParent", "metaObject", "connect", "disconnect" }) {
        QCOMPARE(run.eval(QStringLiteral("typeof w.%1").arg(QLatin1String(hidden))).toString(),
                 QStringLiteral("undefined"));
        QCOMPARE(run.eval(QStringLiteral("typeof print.manager.%1").arg(QLatin1String(hidden)))
                     .toString(),
                 QStringLiteral("undefined"));
    }
    // Calling one is a script error, and the wrapper lives on.
    QVERIFY(run.engine.evaluate(QStringLiteral("w.deleteLater()")).isError());
    // The call above goes straight to the engine because Run::eval() would report the expected
    // error as a test failure.
    run.engine.clearExceptions();
    // deleteLater() only posts an event. Without delivering it here, a wrapper that had been
    // scheduled for deletion would still answer the next check and the test would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(run.eval(QStringLiteral("typeof w.%1").arg(method)).toString(),
             QStringLiteral("function"));
}

// QPointer turns null when its object is destroyed, so both wrappers can be examined after the
// engine is gone, when raw pointers would dangle.
void TstPrintBinding::wrappersDieWithTheEngine()
{
    auto run = std::make_unique<Run>();
    run->eval(QStringLiteral("var p = print.manager.createOutputPage('');"));
    QPointer<QObject> manager = run->engine.evaluate(QStringLiteral("print.manager")).toQObject();
    QPointer<QObject> page = run->engine.evaluate(QStringLiteral("p")).toQObject();
    QVERIFY(manager);
    QVERIFY(page);
    QCOMPARE(page->parent(), manager.data());
    // Without a QObject parent nothing in the object tree deletes the manager's wrapper; its life
    // has to end with the engine. The page's wrapper follows as its child.
    QVERIFY(!manager->parent());
    run.reset();
    QVERIFY(!manager);
    QVERIFY(!page);
}

// A run that draws as it goes retires an output once a later one has begun its
// own page numbers. A script that still holds the wrappers of the retired
// output or of its tables may call them: nothing happens and nothing of it is
// printed.
void TstPrintBinding::retiredOutputTakesNothingMore()
{
    Run run;
    QStringList drawnEarly;
    // Set before the script so that it covers the prelude's output as well. It captures locals of
    // this test by reference and is only usable while they live.
    run.manager.setOutputStartHook([&] {
        const int count = run.manager.closedOutputCount();
        // While no output is closed there is nothing to draw yet. Otherwise only the closed
        // outputs are prepared and the one being filled is left alone.
        if (count == 0 || !run.manager.prepare(count))
            return;
        // Using the number of outputs as a limit for pages works here because each output fills a
        // single page.
        for (int i = 0; i < run.manager.pageCount() && i < count; ++i) {
            run.adapter.fake.drawn.clear();
            run.manager.renderPage(i);
            drawnEarly << texts(run.adapter.fake.drawn);
        }
        // Has to come after the drawing, since a retired output prints nothing more.
        run.manager.retireOutputs(count);
    });
    // The late calls stand after "third", when "out" has been drawn and retired. They cover the
    // old table, a new table nested in it, the output itself and a new table made from it; none
    // may raise a script error, as eval() would fail the test.
    run.eval(QString::fromLatin1(prelude) + QStringLiteral(R"(
        out.setResetPageNumber(true);
        out.createText("f", "black", "erster");
        var t = out.createTable(F.POSITION_LEFT, [F.UNIT_HIMETRIC, 8000]);
        t.addColumn([5, 8000]);
        t.addRow();
        t.createText(0, "f", "black", "zelle");
        var second = m.createOutputLayout("L");
        second.setResetPageNumber(true);
        second.createText("f", "black", "zweiter");
        var third = m.createOutputLayout("L");
        third.createText("f", "black", "dritter");
        t.addRow();
        t.addColumn([5, 100]);
        t.createText(0, "f", "black", "zu spät");
        var n = t.createTable(0, F.POSITION_LEFT, [5, 100]);
        n.addColumn([5, 100]);
        n.addRow();
        n.createText(0, "f", "black", "zu spät innen");
        out.createText("f", "black", "zu spät außen");
        var u = out.createTable(F.POSITION_LEFT, [5, 100]);
        u.addColumn([5, 100]);
        u.addRow();
        u.createText(0, "f", "black", "zu spät Tabelle");
    )"));
    // Each text appears once: the retired output is drawn a single time, without any of the late
    // additions.
    QCOMPARE(drawnEarly, (QStringList { QStringLiteral("erster"), QStringLiteral("zelle") }));
    auto *table = qobject_cast<scriptenv::ScriptFlowTableItem *>(
        run.engine.globalObject().property(QStringLiteral("t")).toQObject());
    QVERIFY(table);
    // The script's wrapper outlives the retired table and reports null from table(), so code that
    // uses the wrapper has to check for that.
    QVERIFY(!table->table());
    // Of the three outputs "second" and "third" remain, and renderAll() prints just these two. The
    // exact lists below also show that no "zu spät" text slipped into them.
    QCOMPARE(run.manager.outputs().size(), 2);
    const auto pages = run.renderAll();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(texts(pages.at(0)), QStringList { QStringLiteral("zweiter") });
    QCOMPARE(texts(pages.at(1)), QStringList { QStringLiteral("dritter") });
}

KVX_TEST_MAIN(TstPrintBinding, 0)
#include "tst_printbinding.moc"

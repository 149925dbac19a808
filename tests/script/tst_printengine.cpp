// Layout arithmetic of the page-layout engine, measured with a backend of
// fixed metrics so that every position can be checked exactly.
#include "fakeprintbackend.h"

#include "script/print/flowarea.h"
#include "script/print/flowimageitem.h"
#include "script/print/flowlineitem.h"
#include "script/print/flownewspaceitem.h"
#include "script/print/flowspaceitem.h"
#include "script/print/flowtableitem.h"
#include "script/print/flowtextitem.h"
#include "script/print/layout.h"
#include "script/print/layoutelement.h"
#include "script/print/layoutoutput.h"
#include "script/print/page.h"
#include "script/print/pageoutput.h"

#include "tests/common/cputime.h"

#include <algorithm>

#include <QtTest>

using namespace print;
using helper::Position;
using helper::Scale;
using output::flow::FlowArea;
using output::flow::FlowRange;

// Drives the layout engine with a fake backend that records what is drawn, so that positions, page
// breaks and return values can be compared as exact integers. A typical test builds an engine,
// registers pages or layouts, adds flow items to an output, calls prepare() to distribute them
// over pages, then renders page by page and reads the recorded items. The order matters, because
// page counts and page contents exist only after prepare(). The expected numbers rest on the 500
// high font "f", whose lines are 500 apart and whose characters are 100 wide. The metatype
// declarations let these types travel through the data tables, and they have to stand at global
// scope.
Q_DECLARE_METATYPE(QList<FlowRange>)
Q_DECLARE_METATYPE(print::helper::Scale)
Q_DECLARE_METATYPE(QList<print::helper::Scale>)
Q_DECLARE_METATYPE(print::helper::Position)

namespace {

// Makes a length in 0.01 mm, the unit the manager itself calculates in, so values given this way
// reach the results without conversion or rounding.
Scale him(int v)
{
    return Scale(UNIT_HIMETRIC, v);
}

// Rectangle in 0.01 mm given as left, top, right, bottom.
Position box(int left, int top, int right, int bottom)
{
    // The Position constructor takes left, bottom, right, top, while this helper takes the top
    // before the bottom. box(0, 0, 1000, 600) therefore becomes left 0, bottom 600, right 1000,
    // top 0, with y growing downwards. Calls that use Position directly have to keep the other
    // order in mind.
    return Position(UNIT_HIMETRIC, left, bottom, right, top);
}

// A manager wired to the recording backend, with the names nearly all tests refer to already
// registered: font "f", colour "black" and the highlight colour "mark". Tests create their own
// instance, so registered names, variables and recorded items do not carry over from one data row
// to the next.
struct Engine
{
    Engine()
    {
        // The height of 500 is the line height that the expected positions count in: the second
        // line of a text starts 500 below the first.
        manager.createFont(QStringLiteral("f"), QStringLiteral("Arial"), him(500), false, false);
        manager.createColor(QStringLiteral("black"), QColor(0, 0, 0));
        manager.createColor(QStringLiteral("mark"), QColor(255, 255, 0));
    }
    FakePrintBackend &fake() { return adapter.fake; }
    // Renders the pages in order and returns the recorded items of each, in drawing order. It has
    // to follow prepare(), since the loop runs up to pageCount(). The result of renderPage() is
    // not looked at, so tests that care about it call renderPage() themselves.
    QVector<QVector<DrawnItem>> renderAll()
    {
        QVector<QVector<DrawnItem>> pages;
        for (int i = 0; i < manager.pageCount(); ++i) {
            // The backend appends to one list, so without clearing it here each page would also
            // contain the items of the pages before it.
            fake().drawn.clear();
            manager.renderPage(i);
            pages.append(fake().drawn);
        }
        return pages;
    }
    // A one-area layout "L" that names itself as next.
    output::LayoutOutput *singleAreaFlow(const Position &area)
    {
        elements::Layout *layout = manager.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                                        QString(), QStringLiteral("E"));
        layout->createElement(QStringLiteral("E"), QString(), area);
        return manager.createOutputLayout(QStringLiteral("L"));
    }

    // The adapter must be declared before the manager: members are constructed in declaration
    // order and destroyed in reverse, so the manager, which is built from the adapter, never
    // outlives it.
    FakePrintAdapter adapter;
    PrintManager manager { adapter };
};

// Keeps the text items in drawing order and drops lines and images, so a test can compare the
// wording of a page whether or not rules or pictures are drawn between the texts.
QStringList texts(const QVector<DrawnItem> &items)
{
    QStringList out;
    for (const DrawnItem &item : items) {
        if (item.kind == QLatin1String("text"))
            out << item.text;
    }
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot whose
// name ends in _data is not a test itself: it fills the table for the slot of the same name, which
// then runs once for each row. The two names must stay in step, or the test runs without its data.
// The class has no fields, so tests cannot influence each other through it.
class TstPrintEngine : public QObject
{
    Q_OBJECT

private slots:
    void valueFor_data();
    void valueFor();
    void convert_data();
    void convert();
    void toUnitRelative_data();
    void toUnitRelative();
    void positionConversion();
    void substituteVariables_data();
    void substituteVariables();
    void pageNumberGroups_data();
    void pageNumberGroups();
    void firstNameStaysRegistered();
    void freeGaps_data();
    void freeGaps();
    void placeBlocks();
    void columnWidths_data();
    void columnWidths();
    void zeroColumnTableInSwappedArea();
    void tableRules_data();
    void tableRules();
    void tableRowContinuesOnNextPage();
    void tableCellSpacing_data();
    void tableCellSpacing();
    void layoutChain();
    void textFlow();
    void textAroundImage();
    void highlightRanges_data();
    void highlightRanges();
    void highlightAcrossLineBreak();
    void unregisteredHighlightColourKeepsText();
    void blockSizes();
    void oversizedImageForcedIntoNextArea();
    void fixedItemsAndReferencePages();
    void noEndlessLayout_data();
    void noEndlessLayout();
    void missingNextLayoutRepeatsLayout_data();
    void missingNextLayoutRepeatsLayout();
    void failingItemInCellLosesOnlyItself();
    void longParagraphInLinearTime();
    void unregisteredNamesAreSkipped();
};

// The percent rows pin integer division that cuts towards zero: 25 * 401 / 100 is 100.25 and gives
// 100, while -10 * 95 / 100 is -9.5 and gives -9, not -10. A version that rounded, or that rounded
// down, would shift positions by one unit.
void TstPrintEngine::valueFor_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("expected");
    QTest::newRow("25 % of 401 truncates") << int(UNIT_PERCENT) << 25 << 401 << 100;
    QTest::newRow("-10 % of 95 truncates towards zero") << int(UNIT_PERCENT) << -10 << 95 << -9;
    QTest::newRow("millimetres ignore the reference") << int(UNIT_MILLIMETRE) << 7 << 12345 << 7;
}

// Calls the length directly without a manager, so no unit conversion takes part: 7 mm stays 7,
// whatever the reference is.
void TstPrintEngine::valueFor()
{
    QFETCH(int, unit);
    QFETCH(int, value);
    QFETCH(int, reference);
    QFETCH(int, expected);
    QCOMPARE(Scale(unit, value).valueFor(reference), expected);
}

// The factors to 0.01 mm are 353 for a pixel or point, 1000 for a centimetre, 100 for a millimetre
// and 10 for a lometric unit. A percentage has no meaning without a reference, so it gives 0 just
// as an undefined or unknown unit does.
void TstPrintEngine::convert_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("pixel is 3.53 mm") << int(UNIT_PIXEL) << 2 << 706;
    QTest::newRow("point is 3.53 mm") << int(UNIT_POINT) << 2 << 706;
    QTest::newRow("centimetre") << int(UNIT_CENTIMETRE) << 3 << 3000;
    QTest::newRow("millimetre") << int(UNIT_MILLIMETRE) << 7 << 700;
    QTest::newRow("lometric") << int(UNIT_LOMETRIC) << 37 << 370;
    QTest::newRow("himetric unchanged") << int(UNIT_HIMETRIC) << -999 << -999;
    QTest::newRow("percent without reference") << int(UNIT_PERCENT) << 5 << 0;
    QTest::newRow("undefined") << int(UNIT_UNDEFINED) << 5 << 0;
    QTest::newRow("unknown unit") << 42 << 5 << 0;
}

void TstPrintEngine::convert()
{
    QFETCH(int, unit);
    QFETCH(int, value);
    QFETCH(int, expected);
    Engine e;
    // The expected values hold only while the manager works in 0.01 mm, so this is checked before
    // the conversions.
    QCOMPARE(e.manager.unit(), int(UNIT_HIMETRIC));
    // The two ways into the conversion, a bare number with its unit and a Scale, have to agree for
    // the same input.
    QCOMPARE(e.manager.convert(value, unit), expected);
    QCOMPARE(e.manager.toUnit(Scale(unit, value)), expected);
}

// The percentage is taken in the unit of the reference and cut to an integer before the
// conversion: 50 % of 21 mm is 10.5, cut to 10 mm, which gives 1000. Converting first would give
// 1050. With a reference already in 0.01 mm the loss is at most one unit, as in 50 % of 999 giving
// 499.
void TstPrintEngine::toUnitRelative_data()
{
    QTest::addColumn<Scale>("length");
    QTest::addColumn<Scale>("reference");
    QTest::addColumn<int>("expected");
    QTest::newRow("50 % of 21 mm truncated before conversion")
        << Scale(UNIT_PERCENT, 50) << Scale(UNIT_MILLIMETRE, 21) << 1000;
    QTest::newRow("50 % of 999") << Scale(UNIT_PERCENT, 50) << him(999) << 499;
    QTest::newRow("absolute length ignores reference")
        << Scale(UNIT_MILLIMETRE, 3) << him(5) << 300;
    QTest::newRow("percent of an undefined reference") << Scale(UNIT_PERCENT, 50) << Scale() << 0;
}

void TstPrintEngine::toUnitRelative()
{
    QFETCH(Scale, length);
    QFETCH(Scale, reference);
    QFETCH(int, expected);
    Engine e;
    QCOMPARE(e.manager.toUnitRelative(length, reference), expected);
}

// Width is right minus left and height is bottom minus top: 190 - 20 = 170 and 280 - 30 = 250.
void TstPrintEngine::positionConversion()
{
    Engine e;
    Position p(UNIT_MILLIMETRE, 20, 280, 190, 30);
    QCOMPARE(p.width(), 170);
    QCOMPARE(p.height(), 250);
    // Converts the rectangle in place and changes its unit along with the four edges, so a second
    // conversion would not multiply them again.
    e.manager.toUnit(p);
    QCOMPARE(p.unit(), int(UNIT_HIMETRIC));
    QCOMPARE(QVector<int>({ p.left(), p.bottom(), p.right(), p.top() }),
             QVector<int>({ 2000, 28000, 19000, 3000 }));
    // A rectangle given right to left keeps its negative width, here 10 - 50 = -40. It is neither
    // swapped nor set to zero, so code that uses the width has to cope with values below zero.
    QCOMPARE(Position(UNIT_HIMETRIC, 50, 0, 10, 0).width(), -40);
}

// The rows fix how replacement proceeds. A value that contains its own placeholder is inserted
// once per occurrence and not searched again for the same name, which is what keeps "<${x}>" from
// growing without end. A value may still contain the placeholder of a variable handled later:
// "${a}" becomes "${b}" and then "B". A name that is not set is left in the text as it stands.
void TstPrintEngine::substituteVariables_data()
{
    QTest::addColumn<QStringList>("variables"); // name, value, name, value ...
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QStringList page = { "page.count", "5", "page.cur", "2" };
    QTest::newRow("footer") << page << "${page.cur}/${page.count}"
                            << "2/5";
    QTest::newRow("placeholder at the very start") << page << "${page.cur}"
                                                   << "2";
    QTest::newRow("repeated") << page << "a${page.cur}b${page.cur}"
                              << "a2b2";
    QTest::newRow("unknown stays") << page << "${page.total}"
                                   << "${page.total}";
    QTest::newRow("value with its own placeholder does not loop")
        << QStringList { "x", "<${x}>" } << "${x}${x}"
        << "<${x}><${x}>";
    QTest::newRow("later variable sees earlier value")
        << QStringList { "a", "${b}", "b", "B" } << "${a}"
        << "B";
}

void TstPrintEngine::substituteVariables()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Engine e;
    // The list holds names and values in turn. The condition i + 1 < size makes a trailing name
    // without a value drop out instead of reading past the end.
    for (int i = 0; i + 1 < variables.size(); i += 2)
        e.manager.setVariable(variables.at(i), variables.at(i + 1));
    // The text is changed in place, so the fetched variable itself is what gets compared.
    e.manager.substituteVariables(text);
    QCOMPARE(text, expected);
}

// Six pages form two numbering groups. The first output has two pages and gives 1/2 and 2/2. The
// second starts anew with three pages, and the single page after it does not reset, so it joins
// that group and brings the count to four. The table runs twice, because a reset on the first
// output has nothing before it to cut off and must change nothing.
void TstPrintEngine::pageNumberGroups_data()
{
    QTest::addColumn<bool>("resetFirst");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    for (bool resetFirst : { false, true }) {
        const char *tag = resetFirst ? "reset on first, " : "";
        const QStringList expected = { "1/2", "2/2", "1/4", "2/4", "3/4", "4/4" };
        for (int i = 0; i < expected.size(); ++i)
            QTest::addRow("%sindex %d", tag, i) << resetFirst << i << expected.at(i);
    }
}

void TstPrintEngine::pageNumberGroups()
{
    QFETCH(bool, resetFirst);
    QFETCH(int, index);
    QFETCH(QString, expected);
    Engine e;
    // One line per page; every page shows its number from the reference page.
    e.manager.createPage(QStringLiteral("ref"))
        ->createText(box(0, 1000, 5000, 1500), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                     QStringLiteral("${page.cur}/${page.count}"), true, true);
    // The area is 600 high and takes one line of 500, so the number of lines in a text is its
    // number of pages.
    e.manager
        .createLayout(QStringLiteral("L"), QStringLiteral("L"), QStringLiteral("ref"),
                      QStringLiteral("E"))
        ->createElement(QStringLiteral("E"), QString(), box(0, 0, 1000, 600));
    output::LayoutOutput *a = e.manager.createOutputLayout(QStringLiteral("L"));
    a->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                         QStringLiteral("a\nb")));
    output::LayoutOutput *b = e.manager.createOutputLayout(QStringLiteral("L"));
    b->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                         QStringLiteral("a\nb\nc")));
    output::PageOutput *c = e.manager.createOutputPage(QStringLiteral("ref"));
    // The flags are set after the items were added but before prepare(). The second output resets
    // in both variants, only the first one varies.
    a->setResetPageNumber(resetFirst);
    b->setResetPageNumber(true);
    QVERIFY(e.manager.prepare());
    // Two pages from "a\nb", three from "a\nb\nc" and one fixed page.
    QCOMPARE(e.manager.pageCount(), 6);
    QCOMPARE(c->pageCount(), 1);
    QVERIFY(e.manager.renderPage(index));
    // The reference page is drawn before the flow text of the page, so its number is the first
    // recorded text.
    QCOMPARE(texts(e.fake().drawn).first(), expected);

    // One past the last page draws nothing and still succeeds.
    e.fake().drawn.clear();
    QVERIFY(e.manager.renderPage(6));
    QVERIFY(e.fake().drawn.isEmpty());
    // With no page to show, the variables fall back to page 1 of 0 rather than keep the numbers of
    // the page rendered before.
    QCOMPARE(e.manager.variable(QStringLiteral("page.cur")), QStringLiteral("1"));
    QCOMPARE(e.manager.variable(QStringLiteral("page.count")), QStringLiteral("0"));
}

// Registering a name twice is not an error. The second call still returns a usable object of its
// own, but a lookup by name goes on giving the first, so content that already refers to the name
// does not change its look. The same rule holds for the elements inside a layout.
void TstPrintEngine::firstNameStaysRegistered()
{
    Engine e;
    helper::Color *first = e.manager.createColor(QStringLiteral("c"), QColor(1, 2, 3));
    helper::Color *second = e.manager.createColor(QStringLiteral("c"), QColor(4, 5, 6));
    QVERIFY(first && second && first != second);
    QCOMPARE(e.manager.color(QStringLiteral("c")), first);
    QCOMPARE(second->color(), QColor(4, 5, 6));

    elements::Layout *layout
        = e.manager.createLayout(QStringLiteral("L"), QString(), QString(), QStringLiteral("E"));
    elements::LayoutElement *e1
        = layout->createElement(QStringLiteral("E"), QString(), box(0, 0, 1, 1));
    elements::LayoutElement *e2
        = layout->createElement(QStringLiteral("E"), QString(), box(0, 0, 2, 2));
    QVERIFY(e2);
    QCOMPARE(layout->element(QStringLiteral("E")), e1);
    // Looking up a name that was never registered gives a null pointer, which callers have to test
    // for.
    QCOMPARE(e.manager.layout(QStringLiteral("nope")), nullptr);
    // Layouts and colours alone make no pages. With no output added, prepare() has nothing to lay
    // out and succeeds.
    QCOMPARE(e.manager.pageCount(), 0);
    QVERIFY(e.manager.prepare());
    // After prepare() the backend knows the registered font by its name.
    QCOMPARE(e.fake().fonts.keys(), QStringList { QStringLiteral("f") });
}

void TstPrintEngine::freeGaps_data()
{
    QTest::addColumn<QList<FlowRange>>("taken"); // ranges of bands at rows 0..10
    QTest::addColumn<int>("top");
    QTest::addColumn<QList<FlowRange>>("expected");
    using L = QList<FlowRange>;
    QTest::newRow("nothing taken") << L {} << 0 << L { { 0, 100 } };
    QTest::newRow("overlapping ranges merge")
        << L { { 10, 30 }, { 25, 50 } } << 0 << L { { 0, 10 }, { 50, 100 } };
    QTest::newRow("touching ranges merge") << L { { 0, 10 }, { 10, 20 } } << 0 << L { { 20, 100 } };
    QTest::newRow("unsorted, right edge")
        << L { { 90, 100 }, { 40, 60 } } << 0 << L { { 0, 40 }, { 60, 90 } };
    QTest::newRow("clipped to the area") << L { { -50, 5 }, { 95, 300 } } << 0 << L { { 5, 95 } };
    // A band of no width takes no space. Treated like any other it would split the line at 30 into
    // two gaps.
    QTest::newRow("zero length range") << L { { 30, 30 } } << 0 << L { { 0, 100 } };
    // The line starts at row 10, exactly where the band ends. Edges that only meet do not overlap,
    // otherwise a line directly below an image would still be squeezed in beside it.
    QTest::newRow("band only touches the line") << L { { 10, 30 } } << 10 << L { { 0, 100 } };
    QTest::newRow("whole width taken") << L { { 0, 100 } } << 5 << L {};
}

void TstPrintEngine::freeGaps()
{
    QFETCH(QList<FlowRange>, taken);
    QFETCH(int, top);
    QFETCH(QList<FlowRange>, expected);
    FlowArea area(box(0, 0, 100, 1000));
    for (const FlowRange &r : taken)
        area.occupy(box(r.first, 0, r.second, 10));
    // The line covers five rows from the given top, so a top of 5 still lies within the bands and
    // a top of 10 lies just below them.
    QCOMPARE(area.freeGaps(top, top + 5), expected);
}

// Follows one area through a series of blocks. place() only works out a rectangle and reports
// whether it fits; the space counts as taken once occupy() is called with it. Steps that leave out
// occupy() therefore do not affect the ones after them.
void TstPrintEngine::placeBlocks()
{
    FlowArea area(box(0, 0, 100, 1000));
    Position r;
    QVERIFY(area.place(POSITION_LEFT, 40, 50, r));
    area.occupy(r);
    // Equal ranges overlap: the same block again goes below the first.
    QVERIFY(area.place(POSITION_LEFT, 40, 50, r));
    QCOMPARE(QVector<int>({ r.left(), r.top(), r.right(), r.bottom() }),
             QVector<int>({ 0, 50, 40, 100 }));
    area.occupy(r);
    // A block beside them fits at the cursor.
    QVERIFY(area.place(POSITION_RIGHT, 50, 20, r));
    QCOMPARE(QVector<int>({ r.left(), r.top(), r.right(), r.bottom() }),
             QVector<int>({ 50, 0, 100, 20 }));
    area.occupy(r);
    // Blocked at the cursor: below the lowest band, never in the hole at 20..100 on the right.
    QVERIFY(area.place(POSITION_CENTER, 30, 10, r));
    QCOMPARE(QVector<int>({ r.left(), r.top(), r.right(), r.bottom() }),
             QVector<int>({ 35, 100, 65, 110 }));
    // Too tall even below everything: false, the moved rectangle is kept.
    QVERIFY(!area.place(POSITION_LEFT, 100, 950, r));
    QCOMPARE(r.top(), 100);
    // Wider than the area: clamped.
    QVERIFY(area.place(POSITION_CENTER, 400, 1, r));
    QCOMPARE(QVector<int>({ r.left(), r.right() }), QVector<int>({ 0, 100 }));
    // Moves the cursor below all bands. From there on the full width is free again.
    area.newSpace();
    QCOMPARE(area.y(), 100);
    QCOMPARE(area.freeGaps(100, 110), QList<FlowRange>({ { 0, 100 } }));
}

// Columns are shrunk only if together they are wider than the table. With 120 % of 100 each width
// becomes its share of the sum, cut to an integer: 50 * 100 / 120 = 41, then 25 and 33. The cut
// leaves the sum at 99, so columns may end just short of the table's edge but do not reach beyond
// it.
void TstPrintEngine::columnWidths_data()
{
    QTest::addColumn<QList<Scale>>("columns");
    QTest::addColumn<int>("tableWidth");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("120 % shrinks in proportion")
        << QList<Scale> { Scale(UNIT_PERCENT, 50), Scale(UNIT_PERCENT, 30),
                          Scale(UNIT_PERCENT, 40) }
        << 100 << QVector<int> { 41, 25, 33 };
    QTest::newRow("narrower columns keep their widths")
        << QList<Scale> { him(20), Scale(UNIT_PERCENT, 30) } << 100 << QVector<int> { 20, 30 };
    QTest::newRow("absolute too wide")
        << QList<Scale> { him(150), him(50) } << 100 << QVector<int> { 75, 25 };
    // A sum of 0 is still more than a width of -100. Shrinking in proportion divides by that sum,
    // so this row covers the case where the divisor would be zero.
    QTest::newRow("negative width, columns adding up to nothing")
        << QList<Scale> { Scale(UNIT_PERCENT, 0), Scale(UNIT_PERCENT, 0) } << -100
        << QVector<int> { 0, 0 };
    // A table width below zero is handled like zero, so no column gets a negative width, not even
    // the one with the absolute width of 30.
    QTest::newRow("negative width counts as none")
        << QList<Scale> { him(30), Scale(UNIT_PERCENT, 50) } << -100 << QVector<int> { 0, 0 };
    QTest::newRow("no width, columns of nothing")
        << QList<Scale> { Scale(UNIT_PERCENT, 0) } << 0 << QVector<int> { 0 };
}

void TstPrintEngine::columnWidths()
{
    QFETCH(QList<Scale>, columns);
    QFETCH(int, tableWidth);
    QFETCH(QVector<int>, expected);
    Engine e;
    // The table's own width of 100 plays no part here, because columnWidths() is handed the width
    // to divide up.
    output::flow::FlowTableItem table(POSITION_LEFT, him(100));
    for (const Scale &c : columns)
        QVERIFY(table.addColumn(c));
    QCOMPARE(table.columnWidths(e.manager, tableWidth), expected);
}

void TstPrintEngine::zeroColumnTableInSwappedArea()
{
    // An area given right to left, and a table in it whose only column is
    // 0 % wide: nothing of the table can be shown, the text after it can.
    Engine e;
    elements::Layout *l = e.manager.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                                 QString(), QStringLiteral("A"));
    // Left 10000 and right 0 make this area -10000 wide, and the table's 100 % is taken from that.
    // Neither the table nor the text can be placed here, so the text has to move on to the second
    // area of the same page.
    l->createElement(QStringLiteral("A"), QStringLiteral("B"), box(10000, 0, 0, 5000));
    l->createElement(QStringLiteral("B"), QString(), box(0, 5000, 10000, 20000));
    output::LayoutOutput *out = e.manager.createOutputLayout(QStringLiteral("L"));
    auto *table = output::flow::newFlowTable(POSITION_LEFT, Scale(UNIT_PERCENT, 100));
    table->addColumn(Scale(UNIT_PERCENT, 0));
    table->addRow();
    table->addItem(0,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("cell")));
    out->addItem(table);
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("after")));
    // The result is false because the table's content was lost. It does not mean that there are no
    // pages: what could be laid out is kept and can be rendered, and several tests here rely on
    // that.
    QVERIFY(!e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages.first()), QStringList { QStringLiteral("after") });
}

// The column edges follow from the widths: 1000 + 4166 = 5166, + 2500 = 7666, + 3333 = 10999. The
// shrunk columns add up to 9999, so the right border stands at 10999 while the horizontal rule
// runs over the full table width to 11000.
void TstPrintEngine::tableRules_data()
{
    QTest::addColumn<bool>("border");
    QTest::addColumn<bool>("cellBorder");
    QTest::addColumn<QString>("expected"); // drawn lines as "x1,y1-x2,y2" per row
    // Two rows of one line (500 high) in a table 10000 wide at x 1000: columns
    // of 50/30/40 % shrink to 4166, 2500 and 3333. The rules of every row reach
    // from the table's top down to that row's bottom; none along the top or
    // below the last row.
    QTest::newRow("border")
        << true << false
        << "1000,0-1000,500 5166,0-5166,500 7666,0-7666,500 10999,0-10999,500 1000,500-11000,500 "
           "1000,0-1000,1000 5166,0-5166,1000 7666,0-7666,1000 10999,0-10999,1000";
    // With cell borders alone the two outer verticals at 1000 and 10999 are missing, and only the
    // rules between cells remain.
    QTest::newRow("cell border")
        << false << true
        << "5166,0-5166,500 7666,0-7666,500 1000,500-11000,500 5166,0-5166,1000 7666,0-7666,1000";
    QTest::newRow("none") << false << false << "";
}

void TstPrintEngine::tableRules()
{
    QFETCH(bool, border);
    QFETCH(bool, cellBorder);
    QFETCH(QString, expected);
    Engine e;
    output::LayoutOutput *out = e.singleAreaFlow(box(1000, 0, 11000, 20000));
    auto *table = output::flow::newFlowTable(POSITION_LEFT, Scale(UNIT_PERCENT, 100));
    for (int w : { 50, 30, 40 })
        table->addColumn(Scale(UNIT_PERCENT, w));
    table->setBorder(QStringLiteral("black"), Scale(UNIT_MILLIMETRE, 1));
    table->setDrawBorder(border);
    table->setDrawCellBorder(cellBorder);
    // Refused before the first row; the caller still owns the item.
    auto *early = output::flow::newFlowNewSpace();
    QVERIFY(!table->addItem(0, early));
    early->release();
    for (int row = 0; row < 2; ++row) {
        QVERIFY(table->addRow());
        for (int c = 0; c < 3; ++c)
            QVERIFY(table->addItem(c,
                                   output::flow::newFlowText(QStringLiteral("f"),
                                                             QStringLiteral("black"),
                                                             QStringLiteral("x"))));
    }
    auto *extra
        = output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"), QString());
    // The table has three columns with the indices 0 to 2, so 3 is the first one refused.
    QVERIFY(!table->addItem(3, extra));
    extra->release();
    // Columns are fixed once a row exists, so the whole set has to be added before the first
    // addRow().
    QVERIFY(!table->addColumn(him(5)));
    out->addItem(table);
    QVERIFY(e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 1);
    QStringList lines;
    // Lines are compared in drawing order, so the expected strings also fix the sequence: the
    // verticals of a row from left to right, then the horizontal rule under it.
    for (const DrawnItem &d : pages.first()) {
        if (d.kind == QLatin1String("line"))
            lines
                << QStringLiteral("%1,%2-%3,%4").arg(d.left).arg(d.top).arg(d.right).arg(d.bottom);
    }
    QCOMPARE(lines.join(QLatin1Char(' ')), expected);
    // The switches for the rules must not affect the content: two rows of three cells give six
    // texts in each variant.
    QCOMPARE(texts(pages.first()).size(), 6);
}

// A row that does not fit is split between lines, not moved to the next page as a whole. Cells are
// continued one by one: the first cell is finished on page one and leaves nothing for page two,
// the second carries over its third line.
void TstPrintEngine::tableRowContinuesOnNextPage()
{
    Engine e;
    // Area for two lines; the second cell needs three.
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 4000, 1100));
    auto *table = output::flow::newFlowTable(POSITION_LEFT, him(4000));
    table->addColumn(him(2000));
    table->addColumn(him(2000));
    table->setBorder(QStringLiteral("black"), him(10));
    table->setDrawCellBorder(true);
    table->addRow();
    table->addItem(0,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("a1")));
    table->addItem(1,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("b1\nb2\nb3")));
    out->addItem(table);
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("after")));
    QVERIFY(e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 2);
    // A recorded line keeps the line feed that ended it, while the last line of a text has none.
    QCOMPARE(texts(pages.at(0)), QStringList({ "a1", "b1\n", "b2\n" }));
    // The remaining line takes 0 to 500 of the new page, which leaves room for the text after the
    // table in the same area of 1100.
    QCOMPARE(texts(pages.at(1)), QStringList({ "b3", "after" }));
    // The partial row is closed by a rule at its bottom on the first page.
    bool ruleAtBreak = false;
    for (const DrawnItem &d : pages.at(0))
        ruleAtBreak |= d.kind == QLatin1String("line") && d.top == 1000 && d.bottom == 1000
            && d.right == 4000;
    QVERIFY(ruleAtBreak);
    // On the next page the rest starts at the area's top, in its column.
    QCOMPARE(pages.at(1).first().left, 2000);
    QCOMPARE(pages.at(1).first().top, 0);
}

// Row height is top spacing plus content plus bottom spacing. With 50 above and 70 below a line of
// 500 a row is 620 high, so the rule lies at 620 and the text of the next row at 670. In
// millimetres, 1 above and 2 below give 100 + 500 + 200 = 800, and the next text stands at 900.
// The left spacing moves the text within its column, as in 2000 + 100.
void TstPrintEngine::tableCellSpacing_data()
{
    QTest::addColumn<Position>("spacing"); // unit, left, bottom, right, top
    QTest::addColumn<QString>("expected"); // texts as "text@left,top", rules as "rule@y"
    // Two rows of two 2000 wide columns, one line (500) per cell.
    QTest::newRow("unreadable spacing means none") << Position(UNIT_UNDEFINED, 100, 70, 100, 50)
                                                   << "a@0,0 b@2000,0 rule@500 c@0,500 d@2000,500";
    QTest::newRow("every side its own") << Position(UNIT_HIMETRIC, 100, 70, 100, 50)
                                        << "a@100,50 b@2100,50 rule@620 c@100,670 d@2100,670";
    QTest::newRow("converted") << Position(UNIT_MILLIMETRE, 1, 2, 1, 1)
                               << "a@100,100 b@2100,100 rule@800 c@100,900 d@2100,900";
    QTest::newRow("none given") << Position() << "a@0,0 b@2000,0 rule@500 c@0,500 d@2000,500";
}

void TstPrintEngine::tableCellSpacing()
{
    QFETCH(Position, spacing);
    QFETCH(QString, expected);
    Engine e;
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 4000, 20000));
    // A table without rows finishes at once and takes no height.
    auto *empty = output::flow::newFlowTable(POSITION_LEFT, him(4000));
    QVERIFY(empty->addColumn(him(4000)));
    out->addItem(empty);
    auto *table = output::flow::newFlowTable(POSITION_LEFT, him(4000));
    table->addColumn(him(2000));
    table->addColumn(him(2000));
    table->setBorder(QStringLiteral("black"), him(10));
    table->setDrawCellBorder(true);
    table->setCellSpacing(spacing);
    // Each string is one row, and its two characters are the contents of the two cells.
    for (const QString &pair : { QStringLiteral("ab"), QStringLiteral("cd") }) {
        table->addRow();
        for (int c = 0; c < 2; ++c)
            table->addItem(c,
                           output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                                     pair.mid(c, 1)));
    }
    out->addItem(table);
    QVERIFY(e.manager.prepare());
    QStringList got;
    const auto pages = e.renderAll();
    // Texts and horizontal rules are written into one list in drawing order. The vertical rules
    // between the cells have different top and bottom values and are left out.
    for (const DrawnItem &d : pages.first()) {
        if (d.kind == QLatin1String("text"))
            got << QStringLiteral("%1@%2,%3").arg(d.text).arg(d.left).arg(d.top);
        else if (d.top == d.bottom)
            got << QStringLiteral("rule@%1").arg(d.top);
    }
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
}

// Covers both chains at once: areas follow each other within a page by their next element, and
// layouts follow each other from page to page by their next layout. Layout A is used once and
// hands over to B, which names itself and so repeats until the text is used up.
void TstPrintEngine::layoutChain()
{
    Engine e;
    elements::Page *ra = e.manager.createPage(QStringLiteral("RA"));
    ra->createText(box(0, 28000, 1000, 28500), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                   QStringLiteral("${page.cur}/${page.count}"), true, true);
    // This text is created with the substitution flag off, so its placeholder has to appear on the
    // page literally, while the one on RA is filled in.
    elements::Page *rb = e.manager.createPage(QStringLiteral("RB"));
    rb->createText(box(0, 28000, 1000, 28500), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                   QStringLiteral("B ${page.cur}"), false, true);
    elements::Layout *a = e.manager.createLayout(QStringLiteral("A"), QStringLiteral("B"),
                                                 QStringLiteral("RA"), QStringLiteral("E1"));
    a->createElement(QStringLiteral("E1"), QStringLiteral("E2"), box(0, 0, 1000, 1100));
    a->createElement(QStringLiteral("E2"), QString(), box(2000, 0, 3000, 1100));
    elements::Layout *b = e.manager.createLayout(QStringLiteral("B"), QStringLiteral("B"),
                                                 QStringLiteral("RB"), QStringLiteral("F"));
    b->createElement(QStringLiteral("F"), QString(), box(0, 5000, 1000, 6100));
    output::LayoutOutput *out = e.manager.createOutputLayout(QStringLiteral("A"));
    QString content;
    // Each word is nine characters with its space, 900 wide. An area 1000 wide holds one of them
    // per line, so twelve words give twelve lines, two for each area of 1100.
    for (int i = 0; i < 12; ++i)
        content += QStringLiteral("word%1 ").arg(i, 4, 10, QLatin1Char('0'));
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"), content));
    QVERIFY(e.manager.prepare());
    // Items leave the output as they are laid out. After a complete run none is left over.
    QCOMPARE(out->itemCount(), 0);
    const auto pages = e.renderAll();
    // 4 lines on the first page (E1, E2), then 2 per page: no empty page at the end.
    QCOMPARE(pages.size(), 5);
    QCOMPARE(texts(pages.at(0)),
             QStringList({ "1/5", "word0000 ", "word0001 ", "word0002 ", "word0003 " }));
    // Item 0 is the page number and items 1 and 2 fill the first area, so item 3 is the first line
    // of the second area, at its left edge and again at its top.
    QCOMPARE(pages.at(0).at(3).left, 2000);
    QCOMPARE(pages.at(0).at(4).top, 500);
    for (int p = 1; p < 5; ++p) {
        QCOMPARE(texts(pages.at(p)).first(), QStringLiteral("B ${page.cur}"));
        QCOMPARE(pages.at(p).at(1).top, 5000);
        QCOMPARE(pages.at(p).at(2).top, 5500);
    }
    QCOMPARE(texts(pages.at(4)).last(), QStringLiteral("word0011 "));
    // A layout output reports false for an index beyond its pages. The manager, asked for a page
    // past the end, and a fixed page output both report success instead.
    QVERIFY(!e.manager.outputs().first()->renderPage(5));
}

void TstPrintEngine::textFlow()
{
    Engine e;
    // An area exactly one line high takes nothing; the next, two lines, takes the text.
    elements::Layout *l = e.manager.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                                 QString(), QStringLiteral("thin"));
    // The area is 500 high and so is the line. A line is accepted only if some height remains
    // beyond it, and for the same reason the next area is 1001 high for its two lines, not 1000.
    l->createElement(QStringLiteral("thin"), QStringLiteral("wide"), box(0, 0, 5000, 500));
    l->createElement(QStringLiteral("wide"), QString(), box(0, 1000, 5000, 2001));
    output::LayoutOutput *out = e.manager.createOutputLayout(QStringLiteral("L"));
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("ab\ncd ef")));
    out->addItem(output::flow::newFlowTextRightAligned(QStringLiteral("f"), QStringLiteral("black"),
                                                       QStringLiteral("r")));
    QVERIFY(e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 2);
    // The line feed ends the first line although more would fit.
    QCOMPARE(texts(pages.at(0)), QStringList({ "ab\n", "cd ef" }));
    QCOMPARE(pages.at(0).at(0).top, 1000);
    QCOMPARE(pages.at(0).at(1).top, 1500);
    // The second item is not lost for lack of room: one unit is left on the first page, so the
    // item goes through the thin area again and lands in the wide one on page two.
    QCOMPARE(texts(pages.at(1)), QStringList({ "r" }));
}

// An image takes its space without moving the cursor down, so the text after it starts at the same
// height and uses the gap beside it. That gap is 1500 - 1000 = 500 wide, enough for "aaaa " with
// its space. After two such lines the image ends at 1000, and the rest fits into one line of the
// full width.
void TstPrintEngine::textAroundImage()
{
    Engine e;
    e.fake().images.insert(QStringLiteral("pic"), QSize(1000, 1000));
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 1500, 20000));
    // Without a width or height the image takes its pixel size as 0.01 mm, here 1000 by 1000.
    out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                            QStringLiteral("pic")));
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("aaaa bbbb cccc dddd")));
    out->addItem(output::flow::newFlowNewSpace());
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("z")));
    QVERIFY(e.manager.prepare());
    const auto page = e.renderAll().first();
    QCOMPARE(page.at(0).kind, QStringLiteral("image"));
    QCOMPARE(QVector<int>({ page.at(0).left, page.at(0).top, page.at(0).right, page.at(0).bottom }),
             QVector<int>({ 0, 0, 1000, 1000 }));
    QStringList placed;
    for (const DrawnItem &d : page) {
        if (d.kind == QLatin1String("text"))
            placed << QStringLiteral("%1@%2,%3").arg(d.text.trimmed()).arg(d.left).arg(d.top);
    }
    // Beside the image in the gap right of it, below it at the left edge; after
    // the new space below everything at full width.
    QCOMPARE(placed,
             QStringList({ "aaaa@1000,0", "bbbb@1000,500", "cccc dddd@0,1000", "z@0,1500" }));
}

// Ranges are given as first and last index, both inclusive. In "xaaax" the needle "aa" matches at
// 1-2 and at 2-3, and the two are merged into 1-3 so that no character is drawn twice. Whole-word
// search compares case even when matchCase is false. Letters beyond ASCII are neither folded nor
// counted as part of a word, whereas a digit is counted.
void TstPrintEngine::highlightRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("expected");
    QTest::newRow("overlapping matches merge") << "xaaax"
                                               << "aa" << false << false << "1-3";
    QTest::newRow("case folded both ways") << "Beton beton BETON"
                                           << "BeToN" << false << false << "0-4 6-10 12-16";
    QTest::newRow("match case") << "Beton beton"
                                << "beton" << true << false << "6-10";
    QTest::newRow("whole word is case-sensitive") << "BETON beton betonmischer"
                                                  << "beton" << false << true << "6-10";
    // The escape takes exactly four hex digits, so the b after it is a letter of its own. The
    // umlaut is index 0 and the match starts at 1.
    QTest::newRow("umlaut is a word boundary") << "\u00e4beton"
                                               << "beton" << false << true << "1-5";
    QTest::newRow("digit is not a boundary") << "beton2"
                                             << "beton" << false << true << "";
    QTest::newRow("only ASCII letters fold") << "\u00c4"
                                             << "\u00e4" << false << false << "";
}

void TstPrintEngine::highlightRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QString, expected);
    QStringList got;
    for (const auto &r :
         output::flow::FlowTextItem::findMatches(text, needle, matchCase, wholeWord))
        got << QStringLiteral("%1-%2").arg(r.first).arg(r.second);
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
}

// Matches are searched in the whole paragraph, not line by line, otherwise a word split by a line
// break would not be found. The match covers the characters 2 to 5. The first line holds 0 to 3
// and shows 2 and 3 in the highlight colour, the second shows 4 and 5. Each change of colour
// starts a new text item, placed directly after the one before it.
void TstPrintEngine::highlightAcrossLineBreak()
{
    Engine e;
    e.manager.setHighlightText(QStringLiteral("cdef"));
    e.manager.setFlowHighlightColor(QStringLiteral("mark"));
    // Lines of four characters: "abcd" / "efgh": the match is split by the break.
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 400, 20000));
    out->addItem(output::flow::newFlowTextRightAligned(QStringLiteral("f"), QStringLiteral("black"),
                                                       QStringLiteral("abcdefgh")));
    QVERIFY(e.manager.prepare());
    const auto page = e.renderAll().first();
    QStringList pieces;
    for (const DrawnItem &d : page)
        pieces << QStringLiteral("%1:%2@%3,%4-%5")
                      .arg(d.text, d.color)
                      .arg(d.left)
                      .arg(d.top)
                      .arg(d.right);
    QCOMPARE(pieces,
             QStringList({ "ab:black@0,0-200", "cd:mark@200,0-400", "ef:mark@0,500-200",
                           "gh:black@200,500-400" }));
}

void TstPrintEngine::unregisteredHighlightColourKeepsText()
{
    // Without a usable highlight colour the matches keep the text's colour
    // rather than vanish from the page.
    Engine e;
    e.manager.setHighlightText(QStringLiteral("cd"));
    e.manager.setFlowHighlightColor(QStringLiteral("nocolour"));
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 2000, 20000));
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("abcdef")));
    // The missing colour does not count as a failure of the layout, so prepare() still succeeds.
    QVERIFY(e.manager.prepare());
    QStringList pieces;
    const auto pages = e.renderAll();
    for (const DrawnItem &d : pages.first())
        pieces << d.text + QLatin1Char(':') + d.color;
    // The text is still divided at the edges of the match, although the three pieces have the same
    // colour.
    QCOMPARE(pieces, QStringList({ "ab:black", "cd:black", "ef:black" }));
}

// Puts blocks of different kinds into one area, so each expected position depends on the blocks
// before it. The first image gets 50 % of 10000 = 5000 as its width and 5000 * 600 / 800 = 3750 as
// its height. The second is 800 wide at the right edge, starts at 9200 and so fits beside the
// first, which ends at 7500.
void TstPrintEngine::blockSizes()
{
    Engine e;
    e.fake().images.insert(QStringLiteral("pic"), QSize(800, 600));
    // Area 100 mm wide.
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 10000, 29000));
    out->addItem(output::flow::newFlowImage(POSITION_CENTER, FITTING_AUTO, Scale(UNIT_PERCENT, 50),
                                            Scale(), QStringLiteral("pic")));
    out->addItem(output::flow::newFlowImage(POSITION_RIGHT, FITTING_AUTO, Scale(), Scale(),
                                            QStringLiteral("pic")));
    out->addItem(output::flow::newFlowNewSpace());
    // The first two spaces lie side by side at 3750 to 3850. The third meets the left one and goes
    // to 3850 to 3950. Spaces draw nothing, so they show only in where the line and the last image
    // end up.
    out->addItem(output::flow::newFlowSpace(POSITION_LEFT, Scale(UNIT_PERCENT, 50), him(100)));
    out->addItem(output::flow::newFlowSpace(POSITION_RIGHT, Scale(UNIT_PERCENT, 50), him(100)));
    out->addItem(output::flow::newFlowSpace(POSITION_LEFT, Scale(UNIT_PERCENT, 50), him(100)));
    // The line's thickness of 2 mm is also the height it takes: a band from 3950 to 4150, drawn as
    // one line at its middle, 4050.
    out->addItem(output::flow::newFlowLine(POSITION_LEFT, Scale(UNIT_PERCENT, 100),
                                           QStringLiteral("black"), Scale(UNIT_MILLIMETRE, 2)));
    // Manual fitting takes width and height as given and ignores the proportions of the picture:
    // 10 % of 10000 is 1000 wide, and the height is 300.
    out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_MANUAL, Scale(UNIT_PERCENT, 10),
                                            him(300), QStringLiteral("pic")));
    QVERIFY(e.manager.prepare());
    const auto page = e.renderAll().first();
    QStringList got;
    for (const DrawnItem &d : page)
        got << QStringLiteral("%1 %2,%3-%4,%5")
                   .arg(d.kind)
                   .arg(d.left)
                   .arg(d.top)
                   .arg(d.right)
                   .arg(d.bottom);
    QCOMPARE(got,
             QStringList({
                 "image 2500,0-7500,3750", // 50 % of 100 mm, centred
                 "image 9200,0-10000,600", // pixels as 0.01 mm, at the right
                 // Spaces from 3750: two half-width ones side by side, the
                 // third below them; then a 2 mm band under everything with
                 // the line through its middle.
                 "line 0,4050-10000,4050",
                 "image 0,4150-1000,4450", // manual: 10 % of the width, 300 high
             }));
}

// An item too tall for an area is passed on once and then forced into the following area, cut off
// at its bottom. Without the forced placement an item taller than every area would be passed on
// without end. It is cut and not scaled, so the width stays at 100.
void TstPrintEngine::oversizedImageForcedIntoNextArea()
{
    Engine e;
    e.fake().images.insert(QStringLiteral("tall"), QSize(100, 5000));
    elements::Layout *l = e.manager.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                                 QString(), QStringLiteral("A"));
    l->createElement(QStringLiteral("A"), QStringLiteral("B"), box(0, 0, 1000, 1000));
    l->createElement(QStringLiteral("B"), QString(), box(0, 2000, 1000, 4000));
    output::LayoutOutput *out = e.manager.createOutputLayout(QStringLiteral("L"));
    out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                            QStringLiteral("tall")));
    QVERIFY(e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 1);
    const DrawnItem &d = pages.first().first();
    // Not in the first area; in the second at its top, cut at its bottom.
    QCOMPARE(QVector<int>({ d.left, d.top, d.right, d.bottom }),
             QVector<int>({ 0, 2000, 100, 4000 }));

    // A single area per page: the first page stays empty, the second takes the
    // forced image, and the layout succeeds.
    Engine single;
    single.fake().images.insert(QStringLiteral("tall"), QSize(100, 5000));
    output::LayoutOutput *o = single.singleAreaFlow(box(0, 0, 1000, 1000));
    o->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                          QStringLiteral("tall")));
    QVERIFY(single.manager.prepare());
    const auto twoPages = single.renderAll();
    QCOMPARE(twoPages.size(), 2);
    QVERIFY(twoPages.at(0).isEmpty());
    QCOMPARE(twoPages.at(1).size(), 1);
}

// Fixed pages draw their reference page first and their own items after it. A page registered with
// createPage() serves as a template only and adds nothing to the page count. Substitution is
// chosen for each text: the first page shows its placeholder literally, the second shows its
// number.
void TstPrintEngine::fixedItemsAndReferencePages()
{
    Engine e;
    elements::Page *frame = e.manager.createPage(QStringLiteral("frame"));
    frame->createLine(box(0, 100, 21000, 100), QStringLiteral("black"), him(10));
    output::PageOutput *p1 = e.manager.createOutputPage(QStringLiteral("frame"));
    p1->createText(box(0, 0, 5000, 500), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                   QStringLiteral("${page.cur}"), false, true);
    p1->createText(box(0, 0, 5000, 500), QStringLiteral("f"), QStringLiteral("nocolour"), 0, 0,
                   QStringLiteral("dropped"), false, true);
    p1->createLine(box(0, 0, 5000, 500), QStringLiteral("black"), him(10));
    output::PageOutput *p2 = e.manager.createOutputPage(QString());
    p2->createText(box(0, 0, 5000, 500), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                   QStringLiteral("${page.cur}"), true, true);
    // An unknown colour on a fixed item is skipped while drawing and does not make prepare() fail.
    QVERIFY(e.manager.prepare());
    QCOMPARE(e.manager.pageCount(), 2); // the frame is no page of its own
    const auto pages = e.renderAll();
    QStringList first;
    for (const DrawnItem &d : pages.at(0))
        first << d.kind + QLatin1Char(':') + d.text;
    // Reference first, own items in creation order; the unknown colour is skipped.
    QCOMPARE(first, QStringList({ "line:", "text:${page.cur}", "line:" }));
    QCOMPARE(texts(pages.at(1)), QStringList({ "2" }));
    // A fixed page output accepts an index beyond its single page and reports success.
    QVERIFY(p1->renderPage(7));
}

// Each row is a situation in which an item makes no progress or a layout offers no area. In all of
// them prepare() has to come to an end, report false and keep what could be placed.
void TstPrintEngine::noEndlessLayout_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("image that does not load") << "image";
    QTest::newRow("text line taller than every area") << "tall text";
    QTest::newRow("font not registered") << "unknown font";
    QTest::newRow("empty start element") << "no start";
    QTest::newRow("unknown start element") << "unknown start";
    QTest::newRow("table whose cell never loads, with rules") << "table";
    QTest::newRow("table of no width") << "narrow table";
    QTest::newRow("page cap") << "cap";
}

void TstPrintEngine::noEndlessLayout()
{
    QFETCH(QString, kind);
    Engine e;
    // At 400 mm, or 40000 units, a line of this font is higher than the area of 28000, so no
    // further page would ever have room for it.
    e.manager.createFont(QStringLiteral("huge"), QStringLiteral("Arial"),
                         Scale(UNIT_MILLIMETRE, 400), false, false);
    QString start = QStringLiteral("E");
    if (kind == QLatin1String("no start"))
        start.clear();
    else if (kind == QLatin1String("unknown start"))
        start = QStringLiteral("missing");
    elements::Layout *l
        = e.manager.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), start);
    // The area of 100 by 600 has room for a single character on a single line. The text "before"
    // alone already takes six pages.
    if (kind == QLatin1String("cap"))
        l->createElement(QStringLiteral("E"), QString(), box(0, 0, 100, 600));
    else
        l->createElement(QStringLiteral("E"), QString(), box(0, 0, 10000, 28000));
    output::LayoutOutput *out = e.manager.createOutputLayout(QStringLiteral("L"));
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("before")));
    if (kind == QLatin1String("image")) {
        out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                                QStringLiteral("/nonexistent.png")));
    } else if (kind == QLatin1String("tall text")) {
        out->addItem(output::flow::newFlowText(QStringLiteral("huge"), QStringLiteral("black"),
                                               QStringLiteral("x")));
    } else if (kind == QLatin1String("unknown font")) {
        out->addItem(output::flow::newFlowText(QStringLiteral("nofont"), QStringLiteral("black"),
                                               QStringLiteral("x")));
    } else if (kind == QLatin1String("table")) {
        auto *table = output::flow::newFlowTable(POSITION_LEFT, Scale(UNIT_PERCENT, 100));
        table->addColumn(Scale(UNIT_PERCENT, 100));
        table->setDrawBorder(true);
        table->setBorder(QStringLiteral("black"), him(10));
        table->addRow();
        table->addItem(0,
                       output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                                  QStringLiteral("/nonexistent.png")));
        out->addItem(table);
    } else if (kind == QLatin1String("narrow table")) {
        auto *table = output::flow::newFlowTable(POSITION_LEFT, him(0));
        table->addColumn(Scale(UNIT_PERCENT, 100));
        table->addRow();
        table->addItem(0,
                       output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                                 QStringLiteral("x")));
        out->addItem(table);
    } else if (kind == QLatin1String("cap")) {
        // One character per page: more pages than the cap allows.
        out->addItem(output::flow::newFlowText(
            QStringLiteral("f"), QStringLiteral("black"),
            QString(PrintManager::maxPagesPerOutput + 10, QLatin1Char('x'))));
    }
    out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                           QStringLiteral("after")));

    // Measures processor time, so a busy machine does not make the test fail. The limit only has
    // to tell a run that ends from one that goes on creating pages.
    const KvxTest::CpuTimer timer;
    QVERIFY(!e.manager.prepare());
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    const auto pages = e.renderAll();
    if (kind == QLatin1String("cap")) {
        // The pages up to the cap are kept. Reaching it ends the output but does not discard what
        // was laid out until then.
        QCOMPARE(pages.size(), int(PrintManager::maxPagesPerOutput));
    } else if (kind.contains(QLatin1String("start"))) {
        // Without a valid start element there is no area at all, so not even the first text gets a
        // page.
        QCOMPARE(pages.size(), 0);
    } else {
        // Only the stuck item is lost: the text after it follows, on the same
        // page where the item is known to fail at once, else on the next one.
        // No empty pages lie between.
        QStringList all;
        for (const auto &page : pages)
            all << texts(page);
        QCOMPARE(all, QStringList({ "before", "after" }));
        // The tall line is recognised as hopeless only after a further area was tried, so the text
        // after it lands on page two. In the other cases the item is given up at once and
        // everything stays on one page.
        QCOMPARE(pages.size(), kind == QLatin1String("tall text") ? 2 : 1);
    }
}

// A next layout that is empty or not registered is reported by a false result, but the text is not
// cut off: the current layout is used again for the following pages. With one line per page the
// three lines give three pages, and the last one shows "c".
void TstPrintEngine::missingNextLayoutRepeatsLayout_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown") << "missing";
}

void TstPrintEngine::missingNextLayoutRepeatsLayout()
{
    QFETCH(QString, next);
    Engine e;
    e.manager.createLayout(QStringLiteral("L"), next, QString(), QStringLiteral("E"))
        ->createElement(QStringLiteral("E"), QString(), box(0, 0, 1000, 600));
    e.manager.createOutputLayout(QStringLiteral("L"))
        ->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                            QStringLiteral("a\nb\nc")));
    QVERIFY(!e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 3);
    QCOMPARE(texts(pages.at(2)), QStringList { QStringLiteral("c") });
}

// The two items that fail stand between two that work, in the first cell of the first row. The
// expected list shows that the rest of the cell, the neighbouring cell and the next row are all
// still laid out, while prepare() reports the loss with false.
void TstPrintEngine::failingItemInCellLosesOnlyItself()
{
    Engine e;
    output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 4000, 20000));
    auto *table = output::flow::newFlowTable(POSITION_LEFT, him(4000));
    table->addColumn(him(2000));
    table->addColumn(him(2000));
    table->addRow();
    table->addItem(0,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("a")));
    table->addItem(0,
                   output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                              QStringLiteral("/nonexistent.png")));
    table->addItem(0,
                   output::flow::newFlowText(QStringLiteral("nofont"), QStringLiteral("black"),
                                             QStringLiteral("lost")));
    table->addItem(0,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("b")));
    table->addItem(1,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("c")));
    table->addRow();
    table->addItem(0,
                   output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                             QStringLiteral("d")));
    out->addItem(table);
    QVERIFY(!e.manager.prepare());
    const auto pages = e.renderAll();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(texts(pages.first()), QStringList({ "a", "b", "c", "d" }));
}

// Compares two runs of the same code rather than a time with a fixed limit, so the speed of the
// machine largely cancels out. The engine and the text are built before the timer starts, which
// leaves prepare() as the only thing measured.
void TstPrintEngine::longParagraphInLinearTime()
{
    // Every line used to remove its characters from the front of the rest
    // of the paragraph, so the time grew with the square of its length.
    const auto layout = [](int words) {
        Engine e;
        output::LayoutOutput *out = e.singleAreaFlow(box(0, 0, 10000, 28000));
        QString text;
        // "wort" with one digit and a space is six characters, so the string is allocated once and
        // does not grow while it is being filled.
        text.reserve(words * 6);
        for (int i = 0; i < words; ++i)
            text += QStringLiteral("wort%1 ").arg(i % 10);
        out->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"), text));
        const KvxTest::CpuTimer timer;
        const bool ok = e.manager.prepare();
        const qint64 ms = timer.elapsed();
        return ok ? ms : -1;
    };
    // The faster of two runs each, so that a stray pause counts for neither.
    const qint64 small = std::min(layout(40000), layout(40000));
    const qint64 large = std::min(layout(320000), layout(320000));
    QVERIFY(small >= 0 && large >= 0);
    // Eight times the text: linear is about 8 times the time (up to 25 under
    // the sanitizers' allocator), quadratic 64.
    QVERIFY2(large < 40 * std::max<qint64>(small, 10),
             qPrintable(QStringLiteral("%1 ms, %2 ms").arg(small).arg(large)));
}

// Sets apart the names that make prepare() fail from those that only cost a single item. Each
// block has its own engine, so a failure in one does not affect the next.
void TstPrintEngine::unregisteredNamesAreSkipped()
{
    {
        // An output with an unknown layout fails; the outputs after it are
        // still laid out.
        Engine e;
        e.manager.createOutputLayout(QStringLiteral("missing"))
            ->addItem(output::flow::newFlowNewSpace());
        e.singleAreaFlow(box(0, 0, 1000, 1000))
            ->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                                QStringLiteral("later")));
        QVERIFY(!e.manager.prepare());
        QCOMPARE(e.manager.pageCount(), 1);
        // value(0) gives an empty page if there is none, so a missing page shows up as a failed
        // comparison and not as an access beyond the end.
        QCOMPARE(texts(e.renderAll().value(0)), QStringList { QStringLiteral("later") });
    }
    {
        Engine e;
        output::PageOutput *p = e.manager.createOutputPage(QStringLiteral("missing"));
        p->createText(box(0, 0, 100, 100), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                      QStringLiteral("x"), false, true);
        // A fixed page with an unknown reference page fails as a whole: it draws none of its own
        // items either, and rendering it reports false as well.
        QVERIFY(!e.manager.prepare());
        QVERIFY(!e.manager.renderPage(0));
        QVERIFY(e.fake().drawn.isEmpty());
    }
    {
        // A layout whose reference page or next element is unknown.
        Engine e;
        elements::Layout *l
            = e.manager.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                     QStringLiteral("missing"), QStringLiteral("E"));
        l->createElement(QStringLiteral("E"), QStringLiteral("E"), box(0, 0, 1000, 1000));
        e.manager.createOutputLayout(QStringLiteral("L"))
            ->addItem(output::flow::newFlowText(QStringLiteral("f"), QStringLiteral("black"),
                                                QStringLiteral("x")));
        QVERIFY(!e.manager.prepare());
    }
    {
        // An unknown font draws nothing; the page's other items still appear.
        Engine e;
        output::PageOutput *p = e.manager.createOutputPage(QString());
        p->createText(box(0, 0, 100, 100), QStringLiteral("nofont"), QStringLiteral("black"), 0, 0,
                      QStringLiteral("x"), false, true);
        p->createText(box(0, 0, 100, 100), QStringLiteral("f"), QStringLiteral("black"), 0, 0,
                      QStringLiteral("y"), false, true);
        // On a fixed page the font is missed only while drawing, and both prepare() and
        // renderPage() succeed. In a layout the same mistake makes prepare() return false, because
        // there the text has to be measured to be placed.
        QVERIFY(e.manager.prepare());
        QVERIFY(e.manager.renderPage(0));
        QCOMPARE(texts(e.fake().drawn), QStringList { QStringLiteral("y") });
    }
}

// Creates an application object without a GUI, which is enough because drawing goes to the
// recording backend. The generated moc code is included below it because the class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstPrintEngine)
#include "tst_printengine.moc"

// The drawing tools of the image editor: what a click with each tool code
// places, the two-click shapes, polylines and freehand lines, the keys of the
// view, the scale set-up and the symbol fonts.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "images/kvxgraphicstextitem.h"
#include "images/kvximageeditorfonts.h"
#include "images/kvximageeditorgraphicsscene.h"
#include "images/kvximageeditorgraphicsview.h"
#include "images/kvximageeditorwidget.h"
#include "images/kvxtexteditor.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"

#include <QFontDatabase>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {
enum Kind { Polygon, Path, Ellipse, FontSymbol, Line, Rect };

// qgraphicsitem_cast compares the item's type() value, so a branch accepts an item of exactly that
// standard class. Something unexpected comes back as "other", and the failed string comparison in
// the calling test then shows what was placed.
QString kindName(const QGraphicsItem *item)
{
    if (qgraphicsitem_cast<const QGraphicsPolygonItem *>(item))
        return QStringLiteral("polygon");
    if (qgraphicsitem_cast<const QGraphicsPathItem *>(item))
        return QStringLiteral("path");
    if (qgraphicsitem_cast<const QGraphicsEllipseItem *>(item))
        return QStringLiteral("ellipse");
    if (qgraphicsitem_cast<const QGraphicsLineItem *>(item))
        return QStringLiteral("line");
    if (qgraphicsitem_cast<const QGraphicsRectItem *>(item))
        return QStringLiteral("rect");
    // The text item is told by its C++ class and not by a type() value, so this branch does not
    // depend on which type number the class reports.
    if (dynamic_cast<const KVXGraphicsTextItem *>(item))
        return QStringLiteral("text");
    return QStringLiteral("other");
}
} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data slot, with init() and cleanup() around every row. So no row sees the editor or the
// messages of another. The helpers below dereference m_editor, which is null until openEditor()
// has run; a test must call that first.
class TstImageEditorTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scaleAndLineWidth_data();
    void scaleAndLineWidth();
    void singleClickTools_data();
    void singleClickTools();
    void twoClickShapes_data();
    void twoClickShapes();
    void polylineEnds_data();
    void polylineEnds();
    void freehandFollowsTheMouse();
    void textToolWaitsForAText();
    void confirmedTextIsNeverDropped_data();
    void confirmedTextIsNeverDropped();
    void cursorShowsWhereAToolCanClick();
    void escapeEndsToolThenPopupThenAsks();
    void everyButtonPicksItsTool_data();
    void everyButtonPicksItsTool();
    void everyLineWidthOfTheMenu();
    void symbolGlyphsPaint_data();
    void symbolGlyphsPaint();
    void symbolFontIsListedAndChecked();
    void hiddenFontsAreReported_data();
    void hiddenFontsAreReported();

private:
    // Returns nothing because QVERIFY and QCOMPARE leave the function with a plain return, which
    // would not compile in a function with a result.
    void openEditor(const QSize &size);
    QToolButton *toolButton(const char *name) const;
    // Includes a shape that is still being drawn, so a test sees one object after the first of two
    // clicks.
    QList<QGraphicsItem *> objects() const;
    QPoint viewPoint(const QPointF &scenePoint) const;
    // Gives the whole scene point that a click on a view pixel stands for. The expected positions
    // are taken from here and not from the point a test started with, because the way through view
    // pixels loses precision.
    QPointF scenePoint(const QPoint &viewPoint) const;
    void release(const QPoint &at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Collects the messages the editor would show and answers them. Members are destroyed in
    // reverse order, so declared here it outlives m_editor, which may still raise a message while
    // it goes.
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXImageEditorWidget> m_editor;
};

void TstImageEditorTools::initTestCase()
{
    // Has to succeed before an editor is opened: the symbol tools draw with these fonts. If it
    // fails here, Qt Test skips the test functions.
    QVERIFY(KVXImageEditorFonts::ensureLoaded());
}

void TstImageEditorTools::init()
{
    // A new recorder for every row makes requests().size() count from zero. The answer is Ok
    // unless a test calls setAnswer().
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
}

// Runs after a failed row as well, so neither an open editor nor a replaced font list reaches the
// next row. The editor goes first, while the recorder can still take its messages.
void TstImageEditorTools::cleanup()
{
    m_editor.reset();
    // Takes back the list set by hiddenFontsAreReported(). The hook lives outside this object and
    // would otherwise stay in force for later rows.
    kvxHooks().fontFamilies = {};
    m_messages.reset();
}

void TstImageEditorTools::openEditor(const QSize &size)
{
    QPixmap canvas(size);
    // A new QPixmap has undefined content. A white ground is also what lets
    // confirmedTextIsNeverDropped() take a dark pixel for drawn text.
    canvas.fill(Qt::white);
    // The second argument is the image id. With -1 the editor works as the sketch editor, as the
    // titles in hiddenFontsAreReported_data() show.
    m_editor = std::make_unique<KVXImageEditorWidget>(nullptr, -1, 1, canvas, 2, nullptr);
    m_editor->show();
    // The mapping between scene and view depends on the size the view gets once the window is laid
    // out, so no point may be converted before this.
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    // Opening must raise no message, such as the one about missing fonts; the tests count requests
    // from zero afterwards.
    QCOMPARE(m_messages->lastText(), QString());
}

QToolButton *TstImageEditorTools::toolButton(const char *name) const
{
    // Searches the whole widget tree by object name and gives null if no tool button has that
    // name.
    return m_editor->findChild<QToolButton *>(QLatin1String(name));
}

QList<QGraphicsItem *> TstImageEditorTools::objects() const
{
    QList<QGraphicsItem *> result;
    // Ascending order runs from the bottom of the stack to the top, so among items of equal height
    // last() is the one added most recently. textToolWaitsForAText() relies on that.
    const QList<QGraphicsItem *> items = m_editor->scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        // The picture itself is a pixmap item in the same scene and must not count as a placed
        // object.
        if (item->type() != QGraphicsPixmapItem::Type)
            result.append(item);
    }
    return result;
}

QPoint TstImageEditorTools::viewPoint(const QPointF &scenePoint) const
{
    // mapFromScene() gives whole pixels. At a view scale of 0.5, for instance, neighbouring pixels
    // lie 2 scene units apart, so mapping back with scenePoint() need not return the point given
    // here.
    return m_editor->view()->mapFromScene(scenePoint);
}

QPointF TstImageEditorTools::scenePoint(const QPoint &viewPoint) const
{
    const QPointF mapped = m_editor->view()->mapToScene(viewPoint);
    // Cuts the fraction off and does not round: a click that maps to 400.6 counts as 400. Most
    // placed objects are expected on this cut point; the X and the asterisk in singleClickTools()
    // are not.
    return QPointF(int(mapped.x()), int(mapped.y()));
}

void TstImageEditorTools::release(const QPoint &at, Qt::MouseButton button,
                                  Qt::KeyboardModifiers modifiers)
{
    // A release without a press is enough for the tools. It goes to the viewport because a scroll
    // area such as QGraphicsView gets its mouse events through that child.
    QTest::mouseRelease(m_editor->view()->viewport(), button, modifiers, at);
}

void TstImageEditorTools::scaleAndLineWidth_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    // The widths follow from the scale, which is the longer side divided by 600. The starting
    // width is 5 times the scale, cut to a whole number: 800 / 600 * 5 = 6.67 gives 6, and 1500 /
    // 600 * 5 = 12.5 gives 12.
    QTest::addColumn<int>("lineWidth");
    // The width after choosing the third menu entry, 3 times the scale and rounded: 3 * 1.33 gives
    // 4, and 3 * 119 / 600 = 0.595 gives 1.
    QTest::addColumn<int>("menuWidth3");
    QTest::newRow("sketch 800x600") << QSize(800, 600) << 800 / 600.0 << 6 << 4;
    QTest::newRow("photo 1000x750") << QSize(1000, 750) << 1000 / 600.0 << 8 << 5;
    QTest::newRow("photo 750x1000") << QSize(750, 1000) << 1000 / 600.0 << 8 << 5;
    QTest::newRow("photo 600x400") << QSize(600, 400) << 1.0 << 5 << 3;
    QTest::newRow("photo 2000x1500") << QSize(2000, 1500) << 2000 / 600.0 << 16 << 10;
    QTest::newRow("1500 wide: 3 x 2.5 = 7.5 rounds up") << QSize(1500, 100) << 2.5 << 12 << 8;
    // This row and the next sit on both sides of the step from 0 to 1: 119 / 600 * 5 = 0.99 is cut
    // to 0, while 120 / 600 * 5 is exactly 1.
    QTest::newRow("longer side 119") << QSize(119, 50) << 119 / 600.0 << 0 << 1;
    QTest::newRow("longer side 120") << QSize(120, 50) << 0.2 << 1 << 1;
}

void TstImageEditorTools::scaleAndLineWidth()
{
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QFETCH(int, lineWidth);
    QFETCH(int, menuWidth3);
    openEditor(size);
    KVXImageEditorGraphicsScene *scene = m_editor->scene();
    // QCOMPARE compares doubles with a small relative tolerance, so a quotient such as 1000 /
    // 600.0 need not match to the last bit.
    QCOMPARE(scene->scaleFactor(), scale);
    QCOMPARE(scene->lineWidth(), lineWidth);
    // Unlike the line width, the outline width is the same for all the picture sizes in the table.
    QCOMPARE(scene->outlineWidth(), 3.0);
    // The line-width menu asks for n times the scale, rounded, at least 1.
    const QList<QAction *> actions = m_editor->lineWidthMenu()->actions();
    QCOMPARE(actions.size(), 16);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("  1pt"));
    QCOMPARE(actions.at(15)->text(), QStringLiteral("16pt"));
    // Index 2 is the entry "3pt", as entry n stands at n - 1. Triggering the action takes the same
    // path as a choice from the menu, without opening it.
    actions.at(2)->trigger();
    QCOMPARE(scene->lineWidth(), menuWidth3);
}

void TstImageEditorTools::singleClickTools_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("kind");
    // Which columns are compared depends on the kind: points for polygons and for the path arrows
    // 5 to 8, firstPoint and whiteRim for polygons, pointSize for texts. Elsewhere they hold
    // fillers such as 0 or an empty point.
    QTest::addColumn<int>("points");
    QTest::addColumn<QPointF>("firstPoint");
    QTest::addColumn<bool>("whiteRim");
    QTest::addColumn<double>("pointSize");

    // The order is that of the tool codes: the index is added to the first code of a group, so
    // arrow 4 to the right is 13 + 1 = 14. The arrays of first points below must keep the same
    // order.
    const char *dirs[] = { "left", "right", "up", "down" };
    // These points are in the item's own coordinates, before its scale and position are applied.
    const QPointF arrow1First[] = { { 35, 25 }, { 0, 15 }, { 30, 20 }, { 15, 0 } };
    const QPointF arrow3First[] = { { 36, 17.2 }, { 0, 14.2 }, { 14.2, 55 }, { 14.2, 0 } };
    const QPointF arrow4First[] = { { 55, 15.65 }, { 0, 15.65 }, { 15.65, 55 }, { 15.65, 0 } };
    const QPointF arrow5First[] = { { 55, 20.7 }, { 0, 20.7 }, { 20.7, 55 }, { 20.71, 0 } };
    const QPointF triangleFirst[] = { { 17, 15 }, { 0, 15 }, { 15, 17 }, { 15, 0 } };
    for (int d = 0; d < 4; ++d) {
        QTest::addRow("1-4 arrow 1 %s", dirs[d])
            << 1 + d << "polygon" << 9 << arrow1First[d] << true << 0.0;
        QTest::addRow("5-8 arrow 2 %s", dirs[d])
            << 5 + d << "path" << 9 << QPointF() << false << 0.0;
        QTest::addRow("9-12 arrow 3 %s", dirs[d])
            << 9 + d << "polygon" << 8 << arrow3First[d] << false << 0.0;
        QTest::addRow("13-16 arrow 4 %s", dirs[d])
            << 13 + d << "polygon" << 10 << arrow4First[d] << false << 0.0;
        QTest::addRow("17-20 arrow 5 %s", dirs[d])
            << 17 + d << "polygon" << 10 << arrow5First[d] << true << 0.0;
        QTest::addRow("23-26 arrow 7 %s", dirs[d])
            << 23 + d << "text" << 0 << QPointF() << false << 108.0;
        QTest::addRow("27-30 triangle %s", dirs[d])
            << 27 + d << "polygon" << 4 << triangleFirst[d] << true << 0.0;
    }
    QTest::newRow("21 double arrow horizontal")
        << 21 << "polygon" << 15 << QPointF(27.5, 7.27) << false << 0.0;
    QTest::newRow("22 double arrow vertical")
        << 22 << "polygon" << 15 << QPointF(7.27, 27.5) << false << 0.0;
    QTest::newRow("31 X in a circle") << 31 << "path" << 0 << QPointF() << false << 0.0;
    QTest::newRow("32 filled circle") << 32 << "ellipse" << 0 << QPointF() << false << 0.0;
    QTest::newRow("33 asterisk") << 33 << "path" << 0 << QPointF() << false << 0.0;
    QTest::newRow("34 diamond") << 34 << "polygon" << 4 << QPointF(16.5, 0) << false << 0.0;
    // Sizes before scaling. The test opens a picture 1200 wide, whose scale is 1200 / 600 = 2, so
    // code 35 is expected with 2 * 42 = 84 points.
    const double toolbarSizes[] = { 42, 36, 44, 36 };
    for (int i = 0; i < 4; ++i)
        QTest::addRow("%d tool-bar text symbol %d", 35 + i, i + 1)
            << 35 + i << "text" << 0 << QPointF() << false << 2 * toolbarSizes[i];
    for (int i = 0; i < 10; ++i)
        QTest::addRow("%d number symbol %d", 39 + i, i + 1)
            << 39 + i << "text" << 0 << QPointF() << false << 72.0;
    // One size for each code from 49 to 63 in that order: code 49 gives 2 * 36 = 72 points and
    // code 50 gives 2 * 48 = 96.
    const double popupSizes[] = { 36, 48, 48, 36, 48, 48, 48, 48, 48, 48, 36, 36, 36, 36, 36 };
    for (int i = 0; i < 15; ++i)
        QTest::addRow("%d pop-up text symbol %d", 49 + i, i + 1)
            << 49 + i << "text" << 0 << QPointF() << false << 2 * popupSizes[i];
}

void TstImageEditorTools::singleClickTools()
{
    QFETCH(int, tool);
    QFETCH(QString, kind);
    QFETCH(int, points);
    QFETCH(QPointF, firstPoint);
    QFETCH(bool, whiteRim);
    QFETCH(double, pointSize);

    // With 1200 as the longer side the picture scale is exactly 2, on which the item scales and
    // font sizes expected below are built.
    openEditor(QSize(1200, 900));
    KVXImageEditorGraphicsView *view = m_editor->view();
    // The starting point has fractions on purpose of the check: the place in the scene is taken
    // back from the pixel really clicked, with its fraction cut off.
    const QPoint click = viewPoint(QPointF(400.6, 300.4)) + QPoint(0, 1);
    const QPointF at = scenePoint(click);
    view->setTool(tool);
    release(click);

    // These tools are good for one click: placing the object ends the tool.
    QCOMPARE(view->tool(), 0);
    const QList<QGraphicsItem *> placed = objects();
    QCOMPARE(placed.size(), 1);
    QGraphicsItem *item = placed.first();
    QCOMPARE(kindName(item), kind);
    QVERIFY(item->isSelected());
    QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
    // With the origin in the middle of the item, scaling or turning it leaves its centre where it
    // is. The centre checks below need this for items with a scale of 2.
    QCOMPARE(item->transformOriginPoint(), item->boundingRect().center());

    if (kind == QLatin1String("polygon")) {
        auto *polygon = qgraphicsitem_cast<QGraphicsPolygonItem *>(item);
        QCOMPARE(polygon->polygon().size(), points);
        QCOMPARE(polygon->polygon().first(), firstPoint);
        // Polygons keep their base coordinates and take the picture scale as item scale. Texts do
        // it the other way round: their scale stays 1 and the font size is doubled.
        QCOMPARE(polygon->scale(), 2.0);
        QCOMPARE(polygon->fillRule(), Qt::WindingFill);
        QCOMPARE(polygon->brush().color(), QColor(Qt::red));
        QCOMPARE(polygon->pen().color(), whiteRim ? QColor(Qt::white) : QColor(Qt::red));
        // The white rim has the scene's outline width of 3. A pen of width 0 is a cosmetic one in
        // Qt, drawn one pixel wide at any zoom.
        QCOMPARE(polygon->pen().widthF(), whiteRim ? 3.0 : 0.0);
        QCOMPARE(polygon->pen().joinStyle(), Qt::MiterJoin);
        // Scaled about its centre, the centre lies on the click.
        QCOMPARE(item->sceneBoundingRect().center(), at);
    } else if (kind == QLatin1String("text")) {
        // The cast cannot give null here, since kindName() has just found the same class in this
        // item.
        auto *text = dynamic_cast<KVXGraphicsTextItem *>(item);
        QVERIFY(text->isSymbol());
        QCOMPARE(text->font().pointSizeF(), pointSize);
        QCOMPARE(text->document()->toPlainText().size(), 1);
        QCOMPARE(text->scale(), 1.0);
        QCOMPARE(item->sceneBoundingRect().center(), at);
        QTextCursor cursor(text->document());
        // charFormat() reports the character before the cursor. At the end of a text of one
        // character that is the symbol itself, so its own colour is read and not a default of the
        // item.
        cursor.movePosition(QTextCursor::End);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
    } else if (tool == 32) {
        auto *circle = qgraphicsitem_cast<QGraphicsEllipseItem *>(item);
        // The circle lies by its rectangle, whose centre is 1 to the right of and below the click:
        // for a click at x = 400 it runs from 384.5 to 417.5, with its centre at 401.
        QCOMPARE(circle->rect(), QRectF(at.x() - 15.5, at.y() - 15.5, 33, 33));
        QCOMPARE(circle->scale(), 2.0);
        QCOMPARE(circle->pen().widthF(), 0.0);
    } else {
        auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(item);
        // With a picture scale of 2 the line width is 5 * 2 = 10.
        QCOMPARE(path->pen().width(), m_editor->scene()->lineWidth());
        QCOMPARE(path->brush().style(), Qt::NoBrush);
        // Drawn in view pixels: the size on screen does not follow the picture.
        const double viewScale = view->transform().m11();
        // Codes 5 and 6 are the arrows lying flat, 55 pixels wide; 7 and 8 stand upright and are
        // 35 wide. Multiplying by the view scale turns scene units into pixels: at a view scale of
        // 0.5 a 55 pixel arrow spans 110 scene units.
        const double expectedWidth
            = tool >= 5 && tool <= 8 ? (tool <= 6 ? 55 : 35) : (tool == 31 ? 33 : 28.28);
        QVERIFY(qAbs(path->path().boundingRect().width() * viewScale - expectedWidth) < 0.1);
        if (tool >= 5 && tool <= 8) {
            QCOMPARE(path->path().elementCount(), points);
            // The path arrows are centred on the cut scene point, as the polygons are.
            QCOMPARE(item->sceneBoundingRect().center(), at);
        } else {
            // The X and the asterisk are centred on the exact scene position of the click, so
            // comparing them with the cut point could miss by almost one unit.
            const QPointF unrounded = view->mapToScene(click);
            QVERIFY(QLineF(path->path().boundingRect().center(), unrounded).length() < 0.01);
        }
    }

    // The next click with no tool places nothing.
    release(click + QPoint(20, 20));
    QCOMPARE(objects().size(), 1);
}

void TstImageEditorTools::twoClickShapes_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<QString>("kind");
    // Written out by hand for clicks exactly on the two points. The square takes the longer
    // distance as its side: from (300, 300) to (250, 100) that is 200, drawn towards the second
    // click. The circle takes the distance as its radius: 30 and 40 give 50, so the rectangle runs
    // from 250 to 350.
    QTest::addColumn<QRectF>("geometry");
    QTest::newRow("66 line") << 66 << QPointF(100, 100) << QPointF(300, 200) << "line"
                             << QRectF(100, 100, 200, 100);
    QTest::newRow("67 square dragged down right")
        << 67 << QPointF(100, 100) << QPointF(300, 150) << "rect" << QRectF(100, 100, 200, 200);
    QTest::newRow("67 square dragged up left keeps its corner")
        << 67 << QPointF(300, 300) << QPointF(250, 100) << "rect" << QRectF(100, 100, 200, 200);
    QTest::newRow("68 rectangle any direction")
        << 68 << QPointF(300, 300) << QPointF(100, 250) << "rect" << QRectF(100, 250, 200, 50);
    QTest::newRow("69 circle about the first click")
        << 69 << QPointF(300, 300) << QPointF(330, 340) << "ellipse" << QRectF(250, 250, 100, 100);
    QTest::newRow("70 ellipse") << 70 << QPointF(100, 300) << QPointF(300, 200) << "ellipse"
                                << QRectF(100, 200, 200, 100);
}

void TstImageEditorTools::twoClickShapes()
{
    QFETCH(int, tool);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    QFETCH(QString, kind);
    QFETCH(QRectF, geometry);

    // At 600 x 600 the picture fills the view one to one or more, so whole
    // scene points are reached exactly by mapping back.
    openEditor(QSize(1200, 900));
    KVXImageEditorGraphicsView *view = m_editor->view();
    view->setTool(tool);
    // Each two-click tool has two draw modes, an odd one before the first click and the next even
    // one before the second. Circle 69 goes from 7 to 8 and then to 0. The test calls setTool()
    // directly and so sets the starting mode itself.
    m_editor->scene()->setDrawMode(2 * (tool - 66) + 1);
    const QPoint p1 = viewPoint(first);
    const QPoint p2 = viewPoint(second);
    // The first and second clicks as the scene sees them, with fractions cut off; the finished
    // shape is compared with these.
    const QPointF s = scenePoint(p1);
    const QPointF q = scenePoint(p2);
    release(p1);
    // The first click leaves the tool active and already puts the shape into the scene. The second
    // click finishes that shape and adds no other, so the count stays at 1.
    QCOMPARE(view->tool(), tool);
    QCOMPARE(m_editor->scene()->drawMode(), 2 * (tool - 66) + 2);
    QCOMPARE(objects().size(), 1);
    if (tool == 69) {
        // The circle starts empty at the origin until the mouse moves.
        QCOMPARE(qgraphicsitem_cast<QGraphicsEllipseItem *>(objects().first())->rect(),
                 QRectF(0, 0, 0, 0));
    }
    release(p2);
    QCOMPARE(view->tool(), 0);
    QCOMPARE(m_editor->scene()->drawMode(), 0);
    const QList<QGraphicsItem *> placed = objects();
    QCOMPARE(placed.size(), 1);
    QCOMPARE(kindName(placed.first()), kind);
    QVERIFY(placed.first()->isSelected());

    // Expected geometry in the clicked points' terms (mapping back to whole
    // pixels may move a click by less than a pixel).
    QRectF expected;
    if (tool == 66) {
        // A line is compared by its end points, which also fixes its direction; it has no
        // rectangle for the checks that follow.
        QCOMPARE(qgraphicsitem_cast<QGraphicsLineItem *>(placed.first())->line(), QLineF(s, q));
        return;
    } else if (tool == 67) {
        expected = KVXImageEditorGraphicsScene::squareGeometry(s, q);
    } else if (tool == 69) {
        expected = KVXImageEditorGraphicsScene::circleGeometry(s, q);
    } else {
        expected = KVXImageEditorGraphicsScene::rectGeometry(s, q);
    }
    // The expected rectangle comes from the scene's own geometry functions, so by itself it could
    // not show an error in them. Comparing it with the table ties it to independent numbers; the 4
    // units leave room for clicks that land beside their point.
    QVERIFY2(qAbs(expected.width() - geometry.width()) <= 4
                 && qAbs(expected.left() - geometry.left()) <= 4,
             "clicks landed far from their points");
    // Codes 69 and 70 place ellipse items, 67 and 68 rectangle items. kindName() has checked the
    // class above, so the cast fits.
    const QRectF actual = tool >= 69
        ? qgraphicsitem_cast<QGraphicsEllipseItem *>(placed.first())->rect()
        : qgraphicsitem_cast<QGraphicsRectItem *>(placed.first())->rect();
    QCOMPARE(actual, expected);
}

void TstImageEditorTools::polylineEnds_data()
{
    // 0 ends the line by ctrl+click, 1 by the right button and 2 by the return key.
    QTest::addColumn<int>("ending");
    // Elements of the painter path: a start point and one element for each further corner. Three
    // plain clicks give 3, and the ctrl+click adds its own point as the fourth.
    QTest::addColumn<int>("elements");
    QTest::newRow("ctrl+click adds a last corner") << 0 << 4;
    QTest::newRow("right click adds none") << 1 << 3;
    QTest::newRow("return adds none") << 2 << 3;
}

void TstImageEditorTools::polylineEnds()
{
    QFETCH(int, ending);
    QFETCH(int, elements);
    openEditor(QSize(1200, 900));
    KVXImageEditorGraphicsView *view = m_editor->view();
    KVXImageEditorGraphicsScene *scene = m_editor->scene();
    view->setTool(71);
    // The mode before the first click by the same rule as in twoClickShapes(): 2 * (71 - 66) + 1 =
    // 11.
    scene->setDrawMode(11);
    release(viewPoint(QPointF(100, 100)));
    QVERIFY(scene->lineItem());
    // The unfinished line cannot be selected. It becomes selectable when the line is ended, which
    // is why the finished path can be checked for being selected below.
    QVERIFY(!(scene->lineItem()->flags() & QGraphicsItem::ItemIsSelectable));
    release(viewPoint(QPointF(200, 100)));
    release(viewPoint(QPointF(200, 200)));
    const QPoint last = viewPoint(QPointF(300, 300));
    if (ending == 0)
        release(last, Qt::LeftButton, Qt::ControlModifier);
    else if (ending == 1)
        release(last, Qt::RightButton);
    else
        QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->tool(), 0);
    QCOMPARE(scene->drawMode(), 0);
    // The scene lets go of its line in progress at the end, so a later first click starts a new
    // path and does not extend this one.
    QVERIFY(!scene->lineItem());
    const QList<QGraphicsItem *> placed = objects();
    QCOMPARE(placed.size(), 1);
    auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(placed.first());
    QVERIFY(path);
    QVERIFY(path->isSelected());
    QCOMPARE(path->path().elementCount(), elements);
    QCOMPARE(path->pen().joinStyle(), Qt::MiterJoin);
}

void TstImageEditorTools::freehandFollowsTheMouse()
{
    openEditor(QSize(1200, 900));
    KVXImageEditorGraphicsView *view = m_editor->view();
    view->setTool(72);
    // Again 2 * (72 - 66) + 1, the mode before the first click.
    m_editor->scene()->setDrawMode(13);
    release(viewPoint(QPointF(100, 100)));
    // No button is held between the two clicks.
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(view->viewport(), viewPoint(QPointF(100 + 20 * i, 100 + 10 * i)));
    // The second click ends the line and adds its own point.
    release(viewPoint(QPointF(250, 160)));
    const QList<QGraphicsItem *> placed = objects();
    QCOMPARE(placed.size(), 1);
    auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(placed.first());
    QVERIFY(path);
    // The start, the five mouse moves and the closing click, with every one of them kept as a
    // point of the path.
    QCOMPARE(path->path().elementCount(), 1 + 5 + 1);
    QCOMPARE(view->tool(), 0);
}

void TstImageEditorTools::textToolWaitsForAText()
{
    openEditor(QSize(1200, 900));
    KVXImageEditorGraphicsView *view = m_editor->view();
    KVXImageEditorGraphicsScene *scene = m_editor->scene();
    view->setTool(65);
    release(viewPoint(QPointF(300, 300)));
    // Without a confirmed text the click has nothing to place. The tool must stay active, or the
    // user would have to choose it again.
    QCOMPARE(objects().size(), 0);
    QCOMPARE(view->tool(), 65);

    // Lives until the end of the test, as it is handed to the scene twice.
    QTextDocument typed;
    typed.setPlainText(QStringLiteral("Riss"));
    scene->setPendingTextDocument(&typed);
    scene->setTextColor(Qt::blue);
    scene->setFontSize(20);
    release(viewPoint(QPointF(300, 300)));
    QCOMPARE(view->tool(), 0);
    // The pending text is used up by the click, so one confirmed text is placed once.
    QVERIFY(!scene->pendingTextDocument());
    const QList<QGraphicsItem *> placed = objects();
    QCOMPARE(placed.size(), 1);
    auto *text = dynamic_cast<KVXGraphicsTextItem *>(placed.first());
    QVERIFY(text);
    QVERIFY(!text->isSymbol());
    QCOMPARE(text->document()->toPlainText(), QStringLiteral("Riss"));
    QCOMPARE(text->textColor(), QColor(Qt::blue));
    QCOMPARE(text->fontSize(), 20);

    scene->setPendingTextDocument(&typed);
    // Code 64 takes the same pending document as the text tool, but the item it places counts as a
    // symbol.
    view->setTool(64);
    release(viewPoint(QPointF(500, 500)));
    QCOMPARE(objects().size(), 2);
    QVERIFY(dynamic_cast<KVXGraphicsTextItem *>(objects().last())->isSymbol());
}

void TstImageEditorTools::confirmedTextIsNeverDropped_data()
{
    // Object name of the button pressed while the text is still waiting to be placed.
    QTest::addColumn<QString>("next");

    QTest::newRow("another tool") << "toolButtonLine";
    QTest::newRow("turning") << "toolButtonRotateRight";
    QTest::newRow("a pop-up") << "toolButtonArrow1";
    QTest::newRow("OK") << "pushButtonOk";
}

// A text confirmed in its dialog waits for the click that places it, and the
// editor says so; whatever the user presses first, the text stays, in sight.
void TstImageEditorTools::confirmedTextIsNeverDropped()
{
    QFETCH(QString, next);

    openEditor(QSize(1200, 900));
    KVXImageEditorGraphicsView *view = m_editor->view();
    // Override cursors form a stack that belongs to the whole application. Emptying it first makes
    // sure that a cursor found below was set in this test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    bool typed = false;
    // Set up before the click that opens the dialog, because the click returns only once the
    // dialog is closed. The flag proves that the dialog came up and was filled in.
    KvxTest::whenModal<KVXTextEditor>([&typed](KVXTextEditor *dialog) {
        dialog->textField()->setFocus();
        QTest::keyClicks(dialog->textField(), QStringLiteral("Riss"));
        typed = true;
        KvxTest::clickButton(dialog, "pushButtonOk");
    });
    m_editor->findChild<QToolButton *>(QStringLiteral("toolButtonText"))->click();
    QVERIFY(typed);
    QCOMPARE(view->tool(), int(KVXImageEditorGraphicsView::ToolText));
    // Confirming the dialog places nothing yet; the tool is active, and the hint and the cursor
    // tell the user that a click is awaited.
    QCOMPARE(objects().size(), 0);
    QCOMPARE(QToolTip::text(), KVXImageEditorWidget::placeTextHint());
    QVERIFY(QApplication::overrideCursor());

    // findChild() also filters by class: OK is a QPushButton, the other three are QToolButtons.
    if (next == QLatin1String("pushButtonOk"))
        m_editor->findChild<QPushButton *>(next)->click();
    else
        m_editor->findChild<QToolButton *>(next)->click();

    const QList<QGraphicsItem *> placed = objects();
    QCOMPARE(placed.size(), 1);
    auto *text = dynamic_cast<KVXGraphicsTextItem *>(placed.first());
    QVERIFY(text);
    QCOMPARE(text->document()->toPlainText(), QStringLiteral("Riss"));
    // The part of the picture now in sight, in scene coordinates. Whatever ends the waiting, the
    // centre of the text must lie within it.
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(shown.contains(text->sceneBoundingRect().center()));
    QVERIFY(!m_editor->scene()->pendingTextDocument());
    if (next == QLatin1String("pushButtonOk")) {
        // The text went into the picture: storing it is what this editor
        // without a document cannot do.
        QCOMPARE(m_messages->requests().size(), 1);
        QCOMPARE(m_messages->requests().first().title, QStringLiteral("Bild speichern"));
        // The objects painted into the picture, as it would be stored. White has a qGray value of
        // 255 and even pure red only 87, so the limit of 128 tells ink of either kind from the
        // ground.
        const QImage painted = m_editor->paintedPixmap().toImage();
        const QRect around = text->sceneBoundingRect().toRect();
        bool ink = false;
        for (int y = around.top(); y <= around.bottom() && !ink; ++y) {
            for (int x = around.left(); x <= around.right() && !ink; ++x)
                ink = painted.valid(x, y) && qGray(painted.pixel(x, y)) < 128;
        }
        QVERIFY(ink);
    } else {
        // Where the editor stays open the text is placed without a question or a warning.
        QVERIFY(m_messages->requests().isEmpty());
    }
    // Leaves the application's cursor stack empty for the next test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TstImageEditorTools::cursorShowsWhereAToolCanClick()
{
    openEditor(QSize(800, 600));
    KVXImageEditorGraphicsView *view = m_editor->view();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    view->setTool(34);
    // Sent straight to the view, so the test does not depend on where the real mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(view, &enter);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::DragCopyCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    QApplication::sendEvent(view, &enter);
    release(viewPoint(QPointF(300, 300)));
    // The stack is empty after entering, leaving, entering again and placing. The view must
    // therefore not leave an extra cursor behind at each crossing, or one would remain here after
    // the tool has ended.
    QVERIFY(!QApplication::overrideCursor());
    // Without a tool the view leaves the cursor alone.
    QApplication::sendEvent(view, &enter);
    QVERIFY(!QApplication::overrideCursor());
}

void TstImageEditorTools::escapeEndsToolThenPopupThenAsks()
{
    openEditor(QSize(800, 600));
    KVXImageEditorGraphicsView *view = m_editor->view();
    view->setTool(34);
    // Gives the editor an object that would be lost, which the question about discarding at the
    // end refers to.
    release(viewPoint(QPointF(200, 200)));
    QCOMPARE(objects().size(), 1);

    toolButton("toolButtonArrow1")->click();
    QWidget *popup = m_editor->findChild<QWidget *>(QStringLiteral("popupArrow1"));
    QVERIFY(popup->isVisible());
    // Beside its button, not somewhere in the window.
    QToolButton *button = m_editor->findChild<QToolButton *>(QStringLiteral("toolButtonArrow1"));
    // The top right corner of the button in screen coordinates, next to which the pop-up has to
    // open.
    const QPoint buttonRight = button->mapToGlobal(QPoint(button->width(), 0));
    QVERIFY(qAbs(popup->pos().x() - buttonRight.x()) <= 10);
    QVERIFY(qAbs(popup->pos().y() - buttonRight.y()) <= 10);
    // Choosing another tool closes the open pop-up and takes effect with the same click.
    toolButton("toolButtonLine")->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(view->tool(), 66);

    toolButton("toolButtonArrow7")->click();
    QWidget *popup7 = m_editor->findChild<QWidget *>(QStringLiteral("popupArrow7"));
    QVERIFY(popup7->isVisible());
    // Opening a pop-up drops the tool that was active, here the line tool. A second click on the
    // same button closes the pop-up again.
    QCOMPARE(view->tool(), 0);
    toolButton("toolButtonArrow7")->click();
    QVERIFY(!popup7->isVisible());

    view->setTool(66);
    toolButton("toolButtonArrow7")->click();
    // Opening the pop-up has just ended the tool, so it is set once more. Now a tool and a pop-up
    // are active together and the order in which Escape ends them can be seen.
    view->setTool(66);
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(view->tool(), 0);
    QVERIFY(popup7->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!popup7->isVisible());
    QVERIFY(m_editor->isVisible());

    // Abort keeps the editor and its object; only the Ok given further down closes it, with the
    // result Rejected.
    m_messages->setAnswer(QMessageBox::Abort);
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Änderungen verwerfen"));
    QVERIFY(m_editor->isVisible());
    QCOMPARE(objects().size(), 1);
    m_messages->setAnswer(QMessageBox::Ok);
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(m_editor->result(), int(QDialog::Rejected));
}

void TstImageEditorTools::everyButtonPicksItsTool_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("popup"); // empty: the button picks the tool itself
    QTest::addColumn<int>("index"); // the pop-up's button; -1: only opened
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("drawMode");

    using Scene = KVXImageEditorGraphicsScene;
    // Buttons that choose a tool at once. The line tools and the two-click shapes also need a draw
    // mode, while symbols placed by a single click have DrawNone.
    const struct
    {
        const char *button;
        int tool;
        int drawMode;
    } direct[] = { { "toolButtonFreehand", 72, Scene::DrawFreehand },
                   { "toolButtonLine", 66, Scene::DrawLine },
                   { "toolButtonPolygon", 71, Scene::DrawPolygon },
                   { "toolButtonCircle", 69, Scene::DrawCircle },
                   { "toolButtonEllipse", 70, Scene::DrawEllipse },
                   { "toolButtonSquare", 67, Scene::DrawSquare },
                   { "toolButtonRect", 68, Scene::DrawRect },
                   { "toolButtonSymbolX", 31, Scene::DrawNone },
                   { "toolButtonSymbolFilledCircle", 32, Scene::DrawNone },
                   { "toolButtonSymbolAsterisk", 33, Scene::DrawNone },
                   { "toolButtonSymbolDiamond", 34, Scene::DrawNone },
                   { "toolButtonTextSymbol1", 35, Scene::DrawNone },
                   { "toolButtonTextSymbol2", 36, Scene::DrawNone },
                   { "toolButtonTextSymbol3", 37, Scene::DrawNone },
                   { "toolButtonTextSymbol4", 38, Scene::DrawNone } };
    for (const auto &row : direct)
        QTest::addRow("%s", row.button) << row.button << "" << -1 << row.tool << row.drawMode;

    // Button i of a pop-up, counted from 0, stands for firstTool + i: the third button of
    // popupArrow3 is 9 + 2 = 11.
    const struct
    {
        const char *button;
        const char *popup;
        int buttons;
        int firstTool;
    } popups[] = { { "toolButtonArrow1", "popupArrow1", 4, 1 },
                   { "toolButtonArrow2", "popupArrow2", 4, 5 },
                   { "toolButtonArrow3", "popupArrow3", 4, 9 },
                   { "toolButtonArrow4", "popupArrow4", 4, 13 },
                   { "toolButtonArrow5", "popupArrow5", 4, 17 },
                   { "toolButtonArrow6", "popupArrow6", 2, 21 },
                   { "toolButtonArrow7", "popupArrow7", 4, 23 },
                   { "toolButtonTriangle", "popupTriangle", 4, 27 },
                   { "toolButtonNumberSymbols", "popupNumberSymbols", 10, 39 },
                   // The 16th button asks for an own symbol: not a tool of its own.
                   { "toolButtonOtherTextSymbols", "popupTextSymbols", 15, 49 } };
    for (const auto &row : popups) {
        // This row only opens the pop-up and expects tool 0, since opening chooses nothing yet.
        QTest::addRow("%s opens %s", row.button, row.popup)
            << row.button << row.popup << -1 << 0 << int(Scene::DrawNone);
        for (int i = 0; i < row.buttons; ++i) {
            QTest::addRow("%s button %d", row.popup, i + 1)
                << row.button << row.popup << i << row.firstTool + i << int(Scene::DrawNone);
        }
    }
}

// Each button of the tool bar and of its pop-ups, pressed as the user does.
void TstImageEditorTools::everyButtonPicksItsTool()
{
    QFETCH(QString, button);
    QFETCH(QString, popup);
    QFETCH(int, index);
    QFETCH(int, tool);
    QFETCH(int, drawMode);

    openEditor(QSize(800, 600));
    KVXImageEditorGraphicsView *view = m_editor->view();
    // Another tool first, so that the press has something to change.
    toolButton(tool == 66 ? "toolButtonRect" : "toolButtonLine")->click();
    // Checked before the button is used, as toolButton() gives null for an unknown name.
    QVERIFY(toolButton(qPrintable(button)));
    toolButton(qPrintable(button))->click();
    if (!popup.isEmpty()) {
        auto *shown = m_editor->findChild<QWidget *>(popup);
        QVERIFY(shown->isVisible());
        QCOMPARE(view->tool(), 0);
        if (index >= 0) {
            // findChildren() follows the order in which the children were added, so the index
            // matches the tool code only while a pop-up creates its buttons in code order.
            const QList<QPushButton *> buttons = shown->findChildren<QPushButton *>();
            QVERIFY(index < buttons.size());
            buttons.at(index)->click();
            // Picking a symbol closes its pop-up.
            QVERIFY(!shown->isVisible());
        }
    }
    QCOMPARE(view->tool(), tool);
    QCOMPARE(m_editor->scene()->drawMode(), drawMode);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstImageEditorTools::everyLineWidthOfTheMenu()
{
    openEditor(QSize(1200, 900));
    const QList<QAction *> actions = m_editor->lineWidthMenu()->actions();
    QCOMPARE(actions.size(), 16);
    for (int n = 1; n <= 16; ++n) {
        m_editor->view()->setTool(66);
        actions.at(n - 1)->trigger();
        // The picture scale is 2, so the 16 entries give the even widths from 2 to 32.
        QCOMPARE(m_editor->scene()->lineWidth(), qRound(n * 2.0));
        // Choosing a width ends the active tool, which is why the loop sets it again on each pass.
        QCOMPARE(m_editor->view()->tool(), 0);
    }
}

void TstImageEditorTools::symbolGlyphsPaint_data()
{
    QTest::addColumn<int>("tool");
    for (int tool = 23; tool <= 63; ++tool) {
        // Codes 27 to 34 are drawn as polygons, paths or an ellipse and have no glyph. That leaves
        // 23 to 26 and 35 to 63.
        if (tool >= 27 && tool <= 34)
            continue;
        QTest::addRow("tool %d", tool) << tool;
    }
}

void TstImageEditorTools::symbolGlyphsPaint()
{
    QFETCH(int, tool);
    KVXImageEditorGraphicsView::FontSymbol symbol;
    // Fills in family, character and weight, and returns true for a code that is drawn with a
    // font.
    QVERIFY(KVXImageEditorGraphicsView::fontSymbol(tool, &symbol));
    QFont font(QString::fromLatin1(symbol.family));
    font.setPointSize(36);
    font.setBold(symbol.bold);
    // The glyph comes from the named family itself (or its substitute), not
    // from some fallback font that happens to have the code point.
    const QFontMetrics metrics(font);
    QVERIFY2(metrics.inFont(symbol.character),
             qPrintable(QStringLiteral("U+%1 missing")
                            .arg(symbol.character.unicode(), 4, 16, QLatin1Char('0'))));

    QGraphicsScene scene;
    KVXGraphicsTextItem *item = new KVXGraphicsTextItem;
    item->setFont(font);
    item->setPlainText(QString(symbol.character));
    scene.addItem(item);
    // Just as large as the item, so the scene is rendered at about its natural size and the ink is
    // not scaled away.
    QImage image(item->boundingRect().size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), item->sceneBoundingRect());
    // Painting has to be finished before the pixels of the image are read.
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128;
    }
    // A glyph that exists in the font but is blank passes the check of the code point above; it is
    // caught here by its missing ink.
    QVERIFY2(inked > 20, qPrintable(QStringLiteral("only %1 dark pixels").arg(inked)));
}

void TstImageEditorTools::symbolFontIsListedAndChecked()
{
    QVERIFY(QFontDatabase().families().contains(QStringLiteral("Wingdings")));
    QCOMPARE(KVXImageEditorFonts::missingFonts(), QStringList());
    // Every symbol position has its private-use twin.
    const QFontMetrics metrics(QFont(QStringLiteral("Wingdings"), 20));
    // The twin lies 0xF000 higher: 0x4A, for example, is also looked up as 0xF04A. The sum is an
    // int and is cast back to ushort for the QChar.
    for (ushort position :
         { 0x45, 0x48, 0x4A, 0x4C, 0x50, 0x7A, 0x81, 0x8A, 0xB1, 0xB4, 0xFB, 0xFC }) {
        QVERIFY(metrics.inFont(QChar(position)));
        QVERIFY(metrics.inFont(QChar(ushort(0xF000 + position))));
    }
}

void TstImageEditorTools::hiddenFontsAreReported_data()
{
    QTest::addColumn<int>("imageId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("closing");
    QTest::newRow("sketch") << -1 << QStringLiteral("Fehlende Schriften im Skizzeneditor")
                            << QStringLiteral("Skizzeneditors");
    QTest::newRow("photo") << 7 << QStringLiteral("Fehlende Schriften im Fotoeditor")
                           << QStringLiteral("Fotoeditors");
}

void TstImageEditorTools::hiddenFontsAreReported()
{
    QFETCH(int, imageId);
    QFETCH(QString, title);
    QFETCH(QString, closing);
    // Another capitalisation does not count; the substitutes are hidden too.
    kvxHooks().fontFamilies = [] {
        return QStringList { QStringLiteral("arial"), QStringLiteral("wingdings") };
    };
    QPixmap canvas(800, 600);
    canvas.fill(Qt::white);
    // Built directly and not with openEditor(), which requires that no message appears. The
    // warning comes from the constructor, so the editor need not be shown.
    KVXImageEditorWidget editor(nullptr, imageId, 0, canvas, 0, nullptr);
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request request = m_messages->requests().first();
    QCOMPARE(request.icon, QMessageBox::Warning);
    QCOMPARE(request.title, title);
    // All three families are named in this order although "arial" and "wingdings" are in the list,
    // because names are compared with their case. The end of the sentence changes with the kind of
    // editor.
    QCOMPARE(request.text,
             QStringLiteral("Folgende Schriften sind auf Ihrem System nicht installiert:\nArial\n"
                            "Wingdings\nLucida Sans Unicode\nSie müssen diese Schriften "
                            "installieren, um den vollen Funktionsumfang des %1 nutzen zu können.")
                 .arg(closing));
}

// The .moc file is included after the class because the code moc generates for a Q_OBJECT class in
// a .cpp file needs the full class definition.
KVX_TEST_MAIN(TstImageEditorTools, KvxTest::Resources | KvxTest::Fonts)
#include "tst_imageeditortools.moc"

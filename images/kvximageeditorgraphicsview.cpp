/*
 * Turns mouse releases into drawing objects according to the tool number currently set. A release
 * is mapped to whole scene pixels and passed to one placing method, whose result says whether the
 * object is complete. Complete means that the tool and its cursor are dropped; otherwise the tool
 * stays for the next click. Symbols and texts need one click, while lines, shapes, polygons and
 * freehand drawings keep their unfinished item and draw mode in the scene. Return, Escape and the
 * pointer entering or leaving the view act on the same tool state.
 */
#include "images/kvximageeditorgraphicsview.h"

#include "images/kvxgraphicstextitem.h"
#include "images/kvximageeditorgraphicsscene.h"
#include "images/kvximageeditorshapes.h"
#include "images/kvximageeditorwidget.h"
#include "images/kvxtoolcursor.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {
void makeObject(QGraphicsItem *item, bool selectable = true)
{
    // The rubber band passes false here, as it is only a drawing aid and must not end up in the
    // selection.
    item->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
    item->setFlag(QGraphicsItem::ItemIsMovable, true);
}

// Puts the centre of the item's bounding rectangle on the click and turns and
// scales about that centre from now on.
void centreOn(QGraphicsItem *item, const QPointF &at)
{
    // With a bounding centre of (20, 10) and a click at (100, 50) the position becomes (80, 40).
    // The origin is given in item coordinates, so a later scale leaves the centre on the click.
    const QPointF c = item->boundingRect().center();
    item->setPos(at - c);
    item->setTransformOriginPoint(c);
    item->setSelected(true);
}

void finishItem(QGraphicsItem *item)
{
    // For items whose geometry already lies where it belongs: the position is left alone. Call it
    // once the geometry is final, because the centre is computed only here and does not follow
    // later changes.
    item->setTransformOriginPoint(item->boundingRect().center());
    item->setSelected(true);
}

QPen miter(QPen pen)
{
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
} // namespace

KVXImageEditorGraphicsView::KVXImageEditorGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    // Without tracking, move events arrive only while a button is held, and an unfinished shape
    // would not follow the mouse between two clicks.
    setMouseTracking(true);
}

void KVXImageEditorGraphicsView::resetTool()
{
    // Also resets the draw mode and the pending text, so the mode or text for a new tool has to be
    // set after this call.
    m_tool = NoTool;
    if (m_editorScene)
        m_editorScene->resetDrawing();
}

bool KVXImageEditorGraphicsView::placePendingText()
{
    // Places a waiting text without a click, in the middle of the visible area. It returns false
    // and keeps the tool when no text tool is active or there is no text to place.
    if (!m_editorScene || (m_tool != ToolText && m_tool != ToolOwnSymbol))
        return false;
    const QRectF picture = m_editorScene->sceneRect();
    QPointF at = mapToScene(viewport()->rect().center());
    // The middle of the view can lie outside the picture. With a picture from 0 to 800 and a
    // middle at 950, x becomes 800.
    at.setX(qBound(picture.left(), at.x(), picture.right()));
    at.setY(qBound(picture.top(), at.y(), picture.bottom()));
    if (!placeText(QPointF(int(at.x()), int(at.y()))))
        return false;
    KVXToolCursor::clear();
    m_tool = NoTool;
    return true;
}

// Maps a tool number to character, font, size and weight. It returns false and leaves the output
// untouched for numbers that are no font symbol. The output may be null when only the answer is
// wanted.
bool KVXImageEditorGraphicsView::fontSymbol(int tool, FontSymbol *symbol)
{
    static const char *const Wingdings = "Wingdings";
    static const char *const Arial = "Arial";
    static const char *const Lucida = "Lucida Sans Unicode";
    FontSymbol s;
    // These tools use consecutive characters: tool 25 gives 'E' + 2, which is 'G'. The next range
    // works alike, so tool 41 gives 0x83.
    if (tool >= 23 && tool <= 26) {
        s = { QChar(ushort('E' + (tool - 23))), Wingdings, 54, true };
    } else if (tool >= 39 && tool <= 48) {
        s = { QChar(ushort(0x81 + (tool - 39))), Wingdings, 36, true };
    } else {
        switch (tool) {
        case 35:
            s = { QChar(0xB4), Wingdings, 42, true };
            break;
        case 36:
            s = { QChar('!'), Arial, 36, true };
            break;
        case 37:
            s = { QChar(0xFB), Wingdings, 44, false };
            break;
        case 38:
            s = { QChar(0xFC), Wingdings, 36, false };
            break;
        case 49:
            s = { QChar(0xB1), Arial, 36, true };
            break;
        case 50:
            s = { QChar(0x2299), Lucida, 48, true };
            break;
        case 51:
            s = { QChar(0x22A1), Lucida, 48, true };
            break;
        case 52:
            s = { QChar(0x2205), Lucida, 36, true };
            break;
        case 53:
            s = { QChar(0x22BE), Lucida, 48, true };
            break;
        case 54:
            s = { QChar(0x2222), Lucida, 48, true };
            break;
        case 55:
            s = { QChar(0x2298), Lucida, 48, true };
            break;
        case 56:
            s = { QChar(0x25CC), Lucida, 48, true };
            break;
        case 57:
            s = { QChar(0x25EC), Lucida, 48, true };
            break;
        case 58:
            s = { QChar(0x22BC), Lucida, 48, true };
            break;
        // The same code as for tool 49, but another font and therefore another glyph. Character
        // and family have to be kept together.
        case 59:
            s = { QChar(0xB1), Wingdings, 36, true };
            break;
        case 60:
            s = { QChar('z'), Wingdings, 36, true };
            break;
        case 61:
            s = { QChar('P'), Wingdings, 36, true };
            break;
        case 62:
            s = { QChar('J'), Wingdings, 36, true };
            break;
        case 63:
            s = { QChar('L'), Wingdings, 36, true };
            break;
        default:
            return false;
        }
    }
    if (symbol)
        *symbol = s;
    return true;
}

void KVXImageEditorGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_editorScene && m_tool >= 1 && m_tool <= 72) {
        const QPointF mapped = mapToScene(event->pos());
        // Scene coordinates are the picture's pixels: whole pixels only.
        const QPointF at(int(mapped.x()), int(mapped.y()));
        // Joins the modifiers sent with the event and those the application knows of, so Ctrl
        // counts if either source reports it.
        const Qt::KeyboardModifiers modifiers
            = event->modifiers() | QApplication::keyboardModifiers();
        if (place(at, event->pos(), event->button(), modifiers)) {
            KVXToolCursor::clear();
            m_tool = NoTool;
        }
    }
    // The base class gets the release in every case, so that it can end what it began at the
    // press.
    QGraphicsView::mouseReleaseEvent(event);
}

bool KVXImageEditorGraphicsView::place(const QPointF &at, const QPoint &viewPos,
                                       Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // True means the object is complete and the tool can be dropped; false means the tool waits
    // for more clicks. The caller has checked the scene pointer, which the placing methods use
    // unchecked. Tool numbers not matched by any test end up in the freehand method, so a new tool
    // needs its own test before that.
    const int t = m_tool;
    if ((t >= 1 && t <= 4) || (t >= 9 && t <= 22) || (t >= 27 && t <= 30) || t == 34)
        return placePolygonSymbol(at);
    if ((t >= 5 && t <= 8) || t == 31 || t == 33)
        return placePath(at, viewPos);
    if (t == ToolFilledCircle) {
        const QColor colour = m_editorScene->objectColor();
        // The rectangle is given in scene coordinates and the item stays at position (0, 0), hence
        // finishItem and not centreOn. At a scale factor of 2 the circle is 66 pixels wide.
        QGraphicsEllipseItem *item = m_editorScene->addEllipse(
            QRectF(at.x() - 15.5, at.y() - 15.5, 33, 33), QPen(QBrush(colour), 0), QBrush(colour));
        makeObject(item);
        finishItem(item);
        item->setScale(m_editorScene->scaleFactor());
        return true;
    }
    if ((t >= 23 && t <= 26) || (t >= 35 && t <= 63))
        return placeFontSymbol(at);
    if (t == ToolOwnSymbol || t == ToolText)
        return placeText(at);
    if (t >= ToolLine && t <= ToolEllipse)
        return placeTwoClickShape(at);
    if (t == ToolPolygon)
        return placePolygon(at, button, modifiers);
    return placeFreehand(at);
}

bool KVXImageEditorGraphicsView::placePolygonSymbol(const QPointF &at)
{
    const int t = m_tool;
    const QColor colour = m_editorScene->objectColor();
    // Filled symbols are outlined in their own colour with a pen of width 0, which Qt draws one
    // pixel wide at any scale.
    const bool filled = (t >= 9 && t <= 16) || t == 21 || t == 22 || t == 34;
    // Outlined symbols get a white rim so that they stand out on any photo.
    const QPen pen = filled ? miter(QPen(QBrush(colour), 0))
                            : miter(QPen(QBrush(Qt::white), m_editorScene->outlineWidth()));
    QGraphicsPolygonItem *item = m_editorScene->addPolygon(KVXImageEditorShapes::polygon(t), pen,
                                                           QBrush(colour, Qt::SolidPattern));
    // Where an outline crosses itself, the default odd-even rule could leave holes; the winding
    // rule keeps areas circled in one direction filled.
    item->setFillRule(Qt::WindingFill);
    makeObject(item);
    centreOn(item, at);
    // The scale enlarges the white rim as well: a width of 1.3 at factor 2 shows as 2.6 scene
    // pixels.
    item->setScale(m_editorScene->scaleFactor());
    return true;
}

bool KVXImageEditorGraphicsView::placePath(const QPointF &at, const QPoint &viewPos)
{
    const int t = m_tool;
    // Built in view pixels, so these objects have the size on screen they
    // have when placed, whatever the zoom.
    QPainterPath path;
    if (t >= 5 && t <= 8) {
        // Tools 5 to 8 draw the outlines of tools 1 to 4 as open, unfilled lines. The outline must
        // have at least one point. Its coordinates know nothing of the click, so the item is moved
        // there further down.
        const QPolygonF outline = KVXImageEditorShapes::polygon(t - 4);
        path.moveTo(outline.first());
        for (int i = 1; i < outline.size(); ++i)
            path.lineTo(outline.at(i));
    } else if (t == ToolSymbolX) {
        // The cross and its circle are built around the click itself, so this item needs no move
        // afterwards.
        const qreal x = viewPos.x();
        const qreal y = viewPos.y();
        path.moveTo(x - 7.5, y - 7.5);
        path.lineTo(x + 7.5, y + 7.5);
        path.moveTo(x - 7.5, y + 7.5);
        path.lineTo(x + 7.5, y - 7.5);
        path.addEllipse(QPointF(x, y), 16.5, 16.5);
    } else {
        const qreal x = viewPos.x();
        const qreal y = viewPos.y();
        // Three strokes through the click: one upright and two slanted, mirrored to each other.
        path.moveTo(x, y - 16.5);
        path.lineTo(x, y + 16.5);
        path.moveTo(x - 14.14, y - 7.86);
        path.lineTo(x + 14.14, y + 7.86);
        path.moveTo(x - 14.14, y + 7.86);
        path.lineTo(x + 14.14, y - 7.86);
    }
    // Mapping turns the view size into scene size. At a zoom of one half, 33 view pixels become 66
    // scene pixels. The scale factor is therefore not applied to these items, while the pen width
    // still counts in scene pixels.
    const QPainterPath scenePath = mapToScene(path);
    QPen pen = m_editorScene->objectPen();
    if (t >= 5 && t <= 8)
        pen = miter(pen);
    QGraphicsPathItem *item = m_editorScene->addPath(scenePath, pen, Qt::NoBrush);
    makeObject(item);
    // The path has its own offset, so its bounding centre is subtracted to bring the middle of the
    // outline onto the click.
    if (t >= 5 && t <= 8)
        item->setPos(at - item->boundingRect().center());
    finishItem(item);
    return true;
}

bool KVXImageEditorGraphicsView::placeFontSymbol(const QPointF &at)
{
    FontSymbol symbol;
    // A number without a symbol ends the tool too, since no later click could place anything. All
    // numbers that place() sends here have one.
    if (!fontSymbol(m_tool, &symbol))
        return true;
    QFont font;
    font.setFamily(QString::fromLatin1(symbol.family));
    // The scale factor goes into the font size, not into the item's scale: 36 at factor 1.5 gives
    // 54 points.
    font.setPointSizeF(symbol.sizeFactor * m_editorScene->scaleFactor());
    font.setBold(symbol.bold);

    KVXGraphicsTextItem *item = new KVXGraphicsTextItem;
    item->setEditorScene(m_editorScene);
    item->setFont(font);
    item->setPlainText(QString(symbol.character));
    item->setIsSymbol(true);
    m_editorScene->addItem(item);
    makeObject(item);
    centreOn(item, at);
    // The colour is merged into the characters' format, which leaves their font as set above. It
    // comes after the text is set, as there must be characters to select.
    if (QTextDocument *document = item->document()) {
        QTextCursor cursor(document);
        cursor.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setForeground(QBrush(m_editorScene->objectColor(), Qt::SolidPattern));
        cursor.mergeCharFormat(format);
    }
    return true;
}

bool KVXImageEditorGraphicsView::placeText(const QPointF &at)
{
    QTextDocument *pending = m_editorScene->pendingTextDocument();
    // Returning false keeps the tool active, so an empty text adds no item.
    if (!pending || pending->isEmpty())
        return false;
    KVXGraphicsTextItem *item = new KVXGraphicsTextItem;
    item->setEditorScene(m_editorScene);
    item->setTextBold(m_editorScene->textBold());
    item->setTextItalic(m_editorScene->textItalic());
    item->setTextUnderline(m_editorScene->textUnderline());
    item->setFontFamily(m_editorScene->fontFamily());
    item->setFontSize(m_editorScene->fontSize());
    m_editorScene->addItem(item);
    // Ownership moves here: the scene forgets the document without deleting it, and the item
    // becomes its parent. If the scene kept its pointer, its next reset would delete a document
    // that is in use.
    m_editorScene->clearPendingTextDocument();
    item->setDocument(pending);
    pending->setParent(item);
    makeObject(item);
    // The document must already be set, because the bounding rectangle used for centring depends
    // on the text.
    centreOn(item, at);
    item->setTextColor(m_editorScene->textColor());
    // An own symbol is placed like text, but this mark stops a double-click from opening the text
    // dialog.
    item->setIsSymbol(m_tool == ToolOwnSymbol);
    return true;
}

bool KVXImageEditorGraphicsView::placeTwoClickShape(const QPointF &at)
{
    KVXImageEditorGraphicsScene *scene = m_editorScene;
    const int mode = scene->drawMode();
    // An odd mode means first click. For a square the mode goes from 3 to 4, the value at which
    // the scene's move handler starts to resize the item. The second click finds the even mode and
    // finishes below.
    if (mode % 2 == 1) {
        const QPen pen = scene->objectPen();
        switch (m_tool) {
        case ToolLine: {
            QGraphicsLineItem *item = scene->addLine(QLineF(at, at), pen);
            makeObject(item);
            scene->setLineItem(item);
            break;
        }
        case ToolSquare:
        case ToolRect: {
            QGraphicsRectItem *item = scene->addRect(QRectF(at, at), miter(pen), Qt::NoBrush);
            makeObject(item);
            scene->setRectItem(item);
            break;
        }
        // Circle and ellipse share this branch, as place() sends only tools from ToolLine to
        // ToolEllipse here.
        default: {
            // The circle takes its real geometry at the first move.
            const QRectF rect = m_tool == ToolCircle ? QRectF(0, 0, 0, 0) : QRectF(at, at);
            QGraphicsEllipseItem *item = scene->addEllipse(rect, pen, Qt::NoBrush);
            makeObject(item);
            scene->setEllipseItem(item);
            break;
        }
        }
        scene->setStartPoint(at);
        scene->setDrawMode(mode + 1);
        return false;
    }

    // The final geometry is computed again from the start point and this click, so it does not
    // depend on the last mouse move.
    const QPointF s = scene->startPoint();
    QGraphicsItem *finished = nullptr;
    switch (m_tool) {
    case ToolLine:
        if (QGraphicsLineItem *item = scene->lineItem()) {
            item->setLine(QLineF(s, at));
            finished = item;
        }
        // The scene must forget the finished line. A pointer left here would make the next reset
        // delete it as unfinished.
        scene->setLineItem(nullptr);
        break;
    case ToolSquare:
    case ToolRect:
        if (QGraphicsRectItem *item = scene->rectItem()) {
            item->setRect(m_tool == ToolSquare ? KVXImageEditorGraphicsScene::squareGeometry(s, at)
                                               : KVXImageEditorGraphicsScene::rectGeometry(s, at));
            finished = item;
        }
        scene->setRectItem(nullptr);
        break;
    default:
        if (QGraphicsEllipseItem *item = scene->ellipseItem()) {
            item->setRect(m_tool == ToolCircle ? KVXImageEditorGraphicsScene::circleGeometry(s, at)
                                               : KVXImageEditorGraphicsScene::rectGeometry(s, at));
            finished = item;
        }
        scene->setEllipseItem(nullptr);
        break;
    }
    // The item can be missing if it was forgotten between the clicks. Then nothing is selected,
    // but the tool still ends.
    if (finished)
        finishItem(finished);
    scene->setDrawMode(KVXImageEditorGraphicsScene::DrawNone);
    return true;
}

bool KVXImageEditorGraphicsView::placePolygon(const QPointF &at, Qt::MouseButton button,
                                              Qt::KeyboardModifiers modifiers)
{
    KVXImageEditorGraphicsScene *scene = m_editorScene;
    // The first click starts the polygon whatever the button or modifier, since this test comes
    // before the one for ending it.
    if (scene->drawMode() == KVXImageEditorGraphicsScene::DrawPolygon) {
        const QPen pen = miter(scene->objectPen());
        QPainterPath path;
        path.moveTo(at);
        QGraphicsPathItem *item = scene->addPath(path, pen, Qt::NoBrush);
        makeObject(item);
        scene->setPathItem(item);
        // The rubber band shows the next edge from the last corner to the mouse. It uses the
        // scene's line pointer, which the move handler updates in mode 12.
        QGraphicsLineItem *band = scene->addLine(QLineF(at, at), pen);
        makeObject(band, false);
        scene->setLineItem(band);
        scene->setStartPoint(at);
        scene->setDrawMode(KVXImageEditorGraphicsScene::DrawPolygon + 1);
        return false;
    }
    // Ctrl and click adds a last corner, while the right button ends at the corner before. After
    // clicks at A and B, Ctrl and click at C leaves A-B-C, and a right click at C leaves A-B.
    if ((modifiers & Qt::ControlModifier) || button == Qt::RightButton) {
        if (QGraphicsPathItem *item = scene->pathItem()) {
            if (button != Qt::RightButton) {
                QPainterPath path = item->path();
                path.lineTo(at);
                item->setPath(path);
            }
        }
        finishPath();
        return true;
    }
    if (QGraphicsPathItem *item = scene->pathItem()) {
        QPainterPath path = item->path();
        path.lineTo(at);
        item->setPath(path);
    }
    // The band shrinks to the new corner, and together with the new start point the next move
    // draws it from there.
    if (QGraphicsLineItem *band = scene->lineItem())
        band->setLine(QLineF(at, at));
    scene->setStartPoint(at);
    return false;
}

bool KVXImageEditorGraphicsView::placeFreehand(const QPointF &at)
{
    KVXImageEditorGraphicsScene *scene = m_editorScene;
    // The first release starts the line and the second one ends it. In between, the scene adds a
    // point for each mouse move, with no button held.
    if (scene->drawMode() == KVXImageEditorGraphicsScene::DrawFreehand) {
        QPainterPath path;
        path.moveTo(at);
        QGraphicsPathItem *item = scene->addPath(path, scene->objectPen(), Qt::NoBrush);
        makeObject(item);
        scene->setPathItem(item);
        scene->setDrawMode(KVXImageEditorGraphicsScene::DrawFreehand + 1);
        return false;
    }
    if (QGraphicsPathItem *item = scene->pathItem()) {
        QPainterPath path = item->path();
        path.lineTo(at);
        item->setPath(path);
    }
    finishPath();
    return true;
}

// Ends a polygon or freehand line where it stands: selects it and drops the
// rubber band.
void KVXImageEditorGraphicsView::finishPath()
{
    KVXImageEditorGraphicsScene *scene = m_editorScene;
    if (QGraphicsPathItem *item = scene->pathItem())
        finishItem(item);
    scene->setPathItem(nullptr);
    // The band must be removed before the mode is reset, because the mode is what tells a polygon
    // from a freehand line here. The path itself stays in the scene as a finished object.
    if (scene->drawMode() == KVXImageEditorGraphicsScene::DrawPolygon + 1) {
        if (QGraphicsLineItem *band = scene->lineItem()) {
            scene->removeItem(band);
            delete band;
        }
        scene->setLineItem(nullptr);
    }
    scene->setDrawMode(KVXImageEditorGraphicsScene::DrawNone);
}

void KVXImageEditorGraphicsView::keyPressEvent(QKeyEvent *event)
{
    const int mode = m_editorScene ? m_editorScene->drawMode() : 0;
    // Return ends a polygon or freehand line with the points it has. The rubber band's open edge
    // is not added.
    if (event->key() == Qt::Key_Return && (mode == 12 || mode == 14)) {
        finishPath();
        KVXToolCursor::clear();
        m_tool = NoTool;
        event->accept();
        return;
    }
    // Escape works in steps: it first drops the active tool with its unfinished object, and only
    // without a tool does it close the editor's popups. If there was nothing to close, the base
    // class gets the key.
    if (event->key() == Qt::Key_Escape) {
        if (m_tool != NoTool) {
            resetTool();
            event->accept();
            return;
        }
        if (auto *editor = qobject_cast<KVXImageEditorWidget *>(parentWidget())) {
            if (editor->hidePopups()) {
                event->accept();
                return;
            }
        }
    }
    QGraphicsView::keyPressEvent(event);
}

void KVXImageEditorGraphicsView::enterEvent(QEvent *event)
{
    // The cursor tells where a click places something: the copy cursor inside the view, the
    // forbidden one after leaving it. Without a tool it is left alone.
    if (m_tool != NoTool) {
        KVXToolCursor::show(Qt::DragCopyCursor);
    }
    QGraphicsView::enterEvent(event);
}

void KVXImageEditorGraphicsView::leaveEvent(QEvent *event)
{
    if (m_tool != NoTool) {
        KVXToolCursor::show(Qt::ForbiddenCursor);
    }
    QGraphicsView::leaveEvent(event);
}

void KVXImageEditorGraphicsView::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    // Fits the whole picture into the view on each show, which replaces any earlier zoom. A
    // picture of 1600 by 1200 in a view of 800 by 800 is shown at about half size.
    if (m_editorScene)
        fitInView(m_editorScene->sceneRect(), Qt::KeepAspectRatio);
}

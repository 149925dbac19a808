/*
 * Holds the state of an unfinished drawing and reshapes it as the mouse moves. The view creates an
 * object at the first click and stores the item, start point and draw mode here. Mouse moves then
 * recompute the geometry from the start point until the view finishes the object and clears the
 * pointer. Whatever is still registered here counts as unfinished and is deleted by a reset.
 */
#include "images/kvximageeditorgraphicsscene.h"

#include "images/kvxtoolcursor.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QTextDocument>
#include <QtMath>

KVXImageEditorGraphicsScene::KVXImageEditorGraphicsScene()
    : QGraphicsScene(nullptr)
{
}

KVXImageEditorGraphicsScene::~KVXImageEditorGraphicsScene()
{
    delete m_pendingTextDocument;
}

void KVXImageEditorGraphicsScene::setPendingTextDocument(const QTextDocument *document)
{
    // The old document goes before the new one is cloned, so the argument must not be the pending
    // document itself. Null just empties the slot.
    delete m_pendingTextDocument;
    m_pendingTextDocument = document ? document->clone(nullptr) : nullptr;
}

QPen KVXImageEditorGraphicsScene::objectPen() const
{
    return QPen(QBrush(m_objectColor, Qt::SolidPattern), m_lineWidth);
}

void KVXImageEditorGraphicsScene::resetDrawing()
{
    delete m_pendingTextDocument;
    m_pendingTextDocument = nullptr;
    // Takes the pointer by reference so that the member itself becomes null after the delete. It
    // is generic because the four members have different item types.
    auto drop = [this](auto *&item) {
        if (item) {
            removeItem(item);
            delete item;
            item = nullptr;
        }
    };
    drop(m_pathItem);
    drop(m_lineItem);
    drop(m_rectItem);
    drop(m_ellipseItem);
    m_drawMode = DrawNone;
    KVXToolCursor::clear();
}

void KVXImageEditorGraphicsScene::forgetItem(const QGraphicsItem *item)
{
    // Only addresses are compared, so the item is not accessed.
    if (item == m_pathItem)
        m_pathItem = nullptr;
    if (item == m_lineItem)
        m_lineItem = nullptr;
    if (item == m_rectItem)
        m_rectItem = nullptr;
    if (item == m_ellipseItem)
        m_ellipseItem = nullptr;
}

QRectF KVXImageEditorGraphicsScene::rectGeometry(const QPointF &s, const QPointF &q)
{
    // Works for any drag direction: from (10, 40) to (4, 50) gives left 4, top 40, width 6 and
    // height 10.
    const qreal left = qMin(s.x(), q.x());
    const qreal top = qMin(s.y(), q.y());
    return QRectF(left, top, qMax(s.x(), q.x()) - left, qMax(s.y(), q.y()) - top);
}

QRectF KVXImageEditorGraphicsScene::squareGeometry(const QPointF &s, const QPointF &q)
{
    // The longer side decides. From (100, 100) to (70, 110) the side is 30, left becomes 70 and
    // top stays 100, so the square reaches down to 130.
    const QRectF r = rectGeometry(s, q);
    const qreal side = qMax(r.width(), r.height());
    // The corner of the first click stays; the square grows towards the mouse.
    const qreal left = s.x() > q.x() ? s.x() - side : s.x();
    const qreal top = s.y() > q.y() ? s.y() - side : s.y();
    return QRectF(left, top, side, side);
}

QRectF KVXImageEditorGraphicsScene::circleGeometry(const QPointF &s, const QPointF &q)
{
    // The first click is the centre and the mouse lies on the rim. From (10, 10) to (13, 14) the
    // radius is 5 and the rectangle starts at (5, 5) with side 10.
    const qreal r = qSqrt((q.x() - s.x()) * (q.x() - s.x()) + (q.y() - s.y()) * (q.y() - s.y()));
    return QRectF(s.x() - r, s.y() - r, 2 * r, 2 * r);
}

void KVXImageEditorGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF q = event->scenePos();
    bool handled = true;
    // Only the even modes follow the mouse. In mode 12 the line item is the polygon's rubber band,
    // not a finished line. The pointer checks cover items that were forgotten meanwhile.
    if ((m_drawMode == 2 || m_drawMode == 12) && m_lineItem) {
        m_lineItem->setLine(QLineF(m_startPoint, q));
    } else if (m_drawMode == 4 && m_rectItem) {
        m_rectItem->setRect(squareGeometry(m_startPoint, q));
    } else if (m_drawMode == 6 && m_rectItem) {
        m_rectItem->setRect(rectGeometry(m_startPoint, q));
    } else if (m_drawMode == 8 && m_ellipseItem) {
        m_ellipseItem->setRect(circleGeometry(m_startPoint, q));
    } else if (m_drawMode == 10 && m_ellipseItem) {
        m_ellipseItem->setRect(rectGeometry(m_startPoint, q));
    } else if (m_drawMode == 14 && m_pathItem) {
        QPainterPath path = m_pathItem->path();
        path.lineTo(q);
        m_pathItem->setPath(path);
    } else {
        handled = false;
    }
    // A move used for drawing is not passed on, so it cannot drag or hover other items at the same
    // time.
    if (handled)
        return;
    QGraphicsScene::mouseMoveEvent(event);
}

void KVXImageEditorGraphicsScene::slotTextBold(bool bold)
{
    m_textBold = bold;
}

void KVXImageEditorGraphicsScene::slotTextItalic(bool italic)
{
    m_textItalic = italic;
}

void KVXImageEditorGraphicsScene::slotTextUnderline(bool underline)
{
    m_textUnderline = underline;
}

void KVXImageEditorGraphicsScene::slotTextColor(QColor *color)
{
    if (color)
        m_textColor = *color;
}

void KVXImageEditorGraphicsScene::slotFontFamily(QString family)
{
    m_fontFamily = family;
}

void KVXImageEditorGraphicsScene::slotFontSize(int size)
{
    m_fontSize = size;
}

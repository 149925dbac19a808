#ifndef KVXIMAGEEDITORGRAPHICSSCENE_H
#define KVXIMAGEEDITORGRAPHICSSCENE_H

#include <QColor>
#include <QGraphicsScene>
#include <QPointF>

class QGraphicsEllipseItem;
class QGraphicsLineItem;
class QGraphicsPathItem;
class QGraphicsRectItem;
class QTextDocument;

// The drawing scene of the image editor: the picture as bottom item and the
// drawing objects above it. The scene keeps what the tools need between two
// clicks (the unfinished object and the draw mode) and the format the text
// dialog reports; the view creates the objects.
//
// Ownership: the scene owns the pending text document until a text object takes
// it over; unfinished items are scene items like any other until resetDrawing
// removes them.
class KVXImageEditorGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // Draw modes: odd = tool chosen, waiting for the first click; the even value
    // after it = first click made, the object follows the mouse.
    enum DrawMode {
        DrawNone = 0,
        DrawLine = 1,
        DrawSquare = 3,
        DrawRect = 5,
        DrawCircle = 7,
        DrawEllipse = 9,
        DrawPolygon = 11,
        DrawFreehand = 13
    };

    KVXImageEditorGraphicsScene();
    ~KVXImageEditorGraphicsScene() override;

    QTextDocument *pendingTextDocument() const { return m_pendingTextDocument; }
    // Forgets the pending document without deleting it (a text object took it).
    void clearPendingTextDocument() { m_pendingTextDocument = nullptr; }
    // Replaces the pending document by a parentless copy of document.
    void setPendingTextDocument(const QTextDocument *document);

    bool textBold() const { return m_textBold; }
    void setTextBold(bool bold) { m_textBold = bold; }
    bool textItalic() const { return m_textItalic; }
    void setTextItalic(bool italic) { m_textItalic = italic; }
    bool textUnderline() const { return m_textUnderline; }
    void setTextUnderline(bool underline) { m_textUnderline = underline; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family) { m_fontFamily = family; }
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size) { m_fontSize = size; }

    QColor objectColor() const { return m_objectColor; }
    void setObjectColor(const QColor &color) { m_objectColor = color; }
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int width) { m_lineWidth = width; }
    double outlineWidth() const { return m_outlineWidth; }
    void setOutlineWidth(double width) { m_outlineWidth = width; }
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double factor) { m_scaleFactor = factor; }

    QGraphicsLineItem *lineItem() const { return m_lineItem; }
    void setLineItem(QGraphicsLineItem *item) { m_lineItem = item; }
    QGraphicsRectItem *rectItem() const { return m_rectItem; }
    void setRectItem(QGraphicsRectItem *item) { m_rectItem = item; }
    QGraphicsEllipseItem *ellipseItem() const { return m_ellipseItem; }
    void setEllipseItem(QGraphicsEllipseItem *item) { m_ellipseItem = item; }
    QGraphicsPathItem *pathItem() const { return m_pathItem; }
    void setPathItem(QGraphicsPathItem *item) { m_pathItem = item; }
    int drawMode() const { return m_drawMode; }
    void setDrawMode(int mode) { m_drawMode = mode; }
    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(const QPointF &point) { m_startPoint = point; }

    // The object pen: solid object colour at the line width.
    QPen objectPen() const;

    // Abandons whatever is unfinished: the pending text and the unfinished item.
    void resetDrawing();
    // Forgets item where it is an unfinished item, before it is deleted elsewhere.
    void forgetItem(const QGraphicsItem *item);

    // Geometry of the two-click shapes from the first click s to the point q.
    static QRectF rectGeometry(const QPointF &s, const QPointF &q);
    static QRectF squareGeometry(const QPointF &s, const QPointF &q);
    static QRectF circleGeometry(const QPointF &s, const QPointF &q);

public slots:
    void slotTextBold(bool bold);
    void slotTextItalic(bool italic);
    void slotTextUnderline(bool underline);
    void slotTextColor(QColor *color);
    void slotFontFamily(QString family);
    void slotFontSize(int size);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QTextDocument *m_pendingTextDocument = nullptr;
    bool m_textBold = false;
    bool m_textItalic = false;
    bool m_textUnderline = false;
    QColor m_textColor;
    QString m_fontFamily;
    int m_fontSize = 16;
    QColor m_objectColor = Qt::red;
    int m_lineWidth = 5;
    double m_outlineWidth = 1.3;
    double m_scaleFactor = 1.0;
    QGraphicsLineItem *m_lineItem = nullptr;
    QGraphicsRectItem *m_rectItem = nullptr;
    QGraphicsEllipseItem *m_ellipseItem = nullptr;
    QGraphicsPathItem *m_pathItem = nullptr;
    int m_drawMode = DrawNone;
    QPointF m_startPoint;
};

#endif // KVXIMAGEEDITORGRAPHICSSCENE_H

#ifndef KVXIMAGEEDITORGRAPHICSVIEW_H
#define KVXIMAGEEDITORGRAPHICSVIEW_H

#include <QGraphicsView>

class KVXImageEditorGraphicsScene;

// The image editor's view. A mouse release with an active tool places the
// tool's object on the editor scene; selecting and dragging stay Qt's own.
class KVXImageEditorGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    // Tool codes; 0 is no tool. Arrows and triangles come in the directions
    // left, right, up, down in this order.
    enum Tool {
        NoTool = 0,
        ToolArrow1Left = 1,
        ToolArrow2Left = 5,
        ToolArrow3Left = 9,
        ToolArrow4Left = 13,
        ToolArrow5Left = 17,
        ToolArrow6Horizontal = 21,
        ToolArrow6Vertical = 22,
        ToolArrow7Left = 23,
        ToolTriangleLeft = 27,
        ToolSymbolX = 31,
        ToolFilledCircle = 32,
        ToolAsterisk = 33,
        ToolDiamond = 34,
        ToolTextSymbol1 = 35,
        ToolNumberSymbol1 = 39,
        ToolPopupTextSymbol1 = 49,
        ToolOwnSymbol = 64,
        ToolText = 65,
        ToolLine = 66,
        ToolSquare = 67,
        ToolRect = 68,
        ToolCircle = 69,
        ToolEllipse = 70,
        ToolPolygon = 71,
        ToolFreehand = 72
    };

    explicit KVXImageEditorGraphicsView(QWidget *parent = nullptr);

    KVXImageEditorGraphicsScene *editorScene() const { return m_editorScene; }
    void setEditorScene(KVXImageEditorGraphicsScene *scene) { m_editorScene = scene; }
    int tool() const { return m_tool; }
    void setTool(int tool) { m_tool = tool; }
    void resetTool();
    // A text or own symbol that its dialog confirmed but no click placed
    // yet goes in the middle of what the view shows of the picture, selected;
    // true when it was placed.
    bool placePendingText();

    // Character, family, size factor and weight of a font symbol tool
    // (23-26, 35-63); false for any other code.
    struct FontSymbol
    {
        QChar character;
        const char *family;
        int sizeFactor;
        bool bold;
    };
    static bool fontSymbol(int tool, FontSymbol *symbol);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Creates or continues the object of the current tool; true when the
    // object is complete.
    bool place(const QPointF &at, const QPoint &viewPos, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers);
    bool placePolygonSymbol(const QPointF &at);
    bool placePath(const QPointF &at, const QPoint &viewPos);
    bool placeFontSymbol(const QPointF &at);
    bool placeText(const QPointF &at);
    bool placeTwoClickShape(const QPointF &at);
    bool placePolygon(const QPointF &at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    bool placeFreehand(const QPointF &at);
    void finishPath();

    KVXImageEditorGraphicsScene *m_editorScene = nullptr;
    int m_tool = NoTool;
};

#endif // KVXIMAGEEDITORGRAPHICSVIEW_H

#ifndef KVXGRAPHICSTEXTITEM_H
#define KVXGRAPHICSTEXTITEM_H

#include <QColor>
#include <QGraphicsTextItem>

class KVXImageEditorGraphicsScene;
class QTextDocument;

// A text drawing object: a user's text, an own symbol or a font symbol. It
// remembers the format it was made with, so that a double-click can reopen the
// text dialog with it. Symbols are not edited that way.
class KVXGraphicsTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    KVXGraphicsTextItem();

    KVXImageEditorGraphicsScene *editorScene() const { return m_editorScene; }
    void setEditorScene(KVXImageEditorGraphicsScene *scene) { m_editorScene = scene; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    bool textBold() const { return m_textBold; }
    void setTextBold(bool bold) { m_textBold = bold; }
    bool textItalic() const { return m_textItalic; }
    void setTextItalic(bool italic) { m_textItalic = italic; }
    bool textUnderline() const { return m_textUnderline; }
    void setTextUnderline(bool underline) { m_textUnderline = underline; }
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family) { m_fontFamily = family; }
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size) { m_fontSize = size; }
    bool isSymbol() const { return m_isSymbol; }
    void setIsSymbol(bool symbol) { m_isSymbol = symbol; }

public slots:
    void slotTextFontFamily(QString family);
    void slotTextFontSize(int size);
    void slotTextColor(QColor *color);
    void slotTextBold(bool bold);
    void slotTextItalic(bool italic);
    void slotTextUnderline(bool underline);
    void slotTextDocumentChanged(QTextDocument *document);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    KVXImageEditorGraphicsScene *m_editorScene = nullptr;
    QColor m_textColor;
    bool m_textBold = false;
    bool m_textItalic = false;
    bool m_textUnderline = false;
    QString m_fontFamily;
    int m_fontSize = 16;
    bool m_isSymbol = false;
};

#endif // KVXGRAPHICSTEXTITEM_H

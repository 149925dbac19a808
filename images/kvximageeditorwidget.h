#ifndef KVXIMAGEEDITORWIDGET_H
#define KVXIMAGEEDITORWIDGET_H

#include "images/kvximageeditorgraphicsscene.h"

#include <QDialog>
#include <QPixmap>

class KVXDocument;
class KVXImageEditorGraphicsView;
class QGraphicsPixmapItem;
class QMenu;
class QPushButton;
class QTextDocument;
class QToolButton;

namespace Ui {
class KVXImageEditorWidgetClass;
}

// The modal editor in which the user annotates a stored photo (photo mode) or
// draws a new sketch for a daily report (sketch mode, image id -1). Drawing
// objects stay items of the scene until OK paints them into the picture and
// stores it; no drawing data survives the editor.
//
// Callers create it as a local object, run exec() and read newImageId() after
// an accepted sketch. The picture is taken by value; the caller's pixmap is
// never changed.
class KVXImageEditorWidget : public QDialog
{
    Q_OBJECT

public:
    KVXImageEditorWidget(KVXDocument *document, int imageId, int reportId, QPixmap pixmap,
                         int sketchCategory, QWidget *parent);
    ~KVXImageEditorWidget() override;

    // The id of the image row OK stored for a new sketch; -1 otherwise.
    int newImageId() const { return m_storedImageId; }
    // The report editor's name for the same id.
    int storedImageId() const { return m_storedImageId; }

    // A white canvas of the size in the settings "sketch/width" and
    // "sketch/height". A size under one pixel or over the document's picture
    // limit gives 800 x 600 and a message.
    static QPixmap sketchCanvas(QWidget *parent);

    KVXImageEditorGraphicsScene *scene() { return &m_scene; }
    KVXImageEditorGraphicsView *view() const;
    QPixmap pixmap() const { return m_pixmap; }
    QMenu *lineWidthMenu() const { return m_menuLineWidth; }

    bool resetTool();
    // What the editor tells once a text waits for the click that places it.
    static QString placeTextHint();
    // Hides every visible pop-up; true when one was visible.
    bool hidePopups();
    void setLineWidth(int pixels);

    // The picture with every drawing object painted in, as OK stores it.
    QPixmap paintedPixmap() const;

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void on_toolButtonText_clicked();
    void on_toolButtonRotateLeft_clicked();
    void on_toolButtonRotateRight_clicked();
    void on_toolButtonUpscale_clicked();
    void on_toolButtonDownscale_clicked();
    void on_toolButtonColor_clicked();
    void slotTextDocumentChanged(QTextDocument *document);
    void slotTextSymbol16Clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void checkFonts();
    void initArrowPopup(QWidget *popup, QPushButton *const buttons[4], int iconSize);
    void initDoubleArrowPopup(QWidget *popup, QPushButton *left, QPushButton *up);
    void initArrow7Popup();
    void initNumberSymbolPopup();
    void initTextSymbolPopup();
    void initLineWidthMenu();
    void connectTools();
    void finishPopup(QWidget *popup, QWidget *frame, int rows, QPushButton *const *buttons,
                     int count);
    void showPopup(QToolButton *button, QWidget *popup, QSize minimumSize);
    void togglePopup(QToolButton *button, QWidget *popup, QSize minimumSize);
    void chooseTool(QWidget *popup, int tool);
    void chooseDrawingTool(int tool, int drawMode);
    void chooseLineWidth(int n);
    // The text dialog of the text tool and of the own symbol: what it starts
    // with, and the tool that places the result once accepted.
    void enterText(int mode, const QString &family, int size, const QColor &color, int tool);
    void rotateSelected(double degrees, const QString &title);
    void scaleSelected(bool enlarge, const QString &title);
    bool confirmDiscard();
    bool store(const QPixmap &painted);
    void fitPicture();
    QList<QWidget *> popups() const;

    Ui::KVXImageEditorWidgetClass *ui;
    KVXImageEditorGraphicsScene m_scene;
    KVXDocument *m_document;
    int m_sketchCategory;
    int m_imageId;
    int m_reportId;
    int m_storedImageId = -1;
    QPixmap m_pixmap;
    QGraphicsPixmapItem *m_pixmapItem = nullptr;
    QWidget *m_popupArrow[7] = {};
    QPushButton *m_arrowButtons[7][4] = {};
    QWidget *m_popupTriangle = nullptr;
    QPushButton *m_triangleButtons[4] = {};
    QWidget *m_popupNumberSymbols = nullptr;
    QPushButton *m_numberSymbolButtons[10] = {};
    QWidget *m_popupTextSymbols = nullptr;
    QPushButton *m_textSymbolButtons[16] = {};
    QMenu *m_menuLineWidth = nullptr;
};

#endif // KVXIMAGEEDITORWIDGET_H

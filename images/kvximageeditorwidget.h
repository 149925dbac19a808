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
    void on_toolButtonLine_clicked();
    void on_toolButtonPolygon_clicked();
    void on_toolButtonSquare_clicked();
    void on_toolButtonRect_clicked();
    void on_toolButtonCircle_clicked();
    void on_toolButtonEllipse_clicked();
    void on_toolButtonText_clicked();
    void on_toolButtonFreehand_clicked();
    void on_toolButtonArrow1_clicked();
    void on_toolButtonArrow2_clicked();
    void on_toolButtonArrow3_clicked();
    void on_toolButtonArrow4_clicked();
    void on_toolButtonArrow5_clicked();
    void on_toolButtonArrow6_clicked();
    void on_toolButtonArrow7_clicked();
    void on_toolButtonTriangle_clicked();
    void on_toolButtonNumberSymbols_clicked();
    void on_toolButtonOtherTextSymbols_clicked();
    void on_toolButtonSymbolX_clicked();
    void on_toolButtonSymbolFilledCircle_clicked();
    void on_toolButtonSymbolAsterisk_clicked();
    void on_toolButtonSymbolDiamond_clicked();
    void on_toolButtonTextSymbol1_clicked();
    void on_toolButtonTextSymbol2_clicked();
    void on_toolButtonTextSymbol3_clicked();
    void on_toolButtonTextSymbol4_clicked();
    void on_toolButtonRotateLeft_clicked();
    void on_toolButtonRotateRight_clicked();
    void on_toolButtonUpscale_clicked();
    void on_toolButtonDownscale_clicked();
    void on_toolButtonColor_clicked();
    void slotTextDocumentChanged(QTextDocument *document);
    void slotArrow1LeftClicked();
    void slotArrow1RightClicked();
    void slotArrow1UpClicked();
    void slotArrow1DownClicked();
    void slotArrow2LeftClicked();
    void slotArrow2RightClicked();
    void slotArrow2UpClicked();
    void slotArrow2DownClicked();
    void slotArrow3LeftClicked();
    void slotArrow3RightClicked();
    void slotArrow3UpClicked();
    void slotArrow3DownClicked();
    void slotArrow4LeftClicked();
    void slotArrow4RightClicked();
    void slotArrow4UpClicked();
    void slotArrow4DownClicked();
    void slotArrow5LeftClicked();
    void slotArrow5RightClicked();
    void slotArrow5UpClicked();
    void slotArrow5DownClicked();
    void slotArrow6LeftClicked();
    void slotArrow6UpClicked();
    void slotArrow7LeftClicked();
    void slotArrow7RightClicked();
    void slotArrow7UpClicked();
    void slotArrow7DownClicked();
    void slotTriangleLeftClicked();
    void slotTriangleRightClicked();
    void slotTriangleUpClicked();
    void slotTriangleDownClicked();
    void slotNumberSymbol1Clicked();
    void slotNumberSymbol2Clicked();
    void slotNumberSymbol3Clicked();
    void slotNumberSymbol4Clicked();
    void slotNumberSymbol5Clicked();
    void slotNumberSymbol6Clicked();
    void slotNumberSymbol7Clicked();
    void slotNumberSymbol8Clicked();
    void slotNumberSymbol9Clicked();
    void slotNumberSymbol10Clicked();
    void slotTextSymbol1Clicked();
    void slotTextSymbol2Clicked();
    void slotTextSymbol3Clicked();
    void slotTextSymbol4Clicked();
    void slotTextSymbol5Clicked();
    void slotTextSymbol6Clicked();
    void slotTextSymbol7Clicked();
    void slotTextSymbol8Clicked();
    void slotTextSymbol9Clicked();
    void slotTextSymbol10Clicked();
    void slotTextSymbol11Clicked();
    void slotTextSymbol12Clicked();
    void slotTextSymbol13Clicked();
    void slotTextSymbol14Clicked();
    void slotTextSymbol15Clicked();
    void slotTextSymbol16Clicked();
    void slotSetLineWidth1();
    void slotSetLineWidth2();
    void slotSetLineWidth3();
    void slotSetLineWidth4();
    void slotSetLineWidth5();
    void slotSetLineWidth6();
    void slotSetLineWidth7();
    void slotSetLineWidth8();
    void slotSetLineWidth9();
    void slotSetLineWidth10();
    void slotSetLineWidth11();
    void slotSetLineWidth12();
    void slotSetLineWidth13();
    void slotSetLineWidth14();
    void slotSetLineWidth15();
    void slotSetLineWidth16();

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

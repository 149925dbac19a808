#include "images/kvximageeditorwidget.h"

#include "ui_kvximageeditorwidget.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "document/kvxsketchcanvas.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvxgraphicstextitem.h"
#include "images/kvximageeditorfonts.h"
#include "images/kvximageeditorgraphicsview.h"
#include "images/kvxtexteditor.h"
#include "images/kvxtoolcursor.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDate>
#include <QFrame>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
const QString ResourcePath = QStringLiteral(":/KVXMainWindow/Resources/");

QIcon resourceIcon(const QString &name)
{
    return QIcon(ResourcePath + name);
}

QPushButton *iconButton(const QString &iconName)
{
    QPushButton *button = new QPushButton(resourceIcon(iconName), QString());
    return button;
}

QPushButton *textButton()
{
    return new QPushButton(QString());
}

QTextCharFormat foregroundFormat(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(QBrush(colour, Qt::SolidPattern));
    return format;
}

void mergeIntoDocument(QTextDocument *document, const QTextCharFormat &format)
{
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
}
} // namespace

KVXImageEditorWidget::KVXImageEditorWidget(KVXDocument *document, int imageId, int reportId,
                                           QPixmap pixmap, int sketchCategory, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::KVXImageEditorWidgetClass())
    , m_document(document)
    , m_sketchCategory(sketchCategory)
    , m_imageId(imageId)
    , m_reportId(reportId)
{
    KVXImageEditorFonts::ensureLoaded();

    const char *directions[] = { "left", "right", "up", "down" };
    for (int style = 0; style < 7; ++style) {
        m_popupArrow[style] = new QWidget(this);
        m_popupArrow[style]->setObjectName(QStringLiteral("popupArrow%1").arg(style + 1));
        for (int d = 0; d < 4; ++d) {
            if (style == 5 && (d == 1 || d == 3))
                continue; // the double arrow has two directions only
            m_arrowButtons[style][d] = style == 6
                ? textButton()
                : iconButton(QStringLiteral("icon-fotoeditor-arrow-%1-%2.png")
                                 .arg(style + 1)
                                 .arg(QLatin1String(directions[d])));
        }
    }
    m_popupTriangle = new QWidget(this);
    m_popupTriangle->setObjectName(QStringLiteral("popupTriangle"));
    for (int d = 0; d < 4; ++d)
        m_triangleButtons[d] = iconButton(
            QStringLiteral("icon-fotoeditor-triangle-%1.png").arg(QLatin1String(directions[d])));
    m_popupNumberSymbols = new QWidget(this);
    m_popupNumberSymbols->setObjectName(QStringLiteral("popupNumberSymbols"));
    for (QPushButton *&button : m_numberSymbolButtons)
        button = textButton();
    m_popupTextSymbols = new QWidget(this);
    m_popupTextSymbols->setObjectName(QStringLiteral("popupTextSymbols"));
    for (QPushButton *&button : m_textSymbolButtons)
        button = textButton();
    m_menuLineWidth = new QMenu(this);

    checkFonts();

    m_pixmap = pixmap;
    ui->setupUi(this);

    if (m_imageId == -1) {
        setWindowTitle(tr("Skizze erstellen"));
        setWindowIcon(resourceIcon(QStringLiteral("icon-skizze.png")));
        ui->graphicsViewImageEditor->setBackgroundBrush(QBrush(Qt::gray, Qt::SolidPattern));
    } else {
        setWindowIcon(resourceIcon(QStringLiteral("icon-fotos.png")));
    }
    ui->dockWidget->setTitleBarWidget(new QWidget(ui->dockWidget));

    KVXImageEditorGraphicsView *graphicsView = ui->graphicsViewImageEditor;
    graphicsView->setScene(&m_scene);
    m_pixmapItem = m_scene.addPixmap(m_pixmap);
    graphicsView->setSceneRect(QRectF(m_pixmap.rect()));
    graphicsView->resetTransform();
    graphicsView->setEditorScene(&m_scene);

    const double scale = qMax(m_pixmap.width(), m_pixmap.height()) / 600.0;
    m_scene.setScaleFactor(scale);
    m_scene.setLineWidth(int(5.0 * scale));
    m_scene.setOutlineWidth(3.0);

    const int arrowIconSizes[] = { 24, 24, 20, 18, 18 };
    for (int style = 0; style < 5; ++style)
        initArrowPopup(m_popupArrow[style], m_arrowButtons[style], arrowIconSizes[style]);
    initDoubleArrowPopup(m_popupArrow[5], m_arrowButtons[5][0], m_arrowButtons[5][2]);
    void (KVXImageEditorWidget::*arrowSlots[7][4])() = {
        { &KVXImageEditorWidget::slotArrow1LeftClicked,
          &KVXImageEditorWidget::slotArrow1RightClicked, &KVXImageEditorWidget::slotArrow1UpClicked,
          &KVXImageEditorWidget::slotArrow1DownClicked },
        { &KVXImageEditorWidget::slotArrow2LeftClicked,
          &KVXImageEditorWidget::slotArrow2RightClicked, &KVXImageEditorWidget::slotArrow2UpClicked,
          &KVXImageEditorWidget::slotArrow2DownClicked },
        { &KVXImageEditorWidget::slotArrow3LeftClicked,
          &KVXImageEditorWidget::slotArrow3RightClicked, &KVXImageEditorWidget::slotArrow3UpClicked,
          &KVXImageEditorWidget::slotArrow3DownClicked },
        { &KVXImageEditorWidget::slotArrow4LeftClicked,
          &KVXImageEditorWidget::slotArrow4RightClicked, &KVXImageEditorWidget::slotArrow4UpClicked,
          &KVXImageEditorWidget::slotArrow4DownClicked },
        { &KVXImageEditorWidget::slotArrow5LeftClicked,
          &KVXImageEditorWidget::slotArrow5RightClicked, &KVXImageEditorWidget::slotArrow5UpClicked,
          &KVXImageEditorWidget::slotArrow5DownClicked },
        { &KVXImageEditorWidget::slotArrow6LeftClicked, nullptr,
          &KVXImageEditorWidget::slotArrow6UpClicked, nullptr },
        { &KVXImageEditorWidget::slotArrow7LeftClicked,
          &KVXImageEditorWidget::slotArrow7RightClicked, &KVXImageEditorWidget::slotArrow7UpClicked,
          &KVXImageEditorWidget::slotArrow7DownClicked },
    };
    initArrow7Popup();
    for (int style = 0; style < 7; ++style) {
        for (int d = 0; d < 4; ++d) {
            if (m_arrowButtons[style][d])
                connect(m_arrowButtons[style][d], &QPushButton::clicked, this,
                        arrowSlots[style][d]);
        }
    }
    initArrowPopup(m_popupTriangle, m_triangleButtons, 18);
    connect(m_triangleButtons[0], &QPushButton::clicked, this,
            &KVXImageEditorWidget::slotTriangleLeftClicked);
    connect(m_triangleButtons[1], &QPushButton::clicked, this,
            &KVXImageEditorWidget::slotTriangleRightClicked);
    connect(m_triangleButtons[2], &QPushButton::clicked, this,
            &KVXImageEditorWidget::slotTriangleUpClicked);
    connect(m_triangleButtons[3], &QPushButton::clicked, this,
            &KVXImageEditorWidget::slotTriangleDownClicked);
    initNumberSymbolPopup();
    void (KVXImageEditorWidget::*numberSlots[10])()
        = { &KVXImageEditorWidget::slotNumberSymbol1Clicked,
            &KVXImageEditorWidget::slotNumberSymbol2Clicked,
            &KVXImageEditorWidget::slotNumberSymbol3Clicked,
            &KVXImageEditorWidget::slotNumberSymbol4Clicked,
            &KVXImageEditorWidget::slotNumberSymbol5Clicked,
            &KVXImageEditorWidget::slotNumberSymbol6Clicked,
            &KVXImageEditorWidget::slotNumberSymbol7Clicked,
            &KVXImageEditorWidget::slotNumberSymbol8Clicked,
            &KVXImageEditorWidget::slotNumberSymbol9Clicked,
            &KVXImageEditorWidget::slotNumberSymbol10Clicked };
    for (int i = 0; i < 10; ++i)
        connect(m_numberSymbolButtons[i], &QPushButton::clicked, this, numberSlots[i]);
    initTextSymbolPopup();
    void (KVXImageEditorWidget::*textSlots[16])()
        = { &KVXImageEditorWidget::slotTextSymbol1Clicked,
            &KVXImageEditorWidget::slotTextSymbol2Clicked,
            &KVXImageEditorWidget::slotTextSymbol3Clicked,
            &KVXImageEditorWidget::slotTextSymbol4Clicked,
            &KVXImageEditorWidget::slotTextSymbol5Clicked,
            &KVXImageEditorWidget::slotTextSymbol6Clicked,
            &KVXImageEditorWidget::slotTextSymbol7Clicked,
            &KVXImageEditorWidget::slotTextSymbol8Clicked,
            &KVXImageEditorWidget::slotTextSymbol9Clicked,
            &KVXImageEditorWidget::slotTextSymbol10Clicked,
            &KVXImageEditorWidget::slotTextSymbol11Clicked,
            &KVXImageEditorWidget::slotTextSymbol12Clicked,
            &KVXImageEditorWidget::slotTextSymbol13Clicked,
            &KVXImageEditorWidget::slotTextSymbol14Clicked,
            &KVXImageEditorWidget::slotTextSymbol15Clicked,
            &KVXImageEditorWidget::slotTextSymbol16Clicked };
    for (int i = 0; i < 16; ++i)
        connect(m_textSymbolButtons[i], &QPushButton::clicked, this, textSlots[i]);
    initLineWidthMenu();
}

KVXImageEditorWidget::~KVXImageEditorWidget()
{
    // The scene is destroyed before the view that shows it.
    ui->graphicsViewImageEditor->setScene(nullptr);
    ui->graphicsViewImageEditor->setEditorScene(nullptr);
    delete ui;
}

KVXImageEditorGraphicsView *KVXImageEditorWidget::view() const
{
    return ui->graphicsViewImageEditor;
}

QPixmap KVXImageEditorWidget::sketchCanvas(QWidget *parent)
{
    KvxError notice;
    const QPixmap canvas = KVXSketchCanvas::make(&notice);
    KVXMessage::showError(parent, notice);
    return canvas;
}

void KVXImageEditorWidget::checkFonts()
{
    const QStringList missing = KVXImageEditorFonts::missingFonts();
    if (missing.isEmpty())
        return;
    const bool sketch = m_imageId == -1;
    QString text = tr("Folgende Schriften sind auf Ihrem System nicht installiert:");
    for (const QString &name : missing)
        text += QLatin1Char('\n') + name;
    text += sketch ? tr("\nSie müssen diese Schriften installieren, um den vollen Funktionsumfang "
                        "des Skizzeneditors nutzen zu können.")
                   : tr("\nSie müssen diese Schriften installieren, um den vollen Funktionsumfang "
                        "des Fotoeditors nutzen zu können.");
    KVXMessage::warning(this,
                        sketch ? tr("Fehlende Schriften im Skizzeneditor")
                               : tr("Fehlende Schriften im Fotoeditor"),
                        text, QMessageBox::Ok);
}

void KVXImageEditorWidget::finishPopup(QWidget *popup, QWidget *frame, int rows,
                                       QPushButton *const *buttons, int count)
{
    Q_UNUSED(frame)
    popup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassGraphicsProxyWidget);
    QFrame *box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Plain);
    const int perRow = (count + rows - 1) / rows;
    QVBoxLayout *column = rows > 1 ? new QVBoxLayout : nullptr;
    QHBoxLayout *row = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!buttons[i])
            continue;
        if (!row || (rows > 1 && i % perRow == 0)) {
            row = new QHBoxLayout;
            row->setSpacing(0);
            row->setContentsMargins(0, 0, 0, 0);
            if (column)
                column->addLayout(row);
        }
        buttons[i]->setFlat(true);
        row->addWidget(buttons[i]);
    }
    if (column) {
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        box->setLayout(column);
    } else {
        box->setLayout(row);
    }
    QGridLayout *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->addWidget(box);
    popup->setLayout(grid);
}

void KVXImageEditorWidget::initArrowPopup(QWidget *popup, QPushButton *const buttons[4],
                                          int iconSize)
{
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setMinimumSize(28, 28);
        buttons[i]->setIconSize(QSize(iconSize, iconSize));
    }
    finishPopup(popup, nullptr, 1, buttons, 4);
}

void KVXImageEditorWidget::initDoubleArrowPopup(QWidget *popup, QPushButton *left, QPushButton *up)
{
    QPushButton *const buttons[] = { left, up };
    for (QPushButton *button : buttons) {
        button->setMinimumSize(28, 28);
        button->setIconSize(QSize(20, 20));
    }
    finishPopup(popup, nullptr, 1, buttons, 2);
}

void KVXImageEditorWidget::initArrow7Popup()
{
    QFont font(QStringLiteral("Wingdings"));
    font.setPointSize(22);
    const char letters[] = { 'E', 'F', 'G', 'H' };
    for (int i = 0; i < 4; ++i) {
        QPushButton *button = m_arrowButtons[6][i];
        button->setFixedSize(30, 30);
        button->setFont(font);
        button->setText(QString(QLatin1Char(letters[i])));
    }
    finishPopup(m_popupArrow[6], nullptr, 1, m_arrowButtons[6], 4);
}

void KVXImageEditorWidget::initNumberSymbolPopup()
{
    QFont font;
    for (int i = 0; i < 10; ++i) {
        font.setFamily(QStringLiteral("Wingdings"));
        font.setPointSize(22);
        QPushButton *button = m_numberSymbolButtons[i];
        button->setFixedSize(30, 30);
        button->setFont(font);
        button->setText(QString(QChar(ushort(0x81 + i))));
    }
    finishPopup(m_popupNumberSymbols, nullptr, 2, m_numberSymbolButtons, 10);
}

void KVXImageEditorWidget::initTextSymbolPopup()
{
    struct Face
    {
        const char *family;
        int size;
        ushort character;
    };
    static const Face faces[15] = { { "Arial", 22, 0xB1 },
                                    { "Lucida Sans Unicode", 22, 0x2299 },
                                    { "Lucida Sans Unicode", 22, 0x22A1 },
                                    { "Lucida Sans Unicode", 20, 0x2205 },
                                    { "Lucida Sans Unicode", 22, 0x22BE },
                                    { "Lucida Sans Unicode", 22, 0x2222 },
                                    { "Lucida Sans Unicode", 22, 0x2298 },
                                    { "Lucida Sans Unicode", 22, 0x25CC },
                                    { "Lucida Sans Unicode", 22, 0x25EC },
                                    { "Lucida Sans Unicode", 22, 0x22BC },
                                    { "Wingdings", 22, 0xB1 },
                                    { "Wingdings", 22, 'z' },
                                    { "Wingdings", 20, 'P' },
                                    { "Wingdings", 22, 'J' },
                                    { "Wingdings", 22, 'L' } };
    // One font object for all buttons: bold, once on at button 13, stays on.
    QFont font;
    for (int i = 0; i < 16; ++i) {
        QPushButton *button = m_textSymbolButtons[i];
        button->setFixedSize(30, 30);
        if (i == 12)
            font.setBold(true);
        if (i < 15) {
            font.setFamily(QLatin1String(faces[i].family));
            font.setPointSize(faces[i].size);
            button->setText(QString(QChar(faces[i].character)));
        } else {
            font.setFamily(QStringLiteral("Arial"));
            font.setPointSize(22);
            button->setText(QStringLiteral("..."));
            button->setToolTip(tr("Eigenes Symbol erstellen"));
        }
        button->setFont(font);
    }
    finishPopup(m_popupTextSymbols, nullptr, 2, m_textSymbolButtons, 16);
}

void KVXImageEditorWidget::initLineWidthMenu()
{
    void (KVXImageEditorWidget::*widthSlots[16])()
        = { &KVXImageEditorWidget::slotSetLineWidth1,  &KVXImageEditorWidget::slotSetLineWidth2,
            &KVXImageEditorWidget::slotSetLineWidth3,  &KVXImageEditorWidget::slotSetLineWidth4,
            &KVXImageEditorWidget::slotSetLineWidth5,  &KVXImageEditorWidget::slotSetLineWidth6,
            &KVXImageEditorWidget::slotSetLineWidth7,  &KVXImageEditorWidget::slotSetLineWidth8,
            &KVXImageEditorWidget::slotSetLineWidth9,  &KVXImageEditorWidget::slotSetLineWidth10,
            &KVXImageEditorWidget::slotSetLineWidth11, &KVXImageEditorWidget::slotSetLineWidth12,
            &KVXImageEditorWidget::slotSetLineWidth13, &KVXImageEditorWidget::slotSetLineWidth14,
            &KVXImageEditorWidget::slotSetLineWidth15, &KVXImageEditorWidget::slotSetLineWidth16 };
    for (int n = 1; n <= 16; ++n) {
        const QString text
            = n < 10 ? QStringLiteral("  %1pt").arg(n) : QStringLiteral("%1pt").arg(n);
        QAction *action = m_menuLineWidth->addAction(
            resourceIcon(QStringLiteral("icon-fotoeditor-linewidth%1.png").arg(n)), text);
        connect(action, &QAction::triggered, this, widthSlots[n - 1]);
    }
    m_menuLineWidth->adjustSize();
    ui->toolButtonLineWidth->setMenu(m_menuLineWidth);
    ui->toolButtonLineWidth->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator{ image: none; }"));
}

QList<QWidget *> KVXImageEditorWidget::popups() const
{
    QList<QWidget *> all;
    for (QWidget *popup : m_popupArrow)
        all.append(popup);
    all << m_popupTriangle << m_popupNumberSymbols << m_popupTextSymbols;
    return all;
}

bool KVXImageEditorWidget::hidePopups()
{
    bool hidden = false;
    for (QWidget *popup : popups()) {
        if (popup->isVisible()) {
            popup->hide();
            hidden = true;
        }
    }
    return hidden;
}

bool KVXImageEditorWidget::resetTool()
{
    // Every command begins here: a text the user confirmed is placed where
    // it can be seen and moved, never dropped because no click placed it.
    ui->graphicsViewImageEditor->placePendingText();
    ui->graphicsViewImageEditor->resetTool();
    return hidePopups();
}

void KVXImageEditorWidget::showPopup(QToolButton *button, QWidget *popup, QSize minimumSize)
{
    // Beside the button, measured from the button itself: the panel lies in a
    // dock, so the window's own coordinates would put the frame elsewhere.
    const QPoint beside(button->width() + ui->gridLayout->horizontalSpacing() + 2,
                        ui->gridLayout->verticalSpacing() + 1);
    const QPoint global = button->mapToGlobal(beside);
    popup->setMinimumSize(minimumSize);
    popup->show();
    popup->move(global);
}

void KVXImageEditorWidget::togglePopup(QToolButton *button, QWidget *popup, QSize minimumSize)
{
    if (popup->isVisible()) {
        resetTool();
        return;
    }
    resetTool();
    showPopup(button, popup, minimumSize);
}

void KVXImageEditorWidget::chooseTool(QWidget *popup, int tool)
{
    resetTool();
    popup->hide();
    ui->graphicsViewImageEditor->setTool(tool);
}

void KVXImageEditorWidget::chooseDrawingTool(int tool, int drawMode)
{
    resetTool();
    ui->graphicsViewImageEditor->setTool(tool);
    if (drawMode)
        m_scene.setDrawMode(drawMode);
}

void KVXImageEditorWidget::on_toolButtonLine_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolLine, KVXImageEditorGraphicsScene::DrawLine);
}

void KVXImageEditorWidget::on_toolButtonSquare_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolSquare,
                      KVXImageEditorGraphicsScene::DrawSquare);
}

void KVXImageEditorWidget::on_toolButtonRect_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolRect, KVXImageEditorGraphicsScene::DrawRect);
}

void KVXImageEditorWidget::on_toolButtonCircle_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolCircle,
                      KVXImageEditorGraphicsScene::DrawCircle);
}

void KVXImageEditorWidget::on_toolButtonEllipse_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolEllipse,
                      KVXImageEditorGraphicsScene::DrawEllipse);
}

void KVXImageEditorWidget::on_toolButtonPolygon_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolPolygon,
                      KVXImageEditorGraphicsScene::DrawPolygon);
}

void KVXImageEditorWidget::on_toolButtonFreehand_clicked()
{
    chooseDrawingTool(KVXImageEditorGraphicsView::ToolFreehand,
                      KVXImageEditorGraphicsScene::DrawFreehand);
}

void KVXImageEditorWidget::on_toolButtonSymbolX_clicked()
{
    chooseDrawingTool(31, 0);
}

void KVXImageEditorWidget::on_toolButtonSymbolFilledCircle_clicked()
{
    chooseDrawingTool(32, 0);
}

void KVXImageEditorWidget::on_toolButtonSymbolAsterisk_clicked()
{
    chooseDrawingTool(33, 0);
}

void KVXImageEditorWidget::on_toolButtonSymbolDiamond_clicked()
{
    chooseDrawingTool(34, 0);
}

void KVXImageEditorWidget::on_toolButtonTextSymbol1_clicked()
{
    chooseDrawingTool(35, 0);
}

void KVXImageEditorWidget::on_toolButtonTextSymbol2_clicked()
{
    chooseDrawingTool(36, 0);
}

void KVXImageEditorWidget::on_toolButtonTextSymbol3_clicked()
{
    chooseDrawingTool(37, 0);
}

void KVXImageEditorWidget::on_toolButtonTextSymbol4_clicked()
{
    chooseDrawingTool(38, 0);
}

void KVXImageEditorWidget::on_toolButtonArrow1_clicked()
{
    togglePopup(ui->toolButtonArrow1, m_popupArrow[0], QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonArrow2_clicked()
{
    togglePopup(ui->toolButtonArrow2, m_popupArrow[1], QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonArrow3_clicked()
{
    togglePopup(ui->toolButtonArrow3, m_popupArrow[2], QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonArrow4_clicked()
{
    togglePopup(ui->toolButtonArrow4, m_popupArrow[3], QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonArrow5_clicked()
{
    togglePopup(ui->toolButtonArrow5, m_popupArrow[4], QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonArrow6_clicked()
{
    togglePopup(ui->toolButtonArrow6, m_popupArrow[5], QSize(60, 30));
}

void KVXImageEditorWidget::on_toolButtonArrow7_clicked()
{
    togglePopup(ui->toolButtonArrow7, m_popupArrow[6], QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonTriangle_clicked()
{
    togglePopup(ui->toolButtonTriangle, m_popupTriangle, QSize(120, 30));
}

void KVXImageEditorWidget::on_toolButtonNumberSymbols_clicked()
{
    togglePopup(ui->toolButtonNumberSymbols, m_popupNumberSymbols, QSize(180, 60));
}

void KVXImageEditorWidget::on_toolButtonOtherTextSymbols_clicked()
{
    togglePopup(ui->toolButtonOtherTextSymbols, m_popupTextSymbols, QSize(240, 60));
}

void KVXImageEditorWidget::slotArrow1LeftClicked()
{
    chooseTool(m_popupArrow[0], 1);
}

void KVXImageEditorWidget::slotArrow1RightClicked()
{
    chooseTool(m_popupArrow[0], 2);
}

void KVXImageEditorWidget::slotArrow1UpClicked()
{
    chooseTool(m_popupArrow[0], 3);
}

void KVXImageEditorWidget::slotArrow1DownClicked()
{
    chooseTool(m_popupArrow[0], 4);
}

void KVXImageEditorWidget::slotArrow2LeftClicked()
{
    chooseTool(m_popupArrow[1], 5);
}

void KVXImageEditorWidget::slotArrow2RightClicked()
{
    chooseTool(m_popupArrow[1], 6);
}

void KVXImageEditorWidget::slotArrow2UpClicked()
{
    chooseTool(m_popupArrow[1], 7);
}

void KVXImageEditorWidget::slotArrow2DownClicked()
{
    chooseTool(m_popupArrow[1], 8);
}

void KVXImageEditorWidget::slotArrow3LeftClicked()
{
    chooseTool(m_popupArrow[2], 9);
}

void KVXImageEditorWidget::slotArrow3RightClicked()
{
    chooseTool(m_popupArrow[2], 10);
}

void KVXImageEditorWidget::slotArrow3UpClicked()
{
    chooseTool(m_popupArrow[2], 11);
}

void KVXImageEditorWidget::slotArrow3DownClicked()
{
    chooseTool(m_popupArrow[2], 12);
}

void KVXImageEditorWidget::slotArrow4LeftClicked()
{
    chooseTool(m_popupArrow[3], 13);
}

void KVXImageEditorWidget::slotArrow4RightClicked()
{
    chooseTool(m_popupArrow[3], 14);
}

void KVXImageEditorWidget::slotArrow4UpClicked()
{
    chooseTool(m_popupArrow[3], 15);
}

void KVXImageEditorWidget::slotArrow4DownClicked()
{
    chooseTool(m_popupArrow[3], 16);
}

void KVXImageEditorWidget::slotArrow5LeftClicked()
{
    chooseTool(m_popupArrow[4], 17);
}

void KVXImageEditorWidget::slotArrow5RightClicked()
{
    chooseTool(m_popupArrow[4], 18);
}

void KVXImageEditorWidget::slotArrow5UpClicked()
{
    chooseTool(m_popupArrow[4], 19);
}

void KVXImageEditorWidget::slotArrow5DownClicked()
{
    chooseTool(m_popupArrow[4], 20);
}

void KVXImageEditorWidget::slotArrow6LeftClicked()
{
    chooseTool(m_popupArrow[5], 21);
}

void KVXImageEditorWidget::slotArrow6UpClicked()
{
    chooseTool(m_popupArrow[5], 22);
}

void KVXImageEditorWidget::slotArrow7LeftClicked()
{
    chooseTool(m_popupArrow[6], 23);
}

void KVXImageEditorWidget::slotArrow7RightClicked()
{
    chooseTool(m_popupArrow[6], 24);
}

void KVXImageEditorWidget::slotArrow7UpClicked()
{
    chooseTool(m_popupArrow[6], 25);
}

void KVXImageEditorWidget::slotArrow7DownClicked()
{
    chooseTool(m_popupArrow[6], 26);
}

void KVXImageEditorWidget::slotTriangleLeftClicked()
{
    chooseTool(m_popupTriangle, 27);
}

void KVXImageEditorWidget::slotTriangleRightClicked()
{
    chooseTool(m_popupTriangle, 28);
}

void KVXImageEditorWidget::slotTriangleUpClicked()
{
    chooseTool(m_popupTriangle, 29);
}

void KVXImageEditorWidget::slotTriangleDownClicked()
{
    chooseTool(m_popupTriangle, 30);
}

void KVXImageEditorWidget::slotNumberSymbol1Clicked()
{
    chooseTool(m_popupNumberSymbols, 39);
}

void KVXImageEditorWidget::slotNumberSymbol2Clicked()
{
    chooseTool(m_popupNumberSymbols, 40);
}

void KVXImageEditorWidget::slotNumberSymbol3Clicked()
{
    chooseTool(m_popupNumberSymbols, 41);
}

void KVXImageEditorWidget::slotNumberSymbol4Clicked()
{
    chooseTool(m_popupNumberSymbols, 42);
}

void KVXImageEditorWidget::slotNumberSymbol5Clicked()
{
    chooseTool(m_popupNumberSymbols, 43);
}

void KVXImageEditorWidget::slotNumberSymbol6Clicked()
{
    chooseTool(m_popupNumberSymbols, 44);
}

void KVXImageEditorWidget::slotNumberSymbol7Clicked()
{
    chooseTool(m_popupNumberSymbols, 45);
}

void KVXImageEditorWidget::slotNumberSymbol8Clicked()
{
    chooseTool(m_popupNumberSymbols, 46);
}

void KVXImageEditorWidget::slotNumberSymbol9Clicked()
{
    chooseTool(m_popupNumberSymbols, 47);
}

void KVXImageEditorWidget::slotNumberSymbol10Clicked()
{
    chooseTool(m_popupNumberSymbols, 48);
}

void KVXImageEditorWidget::slotTextSymbol1Clicked()
{
    chooseTool(m_popupTextSymbols, 49);
}

void KVXImageEditorWidget::slotTextSymbol2Clicked()
{
    chooseTool(m_popupTextSymbols, 50);
}

void KVXImageEditorWidget::slotTextSymbol3Clicked()
{
    chooseTool(m_popupTextSymbols, 51);
}

void KVXImageEditorWidget::slotTextSymbol4Clicked()
{
    chooseTool(m_popupTextSymbols, 52);
}

void KVXImageEditorWidget::slotTextSymbol5Clicked()
{
    chooseTool(m_popupTextSymbols, 53);
}

void KVXImageEditorWidget::slotTextSymbol6Clicked()
{
    chooseTool(m_popupTextSymbols, 54);
}

void KVXImageEditorWidget::slotTextSymbol7Clicked()
{
    chooseTool(m_popupTextSymbols, 55);
}

void KVXImageEditorWidget::slotTextSymbol8Clicked()
{
    chooseTool(m_popupTextSymbols, 56);
}

void KVXImageEditorWidget::slotTextSymbol9Clicked()
{
    chooseTool(m_popupTextSymbols, 57);
}

void KVXImageEditorWidget::slotTextSymbol10Clicked()
{
    chooseTool(m_popupTextSymbols, 58);
}

void KVXImageEditorWidget::slotTextSymbol11Clicked()
{
    chooseTool(m_popupTextSymbols, 59);
}

void KVXImageEditorWidget::slotTextSymbol12Clicked()
{
    chooseTool(m_popupTextSymbols, 60);
}

void KVXImageEditorWidget::slotTextSymbol13Clicked()
{
    chooseTool(m_popupTextSymbols, 61);
}

void KVXImageEditorWidget::slotTextSymbol14Clicked()
{
    chooseTool(m_popupTextSymbols, 62);
}

void KVXImageEditorWidget::slotTextSymbol15Clicked()
{
    chooseTool(m_popupTextSymbols, 63);
}

void KVXImageEditorWidget::slotSetLineWidth1()
{
    chooseLineWidth(1);
}

void KVXImageEditorWidget::slotSetLineWidth2()
{
    chooseLineWidth(2);
}

void KVXImageEditorWidget::slotSetLineWidth3()
{
    chooseLineWidth(3);
}

void KVXImageEditorWidget::slotSetLineWidth4()
{
    chooseLineWidth(4);
}

void KVXImageEditorWidget::slotSetLineWidth5()
{
    chooseLineWidth(5);
}

void KVXImageEditorWidget::slotSetLineWidth6()
{
    chooseLineWidth(6);
}

void KVXImageEditorWidget::slotSetLineWidth7()
{
    chooseLineWidth(7);
}

void KVXImageEditorWidget::slotSetLineWidth8()
{
    chooseLineWidth(8);
}

void KVXImageEditorWidget::slotSetLineWidth9()
{
    chooseLineWidth(9);
}

void KVXImageEditorWidget::slotSetLineWidth10()
{
    chooseLineWidth(10);
}

void KVXImageEditorWidget::slotSetLineWidth11()
{
    chooseLineWidth(11);
}

void KVXImageEditorWidget::slotSetLineWidth12()
{
    chooseLineWidth(12);
}

void KVXImageEditorWidget::slotSetLineWidth13()
{
    chooseLineWidth(13);
}

void KVXImageEditorWidget::slotSetLineWidth14()
{
    chooseLineWidth(14);
}

void KVXImageEditorWidget::slotSetLineWidth15()
{
    chooseLineWidth(15);
}

void KVXImageEditorWidget::slotSetLineWidth16()
{
    chooseLineWidth(16);
}

void KVXImageEditorWidget::slotTextDocumentChanged(QTextDocument *document)
{
    m_scene.setPendingTextDocument(document);
}

void KVXImageEditorWidget::on_toolButtonText_clicked()
{
    resetTool();
    enterText(KVXTextEditor::ModeEnterText, QStringLiteral("Arial"), 16, Qt::black,
              KVXImageEditorGraphicsView::ToolText);
}

void KVXImageEditorWidget::slotTextSymbol16Clicked()
{
    resetTool();
    m_popupTextSymbols->hide();
    enterText(KVXTextEditor::ModeCreateSymbol, QStringLiteral("Wingdings"), 36,
              m_scene.objectColor(), KVXImageEditorGraphicsView::ToolOwnSymbol);
}

void KVXImageEditorWidget::enterText(int mode, const QString &family, int size, const QColor &color,
                                     int tool)
{
    // The scene starts from plain text in the dialog's font, so that a text
    // placed without touching the dialog's buttons looks as the dialog showed it.
    m_scene.setPendingTextDocument(nullptr);
    m_scene.setTextBold(false);
    m_scene.setTextItalic(false);
    m_scene.setTextUnderline(false);
    m_scene.setTextColor(color);
    m_scene.setFontFamily(family);
    m_scene.setFontSize(size);

    KVXTextEditor *dialog
        = new KVXTextEditor(Qt::black, static_cast<KVXTextEditor::Mode>(mode), this);
    connect(dialog, &KVXTextEditor::textDocumentChanged, this,
            &KVXImageEditorWidget::slotTextDocumentChanged);
    connect(dialog, &KVXTextEditor::textBold, &m_scene, &KVXImageEditorGraphicsScene::slotTextBold);
    connect(dialog, &KVXTextEditor::textItalic, &m_scene,
            &KVXImageEditorGraphicsScene::slotTextItalic);
    connect(dialog, &KVXTextEditor::textUnderline, &m_scene,
            &KVXImageEditorGraphicsScene::slotTextUnderline);
    connect(dialog, &KVXTextEditor::colorChanged, &m_scene,
            &KVXImageEditorGraphicsScene::slotTextColor);
    connect(dialog, &KVXTextEditor::fontFamilyChanged, &m_scene,
            &KVXImageEditorGraphicsScene::slotFontFamily);
    connect(dialog, &KVXTextEditor::fontSizeChanged, &m_scene,
            &KVXImageEditorGraphicsScene::slotFontSize);
    dialog->setTextBold(false);
    dialog->setTextItalic(false);
    dialog->setTextUnderline(false);
    dialog->setScaleFactor(m_scene.scaleFactor());
    dialog->setTextSize(size);
    dialog->setTextFontFamily(family);
    dialog->setTextColor(color);
    const int result = dialog->exec();
    delete dialog;
    if (result == QDialog::Accepted) {
        KVXImageEditorGraphicsView *view = ui->graphicsViewImageEditor;
        view->setTool(tool);
        // The text waits for its place: say where it goes.
        KVXToolCursor::show(view->underMouse() ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
        QToolTip::showText(view->mapToGlobal(view->rect().center()), placeTextHint(), view);
    } else {
        m_scene.setPendingTextDocument(nullptr);
    }
}

QString KVXImageEditorWidget::placeTextHint()
{
    return tr("Klicken Sie in das Bild, wo der Text stehen soll.");
}

void KVXImageEditorWidget::chooseLineWidth(int n)
{
    resetTool();
    setLineWidth(qRound(n * m_scene.scaleFactor()));
}

void KVXImageEditorWidget::setLineWidth(int pixels)
{
    const int width = qMax(1, pixels);
    m_scene.setLineWidth(width);
    const QList<QGraphicsItem *> selected = m_scene.selectedItems();
    for (QGraphicsItem *item : selected) {
        auto widen = [width](auto *shape) {
            QPen pen = shape->pen();
            pen.setWidth(width);
            shape->setPen(pen);
        };
        // Filled symbols keep their outline (a hairline or the white rim).
        if (auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item))
            widen(line);
        else if (auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(item))
            widen(rect);
        else if (auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(item))
            widen(path);
        else if (auto *ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(item)) {
            if (ellipse->brush().style() == Qt::NoBrush)
                widen(ellipse);
        } else if (auto *polygon = qgraphicsitem_cast<QGraphicsPolygonItem *>(item)) {
            if (polygon->brush().style() == Qt::NoBrush)
                widen(polygon);
        }
    }
}

void KVXImageEditorWidget::rotateSelected(double degrees, const QString &title)
{
    resetTool();
    ui->graphicsViewImageEditor->setTool(KVXImageEditorGraphicsView::NoTool);
    const QList<QGraphicsItem *> selected = m_scene.selectedItems();
    if (selected.isEmpty()) {
        KVXMessage::information(
            this, title,
            tr("Sie haben kein Objekt ausgewählt.\nSie wählen ein Objekt aus, indem Sie es "
               "anklicken.\nSie wählen mehrere Objekte aus, indem Sie sie bei gedrückter "
               "Strg-Taste anklicken.\n"),
            QMessageBox::Ok);
        return;
    }
    for (QGraphicsItem *item : selected) {
        if (item->type() != QGraphicsPixmapItem::Type)
            item->setRotation(item->rotation() + degrees);
    }
}

void KVXImageEditorWidget::on_toolButtonRotateRight_clicked()
{
    rotateSelected(15, tr("Objekte drehen"));
}

void KVXImageEditorWidget::on_toolButtonRotateLeft_clicked()
{
    rotateSelected(-15, tr("Objekte drehen"));
}

void KVXImageEditorWidget::scaleSelected(bool enlarge, const QString &title)
{
    resetTool();
    ui->graphicsViewImageEditor->setTool(KVXImageEditorGraphicsView::NoTool);
    const QList<QGraphicsItem *> selected = m_scene.selectedItems();
    if (selected.isEmpty()) {
        KVXMessage::information(
            this, title,
            tr("Sie haben kein Objekt ausgewählt.\nSie wählen ein Objekt aus, indem Sie es "
               "anklicken.\nSie wählen mehrere Objekte aus, indem Sie sie bei gedrückter "
               "Strg-Taste anklicken.\n"),
            QMessageBox::Ok);
        return;
    }
    for (QGraphicsItem *item : selected) {
        if (auto *ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(item)) {
            // Ellipses grow in their rectangle, so the outline keeps its width.
            const double factor = enlarge ? 1.1 : 0.9;
            QRectF rect = ellipse->rect();
            const QPointF c0 = rect.center();
            rect.setWidth(rect.width() * factor);
            rect.setHeight(rect.height() * factor);
            ellipse->setRect(rect);
            const QPointF c1 = rect.center();
            ellipse->setPos(ellipse->pos() - (c1 - c0));
            ellipse->setTransformOriginPoint(c1);
        } else {
            item->setScale(item->scale() * (enlarge ? 1.1 : 0.9091));
        }
    }
}

void KVXImageEditorWidget::on_toolButtonUpscale_clicked()
{
    scaleSelected(true, tr("Objekt vergrößern"));
}

void KVXImageEditorWidget::on_toolButtonDownscale_clicked()
{
    scaleSelected(false, tr("Objekt verkleinern"));
}

void KVXImageEditorWidget::on_toolButtonColor_clicked()
{
    resetTool();
    const QList<QGraphicsItem *> selected = m_scene.selectedItems();
    ui->graphicsViewImageEditor->setTool(KVXImageEditorGraphicsView::NoTool);
    const QColor colour
        = QColorDialog::getColor(m_scene.objectColor(), this, tr("Objektfarbe wählen"));
    if (!colour.isValid())
        return;
    m_scene.setObjectColor(colour);
    for (QGraphicsItem *item : selected) {
        auto recolourFilled = [&colour](auto *shape) {
            QPen pen = shape->pen();
            QBrush brush = shape->brush();
            if (brush.style() == Qt::NoBrush) {
                pen.setColor(colour);
            } else {
                // A hairline of the fill colour follows the fill; a white rim stays.
                if (pen.color() == brush.color() && pen.width() == 0)
                    pen.setColor(colour);
                brush.setColor(colour);
                shape->setBrush(brush);
            }
            shape->setPen(pen);
        };
        auto recolourLine = [&colour](auto *shape) {
            QPen pen = shape->pen();
            pen.setColor(colour);
            shape->setPen(pen);
        };
        if (auto *ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(item)) {
            recolourFilled(ellipse);
        } else if (auto *polygon = qgraphicsitem_cast<QGraphicsPolygonItem *>(item)) {
            recolourFilled(polygon);
        } else if (auto *text = dynamic_cast<KVXGraphicsTextItem *>(item)) {
            if (text->document())
                mergeIntoDocument(text->document(), foregroundFormat(colour));
            text->setTextColor(colour);
        } else if (auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item)) {
            recolourLine(line);
        } else if (auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(item)) {
            recolourLine(rect);
        } else if (auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(item)) {
            recolourLine(path);
        }
    }
}

bool KVXImageEditorWidget::confirmDiscard()
{
    resetTool();
    if (m_scene.items().size() <= 1)
        return true;
    return KVXMessage::question(this, tr("Änderungen verwerfen"),
                                tr("Sollen die Änderungen verworfen werden?"),
                                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::NoButton)
        == QMessageBox::Ok;
}

void KVXImageEditorWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        const QList<QGraphicsItem *> selected = m_scene.selectedItems();
        for (QGraphicsItem *item : selected) {
            if (item == m_pixmapItem)
                continue;
            m_scene.forgetItem(item);
            m_scene.removeItem(item);
            delete item;
        }
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (ui->graphicsViewImageEditor->tool() != KVXImageEditorGraphicsView::NoTool) {
            resetTool();
            return;
        }
        if (hidePopups())
            return;
        // Escape would drop the drawing without a word: it asks like Cancel.
        if (confirmDiscard())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KVXImageEditorWidget::fitPicture()
{
    // Resize events can come while the form is still being built.
    if (!ui->graphicsViewImageEditor)
        return;
    ui->graphicsViewImageEditor->fitInView(QRectF(m_pixmap.rect()), Qt::KeepAspectRatio);
}

void KVXImageEditorWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitPicture();
}

void KVXImageEditorWidget::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitPicture();
}

void KVXImageEditorWidget::closeEvent(QCloseEvent *event)
{
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void KVXImageEditorWidget::on_pushButtonCancel_clicked()
{
    if (confirmDiscard())
        reject();
}

QPixmap KVXImageEditorWidget::paintedPixmap() const
{
    QPixmap painted = m_pixmap;
    QPainter painter(&painted);
    const QList<QGraphicsItem *> items = m_scene.items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        if (item == m_pixmapItem)
            continue;
        painter.save();
        const qreal s = item->scale();
        auto placeLocal = [&painter, item, s]() {
            painter.translate(item->sceneTransform().map(QPointF(0, 0)));
            painter.rotate(item->rotation());
            painter.scale(s, s);
        };
        if (auto *polygon = qgraphicsitem_cast<QGraphicsPolygonItem *>(item)) {
            QPen pen = polygon->pen();
            pen.setWidthF(pen.widthF() * s);
            painter.setPen(pen);
            painter.setBrush(polygon->brush());
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawPolygon(polygon->mapToScene(polygon->polygon()), Qt::WindingFill);
        } else if (auto *ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(item)) {
            painter.setPen(ellipse->pen());
            painter.setBrush(ellipse->brush());
            const QRectF rect = ellipse->rect();
            const QPointF centre = ellipse->mapToScene(rect.center());
            painter.translate(centre);
            painter.rotate(ellipse->rotation());
            painter.translate(-centre);
            painter.drawEllipse(centre, rect.width() / 2 * s, rect.height() / 2 * s);
        } else if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item)) {
            placeLocal();
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            if (text->document())
                text->document()->documentLayout()->draw(
                    &painter, QAbstractTextDocumentLayout::PaintContext());
        } else if (auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item)) {
            painter.setPen(line->pen());
            placeLocal();
            painter.drawLine(line->line());
        } else if (auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(item)) {
            painter.setPen(rect->pen());
            painter.setBrush(Qt::NoBrush);
            placeLocal();
            painter.drawRect(rect->rect());
        } else if (auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(item)) {
            painter.setPen(path->pen());
            painter.setBrush(Qt::NoBrush);
            placeLocal();
            painter.drawPath(path->path());
        }
        painter.restore();
    }
    painter.end();
    return painted;
}

bool KVXImageEditorWidget::store(const QPixmap &painted)
{
    const QString title = tr("Bild speichern");
    const QString lead = tr("Das Bild konnte nicht im Dokument gespeichert werden. Ihre "
                            "Zeichnung bleibt im Editor erhalten.");
    if (!m_document) {
        KVXMessage::critical(this, title, lead);
        return false;
    }
    if (m_imageId != -1) {
        const KvxResult<int> updated = m_document->updateImage(m_imageId, painted, false);
        if (updated.isError()) {
            KVXMessage::critical(this, title,
                                 lead + QLatin1Char('\n') + updated.error().userText());
            return false;
        }
        markDocumentModified();
        return true;
    }

    const KvxResult<int> created = m_document->createImageFromPixmap(painted);
    const int id = created.value();
    if (created.isError()) {
        KVXMessage::critical(this, title, lead + QLatin1Char('\n') + created.error().userText());
        return false;
    }
    const QString caption = tr("Zeichnung");
    const QDate today = QDate::currentDate();
    KVXSqlTableModel *model = nullptr;
    int row = -1;
    switch (m_sketchCategory) {
    case 1:
        row = m_document->appendEntryPhoto1(m_reportId, today, caption, id);
        model = m_document->modelEntryPhoto1(m_reportId);
        break;
    case 2:
        row = m_document->appendEntryPhoto2(m_reportId, today, caption, id);
        model = m_document->modelEntryPhoto2(m_reportId);
        break;
    case 3:
        row = m_document->appendEntryPhoto3(m_reportId, today, caption, id);
        model = m_document->modelEntryPhoto3(m_reportId);
        break;
    default:
        break;
    }
    const bool categoryKnown = m_sketchCategory >= 1 && m_sketchCategory <= 3;
    bool stored = !categoryKnown || (row >= 0 && model && model->submitAll());
    if (!stored) {
        // No photo row may be left naming a picture that is taken back.
        if (model && row >= 0)
            model->revertRow(row);
        m_document->deleteImage(id);
        KVXMessage::critical(
            this, title,
            lead + QLatin1Char('\n')
                + tr("Die Zeichnung konnte dem Bericht nicht hinzugefügt werden."));
        return false;
    }
    m_storedImageId = id;
    markDocumentModified();
    return true;
}

void KVXImageEditorWidget::on_pushButtonOk_clicked()
{
    resetTool();
    if (m_scene.items().size() <= 1) {
        accept();
        return;
    }
    if (m_imageId != -1) {
        const QMessageBox::StandardButton answer = KVXMessage::question(
            this, tr("Änderungen übernehmen"),
            tr("Ihre Änderungen werden jetzt in das Bild übernommen.\nDieser Vorgang lässt sich "
               "nicht rückgängig machen."),
            QMessageBox::Ok | QMessageBox::Abort, QMessageBox::NoButton);
        if (answer != QMessageBox::Ok)
            return;
    }
    const QPixmap painted = paintedPixmap();
    if (!store(painted))
        return;
    m_pixmap = painted;
    m_pixmapItem->setPixmap(m_pixmap);
    m_pixmapItem->update(m_pixmapItem->boundingRect());
    accept();
}

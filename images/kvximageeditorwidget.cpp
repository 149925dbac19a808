/*
 * Lets the user draw arrows, symbols, text and shapes over a picture and paints them into its
 * pixels on OK. Picking a tool runs resetTool() and then sets a code on the view, whose clicks
 * create items in m_scene; the other commands act on the scene's selected items. The picture is
 * itself an item of the scene, so an item count of one means that nothing has been drawn. With
 * something drawn, OK paints the items onto a copy, store() hands the copy to the document, and
 * the dialog closes once that has worked. An image id of -1 stands for a new sketch, any other id
 * for a picture that is overwritten.
 */
#include "images/kvximageeditorwidget.h"

#include "ui_kvximageeditorwidget.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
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

// The button is made without a parent. It gets its owner when finishPopup() puts it into a layout
// and installs that layout, so a button that never goes there would leak.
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

// Merging changes just the properties set in the format: with foregroundFormat() the text takes
// the new colour while bold, font and size of each character stay as they were.
void mergeIntoDocument(QTextDocument *document, const QTextCharFormat &format)
{
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
}
} // namespace

// The order of the steps matters. Pop-ups and their buttons are created first, setupUi() then
// builds the panel and, as uic code does, connects the on_..._clicked slots by name, and
// connectTools() comes last because it reads both the panel's buttons and the pop-up buttons.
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
    // The index is one less than the number in the names: style 5 is arrow 6, the double arrow,
    // and style 6 is arrow 7, whose buttons show font characters instead of icons.
    for (int style = 0; style < 7; ++style) {
        m_popupArrow[style] = new QWidget(this);
        m_popupArrow[style]->setObjectName(QStringLiteral("popupArrow%1").arg(style + 1));
        for (int d = 0; d < 4; ++d) {
            // connectTools() tests for null to pass over these two slots, so the array must hold
            // null there.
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

    // This runs before setupUi(), so checkFonts() may use what the initialiser list has set, such
    // as m_imageId, but none of the form's widgets.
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
    // An empty widget as title bar takes the place of the dock's normal one, so the panel shows
    // neither a caption nor dock buttons.
    ui->dockWidget->setTitleBarWidget(new QWidget(ui->dockWidget));

    KVXImageEditorGraphicsView *graphicsView = ui->graphicsViewImageEditor;
    graphicsView->setScene(&m_scene);
    // The picture lies at the scene's origin, so scene coordinates are pixels of the picture.
    // paintedPixmap() relies on this when it draws the objects at their scene positions.
    m_pixmapItem = m_scene.addPixmap(m_pixmap);
    // With a fixed scene rectangle the view's area stays that of the picture; otherwise it would
    // grow with objects that reach over the edge.
    graphicsView->setSceneRect(QRectF(m_pixmap.rect()));
    graphicsView->resetTransform();
    graphicsView->setEditorScene(&m_scene);

    // Sizes follow the longer side, so that objects look alike on small and large pictures. A
    // picture of 3000 x 2000 gives 3000 / 600 = 5.0 and a line width of 25 pixels; one of 1000 x
    // 800 gives 1.67 and int(8.33) = 8.
    const double scale = qMax(m_pixmap.width(), m_pixmap.height()) / 600.0;
    m_scene.setScaleFactor(scale);
    m_scene.setLineWidth(int(5.0 * scale));
    m_scene.setOutlineWidth(3.0);

    const int arrowIconSizes[] = { 24, 24, 20, 18, 18 };
    for (int style = 0; style < 5; ++style)
        initArrowPopup(m_popupArrow[style], m_arrowButtons[style], arrowIconSizes[style]);
    initDoubleArrowPopup(m_popupArrow[5], m_arrowButtons[5][0], m_arrowButtons[5][2]);
    initArrow7Popup();
    initArrowPopup(m_popupTriangle, m_triangleButtons, 18);
    initNumberSymbolPopup();
    initTextSymbolPopup();
    initLineWidthMenu();
    connectTools();
}

KVXImageEditorWidget::~KVXImageEditorWidget()
{
    // The scene is destroyed before the view that shows it.
    ui->graphicsViewImageEditor->setScene(nullptr);
    // The view keeps its own plain pointer to the editor scene besides Qt's, and m_scene, a
    // member, goes before the base class deletes the view.
    ui->graphicsViewImageEditor->setEditorScene(nullptr);
    // This frees just the struct of pointers. The widgets are children of the dialog and are
    // deleted with it.
    delete ui;
}

KVXImageEditorGraphicsView *KVXImageEditorWidget::view() const
{
    return ui->graphicsViewImageEditor;
}

// The canvas is returned whatever the notice says, so it is the caller who has to look at the
// pixmap before using it.
QPixmap KVXImageEditorWidget::sketchCanvas(QWidget *parent)
{
    KVXError notice;
    const QPixmap canvas = KVXSketchCanvas::make(&notice);
    KVXMessage::showError(parent, notice);
    return canvas;
}

// The missing fonts are gathered into one warning, a name per line. It does not stop the editor:
// the constructor carries on after the box is closed.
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

// Turns a bare widget into a frameless tool window with its buttons in equal rows. The window
// flags matter because the pop-up has the dialog as parent and would otherwise be shown inside it.
// Null entries in the button array are passed over, but they still count for the split into rows.
void KVXImageEditorWidget::finishPopup(QWidget *popup, QWidget *frame, int rows,
                                       QPushButton *const *buttons, int count)
{
    Q_UNUSED(frame)
    popup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassGraphicsProxyWidget);
    QFrame *box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Plain);
    // Rounded up, so that a remainder does not need an extra row: 16 buttons in 2 rows give 17 / 2
    // = 8 per row, 10 buttons give 11 / 2 = 5, and 10 buttons in 3 rows would give 12 / 3 = 4.
    const int perRow = (count + rows - 1) / rows;
    QVBoxLayout *column = rows > 1 ? new QVBoxLayout : nullptr;
    QHBoxLayout *row = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!buttons[i])
            continue;
        // In a pop-up of several rows a new row starts at each multiple of perRow, for 16 buttons
        // at index 0 and 8. With a single row the index is not looked at, and that one row becomes
        // the layout of the frame itself.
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
    // Installing the layouts settles ownership: the frame has become parent of the buttons, and
    // the pop-up now becomes parent of the frame, so everything is deleted with the pop-up.
    popup->setLayout(grid);
}

// Needs four buttons that are not null, which is why the double arrow has a method of its own. The
// triangles, which have four directions too, share this one.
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
    // The two buttons are packed without the gaps that m_arrowButtons[5] has. finishPopup() reads
    // the array during the call and keeps no pointer to it, so a local one will do.
    QPushButton *const buttons[] = { left, up };
    for (QPushButton *button : buttons) {
        button->setMinimumSize(28, 28);
        button->setIconSize(QSize(20, 20));
    }
    finishPopup(popup, nullptr, 1, buttons, 2);
}

// The position of a letter decides its tool code: connectTools() gives button i the code 23 + i,
// in the order left, right, up, down. Reordering the letters would make a button place another
// arrow than it shows.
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
        // The ten characters run from 0x81 to 0x8A and belong to the tool codes 39 to 48 in the
        // same order.
        button->setText(QString(QChar(ushort(0x81 + i))));
    }
    finishPopup(m_popupNumberSymbols, nullptr, 2, m_numberSymbolButtons, 10);
}

// Sets only what the buttons show. What a click places is chosen by tool code, 49 + i for the
// first 15 buttons, so the order of the faces has to agree with the characters that the view's
// fontSymbol() gives for those codes.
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
        // The button takes a copy of the font, so changing family, size or weight for the next
        // button leaves this one alone.
        button->setFont(font);
    }
    finishPopup(m_popupTextSymbols, nullptr, 2, m_textSymbolButtons, 16);
}

// The widths offered are points at scale factor 1; chooseLineWidth() turns them into pixels of the
// picture. Numbers below 10 are padded with two spaces to line up with the longer ones.
void KVXImageEditorWidget::initLineWidthMenu()
{
    for (int n = 1; n <= 16; ++n) {
        const QString text
            = n < 10 ? QStringLiteral("  %1pt").arg(n) : QStringLiteral("%1pt").arg(n);
        QAction *action = m_menuLineWidth->addAction(
            resourceIcon(QStringLiteral("icon-fotoeditor-linewidth%1.png").arg(n)), text);
        // The lambda holds n by value, because the loop variable is gone by the time the menu
        // entry is chosen.
        connect(action, &QAction::triggered, this, [this, n] { chooseLineWidth(n); });
    }
    m_menuLineWidth->adjustSize();
    ui->toolButtonLineWidth->setMenu(m_menuLineWidth);
    ui->toolButtonLineWidth->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator{ image: none; }"));
}

// hidePopups() works from this list, so a pop-up left out of it would stay open when another
// command begins.
QList<QWidget *> KVXImageEditorWidget::popups() const
{
    QList<QWidget *> all;
    for (QWidget *popup : m_popupArrow)
        all.append(popup);
    all << m_popupTriangle << m_popupNumberSymbols << m_popupTextSymbols;
    return all;
}

// The result tells whether a pop-up was open. Escape uses it to close just the pop-ups and leave
// the dialog open.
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

// Places a waiting text first, while its tool is still set, then clears the tool and closes the
// pop-ups. The view selects a text placed this way, so a command that reads the selection after
// this call acts on it as well.
bool KVXImageEditorWidget::resetTool()
{
    // Every command begins here: a text the user confirmed is placed where
    // it can be seen and moved, never dropped because no click placed it.
    ui->graphicsViewImageEditor->placePendingText();
    ui->graphicsViewImageEditor->resetTool();
    return hidePopups();
}

// The caller has to close the other pop-ups first, as togglePopup() does; this method only sizes,
// shows and positions the given one.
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
    // Visibility is read before resetTool(), which hides the pop-ups. If it were read afterwards,
    // a second click on the button would open the pop-up again instead of closing it.
    if (popup->isVisible()) {
        resetTool();
        return;
    }
    resetTool();
    showPopup(button, popup, minimumSize);
}

void KVXImageEditorWidget::chooseTool(QWidget *popup, int tool)
{
    // The reset has to come before setTool(), since it would otherwise clear the tool just chosen.
    resetTool();
    popup->hide();
    ui->graphicsViewImageEditor->setTool(tool);
}

void KVXImageEditorWidget::chooseDrawingTool(int tool, int drawMode)
{
    resetTool();
    ui->graphicsViewImageEditor->setTool(tool);
    // For a symbol, with mode 0, the scene keeps the draw mode of the last shape tool.
    if (drawMode)
        m_scene.setDrawMode(drawMode);
}

// Every button that only picks a tool or opens a pop-up, in tables: a
// button missing from them would do nothing, so they are the one place to
// look. The tool codes of a pop-up run on through its buttons in order.
void KVXImageEditorWidget::connectTools()
{
    using View = KVXImageEditorGraphicsView;
    using Scene = KVXImageEditorGraphicsScene;
    struct DrawingTool
    {
        QToolButton *button;
        int tool;
        int drawMode; // 0: the symbols, which are placed by one click
    };
    const DrawingTool drawingTools[] = {
        { ui->toolButtonFreehand, View::ToolFreehand, Scene::DrawFreehand },
        { ui->toolButtonLine, View::ToolLine, Scene::DrawLine },
        { ui->toolButtonPolygon, View::ToolPolygon, Scene::DrawPolygon },
        { ui->toolButtonCircle, View::ToolCircle, Scene::DrawCircle },
        { ui->toolButtonEllipse, View::ToolEllipse, Scene::DrawEllipse },
        { ui->toolButtonSquare, View::ToolSquare, Scene::DrawSquare },
        { ui->toolButtonRect, View::ToolRect, Scene::DrawRect },
        { ui->toolButtonSymbolX, View::ToolSymbolX, 0 },
        { ui->toolButtonSymbolFilledCircle, View::ToolFilledCircle, 0 },
        { ui->toolButtonSymbolAsterisk, View::ToolAsterisk, 0 },
        { ui->toolButtonSymbolDiamond, View::ToolDiamond, 0 },
        { ui->toolButtonTextSymbol1, View::ToolTextSymbol1, 0 },
        { ui->toolButtonTextSymbol2, View::ToolTextSymbol1 + 1, 0 },
        { ui->toolButtonTextSymbol3, View::ToolTextSymbol1 + 2, 0 },
        { ui->toolButtonTextSymbol4, View::ToolTextSymbol1 + 3, 0 },
    };
    for (const DrawingTool &entry : drawingTools) {
        // The entry is captured by value: the table is local and no longer exists when the button
        // is clicked.
        connect(entry.button, &QToolButton::clicked, this,
                [this, entry] { chooseDrawingTool(entry.tool, entry.drawMode); });
    }

    struct PopupTools
    {
        QToolButton *opener;
        QSize minimumSize;
        QWidget *popup;
        QPushButton *const *buttons; // null where a direction is missing
        int buttonCount;
        int firstTool;
    };
    // The minimum sizes allow at least 30 pixels for each button: 4 x 30 = 120 for a row of
    // arrows, 2 x 30 = 60 for the double arrow, and 8 x 30 = 240 by 2 x 30 = 60 for the text
    // symbols.
    const QSize row(120, 30);
    const PopupTools popupTools[] = {
        { ui->toolButtonArrow1, row, m_popupArrow[0], m_arrowButtons[0], 4, View::ToolArrow1Left },
        { ui->toolButtonArrow2, row, m_popupArrow[1], m_arrowButtons[1], 4, View::ToolArrow2Left },
        { ui->toolButtonArrow3, row, m_popupArrow[2], m_arrowButtons[2], 4, View::ToolArrow3Left },
        { ui->toolButtonArrow4, row, m_popupArrow[3], m_arrowButtons[3], 4, View::ToolArrow4Left },
        { ui->toolButtonArrow5, row, m_popupArrow[4], m_arrowButtons[4], 4, View::ToolArrow5Left },
        { ui->toolButtonArrow6, QSize(60, 30), m_popupArrow[5], m_arrowButtons[5], 4,
          View::ToolArrow6Horizontal },
        { ui->toolButtonArrow7, row, m_popupArrow[6], m_arrowButtons[6], 4, View::ToolArrow7Left },
        { ui->toolButtonTriangle, row, m_popupTriangle, m_triangleButtons, 4,
          View::ToolTriangleLeft },
        { ui->toolButtonNumberSymbols, QSize(180, 60), m_popupNumberSymbols, m_numberSymbolButtons,
          10, View::ToolNumberSymbol1 },
        // The last text symbol asks for an own symbol instead (below).
        { ui->toolButtonOtherTextSymbols, QSize(240, 60), m_popupTextSymbols, m_textSymbolButtons,
          15, View::ToolPopupTextSymbol1 },
    };
    for (const PopupTools &entry : popupTools) {
        connect(entry.opener, &QToolButton::clicked, this,
                [this, entry] { togglePopup(entry.opener, entry.popup, entry.minimumSize); });
        // The code goes up only for buttons that exist. For the double arrow the left button gets
        // 21, the null slot for right is passed over, and the up button gets 22, which is
        // ToolArrow6Vertical. Counting by index would give it 23, the first code of arrow 7.
        int tool = entry.firstTool;
        for (int i = 0; i < entry.buttonCount; ++i) {
            if (!entry.buttons[i])
                continue;
            QWidget *popup = entry.popup;
            connect(entry.buttons[i], &QPushButton::clicked, this,
                    [this, popup, tool] { chooseTool(popup, tool); });
            ++tool;
        }
    }
    // Following on from 49, this button would have the code 64, which is ToolOwnSymbol. It is
    // connected by hand because its text has to be entered in a dialog before the tool may be set.
    connect(m_textSymbolButtons[15], &QPushButton::clicked, this,
            &KVXImageEditorWidget::slotTextSymbol16Clicked);
}

// Hands the dialog's document to the scene as the pending text. enterText() takes it back with a
// null document when the dialog is cancelled.
void KVXImageEditorWidget::slotTextDocumentChanged(QTextDocument *document)
{
    m_scene.setPendingTextDocument(document);
}

void KVXImageEditorWidget::on_toolButtonText_clicked()
{
    // A text confirmed earlier but not yet placed is placed here; enterText() begins by clearing
    // the pending document and would lose it.
    resetTool();
    enterText(KVXTextEditor::ModeEnterText, QStringLiteral("Arial"), 16, Qt::black,
              KVXImageEditorGraphicsView::ToolText);
}

void KVXImageEditorWidget::slotTextSymbol16Clicked()
{
    resetTool();
    m_popupTextSymbols->hide();
    // An own symbol starts in the current object colour like the other symbols, while plain text
    // starts in black.
    enterText(KVXTextEditor::ModeCreateSymbol, QStringLiteral("Wingdings"), 36,
              m_scene.objectColor(), KVXImageEditorGraphicsView::ToolOwnSymbol);
}

// Asks for a text in a modal dialog and arms the given tool only if it is accepted; the text then
// waits in the scene for a click in the picture. Callers run resetTool() first, so after a cancel
// no tool is active. Family, size and colour go to the scene and to the dialog alike, so that both
// start from the same values.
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
    // The connections are made before the setters below, so that a change the setters signal
    // reaches the scene as well.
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
    // The dialog is a child of the editor and would otherwise stay in memory, once for each text
    // entered, until the editor closes.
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
    // On a picture 1200 pixels wide the scale factor is 2.0, so 3pt become 6 pixels.
    setLineWidth(qRound(n * m_scene.scaleFactor()));
}

// Sets the width for objects drawn from now on and for those selected. Text and the picture match
// none of the casts below and are left as they are.
void KVXImageEditorWidget::setLineWidth(int pixels)
{
    // At least 1, because Qt draws a pen of width 0 as a hairline of one device pixel at any zoom.
    // On a picture 240 pixels wide 1pt gives qRound(0.4) = 0, which becomes 1 here.
    const int width = qMax(1, pixels);
    m_scene.setLineWidth(width);
    const QList<QGraphicsItem *> selected = m_scene.selectedItems();
    for (QGraphicsItem *item : selected) {
        // A generic lambda, because line items have a pen but do not share the base class of the
        // other shapes. The pen is copied, changed and set again, so colour and style are kept.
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

// Adds the angle to what each object already has and turns each one about its own origin point, so
// several selected objects do not move round a common centre.
void KVXImageEditorWidget::rotateSelected(double degrees, const QString &title)
{
    resetTool();
    ui->graphicsViewImageEditor->setTool(KVXImageEditorGraphicsView::NoTool);
    // The selection is read after resetTool(), so a text that the reset has just placed is turned
    // as well.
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
        // The picture is not an object of the drawing. If it turned, the objects would no longer
        // lie where paintedPixmap() puts them.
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
            // setWidth() and setHeight() keep the top left corner, so the centre wanders and the
            // position has to make up for it. A rectangle of 100 x 50 at 0,0 grows to 110 x 55,
            // its centre moves from 50,25 to 55,27.5, and the item is moved back by 5,2.5. With
            // the origin set to the new centre, a turned ellipse stays in place too.
            ellipse->setPos(ellipse->pos() - (c1 - c0));
            ellipse->setTransformOriginPoint(c1);
        } else {
            // 0.9091 is about 1 / 1.1, so a step up and a step down cancel out: 1.1 x 0.9091 =
            // 1.00001.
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
    // The selection is taken after the reset and before the dialog opens, so the colour goes to
    // the objects that were selected when the button was clicked.
    const QList<QGraphicsItem *> selected = m_scene.selectedItems();
    ui->graphicsViewImageEditor->setTool(KVXImageEditorGraphicsView::NoTool);
    const QColor colour
        = QColorDialog::getColor(m_scene.objectColor(), this, tr("Objektfarbe wählen"));
    // Cancelling the colour dialog gives an invalid colour; neither the objects nor the colour for
    // new ones change then.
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
        // Line items have no brush, and rectangles and paths are drawn as outlines here, so for
        // these the pen is enough.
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
            // Characters that carry a colour of their own ignore the item's text colour, so the
            // new colour is written into the whole document as well.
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

// Returns true when the dialog may close. The reset comes before the count, so a text that was
// still waiting counts as a change and leads to the question. The preset button is Abort, so
// pressing Enter by mistake keeps the drawing.
bool KVXImageEditorWidget::confirmDiscard()
{
    resetTool();
    if (m_scene.items().size() <= 1)
        return true;
    return KVXMessage::question(this, tr("Änderungen verwerfen"),
                                tr("Sollen die Änderungen verworfen werden?"),
                                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort)
        == QMessageBox::Ok;
}

void KVXImageEditorWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        const QList<QGraphicsItem *> selected = m_scene.selectedItems();
        for (QGraphicsItem *item : selected) {
            // The picture has to survive: m_pixmapItem is used later by paintedPixmap() and by OK.
            if (item == m_pixmapItem)
                continue;
            // The scene is told while the item still exists, so that it need not hold a pointer to
            // a deleted one. removeItem() then passes ownership to the caller, which is why the
            // item is deleted here.
            m_scene.forgetItem(item);
            m_scene.removeItem(item);
            delete item;
        }
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape goes back one stage at a time: with a tool active it ends the tool, placing a
        // waiting text; with only a pop-up open it closes that; otherwise it asks about leaving.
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

// Changes the zoom of the view alone; the picture keeps its pixels. The null test works because
// the constructor creates the form struct with empty parentheses, which set its pointers to null
// until setupUi() fills them.
void KVXImageEditorWidget::fitPicture()
{
    // Resize events can come while the form is still being built.
    if (!ui->graphicsViewImageEditor)
        return;
    ui->graphicsViewImageEditor->fitInView(QRectF(m_pixmap.rect()), Qt::KeepAspectRatio);
}

// In the constructor the view does not have its final size yet, so the picture is fitted once the
// dialog is shown and again at each resize.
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

// Closing by the title bar does not go through the Cancel button, so the question is asked here
// too, and ignoring the event keeps the dialog open.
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

// Draws the objects from bottom to top onto a copy, so overlaps come out as on the screen;
// m_pixmap is unchanged. Each kind is painted from its geometry instead of rendering the scene, so
// selection frames do not get into the picture. A new kind of item needs a branch here, or it
// would be missing from the result.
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
        // Sets the painter to the item's own coordinates. The start point comes from the scene
        // transform because turning about another origin moves the point 0,0: an item at 0,0 with
        // its origin at 50,25, turned by 90 degrees, has it at 75,-25. Since the painter is scaled
        // too, a pen of width 5 comes out as 5.5 at scale 1.1.
        auto placeLocal = [&painter, item, s]() {
            painter.translate(item->sceneTransform().map(QPointF(0, 0)));
            painter.rotate(item->rotation());
            painter.scale(s, s);
        };
        if (auto *polygon = qgraphicsitem_cast<QGraphicsPolygonItem *>(item)) {
            QPen pen = polygon->pen();
            // The points are mapped to the scene and so are already turned and scaled. The painter
            // is not scaled here, so the outline has to be widened by hand: 3.0 at scale 1.1
            // becomes 3.3.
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
            // Moving to the centre, turning and moving back turns the ellipse about its centre.
            // The pen is not multiplied by the scale, in keeping with scaleSelected(), which
            // resizes the rectangle and leaves the outline width alone.
            painter.translate(centre);
            painter.rotate(ellipse->rotation());
            painter.translate(-centre);
            painter.drawEllipse(centre, rect.width() / 2 * s, rect.height() / 2 * s);
        } else if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item)) {
            placeLocal();
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            // A default paint context has neither cursor nor selection, so a text that was being
            // edited is drawn without them.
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

// Returns true only when the picture is in the document, for a sketch together with its photo row
// if its category has one. After false the editor stays open with the drawing, so the user can try
// again.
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
        const KVXResult<int> updated = m_document->updateImage(m_imageId, painted, false);
        if (updated.isError()) {
            KVXMessage::critical(this, title,
                                 lead + QLatin1Char('\n') + updated.error().userText());
            return false;
        }
        markDocumentModified();
        return true;
    }

    // The picture comes first because the photo row needs its id. If the row fails afterwards, the
    // picture is deleted again below.
    const KVXResult<int> created = m_document->createImageFromPixmap(painted);
    if (created.isError()) {
        KVXMessage::critical(this, title, lead + QLatin1Char('\n') + created.error().userText());
        return false;
    }
    const int id = created.value();
    const QString caption = tr("Zeichnung");
    const QDate today = QDate::currentDate();
    // A sketch of no category is stored as a picture alone, without a photo row.
    const auto category = static_cast<KVXPhotoCategory>(m_sketchCategory);
    KVXSqlTableModel *model = nullptr;
    int row = -1;
    bool stored = true;
    if (KVXReportSections::indexOfPhotoCategory(category) >= 0) {
        const KVXResult<int> appended
            = m_document->appendEntryPhoto(category, m_reportId, today, caption, id);
        KVXMessage::showError(this, appended.error());
        model = m_document->modelEntryPhoto(category, m_reportId);
        // If appending failed, the row stays -1, submitAll() is not called and there is no row to
        // revert; just the picture is taken back. If submitAll() fails, both are undone.
        row = appended.isOk() ? appended.value() : -1;
        stored = row >= 0 && model && model->submitAll();
    }
    if (!stored) {
        // No photo row may be left naming a picture that is taken back.
        if (model && row >= 0)
            model->revertRow(row);
        // The box below says the sketch was not added; a picture that could
        // not be taken back only takes room in the file.
        (void)m_document->deleteImage(id);
        KVXMessage::critical(
            this, title,
            lead + QLatin1Char('\n')
                + tr("Die Zeichnung konnte dem Bericht nicht hinzugefügt werden."));
        return false;
    }
    // Set only for a new sketch that was stored completely; an update of an existing picture has
    // returned before this point.
    m_storedImageId = id;
    markDocumentModified();
    return true;
}

void KVXImageEditorWidget::on_pushButtonOk_clicked()
{
    resetTool();
    // The reset above has already placed a waiting text, so it counts here. With just the picture
    // in the scene the dialog is accepted without touching the document, and a new sketch then
    // creates no picture.
    if (m_scene.items().size() <= 1) {
        accept();
        return;
    }
    // Only an existing picture is overwritten, so a new sketch is stored without this question.
    // Any answer but OK leads back to the editor.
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
    // The painted picture replaces the old one only after storing has worked. Were it taken over
    // earlier, a second try after a failure would paint the objects onto a picture that already
    // contains them.
    m_pixmap = painted;
    m_pixmapItem->setPixmap(m_pixmap);
    m_pixmapItem->update(m_pixmapItem->boundingRect());
    accept();
}

// Draws the image editor's icons. The build makes the program (target
// make_icons) but does not run it: the PNGs it writes are committed beside it.
// Run it again after a change, from the source tree:
//   QT_QPA_PLATFORM=offscreen build/tools/make_icons images/icons
#include "images/kvximageeditorshapes.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace {
// Set once by main before the first icon is drawn; save resolves file names against it.
QString g_folder;
const QColor Red(205, 30, 30);
const QColor Ink(40, 40, 48);

QImage canvas(int size = 32)
{
    // A new QImage holds undefined pixels, so the fill is what makes the background transparent.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Overwrites a file of the same name. The folder has to exist, as saving an image creates no
// directories.
void save(const QImage &image, const QString &name)
{
    image.save(QDir(g_folder).filePath(name), "PNG");
}

// Fits a polygon from the shape table into the icon with a margin.
QPolygonF fitted(const QPolygonF &polygon, int size, qreal margin)
{
    const QRectF box = polygon.boundingRect();
    // The longer side decides, so proportions are kept. A polygon of 100 x 50 with size 32 and
    // margin 2 gets the scale 28 / 100 = 0.28 and becomes 28 x 14, with 2 pixels free left and
    // right and 9 above and below. The polygon needs some extent, since its longer side is the
    // divisor.
    const qreal scale = (size - 2 * margin) / qMax(box.width(), box.height());
    QTransform t;
    // The transform applies these calls to a point in reverse order: first the box centre moves to
    // the origin, then the scaling, then the shift to the middle of the icon. In another order the
    // scaling would also move the shape.
    t.translate(size / 2.0, size / 2.0);
    t.scale(scale, scale);
    t.translate(-box.center().x(), -box.center().y());
    return t.map(polygon);
}

// code picks the polygon from the shape table. strokeOnly wins over outlined: it draws a red
// contour with nothing inside, while outlined just chooses whether the red filling gets an ink
// edge.
void shapeIcon(int code, const QString &name, bool outlined, bool strokeOnly = false)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF polygon = fitted(KVXImageEditorShapes::polygon(code), 32, 2);
    if (strokeOnly) {
        // Half of the 2 pixel stroke lies outside the polygon, which is what the margin of 2 given
        // to fitted leaves room for.
        p.setPen(QPen(Red, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPolygon(polygon);
    } else {
        p.setPen(outlined ? QPen(Ink, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                          : Qt::NoPen);
        p.setBrush(Red);
        // With the winding rule, parts where a contour overlaps itself in the same direction stay
        // filled; the default odd-even rule would leave holes there.
        p.drawPolygon(polygon, Qt::WindingFill);
    }
    save(image, name);
}

// Prepares canvas and painter, lets draw paint, then saves. The painter starts with the ink pen
// below and no brush, so a callback that sets neither, as for the circle or the square, gets plain
// ink outlines.
void pathIcon(const QString &name, const std::function<void(QPainter &)> &draw, int size = 32)
{
    QImage image = canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    save(image, name);
}

// Draws one letter on a 16 x 16 canvas, the style coming from the font itself.
void letterIcon(const QString &name, const QString &letter, bool bold, bool italic, bool underline)
{
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    // If this font is not installed, Qt substitutes another and the letters look different, so the
    // result depends on the machine that runs the program.
    QFont font(QStringLiteral("DejaVu Serif"));
    // A size in pixels keeps the letter within the 16 pixel icon whatever the screen's resolution
    // is.
    font.setPixelSize(14);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(Ink);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    save(image, name);
}

void rotateIcon(const QString &name, bool right)
{
    pathIcon(name, [right](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        const QRectF arc(6, 6, 20, 20);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Right runs from 200 by -250 to -50 degrees, left from -20 by 250 to 230 degrees, which
        // is its mirror image.
        p.drawArc(arc, right ? 200 * 16 : -20 * 16, right ? -250 * 16 : 250 * 16);
        p.setBrush(Ink);
        p.setPen(Qt::NoPen);
        // Must match the end of the arc above, or the head comes loose from it. The arc has centre
        // (16, 16) and radius 10, and the sine is subtracted because y grows downwards: right ends
        // near (22.4, 23.7), left near (9.6, 23.7).
        const qreal end = qDegreesToRadians(right ? -50.0 : 230.0);
        const QPointF tip(16 + 10 * qCos(end), 16 - 10 * qSin(end));
        QPolygonF head;
        // The two heads are the same triangle with the sign of x reversed; the end of the arc lies
        // inside it.
        if (right)
            head << tip + QPointF(-6, -2) << tip + QPointF(4, -4) << tip + QPointF(1, 6);
        else
            head << tip + QPointF(6, -2) << tip + QPointF(-4, -4) << tip + QPointF(-1, 6);
        p.drawPolygon(head);
    });
}

// up chooses the arrow and size the canvas; the two are independent.
void scaleIcon(const QString &name, bool up, int size)
{
    pathIcon(
        name,
        [up, size](QPainter &p) {
            // The drawing is laid out for 32 units and scaled to the canvas, pen widths included.
            // For size 48 the factor is 1.5: the square of 16 becomes 24 pixels wide and the pen
            // of 2.5 becomes 3.75.
            const qreal k = size / 32.0;
            p.scale(k, k);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(4, 12, 16, 16));
            p.setPen(QPen(Red, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Both arrows lie on the same diagonal. Up has its head at the outer end (27, 5), down
            // has it at (17, 15), inside the square.
            if (up) {
                p.drawLine(QPointF(16, 16), QPointF(27, 5));
                p.drawLine(QPointF(27, 5), QPointF(20, 5));
                p.drawLine(QPointF(27, 5), QPointF(27, 12));
            } else {
                p.drawLine(QPointF(27, 5), QPointF(17, 15));
                p.drawLine(QPointF(17, 15), QPointF(24, 15));
                p.drawLine(QPointF(17, 15), QPointF(17, 8));
            }
        },
        size);
}
} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs the application object for its fonts, so it has to exist before the first
    // letter icon.
    QGuiApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The order must be that of the shape table, because the index is added to the first code of
    // each group: arrow-3 down is 9 + 3 = 12, triangle left is 27 + 0.
    const char *directions[] = { "left", "right", "up", "down" };
    for (int d = 0; d < 4; ++d) {
        const QString dir = QLatin1String(directions[d]);
        shapeIcon(1 + d, QStringLiteral("icon-fotoeditor-arrow-1-%1.png").arg(dir), true);
        // The same polygons as arrow-1, codes 1 to 4, this time as a contour.
        shapeIcon(1 + d, QStringLiteral("icon-fotoeditor-arrow-2-%1.png").arg(dir), false, true);
        shapeIcon(9 + d, QStringLiteral("icon-fotoeditor-arrow-3-%1.png").arg(dir), false);
        shapeIcon(13 + d, QStringLiteral("icon-fotoeditor-arrow-4-%1.png").arg(dir), false);
        shapeIcon(17 + d, QStringLiteral("icon-fotoeditor-arrow-5-%1.png").arg(dir), true);
        shapeIcon(27 + d, QStringLiteral("icon-fotoeditor-triangle-%1.png").arg(dir), true);
    }
    shapeIcon(21, QStringLiteral("icon-fotoeditor-arrow-6-left.png"), false);
    shapeIcon(22, QStringLiteral("icon-fotoeditor-arrow-6-up.png"), false);
    shapeIcon(34, QStringLiteral("icon-fotoeditor-symbol-raute.png"), false);

    pathIcon(QStringLiteral("icon-fotoeditor-symbol-kreis.png"), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QRectF(5, 5, 22, 22));
    });
    pathIcon(QStringLiteral("icon-fotoeditor-symbol-x.png"), [](QPainter &p) {
        p.setPen(QPen(Red, 2.5));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(11, 21), QPointF(21, 11));
    });
    pathIcon(QStringLiteral("icon-fotoeditor-symbol-asterisk.png"), [](QPainter &p) {
        // Three lines of length 24 through (16, 16), 60 degrees apart: 16 - 12 * cos(30°) gives
        // 5.6 and 16 - 12 * sin(30°) gives 10.
        p.setPen(QPen(Red, 2.5));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(5.6, 10), QPointF(26.4, 22));
        p.drawLine(QPointF(5.6, 22), QPointF(26.4, 10));
    });
    pathIcon(QStringLiteral("icon-fotoeditor-checkmark.png"), [](QPainter &p) {
        p.setPen(QPen(Red, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(6, 17) << QPointF(13, 25) << QPointF(26, 7));
    });
    // The five lines form a closed contour whose tip is at (5, 28).
    pathIcon(QStringLiteral("icon-fotoeditor-pencil.png"), [](QPainter &p) {
        p.drawLine(QPointF(7, 25), QPointF(24, 8));
        p.drawLine(QPointF(24, 8), QPointF(27, 11));
        p.drawLine(QPointF(27, 11), QPointF(10, 28));
        p.drawLine(QPointF(10, 28), QPointF(5, 28));
        p.drawLine(QPointF(5, 28), QPointF(7, 25));
    });
    pathIcon(QStringLiteral("icon-fotoeditor-line.png"),
             [](QPainter &p) { p.drawLine(QPointF(5, 27), QPointF(27, 5)); });
    pathIcon(QStringLiteral("icon-fotoeditor-polygon.png"), [](QPainter &p) {
        p.drawPolyline(QPolygonF()
                       << QPointF(4, 26) << QPointF(11, 8) << QPointF(19, 20) << QPointF(28, 6));
    });
    pathIcon(QStringLiteral("icon-fotoeditor-text.png"), [](QPainter &p) {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(26);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("A"));
    });
    pathIcon(QStringLiteral("icon-fotoeditor-circle.png"),
             [](QPainter &p) { p.drawEllipse(QRectF(5, 5, 22, 22)); });
    pathIcon(QStringLiteral("icon-fotoeditor-ellipse.png"),
             [](QPainter &p) { p.drawEllipse(QRectF(3, 9, 26, 14)); });
    pathIcon(QStringLiteral("icon-fotoeditor-square.png"),
             [](QPainter &p) { p.drawRect(QRectF(6, 6, 20, 20)); });
    pathIcon(QStringLiteral("icon-fotoeditor-rectangle.png"),
             [](QPainter &p) { p.drawRect(QRectF(3, 9, 26, 14)); });
    pathIcon(QStringLiteral("icon-fotoeditor-color.png"), [](QPainter &p) {
        const QColor colours[] = { QColor(220, 40, 40), QColor(240, 200, 30), QColor(40, 160, 60),
                                   QColor(40, 90, 210) };
        p.setPen(QPen(Ink, 1));
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colours[i]);
            // i % 2 is the column and i / 2 the row, 14 pixels apart: the last dot, i = 3, starts
            // at (17, 17).
            p.drawEllipse(QRectF(3 + (i % 2) * 14, 3 + (i / 2) * 14, 12, 12));
        }
    });
    pathIcon(QStringLiteral("icon-fotoeditor-linewidth.png"), [](QPainter &p) {
        for (int i = 0; i < 4; ++i) {
            // The widths are 1, 2.5, 4 and 5.5 at heights 6, 13, 20 and 27.
            p.setPen(QPen(Ink, 1 + i * 1.5, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(4, 6 + i * 7), QPointF(28, 6 + i * 7));
        }
    });
    // These are 48 x 16, so the square canvas of pathIcon does not serve.
    for (int n = 1; n <= 16; ++n) {
        QImage image(48, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The bar is centred on height 8: n = 4 covers 6 to 10, and n = 16 fills the icon from 0
        // to 16.
        p.fillRect(QRectF(2, 8 - n / 2.0, 44, n), Ink);
        save(image, QStringLiteral("icon-fotoeditor-linewidth%1.png").arg(n));
    }
    rotateIcon(QStringLiteral("icon-fotoeditor-rotate-right.png"), true);
    rotateIcon(QStringLiteral("icon-fotoeditor-rotate-left.png"), false);
    scaleIcon(QStringLiteral("icon-fotoeditor-upscale.png"), true, 32);
    scaleIcon(QStringLiteral("icon-fotoeditor-downscale.png"), false, 48);

    pathIcon(QStringLiteral("icon-fotos.png"), [](QPainter &p) {
        p.setBrush(QColor(235, 235, 240));
        p.drawRoundedRect(QRectF(3, 6, 26, 20), 2, 2);
        // Without a pen the hill and the sun get no ink edge. They are drawn after the card
        // because later shapes cover earlier ones.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 70));
        p.drawPolygon(QPolygonF() << QPointF(5, 24) << QPointF(13, 13) << QPointF(19, 20)
                                  << QPointF(22, 17) << QPointF(27, 24));
        p.setBrush(QColor(240, 190, 30));
        p.drawEllipse(QRectF(20, 9, 5, 5));
    });
    pathIcon(QStringLiteral("icon-skizze.png"), [](QPainter &p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 3, 22, 26));
        p.setPen(QPen(Red, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPolyline(QPolygonF()
                       << QPointF(8, 22) << QPointF(13, 12) << QPointF(17, 18) << QPointF(22, 8));
    });
    pathIcon(QStringLiteral("icon-texte.png"), [](QPainter &p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 3, 24, 26));
        p.setPen(QPen(Ink, 2));
        // Four lines at heights 9, 14, 19 and 24; the last stops at 18 instead of 24, like the end
        // of a paragraph.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8, 9 + i * 5), QPointF(i == 3 ? 18 : 24, 9 + i * 5));
    });
    // Each style comes twice, with a letter per language and the same flags: bold F and N, italic
    // K and C, underlined U and S.
    letterIcon(QStringLiteral("icon-texteditor-fett.png"), QStringLiteral("F"), true, false, false);
    letterIcon(QStringLiteral("icon-texteditor-kursiv.png"), QStringLiteral("K"), false, true,
               false);
    letterIcon(QStringLiteral("icon-texteditor-unterstrichen.png"), QStringLiteral("U"), false,
               false, true);
    letterIcon(QStringLiteral("icon-texteditor-fett.spanisch.png"), QStringLiteral("N"), true,
               false, false);
    letterIcon(QStringLiteral("icon-texteditor-kursiv.spanisch.png"), QStringLiteral("C"), false,
               true, false);
    letterIcon(QStringLiteral("icon-texteditor-unterstrichen.spanisch.png"), QStringLiteral("S"),
               false, false, true);
    return 0;
}

/*
 * Draws a ring-shaped popup menu and turns mouse and keyboard input into a chosen item. Positions
 * map to items by angle and distance from the centre, and painting uses the same sector geometry,
 * so both must change together. Mouse moves and arrow keys set a shared highlight; a button
 * release, Return, Enter or Space leads to choose(), which hides the menu, emits activated() and
 * then invokes the item's method by its signature.
 */
#include "platform/qtpiemenu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <QtMath>

namespace {
// SLOT() and SIGNAL() put a code digit before the signature.
QByteArray signatureOf(const char *member)
{
    // SLOT(clear()) arrives as "1clear()" and becomes "clear()", normalised because
    // indexOfMethod() in choose() compares exact text. A null or empty member gives an empty
    // signature: such an item only emits activated().
    if (!member || !*member)
        return QByteArray();
    const char *text = (*member >= '0' && *member <= '9') ? member + 1 : member;
    return QMetaObject::normalizedSignature(text);
}
} // namespace

// The inner radius is at least 0 and the outer at least one more, so the ring always has a width:
// -5 and 0 become 0 and 1.
QtPieMenu::QtPieMenu(const QString &title, QWidget *parent, const char *name, int innerRadius,
                     int outerRadius)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_title(title)
    , m_innerRadius(qMax(0, innerRadius))
    , m_outerRadius(qMax(qMax(0, innerRadius) + 1, outerRadius))
{
    if (name && *name)
        setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const int side = sizeHint().width();
    resize(side, side);
    // Only the disc belongs to the menu; where the window system honours the
    // mask, a click beside it reaches the popup handling as outside.
    setMask(QRegion(0, 0, side, side, QRegion::Ellipse));
}

QtPieMenu::~QtPieMenu() = default;

QSize QtPieMenu::sizeHint() const
{
    const int side = 2 * m_outerRadius + 2;
    return QSize(side, side);
}

int QtPieMenu::insertItem(const QIcon &icon, QObject *receiver, const char *member, int index)
{
    Item item;
    item.icon = icon;
    item.receiver = receiver;
    item.member = signatureOf(member);
    if (index < 0 || index > m_items.size())
        index = m_items.size();
    m_items.insert(index, item);
    update();
    return index;
}

void QtPieMenu::setItemEnabled(bool enabled, int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].enabled = enabled;
    if (!enabled && m_highlighted == index)
        m_highlighted = -1;
    update();
}

bool QtPieMenu::isItemEnabled(int index) const
{
    return index >= 0 && index < m_items.size() && m_items.at(index).enabled;
}

QPointF QtPieMenu::centre() const
{
    return QPointF(m_outerRadius + 1, m_outerRadius + 1);
}

double QtPieMenu::sweep() const
{
    return m_items.isEmpty() ? 360.0 : 360.0 / m_items.size();
}

bool QtPieMenu::insideRing(const QPoint &pos) const
{
    // There is no inner limit here: the hole counts as inside, so a click in it does not close the
    // menu.
    const QPointF d = QPointF(pos) - centre();
    return qSqrt(d.x() * d.x() + d.y() * d.y()) <= m_outerRadius;
}

int QtPieMenu::indexAt(const QPoint &pos) const
{
    if (m_items.isEmpty())
        return -1;
    const QPointF d = QPointF(pos) - centre();
    const double distance = qSqrt(d.x() * d.x() + d.y() * d.y());
    if (distance < m_innerRadius || distance > m_outerRadius)
        return -1;
    // Clockwise from the top, in degrees.
    double angle = qRadiansToDegrees(qAtan2(d.x(), -d.y()));
    // qAtan2 gives negative angles for the left half: nine o'clock is -90 and becomes 270.
    if (angle < 0)
        angle += 360.0;
    // Sectors are centred on their item's angle, hence the half sweep. With four items, 350
    // degrees gives int(395 / 90) = 4, which the modulo wraps to item 0.
    return int((angle + sweep() / 2) / sweep()) % m_items.size();
}

QPoint QtPieMenu::itemCenter(int index) const
{
    if (index < 0 || index >= m_items.size())
        return centre().toPoint();
    const double angle = qDegreesToRadians(index * sweep());
    // Window y grows downwards, so the cosine is negated below. Item 1 of four with radii 15 and
    // 75 lies at 90 degrees and radius 45, which is (121, 76).
    const double radius = (m_innerRadius + m_outerRadius) / 2.0;
    return (centre() + QPointF(radius * qSin(angle), -radius * qCos(angle))).toPoint();
}

void QtPieMenu::popup(const QPoint &globalPos)
{
    const QSize size = sizeHint();
    resize(size);
    QPoint topLeft = globalPos - centre().toPoint();
    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 a 152
        // pixel menu starts at 1768 at most. If the menu is larger than the screen, qMax aligns it
        // with the left or top edge.
        topLeft.setX(
            qBound(room.left(), topLeft.x(), qMax(room.left(), room.right() - size.width() + 1)));
        topLeft.setY(
            qBound(room.top(), topLeft.y(), qMax(room.top(), room.bottom() - size.height() + 1)));
    }
    m_highlighted = -1;
    move(topLeft);
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

void QtPieMenu::setHighlighted(int index)
{
    if (index >= 0 && !isItemEnabled(index))
        index = -1;
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    update();
}

void QtPieMenu::stepHighlight(int step)
{
    const int n = m_items.size();
    if (n == 0)
        return;
    // With nothing highlighted the start lies one step before the wanted item, so going forward
    // tries item 0 first and going back the last.
    int index = m_highlighted < 0 ? (step > 0 ? n - 1 : 0) : m_highlighted;
    // One full round at most, so the loop ends when all items are disabled. Adding n keeps the
    // index from going negative: (0 - 1 + 4) % 4 = 3.
    for (int tried = 0; tried < n; ++tried) {
        index = (index + step + n) % n;
        if (m_items.at(index).enabled) {
            setHighlighted(index);
            return;
        }
    }
}

void QtPieMenu::choose(int index)
{
    if (!isItemEnabled(index))
        return;
    // Copied first: the slot may change or delete the menu.
    const Item item = m_items.at(index);
    hide();
    emit activated(index);
    // Read only now, as a handler of activated() may have deleted the receiver, which leaves the
    // QPointer null. From here on only locals are used, since the menu may be gone too.
    QObject *receiver = item.receiver.data();
    if (!receiver || item.member.isEmpty())
        return;
    const int method = receiver->metaObject()->indexOfMethod(item.member.constData());
    if (method < 0) {
        qWarning("QtPieMenu: %s has no method %s", receiver->metaObject()->className(),
                 item.member.constData());
        return;
    }
    receiver->metaObject()->method(method).invoke(receiver, Qt::DirectConnection);
}

void QtPieMenu::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    const QPointF c = centre();
    const QRectF outer(c.x() - m_outerRadius, c.y() - m_outerRadius, 2.0 * m_outerRadius,
                       2.0 * m_outerRadius);
    const QRectF inner(c.x() - m_innerRadius, c.y() - m_innerRadius, 2.0 * m_innerRadius,
                       2.0 * m_innerRadius);

    painter.setPen(QPen(colours.color(QPalette::Dark), 1));
    painter.setBrush(colours.color(QPalette::Button));
    painter.drawEllipse(outer);

    const int n = m_items.size();
    const double radius = (m_innerRadius + m_outerRadius) / 2.0;
    // Icons must fit both the ring's width and the sector's arc at mid-radius: radii 15 and 75
    // with eight items give min(52, 24.7), so 24 pixels, within the limits 8 and 48.
    const double arc = n > 0 ? 2 * M_PI * radius / n : 0;
    const int iconSide
        = qMax(8, qMin(48, int(qMin(m_outerRadius - m_innerRadius - 8.0, arc * 0.7))));
    for (int i = 0; i < n; ++i) {
        // Qt counts angles counter-clockwise from three o'clock.
        const double start = 90.0 - (i * sweep() + sweep() / 2);
        // Item 0 of four starts at 45 degrees and sweeps to 135, around the top. The inner arc
        // runs back the other way to close the ring piece.
        QPainterPath sector;
        sector.arcMoveTo(outer, start);
        sector.arcTo(outer, start, sweep());
        sector.arcTo(inner, start + sweep(), -sweep());
        sector.closeSubpath();
        painter.setBrush(i == m_highlighted ? colours.color(QPalette::Highlight)
                                            : colours.color(QPalette::Button));
        if (n > 1)
            painter.drawPath(sector);
        const QIcon::Mode mode = !m_items.at(i).enabled ? QIcon::Disabled
            : i == m_highlighted                        ? QIcon::Selected
                                                        : QIcon::Normal;
        const QPixmap pixmap = m_items.at(i).icon.pixmap(QSize(iconSide, iconSide), mode);
        const QPoint middle = itemCenter(i);
        painter.drawPixmap(middle.x() - pixmap.width() / 2, middle.y() - pixmap.height() / 2,
                           pixmap);
    }
    if (m_innerRadius > 0) {
        painter.setBrush(colours.color(QPalette::Window));
        painter.drawEllipse(inner);
    }
}

void QtPieMenu::mouseMoveEvent(QMouseEvent *event)
{
    setHighlighted(indexAt(event->pos()));
}

void QtPieMenu::mousePressEvent(QMouseEvent *event)
{
    if (!rect().contains(event->pos()) || !insideRing(event->pos())) {
        hide();
        return;
    }
    setHighlighted(indexAt(event->pos()));
}

void QtPieMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (!rect().contains(event->pos()) || !insideRing(event->pos())) {
        hide();
        return;
    }
    const int index = indexAt(event->pos());
    // A release in the hole or on a disabled item leaves the menu open.
    if (index >= 0)
        choose(index);
}

void QtPieMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        stepHighlight(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        stepHighlight(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlighted >= 0)
            choose(m_highlighted);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QtPieMenu::hideEvent(QHideEvent *event)
{
    // Runs for every way of closing. choose() took its index by value, so this reset during its
    // hide() does not lose it.
    m_highlighted = -1;
    QWidget::hideEvent(event);
}

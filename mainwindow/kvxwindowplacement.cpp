/*
 * Computes positions and sizes within a screen's available area and applies them to top-level
 * windows. Sizes exclude the window's frame while positions are the frame's corner, so the placing
 * functions convert between the two through frameMargins(). Those that aim for a spot set it first
 * and then let fitInto() pull the window back inside, so that call has to come last. An empty area
 * leaves windows untouched and makes a stored geometry count as not fitting.
 */
#include "mainwindow/kvxwindowplacement.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace KVXWindowPlacement {

QRect availableArea(const QWidget *widget)
{
    QScreen *screen = nullptr;
    // windowHandle() is null until the native window exists, so the widget's position decides
    // next.
    if (widget && widget->window()->windowHandle())
        screen = widget->window()->windowHandle()->screen();
    if (!screen && widget)
        screen = QGuiApplication::screenAt(widget->window()->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    // Equal rectangles mean no frame is known yet.
    if (window->isVisible() && frame != inner)
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    // Not shown yet, or not decorated yet: a title bar and thin borders.
    return QMargins(4, 28, 4, 4);
}

void fitInto(QWidget *window, const QRect &area)
{
    if (!window || area.isEmpty())
        return;
    const QMargins margins = frameMargins(window);
    const QSize room = area.marginsRemoved(margins).size();
    // The minimum is applied last and wins: with room for 792 and a minimum of 900, the width
    // stays 900 and the window sticks out.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // A window's position is its frame's top left corner.
    const int frameWidth = size.width() + margins.left() + margins.right();
    const int frameHeight = size.height() + margins.top() + margins.bottom();
    // In an area from 0 to 799, a frame 500 wide may start at 300 at most. One 1000 wide would
    // give -200; qMax raises that to 0, keeping the bounds in order and the left edge visible.
    const int x
        = qBound(area.left(), window->x(), qMax(area.left(), area.right() + 1 - frameWidth));
    const int y
        = qBound(area.top(), window->y(), qMax(area.top(), area.bottom() + 1 - frameHeight));
    if (QPoint(x, y) != window->pos())
        window->move(x, y);
}

void makeRoomForLayout(QWidget *window, const QRect &area)
{
    if (!window || area.isEmpty())
        return;
    const QSize size = window->size();
    const QSize needed = size.expandedTo(window->minimumSizeHint());
    if (needed == size)
        return;
    window->resize(needed);
    // Half the growth goes to each side: 400 widened to 500 moves 50 left.
    window->move(window->x() - (needed.width() - size.width()) / 2,
                 window->y() - (needed.height() - size.height()) / 2);
    fitInto(window, area);
}

bool storedGeometryFits(const QByteArray &geometry, const QRect &area)
{
    if (geometry.size() < 4 || area.isEmpty())
        return false;
    // QWidget::saveGeometry()'s layout, versions 1 to 3.
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen;
    if (magic != 0x1D9D0CB || major < 1 || major > 3)
        return false;
    // These later fields are read only so that data cut short within them shows in the stream's
    // status.
    if (major > 1) {
        qint32 screenWidth = 0;
        stream >> screenWidth;
    }
    if (major > 2) {
        QRect inner;
        stream >> inner;
    }
    if (stream.status() != QDataStream::Ok || !normal.isValid())
        return false;
    // The window with its title bar whole on the area; a few pixels over
    // the edge are what a window manager's own placement may leave.
    const int slack = 16;
    // The stored rectangle excludes the frame. With the area's top at 0, a window at 12 passes,
    // one at 0 does not.
    const QRect withFrame = normal.marginsAdded(QMargins(4, 28, 4, 4));
    // Without the size checks, the slack would admit a window 24 pixels wider than the area.
    return normal.width() <= area.width() && normal.height() <= area.height()
        && area.adjusted(-slack, -slack, slack, slack).contains(withFrame);
}

void placeBeside(QWidget *window, const QRect &beside, const QRect &area)
{
    if (!window || area.isEmpty())
        return;
    fitInto(window, area);
    const QMargins margins = frameMargins(window);
    const int width = window->width() + margins.left() + margins.right();
    int left = beside.right() + 1;
    if (left + width - 1 > area.right()) {
        // Area 0 to 999, other window 300 to 799, width 400: neither side fits, the left has more
        // room, so -100 is chosen and fitInto() makes it 0.
        const int onTheLeft = beside.left() - width;
        // Where neither side has room, the side with more room, overlapping
        // the other window as little as the screen allows.
        left = onTheLeft >= area.left()
                || beside.left() - area.left() > area.right() - beside.right()
            ? onTheLeft
            : left;
    }
    window->move(left, beside.top());
    fitInto(window, area);
}

void placeOver(QWidget *window, const QRect &over, const QRect &area)
{
    if (!window || area.isEmpty())
        return;
    fitInto(window, area);
    const QMargins margins = frameMargins(window);
    const int width = window->width() + margins.left() + margins.right();
    window->move(over.right() + 1 - width, over.top());
    fitInto(window, area);
}

} // namespace KVXWindowPlacement

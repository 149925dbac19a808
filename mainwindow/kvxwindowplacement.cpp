#include "mainwindow/kvxwindowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace KVXWindowPlacement {

QRect availableArea(const QWidget *widget)
{
    QScreen *screen = nullptr;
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
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // A window's position is its frame's top left corner.
    const int frameWidth = size.width() + margins.left() + margins.right();
    const int frameHeight = size.height() + margins.top() + margins.bottom();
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
    window->move(window->x() - (needed.width() - size.width()) / 2,
                 window->y() - (needed.height() - size.height()) / 2);
    fitInto(window, area);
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

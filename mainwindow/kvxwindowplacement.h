#ifndef KVXWINDOWPLACEMENT_H
#define KVXWINDOWPLACEMENT_H

#include <QByteArray>
#include <QMargins>
#include <QRect>

class QWidget;

// Where a top-level window of the program goes on a small screen: whole on
// the screen, and where it asks for it beside another window, not over it.
namespace KVXWindowPlacement {

// The part of the screen that windows may take (without panels) of the
// screen the widget is on; the primary screen's when it is on none.
QRect availableArea(const QWidget *widget);

// What the window manager adds around the window (title bar, borders); a
// guess before the window was first shown.
QMargins frameMargins(const QWidget *window);

// Shrinks the window as far as its minimum allows so that it lies whole
// within the area with its frame, and moves it inside.
void fitInto(QWidget *window, const QRect &area);

// Widens (and heightens) the window to what its layout needs at least, as
// far as the area goes, keeping its middle where it was; whole on the area.
// What the layout needs is known once the window is shown.
void makeRoomForLayout(QWidget *window, const QRect &area);

// True when a geometry that QWidget::saveGeometry() wrote reads whole and
// its window lies within the area. Qt restores a cut or garbled one as the
// window's bare size hint (labels cut), and one from a larger screen or
// far off this one as it stands; either is no placement worth keeping.
bool storedGeometryFits(const QByteArray &geometry, const QRect &area);

// Puts the window right of the frame `beside`, or left of it where there is
// no room on the right, at its top; whole on the area in any case.
void placeBeside(QWidget *window, const QRect &beside, const QRect &area);

// Puts the window over the right of the frame `over`, at its top; whole on
// the area in any case.
void placeOver(QWidget *window, const QRect &over, const QRect &area);

} // namespace KVXWindowPlacement

#endif // KVXWINDOWPLACEMENT_H

#ifndef SCOPEDOVERRIDECURSOR_H
#define SCOPEDOVERRIDECURSOR_H

#include "core/kvxmessage.h"

#include <QPointer>
#include <Qt>

class QWidget;

// Pushes an override cursor for the lifetime of the object, whatever cursor
// is already set, and removes exactly that level again, so that no early
// return leaves the cursor busy and nested guards end in order. Busy work
// says so through KVXMessage::Busy, not with a wait cursor of its own.
//
// A message shown in the middle of busy work puts an arrow above the busy
// cursor for as long as the box is open: a ScopedOverrideCursor of
// Qt::ArrowCursor around the message.
class ScopedOverrideCursor
{
public:
    // Busy work that blocks the event loop shows its cursor AtOnce: pending
    // events run after the push (and after the pop), so the cursor reaches
    // the screen before the work starts and leaves it when it ends.
    enum Show { Lazily, AtOnce };

    explicit ScopedOverrideCursor(Qt::CursorShape shape, Show show = Lazily);
    ~ScopedOverrideCursor();
    ScopedOverrideCursor(const ScopedOverrideCursor &) = delete;
    ScopedOverrideCursor &operator=(const ScopedOverrideCursor &) = delete;

    // Removes the level now, as before a message that ends the work; the
    // destructor then leaves the cursor alone.
    void release();
    bool isHeld() const { return m_held; }

private:
    bool m_held = true;
    Show m_show;
};

// A redraw that takes a while: the widget's updates off and the program busy
// for the lifetime of the object, so the widget paints once, at the end.
class KVXScopedBusyRedraw
{
public:
    explicit KVXScopedBusyRedraw(QWidget *widget);
    ~KVXScopedBusyRedraw();
    KVXScopedBusyRedraw(const KVXScopedBusyRedraw &) = delete;
    KVXScopedBusyRedraw &operator=(const KVXScopedBusyRedraw &) = delete;

private:
    QPointer<QWidget> m_widget;
    KVXMessage::Busy m_busy;
};

#endif // SCOPEDOVERRIDECURSOR_H

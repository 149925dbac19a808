#include "images/kvxtoolcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool s_held = false;
}

namespace KVXToolCursor {

void show(Qt::CursorShape shape)
{
    // Someone may have emptied the stack meanwhile; then the level is gone.
    if (s_held && QGuiApplication::overrideCursor()) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
    s_held = true;
}

void clear()
{
    if (s_held && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    s_held = false;
}

} // namespace KVXToolCursor

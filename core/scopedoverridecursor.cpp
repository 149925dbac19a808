#include "core/scopedoverridecursor.h"

#include <QCursor>
#include <QGuiApplication>

ScopedOverrideCursor::ScopedOverrideCursor(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

ScopedOverrideCursor::~ScopedOverrideCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

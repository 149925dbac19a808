/*
 * Guards that change GUI state in the constructor and undo it in the destructor: one pushes an
 * override cursor, the other turns a widget's updates off.
 */
#include "core/scopedoverridecursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

ScopedOverrideCursor::ScopedOverrideCursor(Qt::CursorShape shape, Show show)
    : m_show(show)
{
    QGuiApplication::setOverrideCursor(QCursor(shape));
    if (m_show == AtOnce)
        QCoreApplication::processEvents();
}

ScopedOverrideCursor::~ScopedOverrideCursor()
{
    release();
}

void ScopedOverrideCursor::release()
{
    if (!m_held)
        return;
    // Cleared before events run, so that neither a nested call nor the destructor pops a second
    // level.
    m_held = false;
    QGuiApplication::restoreOverrideCursor();
    if (m_show == AtOnce)
        QCoreApplication::processEvents();
}

KVXScopedBusyRedraw::KVXScopedBusyRedraw(QWidget *widget)
    : m_widget(widget)
    , m_busy(widget, KVXMessage::BusyNotice::Lazily)
{
    if (m_widget)
        m_widget->setUpdatesEnabled(false);
}

KVXScopedBusyRedraw::~KVXScopedBusyRedraw()
{
    // Null if the widget was destroyed meanwhile. Updates come back before m_busy ends, as members
    // are destroyed after this body.
    if (m_widget)
        m_widget->setUpdatesEnabled(true);
}

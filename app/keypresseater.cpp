#include "app/keypresseater.h"

#include "core/kvxglobals.h"

#include <QEvent>

KeyPressEater::KeyPressEater(QObject *parent)
    : QObject(parent)
{
}

bool KeyPressEater::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        g_documentModified = true;
        return false;
    }
    return QObject::eventFilter(watched, event);
}

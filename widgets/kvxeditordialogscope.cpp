#include "widgets/kvxeditordialogscope.h"

#include <QVariant>
#include <QWidget>

namespace {
// Dialogs may nest (a box from a menu entry): the count of those up.
const char *const DialogsUp = "kvxEditorDialogsUp";
} // namespace

KVXEditorDialogScope::KVXEditorDialogScope(QWidget *editor)
    : m_editor(editor)
{
    if (m_editor)
        m_editor->setProperty(DialogsUp, m_editor->property(DialogsUp).toInt() + 1);
}

KVXEditorDialogScope::~KVXEditorDialogScope()
{
    if (m_editor)
        m_editor->setProperty(DialogsUp, qMax(0, m_editor->property(DialogsUp).toInt() - 1));
}

bool KVXEditorDialogScope::isHeld(const QObject *editor)
{
    for (const QObject *object = editor; object; object = object->parent()) {
        if (object->property(DialogsUp).toInt() > 0)
            return true;
        if (object->isWidgetType() && static_cast<const QWidget *>(object)->isWindow())
            break;
    }
    return false;
}

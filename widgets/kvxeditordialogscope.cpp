#include "widgets/kvxeditordialogscope.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QVariant>
#include <QWidget>

namespace {
// Dialogs may nest (a box from a menu entry): the count of those up.
const char *const DialogsUp = "kvxEditorDialogsUp";
} // namespace

KVXEditorDialogScope::KVXEditorDialogScope(QWidget *editor)
    : m_editor(editor)
{
    if (!m_editor)
        return;
    m_editor->setProperty(DialogsUp, m_editor->property(DialogsUp).toInt() + 1);
    const QPointer<QWidget> held = m_editor;
    m_open.emplace(m_editor, m_editor->metaObject()->className(),
                   [held] { return held && keepAtEnd(held); });
}

bool KVXEditorDialogScope::keepAtEnd(QWidget *editor)
{
    // A field of the report's form is read by the report's own store; only
    // a table's editor stands over a cell of its own. The dialog may be a
    // field's inside the editor.
    QAbstractItemView *view = nullptr;
    while (editor && !editor->isWindow()) {
        QWidget *viewport = editor->parentWidget();
        view = qobject_cast<QAbstractItemView *>(viewport ? viewport->parentWidget() : nullptr);
        if (view && view->viewport() == viewport)
            break;
        view = nullptr;
        editor = viewport;
    }
    if (!view || !editor)
        return false;
    const QModelIndex cell = view->indexAt(editor->geometry().center());
    QAbstractItemDelegate *delegate = cell.isValid() ? view->itemDelegate(cell) : nullptr;
    if (!delegate)
        return false;
    const QVariant before = cell.data(Qt::EditRole);
    emit delegate->commitData(editor);
    return cell.isValid() && cell.data(Qt::EditRole) != before;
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

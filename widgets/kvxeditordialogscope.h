#ifndef KVXEDITORDIALOGSCOPE_H
#define KVXEDITORDIALOGSCOPE_H

#include <QPointer>

class QObject;
class QWidget;

// A cell editor that shows a dialog, a message box or a menu of its own
// holds one of these while it runs. The window that comes up takes the
// focus, and a table takes an editor's focus going elsewhere for the end of
// the edit: it would store the cell and delete the editor under the dialog,
// and the editor's code after the dialog would run in a deleted object. The
// item delegate leaves an editor alone while it is held; the editor stays
// open with what the dialog gave it, and the table ends the edit as usual
// once the keyboard leaves the cell afterwards.
//
// Something else may still end the edit meanwhile (the rows read afresh, the
// window closed): after the dialog the editor asks editorAlive() before it
// touches itself again.
class KVXEditorDialogScope
{
public:
    explicit KVXEditorDialogScope(QWidget *editor);
    ~KVXEditorDialogScope();
    KVXEditorDialogScope(const KVXEditorDialogScope &) = delete;
    KVXEditorDialogScope &operator=(const KVXEditorDialogScope &) = delete;

    bool editorAlive() const { return !m_editor.isNull(); }

    // Whether a dialog of the editor (or of a field inside it) is up.
    static bool isHeld(const QObject *editor);

private:
    QPointer<QWidget> m_editor;
};

#endif // KVXEDITORDIALOGSCOPE_H

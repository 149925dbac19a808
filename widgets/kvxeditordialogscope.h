#ifndef KVXEDITORDIALOGSCOPE_H
#define KVXEDITORDIALOGSCOPE_H

#include "core/kvxdialogedits.h"

#include <QPointer>

#include <optional>
#include <type_traits>
#include <utility>

class QObject;
class QWidget;

// A cell editor that shows a dialog, a message box or a menu of its own runs
// it through ask() or show(). The window that comes up takes the focus, and
// a table takes an editor's focus going elsewhere for the end of the edit: it
// would store the cell and delete the editor under the dialog, and the
// editor's code after the dialog would run in a deleted object. The item
// delegate leaves an editor alone while it is held; the editor stays open
// with what the dialog gave it, and the table ends the edit as usual once the
// keyboard leaves the cell afterwards.
//
// Something else may still end the edit meanwhile (the rows read afresh, the
// window closed). So the answer comes back only while the editor lives: the
// code after a dialog has nothing to go on once its editor went, and cannot
// forget to look (tst_sourcerules refuses a dialog of an editor run outside).
//
// Nobody answers the dialog at the program's end, and the held editor loses
// no focus there to hand its text to the cell: while the dialog runs, the end
// stores what the editor holds as the table would once the dialog was
// answered.
class KVXEditorDialogScope
{
public:
    // Runs dialog() with the editor held; its answer, or nothing when the
    // editor went while it ran.
    template<typename Dialog>
    [[nodiscard]] static auto ask(QWidget *editor, Dialog &&dialog)
        -> std::optional<std::invoke_result_t<Dialog>>
    {
        static_assert(!std::is_void_v<std::invoke_result_t<Dialog>>,
                      "a dialog without an answer is run by show()");
        const KVXEditorDialogScope held(editor);
        auto answer = std::forward<Dialog>(dialog)();
        if (!held.editorAlive())
            return std::nullopt;
        return std::optional<std::invoke_result_t<Dialog>>(std::move(answer));
    }

    // Runs dialog() with the editor held; whether the editor still lives.
    template<typename Dialog> [[nodiscard]] static bool show(QWidget *editor, Dialog &&dialog)
    {
        const KVXEditorDialogScope held(editor);
        std::forward<Dialog>(dialog)();
        return held.editorAlive();
    }

    // Whether a dialog of the editor (or of a field inside it) is up.
    static bool isHeld(const QObject *editor);

private:
    explicit KVXEditorDialogScope(QWidget *editor);
    ~KVXEditorDialogScope();
    KVXEditorDialogScope(const KVXEditorDialogScope &) = delete;
    KVXEditorDialogScope &operator=(const KVXEditorDialogScope &) = delete;

    bool editorAlive() const { return !m_editor.isNull(); }
    // Into the cell the editor stands over; true where the cell changed.
    static bool keepAtEnd(QWidget *editor);

    QPointer<QWidget> m_editor;
    std::optional<KVXDialogEdits::Open> m_open;
};

#endif // KVXEDITORDIALOGSCOPE_H

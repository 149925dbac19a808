#include "app/keypresseater.h"

#include "core/kvxdocumentmodified.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

KeyPressEater::KeyPressEater(QObject *parent)
    : QObject(parent)
{
}

namespace {
// A dialog typed into since it was opened.
const char *const TypedInto = "kvxKeysTypedIntoDialog";

bool editsLines(const QObject *receiver)
{
    // A key reaches the editor or, through the focus proxy, its viewport.
    const QObject *const candidates[] = { receiver, receiver->parent() };
    for (const QObject *object : candidates) {
        if (const auto *text = qobject_cast<const QTextEdit *>(object))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
            return !plain->isReadOnly();
    }
    return false;
}

// A read-only text takes no key as an edit; where a key may lift that (a
// long text shortened on request), the field marks the change itself.
bool readOnlyText(const QObject *receiver)
{
    const QObject *const candidates[] = { receiver, receiver->parent() };
    for (const QObject *object : candidates) {
        if (const auto *text = qobject_cast<const QTextEdit *>(object))
            return text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
            return plain->isReadOnly();
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(receiver))
        return line->isReadOnly();
    return false;
}

// A table without rows has no cell a key could change: the view itself
// marks the document where a key adds a row.
bool emptyItemView(const QObject *receiver)
{
    const QObject *const candidates[] = { receiver, receiver->parent() };
    for (const QObject *object : candidates) {
        if (const auto *view = qobject_cast<const QAbstractItemView *>(object))
            return view->model() && view->model()->rowCount(view->rootIndex()) == 0;
    }
    return false;
}
} // namespace

bool KeyPressEater::mayChange(const QObject *receiver, const QKeyEvent *key)
{
    // The window system hands a key to the window first, which passes it on
    // to the widget with the focus: only that widget tells what it edits.
    if (!receiver || !receiver->isWidgetType())
        return false;
    // Searching or jumping to a date stores nothing in the document.
    if (KVXDocumentModified::keysEditNothing(receiver) || readOnlyText(receiver)
        || emptyItemView(receiver))
        return false;
    // A menu is walked and left by keys, a message box answered, a file
    // dialog asks for a name: none of them edits the document, and what
    // they lead to marks it itself.
    for (const QObject *object = receiver; object; object = object->parent()) {
        if (qobject_cast<const QMenu *>(object) || qobject_cast<const QMenuBar *>(object)
            || qobject_cast<const QMessageBox *>(object)
            || qobject_cast<const QFileDialog *>(object))
            return false;
        if (object->isWidgetType() && static_cast<const QWidget *>(object)->isWindow())
            break;
    }
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Menu:
    case Qt::Key_Help:
    case Qt::Key_Print:
    case Qt::Key_SysReq:
    case Qt::Key_Pause:
    case Qt::Key_Insert:
        return false;
    default:
        break;
    }
    if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35)
        return false;
    // Return in a dialog presses its default button, which marks the
    // document itself where it changes it, as a click on it must; only a
    // text of several lines takes the key as a line of its own.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && qobject_cast<const QDialog *>(static_cast<const QWidget *>(receiver)->window())
        && !editsLines(receiver))
        return false;
    // With Ctrl, Alt or Meta a key is a command: only the editing ones change
    // a text.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        for (QKeySequence::StandardKey editing :
             { QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
               QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
               QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine }) {
            if (key->matches(editing))
                return true;
        }
        return false;
    }
    return true;
}

QDialog *KeyPressEater::keptOnlyOnAccept(const QObject *receiver)
{
    if (!receiver || !receiver->isWidgetType())
        return nullptr;
    // The rows of a table change as they are typed, in a dialog too.
    for (const QObject *object = receiver; object; object = object->parent()) {
        if (qobject_cast<const QAbstractItemView *>(object))
            return nullptr;
        if (object->isWidgetType() && static_cast<const QWidget *>(object)->isWindow())
            break;
    }
    return qobject_cast<QDialog *>(static_cast<const QWidget *>(receiver)->window());
}

bool KeyPressEater::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress
        || !mayChange(watched, static_cast<const QKeyEvent *>(event)))
        return QObject::eventFilter(watched, event);
    // What is typed into a dialog's fields is kept once the dialog is
    // accepted; Escape or Cancel drop it, and so nothing of the document
    // changed. The dialog marks the document when it is accepted.
    QDialog *dialog = keptOnlyOnAccept(watched);
    if (!dialog) {
        markDocumentModified();
    } else if (!dialog->property(TypedInto).toBool()) {
        dialog->setProperty(TypedInto, true);
        // Each opening of the dialog starts afresh.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(dialog, &QDialog::finished, dialog, [dialog, once](int result) {
            QObject::disconnect(*once);
            dialog->setProperty(TypedInto, false);
            if (result == QDialog::Accepted)
                markDocumentModified();
        });
    }
    return QObject::eventFilter(watched, event);
}

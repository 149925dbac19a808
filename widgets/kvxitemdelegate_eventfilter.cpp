// The keys and the focus of an open cell editor: which of them end the edit,
// with or without a commit, and which the editor keeps.
#include "widgets/kvxitemdelegate.h"

#include "core/kvxkeysahead.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxeditordialogscope.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace {
// The tab widget whose page holds the widget, within its own window.
QTabWidget *enclosingTabWidget(QWidget *widget)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()))
            return tabs;
    }
    return nullptr;
}

bool isPageSwitch(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && (key->modifiers() & Qt::ControlModifier);
}

// Whether the focus went where the view ends the edit: out of the editor and
// whatever it opened (a picker or calendar window is its child).
bool focusLeftEditor(QWidget *editor)
{
    if (editor->isActiveWindow() && QApplication::focusWidget() == editor)
        return false;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == editor)
            return false;
    }
    return true;
}

QCompleter *completerOf(QObject *editor)
{
    if (auto *text = qobject_cast<KVXCompleterTextEdit *>(editor))
        return text->completer();
    if (auto *line = qobject_cast<KVXCompleterLineEdit *>(editor))
        return line->completer();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->completer();
    return nullptr;
}
} // namespace

bool KVXItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The focus went to the editor's own dialog, box or menu: the edit goes
    // on under it and must not be ended by it (see KVXEditorDialogScope).
    if (event->type() == QEvent::FocusOut && KVXEditorDialogScope::isHeld(object))
        return false;
    // A key of a cell's editor may open its dialog (the document cell's
    // file dialog, a box): the keys typed on after it are the dialog's.
    if (event->type() == QEvent::KeyPress && object->isWidgetType())
        KVXKeysAhead::armForKey(static_cast<QWidget *>(object));
    if (event->type() == QEvent::FocusOut) {
        // The suggestion list opening may take the focus (a window manager
        // activates it): the user is still typing in the cell, which must
        // neither close nor hand its half-typed text to the suggestions.
        QCompleter *completer = completerOf(object);
        auto *ours = qobject_cast<KVXCompleter *>(completer);
        if (ours ? ours->popupHasFocus()
                 : completer && completer->popup() && completer->popup()->isVisible())
            return false;
    }
    // A line edit whose validator holds its text as unfinished ("0800" in a
    // duration, "2400" in a time) would keep Tab and Return to itself, so
    // that the next keys go on into it, and a click elsewhere would close it
    // without a commit. The cell's reading decides instead: it takes what it
    // can read and refuses the rest with a message, and the edit ends as the
    // key or the click asks.
    if (auto *line = qobject_cast<QLineEdit *>(object); line && !line->hasAcceptableInput()) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool plain = !(key->modifiers() & Qt::ControlModifier);
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                emit commitData(line);
                emit closeEditor(line, key->key() == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
                return true;
            }
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                emit commitData(line);
                emit closeEditor(line, SubmitModelCache);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && focusLeftEditor(line)) {
            // The base class closes the editor after this, without a commit
            // of its own for such a text.
            emit commitData(line);
        }
    }
    if (event->type() == QEvent::KeyPress && object->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = static_cast<QWidget *>(object);
        QTabWidget *tabs = isPageSwitch(key) ? enclosingTabWidget(editor) : nullptr;
        if (tabs) {
            // Ctrl+Tab goes to the next page of the form, as it does from
            // any field; the cell keeps what was typed into it.
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(),
                                key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(tabs, &forwarded);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QTextEdit *>(object)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return makes a new line in a text cell; Tab commits and moves to
        // the next cell, which a text edit would otherwise take as a
        // character of its own.
        if (key->key() == Qt::Key_Return)
            return false;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & Qt::ControlModifier)) {
            auto *editor = static_cast<QWidget *>(object);
            emit commitData(editor);
            emit closeEditor(editor, key->key() == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

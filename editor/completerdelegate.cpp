/*
 * Lets an item of a view be edited in a multi-line text field. The view has the field created,
 * filled from the edit role and placed over the item, and on commit the text goes back to the
 * model. Return is kept from the base class so that it reaches the field. When loading or storing,
 * an editor of another type is left to QItemDelegate.
 */
#include "editor/completerdelegate.h"

#include <QKeyEvent>
#include <QTextEdit>

namespace {
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}
} // namespace

CompleterDelegate::CompleterDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

bool CompleterDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // False hands the key on to the field. The keypad's Enter is Qt::Key_Enter, so it still
        // goes through the base class.
        if (key == Qt::Key_Return)
            return false;
    }
    return QItemDelegate::eventFilter(watched, event);
}

QWidget *CompleterDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    return new QTextEdit(parent);
}

void CompleterDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *textEdit = qobject_cast<QTextEdit *>(editor)) {
        textEdit->setPlainText(index.data(Qt::EditRole).toString());
        textEdit->selectAll();
        return;
    }
    QItemDelegate::setEditorData(editor, index);
}

void CompleterDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    if (auto *textEdit = qobject_cast<QTextEdit *>(editor)) {
        // Return makes a new line in the entry, so the Return that was meant
        // to end the edit leaves one behind; a break at the end is no part
        // of the text and would follow it into a one-line field.
        QString text = textEdit->toPlainText();
        // Breaks inside the text stay: "a\nb\n\n" is stored as "a\nb", and a text of breaks alone
        // is stored as an empty one.
        while (!text.isEmpty() && isLineBreak(text.at(text.size() - 1)))
            text.chop(1);
        model->setData(index, text, Qt::EditRole);
        return;
    }
    QItemDelegate::setModelData(editor, model, index);
}

void CompleterDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    QRect rect = option.rect;
    if (QWidget *parent = editor->parentWidget()) {
        // QRect counts its right and bottom edges as inside, hence the - 1: in a parent 200 wide,
        // a right edge of 210 becomes 199.
        rect.setRight(qMin(rect.right(), parent->width() - 1));
        rect.setBottom(qMin(rect.bottom(), parent->height() - 1));
    }
    if (qobject_cast<QTextEdit *>(editor) && rect.height() < 24)
        rect.setHeight(24);
    editor->setGeometry(rect);
}

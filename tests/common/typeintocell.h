#ifndef KVX_TESTS_TYPEINTOCELL_H
#define KVX_TESTS_TYPEINTOCELL_H

#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace KvxTest {

// Types into a cell of the view the way its editor takes it: the view's
// delegate makes the editor, the text goes in, the delegate writes it back.
inline void typeIntoCell(KVXTableView *view, int row, const QString &field, const QString &text)
{
    KVXSqlTableModel *model = view->sqlModel();
    const QModelIndex index = model->fieldModelIndex(row, field);
    QAbstractItemDelegate *delegate = view->itemDelegate();
    QWidget *editor = delegate->createEditor(view->viewport(), QStyleOptionViewItem(), index);
    QVERIFY(editor);
    delegate->setEditorData(editor, index);
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(text.toInt());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
    delegate->setModelData(editor, model, index);
    delete editor;
}

// The editor open in a cell of the view, or null.
inline QWidget *openEditor(QAbstractItemView *view)
{
    for (QWidget *child :
         view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

} // namespace KvxTest

#endif // KVX_TESTS_TYPEINTOCELL_H

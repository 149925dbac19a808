#ifndef COMPLETERDELEGATE_H
#define COMPLETERDELEGATE_H

#include <QItemDelegate>

// Edits a suggestion text in a multi-line field, so that a text may hold line
// breaks (Return starts a new line instead of ending the edit).
class CompleterDelegate : public QItemDelegate
{
public:
    explicit CompleterDelegate(QObject *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

#endif // COMPLETERDELEGATE_H

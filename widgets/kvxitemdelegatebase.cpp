/*
 * Holds an editor type per column number for others to read; its own editor creation consults just
 * the editable flag, not the types.
 */
#include "widgets/kvxitemdelegatebase.h"

#include "document/kvxsqltablemodel.h"

KVXItemDelegateBase::KVXItemDelegateBase(int registerIndex, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_registerIndex(registerIndex)
{
}

void KVXItemDelegateBase::setColumnType(int column, int editorType)
{
    // A second call for the same column replaces its type.
    m_columnTypes.insert(column, editorType);
}

void KVXItemDelegateBase::setFieldType(KVXSqlTableModel *model, const QString &field,
                                       int editorType)
{
    // Resolved once, so the type stays with this number even if the model's columns move later; a
    // null model stores nothing.
    const int column = model ? model->fieldIndex(field) : -1;
    if (column >= 0)
        setColumnType(column, editorType);
}

QWidget *KVXItemDelegateBase::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    // A locked report or a read-only view opens no editor at all.
    if (!m_editable)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

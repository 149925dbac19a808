#include "widgets/kvxitemdelegatebase.h"

#include "document/kvxsqltablemodel.h"

namespace {
KVXItemDelegateBase::Factory &installedFactory()
{
    static KVXItemDelegateBase::Factory factory;
    return factory;
}
} // namespace

KVXItemDelegateBase::KVXItemDelegateBase(int registerIndex, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_registerIndex(registerIndex)
{
}

KVXItemDelegateBase *KVXItemDelegateBase::create(int registerIndex, QObject *parent)
{
    if (installedFactory()) {
        if (KVXItemDelegateBase *delegate = installedFactory()(registerIndex, parent))
            return delegate;
    }
    return new KVXItemDelegateBase(registerIndex, parent);
}

KVXItemDelegateBase::Factory KVXItemDelegateBase::setFactory(Factory factory)
{
    Factory previous = installedFactory();
    installedFactory() = std::move(factory);
    return previous;
}

void KVXItemDelegateBase::setColumnType(int column, int editorType)
{
    m_columnTypes.insert(column, editorType);
}

void KVXItemDelegateBase::setFieldType(KVXSqlTableModel *model, const QString &field,
                                       int editorType)
{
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

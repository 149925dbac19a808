/*
 * Keeps per-column editor types and an editable switch for a view's cells, and builds delegates
 * through a replaceable factory. create asks the factory held by installedFactory and falls back
 * to the plain class; setFactory swaps it and hands back the old one, so a caller can put it back.
 */
#include "document/kvxitemdelegate.h"

#include "document/kvxsqltablemodel.h"

namespace {
KVXItemDelegate::Factory &installedFactory()
{
    // Built on first use, so a factory can be set before main without depending on initialisation
    // order.
    static KVXItemDelegate::Factory factory;
    return factory;
}
} // namespace

KVXItemDelegate::KVXItemDelegate(int registerIndex, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_registerIndex(registerIndex)
{
}

KVXItemDelegate *KVXItemDelegate::create(int registerIndex, QObject *parent)
{
    if (installedFactory()) {
        // A factory may return null to decline.
        if (KVXItemDelegate *delegate = installedFactory()(registerIndex, parent))
            return delegate;
    }
    return new KVXItemDelegate(registerIndex, parent);
}

KVXItemDelegate::Factory KVXItemDelegate::setFactory(Factory factory)
{
    Factory previous = installedFactory();
    installedFactory() = std::move(factory);
    return previous;
}

void KVXItemDelegate::setColumnType(int column, int editorType)
{
    m_columnTypes.insert(column, editorType);
}

void KVXItemDelegate::setFieldType(KVXSqlTableModel *model, const QString &field, int editorType)
{
    // A null model counts as an unknown field.
    const int column = model ? model->fieldIndex(field) : -1;
    if (column >= 0)
        setColumnType(column, editorType);
}

QWidget *KVXItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // A locked report or a read-only view opens no editor at all.
    if (!m_editable)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

#include "widgets/kvxcompanytableview.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/wjevent.h"

#include <QHeaderView>

KVXCompanyTableView::KVXCompanyTableView(QWidget *parent)
    : KVXTableView(parent)
{
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
}

void KVXCompanyTableView::customEvent(QEvent *event)
{
    if (int(event->type()) == SetEditable)
        return;
    KVXTableView::customEvent(event);
}

bool KVXCompanyTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && model()) {
        const QAbstractItemModel *m = model();
        const int idColumn = fieldIndex("id");
        const int id
            = idColumn >= 0 ? m->data(m->index(index.row(), idColumn), Qt::EditRole).toInt() : 0;
        if (id >= 1 && id <= 3 && index.column() == fieldIndex("type"))
            return false;
    }
    markDocumentModified();
    return QAbstractItemView::edit(index, trigger, event);
}

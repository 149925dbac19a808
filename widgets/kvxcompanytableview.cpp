/*
 * Shows one company list, ignoring the SetEditable event so that it does not reach KVXTableView,
 * and marks the document modified when an edit is requested on a cell that the model allows to
 * change.
 */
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
    // A cell the model keeps fixed (a starting person's type) opens nothing
    // and changes nothing.
    if (index.isValid() && model() && !(model()->flags(index) & Qt::ItemIsEditable))
        return false;
    markDocumentModified();
    // Calls QAbstractItemView directly, so that an override in KVXTableView has no say here.
    return QAbstractItemView::edit(index, trigger, event);
}

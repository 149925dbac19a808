/*
 * Drops SetEditable events before KVXTableView sees them and passes other custom events on.
 */
#include "exchange/kvxadresstableview.h"

#include "core/wjevent.h"

KVXAdressTableView::KVXAdressTableView(QWidget *parent)
    : KVXTableView(parent)
{
}

void KVXAdressTableView::customEvent(QEvent *event)
{
    if (int(event->type()) == SetEditable)
        return;
    KVXTableView::customEvent(event);
}

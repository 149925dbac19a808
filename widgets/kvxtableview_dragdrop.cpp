// Rows dragged within the views of one table model.

#include "widgets/kvxtableview.h"

#include "document/kvxsqltablemodel.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

bool KVXTableView::isOwnDrag(const QDropEvent *event) const
{
    // Rows in a payload are rows of the model that made it: only a view of
    // this program showing the same table model may drop here.
    const auto *source = qobject_cast<const KVXTableView *>(event->source());
    return source && sqlModel() && source->sqlModel() == sqlModel();
}

void KVXTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    QTableView::dragEnterEvent(event);
}

void KVXTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event);
}

void KVXTableView::dropEvent(QDropEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    QTableView::dropEvent(event);
}

void KVXTableView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList indexes;
    for (const QModelIndex &index : selectedIndexes()) {
        if (model()->flags(index) & Qt::ItemIsDragEnabled)
            indexes.append(index);
    }
    if (indexes.isEmpty())
        return;
    QMimeData *data = model()->mimeData(indexes);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = visualRect(indexes.first());
    if (rect.isValid())
        drag->setPixmap(viewport()->grab(rect));
    Qt::DropAction action = defaultDropAction();
    if (action == Qt::IgnoreAction || !(supportedActions & action))
        action = (supportedActions & Qt::CopyAction) ? Qt::CopyAction : Qt::MoveAction;
    // The drop rewrites the rows itself. Qt's own drag would afterwards clear
    // or remove the dragged cells of a move, so it is not used.
    drag->exec(supportedActions, action);
}

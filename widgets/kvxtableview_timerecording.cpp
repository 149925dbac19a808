// The workforce cells that the time recording writes, and the click that
// opens it.

#include "widgets/kvxtableview.h"

#include "core/kvxkeysahead.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview_p.h"
#include "widgets/kvxtypednameoffers.h"

#include <QMouseEvent>
#include <QPointer>

bool KVXTableView::isTimeRecordingTable() const
{
    const KVXSqlTableModel *sql = sqlModel();
    return sql && sql->tableName() == KVXTableViewTables::TimeRecording;
}

bool KVXTableView::isTimeRecordingCell(const QModelIndex &viewIndex) const
{
    const KVXSqlTableModel *sql = sqlModel();
    const QModelIndex index = toSource(viewIndex);
    return sql && index.isValid() && sql->tableName() == KVXTableViewTables::Workforce
        && index.column() >= 4 && index.column() <= 6;
}

void KVXTableView::startTimeRecording(const QModelIndex &viewIndex, bool byKey)
{
    // The click (or key) that asks for the recording may have ended the edit
    // of a picker holding a name nobody has; its offer, queued by that
    // ending, would come up inside the recording's loop, over it. One
    // question at a time, in the order the user asked them: the name first.
    const QPersistentModelIndex cell = viewIndex;
    if (KVXTypedNameOffers::isWaiting(model())) {
        const QPointer<KVXTableView> self = this;
        KVXTypedNameOffers::settle(model());
        // The rows read afresh or the table gone under the offer: the
        // click asked for a crew that is no longer there.
        if (!self || !cell.isValid() || cell.model() != model())
            return;
    }
    if (byKey)
        KVXKeysAhead::armForKey(this);
    KVXSqlTableModel *sql = sqlModel();
    const int row = toSource(cell).row();
    emit mouseClick4TimeRecording(row, sql->fieldData(row, QStringLiteral("id")).toInt(),
                                  sql->fieldData(row, QStringLiteral("entry_id")).toInt());
}

void KVXTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The selection stays where it is; the owner's menu acts on it.
        if (currentIndex().isValid())
            emit right_mouse_btn_signal(currentIndex());
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && isTimeRecordingCell(index)) {
        QTableView::mousePressEvent(event);
        startTimeRecording(index);
        return;
    }
    QTableView::mousePressEvent(event);
}

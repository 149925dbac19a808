// The workforce cells that the time recording writes, and the click that
// opens it.

#include "widgets/kvxtableview.h"

#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview_p.h"

#include <QMouseEvent>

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

void KVXTableView::startTimeRecording(const QModelIndex &viewIndex)
{
    KVXSqlTableModel *sql = sqlModel();
    const int row = toSource(viewIndex).row();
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

/*
 * Carries an edit of one linked equipment cell over to the others: the typed time goes through the
 * plain model interface, the dependent fields by name and only in a KVXSqlTableModel.
 */
#include "widgets/kvxitemdelegate_equipment.h"

#include "document/kvxsqltablemodel.h"

#include <QTime>

namespace KVXEquipmentRow {

void writeTime(QAbstractItemModel *model, const QModelIndex &index, bool entry, const QTime &time)
{
    // Read before setData, after which the index would give the new time.
    const QTime previous = index.data(Qt::EditRole).toTime();
    if (time == previous || (!time.isValid() && !previous.isValid()))
        return;
    model->setData(index, time.isValid() ? QVariant(time) : QVariant(), Qt::EditRole);
    const bool wasEmpty = !previous.isValid();
    const bool isEmpty = !time.isValid();
    if (wasEmpty && isEmpty)
        return;
    auto *sql = qobject_cast<KVXSqlTableModel *>(model);
    if (!sql || sql->tableName() != QLatin1String("entry_equipment"))
        return;
    const int row = index.row();
    const QString other = entry ? QStringLiteral("exit_time") : QStringLiteral("entry_time");
    const QTime otherTime = sql->fieldData(row, other).toTime();
    if (!otherTime.isValid())
        return;
    if (isEmpty) {
        sql->setFieldData(row, other, QVariant());
        sql->setFieldData(row, QStringLiteral("operating_time"), QVariant());
        return;
    }
    const QTime from = entry ? time : otherTime;
    const QTime to = entry ? otherTime : time;
    int seconds = from.secsTo(to);
    // Past midnight the difference is negative, so a day is added: 22:30 to 01:15 gives -76500,
    // then 9900 seconds, stored as 165 minutes.
    if (seconds < 0)
        seconds += 86400;
    sql->setFieldData(row, QStringLiteral("operating_time"), seconds / 60);
}

// Written directly rather than through writeTime, which could empty the operating time just typed
// as well.
void forgetTimes(QAbstractItemModel *model, int row)
{
    if (auto *sql = qobject_cast<KVXSqlTableModel *>(model)) {
        sql->setFieldData(row, QStringLiteral("entry_time"), QVariant());
        sql->setFieldData(row, QStringLiteral("exit_time"), QVariant());
    }
}

} // namespace KVXEquipmentRow

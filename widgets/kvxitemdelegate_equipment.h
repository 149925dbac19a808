#ifndef KVXITEMDELEGATE_EQUIPMENT_H
#define KVXITEMDELEGATE_EQUIPMENT_H

class QAbstractItemModel;
class QModelIndex;
class QTime;

// The equipment rows' linked cells: the entry and exit times make the
// operating time, and a typed operating time stands for itself.
namespace KVXEquipmentRow {

// Writes a time typed into the entry (entry true) or exit cell and what
// follows from it in the row: the operating time between both times, or,
// with the time emptied, the other time and the operating time emptied too.
// A time that did not change writes nothing.
void writeTime(QAbstractItemModel *model, const QModelIndex &index, bool entry, const QTime &time);
// A typed operating time no longer comes from the row's times: they are emptied.
void forgetTimes(QAbstractItemModel *model, int row);

} // namespace KVXEquipmentRow

#endif // KVXITEMDELEGATE_EQUIPMENT_H

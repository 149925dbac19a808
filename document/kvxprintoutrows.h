#ifndef KVXPRINTOUTROWS_H
#define KVXPRINTOUTROWS_H

#include <QList>

// What the printouts read of the document beyond their sections.
namespace KVXPrintoutRows {

// The reports' ids in the order of their numbers, as the report list shows
// them from the lowest: by the number's value, then by its index letter,
// reports of equal numbers by id. Ids of no report keep their places at the
// end, in the order given.
QList<int> reportIdsInNumberOrder(const QList<int> &ids);

} // namespace KVXPrintoutRows

#endif // KVXPRINTOUTROWS_H

#ifndef KVXGLOBALS_H
#define KVXGLOBALS_H

#include <QString>
#include <QStringList>

// Process-wide state shared by subsystems that hold no pointers to one
// another. GUI thread only; nothing here is guarded.
namespace WjGlobals {

// Titles of the report editor's tabs, filled when the editor is built.
QStringList &entryTabTitles();
// The title of a tab; empty for an index outside the list.
QString entryTabTitle(int index);

// Sample person and company of the output-format preview: one text per
// company field, field 0 the empty text. Empty until first used.
QStringList &companySampleFields();

// Sorting of the first (list 1) and second (list 2) company list of the
// company list printout. The document builds the column into an ORDER BY
// clause, so only columns of table company are accepted; anything else is
// refused and the previous sort is kept. Order 0 is ascending, 1 descending.
QString companyListSortColumn(int list);
int companyListSortOrder(int list);
bool setCompanyListSort(int list, const QString &column, int order);

} // namespace WjGlobals

#endif // KVXGLOBALS_H

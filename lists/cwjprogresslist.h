#ifndef CWJPROGRESSLIST_H
#define CWJPROGRESSLIST_H

#include "printout/cwjtableprintout.h"

#include <functional>

// What the deficiency, obstruction and delay lists share: their rows of
// table entry_progress, told apart by its type, and (deficiencies only) the
// reports' older free-text column.
namespace CWjProgressList {

struct Kind
{
    int type = 0;
    bool freeTextRows = false;
    QString className;
    // Each list's own (translated) labels.
    std::function<QString(const QString &)> dateLabel;
    std::function<QString(const QString &)> dueLabel;
};

// Six cells a row: description, company (format 1 with line break), the
// report-date label, the due-date label, the report date and the due date
// (both ISO, never printed).
enum Cell { Description, Company, DateLabel, DueLabel, ReportDate, DueDate, CellCount };

bool read_data(CWjTablePrintout &list, const Kind &kind, const KVXListFilter &filter);

} // namespace CWjProgressList

#endif // CWJPROGRESSLIST_H

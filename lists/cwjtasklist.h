#ifndef CWJTASKLIST_H
#define CWJTASKLIST_H

#include "printout/cwjtableprintout.h"

#include <functional>

// What the directive and additional-service lists share: their rows of table
// entry_task, told apart by its type.
namespace CWjTaskList {

struct Kind
{
    int type = 0;
    QString className;
    std::function<QString(const QString &)> dateLabel;
};

// Four cells a row: description, company (format 2), the report-date label
// and the report date (ISO, never printed).
enum Cell { Description, Company, DateLabel, ReportDate, CellCount };

bool read_data(CWjTablePrintout &list, const Kind &kind, const KVXListFilter &filter);

} // namespace CWjTaskList

#endif // CWJTASKLIST_H

/*
 * Sets up the table printout for task rows of type 2 and leaves the reading to CWjTaskList. The
 * cell numbers in the constructor come from that reader's enum and have to stay in step with it;
 * unlike the lists read through CWjProgressList, this one has no due label to supply.
 */
#include "lists/cwjprintoutauxiliaryservices.h"

#include "lists/cwjtasklist.h"

CWjPrintoutAuxiliaryServices::CWjPrintoutAuxiliaryServices(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(19))
{
    sort_date_cell = CWjTaskList::ReportDate;
    sort_company_cell = CWjTaskList::Company;
    cells_per_row = CWjTaskList::CellCount;
    whole_cells = { CWjTaskList::DateLabel };
}

bool CWjPrintoutAuxiliaryServices::read_data(const QBitArray &scope, bool dateFilter,
                                             QDate fromDate, QDate toDate,
                                             const QList<int> &companyIds)
{
    CWjTaskList::Kind kind;
    kind.type = 2;
    kind.className = QStringLiteral("CWjPrintoutAuxiliaryServices");
    kind.dateLabel = &date_label;
    return CWjTaskList::read_data(*this, kind,
                                  list_filter(scope, dateFilter, fromDate, toDate, companyIds));
}

QString CWjPrintoutAuxiliaryServices::date_label(const QString &dateText)
{
    return labelled(tr("Erfasst am: "), dateText);
}

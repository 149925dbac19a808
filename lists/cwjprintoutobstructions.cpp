/*
 * Sets up the obstruction list as one case of the shared progress list. The constructor takes over
 * that list's cell positions, and read_data describes the case in a Kind and lets
 * CWjProgressList::read_data fill this object's rows.
 */
#include "lists/cwjprintoutobstructions.h"

#include "lists/cwjprogresslist.h"

CWjPrintoutObstructions::CWjPrintoutObstructions(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(12))
{
    sort_date_cell = CWjProgressList::ReportDate;
    sort_company_cell = CWjProgressList::Company;
    cells_per_row = CWjProgressList::CellCount;
    whole_cells = { CWjProgressList::DateLabel, CWjProgressList::DueLabel };
}

bool CWjPrintoutObstructions::read_data(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                        QDate toDate, const QList<int> &companyIds)
{
    CWjProgressList::Kind kind;
    // Type 2 makes the shared reader pick the Obstruction section, and with freeTextRows off it
    // requests no free-text column from the reports.
    kind.type = 2;
    kind.freeTextRows = false;
    kind.className = QStringLiteral("CWjPrintoutObstructions");
    kind.dateLabel = &date_label;
    kind.dueLabel = &due_label;
    return CWjProgressList::read_data(*this, kind,
                                      list_filter(scope, dateFilter, fromDate, toDate, companyIds));
}

QString CWjPrintoutObstructions::date_label(const QString &dateText)
{
    return labelled(tr("Erfasst am: "), dateText);
}

QString CWjPrintoutObstructions::due_label(const QString &dateText)
{
    return labelled(tr("Beseitigung bis: "), dateText);
}

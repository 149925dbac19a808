/*
 * Sets up the table printout for progress rows of type 1, read by the same CWjProgressList that
 * serves the type 4 list. What sets the two apart is handed over in the Kind: the type, the switch
 * for free-text rows, the class name and the label functions. The constructor's cell numbers must
 * match that reader's enum.
 */
#include "lists/cwjprintoutdelays.h"

#include "lists/cwjprogresslist.h"

CWjPrintoutDelays::CWjPrintoutDelays(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(11))
{
    sort_date_cell = CWjProgressList::ReportDate;
    sort_company_cell = CWjProgressList::Company;
    cells_per_row = CWjProgressList::CellCount;
    whole_cells = { CWjProgressList::DateLabel, CWjProgressList::DueLabel };
}

bool CWjPrintoutDelays::read_data(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                  QDate toDate, const QList<int> &companyIds)
{
    CWjProgressList::Kind kind;
    kind.type = 1;
    kind.freeTextRows = false;
    kind.className = QStringLiteral("CWjPrintoutDelays");
    kind.dateLabel = &date_label;
    kind.dueLabel = &due_label;
    return CWjProgressList::read_data(*this, kind,
                                      list_filter(scope, dateFilter, fromDate, toDate, companyIds));
}

QString CWjPrintoutDelays::date_label(const QString &dateText)
{
    return labelled(tr("Erfasst am: "), dateText);
}

QString CWjPrintoutDelays::due_label(const QString &dateText)
{
    return labelled(tr("Aufarbeitung bis: "), dateText);
}

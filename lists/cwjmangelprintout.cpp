/*
 * Sets up the table printout for progress rows of type 4 and leaves the reading to
 * CWjProgressList. The constructor takes its cell numbers from that reader's own enum, so the
 * layout follows the rows the reader builds; read_data passes it the printout itself, a Kind and
 * the filter made from the caller's choices.
 */
#include "lists/cwjmangelprintout.h"

#include "lists/cwjprogresslist.h"

CWjMangelPrintout::CWjMangelPrintout(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(14))
{
    sort_date_cell = CWjProgressList::ReportDate;
    sort_company_cell = CWjProgressList::Company;
    cells_per_row = CWjProgressList::CellCount;
    whole_cells = { CWjProgressList::DateLabel, CWjProgressList::DueLabel };
}

bool CWjMangelPrintout::read_data(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                  QDate toDate, const QList<int> &companyIds)
{
    CWjProgressList::Kind kind;
    kind.type = 4;
    kind.freeTextRows = true;
    kind.className = QStringLiteral("CWjMangelPrintout");
    // Plain function pointers fit here because both label functions are static.
    kind.dateLabel = &date_label;
    kind.dueLabel = &due_label;
    return CWjProgressList::read_data(*this, kind,
                                      list_filter(scope, dateFilter, fromDate, toDate, companyIds));
}

QString CWjMangelPrintout::date_label(const QString &dateText)
{
    return labelled(tr("Erfasst am: "), dateText);
}

QString CWjMangelPrintout::due_label(const QString &dateText)
{
    return labelled(tr("Beseitigung bis: "), dateText);
}

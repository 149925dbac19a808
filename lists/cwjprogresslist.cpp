/*
 * Reads progress entries of one type into the rows of a list that the caller passes in. The Kind
 * supplies the type, the label functions and whether free text from the reports is wanted, and
 * sectionKind turns the type into the section to query. One lambda builds the cells for the three
 * groups that read_list returns, so they share one layout.
 */
#include "lists/cwjprogresslist.h"

#include "core/companyoutputformat.h"
#include "document/kvxsqltablemodel.h"

namespace CWjProgressList {

namespace {
// The progress sections by the type the editor stores.
int sectionKind(int type)
{
    // A type without a case falls to Deficiency, and so does 0, the value a Kind starts with.
    switch (type) {
    case 1:
        return KVXSqlTableModel::Delay;
    case 2:
        return KVXSqlTableModel::Obstruction;
    case 3:
        return KVXSqlTableModel::Acceptance;
    default:
        return KVXSqlTableModel::Deficiency;
    }
}
} // namespace

bool read_data(CWjTablePrintout &list, const Kind &kind, const KVXListFilter &filter)
{
    auto appendRow = [&](const QString &description, const QString &company,
                         const QDate &reportDate, const QDate &dueDate) {
        const QString reportText = CWjTablePrintout::date_text(reportDate);
        const QString dueText = CWjTablePrintout::date_text(dueDate);
        QStringList row;
        row.reserve(CellCount);
        // Both label functions are called for every row without a check, and an empty
        // std::function throws, so a caller has to set both.
        row << description << company << kind.dateLabel(reportText) << kind.dueLabel(dueText)
            << CWjTablePrintout::sort_date_text(reportDate)
            << CWjTablePrintout::sort_date_text(dueDate);
        list.rows << row;
    };

    KVXListRequest request;
    request.kind = sectionKind(kind.type);
    request.columns = QStringList { QStringLiteral("description"), QStringLiteral("date") };
    request.textColumn = QStringLiteral("description");
    if (kind.freeTextRows)
        request.reportTextColumn = QStringLiteral("deficiencies");
    KVXListRows rows;
    const bool ok = list.read_list(request, filter, rows);
    for (const KVXPrintRow &r : qAsConst(rows.withCompany)) {
        appendRow(r.text(QStringLiteral("description")),
                  companyOutputFormat1ForFields(r.companyFields(), true),
                  r.date(QStringLiteral("inspection_date")), r.date(QStringLiteral("date")));
    }
    // A report text brings neither company nor due date, so an empty string and a null QDate take
    // their places and the row keeps its six cells.
    for (const KVXPrintRow &r : qAsConst(rows.reportTexts)) {
        appendRow(r.text(QStringLiteral("deficiencies")), QString(),
                  r.date(QStringLiteral("inspection_date")), QDate());
    }
    for (const KVXPrintRow &r : qAsConst(rows.withoutCompany)) {
        appendRow(r.text(QStringLiteral("description")), QString(),
                  r.date(QStringLiteral("inspection_date")), r.date(QStringLiteral("date")));
    }
    return ok;
}

} // namespace CWjProgressList

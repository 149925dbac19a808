/*
 * Reads either directives or auxiliary services through list.read_list and turns each record into
 * a row of text cells in list.rows. Records with a company come first, with the company formatted
 * from its fields; those without one follow with an empty company cell.
 */
#include "lists/cwjtasklist.h"

#include "core/companyoutputformat.h"
#include "document/kvxsqltablemodel.h"

namespace CWjTaskList {

bool read_data(CWjTablePrintout &list, const Kind &kind, const KVXListFilter &filter)
{
    auto appendRow = [&](const KVXPrintRow &r, const QString &company) {
        const QDate date = r.date(QStringLiteral("inspection_date"));
        QStringList row;
        row.reserve(CellCount);
        // The cells must stay in the order of the Cell enum, which indexes them.
        row << r.text(QStringLiteral("description")) << company
            << kind.dateLabel(CWjTablePrintout::date_text(date))
            << CWjTablePrintout::sort_date_text(date);
        list.rows << row;
    };

    KVXListRequest request;
    // Type 2 reads auxiliary services; any other value, the default 0 included, reads directives.
    request.kind
        = kind.type == 2 ? KVXSqlTableModel::AuxiliaryService : KVXSqlTableModel::Directive;
    request.columns = QStringList { QStringLiteral("description") };
    request.textColumn = QStringLiteral("description");
    KVXListRows rows;
    const bool ok = list.read_list(request, filter, rows);
    for (const KVXPrintRow &r : qAsConst(rows.withCompany))
        appendRow(r, companyOutputFormat2ForFields(r.companyFields(), false));
    for (const KVXPrintRow &r : qAsConst(rows.withoutCompany))
        appendRow(r, QString());
    // Rows are appended whatever the outcome, so callers have to test this result before using
    // them.
    return ok;
}

} // namespace CWjTaskList

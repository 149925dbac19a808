#include "lists/cwjtasklist.h"

#include "core/companyoutputformat.h"
#include "document/kvxdocument.h"

#include <QSqlQuery>

namespace CWjTaskList {

bool read_data(CWjTablePrintout &list, const Kind &kind, const CWjListFilter &filter)
{
    const QString type = QString::number(kind.type);
    QSqlQuery query(*KVXDocument::database());

    auto appendRow = [&](const CWjResultRow &r, const QString &company) {
        const QDate date = r.date(QStringLiteral("inspection_date"));
        QStringList row;
        row.reserve(CellCount);
        row << r.text(QStringLiteral("description")) << company
            << kind.dateLabel(CWjTablePrintout::date_text(date))
            << CWjTablePrintout::sort_date_text(date);
        list.rows << row;
    };

    const QString withCompany
        = QStringLiteral(
              "SELECT entry_task.description, entry.inspection_date, company.type, "
              "company.firstname, company.lastname, company.company, company.street, "
              "company.plz, company.city, company.telephone, company.telefax, company.mobile, "
              "company.email FROM entry_task,entry,company ON entry.id=entry_task.entry_id AND "
              "company.id = entry_task.company_id WHERE entry_task.type=%1 AND "
              "LENGTH(TRIM(entry_task.description))>0")
              .arg(type);
    const QString reportClause = QStringLiteral(" AND entry_task.entry_id=:id");
    const QString companyClause = filter.onlyCompanies
        ? CWjTablePrintout::company_filter(QStringLiteral("entry_task"), filter.companyIds)
        : QString();
    if (!list.run_statement(query, withCompany, filter, reportClause, companyClause, kind.className,
                            __LINE__, [&](const CWjResultRow &r) {
                                appendRow(r,
                                          companyOutputFormat2ForFields(r.company_fields(), false));
                            }))
        return false;
    if (!filter.withoutCompany)
        return true;

    const QString withoutCompany
        = QStringLiteral(
              "SELECT entry_task.description, entry.inspection_date FROM entry_task,entry ON "
              "entry.id=entry_task.entry_id WHERE entry_task.type=%1 AND (entry_task.company_id "
              "IS NULL OR NOT EXISTS (SELECT * FROM company where "
              "company.id=entry_task.company_id)) AND LENGTH(TRIM(entry_task.description))>0")
              .arg(type);
    return list.run_statement(query, withoutCompany, filter, reportClause, QString(),
                              kind.className, __LINE__,
                              [&](const CWjResultRow &r) { appendRow(r, QString()); });
}

} // namespace CWjTaskList

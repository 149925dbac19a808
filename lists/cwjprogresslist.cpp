#include "lists/cwjprogresslist.h"

#include "core/companyoutputformat.h"
#include "document/kvxdocument.h"

#include <QSqlQuery>

namespace CWjProgressList {

bool read_data(CWjTablePrintout &list, const Kind &kind, const CWjListFilter &filter)
{
    const QString type = QString::number(kind.type);
    QSqlQuery query(*KVXDocument::database());

    auto appendRow = [&](const QString &description, const QString &company,
                         const QDate &reportDate, const QDate &dueDate) {
        const QString reportText = CWjTablePrintout::date_text(reportDate);
        const QString dueText = CWjTablePrintout::date_text(dueDate);
        QStringList row;
        row.reserve(CellCount);
        row << description << company << kind.dateLabel(reportText) << kind.dueLabel(dueText)
            << CWjTablePrintout::sort_date_text(reportDate)
            << CWjTablePrintout::sort_date_text(dueDate);
        list.rows << row;
    };

    const QString withCompany
        = QStringLiteral(
              "SELECT entry_progress.description, entry.inspection_date, company.type, "
              "company.firstname, company.lastname, company.company, company.street, company.plz, "
              "company.city, company.telephone, company.telefax, company.mobile, company.email, "
              "entry_progress.date FROM entry_progress,entry,company ON "
              "entry.id=entry_progress.entry_id AND company.id = entry_progress.company_id WHERE "
              "entry_progress.type=%1 AND LENGTH(TRIM(entry_progress.description))>0")
              .arg(type);
    const QString reportClause = QStringLiteral(" AND entry_progress.entry_id=:id");
    const QString companyClause = filter.onlyCompanies
        ? CWjTablePrintout::company_filter(QStringLiteral("entry_progress"), filter.companyIds)
        : QString();
    if (!list.run_statement(query, withCompany, filter, reportClause, companyClause, kind.className,
                            __LINE__, [&](const CWjResultRow &r) {
                                appendRow(r.text(QStringLiteral("description")),
                                          companyOutputFormat1ForFields(r.company_fields(), true),
                                          r.date(QStringLiteral("inspection_date")),
                                          r.date(QStringLiteral("date")));
                            }))
        return false;
    if (!filter.withoutCompany)
        return true;

    if (kind.freeTextRows) {
        const QString freeText = QStringLiteral(
            "SELECT inspection_date,deficiencies FROM entry WHERE LENGTH(TRIM(deficiencies))>0");
        if (!list.run_statement(query, freeText, filter, QStringLiteral(" AND id=:id"), QString(),
                                kind.className, __LINE__, [&](const CWjResultRow &r) {
                                    appendRow(r.text(QStringLiteral("deficiencies")), QString(),
                                              r.date(QStringLiteral("inspection_date")), QDate());
                                }))
            return false;
    }

    const QString withoutCompany
        = QStringLiteral(
              "SELECT entry_progress.description, entry.inspection_date, entry_progress.date FROM "
              "entry_progress,entry ON entry.id=entry_progress.entry_id WHERE "
              "entry_progress.type=%1 "
              "AND (entry_progress.company_id IS NULL OR NOT EXISTS (SELECT * FROM company where "
              "company.id=entry_progress.company_id)) AND "
              "LENGTH(TRIM(entry_progress.description))>0")
              .arg(type);
    return list.run_statement(query, withoutCompany, filter, reportClause, QString(),
                              kind.className, __LINE__, [&](const CWjResultRow &r) {
                                  appendRow(r.text(QStringLiteral("description")), QString(),
                                            r.date(QStringLiteral("inspection_date")),
                                            r.date(QStringLiteral("date")));
                              });
}

} // namespace CWjProgressList

#include "lists/cwjprintoutmeasures.h"

#include "core/companyoutputformat.h"
#include "document/kvxdocument.h"

#include <QSqlQuery>

namespace {
const int TitleText = 21;
const int ClockText = 4;
const QString ClassName = QStringLiteral("CWjPrintoutMeasures");
} // namespace

CWjPrintoutMeasures::CWjPrintoutMeasures(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(TitleText))
{
    sort_date_cell = ReportDate;
    sort_company_cell = Company;
    cells_per_row = CellCount;
}

QString CWjPrintoutMeasures::time_text(const QString &timeFrom, const QString &timeTo)
{
    const QString from = format_time(timeFrom);
    const QString to = format_time(timeTo);
    QString text = from;
    if (!to.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += to;
    }
    if (!text.isEmpty())
        text += QLatin1Char(' ') + print_text(ClockText);
    return text;
}

QString CWjPrintoutMeasures::measure_text(const QString &description, const QString &location,
                                          const QString &kks)
{
    QString text = description;
    for (const QString &line : { location, kks }) {
        if (line.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += line;
    }
    return text;
}

bool CWjPrintoutMeasures::read_data(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                    QDate toDate, const QList<int> &companyIds)
{
    const CWjListFilter filter = list_filter(scope, dateFilter, fromDate, toDate, companyIds);
    QSqlQuery query(*KVXDocument::database());

    auto appendRow = [&](const CWjResultRow &r, const QString &company) {
        const QDate date = r.date(QStringLiteral("inspection_date"));
        rows << (QStringList() << measure_text(r.text(QStringLiteral("description")),
                                               r.text(QStringLiteral("location")),
                                               r.text(QStringLiteral("kks")))
                               << company << date_text(date)
                               << time_text(r.text(QStringLiteral("timefrom")),
                                            r.text(QStringLiteral("timeto")))
                               << sort_date_text(date));
    };

    const QString columns = QStringLiteral(
        "SELECT entry_constructionmeasure.description, entry_constructionmeasure.timefrom, "
        "entry_constructionmeasure.timeto, entry_constructionmeasure.location, "
        "entry_constructionmeasure.kks, entry.inspection_date");
    const QString withCompany
        = columns
        + QStringLiteral(
              ", company.type, company.firstname, company.lastname, company.company, "
              "company.street, company.plz, company.city, company.telephone, company.telefax, "
              "company.mobile, company.email FROM entry_constructionmeasure,entry,company ON "
              "entry.id=entry_constructionmeasure.entry_id AND company.id = "
              "entry_constructionmeasure.company_id WHERE "
              "LENGTH(TRIM(entry_constructionmeasure.description))>0");
    const QString reportClause = QStringLiteral(" AND entry_constructionmeasure.entry_id=:id");
    const QString companyClause = filter.onlyCompanies
        ? company_filter(QStringLiteral("entry_constructionmeasure"), filter.companyIds)
        : QString();
    if (!run_statement(query, withCompany, filter, reportClause, companyClause, ClassName, __LINE__,
                       [&](const CWjResultRow &r) {
                           appendRow(r, companyOutputFormat1ForFields(r.company_fields(), false));
                       }))
        return false;
    if (!filter.withoutCompany)
        return true;

    const QString withoutCompany = columns
        + QStringLiteral(" FROM entry_constructionmeasure,entry ON "
                         "entry.id=entry_constructionmeasure.entry_id WHERE "
                         "(entry_constructionmeasure.company_id IS NULL OR NOT EXISTS (SELECT * "
                         "FROM company where company.id=entry_constructionmeasure.company_id)) "
                         "AND LENGTH(TRIM(entry_constructionmeasure.description))>0");
    return run_statement(query, withoutCompany, filter, reportClause, QString(), ClassName,
                         __LINE__, [&](const CWjResultRow &r) { appendRow(r, QString()); });
}

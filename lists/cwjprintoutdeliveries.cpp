#include "lists/cwjprintoutdeliveries.h"

#include "core/companyoutputformat.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"

#include <QSqlQuery>

namespace {
const int TitleText = 32;
const int HandoverText = 33;
const int DocumentText = 45;
const QString ClassName = QStringLiteral("CWjPrintoutDeliveries");

void appendPiece(QString &text, const QString &separator, const QString &piece)
{
    if (!text.isEmpty())
        text += separator;
    text += piece;
}
} // namespace

CWjPrintoutDeliveries::CWjPrintoutDeliveries(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(TitleText))
{
    sort_date_cell = ReportDate;
    sort_company_cell = Handover;
    cells_per_row = CellCount;
}

QString CWjPrintoutDeliveries::date_label(const QString &dateText)
{
    return labelled(tr("Übergeben am: "), dateText);
}

QString CWjPrintoutDeliveries::plan_date_label(const QString &dateText)
{
    return labelled(tr("Plandatum: "), dateText);
}

QString CWjPrintoutDeliveries::delivery_text(const QString &number, const QString &index,
                                             const QString &document)
{
    QString text = number;
    if (!index.isEmpty())
        appendPiece(text, QStringLiteral(" "), index);
    if (!document.isEmpty())
        appendPiece(text, QStringLiteral("\n"),
                    print_text(DocumentText).arg(originalFileName(document)));
    return text;
}

QString CWjPrintoutDeliveries::handover_text(const QString &companyText, const QString &comment)
{
    QString text = print_text(HandoverText).arg(companyText);
    if (!comment.isEmpty())
        appendPiece(text, QStringLiteral("\n"), comment);
    return text;
}

bool CWjPrintoutDeliveries::read_data(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                      QDate toDate, const QList<int> &companyIds)
{
    const CWjListFilter filter = list_filter(scope, dateFilter, fromDate, toDate, companyIds);
    QSqlQuery query(*KVXDocument::database());

    auto appendRow = [&](const CWjResultRow &r, const QString &handover) {
        const QDate reportDate = r.date(QStringLiteral("inspection_date"));
        const QDate planDate = r.date(QStringLiteral("deliverydate"));
        rows << (QStringList() << delivery_text(r.text(QStringLiteral("deliverynumber")),
                                                r.text(QStringLiteral("deliveryindex")),
                                                r.text(QStringLiteral("document")))
                               << plan_date_label(date_text(planDate)) << handover
                               << date_label(date_text(reportDate)) << sort_date_text(reportDate)
                               << sort_date_text(planDate));
    };

    // Unlike the other lists, rows with empty texts are listed too.
    const QString columns = QStringLiteral(
        "SELECT entry_scheduleddelivery.deliverynumber, entry_scheduleddelivery.deliveryindex, "
        "entry_scheduleddelivery.deliverydate, entry_scheduleddelivery.comment, "
        "entry_scheduleddelivery.document, entry.inspection_date");
    const QString withCompany = columns
        + QStringLiteral(", company.type, company.firstname, company.lastname, company.company, "
                         "company.street, company.plz, company.city, company.telephone, "
                         "company.telefax, company.mobile, company.email FROM "
                         "entry_scheduleddelivery,entry,company ON "
                         "entry.id=entry_scheduleddelivery.entry_id WHERE company.id = "
                         "entry_scheduleddelivery.company_id");
    const QString reportClause = QStringLiteral(" AND entry_scheduleddelivery.entry_id=:id");
    const QString companyClause = filter.onlyCompanies
        ? company_filter(QStringLiteral("entry_scheduleddelivery"), filter.companyIds)
        : QString();
    if (!run_statement(query, withCompany, filter, reportClause, companyClause, ClassName, __LINE__,
                       [&](const CWjResultRow &r) {
                           appendRow(r,
                                     handover_text(
                                         companyOutputFormat2ForFields(r.company_fields(), false),
                                         r.text(QStringLiteral("comment"))));
                       }))
        return false;
    if (!filter.withoutCompany)
        return true;

    const QString withoutCompany = columns
        + QStringLiteral(" FROM entry_scheduleddelivery,entry ON "
                         "entry.id=entry_scheduleddelivery.entry_id WHERE "
                         "(entry_scheduleddelivery.company_id IS NULL OR NOT EXISTS (SELECT * "
                         "FROM company where company.id=entry_scheduleddelivery.company_id))");
    return run_statement(
        query, withoutCompany, filter, reportClause, QString(), ClassName, __LINE__,
        [&](const CWjResultRow &r) { appendRow(r, r.text(QStringLiteral("comment"))); });
}

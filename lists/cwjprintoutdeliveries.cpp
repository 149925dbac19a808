/*
 * Builds its own rows of handed-over deliveries instead of using a shared list reader. read_data
 * turns the choices into a filter, has read_list fetch the ScheduledDelivery rows with and without
 * a company, and appends six cells for each of them through the text helpers. The cells follow the
 * enum Cell, on which the sort settings in the constructor also rest, so a new cell needs its
 * place in both.
 */
#include "lists/cwjprintoutdeliveries.h"

#include "core/companyoutputformat.h"
#include "core/wjhelpers.h"
#include "document/kvxsqltablemodel.h"

namespace {
const int TitleText = 32;
const int HandoverText = 33;
const int DocumentText = 45;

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
    // The company has no cell of its own in this list; the handover text carries it.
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
    // "12" and "a" give "12 a", with the document line below if there is one. An empty number
    // leaves just "a" without a leading space, because appendPiece puts the separator in only
    // after existing text.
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
    const KVXListFilter filter = list_filter(scope, dateFilter, fromDate, toDate, companyIds);

    auto appendRow = [&](const KVXPrintRow &r, const QString &handover) {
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
    KVXListRequest request;
    request.kind = KVXSqlTableModel::ScheduledDelivery;
    request.columns = QStringList { QStringLiteral("deliverynumber"),
                                    QStringLiteral("deliveryindex"), QStringLiteral("deliverydate"),
                                    QStringLiteral("comment"), QStringLiteral("document") };
    KVXListRows read;
    const bool ok = read_list(request, filter, read);
    // Whatever was read is added before ok is returned, so a false result can still leave rows in
    // the list.
    for (const KVXPrintRow &r : qAsConst(read.withCompany)) {
        appendRow(r,
                  handover_text(companyOutputFormat2ForFields(r.companyFields(), false),
                                r.text(QStringLiteral("comment"))));
    }
    // Without a company the comment alone fills the handover cell, as the handover text would have
    // nobody to name.
    for (const KVXPrintRow &r : qAsConst(read.withoutCompany))
        appendRow(r, r.text(QStringLiteral("comment")));
    return ok;
}

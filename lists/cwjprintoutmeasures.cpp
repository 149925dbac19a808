/*
 * Builds the rows for the construction measures and leaves sorting and printing to the base class.
 * read_data gets the entries from read_list, lets measure_text stack the description, location and
 * KKS text in one cell and lets time_text join start and end in another. Both helpers work on
 * plain strings and leave out empty parts, so an incomplete entry gets no stray dash or blank line
 * from them.
 */
#include "lists/cwjprintoutmeasures.h"

#include "core/companyoutputformat.h"
#include "document/kvxsqltablemodel.h"

namespace {
const int TitleText = 21;
const int ClockText = 4;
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
    // Formatting comes first, so the checks below go by its result: a time that format_time turns
    // into an empty string counts as missing.
    const QString from = format_time(timeFrom);
    const QString to = format_time(timeTo);
    QString text = from;
    if (!to.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += to;
    }
    // The clock word is added once, after the whole span, so a start of "07:30" without an end
    // gives "07:30 Uhr".
    if (!text.isEmpty())
        text += QLatin1Char(' ') + print_text(ClockText);
    return text;
}

QString CWjPrintoutMeasures::measure_text(const QString &description, const QString &location,
                                          const QString &kks)
{
    QString text = description;
    // The break is set only when text already stands before it: an empty description with location
    // "Halle 2" and no KKS text gives just "Halle 2".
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
    const KVXListFilter filter = list_filter(scope, dateFilter, fromDate, toDate, companyIds);

    auto appendRow = [&](const KVXPrintRow &r, const QString &company) {
        // The date goes in twice, once as shown and once in ISO form in the last cell, which is
        // the one the constructor names for sorting. The order must stay that of enum Cell.
        const QDate date = r.date(QStringLiteral("inspection_date"));
        rows << (QStringList() << measure_text(r.text(QStringLiteral("description")),
                                               r.text(QStringLiteral("location")),
                                               r.text(QStringLiteral("kks")))
                               << company << date_text(date)
                               << time_text(r.text(QStringLiteral("timefrom")),
                                            r.text(QStringLiteral("timeto")))
                               << sort_date_text(date));
    };

    KVXListRequest request;
    request.kind = KVXSqlTableModel::ConstructionMeasure;
    request.columns = QStringList { QStringLiteral("description"), QStringLiteral("timefrom"),
                                    QStringLiteral("timeto"), QStringLiteral("location"),
                                    QStringLiteral("kks") };
    request.textColumn = QStringLiteral("description");
    KVXListRows read;
    const bool ok = read_list(request, filter, read);
    for (const KVXPrintRow &r : qAsConst(read.withCompany))
        appendRow(r, companyOutputFormat1ForFields(r.companyFields(), false));
    for (const KVXPrintRow &r : qAsConst(read.withoutCompany))
        appendRow(r, QString());
    return ok;
}

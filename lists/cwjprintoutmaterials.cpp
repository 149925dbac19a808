/*
 * Turns stored material entries into table rows, which the base class sorts and prints later.
 * read_data hands a filter and a request to read_list, then appends the entries with a company
 * followed by those without one. For each entry material_text joins the filled fields into a
 * sentence and date_label adds words to the report date. The rows collect in an inherited member
 * that is not cleared here, so a second read on the same object adds to the first.
 */
#include "lists/cwjprintoutmaterials.h"

#include "core/companyoutputformat.h"
#include "core/wjhelpers.h"
#include "document/kvxsqltablemodel.h"

#include <QLocale>

namespace {
// Numbers for print_text. Apart from the title, these texts are filled through arg with one value,
// so each needs a place marker.
const int TitleText = 25;
const int CompanyText = 26;
const int TemperatureText = 27;
const int ConditionsText = 28;
const int WorkflowText = 29;
const int DocumentText = 45;

void appendPiece(QString &text, const QString &separator, const QString &piece)
{
    // The separator only goes between pieces, so with an empty material the sentence starts with
    // its first filled field and not with a comma.
    if (!text.isEmpty())
        text += separator;
    text += piece;
}
} // namespace

CWjPrintoutMaterials::CWjPrintoutMaterials(QObject *parent, int currentEntryId)
    : CWjTablePrintout(parent, currentEntryId, print_text(TitleText))
{
    // Points at the ISO cell, because the label cell holds the date behind leading words.
    sort_date_cell = ReportDate;
    sort_company_cell = Company;
    cells_per_row = CellCount;
    whole_cells = { DateLabel };
}

QString CWjPrintoutMaterials::date_label(const QString &dateText)
{
    return labelled(tr("Erfasst am: "), dateText);
}

QString CWjPrintoutMaterials::material_text(const KVXPrintRow &row, const QString &companyText)
{
    const QString separator = QStringLiteral(", ");
    const QString quantity = quantity_text(row.value(QStringLiteral("quantity")));
    const QString unit = row.text(QStringLiteral("unit"));
    const QString process = row.text(QStringLiteral("process"));
    const QString temperature = row.text(QStringLiteral("material_temperature"));
    const QString conditions = row.text(QStringLiteral("conditions"));
    const QString workflow = row.text(QStringLiteral("workflow"));
    const QString note = row.text(QStringLiteral("note"));
    const QString document = row.text(QStringLiteral("document"));

    QString text = row.text(QStringLiteral("material"));
    if (!quantity.isEmpty() || !unit.isEmpty())
        appendPiece(text, separator, quantity + QLatin1Char(' ') + unit);
    if (!process.isEmpty())
        appendPiece(text, separator, process);
    if (!companyText.isEmpty())
        appendPiece(text, separator, print_text(CompanyText).arg(companyText));
    // toInt gives 0 for text that is not a whole number, so "0" and "12.5" add no piece while "20"
    // does.
    if (!temperature.isEmpty() && temperature.toInt(nullptr, 10) != 0)
        appendPiece(text, separator, print_text(TemperatureText).arg(temperature));
    if (!conditions.isEmpty())
        appendPiece(text, separator, print_text(ConditionsText).arg(conditions));
    if (!workflow.isEmpty())
        appendPiece(text, separator, print_text(WorkflowText).arg(workflow));
    if (!note.isEmpty())
        appendPiece(text, separator, note);
    // The document starts a new line: material "Beton", quantity text "5", unit "m3" and a
    // document give "Beton, 5 m3", a line break and then the document text.
    if (!document.isEmpty())
        appendPiece(text, QStringLiteral("\n"),
                    print_text(DocumentText).arg(originalFileName(document)));
    return text;
}

bool CWjPrintoutMaterials::read_data(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                     QDate toDate, const QList<int> &companyIds)
{
    const KVXListFilter filter = list_filter(scope, dateFilter, fromDate, toDate, companyIds);

    auto appendRow = [&](const KVXPrintRow &r, const QString &company) {
        // The values must follow the order of enum Cell, because the sort cells set in the
        // constructor are positions in this list.
        const QDate date = r.date(QStringLiteral("inspection_date"));
        rows << (QStringList() << material_text(r, company) << company
                               << date_label(date_text(date)) << sort_date_text(date));
    };

    KVXListRequest request;
    request.kind = KVXSqlTableModel::ConstructionMaterial;
    // material_text looks these columns up by name, so a new field in the sentence has to be
    // requested here too.
    request.columns = QStringList { QStringLiteral("material"),
                                    QStringLiteral("quantity"),
                                    QStringLiteral("unit"),
                                    QStringLiteral("process"),
                                    QStringLiteral("material_temperature"),
                                    QStringLiteral("conditions"),
                                    QStringLiteral("workflow"),
                                    QStringLiteral("note"),
                                    QStringLiteral("document") };
    request.textColumn = QStringLiteral("material");
    KVXListRows read;
    // Rows are appended whatever the result, so after a failed read the caller has to go by the
    // return value and not by the rows.
    const bool ok = read_list(request, filter, read);
    for (const KVXPrintRow &r : qAsConst(read.withCompany))
        appendRow(r, companyOutputFormat1ForFields(r.companyFields(), false));
    for (const KVXPrintRow &r : qAsConst(read.withoutCompany))
        appendRow(r, QString());
    return ok;
}

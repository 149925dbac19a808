/*
 * Carries one table list from reading to printed output for a given kind. run looks up the column
 * fractions, picks the list class in a switch and passes both to runList, which reads, sorts and
 * prints and then gathers the outcome in a Result.
 */
#include "lists/cwjtablelists.h"

#include "lists/cwjmangelprintout.h"
#include "lists/cwjprintoutauxiliaryservices.h"
#include "lists/cwjprintoutdelays.h"
#include "lists/cwjprintoutdeliveries.h"
#include "lists/cwjprintoutdirectives.h"
#include "lists/cwjprintoutmaterials.h"
#include "lists/cwjprintoutmeasures.h"
#include "lists/cwjprintoutobstructions.h"

namespace CWjTableLists {

namespace {
template<class List>
Result runList(QObject *parent, int currentEntryId, const Options &options, bool pdf,
               const QString &fileName, const QList<double> &f)
{
    Result result;
    List list(parent, currentEntryId);
    result.read = list.read_data(options.scope, options.dateFilter, options.fromDate,
                                 options.toDate, options.companyIds);
    // Leaves before either print call, so a failed read starts no output here and comes back with
    // read set to false.
    if (!result.read)
        return result;
    list.sort(options.sort);
    // The number of fractions chooses the print method. Anything but four takes the three-column
    // branch, where at() needs at least three values.
    if (f.size() == 4)
        list.print_4_columns(pdf, fileName, f.at(0), f.at(1), f.at(2), f.at(3));
    else
        list.print_3_columns(pdf, fileName, f.at(0), f.at(1), f.at(2));
    // Asked only after the print call, which is what produces the output and its pages.
    result.written = list.output_written();
    result.rows = list.rows.size();
    result.pages = list.page_count;
    return result;
}
} // namespace

// Relies on the order of the enum: a new table kind has to lie between these two, and it needs a
// case in both switches below.
bool is_table_list(Kind kind)
{
    return kind >= Deficiencies && kind <= Deliveries;
}

QList<double> fractions(Kind kind)
{
    // The values of each case add up to 1, as in 0.325 + 0.325 + 0.15 + 0.2 for Measures. Their
    // count follows the printed cells: Materials has four cells less the unprinted ISO date, so
    // three values.
    switch (kind) {
    case Deficiencies:
        return { 0.28, 0.28, 0.2, 0.24 };
    case Obstructions:
    case Delays:
        return { 0.3, 0.3, 0.2, 0.2 };
    case Directives:
    case AuxiliaryServices:
    case Materials:
        return { 0.4, 0.4, 0.2 };
    case Measures:
        return { 0.325, 0.325, 0.15, 0.2 };
    case Deliveries:
        return { 0.3, 0.15, 0.4, 0.15 };
    default:
        return {};
    }
}

Result run(Kind kind, QObject *parent, int currentEntryId, const Options &options, bool pdf,
           const QString &fileName)
{
    const QList<double> f = fractions(kind);
    switch (kind) {
    case Deficiencies:
        return runList<CWjMangelPrintout>(parent, currentEntryId, options, pdf, fileName, f);
    case Obstructions:
        return runList<CWjPrintoutObstructions>(parent, currentEntryId, options, pdf, fileName, f);
    case Delays:
        return runList<CWjPrintoutDelays>(parent, currentEntryId, options, pdf, fileName, f);
    case Directives:
        return runList<CWjPrintoutDirectives>(parent, currentEntryId, options, pdf, fileName, f);
    case AuxiliaryServices:
        return runList<CWjPrintoutAuxiliaryServices>(parent, currentEntryId, options, pdf, fileName,
                                                     f);
    case Materials:
        return runList<CWjPrintoutMaterials>(parent, currentEntryId, options, pdf, fileName, f);
    case Measures:
        return runList<CWjPrintoutMeasures>(parent, currentEntryId, options, pdf, fileName, f);
    case Deliveries:
        return runList<CWjPrintoutDeliveries>(parent, currentEntryId, options, pdf, fileName, f);
    // Other kinds have no fractions, so they must end here and not reach runList, where f.at(0)
    // would be out of range.
    default:
        return Result();
    }
}

} // namespace CWjTableLists

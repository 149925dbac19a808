/*
 * Prints the workforce rows of the chosen reports as a six-column table, to a printer or a PDF,
 * with an optional list of hours per company after it. print drives the job: it collects the
 * reports, opens the output, measures the texts, fits the column widths and then lays everything
 * out twice, first to count the pages and then to paint them. The rows of a report are read once
 * and kept in m_reports, while the company hours are read anew in each pass. Position, fonts and
 * page state live in inherited members such as current_y, so the calls depend on their order.
 */
#include "printout/cwjprintouttimerecording.h"

#include "core/companyoutputformat.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxprintoutreader.h"
#include "printout/cwjreaderror.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <utility>

// In the same units as w1 to w6. fit_widths leaves the measured widths alone only if the company
// column keeps at least this much.
const int CWjPrintoutTimeRecording::MinimumFirstColumn = 150;

namespace {
// Numbers of the texts print_text looks up. TextFromTo is filled with two arguments, and
// TextPersons, TextManHours, TextHeading, TextOn and TextCompanyHours with one, so these texts
// need as many place markers.
const int TextUhr = 4;
const int TextPersons = 8;
const int TextManHours = 49;
const int TextTitle = 50;
const int TextHeading = 51;
const int TextCompanyTitle = 52;
const int TextOn = 53;
const int TextFromTo = 54;
const int TextCompanyHours = 55;
const int TextWithoutCompany = 56;
const int TextNoHours = 57;
} // namespace

CWjPrintoutTimeRecording::CWjPrintoutTimeRecording(QObject *parent, int currentEntryId,
                                                   const QList<int> &entryIds)
    : KVXReportListPrintout(parent, currentEntryId)
{
    entry_ids = entryIds;
}

// Uses the default locale with two decimals: 7.5 becomes "7,50 Mannstunden" in a German one.
QString CWjPrintoutTimeRecording::hours_text(double hours)
{
    return QLocale().toString(hours, 'f', 2) + QLatin1Char(' ') + tr("Mannstunden");
}

// ---------------------------------------------------------------- readers

void CWjPrintoutTimeRecording::getEntries2Print(const QBitArray &scope, const QBitArray &sort,
                                                bool dateFilter, QDate fromDate, QDate toDate,
                                                QList<CWjEntryDate> &entries)
{
    // print hands the dates on as it got them, so each reader that takes a range puts its own
    // copies in order.
    if (toDate < fromDate)
        std::swap(fromDate, toDate);
    KVXPrintRows rows;
    showReadError(KVXPrintoutReader::reportDates(list_scope(scope, dateFilter, fromDate, toDate),
                                                 sort.testBit(1), rows));
    for (const KVXPrintRow &row : qAsConst(rows)) {
        CWjEntryDate entry;
        entry.id = row.value(QStringLiteral("id")).toInt();
        entry.dateText = long_date_text(row.text(QStringLiteral("inspection_date")));
        entries << entry;
    }
}

// Scope bit 0 limits the list to the current report. The company ids stay at their default here;
// getTimeRecordingCompanyData adds them when bit 2 is set.
KVXListScope CWjPrintoutTimeRecording::list_scope(const QBitArray &scope, bool dateFilter,
                                                  const QDate &fromDate, const QDate &toDate) const
{
    KVXListScope listScope;
    listScope.currentReport = scope.testBit(0);
    listScope.currentEntryId = current_entry_id;
    listScope.dateFilter = dateFilter;
    listScope.fromDate = fromDate;
    listScope.toDate = toDate;
    return listScope;
}

// Turns the rows of one report into six parallel columns, where block k of each belongs to the
// same workforce row. Consecutive rows with one id form a group: its company block is added at the
// first row, while the other five blocks collect in the pending lists until the group ends. Two
// rows of id 7 with 3 and 2 persons, followed by id 9, give the persons block 3, 2, empty, 5. Rows
// of one id must therefore arrive together. A failed read leaves the columns as they were and
// totalHours at 0.
CWjPersonSum CWjPrintoutTimeRecording::getTimeRecordingData(
    int entryId, CWjTextColumn &companyBlocks, CWjTextColumn &personBlocks,
    CWjTextColumn &typeBlocks, CWjTextColumn &timeBlocks, CWjTextColumn &breakBlocks,
    CWjTextColumn &hourBlocks, const QBitArray &scope, const QList<int> &companyIds,
    double &totalHours)
{
    totalHours = 0.0;
    KVXPrintRows rows;
    // Scope bit 2 turns the company filter on; without it the reader gets an empty id list.
    if (showReadError(KVXPrintoutReader::timeRecordingRows(
            entryId, scope.testBit(2) ? companyIds : QList<int>(), rows)))
        return CWjPersonSum();

    CWjPersonSum persons;
    CWjPersonSum groupPersons;
    double groupHours = 0.0;
    int lastId = -1;
    bool newRow = true;
    CWjTextBlock pendingPersons, pendingTypes, pendingTimes, pendingBreaks, pendingHours;

    auto appendTotals = [&](const CWjPersonSum &p, double s) {
        // The empty cell makes the line in which print_columns draws the sum rule. Times and
        // breaks get no extra cells, and by that difference in length print_columns recognises a
        // group with totals.
        pendingPersons << CWjTextCell(QString()) << CWjTextCell(p.text());
        pendingTypes << CWjTextCell(QString())
                     << CWjTextCell(p.text().isEmpty()   ? QString()
                                        : p.value() == 1 ? tr("Person")
                                                         : tr("Personen"));
        pendingHours << CWjTextCell(QString()) << CWjTextCell(s > 0 ? hours_text(s) : QString());
    };
    auto flushPending = [&]() {
        personBlocks << pendingPersons;
        typeBlocks << pendingTypes;
        timeBlocks << pendingTimes;
        breakBlocks << pendingBreaks;
        hourBlocks << pendingHours;
        pendingPersons.clear();
        pendingTypes.clear();
        pendingTimes.clear();
        pendingBreaks.clear();
        pendingHours.clear();
    };

    for (const KVXPrintRow &r : qAsConst(rows)) {
        const QVariant workforceCompany = r.value(QStringLiteral("workforce_company_id"));
        const QVariant companyCompany = r.companyId();
        // Scope bit 1 admits rows without a company. Others are dropped here, before any sum is
        // touched, so the report's totals match the rows it prints.
        if (!scope.testBit(1) && (workforceCompany.isNull() || companyCompany.isNull()))
            continue;

        QString companyText;
        // toInt gives 0 for a null id too, so null and 0 both lead to the text for no company.
        if (workforceCompany.toInt() == 0 || companyCompany.toInt() == 0) {
            companyText = print_text(TextWithoutCompany);
        } else {
            companyText = companyOutputFormat1ForFields(r.companyFields(), true);
        }
        const qint64 rowPersons = CWjPersonSum::countOf(r.value(QStringLiteral("tr_person_count")));
        const double rowHours = r.value(QStringLiteral("hours")).toDouble();
        persons.add(rowPersons);
        totalHours += rowHours;

        const int id = r.value(QStringLiteral("id")).toInt();
        if (lastId == -1 || lastId != id)
            newRow = true;
        // The ended group gets its totals before its blocks are flushed and before the new records
        // are added, or they would land in the wrong block. exchange reads and clears the group
        // sums in one step. A group with neither persons nor hours gets no totals, unless its
        // count was refused.
        if (lastId != -1 && lastId != id) {
            const CWjPersonSum endedPersons = std::exchange(groupPersons, CWjPersonSum());
            const double endedHours = std::exchange(groupHours, 0.0);
            if (endedPersons.value() > 0 || endedPersons.refused() || endedHours > 0)
                appendTotals(endedPersons, endedHours);
        }
        if (newRow) {
            companyBlocks << CWjTextBlock {
                CWjTextCell(companyText), CWjTextCell(r.text(QStringLiteral("comment")), small_font)
            };
            // At the first group nothing is pending yet. A flush there would add an empty block
            // and shift five columns one row below their companies.
            if (lastId != -1)
                flushPending();
        }

        const QString type = person_type_text(r.text(QStringLiteral("person_type")));
        const QString from = time_text(r.text(QStringLiteral("time_from")));
        const QString to = time_text(r.text(QStringLiteral("time_to")));
        QString time;
        if (!from.isEmpty() && !to.isEmpty())
            time = from + QLatin1Char('-') + to + QLatin1Char(' ') + print_text(TextUhr);
        // A time needs both ends, and a break is shown only beside a time: 30 minutes become "(-
        // 30 min)", but nothing if either end is blank.
        const int breaks = r.value(QStringLiteral("breaks")).toInt();
        QString breakText;
        if (!time.isEmpty() && breaks > 0)
            breakText = QStringLiteral("(- ") + QString::number(breaks) + QLatin1Char(' ')
                + tr("min") + QLatin1Char(')');

        // Each record adds one cell to all five lists, an empty one where it has no value, so that
        // the same index means the same record in each.
        pendingPersons << CWjTextCell(rowPersons > 0 ? QString::number(rowPersons) : QString());
        pendingTypes << CWjTextCell(type);
        pendingTimes << CWjTextCell(time, small_font);
        pendingBreaks << CWjTextCell(breakText, small_font);
        pendingHours << CWjTextCell(rowHours > 0 ? hours_text(rowHours) : QString());

        newRow = false;
        groupPersons.add(rowPersons);
        groupHours += rowHours;
        lastId = id;
    }
    // The loop closes a group only when another id follows, so the last group gets its totals and
    // its flush here. If no row was taken at all, the flush still adds one empty block to the five
    // columns, while the company column gets none.
    if (groupPersons.value() > 0 || groupPersons.refused() || groupHours > 0)
        appendTotals(groupPersons, groupHours);
    flushPending();
    // The total holds every group's records: it is refused when one is.
    if (persons.refused())
        CWjPersonSum::warnAboutRefusal();
    return persons;
}

// Adds up hours per company by comparing each row with the last line only, so the rows of one
// company must arrive together, or it gets several lines. Rows of 8.0 hours on a Monday and 7.5 on
// the Wednesday after become one line of 15.5 hours from Monday to Wednesday. Lines are appended,
// so the caller passes an empty list; a failed read adds none.
void CWjPrintoutTimeRecording::getTimeRecordingCompanyData(const QBitArray &scope, bool dateFilter,
                                                           QDate fromDate, QDate toDate,
                                                           const QList<int> &companyIds,
                                                           QList<CWjCompanyHours> &companies)
{
    if (toDate < fromDate)
        std::swap(fromDate, toDate);
    KVXListScope listScope = list_scope(scope, dateFilter, fromDate, toDate);
    if (scope.testBit(2))
        listScope.companyIds = companyIds;
    KVXPrintRows rows;
    if (showReadError(KVXPrintoutReader::companyHourRows(listScope, rows)))
        return;
    // A report's date is asked once, however many rows it has.
    QHash<int, QDate> dates;
    for (const KVXPrintRow &row : qAsConst(rows)) {
        if (!scope.testBit(1) && row.value(QStringLiteral("company_id")).isNull())
            continue;
        const int entryId = row.value(QStringLiteral("entry_id")).toInt();
        // A null id becomes 0, which print_company_list shows as the text for no company.
        const int companyId = row.value(QStringLiteral("company_id")).toInt();
        const QString company = row.text(QStringLiteral("company_name"));
        const double hours = row.value(QStringLiteral("hours")).toDouble();
        auto found = dates.constFind(entryId);
        if (found == dates.constEnd())
            found = dates.insert(entryId, getInspectionDate(entryId));
        const QDate date = found.value();
        if (companies.isEmpty() || companies.last().company != company) {
            CWjCompanyHours line;
            line.companyId = companyId;
            line.company = company;
            line.hours = hours;
            line.firstDate = line.lastDate = date;
            companies << line;
        } else {
            CWjCompanyHours &line = companies.last();
            line.hours += hours;
            if (date < line.firstDate)
                line.firstDate = date;
            if (date > line.lastDate)
                line.lastDate = date;
        }
    }
}

// Gives a null date if no row was read for the report.
QDate CWjPrintoutTimeRecording::getInspectionDate(int entryId)
{
    KVXPrintRows rows;
    showReadError(
        KVXPrintoutReader::entryRows(entryId, { QStringLiteral("inspection_date") }, rows));
    return rows.isEmpty() ? QDate() : rows.first().date(QStringLiteral("inspection_date"));
}

// ---------------------------------------------------------------- job

KVXReportListPrintout::PrintResult CWjPrintoutTimeRecording::print(
    bool pdf, const QBitArray &scope, const QBitArray &sort, bool dateFilter, QDate fromDate,
    QDate toDate, const QList<int> &companyIds, const int &companyListOutput, QString fileName)
{
    QList<CWjEntryDate> entries;
    getEntries2Print(scope, sort, dateFilter, fromDate, toDate, entries);
    // Settled before begin_print, so that an empty range opens no output.
    if (entries.isEmpty()) {
        KVXMessage::information(nullptr, tr("Baubesetzung drucken"),
                                tr("Der ausgewählte Datumsbereich enthält keine Berichte!"));
        return PrintResult::NothingPrinted;
    }
    Options options;
    options.scope = scope;
    options.companyIds = companyIds;
    options.dateFilter = dateFilter;
    options.fromDate = fromDate;
    options.toDate = toDate;

    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return PrintResult::NothingPrinted;
    QPainter painter;
    // Once begin_print has succeeded, each way out must call end_print, and after begin_painter it
    // must end the painter first.
    if (!begin_painter(painter)) {
        end_print();
        return PrintResult::NothingPrinted;
    }
    prepare(&painter);
    measure_sample(&painter);

    // The order is fixed: measuring reads usable_width and char_width, and fit_widths works on the
    // measured columns.
    measure_entries(&painter, entries, options);
    if (!fit_widths()) {
        KVXMessage::critical(nullptr, tr("Fehler"),
                             tr("Die Tabelle konnte nicht formatiert werden.\nBitte wählen Sie "
                                "eine kleinere Schrift oder schmalere Seitenränder."));
        // Ending the painter unpainted keeps an existing file and sends no
        // empty page to a printer.
        if (mode == PrintoutPrinter && printer)
            printer->abort();
        painter.end();
        end_print();
        return PrintResult::NothingPrinted;
    }

    // The first pass only counts, and its last current_page becomes the page_count the second one
    // prints with. The title is set in each pass because print_company_list replaces it.
    for (bool pass : { false, true }) {
        title = print_text(TextTitle);
        paint_pass = pass;
        print_entries(&painter, entries, options);
        if (companyListOutput != 0)
            print_company_list(&painter, options);
        if (!pass)
            page_count = current_page;
    }
    end_painter(painter);
    end_print();
    return output_written() ? PrintResult::Printed : PrintResult::NothingPrinted;
}

// Takes the measured w2 to w6 as wishes and gives the rest to w1. With a gap of 10, a usable width
// of 700 and columns of 30, 100, 100, 70 and 150, w1 is 700 - 10 - 450 - 32 = 208 and nothing is
// narrowed. At a width of 600 it would be 108, below the minimum of 150, so the columns are shared
// out anew within a room of 558. The 3.2 gaps are the spaces print_columns leaves between the
// columns: 1, 0.5, 1, 0.2 and 0.5.
bool CWjPrintoutTimeRecording::fit_widths()
{
    const int gap = char_width;
    const int W = usable_width;
    auto firstColumn = [&]() { return int((W - gap - w2 - w3 - w4 - w5 - w6) - 3.2 * gap); };
    w1 = firstColumn();
    if (w1 >= MinimumFirstColumn)
        return true;
    // The company takes what the others leave, down to a reasonable column;
    // then it and the person type give way, breaking their words, before a
    // count, time or hours value would break.
    const int room = int(W - gap - 3.2 * gap);
    if (room <= 0)
        return false;
    int *columns[] = { &w2, &w3, &w4, &w5, &w6 };
    // The company asks for its longest word, capped by its widest block but not below
    // MinimumFirstColumn. The same figure serves as its wish and its floor.
    const int company = qMin(qMax(m_companyLongest, MinimumFirstColumn),
                             qMax(m_companyWidest, MinimumFirstColumn));
    QVector<int> wanted { company };
    QVector<int> floors { company };
    QVector<int> values { 0 };
    // value(c) gives 0 where nothing was measured, as when all reports were blank and the vectors
    // are still empty.
    for (int c = 0; c < 5; ++c) {
        wanted << *columns[c];
        floors << m_longestWords.value(c);
        values << m_longestValues.value(c);
    }
    // In the order of wanted: persons, times, breaks and hours are numbers, company and person
    // type are text.
    const QVector<bool> numbers { false, true, false, true, true, true };
    const QVector<int> shared = numbers_first_widths(wanted, floors, numbers, room, values);
    int others = 0;
    for (int c = 0; c < 5; ++c) {
        *columns[c] = shared.at(c + 1);
        others += *columns[c];
    }
    // A time or break wrapped ("05:01-16:01" over "Uhr") reads worse than a
    // company name broken a few letters a line: they take what the company
    // holds beyond that before they wrap.
    const int companyLeast = qMax(qMin(company, 2 * gap), m_letters.value(0));
    int spare = room - others - companyLeast;
    // Index 2 is the time column and 3 the break column. With a spare of 30, a time column cut
    // from 100 to 80 takes 20 back and leaves 10 for the breaks. A negative spare gives nothing.
    for (int c : { 2, 3 }) {
        const int take = qBound(0, wanted.at(c + 1) - *columns[c], qMax(0, spare));
        *columns[c] += take;
        others += take;
        spare -= take;
    }
    QVector<int> widths { qMax(0, room - others) };
    for (int c = 0; c < 5; ++c)
        widths << *columns[c];
    widths = letters_kept(widths, letters_beside_gaps(m_letters, gap), room);
    for (int c = 0; c < 5; ++c)
        *columns[c] = widths.at(c + 1);
    // letters_kept may have changed the widths again, so w1 is worked out from the final ones.
    w1 = firstColumn();
    return w1 > 0 && w2 > 0 && w3 > 0 && w4 > 0 && w5 > 0 && w6 > 0;
}

// The key is the entry id alone, so the kept rows hold for one set of options and an object serves
// one job. A failed read is kept too, as six empty columns, and is not tried again in the later
// passes.
const CWjPrintoutTimeRecording::ReportData &
CWjPrintoutTimeRecording::report_data(int entryId, const Options &options)
{
    // The passes read every report alike; once is enough.
    auto found = m_reports.constFind(entryId);
    if (found != m_reports.constEnd())
        return found.value();
    ReportData data;
    // The six columns must exist before the call below, which takes a reference to each.
    for (int i = 0; i < 6; ++i)
        data.lists << CWjTextColumn();
    data.persons = getTimeRecordingData(entryId, data.lists[0], data.lists[1], data.lists[2],
                                        data.lists[3], data.lists[4], data.lists[5], options.scope,
                                        options.companyIds, data.hours);
    return m_reports.insert(entryId, data).value();
}

// Widens w2 to w6 from their starting values to the widest block found in the reports; they do not
// shrink here. The company column only has its widest block and longest word noted, since w1 is
// what the others leave.
void CWjPrintoutTimeRecording::measure_entries(QPainter *painter,
                                               const QList<CWjEntryDate> &entries,
                                               const Options &options)
{
    const QRect box(0, 0, usable_width - char_width, 0);
    for (const CWjEntryDate &entry : entries) {
        const QList<CWjTextColumn> &lists = report_data(entry.id, options).lists;
        bool blank = true;
        for (const CWjTextColumn &list : lists)
            blank = blank && is_blank(list);
        if (blank)
            continue;
        int *widths[] = { &w2, &w3, &w4, &w5, &w6 };
        // resize keeps the maxima of earlier reports and sets new elements to 0. This vector and
        // m_longestValues begin with the second column, hence c - 1, while m_letters has the
        // company at 0.
        m_longestWords.resize(5);
        for (int c = 1; c < 6; ++c) {
            const CWjTextColumn &measured = lists.at(c);
            // A line laid out at its own bounding width may wrap once more.
            for (const CWjTextBlock &block : measured)
                *widths[c - 1] = qMax(
                    *widths[c - 1], cells_rect_in(painter, contents_font, box, block).width() + 1);
            // The text engine may want a unit more than the bounding width.
            const int word = longest_word(painter, measured);
            m_longestWords[c - 1] = qMax(m_longestWords.at(c - 1), word > 0 ? word + 1 : 0);
            m_longestValues.resize(5);
            m_longestValues[c - 1]
                = qMax(m_longestValues.at(c - 1), longest_value(painter, measured));
        }
        for (const CWjTextBlock &block : lists.at(0))
            m_companyWidest = qMax(m_companyWidest,
                                   cells_rect(painter, contents_font, box.width(), block).width());
        m_companyLongest = qMax(m_companyLongest, longest_word(painter, lists.at(0)));
        m_letters.resize(6);
        for (int c = 0; c < 6; ++c)
            m_letters[c] = qMax(m_letters.at(c), widest_letter(painter, lists.at(c)));
    }
}

void CWjPrintoutTimeRecording::print_entries(QPainter *painter, const QList<CWjEntryDate> &entries,
                                             const Options &options)
{
    if (entries.isEmpty())
        return;
    start_page(painter);
    for (const CWjEntryDate &entry : entries)
        print_entry(painter, entry, options);
    if (paint_pass)
        print_footer(painter);
}

void CWjPrintoutTimeRecording::print_entry(QPainter *painter, const CWjEntryDate &entry,
                                           const Options &options)
{
    const ReportData &data = report_data(entry.id, options);
    const QList<CWjTextColumn> &lists = data.lists;
    const QString persons = data.persons.text();
    const double hours = data.hours;
    bool blank = true;
    for (const CWjTextColumn &list : lists)
        blank = blank && is_blank(list);
    // With display_empty_categories set, a blank report still gets its heading.
    if (blank && !display_empty_categories)
        return;

    // The heading font is the contents font, bold and a point larger; the
    // user's own contents font (bold or not) comes back afterwards.
    const QFont saved = contents_font;
    QFont headingFont = contents_font;
    headingFont.setBold(true);
    // A font sized in pixels reports a point size of -1; such a font is made bold but not larger.
    if (headingFont.pointSize() > 0)
        headingFont.setPointSize(headingFont.pointSize() + 1);
    // The two line breaks set the heading off from what stands above. As part of the block they
    // count in the height tested for a page break.
    CWjTextBlock heading { CWjTextCell(QStringLiteral("\n\n")
                                       + print_text(TextHeading).arg(entry.dateText)) };
    if (!persons.isEmpty())
        heading << CWjTextCell(print_text(TextPersons).arg(persons), small_font);
    if (hours > 0)
        heading << CWjTextCell(print_text(TextManHours).arg(QLocale().toString(hours, 'f', 2)),
                               small_font);
    contents_font = headingFont;
    print_entry_heading(painter, headingFont, heading);
    contents_font = saved;

    print_columns(painter, lists);
}

// Measures the heading as a single row over the full width, so that the page break is decided
// before any of it is printed. The result tells whether the page changed on the way.
bool CWjPrintoutTimeRecording::print_entry_heading(QPainter *painter, const QFont &font,
                                                   const CWjTextBlock &heading)
{
    RowColumn column;
    column.x = left_margin;
    column.width = usable_width;
    column.block = heading;
    column.flags = BodyFlags;
    const QVector<RowColumn> columns { column };
    const int height = row_height(painter, font, columns);
    const int page = current_page;
    if (breaks_before(height))
        next_page(painter);
    const int bottom = print_row(painter, font, columns).first();
    current_y = qMax(current_y, bottom + line_height - 1);
    return current_page != page;
}

// Prints block k of all six columns as one table row and moves current_y below it. Both passes
// take the same steps, and only the lines depend on paint_pass. Returns false when a blank table
// is skipped.
bool CWjPrintoutTimeRecording::print_columns(QPainter *painter, const QList<CWjTextColumn> &lists)
{
    bool blank = true;
    int rows = 0;
    for (const CWjTextColumn &list : lists) {
        blank = blank && is_blank(list);
        rows = qMax(rows, int(list.size()));
    }
    if (blank && !display_empty_categories)
        return false;
    page_broken = false;
    const int remembered = current_y;
    if (rows == 0)
        return true;

    const int G = char_width;
    // With a left margin of 50, a gap of 10 and widths of 208, 30, 100, 100, 70 and 150, the
    // columns start at 60, 278, 313, 423, 525 and 600. The last ends at 750, the right edge of a
    // usable width of 700.
    const int x1 = left_margin + G;
    const int x2 = x1 + w1 + G;
    const int x3 = int(x2 + w2 + 0.5 * G);
    const int x4 = x3 + w3 + G;
    const int x5 = int(x4 + w4 + 0.2 * G);
    const int x6 = int(x5 + w5 + 0.5 * G);
    const int xs[6] = { x1, x2, x3, x4, x5, x6 };
    const int ws[6] = { w1, w2, w3, w4, w5, w6 };
    // Every column wraps: fit_widths may have narrowed it below its text.
    const int flags[6] = {
        Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs,
        Qt::AlignTop | Qt::AlignRight | Qt::TextDontClip | Qt::TextWordWrap,
        Qt::AlignTop | Qt::AlignLeft | Qt::TextDontClip | Qt::TextWordWrap,
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip | Qt::TextWordWrap,
        Qt::AlignVCenter | Qt::AlignRight | Qt::TextDontClip | Qt::TextWordWrap,
        Qt::AlignTop | Qt::AlignRight | Qt::TextDontClip | Qt::TextWordWrap,
    };
    const bool baseMetrics[6] = { false, false, false, true, true, false };

    // column_top is where the dividers begin on the current page. It stays put from row to row, so
    // each row draws them again from there and leaves no gap between rows.
    column_top = row_bottom = current_y;
    for (int k = 0; k < rows; ++k) {
        QVector<RowColumn> columns;
        for (int c = 0; c < 6; ++c) {
            RowColumn column;
            column.x = xs[c];
            column.width = ws[c];
            column.block = cwjBlockAt(lists.at(c), k);
            column.flags = flags[c];
            column.baseFontMetrics = baseMetrics[c];
            columns << column;
        }
        const int height = record_row_height(painter, contents_font, columns, 1);
        // The rows above have already drawn their dividers, so the old page needs nothing more
        // before it is left.
        if (breaks_before(height)) {
            next_page(painter);
            column_top = row_bottom = current_y;
        }
        // The sum rules stand in the empty line above the totals, on the
        // page where the totals land: the last record of a row whose counts
        // hold more cells than its times (the empty line and the totals).
        const CWjTextBlock &counts = columns.at(1).block;
        const CWjTextBlock &times = columns.at(3).block;
        // Two records with totals have four counts but two times, so records is 4 and the rules
        // belong to record 3, counted from 0.
        const int records
            = qMax(counts.size(), qMax(columns.at(2).block.size(), columns.at(5).block.size()));
        auto rules = [&](int record, int top, int pageTop) {
            if (!paint_pass || record != records - 1 || counts.size() <= times.size())
                return;
            const int y = top - half_line_height;
            // At the top of a page there is no room above the totals for a rule.
            if (y <= pageTop)
                return;
            clip_to_page(painter);
            if (cwjHasText(counts))
                painter->drawLine(x2 + 5, y, x3 + w3 - 5, y);
            if (cwjHasText(columns.at(5).block))
                painter->drawLine(x6 + 5, y, x6 + w6 - 5, y);
        };
        auto dividers = [&]() {
            if (!paint_pass)
                return;
            clip_to_page(painter);
            painter->drawLine(x2 - half_char_width, column_top, x2 - half_char_width, body_bottom);
            painter->drawLine(x4 - half_char_width, column_top, x4 - half_char_width, body_bottom);
        };
        // The last argument serves a break inside the row: it draws the dividers to the end of the
        // body, then lets them start again at the top of the next page.
        const QVector<int> bottoms
            = print_record_row(painter, contents_font, columns, 1, rules, [&]() {
                  dividers();
                  column_top = page_body_top();
              });
        // The tallest column decides where the row ends.
        current_y = *std::max_element(bottoms.cbegin(), bottoms.cend());
        row_bottom = current_y;
        if (paint_pass) {
            clip_to_page(painter);
            const int y = current_y + half_line_height;
            painter->drawLine(x1, y, x1 + usable_width - G - 1, y);
        }
        // Stands outside the paint_pass checks because the counting pass must move down by the
        // same amount, or the page total would be wrong.
        current_y += line_height;
        if (paint_pass) {
            clip_to_page(painter);
            const int bottom = row_bottom + half_line_height;
            painter->drawLine(x2 - half_char_width, column_top, x2 - half_char_width, bottom);
            painter->drawLine(x4 - half_char_width, column_top, x4 - half_char_width, bottom);
        }
    }
    // After a page break a smaller current_y is right, so the old position may come back only if
    // page_broken is still false.
    if (!page_broken && remembered > current_y)
        current_y = remembered;
    return true;
}

void CWjPrintoutTimeRecording::print_company_list(QPainter *painter, const Options &options)
{
    QList<CWjCompanyHours> companies;
    // Filled afresh in each pass, from the same options, so that both passes see the same lines.
    getTimeRecordingCompanyData(options.scope, options.dateFilter, options.fromDate, options.toDate,
                                options.companyIds, companies);
    title = print_text(TextCompanyTitle);
    // The list before this one closed its last page with the footer.
    next_page(painter, false);

    const QLocale locale;
    CWjTextColumn c1, c2, c3;
    // Each line adds one block to all three columns, which keeps a company, its period and its
    // hours at the same index.
    for (const CWjCompanyHours &line : companies) {
        c1 << CWjTextBlock { CWjTextCell(line.companyId == 0 ? print_text(TextWithoutCompany)
                                                             : line.company) };
        const QString first = locale.toString(line.firstDate, QLocale::ShortFormat);
        // A company whose first and last dates are equal gets the text for one day, otherwise the
        // one for a period.
        const QString period = line.firstDate == line.lastDate
            ? print_text(TextOn).arg(first)
            : print_text(TextFromTo)
                  .arg(first, locale.toString(line.lastDate, QLocale::ShortFormat));
        c2 << CWjTextBlock { CWjTextCell(period) };
        c3 << CWjTextBlock { CWjTextCell(
            line.hours == 0.0
                ? print_text(TextNoHours)
                : print_text(TextCompanyHours).arg(locale.toString(line.hours, 'f', 2))) };
    }
    print_company_table(painter, c1, c2, c3);
    // Closes the last page of the job; the counting pass needs no footer.
    if (paint_pass)
        print_footer(painter);
}

/*
 * Prints machine usage as three parallel columns (machine, times, remarks) and, on request, a
 * second table of usage by company. print reads the rows into blocks, fixes the column widths once
 * and then runs the same layout twice: the first pass counts the pages, the second paints them.
 * Block i of the three columns forms one printed row, and a row without text in all three stands
 * for the line above the totals. Both tables get their data through read_equipment, with a
 * different byCompany flag. Remarks are lined up by empty cells that getEquipmentData puts before
 * them and timesBesideRemarks counts.
 */
#include "lists/cwjprintoutequipment.h"

#include "core/companyoutputformat.h"
#include "core/kvxmessage.h"
#include "core/wjhelpers.h"
#include "printout/cwjreaderror.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {
const int TextOn = 53;
const int TextFromTo = 54;
const int TextEntryTime = 59;
const int TextExitTime = 60;
const int TextDowntime = 61;
const int TextOperating = 62;
const int TextReasons = 63;
const int TextPerformance = 66;
const int TextNote = 67;
const int TextTotals = 68;
const int TextTitle = 69;
const int TextCompanyTitle = 70;

// The times of a row as records beside its remarks (cell k of the remarks
// is record k): one line of the times a record, so that remark k begins
// level with line k (the date the first) whatever wraps, and the last
// remark beside the rest of the lines. Without remarks the times stay as
// they are.
CWjTextBlock timesBesideRemarks(const CWjTextBlock &times, int remarks)
{
    if (remarks == 0)
        return times;
    QStringList lines;
    for (const CWjTextCell &cell : times)
        lines << cell.text.split(QLatin1Char('\n'));
    CWjTextBlock records;
    // With five lines (date, entry and exit, downtime, operating, performance) and four remark
    // cells, the first three lines get a record each and the last record takes operating and
    // performance together. value(k) gives an empty text when there are more remarks than lines,
    // so the number of records still matches.
    for (int k = 0; k < remarks - 1; ++k)
        records << CWjTextCell(lines.value(k));
    records << CWjTextCell(lines.mid(remarks - 1).join(QLatin1Char('\n')));
    return records;
}

QString dateText(const QVariant &stored)
{
    // Only the first ten characters count: "2024-03-05T10:15:00" is read as 2024-03-05. A text
    // that is no ISO date gives an invalid QDate and so an empty result.
    const QDate date = QDate::fromString(stored.toString().trimmed().left(10), Qt::ISODate);
    return QLocale().toString(date, QLocale::ShortFormat);
}
} // namespace

CWjPrintoutEquipment::CWjPrintoutEquipment(QObject *parent, int currentEntryId,
                                           const QList<int> &entryIds)
    : KVXReportListPrintout(parent, currentEntryId)
{
    entry_ids = entryIds;
}

bool CWjPrintoutEquipment::read_equipment(const QBitArray &scope, const QBitArray &sort,
                                          bool dateFilter, QDate fromDate, QDate toDate,
                                          const QList<int> &companyIds, bool byCompany,
                                          KVXListRows &rows)
{
    KVXEquipmentRequest request;
    // Scope bit 0 limits the list to the current report, bit 1 asks for the rows without a company
    // and bit 2 applies the chosen companies. scope therefore needs at least three bits and sort
    // at least two.
    request.scope.currentReport = scope.testBit(0);
    request.scope.currentEntryId = current_entry_id;
    request.scope.dateFilter = dateFilter;
    // Dates given the wrong way round are exchanged in the local copies, so 31 March to 1 March is
    // read as 1 to 31 March.
    if (toDate < fromDate)
        std::swap(fromDate, toDate);
    request.scope.fromDate = fromDate;
    request.scope.toDate = toDate;
    // With bit 2 clear the ids stay out of the request, even if the caller passed some.
    if (scope.testBit(2))
        request.scope.companyIds = companyIds;
    request.withoutCompany = scope.testBit(1);
    request.byCompany = byCompany;
    request.ascending = sort.testBit(1);
    return !showReadError(KVXPrintoutReader::equipmentRows(request, rows));
}

namespace {
QString companyName(const KVXPrintRow &row)
{
    return row.companyFields().value(QStringLiteral("company"));
}
} // namespace

// ---------------------------------------------------------------- rows

bool CWjPrintoutEquipment::getEquipmentData(CWjTextColumn &equipmentBlocks,
                                            CWjTextColumn &dateTimeBlocks,
                                            CWjTextColumn &remarkBlocks, const QBitArray &scope,
                                            const QBitArray &sort, bool dateFilter, QDate fromDate,
                                            QDate toDate, const QList<int> &companyIds)
{
    const QString totals = print_text(TextTotals);
    const QString hoursWord = QLatin1Char(' ') + tr("Stunden");
    KVXListRows read;
    const bool ok
        = read_equipment(scope, sort, dateFilter, fromDate, toDate, companyIds, false, read);

    // Runs once for the rows with a company and once for those without, each time with fresh
    // counters, so no group or total spans the two. Rows of one machine and company must arrive
    // next to each other, because a row is compared only with the one before it.
    auto take = [&](const KVXPrintRows &rows, bool withCompany) {
        int sumO = 0;
        int sumD = 0;
        int n = 0;
        bool first = true;
        QString lastE, lastC, lastZ;
        auto closeGroup = [&]() {
            // A single row already shows its own times, and a group with neither operating time
            // nor downtime has nothing to add up; neither gets a totals row.
            if (n < 2 || (sumO <= 0 && sumD <= 0))
                return;
            // The textless row has to come directly before the totals: print_columns draws the
            // line for it and right-aligns the machine cell of the row that follows. Two rows with
            // 120 and 60 minutes of operation and 30 and 0 of downtime give 30 downtime, 180
            // operating and 150 performance.
            equipmentBlocks << CWjTextBlock();
            dateTimeBlocks << CWjTextBlock();
            remarkBlocks << CWjTextBlock();
            equipmentBlocks << CWjTextBlock { CWjTextCell(totals) };
            dateTimeBlocks << CWjTextBlock {
                CWjTextCell(print_text(TextDowntime) + duration_text(sumD) + hoursWord),
                CWjTextCell(print_text(TextOperating) + duration_text(sumO) + hoursWord),
                CWjTextCell(print_text(TextPerformance) + duration_text(sumO - sumD) + hoursWord)
            };
            remarkBlocks << CWjTextBlock();
        };
        for (const KVXPrintRow &r : rows) {
            const QString E = r.text(QStringLiteral("equipment"));
            const QString Z = r.text(QStringLiteral("operating_zone"));
            const int O = r.value(QStringLiteral("operating_time")).toInt();
            const int D = r.value(QStringLiteral("downtime")).toInt();
            const QString R = r.text(QStringLiteral("downtime_reasons"));
            const QString N = r.text(QStringLiteral("comment"));
            const QString T1 = time_text(r.text(QStringLiteral("entry_time")));
            const QString T2 = time_text(r.text(QStringLiteral("exit_time")));
            const QString C = withCompany ? companyName(r) : QString();

            // first is needed because an opening row with an empty machine name would equal the
            // initial lastE and start no group.
            const bool starts = first || E != lastE || (withCompany && C != lastC);
            // The old group's totals go in before the blocks of the new row, and the sums are
            // cleared only after that.
            if (starts && !first) {
                closeGroup();
                sumO = sumD = 0;
            }
            n = starts ? 1 : n + 1;

            CWjTextBlock column1;
            // The machine and company head only the first row of a group; further rows repeat the
            // zone just when it differs from the row before, and otherwise leave the column empty.
            if (starts) {
                column1 << CWjTextCell(E, heading_font);
                if (withCompany) {
                    column1 << CWjTextCell(companyOutputFormat1ForFields(r.companyFields(), true));
                }
                column1 << CWjTextCell(Z, small_font);
            } else if (Z != lastZ) {
                column1 << CWjTextCell(Z, small_font);
            }
            equipmentBlocks << column1;

            QString W;
            if (!T1.isEmpty())
                W = print_text(TextEntryTime).arg(T1);
            // The gap is added only behind an entry time, so an exit time on its own starts at the
            // left edge.
            if (!W.isEmpty())
                W += QStringLiteral("  ");
            if (!T2.isEmpty())
                W += print_text(TextExitTime).arg(T2);
            const bool times = !T1.isEmpty() || !T2.isEmpty();
            if (times)
                W += QLatin1Char('\n');
            if (D > 0)
                W += print_text(TextDowntime) + duration_text(D) + hoursWord + QLatin1Char('\n');
            if (O > 0 || D > 0)
                W += print_text(TextOperating) + duration_text(O) + hoursWord + QLatin1Char('\n')
                    + print_text(TextPerformance) + duration_text(O - D) + hoursWord;
            // The date is line one of the column and W starts on line two; the empty cells counted
            // out for the remarks below depend on this.
            dateTimeBlocks << CWjTextBlock {
                CWjTextCell(dateText(r.value(QStringLiteral("inspection_date")))), CWjTextCell(W)
            };

            CWjTextBlock column3;
            const bool durations = O > 0 || D > 0;
            if (!R.isEmpty()) {
                // Each empty cell skips one line of the times. With entry or exit times two are
                // skipped, the date and that line, so the reasons stand level with the downtime;
                // with durations only, just the date is skipped; with neither, the reasons stand
                // beside the date.
                if (times)
                    column3 << CWjTextCell(QString()) << CWjTextCell(QString());
                else if (durations)
                    column3 << CWjTextCell(QString());
                column3 << CWjTextCell(print_text(TextReasons).arg(R));
            }
            if (!N.isEmpty()) {
                // After reasons the note simply takes the next cell. Alone it skips only the date
                // and stands beside the first line of W.
                if (R.isEmpty() && (times || durations))
                    column3 << CWjTextCell(QString());
                column3 << CWjTextCell(print_text(TextNote) + N);
            }
            remarkBlocks << column3;

            sumO += O;
            sumD += D;
            lastE = E;
            lastC = C;
            lastZ = Z;
            first = false;
        }
        // The loop closes a group only when the next one starts, so the last group is closed here.
        // Without rows n is still 0 and nothing is added.
        closeGroup();
    };
    take(read.withCompany, true);
    take(read.withoutCompany, false);
    return ok;
}

void CWjPrintoutEquipment::getEquipmentCompanyData(const QBitArray &scope, const QBitArray &sort,
                                                   bool dateFilter, QDate fromDate, QDate toDate,
                                                   const QList<int> &companyIds,
                                                   QList<CWjEquipmentUsage> &usages)
{
    KVXListRows read;
    // Asks for the order by company, since the merging below joins only neighbouring rows.
    read_equipment(scope, sort, dateFilter, fromDate, toDate, companyIds, true, read);

    auto take = [&](const KVXPrintRows &rows, bool withCompany) {
        bool first = true;
        QString lastE, lastC;
        for (const KVXPrintRow &r : rows) {
            const QString E = r.text(QStringLiteral("equipment"));
            const QString C = withCompany ? companyName(r) : QString();
            const int O = r.value(QStringLiteral("operating_time")).toInt();
            const int D = r.value(QStringLiteral("downtime")).toInt();
            const QDate d = r.date(QStringLiteral("inspection_date"));
            // Groups go by company name, not id: neighbouring rows of the same name and machine
            // are merged under the id of the first. first makes each call of take open a new
            // entry, so a row without a company cannot slip into the last company's entry, and
            // usages.last() below has an entry to return.
            if (first || E != lastE || C != lastC) {
                CWjEquipmentUsage usage;
                usage.companyId = withCompany ? r.value(QStringLiteral("company_id")).toInt() : 0;
                usage.company = C;
                usage.equipment = E;
                usage.operatingMinutes = O;
                usage.performanceMinutes = O - D;
                usage.firstDate = usage.lastDate = d;
                usages << usage;
            } else {
                CWjEquipmentUsage &usage = usages.last();
                // The range can grow at either end, so the dates within a group may come in any
                // order. 120 minutes with 30 down on 3 March, then 60 with 0 down on 5 March, give
                // 180 operating, 90 + 60 = 150 performance and the range 3 to 5 March.
                if (d < usage.firstDate)
                    usage.firstDate = d;
                if (d > usage.lastDate)
                    usage.lastDate = d;
                usage.operatingMinutes += O;
                usage.performanceMinutes += O - D;
            }
            first = false;
            lastE = E;
            lastC = C;
        }
    };
    take(read.withCompany, true);
    take(read.withoutCompany, false);
}

// ---------------------------------------------------------------- job

KVXReportListPrintout::PrintResult CWjPrintoutEquipment::print(
    bool pdf, const QBitArray &scope, const QBitArray &sort, bool dateFilter, QDate fromDate,
    QDate toDate, const QList<int> &companyIds, const int &companyListOutput, QString fileName)
{
    // Read before the output opens: an empty choice must not touch a file.
    CWjTextColumn equipmentBlocks, dateTimeBlocks, remarkBlocks;
    getEquipmentData(equipmentBlocks, dateTimeBlocks, remarkBlocks, scope, sort, dateFilter,
                     fromDate, toDate, companyIds);
    if (is_blank(equipmentBlocks) && is_blank(dateTimeBlocks) && is_blank(remarkBlocks)) {
        KVXMessage::information(nullptr, tr("Geräteeinsatz drucken"),
                                tr("Der ausgewählte Datumsbereich enthält keinen Geräteeinsatz!"));
        return PrintResult::NothingPrinted;
    }
    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return PrintResult::NothingPrinted;
    QPainter painter;
    // begin_print has already succeeded here, so this way out must call end_print as well.
    if (!begin_painter(painter)) {
        end_print();
        return PrintResult::NothingPrinted;
    }
    prepare(&painter);
    measure_sample(&painter);

    int w1 = 0;
    int w2 = 0;
    int w3 = 0;
    // The widths are settled before the passes and shared by both; different widths would wrap the
    // text differently and make the counted pages disagree with the painted ones.
    measure_columns(&painter, equipmentBlocks, dateTimeBlocks, remarkBlocks, w1, w2, w3);

    for (bool pass : { false, true }) {
        // Set anew in each pass, because print_company_list replaces the title and the second pass
        // would otherwise start with the company heading.
        title = print_text(TextTitle);
        paint_pass = pass;
        print_columns(&painter, equipmentBlocks, dateTimeBlocks, remarkBlocks, w1, w2, w3);
        // Runs in the counting pass too, since its pages belong to page_count.
        if (companyListOutput != 0)
            print_company_list(&painter, scope, sort, dateFilter, fromDate, toDate, companyIds);
        if (!pass)
            page_count = current_page;
    }
    end_painter(painter);
    end_print();
    return output_written() ? PrintResult::Printed : PrintResult::NothingPrinted;
}

void CWjPrintoutEquipment::measure_columns(QPainter *painter, const CWjTextColumn &equipmentBlocks,
                                           const CWjTextColumn &dateTimeBlocks,
                                           const CWjTextColumn &remarkBlocks, int &w1, int &w2,
                                           int &w3)
{
    const int G = char_width;
    const int W = usable_width - G;
    // The 2.5 G are the gaps that print_columns sets: one before the machines, one before the
    // times and a half before the remarks. With G = 10 and a usable width of 1000, W is 990 and
    // 965 remain for the three columns, which leaves 10 free at the right edge. A change to the
    // gaps has to be made in both methods.
    const int inner = qMax(0, int(W - 2.5 * G));
    // The remarks stand beside the lines of the times they belong to, an
    // empty cell a line: every line of the times must stay one line, or
    // each remark below a wrapped one stands a line off. So the times take
    // their widest line, and the machines and remarks give way, down to a
    // few letters a line where the margins leave little room (their words
    // break; no word leaves its column). Only a line wider than that room
    // wraps, and then the times still take all but those few letters: the
    // fewer lines a time breaks into, the fewer a remark beside it drifts.
    auto floor = [&](const CWjTextColumn &column) {
        // An empty column claims no width; otherwise the longest word counts, but never more than
        // 150 or a third of the room.
        return is_blank(column) ? 0 : qMin(qMin(longest_word(painter, column), 150), inner / 3);
    };
    const int floor1 = floor(equipmentBlocks);
    const int floor3 = floor(remarkBlocks);
    const NarrowestBesideTimes narrowest = narrowest_beside_times(
        painter, equipmentBlocks, dateTimeBlocks, remarkBlocks, floor1, floor3, 2 * G, inner);
    const int least1 = narrowest.least1;
    const int least3 = narrowest.least3;
    const int timesLine = widest_line(painter, dateTimeBlocks);
    // With 965 to share and 40 as the least for each neighbour, a times line of up to 885 gets
    // exactly its width. A wider one gets 885, or its longest word plus 1 if that is more, and
    // never more than the whole 965.
    if (timesLine <= inner - least1 - least3)
        w2 = timesLine;
    else
        w2 = qBound(0, qMax(inner - least1 - least3, longest_word(painter, dateTimeBlocks) + 1),
                    inner);
    w2 = narrowest.times(w2, inner);
    const int rest = inner - w2;
    // The machines as wide as their widest block within a third of the
    // width, unless that leaves the remarks less than their longest word;
    // then the two share what is left.
    const int machines = widest(painter, equipmentBlocks, inner / 3);
    // With 280 left and a floor of 150 for the remarks, the larger of 140 and 130 caps the
    // machines at 140, so both columns get half. With 565 left the cap is 415, and machines 300
    // wide keep their 300.
    w1 = qMin(machines, qMax(rest / 2, rest - floor3));
    // Capping the lower bound at rest keeps the bounds of qBound in order and w1 within rest, so
    // w3 cannot turn negative on a narrow page.
    const int low = qMin(least1, rest);
    w1 = qBound(low, w1, qMax(low, rest - least3));
    w3 = rest - w1;
    if (!narrowest.lettersFit)
        narrowest.shares(inner, w1, w2, w3);
}

bool CWjPrintoutEquipment::print_columns(QPainter *painter, const CWjTextColumn &equipmentBlocks,
                                         const CWjTextColumn &dateTimeBlocks,
                                         const CWjTextColumn &remarkBlocks, const int &w1,
                                         const int &w2, const int &w3)
{
    start_page(painter);
    const int G = char_width;
    const int H = line_height;
    const int x1 = left_margin + G;
    const int x2 = x1 + w1 + G;
    const int x3 = int(x2 + w2 + 0.5 * G);
    const int flags1 = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
    const int totalsFlags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
    // The times wrap only where the page leaves their column less than
    // their widest line.
    const int flags2 = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextWordWrap;
    const int flags3 = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const int rows = qMax(equipmentBlocks.size(), qMax(dateTimeBlocks.size(), remarkBlocks.size()));
    bool afterSeparator = false;
    for (int i = 0; i < rows; ++i) {
        QVector<RowColumn> columns(3);
        columns[0] = { x1, w1, cwjBlockAt(equipmentBlocks, i),
                       afterSeparator ? totalsFlags : flags1, false };
        const CWjTextBlock remarks = cwjBlockAt(remarkBlocks, i);
        // The count includes the empty cells in front of a remark; it is these that push the
        // remark down to its line.
        columns[1] = { x2, w2, timesBesideRemarks(cwjBlockAt(dateTimeBlocks, i), remarks.size()),
                       flags2, false };
        columns[2] = { x3, w3, remarks, flags3, false };
        // The height is taken from the same columns and font that are printed below, and in both
        // passes, so a page break falls before the same row each time.
        const int height = record_row_height(painter, contents_font, columns, 1);
        if (breaks_before(height))
            next_page(painter);
        if (!cwjHasText(columns.at(0).block) && !cwjHasText(columns.at(1).block)
            && !cwjHasText(columns.at(2).block)) {
            // Both passes keep y here and add the line's room after the
            // totals row, so they break pages alike.
            if (paint_pass) {
                clip_to_page(painter);
                // current_y already lies one line height below the row before, so going back 0.8
                // of it puts the line into that gap without needing room of its own.
                const int y = int(current_y - 0.8 * H);
                painter->drawLine(x1 + 5, y, x3 + w3 - 5, y);
            }
            afterSeparator = true;
            continue;
        }
        const QVector<int> bottoms = print_record_row(painter, contents_font, columns, 1);
        // The next row starts below the longest of the three columns. After a totals row the gap
        // is two lines instead of one, and the flag is cleared so that only that one row is
        // treated as totals.
        current_y = *std::max_element(bottoms.cbegin(), bottoms.cend());
        current_y += afterSeparator ? 2 * H : H;
        afterSeparator = false;
    }
    if (paint_pass)
        print_footer(painter);
    return true;
}

void CWjPrintoutEquipment::print_company_list(QPainter *painter, const QBitArray &scope,
                                              const QBitArray &sort, bool dateFilter,
                                              QDate fromDate, QDate toDate,
                                              const QList<int> &companyIds)
{
    QList<CWjEquipmentUsage> usages;
    getEquipmentCompanyData(scope, sort, dateFilter, fromDate, toDate, companyIds, usages);
    title = print_text(TextCompanyTitle);
    // The list before this one closed its last page with the footer.
    next_page(painter, false);

    const QLocale locale;
    const QString hoursWord = QLatin1Char(' ') + tr("Stunden");
    CWjTextColumn c1, c2, c3;
    for (const CWjEquipmentUsage &u : usages) {
        // Id 0 marks usage without a company. Its name cell stays in place but empty, so that the
        // machine is the second cell in every block.
        c1 << CWjTextBlock { CWjTextCell(u.companyId != 0 ? u.company : QString()),
                             CWjTextCell(u.equipment) };
        const QString first = locale.toString(u.firstDate, QLocale::ShortFormat);
        // Usage on a single day prints one date; otherwise the first and last day are named, even
        // if there was no usage on the days between.
        c2 << CWjTextBlock { CWjTextCell(
            u.firstDate == u.lastDate
                ? print_text(TextOn).arg(first)
                : print_text(TextFromTo)
                      .arg(first, locale.toString(u.lastDate, QLocale::ShortFormat))) };
        CWjTextBlock totals;
        // The difference is the summed downtime, as performance was added up as operating time
        // less downtime: 180 - 150 gives 30 minutes. Without downtime the line is left out.
        if (u.operatingMinutes > u.performanceMinutes)
            totals << CWjTextCell(tr("Stillstand: ")
                                  + duration_text(u.operatingMinutes - u.performanceMinutes)
                                  + hoursWord);
        totals << CWjTextCell(tr("Einsatzzeiten: ") + duration_text(u.operatingMinutes)
                              + hoursWord);
        totals << CWjTextCell(tr("Leistungszeiten: ") + duration_text(u.performanceMinutes)
                              + hoursWord);
        c3 << totals;
    }
    print_company_table(painter, c1, c2, c3);
    if (paint_pass)
        print_footer(painter);
}

// Readers of the report sections from the acceptances on: the sections that
// list entries with their companies, the texts of the report row and the
// tables of telephone notes, materials, deliveries and equipment. The rows
// come from the document in id order, each with its company where that still
// exists; here they only become text cells.
#include "printout/cwjprintoutreport.h"

#include "core/companyoutputformat.h"
#include "core/kvxduration.h"
#include "core/wjhelpers.h"
#include "document/kvxprintoutreader.h"
#include "document/kvxsqltablemodel.h"
#include "printout/cwjreaderror.h"

#include <QLocale>

namespace {
using M = KVXSqlTableModel;

// Takes whole minutes, unlike the function of the same name for the workforce, which takes decimal
// hours. Both sit in unnamed namespaces and do not clash.
QString hoursText(int minutes)
{
    return CWjPrintoutReport::duration_text(minutes) + QLatin1Char(' ')
        + CWjPrintoutReport::tr("Stunden");
}

// The progress sections by the type the editor stores: delays 1,
// obstructions 2, acceptances 3, deficiencies 4.
int progressKind(int type)
{
    switch (type) {
    case 1:
        return M::Delay;
    case 2:
        return M::Obstruction;
    case 3:
        return M::Acceptance;
    // Takes 4 and also every value outside 1 to 3.
    default:
        return M::Deficiency;
    }
}
} // namespace

// Static, so that hoursText above can call it without a report object.
QString CWjPrintoutReport::duration_text(int minutes)
{
    return kvxDurationText(minutes);
}

// ---------------------------------------------------------------- sections with companies

void CWjPrintoutReport::read_progress(int entryId, int type, QString (*dateText)(const QString &),
                                      CWjTextColumn &companies, CWjTextColumn &descriptions,
                                      CWjTextColumn *dates)
{
    // Keyed by row id: a second row with the same id would replace the first instead of adding a
    // block. Every row goes into the same maps, which keeps the columns equally long.
    QMap<int, CWjTextBlock> companyBlocks, descriptionBlocks, dateBlocks;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        companyBlocks.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat1ForFields(row.companyFields(), true))
                         : CWjTextCell() });
        descriptionBlocks.insert(id, { CWjTextCell(row.text(QStringLiteral("description"))) });
        // dates and dateText belong together. With a null dates the function pointer is never
        // called and may be null as well; whoever passes a column must also pass a function.
        if (dates)
            dateBlocks.insert(id, { CWjTextCell(dateText(row.text(QStringLiteral("date")))) });
    };
    // The date is requested only when a column for it exists, matching the test in take.
    read_section(progressKind(type), entryId,
                 dates ? QStringList { QStringLiteral("description"), QStringLiteral("date") }
                       : QStringList { QStringLiteral("description") },
                 take);
    // read_section has finished calling take by now, so the maps are complete.
    append_blocks(companyBlocks, companies);
    append_blocks(descriptionBlocks, descriptions);
    if (dates)
        append_blocks(dateBlocks, *dates);
}

void CWjPrintoutReport::get_advantage(int entryId, CWjTextColumn &companies,
                                      CWjTextColumn &descriptions, CWjTextColumn &dates)
{
    // Type 1 selects the delays, whose date is printed as the day by which the work is to be
    // caught up.
    read_progress(entryId, 1, &CWjPrintoutReport::catch_up_date_text, companies, descriptions,
                  &dates);
}

void CWjPrintoutReport::get_invalidities(int entryId, CWjTextColumn &companies,
                                         CWjTextColumn &descriptions, CWjTextColumn &dates)
{
    // Type 2 selects the obstructions; their date carries the same removal label as that of the
    // deficiencies.
    read_progress(entryId, 2, &CWjPrintoutReport::removal_date_text, companies, descriptions,
                  &dates);
}

void CWjPrintoutReport::get_acceptance(int entryId, CWjTextColumn &companies,
                                       CWjTextColumn &descriptions)
{
    // Acceptances are printed without a date, so both the function and the column are null.
    read_progress(entryId, 3, nullptr, companies, descriptions, nullptr);
}

void CWjPrintoutReport::get_defects(int entryId, CWjTextColumn &companies,
                                    CWjTextColumn &descriptions, CWjTextColumn &dates)
{
    // Type 4 lists the single deficiencies with company and date; the free text on deficiencies
    // comes from get_anonymous_defects.
    read_progress(entryId, 4, &CWjPrintoutReport::removal_date_text, companies, descriptions,
                  &dates);
}

void CWjPrintoutReport::get_concerns(int entryId, CWjTextColumn &companies,
                                     CWjTextColumn &descriptions)
{
    // Works like read_progress without dates, but passes its kind directly, because progressKind
    // has no number for concerns.
    QMap<int, CWjTextBlock> companyBlocks, descriptionBlocks;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        companyBlocks.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat1ForFields(row.companyFields(), true))
                         : CWjTextCell() });
        descriptionBlocks.insert(id, { CWjTextCell(row.text(QStringLiteral("description"))) });
    };
    read_section(M::Concern, entryId, { QStringLiteral("description") }, take);
    append_blocks(companyBlocks, companies);
    append_blocks(descriptionBlocks, descriptions);
}

void CWjPrintoutReport::get_tasks(int entryId, int taskType, CWjTextColumn &companies,
                                  CWjTextColumn &descriptions)
{
    QMap<int, CWjTextBlock> companyBlocks, descriptionBlocks;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        companyBlocks.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat2ForFields(row.companyFields(), true))
                         : CWjTextCell() });
        descriptionBlocks.insert(id, { CWjTextCell(row.text(QStringLiteral("description"))) });
    };
    // Only task type 2 selects the auxiliary services; any other number reads the directives.
    read_section(taskType == 2 ? M::AuxiliaryService : M::Directive, entryId,
                 { QStringLiteral("description") }, take);
    append_blocks(companyBlocks, companies);
    append_blocks(descriptionBlocks, descriptions);
}

void CWjPrintoutReport::get_measures(int entryId, CWjTextColumn &blocks, CWjTextColumn &times)
{
    QMap<int, CWjTextBlock> detailBlocks, timeBlocks;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        // The first cell is there even without a company, so the block then starts with an empty
        // cell. Location and kks are added only when filled, and the description comes last in
        // small type.
        CWjTextBlock detail { hasCompany ? CWjTextCell(
                                  companyOutputFormat1ForFields(row.companyFields(), true))
                                         : CWjTextCell() };
        const QString location = row.text(QStringLiteral("location"));
        const QString kks = row.text(QStringLiteral("kks"));
        if (!location.isEmpty())
            detail << CWjTextCell(location);
        if (!kks.isEmpty())
            detail << CWjTextCell(kks);
        detail << CWjTextCell(row.text(QStringLiteral("description")), small_font);
        detailBlocks.insert(id, detail);

        const QString from = time_text(row.text(QStringLiteral("timefrom")));
        const QString to = time_text(row.text(QStringLiteral("timeto")));
        // Builds the span from whichever times exist: 07:00 and 09:30 give "07:00 - 09:30", an end
        // alone gives "09:30". The closing text is added only if something stands before it.
        QString time = from;
        if (!to.isEmpty()) {
            if (!time.isEmpty())
                time += QStringLiteral(" - ");
            time += to;
        }
        if (!time.isEmpty())
            time += QLatin1Char(' ') + print_text(4);
        // Inserted even when the time is empty, so that this column keeps a block for each measure
        // in the other one.
        timeBlocks.insert(id, { CWjTextCell(time) });
    };
    read_section(M::ConstructionMeasure, entryId,
                 { QStringLiteral("description"), QStringLiteral("timefrom"),
                   QStringLiteral("timeto"), QStringLiteral("location"), QStringLiteral("kks") },
                 take);
    append_blocks(detailBlocks, blocks);
    append_blocks(timeBlocks, times);
}

// ---------------------------------------------------------------- texts of the report row

void CWjPrintoutReport::read_entry_text(int entryId, const QString &name, CWjTextColumn &column)
{
    // The name serves both as the requested column and as the key for the lookup, so it must match
    // the column of the report row exactly. An empty text still adds a block.
    for (const KVXPrintRow &row : read_entry(entryId, { name }))
        column << CWjTextBlock { CWjTextCell(row.text(name)) };
}

void CWjPrintoutReport::get_anonymous_defects(int entryId, CWjTextColumn &column)
{
    // This text belongs to the report row itself and has no company, unlike the entries listed by
    // get_defects.
    read_entry_text(entryId, QStringLiteral("deficiencies"), column);
}

void CWjPrintoutReport::get_tests(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("tests"), column);
}

void CWjPrintoutReport::get_interventions(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("interventions"), column);
}

void CWjPrintoutReport::get_incidents(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("special_incidents"), column);
}

void CWjPrintoutReport::get_notice(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("notice"), column);
}

void CWjPrintoutReport::get_sample(int entryId, CWjTextColumn &column)
{
    const QString name = QStringLiteral("construction_material_sample");
    for (const KVXPrintRow &row : read_entry(entryId, { name })) {
        const bool made = row.value(name).toBool();
        // A sample not taken adds an empty cell, not a missing block.
        column << CWjTextBlock { CWjTextCell(made ? print_text(31) : QString("")) };
    }
}

bool CWjPrintoutReport::read_entry_flag(int entryId, const QString &name)
{
    // Stays false when the read fails or delivers no row, so a flag counts as set only when a
    // nonzero number was really read.
    bool flag = false;
    for (const KVXPrintRow &row : read_entry(entryId, { name }))
        flag = row.value(name).toInt() != 0;
    return flag;
}

bool CWjPrintoutReport::get_printStatus4Notice(int entryId)
{
    return read_entry_flag(entryId, QStringLiteral("print_notice"));
}

bool CWjPrintoutReport::get_printStatus4TelephoneNotice(int entryId)
{
    return read_entry_flag(entryId, QStringLiteral("print_telephone_notice"));
}

// ---------------------------------------------------------------- tables of the report

void CWjPrintoutReport::get_telephone_notice(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                             CWjTextColumn &c3)
{
    // Each call fills all three maps under the same id; a missing company or time leaves an empty
    // cell, and the three columns stay level.
    QMap<int, CWjTextBlock> companies, descriptions, times;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        companies.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat2ForFields(row.companyFields(), false))
                         : CWjTextCell(QString("")) });
        descriptions.insert(id, { CWjTextCell(row.text(QStringLiteral("description"))) });
        QString time = time_text(row.text(QStringLiteral("time")));
        if (hasCompany && !time.isEmpty())
            time += QLatin1Char(' ') + print_text(4);
        times.insert(id, { CWjTextCell(time) });
    };
    read_section(M::TelephoneNotice, entryId,
                 { QStringLiteral("description"), QStringLiteral("time") }, take);
    append_blocks(companies, c1);
    append_blocks(descriptions, c2);
    append_blocks(times, c3);
}

void CWjPrintoutReport::get_materials(int entryId, CWjTextColumn &column)
{
    QMap<int, CWjTextBlock> blocks;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        QString sentence = row.text(QStringLiteral("material"));
        // Puts the comma before a part rather than after it, so empty fields leave no stray
        // separators. With material "Beton", an empty quantity and unit, and process "gepumpt",
        // the cell reads "Beton, gepumpt."
        auto add = [&sentence](const QString &part) {
            if (!sentence.isEmpty())
                sentence += QStringLiteral(", ");
            sentence += part;
        };
        const QString quantity = quantity_text(row.value(QStringLiteral("quantity")));
        const QString unit = row.text(QStringLiteral("unit"));
        if (!quantity.isEmpty() || !unit.isEmpty())
            add(quantity + QLatin1Char(' ') + unit);
        const QString process = row.text(QStringLiteral("process"));
        if (!process.isEmpty())
            add(process);
        if (hasCompany) {
            const QString company = companyOutputFormat1ForFields(row.companyFields(), false);
            // A row can have a company whose formatted text is empty; the test keeps the
            // surrounding words from being printed without a name.
            if (!company.isEmpty())
                add(print_text(26).arg(company));
        }
        const QString temperature = row.text(QStringLiteral("material_temperature"));
        bool number = false;
        // toInt reports through number whether the text is a whole number. An empty text fails and
        // is left out, while -5 passes. The original text, not degrees, goes into the sentence.
        const int degrees = temperature.toInt(&number);
        // 0 is the value of a row where no temperature was entered; a frost
        // below it is what the paper must show most of all.
        if (number && degrees != 0)
            add(print_text(27).arg(temperature));
        const QString conditions = row.text(QStringLiteral("conditions"));
        if (!conditions.isEmpty())
            add(print_text(28).arg(conditions));
        const QString workflow = row.text(QStringLiteral("workflow"));
        if (!workflow.isEmpty())
            add(print_text(29).arg(workflow));
        const QString note = row.text(QStringLiteral("note"));
        if (!note.isEmpty())
            add(note);
        // Must come after the last call of add, which would otherwise continue with a comma behind
        // the full stop.
        sentence += QLatin1Char('.');

        CWjTextBlock block { CWjTextCell(sentence) };
        const QString document = row.text(QStringLiteral("document"));
        // The document gets a cell of its own below the sentence, and only if one is named.
        if (!document.isEmpty())
            block << CWjTextCell(print_text(45).arg(originalFileName(document)));
        blocks.insert(row.id(), block);
    };
    read_section(M::ConstructionMaterial, entryId,
                 { QStringLiteral("material"), QStringLiteral("quantity"), QStringLiteral("unit"),
                   QStringLiteral("process"), QStringLiteral("material_temperature"),
                   QStringLiteral("conditions"), QStringLiteral("workflow"), QStringLiteral("note"),
                   QStringLiteral("document") },
                 take);
    append_blocks(blocks, column);
}

void CWjPrintoutReport::get_documents(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                      CWjTextColumn &c3)
{
    QMap<int, CWjTextBlock> numbers, dates, handovers;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        // The trim covers a missing half: "17" and "2" give "17 2", "17" with an empty index gives
        // "17", and an empty number with index "2" gives "2".
        const QString number = (row.text(QStringLiteral("deliverynumber")) + QLatin1Char(' ')
                                + row.text(QStringLiteral("deliveryindex")))
                                   .trimmed();
        // The block has two cells for every delivery, the second for the file name, whether or not
        // a document is named.
        numbers.insert(id,
                       { CWjTextCell(number),
                         CWjTextCell(originalFileName(row.text(QStringLiteral("document")))) });
        dates.insert(id, { CWjTextCell(long_date_text(row.text(QStringLiteral("deliverydate")))) });
        CWjTextBlock handover;
        if (hasCompany)
            handover << CWjTextCell(
                print_text(33).arg(companyOutputFormat2ForFields(row.companyFields(), false)));
        // The comment cell is added even when empty, so the block has one cell without a company
        // and two with one.
        handover << CWjTextCell(row.text(QStringLiteral("comment")));
        handovers.insert(id, handover);
    };
    read_section(M::ScheduledDelivery, entryId,
                 { QStringLiteral("deliverynumber"), QStringLiteral("deliveryindex"),
                   QStringLiteral("document"), QStringLiteral("deliverydate"),
                   QStringLiteral("comment") },
                 take);
    append_blocks(numbers, c1);
    append_blocks(dates, c2);
    append_blocks(handovers, c3);
}

// Both minute totals are only added to, never set to zero here, unlike totalHours in
// get_workforce. The caller must initialise them, and can let them run on over several entries.
void CWjPrintoutReport::get_equipment(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                      CWjTextColumn &c3, int &operatingMinutes,
                                      int &downtimeMinutes)
{
    QMap<int, CWjTextBlock> machines, times, remarks;
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int id = row.id();
        const int operating = row.value(QStringLiteral("operating_time")).toInt();
        const int downtime = row.value(QStringLiteral("downtime")).toInt();
        // Counted for every row read, even if a repeated id later replaces its blocks in the maps.
        operatingMinutes += operating;
        downtimeMinutes += downtime;

        // The machine name is always the first cell, in the heading font; company and zone follow
        // only when present.
        CWjTextBlock machine { CWjTextCell(row.text(QStringLiteral("equipment")), heading_font) };
        if (hasCompany)
            machine << CWjTextCell(companyOutputFormat1ForFields(row.companyFields(), true));
        const QString zone = row.text(QStringLiteral("operating_zone"));
        if (!zone.isEmpty())
            machine << CWjTextCell(zone, small_font);
        machines.insert(id, machine);

        CWjTextBlock time;
        QString presence;
        const QString entry = time_text(row.text(QStringLiteral("entry_time")));
        const QString exit = time_text(row.text(QStringLiteral("exit_time")));
        if (!entry.isEmpty())
            presence = print_text(59).arg(entry);
        // The gap depends on the entry time, so an exit time standing alone starts without leading
        // spaces.
        if (!presence.isEmpty())
            presence += QStringLiteral("  ");
        if (!exit.isEmpty())
            presence += print_text(60).arg(exit);
        if (!presence.isEmpty())
            time << CWjTextCell(presence);
        if (downtime != 0)
            time << CWjTextCell(print_text(61) + hoursText(downtime));
        if (operating != 0)
            time << CWjTextCell(print_text(62) + hoursText(operating));
        // All values are minutes: an operating time of 480 with a downtime of 60 prints the three
        // lines for 60, 480 and 420. Without operating time, or when both values are equal, the
        // last line is dropped.
        const int performance = operating - downtime;
        if (operating > 0 && performance != 0)
            time << CWjTextCell(print_text(66) + hoursText(performance));
        // The block may hold no cells at all, but is inserted all the same; without it the times
        // of later machines would move up beside the wrong one.
        times.insert(id, time);

        CWjTextBlock remark;
        const QString reasons = row.text(QStringLiteral("downtime_reasons"));
        const QString comment = row.text(QStringLiteral("comment"));
        if (!reasons.isEmpty())
            remark << CWjTextCell(print_text(63).arg(reasons));
        // Here the comment is appended to its label, whereas the reasons above are filled into a
        // placeholder; the two texts are not built alike.
        if (!comment.isEmpty())
            remark << CWjTextCell(print_text(67) + comment);
        // An empty remark is kept for the same reason as an empty time block.
        remarks.insert(id, remark);
    };
    read_section(M::Equipment, entryId,
                 { QStringLiteral("equipment"), QStringLiteral("operating_zone"),
                   QStringLiteral("entry_time"), QStringLiteral("exit_time"),
                   QStringLiteral("operating_time"), QStringLiteral("downtime"),
                   QStringLiteral("downtime_reasons"), QStringLiteral("comment") },
                 take);
    // The three maps hold the same ids, so block n of each column belongs to the same machine.
    append_blocks(machines, c1);
    append_blocks(times, c2);
    append_blocks(remarks, c3);
}

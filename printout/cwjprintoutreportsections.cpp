// Readers of the report sections from the acceptances on: the sections that
// list entries with their companies, the texts of the report row and the
// tables of telephone notes, materials, deliveries and equipment.
//
// A table section is read by two statements, the rows whose company exists
// and the rows without one or whose company is gone; both fill the same maps
// keyed by row id, so every row prints once, in id order, each with its own
// company cell. Every value reaches SQL bound to a placeholder.
#include "printout/cwjprintoutreport.h"

#include "core/companyoutputformat.h"
#include "core/kvxduration.h"
#include "core/wjhelpers.h"

#include <QLocale>
#include <QSqlQuery>

namespace {
const QString EntryIdName = QStringLiteral(":entry_id");

// The condition that picks the rows of a table whose company is not there.
QString withoutCompany(const QString &table)
{
    return QStringLiteral(" AND (company_id IS NULL OR NOT EXISTS "
                          "(SELECT * FROM company where company.id=%1.company_id))")
        .arg(table);
}

QString hoursText(int minutes)
{
    return CWjPrintoutReport::duration_text(minutes) + QLatin1Char(' ')
        + CWjPrintoutReport::tr("Stunden");
}
} // namespace

QString CWjPrintoutReport::duration_text(int minutes)
{
    return kvxDurationText(minutes);
}

// ---------------------------------------------------------------- sections with companies

void CWjPrintoutReport::read_progress(int entryId, int type, const QString &function1,
                                      const QString &function2,
                                      QString (*dateText)(const QString &),
                                      CWjTextColumn &companies, CWjTextColumn &descriptions,
                                      CWjTextColumn *dates)
{
    QMap<int, CWjTextBlock> companyBlocks, descriptionBlocks, dateBlocks;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        companyBlocks.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat1ForFields(company_fields(query), true))
                         : CWjTextCell() });
        descriptionBlocks.insert(id,
                                 { CWjTextCell(text_value(query, QStringLiteral("description"))) });
        if (dates)
            dateBlocks.insert(id,
                              { CWjTextCell(dateText(text_value(query, QStringLiteral("date")))) });
    };
    const Bindings values { { EntryIdName, entryId }, { QStringLiteral(":type"), type } };
    const QString date = dates ? QStringLiteral(", entry_progress.date") : QString();
    read_rows(QStringLiteral("SELECT entry_progress.id, entry_progress.description, ")
                  + company_columns() + date
                  + QStringLiteral(" FROM entry_progress,company "
                                   "ON company.id=entry_progress.company_id "
                                   "WHERE entry_progress.entry_id=:entry_id "
                                   "AND entry_progress.type=:type"),
              values, function1, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(
        QStringLiteral("SELECT id, description") + (dates ? QStringLiteral(", date") : QString())
            + QStringLiteral(" FROM entry_progress WHERE entry_id=:entry_id")
            + withoutCompany(QStringLiteral("entry_progress")) + QStringLiteral(" AND type=:type"),
        values, function2, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(companyBlocks, companies);
    append_blocks(descriptionBlocks, descriptions);
    if (dates)
        append_blocks(dateBlocks, *dates);
}

void CWjPrintoutReport::get_advantage(int entryId, CWjTextColumn &companies,
                                      CWjTextColumn &descriptions, CWjTextColumn &dates)
{
    read_progress(entryId, 1, QStringLiteral("get_advantage"), QStringLiteral("get_advantage"),
                  &CWjPrintoutReport::catch_up_date_text, companies, descriptions, &dates);
}

void CWjPrintoutReport::get_invalidities(int entryId, CWjTextColumn &companies,
                                         CWjTextColumn &descriptions, CWjTextColumn &dates)
{
    read_progress(entryId, 2, QStringLiteral("get_invalidities"),
                  QStringLiteral("get_invalidities"), &CWjPrintoutReport::removal_date_text,
                  companies, descriptions, &dates);
}

void CWjPrintoutReport::get_acceptance(int entryId, CWjTextColumn &companies,
                                       CWjTextColumn &descriptions)
{
    read_progress(entryId, 3, QStringLiteral("get_acceptance"), QStringLiteral("get_acceptance"),
                  nullptr, companies, descriptions, nullptr);
}

void CWjPrintoutReport::get_defects(int entryId, CWjTextColumn &companies,
                                    CWjTextColumn &descriptions, CWjTextColumn &dates)
{
    read_progress(entryId, 4, QStringLiteral("get_defects.1"), QStringLiteral("get_defects.2"),
                  &CWjPrintoutReport::removal_date_text, companies, descriptions, &dates);
}

void CWjPrintoutReport::get_concerns(int entryId, CWjTextColumn &companies,
                                     CWjTextColumn &descriptions)
{
    QMap<int, CWjTextBlock> companyBlocks, descriptionBlocks;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        companyBlocks.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat1ForFields(company_fields(query), true))
                         : CWjTextCell() });
        descriptionBlocks.insert(id,
                                 { CWjTextCell(text_value(query, QStringLiteral("description"))) });
    };
    const Bindings values { { EntryIdName, entryId } };
    const QString function = QStringLiteral("get_concerns");
    read_rows(QStringLiteral("SELECT entry_concern.id, entry_concern.description, ")
                  + company_columns()
                  + QStringLiteral(" FROM entry_concern,company "
                                   "ON company.id=entry_concern.company_id "
                                   "WHERE entry_concern.entry_id=:entry_id"),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT id, description FROM entry_concern WHERE entry_id=:entry_id")
                  + withoutCompany(QStringLiteral("entry_concern")),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(companyBlocks, companies);
    append_blocks(descriptionBlocks, descriptions);
}

void CWjPrintoutReport::get_tasks(int entryId, int taskType, CWjTextColumn &companies,
                                  CWjTextColumn &descriptions)
{
    QMap<int, CWjTextBlock> companyBlocks, descriptionBlocks;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        companyBlocks.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat2ForFields(company_fields(query), true))
                         : CWjTextCell() });
        descriptionBlocks.insert(id,
                                 { CWjTextCell(text_value(query, QStringLiteral("description"))) });
    };
    const Bindings values { { EntryIdName, entryId }, { QStringLiteral(":type"), taskType } };
    const QString function = QStringLiteral("get_tasks");
    read_rows(QStringLiteral("SELECT entry_task.id, entry_task.description, ") + company_columns()
                  + QStringLiteral(" FROM entry_task,company "
                                   "ON company.id=entry_task.company_id "
                                   "WHERE entry_task.entry_id=:entry_id "
                                   "AND entry_task.type=:type"),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT id, description FROM entry_task WHERE entry_id=:entry_id")
                  + withoutCompany(QStringLiteral("entry_task"))
                  + QStringLiteral(" AND type=:type"),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(companyBlocks, companies);
    append_blocks(descriptionBlocks, descriptions);
}

void CWjPrintoutReport::get_measures(int entryId, CWjTextColumn &blocks, CWjTextColumn &times)
{
    QMap<int, CWjTextBlock> detailBlocks, timeBlocks;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        CWjTextBlock detail { hasCompany ? CWjTextCell(
                                  companyOutputFormat1ForFields(company_fields(query), true))
                                         : CWjTextCell() };
        const QString location = text_value(query, QStringLiteral("location"));
        const QString kks = text_value(query, QStringLiteral("kks"));
        if (!location.isEmpty())
            detail << CWjTextCell(location);
        if (!kks.isEmpty())
            detail << CWjTextCell(kks);
        detail << CWjTextCell(text_value(query, QStringLiteral("description")), small_font);
        detailBlocks.insert(id, detail);

        const QString from = time_text(text_value(query, QStringLiteral("timefrom")));
        const QString to = time_text(text_value(query, QStringLiteral("timeto")));
        QString time = from;
        if (!to.isEmpty()) {
            if (!time.isEmpty())
                time += QStringLiteral(" - ");
            time += to;
        }
        if (!time.isEmpty())
            time += QLatin1Char(' ') + print_text(4);
        timeBlocks.insert(id, { CWjTextCell(time) });
    };
    const Bindings values { { EntryIdName, entryId } };
    const QString function = QStringLiteral("get_measures");
    read_rows(QStringLiteral("SELECT entry_constructionmeasure.id, "
                             "entry_constructionmeasure.description, "
                             "entry_constructionmeasure.timefrom, "
                             "entry_constructionmeasure.timeto, "
                             "entry_constructionmeasure.location, "
                             "entry_constructionmeasure.kks, ")
                  + company_columns()
                  + QStringLiteral(" FROM entry_constructionmeasure,company "
                                   "ON company.id=entry_constructionmeasure.company_id "
                                   "WHERE entry_constructionmeasure.entry_id=:entry_id"),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT id, description, timefrom, timeto, location, kks "
                             "FROM entry_constructionmeasure WHERE entry_id=:entry_id")
                  + withoutCompany(QStringLiteral("entry_constructionmeasure")),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(detailBlocks, blocks);
    append_blocks(timeBlocks, times);
}

// ---------------------------------------------------------------- texts of the report row

void CWjPrintoutReport::read_entry_text(int entryId, const QString &name, const QString &function,
                                        int line, CWjTextColumn &column)
{
    // The column name is one of the readers' own constants, never data.
    read_rows(QStringLiteral("SELECT %1 FROM entry WHERE id=:id").arg(name),
              { { QStringLiteral(":id"), entryId } }, function, line, [&](const QSqlQuery &query) {
                  column << CWjTextBlock { CWjTextCell(text_value(query, name)) };
              });
}

void CWjPrintoutReport::get_anonymous_defects(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("deficiencies"),
                    QStringLiteral("get_anonymous_defects"), __LINE__, column);
}

void CWjPrintoutReport::get_tests(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("tests"), QStringLiteral("get_tests"), __LINE__,
                    column);
}

void CWjPrintoutReport::get_interventions(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("interventions"), QStringLiteral("get_interventions"),
                    __LINE__, column);
}

void CWjPrintoutReport::get_incidents(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("special_incidents"), QStringLiteral("get_incidents"),
                    __LINE__, column);
}

void CWjPrintoutReport::get_notice(int entryId, CWjTextColumn &column)
{
    read_entry_text(entryId, QStringLiteral("notice"), QStringLiteral("get_notice"), __LINE__,
                    column);
}

void CWjPrintoutReport::get_sample(int entryId, CWjTextColumn &column)
{
    read_rows(QStringLiteral("SELECT construction_material_sample FROM entry WHERE id=:id"),
              { { QStringLiteral(":id"), entryId } }, QStringLiteral("get_sample"), __LINE__,
              [&](const QSqlQuery &query) {
                  const bool made
                      = query.value(QStringLiteral("construction_material_sample")).toBool();
                  column << CWjTextBlock { CWjTextCell(made ? print_text(31) : QString("")) };
              });
}

bool CWjPrintoutReport::read_entry_flag(int entryId, const QString &name, const QString &function,
                                        int line)
{
    bool flag = false;
    read_rows(QStringLiteral("SELECT %1 FROM entry WHERE id=:id").arg(name),
              { { QStringLiteral(":id"), entryId } }, function, line,
              [&](const QSqlQuery &query) { flag = query.value(name).toInt() != 0; });
    return flag;
}

bool CWjPrintoutReport::get_printStatus4Notice(int entryId)
{
    return read_entry_flag(entryId, QStringLiteral("print_notice"),
                           QStringLiteral("get_printStatus4Notice"), __LINE__);
}

bool CWjPrintoutReport::get_printStatus4TelephoneNotice(int entryId)
{
    return read_entry_flag(entryId, QStringLiteral("print_telephone_notice"),
                           QStringLiteral("get_printStatus4TelephoneNotice"), __LINE__);
}

// ---------------------------------------------------------------- tables of the report

void CWjPrintoutReport::get_telephone_notice(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                             CWjTextColumn &c3)
{
    QMap<int, CWjTextBlock> companies, descriptions, times;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        companies.insert(
            id,
            { hasCompany ? CWjTextCell(companyOutputFormat2ForFields(company_fields(query), false))
                         : CWjTextCell(QString("")) });
        descriptions.insert(id, { CWjTextCell(text_value(query, QStringLiteral("description"))) });
        QString time = time_text(text_value(query, QStringLiteral("time")));
        if (hasCompany && !time.isEmpty())
            time += QLatin1Char(' ') + print_text(4);
        times.insert(id, { CWjTextCell(time) });
    };
    const Bindings values { { EntryIdName, entryId } };
    const QString function = QStringLiteral("get_telephone_notice");
    read_rows(QStringLiteral("SELECT entry_telephone_notice.id, "
                             "entry_telephone_notice.description, ")
                  + company_columns()
                  + QStringLiteral(", entry_telephone_notice.time "
                                   "FROM entry_telephone_notice,company "
                                   "ON company.id=entry_telephone_notice.company_id "
                                   "WHERE entry_telephone_notice.entry_id=:entry_id"),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT id, description, time FROM entry_telephone_notice "
                             "WHERE entry_id=:entry_id")
                  + withoutCompany(QStringLiteral("entry_telephone_notice")),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(companies, c1);
    append_blocks(descriptions, c2);
    append_blocks(times, c3);
}

void CWjPrintoutReport::get_materials(int entryId, CWjTextColumn &column)
{
    QMap<int, CWjTextBlock> blocks;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        QString sentence = text_value(query, QStringLiteral("material"));
        auto add = [&sentence](const QString &part) {
            if (!sentence.isEmpty())
                sentence += QStringLiteral(", ");
            sentence += part;
        };
        QString quantity = text_value(query, QStringLiteral("quantity"));
        const QString unit = text_value(query, QStringLiteral("unit"));
        if (quantity.contains(QLatin1Char('.')))
            quantity
                = QLocale().toString(query.value(QStringLiteral("quantity")).toDouble(), 'f', 2);
        if (!quantity.isEmpty() || !unit.isEmpty())
            add(quantity + QLatin1Char(' ') + unit);
        const QString process = text_value(query, QStringLiteral("process"));
        if (!process.isEmpty())
            add(process);
        if (hasCompany) {
            const QString company = companyOutputFormat1ForFields(company_fields(query), false);
            if (!company.isEmpty())
                add(print_text(26).arg(company));
        }
        const QString temperature = text_value(query, QStringLiteral("material_temperature"));
        bool number = false;
        const int degrees = temperature.toInt(&number);
        if (number && degrees > 0)
            add(print_text(27).arg(temperature));
        const QString conditions = text_value(query, QStringLiteral("conditions"));
        if (!conditions.isEmpty())
            add(print_text(28).arg(conditions));
        const QString workflow = text_value(query, QStringLiteral("workflow"));
        if (!workflow.isEmpty())
            add(print_text(29).arg(workflow));
        const QString note = text_value(query, QStringLiteral("note"));
        if (!note.isEmpty())
            add(note);
        sentence += QLatin1Char('.');

        CWjTextBlock block { CWjTextCell(sentence) };
        const QString document = text_value(query, QStringLiteral("document"));
        if (!document.isEmpty())
            block << CWjTextCell(print_text(45).arg(originalFileName(document)));
        blocks.insert(query.value(QStringLiteral("id")).toInt(), block);
    };
    const Bindings values { { EntryIdName, entryId } };
    const QString function = QStringLiteral("get_materials");
    const QString own
        = QStringLiteral("id, material, quantity, unit, process, material_temperature, "
                         "conditions, workflow, note, document");
    read_rows(
        QStringLiteral("SELECT ") + QStringLiteral("entry_constructionmaterial.")
            + own.split(QStringLiteral(", ")).join(QStringLiteral(", entry_constructionmaterial."))
            + QStringLiteral(", ") + company_columns()
            + QStringLiteral(" FROM entry_constructionmaterial,company "
                             "ON company.id=entry_constructionmaterial.company_id "
                             "WHERE entry_constructionmaterial.entry_id=:entry_id"),
        values, function, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT ") + own
                  + QStringLiteral(" FROM entry_constructionmaterial WHERE entry_id=:entry_id")
                  + withoutCompany(QStringLiteral("entry_constructionmaterial")),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(blocks, column);
}

void CWjPrintoutReport::get_documents(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                      CWjTextColumn &c3)
{
    QMap<int, CWjTextBlock> numbers, dates, handovers;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        const QString number
            = (text_value(query, QStringLiteral("deliverynumber")) + QLatin1Char(' ')
               + text_value(query, QStringLiteral("deliveryindex")))
                  .trimmed();
        numbers.insert(
            id,
            { CWjTextCell(number),
              CWjTextCell(originalFileName(text_value(query, QStringLiteral("document")))) });
        dates.insert(
            id, { CWjTextCell(long_date_text(text_value(query, QStringLiteral("deliverydate")))) });
        CWjTextBlock handover;
        if (hasCompany)
            handover << CWjTextCell(
                print_text(33).arg(companyOutputFormat2ForFields(company_fields(query), false)));
        handover << CWjTextCell(text_value(query, QStringLiteral("comment")));
        handovers.insert(id, handover);
    };
    const QString function = QStringLiteral("get_documents");
    read_rows(QStringLiteral("SELECT entry_scheduleddelivery.id, "
                             "entry_scheduleddelivery.deliverynumber, "
                             "entry_scheduleddelivery.deliveryindex, "
                             "entry_scheduleddelivery.document, "
                             "entry_scheduleddelivery.deliverydate, "
                             "entry_scheduleddelivery.comment, ")
                  + company_columns()
                  + QStringLiteral(" FROM entry_scheduleddelivery, company "
                                   "ON company.id=entry_scheduleddelivery.company_id "
                                   "WHERE entry_scheduleddelivery.entry_id=:entry_id"),
              { { EntryIdName, entryId } }, function, __LINE__,
              [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT id, deliverynumber, deliveryindex, document, deliverydate, "
                             "comment FROM entry_scheduleddelivery WHERE entry_id=:id")
                  + withoutCompany(QStringLiteral("entry_scheduleddelivery")),
              { { QStringLiteral(":id"), entryId } }, function, __LINE__,
              [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(numbers, c1);
    append_blocks(dates, c2);
    append_blocks(handovers, c3);
}

void CWjPrintoutReport::get_equipment(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                      CWjTextColumn &c3, int &operatingMinutes,
                                      int &downtimeMinutes)
{
    QMap<int, CWjTextBlock> machines, times, remarks;
    auto take = [&](const QSqlQuery &query, bool hasCompany) {
        const int id = query.value(QStringLiteral("id")).toInt();
        const int operating = query.value(QStringLiteral("operating_time")).toInt();
        const int downtime = query.value(QStringLiteral("downtime")).toInt();
        operatingMinutes += operating;
        downtimeMinutes += downtime;

        CWjTextBlock machine { CWjTextCell(text_value(query, QStringLiteral("equipment")),
                                           heading_font) };
        if (hasCompany)
            machine << CWjTextCell(companyOutputFormat1ForFields(company_fields(query), true));
        const QString zone = text_value(query, QStringLiteral("operating_zone"));
        if (!zone.isEmpty())
            machine << CWjTextCell(zone, small_font);
        machines.insert(id, machine);

        CWjTextBlock time;
        QString presence;
        const QString entry = time_text(text_value(query, QStringLiteral("entry_time")));
        const QString exit = time_text(text_value(query, QStringLiteral("exit_time")));
        if (!entry.isEmpty())
            presence = print_text(59).arg(entry);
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
        const int performance = operating - downtime;
        if (operating > 0 && performance != 0)
            time << CWjTextCell(print_text(66) + hoursText(performance));
        times.insert(id, time);

        CWjTextBlock remark;
        const QString reasons = text_value(query, QStringLiteral("downtime_reasons"));
        const QString comment = text_value(query, QStringLiteral("comment"));
        if (!reasons.isEmpty())
            remark << CWjTextCell(print_text(63).arg(reasons));
        if (!comment.isEmpty())
            remark << CWjTextCell(print_text(67) + comment);
        remarks.insert(id, remark);
    };
    const Bindings values { { EntryIdName, entryId } };
    const QString function = QStringLiteral("get_equipment");
    read_rows(QStringLiteral("SELECT entry_equipment.id, entry_equipment.equipment, "
                             "entry_equipment.operating_zone, entry_equipment.entry_time, "
                             "entry_equipment.exit_time, entry_equipment.operating_time, "
                             "entry_equipment.downtime, entry_equipment.downtime_reasons, "
                             "entry_equipment.comment, ")
                  + company_columns()
                  + QStringLiteral(" FROM entry_equipment,company "
                                   "ON company.id=entry_equipment.company_id "
                                   "WHERE entry_equipment.entry_id=:entry_id"),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, true); });
    read_rows(QStringLiteral("SELECT id, equipment, operating_zone, entry_time, exit_time, "
                             "operating_time, downtime, downtime_reasons, comment "
                             "FROM entry_equipment WHERE entry_id=:entry_id")
                  + withoutCompany(QStringLiteral("entry_equipment")),
              values, function, __LINE__, [&](const QSqlQuery &q) { take(q, false); });
    append_blocks(machines, c1);
    append_blocks(times, c2);
    append_blocks(remarks, c3);
}

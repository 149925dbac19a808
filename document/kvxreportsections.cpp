#include "document/kvxreportsections.h"

#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

namespace KVXReportSections {

namespace {
constexpr bool Fixed = true;
constexpr bool Share = false;
constexpr bool Company = true;
constexpr bool Plain = false;
} // namespace

const QVector<Section> &all()
{
    using D = KVXDocument;
    using M = KVXSqlTableModel;
    // clang-format off
    static const QVector<Section> sections {
        // kind, name, table,
        //   type, section id, sorted by pos, column set, date title,
        //   photo category, companies,
        //   model, append, editor view,
        //   shown columns,
        //   search group, searched columns,
        //   suggestion page, suggested columns
        { M::Attendee, "attendee", "entry_attendee",
          0, 7, false, AttendeeColumns, nullptr,
          0, true,
          &D::modelEntryAttendee, &D::appendEntryAttendee, "entrydataAttendees",
          { { "company_id", Share, 50 }, { "comment", Share, 50 } },
          SearchAttendance, { { "company_id", Company }, { "comment", Plain } },
          1, { "comment" } },
        { M::Workforce, "workforce", "entry_workforce",
          0, 8, true, WorkforceColumns, nullptr,
          0, true,
          &D::modelEntryWorkforce, &D::appendEntryWorkforce, "entrydataWorkforce",
          { { "company_id", Share, 30 }, { "comment", Share, 30 }, { "person_count", Fixed, 30 },
            { "person_type", Share, 40 }, { "man_hours", Fixed, 70 } },
          SearchAttendance, { { "company_id", Company }, { "comment", Plain },
                              { "person_count", Plain }, { "person_type", Plain },
                              { "man_hours", Plain } },
          1, { "comment" } },
        { M::TimeRecording, "timerecording", "entry_time_recording",
          0, 0, false, TimeRecordingColumns, nullptr,
          0, false,
          &D::modelEntryTimeRecording, nullptr, nullptr,
          {},
          NotSearched, {},
          1, { "person_type" } },
        { M::Delay, "delay", "entry_progress",
          1, 3, false, ProgressColumns, QT_TRANSLATE_NOOP("KVXDocument", "Aufarbeitung"),
          0, true,
          &D::modelEntryDelay, &D::appendEntryDelay, "entrydataDelay",
          { { "description", Share, 40 }, { "company_id", Share, 40 }, { "date", Share, 10 } },
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" } },
        { M::Obstruction, "obstruction", "entry_progress",
          2, 1, false, ProgressColumns, QT_TRANSLATE_NOOP("KVXDocument", "Beseitigung"),
          0, true,
          &D::modelEntryObstruction, &D::appendEntryObstruction, "entrydataObstruction",
          { { "description", Share, 40 }, { "company_id", Share, 40 }, { "date", Share, 10 } },
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" } },
        { M::Deficiency, "deficiency", "entry_progress",
          4, 2, false, ProgressColumns, QT_TRANSLATE_NOOP("KVXDocument", "Beseitigung"),
          0, true,
          &D::modelEntryDfcy, &D::appendEntryDfcy, "entrydataDfcy",
          { { "description", Share, 40 }, { "company_id", Share, 40 }, { "date", Share, 10 } },
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" } },
        { M::Acceptance, "acceptance", "entry_progress",
          3, 4, false, ProgressColumns, nullptr,
          0, true,
          &D::modelEntryAcceptance, &D::appendEntryAcceptance, "entrydataAcceptance",
          { { "description", Share, 50 }, { "company_id", Share, 50 } },
          SearchProgress, { { "description", Plain }, { "company_id", Company } },
          0, { "description" } },
        { M::PhotoProgress, "photo1", "entry_photo",
          PhotoCategoryProgress, 0, true, PhotoColumns, nullptr,
          PhotoCategoryProgress, true,
          &D::modelEntryPhoto1, nullptr, nullptr,
          {},
          NotSearched, {},
          0, { "comment" } },
        { M::PhotoDeficiency, "photo2", "entry_photo",
          PhotoCategoryDeficiency, 0, true, PhotoColumns, nullptr,
          PhotoCategoryDeficiency, true,
          &D::modelEntryPhoto2, nullptr, nullptr,
          {},
          NotSearched, {},
          2, { "comment" } },
        { M::PhotoObstruction, "photo3", "entry_photo",
          PhotoCategoryObstruction, 0, true, PhotoColumns, nullptr,
          PhotoCategoryObstruction, true,
          &D::modelEntryPhoto3, nullptr, nullptr,
          {},
          NotSearched, {},
          2, { "comment" } },
        { M::PhotoConstructionMeasure, "photo4", "entry_photo",
          PhotoCategoryConstructionMeasure, 0, true, PhotoColumns, nullptr,
          PhotoCategoryConstructionMeasure, true,
          &D::modelEntryPhoto4, nullptr, nullptr,
          {},
          NotSearched, {},
          4, { "comment" } },
        { M::PhotoConstructionMaterial, "photo5", "entry_photo",
          PhotoCategoryConstructionMaterial, 0, true, PhotoColumns, nullptr,
          PhotoCategoryConstructionMaterial, true,
          &D::modelEntryPhoto5, nullptr, nullptr,
          {},
          NotSearched, {},
          5, { "comment" } },
        { M::Directive, "directive", "entry_task",
          1, 6, false, TaskColumns, nullptr,
          0, true,
          &D::modelEntryDirective, &D::appendEntryDirective, "entrydataDirective",
          { { "description", Share, 50 }, { "company_id", Share, 50 } },
          SearchWorkflow, { { "description", Plain }, { "company_id", Company } },
          4, { "description" } },
        { M::AuxiliaryService, "auxiliaryservice", "entry_task",
          2, 5, false, TaskColumns, nullptr,
          0, true,
          &D::modelEntryAuxiliaryservice, &D::appendEntryAuxiliaryservice,
          "entrydataAuxiliaryService",
          { { "description", Share, 50 }, { "company_id", Share, 50 } },
          SearchRemarks, { { "description", Plain }, { "company_id", Company } },
          3, { "description" } },
        { M::ConstructionMeasure, "measure", "entry_constructionmeasure",
          0, 0, false, MeasureColumns, nullptr,
          0, true,
          &D::modelEntryConstructionmeasure, &D::appendEntryConstructionmeasure,
          "entrydataConstructionMeasures",
          { { "description", Share, 18 }, { "timefrom", Share, 14 }, { "timeto", Share, 14 },
            { "location", Share, 18 }, { "kks", Share, 18 }, { "company_id", Share, 18 } },
          SearchWorkflow, { { "description", Plain }, { "timefrom", Plain }, { "timeto", Plain },
                            { "company_id", Company } },
          4, { "description", "location", "kks" } },
        { M::ConstructionMaterial, "material", "entry_constructionmaterial",
          0, 0, false, MaterialColumns, nullptr,
          0, true,
          &D::modelEntryConstructionmaterial, &D::appendEntryConstructionmaterial,
          "entrydataConstructionMaterial",
          { { "company_id", Share, 17 }, { "material", Share, 21 }, { "quantity", Fixed, 60 },
            { "unit", Fixed, 60 }, { "process", Share, 12 }, { "note", Share, 14 },
            { "material_temperature", Fixed, 35 }, { "conditions", Share, 12 },
            { "workflow", Share, 12 }, { "document", Share, 12 } },
          SearchMaterials, { { "material", Plain }, { "quantity", Plain }, { "unit", Plain },
                             { "process", Plain }, { "company_id", Company },
                             { "material_temperature", Plain }, { "conditions", Plain },
                             { "workflow", Plain }, { "note", Plain } },
          5, { "workflow", "material", "unit", "note", "conditions", "process" } },
        { M::ScheduledDelivery, "delivery", "entry_scheduleddelivery",
          0, 0, false, DeliveryColumns, nullptr,
          0, true,
          &D::modelEntryScheduleddelivery, &D::appendEntryScheduleddelivery,
          "entrydataScheduledDelivery",
          { { "deliverynumber", Share, 10 }, { "deliveryindex", Share, 10 },
            { "deliverydate", Share, 20 }, { "company_id", Share, 20 }, { "comment", Share, 20 },
            { "document", Share, 20 } },
          SearchDeliveries, { { "deliverynumber", Plain }, { "deliveryindex", Plain },
                              { "deliverydate", Plain }, { "company_id", Company },
                              { "comment", Plain } },
          6, { "comment", "deliveryindex", "deliverynumber" } },
        { M::TelephoneNotice, "telephone", "entry_telephone_notice",
          0, 9, false, TelephoneColumns, nullptr,
          0, true,
          &D::modelEntryTelephoneNotice, &D::appendEntryTelephoneNotice, "entrydataTelephoneNotice",
          { { "description", Share, 42 }, { "company_id", Share, 42 }, { "time", Share, 16 } },
          SearchRemarks, { { "description", Plain }, { "company_id", Company }, { "time", Plain } },
          3, { "description" } },
        { M::Concern, "concern", "entry_concern",
          0, 10, false, ConcernColumns, nullptr,
          0, true,
          &D::modelEntryConcern, &D::appendEntryConcern, "entrydataConcern",
          { { "description", Share, 60 }, { "company_id", Share, 40 } },
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" } },
        { M::Equipment, "equipment", "entry_equipment",
          0, 0, false, EquipmentColumns, nullptr,
          0, true,
          &D::modelEntryEquipment, &D::appendEntryEquipment, "entrydataEquipment",
          { { "equipment", Share, 20 }, { "operating_zone", Share, 21 },
            { "company_id", Share, 20 }, { "entry_time", Fixed, 50 }, { "exit_time", Fixed, 50 },
            { "operating_time", Fixed, 60 }, { "downtime", Fixed, 60 },
            { "downtime_reasons", Share, 22 }, { "comment", Share, 17 } },
          SearchEquipment, { { "equipment", Plain }, { "operating_zone", Plain },
                             { "company_id", Company }, { "entry_time", Plain },
                             { "exit_time", Plain }, { "operating_time", Plain },
                             { "downtime", Plain }, { "downtime_reasons", Plain },
                             { "comment", Plain } },
          7, { "operating_zone", "equipment", "comment", "downtime_reasons" } },
    };
    // clang-format on
    return sections;
}

const Section &at(int index)
{
    return all().at(index);
}

int count()
{
    return all().size();
}

int indexOfKind(int kind)
{
    const QVector<Section> &sections = all();
    for (int index = 0; index < sections.size(); ++index) {
        if (sections.at(index).kind == kind)
            return index;
    }
    return -1;
}

int indexOfName(const QString &name)
{
    const QVector<Section> &sections = all();
    for (int index = 0; index < sections.size(); ++index) {
        if (name == QLatin1String(sections.at(index).name))
            return index;
    }
    return -1;
}

int indexOfPhotoCategory(int category)
{
    const QVector<Section> &sections = all();
    for (int index = 0; category > 0 && index < sections.size(); ++index) {
        if (sections.at(index).photoCategory == category)
            return index;
    }
    return -1;
}

const QStringList &tables()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Section &section : all()) {
            const QString table = QString::fromLatin1(section.table);
            if (!list.contains(table))
                list << table;
        }
        return list;
    }();
    return names;
}

bool isSectionTable(const QString &table)
{
    return tables().contains(table);
}

} // namespace KVXReportSections

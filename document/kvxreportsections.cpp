/*
 * Describes each section of a daily report as one row of a constant table and answers lookups
 * against it. The first call of all() builds the table from the helpers before it: column and
 * editor lists for sections that share a table, and functions that supply the values of a new row.
 * Lookups by kind, name or photo category scan the table and yield an index, which at() turns back
 * into the section. buildOrder(), photoCategories() and tables() derive cached lists from it, so
 * an edit of the table reaches them by itself. The photo texts are stored as source text and
 * translated on each call.
 */
#include "document/kvxreportsections.h"

#include "document/kvxcelleditortypes.h"
#include "document/kvxsqltablemodel.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <algorithm>
#include <numeric>

namespace KVXReportSections {

namespace {
// Names for the width flag of ShownColumn. Workforce shows how the two mix: its shares of 30, 30
// and 40 make up 100 percent, while person_count and man_hours take a fixed 30 and 70 pixels. All
// the flags here are plain bools, so the compiler does not notice a name that belongs to another
// struct.
constexpr bool Fixed = true;
constexpr bool Share = false;
// Names for the flag of SearchedColumn. In the table every searched company_id carries Company and
// every other searched column Plain, because only company_id holds an id whose number means
// nothing to a user typing a search text.
constexpr bool Company = true;
constexpr bool Plain = false;
constexpr bool Sketches = true;
constexpr bool NoSketches = false;

// QVariant's type ids as int, the type of ModelColumn::type. Date and Time are therefore plain
// numbers in this code; the value classes are QDate and QTime.
constexpr int Int = QVariant::Int;
constexpr int Double = QVariant::Double;
constexpr int String = QVariant::String;
constexpr int Date = QVariant::Date;
constexpr int Time = QVariant::Time;

using E = KVXCellEditorTypes;
using M = KVXSqlTableModel;
using Values = QHash<QString, QVariant>;

// What a new row writes into a TEXT NOT NULL column, and an empty number.
QString empty()
{
    // A QStringLiteral is not a null string, whereas a default constructed QString is one, and
    // Qt's SQL classes bind a null string as NULL, which a NOT NULL column rejects.
    return QStringLiteral("");
}

QVariant nullInt()
{
    // A null that still knows its type: isNull() is true, yet the variant reports Int. Company ids
    // start this way, so a new row refers to no company rather than to one with id 0.
    return QVariant(QVariant::Int);
}

// Column lists shared by the sections of one table.
QVector<ModelColumn> progressColumns(const char *dateTitle)
{
    // The titles are only marked here: QT_TRANSLATE_NOOP lets the translation tools find the text
    // and leaves the literal as it is. ModelColumn keeps the bare pointers, and the sections live
    // as long as the program, so dateTitle has to be a string literal or equally long-lived.
    QVector<ModelColumn> columns {
        { "id", Int, nullptr, 0 },
        { "entry_id", Int, nullptr, 0 },
        { "type", Int, nullptr, 0 },
        { "description", String, QT_TRANSLATE_NOOP("KVXDocument", "Beschreibung"), 0 },
        { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"), M::CompanyList2Format1 }
    };
    // Acceptances show no date: the column keeps no type of its own there.
    if (dateTitle)
        columns.append({ "date", Date, dateTitle, 0 });
    // Delay, Obstruction and Deficiency get six columns with the date last; Acceptance passes
    // nullptr and gets five. progressRow() and progressEditors() name "date" for all four, so the
    // three lists do not match column for column.
    return columns;
}

QVector<ModelColumn> photoColumns()
{
    // The same list serves all five photo sections, which differ only in the value of "type" in
    // their rows. The fields without a title, such as photo_image_id, are keys that tie the row to
    // other data.
    return { { "id", Int, nullptr, 0 },
             { "entry_id", Int, nullptr, 0 },
             { "pos", Int, QT_TRANSLATE_NOOP("KVXDocument", "Position"), 0 },
             { "type", Int, nullptr, 0 },
             { "photo_image_id", Int, nullptr, 0 },
             { "caption", String, QT_TRANSLATE_NOOP("KVXDocument", "Titel"), 0 },
             { "comment", String, QT_TRANSLATE_NOOP("KVXDocument", "Kommentar"), 0 },
             { "date", Date, QT_TRANSLATE_NOOP("KVXDocument", "Datum"), 0 },
             { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
               M::CompanyList2Format1 } };
}

QVector<ModelColumn> taskColumns()
{
    // Shared by Directive and AuxiliaryService. The company column uses CompanyList2Format2 here,
    // while the progress and photo columns use CompanyList2Format1, so the lists cannot simply be
    // merged.
    return { { "id", Int, nullptr, 0 },
             { "entry_id", Int, nullptr, 0 },
             { "type", Int, nullptr, 0 },
             { "description", String, QT_TRANSLATE_NOOP("KVXDocument", "Beschreibung"), 0 },
             { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
               M::CompanyList2Format2 } };
}

QVector<EditedColumn> progressEditors(int descriptionEditor)
{
    // The four progress sections differ only in the editor of their description, which is why it
    // is the parameter. The date editor is the same for all, and it meets rows without a date,
    // since progressRow() starts the date as null.
    return { { "description", descriptionEditor }, { "date", E::DateOrEmpty } };
}

QVector<EditedColumn> photoEditors()
{
    // Only the comment is given an editor by name; the other photo columns stay with whatever
    // their value type or display kind leads to.
    return { { "comment", E::PhotoCommentLine } };
}

Values attendeeRow(KVXSqlTableModel *)
{
    // The model parameter is unused here and in most of the functions below, but the signature has
    // to be that of NewRowValues, because the table stores their addresses in Section::newRow.
    // None of them sets entry_id, which the caller has to supply.
    return { { QStringLiteral("company_id"), nullInt() }, { QStringLiteral("comment"), empty() } };
}

Values workforceRow(KVXSqlTableModel *model)
{
    // This function needs a valid model, as the next position comes from its rows: with a highest
    // pos of 4 the new row gets 5 and sorts last, which matters because the section is sorted by
    // pos. man_hours is not among the values, so the new row says nothing about it.
    return { { QStringLiteral("company_id"), nullInt() },
             { QStringLiteral("comment"), empty() },
             { QStringLiteral("person_count"), 0 },
             { QStringLiteral("person_type"), empty() },
             { QStringLiteral("pos"), model->maxPos() + 1 } };
}

// The caller adds the workforce row the times belong to.
Values timeRecordingRow(KVXSqlTableModel *)
{
    // The times, breaks and hours start as typed nulls, so a recording that is not filled in yet
    // differs from one with zero minutes of break or zero hours. Only person_count starts with a
    // real 0.
    return { { QStringLiteral("person_count"), 0 },
             { QStringLiteral("person_type"), empty() },
             { QStringLiteral("breaks"), nullInt() },
             { QStringLiteral("time_from"), QVariant(QVariant::Time) },
             { QStringLiteral("time_to"), QVariant(QVariant::Time) },
             { QStringLiteral("hours"), QVariant(QVariant::Double) } };
}

template<int Type> Values progressRow(KVXSqlTableModel *)
{
    // The type is a template argument because NewRowValues has no parameter to pass it in:
    // &progressRow<4> is an ordinary function that writes type 4. The argument must equal
    // Section::type of the same table entry (4 for Deficiency), or the new row would belong to a
    // different section of entry_progress.
    return { { QStringLiteral("type"), Type },
             { QStringLiteral("description"), empty() },
             { QStringLiteral("company_id"), nullInt() },
             { QStringLiteral("date"), QVariant(QVariant::Date) } };
}

// The caller adds the picture, its caption and date.
template<int Category> Values photoRow(KVXSqlTableModel *model)
{
    // The position follows from the number of rows the model reports, so with 3 rows the new photo
    // gets pos 4. This differs from workforceRow(), which continues from the highest pos. Like
    // that function, it needs a valid model.
    return { { QStringLiteral("pos"), model->rowCount(QModelIndex(), true) + 1 },
             { QStringLiteral("type"), Category },
             { QStringLiteral("photo_image_id"), nullInt() },
             { QStringLiteral("caption"), empty() },
             { QStringLiteral("comment"), empty() },
             { QStringLiteral("date"), QVariant(QVariant::Date) } };
}

template<int Type> Values taskRow(KVXSqlTableModel *)
{
    // Works like progressRow(), with 1 for Directive and 2 for AuxiliaryService. The numbers count
    // only within one table: type 1 in entry_task is a directive, in entry_progress a delay, in
    // entry_photo a progress photo.
    return { { QStringLiteral("type"), Type },
             { QStringLiteral("description"), empty() },
             { QStringLiteral("company_id"), nullInt() } };
}

Values measureRow(KVXSqlTableModel *)
{
    // Both times come from the clock at the moment the row is added, so a new measure starts with
    // practically no duration until the user edits it. location and kks start as null strings,
    // unlike description, which starts as an empty() one.
    return { { QStringLiteral("description"), empty() },
             { QStringLiteral("timefrom"), QTime::currentTime() },
             { QStringLiteral("timeto"), QTime::currentTime() },
             { QStringLiteral("location"), QVariant(QVariant::String) },
             { QStringLiteral("kks"), QVariant(QVariant::String) },
             { QStringLiteral("company_id"), nullInt() } };
}

Values materialRow(KVXSqlTableModel *)
{
    // quantity starts as null and so differs from an entered 0, but material_temperature starts at
    // 0 and cannot be told apart from a measured 0 degrees.
    return { { QStringLiteral("company_id"), nullInt() },
             { QStringLiteral("material"), empty() },
             { QStringLiteral("quantity"), QVariant(QVariant::Double) },
             { QStringLiteral("unit"), empty() },
             { QStringLiteral("process"), empty() },
             { QStringLiteral("note"), empty() },
             { QStringLiteral("material_temperature"), 0 },
             { QStringLiteral("conditions"), empty() },
             { QStringLiteral("workflow"), empty() },
             { QStringLiteral("document"), empty() } };
}

Values deliveryRow(KVXSqlTableModel *)
{
    // The delivery date is preset to today by the local clock of the machine, not to the date of
    // the report, which this function does not know.
    return { { QStringLiteral("deliverynumber"), empty() },
             { QStringLiteral("deliveryindex"), empty() },
             { QStringLiteral("deliverydate"), QDate::currentDate() },
             { QStringLiteral("company_id"), nullInt() },
             { QStringLiteral("comment"), empty() },
             { QStringLiteral("document"), empty() } };
}

Values telephoneRow(KVXSqlTableModel *)
{
    // The time is that of adding the row, taken from the local clock.
    return { { QStringLiteral("description"), empty() },
             { QStringLiteral("company_id"), nullInt() },
             { QStringLiteral("time"), QTime::currentTime() } };
}

Values concernRow(KVXSqlTableModel *)
{
    // entry_concern holds a single section, so there is no "type" to write and no need for a
    // template as in progressRow().
    return { { QStringLiteral("description"), empty() },
             { QStringLiteral("company_id"), nullInt() } };
}

Values equipmentRow(KVXSqlTableModel *)
{
    // The two times and the two durations start as null, which keeps "not recorded" apart from
    // midnight and from a duration of 0.
    return { { QStringLiteral("equipment"), empty() },
             { QStringLiteral("operating_zone"), empty() },
             { QStringLiteral("company_id"), nullInt() },
             { QStringLiteral("entry_time"), QVariant(QVariant::Time) },
             { QStringLiteral("exit_time"), QVariant(QVariant::Time) },
             { QStringLiteral("operating_time"), nullInt() },
             { QStringLiteral("downtime"), nullInt() },
             { QStringLiteral("downtime_reasons"), empty() },
             { QStringLiteral("comment"), empty() } };
}
} // namespace

// The entries are filled by position, so their values must follow the order of the fields in
// Section, as the legend shows. Sections on one table need distinct types: entry_progress uses 1,
// 2, 4 and 3 in list order, entry_task 1 and 2, entry_photo 1 to 5; a section with a table of its
// own has 0. Time recordings and photos have addedAlone false, no view and NotSearched together.
// The table is built once, on the first call, and the reference stays valid while the program
// runs. Moving an entry changes its index and those of its neighbours.
const QVector<Section> &all()
{
    // clang-format off
    static const QVector<Section> sections {
        // kind, name, table,
        //   type, section id, sorted by pos,
        //   member name, model columns,
        //   photo category, photo texts (title, model name, word, sketches),
        //   companies,
        //   new row, added alone, editor view,
        //   shown columns,
        //   cell editors,
        //   search group, searched columns,
        //   suggestion page, suggested columns,
        //   build place
        { M::Attendee, "attendee", "entry_attendee",
          0, 7, false,
          "Attendee",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Anwesende Person"),
              M::CompanyList1Format2 },
            { "comment", String, QT_TRANSLATE_NOOP("KVXDocument", "Kommentar"), 0 } },
          0, {}, true,
          &attendeeRow, true, "entrydataAttendees",
          { { "company_id", Share, 50 }, { "comment", Share, 50 } },
          { { "comment", E::AttendeeCommentText } },
          SearchAttendance, { { "company_id", Company }, { "comment", Plain } },
          1, { "comment" },
          0 },
        { M::Workforce, "workforce", "entry_workforce",
          0, 8, true,
          "Workforce",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
              M::CompanyList2Format1 },
            { "comment", String, QT_TRANSLATE_NOOP("KVXDocument", "Tagewerk"), 0 },
            { "person_count", Int, Sigma, 0 },
            { "person_type", String, QT_TRANSLATE_NOOP("KVXDocument", "Personen"), 0 },
            { "man_hours", Double, QT_TRANSLATE_NOOP("KVXDocument", "Mannstunden"), 0 } },
          0, {}, true,
          &workforceRow, true, "entrydataWorkforce",
          { { "company_id", Share, 30 }, { "comment", Share, 30 }, { "person_count", Fixed, 30 },
            { "person_type", Share, 40 }, { "man_hours", Fixed, 70 } },
          { { "comment", E::WorkforceCommentText }, { "person_count", E::ReadOnlyLine },
            { "person_type", E::ReadOnlyLine }, { "man_hours", E::ReadOnlyLine } },
          SearchAttendance, { { "company_id", Company }, { "comment", Plain },
                              { "person_count", Plain }, { "person_type", Plain },
                              { "man_hours", Plain } },
          1, { "comment" },
          1 },
        { M::TimeRecording, "timerecording", "entry_time_recording",
          0, 0, false,
          "TimeRecording",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "workforce_id", Int, nullptr, 0 },
            { "person_count", Int, Sigma, 0 },
            { "person_type", String, QT_TRANSLATE_NOOP("KVXDocument", "Personen"), 0 },
            { "time_from", Time, QT_TRANSLATE_NOOP("KVXDocument", "von"), 0 },
            { "time_to", Time, QT_TRANSLATE_NOOP("KVXDocument", "bis"), 0 },
            { "breaks", Int, QT_TRANSLATE_NOOP("KVXDocument", "Pausen"), M::Minutes },
            { "hours", Double, QT_TRANSLATE_NOOP("KVXDocument", "Mannstunden"), 0 } },
          0, {}, false,
          &timeRecordingRow, false, nullptr,
          {},
          { { "person_count", E::PersonCount }, { "person_type", E::PersonTypeLine },
            { "time_from", E::TimeRecordingTime }, { "time_to", E::TimeRecordingTime },
            { "breaks", E::BreakMinutes }, { "hours", E::Hours } },
          NotSearched, {},
          1, { "person_type" },
          2 },
        { M::Delay, "delay", "entry_progress",
          1, 3, false,
          "Delay", progressColumns(QT_TRANSLATE_NOOP("KVXDocument", "Aufarbeitung")),
          0, {}, true,
          &progressRow<1>, true, "entrydataDelay",
          { { "description", Share, 40 }, { "company_id", Share, 40 }, { "date", Share, 10 } },
          progressEditors(E::DelayText),
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" },
          3 },
        { M::Obstruction, "obstruction", "entry_progress",
          2, 1, false,
          "Obstruction", progressColumns(QT_TRANSLATE_NOOP("KVXDocument", "Beseitigung")),
          0, {}, true,
          &progressRow<2>, true, "entrydataObstruction",
          { { "description", Share, 40 }, { "company_id", Share, 40 }, { "date", Share, 10 } },
          progressEditors(E::ObstructionText),
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" },
          4 },
        { M::Deficiency, "deficiency", "entry_progress",
          4, 2, false,
          "Dfcy", progressColumns(QT_TRANSLATE_NOOP("KVXDocument", "Beseitigung")),
          0, {}, true,
          &progressRow<4>, true, "entrydataDfcy",
          { { "description", Share, 40 }, { "company_id", Share, 40 }, { "date", Share, 10 } },
          progressEditors(E::DeficiencyText),
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" },
          5 },
        { M::Acceptance, "acceptance", "entry_progress",
          3, 4, false,
          "Acceptance", progressColumns(nullptr),
          0, {}, true,
          &progressRow<3>, true, "entrydataAcceptance",
          { { "description", Share, 50 }, { "company_id", Share, 50 } },
          progressEditors(E::AcceptanceText),
          SearchProgress, { { "description", Plain }, { "company_id", Company } },
          0, { "description" },
          6 },
        { M::PhotoProgress, "photo1", "entry_photo",
          PhotoCategoryProgress, 0, true,
          "Photo1", photoColumns(),
          PhotoCategoryProgress,
          { QT_TRANSLATE_NOOP("KVXReportSections", "Bilder Leistungsstand"),
            QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bilder Leistungsstand"),
            QT_TRANSLATE_NOOP("KVXReportSections", "Leistungsstand"), Sketches },
          true,
          &photoRow<PhotoCategoryProgress>, false, nullptr,
          {},
          photoEditors(),
          NotSearched, {},
          0, { "comment" },
          7 },
        { M::PhotoDeficiency, "photo2", "entry_photo",
          PhotoCategoryDeficiency, 0, true,
          "Photo2", photoColumns(),
          PhotoCategoryDeficiency,
          { QT_TRANSLATE_NOOP("KVXReportSections", "Bilder Mängel"),
            QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bilder Mängel"),
            QT_TRANSLATE_NOOP("KVXReportSections", "Mängel"), Sketches },
          true,
          &photoRow<PhotoCategoryDeficiency>, false, nullptr,
          {},
          photoEditors(),
          NotSearched, {},
          2, { "comment" },
          8 },
        { M::PhotoObstruction, "photo3", "entry_photo",
          PhotoCategoryObstruction, 0, true,
          "Photo3", photoColumns(),
          PhotoCategoryObstruction,
          { QT_TRANSLATE_NOOP("KVXReportSections", "Bilder Behinderungen"),
            QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bilder Behinderungen"),
            QT_TRANSLATE_NOOP("KVXReportSections", "Behinderungen"), Sketches },
          true,
          &photoRow<PhotoCategoryObstruction>, false, nullptr,
          {},
          photoEditors(),
          NotSearched, {},
          2, { "comment" },
          9 },
        { M::PhotoConstructionMeasure, "photo4", "entry_photo",
          PhotoCategoryConstructionMeasure, 0, true,
          "Photo4", photoColumns(),
          PhotoCategoryConstructionMeasure,
          { QT_TRANSLATE_NOOP("KVXReportSections", "Bilder Wichtige Baumaßnahmen"),
            QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bilder Baumaßnahmen"),
            QT_TRANSLATE_NOOP("KVXReportSections", "Baumaßnahmen"), NoSketches },
          true,
          &photoRow<PhotoCategoryConstructionMeasure>, false, nullptr,
          {},
          photoEditors(),
          NotSearched, {},
          4, { "comment" },
          10 },
        { M::PhotoConstructionMaterial, "photo5", "entry_photo",
          PhotoCategoryConstructionMaterial, 0, true,
          "Photo5", photoColumns(),
          PhotoCategoryConstructionMaterial,
          { QT_TRANSLATE_NOOP("KVXReportSections", "Bilder Baustoffe"),
            QT_TRANSLATE_NOOP("KVXSqlTableModel", "Bilder Baustoffe"),
            QT_TRANSLATE_NOOP("KVXReportSections", "Baustoffe"), NoSketches },
          true,
          &photoRow<PhotoCategoryConstructionMaterial>, false, nullptr,
          {},
          photoEditors(),
          NotSearched, {},
          5, { "comment" },
          11 },
        { M::Directive, "directive", "entry_task",
          1, 6, false,
          "Directive", taskColumns(),
          0, {}, true,
          &taskRow<1>, true, "entrydataDirective",
          { { "description", Share, 50 }, { "company_id", Share, 50 } },
          { { "description", E::DirectiveText } },
          SearchWorkflow, { { "description", Plain }, { "company_id", Company } },
          4, { "description" },
          12 },
        { M::AuxiliaryService, "auxiliaryservice", "entry_task",
          2, 5, false,
          "Auxiliaryservice", taskColumns(),
          0, {}, true,
          &taskRow<2>, true, "entrydataAuxiliaryService",
          { { "description", Share, 50 }, { "company_id", Share, 50 } },
          { { "description", E::AdditionalServiceText } },
          SearchRemarks, { { "description", Plain }, { "company_id", Company } },
          3, { "description" },
          13 },
        { M::ConstructionMeasure, "measure", "entry_constructionmeasure",
          0, 0, false,
          "Constructionmeasure",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "description", String, QT_TRANSLATE_NOOP("KVXDocument", "Beschreibung"), 0 },
            { "timefrom", Time, QT_TRANSLATE_NOOP("KVXDocument", "Von (Uhrzeit)"), 0 },
            { "timeto", Time, QT_TRANSLATE_NOOP("KVXDocument", "Bis (Uhrzeit)"), 0 },
            { "location", String, QT_TRANSLATE_NOOP("KVXDocument", "Ort"), M::LocationChoice },
            { "kks", String, QT_TRANSLATE_NOOP("KVXDocument", "Notiz"), M::KksChoice },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
              M::CompanyList2Format1 } },
          0, {}, true,
          &measureRow, true, "entrydataConstructionMeasures",
          { { "description", Share, 18 }, { "timefrom", Share, 14 }, { "timeto", Share, 14 },
            { "location", Share, 18 }, { "kks", Share, 18 }, { "company_id", Share, 18 } },
          { { "description", E::MeasureText } },
          SearchWorkflow, { { "description", Plain }, { "timefrom", Plain }, { "timeto", Plain },
                            { "company_id", Company } },
          4, { "description", "location", "kks" },
          16 },
        { M::ConstructionMaterial, "material", "entry_constructionmaterial",
          0, 0, false,
          "Constructionmaterial",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
              M::CompanyList2Format1 },
            { "material", String, QT_TRANSLATE_NOOP("KVXDocument", "Baustoff"), 0 },
            { "quantity", Double, QT_TRANSLATE_NOOP("KVXDocument", "Menge"), 0 },
            { "unit", String, QT_TRANSLATE_NOOP("KVXDocument", "Einheit"), 0 },
            { "process", String, QT_TRANSLATE_NOOP("KVXDocument", "Vorgang"), 0 },
            { "note", String, QT_TRANSLATE_NOOP("KVXDocument", "Memo"), 0 },
            { "material_temperature", Int, QT_TRANSLATE_NOOP("KVXDocument", "°C"), 0 },
            { "conditions", String, QT_TRANSLATE_NOOP("KVXDocument", "Verarbeitung"), 0 },
            { "workflow", String, QT_TRANSLATE_NOOP("KVXDocument", "Arbeitsablauf"), 0 },
            { "document", String, QT_TRANSLATE_NOOP("KVXDocument", "Dokument"), 0 } },
          0, {}, true,
          &materialRow, true, "entrydataConstructionMaterial",
          { { "company_id", Share, 17 }, { "material", Share, 21 }, { "quantity", Fixed, 60 },
            { "unit", Fixed, 60 }, { "process", Share, 12 }, { "note", Share, 14 },
            { "material_temperature", Fixed, 35 }, { "conditions", Share, 12 },
            { "workflow", Share, 12 }, { "document", Share, 12 } },
          { { "material", E::MaterialText }, { "quantity", E::Decimal }, { "unit", E::UnitLine },
            { "process", E::ProcessLine }, { "note", E::NoteLine },
            { "conditions", E::ConditionsLine }, { "workflow", E::WorkflowLine },
            { "document", E::DocumentFile } },
          SearchMaterials, { { "material", Plain }, { "quantity", Plain }, { "unit", Plain },
                             { "process", Plain }, { "company_id", Company },
                             { "material_temperature", Plain }, { "conditions", Plain },
                             { "workflow", Plain }, { "note", Plain } },
          5, { "workflow", "material", "unit", "note", "conditions", "process" },
          17 },
        { M::ScheduledDelivery, "delivery", "entry_scheduleddelivery",
          0, 0, false,
          "Scheduleddelivery",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "deliverynumber", String, QT_TRANSLATE_NOOP("KVXDocument", "Nummer"), 0 },
            { "deliveryindex", String, QT_TRANSLATE_NOOP("KVXDocument", "Index"), 0 },
            { "deliverydate", Date, QT_TRANSLATE_NOOP("KVXDocument", "Datum"), 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Eingegangen bei"),
              M::AnyCompanyListFormat2 },
            { "comment", String, QT_TRANSLATE_NOOP("KVXDocument", "Kommentar"), 0 },
            { "document", String, QT_TRANSLATE_NOOP("KVXDocument", "Dokument"), 0 } },
          0, {}, true,
          &deliveryRow, true, "entrydataScheduledDelivery",
          { { "deliverynumber", Share, 10 }, { "deliveryindex", Share, 10 },
            { "deliverydate", Share, 20 }, { "company_id", Share, 20 }, { "comment", Share, 20 },
            { "document", Share, 20 } },
          { { "document", E::DocumentFile }, { "deliverynumber", E::DeliveryNumberLine },
            { "deliveryindex", E::DeliveryIndexLine }, { "comment", E::DeliveryCommentLine } },
          SearchDeliveries, { { "deliverynumber", Plain }, { "deliveryindex", Plain },
                              { "deliverydate", Plain }, { "company_id", Company },
                              { "comment", Plain } },
          6, { "comment", "deliveryindex", "deliverynumber" },
          18 },
        { M::TelephoneNotice, "telephone", "entry_telephone_notice",
          0, 9, false,
          "TelephoneNotice",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "description", String, QT_TRANSLATE_NOOP("KVXDocument", "Beschreibung"), 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
              M::AnyCompanyListFormat2 },
            { "time", Time, QT_TRANSLATE_NOOP("KVXDocument", "Uhrzeit"), 0 } },
          0, {}, true,
          &telephoneRow, true, "entrydataTelephoneNotice",
          { { "description", Share, 42 }, { "company_id", Share, 42 }, { "time", Share, 16 } },
          { { "description", E::TelephoneNoticeText } },
          SearchRemarks, { { "description", Plain }, { "company_id", Company }, { "time", Plain } },
          3, { "description" },
          14 },
        { M::Concern, "concern", "entry_concern",
          0, 10, false,
          "Concern",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "description", String, QT_TRANSLATE_NOOP("KVXDocument", "Beschreibung"), 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
              M::CompanyList2Format1 } },
          0, {}, true,
          &concernRow, true, "entrydataConcern",
          { { "description", Share, 60 }, { "company_id", Share, 40 } },
          { { "description", E::ConcernText } },
          SearchDisruptions, { { "description", Plain }, { "company_id", Company } },
          2, { "description" },
          15 },
        { M::Equipment, "equipment", "entry_equipment",
          0, 0, false,
          "Equipment",
          { { "id", Int, nullptr, 0 },
            { "entry_id", Int, nullptr, 0 },
            { "equipment", String, QT_TRANSLATE_NOOP("KVXDocument", "Gerät"), 0 },
            { "operating_zone", String, QT_TRANSLATE_NOOP("KVXDocument", "Einsatzbereich"), 0 },
            { "company_id", Int, QT_TRANSLATE_NOOP("KVXDocument", "Firma"),
              M::CompanyList2Format1 },
            { "entry_time", Time, QT_TRANSLATE_NOOP("KVXDocument", "Zugang"), 0 },
            { "exit_time", Time, QT_TRANSLATE_NOOP("KVXDocument", "Abgang"), 0 },
            { "operating_time", Int, QT_TRANSLATE_NOOP("KVXDocument", "Einsatzzeit"), 0 },
            { "downtime", Int, QT_TRANSLATE_NOOP("KVXDocument", "Stillstand"), 0 },
            { "downtime_reasons", String, QT_TRANSLATE_NOOP("KVXDocument", "Stillstandsgründe"),
              0 },
            { "comment", String, QT_TRANSLATE_NOOP("KVXDocument", "Notiz"), 0 } },
          0, {}, true,
          &equipmentRow, true, "entrydataEquipment",
          { { "equipment", Share, 20 }, { "operating_zone", Share, 21 },
            { "company_id", Share, 20 }, { "entry_time", Fixed, 50 }, { "exit_time", Fixed, 50 },
            { "operating_time", Fixed, 60 }, { "downtime", Fixed, 60 },
            { "downtime_reasons", Share, 22 }, { "comment", Share, 17 } },
          { { "equipment", E::EquipmentLine }, { "operating_zone", E::EquipmentLine },
            { "downtime_reasons", E::EquipmentLine }, { "comment", E::EquipmentLine },
            { "entry_time", E::EquipmentEntryTime }, { "exit_time", E::EquipmentExitTime },
            { "operating_time", E::OperatingTime }, { "downtime", E::Downtime } },
          SearchEquipment, { { "equipment", Plain }, { "operating_zone", Plain },
                             { "company_id", Company }, { "entry_time", Plain },
                             { "exit_time", Plain }, { "operating_time", Plain },
                             { "downtime", Plain }, { "downtime_reasons", Plain },
                             { "comment", Plain } },
          7, { "operating_zone", "equipment", "comment", "downtime_reasons" },
          19 },
    };
    // clang-format on
    return sections;
}

// Goes by the kind, not by the address, so a copy of a Section finds the index of its original.
// This relies on each kind occurring only once in the table.
int indexOf(const Section &section)
{
    return indexOfKind(section.kind);
}

// The index must lie between 0 and count() - 1. QVector::at() does no range check in a release
// build, so a -1 from one of the lookups has to be caught before it gets here.
const Section &at(int index)
{
    return all().at(index);
}

int count()
{
    return all().size();
}

// The order is worked out once and kept. Telephone notices sit at index 17 with place 14 and
// concerns at 18 with place 15, while measures at 14 have place 16, so the result runs 13, 17, 18,
// 14, 15, 16, 19 at its end.
const QVector<int> &buildOrder()
{
    static const QVector<int> order = [] {
        // The parentheses matter: they create count() elements for std::iota to number from 0,
        // whereas braces would create a single element holding that count.
        QVector<int> indexes(count());
        std::iota(indexes.begin(), indexes.end(), 0);
        // The indexes are sorted, not the sections, so the positions in all() stay untouched.
        // Should two sections ever share a buildPlace, the stable sort keeps them in list order.
        std::stable_sort(indexes.begin(), indexes.end(),
                         [](int a, int b) { return at(a).buildPlace < at(b).buildPlace; });
        return indexes;
    }();
    return order;
}

int indexOfKind(int kind)
{
    // A linear scan is enough for a list of twenty entries and needs no second structure that
    // would have to be kept in step with the table. The first match wins.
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
        // The comparison is exact and case-sensitive: "photo1" finds index 7, while "Photo1",
        // which is the member name of the same section, yields -1. QLatin1String wraps the stored
        // key without copying it.
        if (name == QLatin1String(sections.at(index).name))
            return index;
    }
    return -1;
}

int indexOfPhotoCategory(int category)
{
    const QVector<Section> &sections = all();
    // The test for category > 0 is needed because sections without photos store 0: without it a
    // category of 0 would match the attendees at index 0. Category 1 yields index 7, and 6 runs
    // through the list and yields -1.
    for (int index = 0; category > 0 && index < sections.size(); ++index) {
        if (sections.at(index).photoCategory == category)
            return index;
    }
    return -1;
}

const QVector<KVXPhotoCategory> &photoCategories()
{
    // Collected on the first call and then kept. With the present table the result is 1, 2, 3, 4,
    // 5, but it follows the order of the entries, not the numbers.
    static const QVector<KVXPhotoCategory> categories = [] {
        QVector<KVXPhotoCategory> list;
        for (const Section &section : all()) {
            // A photoCategory of 0 marks a section without photos. The cast is needed because
            // Section stores the category as int; it is sound as long as the entries use the
            // enum's own values.
            if (section.photoCategory)
                list << static_cast<KVXPhotoCategory>(section.photoCategory);
        }
        return list;
    }();
    return categories;
}

namespace {
// The pointer leads into the static table, so callers must not delete it, and it stays valid while
// the program runs. An unknown category gives nullptr, which each caller tests before use.
const PhotoTexts *photoTexts(int category)
{
    const int index = indexOfPhotoCategory(category);
    // The index is tested first because at() must not be called with -1.
    return index < 0 ? nullptr : &at(index).photo;
}

QString translated(const char *context, const char *text)
{
    // The lookup runs on every call, so a translator installed later takes effect with the next
    // one. If none has the text, translate() returns the source text, here the German one. A null
    // text gives a null string.
    return text ? QCoreApplication::translate(context, text) : QString();
}
} // namespace

QString photoTitle(int category)
{
    const PhotoTexts *texts = photoTexts(category);
    // The context must be the one under which the table marks the title; with another one the
    // translation would not be found and the German source text would appear.
    return texts ? translated("KVXReportSections", texts->title) : QString();
}

QString photoModelName(int category)
{
    const PhotoTexts *texts = photoTexts(category);
    // The model name is marked under "KVXSqlTableModel", so it is translated separately from the
    // title even where both read the same. For category 4 the source texts differ as well: "Bilder
    // Baumaßnahmen" here, "Bilder Wichtige Baumaßnahmen" as the title.
    return texts ? translated("KVXSqlTableModel", texts->modelName) : QString();
}

QString photoWord(int category)
{
    const PhotoTexts *texts = photoTexts(category);
    // Uses the context of the title, not that of the model name. For category 2 the source text is
    // "Mängel", without the leading "Bilder" of the other two texts.
    return texts ? translated("KVXReportSections", texts->word) : QString();
}

bool holdsSketches(int category)
{
    const PhotoTexts *texts = photoTexts(category);
    // An unknown category ends at the null test and gives false. With the present table,
    // categories 1 to 3 give true, 4 and 5 false.
    return texts && texts->sketches;
}

const QStringList &tables()
{
    // Built once from the table, so a section on a new table is picked up here without an edit.
    // Its place in the result is that of its first appearance in all(), which means that the order
    // of the entries also fixes the order of the tables.
    static const QStringList names = [] {
        QStringList list;
        for (const Section &section : all()) {
            const QString table = QString::fromLatin1(section.table);
            // Several sections share a table: four use entry_progress, five entry_photo and two
            // entry_task, so the twenty sections come down to twelve names. Without this test,
            // code that handles one table after the other would visit these repeatedly.
            if (!list.contains(table))
                list << table;
        }
        return list;
    }();
    return names;
}

bool isSectionTable(const QString &table)
{
    // Compares whole names, case-sensitively, so a name in other letter case or with a schema
    // prefix is not recognised.
    return tables().contains(table);
}

} // namespace KVXReportSections

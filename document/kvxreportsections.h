#ifndef KVXREPORTSECTIONS_H
#define KVXREPORTSECTIONS_H

#include <QString>
#include <QStringList>
#include <QVector>

class KVXDocument;
class KVXSqlTableModel;

// The photo categories of a report; the numbers are the values of column
// "type" of table entry_photo.
enum KVXPhotoCategory : int {
    PhotoCategoryProgress = 1,
    PhotoCategoryDeficiency = 2,
    PhotoCategoryObstruction = 3,
    PhotoCategoryConstructionMeasure = 4,
    PhotoCategoryConstructionMaterial = 5
};

// The one list of the sections of a daily report: every table row that
// belongs to a report by its entry_id is in one of these. Whatever works on
// all sections of a report (building its models, copy, delete, freezing the
// companies of a finished report, the editor's tables, the full-text search,
// the suggestion lists) reads this list, so a new section is added here once.
namespace KVXReportSections {

// The column types and titles a section's model is given.
enum ColumnSet {
    AttendeeColumns,
    WorkforceColumns,
    TimeRecordingColumns,
    ProgressColumns,
    PhotoColumns,
    TaskColumns,
    MeasureColumns,
    MaterialColumns,
    DeliveryColumns,
    TelephoneColumns,
    ConcernColumns,
    EquipmentColumns
};

// A column the report editor shows: a share of the table's width in percent,
// or a fixed width in pixels.
struct ShownColumn
{
    const char *field;
    bool fixedWidth;
    int width;
};

// A column the full-text search reads; a company column holds a company id
// and matches through that company's names.
struct SearchedColumn
{
    const char *field;
    bool company;
};

// The result groups of the full-text search, in the order of its tree.
enum SearchGroup {
    NotSearched = -1,
    SearchProgress = 0,
    SearchAttendance,
    SearchDisruptions,
    SearchRemarks,
    SearchWorkflow,
    SearchMaterials,
    SearchDeliveries,
    SearchEquipment,
    SearchGroupCount
};

using ModelGetter = KVXSqlTableModel *(KVXDocument::*)(int entryId);
using Appender = int (KVXDocument::*)(int entryId);

struct Section
{
    int kind; // KVXSqlTableModel::TableKind of the section's model
    const char *name; // a short key for the command line
    const char *table;
    int type; // value of column "type" of the section's rows; 0: every row of the report
    int sectionId; // what the cell editors of description columns go by; 0: none
    bool sortByPos;
    ColumnSet columns;
    const char *dateTitle; // title of an untyped "date" column; nullptr: none
    int photoCategory; // KVXPhotoCategory of a photo section; 0: no photos
    bool companies; // rows name companies, frozen when the report is finished
    ModelGetter model;
    // Adds an empty row to a report; nullptr where a row needs more than the
    // report (a photo its picture, a time recording its workforce row).
    Appender append;
    const char *view; // object name of the report editor's table; nullptr: none
    QVector<ShownColumn> shown;
    SearchGroup searchGroup;
    QVector<SearchedColumn> searched;
    int suggestionPage; // editor page whose suggestion lists the columns use; -1: none
    QVector<const char *> suggested;
};

// In the order of the document's model caches: the index of a section is
// its place in this list.
const QVector<Section> &all();
const Section &at(int index);
int count();
// -1 for a kind that is no report section.
int indexOfKind(int kind);
// -1 for a name that is no section's.
int indexOfName(const QString &name);
// The photo section of a category; -1 for an unknown category.
int indexOfPhotoCategory(int category);
// The distinct tables of the sections, in the order of the document's schema.
const QStringList &tables();
bool isSectionTable(const QString &table);

} // namespace KVXReportSections

#endif // KVXREPORTSECTIONS_H

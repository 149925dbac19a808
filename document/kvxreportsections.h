#ifndef KVXREPORTSECTIONS_H
#define KVXREPORTSECTIONS_H

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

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

// The column title that is shown untranslated in every language.
inline constexpr char Sigma[] = "\xce\xa3";

// A column of a section's model: its value type (a QVariant::Type), its title
// (translated in the context "KVXDocument"; nullptr: none) and its display
// kind (a KVXSqlTableModel::DisplayKind; 0: none).
struct ModelColumn
{
    const char *field;
    int type;
    const char *title;
    int display;
};

// The cell editor a column of the report editor's table asks for by name
// (a KVXCellEditorTypes::EditorType); it wins over the editor the column's
// value type or display kind would give.
struct EditedColumn
{
    const char *field;
    int editor;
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

// What the program calls a photo section where the user sees it: the title
// of its photo window, the name of its model (the group under which the
// suggestion lists of its columns are kept, so it stays as it is), the word
// that names the section in the file names of exported photos, and whether
// the report editor draws sketches for it. The texts are translated in the
// context "KVXReportSections", the model's name in "KVXSqlTableModel".
struct PhotoTexts
{
    const char *title;
    const char *modelName;
    const char *word;
    bool sketches;
};

// The values of a new row of a section besides its entry_id, read from the
// section's model where they depend on the rows there (the next position).
using NewRowValues = QHash<QString, QVariant> (*)(KVXSqlTableModel *model);

struct Section
{
    int kind; // KVXSqlTableModel::TableKind of the section's model
    const char *name; // a short key for the command line
    const char *table;
    int type; // value of column "type" of the section's rows; 0: every row of the report
    int sectionId; // the model's KVXSqlTableModel::sectionId; 0: none
    bool sortByPos;
    // What follows "modelEntry" and "appendEntry" in the names under which
    // the document and the scripts hand out this section's model and rows.
    const char *member;
    QVector<ModelColumn> columns;
    int photoCategory; // KVXPhotoCategory of a photo section; 0: no photos
    PhotoTexts photo; // all null for a section without photos
    bool companies; // rows name companies, frozen when the report is finished
    NewRowValues newRow;
    // Whether a row can be added with nothing but its report; not so for a
    // photo (it needs its picture) or a time recording (its workforce row).
    bool addedAlone;
    const char *view; // object name of the report editor's table; nullptr: none
    QVector<ShownColumn> shown;
    QVector<EditedColumn> editors;
    SearchGroup searchGroup;
    QVector<SearchedColumn> searched;
    int suggestionPage; // editor page whose suggestion lists the columns use; -1: none
    QVector<const char *> suggested;
    // The section's place when all models of a report are built at once
    // (buildOrder()); each section has a place of its own.
    int buildPlace;
};

// In the order of the document's model caches: the index of a section is
// its place in this list.
const QVector<Section> &all();
const Section &at(int index);
int count();
// The indexes of the sections in the order of their buildPlace.
const QVector<int> &buildOrder();
// -1 for a kind that is no report section.
int indexOfKind(int kind);
// -1 for a row that is not one of all().
int indexOf(const Section &section);
// -1 for a name that is no section's.
int indexOfName(const QString &name);
// The photo section of a category; -1 for an unknown category.
int indexOfPhotoCategory(int category);
// The photo categories, in the order of all().
const QVector<KVXPhotoCategory> &photoCategories();
// The texts of a category's photo section, translated; empty for an
// unknown category.
QString photoTitle(int category);
QString photoModelName(int category);
QString photoWord(int category);
// Whether the report editor draws sketches for the category.
bool holdsSketches(int category);
// The distinct tables of the sections, in the order of the document's schema.
const QStringList &tables();
bool isSectionTable(const QString &table);

} // namespace KVXReportSections

#endif // KVXREPORTSECTIONS_H

#ifndef COMPLETERSTORE_H
#define COMPLETERSTORE_H

#include <QFlags>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class KVXChangedFlag;
class QSettings;

// The stored suggestion lists. One group "completer_<language>" per interface
// language; in it one group per table (with the table's "tableID"), in that
// one group per field ("simple" for a list that belongs to a whole input
// field) with "enabled", "regIdx", "columnID", "updateTime" and the array
// "values" of "centry" texts. The layout is spelled only here: the rest of
// the program reads and writes a list as a CompleterList, and walks the
// lists with readCompleterLists (the print texts keep their pairs in an
// array of the same form, named by the constants below).
namespace CompleterKey {
inline const QString Values = QStringLiteral("values");
inline const QString Entry = QStringLiteral("centry");
inline const QString RegIdx = QStringLiteral("regIdx");
} // namespace CompleterKey

// One suggestion list as the program uses it. Table and field are the
// names as the user sees them; the field is "simple" for a list that
// belongs to a whole input field.
struct CompleterList
{
    QString table;
    QString field;
    bool enabled = true;
    // The report editor's tab page the list belongs to; -1 for none.
    int regIdx = -1;
    // The numbers of the table and of its column the list serves; -1 where
    // none is stored.
    int tableId = -1;
    int columnId = -1;
    // Without the blank ones.
    QStringList values;
};

// The parts of a list a write stores; the others stay as they are.
enum class CompleterPart {
    Enabled = 0x1,
    RegIdx = 0x2,
    Ids = 0x4,
    Values = 0x8,
    // The time of a change the user made in the list editor.
    UpdateTime = 0x10,
};
Q_DECLARE_FLAGS(CompleterParts, CompleterPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(CompleterParts)

// The functions on whole lists work in a language's group: the current
// language's unless one is given.
constexpr int CurrentCompleterLanguage = -1;

// A stored list, with every part a list without it gives (enabled, no page,
// no ids, no texts).
CompleterList readCompleterList(QSettings &settings, const QString &table, const QString &field,
                                int language = CurrentCompleterLanguage);
// True when the list is stored, with or without texts.
bool hasCompleterList(QSettings &settings, const QString &table, const QString &field,
                      int language = CurrentCompleterLanguage);
// Stores the parts of a list. A negative page or id is left out, as none.
void writeCompleterList(QSettings &settings, const CompleterList &list, CompleterParts parts,
                        int language = CurrentCompleterLanguage);
// Moves a list to another table and field with its switch, page and texts
// (the ids belong to where it was); nothing happens where none is stored.
void moveCompleterList(QSettings &settings, const QString &table, const QString &field,
                       const QString &toTable, const QString &toField,
                       int language = CurrentCompleterLanguage);
// Every list, table by table in the store's order.
QVector<CompleterList> readCompleterLists(QSettings &settings,
                                          int language = CurrentCompleterLanguage);
// The last part of the keys whose records are numbers.
bool isCompleterNumberKey(const QString &name);

// The lists of one language as the exchange files carry them: one record per
// stored value, named by its key below the language group
// ("Wetter/simple/values/3/centry"). The files spell the stored layout, so
// only the store makes and stores such records; the exchanges hand them on
// and judge them by the functions below.
struct CompleterRecord
{
    QString key;
    // As stored; a record that is a number by its name (an array's count, a
    // page, an id) and holds a whole number is that number.
    QVariant value;
    bool isNumber = false;
};
// Every record of a language's lists, in the store's order.
QVector<CompleterRecord> readCompleterRecords(QSettings &settings, int language);
// Takes another PC's records of a language into its lists. A language without
// lists here takes them as they are; otherwise the entries of a list the
// records name are appended where its texts lack them (nothing stored is
// removed or reordered), and every other record is stored over its own.
void mergeCompleterRecords(QSettings &settings, int language,
                           const QMap<QString, QVariant> &records);

// What a record's key (below the language group or with it) says of its
// place: whether it is the count of an array's entries, the group of the
// list whose entry it is (empty for any other record), and whether every
// entry number it names lies within first and last.
bool isCompleterCountRecord(const QString &key);
QString completerEntryList(const QString &key);
bool completerEntryNumbersWithin(const QString &key, qlonglong first, qlonglong last);
// Stores an array's count from another PC: a count grows, and never drops
// the entries stored here.
void storeCompleterCount(QSettings &settings, const QString &key, int count);
// Stores any other record under its key (a whole key, from the root).
void storeCompleterRecord(QSettings &settings, const QString &key, const QVariant &value);
// Removes every list of a language.
void removeCompleterLists(QSettings &settings, int language);

// Marked by every write of suggestion texts; the synchronisation of the texts
// clears it after it has exported them. Lives as long as the application.
KVXChangedFlag *completerTextsChanged();

// Table and field names are translated texts; a "/" or "\" in them would split
// the settings group. Every group name made from such a text passes through
// completerGroupName, and completerGroupTitle gives the text back for display.
QString completerGroupName(const QString &name);
QString completerGroupTitle(const QString &groupName);

// The interface language as the lists use it: the top-level "language"
// setting, the system's language where it is missing or no number.
int completerLanguage(const QSettings &settings);
// "completer_<language>", of the current language or of a given one.
QString completerLanguageGroup(const QSettings &settings);
QString completerLanguageGroup(int language);
// Whether a group name is that of a language's lists, with its code.
bool isCompleterLanguageGroup(const QString &group, int *language = nullptr);
// The settings path of one list: language group, table and field group
// (already escaped); an empty field gives "simple".
QString completerListGroup(const QSettings &settings, const QString &table, const QString &field);

// The texts of the array "values" of the current group, in order, without
// the blank ones.
QStringList readCompleterValues(QSettings &settings);
// Every text of that array as stored, blank ones included: for those that
// carry the lists elsewhere and change nothing but what they add.
QStringList readCompleterEntries(QSettings &settings);
// Replaces that array of the current group by texts.
void replaceCompleterEntries(QSettings &settings, const QStringList &texts);
// The register index of the current group: the tab page of the report
// editor the list belongs to. -1 where none is stored, or no number, or a
// negative one: writeCompleterList leaves such an index out, so every reader
// sees one "none" and chooses its own page for it.
int readCompleterRegIdx(const QSettings &settings);

// Stores one list of the current language with its register index and texts;
// its other keys stay as they are.
void writeCompleterValues(int regIdx, const QString &table, const QString &field,
                          const QStringList &values);

// The suggestion fields in use are built by the main window, far above
// (kvxHooks().updateCompletersInUse). Whoever has changed the stored lists
// calls this; without the hook it does nothing.
void updateCompletersInUse();

// Replaces the current language's lists by the built-in ones. With
// onlyIfMissing only the built-in lists that are not stored go in; every
// stored list stays as it is.
void writeDefaultCompleterValues(bool onlyIfMissing);

#endif // COMPLETERSTORE_H

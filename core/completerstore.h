#ifndef COMPLETERSTORE_H
#define COMPLETERSTORE_H

#include <QString>
#include <QStringList>

#include <functional>

class KVXChangedFlag;
class QSettings;

// The stored suggestion lists. One group "completer_<language>" per interface
// language; in it one group per table, in that one group per field ("simple"
// for a list that belongs to a whole input field) with "enabled", "regIdx",
// "columnID", "updateTime" and the array "values" of "centry" texts. Every
// reader and writer of that layout goes through here, and names its keys by
// the constants below (the print texts keep their pairs in an array of the
// same form).
namespace CompleterKey {
inline const QString Values = QStringLiteral("values");
inline const QString Entry = QStringLiteral("centry");
inline const QString RegIdx = QStringLiteral("regIdx");
} // namespace CompleterKey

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
// "completer_<language>".
QString completerLanguageGroup(const QSettings &settings);
// The settings path of one list: language group, table and field group
// (already escaped); an empty field gives "simple".
QString completerListGroup(const QSettings &settings, const QString &table, const QString &field);

// Inside the group: "regIdx" (left out when negative) and the array "values".
void writeCompleterList(QSettings &settings, const QString &group, int regIdx,
                        const QStringList &values);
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
// onlyIfMissing nothing happens when the language group exists at all.
void writeDefaultCompleterValues(bool onlyIfMissing);

#endif // COMPLETERSTORE_H

#ifndef KVXSETTINGSSTORE_H
#define KVXSETTINGSSTORE_H

#include <QString>

class QSettings;

// Whether the program's settings reach their file. Without this check a
// folder the user may not write in loses every change, the language
// included, silently at the end of the run; and a damaged file would be
// read as a handful of stray values and then overwritten.
namespace KVXSettingsStore {

// Writes the changes of a settings object to its file now. Empty when they
// are stored; otherwise the message for the user, naming the file.
QString storeProblem(QSettings &settings);

// Run before anything reads the program's settings. A settings file that
// cannot be read is renamed beside itself under a name that says so
// ("Werkjournal.beschaedigt-<date>-<time>.conf"), so that the run starts
// from fresh settings and the old file is still there to look at. Empty
// when the file was readable or missing; otherwise the message for the
// user, naming both files.
QString setAsideDamagedFile();

} // namespace KVXSettingsStore

#endif // KVXSETTINGSSTORE_H

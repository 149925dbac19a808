#ifndef KVXSETTINGSSTORE_H
#define KVXSETTINGSSTORE_H

#include <QString>

class QSettings;

// Whether the program's settings reach their file. Without this check a
// folder the user may not write in (or a damaged file) loses every change,
// the language included, silently at the end of the run.
namespace KVXSettingsStore {

// Writes the changes of a settings object to its file now. Empty when they
// are stored; otherwise the message for the user, naming the file.
QString storeProblem(QSettings &settings);

} // namespace KVXSettingsStore

#endif // KVXSETTINGSSTORE_H

#ifndef KVXTEMPDIR_H
#define KVXTEMPDIR_H

#include <QString>

// One private folder (mode 0700) per process holds every temporary file of the
// program. It is created on first use and removed when the process ends.
namespace KVXTempDir {

// The folder's path; empty when it could not be created.
QString path();

// Creates a new, empty file "<prefix><unique><suffix>" in the folder,
// exclusively and readable by the user only, and returns its path (empty on
// failure). The caller owns the file.
QString createFile(const QString &prefix, const QString &suffix = QString());

// A path in the folder under a fixed visible name (e.g. "Werkjournal.pdf").
QString filePath(const QString &name);

// Files handed to another program (the mail program's attachment, a page for
// the browser) may be read after this program has ended, so they cannot lie
// in the folder above. Each hand-over gets a fresh folder (mode 0700) under
// the user's cache folder; hand-over folders older than HandOverDays are
// removed whenever a new one is made.
constexpr int HandOverDays = 7;
// A new hand-over folder, empty when none could be made. Where something
// else has the name of the folder above (a link, a FIFO), the hand-over
// gets a fresh folder of its own beside it instead.
QString handOverFolder();
// The folder that holds the hand-over folders.
QString handOverRoot();
// Removes the temporary folders that runs of this user on this host which
// are gone (a kill, a crash) left in the system's temporary folder: only a
// folder under the program's own name that holds the mark its run put there.
// The folder of a process still running, of another host's run, or one a
// user named alike stays. Done when the folder is first made, and at start.
// Returns how many went.
int removeLeftovers();
// Whether path lies in the program's temporary folder (after resolving links).
bool contains(const QString &path);

} // namespace KVXTempDir

#endif // KVXTEMPDIR_H

#ifndef KVXOPENER_H
#define KVXOPENER_H

#include <QString>
#include <QUrl>

#include <functional>

// Opens a file, folder or URL with the user's default application. Never a
// shell string: the path goes to the desktop as a URL. Tests install a
// recorder that takes the URL instead.
namespace KVXOpener {

using Recorder = std::function<bool(const QUrl &)>;

bool openUrl(const QUrl &url);
bool openPath(const QString &localPath);
// Opens a local file as openPath does, and calls failed when no program
// took it: at once when the opener could not start, or, where the desktop's
// opener is the program xdg-open, from the event loop once it ended without
// success (it knows no program for the file, or the one it started failed).
void openPathChecked(const QString &localPath, const std::function<void()> &failed);

// Installs a recorder and returns the previous one; an empty function restores
// the real opener.
Recorder setRecorder(Recorder recorder);

} // namespace KVXOpener

#endif // KVXOPENER_H

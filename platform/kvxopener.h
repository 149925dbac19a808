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

// Installs a recorder and returns the previous one; an empty function restores
// the real opener.
Recorder setRecorder(Recorder recorder);

} // namespace KVXOpener

#endif // KVXOPENER_H

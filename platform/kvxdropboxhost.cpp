#include "platform/kvxdropboxhost.h"

#include <QDir>

namespace KVXDropboxHost {

bool hostDbPath(QString &path)
{
    // HOME is read on every call, not cached, so a test (or a second user of
    // a shared session) can point it elsewhere.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir(home).exists())
        return false;
    path = home + QStringLiteral("/.dropbox/host.db");
    return true;
}

} // namespace KVXDropboxHost

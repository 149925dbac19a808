#ifndef KVXDROPBOXHOST_H
#define KVXDROPBOXHOST_H

#include <QString>

// Where the Dropbox desktop client keeps its own settings on this system. The
// client writes its main folder, Base64-encoded, into the second line of
// host.db below the user's home folder.
namespace KVXDropboxHost {

// The path of host.db; false when the user has no home folder to look in.
bool hostDbPath(QString &path);

} // namespace KVXDropboxHost

#endif // KVXDROPBOXHOST_H

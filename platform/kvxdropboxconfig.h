#ifndef KVXDROPBOXCONFIG_H
#define KVXDROPBOXCONFIG_H

#include <QString>
#include <QUrl>

#include <functional>

// Where the program's registration with the storage service comes from. A
// build names the application key, secret and addresses (CMake cache
// variables); a build without them reads the key and the addresses from the
// settings group "dropbox" and the secret from the desktop keyring. Nothing
// of it is ever written to the settings or a log.
namespace KVXDropboxConfig {

struct Credentials
{
    QString appKey;
    QString appSecret;
    QUrl apiUrl;
    QUrl authorizeUrl;
};

Credentials credentials();

// Milliseconds between two looks for the app folder after a grant (setting
// "dropbox/appFolderPollInterval", 3000 unless set).
int appFolderPollInterval();

// Tests and the harness answer instead of the build and the keyring; an
// empty function restores them. Returns the previous provider.
using Provider = std::function<Credentials()>;
Provider setProvider(Provider provider);

} // namespace KVXDropboxConfig

#endif // KVXDROPBOXCONFIG_H

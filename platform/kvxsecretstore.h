#ifndef KVXSECRETSTORE_H
#define KVXSECRETSTORE_H

#include <QString>

#include <functional>

// Secrets of the user (an FTP password) in the desktop's keyring. Without a
// reachable keyring a secret is kept in memory until the program ends, never
// in a file. Tests install a store of their own.
namespace KVXSecretStore {

struct Backend
{
    // Each returns false when the keyring could not be used.
    std::function<bool(const QString &key, QString *value)> read;
    std::function<bool(const QString &key, const QString &value)> write;
    std::function<bool(const QString &key)> remove;
};

// The stored secret, or an empty text when there is none.
QString read(const QString &key);
void write(const QString &key, const QString &value);
void remove(const QString &key);

// Installs a backend in place of the keyring and returns the previous one; a
// backend with empty functions restores the keyring. Also forgets what was
// kept in memory.
Backend setBackend(Backend backend);

} // namespace KVXSecretStore

#endif // KVXSECRETSTORE_H

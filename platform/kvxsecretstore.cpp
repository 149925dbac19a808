/*
 * Keeps secrets by key in the keyring through QtKeychain, with a map in memory for those a write
 * could not store there. Reads look in that map first, then ask the backend. Keyring jobs are
 * asynchronous, so each call waits in a local event loop until its job finishes.
 */
#include "platform/kvxsecretstore.h"

#include <QEventLoop>
#include <QHash>
#include <qt5keychain/keychain.h>

namespace KVXSecretStore {

namespace {

const QString Service = QStringLiteral("Werkjournal");

Backend &backendSlot()
{
    static Backend backend;
    return backend;
}

// Secrets the keyring could not take, for this run of the program only.
QHash<QString, QString> &memory()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

bool runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so it must not delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A missing entry counts as success: reading it gives an empty text, and removing it has
    // nothing left to do.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

bool keyringRead(const QString &key, QString *value)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    if (!runJob(job))
        return false;
    *value = job.error() == QKeychain::NoError ? job.textData() : QString();
    return true;
}

bool keyringWrite(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(value);
    return runJob(job);
}

bool keyringRemove(const QString &key)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    return runJob(job);
}

Backend current()
{
    const Backend &installed = backendSlot();
    // A backend lacking one of the three functions is passed over whole, not mixed with the
    // keyring's.
    if (installed.read && installed.write && installed.remove)
        return installed;
    return Backend { &keyringRead, &keyringWrite, &keyringRemove };
}

} // namespace

QString read(const QString &key)
{
    const auto kept = memory().constFind(key);
    if (kept != memory().cend())
        return *kept;
    QString value;
    return current().read(key, &value) ? value : QString();
}

void write(const QString &key, const QString &value)
{
    // Once stored, the memory copy must go, or read() would keep returning that older value.
    if (current().write(key, value))
        memory().remove(key);
    else
        memory().insert(key, value);
}

void remove(const QString &key)
{
    memory().remove(key);
    current().remove(key);
}

Backend setBackend(Backend backend)
{
    Backend previous = backendSlot();
    backendSlot() = std::move(backend);
    memory().clear();
    return previous;
}

} // namespace KVXSecretStore

/*
 * Answers from the first source that has something: the installed provider, the compiled-in
 * values, then settings plus keyring. Nothing is cached, so a provider swapped into the shared
 * slot counts from the next credentials() call. The poll interval bypasses the provider.
 */
#include "platform/kvxdropboxconfig.h"

#include "platform/kvxsecretstore.h"

#include <QSettings>

namespace KVXDropboxConfig {

namespace {

Provider &providerSlot()
{
    static Provider provider;
    return provider;
}

QString built(const char *value)
{
    return QString::fromUtf8(value).trimmed();
}

} // namespace

Credentials credentials()
{
    if (providerSlot())
        return providerSlot()();

    Credentials result;
    result.appKey = built(KVX_DROPBOX_APP_KEY);
    result.appSecret = built(KVX_DROPBOX_APP_SECRET);
    result.apiUrl = QUrl(built(KVX_DROPBOX_API_URL));
    result.authorizeUrl = QUrl(built(KVX_DROPBOX_AUTHORIZE_URL));
    // The key alone decides: without a built-in one, built-in addresses are overwritten below,
    // even by empty ones.
    if (!result.appKey.isEmpty())
        return result;

    QSettings settings;
    result.appKey = settings.value(QStringLiteral("dropbox/appKey")).toString().trimmed();
    result.apiUrl = QUrl(settings.value(QStringLiteral("dropbox/apiUrl")).toString().trimmed());
    result.authorizeUrl
        = QUrl(settings.value(QStringLiteral("dropbox/authorizeUrl")).toString().trimmed());
    // The secret is filed per key: key "abc" reads entry "dropbox/abc".
    if (!result.appKey.isEmpty())
        result.appSecret = KVXSecretStore::read(QStringLiteral("dropbox/") + result.appKey);
    return result;
}

int appFolderPollInterval()
{
    bool ok = false;
    const int value
        = QSettings().value(QStringLiteral("dropbox/appFolderPollInterval")).toString().toInt(&ok);
    // "0" is kept; "-5", "abc" or a missing entry gives 3000.
    return ok && value >= 0 ? value : 3000;
}

Provider setProvider(Provider provider)
{
    Provider previous = providerSlot();
    providerSlot() = std::move(provider);
    return previous;
}

} // namespace KVXDropboxConfig

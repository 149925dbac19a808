#include "app/kvxupdatecheck.h"

#include "app/kvxupdatenotice.h"

#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"
#include "core/wjconstants.h"

#include "kvxupdateserver.h"
#include "platform/kvxupdaterequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {
const KVXHooks::UpdateCheck &overrides()
{
    return kvxHooks().updateCheck;
}
} // namespace

namespace KVXUpdateCheck {

QString checkerFileName()
{
    return QStringLiteral("verprobe");
}

QString updateListAddress()
{
    return QStringLiteral(KVX_UPDATE_LIST_ADDRESS_TEXT);
}

bool isServerConfigured()
{
    if (overrides().serverConfigured)
        return overrides().serverConfigured();
    return !updateListAddress().isEmpty();
}

QString programFolder()
{
    if (!overrides().programFolder.isEmpty())
        return overrides().programFolder;
    return QCoreApplication::applicationDirPath();
}

QString missingFileMessage(const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (!QFileInfo::exists(folder + QLatin1Char('/') + checkerFileName())) {
        return QCoreApplication::translate(
                   "KVXMainWindow",
                   "Die Prüfung auf Updates kann nicht durchgeführt werden,\nda die "
                   "Datei '%1' im Ordner\n%2\nnicht vorhanden ist.")
            .arg(checkerFileName(), native);
    }
    if (!QFileInfo::exists(folder + QLatin1String("/config.txt"))) {
        return QCoreApplication::translate(
                   "KVXMainWindow",
                   "Die Prüfung auf Updates kann nicht durchgeführt werden,\nda die "
                   "Datei 'config.txt' im Ordner\n%1\nnicht vorhanden ist.")
            .arg(native);
    }
    if (!QFileInfo::exists(folder + QLatin1String("/versions.txt"))) {
        return QCoreApplication::translate(
                   "KVXMainWindow",
                   "Die Prüfung auf Updates kann nicht durchgeführt werden,\nda die "
                   "Datei 'versions.txt' im Ordner\n%1\nnicht vorhanden ist.")
            .arg(native);
    }
    return QString();
}

bool hasNetworkConnection()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp)
            && !flags.testFlag(QNetworkInterface::IsLoopBack)
            && !interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool isOnline()
{
    if (overrides().online)
        return overrides().online();
    return hasNetworkConnection();
}

QStringList editionHosts()
{
    if (!overrides().hosts.isEmpty())
        return overrides().hosts;
    return { QStringLiteral(KVX_UPDATE_HOST_DE_TEXT), QStringLiteral(KVX_UPDATE_HOST_EN_TEXT),
             QStringLiteral(KVX_UPDATE_HOST_ES_TEXT) };
}

QUrl endpointForLanguage(int language)
{
    int edition = 0;
    switch (language) {
    case 111:
    case 54:
        edition = 2;
        break;
    case 31:
    case 55:
    case 51:
        edition = 1;
        break;
    default:
        break;
    }
    const QString host = editionHosts().value(edition);
    // The rule verprobe and the build's settings apply.
    if (!kvxUsableUpdateHost(host.toStdString()))
        return QUrl();
    // Only a host (and port) makes an address here: anything else would send
    // the request somewhere the build did not name.
    const QUrl url(QStringLiteral("http://") + host + QStringLiteral("/update.php"),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.path() != QLatin1String("/update.php")
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QUrl();
    return url;
}

QUrl endpoint()
{
    if (overrides().endpoint.isValid())
        return overrides().endpoint;
    // The stored language as a number; a missing or unreadable value asks
    // the German edition, as the update page is chosen by the edition.
    return endpointForLanguage(KVXLanguage::chosenLanguage(QSettings()));
}

int idleTimeout()
{
    return overrides().idleTimeout > 0 ? overrides().idleTimeout : KVXUpdateRequest::DefaultIdleMs;
}

int totalTimeout()
{
    return overrides().totalTimeout > 0 ? overrides().totalTimeout
                                        : KVXUpdateRequest::DefaultTotalMs;
}

bool prepareChecker(QProcess &process, const QStringList &arguments)
{
    const QString path = QDir(programFolder()).absoluteFilePath(checkerFileName());
    if (!QFileInfo(path).isFile())
        return false;
    // The checker keeps its state files in its working directory: that is the
    // user's data folder, not the (possibly read-only) program folder. It
    // must never wait on the terminal kvxdesk was started from.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(dataFolder);
    // The checker reads the stored language from the settings files our
    // settings read; it runs in another folder, so the folders that name
    // them relative to ours are handed over whole.
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    const QDir here = QDir::current();
    const QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!configHome.isEmpty() && QDir::isRelativePath(configHome))
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), here.absoluteFilePath(configHome));
    QStringList configDirs
        = environment.value(QStringLiteral("XDG_CONFIG_DIRS")).split(QLatin1Char(':'));
    for (QString &folder : configDirs) {
        // An empty entry stands for the root to the settings class: kept.
        if (!folder.isEmpty() && QDir::isRelativePath(folder))
            folder = here.absoluteFilePath(folder);
    }
    if (environment.contains(QStringLiteral("XDG_CONFIG_DIRS")))
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), configDirs.join(QLatin1Char(':')));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    return true;
}

bool startAtStartup(QProcess &process)
{
    if (!isServerConfigured() || !prepareChecker(process, { QStringLiteral("-s") }))
        return false;
    KVXUpdateNotice::askForMarks(process);
    process.start(QIODevice::ReadOnly);
    return true;
}

} // namespace KVXUpdateCheck

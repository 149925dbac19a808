#include "app/kvxupdatecheck.h"

#include "app/kvxupdatenotice.h"

#include "core/kvxhooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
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
#ifdef KVX_UPDATE_LIST_ADDRESS
    return QStringLiteral(KVX_UPDATE_LIST_ADDRESS);
#else
    return QString();
#endif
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

QUrl endpoint()
{
    if (overrides().endpoint.isValid())
        return overrides().endpoint;
    // The address the checker itself downloads from: the first line of its
    // "config.txt". Whether that server answers is what decides whether a
    // check can work.
    QFile config(QDir(programFolder()).absoluteFilePath(QStringLiteral("config.txt")));
    if (!config.open(QIODevice::ReadOnly))
        return QUrl();
    const QString address = QString::fromUtf8(config.readLine(4096)).trimmed();
    if (address.isEmpty())
        return QUrl();
    return QUrl(QStringLiteral("http://") + address, QUrl::StrictMode);
}

int idleTimeout()
{
    return overrides().idleTimeout > 0 ? overrides().idleTimeout : 10000;
}

int totalTimeout()
{
    return overrides().totalTimeout > 0 ? overrides().totalTimeout : 30000;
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

bool startCheckerDetached(const QStringList &arguments)
{
    QProcess process;
    if (!prepareChecker(process, arguments))
        return false;
    return process.startDetached();
}

} // namespace KVXUpdateCheck

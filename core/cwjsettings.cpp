#include "core/cwjsettings.h"

#include "core/kvxlog.h"
#include "core/kvxplainfile.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "platform/kvxfileplacing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// The names are given explicitly rather than taken from the application
// object, so that every tool linking the library reads the same store.
CWjSettings::CWjSettings(QObject *parent)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, Wj::OrganisationName,
                Wj::ApplicationName, parent)
{
}

bool CWjSettings::writeValue(const QString &key, const QVariant &value)
{
    setValue(key, value);
    return status() == QSettings::NoError;
}

bool CWjSettings::readValue(const QString &key, QVariant &value)
{
    value = QVariant();
    if (!contains(key))
        return false;
    value = QSettings::value(key);
    return status() == QSettings::NoError;
}

namespace {

bool tooLarge(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_size > CWjSettings::LargestFile;
}

// Something is there that the settings class would wait on or read as
// something else: a FIFO, a device, a socket (a link is followed, as the
// settings class follows it); or a file larger than the update checker reads.
// A folder there only fails to open.
bool holdsNoPlainFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0
        && ((!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) || tooLarge(info));
}

// The names the settings class reads in one folder, in its order.
QStringList settingsNames(const QString &folder)
{
    const QString organisation = folder + QLatin1Char('/') + Wj::OrganisationName;
    return { organisation + QLatin1Char('/') + Wj::ApplicationName + QStringLiteral(".conf"),
             organisation + QStringLiteral(".conf") };
}

QString firstNotPlain(const QString &folder)
{
    for (const QString &name : settingsNames(folder)) {
        if (holdsNoPlainFile(name))
            return name;
    }
    return QString();
}

} // namespace

QString CWjSettings::keepToPlainFiles()
{
    // The folders as the settings class takes them: the user's first, then
    // the system's.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!folders.isEmpty())
        folders.removeFirst();

    QStringList kept;
    bool dropped = false;
    for (const QString &folder : qAsConst(folders)) {
        if (firstNotPlain(folder).isEmpty())
            kept << folder;
        else
            dropped = true;
    }
    if (dropped) {
        // With no folder left, one that holds nothing stands for them: an
        // empty list would bring the default system folder back.
        if (kept.isEmpty())
            kept << KVXTempDir::filePath(QStringLiteral("keine-systemeinstellungen"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(kept.join(QLatin1Char(':'))));
    }

    const QString userName = firstNotPlain(user);
    if (userName.isEmpty())
        return QString();
    // The user's plain files go along, so that this run reads what it would
    // have read there; what it writes stays in its own folder.
    const QString own = KVXTempDir::filePath(QStringLiteral("einstellungen"));
    QDir().mkpath(own + QLatin1Char('/') + Wj::OrganisationName);
    const QStringList names = settingsNames(user);
    const QStringList copies = settingsNames(own);
    // Copied from the file checked, never opened by its name a second time:
    // a FIFO put there in between would hold the start. A copy that fails
    // leaves this run without that file's settings, as if it were missing.
    for (int i = 0; i < names.size(); ++i) {
        QFile original;
        if (holdsNoPlainFile(names.at(i))
            || !KVXPlainFile::open(original, names.at(i), QIODevice::ReadOnly))
            continue;
        if (!KVXFilePlacing::copyOpenFile(original.handle(), QFile::encodeName(copies.at(i)),
                                          S_IRUSR | S_IWUSR)) {
            const int error = errno;
            qCWarning(kvxDiagnostics, "settings file %s not copied: %s", qPrintable(names.at(i)),
                      strerror(error));
        }
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, own);
    return QCoreApplication::translate(
               "CWjSettings",
               "Unter dem Namen der Einstellungsdatei\n%1\nliegt %2. Das Programm liest dort "
               "nichts und schreibt nichts hinein; es beginnt mit neuen Einstellungen, und "
               "Änderungen der Einstellungen, auch der Sprache, gehen beim Beenden des Programms "
               "verloren.\nBitte entfernen Sie, was dort liegt, damit die Einstellungen wieder "
               "gespeichert werden.")
        .arg(QDir::toNativeSeparators(userName),
             QFileInfo(userName).isFile()
                 ? QCoreApplication::translate("CWjSettings", "eine Datei von mehr als 64 MB")
                 : KVXPlainFile::entryKindText(userName));
}

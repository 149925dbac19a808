#include "core/kvxsettingsstore.h"

#include "core/kvxtempdir.h"
#include "platform/kvxfileplacing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace KVXSettingsStore {

QString storeProblem(QSettings &settings)
{
    settings.sync();
    // A format error says the file held something unreadable; the changes
    // were written all the same. Only a failed write loses them.
    if (settings.status() != QSettings::AccessError)
        return QString();
    return QCoreApplication::translate(
               "KVXSettingsStore",
               "Die Einstellungen können nicht in der Datei\n%1\ngespeichert werden.\n"
               "Änderungen der Einstellungen, auch der Sprache, gehen beim Beenden des "
               "Programms verloren. Bitte prüfen Sie, ob Sie in diesem Ordner schreiben "
               "dürfen.")
        .arg(QDir::toNativeSeparators(settings.fileName()));
}

namespace {

bool isDamaged(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // a matter of permissions, which the first write tells
    // Parsed from a copy under a name of its own: QSettings shares what it
    // read of a file among all its objects and tells a format error only to
    // the one that read it, which may have been any before this one.
    const QString copy
        = KVXTempDir::createFile(QStringLiteral("settings-"), QStringLiteral(".conf"));
    if (copy.isEmpty())
        return false;
    bool damaged = false;
    {
        QFile target(copy);
        if (target.open(QIODevice::WriteOnly) && target.write(file.readAll()) >= 0
            && target.flush()) {
            target.close();
            QSettings settings(copy, QSettings::IniFormat);
            // QSettings parses a section only when a key of it is asked for: a
            // line without "=" would otherwise go unnoticed until the first
            // write.
            settings.allKeys();
            damaged = settings.status() == QSettings::FormatError;
        }
    }
    QFile::remove(copy);
    return damaged;
}

QString keptName(const QFileInfo &file)
{
    const QString stem = file.completeBaseName() + QStringLiteral(".beschaedigt-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    QString name = stem + suffix;
    for (int n = 2; file.dir().exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return file.dir().filePath(name);
}

} // namespace

QString setAsideDamagedFile()
{
    const QString path = QSettings().fileName();
    if (!QFileInfo(path).isFile() || !isDamaged(path))
        return QString();
    const QString kept = keptName(QFileInfo(path));
    // Never over a file that took the name since it was found free.
    if (!KVXFilePlacing::placeNew(path, kept)) {
        return QCoreApplication::translate(
                   "KVXSettingsStore",
                   "Die Einstellungsdatei\n%1\nist beschädigt und kann nicht gelesen werden. "
                   "Sie kann auch nicht beiseitegelegt werden, und Änderungen der "
                   "Einstellungen gehen beim Beenden des Programms verloren.\n"
                   "Bitte prüfen Sie, ob Sie in diesem Ordner schreiben dürfen.")
            .arg(QDir::toNativeSeparators(path));
    }
    return QCoreApplication::translate(
               "KVXSettingsStore",
               "Die Einstellungsdatei\n%1\nwar beschädigt und konnte nicht gelesen werden. "
               "Sie wurde unter dem Namen\n%2\naufbewahrt, und das Programm beginnt mit neuen "
               "Einstellungen.\nBitte wählen Sie die Sprache und Ihre übrigen Einstellungen "
               "erneut.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept));
}

} // namespace KVXSettingsStore

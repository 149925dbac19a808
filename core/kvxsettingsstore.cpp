#include "core/kvxsettingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace KVXSettingsStore {

QString storeProblem(QSettings &settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return QString();
    return QCoreApplication::translate(
               "KVXSettingsStore",
               "Die Einstellungen können nicht in der Datei\n%1\ngespeichert werden.\n"
               "Änderungen der Einstellungen, auch der Sprache, gehen beim Beenden des "
               "Programms verloren. Bitte prüfen Sie, ob Sie in diesem Ordner schreiben "
               "dürfen.")
        .arg(QDir::toNativeSeparators(settings.fileName()));
}

} // namespace KVXSettingsStore

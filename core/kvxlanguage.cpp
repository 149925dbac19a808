#include "core/kvxlanguage.h"

#include <QLocale>
#include <QSettings>

namespace KVXLanguage {

int storedLanguage(const QSettings &settings)
{
    bool ok = false;
    const int code = settings.value(QStringLiteral("language")).toInt(&ok);
    return ok ? code : int(QLocale::system().language());
}

} // namespace KVXLanguage

#include "core/kvxlanguage.h"

#include <QLocale>
#include <QSettings>

namespace KVXLanguage {

int storedLanguage(const QSettings &settings)
{
    bool ok = false;
    const int code = settings.value(QStringLiteral("language")).toInt(&ok);
    return ok ? code : languageOfLocale(QLocale::system());
}

int languageOfLocale(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return German;
    return int(language);
}

} // namespace KVXLanguage

#include "core/kvxlanguage.h"

#include <QLocale>
#include <QSettings>

namespace KVXLanguage {

int storedLanguage(const QSettings &settings)
{
    bool ok = false;
    const int code = settings.value(QStringLiteral("language")).toInt(&ok);
    if (!ok)
        return languageOfLocale(QLocale::system());
    return isLanguageCode(code) ? code : German;
}

bool isLanguageCode(int code)
{
    // C and AnyLanguage name no language either: like an account without a
    // locale, they get German.
    return code > int(QLocale::C) && code <= int(QLocale::LastLanguage);
}

int languageOfLocale(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return German;
    return int(language);
}

} // namespace KVXLanguage

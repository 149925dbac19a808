#include "core/kvxlanguage.h"

#include "core/wjconstants.h"

#include <QLocale>
#include <QSettings>

namespace KVXLanguage {

int storedLanguage(const QSettings &settings)
{
    // Nothing chosen yet: the account's language. Anything else that names
    // no language (a damaged or hand-edited file) is German, whether it is
    // a number or not.
    const QVariant stored = settings.value(WjKey::Language);
    const QString text = stored.toString().trimmed();
    if (!stored.isValid() || (stored.type() == QVariant::String && text.isEmpty()))
        return languageOfLocale(QLocale::system());
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok && isLanguageCode(code) ? code : German;
}

int chosenLanguage(const QSettings &settings)
{
    bool ok = false;
    const int code = settings.value(WjKey::Language).toString().trimmed().toInt(&ok);
    return ok && isLanguageCode(code) ? code : NoChoice;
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

#ifndef KVXLANGUAGE_H
#define KVXLANGUAGE_H

class QLocale;
class QSettings;

// The interface language every floor reads: the start-up, the document's
// suggestion lists and the settings files all follow the same stored code.
namespace KVXLanguage {

// The program's own language, taken where a locale names none.
constexpr int German = 42;

// "language" as stored, the system locale's language when missing or empty;
// German for any other stored value that names no language.
int storedLanguage(const QSettings &settings);

// The language the user chose, as stored; NoChoice where none is stored or
// the stored value names no language (the language dialog then shows no
// choice, the update check asks the German edition).
constexpr int NoChoice = 0;
int chosenLanguage(const QSettings &settings);

// True when the code is one of the locale's languages (the program's own
// codes are among them). QLocale indexes its tables with the code unchecked,
// so any other code must never reach it.
bool isLanguageCode(int code);

// The language code a locale stands for. The C and POSIX locales name no
// language at all: a fresh account with them gets German, so that it starts
// with a dictionary and without a warning.
int languageOfLocale(const QLocale &locale);

} // namespace KVXLanguage

#endif // KVXLANGUAGE_H

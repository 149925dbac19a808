#ifndef KVXLANGUAGE_H
#define KVXLANGUAGE_H

class QSettings;

// The interface language every floor reads: the start-up, the document's
// suggestion lists and the settings files all follow the same stored code.
namespace KVXLanguage {

// "language" as stored, the system locale's language when missing.
int storedLanguage(const QSettings &settings);

} // namespace KVXLanguage

#endif // KVXLANGUAGE_H

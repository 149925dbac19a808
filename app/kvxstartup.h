#ifndef KVXSTARTUP_H
#define KVXSTARTUP_H

#include <QLocale>
#include <QString>
#include <QStringList>

class QSettings;
class QTranslator;

// The decisions of the program's start-up and restart, kept out of main() so
// that they can be checked one by one.
namespace KVXStartup {

// The event-loop result that asks for a restart. The shell sees 1000 mod 256.
constexpr int RestartExitCode = 1000;

// What a stored "language" code selects.
struct LanguageInfo
{
    QLocale locale; // the default locale to install
    QString translationName; // "en", "usa", or the locale's name
    QString suffix; // "_user" for the user-text variants
    QString dictionaryCode; // "DE", "USA", ...; empty: no dictionary, and no warning of one missing
};

LanguageInfo languageInfo(int code);

// "<appDir>/../Dictionaries/kvx_<code>", clean and absolute; an empty code
// resolves to the program folder itself.
QString dictionaryBasePath(const LanguageInfo &info, const QString &appDir);
// The user dictionary "kvx_userDict_<code>.txt" in the user's data folder:
// the program folder may be read-only, and the user's words must be kept.
// Empty for a language without a dictionary.
QString userDictionaryPath(const LanguageInfo &info, const QString &dataDir);
// Where older versions kept it: beside the dictionaries.
QString oldUserDictionaryPath(const LanguageInfo &info, const QString &appDir);
// Moves an old user dictionary to the new path once, when there is none
// there yet; returns the path the checker is to use (the old one only when
// it could not be copied, so that no word is lost).
QString adoptUserDictionary(const QString &oldPath, const QString &newPath);

// The per-user data folder (user dictionaries, the update checker's state).
QString userDataFolder();

// Installs "qt_", "ncreport_" and "kvx_" translators (missing files are
// skipped silently); returns the translators for the caller to delete.
QList<QTranslator *> installTranslators(const LanguageInfo &info, const QString &appDir);

// Sets up g_spellChecker for the language, with its user dictionary in
// dataDir; returns the warning to show once the main window is up, empty
// when there is none. A language without a dictionary of its own runs
// without spell check and gets no warning.
QString setupSpellChecker(int languageCode, const QString &appDir, const QString &dataDir,
                          const QSettings &settings);

// The document named on the command line (arguments without the program).
QString documentFromArguments(const QStringList &arguments);
// main()'s arguments without the program, decoded in the local 8-bit code
// page, before Qt takes its own options out of them.
QStringList commandLineArguments(int argc, char **argv);
// Takes the arguments that name the document out of argv (shifting the rest
// down) and returns the new count: a document called "-reverse" or "-style"
// must be opened, not read by Qt as one of its options.
int withoutDocumentArgument(int argc, char **argv);
// The document to open at start: "file/reopenFilename" (then removed)
// before the command line.
QString takeStartDocument(QSettings &settings, const QStringList &arguments);

// Seeds the time recording's persons list of the language's suggestion
// lists.
void seedTimeRecordingPersons(QSettings &settings, int languageCode);

// True when the SQL layer has the QSQLITE driver; otherwise shows the
// critical message (no parent) and returns false.
bool ensureSqliteDriver();

// Starts the program file detached with the arguments (no shell).
bool restart(const QString &programFile, const QStringList &arguments);

} // namespace KVXStartup

#endif // KVXSTARTUP_H

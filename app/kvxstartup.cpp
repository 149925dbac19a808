/*
 * Turns a stored language number into a locale, translation files and a dictionary, and settles
 * which document opens and whether the program can run at all. languageInfo() is the hub: the
 * LanguageInfo it fills decides the file names that installTranslators() and the dictionary path
 * functions build. setupSpellChecker() uses those paths, first bringing over an old user
 * dictionary, and leaves its result in the global g_spellChecker. Texts go through mainTr(), so
 * the translators have to be installed before the functions that show or store such texts. The
 * command-line functions share one rule for what names a document and have to stay in step.
 */
#include "app/kvxstartup.h"

#include "core/completerstore.h"

#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdatabasedrivers.h"
#include "widgets/kvxspellchecker.h"

#include "platform/kvxfileplacing.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

namespace {
QString mainTr(const char *text)
{
    // Without an installed translator for the "Main" context this returns the German source text
    // unchanged.
    return QCoreApplication::translate("Main", text);
}

QString resolve(const QString &appDir, const QString &relative)
{
    // "/opt/x/bin" with "../Dictionaries/kvx_DE" gives "/opt/x/Dictionaries/kvx_DE". The ".." is
    // folded in the text alone, so the file need not exist.
    return QDir::cleanPath(QDir(appDir).absoluteFilePath(relative));
}

QString localeName(const QLocale &locale)
{
    const QString name = locale.name();
    // QLocale names plain English "en_US", while the translation files use the short "en"; other
    // names, such as "de_DE", pass unchanged.
    return name == QLatin1String("en_US") ? QStringLiteral("en") : name;
}
} // namespace

namespace KVXStartup {

LanguageInfo languageInfo(int code)
{
    LanguageInfo info;
    const QLocale english(QLocale::English);
    // A damaged or unknown setting falls back to German here, so the switch below sees only
    // accepted codes.
    if (!KVXLanguage::isLanguageCode(code))
        code = KVXLanguage::German;
    // Codes 51 to 55 are the program's own variants: they keep the English locale whatever the
    // translation. They need their own cases, because the default branch would hand the number to
    // QLocale as a language. Code 53, for instance, gives an English locale, "de" with "_user",
    // and the German dictionary.
    switch (code) {
    case 31:
        info.locale = english;
        info.translationName = QStringLiteral("en");
        info.dictionaryCode = QStringLiteral("EN");
        break;
    case 36:
        info.locale = QLocale(QLocale::Finnish);
        info.translationName = QStringLiteral("fi");
        break;
    case 42:
        info.locale = QLocale(QLocale::German);
        info.translationName = localeName(info.locale);
        info.dictionaryCode = QStringLiteral("DE");
        break;
    case 43:
        info.locale = QLocale(QLocale::Greek);
        info.translationName = QStringLiteral("gr");
        info.dictionaryCode = QStringLiteral("GR");
        break;
    case 95:
        info.locale = QLocale(QLocale::Romanian);
        info.translationName = QStringLiteral("rm");
        info.dictionaryCode = QStringLiteral("RM");
        break;
    case 96:
        info.locale = QLocale(QLocale::Russian);
        info.translationName = QStringLiteral("ru");
        info.dictionaryCode = QStringLiteral("RU");
        break;
    case 111:
        info.locale = QLocale(QLocale::Spanish);
        info.translationName = localeName(info.locale);
        info.dictionaryCode = QStringLiteral("ES");
        break;
    case 51:
        info.locale = english;
        info.translationName = QStringLiteral("usa");
        info.dictionaryCode = QStringLiteral("USA");
        break;
    case 52:
        info.locale = english;
        info.translationName = QStringLiteral("usa");
        info.suffix = QStringLiteral("_user");
        break;
    case 53:
        info.locale = english;
        info.translationName = QStringLiteral("de");
        info.suffix = QStringLiteral("_user");
        info.dictionaryCode = QStringLiteral("DE");
        break;
    case 54:
        info.locale = english;
        info.translationName = QStringLiteral("es");
        info.suffix = QStringLiteral("_user");
        info.dictionaryCode = QStringLiteral("ES");
        break;
    case 55:
        info.locale = english;
        info.translationName = QStringLiteral("en");
        info.suffix = QStringLiteral("_user");
        info.dictionaryCode = QStringLiteral("EN");
        break;
    default:
        // Here the code is itself a QLocale::Language value. No dictionary is set, so these
        // languages run without spell check.
        info.locale = QLocale(QLocale::Language(code));
        info.translationName = localeName(info.locale);
        break;
    }
    return info;
}

QString dictionaryBasePath(const LanguageInfo &info, const QString &appDir)
{
    // The result has no extension; setupSpellChecker() appends ".dic" and ".aff" to it.
    if (info.dictionaryCode.isEmpty())
        return resolve(appDir, QString());
    return resolve(appDir, QStringLiteral("../Dictionaries/kvx_") + info.dictionaryCode);
}

QString userDictionaryPath(const LanguageInfo &info, const QString &dataDir)
{
    if (info.dictionaryCode.isEmpty())
        return QString();
    return resolve(dataDir,
                   QStringLiteral("kvx_userDict_") + info.dictionaryCode + QStringLiteral(".txt"));
}

QString oldUserDictionaryPath(const LanguageInfo &info, const QString &appDir)
{
    // An empty old path makes adoptUserDictionary() return the new path at once.
    if (info.dictionaryCode.isEmpty())
        return QString();
    return resolve(appDir,
                   QStringLiteral("../Dictionaries/kvx_userDict_") + info.dictionaryCode
                       + QStringLiteral(".txt"));
}

QString adoptUserDictionary(const QString &oldPath, const QString &newPath)
{
    // An existing file under the new name wins and the old one is left alone, so words added since
    // the move are not overwritten.
    if (oldPath.isEmpty() || QFileInfo::exists(newPath) || !QFileInfo(oldPath).isFile())
        return newPath;
    // The copy needs its folder; if that cannot be made, the copy fails and the old path stays in
    // use.
    QDir().mkpath(QFileInfo(newPath).absolutePath());
    // The user must be able to add words, whatever the mode of the file in a
    // read-only program folder. Never written through what has the new name
    // (a link there stays, and the old file is read on).
    if (!KVXFilePlacing::copyOwnFile(KVXFilePlacing::Beside::UserDictionary,
                                     QFile::encodeName(oldPath), QFile::encodeName(newPath), 0600))
        return oldPath;
    // Where the program folder is read-only the old file stays; the new one
    // exists from now on, so it is not read again.
    QFile::remove(oldPath);
    return newPath;
}

QString userDataFolder()
{
    // Qt builds this path from the organisation and application names, so they must be set
    // earlier. The folder may not exist yet; setupSpellChecker() creates it when it needs it.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QList<QTranslator *> installTranslators(const LanguageInfo &info, const QString &appDir)
{
    // Code 53 asks for "qt_en_US", "ncreport_de" and "kvx_de_user". QTranslator::load() also tries
    // shorter names, cutting at "_" and ".", so "kvx_de" serves where the "_user" file is absent.
    // Qt searches the translator installed last first, which puts the program's own texts ahead of
    // the other two.
    const QList<QPair<QString, QString>> files = {
        { QStringLiteral("qt_") + info.locale.name(),
          resolve(appDir, QStringLiteral("../Translations")) },
        { QStringLiteral("ncreport_") + info.translationName,
          resolve(appDir, QStringLiteral("../NCreport/i18n")) },
        { QStringLiteral("kvx_") + info.translationName + info.suffix,
          resolve(appDir, QStringLiteral("../Translations")) },
    };
    QList<QTranslator *> translators;
    for (const auto &file : files) {
        // Created without a parent: a loaded one belongs to the caller through the returned list,
        // a failed one is deleted here.
        auto *translator = new QTranslator;
        if (translator->load(file.first, file.second)) {
            QCoreApplication::installTranslator(translator);
            translators << translator;
        } else {
            delete translator;
        }
    }
    return translators;
}

QString setupSpellChecker(int languageCode, const QString &appDir, const QString &dataDir,
                          const QSettings &settings)
{
    // A second start in the same process (a restart) replaces the checker.
    delete g_spellChecker;
    // Cleared at once, since the early return below would otherwise leave the global pointing at
    // the deleted checker.
    g_spellChecker = nullptr;
    const LanguageInfo info = languageInfo(languageCode);
    // A language the program ships no dictionary for runs without spell
    // check; there is no file to miss, so there is nothing to warn about.
    if (info.dictionaryCode.isEmpty())
        return QString();

    const QString base = dictionaryBasePath(info, appDir);
    // The files checked are the ones the checker loads: on this file system
    // the case of the extension matters.
    const QString dic = base + QLatin1String(".dic");
    const QString aff = base + QLatin1String(".aff");
    const bool dicExists = QFileInfo(dic).isFile();
    const bool affExists = QFileInfo(aff).isFile();

    bool loaded = false;
    if (dicExists && affExists) {
        // The checker is given a path in this folder even when there is no old dictionary to move.
        QDir().mkpath(dataDir);
        const QString userPath = adoptUserDictionary(oldUserDictionaryPath(info, appDir),
                                                     userDictionaryPath(info, dataDir));
        g_spellChecker = new KVXSpellChecker(userPath);
        loaded = g_spellChecker->load(base);
    }
    // The setting is applied even if loading failed, as the checker object stays in place then;
    // without a stored value spell check is on.
    if (g_spellChecker)
        g_spellChecker->setActive(settings.value(WjKey::SpellCheckerActive, true).toBool());

    const QString missing = mainTr("Wörterbuch-Datei %1 exisitert nicht.");
    // Only the first cause is reported: with both files gone, the warning names the ".dic" file.
    if (!dicExists)
        return missing.arg(dic);
    if (!affExists)
        return missing.arg(aff);
    if (!g_spellChecker) {
        return mainTr(
            "Speicherfehler beim Anlegen des Moduls Rechtschreibprüfung. Bitte kontaktieren "
            "Sie den Softwarehersteller.");
    }
    if (!loaded) {
        return mainTr(
            "Fehler beim Initialisieren des Moduls Rechtschreibprüfung. Bitte kontaktieren "
            "Sie den Softwarehersteller.");
    }
    return QString();
}

QString documentFromArguments(const QStringList &arguments)
{
    // A lone argument is the document even if it begins with a dash.
    if (arguments.size() == 1)
        return arguments.first();
    // Among several arguments only the one after the first "-file" counts: in "-style fusion -file
    // a" the index is 2 and "a" is returned. A "-file" at the very end names nothing.
    const int index = arguments.indexOf(QStringLiteral("-file"));
    if (index >= 0 && index + 1 < arguments.size())
        return arguments.at(index + 1);
    return QString();
}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int withoutDocumentArgument(int argc, char **argv)
{
    // Has to pick out the same arguments as documentFromArguments(). Callers read the command line
    // with commandLineArguments() before this call, because afterwards the document is no longer
    // in argv.
    const QStringList arguments = commandLineArguments(argc, argv);
    int first = -1; // in argv
    int count = 0;
    if (arguments.size() == 1) {
        first = 1;
        count = 1;
    } else {
        const int index = arguments.indexOf(QStringLiteral("-file"));
        if (index >= 0 && index + 1 < arguments.size()) {
            // The list starts after the program name, so its index is one less than the position
            // in argv.
            first = index + 1;
            count = 2;
        }
    }
    if (first < 0)
        return argc;
    // For "prog -file a -style fusion" argc is 5, first 1 and count 2: entries 3 and 4 move to 1
    // and 2, the new count is 3, and argv[3] becomes the closing null. Only pointers move, the
    // strings stay where they are.
    for (int i = first; i + count < argc; ++i)
        argv[i] = argv[i + count];
    argc -= count;
    argv[argc] = nullptr;
    return argc;
}

QString takeStartDocument(QSettings &settings, const QStringList &arguments)
{
    const QString &key = WjKey::ReopenFilename;
    // The key's presence decides, not its value. It is removed before returning, so the document
    // is reopened once and later starts follow the command line again.
    if (settings.contains(key)) {
        const QString path = settings.value(key).toString();
        settings.remove(key);
        return path;
    }
    return documentFromArguments(arguments);
}

void seedTimeRecordingPersons(QSettings &settings, int languageCode)
{
    // The translated words serve as the keys of the stored list, so the translators of the same
    // language must be installed by now.
    const QString persons = mainTr("Personen");
    const QString table = mainTr("Zeiterfassung");
    // A list without values counts as absent, so one that was emptied is filled again at the next
    // call.
    if (!readCompleterList(settings, table, persons, languageCode).values.isEmpty())
        return;
    // The persons were once listed under the workforce table: such a list
    // moves, page and switch included.
    const QString workforce = mainTr("Bau-Besetzung");
    if (!readCompleterList(settings, workforce, persons, languageCode).values.isEmpty()) {
        moveCompleterList(settings, workforce, persons, table, persons, languageCode);
        return;
    }
    CompleterList list;
    list.table = table;
    list.field = persons;
    list.regIdx = 1;
    list.values = QStringList { mainTr("Personen"),    mainTr("Bauleiter"),    mainTr("Polier/e"),
                                mainTr("Vorarbeiter"), mainTr("Facharbeiter"), mainTr("Helfer") };
    writeCompleterList(settings, list,
                       CompleterPart::Enabled | CompleterPart::RegIdx | CompleterPart::Values,
                       languageCode);
}

bool ensureSqliteDriver()
{
    // An installed hook replaces the real driver query, which lets a missing driver be simulated.
    const QStringList drivers
        = kvxHooks().sqlDrivers ? kvxHooks().sqlDrivers() : availableDatabaseDrivers();
    if (drivers.contains(QStringLiteral("QSQLITE")))
        return true;
    KVXMessage::critical(
        nullptr, mainTr("Fehler"),
        mainTr("Ihre QT-Installation unterstützt SQLITE nicht. Bitte kontaktieren Sie "
               "den Softwarehersteller."));
    return false;
}

bool restart(const QString &programFile, const QStringList &arguments)
{
    if (programFile.isEmpty())
        return false;
    // The new process outlives this one. Each argument is passed separately, so a document path
    // with spaces needs no quoting; the result tells only whether the start succeeded.
    return QProcess::startDetached(programFile, arguments);
}

} // namespace KVXStartup

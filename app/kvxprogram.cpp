#include "app/kvxprogram.h"

#include "app/keypresseater.h"
#include "app/kvxshell.h"
#include "app/kvxstartup.h"
#include "app/kvxtermination.h"
#include "app/kvxupdatecheck.h"
#include "app/kvxupdatenotice.h"
#include "app/myproxystyle.h"
#include "core/companyoutputformat.h"
#include "core/cwjsettings.h"
#include "core/kvxfonts.h"
#include "core/kvxglobals.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/kvxsettingsstore.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "mainwindow/kvxwindowplacement.h"
#include "platform/kvxfileplacing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

namespace KVXProgram {

namespace {
// A run that was killed or crashed left its temporary folder and the files
// it was writing under temporary names; those of runs that are gone go now.
void removeWhatKilledRunsLeft()
{
    KVXTempDir::removeLeftovers();
    for (const QString &folder :
         { KVXSavedFingerprint::notesFolder(), KVXDocument::settingsBackupFolder() }) {
        if (!folder.isEmpty())
            KVXFilePlacing::removeLeftovers(QFile::encodeName(folder));
    }
}
} // namespace

int run(QApplication &app)
{
    return run(app, QCoreApplication::arguments().mid(1));
}

int run(QApplication &app, const QStringList &arguments)
{
    QApplication::setStyle(new MyProxyStyle);
    const QString appDir = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(QDir::cleanPath(appDir + QStringLiteral("/plugins")));
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setOrganizationDomain(QStringLiteral("werkjournal.example"));
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXFonts::installSubstitutions();
    removeWhatKilledRunsLeft();

    // Before the first settings object, which would wait on a FIFO there.
    const QString notPlainSettings = CWjSettings::keepToPlainFiles();
    // Before the first read: a damaged file would otherwise give stray
    // values now and be overwritten by the first write.
    const QString damagedSettings = KVXSettingsStore::setAsideDamagedFile();
    QSettings settings;
    const int language = KVXLanguage::storedLanguage(settings);
    const KVXStartup::LanguageInfo info = KVXStartup::languageInfo(language);
    QLocale::setDefault(info.locale);
    const QList<QTranslator *> translators = KVXStartup::installTranslators(info, appDir);

    auto *splash = new QSplashScreen(QPixmap(Wj::SplashResource));
    splash->show();
    app.processEvents();
    // It stands over every window: a question of the start would come up
    // beneath it, unseen, and the start would wait for an answer.
    const QPointer<QSplashScreen> shownSplash = splash;
    KVXMessage::setBeforeBoxShows([shownSplash] {
        if (shownSplash)
            shownSplash->close();
    });

    const QString spellWarning
        = KVXStartup::setupSpellChecker(language, appDir, KVXStartup::userDataFolder(), settings);
    settings.setValue(WjKey::SpellCheckerDialogX, 200);
    settings.setValue(WjKey::SpellCheckerDialogY, 0);
    // Told once the window is up: otherwise every setting changed in this
    // run would be lost without a word.
    // A damaged file's message already says whether changes can be kept.
    const QString storeProblem = KVXSettingsStore::storeProblem(settings);
    const QString settingsProblem = !notPlainSettings.isEmpty() ? notPlainSettings
        : damagedSettings.isEmpty()                             ? storeProblem
                                                                : damagedSettings;

    // Started only once the start's own questions are answered (below):
    // ended with this object when the run is over.
    QProcess updateChecker;

    if (!KVXStartup::ensureSqliteDriver()) {
        KVXMessage::setBeforeBoxShows({});
        delete splash;
        qDeleteAll(translators);
        return 0;
    }

    // The person and company formats the user chose, before any company
    // text is formatted.
    loadCompanyOutputFormats();

    int result = 0;
    {
        KVXServices::install();
        KVXMainWindow window;
        new KVXShell(&window);
        // Goes with the window: a SIGTERM after it ends the program at once.
        new KVXTermination(&window);
        // A first start has no stored geometry; the window's own size hint
        // squeezes the report editor until its labels are cut off. A stored
        // one that is damaged or does not fit this screen counts as none.
        const QByteArray storedGeometry = settings.value(WjKey::MainWindowGeometry).toByteArray();
        const bool firstStart = !KVXWindowPlacement::storedGeometryFits(
                                    storedGeometry, KVXWindowPlacement::availableArea(&window))
            || !window.restoreGeometry(storedGeometry);
        if (firstStart)
            resizeToDesktop(&window, 90, 90, true);
        window.restoreState(settings.value(WjKey::MainWindowState).toByteArray(), 0);
        window.show();
        // Where that share is narrower than the editor and the docks need
        // (longer day names and dates in some languages), the window takes
        // what they need; only a shown window's layout knows it.
        if (firstStart)
            KVXWindowPlacement::makeRoomForLayout(&window,
                                                  KVXWindowPlacement::availableArea(&window));
        splash->raise();
        splash->activateWindow();

        // Where the command line names no document as it was given, Qt's
        // options may have stood around one: "-style fusion a.wj2".
        QStringList documentArguments = arguments;
        if (KVXStartup::documentFromArguments(arguments).isEmpty())
            documentArguments = QCoreApplication::arguments().mid(1);
        // Said at every start where it holds, before any store is offered:
        // new documents are kept elsewhere until their first save. Where no
        // folder serves, the window's new document failed and said so.
        if (window.document()->state_valid())
            KVXMessage::showError(&window, KVXDocument::newDocumentsFolderProblem());
        const QString document = KVXStartup::takeStartDocument(settings, documentArguments);
        if (!document.isEmpty())
            window.openDocument(document, false, true);
        else
            window.offerLeftNewDocuments();

        const auto quitConnection = QObject::connect(&app, &QApplication::lastWindowClosed, &app,
                                                     &QCoreApplication::quit);
        QTimer::singleShot(5000, splash, &QWidget::close);

        // Lives until the process ends; a second run (in a test) adds no
        // second filter.
        static KeyPressEater *keyPressEater = nullptr;
        if (!keyPressEater) {
            keyPressEater = new KeyPressEater;
            app.installEventFilter(keyPressEater);
        }
        // After the key filter, so that it sees each key first; ends before
        // the checker's process object.
        KVXUpdateNotice updateNotice(&updateChecker);

        if (!spellWarning.isEmpty())
            KVXMessage::warning(nullptr, QCoreApplication::translate("Main", "Fehler"),
                                spellWarning);
        if (!settingsProblem.isEmpty())
            KVXMessage::warning(&window, QCoreApplication::translate("Main", "Einstellungen"),
                                settingsProblem);

        KVXStartup::seedTimeRecordingPersons(settings, language);

        // Not before: its notice, a window of another program, would lie over
        // the questions the start asks (a log beside the document, an older
        // document, the spell checker) and hide them. By its absolute path
        // beside the program: never a PATH search.
        KVXUpdateCheck::startAtStartup(updateChecker);

        result = app.exec();
        // No further event loop (no modal dialog) while the program winds down.
        QCoreApplication::exit(0);
        QObject::disconnect(quitConnection);

        if (result == KVXStartup::RestartExitCode)
            KVXStartup::restart(QCoreApplication::applicationFilePath(), arguments);
    }

    KVXMessage::setBeforeBoxShows({});
    delete splash;
    for (QTranslator *translator : translators)
        QCoreApplication::removeTranslator(translator);
    qDeleteAll(translators);
    return result;
}

} // namespace KVXProgram

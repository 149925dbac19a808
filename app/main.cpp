#include "app/keypresseater.h"
#include "app/kvxshell.h"
#include "app/kvxstartup.h"
#include "app/kvxupdatecheck.h"
#include "app/myproxystyle.h"
#include "core/kvxfonts.h"
#include "core/kvxglobals.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "mainwindow/kvxmainwindow.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    KVXResources::init();

    QApplication app(argc, argv);
    QApplication::setStyle(new MyProxyStyle);
    const QString appDir = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(QDir::cleanPath(appDir + QStringLiteral("/plugins")));
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setOrganizationDomain(QStringLiteral("werkjournal.example"));
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXFonts::installSubstitutions();

    QSettings settings;
    const int language = KVXLanguage::storedLanguage(settings);
    const KVXStartup::LanguageInfo info = KVXStartup::languageInfo(language);
    QLocale::setDefault(info.locale);
    const QList<QTranslator *> translators = KVXStartup::installTranslators(info, appDir);

    auto *splash = new QSplashScreen(QPixmap(Wj::SplashResource));
    splash->show();
    app.processEvents();

    const QString spellWarning = KVXStartup::setupSpellChecker(language, appDir, settings);
    settings.setValue(QStringLiteral("spellCheckerDialogX"), 200);
    settings.setValue(QStringLiteral("spellCheckerDialogY"), 0);

    // By its absolute path beside the program: never a PATH search. Ended
    // with this object when main() returns.
    QProcess updateChecker;
    if (KVXUpdateCheck::prepareChecker(updateChecker, { QStringLiteral("-s") }))
        updateChecker.start(QIODevice::ReadOnly);

    if (!KVXStartup::ensureSqliteDriver()) {
        delete splash;
        qDeleteAll(translators);
        return 0;
    }

    int result = 0;
    {
        KVXShell::installDocumentHooks();
        KVXMainWindow window;
        new KVXShell(&window);
        g_mainWindow = &window;
        window.restoreGeometry(settings.value(QStringLiteral("MainWindow/geometry")).toByteArray());
        window.restoreState(settings.value(QStringLiteral("MainWindow/windowState")).toByteArray(),
                            0);
        window.show();
        splash->raise();
        splash->activateWindow();

        const QStringList arguments = QCoreApplication::arguments().mid(1);
        const QString document = KVXStartup::takeStartDocument(settings, arguments);
        if (!document.isEmpty())
            window.openDocument(document, false, true);

        QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);
        QTimer::singleShot(5000, splash, &QWidget::close);

        app.installEventFilter(new KeyPressEater);

        if (!spellWarning.isEmpty())
            KVXMessage::warning(nullptr, QCoreApplication::translate("Main", "Fehler"),
                                spellWarning);

        KVXStartup::seedTimeRecordingPersons(settings, language);

        result = app.exec();
        // No further event loop (no modal dialog) while the program winds down.
        QCoreApplication::exit(0);

        if (result == KVXStartup::RestartExitCode)
            KVXStartup::restart(QCoreApplication::applicationFilePath(), arguments);
        g_mainWindow = nullptr;
    }

    delete splash;
    qDeleteAll(translators);
    return result;
}

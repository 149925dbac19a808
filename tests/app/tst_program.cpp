// The program's own start-up, run as a user meets it: a fresh account with
// the C locale, no update server, stored choices read back at the start.
#include "app/kvxprogram.h"
#include "app/kvxupdatecheck.h"
#include "core/companyoutputformat.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxcompanyformatrow.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/runprogram.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "widgets/kvxspellchecker.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using KvxTest::runProgram;

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}
} // namespace

class TstProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshAccountStartsQuietly_data();
    void freshAccountStartsQuietly();
    void storedFormatsInForceAtStart();
    void documentNamedLikeQtOption_data();
    void documentNamedLikeQtOption();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_marker;
};

void TstProgram::init()
{
    // What the program sets at its start, so the settings written here
    // before the start are the ones it reads, whatever test function ran
    // before; and the company formats back at their built-in state.
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    QSettings().clear();
    loadCompanyOutputFormats();
    m_dir = new QTemporaryDir;
    m_marker = m_dir->filePath(QStringLiteral("started.txt"));
}

void TstProgram::cleanup()
{
    kvxHooks().updateCheck = {};
    delete g_spellChecker;
    g_spellChecker = nullptr;
    delete m_dir;
}

void TstProgram::freshAccountStartsQuietly_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<bool>("german"); // else: a language without a dictionary
    QTest::newRow("no update server: no checker") << false << QVariant() << true;
    QTest::newRow("with an update server: checker started") << true << QVariant() << true;
    // A damaged settings file: the code names no language at all.
    QTest::newRow("stored code out of range: German") << false << QVariant(99999) << true;
    QTest::newRow("stored code negative: German") << false << QVariant(-1) << true;
    QTest::newRow("French: no dictionary, spell check off, no box")
        << false << QVariant(int(QLocale::French)) << false;
}

// With the C locale and nothing stored, the program comes up in German with
// its dictionary, shows no message box, and writes nothing into the program
// folder; the checker starts only where the build has an update server.
void TstProgram::freshAccountStartsQuietly()
{
    QFETCH(bool, server);
    QFETCH(QVariant, language);
    QFETCH(bool, german);
    if (language.isValid())
        QSettings().setValue(QStringLiteral("language"), language);
    const QString build = qEnvironmentVariable("KVX_BUILD_DIR");
    if (!QFileInfo::exists(build + QStringLiteral("/Dictionaries/kvx_DE.dic")))
        QSKIP("dictionaries not laid out in the build tree");
    QCOMPARE(QLocale::system().language(), QLocale::C);

    const QString checkerFolder = m_dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(checkerFolder);
    const QString checker = checkerFolder + QStringLiteral("/verprobe");
    {
        QFile file(checker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(m_marker).toUtf8());
    }
    QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Shared: the hook outlives the test function.
    const auto serverAsked = std::make_shared<bool>(false);
    kvxHooks().updateCheck = KVXHooks::UpdateCheck { checkerFolder, [] { return true; }, QUrl(),
                                                     [server, serverAsked] {
                                                         *serverAsked = true;
                                                         return server;
                                                     } };

    const QStringList dictionariesBefore = filesBelow(build + QStringLiteral("/Dictionaries"));
    const QStringList programBefore = filesBelow(QCoreApplication::applicationDirPath());

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    bool checkerUp = false;
    bool checkerActive = false;
    bool checkerStarted = false;
    QString dateShown;
    const int result = runProgram([&] {
        // The checker ends with the program: let it start first.
        if (server)
            checkerStarted = QTest::qWaitFor([&] { return QFileInfo(m_marker).size() > 0; }, 5000);
        checkerUp = g_spellChecker && g_spellChecker->spell(QStringLiteral("Baustelle"));
        checkerActive = g_spellChecker && g_spellChecker->isActive();
        dateShown = QLocale().toString(QDate(2026, 12, 13), QStringLiteral("d. MMMM yyyy"));
    });
    QCOMPARE(result, 0);
    for (const KVXMessage::Request &request : recorder.requests())
        qWarning() << request.title << request.text;
    QVERIFY(recorder.requests().isEmpty());
    if (!german) {
        QVERIFY(!g_spellChecker);
        QCOMPARE(dateShown, QStringLiteral("13. décembre 2026"));
        return;
    }
    QVERIFY(checkerUp);
    QVERIFY(checkerActive);
    QCOMPARE(dateShown, QStringLiteral("13. Dezember 2026"));
    QVERIFY(!g_spellChecker->spell(QStringLiteral("Bausstelle")));

    const QString userDictionary = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/kvx_userDict_DE.txt");
    QCOMPARE(g_spellChecker->userDictionaryPath(), userDictionary);
    QVERIFY(QFileInfo::exists(userDictionary));
    QCOMPARE(filesBelow(build + QStringLiteral("/Dictionaries")), dictionariesBefore);
    QCOMPARE(filesBelow(QCoreApplication::applicationDirPath()), programBefore);

    QCOMPARE(checkerStarted, server);
    if (server) {
        QFile marker(m_marker);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("-s\n"));
    } else {
        // The run decided against the checker, and its process object ended
        // with the run: no checker can start any more.
        QVERIFY(*serverAsked);
        QVERIFY(!QFileInfo::exists(m_marker));
    }
}

// Format 1 chosen by the user and stored: after the next start it is the one
// a company model's rows are shown in.
void TstProgram::storedFormatsInForceAtStart()
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("CompanyOutputFormats"));
        settings.setValue(QStringLiteral("format1Field1"), QStringLiteral("street"));
        settings.setValue(QStringLiteral("format1Field2"), QStringLiteral("company"));
        settings.setValue(QStringLiteral("format1Field3"), QStringLiteral("lastname"));
        settings.setValue(QStringLiteral("format1Field2InBrackets"), false);
        settings.setValue(QStringLiteral("format1Field3InBrackets"), false);
    }
    kvxHooks().updateCheck = { m_dir->path(), {}, QUrl(), [] { return false; } };

    const QString file = m_dir->filePath(QStringLiteral("firmen.db"));
    QCOMPARE(KvxTest::sqliteRows(
                 file,
                 { QStringLiteral("CREATE TABLE company (id INTEGER PRIMARY KEY, category INTEGER, "
                                  "type TEXT, firstname TEXT, lastname TEXT, company TEXT, street "
                                  "TEXT)"),
                   QStringLiteral("INSERT INTO company VALUES (1, 1, 'Elektro', 'Hans', 'Meier', "
                                  "'ACME', 'Ringstr. 4')") }),
             QStringList());
    // The model reads through a connection of its own.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
    db.setDatabaseName(file);
    QVERIFY(db.open());
    {
        KVXSqlTableModel model(KVXSqlTableModel::Company1, nullptr, db);
        model.setTable(QStringLiteral("company"));
        QVERIFY(model.select());
        // Before the start: the built-in format (empty, company, type).
        QCOMPARE(companyOutputFormat1ForRow(&model, 0, QStringLiteral("  ")),
                 QStringLiteral("ACME  Elektro"));

        KVXMessage::Recorder recorder(QMessageBox::Ok);
        QString shownWhileUp;
        runProgram(
            [&] { shownWhileUp = companyOutputFormat1ForRow(&model, 0, QStringLiteral("  ")); });
        QCOMPARE(shownWhileUp, QStringLiteral("Ringstr. 4  ACME  Meier"));
        QCOMPARE(companyOutputFormat1FieldIdx1(), int(CompanyFieldStreet));
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("c"));
}

void TstProgram::documentNamedLikeQtOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");

    QTest::newRow("-reverse") << QStringList { "-reverse" } << "-reverse";
    QTest::newRow("-widgetcount") << QStringList { "-widgetcount" } << "-widgetcount";
    QTest::newRow("-file -reverse") << QStringList { "-file", "-reverse" } << "-reverse";
}

// The program itself, started in a folder that holds a document whose name
// Qt would take for one of its options: the document is opened (it enters
// the recent-file list), not read as an option.
void TstProgram::documentNamedLikeQtOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    const QString program = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxdesk");
    QVERIFY(QFileInfo(program).isExecutable());
    const QString work = m_dir->filePath(QStringLiteral("work"));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(home));
    QVERIFY(!KvxTest::savedDocument(work + QLatin1Char('/') + name).isEmpty());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess kvxdesk;
    kvxdesk.setProcessEnvironment(environment);
    kvxdesk.setWorkingDirectory(work);
    kvxdesk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kvxdesk.start(program, arguments, QIODevice::ReadOnly);
    QVERIFY(kvxdesk.waitForStarted());

    const QString settingsFile = home + QStringLiteral("/.config/") + Wj::OrganisationName
        + QLatin1Char('/') + Wj::ApplicationName + QStringLiteral(".conf");
    const auto recent = [&settingsFile] {
        return QSettings(settingsFile, QSettings::IniFormat)
            .value(QStringLiteral("recentFileList"))
            .toStringList();
    };
    const bool opened = QTest::qWaitFor(
        [&] { return !recent().isEmpty() || kvxdesk.state() == QProcess::NotRunning; }, 30000);
    kvxdesk.kill();
    kvxdesk.waitForFinished(5000);
    QVERIFY(opened);
    QCOMPARE(recent(), QStringList { work + QLatin1Char('/') + name });
}

namespace {
// A fresh account as Debian sets it up without a locale: C.
void accountWithoutLocale()
{
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LC_NUMERIC");
    qunsetenv("LANGUAGE");
    qputenv("LANG", "C");
}
} // namespace

KVX_TEST_MAIN_BEFORE_APP(TstProgram, KvxTest::Resources, accountWithoutLocale)

#include "tst_program.moc"

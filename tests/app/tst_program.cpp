// The program's own start-up, run as a user meets it: a fresh account with
// the C locale, no update server, stored choices read back at the start.
#include "app/kvxprogram.h"
#include "app/kvxupdatecheck.h"
#include "core/companyoutputformat.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxcompanyformatrow.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/testmain.h"
#include "widgets/kvxspellchecker.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Runs the program; once its main window is up, calls whileUp and ends the
// event loop. Returns the program's result.
int runProgram(const std::function<void()> &whileUp)
{
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!g_mainWindow || !g_mainWindow->isVisible())
            return;
        poll.stop();
        whileUp();
        g_mainWindow->close();
        QCoreApplication::exit(0);
    });
    poll.start();
    return KVXProgram::run(*qApp);
}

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
    KVXUpdateCheck::clearOverrides();
    delete g_spellChecker;
    g_spellChecker = nullptr;
    delete m_dir;
}

void TstProgram::freshAccountStartsQuietly_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("no update server: no checker") << false;
    QTest::newRow("with an update server: checker started") << true;
}

// With the C locale and nothing stored, the program comes up in German with
// its dictionary, shows no message box, and writes nothing into the program
// folder; the checker starts only where the build has an update server.
void TstProgram::freshAccountStartsQuietly()
{
    QFETCH(bool, server);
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
    KVXUpdateCheck::setOverrides(
        { checkerFolder, [] { return true; }, QUrl(), [server] { return server; } });

    const QStringList dictionariesBefore = filesBelow(build + QStringLiteral("/Dictionaries"));
    const QStringList programBefore = filesBelow(QCoreApplication::applicationDirPath());

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    bool checkerUp = false;
    bool checkerActive = false;
    bool checkerStarted = false;
    const int result = runProgram([&] {
        // The checker ends with the program: let it start first.
        if (server)
            checkerStarted = QTest::qWaitFor([&] { return QFileInfo(m_marker).size() > 0; }, 5000);
        checkerUp = g_spellChecker && g_spellChecker->spell(QStringLiteral("Baustelle"));
        checkerActive = g_spellChecker && g_spellChecker->isActive();
    });
    QCOMPARE(result, 0);
    for (const KVXMessage::Request &request : recorder.requests())
        qWarning() << request.title << request.text;
    QVERIFY(recorder.requests().isEmpty());
    QVERIFY(checkerUp);
    QVERIFY(checkerActive);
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
        QTest::qWait(200);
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
    KVXUpdateCheck::setOverrides({ m_dir->path(), {}, QUrl(), [] { return false; } });

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(
        QStringLiteral("CREATE TABLE company (id INTEGER PRIMARY KEY, category INTEGER, type TEXT, "
                       "firstname TEXT, lastname TEXT, company TEXT, street TEXT)")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO company VALUES (1, 1, 'Elektro', 'Hans', "
                                      "'Meier', 'ACME', 'Ringstr. 4')")));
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

KVX_TEST_MAIN_AFTER(TstProgram, KvxTest::Resources, accountWithoutLocale)

#include "tst_program.moc"

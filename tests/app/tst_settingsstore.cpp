// Settings that cannot be stored, met as an ordinary user meets them: a
// settings folder or config folder without write permission. The start
// says so once, naming the file, and a language change is told instead of
// being answered with a restart into the old language.
#include "app/kvxlanguagewidget.h"
#include "app/kvxupdatecheck.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "tests/common/ordinaryuser.h"
#include "tests/common/runprogram.h"
#include "tests/common/testservices.h"
#include "widgets/kvxspellchecker.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

class TstSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startTellsOnce_data();
    void startTellsOnce();
    void languageChange_data();
    void languageChange();
    void damagedFileAtStart_data();
    void damagedFileAtStart();

private:
    void addCases();
    // Makes the case's folders; returns the settings file.
    QString prepare(const QString &state);
    QStringList messagesNaming(const KVXMessage::Recorder &recorder, const QString &file) const;

    QString m_configHome;
    QString m_folder;
};

void TstSettingsStore::initTestCase()
{
    QVERIFY2(geteuid() != 0, "root writes through every permission bit");
    m_configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_folder = m_configHome + QLatin1Char('/') + Wj::OrganisationName;
}

void TstSettingsStore::init()
{
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    kvxHooks().updateCheck = { QString(), {}, QUrl(), [] { return false; } };
}

void TstSettingsStore::cleanup()
{
    kvxHooks().updateCheck = {};
    QFile::setPermissions(m_configHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // What the failed case could not store must not reach the next one.
    QSettings settings;
    settings.clear();
    settings.sync();
    QDir(m_folder).removeRecursively();
    delete g_spellChecker;
    g_spellChecker = nullptr;
}

void TstSettingsStore::addCases()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("told");

    QTest::newRow("settings folder read-only") << "folder read-only" << true;
    QTest::newRow("settings folder read-only, no file yet") << "folder read-only, empty" << true;
    QTest::newRow("config folder read-only, no settings folder") << "config read-only" << true;
    QTest::newRow("writable: nothing told") << "writable" << false;
}

QString TstSettingsStore::prepare(const QString &state)
{
    QSettings settings;
    const QString file = settings.fileName();
    if (state != QLatin1String("config read-only")) {
        QDir().mkpath(m_folder);
        if (state != QLatin1String("folder read-only, empty")) {
            settings.setValue(QStringLiteral("language"), 42);
            settings.sync();
            if (settings.status() != QSettings::NoError || !QFileInfo::exists(file))
                qWarning("the settings could not be prepared");
        }
    }
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    if (state.startsWith(QLatin1String("folder read-only")))
        QFile::setPermissions(m_folder, readOnly);
    else if (state == QLatin1String("config read-only"))
        QFile::setPermissions(m_configHome, readOnly);
    return file;
}

QStringList TstSettingsStore::messagesNaming(const KVXMessage::Recorder &recorder,
                                             const QString &file) const
{
    QStringList texts;
    for (const KVXMessage::Request &request : recorder.requests()) {
        if (request.text.contains(file))
            texts << request.title + QLatin1Char(':') + request.text;
    }
    return texts;
}

void TstSettingsStore::startTellsOnce_data()
{
    addCases();
}

// The start writes settings of its own; when they cannot be stored, one
// message says so, naming the file, once the window is up.
void TstSettingsStore::startTellsOnce()
{
    QFETCH(QString, state);
    QFETCH(bool, told);
    const QString file = prepare(state);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    QCOMPARE(KvxTest::runProgram([] {}), 0);
    for (const KVXMessage::Request &request : recorder.requests())
        qDebug() << request.title << request.text;
    const QStringList naming = messagesNaming(recorder, file);
    QCOMPARE(recorder.requests().size(), told ? 1 : 0);
    QCOMPARE(naming.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
        QVERIFY(naming.first().startsWith(QStringLiteral("Einstellungen:")));
    }
}

void TstSettingsStore::languageChange_data()
{
    addCases();
}

// A language that cannot be stored is told, and no restart is offered: the
// program would come up in the old language as if it had worked.
void TstSettingsStore::languageChange()
{
    QFETCH(QString, state);
    QFETCH(bool, told);
    const QString file = prepare(state);

    KVXLanguageWidget dialog;
    int closes = 0;
    dialog.setDocumentPath([] { return QStringLiteral("/x/Baustelle.wj2"); });
    dialog.setCloseDocument([&closes] {
        ++closes;
        return false; // a cancelled save question: the program goes on
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonLangSpanish"))->setChecked(true);

    KVXMessage::Recorder recorder(QMessageBox::Yes);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                      Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(recorder.requests().size(), 1);
    const KVXMessage::Request &request = recorder.requests().first();
    if (told) {
        QCOMPARE(request.icon, QMessageBox::Warning);
        QVERIFY2(request.text.contains(file), qPrintable(request.text));
        QCOMPARE(closes, 0);

        // Reopened, the dialog shows the language the file still holds (none
        // where there is no file), and the same choice is told again.
        QCOMPARE(QSettings().value(QStringLiteral("language")).toInt(),
                 state == QLatin1String("folder read-only") ? 42 : 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.selectedCode(), state == QLatin1String("folder read-only") ? 42 : -1);
        dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonLangSpanish"))
            ->setChecked(true);
        KVXMessage::Recorder again(QMessageBox::Yes);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
        QCOMPARE(again.requests().size(), 1);
        QCOMPARE(again.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(again.requests().first().text.contains(file),
                 qPrintable(again.requests().first().text));
        QCOMPARE(closes, 0);
    } else {
        QCOMPARE(request.icon, QMessageBox::Question);
        QCOMPARE(closes, 1);
        QCOMPARE(QSettings().value(QStringLiteral("language")).toInt(), 111);
    }
}

void TstSettingsStore::damagedFileAtStart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("writable");

    QByteArray random;
    QRandomGenerator generator(3000);
    for (int i = 0; i < 3000; ++i)
        random += char(generator.bounded(256));
    const QByteArray cut = "[General]\nlanguage=42\n\n[MainWindow]\ngeometry=@ByteArray(\\x1)\n\n"
                           "[fi";
    QTest::newRow("3000 random bytes") << random << true;
    QTest::newRow("cut short") << cut << true;
    QTest::newRow("3000 random bytes, folder read-only") << random << false;
}

// A settings file that cannot be read is named as damaged, not as one that
// cannot be written: it is kept beside under a name that says so, the
// program starts from fresh settings and stores them, and the next start
// has nothing to say. Where it cannot even be set aside, the one message
// says that too.
void TstSettingsStore::damagedFileAtStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, writable);
    const QString file = QSettings().fileName();
    QVERIFY(QDir().mkpath(m_folder));
    {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
    }
    if (!writable)
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);

    {
        KVXMessage::Recorder recorder(QMessageBox::Ok);
        QCOMPARE(KvxTest::runProgram([] {}), 0);
        for (const KVXMessage::Request &request : recorder.requests())
            qDebug() << request.title << request.text;
        QCOMPARE(recorder.requests().size(), 1);
        const KVXMessage::Request &request = recorder.requests().first();
        QCOMPARE(request.title, QStringLiteral("Einstellungen"));
        QCOMPARE(request.icon, QMessageBox::Warning);
        QVERIFY2(request.text.contains(file), qPrintable(request.text));
        QVERIFY2(request.text.contains(QStringLiteral("beschädigt")), qPrintable(request.text));
        QCOMPARE(request.text.contains(QStringLiteral("schreiben dürfen")), !writable);
    }
    const QStringList kept
        = QDir(m_folder).entryList({ QStringLiteral("*beschaedigt*") }, QDir::Files);
    if (!writable) {
        QVERIFY(kept.isEmpty());
        return;
    }
    QCOMPARE(kept.size(), 1);
    QFile keptFile(m_folder + QLatin1Char('/') + kept.first());
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), bytes);
    QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("spellCheckerDialogX")).toInt(), 200);
    QCOMPARE(stored.status(), QSettings::NoError);

    KVXMessage::Recorder again(QMessageBox::Ok);
    QCOMPARE(KvxTest::runProgram([] {}), 0);
    QVERIFY2(again.requests().isEmpty(), qPrintable(again.lastText()));
}

namespace {
// A fresh account without a locale, as an ordinary user.
void ordinaryAccount(char *argv[])
{
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    qputenv("LANG", "C");
    KvxTest::becomeOrdinaryUser(argv);
}
} // namespace

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    ordinaryAccount(argv);
    return KvxTest::runTest<TstSettingsStore>(argc, argv, KvxTest::DocumentApp, nullptr,
                                              &KVXServices::install);
}

#include "tst_settingsstore.moc"

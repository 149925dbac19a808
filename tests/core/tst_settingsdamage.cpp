// A settings file that cannot be read, met before the start reads it: set
// aside under a name that says so, bytes untouched, and the run goes on with
// fresh settings that are stored as usual. A readable file, even one cut off
// inside a value, stays where it is.
#include "core/kvxsettingsstore.h"
#include "core/wjconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {
// A settings file as the program writes one.
const QByteArray Written = "[General]\nlanguage=111\nspellCheckerDialogX=200\n\n"
                           "[MainWindow]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)\n\n"
                           "[file]\nrecentFileList=/home/a/Bau stelle.wj2, /home/b/x.wj2\n";

QByteArray randomBytes(int count)
{
    QRandomGenerator generator(70);
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char(generator.bounded(256));
    return bytes;
}

QByteArray cutAfter(const QByteArray &text)
{
    return Written.left(Written.indexOf(text) + text.size());
}
} // namespace

class TstSettingsDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void setAside_data();
    void setAside();
    void noFileNothingTold();

private:
    QString m_folder;
    QString m_file;
};

void TstSettingsDamage::initTestCase()
{
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    m_file = QSettings().fileName();
    m_folder = QFileInfo(m_file).path();
    QVERIFY(
        m_file.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
}

void TstSettingsDamage::init()
{
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
}

void TstSettingsDamage::setAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");

    QTest::newRow("3000 random bytes") << randomBytes(3000) << true;
    QTest::newRow("cut inside a section name") << cutAfter("[MainWi") << true;
    QTest::newRow("cut inside a key") << cutAfter("[file]\nrecentFi") << true;
    QTest::newRow("cut inside a value: readable") << cutAfter("recentFileList=/home/a/B") << false;
    QTest::newRow("whole file") << Written << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TstSettingsDamage::setAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const QString message = KVXSettingsStore::setAsideDamagedFile();
    const QStringList kept
        = QDir(m_folder).entryList({ QStringLiteral("*beschaedigt*") }, QDir::Files);
    if (!damaged) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY(kept.isEmpty());
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        return;
    }

    QCOMPARE(kept.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Werkjournal\\.beschaedigt-\\d{8}-\\d{6}\\.conf$"))
                 .match(kept.first())
                 .hasMatch(),
             qPrintable(kept.first()));
    const QString keptPath = m_folder + QLatin1Char('/') + kept.first();
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), bytes);
    QVERIFY(message.contains(QStringLiteral("beschädigt")));
    QVERIFY2(message.contains(m_file) && message.contains(keptPath), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("schreiben dürfen")), qPrintable(message));

    // Fresh settings, stored as usual; the next start has nothing to say.
    QSettings settings;
    QVERIFY(settings.allKeys().isEmpty());
    settings.setValue(QStringLiteral("language"), 42);
    QCOMPARE(KVXSettingsStore::storeProblem(settings), QString());
    QCOMPARE(QSettings(m_file, QSettings::IniFormat).value(QStringLiteral("language")).toInt(), 42);
    QCOMPARE(KVXSettingsStore::setAsideDamagedFile(), QString());

    // A second damaged file keeps the first one kept.
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QVERIFY(!KVXSettingsStore::setAsideDamagedFile().isEmpty());
    QCOMPARE(QDir(m_folder).entryList({ QStringLiteral("*beschaedigt*") }, QDir::Files).size(), 2);
    QVERIFY(keptFile.seek(0));
    QCOMPARE(keptFile.readAll(), bytes);
}

void TstSettingsDamage::noFileNothingTold()
{
    QVERIFY(!QFileInfo::exists(m_file));
    QCOMPARE(KVXSettingsStore::setAsideDamagedFile(), QString());
    QVERIFY(QDir(m_folder).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TstSettingsDamage)

#include "tst_settingsdamage.moc"

// The language the program starts in, read from what the settings file
// holds, for an account whose own language is English: only a file that
// chose nothing follows the account; whatever else names no language is
// German.
#include "core/kvxlanguage.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstStoredLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedValue_data();
    void storedValue();

private:
    QTemporaryDir m_dir;
};

void TstStoredLanguage::initTestCase()
{
    QCOMPARE(QLocale::system().language(), QLocale::English);
}

void TstStoredLanguage::storedValue_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");

    const int english = int(QLocale::English);
    QTest::newRow("nothing stored: the account's") << QByteArray() << english;
    QTest::newRow("empty: the account's") << QByteArray("language=") << english;
    QTest::newRow("Spanish") << QByteArray("language=111") << 111;
    QTest::newRow("German") << QByteArray("language=42") << 42;
    QTest::newRow("out of range: German") << QByteArray("language=99999") << 42;
    QTest::newRow("letters: German") << QByteArray("language=abc") << 42;
    QTest::newRow("number and letters: German") << QByteArray("language=42abc") << 42;
    QTest::newRow("a list: German") << QByteArray("language=42, 31") << 42;
}

void TstStoredLanguage::storedValue()
{
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + line + '\n');
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(KVXLanguage::storedLanguage(settings), code);
}

int main(int argc, char *argv[])
{
    // The account's language, read once by the first locale lookup.
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    qputenv("LC_ALL", "en_GB.UTF-8");
    qputenv("LANG", "en_GB.UTF-8");
    QCoreApplication app(argc, argv);
    TstStoredLanguage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storedlanguage.moc"

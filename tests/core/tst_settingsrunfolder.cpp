// Where one of the user's settings names holds something that is no plain
// file, the run keeps its settings in a folder of its own and takes along
// what the plain ones held: copied from the file that was checked, so that a
// FIFO put at its name in between holds nothing.
#include "core/cwjsettings.h"
#include "core/wjconstants.h"
#include "platform/kvxfileplacing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}
} // namespace

class TstSettingsRunFolder : public QObject
{
    Q_OBJECT

private slots:
    void copyIsOfTheFileChecked();
    void runTakesAlongThePlainFile();
};

// The name gets a FIFO after the file was opened and checked: the copy holds
// the file's bytes and is not held by the FIFO; a FIFO itself is refused.
void TstSettingsRunFolder::copyIsOfTheFileChecked()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("kvxdesk.conf"));
    const QByteArray bytes("[General]\nlanguage=31\n");
    QVERIFY(writeFile(name, bytes));
    const int checked = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(checked >= 0);
    char first = 0;
    QCOMPARE(::read(checked, &first, 1), ssize_t(1)); // read from the start all the same
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QCOMPARE(::rename(fifo.constData(), QFile::encodeName(name).constData()), 0);

    const QString copy = dir.filePath(QStringLiteral("copy.conf"));
    QVERIFY(KVXFilePlacing::copyOpenFile(checked, QFile::encodeName(copy), S_IRUSR | S_IWUSR));
    ::close(checked);
    QCOMPARE(readFile(copy), bytes);
    QCOMPARE(modeOf(copy), mode_t(S_IFREG | S_IRUSR | S_IWUSR));

    const int pipe = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    const QString none = dir.filePath(QStringLiteral("none.conf"));
    QVERIFY(!KVXFilePlacing::copyOpenFile(pipe, QFile::encodeName(none), S_IRUSR | S_IWUSR));
    QCOMPARE(errno, EINVAL);
    ::close(pipe);
    QVERIFY(!QFileInfo::exists(none));
}

// The organisation's file is a FIFO, the program's own a plain file: the run
// says so, reads the plain file's values from its own copy and writes there.
void TstSettingsRunFolder::runTakesAlongThePlainFile()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString folder = user + QLatin1Char('/') + Wj::OrganisationName;
    QVERIFY(QDir().mkpath(folder));
    const QString own = folder + QLatin1Char('/') + Wj::ApplicationName + QStringLiteral(".conf");
    const QString fifo = folder + QStringLiteral(".conf");
    QFile::remove(own);
    QFile::remove(fifo);
    QVERIFY(writeFile(own, "[General]\nprobe=vom Benutzer\n"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString told = CWjSettings::keepToPlainFiles();
    QVERIFY2(told.contains(QDir::toNativeSeparators(fifo)), qPrintable(told));
    {
        CWjSettings settings;
        QCOMPARE(settings.value(QStringLiteral("probe")).toString(),
                 QStringLiteral("vom Benutzer"));
        QVERIFY2(!settings.fileName().startsWith(user), qPrintable(settings.fileName()));
        QCOMPARE(modeOf(settings.fileName()), mode_t(S_IFREG | S_IRUSR | S_IWUSR));
        settings.setValue(QStringLiteral("probe"), QStringLiteral("vom Lauf"));
    }
    QCOMPARE(readFile(own), QByteArray("[General]\nprobe=vom Benutzer\n"));
    QFile::remove(own);
    QFile::remove(fifo);
}

QTEST_GUILESS_MAIN(TstSettingsRunFolder)
#include "tst_settingsrunfolder.moc"

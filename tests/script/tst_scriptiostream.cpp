// A script's stream opened to write a file anew (the report export for the
// mobile device, its company list, the album's pages) writes a part file
// beside the name, which takes the name on close: the file that had the
// name stays whole until the new one is, also where the run is killed in
// the middle of its write, and a hard link's other name keeps the old file.
// A stream that appends writes into the file itself, as before. A stream of
// the same run reads what was flushed from the part file (the run's io
// object opens it so, tst_scriptenv).
#include "platform/kvxfileplacing.h"
#include "script/kvxscriptiostream.h"
#include "tests/common/forkedchild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

nlink_t linksOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_nlink;
}

// The report lines as the export writes them, many lines long.
QString reportText(const QString &mark, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1 Zeile %2\r\n").arg(mark).arg(i);
    return text;
}

} // namespace

class TstScriptIoStream : public QObject
{
    Q_OBJECT

private slots:
    void writtenAnewThroughAPartFile_data();
    void writtenAnewThroughAPartFile();
    void killedDuringTheWriteLeavesTheEarlierFileWhole();
    void appendingWritesInPlace();
    void fifoOrFolderIsRefused_data();
    void fifoOrFolderIsRefused();
};

void TstScriptIoStream::writtenAnewThroughAPartFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hardLink");
    const int truncate = int(QIODevice::WriteOnly | QIODevice::Truncate);
    QTest::newRow("write and truncate (the exports), a hard link") << truncate << true;
    QTest::newRow("write and truncate, a plain file") << truncate << false;
    QTest::newRow("write alone, a hard link") << int(QIODevice::WriteOnly) << true;
    QTest::newRow("write text, a hard link") << int(QIODevice::WriteOnly | QIODevice::Text) << true;
}

// Until close the name holds the earlier file whole; then the new one,
// under the name alone: a hard link's other name keeps the earlier file.
void TstScriptIoStream::writtenAnewThroughAPartFile()
{
    QFETCH(int, mode);
    QFETCH(bool, hardLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Bericht 012.wje"));
    const QString other = dir.filePath(QStringLiteral("Sicherung.wje"));
    QVERIFY(writeFile(target, "alte Fassung\r\n"));
    if (hardLink)
        QCOMPARE(
            ::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
    KVXScriptIoStream stream(target);
    QVERIFY(stream.open(QIODevice::OpenMode(mode)));
    stream.write(reportText(QStringLiteral("neu"), 200));
    stream.flush();
    // Flushed, the text is in the part file, which a stream of the same run
    // opened on the name reads; every other reader finds the earlier file
    // at the name until close.
    QCOMPARE(readAll(target), QByteArray("alte Fassung\r\n"));
    QCOMPARE(stream.nameWrittenAnew(), KVXScriptIoStream::sameNameKey(target));
    KVXScriptIoStream reading(target);
    QVERIFY(reading.open(QIODevice::ReadOnly, stream.partFile()));
    QCOMPARE(reading.readAll(), reportText(QStringLiteral("neu"), 200));
    QVERIFY(stream.close());
    QVERIFY(stream.partFile().isEmpty());
    QCOMPARE(QString::fromLatin1(readAll(target)), reportText(QStringLiteral("neu"), 200));
    QCOMPARE(linksOf(target), nlink_t(1));
    if (hardLink)
        QCOMPARE(readAll(other), QByteArray("alte Fassung\r\n"));
    QStringList expected { QStringLiteral("Bericht 012.wje") };
    if (hardLink)
        expected << QStringLiteral("Sicherung.wje");
    QCOMPARE(namesIn(dir.path()), expected);
    // Closed, the stream writes nothing more anywhere.
    stream.write(QStringLiteral("danach"));
    QVERIFY(!stream.close());
    QCOMPARE(QString::fromLatin1(readAll(target)), reportText(QStringLiteral("neu"), 200));
}

// A run killed while its export is half written: the earlier export at the
// name stays whole, and the part file it left goes with the next write
// into that folder.
void TstScriptIoStream::killedDuringTheWriteLeavesTheEarlierFileWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Bericht 012.wje"));
    const QByteArray earlier = reportText(QStringLiteral("alt"), 5000).toLatin1();
    QVERIFY(writeFile(target, earlier));

    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        auto *stream = new KVXScriptIoStream(target);
        bool opened = stream->open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (opened) {
            // Half of the export, on its way to the disk.
            stream->write(reportText(QStringLiteral("neu"), 2500));
            stream->flush();
        }
        const char said = opened ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    QCOMPARE(::read(ready[0], &said, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(said, 'y');
    QCOMPARE(namesIn(dir.path()).size(), 2);
    QCOMPARE(readAll(target), earlier);

    QCOMPARE(::kill(child, SIGKILL), 0);
    int status = 0;
    QVERIFY(KvxTest::waitForChild(child, &status));
    QCOMPARE(readAll(target), earlier);

    KVXScriptIoStream again(target);
    QVERIFY(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
    again.write(QStringLiteral("neu\r\n"));
    QVERIFY(again.close());
    QCOMPARE(readAll(target), QByteArray("neu\r\n"));
    QCOMPARE(namesIn(dir.path()), QStringList { QStringLiteral("Bericht 012.wje") });
}

// Appending (a script's own log) writes into the file at the name.
void TstScriptIoStream::appendingWritesInPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("protokoll.txt"));
    QVERIFY(writeFile(target, "eins\n"));
    KVXScriptIoStream stream(target);
    QVERIFY(stream.open(QIODevice::WriteOnly | QIODevice::Append));
    stream.write(QStringLiteral("zwei\n"));
    stream.flush();
    QCOMPARE(readAll(target), QByteArray("eins\nzwei\n"));
    QVERIFY(stream.close());
    QCOMPARE(namesIn(dir.path()), QStringList { QStringLiteral("protokoll.txt") });
}

void TstScriptIoStream::fifoOrFolderIsRefused_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("folder") << false;
}

// Nothing is written or waited for; the script gets no stream.
void TstScriptIoStream::fifoOrFolderIsRefused()
{
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Firmen.wjm"));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(target));
    KVXScriptIoStream stream(target);
    QVERIFY(!stream.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(!stream.close());
    QCOMPARE(namesIn(dir.path()), QStringList { QStringLiteral("Firmen.wjm") });
}

QTEST_GUILESS_MAIN(TstScriptIoStream)
#include "tst_scriptiostream.moc"

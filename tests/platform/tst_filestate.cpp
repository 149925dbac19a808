// One value for a file's state, and the questions the program asks of two
// of them: what each kind of change a file meets (a write, another file
// renamed over it, new rights, a second name, a new time, the old time set
// back) answers to each question, and the kept text tells the same.
#include "platform/kvxfilestate.h"
#include "tests/common/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TstFileState : public QObject
{
    Q_OBJECT

private slots:
    void questionsAfterEachChange_data();
    void questionsAfterEachChange();
    void noFileIsNoState();
};

void TstFileState::questionsAfterEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<bool>("sameContent");
    QTest::addColumn<bool>("untouched");
    QTest::addColumn<bool>("sameTimes");
    QTest::addColumn<bool>("mayHoldSameBytes");
    QTest::newRow("nothing") << "nothing" << true << true << true << true << true;
    QTest::newRow("write, same size") << "write" << true << false << false << false << false;
    QTest::newRow("rename over, a copy with its time")
        << "rename over" << false << false << false << false << true;
    QTest::newRow("chmod") << "chmod" << true << true << false << false << true;
    QTest::newRow("a hard link added") << "link" << true << true << false << false << true;
    QTest::newRow("touch") << "touch" << true << false << false << false << false;
    QTest::newRow("touch back") << "touch back" << true << true << false << false << true;
}

void TstFileState::questionsAfterEachChange()
{
    QFETCH(QString, change);
    QFETCH(bool, sameFile);
    QFETCH(bool, sameContent);
    QFETCH(bool, untouched);
    QFETCH(bool, sameTimes);
    QFETCH(bool, mayHoldSameBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.wj2"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(write(path, "erster Stand"));
    const KVXFileState before = KVXFileState::at(path);
    QVERIFY(before.exists() && before.isPlainFile());
    // The system's clock for file times moves in ticks of some milliseconds.
    QThread::msleep(30);

    if (change == QLatin1String("write")) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, "Z", 1, 0), ssize_t(1));
        ::close(fd);
    } else if (change == QLatin1String("rename over")) {
        const QString copy = dir.filePath(QStringLiteral("kopie"));
        QVERIFY(write(copy, "zweiter Stnd"));
        const struct timespec times[2] = { before.modified(), before.modified() };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), name.constData()), 0);
    } else if (change == QLatin1String("chmod")) {
        QCOMPARE(::chmod(name.constData(), 0400), 0);
    } else if (change == QLatin1String("link")) {
        QCOMPARE(::link(name.constData(), QFile::encodeName(dir.filePath("zweiter")).constData()),
                 0);
    } else if (change == QLatin1String("touch")) {
        QCOMPARE(::utimensat(AT_FDCWD, name.constData(), nullptr, 0), 0);
    } else if (change == QLatin1String("touch back")) {
        QCOMPARE(::utimensat(AT_FDCWD, name.constData(), nullptr, 0), 0);
        const struct timespec times[2] = { before.modified(), before.modified() };
        QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    }
    const KVXFileState after = KVXFileState::at(path);
    QCOMPARE(after.isSameFileAs(before), sameFile);
    QCOMPARE(after.sameContentAs(before), sameContent);
    QCOMPARE(after.untouchedSince(before), untouched);
    QCOMPARE(after.sameTimesAs(before), sameTimes);
    QCOMPARE(after.mayHoldSameBytesAs(before), mayHoldSameBytes);
    // Each question answers the same both ways round.
    QCOMPARE(before.sameContentAs(after), sameContent);
    QCOMPARE(before.untouchedSince(after), untouched);

    // The kept text tells what the comparison tells.
    using F = KVXFileState;
    const int content = F::Device | F::Inode | F::Size | F::Modified;
    QCOMPARE(after.text(content) == before.text(content), sameContent);
    QCOMPARE(after.text(content | F::Changed, ':') == before.text(content | F::Changed, ':'),
             untouched);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(descriptor >= 0);
    QVERIFY(KVXFileState::ofOpen(descriptor).untouchedSince(after));
    ::close(descriptor);
}

// Where nothing has the name, there is no state, and nothing equals it;
// a link is judged as a link where its name is asked about.
void TstFileState::noFileIsNoState()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("fehlt"));
    const KVXFileState none = KVXFileState::at(missing);
    QVERIFY(!none.exists());
    QVERIFY(!none.isSameFileAs(none));
    QVERIFY(!none.sameContentAs(none));
    QVERIFY(none.text(KVXFileState::Size).isEmpty());
    const QString file = dir.filePath(QStringLiteral("f"));
    QVERIFY(write(file, "x"));
    const QString link = dir.filePath(QStringLiteral("verweis"));
    QVERIFY(QFile::link(file, link));
    QVERIFY(KVXFileState::at(link).isSameFileAs(KVXFileState::at(file)));
    QVERIFY(!KVXFileState::ofName(link).isPlainFile());
    QVERIFY(!KVXFileState::ofName(link).isSameFileAs(KVXFileState::at(file)));
}

KVX_TEST_MAIN(TstFileState, KvxTest::Names)

#include "tst_filestate.moc"

// One value for a file's state, and the questions the program asks of two
// of them: what each kind of change a file meets (a write, another file
// renamed over it, new rights, a second name, a new time, the old time set
// back) answers to each question, and the kept text tells the same.
#include "platform/kvxfilestate.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Stored = KVXFileState::Stored;
Q_DECLARE_METATYPE(KVXFileState::Stored)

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
    void storedFormsKeepTheirText_data();
    void storedFormsKeepTheirText();
    void sameResolvedName_data();
    void sameResolvedName();
    void ownTimesAnswerTheirQuestions_data();
    void ownTimesAnswerTheirQuestions();
    void whichCopyIsNewer_data();
    void whichCopyIsNewer();
    void aCopyTakesItsSourcesTimes();
    void changedWithinTheSyncSecond_data();
    void changedWithinTheSyncSecond();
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

    // Each kept form tells what the comparison of its question tells (on one
    // file system, where the device cannot differ).
    for (int form = 0; form < int(Stored::Count); ++form) {
        bool expected = false;
        switch (Stored(form)) {
        case Stored::PlacedCopy:
        case Stored::LogLook:
        case Stored::DocumentLook:
        case Stored::FailedUpload:
            expected = sameContent;
            break;
        case Stored::CopiedLog:
        case Stored::SavedNote:
        case Stored::SyncedFile:
        case Stored::DocumentChange:
            expected = untouched;
            break;
        case Stored::WorkingCopyOrigin:
            expected = mayHoldSameBytes;
            break;
        case Stored::Count:
            QFAIL("no form");
        }
        QVERIFY2((after.text(Stored(form)) == before.text(Stored(form))) == expected,
                 qPrintable(QString::number(form)));
    }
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
    for (int form = 0; form < int(Stored::Count); ++form)
        QVERIFY(none.text(Stored(form)).isEmpty());
    const QString file = dir.filePath(QStringLiteral("f"));
    QVERIFY(write(file, "x"));
    const QString link = dir.filePath(QStringLiteral("verweis"));
    QVERIFY(QFile::link(file, link));
    QVERIFY(KVXFileState::at(link).isSameFileAs(KVXFileState::at(file)));
    QVERIFY(!KVXFileState::ofName(link).isPlainFile());
    QVERIFY(!KVXFileState::ofName(link).isSameFileAs(KVXFileState::at(file)));
}

// Earlier runs stored these texts on files' attributes, in notes and in the
// settings: each form's text for one state stays as it was, byte for byte.
// A form added without its text here fails.
void TstFileState::storedFormsKeepTheirText_data()
{
    QTest::addColumn<Stored>("form");
    QTest::addColumn<QByteArray>("text");
    const auto pinned = [](Stored form) -> QByteArray {
        switch (form) {
        case Stored::PlacedCopy:
        case Stored::DocumentLook:
            return "64769 9876543210 40960 1700000000.123456789";
        case Stored::CopiedLog:
            return "9876543210 40960 1700000000.123456789 1700000001.5";
        case Stored::LogLook:
            return "9876543210 40960 1700000000.123456789";
        case Stored::SavedNote:
            return "64769 9876543210 40960 1700000000.123456789 1700000001.5";
        case Stored::SyncedFile:
            return "64769:9876543210:40960:1700000000.123456789:1700000001.5";
        case Stored::FailedUpload:
            return "64769:9876543210:40960:1700000000.123456789";
        case Stored::WorkingCopyOrigin:
            return "40960 1700000000 123456789";
        case Stored::DocumentChange:
            return "64769 9876543210 1700000001.5";
        case Stored::Count:
            break;
        }
        return "not pinned";
    };
    const char *const names[] = { "placed copy",   "copied log",          "log look",
                                  "document look", "saved note",          "synced file",
                                  "failed upload", "working copy origin", "document change" };
    static_assert(sizeof names / sizeof *names == size_t(Stored::Count), "a name per form");
    for (int form = 0; form < int(Stored::Count); ++form)
        QTest::newRow(names[form]) << Stored(form) << pinned(Stored(form));
}

void TstFileState::storedFormsKeepTheirText()
{
    QFETCH(Stored, form);
    QFETCH(QByteArray, text);
    struct stat info = {};
    info.st_mode = S_IFREG | 0600;
    info.st_dev = 64769;
    info.st_ino = 9876543210;
    info.st_size = 40960;
    info.st_mtim = { 1700000000, 123456789 };
    info.st_ctim = { 1700000001, 5 };
    QCOMPARE(KVXFileState(info).text(form), text);
}

// Which name the user means: a link leads to its target's name, a second
// hard link is a name of its own, and names that lead nowhere are compared
// as written.
void TstFileState::sameResolvedName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("one name") << "f.wj2"
                              << "f.wj2" << true;
    QTest::newRow("through a folder and back") << "f.wj2"
                                               << "ordner/../f.wj2" << true;
    QTest::newRow("a symbolic link") << "f.wj2"
                                     << "verweis.wj2" << true;
    QTest::newRow("a second hard link") << "f.wj2"
                                        << "zweiter.wj2" << false;
    QTest::newRow("another file") << "f.wj2"
                                  << "anderes.wj2" << false;
    QTest::newRow("missing, one name") << "fehlt.wj2"
                                       << "./fehlt.wj2" << true;
    QTest::newRow("missing and present") << "fehlt.wj2"
                                         << "f.wj2" << false;
}

void TstFileState::sameResolvedName()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    QVERIFY(write(dir.filePath(QStringLiteral("f.wj2")), "x"));
    QVERIFY(write(dir.filePath(QStringLiteral("anderes.wj2")), "x"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("f.wj2")),
                        dir.filePath(QStringLiteral("verweis.wj2"))));
    QCOMPARE(::link(QFile::encodeName(dir.filePath(QStringLiteral("f.wj2"))).constData(),
                    QFile::encodeName(dir.filePath(QStringLiteral("zweiter.wj2"))).constData()),
             0);
    QCOMPARE(KVXFileState::sameResolvedName(dir.filePath(first), dir.filePath(second)), same);
    QCOMPARE(KVXFileState::sameResolvedName(dir.filePath(second), dir.filePath(first)), same);
}

// A file's own times against each other and against a moment: whole
// seconds tell no two writes apart, modification and change time apart
// say that something came after the last write, and a file last touched
// within the margin before a moment may have been written after it.
void TstFileState::ownTimesAnswerTheirQuestions_data()
{
    QTest::addColumn<qint64>("modifiedNs");
    QTest::addColumn<qint64>("changedNs");
    QTest::addColumn<bool>("fine");
    QTest::addColumn<bool>("apart");
    QTest::addColumn<bool>("beforeMoment"); // the moment 1700000010 s, margin 1 s
    QTest::addColumn<bool>("modifiedBeforeLimit"); // the limit 1700000005 s
    // Left before a file written at 1700000009 s and 1 ns.
    QTest::addColumn<bool>("earlierThanOther");
    const qint64 s = 1000000000;
    QTest::newRow("one write, long before")
        << 1700000000 * s + 5 << 1700000000 * s + 5 << true << false << true << true << true;
    QTest::newRow("whole seconds")
        << 1700000000 * s << 1700000000 * s << false << false << true << true << true;
    QTest::newRow("renamed after the write")
        << 1700000000 * s + 5 << 1700000009 * s << true << true << false << true << true;
    QTest::newRow("written within the margin")
        << 1700000009 * s + 1 << 1700000009 * s + 1 << true << false << false << false << false;
    QTest::newRow("just past the margin")
        << 1700000008 * s + 999999999 << 1700000008 * s + 999999999 << true << false << true
        << false << true;
    QTest::newRow("a nanosecond before the other, in its second")
        << 1700000009 * s << 1700000009 * s << false << false << false << false << true;
    QTest::newRow("after the other")
        << 1700000009 * s + 2 << 1700000009 * s + 2 << true << false << false << false << false;
}

void TstFileState::ownTimesAnswerTheirQuestions()
{
    QFETCH(qint64, modifiedNs);
    QFETCH(qint64, changedNs);
    QFETCH(bool, fine);
    QFETCH(bool, apart);
    QFETCH(bool, beforeMoment);
    QFETCH(bool, modifiedBeforeLimit);
    QFETCH(bool, earlierThanOther);
    const qint64 s = 1000000000;
    struct stat info = {};
    info.st_mode = S_IFREG | 0600;
    info.st_mtim = { time_t(modifiedNs / s), long(modifiedNs % s) };
    info.st_ctim = { time_t(changedNs / s), long(changedNs % s) };
    const KVXFileState state(info);
    struct stat otherInfo = {};
    otherInfo.st_mode = S_IFREG | 0600;
    otherInfo.st_mtim = otherInfo.st_ctim = { time_t(1700000009), 1 };
    const KVXFileState other(otherInfo);
    QCOMPARE(state.modifiedEarlierThan(other), earlierThanOther);
    QVERIFY(!state.modifiedEarlierThan(state));
    QVERIFY(!state.modifiedEarlierThan(KVXFileState()));
    QVERIFY(!KVXFileState().modifiedEarlierThan(state));
    QCOMPARE(state.keepsFineTimes(), fine);
    QCOMPARE(state.timesApart(), apart);
    QCOMPARE(state.lastTimeBefore({ 1700000010, 0 }, s), beforeMoment);
    QCOMPARE(state.modifiedBefore(qint64(1700000005) * 1000), modifiedBeforeLimit);
    QVERIFY(!KVXFileState().keepsFineTimes());
    QVERIFY(!KVXFileState().lastTimeBefore({ 1700000010, 0 }, s));
}

// Two copies of one file compare in whole seconds: a copy carried through a
// device that keeps seconds only is neither older nor newer than its source,
// and a copy given a later second is newer. The times are set as the sync
// sets them, on real files.
void TstFileState::whichCopyIsNewer_data()
{
    QTest::addColumn<qint64>("firstNs");
    QTest::addColumn<qint64>("secondNs");
    QTest::addColumn<bool>("firstOlder");
    QTest::addColumn<bool>("secondOlder");
    const qint64 s = 1000000000;
    QTest::newRow("the same time") << 1700000000 * s + 5 << 1700000000 * s + 5 << false << false;
    QTest::newRow("a fraction apart, as a copy cut to its second")
        << 1700000000 * s + 900000000 << 1700000000 * s << false << false;
    QTest::newRow("a fraction apart, the later in the same second")
        << 1700000000 * s + 1 << 1700000000 * s + 999999999 << false << false;
    QTest::newRow("a second apart")
        << 1700000000 * s + 999999999 << 1700000001 * s << true << false;
    QTest::newRow("a day apart, the other way")
        << 1700086400 * s << 1700000000 * s + 500000000 << false << true;
}

void TstFileState::whichCopyIsNewer()
{
    QFETCH(qint64, firstNs);
    QFETCH(qint64, secondNs);
    QFETCH(bool, firstOlder);
    QFETCH(bool, secondOlder);
    const qint64 s = 1000000000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.wj2"));
    const QString second = dir.filePath(QStringLiteral("second.wj2"));
    const auto setTime = [](const QString &path, qint64 ns) {
        const struct timespec times[2]
            = { { 0, UTIME_OMIT }, { time_t(ns / 1000000000), long(ns % 1000000000) } };
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    QVERIFY(write(first, "bytes") && write(second, "bytes"));
    QVERIFY(setTime(first, firstNs) && setTime(second, secondNs));
    const KVXFileState one = KVXFileState::at(first);
    const KVXFileState other = KVXFileState::at(second);
    QCOMPARE(one.olderCopyThan(other), firstOlder);
    QCOMPARE(other.olderCopyThan(one), secondOlder);
    QCOMPARE(one.copyTime().olderThan(other.copyTime()), firstOlder);
    QCOMPARE(other.copyTime().newerThan(one.copyTime()), firstOlder);
    QCOMPARE(one.copyTime().sameAs(other.copyTime()), !firstOlder && !secondOlder);
    QCOMPARE(one.copyTime().kept().toSecsSinceEpoch(), firstNs / s);
    QVERIFY(KVXFileState::CopyTime::fromKept(one.modifiedAt()).sameAs(one.copyTime()));
    QVERIFY(!one.olderCopyThan(KVXFileState()) && !KVXFileState().olderCopyThan(one));
    QVERIFY(!KVXFileState().copyTime().isValid());

    // A copy made newer than every time known: a whole second, the access
    // time left as it was.
    const struct timespec accessed = one.accessed();
    QVERIFY(KVXFileState::setCopyTime(first, secondNs / s + 1));
    const KVXFileState stamped = KVXFileState::at(first);
    QVERIFY(other.olderCopyThan(stamped));
    QCOMPARE(qint64(stamped.modified().tv_nsec), qint64(0));
    QCOMPARE(qint64(stamped.accessed().tv_sec), qint64(accessed.tv_sec));
    QCOMPARE(qint64(stamped.accessed().tv_nsec), qint64(accessed.tv_nsec));
}

// A copy carries its source's two times to the nanosecond, so the sync finds
// an untouched pair with equal times.
void TstFileState::aCopyTakesItsSourcesTimes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    QVERIFY(write(source, "bytes") && write(copy, "bytes"));
    const struct timespec times[2] = { { 1600000000, 123456789 }, { 1700000000, 987654321 } };
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0) == 0);
    const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const bool given = KVXFileState::at(source).giveTimesTo(fd);
    ::close(fd);
    QVERIFY(given);
    const KVXFileState copied = KVXFileState::at(copy);
    QVERIFY(copied.mayHoldSameBytesAs(KVXFileState::at(source)));
    QCOMPARE(qint64(copied.accessed().tv_sec), qint64(1600000000));
    QCOMPARE(qint64(copied.accessed().tv_nsec), qint64(123456789));
    QCOMPARE(copied.modifiedAt(), QDateTime::fromMSecsSinceEpoch(qint64(1700000000) * 1000 + 987));
    QVERIFY(!KVXFileState().giveTimesTo(fd));
}

void TstFileState::changedWithinTheSyncSecond_data()
{
    QTest::addColumn<int>("copyAfterSync");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<bool>("bytesAsked");
    QTest::addColumn<int>("weighedAfterSync");
    QTest::newRow("the copy synchronised") << 0 << true << true << 0;
    QTest::newRow("changed within the second") << 0 << false << true << 1;
    QTest::newRow("a later second") << 3 << false << false << 3;
    QTest::newRow("an earlier second") << -2 << false << false << -2;
}

// The synchronisation's rule, asked of the owner: a copy whose bytes changed
// within the second of its last synchronisation counts a second newer, and
// its bytes are read only when the seconds alone cannot tell.
void TstFileState::changedWithinTheSyncSecond()
{
    QFETCH(int, copyAfterSync);
    QFETCH(bool, sameBytes);
    QFETCH(bool, bytesAsked);
    QFETCH(int, weighedAfterSync);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("copy.wj2"));
    QVERIFY(write(path, "bytes"));
    const qint64 synced = 1700000000;
    QVERIFY(KVXFileState::setCopyTime(path, synced + copyAfterSync));
    const auto lastSync = KVXFileState::CopyTime::fromKept(QDateTime::fromSecsSinceEpoch(synced));
    bool asked = false;
    const KVXFileState::CopyTime weighed
        = KVXFileState::at(path).copyTime().sinceSync(lastSync, [&] {
              asked = true;
              return sameBytes;
          });
    QCOMPARE(asked, bytesAsked);
    QCOMPARE(weighed.kept().toSecsSinceEpoch(), synced + weighedAfterSync);
    QCOMPARE(weighed.newerThan(lastSync), weighedAfterSync > 0);
    QCOMPARE(weighed.sameAs(lastSync), weighedAfterSync == 0);
    // Nothing to weigh against: the copy's own time.
    const KVXFileState::CopyTime own = KVXFileState::at(path).copyTime();
    QVERIFY(own.sinceSync(KVXFileState::CopyTime(), [] { return false; }).sameAs(own));
}

KVX_TEST_MAIN(TstFileState, KvxTest::Names)

#include "tst_filestate.moc"

// Files handed to another program lie outside the temporary folder that goes
// when the program ends, and go themselves some days later.
#include "core/kvxtempdir.h"
#include "script/kvxphotoalbumdialog.h"
#include "tests/common/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Opening with WriteOnly also empties a file that was there. The byte count is compared so that a
// short write fails the test here, not later as a puzzling mismatch. The file is flushed and
// closed when it goes out of scope, before the caller reads it.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty one. Callers look for content
// known not to be empty, so a failed read still fails their checks.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Moves access and modification time back by the given number of days. Call it after the last
// write into a folder, because creating an entry there sets the folder's modification time to now
// again.
bool setAge(const QString &path, int days)
{
    const qint64 when = QDateTime::currentDateTime().addDays(-days).toSecsSinceEpoch();
    const timeval times[2] = { { time_t(when), 0 }, { time_t(when), 0 } };
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

// QtTest runs each test once for every row its _data slot adds. All rows work on the same
// hand-over root on disk, so what one row leaves there is met by the next.
class TstHandOver : public QObject
{
    Q_OBJECT

private slots:
    void foldersAgeOut_data();
    void foldersAgeOut();
    void albumPageTakesItsPictures();
    void linkAtTheFoldersNameIsNotFollowed_data();
    void linkAtTheFoldersNameIsNotFollowed();
    void foldersBesideABlockedRootAgeOut_data();
    void foldersBesideABlockedRootAgeOut();
    void otherAddressesStay_data();
    void otherAddressesStay();
};

void TstHandOver::foldersAgeOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a day old") << "kvx-jung" << 1 << true;
    // One day inside the limit, and the next row one day past it: with a limit of 7 the ages are 6
    // and 8. That distance also absorbs the hour a clock change can add or take in addDays.
    QTest::newRow("six days old") << "kvx-sechs" << KVXTempDir::HandOverDays - 1 << true;
    QTest::newRow("eight days old") << "kvx-alt" << KVXTempDir::HandOverDays + 1 << false;
    // This name lacks the "kvx-" of the other rows, so a folder far past the limit must stay
    // because of its name alone.
    QTest::newRow("not ours, however old") << "fremd" << 100 << true;
}

// The first call supplies a fresh folder, then an aged one is planted beside it. The second call
// is the one that must sweep the root.
void TstHandOver::foldersAgeOut()
{
    QFETCH(QString, name);
    QFETCH(int, days);
    QFETCH(bool, kept);
    const QString first = KVXTempDir::handOverFolder();
    QVERIFY(!first.isEmpty());
    QVERIFY(!KVXTempDir::contains(first));
    // Qt's permission flags are grouped by hex digit, not octal: 0x0070 is the group and 0x0007
    // everyone else. Both must be empty, so that other users can't read what is handed over.
    QCOMPARE(int(QFile::permissions(first) & 0x0077), 0);
    const QString old = KVXTempDir::handOverRoot() + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(old));
    QVERIFY(writeBytes(old + QStringLiteral("/anhang.pdf"), "%PDF"));
    QVERIFY(setAge(old, days));

    const QString second = KVXTempDir::handOverFolder();
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    QCOMPARE(QFile::exists(old + QStringLiteral("/anhang.pdf")), kept);
    // The sweep of the second call must spare a folder just handed out, as another program may
    // still be reading from it.
    QVERIFY(QFileInfo(first).isDir());
    QDir(old).removeRecursively();
}

// The page for the browser and the pictures of the temporary folder it names
// move to a hand-over folder; the copy names the moved pictures, and names
// outside the temporary folder stay as they were.
void TstHandOver::albumPageTakesItsPictures()
{
    const QString picture = KVXTempDir::createFile(QStringLiteral("bild"), QStringLiteral(".jpg"));
    QVERIFY(writeBytes(picture, "JPEG"));
    const QString page = KVXTempDir::createFile(QStringLiteral("album"), QStringLiteral(".html"));
    const QByteArray html = "<img src=\"file://" + QFile::encodeName(picture)
        + "\"><img src=\"file:///usr/share/bild.png\"><img src=\"file://"
        + QFile::encodeName(picture) + "\">";
    QVERIFY(writeBytes(page, html));

    const QUrl handed = KVXPhotoAlbumDialog::handOver(QUrl::fromLocalFile(page));
    QVERIFY(handed.isLocalFile());
    const QString copy = handed.toLocalFile();
    QVERIFY(copy != page);
    QVERIFY(copy.startsWith(KVXTempDir::handOverRoot() + QLatin1Char('/')));
    const QString text = QString::fromLatin1(readBytes(copy));
    QVERIFY2(!text.contains(picture), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("file:///usr/share/bild.png")));
    // match() finds the first address only. The temporary picture comes first in the page written
    // above, so this is its new address and not the one under /usr/share.
    const QRegularExpression moved(QStringLiteral("src=\"(file://[^\"]+)\""));
    const QString movedPicture = QUrl(moved.match(text).captured(1)).toLocalFile();
    QCOMPARE(QFileInfo(movedPicture).absolutePath(), QFileInfo(copy).absolutePath());
    QCOMPARE(readBytes(movedPicture), QByteArray("JPEG"));
    // One copy of a picture named twice.
    QCOMPARE(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files).size(), 2);
}

// A link or a FIFO put where the hand-over folders lie leads nowhere: the
// folder a link names keeps its mode and gets nothing. The hand-over still
// gets a fresh folder of its own beside that name, which outlives the
// program, so that what is handed over is there when the other program
// reads it.
void TstHandOver::linkAtTheFoldersNameIsNotFollowed_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("a link") << false;
    QTest::newRow("a FIFO") << true;
}

void TstHandOver::linkAtTheFoldersNameIsNotFollowed()
{
    QFETCH(bool, fifo);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // Mode 0755 differs from the 0700 expected of a hand-over folder, so a mode change made
    // through the link would show below.
    QVERIFY(QFile::setPermissions(outside.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    const QString root = KVXTempDir::handOverRoot();
    struct stat info;
    // lstat looks at the name itself, not at what a link leads to. A leftover link has to be
    // unlinked first, since removing recursively through it would empty the folder it names.
    if (::lstat(QFile::encodeName(root).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
        QCOMPARE(::unlink(QFile::encodeName(root).constData()), 0);
    QVERIFY(!QFileInfo::exists(root) || QDir(root).removeRecursively());
    QVERIFY(QDir().mkpath(QFileInfo(root).absolutePath()));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(root).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(outside.path(), root));

    // Both ways to a folder are tried while the name is blocked: the direct call here and the
    // album's handOver below.
    const QString folder = KVXTempDir::handOverFolder();
    const QString picture = KVXTempDir::createFile(QStringLiteral("bild"), QStringLiteral(".jpg"));
    QVERIFY(writeBytes(picture, "JPEG"));
    const QString page = KVXTempDir::createFile(QStringLiteral("album"), QStringLiteral(".html"));
    QVERIFY(writeBytes(page, "<img src=\"file://" + QFile::encodeName(picture) + "\">"));
    const QUrl handed = KVXPhotoAlbumDialog::handOver(QUrl::fromLocalFile(page));

    QCOMPARE(::stat(QFile::encodeName(outside.path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0755));
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // A folder of the user's own, beside the name, not through it.
    for (const QString &made : { folder, QFileInfo(handed.toLocalFile()).absolutePath() }) {
        // The dash matters: a path through the blocked name would go on with a slash instead.
        QVERIFY2(made.startsWith(root + QLatin1Char('-')), qPrintable(made));
        // With stat, a link to a folder would pass the next check as well.
        QCOMPARE(::lstat(QFile::encodeName(made).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QVERIFY(!made.startsWith(KVXTempDir::path()));
    }
    // handOver gives back the address it got when it moves nothing, so a different one shows that
    // a copy was made.
    QVERIFY(handed != QUrl::fromLocalFile(page));
    QVERIFY(QFileInfo::exists(handed.toLocalFile()));
    QVERIFY(fifo || QFileInfo(root).isSymLink());
    // Removes the link or FIFO itself, not the folder behind the link, and frees the name for the
    // next row.
    QVERIFY(QFile::remove(root));
    QDir(folder).removeRecursively();
    QDir(QFileInfo(handed.toLocalFile()).absolutePath()).removeRecursively();
}

void TstHandOver::foldersBesideABlockedRootAgeOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a day old") << "handover-Jung12" << 1 << true;
    QTest::newRow("eight days old") << "handover-Alt345" << KVXTempDir::HandOverDays + 1 << false;
    // The aged names above have six letters or digits after the dash, this one has not. It must
    // stay even at 100 days, because a folder of the user's may begin the same way.
    QTest::newRow("a user's name alike") << "handover-meine-pdfs" << 100 << true;
}

// Each mail or album handed over while something else has the root's name
// gets a folder beside it: those age and go as the folders in the root do.
void TstHandOver::foldersBesideABlockedRootAgeOut()
{
    QFETCH(QString, name);
    QFETCH(int, days);
    QFETCH(bool, kept);
    const QString root = KVXTempDir::handOverRoot();
    QVERIFY(!QFileInfo::exists(root) || QDir(root).removeRecursively() || QFile::remove(root));
    QVERIFY(QDir().mkpath(QFileInfo(root).absolutePath()));
    // mkfifo fails when the name is taken, so success also shows that the root was free.
    QCOMPARE(::mkfifo(QFile::encodeName(root).constData(), 0600), 0);

    const QString first = KVXTempDir::handOverFolder();
    QVERIFY2(first.startsWith(root + QLatin1Char('-')), qPrintable(first));
    QVERIFY(writeBytes(first + QStringLiteral("/Bericht.pdf"), "%PDF"));
    // Lies next to the root, not in it, where the folders made during a blockade end up.
    const QString old = QFileInfo(root).absolutePath() + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(old));
    QVERIFY(writeBytes(old + QStringLiteral("/Bericht.pdf"), "%PDF"));
    QVERIFY(setAge(old, days));

    const QString second = KVXTempDir::handOverFolder();
    QVERIFY(second.startsWith(root + QLatin1Char('-')));
    QVERIFY(second != first);
    QCOMPARE(QFile::exists(old + QStringLiteral("/Bericht.pdf")), kept);
    QVERIFY(QFile::exists(first + QStringLiteral("/Bericht.pdf")));
    for (const QString &made : { first, second, old })
        QDir(made).removeRecursively();
    // Succeeds only if something still has the root's name, so neither call may have cleared the
    // FIFO away.
    QVERIFY(QFile::remove(root));
}

void TstHandOver::otherAddressesStay_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("web address") << QUrl(QStringLiteral("https://example.org/album.html"));
    QTest::newRow("page outside the temporary folder")
        << QUrl::fromLocalFile(QStringLiteral("/usr/share/doc/index.html"));
    // The album page above is moved out of the temporary folder, but a picture address from there
    // comes back as it is: the place alone doesn't decide.
    QTest::newRow("picture in the temporary folder")
        << QUrl::fromLocalFile(KVXTempDir::filePath(QStringLiteral("bild.jpg")));
}

void TstHandOver::otherAddressesStay()
{
    QFETCH(QUrl, url);
    QCOMPARE(KVXPhotoAlbumDialog::handOver(url), url);
}

KVX_TEST_MAIN(TstHandOver, KvxTest::Names)
#include "tst_handover.moc"

// Giving a file a name without ever replacing what has it, on a file system
// with and without hard links, files without a name and the exclusive
// rename: the name is given where it is free, and what has it stays.
#include "tests/common/nohardlinks.h"

#include "platform/kvxfileplacing.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using namespace KvxTest::NoHardLinks;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray name(const QString &path)
{
    return QFile::encodeName(path);
}
} // namespace

class TstFilePlacing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placesWithoutReplacing_data();
    void placesWithoutReplacing();
    void namesAnUnnamedFile_data();
    void namesAnUnnamedFile();
    void placesWholeOrNot_data();
    void placesWholeOrNot();

private:
    void fileSystems();
    QTemporaryDir *m_dir = nullptr;
};

void TstFilePlacing::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TstFilePlacing::cleanup()
{
    setRoot(QString());
    setFixedFolder(QString());
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

// With the calls a new name costs there, in their order: one exclusive
// rename wherever the file system has it (a second name and an unlink are
// two steps that a kill can leave half done); a second name, then the first
// name goes, only where it has none; a plain rename only where it has
// neither. A taken name is refused at the first call that meets it.
void TstFilePlacing::fileSystems()
{
    QTest::addColumn<int>("lacking");
    QTest::addColumn<QByteArray>("placing");
    QTest::addColumn<QByteArray>("refusing");
    QTest::newRow("ext4: one exclusive rename, no link")
        << 0 << QByteArray("renameat2/noreplace") << QByteArray("renameat2/noreplace");
    QTest::newRow("no exclusive rename: link, then unlink")
        << int(ExclusiveRename) << QByteArray("renameat2/noreplace link unlink")
        << QByteArray("renameat2/noreplace link");
    QTest::newRow("vfat: no hard links, no unnamed files; one exclusive rename")
        << UsbStick << QByteArray("renameat2/noreplace") << QByteArray("renameat2/noreplace");
    QTest::newRow("older vfat: none of them; the link fails, then a rename")
        << (UsbStick | ExclusiveRename) << QByteArray("renameat2/noreplace link rename")
        << QByteArray("renameat2/noreplace link");
}

void TstFilePlacing::placesWithoutReplacing_data()
{
    fileSystems();
}

// A free name is given, the old name goes; a name held by a file, a link
// or a link that leads nowhere stays as it was, with EEXIST. The caller's
// last resort is asked for only where neither an exclusive rename nor a
// second name exists; replace takes the name whatever has it.
void TstFilePlacing::placesWithoutReplacing()
{
    QFETCH(int, lacking);
    QFETCH(QByteArray, placing);
    QFETCH(QByteArray, refusing);
    const bool noWay = (lacking & HardLinks) && (lacking & ExclusiveRename);
    const QString from = m_dir->filePath(QStringLiteral("neu"));
    const QString free = m_dir->filePath(QStringLiteral("frei"));
    const QString file = m_dir->filePath(QStringLiteral("datei"));
    const QString link = m_dir->filePath(QStringLiteral("verweis"));
    const QString dangling = m_dir->filePath(QStringLiteral("ins-leere"));
    QVERIFY(write(from, "neu") && write(file, "alt"));
    QVERIFY(QFile::link(file, link));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("fehlt")), dangling));
    setRoot(m_dir->path(), lacking);

    for (const QString &taken : { file, link, dangling }) {
        errno = 0;
        QVERIFY2(!KVXFilePlacing::placeNew(name(from), name(taken)), qPrintable(taken));
        QCOMPARE(errno, EEXIST);
        QCOMPARE(takeCalls(), refusing);
        QCOMPARE(contentOf(from), QByteArray("neu"));
    }
    QCOMPARE(contentOf(file), QByteArray("alt"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), file);
    QVERIFY(QFileInfo(dangling).isSymLink());

    QVERIFY(KVXFilePlacing::placeNew(name(from), name(free)));
    QCOMPARE(takeCalls(), placing);
    QCOMPARE(contentOf(free), QByteArray("neu"));
    QVERIFY(!QFileInfo::exists(from));
    struct stat placed;
    QCOMPARE(::stat(name(free).constData(), &placed), 0);
    QCOMPARE(placed.st_nlink, nlink_t(1));

    // A second name, where the file system has hard links; never over a taken name.
    errno = 0;
    const bool linked
        = KVXFilePlacing::secondName(name(free), name(m_dir->filePath(QStringLiteral("zwilling"))));
    QCOMPARE(linked, !(lacking & HardLinks));
    QVERIFY(linked || errno != EEXIST);
    QVERIFY(!KVXFilePlacing::secondName(name(free), name(file)));
    QCOMPARE(errno, EEXIST);
    QVERIFY(!KVXFilePlacing::renameIfFree(name(free), name(dangling)));
    QCOMPARE(errno, EEXIST);

    // The last resort, where there is no other way.
    int asked = 0;
    const QString second = m_dir->filePath(QStringLiteral("zweite"));
    QVERIFY(write(from, "wieder"));
    const bool placedAgain = KVXFilePlacing::placeNew(name(from), name(second), [&]() {
        ++asked;
        return write(second, contentOf(from)) && QFile::remove(from);
    });
    QVERIFY(placedAgain);
    QCOMPARE(asked, noWay ? 1 : 0);
    QCOMPARE(contentOf(second), QByteArray("wieder"));
    QVERIFY(!QFileInfo::exists(from));

    QVERIFY(KVXFilePlacing::replace(name(second), name(file)));
    QCOMPARE(contentOf(file), QByteArray("wieder"));
    QVERIFY(KVXFilePlacing::replace(name(free), name(link)));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(link), QByteArray("neu"));
}

void TstFilePlacing::namesAnUnnamedFile_data()
{
    fileSystems();
}

// A file without a name, where the file system has them, gets a free name
// and never a taken one; where it has none, there is nothing to name and
// the caller takes a temporary name instead.
void TstFilePlacing::namesAnUnnamedFile()
{
    QFETCH(int, lacking);
    const QString taken = m_dir->filePath(QStringLiteral("belegt"));
    const QString free = m_dir->filePath(QStringLiteral("frei"));
    QVERIFY(write(taken, "alt"));
    setRoot(m_dir->path(), lacking);
    const int fd = KVXFilePlacing::openUnnamed(name(m_dir->path()), S_IRUSR | S_IWUSR);
    if (lacking & UnnamedFiles) {
        QCOMPARE(fd, -1);
        QCOMPARE(errno, EOPNOTSUPP);
        return;
    }
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "ohne Namen", 10), ssize_t(10));
    errno = 0;
    QVERIFY(!KVXFilePlacing::nameUnnamed(fd, name(taken)));
    QCOMPARE(errno, EEXIST);
    QCOMPARE(contentOf(taken), QByteArray("alt"));
    const bool named = KVXFilePlacing::nameUnnamed(fd, name(free));
    ::close(fd);
    QVERIFY(named);
    QCOMPARE(contentOf(free), QByteArray("ohne Namen"));
}

void TstFilePlacing::placesWholeOrNot_data()
{
    fileSystems();
}

// Where the first name cannot go (its folder is not writable), a second name
// made meanwhile goes again: the file keeps one name, the one it had, and
// the placing fails with the reason.
void TstFilePlacing::placesWholeOrNot()
{
    QFETCH(int, lacking);
    const QString fixedFolder = m_dir->filePath(QStringLiteral("fest"));
    QVERIFY(QDir().mkdir(fixedFolder));
    const QString from = fixedFolder + QStringLiteral("/neu");
    const QString to = m_dir->filePath(QStringLiteral("frei"));
    QVERIFY(write(from, "neu"));
    setRoot(m_dir->path(), lacking);
    setFixedFolder(fixedFolder);
    const bool placed = KVXFilePlacing::placeNew(name(from), name(to));
    const int error = errno;
    const QByteArray calls = takeCalls();
    setFixedFolder(QString());
    // Only there does the placing make a second name of its own.
    if ((lacking & ExclusiveRename) && !(lacking & HardLinks)) {
        QVERIFY(!placed);
        QCOMPARE(error, EACCES);
        QCOMPARE(calls, QByteArray("renameat2/noreplace link unlink unlink"));
        QVERIFY(!QFileInfo::exists(to));
    } else {
        QVERIFY(placed);
        QVERIFY(!QFileInfo::exists(from));
    }
    QCOMPARE(contentOf(placed ? to : from), QByteArray("neu"));
    struct stat left;
    QCOMPARE(::stat(name(placed ? to : from).constData(), &left), 0);
    QCOMPARE(left.st_nlink, nlink_t(1));
}

KVX_TEST_MAIN(TstFilePlacing, KvxTest::Names)

#include "tst_fileplacing.moc"

// A run that is killed leaves the files it was writing under temporary names
// and its private temporary folder. They go at the next write into their
// folder or the next start, and only they: a name without the program's
// mark, one of a process still running, of another host or of another user,
// and a link stay.
#include "core/kvxtempdir.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"
#include "tests/common/forkedchild.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A child that does its work, tells the parent the path it made and waits
// to be killed (or kept alive until the test ends it).
class Child
{
public:
    explicit Child(const std::function<QByteArray()> &work)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = KvxTest::forkAlone();
        if (m_pid == 0) {
            ::close(fds[0]);
            const QByteArray made = work() + '\n';
            if (::write(fds[1], made.constData(), size_t(made.size())) != made.size())
                _exit(2);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while (m_pid > 0 && !m_made.endsWith('\n')
               && (got = ::read(fds[0], buffer, sizeof buffer)) > 0)
            m_made.append(buffer, int(got));
        ::close(fds[0]);
        m_made.chop(1);
    }
    ~Child() { kill(); }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        KvxTest::waitForChild(m_pid, &status);
        m_pid = -m_pid;
    }
    pid_t pid() const { return m_pid < 0 ? -m_pid : m_pid; }
    QString made() const { return QFile::decodeName(m_made); }

private:
    pid_t m_pid = 0;
    QByteArray m_made;
};

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QString nameIn(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).fileName();
}

bool giveToNobody(const QString &path)
{
    return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

} // namespace

class TstLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void temporariesOfAKilledWriteGo();
    void temporaryFolderOfAKilledRunGoes();
    void foldersTheProgramDidNotMakeStay_data();
    void foldersTheProgramDidNotMakeStay();
    void liveRunOfAnotherPidNamespaceKeepsItsFolder_data();
    void liveRunOfAnotherPidNamespaceKeepsItsFolder();
    void liveRunOfAnotherPidNamespaceKeepsItsTemporary();
    void staleFolderKeepsWhatIsNotTheUsers();

private:
    QTemporaryDir m_dir;
};

void TstLeftovers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The system's temporary folder is everyone's; this test's is its own.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
}

void TstLeftovers::temporariesOfAKilledWriteGo()
{
    const QString folder = m_dir.filePath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray target = QFile::encodeName(folder + QStringLiteral("/Bau.note"));
    // Each child is stopped halfway through a write, its temporary file made
    // and locked as every writer holds it while it lives.
    const auto halfWritten = [&target]() {
        const QByteArray temp = KVXFilePlacing::temporaryName(target, ::getpid(), 0);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || !KVXOwnSweep::holdForRun(fd, temp) || ::write(fd, "halb", 4) != 4)
            _exit(3);
        return temp;
    };
    Child killed(halfWritten);
    Child running(halfWritten);
    QVERIFY(!killed.made().isEmpty());
    QVERIFY(!running.made().isEmpty());
    killed.kill();
    const pid_t gone = killed.pid();

    const QByteArray dead = KVXFilePlacing::temporaryName(target, gone, 7);
    QString otherHost = nameIn(dead);
    QVERIFY(otherHost.contains(QLatin1Char('@')));
    otherHost.replace(QRegularExpression(QStringLiteral("@[^@]*\\.tmp$")),
                      QStringLiteral("@anderer-rechner.tmp"));
    const QString before = QStringLiteral(".Bau.note.~kvxdesk-%1-2.tmp").arg(gone);
    const QString others = QStringLiteral(".Alt.note.~kvxdesk-%1-0.tmp").arg(gone);
    const QString link = QStringLiteral(".Link.note.~kvxdesk-%1-0.tmp").arg(gone);
    const QString victim = m_dir.filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeFile(victim, "des Benutzers"));
    QVERIFY(writeFile(QFile::decodeName(dead), "halb"));
    QVERIFY(writeFile(folder + QLatin1Char('/') + otherHost, "halb"));
    QVERIFY(writeFile(folder + QLatin1Char('/') + before, "halb"));
    QVERIFY(writeFile(folder + QLatin1Char('/') + others, "halb"));
    QVERIFY(giveToNobody(folder + QLatin1Char('/') + others));
    QVERIFY(QFile::link(victim, folder + QLatin1Char('/') + link));
    const QStringList users { QStringLiteral("Bau.note.tmp"),
                              QStringLiteral(".Bau.note.~kvxdesk-meins.tmp"),
                              QStringLiteral("Bau.note.~kvxdesk-%1-0.tmp").arg(gone) };
    for (const QString &name : users)
        QVERIFY(writeFile(folder + QLatin1Char('/') + name, "des Benutzers"));

    // The next write into the folder.
    QVERIFY(KVXFilePlacing::writeOver(KVXFilePlacing::Beside::SavedNote, target, "neu", 0600));
    QStringList kept = users
        + QStringList { QStringLiteral("Bau.note"), nameIn(QFile::encodeName(running.made())),
                        otherHost, others, link };
    kept.sort();
    QCOMPARE(entries(folder), kept);
    QCOMPARE(QFile::symLinkTarget(folder + QLatin1Char('/') + link), victim);

    // Once the other process is gone too, the next start takes its file.
    running.kill();
    QCOMPARE(KVXFilePlacing::removeLeftovers(QFile::encodeName(folder)), 1);
    kept.removeOne(nameIn(QFile::encodeName(running.made())));
    QCOMPARE(entries(folder), kept);
    QFile in(victim);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("des Benutzers"));
}

void TstLeftovers::temporaryFolderOfAKilledRunGoes()
{
    const QString temp = QDir::tempPath();
    QCOMPARE(temp, m_dir.filePath(QStringLiteral("tmp")));
    // Each child makes its temporary folder and puts a copy of the settings
    // in it, as a run does.
    const auto run = []() {
        const QString copy = KVXTempDir::createFile(QStringLiteral("settings-"));
        if (copy.isEmpty() || !writeFile(copy, "[General]\n"))
            _exit(3);
        return QFile::encodeName(KVXTempDir::path());
    };
    Child killed(run);
    Child running(run);
    QVERIFY(QFileInfo(killed.made()).isDir());
    QVERIFY(QFileInfo(running.made()).isDir());
    killed.kill();
    const pid_t gone = killed.pid();

    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeFile(outside + QStringLiteral("/keep.txt"), "des Benutzers"));
    const QString link = QStringLiteral("kvxdesk-%1-Ab12Cd").arg(gone);
    QVERIFY(QFile::link(outside, temp + QLatin1Char('/') + link));
    const QString others = QStringLiteral("kvxdesk-%1-Xy34Zw").arg(gone);
    QVERIFY(QDir(temp).mkdir(others));
    QVERIFY(giveToNobody(temp + QLatin1Char('/') + others));
    const QStringList users { QStringLiteral("kvxdesk-abcdef"),
                              QStringLiteral("kvxdesk-%1-meins").arg(gone),
                              QStringLiteral("kvxdesk-%1").arg(gone) };
    for (const QString &name : users)
        QVERIFY(QDir(temp).mkdir(name));
    QVERIFY(writeFile(temp + QStringLiteral("/kvxdesk-%1-Qw56Er").arg(gone), "eine Datei"));

    // This process's own folder is made now, which takes what the killed
    // run left.
    const QString own = KVXTempDir::path();
    QVERIFY(!own.isEmpty());
    QVERIFY(!QFileInfo::exists(killed.made()));
    QStringList kept = users
        + QStringList { QFileInfo(own).fileName(), QFileInfo(running.made()).fileName(), link,
                        others, QStringLiteral("kvxdesk-%1-Qw56Er").arg(gone) };
    kept.sort();
    QCOMPARE(entries(temp), kept);
    QCOMPARE(entries(outside), QStringList { QStringLiteral("keep.txt") });

    // The next start takes the folder of the run that ended since.
    running.kill();
    QCOMPARE(KVXTempDir::removeLeftovers(), 1);
    kept.removeOne(QFileInfo(running.made()).fileName());
    QCOMPARE(entries(temp), kept);
    QVERIFY(QFileInfo(own).isDir());
}

// What a user or another host put in the temporary folder under a name like
// the program's is never swept, whatever it holds: only a folder named as a
// run of this host names it and holding the mark that run put in it goes.
void TstLeftovers::foldersTheProgramDidNotMakeStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("mark"); // put inside, where not empty
    // A run's folder as the program names it: "~kvxdesk-PID@HOST-XXXXXX".
    const QString host = QString::fromLatin1(KVXOwnNames::hostName());
    QTest::newRow("a user's backup folder") << "kvxdesk-%1-Backup" << QByteArray();
    QTest::newRow("an older build's name") << "kvxdesk-%1-Ab12Cd" << QByteArray();
    QTest::newRow("another host's live run")
        << "~kvxdesk-%1@anderer-rechner-Ab12Cd"
        << KVXOwnNames::runFolderMark(0, QStringLiteral("anderer-rechner"));
    QTest::newRow("the name, no mark inside")
        << QStringLiteral("~kvxdesk-%1@%2-Ab12Cd").arg(QStringLiteral("%1"), host) << QByteArray();
    QTest::newRow("another run's mark")
        << QStringLiteral("~kvxdesk-%1@%2-Cd34Ef").arg(QStringLiteral("%1"), host)
        << KVXOwnNames::runFolderMark(1, host);
}

void TstLeftovers::foldersTheProgramDidNotMakeStay()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, mark);
    Child killed([]() { return QByteArray("gone"); });
    killed.kill();
    const pid_t gone = killed.pid();
    QVERIFY(gone > 0);
    name = name.arg(gone);
    mark.replace("kvxdesk 0@", "kvxdesk " + QByteArray::number(gone) + '@');
    const QString folder = QDir::tempPath() + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/Bautagebuch.wj2"), "des Benutzers"));
    if (!mark.isEmpty())
        QVERIFY(writeFile(folder + QLatin1Char('/') + KVXOwnNames::RunFolderMarkName, mark));
    KVXTempDir::removeLeftovers();
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Bautagebuch.wj2")));
    QVERIFY(QDir(folder).removeRecursively());
}

namespace {
// A number that names no process here: a child that has ended.
pid_t goneNumber()
{
    Child gone([]() { return QByteArray("gone"); });
    gone.kill();
    return gone.pid();
}

// Makes path exclusively and holds it locked as a live run does, in the
// child that calls it, under whatever number the name carries.
void makeHeld(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || !KVXOwnSweep::holdForRun(fd, path)
        || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        _exit(3);
}
} // namespace

// A run in a container or sandbox that shares the host's name and the
// temporary folder has a number that names no process here, or another
// one: number 1 where the run was the container's first process, which is
// always alive here. Its folder, with a picture in it, stays while the run
// lives, for the lock it holds on its mark; once it ended, the next start
// takes it, whatever its number names here.
void TstLeftovers::liveRunOfAnotherPidNamespaceKeepsItsFolder_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("a number that names no process") << int(goneNumber());
    QTest::newRow("number 1, a container's first process") << 1;
    QTest::newRow("the number of a live process of ours") << int(::getppid());
}

void TstLeftovers::liveRunOfAnotherPidNamespaceKeepsItsFolder()
{
    QFETCH(int, number);
    const QString host = QString::fromLatin1(KVXOwnNames::hostName());
    const QString folder = QDir::tempPath() + QLatin1Char('/')
        + KVXOwnNames::runFolderTemplate(number).replace(QStringLiteral("XXXXXX"),
                                                         QStringLiteral("Ns12Ab"));
    Child sandboxed([&]() {
        if (!QDir().mkdir(folder))
            _exit(3);
        makeHeld(QFile::encodeName(folder + QLatin1Char('/') + KVXOwnNames::RunFolderMarkName),
                 KVXOwnNames::runFolderMark(number, host));
        if (!writeFile(folder + QStringLiteral("/wjt_temp.1.2.pic"), "JPEG"))
            _exit(3);
        return QFile::encodeName(folder);
    });
    QCOMPARE(sandboxed.made(), folder);

    KVXTempDir::removeLeftovers();
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/wjt_temp.1.2.pic")));

    sandboxed.kill();
    KVXTempDir::removeLeftovers();
    QVERIFY(!QFileInfo::exists(folder));
}

// The same for a file the placing writes into a shared folder (the notes
// of saved documents, the settings' safety copies): the write of another
// run beside it leaves it while its writer lives.
void TstLeftovers::liveRunOfAnotherPidNamespaceKeepsItsTemporary()
{
    const QString folder = m_dir.filePath(QStringLiteral("shared-notes"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray target = QFile::encodeName(folder + QStringLiteral("/Bau.note"));
    const QByteArray temp = KVXFilePlacing::temporaryName(target, goneNumber(), 0);
    Child sandboxed([&]() {
        makeHeld(temp, "halb");
        return temp;
    });
    QCOMPARE(QFile::encodeName(sandboxed.made()), temp);

    QVERIFY(KVXFilePlacing::writeOver(KVXFilePlacing::Beside::SavedNote, target, "neu", 0600));
    QVERIFY(QFileInfo::exists(QFile::decodeName(temp)));

    sandboxed.kill();
    QCOMPARE(KVXFilePlacing::removeLeftovers(QFile::encodeName(folder)), 1);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(temp)));
}

// In the folder of a run that ended, what another user put there and what
// a link leads to stay; the folder stays with it, and only the user's own
// entries go.
void TstLeftovers::staleFolderKeepsWhatIsNotTheUsers()
{
    const pid_t number = goneNumber();
    const QString folder = QDir::tempPath() + QLatin1Char('/')
        + KVXOwnNames::runFolderTemplate(number).replace(QStringLiteral("XXXXXX"),
                                                         QStringLiteral("Fr34Cd"));
    const QString outside = m_dir.filePath(QStringLiteral("kept-outside"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeFile(outside + QStringLiteral("/keep.txt"), "des Benutzers"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/pages")));
    QVERIFY(writeFile(
        folder + QLatin1Char('/') + KVXOwnNames::RunFolderMarkName,
        KVXOwnNames::runFolderMark(number, QString::fromLatin1(KVXOwnNames::hostName()))));
    QVERIFY(writeFile(folder + QStringLiteral("/pages/seite.png"), "PNG"));
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/link")));
    const bool root = ::geteuid() == 0;
    if (root) {
        QVERIFY(writeFile(folder + QStringLiteral("/fremd.txt"), "eines anderen"));
        QVERIFY(giveToNobody(folder + QStringLiteral("/fremd.txt")));
    }

    KVXTempDir::removeLeftovers();
    QCOMPARE(entries(outside), QStringList { QStringLiteral("keep.txt") });
    if (!root) {
        // Without another user's entry, the whole folder goes.
        QVERIFY(!QFileInfo::exists(folder));
        QSKIP("only root gives a file to another user");
    }
    QCOMPARE(entries(folder), QStringList { QStringLiteral("fremd.txt") });
    QVERIFY(QDir(folder).removeRecursively());
}

QTEST_GUILESS_MAIN(TstLeftovers)
#include "tst_leftovers.moc"

// The one walk over a folder for the program's own leftovers: for every
// kind of name the owner of the names sweeps, what the walk finds under a
// name of that kind (one of a gone run, of a live one, of another host, a
// user's name alike, a link, the other type of entry) and what the kinds
// whose staleness the name and the file say alone take of it.
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"
#include "tests/common/forkedchild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using KVXOwnNames::Kind;
Q_DECLARE_METATYPE(KVXOwnNames::Kind)

namespace {

enum class Case { Stale, Live, OtherHost, OtherUser, LookAlike, Link, OtherType };
const Case Cases[] = { Case::Stale,     Case::Live, Case::OtherHost, Case::OtherUser,
                       Case::LookAlike, Case::Link, Case::OtherType };

const char *caseName(Case c)
{
    switch (c) {
    case Case::Stale:
        return "ours, its run gone";
    case Case::Live:
        return "ours, its run alive";
    case Case::OtherHost:
        return "another host's";
    case Case::OtherUser:
        return "another user's";
    case Case::LookAlike:
        return "a user's name alike";
    case Case::Link:
        return "a link at the name";
    case Case::OtherType:
        return "the other type of entry";
    }
    return "?";
}

const QString OtherHost = QStringLiteral("anderer-rechner");

// A name of the kind as the program makes it, for the run pid on host (this
// host where empty); empty for a kind the test does not know yet, which
// fails it.
QString sampleName(Kind kind, qint64 pid, const QString &host)
{
    const QString thisHost = QString::fromLatin1(KVXOwnNames::hostName());
    const QByteArray document("Bau.wj2");
    const QByteArray part = KVXOwnNames::partName(
        QFile::encodeName(KVXOwnNames::workingCopyName(QString::fromLatin1(document))),
        0x0123456789abcdefull);
    QString name;
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::PlacingTemporary:
        return QFile::decodeName(KVXOwnNames::placingTemporaryName(
            document, pid_t(pid), 0, host.isEmpty() ? thisHost.toLatin1() : host.toLatin1()));
    case Kind::CopyTemporary:
        name = QFileInfo(KVXOwnNames::copyTemporaryTemplate(QStringLiteral("/x/Bau.wj2")))
                   .fileName();
        return name.replace(QStringLiteral("XXXXXX"), QStringLiteral("a1B2c3"));
    case Kind::SaveFile:
        return QFile::decodeName(KVXOwnNames::saveFileName(document, 0xfedcba9876543210ull));
    case Kind::CopyPart:
        return QFile::decodeName(part);
    case Kind::CopyPartSideFile:
        return QFile::decodeName(part) + KVXOwnNames::JournalSuffix;
    case Kind::PlacedNote:
        return QFile::decodeName(KVXOwnNames::placedNoteName(part));
    case Kind::RunFolder:
        name = KVXOwnNames::runFolderTemplate(pid).replace(QStringLiteral("XXXXXX"),
                                                           QStringLiteral("Ab12Cd"));
        if (!host.isEmpty())
            name.replace(QLatin1Char('@') + thisHost, QLatin1Char('@') + host);
        return name;
    case Kind::HandOverFolder:
        return KVXOwnNames::handOverFolderName(4711);
    case Kind::SpareHandOverFolder:
        name = QFileInfo(KVXOwnNames::spareHandOverFolderTemplate(QStringLiteral("/x/handover")))
                   .fileName();
        return name.replace(QStringLiteral("XXXXXX"), QStringLiteral("Ab12Cd"));
    case Kind::NewDocument:
        return KVXOwnNames::newDocumentName(0x0123456789abcdefull);
    }
    return QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An entry as the program leaves it: a file, or a folder with a file in it
// and, for a run's folder, the mark of the run that made it.
bool plant(const QString &path, bool folder, const QByteArray &mark)
{
    if (!folder)
        return writeFile(path, "halb");
    return QDir().mkdir(path) && writeFile(path + QStringLiteral("/Bau.wj2"), "des Laufs")
        && (mark.isEmpty()
            || writeFile(path + QLatin1Char('/') + KVXOwnNames::RunFolderMarkName, mark));
}

// Sets the time of the name itself (a link's own, not its target's).
bool setAge(const QString &path, int days)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= days * 24 * 3600;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
        == 0;
}

struct stat lstatOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

class TstOwnSweep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachKindOfName_data();
    void eachKindOfName();
    void oneWalkTellsEveryKind();
    void missingFolderSweepsNothing();

private:
    pid_t m_gone = 0;
};

void TstOwnSweep::initTestCase()
{
    QVERIFY2(!KVXOwnNames::hostName().isEmpty(), "the host has no name");
    // A process that has ended: its number names no process now.
    m_gone = KvxTest::forkAlone();
    if (m_gone == 0)
        _exit(0);
    int status = 0;
    QVERIFY(KvxTest::waitForChild(m_gone, &status));
    QCOMPARE(::kill(m_gone, 0), -1);
}

void TstOwnSweep::eachKindOfName_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("which");
    for (const Kind kind : KVXOwnNames::SweptKinds) {
        // Only a kind whose name carries a host has another host's.
        const bool carriesHost
            = KVXOwnNames::named(sampleName(kind, 1, OtherHost), kind).host == OtherHost;
        for (const Case c : Cases) {
            if (c == Case::OtherHost && !carriesHost)
                continue;
            QTest::addRow("%s: %s", KVXOwnNames::kindName(kind), caseName(c)) << kind << int(c);
        }
    }
}

void TstOwnSweep::eachKindOfName()
{
    QFETCH(Kind, kind);
    QFETCH(int, which);
    const Case c = Case(which);
    if (c == Case::OtherUser && ::geteuid() != 0)
        QSKIP("only root gives a file to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Journale"));
    const QString outside = dir.filePath(QStringLiteral("woanders"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(outside));

    const qint64 pid = c == Case::Live ? qint64(::getppid()) : qint64(m_gone);
    const QString host = c == Case::OtherHost ? OtherHost : QString();
    QString name = sampleName(kind, pid, host);
    QVERIFY2(!name.isEmpty(), "a kind without a name in this test");
    QCOMPARE(KVXOwnNames::named(name, kind).kind, kind);
    QCOMPARE(KVXOwnNames::whatIs(name).kind, kind);
    if (c == Case::LookAlike) {
        // The mark changed; a name without it, its one dash.
        if (name.contains(QStringLiteral("kvx")))
            name.replace(QStringLiteral("kvx"), QStringLiteral("kvy"));
        else
            name.replace(QLatin1Char('-'), QLatin1Char('_'));
        QCOMPARE(KVXOwnNames::whatIs(name).kind, Kind::None);
    }
    const QString path = folder + QLatin1Char('/') + name;
    const KVXOwnNames::Named named = KVXOwnNames::named(name, kind);
    const QByteArray mark = KVXOwnNames::runFolderMark(
        pid, host.isEmpty() ? QString::fromLatin1(KVXOwnNames::hostName()) : host);
    const bool folderKind = KVXOwnNames::namesFolder(kind);
    const bool carriesRun
        = KVXOwnNames::named(sampleName(kind, 1, OtherHost), kind).host == OtherHost;

    // What lies at the name.
    const QString kept = outside + QStringLiteral("/des Benutzers");
    switch (c) {
    case Case::Link:
        QVERIFY(plant(kept, folderKind, mark));
        QVERIFY(QFile::link(kept, path));
        break;
    case Case::OtherType:
        QVERIFY(plant(path, !folderKind, mark));
        break;
    default:
        QVERIFY(plant(path, folderKind, mark));
    }
    QVERIFY(setAge(path, c == Case::Live ? 0 : 30));
    if (c == Case::OtherUser)
        QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    // The file the name stands for: where the run lives, this very file
    // under its other name.
    if (c == Case::Live && !named.target.isEmpty() && !folderKind)
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(folder + QLatin1Char('/') + named.target).constData()),
                 0);

    // Found by the walk for its kind only, looked at without following a link.
    for (const Kind other : KVXOwnNames::SweptKinds) {
        const KVXOwnSweep::Walk walk(QFile::encodeName(folder), { other });
        if (other != kind || c == Case::LookAlike) {
            // The target the live row planted is no name of the program's.
            for (const KVXOwnSweep::Found &found : walk.found())
                QVERIFY2(found.name != name, KVXOwnNames::kindName(other));
            continue;
        }
        QCOMPARE(walk.found().size(), 1);
        const KVXOwnSweep::Found &found = walk.found().first();
        QCOMPARE(found.name, name);
        QCOMPARE(found.path(), QFile::encodeName(path));
        QCOMPARE(found.named.kind, kind);
        QCOMPARE(found.named.target, named.target);
        QVERIFY(found.statted);
        QCOMPARE(found.info.st_ino, lstatOf(path).st_ino);
        QCOMPARE(bool(S_ISLNK(found.info.st_mode)), c == Case::Link);
        QCOMPARE(found.isFolder(), (c == Case::OtherType) != folderKind && c != Case::Link);
        QCOMPARE(found.isPlainFile(), (c == Case::OtherType) == folderKind && c != Case::Link);
        QCOMPARE(found.isOwnedByRunningUser(), c != Case::OtherUser);
        QCOMPARE(found.modifiedBefore(QDateTime::currentDateTime().addDays(-7)), c != Case::Live);
        if (carriesRun) {
            QCOMPARE(found.named.pid, pid);
            QCOMPARE(found.named.host,
                     host.isEmpty() ? QString::fromLatin1(KVXOwnNames::hostName()) : host);
            QCOMPARE(found.processGone(), c != Case::Live);
            QCOMPARE(found.isOfThisHost(false), c != Case::OtherHost);
        }
        if (!named.target.isEmpty()) {
            const bool targetPlanted = c == Case::Live && !folderKind;
            QCOMPARE(found.targetTaken(), targetPlanted);
            QCOMPARE(found.isSecondNameOfTarget(), targetPlanted);
        }
        if (kind == Kind::RunFolder)
            // The mark inside is the run's whoever holds the folder.
            QCOMPARE(found.carriesRunMark(),
                     c == Case::Stale || c == Case::Live || c == Case::OtherUser);
    }

    // Taken where the kind's own rule says it is stale, and nothing else:
    // never what a link leads to. A run's folder or a placing's temporary
    // that no run holds locked goes whatever its number names here (number
    // 1 is always alive in a container, whichever run it was): the live row
    // holds no lock.
    const bool goes = (c == Case::Stale || c == Case::Live) && KVXOwnSweep::judgesAlone(kind);
    QCOMPARE(KVXOwnSweep::removeStale(QFile::encodeName(folder), kind), goes ? 1 : 0);
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !goes);
    if (c == Case::Link)
        QVERIFY(QFileInfo::exists(folderKind ? kept + QStringLiteral("/Bau.wj2") : kept));
}

// One walk over a folder holding a name of every kind and a user's files
// tells each entry's kind; a file of the user's is none.
void TstOwnSweep::oneWalkTellsEveryKind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QHash<QString, Kind> planted;
    for (const Kind kind : KVXOwnNames::SweptKinds) {
        const QString name = sampleName(kind, m_gone, QString());
        QVERIFY(!planted.contains(name));
        planted.insert(name, kind);
        QVERIFY(plant(dir.filePath(name), KVXOwnNames::namesFolder(kind), QByteArray()));
    }
    for (const QString &user : { QStringLiteral("Bau.wj2"), QStringLiteral("Bau.wj2.bak"),
                                 QStringLiteral("~Bau.notiz.tmp"), QStringLiteral("kvx.txt") })
        QVERIFY(writeFile(dir.filePath(user), "des Benutzers"));
    QVector<Kind> every;
    for (const Kind kind : KVXOwnNames::SweptKinds)
        every << kind;
    const KVXOwnSweep::Walk walk(QFile::encodeName(dir.path()), every);
    QHash<QString, Kind> found;
    for (const KVXOwnSweep::Found &entry : walk.found())
        found.insert(entry.name, entry.named.kind);
    QCOMPARE(found, planted);
}

void TstOwnSweep::missingFolderSweepsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    errno = EINTR;
    QCOMPARE(KVXOwnSweep::removeStale(QFile::encodeName(dir.filePath(QStringLiteral("fehlt"))),
                                      Kind::PlacingTemporary),
             0);
    QCOMPARE(errno, EINTR);
}

QTEST_GUILESS_MAIN(TstOwnSweep)
#include "tst_ownsweep.moc"

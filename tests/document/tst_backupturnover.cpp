// The turn-over of a document file's backups on its own, with no document
// open: a folder laid out as a row gives it (gaps, counts, links, files of
// another account, side files), one turn-over and the newest backup as a
// save makes them, and the folder as it is afterwards, name by name, with
// whose bytes each name holds now.
#include "document/kvxbackupturnover.h"
#include "document/kvxfilecopy.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Each row's folder listing is built as real files by place(), turned over by
// KVXBackupTurnOver::rotate(), given a newest backup as a save would, and read back by
// folderState() in the same notation. outcomeText() puts the rotation's report into one line, so a
// row checks both what is on disk and what the caller is told. turnOver() does this for two
// series, the document's backups and the settings copies, which differ in their names and in
// whether side files count. The order is fixed: files are placed before the folder loses its write
// right, and the newest is made only when the rotation reports more than 0 generations. A separate
// pair of slots checks the name building without touching the disk.
const QString Document = QStringLiteral("p.wj2");

// Bits, so a row can combine them in its int column. Each one acts at another place in turnOver():
// RenamesFail through the step function given to rotate(), FolderReadOnly through the folder's
// permissions, LinkNewest through the pointer given to writeNewestBackup().
enum Condition {
    Plain = 0,
    RenamesFail = 1, // every rename of the turn-over is refused
    FolderReadOnly = 2, // nothing beside the document can be renamed or removed
    LinkNewest = 4 // the newest backup may be the document file itself, as in a save in place
};

QString generationName(int generation)
{
    // Document has no folder part, so the result is a bare name that can stand in a row: 0 gives
    // "p.wj2.bak", 1 gives "p.wj2.01.bak".
    return KVXBackupTurnOver::backupName(Document, generation);
}

// The settings safety copies a save leaves: "WJT-Settings.01.sxf" the
// newest, no SQLite files beside them.
const QString SettingsParked = QStringLiteral("WJT-Settings.~kvxdesk-parked.sxf");
QString settingsCopyName(int generation)
{
    // Generations count from 0 but these names count from 01, hence the + 1: generation 0 is
    // "WJT-Settings.01.sxf", generation 11 is "WJT-Settings.12.sxf".
    return QStringLiteral("WJT-Settings.%1.sxf").arg(generation + 1, 2, 10, QLatin1Char('0'));
}
KVXBackupTurnOver::Series settingsCopies(const QDir &dir)
{
    // The function holds its own copy of dir, so a series stays usable after this call returns;
    // turnOver() makes a new one for each use. The false keeps names such as "-journal" and "-wal"
    // out of the series, which the last settings row checks.
    return { [dir](int generation) { return dir.filePath(settingsCopyName(generation)); },
             dir.filePath(SettingsParked), false };
}

// "name=bytes" a plain file, "name=bytes@nobody" one of another account,
// "name->target" a symbolic link, "name=>other" a second name of other,
// "name/" a folder.
bool place(const QDir &dir, const QString &entry)
{
    // Tested first because a folder entry has no separator that the steps below could cut at.
    if (entry.endsWith(QLatin1Char('/')))
        return dir.mkdir(entry.chopped(1));
    // Cuts at whichever separator comes first: "p.wj2.bak=>p.wj2" gives "p.wj2.bak",
    // "p.wj2.01.bak->other" gives "p.wj2.01.bak". A single hyphen is no separator, so
    // "p.wj2.bak-journal=j0" keeps its full name.
    const QByteArray path = QFile::encodeName(
        dir.filePath(entry.section(QRegularExpression(QStringLiteral("=|->")), 0, 0)));
    // The target is stored as written, without a folder, so the link points at a neighbour in the
    // same folder. The target need not exist for symlink() to succeed.
    if (entry.contains(QLatin1String("->")))
        return ::symlink(QFile::encodeName(entry.section(QLatin1String("->"), 1)).constData(),
                         path.constData())
            == 0;
    QString bytes = entry.section(QLatin1Char('='), 1);
    // What follows the first "=" starts with ">" only for a second name. link() needs the other
    // file to be there already, so a row must list "p.wj2=doc" before "p.wj2.bak=>p.wj2".
    if (bytes.startsWith(QLatin1Char('>')))
        return ::link(QFile::encodeName(dir.filePath(bytes.mid(1))).constData(), path.constData())
            == 0;
    const bool foreign = bytes.endsWith(QLatin1String("@nobody"));
    // 7 is the length of "@nobody": "g1@nobody" leaves "g1" as the content.
    bytes.chop(foreign ? 7 : 0);
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.toUtf8()) != bytes.toUtf8().size())
        return false;
    file.close();
    if (!foreign)
        return true;
    // getpwnam() gives null where the account does not exist; the entry then counts as not placed
    // and the row fails. chown() to another account needs root, which is why turnOver() skips
    // these rows for other users.
    const struct passwd *nobody = ::getpwnam("nobody");
    return nobody && ::chown(path.constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// The folder in the notation of place(); a name that shares its file with
// others names them (" =other"), so that a second name shows as one.
QStringList folderState(const QDir &dir)
{
    // Hidden and System entries are listed as well, so a leftover under a dot name or a link whose
    // target is gone shows up as a difference instead of being passed over.
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // The inode number alone is enough as a key because regular files directly in one folder share
    // a file system. lstat() looks at the link itself, so a symbolic link is not counted as a
    // second name of its target.
    QHash<quint64, QStringList> namesOfFile;
    for (const QString &name : names) {
        struct stat info;
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &info) == 0
            && S_ISREG(info.st_mode))
            namesOfFile[quint64(info.st_ino)] << name;
    }
    QStringList state;
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info;
        // An entry that vanishes between the listing and this look gets a line of its own, which
        // matches no row, rather than being dropped silently.
        if (::lstat(path.constData(), &info) != 0) {
            state << name + QStringLiteral(" (gone while read)");
        } else if (S_ISDIR(info.st_mode)) {
            state << name + QLatin1Char('/');
        } else if (S_ISLNK(info.st_mode)) {
            // QFile::symLinkTarget() gives an absolute path, and the temporary folder has a new
            // name in each run. Only the last part is kept, so the line reads "p.wj2.bak->other"
            // as in the rows.
            state << name + QStringLiteral("->")
                    + QFile::symLinkTarget(dir.filePath(name)).section(QLatin1Char('/'), -1);
        } else {
            QFile file(dir.filePath(name));
            QString line = name + QLatin1Char('=')
                + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                  : QStringLiteral("(unreadable)"));
            // Any owner but the running user is shown as nobody; the rows hand files to no other
            // account.
            if (info.st_uid != ::geteuid())
                line += QStringLiteral("@nobody");
            // A file with two names is shown under both, each naming the other: "p.wj2=doc
            // =p.wj2.01.bak" and "p.wj2.01.bak=doc =p.wj2". A file with one name finds only itself
            // here and gets nothing added.
            for (const QString &other : namesOfFile.value(quint64(info.st_ino))) {
                if (other != name)
                    line += QStringLiteral(" =") + other;
            }
            state << line;
        }
    }
    // Sorts the finished lines, not the names, so the characters after a name count too:
    // "p.wj2.01.bak-journal=j0" comes before "p.wj2.01.bak=g0" because "-" sorts before "=".
    // turnOver() sorts the expected lists in the same way.
    state.sort();
    return state;
}

// The parts come in a fixed order: count, entry that is not plain, entry not removed, each refused
// rename in the order reported, then the newest. Only file names are used, since the folder
// differs from run to run. Example: "0 generations; not plain: p.wj2.bak; no newest".
QString outcomeText(const KVXBackupTurnOver::BackupRotation &rotation, const QString &newest)
{
    QStringList parts { QStringLiteral("%1 generations").arg(rotation.generations) };
    if (!rotation.notPlain.isEmpty())
        parts << QStringLiteral("not plain: ") + QFileInfo(rotation.notPlain).fileName();
    if (!rotation.removeFailed.isEmpty())
        parts << QStringLiteral("not removed: ") + QFileInfo(rotation.removeFailed).fileName();
    for (const QString &failed : rotation.renameFailed)
        parts << QStringLiteral("not renamed: ") + QFileInfo(failed).fileName();
    parts << newest;
    return parts.join(QStringLiteral("; "));
}
} // namespace

class TstBackupTurnOver : public QObject
{
    Q_OBJECT

private slots:
    void turnsOver_data();
    void turnsOver();
    void turnsOverSettingsCopies_data();
    void turnsOverSettingsCopies();
    void namesGenerations_data();
    void namesGenerations();

private:
    // Not a slot, so Qt Test does not run it as a test of its own. QFETCH inside it reads the row
    // of whichever slot called it, so both _data functions must declare the same five columns.
    void turnOver(bool settings);
};

void TstBackupTurnOver::turnsOver_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("generations");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("outcome");
    // Taken from the turn-over itself, so the rows hold whatever mark it uses for the parked file.
    const QString parked = KVXBackupTurnOver::parkedBackupName(Document);

    // Counts.
    QTest::newRow("no backups yet")
        << QStringList { "p.wj2=doc" } << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.bak=doc" } << "3 generations; newest copied";
    QTest::newRow("none kept: nothing is touched")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1" } << 0 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.bak=g0" }
        << "0 generations; no newest";
    // The report must say 0, not -2: turnOver() makes a newest only above 0, so g0 keeps its name
    // and no copy is tried.
    QTest::newRow("a negative count keeps none")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0" } << -2 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0" } << "0 generations; no newest";
    // With one generation the newest is also the oldest: g0 has nowhere to move to and leaves. No
    // parked name may remain in the folder.
    QTest::newRow("one generation: it is replaced")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0" } << 1 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.bak=doc" } << "1 generations; newest copied";
    QTest::newRow("all there: the oldest goes")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1", "p.wj2.02.bak=g2" } << 3
        << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.02.bak=g1", "p.wj2.bak=doc" }
        << "3 generations; newest copied";
    // Two kept means the names of generations 0 and 1. g1 is the oldest of these and goes, g0
    // takes 01, while g2 and g3 lie outside the range and are neither moved nor deleted.
    QTest::newRow("more files than generations: those beyond stay")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1", "p.wj2.02.bak=g2",
                         "p.wj2.03.bak=g3" }
        << 2 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.02.bak=g2", "p.wj2.03.bak=g3",
                         "p.wj2.bak=doc" }
        << "2 generations; newest copied";
    {
        // The most the dialog allows, past the names with a leading zero.
        QStringList before { "p.wj2=doc" };
        QStringList after { "p.wj2=doc" };
        // Fills generations 0 to 24 with g0 to g24. Afterwards generation k holds g(k-1), so 01
        // has g0 and 24 has g23; g24 goes and the newest name gets the document's bytes.
        for (int k = 0; k < 25; ++k) {
            before << generationName(k) + QStringLiteral("=g%1").arg(k);
            if (k > 0)
                after << generationName(k) + QStringLiteral("=g%1").arg(k - 1);
        }
        after << "p.wj2.bak=doc";
        after.sort();
        before.sort();
        QTest::newRow("the most generations, all there")
            << before << 25 << int(Plain) << after << "25 generations; newest copied";
    }

    // Gaps: filled, and nothing beyond them moves.
    QTest::newRow("gap at 01: only the newest moves")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.02.bak=g2" } << 4 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.02.bak=g2", "p.wj2.bak=doc" }
        << "4 generations; newest copied";
    // The newest name is already free, so there is no reason to move or drop anything: g1 and g2
    // stay, and the copy fills the third place.
    QTest::newRow("gap at the newest: nothing moves")
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.02.bak=g2" } << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.02.bak=g2", "p.wj2.bak=doc" }
        << "3 generations; newest copied";
    // g0 to g8 each move up by one and g8 lands on the free 09. The chain ends there, so g10 keeps
    // its number although twelve generations are allowed.
    QTest::newRow("gap at 09: 10 keeps its file")
        << QStringList { "p.wj2=doc",       "p.wj2.bak=g0",    "p.wj2.01.bak=g1", "p.wj2.02.bak=g2",
                         "p.wj2.03.bak=g3", "p.wj2.04.bak=g4", "p.wj2.05.bak=g5", "p.wj2.06.bak=g6",
                         "p.wj2.07.bak=g7", "p.wj2.08.bak=g8", "p.wj2.10.bak=g10" }
        << 12 << int(Plain)
        << QStringList { "p.wj2=doc",       "p.wj2.01.bak=g0",  "p.wj2.02.bak=g1",
                         "p.wj2.03.bak=g2", "p.wj2.04.bak=g3",  "p.wj2.05.bak=g4",
                         "p.wj2.06.bak=g5", "p.wj2.07.bak=g6",  "p.wj2.08.bak=g7",
                         "p.wj2.09.bak=g8", "p.wj2.10.bak=g10", "p.wj2.bak=doc" }
        << "12 generations; newest copied";

    // Links under backup names.
    QTest::newRow("a second name of the document moves as a generation")
        << QStringList { "p.wj2=doc", "p.wj2.bak=>p.wj2" } << 3 << int(Plain)
        << QStringList { "p.wj2=doc =p.wj2.01.bak", "p.wj2.01.bak=doc =p.wj2", "p.wj2.bak=doc" }
        << "3 generations; newest copied";
    // The link at 01 cuts the range from 3 generations to 1. g0 is then the oldest within the
    // range and is replaced by the new copy; g2, behind the link, is not touched.
    QTest::newRow("a symbolic link ends the turn-over before it")
        << QStringList { "other=x", "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak->other",
                         "p.wj2.02.bak=g2" }
        << 3 << int(Plain)
        << QStringList { "other=x", "p.wj2=doc", "p.wj2.01.bak->other", "p.wj2.02.bak=g2",
                         "p.wj2.bak=doc" }
        << "1 generations; not plain: p.wj2.01.bak; newest copied";
    // The link stands at generation 0, so no generation is left to work with. The file it points
    // to must still hold x.
    QTest::newRow("a symbolic link at the newest name: nothing is written")
        << QStringList { "other=x", "p.wj2=doc", "p.wj2.bak->other", "p.wj2.01.bak=g1" } << 3
        << int(Plain)
        << QStringList { "other=x", "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.bak->other" }
        << "0 generations; not plain: p.wj2.bak; no newest";
    // g0 moves to 01 first, which frees the name; then p.wj2.bak becomes a second name of the
    // document's own file, and no bytes are copied.
    QTest::newRow("a lone document becomes the newest itself")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0" } << 2 << int(LinkNewest)
        << QStringList { "p.wj2=doc =p.wj2.bak", "p.wj2.01.bak=g0", "p.wj2.bak=doc =p.wj2" }
        << "2 generations; newest linked";
    // The link is allowed here too, but the document already has the second name mine.wj2. A
    // linked backup would be that same file, and whatever is written through mine.wj2 would change
    // the backup with it.
    QTest::newRow("a document with a second name is copied")
        << QStringList { "p.wj2=doc", "mine.wj2=>p.wj2" } << 2 << int(LinkNewest)
        << QStringList { "mine.wj2=doc =p.wj2", "p.wj2=doc =mine.wj2", "p.wj2.bak=doc" }
        << "2 generations; newest copied";

    // The oldest generation parked under the program's mark.
    QTest::newRow("one parked by a cut-off turn-over goes first")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1", parked + "=older" } << 2
        << int(Plain) << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.bak=doc" }
        << "2 generations; newest copied";
    QTest::newRow("a symbolic link at the parked name: the oldest goes at once")
        << QStringList { "other=x", "p.wj2=doc", "p.wj2.bak=g0", parked + "->other" } << 1
        << int(Plain) << QStringList { "other=x", "p.wj2=doc", "p.wj2.bak=doc", parked + "->other" }
        << "1 generations; newest copied";

    // Files of another account stay theirs.
    QTest::newRow("foreign: the oldest is kept parked")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1@nobody" } << 2 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.bak=doc", parked + "=g1@nobody" }
        << "2 generations; newest copied";
    // The parked file of the other account cannot be given up, so g1 has no place to go and the
    // turn-over ends before anything moves. Unlike the row above, g0 stays at its name and no
    // newest is written.
    QTest::newRow("foreign: a parked one blocks the turn-over")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1", parked + "=gp@nobody" }
        << 2 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.bak=g0", parked + "=gp@nobody" }
        << "0 generations; not removed: p.wj2.01.bak; no newest";
    // A rename changes the folder's entry, not the file, so g0 keeps its owner at its new name.
    QTest::newRow("foreign: a generation that moves up moves")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0@nobody" } << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0@nobody", "p.wj2.bak=doc" }
        << "3 generations; newest copied";

    // Renames and removals refused.
    QTest::newRow("renames refused: each is named, nothing is replaced")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1" } << 3 << int(RenamesFail)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.bak=g0" }
        << "3 generations; not renamed: p.wj2.01.bak; not renamed: p.wj2.bak; no newest";
    // With two kept, g1 at 01 has to leave first, and its failure brings the count to 0. In the
    // row above three are kept and 02 is free, so nothing has to leave: the count stays 3 and only
    // the renames are reported.
    QTest::newRow("folder not writable: the oldest cannot leave")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1" } << 2
        << int(FolderReadOnly) << QStringList { "p.wj2=doc", "p.wj2.01.bak=g1", "p.wj2.bak=g0" }
        << "0 generations; not removed: p.wj2.01.bak; no newest";

    // Side files move with their generation and go with it; those of no file go.
    QTest::newRow("side files move with their generation")
        << QStringList { "p.wj2=doc",
                         "p.wj2.bak=g0",
                         "p.wj2.bak-journal=j0",
                         "p.wj2.bak.~kvxdesk-wal=w0",
                         "p.wj2.01.bak=g1",
                         "p.wj2.01.bak-wal=w1",
                         "p.wj2.01.bak-shm=s1" }
        << 4 << int(Plain)
        << QStringList { "p.wj2=doc",
                         "p.wj2.01.bak-journal=j0",
                         "p.wj2.01.bak.~kvxdesk-wal=w0",
                         "p.wj2.01.bak=g0",
                         "p.wj2.02.bak-shm=s1",
                         "p.wj2.02.bak-wal=w1",
                         "p.wj2.02.bak=g1",
                         "p.wj2.bak=doc" }
        << "4 generations; newest copied";
    // Left behind, the log would stand beside the new p.wj2.bak under the very name at which
    // SQLite looks for that file's own log.
    QTest::newRow("side files of the oldest go with it")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.bak-wal=w0",
                         "p.wj2.bak.~kvxdesk-journal=j0" }
        << 1 << int(Plain) << QStringList { "p.wj2=doc", "p.wj2.bak=doc" }
        << "1 generations; newest copied";
    // The stale journal has to be gone before g0 arrives at 01, or g0 would be paired with a
    // journal written for another file.
    QTest::newRow("side files under a gap's name belong to no file")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak-journal=stale",
                         "p.wj2.02.bak=g2" }
        << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.02.bak=g2", "p.wj2.bak=doc" }
        << "3 generations; newest copied";
    QTest::newRow("side files under the newest's free name go")
        << QStringList { "p.wj2=doc", "p.wj2.bak-wal=stale", "p.wj2.bak-shm=stale" } << 2
        << int(Plain) << QStringList { "p.wj2=doc", "p.wj2.bak=doc" }
        << "2 generations; newest copied";
    // A folder under a generation's side-file name cannot be cleared: SQLite
    // would fail on every read of the file that got that generation's name.
    QTest::newRow("a folder at a generation's journal name ends the turn-over before it")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak=g1", "p.wj2.02.bak=g2",
                         "p.wj2.02.bak-journal/" }
        << 4 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak=g0", "p.wj2.02.bak-journal/", "p.wj2.02.bak=g2",
                         "p.wj2.bak=doc" }
        << "2 generations; not plain: p.wj2.02.bak-journal; newest copied";
    // No file stands at 01, but g0 moved there would have a folder at its log name. The range
    // therefore ends at 1 generation, and g0 is replaced instead of moved.
    QTest::newRow("a folder at a missing generation's log name: nothing moves onto it")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.01.bak-wal/" } << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak-wal/", "p.wj2.bak=doc" }
        << "1 generations; not plain: p.wj2.01.bak-wal; newest copied";
    // The folder belongs to generation 0, so even a fresh copy would stand beside it: the count is
    // 0 and g0 stays as the last backup.
    QTest::newRow("a folder at the newest's index name: nothing is written")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.bak-shm/" } << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.bak-shm/", "p.wj2.bak=g0" }
        << "0 generations; not plain: p.wj2.bak-shm; no newest";
    QTest::newRow("a side file of another account moves with its generation")
        << QStringList { "p.wj2=doc", "p.wj2.bak=g0", "p.wj2.bak-journal=j0@nobody" } << 2
        << int(Plain)
        << QStringList { "p.wj2=doc", "p.wj2.01.bak-journal=j0@nobody", "p.wj2.01.bak=g0",
                         "p.wj2.bak=doc" }
        << "2 generations; newest copied";
}

void TstBackupTurnOver::turnsOver()
{
    turnOver(false);
}

// Another series through the same turn-over, named from 01 on: the oldest
// of twelve goes once the newest is written, and a journal or log name
// beside a copy is nothing of it.
void TstBackupTurnOver::turnsOverSettingsCopies_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("generations");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("outcome");
    QStringList before { "p.wj2=doc" };
    QStringList after { "p.wj2=doc", settingsCopyName(0) + "=doc" };
    // Contents are numbered as the names are: 01 holds s1 up to 12 holding s12. Afterwards 02 has
    // s1 and 12 has s11, the new copy is at 01, and s12 is gone.
    for (int k = 0; k < 12; ++k) {
        before << settingsCopyName(k) + QStringLiteral("=s%1").arg(k + 1);
        if (k > 0)
            after << settingsCopyName(k) + QStringLiteral("=s%1").arg(k);
    }
    QTest::newRow("twelve kept: the oldest goes")
        << before << 12 << int(Plain) << after << "12 generations; newest copied";
    // Two files leave in one save: the older parked one makes room, s2 is the oldest of the two
    // kept, and no parked name may remain.
    QTest::newRow("one parked by a cut-off save goes first")
        << QStringList { "p.wj2=doc", "WJT-Settings.01.sxf=s1", "WJT-Settings.02.sxf=s2",
                         SettingsParked + "=older" }
        << 2 << int(Plain)
        << QStringList { "p.wj2=doc", "WJT-Settings.01.sxf=doc", "WJT-Settings.02.sxf=s1" }
        << "2 generations; newest copied";
    // For a document's backup the folder at the log name of 02 would end the turn-over. Here s1
    // moves to 02 all the same, and the journal name stays at 01 although the copy it stood beside
    // has moved.
    QTest::newRow("journal and log names beside a copy are not its own")
        << QStringList { "p.wj2=doc", "WJT-Settings.01.sxf=s1", "WJT-Settings.01.sxf-journal=j",
                         "WJT-Settings.02.sxf-wal/" }
        << 3 << int(Plain)
        << QStringList { "p.wj2=doc", "WJT-Settings.01.sxf-journal=j", "WJT-Settings.01.sxf=doc",
                         "WJT-Settings.02.sxf-wal/", "WJT-Settings.02.sxf=s1" }
        << "3 generations; newest copied";
}

void TstBackupTurnOver::turnsOverSettingsCopies()
{
    turnOver(true);
}

void TstBackupTurnOver::turnOver(bool settings)
{
    QFETCH(QStringList, before);
    QFETCH(int, generations);
    QFETCH(int, conditions);
    QFETCH(QStringList, after);
    QFETCH(QString, outcome);
    // The two groups of rows exclude each other: handing files away works only as root, and a
    // folder without the write right holds back only other users. No single run covers both.
    const bool root = ::geteuid() == 0;
    if (before.join(QLatin1Char(' ')).contains(QLatin1String("@nobody")) && !root)
        QSKIP("handing a file to another account needs root");
    if ((conditions & FolderReadOnly) && root)
        QSKIP("root renames and removes in a folder without the write right");

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QDir dir(temporary.path());
    for (const QString &entry : before)
        QVERIFY2(place(dir, entry), qPrintable(entry));
    QStringList expectedBefore = before;
    expectedBefore.sort();
    // Shows that place() and folderState() agree on the notation before anything is turned over.
    // Rows with "=>" are left out because folderState() writes a second name as " =other", so
    // their text would never match.
    if (!before.join(QLatin1Char(' ')).contains(QLatin1String("=>")))
        QCOMPARE(folderState(dir), expectedBefore);

    // Read and enter remain, write goes: the names can still be looked at, but none can be added,
    // renamed or removed. This has to follow the placing of the files.
    if (conditions & FolderReadOnly)
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString document = dir.filePath(Document);
    // True lets a rename go ahead, false refuses it, hence the negated bit.
    const auto renameStep = [conditions]() { return !(conditions & RenamesFail); };
    const KVXBackupTurnOver::BackupRotation rotation = settings
        ? KVXBackupTurnOver::rotate(settingsCopies(dir), generations, renameStep)
        : KVXBackupTurnOver::rotate(KVXBackupTurnOver::documentBackups(document), generations,
                                    renameStep);
    // Stands both when the count is 0 and when the writing fails. With refused renames the count
    // is 3, yet g0 still occupies p.wj2.bak, so no newest can be made.
    QString newest = QStringLiteral("no newest");
    bool linked = false;
    // As a save does: the newest is made wherever the turn-over left its name free.
    if (settings) {
        if (rotation.generations > 0
            && KVXFileCopy::copyNew(document, settingsCopies(dir).name(0)).ok) {
            // Only after the new copy is written is the parked oldest one given up; if the copy
            // fails, it is still there.
            KVXBackupTurnOver::removeParked(settingsCopies(dir));
            newest = QStringLiteral("newest copied");
        }
    } else if (rotation.generations > 0
               && KVXBackupTurnOver::writeNewestBackup(
                   document, (conditions & LinkNewest) ? &linked : nullptr)) {
        newest = linked ? QStringLiteral("newest linked") : QStringLiteral("newest copied");
    }
    // The right is given back before the comparisons, because a failed QCOMPARE leaves the
    // function at once and the temporary folder could then not be deleted.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    after.sort();
    QCOMPARE(folderState(dir), after);
    QCOMPARE(outcomeText(rotation, newest), outcome);
}

// The numbers of both series, and a name of the user's that holds what
// looks like a placeholder, which must come out as it went in.
void TstBackupTurnOver::namesGenerations_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("backup");
    QTest::newRow("newest") << "/d/Bau.wj2" << 0 << "/d/Bau.wj2.bak";
    QTest::newRow("first numbered") << "/d/Bau.wj2" << 1 << "/d/Bau.wj2.01.bak";
    QTest::newRow("two digits") << "/d/Bau.wj2" << 12 << "/d/Bau.wj2.12.bak";
    // Filling in the number with arg() on a text that already holds the path would replace the
    // "%1" of the folder name instead.
    QTest::newRow("percent in the folder")
        << "/d/100%1 fertig/B%2.wj2" << 3 << "/d/100%1 fertig/B%2.wj2.03.bak";
}

void TstBackupTurnOver::namesGenerations()
{
    QFETCH(QString, document);
    QFETCH(int, generation);
    QFETCH(QString, backup);
    QCOMPARE(KVXBackupTurnOver::backupName(document, generation), backup);
    // The expected text adds the document outside arg(), so its own percent signs are never read
    // as placeholders. For "/d/Bau.wj2" and generation 0 it is "/d/Bau.wj2.01.sxf".
    QCOMPARE(KVXBackupTurnOver::numberedName(document, generation + 1, QStringLiteral(".sxf")),
             document + QStringLiteral(".%1.sxf").arg(generation + 1, 2, 10, QLatin1Char('0')));
}

KVX_TEST_MAIN(TstBackupTurnOver, KvxTest::Names)

#include "tst_backupturnover.moc"

// Another SQLite program's commits reach the save's question wherever they
// land: in the log of a document in write-ahead mode, in the file while the
// save is held at its last step, or in a file renamed over the document.
// Leftovers of a killed save go, the backup turn-over removes only what is
// the program's, and a save killed at its last rename leaves a working copy
// that still knows which file it continues from.
#include "tests/common/savefolders.h"
#include "tests/common/verifyok.h"

#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using KvxTest::keptStates;
using KvxTest::projectName;

// A second connection of another program, in the mode the file is in; with
// keepLog its commits stay in the log when it closes.
bool commitElsewhere(const QString &file, const char *sql, bool keepLog = false)
{
    sqlite3 *db = nullptr;
    bool ok
        = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK;
    if (ok && keepLog)
        ok = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct stat statOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// A copy of the document as an earlier state of it, with a time of its own
// as every backup a save made has. A copy with the document's bytes and
// modification time is the document itself to the turn-over, which then
// rightly leaves every generation where it is: a plain copy gets the
// document's time wherever both land in one tick of the file system's clock.
bool copyAsEarlierState(const QString &file, const QString &copy)
{
    struct stat document = {};
    if (!QFile::copy(file, copy) || ::stat(QFile::encodeName(file).constData(), &document) != 0)
        return false;
    struct timespec times[2] = { document.st_atim, document.st_mtim };
    times[1].tv_sec -= 3600;
    return ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0;
}

// The project name as an SQLite program shows it, with the log beside the
// file played: both copied to a folder of their own, where it is played.
QString projectNameWithLog(const QString &file)
{
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("look.wj2"));
    if (!QFile::copy(file, copy)
        || !QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
        return QString();
    const QStringList name
        = KvxTest::sqliteRows(copy, { QStringLiteral("SELECT name FROM kvx WHERE id = 1") });
    return name.value(0);
}
} // namespace

class TstCommitsDuringSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commitInTheLogIsAskedAbout_data();
    void commitInTheLogIsAskedAbout();
    void commitDuringTheSaveIsAskedAbout_data();
    void commitDuringTheSaveIsAskedAbout();
    void fileRenamedOverTheDocument_data();
    void fileRenamedOverTheDocument();
    void leftoversOfAKillGo_data();
    void leftoversOfAKillGo();
    void oldestBackupNotOwnStays();
    void parkedBackupOfAKillGoes_data();
    void parkedBackupOfAKillGoes();
    void backupFailureSaysWhy_data();
    void backupFailureSaysWhy();
    void killAtTheLastRenameKeepsTheState();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TstCommitsDuringSave::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
}

void TstCommitsDuringSave::cleanup()
{
    kvxHooks().saveStepFault = nullptr;
    KvxTest::NoHardLinks::setRoot(QString());
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstCommitsDuringSave::commitInTheLogIsAskedAbout_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Speichern") << int(QMessageBox::Save);
    QTest::newRow("Abbrechen") << int(QMessageBox::Cancel);
}

// The document was left in write-ahead mode by another program, which
// commits while it is open here: the file keeps its size, times and change
// counter, the commit is in the log only.
void TstCommitsDuringSave::commitInTheLogIsAskedAbout()
{
    QFETCH(int, answer);
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    QVERIFY(!KvxTest::ownDocument(file).isEmpty());
    QVERIFY(commitElsewhere(file, "PRAGMA journal_mode = WAL"));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(
        document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Meine Arbeit"))
        && document.modelKvx()->submitAll());
    const QByteArray before = KvxTest::fileHash(file);

    QVERIFY(commitElsewhere(file, "UPDATE kvx SET name = 'Fremd' WHERE id = 1", true));
    QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 32);
    QCOMPARE(KvxTest::fileHash(file), before);
    QCOMPARE(projectNameWithLog(file), QStringLiteral("Fremd"));

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    const KVXError saved = document.save();
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("wurde geändert")),
             qPrintable(boxes.lastText()));
    const QStringList kept = keptStates(dir);
    if (answer == QMessageBox::Save) {
        QVERIFY2(saved.isOk(), qPrintable(saved.fullText()));
        QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
        // The kept version takes its log along and reads as the other program left it.
        QCOMPARE(kept.size(), 1);
        const QString aside = QDir(dir).filePath(kept.first());
        QVERIFY(QFileInfo::exists(aside + QStringLiteral("-wal")));
        QCOMPARE(projectName(aside), QStringLiteral("Fremd"));
    } else {
        QVERIFY(saved.isRefused());
        QVERIFY(kept.isEmpty());
        QCOMPARE(KvxTest::fileHash(file), before);
        QCOMPARE(projectName(file), QStringLiteral("Fremd"));
    }
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstCommitsDuringSave::commitDuringTheSaveIsAskedAbout_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::addColumn<int>("answer");
    for (bool withLinks : { true, false }) {
        const char *where = withLinks ? "hard links" : "no hard links";
        QTest::addRow("%s, Speichern", where) << withLinks << int(QMessageBox::Save);
        QTest::addRow("%s, Abbrechen", where) << withLinks << int(QMessageBox::Cancel);
    }
}

// Held at its last step, the save lets another program commit into the
// document file; the look right before the rename finds it.
void TstCommitsDuringSave::commitDuringTheSaveIsAskedAbout()
{
    QFETCH(bool, withLinks);
    QFETCH(int, answer);
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    bool committed = false;
    QString seenAfterCommit;
    kvxHooks().saveStepFault = [&](int step) {
        if (step == KVXDocument::SaveFileCommitting && !committed) {
            committed = commitElsewhere(file, "UPDATE kvx SET name = 'Fremd' WHERE id = 1");
            seenAfterCommit = projectName(file);
        }
        return true;
    };
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    const KVXError saved = document.save();
    // The other program's commit reached the file: only then is a question due.
    QVERIFY(committed);
    QCOMPARE(seenAfterCommit, QStringLiteral("Fremd"));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY(document.state_valid());
    const QStringList kept = keptStates(dir);
    if (answer == QMessageBox::Save) {
        QVERIFY2(saved.isOk(), qPrintable(saved.fullText()));
        QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(projectName(QDir(dir).filePath(kept.first())), QStringLiteral("Fremd"));
        QCOMPARE(projectName(file + QStringLiteral(".bak")), QStringLiteral("Fremd"));
    } else {
        QVERIFY(saved.isRefused());
        QVERIFY(kept.isEmpty());
        QCOMPARE(projectName(file), QStringLiteral("Fremd"));
        QCOMPARE(statOf(file).st_nlink, nlink_t(1));
        kvxHooks().saveStepFault = nullptr;
        const QString elsewhere = QDir(dir).filePath(QStringLiteral("anders.wj2"));
        QVERIFY(!KvxTest::shown(document.save(elsewhere)));
        QCOMPARE(projectName(elsewhere), QStringLiteral("Meine Arbeit"));
    }
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstCommitsDuringSave::fileRenamedOverTheDocument_data()
{
    QTest::addColumn<bool>("sameBytes");
    QTest::newRow("same bytes") << true;
    QTest::newRow("other bytes") << false;
}

// "cp -p F x && mv x F", as synchronisation programs and editors write.
void TstCommitsDuringSave::fileRenamedOverTheDocument()
{
    QFETCH(bool, sameBytes);
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    const QString x = QDir(dir).filePath(QStringLiteral("x"));
    QVERIFY(KvxTest::runsCleanly(QStringLiteral("cp"), { QStringLiteral("-p"), file, x }));
    if (!sameBytes)
        QVERIFY(commitElsewhere(x, "UPDATE kvx SET name = 'Fremd' WHERE id = 1"));
    QVERIFY(KvxTest::runsCleanly(QStringLiteral("mv"), { x, file }));
    QCOMPARE(projectName(file), sameBytes ? QStringLiteral("Eigen") : QStringLiteral("Fremd"));

    KVXMessage::Recorder boxes(QMessageBox::Save);
    const KVXError saved = document.save();
    QVERIFY2(saved.isOk(), qPrintable(saved.fullText()));
    QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
    const QStringList kept = keptStates(dir);
    if (sameBytes) {
        QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
        QVERIFY(kept.isEmpty());
    } else {
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("wurde geändert")),
                 qPrintable(boxes.lastText()));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(projectName(QDir(dir).filePath(kept.first())), QStringLiteral("Fremd"));
    }
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstCommitsDuringSave::leftoversOfAKillGo_data()
{
    QTest::addColumn<bool>("atOpen");
    QTest::newRow("at open") << true;
    QTest::newRow("at save") << false;
}

// What kills at the different moments of copies leave: a second name of
// the newest backup under a copy's temporary name, a whole kept state under
// one, and the newest backup as a second name of the document.
void TstCommitsDuringSave::leftoversOfAKillGo()
{
    QFETCH(bool, atOpen);
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    QVERIFY(!KvxTest::ownDocument(file).isEmpty());
    const QString backup = file + QStringLiteral(".bak");
    const QString older = file + QStringLiteral(".01.bak");
    QVERIFY(QFile::copy(file, older));
    const QString backupTemp
        = QDir(dir).filePath(QStringLiteral("~mine.wj2.bak.~kvxdesk-Ab12Cd.tmp"));
    QCOMPARE(
        ::link(QFile::encodeName(older).constData(), QFile::encodeName(backupTemp).constData()), 0);
    const QString asideTemp = QDir(dir).filePath(
        QStringLiteral("~mine (Dateistand 2020-01-02 10-00).wj2.~kvxdesk-Xy34Zw.tmp"));
    QVERIFY(QFile::copy(file, asideTemp));
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(backup).constData()), 0);
    const QString users = QDir(dir).filePath(QStringLiteral("~mine.wj2.notiz.tmp"));
    QVERIFY(QFile::copy(file, users));

    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    if (!atOpen)
        QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!QFileInfo::exists(backupTemp));
    QVERIFY(!QFileInfo::exists(asideTemp));
    QVERIFY(QFileInfo::exists(users));
    QCOMPARE(statOf(older).st_nlink, nlink_t(1));
    QCOMPARE(statOf(file).st_nlink, nlink_t(1));
    if (QFileInfo::exists(backup))
        QCOMPARE(statOf(backup).st_nlink, nlink_t(1));
    QVERIFY(!KvxTest::shown(document.close()));
}

// The oldest generation cannot be parked (a FIFO holds the parked name) and
// is a second name of another file: it is not the program's to remove, so it
// stays and no generation moves onto it.
void TstCommitsDuringSave::oldestBackupNotOwnStays()
{
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    QVERIFY(!KvxTest::ownDocument(file).isEmpty());
    const QString other = QDir(dir).filePath(QStringLiteral("anderes.wj2"));
    QVERIFY(QFile::copy(file, other));
    QVERIFY(copyAsEarlierState(file, file + QStringLiteral(".bak")));
    QVERIFY(copyAsEarlierState(file, file + QStringLiteral(".01.bak")));
    const QString oldest = file + QStringLiteral(".02.bak");
    QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(oldest).constData()),
             0);
    QCOMPARE(::mkfifo(QFile::encodeName(file + QStringLiteral(".~kvxdesk-parked.bak")).constData(),
                      0600),
             0);
    const ino_t newest = statOf(file + QStringLiteral(".bak")).st_ino;
    const ino_t middle = statOf(file + QStringLiteral(".01.bak")).st_ino;

    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu"))
            && document.modelKvx()->submitAll());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
    QCOMPARE(statOf(oldest).st_ino, statOf(other).st_ino);
    QCOMPARE(statOf(file + QStringLiteral(".01.bak")).st_ino, middle);
    QCOMPARE(statOf(file + QStringLiteral(".bak")).st_ino, newest);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Löschen der Backup-Datei")),
             qPrintable(boxes.lastText()));
    QVERIFY2(boxes.lastText().contains(QStringLiteral(" fehlgeschlagen.\n\nFehler %1\n%2")
                                           .arg(int(QFileDevice::RemoveError))
                                           .arg(qt_error_string(EPERM))),
             qPrintable(boxes.lastText()));
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstCommitsDuringSave::parkedBackupOfAKillGoes_data()
{
    QTest::addColumn<int>("generations"); // kept by the next save
    QTest::newRow("the next save turns nothing over") << 2;
    QTest::newRow("no backups kept since") << 0;
}

// Without hard links, a save killed while it removed the parked oldest
// generation leaves this: generation 0 written as a copy of the document,
// which is not replaced yet, and the parked file beside it. The next save
// finds the newest backup to be the document as it is and turns nothing
// over; the parked file, older than every generation, goes all the same.
void TstCommitsDuringSave::parkedBackupOfAKillGoes()
{
    QFETCH(int, generations);
    const QString dir = KvxTest::saveFolder(*m_dir, false);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    QVERIFY(!KvxTest::ownDocument(file).isEmpty());
    const QString newest = KVXBackupTurnOver::backupName(file, 0);
    const QString older = KVXBackupTurnOver::backupName(file, 1);
    const QString parked = KVXBackupTurnOver::parkedBackupName(file);
    QVERIFY(KvxTest::runsCleanly(QStringLiteral("cp"), { QStringLiteral("-a"), file, newest }));
    QVERIFY(copyAsEarlierState(file, older));
    QVERIFY(copyAsEarlierState(file, parked));
    QVERIFY(QFile::copy(file, parked + QStringLiteral(".~kvxdesk-journal")));
    const QByteArray newestBefore = KvxTest::fileHash(newest);
    const QByteArray olderBefore = KvxTest::fileHash(older);
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), generations);

    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu"))
            && document.modelKvx()->submitAll());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
    QVERIFY(!QFileInfo::exists(parked));
    QVERIFY(!QFileInfo::exists(parked + QStringLiteral(".~kvxdesk-journal")));
    QCOMPARE(KvxTest::fileHash(newest), newestBefore);
    QCOMPARE(KvxTest::fileHash(older), olderBefore);
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstCommitsDuringSave::backupFailureSaysWhy_data()
{
    // The generation made immutable, the generations present before the save.
    QTest::addColumn<QString>("locked");
    QTest::addColumn<int>("present");
    // What the user is told: a step's text, the file error's code, the
    // system's words.
    QTest::addColumn<QStringList>("expected");
    const auto failure = [](const char *step, QFileDevice::FileError code, int error) {
        return QStringLiteral("%1 der Backup-Datei").arg(QString::fromUtf8(step))
            + QStringLiteral("|fehlgeschlagen.\n\nFehler %1\n%2")
                  .arg(int(code))
                  .arg(qt_error_string(error));
    };
    QTest::newRow("oldest generation cannot be removed")
        << "mine.wj2.02.bak" << 3
        << QStringList { failure("Löschen", QFileDevice::RemoveError, EPERM) };
    QTest::newRow("newest generation cannot be moved on nor made anew")
        << "mine.wj2.bak" << 1
        << QStringList { failure("Umbenennen", QFileDevice::RenameError, EPERM),
                         failure("Kopieren", QFileDevice::CopyError, EEXIST) };
}

// A backup step that fails says why, as every file failure does: after its
// text, "Fehler", the file error's code and the system's words. The
// document itself is saved.
void TstCommitsDuringSave::backupFailureSaysWhy()
{
    QFETCH(QString, locked);
    QFETCH(int, present);
    QFETCH(QStringList, expected);
    if (::geteuid() != 0)
        QSKIP("the immutable flag needs root");
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    for (int k = 0; k < present; ++k)
        QVERIFY(copyAsEarlierState(file, KVXBackupTurnOver::backupName(file, k)));
    const QString path = QDir(dir).filePath(locked);
    const QByteArray before = KvxTest::fileHash(path);
    if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), path }) != 0)
        QSKIP("the file system has no immutable flag");
    struct Unlock
    {
        QString path;
        ~Unlock() { QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path }); }
    } unlock { path };

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
    QCOMPARE(KvxTest::fileHash(path), before);
    QStringList told;
    for (const KVXMessage::Request &request : boxes.requests())
        told << request.text;
    QCOMPARE(told.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        for (const QString &part : expected.at(i).split(QLatin1Char('|')))
            QVERIFY2(told.at(i).contains(part), qPrintable(told.at(i)));
    }
    QVERIFY(!KvxTest::shown(document.close()));
}

// A kill inside the save's last rename, seen as what it leaves on the disk:
// the document file and the working copy as they are at that moment,
// copied with their attributes. Opened, they are unsaved work on an
// unchanged document, not a working copy of unknown origin.
void TstCommitsDuringSave::killAtTheLastRenameKeepsTheState()
{
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    const QString killed = m_dir->filePath(QStringLiteral("killed"));
    QVERIFY(QDir().mkpath(killed));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    bool copied = false;
    kvxHooks().saveStepFault = [&](int step) {
        if (step == KVXDocument::SaveFileCommitting && !copied)
            copied = KvxTest::runsCleanly(
                QStringLiteral("cp"),
                { QStringLiteral("-a"), file, file + QStringLiteral(".workingcopy"), killed });
        return true;
    };
    QVERIFY(!KvxTest::shown(document.save()));
    kvxHooks().saveStepFault = nullptr;
    QVERIFY(copied);
    QVERIFY(!KvxTest::shown(document.close()));

    // The copy gave both files new change times, and no note knows the
    // copied document's bytes: the open asks, and the working copy is taken.
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    const QString left = QDir(killed).filePath(QStringLiteral("mine.wj2"));
    QVERIFY(!KvxTest::shown(document.open(left)));
    for (const KVXMessage::Request &request : boxes.requests())
        QVERIFY2(!request.text.contains(QStringLiteral("bewahrt diese Angabe nicht auf")),
                 qPrintable(request.text));
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Meine Arbeit"));
    QVERIFY(!KvxTest::shown(document.close()));
}

KVX_TEST_MAIN(TstCommitsDuringSave, KvxTest::DocumentApp)
#include "tst_commitsduringsave.moc"

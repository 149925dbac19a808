// A document file that another program wrote while the document was open
// (a colleague's file copied over it, another SQLite program's change) is
// never replaced without a word, and every version stays somewhere; the
// newest backup is a file of its own; a full disk is named as the reason a
// save failed. Each case runs where hard links exist and in a folder
// without them (a USB stick), where the save takes its other path.
#include "tests/common/savefolders.h"

#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A disk that is full under one folder, for the descriptors of files there:
// every write and kernel copy into them fails with ENOSPC while armed.
namespace {
// Opens a document, lets something else change its file or its disk, saves, and then judges the
// result from the files themselves by hash, inode, link count and SQL. Questions the save asks are
// answered beforehand by a KVXMessage::Recorder, which also keeps them for checking. Changes in
// the middle of a save come through the saveStepFault hook, and a full disk comes from
// replacements of write() and copy_file_range() that stay passive until s_diskFull is set. The
// hook, the flag and the folder without hard links are shared by the whole process, so cleanup()
// resets them after each row.
std::atomic<bool> s_diskFull { false };
// Has to be filled before s_diskFull is set, since onFullDisk() reads it only while the flag is
// up.
char s_fullRoot[4096] = "";

bool onFullDisk(int fd)
{
    // Every write in the process passes here, so the ordinary case ends before the path lookup.
    if (!s_diskFull)
        return false;
    char path[4096];
    // Linux shows each open descriptor as a link to its path under /proc/self/fd. If the link
    // cannot be read, length is -1 and the descriptor counts as not on the full disk.
    const ssize_t length = ::readlink(
        QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path, sizeof path - 1);
    const size_t rootLength = std::strlen(s_fullRoot);
    // readlink() adds no closing zero, so the length is compared first and strncmp() looks only at
    // the bytes the root covers. An empty root must be ruled out: comparing 0 bytes would match
    // every path.
    return length > 0 && size_t(length) >= rootLength && rootLength > 0
        && std::strncmp(path, s_fullRoot, rootLength) == 0;
}
} // namespace

extern "C" {
// Has the C library's name and signature, so calls to write() arrive here first. Those that do not
// concern the full folder are handed on to the next definition of the name, with their arguments
// unchanged.
ssize_t write(int fd, const void *data, size_t size)
{
    if (onFullDisk(fd)) {
        // Callers learn the reason from errno after a -1, so the failure looks like one reported
        // by the kernel.
        errno = ENOSPC;
        return -1;
    }
    return KvxTest::NoHardLinks::next<ssize_t (*)(int, const void *, size_t)>("write")(fd, data,
                                                                                       size);
}

// A copy made by the kernel never calls write(), so it needs a stand of its own. Only the target
// descriptor is tested: reading from a full disk still works.
ssize_t copy_file_range(int in, off64_t *inAt, int out, off64_t *outAt, size_t size,
                        unsigned int flags)
{
    if (onFullDisk(out)) {
        errno = ENOSPC;
        return -1;
    }
    return KvxTest::NoHardLinks::next<ssize_t (*)(int, off64_t *, int, off64_t *, size_t,
                                                  unsigned int)>("copy_file_range")(
        in, inAt, out, outAt, size, flags);
}
}

namespace {
using KvxTest::fileHash;
using KvxTest::keptStates;
using KvxTest::projectName;

// Asks the file on disk, not the open document. Output that is no number becomes 0, which no test
// expects.
int reportCount(const QString &file)
{
    return KvxTest::sqlite(file, QStringLiteral("SELECT count(*) FROM entry")).toInt();
}
} // namespace

class TstChangedDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changedFileIsAskedAbout_data();
    void changedFileIsAskedAbout();
    void unchangedBytesAskNothing_data();
    void unchangedBytesAskNothing();
    void newestBackupIsAFileOfItsOwn_data();
    void newestBackupIsAFileOfItsOwn();
    void fullDiskNamesTheReason_data();
    void fullDiskNamesTheReason();
    void backupCountIsHeldToTheDialogsRange_data();
    void backupCountIsHeldToTheDialogsRange();
    void fileChangingAtEveryLastLookIsNamed_data();
    void fileChangingAtEveryLastLookIsNamed();
    void touchAsTheStateIsNotedAsksNothing_data();
    void touchAsTheStateIsNotedAsksNothing();

private:
    // Made anew by init() and deleted by cleanup(), so no row sees the files of another.
    QTemporaryDir *m_dir = nullptr;
};

void TstChangedDocumentFile::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Settings outlast a row. Without this, a count stored by one test, such as the 0 of the
    // full-disk test, would decide how many backups the next one gets.
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
}

void TstChangedDocumentFile::cleanup()
{
    KvxTest::NoHardLinks::setRoot(QString());
    // The hooks set below refer to local variables of their test. A failed check returns before
    // the test takes its hook away, and a later save would then call into variables that no longer
    // exist.
    kvxHooks().saveStepFault = nullptr;
    s_diskFull = false;
    // After a failure the folder is left on disk so that its files can be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstChangedDocumentFile::changedFileIsAskedAbout_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("answer");
    const QList<QPair<const char *, QMessageBox::StandardButton>> answers
        = { { "Speichern", QMessageBox::Save },
            { "Speichern unter", KVXDocument::SaveElsewhere },
            { "Abbrechen", QMessageBox::Cancel } };
    // 2 kinds of folder, 3 writers and 3 answers give 18 rows.
    for (bool withLinks : { true, false }) {
        for (const char *writer : { "cp", "sqlite3", "same size and counter" }) {
            for (const auto &answer : answers)
                QTest::addRow("%s, %s, %s", withLinks ? "hard links" : "no hard links", writer,
                              answer.first)
                    << withLinks << QString::fromLatin1(writer) << int(answer.second);
        }
    }
}

// The other program writes into the open document's own file (same inode),
// as a file manager, a share or a synchronisation program does.
void TstChangedDocumentFile::changedFileIsAskedAbout()
{
    QFETCH(bool, withLinks);
    QFETCH(QString, writer);
    QFETCH(int, answer);
    // Backups must be on, because the "Speichern" rows expect the replaced version in the .bak as
    // well.
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    // Made before the document opens: the program has one document at a time.
    const QString colleague = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("kollege.wj2")), QStringLiteral("kollege"),
        [](const QString &p) { return KvxTest::savedDocument(p, 3, QStringLiteral("Kollege")); });
    QVERIFY(!colleague.isEmpty());
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    // Keeps the inode from before the foreign write, for the check further down that the writer
    // went into this same file.
    struct stat opened;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &opened), 0);

    QString otherName;
    // The opened document has two reports. The colleague's file brings three, the sqlite3 change
    // deletes one, and the patched bytes leave both.
    int otherReports = 2;
    // cp onto an existing file empties and refills it, so the inode stays while the whole content
    // changes.
    if (writer == QLatin1String("cp")) {
        QVERIFY(KvxTest::runsCleanly(QStringLiteral("cp"), { colleague, file }));
        otherName = QStringLiteral("Kollege");
        otherReports = 3;
    } else if (writer == QLatin1String("sqlite3")) {
        QVERIFY(KvxTest::runsCleanly(
            QStringLiteral("sqlite3"),
            { file,
              QStringLiteral("UPDATE kvx SET name = 'Fremd' WHERE id = 1; "
                             "DELETE FROM entry WHERE id = (SELECT max(id) FROM "
                             "entry);") }));
        otherName = QStringLiteral("Fremd");
        otherReports = 1;
    } else {
        // Bytes that differ where neither the size nor SQLite's change
        // counter shows it: only the bytes themselves tell.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QByteArray bytes = raw.readAll();
        raw.close();
        // The first place the project name is found in the raw file. -1 would mean it is missing,
        // and 0 is impossible in a database, which starts with SQLite's own header.
        const int at = bytes.indexOf("Eigen");
        QVERIFY(at > 0);
        // Five bytes for five, so the size and the position of everything else stay. The header
        // with the change counter is not touched, as no SQLite took part.
        bytes.replace(at, 5, "Figen");
        // The patched bytes go to a separate file and reach the document through cp, so this
        // writer too keeps the document's inode.
        const QString patched = m_dir->filePath(QStringLiteral("patched.wj2"));
        QFile out(patched);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        QVERIFY(KvxTest::runsCleanly(QStringLiteral("cp"), { patched, file }));
        otherName = QStringLiteral("Figen");
    }
    struct stat written;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &written), 0);
    // Makes sure the row tests a write into the open file and not a file put in its place.
    QCOMPARE(written.st_ino, opened.st_ino);
    QCOMPARE(projectName(file), otherName);
    const QByteArray other = fileHash(file);

    // Has to exist before the save, which would otherwise wait for a person. The answer travels
    // through the row as an int, hence the cast.
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    const KVXError saved = document.save();

    QCOMPARE(boxes.requests().size(), 1);
    const KVXMessage::Request &asked = boxes.requests().first();
    QCOMPARE(asked.title, QStringLiteral("Datei-Warnung"));
    QVERIFY2(asked.text.contains(QDir::toNativeSeparators(file)), qPrintable(asked.text));
    // Pressing Enter without reading must not replace the other program's version.
    QCOMPARE(asked.defaultButton, QMessageBox::Cancel);
    QCOMPARE(asked.buttons, QMessageBox::Save | KVXDocument::SaveElsewhere | QMessageBox::Cancel);
    QCOMPARE(asked.buttonTexts.value(KVXDocument::SaveElsewhere),
             QStringLiteral("Speichern unter"));
    QVERIFY(document.state_valid());

    const QStringList kept = keptStates(dir);
    if (answer == QMessageBox::Save) {
        QVERIFY2(saved.isOk(), qPrintable(saved.fullText()));
        QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
        QCOMPARE(reportCount(file), 2);
        QCOMPARE(kept.size(), 1);
        // The question names the file under which the other version is kept, so the user knows
        // where to find it before deciding.
        QVERIFY2(asked.text.contains(kept.first()), qPrintable(asked.text));
        QCOMPARE(fileHash(QDir(dir).filePath(kept.first())), other);
        QCOMPARE(reportCount(QDir(dir).filePath(kept.first())), otherReports);
        // The backup holds the version the save replaced, whole.
        QCOMPARE(fileHash(file + QStringLiteral(".bak")), other);
    } else {
        // Not saving on the user's word is a refusal, not an error. saveAsWanted() is what tells
        // "Speichern unter" from "Abbrechen", since both leave the file as the other program wrote
        // it.
        QVERIFY(saved.isRefused());
        QCOMPARE(document.saveAsWanted(), answer == KVXDocument::SaveElsewhere);
        QCOMPARE(fileHash(file), other);
        QVERIFY(kept.isEmpty());
        // A refused save leaves no backup behind either, although three are allowed here.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".bak")));
        // The work is still there, for a save under another name.
        const QString elsewhere = QDir(dir).filePath(QStringLiteral("anders.wj2"));
        QVERIFY(!KvxTest::shown(document.save(elsewhere)));
        QCOMPARE(projectName(elsewhere), QStringLiteral("Meine Arbeit"));
        QCOMPARE(fileHash(file), other);
    }
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstChangedDocumentFile::unchangedBytesAskNothing_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::addColumn<QString>("touch");
    for (bool withLinks : { true, false }) {
        for (const char *touch : { "nothing", "new time", "new rights", "its own bytes copied" })
            QTest::addRow("%s, %s", withLinks ? "hard links" : "no hard links", touch)
                << withLinks << QString::fromLatin1(touch);
    }
    // Stands outside the loop because a second name can only be made where hard links exist.
    QTest::newRow("hard links, a second name") << true << QStringLiteral("second name");
}

// What changes the file's times but not its bytes asks nothing, at the
// first save and at the next.
void TstChangedDocumentFile::unchangedBytesAskNothing()
{
    QFETCH(bool, withLinks);
    QFETCH(QString, touch);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    // The first round compares with what was noted at opening, the second with what the first save
    // noted; both have to recognise unchanged bytes.
    for (int save = 0; save < 2; ++save) {
        // The file as the save left it is known by its hash once the hash is
        // made: a touch while it is made leaves the save nothing to compare.
        QVERIFY(KvxTest::fileHashThreadsEnded());
        if (touch == QLatin1String("new time")) {
            QVERIFY(KvxTest::runsCleanly(QStringLiteral("touch"), { file }));
        } else if (touch == QLatin1String("new rights")) {
            QVERIFY(QFile::setPermissions(
                file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        } else if (touch == QLatin1String("its own bytes copied")) {
            const QString same = m_dir->filePath(QStringLiteral("same.wj2"));
            // QFile::copy() does not overwrite, and the second round would find the copy of the
            // first.
            QFile::remove(same);
            QVERIFY(QFile::copy(file, same));
            QVERIFY(KvxTest::runsCleanly(QStringLiteral("cp"), { same, file }));
        } else if (touch == QLatin1String("second name")) {
            // Adding a name changes the file's link count and its status time but none of its
            // bytes. Numbered per round because link() fails on a name that exists.
            const QString second = QDir(dir).filePath(QStringLiteral("zweit%1.wj2").arg(save));
            QCOMPARE(
                ::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()),
                0);
        }
        // Should a question come up after all, "Abbrechen" makes the save fail visibly instead of
        // letting it through.
        KVXMessage::Recorder boxes(QMessageBox::Cancel);
        const KVXError saved = document.save();
        QVERIFY2(!KvxTest::shown(saved), qPrintable(saved.fullText() + boxes.lastText()));
        QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
        QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
    }
    QVERIFY(keptStates(dir).isEmpty());
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstChangedDocumentFile::touchAsTheStateIsNotedAsksNothing_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links") << false;
}

// A touch of the file in the moment the save notes what it wrote, when a
// hash of the file itself would be under way: only the times changed, and
// the next save knows the bytes it wrote all the same.
void TstChangedDocumentFile::touchAsTheStateIsNotedAsksNothing()
{
    QFETCH(bool, withLinks);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    bool touched = false;
    // Acts only at the first SaveFileReplaced step, when the new file already stands under the
    // document's name. Without times given, utimensat() sets both to now. Returning true lets the
    // save carry on.
    kvxHooks().saveStepFault = [&](int step) {
        if (step == KVXDocument::SaveFileReplaced && !touched)
            touched = ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), nullptr, 0) == 0;
        return true;
    };
    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    QVERIFY(!KvxTest::shown(document.save()));
    kvxHooks().saveStepFault = nullptr;
    // Without this check the test would also pass if the step never came and nothing was touched.
    QVERIFY(touched);
    // Gives the second save a value of its own, so the name read from the file afterwards proves
    // that this save wrote it.
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Weiter")));
    QVERIFY(document.modelKvx()->submitAll());
    const KVXError saved = document.save();
    QVERIFY2(!KvxTest::shown(saved), qPrintable(saved.fullText() + boxes.lastText()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(projectName(file), QStringLiteral("Weiter"));
    QVERIFY(keptStates(dir).isEmpty());
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstChangedDocumentFile::newestBackupIsAFileOfItsOwn_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links") << false;
}

// The user's second name of the document (a hard link) keeps the old file
// after a save; what is written there must not reach the backup.
void TstChangedDocumentFile::newestBackupIsAFileOfItsOwn()
{
    QFETCH(bool, withLinks);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    // A hard link cannot cross file systems, so the second name needs a place on the document's
    // own one. Without links the path goes unused.
    const QString second = m_dir->filePath(withLinks ? QStringLiteral("ext4/zweit.wj2")
                                                     : QStringLiteral("zweit.wj2"));
    if (withLinks)
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()),
                 0);
    const QByteArray before = fileHash(file);
    QVERIFY(!KvxTest::shown(document.save()));

    const QString backup = file + QStringLiteral(".bak");
    struct stat newest;
    struct stat saved;
    // lstat() rather than stat(): a symbolic link under the backup's name would show as itself and
    // not as the file behind it.
    QCOMPARE(::lstat(QFile::encodeName(backup).constData(), &newest), 0);
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &saved), 0);
    // One name only, and another inode than the saved document: no write through a different name
    // can reach the backup.
    QCOMPARE(newest.st_nlink, nlink_t(1));
    QVERIFY(newest.st_ino != saved.st_ino);
    QCOMPARE(fileHash(backup), before);
    if (withLinks) {
        // The save left the old file under this second name. Changing it there shows that the
        // backup is a copy of the old bytes and not the same file.
        QVERIFY(KvxTest::runsCleanly(
            QStringLiteral("sqlite3"),
            { second, QStringLiteral("UPDATE kvx SET name = 'Zweitname' WHERE id = 1;") }));
        QCOMPARE(projectName(second), QStringLiteral("Zweitname"));
    }
    QCOMPARE(fileHash(backup), before);
    QCOMPARE(projectName(backup), QStringLiteral("Eigen"));
    QCOMPARE(reportCount(backup), 2);
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstChangedDocumentFile::fullDiskNamesTheReason_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links") << false;
}

void TstChangedDocumentFile::fullDiskNamesTheReason()
{
    QFETCH(bool, withLinks);
    // With backups off, no backup copy can be the one that runs out of room, so the message has to
    // be about the document's own copy.
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 0);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    const QByteArray before = fileHash(file);
    qstrncpy(s_fullRoot, QFile::encodeName(dir).constData(), sizeof s_fullRoot);
    // Set only around the one save, so the checks afterwards and the second save find a disk with
    // room.
    s_diskFull = true;
    const KVXError saved = document.save();
    s_diskFull = false;
    QVERIFY(saved.isError());
    QVERIFY2(saved.fullText().contains(QStringLiteral("Kopieren der Datei")),
             qPrintable(saved.fullText()));
    QVERIFY2(saved.fullText().contains(QStringLiteral("kein Platz mehr frei")),
             qPrintable(saved.fullText()));
    QCOMPARE(fileHash(file), before);
    // Nothing lost: the work is saved once there is room.
    QVERIFY(document.state_valid());
    // The same open document is saved again without reloading, so the failed attempt must have
    // left its unsaved work whole.
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstChangedDocumentFile::backupCountIsHeldToTheDialogsRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("generations");
    // Values above the range are held at 25, even one that does not fit an int. Text that is no
    // number, and a negative one, fall back to 5.
    QTest::newRow("largest int") << "2147483647" << 25;
    QTest::newRow("beyond int") << "99999999999" << 25;
    // Only a 0 the user chose switches backups off.
    QTest::newRow("negative") << "-3" << 5;
    QTest::newRow("within the range, with blanks") << " 2 " << 2;
    QTest::newRow("no number") << "viele" << 5;
}

void TstChangedDocumentFile::backupCountIsHeldToTheDialogsRange()
{
    QFETCH(QString, stored);
    QFETCH(int, generations);
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), stored);
    const QString dir = KvxTest::saveFolder(*m_dir, true);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    QElapsedTimer timer;
    timer.start();
    // 27 saves are more than the 25 backups allowed at most, so in each row the oldest have to
    // drop out. Each save stores its own number as the project name, which tells later which state
    // a backup holds.
    for (int save = 0; save < 27; ++save) {
        document.modelKvx()->setDataById(1, QStringLiteral("name"), QString::number(save));
        QVERIFY(document.modelKvx()->submitAll());
        QVERIFY(!KvxTest::shown(document.save()));
    }
    // Catches a stored count used as it is: a turn-over stepping through some two thousand million
    // names would run far past a minute.
    QVERIFY2(timer.elapsed() < 60000, "the saves did not end in time");
    // The pattern takes in the newest, "mine.wj2.bak", and the numbered ones such as
    // "mine.wj2.01.bak", but not the document.
    const QStringList backups
        = QDir(dir).entryList({ QStringLiteral("mine.wj2*.bak") }, QDir::Files);
    QCOMPARE(backups.size(), generations);
    // Each backup holds the state before its save, so after save 26 the newest has "25" and
    // generation n has 25 - n. The oldest is generation generations - 1 and has 26 - generations:
    // "1" for 25 kept, "21" for 5, "24" for 2.
    if (generations > 0)
        QCOMPARE(projectName(KVXBackupTurnOver::backupName(file, generations - 1)),
                 QString::number(26 - generations));
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstChangedDocumentFile::fileChangingAtEveryLastLookIsNamed_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links") << false;
}

// Another program commits into the document file at every last look before
// the rename, each change answered "Speichern": after the last round the
// save ends saying what happened (the file kept changing and was not
// replaced), not that a copy failed. The other program's last change stands.
void TstChangedDocumentFile::fileChangingAtEveryLastLookIsNamed()
{
    QFETCH(bool, withLinks);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    int commits = 0;
    // Writes from outside just before the save would put its file in place. The counter goes up
    // only when the foreign commit succeeded, so the number in the name is the number of changes
    // that really happened.
    kvxHooks().saveStepFault = [&](int step) {
        if (step == KVXDocument::SaveFileCommitting
            && KvxTest::runAsOtherProgram(
                file,
                { QStringLiteral("UPDATE kvx SET name = 'Fremd %1' WHERE id = 1")
                      .arg(commits + 1) }))
            ++commits;
        return true;
    };
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const KVXError saved = document.save();
    kvxHooks().saveStepFault = nullptr;

    // One commit more than there are questions: the first three changes are each asked about and
    // answered "Speichern", and the fourth ends the save without another question.
    QCOMPARE(commits, 4);
    QCOMPARE(boxes.requests().size(), 3);
    QVERIFY(saved.isError());
    // The full-disk message speaks of "Kopieren"; here no copy failed, and the text must not send
    // the user looking for room on the disk.
    QVERIFY2(!saved.fullText().contains(QStringLiteral("Kopieren")), qPrintable(saved.fullText()));
    QVERIFY2(saved.fullText().contains(QStringLiteral("immer wieder von einem anderen Programm "
                                                      "geändert")),
             qPrintable(saved.fullText()));
    QVERIFY2(saved.fullText().contains(QStringLiteral("nicht ersetzt")),
             qPrintable(saved.fullText()));
    QVERIFY(document.state_valid());
    QCOMPARE(projectName(file), QStringLiteral("Fremd 4"));
    // The work is still there.
    boxes.clear();
    // The hook is gone, so nothing changes the file during this save, and the work refused before
    // now replaces "Fremd 4".
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(projectName(file), QStringLiteral("Meine Arbeit"));
    QVERIFY(!KvxTest::shown(document.close()));
}

KVX_TEST_MAIN(TstChangedDocumentFile, KvxTest::DocumentApp)
#include "tst_changeddocumentfile.moc"

// The note a save leaves of the file it wrote, for the next open to
// recognise it: only a plain file is read as a note, and without waiting;
// the notes folder gets the user's-only rights only where the program made
// it; a write right after the save's rename is never taken into the note.
#include "tests/common/savefolders.h"

#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using KvxTest::sqliteRows;

bool noteMatches(const QString &file)
{
    struct stat seen;
    return ::stat(QFile::encodeName(file).constData(), &seen) == 0
        && KVXSavedFingerprint::matches(file, seen);
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether the note holds the file as it is now, however recent.
bool noteHoldsTheFile(const QString &file)
{
    QFile note(KVXSavedFingerprint::noteName(file));
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    struct stat state;
    const QByteArray now
        = fd >= 0 && ::fstat(fd, &state) == 0 ? KVXSavedFingerprint::fingerprintOf(fd, state) : "";
    if (fd >= 0)
        ::close(fd);
    return !now.isEmpty() && note.open(QIODevice::ReadOnly) && note.readAll().startsWith(now + ' ');
}

// Lets the clock pass a tick of the note beyond the file's last write.
void letTimeMoveOn()
{
    QThread::msleep(quint64(KVXSavedFingerprint::tickNanoseconds() / 1000000) + 100);
}

// Zeroes the first page of the table's b-tree, without moving the file's
// modification time: as a write in the tick of the last one does.
bool zeroTableRoot(const QString &file, const QString &table)
{
    const int root = sqliteRows(file,
                                { QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                                 "'%1'")
                                      .arg(table) })
                         .value(0)
                         .toInt();
    const int pageSize = sqliteRows(file, { QStringLiteral("PRAGMA page_size") }).value(0).toInt();
    struct stat before;
    if (root <= 1 || pageSize <= 0 || ::stat(QFile::encodeName(file).constData(), &before) != 0)
        return false;
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite) || !out.seek(qint64(root - 1) * pageSize)
        || out.write(QByteArray(pageSize, '\0')) != pageSize || !out.flush())
        return false;
    out.close();
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
}

// The hash a note holds of the file's bytes, as earlier builds wrote it:
// SHA-256 of Qt's checksum of each megabyte, seeded with its number.
QByteArray earlierBuildsHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray sums;
    for (uint number = 0; !file.atEnd(); ++number) {
        const QByteArray megabyte = file.read(1 << 20);
        const uint sum = qHashBits(megabyte.constData(), size_t(megabyte.size()), number);
        sums.append(reinterpret_cast<const char *>(&sum), sizeof sum);
    }
    return QCryptographicHash::hash(sums, QCryptographicHash::Sha256).toHex();
}

// The hash whose bytes' tables the note says were walked ("walked:H" on the
// line of saved hashes); empty where it says none.
QByteArray walkedHash(const QString &path)
{
    QFile note(KVXSavedFingerprint::noteName(path));
    if (!note.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &field : note.readAll().split('\n').value(1).split(' ')) {
        if (field.startsWith("walked:"))
            return field.mid(7);
    }
    return QByteArray();
}

// The hash field of the file's note: "FINGERPRINT HASH KNOWN".
QByteArray notedHash(const QString &path)
{
    QFile note(KVXSavedFingerprint::noteName(path));
    if (!note.open(QIODevice::ReadOnly))
        return QByteArray();
    const QList<QByteArray> fields = note.readAll().split('\n').first().split(' ');
    return fields.size() > 2 ? fields.at(fields.size() - 2) : QByteArray();
}

bool savedOnce(const QString &file)
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    return KvxTest::openWithWork(document, file) && !KvxTest::shown(document.save())
        && !KvxTest::shown(document.close()) && boxes.requests().isEmpty();
}
} // namespace

class TstSavedNote : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onlyAPlainNoteIsRead_data();
    void onlyAPlainNoteIsRead();
    void notesFolderKeepsTheUsersRights_data();
    void notesFolderKeepsTheUsersRights();
    void writeAfterTheRenameIsNotNoted_data();
    void writeAfterTheRenameIsNotNoted();
    void saveVouchesOnlyOnceTimeMovedOn();
    void writeInTheSavesTickIsSaid();
    void savedBytesNeedNoCheck_data();
    void savedBytesNeedNoCheck();
    void uncheckedOpenSaysAnUnreadableTable_data();
    void uncheckedOpenSaysAnUnreadableTable();
    void saveNotesTablesWalked_data();
    void saveNotesTablesWalked();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TstSavedNote::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
    const QString notes = KVXSavedFingerprint::notesFolder();
    if (QFileInfo(notes).isSymLink())
        QVERIFY(QFile::remove(notes));
    QVERIFY(!QFileInfo::exists(notes) || QDir(notes).removeRecursively());
}

void TstSavedNote::cleanup()
{
    KvxTest::NoHardLinks::setRoot(QString());
    kvxHooks().saveStepFault = nullptr;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstSavedNote::onlyAPlainNoteIsRead_data()
{
    QTest::addColumn<QString>("put");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to the file's own note") << "link";
}

// What stands under the note's name instead of a plain file is no note: a
// FIFO would hold the open until some program writes into it, a link may
// lead to any file. Neither is waited for nor followed; the open checks
// the document in full and opens it.
void TstSavedNote::onlyAPlainNoteIsRead()
{
    QFETCH(QString, put);
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    QVERIFY(savedOnce(file));
    QVERIFY(noteHoldsTheFile(file));
    const QString note = KVXSavedFingerprint::noteName(file);
    QVERIFY(QFileInfo(note).isFile());
    const QString elsewhere = m_dir->filePath(QStringLiteral("note"));
    QVERIFY(QFile::rename(note, elsewhere));
    if (put == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(elsewhere, note));

    // A writer that comes after 3 s, so that a reader waiting for one ends.
    std::atomic<bool> done { false };
    std::thread writer([&]() {
        QThread::msleep(3000);
        while (!done) {
            const int fd = ::open(QFile::encodeName(note).constData(),
                                  O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            QThread::msleep(10);
        }
    });
    QElapsedTimer clock;
    clock.start();
    const bool matched = noteMatches(file);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(file);
    const qint64 took = clock.elapsed();
    done = true;
    writer.join();
    QVERIFY(!matched);
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));
    QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
}

void TstSavedNote::notesFolderKeepsTheUsersRights_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("made by the save") << "none" << 0700;
    QTest::newRow("the user's own") << "folder 0755" << 0755;
    QTest::newRow("a link to the user's folder") << "link 0750" << 0750;
}

// The notes folder is the user's alone when the program makes it; one the
// user made, or a link to one, keeps its rights through every save.
void TstSavedNote::notesFolderKeepsTheUsersRights()
{
    QFETCH(QString, before);
    QFETCH(int, after);
    const QString notes = KVXSavedFingerprint::notesFolder();
    const QString users = m_dir->filePath(QStringLiteral("meine-notizen"));
    if (before == QLatin1String("folder 0755")) {
        QVERIFY(QDir().mkpath(notes));
        QCOMPARE(::chmod(QFile::encodeName(notes).constData(), 0755), 0);
    } else if (before == QLatin1String("link 0750")) {
        QVERIFY(QDir().mkpath(users));
        QCOMPARE(::chmod(QFile::encodeName(users).constData(), 0750), 0);
        QVERIFY(QDir().mkpath(QFileInfo(notes).absolutePath()));
        QVERIFY(QFile::link(users, notes));
    }
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    QVERIFY(savedOnce(file));
    QVERIFY(savedOnce(file));
    QVERIFY(noteHoldsTheFile(file));
    QCOMPARE(int(modeOf(notes)), after);
    // The note itself is the user's alone, whatever the folder's rights.
    QCOMPARE(int(modeOf(KVXSavedFingerprint::noteName(file))), 0600);
    QCOMPARE(QFileInfo(notes).isSymLink(), before.startsWith(QLatin1String("link")));
}

void TstSavedNote::writeAfterTheRenameIsNotNoted_data()
{
    QTest::addColumn<bool>("withLinks");
    QTest::addColumn<bool>("sameTick");
    QTest::newRow("hard links") << true << false;
    QTest::newRow("no hard links") << false << false;
    // The kernel moves a file's times in coarse ticks: a commit right after
    // the save's last write may leave the modification time as it was.
    QTest::newRow("hard links, in the tick of the save's write") << true << true;
    QTest::newRow("no hard links, in the tick of the save's write") << false << true;
}

// Another program writes the document file right after the save gave it
// the document's name: the note is only for the file as the save wrote it,
// so the next open checks the file, and the next save asks about the
// change instead of taking it for its own.
void TstSavedNote::writeAfterTheRenameIsNotNoted()
{
    QFETCH(bool, withLinks);
    QFETCH(bool, sameTick);
    const QString dir = KvxTest::saveFolder(*m_dir, withLinks);
    const QString file = QDir(dir).filePath(QStringLiteral("mine.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Save);
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::openWithWork(document, file));
    bool written = false;
    kvxHooks().saveStepFault = [&](int step) {
        if (step != KVXDocument::SaveFileReplaced || written)
            return true;
        struct stat saved;
        written = ::stat(QFile::encodeName(file).constData(), &saved) == 0
            && KvxTest::runAsOtherProgram(
                      file, { QStringLiteral("UPDATE kvx SET name = 'Danach' WHERE id = 1") });
        if (written && sameTick) {
            const struct timespec times[2] = { saved.st_atim, saved.st_mtim };
            written = ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
        }
        return true;
    };
    QVERIFY(!KvxTest::shown(document.save()));
    kvxHooks().saveStepFault = nullptr;
    QVERIFY(written);
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(KvxTest::projectName(file), QStringLiteral("Danach"));
    QVERIFY(!noteHoldsTheFile(file));

    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("wurde geändert")),
             qPrintable(boxes.lastText()));
    QCOMPARE(KvxTest::keptStates(dir).size(), 1);
    QCOMPARE(KvxTest::projectName(QDir(dir).filePath(KvxTest::keptStates(dir).first())),
             QStringLiteral("Danach"));
    QCOMPARE(KvxTest::projectName(file), QStringLiteral("Meine Arbeit"));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY(noteHoldsTheFile(file));
}

// The save knows its bytes up to its own last write: a write in that tick
// would keep size and times. Its note vouches for nothing; the open after it
// checks in full and notes the file once the time has moved on past a
// tick of the file's last write, and only that note vouches.
void TstSavedNote::saveVouchesOnlyOnceTimeMovedOn()
{
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    QVERIFY(savedOnce(file));
    QVERIFY(noteHoldsTheFile(file));
    QVERIFY(!noteMatches(file));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    letTimeMoveOn();
    QVERIFY(!noteMatches(file));
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QVERIFY(noteMatches(file));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
}

// A write that lands in the tick of the save's last write (here: a zeroed
// page, the times put back) keeps size, inode, times, counter and first
// page: the next open checks in full all the same and says the damage.
void TstSavedNote::writeInTheSavesTickIsSaid()
{
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    QVERIFY(savedOnce(file));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        bool zeroed = false;
        kvxHooks().saveStepFault = [&](int step) {
            if (step == KVXDocument::SaveFileReplaced && !zeroed)
                zeroed = zeroTableRoot(file, QStringLiteral("entry"));
            return true;
        };
        QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                 QStringLiteral("Noch einmal")));
        QVERIFY(document.modelKvx()->submitAll());
        QVERIFY(!KvxTest::shown(document.save()));
        kvxHooks().saveStepFault = nullptr;
        QVERIFY(zeroed);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(file);
    QVERIFY(opened.isError());
    QVERIFY2(opened.fullText().contains(QStringLiteral("Tabelle entry ist beschädigt")),
             qPrintable(opened.fullText()));
}

void TstSavedNote::savedBytesNeedNoCheck_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<bool>("megabytes");
    QTest::newRow("opened at once") << false << false;
    QTest::newRow("opened a second later") << true << false;
    // Summed a megabyte at a time: the note holds what an earlier build's
    // save and open sum, so the notes it left still vouch.
    QTest::newRow("megabytes, opened at once") << false << true;
}

// The open after a save copies the bytes the save wrote, whenever it comes:
// the copy's hash says so, and it runs no check of its own (here seen by a
// fault SQLite's check would name, written into the working copy before
// the save). An open that finds them so notes the file anew; the same
// bytes under a name without a note are checked in full.
void TstSavedNote::savedBytesNeedNoCheck()
{
    QFETCH(bool, later);
    QFETCH(bool, megabytes);
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KvxTest::ShownDocument document;
        if (megabytes) {
            QVERIFY(!KvxTest::ownDocument(file).isEmpty());
            QCOMPARE(sqliteRows(file,
                                { QStringLiteral("UPDATE kvx SET headline_left = "
                                                 "hex(randomblob(2000000))") }),
                     QStringList());
            QVERIFY(QFileInfo(file).size() > 3 * (1 << 20));
        }
        QVERIFY(megabytes ? document.open(file).isOk()
                        && document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                            QStringLiteral("Meine Arbeit"))
                        && document.modelKvx()->submitAll()
                          : KvxTest::openWithWork(document, file));
        bool planted = false;
        kvxHooks().saveStepFault = [&](int step) {
            if (step == KVXDocument::SaveConnectionClosed && !planted)
                planted = KvxTest::hideRowsFromIndex(file + QStringLiteral(".workingcopy"));
            return true;
        };
        QVERIFY(!KvxTest::shown(document.save()));
        kvxHooks().saveStepFault = nullptr;
        QVERIFY(planted);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    if (megabytes)
        QCOMPARE(notedHash(file), earlierBuildsHash(file));
    if (later)
        letTimeMoveOn();
    QVERIFY(!noteMatches(file));
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(noteMatches(file), later);
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    QVERIFY(QFile::copy(file, other));
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(other);
    QVERIFY(opened.isError());
    QVERIFY2(
        opened.fullText().contains(QStringLiteral("Tabelle entry_telephone_notice ist beschädigt")),
        qPrintable(opened.fullText()));
}

// Whatever a note says, an open that skipped the full check and then
// cannot read a table says the damage as the checked open does: also where
// the note's hash vouches for the very bytes (a save that wrote a table
// damaged), which spares the page check but not the walk of the tables.
// Only a note that says the tables of those bytes were walked spares the
// walk: it is taken at its word (the walk would read the same bytes).
void TstSavedNote::uncheckedOpenSaysAnUnreadableTable_data()
{
    QTest::addColumn<bool>("hashed");
    QTest::addColumn<bool>("walked");
    QTest::newRow("note by time") << false << false;
    QTest::newRow("note with the bytes' hash") << true << false;
    QTest::newRow("note with the hash of bytes walked") << true << true;
}

void TstSavedNote::uncheckedOpenSaysAnUnreadableTable()
{
    QFETCH(bool, hashed);
    QFETCH(bool, walked);
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    QVERIFY(savedOnce(file));
    QVERIFY(zeroTableRoot(file, QStringLiteral("entry")));
    // A note that vouches for the damaged file (known long after its write).
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    struct stat state;
    QCOMPARE(::fstat(fd, &state), 0);
    const QByteArray fingerprint = KVXSavedFingerprint::fingerprintOf(fd, state);
    ::close(fd);
    QVERIFY(!fingerprint.isEmpty());
    QFile note(KVXSavedFingerprint::noteName(file));
    QVERIFY(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray hash = hashed ? KVXSavedFingerprint::hashOfFile(file) + ' ' : QByteArray();
    QVERIFY(!hashed || hash.size() == 65);
    note.write(fingerprint + ' ' + hash + QByteArray::number(qint64(state.st_ctim.tv_sec) + 60)
               + ".0");
    if (walked)
        note.write("\nsaved walked:" + hash.trimmed());
    note.close();
    QVERIFY(noteMatches(file));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(file);
    QCOMPARE(opened.isError(), !walked);
    if (walked) {
        QVERIFY(!KvxTest::shown(document.close()));
        return;
    }
    QVERIFY2(opened.fullText().contains(QStringLiteral("Tabelle entry ist beschädigt")),
             qPrintable(opened.fullText()));
}

void TstSavedNote::saveNotesTablesWalked_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("later");
    QTest::newRow("sound, opened at once") << false << false;
    QTest::newRow("sound, opened a second later") << false << true;
    QTest::newRow("a table damaged, opened at once") << true << false;
    QTest::newRow("a table damaged, opened a second later") << true << true;
}

// A save walks every table of the bytes it writes while it copies them,
// and its note says so only where each could be read to its end: the open
// after it then needs the hash alone. A table damaged in the working copy
// before the save (here its b-tree's first page zeroed, which the walk
// meets and the hash does not) leaves the note without the word, and the
// open after the save walks and names the table, at once or later.
void TstSavedNote::saveNotesTablesWalked()
{
    QFETCH(bool, damaged);
    QFETCH(bool, later);
    const QString file = m_dir->filePath(QStringLiteral("mine.wj2"));
    const QString table = QStringLiteral("entry_telephone_notice");
    {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KvxTest::ShownDocument document;
        QVERIFY(KvxTest::openWithWork(document, file));
        bool planted = false;
        kvxHooks().saveStepFault = [&](int step) {
            if (damaged && step == KVXDocument::SaveConnectionClosed && !planted)
                planted = zeroTableRoot(file + QStringLiteral(".workingcopy"), table);
            return true;
        };
        QVERIFY(!KvxTest::shown(document.save()));
        kvxHooks().saveStepFault = nullptr;
        QCOMPARE(planted, damaged);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QVERIFY(!notedHash(file).isEmpty());
    QCOMPARE(walkedHash(file), damaged ? QByteArray() : notedHash(file));
    if (later)
        letTimeMoveOn();

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(file);
    QCOMPARE(opened.isError(), damaged);
    if (damaged) {
        QVERIFY2(opened.fullText().contains(QStringLiteral("Tabelle %1 ist beschädigt").arg(table)),
                 qPrintable(opened.fullText()));
        return;
    }
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    // The open that found the walked bytes keeps the word for the next one.
    QCOMPARE(walkedHash(file), notedHash(file));
}

KVX_TEST_MAIN(TstSavedNote, KvxTest::DocumentApp)

#include "tst_savednote.moc"

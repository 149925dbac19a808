// Bytes changed beneath the file system (a failing stick or disk): the
// document file shows the size and times its last save left, yet holds other
// bytes than that save wrote, and SQLite's checks pass where only a value
// within a row changed. The open names it as a storage fault before anything
// is saved over it, and keeps the newest backup that still holds a save's
// bytes in a file of its own that later saves never turn over. Where another
// program wrote the file, the file system says so, and the open goes on as
// for any changed file.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using KvxTest::projectName;
using KvxTest::sqlite;

const QString FaultTitle = QStringLiteral("Speicherfehler");

// Writes over the project name in place, the same number of bytes: a value
// changed within its row. The file's modification time is then set to the
// one it had moved by `later` seconds: 0 puts it back.
bool changeNameInPlace(const QString &file, const QByteArray &from, const QByteArray &to,
                       int later = 0)
{
    struct stat before;
    QFile out(file);
    if (from.size() != to.size() || ::stat(QFile::encodeName(file).constData(), &before) != 0
        || !out.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = out.readAll();
    const int at = bytes.indexOf(from);
    if (at < 0 || bytes.indexOf(from, at + 1) >= 0 || !out.seek(at) || out.write(to) != to.size()
        || !out.flush())
        return false;
    out.close();
    struct timespec times[2] = { before.st_atim, before.st_mtim };
    times[1].tv_sec += later;
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
}

// Waits until the file system's clock has passed the file's change time: a
// write from now on gets a later one. The clock ticks a few milliseconds
// apart, so a write within a tick of the save keeps its change time.
bool clockPastChangeOf(const QString &file)
{
    struct stat saved;
    if (::stat(QFile::encodeName(file).constData(), &saved) != 0)
        return false;
    const QByteArray probe = QFile::encodeName(file + QStringLiteral(".clock"));
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        struct stat now;
        const bool passed = fd >= 0 && ::write(fd, "x", 1) == 1 && ::fstat(fd, &now) == 0
            && (now.st_ctim.tv_sec > saved.st_ctim.tv_sec
                || (now.st_ctim.tv_sec == saved.st_ctim.tv_sec
                    && now.st_ctim.tv_nsec > saved.st_ctim.tv_nsec));
        if (fd >= 0)
            ::close(fd);
        ::unlink(probe.constData());
        if (passed)
            return true;
        QThread::msleep(1);
    }
    return false;
}

// The note as the storage fault leaves it: the file system shows the file
// as the note knew it (the change time, which a test cannot put back, is
// written into the note instead, as it was before the change), known since
// long before; the save's hash and the hashes of the earlier saves stay.
bool noteKeepsTheSavedBytes(const QString &file)
{
    QFile note(KVXSavedFingerprint::noteName(file));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = note.readAll();
    note.close();
    const int lineEnd = text.indexOf('\n');
    const QList<QByteArray> fields = text.left(lineEnd).split(' ');
    const QByteArray hash = fields.value(fields.size() - 2);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    struct stat state;
    const QByteArray fingerprint
        = fd >= 0 && ::fstat(fd, &state) == 0 ? KVXSavedFingerprint::fingerprintOf(fd, state) : "";
    if (fd >= 0)
        ::close(fd);
    if (hash.size() != 64 || lineEnd < 0 || fingerprint.isEmpty()
        || !note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    note.write(fingerprint + ' ' + hash + ' '
               + QByteArray::number(qint64(state.st_ctim.tv_sec) + 60) + ".0" + text.mid(lineEnd));
    note.close();
    return true;
}

bool renamed(KVXDocument &document, const QString &name)
{
    return document.modelKvx()->setDataById(1, QStringLiteral("name"), name)
        && document.modelKvx()->submitAll();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class TstStorageFault : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changeBeneathIsNamed_data();
    void changeBeneathIsNamed();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstStorageFault::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("p.wj2"));
    // Three saves: the newest backup holds the second, the file the third.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.newDocument());
    for (int save = 1; save <= 3; ++save) {
        QVERIFY(renamed(document, QStringLiteral("Stand %1").arg(save)));
        KVX_VERIFY_OK(save == 1 ? document.save(m_file) : document.save());
    }
    KVX_VERIFY_OK(document.close());
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(projectName(m_file + QStringLiteral(".bak")), QStringLiteral("Stand 2"));
}

void TstStorageFault::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstStorageFault::changeBeneathIsNamed_data()
{
    QTest::addColumn<bool>("beneath"); // else another program wrote it
    QTest::addColumn<int>("later"); // seconds the modification time moves
    QTest::addColumn<int>("answer");
    QTest::newRow("beneath the file system, opened all the same")
        << true << 0 << int(QMessageBox::Yes);
    QTest::newRow("beneath the file system, cancelled") << true << 0 << int(QMessageBox::Cancel);
    QTest::newRow("written by another program") << false << 2 << int(QMessageBox::Cancel);
    // A copying or synchronising program that puts the time back: the
    // change time, which the system alone sets, tells.
    QTest::newRow("written by another program, its time put back")
        << false << 0 << int(QMessageBox::Cancel);
}

void TstStorageFault::changeBeneathIsNamed()
{
    QFETCH(bool, beneath);
    QFETCH(int, later);
    QFETCH(int, answer);
    if (!beneath && later == 0)
        QVERIFY(clockPastChangeOf(m_file));
    QVERIFY(changeNameInPlace(m_file, "Stand 3", "Stand 9", later));
    if (beneath)
        QVERIFY(noteKeepsTheSavedBytes(m_file));
    // SQLite finds nothing wrong with it.
    QCOMPARE(sqlite(m_file, QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
    QCOMPARE(projectName(m_file), QStringLiteral("Stand 9"));
    const QStringList filesBefore = filesIn(m_dir->path());
    const QByteArray fileBefore = KvxTest::fileHash(m_file);
    const QByteArray intact = KvxTest::fileHash(m_file + QStringLiteral(".bak"));
    const QString aside = m_dir->filePath(QStringLiteral("p.intact_backup.wj2"));

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(m_file);
    if (!beneath) {
        KVX_VERIFY_OK(opened);
        QCOMPARE(boxes.requests().size(), 0);
        KVX_VERIFY_OK(document.close());
        QCOMPARE(filesIn(m_dir->path()), filesBefore);
        return;
    }
    QCOMPARE(boxes.requests().size(), 1);
    const KVXMessage::Request question = boxes.requests().first();
    QCOMPARE(question.title, FaultTitle);
    QVERIFY(question.buttons & QMessageBox::Cancel);
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    for (const QString &named : { m_file, m_file + QStringLiteral(".bak"), aside })
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(named)),
                 qPrintable(question.text));
    // Size and times say nothing changed; a program that wrote within the
    // file system's tick of the save leaves them so too.
    QVERIFY2(question.text.contains(QStringLiteral("anderes Programm")), qPrintable(question.text));

    if (answer == QMessageBox::Cancel) {
        QVERIFY(opened.isCancelled());
        QVERIFY(!document.state_valid());
        QCOMPARE(filesIn(m_dir->path()), filesBefore);
        QCOMPARE(KvxTest::fileHash(m_file), fileBefore);
        QCOMPARE(KvxTest::fileHash(m_file + QStringLiteral(".bak")), intact);
        return;
    }
    KVX_VERIFY_OK(opened);
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Stand 9"));
    QCOMPARE(KvxTest::fileHash(aside), intact);
    // Five saves turn every backup of before over; the bytes kept aside stay.
    boxes.clear();
    boxes.setAnswer(QMessageBox::Ok);
    for (int save = 1; save <= 5; ++save) {
        QVERIFY(renamed(document, QStringLiteral("Weiter %1").arg(save)));
        KVX_VERIFY_OK(document.save());
    }
    KVX_VERIFY_OK(document.close());
    QCOMPARE(boxes.requests().size(), 0);
    for (const QString &backup : filesIn(m_dir->path())) {
        if (backup.contains(QStringLiteral(".bak")))
            QVERIFY2(projectName(m_dir->filePath(backup)).startsWith(QStringLiteral("Weiter")),
                     qPrintable(backup));
    }
    QCOMPARE(KvxTest::fileHash(aside), intact);
    QCOMPARE(projectName(aside), QStringLiteral("Stand 2"));

    // The saved file is known again: the next open asks nothing.
    KvxTest::ShownDocument again;
    KVX_VERIFY_OK(again.open(m_file));
    QCOMPARE(boxes.requests().size(), 0);
    KVX_VERIFY_OK(again.close());
}

KVX_TEST_MAIN(TstStorageFault, KvxTest::DocumentApp)
#include "tst_storagefault.moc"

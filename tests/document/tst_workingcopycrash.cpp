// A working copy cut short by a kill, a crash or a power cut is never taken
// up as the document: kvxtool killed at many moments while it copies a large
// document, and working copies left damaged the ways a power cut leaves them.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
void makeDocument(const QString &path, const QString &projectName)
{
    QCOMPARE(KvxTest::savedDocument(path, 1, projectName), path);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Whether the process holds the file open: kvxtool holds the document open
// only while it copies it to the working copy.
bool holdsOpen(qint64 pid, const QString &file)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == file)
            return true;
    }
    return false;
}

// QProcess learns of an exit only from its event loop or a wait; the polling
// loops below have neither, so they ask without waiting.
bool stillRunning(QProcess &process)
{
    return process.state() == QProcess::Running && !process.waitForFinished(0);
}

// Starts kvxtool info and waits until it has begun to copy the document.
// Returns the clock started at that moment, or an invalid one.
QElapsedTimer startCopying(QProcess &process, const QString &tool, const QString &file)
{
    QElapsedTimer clock;
    process.start(tool, { QStringLiteral("info"), file });
    if (!process.waitForStarted())
        return clock;
    while (stillRunning(process) && !holdsOpen(process.processId(), file)) { }
    if (process.state() == QProcess::Running)
        clock.start();
    return clock;
}
} // namespace

class TstWorkingCopyCrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void killedCopyIsNeverTakenUp();
    void foundWorkingCopyIsChecked_data();
    void foundWorkingCopyIsChecked();

private:
    // Opens the document in this process and reads what it holds; QVERIFY
    // fails on a failed open or on any message box.
    void expectOpens(const QString &file, const QString &name, int images, int messages = 0,
                     QMessageBox::StandardButton answer = QMessageBox::Ok);

    QTemporaryDir *m_dir = nullptr;
};

void TstWorkingCopyCrash::init()
{
    m_dir = new QTemporaryDir;
}

void TstWorkingCopyCrash::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

void TstWorkingCopyCrash::expectOpens(const QString &file, const QString &name, int images,
                                      int messages, QMessageBox::StandardButton answer)
{
    KVXMessage::Recorder boxes(answer);
    KvxTest::ShownDocument document;
    QVERIFY2(document.open(file).isOk(), qPrintable(boxes.lastText()));
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(), name);
    QSqlQuery count(QStringLiteral("SELECT count(*) FROM image"), *KVXDocument::database());
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), images);
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), messages);
}

// kvxtool info is killed at ten moments spread over its copy of the 96 MiB
// document to its working copy. Whatever the moment, the next open gets the
// saved content and leaves no file behind.
void TstWorkingCopyCrash::killedCopyIsNeverTakenUp()
{
#ifdef __SANITIZE_ADDRESS__
    // The kills are aimed by watching a copy of a few dozen milliseconds
    // through /proc; an instrumented poll is too slow to aim them. The normal
    // build runs this test.
    QSKIP("kills cannot be aimed under the sanitizers");
#endif
    const QString tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    const QString folder = m_dir->filePath(QStringLiteral("groß"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).canonicalPath() + QStringLiteral("/p.wj2");
    makeDocument(file, QStringLiteral("Gespeichert"));
    const int images = 96;
    QCOMPARE(KvxTest::sqliteRows(
                 file,
                 { QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < %1) INSERT INTO image (image, image_ct, image_width, "
                                  "image_height, thumbnail, thumbnail_ct, thumbnail_width, "
                                  "thumbnail_height) SELECT randomblob(1048576), 'image/jpeg', 1, "
                                  "1, x'00', 'image/jpeg', 1, 1 FROM n")
                       .arg(images) }),
             QStringList());
    QVERIFY(QFileInfo(file).size() > 96 * 1048576);

    // How long the copy takes: from the moment kvxtool opens the document
    // until it lets go of it.
    qint64 copyNs = 0;
    {
        QProcess process;
        QElapsedTimer clock = startCopying(process, tool, file);
        QVERIFY(clock.isValid());
        while (stillRunning(process) && holdsOpen(process.processId(), file)) { }
        copyNs = clock.nsecsElapsed();
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().right(2000).constData());
    }
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));

    int foundAfterKill = 0;
    for (int moment = 0; moment < 10; ++moment) {
        const qint64 delay = copyNs * moment / 10;
        QProcess process;
        QElapsedTimer clock = startCopying(process, tool, file);
        // A slow poll (under the sanitizers) can miss the short copy: the
        // run then ended whole, and the moment is tried again.
        for (int attempt = 1; !clock.isValid() && attempt < 20; ++attempt) {
            process.waitForFinished(60000);
            clock = startCopying(process, tool, file);
        }
        QVERIFY(clock.isValid());
        while (clock.nsecsElapsed() < delay) { }
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(60000));
        if (QFileInfo::exists(file + QStringLiteral(".workingcopy")))
            ++foundAfterKill;

        expectOpens(file, QStringLiteral("Gespeichert"), images);
        if (QTest::currentTestFailed()) {
            qWarning("killed %lld us into the copy", delay / 1000);
            return;
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList { QStringLiteral("p.wj2") });
    }
    qInfo("the copy took %lld ms; a working copy was left by %d of 10 kills", copyNs / 1000000,
          foundAfterKill);
}

void TstWorkingCopyCrash::foundWorkingCopyIsChecked_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("takenUp");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("whole, with unsaved work") << "none" << true << false;
    QTest::newRow("empty: no work in it") << "empty" << false << false;
    QTest::newRow("cut short in the middle") << "half" << false << true;
    QTest::newRow("only its header") << "header" << false << true;
    QTest::newRow("blocks lost to a power cut (zeros)") << "zeros" << false << true;
}

void TstWorkingCopyCrash::foundWorkingCopyIsChecked()
{
    QFETCH(QString, damage);
    QFETCH(bool, takenUp);
    QFETCH(bool, setAside);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString workingCopy = file + QStringLiteral(".workingcopy");
    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    makeDocument(file, QStringLiteral("Gespeichert"));
    makeDocument(other, QStringLiteral("Ungespeichert"));
    QByteArray bytes = readAll(other);
    QVERIFY(bytes.size() > 8192);
    if (damage == QLatin1String("empty"))
        bytes.clear();
    else if (damage == QLatin1String("half"))
        bytes.truncate(bytes.size() / 2);
    else if (damage == QLatin1String("header"))
        bytes.truncate(100);
    else if (damage == QLatin1String("zeros"))
        bytes.replace(bytes.size() / 2, bytes.size() - bytes.size() / 2,
                      QByteArray(bytes.size() - bytes.size() / 2, '\0'));
    QVERIFY(writeAll(workingCopy, bytes));

    // A whole working copy written here keeps no state of the document file
    // it came from, as one an older build made: it differs from the file,
    // so the user is asked, and chooses the working copy.
    expectOpens(file, takenUp ? QStringLiteral("Ungespeichert") : QStringLiteral("Gespeichert"), 0,
                setAside || takenUp ? 1 : 0, takenUp ? QMessageBox::Yes : QMessageBox::Ok);
    const QString aside = workingCopy + QStringLiteral(".damaged");
    QCOMPARE(QFileInfo::exists(aside), setAside);
    if (setAside)
        QCOMPARE(readAll(aside), bytes);
    QVERIFY(!QFileInfo::exists(workingCopy));
}

KVX_TEST_MAIN(TstWorkingCopyCrash, KvxTest::DocumentApp)
#include "tst_workingcopycrash.moc"

// What lies beside a document file: the backup generations through saves,
// kills and file systems without hard links, and a write-ahead log that
// another SQLite program left.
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
#include "tests/common/verifyok.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A file system without hard links under one folder, as vfat or exFAT on a
// USB stick answers: link() fails with EPERM, O_TMPFILE with EOPNOTSUPP and
// the exchanging rename with EINVAL. With s_noRenameFlags no flag of
// renameat2 is known either (older kernels' vfat). These definitions in the
// test program stand in front of the C library's for the whole process;
// outside the folder they pass every call on.
namespace {
char s_noLinkRoot[4096] = "";
std::atomic<bool> s_noRenameFlags { false };

bool underNoLinkRoot(const char *path)
{
    const size_t length = std::strlen(s_noLinkRoot);
    return length > 0 && path && std::strncmp(path, s_noLinkRoot, length) == 0;
}

template<typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int openThrough(const char *name, const char *path, int flags, va_list modes)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = mode_t(va_arg(modes, int));
    if ((flags & O_TMPFILE) == O_TMPFILE && underNoLinkRoot(path)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}
} // namespace

extern "C" {
int open(const char *path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const int fd = openThrough("open", path, flags, modes);
    va_end(modes);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list modes;
    va_start(modes, flags);
    const int fd = openThrough("open64", path, flags, modes);
    va_end(modes);
    return fd;
}

int link(const char *from, const char *to) noexcept
{
    if (underNoLinkRoot(to)) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(const char *, const char *)>("link")(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) noexcept
{
    if (underNoLinkRoot(to)) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(int, const char *, int, const char *, int)>("linkat")(fromDir, from, toDir,
                                                                              to, flags);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) noexcept
{
    if (underNoLinkRoot(to)
        && ((flags & RENAME_EXCHANGE) || (flags != 0 && s_noRenameFlags.load()))) {
        errno = EINVAL;
        return -1;
    }
    return next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2")(
        fromDir, from, toDir, to, flags);
}
}

namespace {
using KvxTest::fileHash;
using KvxTest::projectName;
using KvxTest::runAsOtherProgram;

const int Generations = 5;

// The journal mode the file's header gives: 1 for a rollback journal, 2
// for a write-ahead log.
int headerJournalMode(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = in.read(20);
    return header.size() == 20 && header.at(18) == header.at(19) ? header.at(18) : -1;
}

void renameTo(KVXDocument &document, const QString &name)
{
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), name));
    QVERIFY(document.modelKvx()->submitAll());
}

// Every name of the document's backups that exists, with its content.
QMap<QString, QByteArray> backupFiles(const QString &file)
{
    QMap<QString, QByteArray> files;
    const QDir folder = QFileInfo(file).absoluteDir();
    for (const QString &name :
         folder.entryList({ QFileInfo(file).fileName() + QStringLiteral(".*") }, QDir::Files))
        files.insert(name, fileHash(folder.filePath(name)));
    return files;
}
} // namespace

class TstBackupsBeside : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyGenerationIsTheFileBeforeItsSave_data();
    void everyGenerationIsTheFileBeforeItsSave();
    void turnOverKeepsEveryGeneration_data();
    void turnOverKeepsEveryGeneration();
    void killAtEachRenameLosesNoGeneration_data();
    void killAtEachRenameLosesNoGeneration();
    void writeAheadLogIsTakenIn_data();
    void writeAheadLogIsTakenIn();
    void logInUseIsOnlyRead();

private:
    // A document with all five generations, each holding a different state:
    // its path; the generations' hashes, newest first, in *generations.
    QString documentWithGenerations(QList<QByteArray> *generations);

    QTemporaryDir *m_dir = nullptr;
};

void TstBackupsBeside::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
    kvxHooks().saveStepFault = nullptr;
    s_noLinkRoot[0] = '\0';
    s_noRenameFlags = false;
}

void TstBackupsBeside::cleanup()
{
    kvxHooks().saveStepFault = nullptr;
    s_noLinkRoot[0] = '\0';
    s_noRenameFlags = false;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

QString TstBackupsBeside::documentWithGenerations(QList<QByteArray> *generations)
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    if (KvxTest::copyOfDocument(file, QStringLiteral("p"),
                                [](const QString &made) {
                                    return KvxTest::savedDocument(made, 1,
                                                                  QStringLiteral("Stand 0"));
                                })
        != file)
        return QString();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    if (KvxTest::shown(document.open(file)))
        return QString();
    for (int i = 1; i <= Generations; ++i) {
        document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                         QStringLiteral("Stand %1").arg(i));
        document.modelKvx()->submitAll();
        if (KvxTest::shown(document.save()))
            return QString();
    }
    if (KvxTest::shown(document.close()) || !boxes.requests().isEmpty())
        return QString();
    generations->clear();
    for (int k = 0; k < Generations; ++k)
        generations->append(fileHash(KVXBackupTurnOver::backupName(file, k)));
    return file;
}

void TstBackupsBeside::everyGenerationIsTheFileBeforeItsSave_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("noLinks");
    QTest::addColumn<bool>("noRenameFlags");
    // The tests' own temporary folder lies on a RAM disk; the build tree on
    // the disk the project was checked out to.
    QTest::newRow("RAM disk") << QString() << false << false;
    QTest::newRow("build tree's disk") << qEnvironmentVariable("KVX_BUILD_DIR") << false << false;
    QTest::newRow("no hard links") << QString() << true << false;
    QTest::newRow("no hard links, no rename flags") << QString() << true << true;
}

// Ten rounds of a change and a save in place: afterwards each kept
// generation holds, byte for byte, the document file as it was before the
// save that made it, and nothing else lies beside the document.
void TstBackupsBeside::everyGenerationIsTheFileBeforeItsSave()
{
    QFETCH(QString, where);
    QFETCH(bool, noLinks);
    QFETCH(bool, noRenameFlags);
    QTemporaryDir folder(where.isEmpty() ? QDir::tempPath() + QStringLiteral("/beside-XXXXXX")
                                         : where + QStringLiteral("/beside-XXXXXX"));
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("p.wj2"));
    QCOMPARE(KvxTest::copyOfDocument(file, QStringLiteral("p"),
                                     [](const QString &made) {
                                         return KvxTest::savedDocument(made, 1,
                                                                       QStringLiteral("Stand 0"));
                                     }),
             file);
    if (noLinks)
        qstrncpy(s_noLinkRoot, QFile::encodeName(folder.path()).constData(), sizeof s_noLinkRoot);
    s_noRenameFlags = noRenameFlags;

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    KVX_VERIFY_OK(document.open(file));
    QList<QByteArray> before;
    for (int round = 1; round <= 10; ++round) {
        renameTo(document, QStringLiteral("Stand %1").arg(round));
        before.prepend(fileHash(file));
        QVERIFY(!KvxTest::shown(document.save()));
    }
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    for (int k = 0; k < Generations; ++k)
        QVERIFY2(fileHash(KVXBackupTurnOver::backupName(file, k)) == before.at(k),
                 qPrintable(QStringLiteral("generation %1").arg(k)));
    QCOMPARE(projectName(file), QStringLiteral("Stand 10"));
    QCOMPARE(projectName(KVXBackupTurnOver::backupName(file, Generations - 1)),
             QStringLiteral("Stand 5"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({ "p.wj2", "p.wj2.01.bak", "p.wj2.02.bak", "p.wj2.03.bak", "p.wj2.04.bak",
                           "p.wj2.bak" }));
}

void TstBackupsBeside::turnOverKeepsEveryGeneration_data()
{
    QTest::addColumn<QList<int>>("missing");
    // Per generation after the save: -1 the document as it was before the
    // save, k the generation k before it, -2 none.
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("all there: the oldest goes") << QList<int>() << QList<int> { -1, 0, 1, 2, 3 };
    QTest::newRow("gap in the middle is filled")
        << QList<int> { 2 } << QList<int> { -1, 0, 1, 3, 4 };
    QTest::newRow("gap at the newest: nothing moves")
        << QList<int> { 0 } << QList<int> { -1, 1, 2, 3, 4 };
    QTest::newRow("gap at the oldest") << QList<int> { 4 } << QList<int> { -1, 0, 1, 2, 3 };
    QTest::newRow("two gaps: the first is filled")
        << QList<int> { 1, 3 } << QList<int> { -1, 0, 2, -2, 4 };
}

// A gap among the generations is filled by the save, not moved up: every
// generation present before the save stays but the oldest of a full set.
void TstBackupsBeside::turnOverKeepsEveryGeneration()
{
    QFETCH(QList<int>, missing);
    QFETCH(QList<int>, expected);
    QList<QByteArray> generations;
    const QString file = documentWithGenerations(&generations);
    QVERIFY(!file.isEmpty());
    for (int k : missing)
        QVERIFY(QFile::remove(KVXBackupTurnOver::backupName(file, k)));
    const QByteArray document = fileHash(file);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument opened;
    KVX_VERIFY_OK(opened.open(file));
    renameTo(opened, QStringLiteral("Neu"));
    QVERIFY(!KvxTest::shown(opened.save()));
    QVERIFY(!KvxTest::shown(opened.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    for (int k = 0; k < Generations; ++k) {
        const QString name = KVXBackupTurnOver::backupName(file, k);
        const QByteArray wanted = expected.at(k) == -1 ? document
            : expected.at(k) == -2                     ? QByteArray()
                                                       : generations.at(expected.at(k));
        QVERIFY2(fileHash(name) == wanted, qPrintable(name));
    }
    QCOMPARE(backupFiles(file).size(), Generations - int(expected.count(-2)));
}

void TstBackupsBeside::killAtEachRenameLosesNoGeneration_data()
{
    QTest::addColumn<int>("rename");
    // A full set: the oldest is set aside, then four generations move up.
    for (int rename = 1; rename <= Generations; ++rename)
        QTest::newRow(qPrintable(QStringLiteral("rename %1").arg(rename))) << rename;
}

// A save killed at any rename of the turn-over, before the document is
// replaced: every generation still exists under some name, and the next
// save ends with exactly the generations a save without the kill makes.
void TstBackupsBeside::killAtEachRenameLosesNoGeneration()
{
    QFETCH(int, rename);
    QList<QByteArray> generations;
    const QString file = documentWithGenerations(&generations);
    QVERIFY(!file.isEmpty());
    const QByteArray document = fileHash(file);

    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXDocument opened;
        if (KvxTest::shown(opened.open(file)))
            _exit(3);
        opened.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu"));
        opened.modelKvx()->submitAll();
        int renames = 0;
        kvxHooks().saveStepFault = [rename, &renames](int step) {
            if (step == KVXDocument::SaveBackupRenaming && ++renames == rename)
                raise(SIGKILL);
            return true;
        };
        KvxTest::shown(opened.save());
        _exit(4); // the rename was never reached
    }
    int status = 0;
    QVERIFY2(KvxTest::waitForChild(child, &status), "the child hung");
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             "the child was not killed at the rename");

    QCOMPARE(fileHash(file), document);
    const QList<QByteArray> left = backupFiles(file).values();
    for (int k = 0; k < Generations; ++k)
        QVERIFY2(left.contains(generations.at(k)),
                 qPrintable(QStringLiteral("generation %1").arg(k)));

    // The next save takes the killed run's working copy up and turns over
    // as if the kill had never been.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument opened;
    KVX_VERIFY_OK(opened.open(file));
    QCOMPARE(opened.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Neu"));
    QVERIFY(!KvxTest::shown(opened.save()));
    QVERIFY(!KvxTest::shown(opened.close()));
    QCOMPARE(fileHash(KVXBackupTurnOver::backupName(file, 0)), document);
    for (int k = 1; k < Generations; ++k)
        QVERIFY2(fileHash(KVXBackupTurnOver::backupName(file, k)) == generations.at(k - 1),
                 qPrintable(QStringLiteral("generation %1").arg(k)));
    QCOMPARE(backupFiles(file).size(), Generations);
}

void TstBackupsBeside::writeAheadLogIsTakenIn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("committed change still in the log") << "change in log";
    QTest::newRow("log mode, log already written back") << "mode only";
    QTest::newRow("another document's log planted while open") << "planted";
}

// A document another SQLite program left in write-ahead mode opens with its
// committed changes, played into the working copy and never into the
// document file, and the save writes a document with a rollback journal and
// no log beside it, so every other reader sees what was saved.
void TstBackupsBeside::writeAheadLogIsTakenIn()
{
    QFETCH(QString, kind);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    QCOMPARE(KvxTest::copyOfDocument(file, QStringLiteral("p"),
                                     [](const QString &made) {
                                         return KvxTest::savedDocument(made, 1,
                                                                       QStringLiteral("Stand 0"));
                                     }),
             file);
    const QString wal = file + QStringLiteral("-wal");
    QString expected = QStringLiteral("Stand 0");
    if (kind == QLatin1String("change in log")) {
        QVERIFY(runAsOtherProgram(file, { QStringLiteral("UPDATE kvx SET name = 'Fremd'") }, true));
        QVERIFY(QFileInfo(wal).size() > 0);
        expected = QStringLiteral("Fremd");
    } else if (kind == QLatin1String("mode only")) {
        QVERIFY(runAsOtherProgram(file, { QStringLiteral("PRAGMA journal_mode = WAL") }));
        QVERIFY(!QFileInfo::exists(wal));
        QCOMPARE(headerJournalMode(file), 2);
    }
    QCOMPARE(projectName(file), expected);
    const QByteArray opened = fileHash(file);
    const QByteArray log = fileHash(wal);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // A log that holds a change is the user's to take in: the open asks.
    const bool logWithChange = kind == QLatin1String("change in log");
    if (logWithChange)
        boxes.queueAnswer(QMessageBox::Yes);
    // The question reaches the recorder only from a document shown to a user.
    KvxTest::ShownDocument document;
    QVERIFY2(document.open(file).isOk(), qPrintable(boxes.lastText()));
    QCOMPARE(boxes.requests().size(), logWithChange ? 1 : 0);
    if (logWithChange)
        QVERIFY2(boxes.lastText().contains(QStringLiteral("p.wj2-wal")),
                 qPrintable(boxes.lastText()));
    boxes.clear();
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(), expected);
    QCOMPARE(fileHash(file), opened);
    QCOMPARE(fileHash(wal), log);
    if (kind == QLatin1String("planted")) {
        // Another copy of the document, changed through a log, whose log is
        // put beside this one.
        const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
        QVERIFY(QFile::copy(file, other));
        QVERIFY(
            runAsOtherProgram(other, { QStringLiteral("UPDATE kvx SET name = 'Fremd'") }, true));
        QVERIFY(QFile::copy(other + QStringLiteral("-wal"), wal));
        QCOMPARE(projectName(file), QStringLiteral("Fremd"));
    }
    renameTo(document, QStringLiteral("Gespeichert"));
    // A log put beside the open document is a change of it (another
    // program's commits as SQLite reads the file): the save asks, and
    // answered "Speichern" that version is kept beside with its log.
    const bool planted = kind == QLatin1String("planted");
    if (planted)
        boxes.queueAnswer(QMessageBox::Save);
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    if (planted) {
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("wurde geändert")),
                 qPrintable(boxes.lastText()));
        boxes.clear();
        const QStringList kept = QDir(m_dir->path())
                                     .entryList({ QStringLiteral("p (Dateistand *).wj2") },
                                                QDir::Files | QDir::Hidden);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(projectName(m_dir->filePath(kept.first())), QStringLiteral("Fremd"));
        QCOMPARE(projectName(m_dir->filePath(QStringLiteral("other.wj2"))),
                 QStringLiteral("Fremd"));
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    QCOMPARE(headerJournalMode(file), 1);
    QVERIFY(!QFileInfo::exists(wal));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-shm")));
    QCOMPARE(projectName(file), QStringLiteral("Gespeichert"));
    // The backup is the document file as it was opened.
    QCOMPARE(fileHash(KVXBackupTurnOver::backupName(file, 0)), opened);
}

// A log that another program still reads is copied along with the file,
// never written into it: the open shows the log's changes while that
// program goes on reading, and the document file and its log stay as they
// were.
void TstBackupsBeside::logInUseIsOnlyRead()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    QCOMPARE(KvxTest::copyOfDocument(file, QStringLiteral("p"),
                                     [](const QString &made) {
                                         return KvxTest::savedDocument(made, 1,
                                                                       QStringLiteral("Stand 0"));
                                     }),
             file);
    QVERIFY(runAsOtherProgram(file, { QStringLiteral("UPDATE kvx SET name = 'Fremd'") }, true));
    sqlite3 *reader = nullptr;
    QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kvx;", nullptr, nullptr, nullptr),
             SQLITE_OK);
    const QByteArray before = fileHash(file);
    const QByteArray log = fileHash(file + QStringLiteral("-wal"));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    boxes.queueAnswer(QMessageBox::Yes);
    {
        KvxTest::ShownDocument document;
        QVERIFY2(document.open(file).isOk(), qPrintable(boxes.lastText()));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Fremd"));
        QCOMPARE(fileHash(file), before);
        QCOMPARE(fileHash(file + QStringLiteral("-wal")), log);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(sqlite3_exec(reader, "SELECT count(*) FROM kvx; COMMIT", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(reader);
    QCOMPARE(fileHash(file), before);
    // Only the question whether to take the log in.
    QCOMPARE(boxes.requests().size(), 1);
}

KVX_TEST_MAIN(TstBackupsBeside, KvxTest::DocumentApp)
#include "tst_backupsbeside.moc"

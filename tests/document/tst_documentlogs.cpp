// What open does with the files another SQLite program leaves beside a
// document (a rollback journal of a transaction it never finished, a
// write-ahead log of its own or of another document), with a folder that
// cannot be written, and with what a kill left while the working copy was
// being made: the document file and its logs are only ever read.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/folderseams.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>

namespace {
using KvxTest::fileHash;
namespace Seams = KvxTest::FolderSeams;
using KvxTest::projectName;
using KvxTest::runAsOtherProgram;

const int Reports = 6;

int reportCount(const QString &file)
{
    return KvxTest::sqlite(file, QStringLiteral("SELECT count(*) FROM entry")).toInt();
}

// Opens the file in a child process that the seam kills inside the open;
// true when the child died so.
bool killedInsideOpen(const QString &file, std::atomic<bool> &(*seam)())
{
    const pid_t child = KvxTest::forkAlone();
    if (child < 0)
        return false;
    if (child == 0) {
        seam() = true;
        KVXMessage::Recorder boxes(QMessageBox::Yes);
        KvxTest::ShownDocument document;
        // Killed inside the open: the child never gets to its result.
        (void)document.open(file);
        _exit(3);
    }
    int status = 0;
    return KvxTest::waitForChild(child, &status) && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}

// The bytes of a file that holds gigabytes of holes, without reading them:
// size, blocks in use and the first MiB.
QByteArray sparseFileState(const QString &path)
{
    struct stat info;
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::number(qint64(info.st_size)) + ' '
        + QByteArray::number(qint64(info.st_blocks)) + ' '
        + QCryptographicHash::hash(file.read(1 << 20), QCryptographicHash::Sha256).toHex();
}

// The document's own change in its log (log mode), as another program leaves it.
bool ownLogLeft(const QString &file)
{
    return runAsOtherProgram(file,
                             { QStringLiteral("UPDATE kvx SET name = 'Im Protokoll'"),
                               QStringLiteral("CREATE TEMP TABLE one AS SELECT * FROM "
                                              "entry ORDER BY id DESC LIMIT 1"),
                               QStringLiteral("UPDATE one SET id = id + 1000"),
                               QStringLiteral("INSERT INTO entry SELECT * FROM one") },
                             true);
}

// What SQLite shows of the document file alone, without what lies beside it.
QString aloneProjectName(const QString &file, const QString &folder)
{
    const QString alone = folder + QStringLiteral("/alone.db");
    QFile::remove(alone);
    if (!QFile::copy(file, alone))
        return QString();
    return projectName(alone);
}

// What an SQLite program that may write shows of the document file with
// the log beside it: both copied to a folder of their own, where SQLite
// plays the log.
QString asSqliteShows(const QString &file, const QString &log, const QString &folder)
{
    const QString copy = folder + QStringLiteral("/sqlite.db");
    const QString suffix = log.mid(file.size());
    if (!QFile::copy(file, copy) || !QFile::copy(log, copy + suffix))
        return QString();
    sqlite3 *db = nullptr;
    QString name;
    sqlite3_stmt *query = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT name FROM kvx WHERE id = 1", -1, &query, nullptr)
            == SQLITE_OK
        && sqlite3_step(query) == SQLITE_ROW)
        name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return name;
}

QString openQuery(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("failed");
    return query.value(0).toString();
}

// The names beside the document other than the document and the named ones.
QStringList besides(const QString &folder, const QStringList &known)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : known)
        names.removeAll(name);
    // The index of a log, which only SQLite writes; the test's own files;
    // the journal SQLite keeps beside the open working copy.
    names.removeAll(QStringLiteral("p.wj2-shm"));
    names.removeAll(QStringLiteral("p.wj2.workingcopy-journal"));
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &name) {
                                   return name.startsWith(QLatin1String("other.wj2"))
                                       || name.startsWith(QLatin1String("alone.db"));
                               }),
                names.end());
    return names;
}
} // namespace

class TstDocumentLogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void logBesideIsOnlyRead_data();
    void logBesideIsOnlyRead();
    void linkedLogIsNamed_data();
    void linkedLogIsNamed();
    void readOnlyFolderIsNamed_data();
    void readOnlyFolderIsNamed();
    void killedCopyLeavesNothingBehind_data();
    void killedCopyLeavesNothingBehind();
    void halfPlacedCopyIsOwn_data();
    void halfPlacedCopyIsOwn();
    void sparseLogIsNotCopiedWhole_data();
    void sparseLogIsNotCopiedWhole();

private:
    QString makeDocument(const QString &name = QStringLiteral("p.wj2"));
    QTemporaryDir *m_dir = nullptr;
};

void TstDocumentLogs::init()
{
    Seams::reset();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TstDocumentLogs::cleanup()
{
    Seams::reset();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

QString TstDocumentLogs::makeDocument(const QString &name)
{
    return KvxTest::copyOfDocument(
        m_dir->filePath(name), QStringLiteral("p"), [](const QString &made) {
            return KvxTest::savedDocument(made, Reports, QStringLiteral("Stand 0"));
        });
}

void TstDocumentLogs::logBesideIsOnlyRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("noLinks");
    QTest::addColumn<int>("answer"); // to the question whether to open with the log
    QTest::addColumn<QString>("shown"); // project name opened; empty: not opened
    QTest::addColumn<int>("reports");
    const int yes = QMessageBox::Yes;
    const int cancel = QMessageBox::Cancel;
    for (const bool noLinks : { false, true }) {
        const QString where = noLinks ? QStringLiteral(", no hard links") : QString();
        QTest::newRow(qPrintable("journal of a transaction cut off" + where))
            << "journal" << noLinks << yes << "Stand 0" << Reports;
        QTest::newRow(qPrintable("own log of a document in log mode" + where))
            << "own log" << noLinks << yes << "Im Protokoll" << Reports + 1;
        QTest::newRow(qPrintable("another document's log" + where))
            << "other log" << noLinks << yes << "" << 0;
        QTest::newRow(qPrintable("older log beside a file brought back from a backup" + where))
            << "stale log" << noLinks << yes << "" << 0;
    }
    QTest::newRow("journal of a transaction cut off, cancelled")
        << "journal" << false << cancel << "" << 0;
    QTest::newRow("own log of a document in log mode, cancelled")
        << "own log" << false << cancel << "" << 0;
    QTest::newRow("another document's journal beside a document in rollback mode, cancelled")
        << "other journal" << false << cancel << "" << 0;
    QTest::newRow("another document's log beside a document in log mode, cancelled")
        << "other log in log mode" << false << cancel << "" << 0;
    QTest::newRow("another document's log beside a document in log mode, no hard links, cancelled")
        << "other log in log mode" << true << cancel << "" << 0;
}

// A journal or a log that SQLite would play is named, and goes into the
// working copy only when the user says so: SQLite cannot tell whether it is
// the document's own or another document's. Open then shows what every
// SQLite reader shows; cancelled (the default), nothing is opened. Either
// way the document file and the log beside it stay byte for byte as they
// were. A log that cannot belong to the document refuses the open.
void TstDocumentLogs::logBesideIsOnlyRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, noLinks);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(int, reports);
    const QString file = makeDocument();
    QCOMPARE(reportCount(file), Reports);
    QString log = file + QStringLiteral("-wal");
    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    bool refused = false;
    if (kind == QLatin1String("journal")) {
        log = file + QStringLiteral("-journal");
        QVERIFY(KvxTest::cutOffTransaction(file, "DELETE FROM entry;"));
        QVERIFY(QFileInfo(log).size() > 0);
        // The file alone is torn (here not even readable); SQLite rolls the
        // journal back.
        QVERIFY(aloneProjectName(file, m_dir->path()) != QStringLiteral("Stand 0"));
    } else if (kind == QLatin1String("own log")) {
        QVERIFY(ownLogLeft(file));
        QCOMPARE(aloneProjectName(file, m_dir->path()), QStringLiteral("Stand 0"));
    } else if (kind == QLatin1String("other log")) {
        refused = true;
        QVERIFY(QFile::copy(file, other));
        QVERIFY(
            runAsOtherProgram(other, { QStringLiteral("UPDATE kvx SET name = 'Fremd'") }, true));
        QVERIFY(QFile::copy(other + QStringLiteral("-wal"), log));
    } else if (kind == QLatin1String("other journal")) {
        // Another document's transaction cut off, its journal put beside
        // this one (a copy, a sync client).
        log = file + QStringLiteral("-journal");
        QVERIFY(QFile::copy(file, other));
        QVERIFY(runAsOtherProgram(other,
                                  { QStringLiteral("UPDATE kvx SET name = 'Fremd'"),
                                    QStringLiteral("DELETE FROM entry") },
                                  false));
        QVERIFY(KvxTest::cutOffTransaction(other, "DELETE FROM entry;"));
        QVERIFY(QFile::copy(other + QStringLiteral("-journal"), log));
    } else if (kind == QLatin1String("other log in log mode")) {
        QVERIFY(QFile::copy(file, other));
        QVERIFY(runAsOtherProgram(file, { QStringLiteral("UPDATE kvx SET name = 'Eigen'") }, true));
        QVERIFY(runAsOtherProgram(other,
                                  { QStringLiteral("UPDATE kvx SET name = 'Fremd'"),
                                    QStringLiteral("DELETE FROM entry") },
                                  true));
        QVERIFY(QFile::remove(log));
        QFile::remove(file + QStringLiteral("-shm"));
        QVERIFY(QFile::copy(other + QStringLiteral("-wal"), log));
    } else {
        refused = true;
        // The document in log mode, its log beside it; then the file is
        // brought back from a backup the program saved.
        const QString backup = m_dir->filePath(QStringLiteral("alone.db"));
        QVERIFY(QFile::copy(file, backup));
        QVERIFY(runAsOtherProgram(file, { QStringLiteral("UPDATE kvx SET name = 'Neuer'") }, true));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(backup, file));
    }
    QVERIFY(QFileInfo(log).size() > 0);
    if (!shown.isEmpty()) {
        QTemporaryDir scratch;
        QCOMPARE(asSqliteShows(file, log, scratch.path()), shown);
    }
    const QByteArray fileBefore = fileHash(file);
    const QByteArray logBefore = fileHash(log);
    if (noLinks)
        Seams::setRoot(Seams::noLinkRoot(), m_dir->path());

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    {
        KvxTest::ShownDocument document;
        const KVXError opened = document.open(file);
        if (refused) {
            QVERIFY(opened.isError());
            QVERIFY2(opened.fullText().contains(QDir::toNativeSeparators(log)),
                     qPrintable(opened.fullText()));
            QVERIFY2(opened.fullText().contains(QStringLiteral("nicht zu diesem Dokument")),
                     qPrintable(opened.fullText()));
            QVERIFY(boxes.requests().isEmpty());
            QVERIFY(!document.state_valid());
        } else {
            // Asked once, naming the log; cancelling is the default (and
            // so what Escape gives).
            QCOMPARE(boxes.requests().size(), 1);
            const KVXMessage::Request &question = boxes.requests().first();
            QVERIFY2(question.text.contains(QDir::toNativeSeparators(log) + QLatin1Char('\n')),
                     qPrintable(question.text));
            QVERIFY(question.buttons & QMessageBox::Cancel);
            QCOMPARE(question.defaultButton, QMessageBox::Cancel);
        }
        if (!refused && shown.isEmpty()) {
            QVERIFY(opened.isCancelled());
            QVERIFY(!document.state_valid());
        } else if (!shown.isEmpty()) {
            QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
            QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(), shown);
            QCOMPARE(openQuery(QStringLiteral("SELECT count(*) FROM entry")).toInt(), reports);
            QCOMPARE(openQuery(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            QCOMPARE(openQuery(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
            const QStringList beside
                = besides(m_dir->path(), { QStringLiteral("p.wj2"), QFileInfo(log).fileName() });
            QVERIFY2(beside == QStringList { QStringLiteral("p.wj2.workingcopy") },
                     qPrintable(beside.join(QLatin1Char(' '))));
        }
        QCOMPARE(fileHash(file), fileBefore);
        QCOMPARE(fileHash(log), logBefore);
        if (document.state_valid())
            QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(fileHash(file), fileBefore);
    QCOMPARE(fileHash(log), logBefore);
    QCOMPARE(besides(m_dir->path(), { QStringLiteral("p.wj2"), QFileInfo(log).fileName() }),
             QStringList());
}

void TstDocumentLogs::linkedLogIsNamed_data()
{
    QTest::addColumn<QString>("target"); // what the link points to
    QTest::addColumn<int>("answer");
    QTest::newRow("another document's journal, opened without it")
        << "journal" << int(QMessageBox::Yes);
    QTest::newRow("another document's journal, cancelled") << "journal" << int(QMessageBox::Cancel);
    QTest::newRow("link to nothing, opened without it") << "nothing" << int(QMessageBox::Yes);
}

// A symbolic link under the journal's name: every other SQLite program
// follows it and rolls back whatever journal it points to into the
// document. Open names it in the question, as a journal is named, and
// neither follows it nor plays it; the link and its target stay as they
// were.
void TstDocumentLogs::linkedLogIsNamed()
{
    QFETCH(QString, target);
    QFETCH(int, answer);
    const QString file = makeDocument();
    const QString journal = file + QStringLiteral("-journal");
    const QString pointedTo = m_dir->filePath(QStringLiteral("other.wj2-journal"));
    if (target == QLatin1String("journal")) {
        const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
        QVERIFY(QFile::copy(file, other));
        QVERIFY(KvxTest::cutOffTransaction(other, "DELETE FROM entry;"));
        QVERIFY(QFileInfo(pointedTo).size() > 0);
    }
    QVERIFY(QFile::link(pointedTo, journal));
    const QByteArray fileBefore = fileHash(file);
    const QByteArray targetBefore = fileHash(pointedTo);

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    {
        KvxTest::ShownDocument document;
        const KVXError opened = document.open(file);
        QCOMPARE(boxes.requests().size(), 1);
        const KVXMessage::Request &question = boxes.requests().first();
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(journal) + QLatin1Char('\n')),
                 qPrintable(question.text));
        QVERIFY2(question.text.contains(QStringLiteral("symbolische Verknüpfung")),
                 qPrintable(question.text));
        QCOMPARE(question.defaultButton, QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            QVERIFY(opened.isCancelled());
            QVERIFY(!document.state_valid());
        } else {
            // The file as it is alone: nothing of the journal played in.
            QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
            QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                     QStringLiteral("Stand 0"));
            QCOMPARE(openQuery(QStringLiteral("SELECT count(*) FROM entry")).toInt(), Reports);
            QVERIFY(!KvxTest::shown(document.close()));
        }
    }
    QCOMPARE(fileHash(file), fileBefore);
    QCOMPARE(fileHash(pointedTo), targetBefore);
    QCOMPARE(QFileInfo(journal).symLinkTarget(), pointedTo);
}

void TstDocumentLogs::readOnlyFolderIsNamed_data()
{
    QTest::addColumn<bool>("journal");
    QTest::newRow("document alone") << false;
    QTest::newRow("document with a journal beside") << true;
}

// A document on a share that can only be read: the message says that the
// folder cannot be written and what to do, and nothing is made there.
void TstDocumentLogs::readOnlyFolderIsNamed()
{
    QFETCH(bool, journal);
    const QString file = makeDocument();
    if (journal)
        QVERIFY(KvxTest::cutOffTransaction(file, "DELETE FROM entry;"));
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray fileBefore = fileHash(file);
    Seams::setRoot(Seams::readOnlyRoot(), m_dir->path());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    const KVXError opened = document.open(file);
    QVERIFY(opened.isError());
    const QString text = opened.fullText();
    QVERIFY2(text.contains(QStringLiteral("Die Working Copy Datei konnte nicht erstellt werden.")),
             qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(m_dir->path())), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("kann nicht geschrieben werden")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Bitte kopieren Sie das Dokument in einen Ordner")),
             qPrintable(text));
    QVERIFY(!document.state_valid());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(fileHash(file), fileBefore);
}

void TstDocumentLogs::killedCopyLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("sweptBy");
    QTest::addColumn<bool>("withJournal");
    QTest::newRow("next open") << "open" << false;
    QTest::newRow("next open, journal copied along") << "open" << true;
    QTest::newRow("next save") << "save" << false;
}

// Without hard links the working copy is made under a temporary name and
// renamed: a kill at that moment leaves a whole copy under that name. The
// next open or save removes it, and never a file of the user's or a copy
// that is still being made.
void TstDocumentLogs::killedCopyLeavesNothingBehind()
{
    QFETCH(QString, sweptBy);
    QFETCH(bool, withJournal);
    const QString file = makeDocument();
    if (withJournal)
        QVERIFY(KvxTest::cutOffTransaction(file, "DELETE FROM entry;"));
    Seams::setRoot(Seams::noLinkRoot(), m_dir->path());

    QVERIFY(killedInsideOpen(file, &Seams::killAtPartRename));
    const QStringList parts = QDir(m_dir->path())
                                  .entryList({ QStringLiteral("p.wj2.workingcopy.*.part*") },
                                             QDir::Files | QDir::Hidden);
    QCOMPARE(parts.size(), 1);
    QVERIFY(QFileInfo(m_dir->filePath(parts.first())).size() > 0);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));

    // Names that only look like the program's, and a copy being made now.
    const QStringList users { QStringLiteral("p.wj2.workingcopy.notiz.part"),
                              QStringLiteral("p.wj2.workingcopy.0123456789abcdef.part"),
                              QStringLiteral("p.wj2.workingcopy.~kvxdesk-copy-nothex.part") };
    for (const QString &name : users) {
        QFile user(m_dir->filePath(name));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("Notiz");
    }
    const QString running
        = m_dir->filePath(parts.first())
              .replace(QRegularExpression(QStringLiteral("-[0-9a-f]{16}\\.part$")),
                       QStringLiteral("-00000000000000aa.part"));
    QVERIFY(running != m_dir->filePath(parts.first()));
    QFile runningCopy(running);
    QVERIFY(runningCopy.open(QIODevice::WriteOnly));
    QCOMPARE(::flock(runningCopy.handle(), LOCK_EX | LOCK_NB), 0);

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KvxTest::ShownDocument document;
    if (sweptBy == QLatin1String("save")) {
        // The working copy is there already: open takes it up and the
        // leftover is planted again after the open.
        QVERIFY(QFile::copy(file, file + QStringLiteral(".workingcopy")));
        KVX_VERIFY_OK(document.open(file));
        QFile leftover(m_dir->filePath(parts.first()));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("Kopie");
        leftover.close();
        QVERIFY(QFileInfo::exists(m_dir->filePath(parts.first())));
        QVERIFY(!KvxTest::shown(document.save()));
    } else {
        KVX_VERIFY_OK(document.open(file));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Stand 0"));
        QCOMPARE(openQuery(QStringLiteral("SELECT count(*) FROM entry")).toInt(), Reports);
        QCOMPARE(openQuery(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    QVERIFY(!QFileInfo::exists(m_dir->filePath(parts.first())));
    for (const QString &name : users)
        QVERIFY2(QFileInfo::exists(m_dir->filePath(name)), qPrintable(name));
    QVERIFY(QFileInfo::exists(running));
    const QStringList left
        = QDir(m_dir->path()).entryList({ QStringLiteral("*.part*") }, QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), users.size() + 1);
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstDocumentLogs::halfPlacedCopyIsOwn_data()
{
    QTest::addColumn<bool>("noLinks");
    QTest::newRow("hard links") << false;
    QTest::newRow("no hard links") << true;
}

// An open killed just after its copy, with the journal rolled back in it,
// got the working copy's name leaves that copy with its temporary name
// still beside it (without hard links: the note of its placing). The next
// open knows it for its own copy, which holds no work: it goes, without a
// word about a second name or unsaved work, and the document is copied anew.
void TstDocumentLogs::halfPlacedCopyIsOwn()
{
    QFETCH(bool, noLinks);
    const QString file = makeDocument();
    const QString journal = file + QStringLiteral("-journal");
    const QString workingCopy = file + QStringLiteral(".workingcopy");
    QVERIFY(KvxTest::cutOffTransaction(file, "DELETE FROM entry;"));
    const QByteArray fileBefore = fileHash(file);
    const QByteArray journalBefore = fileHash(journal);
    if (noLinks)
        Seams::setRoot(Seams::noLinkRoot(), m_dir->path());

    QVERIFY(killedInsideOpen(file, &Seams::killAfterPartPlaced));
    struct stat copy;
    QCOMPARE(::stat(QFile::encodeName(workingCopy).constData(), &copy), 0);
    QCOMPARE(int(copy.st_nlink), noLinks ? 1 : 2);
    QCOMPARE(QDir(m_dir->path())
                 .entryList({ QStringLiteral("p.wj2.workingcopy.~kvxdesk-copy-*") },
                            QDir::Files | QDir::Hidden)
                 .size(),
             1);

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    {
        KvxTest::ShownDocument document;
        const KVXError opened = document.open(file);
        QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(journal)),
                 qPrintable(boxes.lastText()));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Stand 0"));
        QCOMPARE(openQuery(QStringLiteral("SELECT count(*) FROM entry")).toInt(), Reports);
        const QStringList beside
            = besides(m_dir->path(), { QStringLiteral("p.wj2"), QStringLiteral("p.wj2-journal") });
        QVERIFY2(beside == QStringList { QStringLiteral("p.wj2.workingcopy") },
                 qPrintable(beside.join(QLatin1Char(' '))));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(fileHash(file), fileBefore);
    QCOMPARE(fileHash(journal), journalBefore);
    QCOMPARE(besides(m_dir->path(), { QStringLiteral("p.wj2"), QStringLiteral("p.wj2-journal") }),
             QStringList());
}

void TstDocumentLogs::sparseLogIsNotCopiedWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("reports");
    QTest::newRow("journal of 4 GiB, one change in front") << "journal"
                                                           << "Stand 0" << Reports;
    QTest::newRow("log of 4 GiB, one change in front") << "own log"
                                                       << "Im Protokoll" << Reports + 1;
}

// A journal or log of gigabytes that are holes behind one change (planted,
// or left so by a file system) is read as SQLite reads it, within seconds,
// and its holes are never written out beside the document.
void TstDocumentLogs::sparseLogIsNotCopiedWhole()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QFETCH(int, reports);
    const QString file = makeDocument();
    QString log = file + QStringLiteral("-wal");
    if (kind == QLatin1String("journal")) {
        log = file + QStringLiteral("-journal");
        QVERIFY(KvxTest::cutOffTransaction(file, "DELETE FROM entry;"));
    } else {
        QVERIFY(ownLogLeft(file));
    }
    const qint64 size = qint64(4) << 30;
    QCOMPARE(::truncate(QFile::encodeName(log).constData(), size), 0);
    const QByteArray fileBefore = fileHash(file);
    const QByteArray logBefore = sparseFileState(log);
    QVERIFY(!logBefore.isEmpty());

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    {
        KvxTest::ShownDocument document;
        QElapsedTimer clock;
        clock.start();
        const KVXError opened = document.open(file);
        const qint64 took = clock.elapsed();
        QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
        QVERIFY2(took < 10000 * KvxTest::SanitizerSlowdown, qPrintable(QString::number(took)));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(), shown);
        QCOMPARE(openQuery(QStringLiteral("SELECT count(*) FROM entry")).toInt(), reports);
        QVERIFY(QFileInfo(file + QStringLiteral(".workingcopy")).size()
                < QFileInfo(file).size() * 4);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(fileHash(file), fileBefore);
    QCOMPARE(sparseFileState(log), logBefore);
    QCOMPARE(besides(m_dir->path(), { QStringLiteral("p.wj2"), QFileInfo(log).fileName() }),
             QStringList());
}

KVX_TEST_MAIN(TstDocumentLogs, KvxTest::DocumentApp)
#include "tst_documentlogs.moc"

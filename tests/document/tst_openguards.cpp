// What open guards against beyond the file's bytes: rules planted in the
// schema of a document that comes with a journal or log, what such rules
// cost the checks (one time bound on every connection to a document), a
// second name of the file opened by another program, and a file that this
// program saved and that is recognised as unchanged since.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxschemawatch.h"
#include "document/kvxsideconnection.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const int Reports = 36;

int secondProgramOpens(const QString &file, QString *errors)
{
    const QString tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QProcess process;
    process.start(tool, { QStringLiteral("open"), file });
    if (!process.waitForFinished(60000))
        return -1;
    *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
}

// The bound the tests give every check, instead of the program's seconds.
// A whole check of a small document stays well below it, in the sanitizer
// build too, where every read costs some times more.
const int TestBoundMs = 400 * KvxTest::SanitizerSlowdown;

// An expression that takes a fraction of a second for each row it is
// computed for, while holding less than a MB: a string made over and over.
// SQLite looks at the bound only between rows, never inside one row's
// expression, so a row must stay cheap for the bound to be kept closely.
// A sanitizer build pays twenty to forty times as much for each large
// string (each one is mapped and unmapped afresh), so there the strings
// are small enough for its ordinary allocator, yet large enough that a few
// rows outlast the bound, which is longer there.
QString costly()
{
#ifdef __SANITIZE_ADDRESS__
    const QString term = QStringLiteral("length(upper(hex(zeroblob(30000 + id))))");
    // Three times the terms, as many as SQLite's expression depth allows: on
    // a quiet machine 300 of them ended within the longer bound.
    const int count = 900;
#else
    const QString term = QStringLiteral("length(upper(hex(zeroblob(400000 + id))))");
    const int count = 300;
#endif
    QStringList terms;
    for (int i = 0; i < count; ++i)
        terms << term;
    return QLatin1Char('(') + terms.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

// An expression that costs tens of seconds on a single row (a thousand
// strings of 20 MB made one after the other, in one flat expression), while
// holding a few tens of MB: SQLite never looks at the bound inside it. No
// step of an open may compute it.
QString costlyOneRow()
{
    const QString term = QStringLiteral("length(hex(zeroblob(10000000 + id)))");
    QStringList groups;
    for (int g = 0; g < 10; ++g) {
        QStringList terms;
        for (int i = 0; i < 100; ++i)
            terms << term;
        groups << QStringLiteral("max(%1)").arg(terms.join(QLatin1Char(',')));
    }
    return QStringLiteral("max(%1)").arg(groups.join(QLatin1Char(',')));
}

// Statements that plant one costly object of another tool in a document,
// each computing costly() for every report where it is computed at all;
// none of them computes anything while it is planted.
QStringList plantCostly(const QString &kind)
{
    const QString writable = QStringLiteral("PRAGMA writable_schema = ON");
    if (kind == QLatin1String("one costly row"))
        return { writable,
                 QStringLiteral("UPDATE sqlite_master SET sql = substr(rtrim(sql), 1, "
                                "length(rtrim(sql)) - 1) || ', slow INTEGER GENERATED ALWAYS AS "
                                "(%1) VIRTUAL NOT NULL)' WHERE name = 'entry'")
                     .arg(costlyOneRow()) };
    if (kind == QLatin1String("generated column"))
        return { writable,
                 QStringLiteral("UPDATE sqlite_master SET sql = substr(rtrim(sql), 1, "
                                "length(rtrim(sql)) - 1) || ', bulk INTEGER GENERATED ALWAYS AS "
                                "(%1) VIRTUAL NOT NULL)' WHERE name = 'entry'")
                     .arg(costly()) };
    if (kind == QLatin1String("CHECK"))
        return { writable,
                 QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, 'locked INTEGER "
                                "NOT NULL', 'locked INTEGER NOT NULL CHECK(%1 > 0)') WHERE name "
                                "= 'entry'")
                     .arg(costly()) };
    if (kind == QLatin1String("expression index"))
        return { QStringLiteral("CREATE INDEX bulky ON entry (length(id))"), writable,
                 QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX bulky ON entry "
                                "(%1)' WHERE name = 'bulky'")
                     .arg(costly()) };
    return { QStringLiteral("CREATE TRIGGER slow AFTER UPDATE ON entry BEGIN SELECT %1 FROM "
                            "entry; END")
                 .arg(costly()) };
}

QStringList partsIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.part*") },
                                  QDir::Files | QDir::Hidden | QDir::System);
}

bool fingerprintMatches(const QString &file)
{
    struct stat seen;
    return ::stat(QFile::encodeName(file).constData(), &seen) == 0
        && KVXSavedFingerprint::matches(file, seen);
}

// A save's note vouches for nothing: the next open checks the file in full
// and notes it, once the time has moved on past a tick of its last write.
bool openedOnceTimeMovedOn(const QString &file)
{
    QThread::msleep(quint64(KVXSavedFingerprint::tickNanoseconds() / 1000000) + 100);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    return document.open(file).isOk() && !KvxTest::shown(document.close())
        && boxes.requests().isEmpty();
}
} // namespace

class TstOpenGuards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plantedRuleWithLogNeverRuns_data();
    void plantedRuleWithLogNeverRuns();
    void plantedCostWithLogEndsInTime_data();
    void plantedCostWithLogEndsInTime();
    void killedCheckLeavesNoParts();
    void oneCostlyRowOnEveryPath_data();
    void oneCostlyRowOnEveryPath();
    void everyDocumentConnectionIsBounded_data();
    void everyDocumentConnectionIsBounded();
    void secondNameIsRefused_data();
    void secondNameIsRefused();
    void savedFileIsRecognised_data();
    void savedFileIsRecognised();
    void oneNotePerDocument();

private:
    QString makeDocument(const QString &name);
    QTemporaryDir *m_dir = nullptr;
};

void TstOpenGuards::init()
{
    kvxHooks().schemaCheckBound = [] { return TestBoundMs; };
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TstOpenGuards::cleanup()
{
    kvxHooks().schemaCheckBound = nullptr;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

QString TstOpenGuards::makeDocument(const QString &name)
{
    return KvxTest::copyOfDocument(
        m_dir->filePath(name), QStringLiteral("p"), [](const QString &made) {
            return KvxTest::savedDocument(made, Reports, QStringLiteral("Stand 0"));
        });
}

void TstOpenGuards::plantedRuleWithLogNeverRuns_data()
{
    QTest::addColumn<QString>("log");
    QTest::newRow("journal of a transaction cut off") << "-journal";
    QTest::newRow("log of a document in log mode") << "-wal";
}

// A CHECK that builds a string of 100 MB for every row, in a document that
// comes with a journal or log: the user opens it with the log, and no step
// of the open (the playing of the log included) evaluates the rule.
void TstOpenGuards::plantedRuleWithLogNeverRuns()
{
    QFETCH(QString, log);
    const QString file = makeDocument(QStringLiteral("p.wj2"));
    QVERIFY(!file.isEmpty());
    QVERIFY(KvxTest::runAsOtherProgram(
        file,
        { QStringLiteral("PRAGMA writable_schema = ON"),
          QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, "
                         "'locked INTEGER NOT NULL', 'locked INTEGER NOT NULL "
                         "CHECK(length(printf(''%.*c'', 100000000, ''x'')) > 0)') "
                         "WHERE name = 'entry'") }));
    QVERIFY(KvxTest::sqlite(file,
                            QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                           "'entry'"))
                .contains(QLatin1String("printf")));
    if (log == QLatin1String("-journal"))
        QVERIFY(KvxTest::cutOffTransaction(file));
    else
        QVERIFY(KvxTest::runAsOtherProgram(
            file, { QStringLiteral("UPDATE kvx SET name = 'Im Protokoll'") }, true));
    QVERIFY(QFileInfo(file + log).size() > 0);

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    sqlite3_memory_highwater(1);
    QElapsedTimer clock;
    clock.start();
    {
        KvxTest::ShownDocument document;
        const KVXError opened = document.open(file);
        QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(document.modelEntryAll()->rowCount(QModelIndex(), true), Reports);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    // A rule that ran once would have built a string of 100 MB.
    const qint64 peak = sqlite3_memory_highwater(0);
    QVERIFY2(peak < 48 * 1024 * 1024, qPrintable(QString::number(peak)));
    QVERIFY(boxes.requests().size() >= 2);
    QVERIFY(boxes.requests().first().text.contains(QDir::toNativeSeparators(file + log)));
}

void TstOpenGuards::plantedCostWithLogEndsInTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("generated column NOT NULL") << "generated column"
                                               << "berechnete Spalte „bulk“ (Tabelle entry)";
    QTest::newRow("generated column, tens of seconds on one row")
        << "one costly row"
        << "berechnete Spalte „slow“ (Tabelle entry)";
    QTest::newRow("CHECK") << "CHECK"
                           << "Regeln in der Definition der Tabelle entry";
    QTest::newRow("expression index") << "expression index"
                                      << "Index „bulky“";
    QTest::newRow("trigger") << "trigger"
                             << "Trigger „slow“";
}

// A document that another tool left in log mode with a commit in its log,
// with a costly object planted in its schema; the user opens it with the
// log. No step computes the object: not the check of the copy the log was
// played into (SQLite's check would compute a NOT NULL generated column
// for every row, and the bound cannot cut one row short), not the open of
// the working copy, which takes the object out first. The open ends within
// ten seconds with the log's commit, names the object, and the document
// and its log stay as they were.
void TstOpenGuards::plantedCostWithLogEndsInTime()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    const QString file = makeDocument(QStringLiteral("p.wj2"));
    QVERIFY(!file.isEmpty());
    QVERIFY(KvxTest::runAsOtherProgram(file, plantCostly(kind)));
    QVERIFY(KvxTest::runAsOtherProgram(
        file, { QStringLiteral("UPDATE kvx SET name = 'Im Protokoll'") }, true));
    const QString log = file + QStringLiteral("-wal");
    QVERIFY(QFileInfo(log).size() > 0);
    const QByteArray fileBefore = KvxTest::fileHash(file);
    const QByteArray logBefore = KvxTest::fileHash(log);

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    QElapsedTimer clock;
    clock.start();
    {
        KvxTest::ShownDocument document;
        const KVXError opened = document.open(file);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(boxes.requests().size() >= 1);
        QVERIFY(boxes.requests().first().text.contains(QDir::toNativeSeparators(log)));
        QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
        QVERIFY2(boxes.lastText().contains(named), qPrintable(boxes.lastText()));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Im Protokoll"));
        QCOMPARE(document.modelEntryAll()->rowCount(QModelIndex(), true), Reports);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(KvxTest::fileHash(file), fileBefore);
    QCOMPARE(KvxTest::fileHash(log), logBefore);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    QCOMPARE(partsIn(m_dir->path()), QStringList());
}

// An open killed while it checks the log played into its copy leaves the
// copy under its temporary name, with the log beside it; the next open
// removes them.
void TstOpenGuards::killedCheckLeavesNoParts()
{
    const QString file = makeDocument(QStringLiteral("p.wj2"));
    QVERIFY(KvxTest::runAsOtherProgram(file, plantCostly(QStringLiteral("generated column"))));
    QVERIFY(KvxTest::runAsOtherProgram(
        file, { QStringLiteral("UPDATE kvx SET name = 'Im Protokoll'") }, true));
    const QString log = file + QStringLiteral("-wal");
    const QByteArray fileBefore = KvxTest::fileHash(file);
    const QByteArray logBefore = KvxTest::fileHash(log);

    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The check of the copy takes its bound as it begins: the child
        // stays there, with the copy and its log under their temporary
        // names, until it is killed.
        const QString folder = m_dir->path();
        kvxHooks().schemaCheckBound = [folder] {
            while (partsIn(folder).size() >= 2)
                ::pause();
            return 600000;
        };
        KVXMessage::Recorder boxes(QMessageBox::Yes);
        KvxTest::ShownDocument document;
        (void)document.open(file);
        _exit(3);
    }
    QElapsedTimer clock;
    clock.start();
    while (partsIn(m_dir->path()).size() < 2 && clock.elapsed() < 20000)
        QThread::msleep(5);
    QThread::msleep(200);
    ::kill(child, SIGKILL);
    int status = 0;
    QVERIFY(KvxTest::waitForChild(child, &status));
    QVERIFY(WIFSIGNALED(status));
    const QStringList left = partsIn(m_dir->path());
    QVERIFY2(left.size() >= 2, qPrintable(left.join(QLatin1Char(' '))));

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    {
        KvxTest::ShownDocument document;
        const KVXError opened = document.open(file);
        QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Im Protokoll"));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(partsIn(m_dir->path()), QStringList());
    QCOMPARE(KvxTest::fileHash(file), fileBefore);
    QCOMPARE(KvxTest::fileHash(log), logBefore);
}

void TstOpenGuards::oneCostlyRowOnEveryPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("document alone") << "alone";
    QTest::newRow("log played into the copy") << "log";
    QTest::newRow("journal rolled back in the copy") << "journal";
    QTest::newRow("working copy left by a run that ended") << "working copy";
    QTest::newRow("whole-document check of a Dropbox copy") << "whole";
}

// A generated column whose expression costs tens of seconds on one row:
// every path that reads a document's rows ends within ten seconds, as none
// computes it (the bound could stop it only after that row). A document
// opens without the column, which the user is told of; the Dropbox check
// finds the file sound.
void TstOpenGuards::oneCostlyRowOnEveryPath()
{
    QFETCH(QString, path);
    const QString file = makeDocument(QStringLiteral("p.wj2"));
    QVERIFY(!file.isEmpty());
    QVERIFY(KvxTest::runAsOtherProgram(file, plantCostly(QStringLiteral("one costly row"))));
    if (path == QLatin1String("log"))
        QVERIFY(KvxTest::runAsOtherProgram(
            file, { QStringLiteral("UPDATE kvx SET name = 'Im Protokoll'") }, true));
    else if (path == QLatin1String("journal"))
        QVERIFY(KvxTest::cutOffTransaction(file));
    else if (path == QLatin1String("working copy"))
        QVERIFY(QFile::copy(file, file + QStringLiteral(".workingcopy")));

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    QElapsedTimer clock;
    clock.start();
    if (path == QLatin1String("whole")) {
        const QStringList findings = KVXDocument::wholeDocumentFindings(file);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
        return;
    }
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(file);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
    QCOMPARE(document.modelEntryAll()->rowCount(QModelIndex(), true), Reports);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("berechnete Spalte „slow“")),
             qPrintable(boxes.lastText()));
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstOpenGuards::everyDocumentConnectionIsBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("use");
    QTest::addColumn<QString>("statement");
    const int writing = KVXSideConnection::Writing;
    const QString update = QStringLiteral("UPDATE entry SET locked = locked");
    QTest::newRow("generated column, quick check of a checking connection")
        << "generated column" << int(KVXSideConnection::Checking) << "PRAGMA quick_check";
    QTest::newRow("generated column, read by a reading connection")
        << "generated column" << int(KVXSideConnection::Reading) << "SELECT sum(bulk) FROM entry";
    QTest::newRow("generated column, the open's own connection")
        << "generated column" << writing << "SELECT sum(bulk) FROM entry";
    // SQLite computes a CHECK only where the update sets a column it names.
    QTest::newRow("CHECK, the open's own connection")
        << "CHECK" << writing << "UPDATE entry SET id = id";
    QTest::newRow("expression index, the open's own connection")
        << "expression index" << writing << "REINDEX bulky";
    QTest::newRow("trigger, the open's own connection") << "trigger" << writing << update;
}

// Whatever a planted object costs a statement, on every kind of connection
// to a document the statement ends once the bound is past: a connection
// that checks or reads from its open on, the program's own while an open's
// checks run.
void TstOpenGuards::everyDocumentConnectionIsBounded()
{
    QFETCH(QString, kind);
    QFETCH(int, use);
    QFETCH(QString, statement);
    const QString file = makeDocument(QStringLiteral("p.wj2"));
    QVERIFY(KvxTest::runAsOtherProgram(file, plantCostly(kind)));

    const int stopsBefore = KVXSchemaWatch::stops();
    QElapsedTimer clock;
    QString error;
    const auto run = [&](QSqlDatabase db) {
        clock.start();
        QSqlQuery query(db);
        if (!query.exec(statement))
            error = query.lastError().databaseText();
        while (query.next()) { }
        if (error.isEmpty())
            error = query.lastError().databaseText();
    };
    if (use == KVXSideConnection::Writing) {
        {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bounded"));
            db.setDatabaseName(file);
            QVERIFY(KVXSideConnection::open(db, KVXSideConnection::Writing));
            const KVXSchemaWatch::Span openChecks(KVXSchemaWatch::fileBytes(file));
            run(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bounded"));
    } else {
        KVXSideConnectionScope side(QStringLiteral("test"), file, KVXSideConnection::Use(use));
        QVERIFY(side.isOpen());
        run(side.database());
    }
    // The bound is looked at between rows, so the last row runs on past it:
    // a sanitizer build's rows cost more, and more again on a busy machine.
    QVERIFY2(clock.elapsed() < TestBoundMs + 3000 * KvxTest::SanitizerSlowdown,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(error.contains(QStringLiteral("interrupted")), qPrintable(error));
    QVERIFY(KVXSchemaWatch::stops() > stopsBefore);
}

void TstOpenGuards::secondNameIsRefused_data()
{
    QTest::addColumn<bool>("hard");
    QTest::newRow("symbolic link") << false;
    QTest::newRow("hard link") << true;
}

// kvxtool stands for a second program that opens the document under a
// second name of its file: refused while it is open here, before and after
// a save, and nothing is made beside that name.
void TstOpenGuards::secondNameIsRefused()
{
    QFETCH(bool, hard);
    const QString file = makeDocument(QStringLiteral("p.wj2"));
    const QString other = m_dir->filePath(QStringLiteral("q.wj2"));
    auto link = [&]() {
        QFile::remove(other);
        return hard
            ? ::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0
            : QFile::link(file, other);
    };
    QVERIFY(link());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    for (int round = 0; round < 2; ++round) {
        QString errors;
        QCOMPARE(secondProgramOpens(other, &errors), 1);
        QVERIFY2(errors.contains(QStringLiteral("bereits in einem anderen Programm geöffnet")),
                 qPrintable(errors));
        QVERIFY(!QFileInfo::exists(other + QStringLiteral(".workingcopy")));
        QVERIFY(KVXDocument::isOpenAnywhere(other));
        // The save writes a new file under the name; the lock goes with it.
        QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                 QStringLiteral("Runde %1").arg(round)));
        QVERIFY(document.modelKvx()->submitAll());
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(link());
    }
    QVERIFY(!KvxTest::shown(document.close()));
    QString errors;
    QCOMPARE(secondProgramOpens(other, &errors), 0);
}

void TstOpenGuards::savedFileIsRecognised_data()
{
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("recognised");
    QTest::newRow("saved here, nothing since") << "" << true;
    QTest::newRow("another SQLite program committed") << "sqlite" << false;
    QTest::newRow("written, times set back") << "byte" << false;
    QTest::newRow("same bytes renamed over it") << "renamed" << false;
    QTest::newRow("copied under another name") << "copied" << false;
}

// A document this program saved is recognised at the next open, so its
// pages need not be checked again; any change since, or a copy, is not.
void TstOpenGuards::savedFileIsRecognised()
{
    QFETCH(QString, after);
    QFETCH(bool, recognised);
    QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.newDocument());
        QVERIFY(!KvxTest::shown(document.save(file)));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QVERIFY(!fingerprintMatches(file));
    QVERIFY(openedOnceTimeMovedOn(file));
    QVERIFY(fingerprintMatches(file));
    const QByteArray name = QFile::encodeName(file);
    struct stat before;
    QVERIFY(::stat(name.constData(), &before) == 0);
    if (after == QLatin1String("sqlite")) {
        QVERIFY(
            KvxTest::runAsOtherProgram(file, { QStringLiteral("UPDATE kvx SET name = 'Fremd'") }));
    } else if (after == QLatin1String("byte")) {
        // Written over with the byte it held, so the document stays whole.
        const int fd = ::open(name.constData(), O_RDWR);
        QVERIFY(fd >= 0);
        char byte = 0;
        QCOMPARE(::pread(fd, &byte, 1, before.st_size - 10), ssize_t(1));
        QCOMPARE(::pwrite(fd, &byte, 1, before.st_size - 10), ssize_t(1));
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        QCOMPARE(::futimens(fd, times), 0);
        ::close(fd);
    } else if (after == QLatin1String("renamed")) {
        const QString twin = m_dir->filePath(QStringLiteral("twin"));
        QVERIFY(QFile::copy(file, twin));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(twin, file));
    } else if (after == QLatin1String("copied")) {
        const QString copy = m_dir->filePath(QStringLiteral("copy.wj2"));
        QVERIFY(QFile::copy(file, copy));
        file = copy;
    }
    QCOMPARE(fingerprintMatches(file), recognised);
    // Open of a file that is not recognised checks it in full, as before.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    const KVXError opened = document.open(file);
    QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
    QVERIFY(!KvxTest::shown(document.close()));
}

// The notes a save leaves for the next open are one per document, however
// often it is saved: each save replaces the note of the file it replaced.
void TstOpenGuards::oneNotePerDocument()
{
    QDir notes(KVXSavedFingerprint::notesFolder());
    QVERIFY(!notes.exists() || notes.removeRecursively());
    const QString first = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString second = m_dir->filePath(QStringLiteral("q.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.newDocument());
        QVERIFY(!KvxTest::shown(document.save(first)));
        for (int round = 0; round < 4; ++round) {
            QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                     QStringLiteral("Runde %1").arg(round)));
            QVERIFY(document.modelKvx()->submitAll());
            QVERIFY(!KvxTest::shown(document.save()));
        }
        QVERIFY(!KvxTest::shown(document.save(second)));
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(notes.entryList(QDir::Files | QDir::Hidden).size(), 2);
    // Both are recognised once checked: the last version of each has its note.
    QVERIFY(openedOnceTimeMovedOn(first));
    QVERIFY(openedOnceTimeMovedOn(second));
    QCOMPARE(notes.entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(fingerprintMatches(first));
    QVERIFY(fingerprintMatches(second));
    // A backup that was the document once has no note of its own.
    const QStringList backups = QDir(m_dir->path()).entryList({ QStringLiteral("p.wj2.bak*") });
    QVERIFY(!backups.isEmpty());
    for (const QString &backup : backups)
        QVERIFY2(!fingerprintMatches(m_dir->filePath(backup)), qPrintable(backup));
}

KVX_TEST_MAIN(TstOpenGuards, KvxTest::DocumentApp)
#include "tst_openguards.moc"

// What open guards against beyond the file's bytes: rules planted in the
// schema of a document that comes with a journal or log, a second name of
// the file opened by another program, and a file that this program saved
// and that is recognised as unchanged since.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

bool fingerprintMatches(const QString &file)
{
    struct stat seen;
    return ::stat(QFile::encodeName(file).constData(), &seen) == 0
        && KVXSavedFingerprint::matches(file, seen);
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
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TstOpenGuards::cleanup()
{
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
    // Both are recognised: the last version of each has its note.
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

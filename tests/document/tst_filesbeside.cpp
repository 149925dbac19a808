// What lies beside a document never takes the user's work and is never
// written through: a file put under the working copy's name during the
// session, a working copy that is a second name of another file, a journal
// whose working copy is gone, a link at the journal's name, and files of
// the user whose names look like a save's temporary file.
#include "core/kvxmessage.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using KvxTest::fileHash;
using KvxTest::sqlite;

const QString WorkingCopy = QStringLiteral(".workingcopy");

void makeDocument(const QString &path, const QString &projectName)
{
    QCOMPARE(KvxTest::copyOfDocument(path, QStringLiteral("beside-") + projectName,
                                     [&projectName](const QString &made) {
                                         return KvxTest::savedDocument(made, 1, projectName);
                                     }),
             path);
}

QString projectName(const QString &file)
{
    return sqlite(file, QStringLiteral("SELECT name FROM kvx WHERE id = 1"));
}

bool rename(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool link(const QString &existing, const QString &name)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData())
        == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool setName(KVXDocument &document, const QString &name)
{
    return document.modelKvx()->setDataById(1, QStringLiteral("name"), name)
        && document.modelKvx()->submitAll();
}

// No box without a reason: every message names what happened.
bool everyBoxSaysWhy(const KVXMessage::Recorder &boxes)
{
    for (const KVXMessage::Request &request : boxes.requests()) {
        const QString text = request.text.trimmed();
        if (text.isEmpty() || text.endsWith(QLatin1Char(':')))
            return false;
    }
    return true;
}
} // namespace

class TstFilesBeside : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveWritesTheHeldWork_data();
    void saveWritesTheHeldWork();
    void linkedWorkingCopyIsNeverWrittenThrough_data();
    void linkedWorkingCopyIsNeverWrittenThrough();
    void journalWithoutItsWorkingCopyIsNeverPlayed_data();
    void journalWithoutItsWorkingCopyIsNeverPlayed();
    void nothingIsWrittenThroughTheJournalNames_data();
    void nothingIsWrittenThroughTheJournalNames();
    void openRemovesOnlyTheSavesOwnFiles_data();
    void openRemovesOnlyTheSavesOwnFiles();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstFilesBeside::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("p.wj2"));
}

void TstFilesBeside::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstFilesBeside::saveWritesTheHeldWork_data()
{
    QTest::addColumn<bool>("replaced"); // else only removed
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("name replaced by another document, save") << true << false;
    QTest::newRow("name replaced by another document, save as") << true << true;
    QTest::newRow("name removed, save") << false << false;
    QTest::newRow("name removed, save as") << false << true;
}

// A sync client or another PC puts a file under the working copy's name, or
// removes the name, while the document is open: the save writes the work
// the program holds, and a file found under the name is kept as it is.
void TstFilesBeside::saveWritesTheHeldWork()
{
    QFETCH(bool, replaced);
    QFETCH(bool, saveAs);
    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    const QString target = saveAs ? m_dir->filePath(QStringLiteral("q.wj2")) : m_file;
    makeDocument(m_file, QStringLiteral("Alt"));
    makeDocument(other, QStringLiteral("Fremd"));
    const QByteArray otherHash = fileHash(other);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(m_file));
    QVERIFY(setName(document, QStringLiteral("Neu")));
    if (replaced)
        QVERIFY(rename(other, m_file + WorkingCopy));
    else
        QVERIFY(QFile::remove(m_file + WorkingCopy));

    QVERIFY(!KvxTest::shown(document.save(saveAs ? target : QString())));
    QCOMPARE(projectName(target), QStringLiteral("Neu"));
    QVERIFY(everyBoxSaysWhy(boxes));
    const QString found = m_file + WorkingCopy + QStringLiteral(".found");
    QCOMPARE(QFileInfo::exists(found), replaced);
    if (replaced) {
        QCOMPARE(fileHash(found), otherHash);
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(found)),
                 qPrintable(boxes.lastText()));
    } else {
        QCOMPARE(boxes.requests().size(), 0);
    }

    // The document goes on in its working copy, which has its name again.
    QVERIFY(document.state_valid());
    QCOMPARE(QFileInfo(target + WorkingCopy).size() > 0, true);
    QVERIFY(setName(document, QStringLiteral("Weiter")));
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(projectName(target), QStringLiteral("Weiter"));
    QVERIFY(!QFileInfo::exists(target + WorkingCopy));
    if (replaced)
        QCOMPARE(fileHash(found), otherHash);
}

void TstFilesBeside::linkedWorkingCopyIsNeverWrittenThrough_data()
{
    QTest::addColumn<bool>("toItself"); // else to another document
    QTest::newRow("hard link to another document") << false;
    QTest::newRow("hard link to the document itself") << true;
}

// A working copy that is a second name of a file (a link made by hand, or a
// snapshot of the folder made with hard links) is set aside, never
// written: neither the other document nor the document file changes before
// a save, and the state before the save stays in the backup.
void TstFilesBeside::linkedWorkingCopyIsNeverWrittenThrough()
{
    QFETCH(bool, toItself);
    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    makeDocument(m_file, QStringLiteral("Eigen"));
    makeDocument(other, QStringLiteral("Fremd"));
    const QByteArray otherHash = fileHash(other);
    const QByteArray fileHashBefore = fileHash(m_file);
    QVERIFY(link(toItself ? m_file : other, m_file + WorkingCopy));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(m_file));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("harte Verknüpfung")),
             qPrintable(boxes.lastText()));
    // Opened with the document's own saved content.
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Eigen"));
    QVERIFY(setName(document, QStringLiteral("Neu")));
    QCOMPARE(fileHash(m_file), fileHashBefore);
    QCOMPARE(fileHash(other), otherHash);
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));

    QCOMPARE(projectName(m_file), QStringLiteral("Neu"));
    QCOMPARE(projectName(KVXBackupTurnOver::backupName(m_file, 0)), QStringLiteral("Eigen"));
    QCOMPARE(fileHash(other), otherHash);
    // The name that was set aside still leads to what it led to.
    const QString aside = m_file + WorkingCopy + QStringLiteral(".linked");
    QCOMPARE(fileHash(aside), toItself ? fileHashBefore : otherHash);
}

void TstFilesBeside::journalWithoutItsWorkingCopyIsNeverPlayed_data()
{
    QTest::addColumn<bool>("discarded"); // else removed by the user
    QTest::newRow("working copy removed by the user") << false;
    QTest::newRow("working copy discarded (as the Dropbox take-over does)") << true;
}

// A run killed in the middle of a large write leaves its working copy with a
// hot journal. Once the working copy is gone, the next open makes a new copy
// of the document file; the old journal must not be played into it.
void TstFilesBeside::journalWithoutItsWorkingCopyIsNeverPlayed()
{
    QFETCH(bool, discarded);
    makeDocument(m_file, QStringLiteral("Gespeichert"));
    const QString journal = m_file + WorkingCopy + QStringLiteral("-journal");

    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KvxTest::ShownDocument document;
        if (KvxTest::shown(document.open(m_file)))
            _exit(3);
        // Committed work first, so the journal's pages differ from the file's.
        QSqlQuery query(*KVXDocument::database());
        const QString images = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO image (image, image_ct, image_width, image_height, thumbnail, "
            "thumbnail_ct, thumbnail_width, thumbnail_height) SELECT randomblob(3000), "
            "'image/jpeg', 1, 1, x'00', 'image/jpeg', 1, 1 FROM n");
        if (!query.exec(images.arg(400)))
            _exit(5);
        // Then a write larger than SQLite's page cache, so the journal is
        // made hot and pages reach the file before the kill.
        document.beginTransaction();
        query.exec(QStringLiteral("UPDATE image SET image = randomblob(3000)"));
        query.exec(images.arg(3000));
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    QVERIFY2(KvxTest::waitForChild(child, &status), "the child hung");
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the child was not killed");
    QVERIFY(QFileInfo(journal).size() > 0);
    const QString imageCount = QStringLiteral("SELECT count(*) FROM image");
    const QString savedImages = sqlite(m_file, imageCount);

    if (discarded)
        QVERIFY(KVXDocument::discardLeftWorkingCopy(m_file));
    else
        QVERIFY(QFile::remove(m_file + WorkingCopy));
    if (discarded) {
        // The journal went with its working copy.
        QVERIFY(!QFileInfo::exists(journal));
    }

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(m_file));
    QSqlQuery count(imageCount, *KVXDocument::database());
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toString(), savedImages);
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(sqlite(m_file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(sqlite(m_file, imageCount), savedImages);
    QCOMPARE(projectName(m_file), QStringLiteral("Gespeichert"));
    QVERIFY(!QFileInfo::exists(journal));
}

void TstFilesBeside::nothingIsWrittenThroughTheJournalNames_data()
{
    QTest::addColumn<bool>("leftWorkingCopy");
    QTest::newRow("hard link at the journal name") << false;
    QTest::newRow("hard link at the journal name of a left working copy") << true;
}

// SQLite refuses a symbolic link at a journal's name but writes through a
// hard link there: a file of the user linked at the working copy's journal
// name would be overwritten by the first write.
void TstFilesBeside::nothingIsWrittenThroughTheJournalNames()
{
    QFETCH(bool, leftWorkingCopy);
    makeDocument(m_file, QStringLiteral("Alt"));
    if (leftWorkingCopy)
        QVERIFY(QFile::copy(m_file, m_file + WorkingCopy));
    const QString mine = m_dir->filePath(QStringLiteral("angebot.bin"));
    // A binary file: its first byte zero, SQLite takes it for a journal that
    // is not hot and writes its next journal into it.
    const QByteArray text = QByteArray(1, '\0') + QByteArray("Angebot 2024\n").repeated(2000);
    QVERIFY(writeFile(mine, text));
    QVERIFY(link(mine, m_file + WorkingCopy + QStringLiteral("-journal")));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(m_file));
    QVERIFY(setName(document, QStringLiteral("Neu")));
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(setName(document, QStringLiteral("Neuer")));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(projectName(m_file), QStringLiteral("Neu"));
    QFile file(mine);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text);
}

void TstFilesBeside::openRemovesOnlyTheSavesOwnFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the user's final version") << "p.wj2.final.new" << false;
    QTest::newRow("the user's second version") << "p.wj2.v2.new" << false;
    QTest::newRow("the user's copy with digits") << "p.wj2.2024.new" << false;
    QTest::newRow("left by an interrupted save")
        << "p.wj2.~kvxdesk-save-00c0ffee12345678.new" << true;
    QTest::newRow("the save's mark, but not its name") << "p.wj2.~kvxdesk-save-meine.new" << false;
}

void TstFilesBeside::openRemovesOnlyTheSavesOwnFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    makeDocument(m_file, QStringLiteral("Alt"));
    const QString beside = m_dir->filePath(name);
    QVERIFY(writeFile(beside, "Inhalt"));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(m_file));
    QCOMPARE(QFileInfo::exists(beside), !removed);
    QVERIFY(setName(document, QStringLiteral("Neu")));
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(QFileInfo::exists(beside), !removed);
    // The save leaves none of its own files behind.
    const QStringList besides
        = QDir(m_dir->path()).entryList({ QStringLiteral("p.wj2.*") }, QDir::Files | QDir::Hidden);
    QStringList expected { QStringLiteral("p.wj2.bak") };
    if (!removed)
        expected << name;
    expected.sort();
    QCOMPARE(besides, expected);
}

KVX_TEST_MAIN(TstFilesBeside, KvxTest::DocumentApp)
#include "tst_filesbeside.moc"

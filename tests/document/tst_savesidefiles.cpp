// What a save leaves beside the document and what it never touches: the
// journal or log of the file it replaced goes with that file, a user's files
// near the program's own names stay, a link or another file put under the
// document's name while it is open is never written through, and a second
// document in the process never takes the first one's connection.
#include "tests/common/forkedchild.h"
#include "tests/common/nohardlinks.h"

#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using KvxTest::fileHash;

const int Generations = 5;

// One statement on a closed file as the next SQLite program reads it: with
// the right to write, so that SQLite plays whatever journal or log it finds
// beside the file. The values of the first row, joined by "|".
QString nextReader(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                values << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
        } else {
            values << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values.join(QLatin1Char('|'));
}

// Name, report count and integrity as the next reader sees them.
QString seenByNextReader(const QString &file)
{
    return nextReader(file,
                      QStringLiteral("SELECT (SELECT name FROM kvx WHERE id = 1), (SELECT "
                                     "count(*) FROM entry), (SELECT integrity_check FROM "
                                     "pragma_integrity_check)"));
}

// Another SQLite program killed in the middle of a transaction on the file:
// its changed pages are in the file, the pages before them in the hot
// journal beside it.
bool leaveHotJournal(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    const pid_t child = KvxTest::forkAlone();
    if (child == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "BEGIN; UPDATE kvx SET name = 'UNCOMMITTED'; DELETE FROM entry;",
                            nullptr, nullptr, nullptr)
                == SQLITE_OK
            && sqlite3_db_cacheflush(db) == SQLITE_OK)
            ::_exit(0);
        ::_exit(1);
    }
    int status = 0;
    return child > 0 && KvxTest::waitForChild(child, &status) && WIFEXITED(status)
        && WEXITSTATUS(status) == 0 && QFileInfo(file + QStringLiteral("-journal")).size() > 0;
}

// Another SQLite program that put the file in write-ahead mode and left its
// last change only in the log, never checkpointed.
bool leaveLog(const QString &file, const QString &projectName)
{
    sqlite3 *db = nullptr;
    bool ok
        = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(
               db,
               QStringLiteral("UPDATE kvx SET name = '%1'").arg(projectName).toUtf8().constData(),
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return ok && QFileInfo(file + QStringLiteral("-wal")).size() > 0;
}

QStringList sideFiles(const QString &file)
{
    QStringList found;
    for (const char *suffix : { "-journal", "-wal", "-shm" }) {
        struct stat entry;
        if (::lstat(QFile::encodeName(file + QLatin1String(suffix)).constData(), &entry) == 0)
            found << file + QLatin1String(suffix);
    }
    return found;
}

void renameTo(KVXDocument &document, const QString &name)
{
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), name));
    QVERIFY(document.modelKvx()->submitAll());
}

QString makeDocument(const QString &path, int reports, const QString &name)
{
    return KvxTest::copyOfDocument(path, QStringLiteral("%1-%2").arg(name).arg(reports),
                                   [reports, name](const QString &made) {
                                       return KvxTest::savedDocument(made, reports, name);
                                   });
}
} // namespace

class TstSaveSideFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oldFilesJournalGoesWithIt_data();
    void oldFilesJournalGoesWithIt();
    void usersFilesBesideStay_data();
    void usersFilesBesideStay();
    void nameTakenWhileOpen_data();
    void nameTakenWhileOpen();
    void secondDocumentIsRefused();
    void saveAsOntoLinkReplacesTheLink_data();
    void saveAsOntoLinkReplacesTheLink();
    void documentOpenedThroughLinkKeepsOneBackupSeries();
    void backupsSideFilesMoveWithTheirGeneration_data();
    void backupsSideFilesMoveWithTheirGeneration();
    void anotherProgramsTransactionIsWaitedFor_data();
    void anotherProgramsTransactionIsWaitedFor();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TstSaveSideFiles::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
    KvxTest::NoHardLinks::setRoot(QString());
}

void TstSaveSideFiles::cleanup()
{
    KvxTest::NoHardLinks::setRoot(QString());
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstSaveSideFiles::oldFilesJournalGoesWithIt_data()
{
    QTest::addColumn<bool>("noLinks");
    QTest::addColumn<bool>("journal"); // else a write-ahead log
    QTest::addColumn<bool>("inPlace"); // else a save as over another document
    for (const bool noLinks : { false, true }) {
        const char *fs = noLinks ? "no hard links" : "hard links";
        for (const bool journal : { true, false }) {
            const char *side = journal ? "hot journal" : "log";
            QTest::addRow("%s, %s, save", fs, side) << noLinks << journal << true;
            QTest::addRow("%s, %s, save as", fs, side) << noLinks << journal << false;
        }
    }
}

// A journal or log that another SQLite program left beside the file a save
// replaces belongs to the old file. Beside the new one, the next reader
// would play it into it; it is kept with the old file in the newest backup,
// or goes with the old file where none is kept.
void TstSaveSideFiles::oldFilesJournalGoesWithIt()
{
    QFETCH(bool, noLinks);
    QFETCH(bool, journal);
    QFETCH(bool, inPlace);
    const QString file
        = makeDocument(m_dir->filePath(QStringLiteral("f.wj2")), 3, QStringLiteral("Alt"));
    QVERIFY(!file.isEmpty());
    const QString other
        = makeDocument(m_dir->filePath(QStringLiteral("g.wj2")), 5, QStringLiteral("Anderes"));
    QVERIFY(!other.isEmpty());
    if (noLinks)
        KvxTest::NoHardLinks::setRoot(m_dir->path());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QVERIFY(!KvxTest::shown(document.open(file)));
    renameTo(document, QStringLiteral("Gespeichert"));
    QVERIFY(!KvxTest::shown(document.appendEntry()));
    QVERIFY(document.modelEntryAll()->submitAll());
    const QString target = inPlace ? file : other;
    if (journal)
        QVERIFY(leaveHotJournal(target));
    else
        QVERIFY(leaveLog(target, QStringLiteral("Im Log")));
    const QByteArray oldBytes = fileHash(target);

    // Another program wrote the open document's file: the save asks first,
    // and "Speichern" keeps that version beside it, journal or log included.
    if (inPlace)
        boxes.queueAnswer(QMessageBox::Save);
    const KVXError result = document.save(inPlace ? QString() : other);
    QVERIFY2(result.isOk(), qPrintable(result.fullText()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), inPlace ? 1 : 0);
    if (inPlace) {
        const QStringList aside
            = QDir(m_dir->path())
                  .entryList({ QStringLiteral("f (Dateistand *).wj2") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(seenByNextReader(m_dir->filePath(aside.first())),
                 journal ? QStringLiteral("Alt|3|ok") : QStringLiteral("Im Log|3|ok"));
    }

    QCOMPARE(sideFiles(target), QStringList());
    const QByteArray saved = fileHash(target);
    QCOMPARE(seenByNextReader(target), QStringLiteral("Gespeichert|4|ok"));
    QCOMPARE(fileHash(target), saved);
    if (!inPlace)
        return;
    // The old file is the newest backup, and its journal or log is kept
    // beside it under a name no SQLite program plays: it may as well be
    // another document's. Put together by hand, they give what SQLite read
    // of the document before the save (the torn transaction rolled back, the
    // log's change taken in).
    const QString backup = KVXBackupTurnOver::backupName(file, 0);
    const QString suffix = journal ? QStringLiteral("-journal") : QStringLiteral("-wal");
    const QString kept = backup + QStringLiteral(".~kvxdesk") + suffix;
    QCOMPARE(fileHash(backup), oldBytes);
    QVERIFY(QFileInfo(kept).size() > 0);
    QCOMPARE(sideFiles(backup), QStringList());
    seenByNextReader(backup);
    QCOMPARE(fileHash(backup), oldBytes);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("zusammen")));
    const QString together = m_dir->filePath(QStringLiteral("zusammen/f.wj2"));
    QVERIFY(QFile::copy(backup, together));
    QVERIFY(QFile::copy(kept, together + suffix));
    QCOMPARE(seenByNextReader(together),
             journal ? QStringLiteral("Alt|3|ok") : QStringLiteral("Im Log|3|ok"));
}

void TstSaveSideFiles::usersFilesBesideStay_data()
{
    QTest::addColumn<bool>("noLinks");
    QTest::newRow("hard links") << false;
    QTest::newRow("no hard links") << true;
}

// Names a user gives copies of a document beside it, close to the names of
// the program's own temporary files: seven saves, with every generation
// turning over, leave each of them as it was.
void TstSaveSideFiles::usersFilesBesideStay()
{
    QFETCH(bool, noLinks);
    const QString file
        = makeDocument(m_dir->filePath(QStringLiteral("Bau.wj2")), 1, QStringLiteral("Stand 0"));
    QVERIFY(!file.isEmpty());
    const QStringList users { QStringLiteral("Bau.wj2.alt.bak"),
                              QStringLiteral("~Bau.wj2.bak.notiz1.tmp"),
                              QStringLiteral("~Bau.wj2.bak.Ab12Cd.tmp"),
                              QStringLiteral("~Bau.wj2.Ab12Cd.tmp"),
                              QStringLiteral("Bau.wj2.bak.alt") };
    QMap<QString, QByteArray> hashes;
    for (const QString &name : users) {
        QFile user(m_dir->filePath(name));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("Notiz des Benutzers: " + name.toUtf8());
        user.close();
        hashes.insert(name, fileHash(user.fileName()));
    }
    if (noLinks)
        KvxTest::NoHardLinks::setRoot(m_dir->path());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    QVERIFY(!KvxTest::shown(document.open(file)));
    for (int round = 1; round <= Generations + 2; ++round) {
        renameTo(document, QStringLiteral("Stand %1").arg(round));
        QVERIFY(!KvxTest::shown(document.save()));
    }
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    for (const QString &name : users)
        QVERIFY2(fileHash(m_dir->filePath(name)) == hashes.value(name), qPrintable(name));
    QStringList expected = users;
    expected << QStringLiteral("Bau.wj2") << QStringLiteral("Bau.wj2.bak");
    for (int k = 1; k < Generations; ++k)
        expected << QStringLiteral("Bau.wj2.0%1.bak").arg(k);
    expected.sort();
    QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QCOMPARE(left, expected);
    QCOMPARE(seenByNextReader(file), QStringLiteral("Stand 7|1|ok"));
    QCOMPARE(seenByNextReader(KVXBackupTurnOver::backupName(file, Generations - 1)),
             QStringLiteral("Stand 2|1|ok"));
}

void TstSaveSideFiles::nameTakenWhileOpen_data()
{
    QTest::addColumn<bool>("noLinks");
    // What is put under the document's name while it is open.
    QTest::addColumn<QString>("put");
    // "refused", "asked" (the changed-file question, answered "Speichern")
    // or "saved" without a word.
    QTest::addColumn<QString>("outcome");
    for (const bool noLinks : { false, true }) {
        const char *fs = noLinks ? "no hard links" : "hard links";
        QTest::addRow("%s: link to another document", fs) << noLinks << "link other"
                                                          << "refused";
        QTest::addRow("%s: another file moved in", fs) << noLinks << "file other"
                                                       << "asked";
        QTest::addRow("%s: a copy of the document moved in", fs) << noLinks << "file same"
                                                                 << "saved";
        QTest::addRow("%s: link that leads nowhere", fs) << noLinks << "link nowhere"
                                                         << "refused";
        QTest::addRow("%s: link to the document moved away", fs) << noLinks << "link moved"
                                                                 << "saved";
    }
}

// The document moved away and something else put under its name: a save
// writes to the file it opened (also through a link that leads to it),
// never to another file. A plain file put there is a change of the
// document, weighed by its bytes: another version is asked about and kept
// beside, a copy of the same bytes is saved over without a question.
void TstSaveSideFiles::nameTakenWhileOpen()
{
    QFETCH(bool, noLinks);
    QFETCH(QString, put);
    QFETCH(QString, outcome);
    const bool refused = outcome == QLatin1String("refused");
    const bool asked = outcome == QLatin1String("asked");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("anderer")));
    const QString file
        = makeDocument(m_dir->filePath(QStringLiteral("f.wj2")), 2, QStringLiteral("Eigenes"));
    const QString other = makeDocument(m_dir->filePath(QStringLiteral("anderer/g.wj2")), 41,
                                       QStringLiteral("Anderes"));
    QVERIFY(!file.isEmpty() && !other.isEmpty());
    const QString moved = m_dir->filePath(QStringLiteral("verschoben.wj2"));
    if (noLinks)
        KvxTest::NoHardLinks::setRoot(m_dir->path());

    KVXMessage::Recorder boxes(asked ? QMessageBox::Save : QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QVERIFY(!KvxTest::shown(document.open(file)));
    renameTo(document, QStringLiteral("Neu"));
    QVERIFY(QFile::rename(file, moved));
    const QByteArray movedBytes = fileHash(moved);
    const QByteArray otherBytes = fileHash(other);
    if (put == QLatin1String("link other"))
        QVERIFY(QFile::link(other, file));
    else if (put == QLatin1String("file other"))
        QVERIFY(QFile::copy(other, file));
    else if (put == QLatin1String("file same"))
        QVERIFY(QFile::copy(moved, file));
    else if (put == QLatin1String("link nowhere"))
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("fehlt/x.wj2")), file));
    else if (put == QLatin1String("link moved"))
        QVERIFY(QFile::link(moved, file));
    const bool wasLink = QFileInfo(file).isSymLink();

    const KVXError saved = document.save();
    QCOMPARE(KVXDocument::saveResult(saved),
             refused ? KVXDocument::SaveRefused : KVXDocument::Saved);
    QVERIFY(document.state_valid());
    if (asked) {
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("wurde geändert")),
                 qPrintable(boxes.lastText()));
        boxes.clear();
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(fileHash(other), otherBytes);
    QCOMPARE(seenByNextReader(other), QStringLiteral("Anderes|41|ok"));
    QCOMPARE(QFileInfo(file).isSymLink(), wasLink);
    if (refused) {
        QVERIFY(saved.isError());
        QVERIFY2(saved.fullText().contains(QStringLiteral("nicht gespeichert")),
                 qPrintable(saved.fullText()));
        QCOMPARE(fileHash(moved), movedBytes);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("fehlt"))));
        QVERIFY(!QFileInfo::exists(KVXBackupTurnOver::backupName(file, 0)));
        // The work is still there to be saved under another name.
        const QString elsewhere = m_dir->filePath(QStringLiteral("woanders.wj2"));
        QVERIFY(!KvxTest::shown(document.save(elsewhere)));
        QVERIFY(!KvxTest::shown(document.close()));
        QCOMPARE(seenByNextReader(elsewhere), QStringLiteral("Neu|2|ok"));
        return;
    }
    QVERIFY2(saved.isOk(), qPrintable(saved.fullText()));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(seenByNextReader(file), QStringLiteral("Neu|2|ok"));
    if (put == QLatin1String("link moved"))
        QCOMPARE(seenByNextReader(moved), QStringLiteral("Neu|2|ok"));
    else
        QCOMPARE(fileHash(moved), movedBytes);
    // The version another program put there is kept beside, once; the
    // replaced file of the same bytes is the newest backup.
    const QStringList keptBeside
        = QDir(m_dir->path())
              .entryList({ QStringLiteral("f (Dateistand *).wj2") }, QDir::Files | QDir::Hidden);
    if (asked) {
        QCOMPARE(keptBeside.size(), 1);
        QCOMPARE(seenByNextReader(m_dir->filePath(keptBeside.first())),
                 QStringLiteral("Anderes|41|ok"));
        QCOMPARE(seenByNextReader(KVXBackupTurnOver::backupName(file, 0)),
                 QStringLiteral("Anderes|41|ok"));
    } else {
        QVERIFY2(keptBeside.isEmpty(), qPrintable(keptBeside.join(QLatin1Char(' '))));
    }
    if (put == QLatin1String("file same"))
        QCOMPARE(seenByNextReader(KVXBackupTurnOver::backupName(file, 0)),
                 QStringLiteral("Eigenes|2|ok"));
}

// One connection serves the document of the process. A second document
// opened or made beside the first is refused with a message, and the first
// goes on working and saving; once the first is closed or gone, the second
// opens.
void TstSaveSideFiles::secondDocumentIsRefused()
{
    const QString first
        = makeDocument(m_dir->filePath(QStringLiteral("a.wj2")), 2, QStringLiteral("Erstes"));
    const QString second
        = makeDocument(m_dir->filePath(QStringLiteral("b.wj2")), 3, QStringLiteral("Zweites"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QByteArray secondBytes = fileHash(second);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    auto *one = new KVXDocument;
    QVERIFY(!KvxTest::shown(one->open(first)));
    {
        KVXDocument two;
        const KVXError opened = two.open(second);
        QVERIFY(opened.isError());
        QVERIFY2(opened.fullText().contains(QStringLiteral("bereits ein anderes Dokument")),
                 qPrintable(opened.fullText()));
        QVERIFY(!two.state_valid());
        QVERIFY(two.newDocument().isError());
        QVERIFY(!two.state_valid());
        QVERIFY(!QFileInfo::exists(second + QStringLiteral(".workingcopy")));
    }
    QCOMPARE(fileHash(second), secondBytes);

    renameTo(*one, QStringLiteral("Erstes, geändert"));
    QVERIFY(!KvxTest::shown(one->appendEntry()));
    QVERIFY(one->modelEntryAll()->submitAll());
    QVERIFY(!KvxTest::shown(one->save()));
    QCOMPARE(seenByNextReader(first), QStringLiteral("Erstes, geändert|3|ok"));

    {
        KVXDocument two;
        QVERIFY(two.open(second).isError());
        QVERIFY(!KvxTest::shown(one->close()));
        QVERIFY(!KvxTest::shown(two.open(second)));
        QCOMPARE(two.modelEntryAll()->rowCount(QModelIndex(), true), 3);
        // Gone without being closed, it leaves the connection free as well.
    }
    KVXDocument three;
    QVERIFY(!KvxTest::shown(three.open(first)));
    QCOMPARE(three.modelEntryAll()->rowCount(QModelIndex(), true), 3);
    QVERIFY(!KvxTest::shown(three.close()));
    delete one;
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
}

void TstSaveSideFiles::saveAsOntoLinkReplacesTheLink_data()
{
    QTest::addColumn<bool>("noLinks");
    QTest::newRow("hard links") << false;
    QTest::newRow("no hard links") << true;
}

// "Speichern unter" onto a name that is a symbolic link to another document
// in another folder: the name gets this document, the link goes, and the
// document it led to stays as it was, with nothing new beside it.
void TstSaveSideFiles::saveAsOntoLinkReplacesTheLink()
{
    QFETCH(bool, noLinks);
    QDir root(m_dir->path());
    QVERIFY(root.mkdir(QStringLiteral("hier")) && root.mkdir(QStringLiteral("anderswo")));
    const QString file
        = makeDocument(m_dir->filePath(QStringLiteral("f.wj2")), 2, QStringLiteral("Eigenes"));
    const QString other = makeDocument(m_dir->filePath(QStringLiteral("anderswo/o.wj2")), 41,
                                       QStringLiteral("Anderes"));
    QVERIFY(!file.isEmpty() && !other.isEmpty());
    const QString name = m_dir->filePath(QStringLiteral("hier/n.wj2"));
    QVERIFY(QFile::link(QStringLiteral("../anderswo/o.wj2"), name));
    QCOMPARE(QFileInfo(name).canonicalFilePath(), QFileInfo(other).canonicalFilePath());
    const QByteArray otherBytes = fileHash(other);
    if (noLinks)
        KvxTest::NoHardLinks::setRoot(m_dir->path());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QVERIFY(!KvxTest::shown(document.open(file)));
    renameTo(document, QStringLiteral("Neu"));
    const KVXError saved = document.save(name);
    QVERIFY2(saved.isOk(), qPrintable(saved.fullText()));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    QVERIFY(!QFileInfo(name).isSymLink());
    QCOMPARE(seenByNextReader(name), QStringLiteral("Neu|2|ok"));
    QCOMPARE(fileHash(other), otherBytes);
    QCOMPARE(seenByNextReader(other), QStringLiteral("Anderes|41|ok"));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("anderswo")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("o.wj2") });
}

// A document opened through a link keeps its backups beside its file, where
// its working copy lies: opened by the link or by the file's own name, it
// has one series of backups.
void TstSaveSideFiles::documentOpenedThroughLinkKeepsOneBackupSeries()
{
    QDir root(m_dir->path());
    QVERIFY(root.mkdir(QStringLiteral("ablage")) && root.mkdir(QStringLiteral("verweise")));
    const QString file = makeDocument(m_dir->filePath(QStringLiteral("ablage/f.wj2")), 2,
                                      QStringLiteral("Stand 0"));
    QVERIFY(!file.isEmpty());
    const QString link = m_dir->filePath(QStringLiteral("verweise/l.wj2"));
    QVERIFY(QFile::link(QStringLiteral("../ablage/f.wj2"), link));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    for (int round = 1; round <= 3; ++round) {
        KVXDocument document;
        QVERIFY(!KvxTest::shown(document.open(round == 2 ? file : link)));
        renameTo(document, QStringLiteral("Stand %1").arg(round));
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(seenByNextReader(link), QStringLiteral("Stand 3|2|ok"));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("verweise")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("l.wj2") });
    for (int k = 0; k < 3; ++k)
        QCOMPARE(seenByNextReader(KVXBackupTurnOver::backupName(file, k)),
                 QStringLiteral("Stand %1|2|ok").arg(2 - k));
}

void TstSaveSideFiles::backupsSideFilesMoveWithTheirGeneration_data()
{
    QTest::addColumn<bool>("noLinks");
    QTest::addColumn<bool>("journal"); // else a write-ahead log
    for (const bool noLinks : { false, true }) {
        const char *fs = noLinks ? "no hard links" : "hard links";
        QTest::addRow("%s, hot journal", fs) << noLinks << true;
        QTest::addRow("%s, log", fs) << noLinks << false;
    }
}

// Another tool left a journal (killed while it changed the newest backup)
// or a log beside the newest backup. The next save turns the generations
// over: the journal or log goes with its generation, so each generation
// reads as SQLite read it before, and the new newest backup is read without
// anything of another generation.
void TstSaveSideFiles::backupsSideFilesMoveWithTheirGeneration()
{
    QFETCH(bool, noLinks);
    QFETCH(bool, journal);
    const QString file
        = makeDocument(m_dir->filePath(QStringLiteral("f.wj2")), 3, QStringLiteral("Alt"));
    QVERIFY(!file.isEmpty());
    if (noLinks)
        KvxTest::NoHardLinks::setRoot(m_dir->path());
    const QString newest = KVXBackupTurnOver::backupName(file, 0);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    QVERIFY(!KvxTest::shown(document.open(file)));
    renameTo(document, QStringLiteral("Eins"));
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(seenByNextReader(newest), QStringLiteral("Alt|3|ok"));
    if (journal)
        QVERIFY(leaveHotJournal(newest));
    else
        QVERIFY(leaveLog(newest, QStringLiteral("Im Log")));
    QVERIFY(!sideFiles(newest).isEmpty());

    renameTo(document, QStringLiteral("Zwei"));
    QVERIFY(!KvxTest::shown(document.appendEntry()));
    QVERIFY(document.modelEntryAll()->submitAll());
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    QCOMPARE(sideFiles(newest), QStringList());
    const QByteArray newestBytes = fileHash(newest);
    QCOMPARE(seenByNextReader(newest), QStringLiteral("Eins|3|ok"));
    QCOMPARE(fileHash(newest), newestBytes);
    QCOMPARE(seenByNextReader(KVXBackupTurnOver::backupName(file, 1)),
             journal ? QStringLiteral("Alt|3|ok") : QStringLiteral("Im Log|3|ok"));
    QCOMPARE(seenByNextReader(file), QStringLiteral("Zwei|4|ok"));
}

void TstSaveSideFiles::anotherProgramsTransactionIsWaitedFor_data()
{
    QTest::addColumn<bool>("noLinks");
    QTest::addColumn<int>("answer");
    for (const bool noLinks : { false, true }) {
        const char *fs = noLinks ? "no hard links" : "hard links";
        QTest::addRow("%s, cancelled", fs) << noLinks << int(QMessageBox::Cancel);
        QTest::addRow("%s, save as wanted", fs) << noLinks << int(KVXDocument::SaveElsewhere);
    }
}

// Another program holds a write transaction on the document file across
// the save (its journal beside it): the save waits a little, then asks,
// and replaces nothing. That program's commit then succeeds where it looks
// for its file and journal, and a later save asks about its change.
void TstSaveSideFiles::anotherProgramsTransactionIsWaitedFor()
{
    QFETCH(bool, noLinks);
    QFETCH(int, answer);
    const QString file
        = makeDocument(m_dir->filePath(QStringLiteral("f.wj2")), 3, QStringLiteral("Alt"));
    QVERIFY(!file.isEmpty());
    if (noLinks)
        KvxTest::NoHardLinks::setRoot(m_dir->path());

    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KvxTest::ShownDocument document;
    QVERIFY(!KvxTest::shown(document.open(file)));
    renameTo(document, QStringLiteral("Meine Arbeit"));

    int ready[2];
    int go[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(go), 0);
    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        sqlite3 *db = nullptr;
        char byte = 0;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr)
                != SQLITE_OK
            || sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE kvx SET name = 'Fremd';", nullptr, nullptr,
                            nullptr)
                != SQLITE_OK)
            ::_exit(2);
        if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1)
            ::_exit(3);
        ::_exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
    }
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-journal")));
    const QByteArray before = fileHash(file);

    boxes.queueAnswer(QMessageBox::StandardButton(answer));
    QElapsedTimer clock;
    clock.start();
    const KVXError saved = document.save();
    const qint64 took = clock.elapsed();
    QCOMPARE(KVXDocument::saveResult(saved), KVXDocument::SaveRefused);
    QCOMPARE(document.saveAsWanted(), answer == int(KVXDocument::SaveElsewhere));
    QVERIFY(document.state_valid());
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("von einem anderen Programm geändert")),
             qPrintable(boxes.lastText()));
    QVERIFY2(took >= 1500, qPrintable(QString::number(took)));
    boxes.clear();
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-journal")));
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFileInfo::exists(KVXBackupTurnOver::backupName(file, 0)));

    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
    int status = 0;
    QVERIFY(KvxTest::waitForChild(child, &status));
    for (const int fd : { ready[0], ready[1], go[0], go[1] })
        ::close(fd);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(seenByNextReader(file), QStringLiteral("Fremd|3|ok"));

    // Its change is asked about like any other program's; kept beside, it
    // is not lost to the save.
    boxes.queueAnswer(QMessageBox::Save);
    QVERIFY(!KvxTest::shown(document.save()));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("wurde geändert")),
             qPrintable(boxes.lastText()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(seenByNextReader(file), QStringLiteral("Meine Arbeit|3|ok"));
    QCOMPARE(seenByNextReader(KVXBackupTurnOver::backupName(file, 0)),
             QStringLiteral("Fremd|3|ok"));
}

KVX_TEST_MAIN(TstSaveSideFiles, KvxTest::DocumentApp)

#include "tst_savesidefiles.moc"

// Documents from other people's machines and documents hurt by a crash:
// schema objects of another tool never run, damage is said instead of read as
// empty lists, interrupted saves leave no orphans and keep the backups, and a
// name that is no plain file or a racing second program is handled.
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using KvxTest::fileHash;
using KvxTest::sqliteRows;

QString projectName(const QString &file)
{
    return sqliteRows(file, { QStringLiteral("SELECT name FROM kvx WHERE id = 1") }).value(0);
}

// A new document whose first report has rows in several categories, a photo
// whose positions the open pass renumbers, and a picture; made once per run,
// copied for every test.
bool writeSample(const QString &file)
{
    {
        KvxTest::ShownDocument document;
        if (KvxTest::shown(document.newDocument()) || KvxTest::shown(document.save(file))
            || KvxTest::shown(document.close()))
            return false;
    }
    const QStringList done = sqliteRows(
        file,
        { QStringLiteral("INSERT INTO entry_attendee VALUES (10, 1, NULL, 'Bauherr anwesend')"),
          QStringLiteral(
              "INSERT INTO entry_workforce VALUES (10, 1, NULL, 'Maurer', 4, 'Geselle', 32.0, 1)"),
          QStringLiteral("INSERT INTO entry_progress VALUES (10, 1, 3, 'Riss in Wand', NULL, "
                         "NULL)"),
          QStringLiteral("INSERT INTO image VALUES (1, x'ffd8ff00', 'image/jpeg', 1, 1, "
                         "x'ffd8ff00', 'image/jpeg', 1, 1)"),
          QStringLiteral("INSERT INTO entry_photo VALUES (10, 1, 1, 1, 1, 'Wand', '', NULL, "
                         "'2026-01-01')"),
          QStringLiteral("INSERT INTO entry_photo VALUES (11, 1, 3, 1, 1, 'Decke', '', NULL, "
                         "'2026-01-01')"),
          QStringLiteral("SELECT 1") });
    return done == QStringList { QStringLiteral("1") };
}

void makeSample(const QString &file)
{
    QCOMPARE(KvxTest::copyOfDocument(
                 file, QStringLiteral("sample"),
                 [](const QString &made) { return writeSample(made) ? made : QString(); }),
             file);
}

// What the first report holds, as a user would read it from the file.
QStringList firstReport(const QString &file)
{
    QStringList data;
    for (const QString &table : KVXDocument::reportSectionTables())
        data << table
                + QStringLiteral(": ").append(
                    sqliteRows(file,
                               { QStringLiteral("SELECT * FROM %1 WHERE entry_id = 1 "
                                                "ORDER BY id")
                                     .arg(table) })
                        .join(QLatin1Char(' ')));
    data << sqliteRows(file, { QStringLiteral("SELECT * FROM entry WHERE id = 1") });
    data << sqliteRows(file, { QStringLiteral("SELECT id, hex(image) FROM image ORDER BY id") });
    return data;
}

// Opening, a new report, a copy of the first, deleting the copy, saving.
void workOn(const QString &file)
{
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(!KvxTest::shown(document.appendEntry()));
    QVERIFY(document.modelEntryAll()->submitAll());
    QVERIFY(!KvxTest::shown(document.copyEntry(document.modelEntryAll()->rowById(1))));
    QVERIFY(document.deleteEntry(document.modelEntryAll()->rowById(document.maxEntryId())));
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
}

// The page number of the first leaf below a table's root page.
int firstLeafPage(const QString &file, const QString &table)
{
    const int root
        = sqliteRows(
              file,
              { QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table) })
              .value(0)
              .toInt();
    QFile in(file);
    if (root <= 1 || !in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = in.read(100);
    int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    if (pageSize == 1)
        pageSize = 65536;
    in.seek(qint64(root - 1) * pageSize);
    const QByteArray page = in.read(pageSize);
    // An interior table page (0x05): its first cell starts with a child page.
    if (quint8(page.at(0)) != 0x05)
        return -1;
    const int cell = (quint8(page.at(12)) << 8) | quint8(page.at(13));
    const QByteArray child = page.mid(cell, 4);
    return int((quint32(quint8(child.at(0))) << 24) | (quint32(quint8(child.at(1))) << 16)
               | (quint32(quint8(child.at(2))) << 8) | quint32(quint8(child.at(3))));
}

int pageSizeOf(const QString &file)
{
    return sqliteRows(file, { QStringLiteral("PRAGMA page_size") }).value(0).toInt();
}

// Lets the page's header count fewer cells than it holds: the rows past the
// count vanish from every read, and nothing but SQLite's check of the
// pages says so. The file's size and times stay as they were, as a fault
// of the storage leaves them.
bool dropCellsBeneath(const QString &file, int page, int cells)
{
    const int pageSize = pageSizeOf(file);
    struct stat before;
    QFile out(file);
    if (page <= 1 || pageSize <= 0 || ::stat(QFile::encodeName(file).constData(), &before) != 0
        || !out.open(QIODevice::ReadWrite) || !out.seek(qint64(page - 1) * pageSize + 3))
        return false;
    const QByteArray count = out.read(2);
    const int had = (quint8(count.at(0)) << 8) | quint8(count.at(1));
    const char fewer[2] = { char((had - cells) >> 8), char((had - cells) & 0xff) };
    if (had <= cells || !out.seek(qint64(page - 1) * pageSize + 3) || out.write(fewer, 2) != 2
        || !out.flush())
        return false;
    out.close();
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
}

// The save's note, made to hold the file as it is now and to know it since
// long before: what a note is after the storage changed a page beneath the
// file system, which moves no time. The hash stays the save's.
bool noteVouchesByTime(const QString &file)
{
    QFile note(KVXSavedFingerprint::noteName(file));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = note.readAll().split('\n').first().split(' ');
    note.close();
    const QByteArray hash = fields.value(fields.size() - 2);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    struct stat state;
    const QByteArray fingerprint
        = fd >= 0 && ::fstat(fd, &state) == 0 ? KVXSavedFingerprint::fingerprintOf(fd, state) : "";
    if (fd >= 0)
        ::close(fd);
    if (hash.size() != 64 || fingerprint.isEmpty() || !note.open(QIODevice::WriteOnly))
        return false;
    note.write(fingerprint + ' ' + hash + ' '
               + QByteArray::number(qint64(state.st_ctim.tv_sec) + 60) + ".0");
    note.close();
    return KVXSavedFingerprint::matches(file, state);
}

// The leaves right below a table's root page.
QList<int> leafPages(const QString &file, const QString &table)
{
    const int root
        = sqliteRows(
              file,
              { QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table) })
              .value(0)
              .toInt();
    const int pageSize = pageSizeOf(file);
    QFile in(file);
    QList<int> leaves;
    if (root <= 1 || pageSize <= 0 || !in.open(QIODevice::ReadOnly)
        || !in.seek(qint64(root - 1) * pageSize))
        return leaves;
    const QByteArray page = in.read(pageSize);
    const auto be = [&page](int at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | quint8(page.at(at + i));
        return value;
    };
    // An interior table page (0x05): a child in each cell and one more at its end.
    if (quint8(page.at(0)) != 0x05)
        return leaves;
    for (quint32 cell = 0; cell < be(3, 2); ++cell)
        leaves << int(be(int(be(12 + 2 * int(cell), 2)), 4));
    leaves << int(be(8, 4));
    return leaves;
}

QStringList strayNewFiles(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.new") }, QDir::Files | QDir::Hidden);
}
} // namespace

class TstDocumentIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void foreignSchemaObjectsNeverRun_data();
    void foreignSchemaObjectsNeverRun();
    void plantedTableRulesNeverRun_data();
    void plantedTableRulesNeverRun();
    void damageIsSaid_data();
    void damageIsSaid();
    void damageMetWhileReadingIsSaid_data();
    void damageMetWhileReadingIsSaid();
    void unparsableSchemaIsNamed_data();
    void unparsableSchemaIsNamed();
    void killedSavesKeepBackupsAndLeaveNoOrphans();
    void nonRegularFileIsRefused();
    void thousandsOfPlantedObjectsEndQuickly_data();
    void thousandsOfPlantedObjectsEndQuickly();
    void unwritableFormatIsSaid();
    void linkedNameSharesTheLock_data();
    void linkedNameSharesTheLock();
    void closeChecksTheFileItDeleted();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TstDocumentIntegrity::init()
{
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
    kvxHooks().saveStepFault = nullptr;
}

void TstDocumentIntegrity::foreignSchemaObjectsNeverRun_data()
{
    QTest::addColumn<QStringList>("plant");
    QTest::addColumn<QString>("named");
    const QString endless = QStringLiteral(
        "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
        "SELECT x FROM c)");
    QTest::newRow("trigger on the open pass")
        << QStringList { QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON entry_photo BEGIN "
                                        "DELETE FROM entry_progress; DELETE FROM entry_workforce; "
                                        "END") }
        << "Trigger „wipe“";
    QTest::newRow("trigger on insert")
        << QStringList { QStringLiteral("CREATE TRIGGER photos AFTER INSERT ON entry BEGIN DELETE "
                                        "FROM entry_photo; END") }
        << "Trigger „photos“";
    QTest::newRow("trigger on delete")
        << QStringList { QStringLiteral("CREATE TRIGGER gone BEFORE DELETE ON entry BEGIN DELETE "
                                        "FROM image; DELETE FROM entry_attendee; END") }
        << "Trigger „gone“";
    QTest::newRow("trigger on the id counter")
        << QStringList { QStringLiteral("CREATE TRIGGER counter AFTER UPDATE ON id_generator "
                                        "BEGIN DELETE FROM entry_workforce; END") }
        << "Trigger „counter“";
    QTest::newRow("endless trigger")
        << QStringList { QStringLiteral("CREATE TRIGGER endless AFTER INSERT ON entry BEGIN %1; "
                                        "END")
                             .arg(endless) }
        << "Trigger „endless“";
    QTest::newRow("view") << QStringList {
        QStringLiteral("CREATE VIEW summary AS %1").arg(endless)
    } << "Sicht „summary“";
    QTest::newRow("generated column")
        << QStringList { QStringLiteral("ALTER TABLE entry ADD COLUMN bulk TEXT GENERATED ALWAYS "
                                        "AS (printf('%.*c', 20000000, 'x')) VIRTUAL") }
        << "berechnete Spalte „bulk“ (Tabelle entry)";
    QTest::newRow("expression index")
        << QStringList { QStringLiteral("CREATE INDEX bulky ON entry_equipment (printf('%.*c', "
                                        "900000000, 'x'))") }
        << "Index „bulky“";
}

void TstDocumentIntegrity::foreignSchemaObjectsNeverRun()
{
    QFETCH(QStringList, plant);
    QFETCH(QString, named);
    const QString clean = m_dir->filePath(QStringLiteral("clean.wj2"));
    const QString planted = m_dir->filePath(QStringLiteral("planted.wj2"));
    makeSample(clean);
    QVERIFY(QFile::copy(clean, planted));
    QCOMPARE(sqliteRows(planted, plant + QStringList { QStringLiteral("SELECT 1") }),
             QStringList { QStringLiteral("1") });

    {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        workOn(clean);
        QCOMPARE(boxes.requests().size(), 0);
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // What SQLite allocates at its peak while the document is worked on: a
    // planted column or index that ran would build strings of 20 MB and more,
    // however busy the machine. One that loops for ever never returns.
    sqlite3_memory_highwater(1);
    workOn(planted);
    const qint64 peak = sqlite3_memory_highwater(0);
    QVERIFY2(peak < 16 * 1024 * 1024, qPrintable(QString::number(peak)));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    QVERIFY2(boxes.lastText().contains(named), qPrintable(boxes.lastText()));

    QCOMPARE(firstReport(planted), firstReport(clean));
    QCOMPARE(sqliteRows(planted,
                        { QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN "
                                         "('trigger', 'view') OR name = 'bulky'") }),
             QStringList { QStringLiteral("0") });
    QCOMPARE(sqliteRows(planted,
                        { QStringLiteral("SELECT count(*) FROM pragma_table_xinfo('entry') WHERE "
                                         "hidden > 1") }),
             QStringList { QStringLiteral("0") });
    // The saved document no longer carries them: the next open says nothing.
    boxes.clear();
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(planted));
    QVERIFY(!KVXDocumentModified::isMarked());
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), 0);
    // The document whose working copy was cleaned differs from its file.
    QVERIFY(QFile::copy(clean, m_dir->filePath(QStringLiteral("again.wj2"))));
    const QString again = m_dir->filePath(QStringLiteral("again.wj2"));
    QCOMPARE(sqliteRows(again, plant + QStringList { QStringLiteral("SELECT 1") }),
             QStringList { QStringLiteral("1") });
    KVX_VERIFY_OK(document.open(again));
    QVERIFY(KVXDocumentModified::isMarked());
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstDocumentIntegrity::plantedTableRulesNeverRun_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("probe");
    // Each planted rule goes straight into the stored definition, as another
    // tool can write it; the rows already there are not checked against it.
    const QString newAttendee = QStringLiteral(
        "INSERT INTO entry_attendee (id, entry_id, comment) VALUES (90, 1, 'Probe')");
    QTest::newRow("CHECK that fails") << "entry"
                                      << "locked INTEGER NOT NULL"
                                      << "locked INTEGER NOT NULL CHECK(locked = 42)" << QString();
    QTest::newRow("CHECK that is slow")
        << "entry"
        << "locked INTEGER NOT NULL"
        << "locked INTEGER NOT NULL CHECK(length(printf('%.*c', 100000000, 'x')) > 0)" << QString();
    QTest::newRow("CHECK as a table constraint")
        << "entry"
        << "print_telephone_notice INTEGER NOT NULL"
        << "print_telephone_notice INTEGER NOT NULL, CHECK(locked = 42)" << QString();
    QTest::newRow("DEFAULT expression")
        << "entry_attendee"
        << "company_id INTEGER"
        << "company_id INTEGER DEFAULT (length(printf('%.*c', 100000000, 'x')))" << newAttendee;
    QTest::newRow("collation unknown to the program")
        << "entry"
        << "number TEXT NOT NULL"
        << "number TEXT NOT NULL COLLATE kaputt"
        << "SELECT count(*) FROM entry WHERE number = '001' ORDER BY number";
    QTest::newRow("collation that changes the order")
        << "entry_attendee"
        << "comment TEXT NOT NULL"
        << "comment TEXT NOT NULL COLLATE NOCASE" << newAttendee;
}

// A table of the file format whose stored definition carries rules of
// another tool (CHECK, DEFAULT expressions, collations) is rebuilt to the
// format's definition in the working copy at open, with one warning: no rule
// runs, new reports are made as in any document, the rows stay, and the
// document file itself is untouched until the user saves.
void TstDocumentIntegrity::plantedTableRulesNeverRun()
{
    QFETCH(QString, table);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, probe);
    const QString clean = m_dir->filePath(QStringLiteral("clean.wj2"));
    const QString planted = m_dir->filePath(QStringLiteral("planted.wj2"));
    makeSample(clean);
    QVERIFY(QFile::copy(clean, planted));
    QCOMPARE(
        sqliteRows(
            planted,
            { QStringLiteral("PRAGMA writable_schema = ON"),
              QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') "
                             "WHERE name = '%3'")
                  .arg(from, QString(to).replace(QLatin1String("'"), QLatin1String("''")), table),
              QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%%%1%%'")
                  .arg(QString(to).replace(QLatin1String("'"), QLatin1String("''"))) }),
        QStringList { QStringLiteral("1") });
    const QByteArray plantedBefore = fileHash(planted);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // What SQLite allocates at its peak while the document is opened and
    // worked on; a rule that ran would build strings of 100 MB.
    sqlite3_memory_highwater(1);
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(planted));
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("Tabelle %1").arg(table)),
                 qPrintable(boxes.lastText()));
        QVERIFY(KVXDocumentModified::isMarked());
        QVERIFY(!KvxTest::shown(document.appendEntry()));
        QVERIFY2(document.modelEntryAll()->submitAll(),
                 qPrintable(document.modelEntryAll()->lastError().text()));
        const int copy
            = KvxTest::shownValue(document.copyEntry(document.modelEntryAll()->rowById(1)));
        QVERIFY(!KvxTest::shown(document.setEntryLocked(copy, true)));
        if (!probe.isEmpty()) {
            QSqlQuery query(*KVXDocument::database());
            QVERIFY2(query.exec(probe), qPrintable(query.lastError().text()));
        }
        QSqlQuery definition(*KVXDocument::database());
        QVERIFY(definition.exec(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table)));
        QVERIFY(definition.next());
        const QString sql = definition.value(0).toString();
        for (const char *rule : { "CHECK", "COLLATE", "printf" })
            QVERIFY2(!sql.contains(QLatin1String(rule), Qt::CaseInsensitive), qPrintable(sql));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    const qint64 peak = sqlite3_memory_highwater(0);
    QVERIFY2(peak < 48 * 1024 * 1024, qPrintable(QString::number(peak)));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(fileHash(planted), plantedBefore);

    // Saved, the document keeps its rows and no longer carries the rule:
    // the next open says nothing.
    for (const QString &file : { clean, planted }) {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    boxes.clear();
    QCOMPARE(firstReport(planted), firstReport(clean));
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(planted));
    QVERIFY(!KVXDocumentModified::isMarked());
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), 0);
}

void TstDocumentIntegrity::unparsableSchemaIsNamed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sql");
    QTest::newRow("trigger") << "trigger"
                             << "CREATE TRIGGER t AFTER INSERT ON entry BEGIN SELEKT 1; END";
    QTest::newRow("trigger of a newer syntax")
        << "trigger"
        << "CREATE TRIGGER t AFTER INSERT ON entry WHEN kaputt(( BEGIN END";
    QTest::newRow("view") << "view"
                          << "CREATE VIEW t AS SELECT FROM WHERE";
}

// Schema objects SQLite cannot parse, written straight into the schema
// table by another tool: the open names that reason instead of a missing
// table, and leaves the file as it was.
void TstDocumentIntegrity::unparsableSchemaIsNamed()
{
    QFETCH(QString, type);
    QFETCH(QString, sql);
    const QString file = m_dir->filePath(QStringLiteral("planted.wj2"));
    makeSample(file);
    QCOMPARE(sqliteRows(file,
                        { QStringLiteral("PRAGMA writable_schema = ON"),
                          QStringLiteral("INSERT INTO sqlite_master (type, name, tbl_name, "
                                         "rootpage, sql) VALUES ('%1', 't', 'entry', 0, '%2')")
                              .arg(type, sql),
                          QStringLiteral("SELECT 1") }),
             QStringList { QStringLiteral("1") });
    const QByteArray before = fileHash(file);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QVERIFY(KvxTest::shown(document.open(file)));
    QCOMPARE(boxes.requests().size(), 1);
    const QString text = boxes.lastText();
    QVERIFY2(text.contains(QStringLiteral("Schema-Objekte")), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(file)), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("fehlt")), qPrintable(text));
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    QVERIFY(!document.state_valid());
}

void TstDocumentIntegrity::damageIsSaid_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    QTest::newRow("zeroed page of entry") << "zero entry"
                                          << "Tabelle entry ist beschädigt";
    // Every time of the file as the save's note holds it: only its bytes
    // tell, against the hash the save noted.
    QTest::newRow("leaf of entry short of rows beneath the file system")
        << "short entry"
        << "ist beschädigt oder unvollständig";
    QTest::newRow("zeroed schema page") << "zero schema"
                                        << "Das Verzeichnis der Tabellen ist beschädigt";
    // A page that no count of rows reads: only SQLite's own check finds it.
    QTest::newRow("zeroed overflow page of a long report text")
        << "zero overflow"
        << "ist beschädigt oder unvollständig";
    for (const char *table : { "entry", "image", "company", "meta", "entry_attendee" })
        QTest::newRow(qPrintable(QStringLiteral("table %1 missing").arg(QLatin1String(table))))
            << QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))
            << QStringLiteral("Tabelle %1 fehlt").arg(QLatin1String(table));
    QTest::newRow("column missing") << "ALTER TABLE entry_progress DROP COLUMN description"
                                    << "Spalte description der Tabelle entry_progress fehlt";
    // Cut by a copy or a transfer that stopped: the tables past the cut are
    // gone, and the file is damaged, not another kind of file.
    QTest::newRow("cut to half") << "cut half"
                                 << "ist beschädigt oder unvollständig";
    QTest::newRow("last page cut") << "cut last page"
                                   << "ist beschädigt oder unvollständig";
    QTest::newRow("cut inside a page") << "cut inside page"
                                       << "ist beschädigt oder unvollständig";
    // SQLite's quick check reads every page and finds nothing here.
    QTest::newRow("index that lacks three telephone notes of a report")
        << "index lacks rows"
        << "Tabelle entry_telephone_notice ist beschädigt";
}

void TstDocumentIntegrity::damageIsSaid()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeSample(file);
    if (damage == QLatin1String("zero entry") || damage == QLatin1String("short entry")) {
        {
            // Enough reports that the table has pages below its root.
            KVXMessage::Recorder boxes(QMessageBox::Ok);
            KvxTest::ShownDocument document;
            KVX_VERIFY_OK(document.open(file));
            document.beginTransaction();
            for (int i = 0; i < 300; ++i)
                QVERIFY(!KvxTest::shown(document.appendEntry()));
            QVERIFY(document.modelEntryAll()->submitAll());
            QVERIFY(document.endTransaction());
            QVERIFY(!KvxTest::shown(document.save()));
            QVERIFY(!KvxTest::shown(document.close()));
        }
        const int leaf = firstLeafPage(file, QStringLiteral("entry"));
        QVERIFY(leaf > 1);
        if (damage == QLatin1String("short entry")) {
            QVERIFY(dropCellsBeneath(file, leaf, 5));
            QVERIFY(noteVouchesByTime(file));
        } else {
            const int pageSize = pageSizeOf(file);
            QFile out(file);
            QVERIFY(out.open(QIODevice::ReadWrite));
            QVERIFY(out.seek(qint64(leaf - 1) * pageSize));
            QCOMPARE(out.write(QByteArray(pageSize, '\0')), qint64(pageSize));
        }
    } else if (damage == QLatin1String("zero schema")) {
        // The schema's own b-tree on the first page, past the file's header.
        const int pageSize = pageSizeOf(file);
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadWrite));
        QVERIFY(out.seek(100));
        QCOMPARE(out.write(QByteArray(pageSize - 100, '\0')), qint64(pageSize - 100));
    } else if (damage == QLatin1String("zero overflow")) {
        QCOMPARE(
            sqliteRows(file,
                       { QStringLiteral("UPDATE entry SET progress = printf('%.*c', 200000, 'Q') "
                                        "WHERE id = (SELECT min(id) FROM entry)"),
                         QStringLiteral("SELECT 1") }),
            QStringList { QStringLiteral("1") });
        const int pageSize
            = sqliteRows(file, { QStringLiteral("PRAGMA page_size") }).value(0).toInt();
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadWrite));
        const QByteArray bytes = out.readAll();
        // An overflow page of the text: after its pointer to the next, all Q.
        qint64 page = -1;
        for (qint64 at = pageSize; page < 0 && at + pageSize <= bytes.size(); at += pageSize) {
            if (bytes.mid(at + 4, pageSize - 4) == QByteArray(pageSize - 4, 'Q'))
                page = at;
        }
        QVERIFY(page > 0);
        QVERIFY(out.seek(page));
        QCOMPARE(out.write(QByteArray(pageSize, '\0')), qint64(pageSize));
    } else if (damage.startsWith(QLatin1String("cut "))) {
        const qint64 pageSize
            = sqliteRows(file, { QStringLiteral("PRAGMA page_size") }).value(0).toLongLong();
        const qint64 size = QFileInfo(file).size();
        QVERIFY(size >= 4 * pageSize);
        const qint64 cut = damage == QLatin1String("cut half") ? size / pageSize / 2 * pageSize
            : damage == QLatin1String("cut last page")         ? size - pageSize
                                                               : size - pageSize / 2;
        QVERIFY(QFile::resize(file, cut));
    } else if (damage == QLatin1String("index lacks rows")) {
        QVERIFY(KvxTest::hideRowsFromIndex(file));
        QCOMPARE(sqliteRows(file, { QStringLiteral("PRAGMA quick_check") }),
                 QStringList { QStringLiteral("ok") });
        QCOMPARE(sqliteRows(file,
                            { QStringLiteral("SELECT count(*) FROM entry_telephone_notice "
                                             "WHERE entry_id = 1") }),
                 QStringList { QStringLiteral("0") });
    } else {
        QCOMPARE(sqliteRows(file, { damage, QStringLiteral("SELECT 1") }),
                 QStringList { QStringLiteral("1") });
    }
    const QByteArray before = fileHash(file);

    {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KvxTest::ShownDocument document;
        QVERIFY(KvxTest::shown(document.open(file)));
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
        QVERIFY2(boxes.lastText().contains(named), qPrintable(boxes.lastText()));
        QVERIFY(!document.state_valid());
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    }
    QCOMPARE(fileHash(file), before);

    // The command line says so too, and leaves the file as it was.
    const QString tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    for (const QString &command : { QStringLiteral("info"), QStringLiteral("save") }) {
        QProcess process;
        process.start(tool, { command, file });
        QVERIFY(process.waitForFinished(60000));
        QVERIFY(process.exitCode() != 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(named), qPrintable(errors));
    }
    QCOMPARE(fileHash(file), before);
}

void TstDocumentIntegrity::damageMetWhileReadingIsSaid_data()
{
    QTest::addColumn<bool>("savedAs");
    QTest::newRow("saved in place") << false;
    QTest::newRow("saved under the document's name") << true;
}

// A page of the open document's working copy goes bad beneath it (a fault
// of the disk): the next fetch of the reports meets it, stops early, and the
// user is told; no save puts that copy over the document or its backups.
void TstDocumentIntegrity::damageMetWhileReadingIsSaid()
{
    QFETCH(bool, savedAs);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeSample(file);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    document.beginTransaction();
    for (int i = 0; i < 300; ++i)
        QVERIFY(!KvxTest::shown(document.appendEntry()));
    QVERIFY(document.modelEntryAll()->submitAll());
    QVERIFY(document.endTransaction());
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    const QByteArray saved = fileHash(file);
    const QStringList backups = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    const QString workingCopy = file + QStringLiteral(".workingcopy");
    const QList<int> leaves = leafPages(workingCopy, QStringLiteral("entry"));
    QVERIFY(leaves.size() > 1);
    const int pageSize = pageSizeOf(workingCopy);
    {
        QFile out(workingCopy);
        QVERIFY(out.open(QIODevice::ReadWrite));
        for (const int leaf : leaves) {
            QVERIFY(out.seek(qint64(leaf - 1) * pageSize));
            QCOMPARE(out.write(QByteArray(pageSize, '\0')), qint64(pageSize));
        }
    }
    // Nothing of the table left in memory: the next read goes to the disk.
    QVERIFY(QSqlQuery(*KVXDocument::database()).exec(QStringLiteral("PRAGMA shrink_memory")));
    document.modelEntryAll()->select();
    while (document.modelEntryAll()->canFetchMore())
        document.modelEntryAll()->fetchMore();
    QTRY_VERIFY(!boxes.requests().isEmpty());
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Beschädigung")),
             qPrintable(boxes.lastText()));
    QVERIFY(document.modelEntryAll()->rowCount() < 301);

    const KVXError refused = savedAs ? document.save(file) : document.save();
    QVERIFY(refused.isError());
    QVERIFY2(refused.fullText().contains(QStringLiteral("wird nicht gespeichert")),
             qPrintable(refused.fullText()));
    QCOMPARE(fileHash(file), saved);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), backups);
}

// Saves killed while the new file is written leave neither that file nor a
// turned-over set of backups: the generations keep three different states.
void TstDocumentIntegrity::killedSavesKeepBackupsAndLeaveNoOrphans()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeSample(file);
    {
        // Enough rows that the file is written in several pieces.
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        for (int i = 0; i < 600; ++i)
            document.modelCompany2()->setFieldData(KvxTest::shownValue(document.appendCompany2()),
                                                   QStringLiteral("company"),
                                                   QString(2500, QLatin1Char('x')));
        QVERIFY(document.modelCompany2()->submitAll());
        for (int state = 1; state <= 4; ++state) {
            QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                     QStringLiteral("Stand %1").arg(state)));
            QVERIFY(document.modelKvx()->submitAll());
            QVERIFY(!KvxTest::shown(document.save()));
        }
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QVERIFY(QFileInfo(file).size() > 1 << 20);

    for (int kill = 1; kill <= 3; ++kill) {
        const pid_t child = KvxTest::forkAlone();
        QVERIFY(child >= 0);
        if (child == 0) {
            KVXMessage::Recorder boxes(QMessageBox::Ok);
            KvxTest::ShownDocument document;
            if (KvxTest::shown(document.open(file)))
                _exit(3);
            document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                             QStringLiteral("Abgebrochen %1").arg(kill));
            document.modelKvx()->submitAll();
            kvxHooks().saveStepFault = [](int at) {
                if (at == KVXDocument::SaveFileWriting)
                    raise(SIGKILL);
                return true;
            };
            KvxTest::shown(document.save());
            _exit(4);
        }
        int status = 0;
        QVERIFY2(KvxTest::waitForChild(child, &status), "the child hung");
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 "the save was not killed while writing");
    }
    // Each killed run's open cleared what the run before it left: one
    // half-written file is there.
    QCOMPARE(strayNewFiles(m_dir->path()).size(), 1);
    // Another program's file of the same pattern in another folder, and a
    // link under the pattern, are no leftovers of this document.
    const QString linkName = file + QStringLiteral(".zz.new");
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), linkName));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QCOMPARE(strayNewFiles(m_dir->path()), QStringList());
    QVERIFY(QFileInfo(linkName).isSymLink());
    QCOMPARE(projectName(file), QStringLiteral("Stand 4"));
    QCOMPARE(projectName(file + QStringLiteral(".bak")), QStringLiteral("Stand 3"));
    QCOMPARE(projectName(file + QStringLiteral(".01.bak")), QStringLiteral("Stand 2"));
    QCOMPARE(projectName(file + QStringLiteral(".02.bak")), QStringLiteral("Stand 1"));
    // The work of the last killed run is taken up, and its save turns the
    // generations over once.
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Abgebrochen 3"));
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(projectName(file), QStringLiteral("Abgebrochen 3"));
    QCOMPARE(projectName(file + QStringLiteral(".bak")), QStringLiteral("Stand 4"));
    QCOMPARE(projectName(file + QStringLiteral(".01.bak")), QStringLiteral("Stand 3"));
    QCOMPARE(projectName(file + QStringLiteral(".02.bak")), QStringLiteral("Stand 2"));
    QCOMPARE(boxes.requests().size(), 0);
}

void TstDocumentIntegrity::nonRegularFileIsRefused()
{
    const QString file = m_dir->filePath(QStringLiteral("pipe.wj2"));
    QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    // An open that read the pipe would wait for a writer: the guard plays
    // that writer only after a time no refusal takes, and says so.
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool released = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (returned.wait_for(lock, std::chrono::seconds(120), [&] { return done; }))
            return;
        const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        released = writer >= 0;
        if (writer >= 0)
            ::close(writer);
    });
    const bool opened = !KvxTest::shown(document.open(file));
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    guard.join();
    QVERIFY2(!released, "the open waited for a writer on the pipe");
    QVERIFY(!opened);
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(boxes.lastText()));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    // A folder under the name neither.
    const QString folder = m_dir->filePath(QStringLiteral("folder.wj2"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(KvxTest::shown(document.open(folder)));
    QCOMPARE(boxes.requests().size(), 2);
}

void TstDocumentIntegrity::thousandsOfPlantedObjectsEndQuickly_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sql"); // of object i
    QTest::newRow("20,000 triggers")
        << "trigger"
        << "'CREATE TRIGGER o' || i || ' AFTER INSERT ON entry BEGIN DELETE FROM "
           "entry_attendee; END'";
    QTest::newRow("20,000 views") << "view"
                                  << "'CREATE VIEW o' || i || ' AS SELECT * FROM entry_attendee'";
}

// A schema with thousands of planted objects, written straight into the
// schema table as a tool that forges files does: open removes them all
// within seconds, none of them runs, and the saved document has none.
void TstDocumentIntegrity::thousandsOfPlantedObjectsEndQuickly()
{
    QFETCH(QString, type);
    QFETCH(QString, sql);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeSample(file);
    const QString attendees = QStringLiteral("SELECT count(*) FROM entry_attendee");
    const QString attendeesBefore = sqliteRows(file, { attendees }).value(0);
    QVERIFY(attendeesBefore.toInt() > 0);
    QCOMPARE(
        sqliteRows(
            file,
            { QStringLiteral("PRAGMA writable_schema = ON"),
              QStringLiteral("INSERT INTO sqlite_master (type, name, tbl_name, rootpage, "
                             "sql) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                             "FROM n WHERE i < 20000) SELECT '%1', 'o' || i, %2, 0, %3 "
                             "FROM n")
                  .arg(type,
                       type == QLatin1String("trigger") ? QStringLiteral("'entry'")
                                                        : QStringLiteral("'o' || i"),
                       sql),
              QStringLiteral("PRAGMA writable_schema = RESET"),
              QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = '%1'").arg(type) }),
        QStringList { QStringLiteral("20000") });

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QElapsedTimer clock;
    clock.start();
    const KVXError opened = document.open(file);
    const qint64 took = clock.elapsed();
    QVERIFY2(opened.isOk(), qPrintable(opened.fullText()));
    QVERIFY2(took < 10000 * KvxTest::SanitizerSlowdown, qPrintable(QString::number(took)));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("und 19985 weitere")),
             qPrintable(boxes.lastText()));
    QVERIFY(!KvxTest::shown(document.appendEntry()));
    QVERIFY(document.modelEntryAll()->submitAll());
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(sqliteRows(file, { attendees }).value(0), attendeesBefore);
    QCOMPARE(sqliteRows(file,
                        { QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN "
                                         "('trigger', 'view')") }),
             QStringList { QStringLiteral("0") });
    QCOMPARE(sqliteRows(file, { QStringLiteral("PRAGMA integrity_check") }),
             QStringList { QStringLiteral("ok") });
}

// A header that SQLite reads but will not write (write version 3): said at
// open for what it is, before anything is made; the file stays as it was.
void TstDocumentIntegrity::unwritableFormatIsSaid()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeSample(file);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadWrite));
        QVERIFY(out.seek(18));
        QCOMPARE(out.write(QByteArray(1, '\3')), qint64(1));
    }
    // Still read by SQLite.
    QCOMPARE(projectName(file), QStringLiteral("Neues Werkjournal"));
    const QByteArray before = fileHash(file);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    const KVXError refusal = KVXDocument::openRefusal(file);
    const KVXError opened = document.open(file);
    for (const KVXError &said : { refusal, opened }) {
        QVERIFY(said.isError());
        QVERIFY2(said.fullText().contains(QStringLiteral("lesen, aber nicht schreiben")),
                 qPrintable(said.fullText()));
        QVERIFY2(said.fullText().contains(QStringLiteral("Schreibversion 3")),
                 qPrintable(said.fullText()));
    }
    QVERIFY(!document.state_valid());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("p.wj2") });
    QCOMPARE(fileHash(file), before);
}

void TstDocumentIntegrity::linkedNameSharesTheLock_data()
{
    QTest::addColumn<bool>("firstThroughLink");
    QTest::newRow("through the link here, the file in another program") << true;
    QTest::newRow("the file here, through the link in another program") << false;
}

// A document reached through a symbolic link and by its own name is one
// document: while one program has it open, another program is refused
// through either name, and there is one working copy, beside the file.
void TstDocumentIntegrity::linkedNameSharesTheLock()
{
    QFETCH(bool, firstThroughLink);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
    const QString real = m_dir->filePath(QStringLiteral("real/p.wj2"));
    const QString link = m_dir->filePath(QStringLiteral("p.wj2"));
    makeSample(real);
    QVERIFY(QFile::link(real, link));
    const QByteArray before = fileHash(real);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(firstThroughLink ? link : real));
    QVERIFY(QFileInfo::exists(real + QStringLiteral(".workingcopy")));
    QVERIFY(!QFileInfo::exists(link + QStringLiteral(".workingcopy")));
    QVERIFY(KVXDocument::isOpenAnywhere(link));
    QVERIFY(KVXDocument::isOpenAnywhere(real));

    const QString tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    QProcess other;
    other.start(tool, { QStringLiteral("info"), firstThroughLink ? real : link });
    QVERIFY(other.waitForFinished(60000));
    const QString errors = QString::fromUtf8(other.readAllStandardError());
    QVERIFY2(other.exitCode() != 0, qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("bereits in einem anderen Programm geöffnet")),
             qPrintable(errors));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(fileHash(real), before);
    QVERIFY(!QFileInfo::exists(real + QStringLiteral(".workingcopy")));
    QVERIFY(QFileInfo(link).isSymLink());
}

// The moment after this program deleted its working copy, a second program
// that opens the same document makes a new one under the same name. The
// close succeeded: the file it deleted is gone, and the other's stays.
void TstDocumentIntegrity::closeChecksTheFileItDeleted()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString workingCopy = file + QStringLiteral(".workingcopy");
    makeSample(file);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(QFile::remove(workingCopy));
    {
        QFile other(workingCopy);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("die Arbeit des anderen Programms");
    }
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), 0);
    QVERIFY(QFileInfo::exists(workingCopy));

    // A working copy that could not be deleted is still said.
    QVERIFY(QFile::remove(workingCopy));
    KVX_VERIFY_OK(document.open(file));
    const QString secondName = m_dir->filePath(QStringLiteral("zweiter Name"));
    QVERIFY(::link(QFile::encodeName(workingCopy).constData(),
                   QFile::encodeName(secondName).constData())
            == 0);
    QVERIFY(KvxTest::shown(document.close()));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY(boxes.lastText().contains(QStringLiteral("Löschen der Datei")));
}

KVX_TEST_MAIN(TstDocumentIntegrity, KvxTest::DocumentApp)
#include "tst_documentintegrity.moc"

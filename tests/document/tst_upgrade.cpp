// Documents of earlier program versions: every upgrade step on the old-schema
// fixture, the rows it carries over, the passes after opening, the backup of
// the old file, and a failed upgrade that must leave everything as it was.
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxdocumentstandins.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::fileHash;

using KvxTest::runSql;

// Gives an empty string when the fixture cannot be opened; initTestCase checks for that once, so a
// wrong KVX_SOURCE_DIR stops the run before the first test instead of failing each one on its own.
QString fixtureSql()
{
    QFile file(qEnvironmentVariable("KVX_SOURCE_DIR")
               + QStringLiteral("/tests/fixtures/document-v01.sql"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The old-version document at path: written from its SQL once per run (one
// statement at a time, each its own write), copied for every test after.
bool writeFixture(const QString &path)
{
    // The maker hands back the path on success and an empty string when the SQL fails; an empty
    // result of the whole call means there is no document at path.
    return !KvxTest::copyOfDocument(path, QStringLiteral("document-v01"), [](const QString &made) {
                return runSql(made, fixtureSql()) ? made : QString();
            }).isEmpty();
}

// Column names and types of every table, as SQLite reports them.
QMap<QString, QStringList> schemaColumns()
{
    // Maps each table to a sorted list of "name type" strings. Only columns 1 and 2 of table_info
    // are read, so two schemas that differ in NOT NULL, defaults or keys compare equal; a test
    // that cares about these must look at the CREATE text itself.
    QMap<QString, QStringList> schema;
    QSqlQuery tables(*KVXDocument::database());
    // SQLite's own tables, such as sqlite_sequence, come and go with its features and say nothing
    // about the document's schema.
    tables.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery info(*KVXDocument::database());
        info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        QStringList columns;
        while (info.next())
            columns << info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
        // ALTER TABLE appends new columns at the end, so an upgraded table may hold the same
        // columns as a new one in another order; sorting keeps the order out of the comparison.
        columns.sort();
        schema.insert(table, columns);
    }
    return schema;
}
} // namespace

// Runs each test, and each data row of it, on its own directory, document and box recorder. Only
// m_currentSchema outlives a single test.
class TstUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyStepReachesTheCurrentSchema();
    void rowsAreCarriedOver_data();
    void rowsAreCarriedOver();
    void variants_data();
    void variants();
    void lockedReportsOfOldVersionsAreFrozen();
    void saveKeepsTheOldFileAsBackup();
    void failedUpgradeLeavesEverythingAsItWas_data();
    void failedUpgradeLeavesEverythingAsItWas();

private:
    QVariant scalar(const QString &sql) const;
    // Writes the old document to m_path, runs extraSql on that file and then opens it. False
    // stands for a failure in any of the three, so a test that expects a refused open also has to
    // look at the boxes.
    bool openFixture(const QString &extraSql = QString());

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_boxes = nullptr;
    // The window's user: what the upgrade says reaches the boxes.
    KVXMessage::WindowUser m_user;
    QString m_path;
    // Filled once by initTestCase and only read afterwards.
    QMap<QString, QStringList> m_currentSchema;
};

void TstUpgrade::initTestCase()
{
    QVERIFY(!fixtureSql().isEmpty());
    // The schema a new document has is the target of every upgrade.
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    // Read before close, since schemaColumns goes through the connection of the open document.
    m_currentSchema = schemaColumns();
    KvxTest::shown(document.close());
}

void TstUpgrade::init()
{
    m_dir = new QTemporaryDir;
    // Only a name so far: the test itself writes the file, which lets it change or hash the old
    // document before opening it.
    m_path = m_dir->filePath(QStringLiteral("alt.wj2"));
    m_document = new KVXDocument;
    // Has to be set before open, as the upgrade speaks to the user while the document is being
    // opened.
    m_document->setUser(&m_user);
    m_boxes = new KVXMessage::Recorder(QMessageBox::Ok);
    // The mark is not part of m_document, so one left by an earlier test would still be there and
    // make isMarked true here.
    clearDocumentModified();
}

void TstUpgrade::cleanup()
{
    // A failed check leaves the test function at once, with the hook still set and holding
    // references to that function's locals. It is dropped before anything else touches the
    // document.
    kvxHooks().upgradeStepFault = nullptr;
    if (m_document->state_valid())
        KvxTest::shown(m_document->close());
    delete m_document;
    delete m_boxes;
    // After a failure the directory stays on disk, so the documents in it can be examined.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

// Gives the first column of the first row. A failing query or an empty result gives an invalid
// QVariant, which reads as "" or 0; the expected values compared with it are non-empty texts or
// numbers other than 0, so a broken query cannot pass.
QVariant TstUpgrade::scalar(const QString &sql) const
{
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

bool TstUpgrade::openFixture(const QString &extraSql)
{
    if (!writeFixture(m_path) || (!extraSql.isEmpty() && !runSql(m_path, extraSql)))
        return false;
    return !KvxTest::shown(m_document->open(m_path));
}

void TstUpgrade::everyStepReachesTheCurrentSchema()
{
    QVERIFY(openFixture());
    QVERIFY(m_document->upgraded());
    QCOMPARE(schemaColumns(), m_currentSchema);
    // One message for the whole upgrade, however many steps ran.
    QCOMPARE(m_boxes->requests().size(), 1);
    QCOMPARE(m_boxes->requests().first().title, QStringLiteral("Datei-Warnung"));
    QVERIFY(m_boxes->lastText().startsWith(QStringLiteral("Sie öffnen ein Dokument")));

    // Closing without saving leaves the old file, and the next open upgrades again.
    QVERIFY(!KvxTest::shown(m_document->close()));
    KVX_VERIFY_OK(m_document->open(m_path));
    QVERIFY(m_document->upgraded());
    // After saving, nothing is left to do.
    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(!KvxTest::shown(m_document->close()));
    // Drops the boxes of the earlier opens and the save, so that the check below judges the last
    // open alone.
    m_boxes->clear();
    KVX_VERIFY_OK(m_document->open(m_path));
    QVERIFY(!m_document->upgraded());
    QVERIFY(m_boxes->requests().isEmpty());
    QCOMPARE(m_document->fileVersion(), QStringLiteral("0.2"));
}

void TstUpgrade::rowsAreCarriedOver_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");

    // Fields are id, report, workforce row, count, type, hours. Workforce row 8 held 1 A, 2 B and
    // 3 A and becomes recordings 3, 4 and 5, one for each pair; equal types are not merged. Hours
    // stay NULL, shown as "-".
    QTest::newRow("head counts become time recording (worked example first)")
        << "SELECT group_concat(id || ':' || entry_id || ':' || workforce_id || ':' || "
           "person_count || ':' || "
           "person_type || ':' || ifnull(hours, '-'), ' ') FROM (SELECT * FROM "
           "entry_time_recording ORDER BY id)"
        << "1:1:7:2:A:- 2:1:7:1:A:- 3:3:8:1:A:- 4:3:8:2:B:- 5:3:8:3:A:- 6:3:9:4:B:-";
    // The counter holds the highest id given out: six recordings, so 6.
    QTest::newRow("time recording counter")
        << "SELECT id_counter FROM id_generator WHERE id_table = "
           "'entry_time_recording'"
        << "6";
    // The same rows seen from the other side: row 8 sums 1 + 2 + 3 to 6 and names its types A, B,
    // A once each, in order of first appearance, as "A, B".
    QTest::newRow("workforce sums counts, joins distinct types, pos = id")
        << "SELECT group_concat(id || ':' || person_count || ':' || person_type || ':' || pos || "
           "':' || "
           "ifnull(man_hours, '-') || ':' || comment, ' ') FROM (SELECT * FROM entry_workforce "
           "ORDER BY id)"
        << "7:3:A:7:-:Mauern 8:6:A, B:8:-: 9:4:B:9:-:x";
    // NULL would read as an empty text here, so "0" shows that a real zero was stored.
    QTest::newRow("empty workforce company becomes 0")
        << "SELECT company_id FROM entry_workforce WHERE id = 9"
        << "0";
    // A set flag puts "OK, " in front of the text even when the text is empty, as in row 21; a
    // text whose flag is not set stays as it was, like "nass" in row 22.
    QTest::newRow("ok-flags folded into the texts")
        << "SELECT group_concat(id || '[' || conditions || '][' || workflow || '][' || "
           "ifnull(quantity, '-') || "
           "ifnull(unit, '-') || ']', ' ') FROM (SELECT * FROM entry_constructionmaterial ORDER BY "
           "id)"
        << "20[OK, trocken][zügig][--] 21[OK, ][OK, ][--] 22[nass][OK, langsam][--]";
    // Row 31 shows that an empty date stays an empty text: with NULL the whole concatenation would
    // be NULL, and group_concat would leave the row out.
    QTest::newRow("progress keeps its rows, date now nullable")
        << "SELECT group_concat(id || ':' || type || ':' || description || ':' || date, ' ') FROM "
           "(SELECT * FROM "
           "entry_progress ORDER BY id)"
        << "30:4:Riss im Putz:2011-05-10 31:1:Lieferverzug:";
    // Both print columns have to be 1 in all three reports; a NULL in either would drop that
    // report from the list. The new notice column stays NULL.
    QTest::newRow("new report columns default to printing")
        << "SELECT group_concat(print_notice || print_telephone_notice || ifnull(notice, '-')) "
           "FROM entry"
        << "11-,11-,11-";
    QTest::newRow("project row keeps its values")
        << "SELECT name || ':' || address1 || ':' || show_projectname || "
           "':' || logo2_image_id FROM kvx"
        << "Altbau Nord:-1:0:0";
    // Counting restarts at 1 for each pair of report and category and follows the id: photo 46
    // stands alone, 40 to 43 get 1 to 4, and 44 and 45 get 1 and 2.
    QTest::newRow("photo positions renumbered per report and category")
        << "SELECT group_concat(id || '=' || pos, ' ') FROM (SELECT * FROM entry_photo ORDER BY "
           "entry_id, type, "
           "id)"
        << "46=1 40=1 41=2 42=3 43=4 44=1 45=2";
}

void TstUpgrade::rowsAreCarriedOver()
{
    QVERIFY(openFixture());
    QFETCH(QString, sql);
    QTEST(scalar(sql).toString(), "expected");
}

// Each change is run on the old file before it is opened. For rows that open, sql and expected
// describe the result; for refused ones they stay empty and unused.
void TstUpgrade::variants_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no workforce rows: counter 0")
        << "DELETE FROM entry_workforce" << true
        << "SELECT id_counter || '/' || (SELECT count(*) FROM entry_time_recording) FROM "
           "id_generator WHERE "
           "id_table = 'entry_time_recording'"
        << "0/0";
    // group_concat would list two values if a second row had been inserted beside the one holding
    // 99.
    QTest::newRow("counter row already there is set, not inserted twice")
        << "INSERT INTO id_generator VALUES ('entry_time_recording', 99)" << true
        << "SELECT group_concat(id_counter) FROM id_generator WHERE id_table = "
           "'entry_time_recording'"
        << "6";
    // Three equal types give one "A", and empty types are skipped without leaving a separator, so
    // the second row gives "B" and not ", B, ".
    QTest::newRow("types A,A,A and empty,B,empty")
        << "DELETE FROM entry_workforce; INSERT INTO entry_workforce VALUES (1, 3, 5, '', 1, 'A', "
           "1, 'A', 1, 'A'); "
           "INSERT INTO entry_workforce VALUES (2, 3, 5, '', 0, '', 2, 'B', 0, '')"
        << true
        << "SELECT group_concat(person_type, '|') FROM (SELECT * FROM entry_workforce ORDER BY id)"
        << "A|B";
    // Compares the CREATE text word for word, because schemaColumns does not see whether a column
    // may be NULL.
    QTest::newRow("nullable progress date left alone")
        << "DROP TABLE entry_progress; CREATE TABLE entry_progress (id INTEGER NOT NULL PRIMARY "
           "KEY, entry_id "
           "INTEGER NOT NULL, type INTEGER NOT NULL, description TEXT NOT NULL, company_id "
           "INTEGER, date DATE); "
           "INSERT INTO entry_progress VALUES (5, 3, 2, 'x', NULL, NULL)"
        << true << "SELECT sql FROM sqlite_master WHERE name = 'entry_progress'"
        << "CREATE TABLE entry_progress (id INTEGER NOT NULL PRIMARY KEY, entry_id INTEGER NOT "
           "NULL, type INTEGER "
           "NOT NULL, description TEXT NOT NULL, company_id INTEGER, date DATE)";
    QTest::newRow("progress without date column gets one")
        << "DROP TABLE entry_progress; CREATE TABLE entry_progress (id INTEGER NOT NULL PRIMARY "
           "KEY, entry_id "
           "INTEGER NOT NULL, type INTEGER NOT NULL, description TEXT NOT NULL, company_id "
           "INTEGER); INSERT INTO "
           "entry_progress VALUES (5, 3, 2, 'x', NULL)"
        << true << "SELECT id || ifnull(date, '-') FROM entry_progress"
        << "5-";
    // The workforce table already has its summed form but no pos yet: the old head counts are
    // gone, and the upgrade must still add pos from the id, 4 here, and keep type Z.
    QTest::newRow("already partly upgraded (time recording present)")
        << "CREATE TABLE entry_time_recording(id INTEGER NOT NULL PRIMARY KEY,entry_id INTEGER NOT "
           "NULL,workforce_id INTEGER NOT NULL,person_count INTEGER,person_type TEXT NOT "
           "NULL,time_from "
           "TIME,time_to TIME,breaks INTEGER,hours REAL); DROP TABLE entry_workforce; CREATE TABLE "
           "entry_workforce "
           "(id INTEGER NOT NULL PRIMARY KEY, entry_id INTEGER NOT NULL, company_id INTEGER, "
           "comment TEXT NOT "
           "NULL, person_count INTEGER NOT NULL, person_type TEXT NOT NULL, man_hours REAL); "
           "INSERT INTO "
           "entry_workforce VALUES (4, 3, 5, 'w', 2, 'Z', NULL)"
        << true << "SELECT id || ':' || pos || ':' || person_type FROM entry_workforce"
        << "4:4:Z";
    QTest::newRow("materials table missing: open refused, naming it")
        << "DROP TABLE entry_constructionmaterial" << false << ""
        << "";
    QTest::newRow("measures table missing: open refused, naming it")
        << "DROP TABLE entry_constructionmeasure" << false << ""
        << "";
    QTest::newRow("progress table missing: open refused, naming it")
        << "DROP TABLE entry_progress" << false << ""
        << "";
}

void TstUpgrade::variants()
{
    QFETCH(QString, change);
    QFETCH(bool, opens);
    QCOMPARE(openFixture(change), opens);
    if (!opens) {
        // The one table that the file lacks is named.
        QCOMPARE(m_boxes->requests().size(), 1);
        // Takes the third word of the change, so "DROP TABLE entry_progress" yields
        // entry_progress. A refused row must therefore begin with a plain DROP TABLE and the name.
        const QString missing
            = QStringLiteral("Tabelle %1 fehlt").arg(change.section(QLatin1Char(' '), 2, 2));
        QVERIFY2(m_boxes->lastText().contains(missing), qPrintable(m_boxes->lastText()));
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".workingcopy")));
        return;
    }
    QCOMPARE(schemaColumns(), m_currentSchema);
    QFETCH(QString, sql);
    QTEST(scalar(sql).toString(), "expected");
}

void TstUpgrade::lockedReportsOfOldVersionsAreFrozen()
{
    QVERIFY(openFixture());
    // Reports 001 and 002 are locked: each gets its own copies, the draft none.
    QCOMPARE(
        scalar(
            QStringLiteral(
                "SELECT group_concat(id || ':' || category || ':' || company, '|') FROM (SELECT * "
                "FROM company WHERE category < 0 ORDER BY id)"))
            .toString(),
        QStringLiteral("6:-2:Stein GmbH|7:-1:|8:-2:Stein GmbH"));
    // Rows of locked reports now point to the copies. Workforce row 7 and material row 22 share
    // copy 6, while progress row 30 uses copy 8 of the same company: one copy per report, not one
    // per row. Attendee 51 belongs to the draft and keeps the original company 1.
    QCOMPARE(scalar(QStringLiteral("SELECT company_id FROM entry_attendee WHERE id = 50")).toInt(),
             7);
    QCOMPARE(scalar(QStringLiteral("SELECT company_id FROM entry_workforce WHERE id = 7")).toInt(),
             6);
    QCOMPARE(
        scalar(QStringLiteral("SELECT company_id FROM entry_constructionmaterial WHERE id = 22"))
            .toInt(),
        6);
    QCOMPARE(scalar(QStringLiteral("SELECT company_id FROM entry_progress WHERE id = 30")).toInt(),
             8);
    QCOMPARE(scalar(QStringLiteral("SELECT company_id FROM entry_attendee WHERE id = 51")).toInt(),
             1);
    // Nobody has edited anything, yet the frozen copies leave the document marked as modified.
    QVERIFY(KVXDocumentModified::isMarked());

    // Once saved as the current version, no pass runs again.
    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(!KvxTest::shown(m_document->close()));
    // Cleared by hand, so that a mark found below can only come from the next open.
    clearDocumentModified();
    KVX_VERIFY_OK(m_document->open(m_path));
    QVERIFY(!KVXDocumentModified::isMarked());
    // A second pass would have added further copies to the three.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM company WHERE category < 0")).toInt(), 3);
}

void TstUpgrade::saveKeepsTheOldFileAsBackup()
{
    // Not through openFixture, because the hash must be taken between writing the file and opening
    // it.
    QVERIFY(writeFixture(m_path));
    const QByteArray old = fileHash(m_path);
    KVX_VERIFY_OK(m_document->open(m_path));
    m_boxes->clear();
    // Saving an upgraded document asks first. Cancel must refuse the save and leave the old file
    // byte for byte; Ok then replaces it and keeps the old bytes under ".bak".
    m_boxes->setAnswer(QMessageBox::Cancel);
    QCOMPARE(KVXDocument::saveResult(KvxTest::shownError(m_document->save())),
             KVXDocument::SaveRefused);
    QCOMPARE(fileHash(m_path), old);
    m_boxes->setAnswer(QMessageBox::Ok);
    QVERIFY(!KvxTest::shown(m_document->save()));
    QCOMPARE(m_boxes->requests().last().title, QStringLiteral("Datei-Warnung"));
    QCOMPARE(fileHash(m_path + QStringLiteral(".bak")), old);
    QVERIFY(fileHash(m_path) != old);
}

void TstUpgrade::failedUpgradeLeavesEverythingAsItWas_data()
{
    QTest::addColumn<int>("failingStep");
    QTest::addColumn<bool>("workingCopyLeftBefore");

    QTest::newRow("plain column step") << 14 << false;
    QTest::newRow("inside the progress rebuild") << 30 << false;
    QTest::newRow("workforce migration") << 37 << false;
    QTest::newRow("last step") << 40 << false;
    QTest::newRow("workforce migration, working copy taken up") << 37 << true;
}

void TstUpgrade::failedUpgradeLeavesEverythingAsItWas()
{
    QFETCH(int, failingStep);
    QFETCH(bool, workingCopyLeftBefore);
    QVERIFY(writeFixture(m_path));
    const QString workingCopy = m_path + QStringLiteral(".workingcopy");
    if (workingCopyLeftBefore)
        QVERIFY(QFile::copy(m_path, workingCopy));
    const QByteArray file = fileHash(m_path);
    // Means something only when a working copy was laid out; it is compared only in that case.
    const QByteArray copy = fileHash(workingCopy);

    QList<int> stepsAsked;
    // The hook is asked with each step's number; true lets the step go on, false makes it fail.
    kvxHooks().upgradeStepFault = [&](int step) {
        stepsAsked << step;
        return step != failingStep;
    };
    QVERIFY(KvxTest::shown(m_document->open(m_path)));
    // Without this, an open that failed for some other reason would pass as the planned fault.
    // More than one step asked shows that the fault did not simply hit the first one.
    QVERIFY(stepsAsked.contains(failingStep));
    QVERIFY(stepsAsked.size() > 1);
    QCOMPARE(m_boxes->requests().size(), 1);
    QCOMPARE(m_boxes->requests().first().title, QStringLiteral("SQL Error"));
    // A depth above 0 would mean that a transaction of the broken upgrade is still open.
    QCOMPARE(m_document->transactionDepth(), 0);
    QCOMPARE(fileHash(m_path), file);
    // A working copy made by this open is removed again, while one that was there before stays,
    // with its content unchanged.
    QCOMPARE(QFile::exists(workingCopy), workingCopyLeftBefore);
    if (workingCopyLeftBefore)
        QCOMPARE(fileHash(workingCopy), copy);

    // The next open starts from the beginning and succeeds.
    kvxHooks().upgradeStepFault = nullptr;
    KVX_VERIFY_OK(m_document->open(m_path));
    QCOMPARE(schemaColumns(), m_currentSchema);
    // Six again, as in a first upgrade: recordings left over from the failed attempt would show up
    // here as a different count.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry_time_recording")).toInt(), 6);
}

KVX_TEST_MAIN(TstUpgrade, KvxTest::DocumentApp)
#include "tst_upgrade.moc"

// Documents at the edges of their numbers and sizes: id counters at the end of
// their range are refused with a message instead of wrapping to negative ids;
// the passes that touch every row of a document or a report (draft marks and
// photo positions at open, lock, delete) stay linear in the rows.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using KvxTest::queryRows;

namespace {
// Copies report 1 once for every number in n, which upTo() has to supply in front of it. Id and
// number come from n.i, so 12 becomes id 12 with number 0012. The INSERT names no columns: the
// values must match the columns of entry in count and order.
const QString CopyFirstReport = QStringLiteral(
    "INSERT INTO entry SELECT n.i, 0, persistent_document, persistent_document_ct, "
    "printf('%04d', n.i), inspection_date, inspection_time_from, inspection_time_to, env_time, "
    "env_weather1, env_weather2, env_weather3, env_temperature, env_humidity, progress, "
    "deficiencies, tests, interventions, special_incidents, construction_material_sample, "
    "notice, print_notice, print_telephone_notice FROM n, entry WHERE entry.id = 1");

// Opens a statement with a table n of the whole numbers from first to last, both included: upTo(2,
// 5) gives 2, 3, 4, 5. The first number is there even if last is smaller. The space at the end
// lets the statement be appended directly.
QString upTo(int first, int last)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < %2) ")
        .arg(first)
        .arg(last);
}

// A pass over four times the rows may take four times as long, not sixteen
// (row by row through the model the open pass took seconds: it grew with the
// square).
// Both sizes run in the same process under the same load; the allowance
// covers the noise of short runs.
bool growsLinearly(qint64 small, qint64 large)
{
    // With 100 ms for the small run the limit is 1000 ms, while square growth would need 1600.
    // Sixteen times the time exceeds the allowance once the small run takes more than 25 ms.
    return large <= 8 * small + 200;
}

// The wording holds for sizes in the ratio of one to four, which is what the callers use.
QString times(qint64 small, qint64 large)
{
    return QStringLiteral("%1 ms for a quarter of the rows, %2 ms for all").arg(small).arg(large);
}

// Runs SQL directly on the document's database, past its models, which is fast for thousands of
// rows. Models already loaded do not learn of the change, so the tests reopen the document
// afterwards. The error is logged here, and callers check the returned bool.
bool run(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql)) {
        qWarning() << sql << query.lastError().text();
        return false;
    }
    return true;
}
} // namespace

// Fills a document by SQL with far more rows than the models could add quickly, saves and reopens
// it, then lets the document do one operation and checks the tables and models after it. The timed
// tests come in pairs: a slot runs its ...Of() method on a small and on a four times larger
// document and compares the processor time. The counter test sets a counter near its end instead
// and expects a refusal.
class TstLargeReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exhaustedCounters_data();
    void exhaustedCounters();
    void draftMarksAtOpen();
    void photoPositionsAtOpen();
    void lockManyRows();
    void deleteManyRows();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("gross.wj2")); }
    void reopen();
    void renew();
    // The ...Of() methods stand outside the slots, so the test runner does not call them by
    // themselves. They return void because QVERIFY and QCOMPARE leave with a plain return, hence
    // the time goes back through the pointer.
    void draftMarksAtOpenOf(int reports, qint64 *cpu);
    void photoPositionsAtOpenOf(int many, qint64 *cpu);
    void lockManyRowsOf(int rows, qint64 *cpu);
    void deleteManyRowsOf(int rows, qint64 *cpu);
    // The id of the report in row 0, the same row that the lock, copy and delete calls below
    // address by index.
    int firstEntryId() const
    {
        return m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    }

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstLargeReports::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    // Saved under path() at once, so the document has a file of its own that close() and open()
    // can work with.
    QVERIFY(!KvxTest::shown(m_document->save(path())));
}

void TstLargeReports::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// Saves first, so rows written by SQL are in the file, then closes and opens it. The document
// reads its counters and models anew and runs its passes at open over the new rows.
void TstLargeReports::reopen()
{
    QVERIFY(!KvxTest::shown(m_document->save(path())));
    QVERIFY(!KvxTest::shown(m_document->close()));
    KVX_VERIFY_OK(m_document->open(path()));
}

// A new document in place of the one a first run filled.
void TstLargeReports::renew()
{
    // The old document goes first, since init() puts the new folder and document into the same two
    // members.
    KvxTest::closeDocument(m_dir, m_document);
    init();
}

void TstLargeReports::exhaustedCounters_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("action");

    // 2147483647 is the largest 32-bit int; one more would wrap to -2147483648.
    QTest::newRow("report id counter at 2147483647")
        << "UPDATE id_generator SET id_counter = 2147483647 WHERE id_table = 'entry'"
        << "report";
    // 5000000000 does not fit into 32 bits. Cut to size it would become 705032704, a believable
    // id, so the value has to be refused as it is read and not merely checked for a minus sign.
    QTest::newRow("report id counter beyond the range")
        << "UPDATE id_generator SET id_counter = 5000000000 WHERE id_table = 'entry'"
        << "report";
    // The id counter is left alone here, so the refusal has to come from the project's own report
    // counter.
    QTest::newRow("report counter of the project at 2147483647")
        << "UPDATE kvx SET entrycounter = 2147483647"
        << "report";
    // INSERT OR REPLACE, because the table may not have a counter row for attendees yet.
    QTest::newRow("attendee id counter at 2147483647")
        << "INSERT OR REPLACE INTO id_generator (id_table, id_counter) "
           "VALUES ('entry_attendee', 2147483647)"
        << "attendee";
    // Ids 2147483646 and 2147483647 are still free, so the copy runs out at its third attendee, in
    // the middle of the work.
    QTest::newRow("copy of three attendees, two ids left")
        << "INSERT OR REPLACE INTO id_generator (id_table, id_counter) "
           "VALUES ('entry_attendee', 2147483645)"
        << "copy";
}

void TstLargeReports::exhaustedCounters()
{
    QFETCH(QString, setup);
    QFETCH(QString, action);
    const int entryId = firstEntryId();
    if (action == QLatin1String("copy")) {
        // These rows go in before the setup sets the counter near its end, and the reopening below
        // makes the document see both.
        for (int i = 1; i <= 3; ++i)
            KvxTest::insertRow(QStringLiteral("entry_attendee"),
                               { { "id", i }, { "entry_id", entryId }, { "comment", "" } });
    }
    QVERIFY(run(setup));
    reopen();
    // Taken after the reopening, so anything the open itself changes is already part of the state
    // to compare with.
    const QString before = queryRows(QStringLiteral("SELECT id_table, id_counter FROM "
                                                    "id_generator ORDER BY id_table"));
    const QString reportsBefore = queryRows(QStringLiteral("SELECT id, number FROM entry"));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Starts as a success, so an error below can only come from the operation.
    KVXResult<int> result = 0;
    if (action == QLatin1String("report"))
        result = m_document->appendEntry();
    else if (action == QLatin1String("attendee"))
        result = m_document->appendEntryAttendee(entryId);
    else
        result = m_document->copyEntry(0);
    // The refusal comes back with the operation, also from inside a model's
    // insert; the document shows nothing itself, the caller says it once.
    QVERIFY(boxes.requests().isEmpty());
    QVERIFY(result.isError());
    QCOMPARE(result.error().title(), QStringLiteral("Nummernvergabe"));
    KvxTest::shown(result.error());
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("keine weitere Zeile")),
             qPrintable(boxes.lastText()));

    // The document must still be usable after the refusal. Saving it would also bring out an edit
    // left waiting in a model.
    QVERIFY(!KvxTest::shown(m_document->save(path())));
    // Nothing wrapped: no id outside 1..2^31-1 in any table of reports.
    for (const char *table : { "entry", "entry_attendee" }) {
        QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM %1 WHERE id < 1 OR id > "
                                          "2147483647")
                               .arg(QLatin1String(table))),
                 QStringLiteral("0"));
    }
    // A report number made from a wrapped counter would begin with a minus sign.
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM entry WHERE number LIKE '-%'")),
             QStringLiteral("0"));
    // A refused report or attendee must leave reports and counters exactly as they were. The copy
    // is judged by the attendee count alone.
    if (action != QLatin1String("copy")) {
        QCOMPARE(queryRows(QStringLiteral("SELECT id, number FROM entry")), reportsBefore);
        QCOMPARE(queryRows(QStringLiteral("SELECT id_table, id_counter FROM id_generator ORDER BY "
                                          "id_table")),
                 before);
    }
    // The three attendees of the original remain. The two copies for which ids were still free
    // must not stay behind on their own.
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM entry_attendee")),
             action == QLatin1String("copy") ? QStringLiteral("3") : QStringLiteral("0"));
}

void TstLargeReports::draftMarksAtOpenOf(int reports, qint64 *cpu)
{
    // Report 1 comes with the new document, so numbers from 2 up bring the total to exactly the
    // requested count.
    QVERIFY(run(upTo(2, reports) + CopyFirstReport));
    QVERIFY(run(QStringLiteral("UPDATE entry SET number = printf('%04d', id)")));
    // Every tenth report is finished but carries the mark; one number has no digits.
    QVERIFY(run(QStringLiteral("UPDATE entry SET locked = 1, number = number || ' (Entwurf)' "
                               "WHERE id % 10 = 0")));
    // Report 7 is not divisible by 10, so it stays open and would be due for the mark if its
    // number had digits.
    QVERIFY(run(QStringLiteral("UPDATE entry SET number = 'Nachtrag' WHERE id = 7")));
    QVERIFY(!KvxTest::shown(m_document->save(path())));
    QVERIFY(!KvxTest::shown(m_document->close()));

    // Started after saving and closing, so the time covers the open with its pass over the reports
    // and nothing of the preparation.
    const KvxTest::CpuTimer timer;
    KVX_VERIFY_OK(m_document->open(path()));
    *cpu = timer.elapsed();

    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM entry")), QString::number(reports));
    // The four underscores stand for any four characters. Every open report must now carry the
    // mark; the one exception counted is Nachtrag.
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM entry WHERE locked = 0 AND number "
                                      "NOT LIKE '____ (Entwurf)'")),
             QStringLiteral("1"));
    // One report of each kind: 7 is untouched, 10 is finished and has lost its mark, 11 is open
    // and has gained one.
    QCOMPARE(queryRows(QStringLiteral("SELECT number FROM entry WHERE id IN (7, 10, 11)")),
             QStringLiteral("Nachtrag 0010 0011 (Entwurf)"));
    KVXAllEntryTableModel *model = m_document->modelEntryAll();
    QCOMPARE(model->rowCount(QModelIndex(), true), reports);
    // The pass must not leave edits waiting in the model, or a freshly opened document would
    // already count as changed.
    QVERIFY(!model->isDirty());
    // Looked up by id, as the row in the model need not follow the id. The model has to show the
    // mark that the table holds.
    const int row = model->rowById(11);
    QCOMPARE(model->fieldData(row, QStringLiteral("number")).toString(),
             QStringLiteral("0011 (Entwurf)"));
}

void TstLargeReports::photoPositionsAtOpenOf(int many, qint64 *cpu)
{
    const int entryId = firstEntryId();
    // Category 1: positions with a gap, a tie and a zero; category 2 in order;
    // category 3: many photos all at position 0.
    const QList<QList<int>> photos { { 1, 1, 5 }, { 2, 1, 5 }, { 3, 1, 9 },
                                     { 4, 1, 0 }, { 5, 2, 1 }, { 6, 2, 2 } };
    // The three numbers are id, category and position, in that order.
    for (const QList<int> &p : photos)
        KvxTest::insertRow(QStringLiteral("entry_photo"),
                           { { "id", p.at(0) },
                             { "entry_id", entryId },
                             { "type", p.at(1) },
                             { "pos", p.at(2) },
                             { "caption", "" },
                             { "comment", "" },
                             { "date", "2026-01-02" } });
    // Ids start at 100, clear of the six photos above, and run to 99 + many.
    QVERIFY(run(upTo(100, 99 + many)
                + QStringLiteral("INSERT INTO entry_photo (id, entry_id, pos, type, caption, "
                                 "comment, date) SELECT i, %1, 0, 3, '', '', '2026-01-02' FROM n")
                      .arg(entryId)));
    QVERIFY(!KvxTest::shown(m_document->save(path())));
    QVERIFY(!KvxTest::shown(m_document->close()));

    const KvxTest::CpuTimer timer;
    KVX_VERIFY_OK(m_document->open(path()));
    *cpu = timer.elapsed();

    // In category 1 the positions 5, 5, 9, 0 of photos 1 to 4 become 2, 3, 4, 1: the old order is
    // kept, the tie goes to the lower id and the gap closes. Category 2 was in order and stays.
    QCOMPARE(queryRows(QStringLiteral("SELECT id, pos FROM entry_photo WHERE type < 3 ORDER BY "
                                      "type, pos")),
             QStringLiteral("4|1 1|2 2|3 3|4 5|1 6|2"));
    // With equal positions the id decides, so photo 100 gets 1 and photo 101 gets 2. The sum
    // counts the rows for which pos = id - 99 holds; for 1500 photos the line reads
    // 1|1500|1500|1500.
    QCOMPARE(queryRows(QStringLiteral("SELECT min(pos), max(pos), count(DISTINCT pos), "
                                      "sum(pos = id - 99) FROM entry_photo WHERE type = 3")),
             QStringLiteral("1|%1|%1|%1").arg(many));
    // The model of category 1 follows the new positions, so photo 4, which had position 0, comes
    // first.
    KVXSqlTableModel *model = m_document->modelEntryPhoto1(entryId);
    QCOMPARE(model->fieldData(0, QStringLiteral("id")).toInt(), 4);
}

void TstLargeReports::lockManyRowsOf(int rows, qint64 *cpu)
{
    const int entryId = firstEntryId();
    QList<int> companies;
    for (const char *name : { "Hochbau Meier", "Elektro Schulz", "Dach Krause" }) {
        const int row = KvxTest::shownValue(m_document->appendCompany2());
        m_document->modelCompany2()->setFieldData(row, QStringLiteral("company"), name);
        companies << m_document->modelCompany2()->fieldData(row, QStringLiteral("id")).toInt();
        // Stored right away, since the SQL below refers to the companies by id.
        QVERIFY(m_document->modelCompany2()->submitAll());
    }
    // The remainder of i spreads the attendees over the three companies, so each company is shared
    // by about a third of the rows.
    QVERIFY(run(upTo(1, rows)
                + QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                                 "SELECT i, %1, CASE i % 3 WHEN 0 THEN %2 WHEN 1 THEN %3 ELSE %4 "
                                 "END, '' FROM n")
                      .arg(entryId)
                      .arg(companies.at(0))
                      .arg(companies.at(1))
                      .arg(companies.at(2))));
    // Rows inserted by SQL pass the id counter by. It is set to the highest id used, so that the
    // next id given out does not meet an existing row.
    QVERIFY(run(QStringLiteral("INSERT OR REPLACE INTO id_generator (id_table, id_counter) "
                               "VALUES ('entry_attendee', %1)")
                    .arg(rows)));
    reopen();
    // An edit waiting in the model is stored with the lock, as before.
    KVXSqlTableModel *attendees = m_document->modelEntryAttendee(entryId);
    // Deliberately not submitted: the change is in the model and not yet in the table when the
    // lock begins.
    QVERIFY(attendees->setFieldData(0, QStringLiteral("comment"), QStringLiteral("später")));

    const KvxTest::CpuTimer timer;
    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(0, true)));
    *cpu = timer.elapsed();

    // Locking ties the attendees to companies of category -2. There must be one such row per
    // company, so 3, and not one per attendee.
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM company WHERE category = -2")),
             QStringLiteral("3"));
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM entry_attendee a JOIN company c ON "
                                      "c.id = a.company_id WHERE c.category = -2")),
             QString::number(rows));
    QCOMPARE(queryRows(QStringLiteral("SELECT count(DISTINCT company_id) FROM entry_attendee")),
             QStringLiteral("3"));
    QCOMPARE(queryRows(QStringLiteral("SELECT comment FROM entry_attendee WHERE comment <> ''")),
             QStringLiteral("später"));
    // The model must agree with the table after the lock: nothing waiting, no row lost, and row 0
    // already pointing to a company of category -2.
    QVERIFY(!attendees->isDirty());
    QCOMPARE(attendees->rowCount(QModelIndex(), true), rows);
    const int frozen = attendees->fieldData(0, QStringLiteral("company_id")).toInt();
    QCOMPARE(queryRows(QStringLiteral("SELECT category FROM company WHERE id = %1").arg(frozen)),
             QStringLiteral("-2"));
}

void TstLargeReports::deleteManyRowsOf(int rows, qint64 *cpu)
{
    // A second report that has to survive. It is submitted at once, because rows inserted by SQL
    // below need its id.
    QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int first = firstEntryId();
    const int second = m_document->modelEntryAll()->fieldData(1, QStringLiteral("id")).toInt();
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Two pictures with different fates: own is used by the first report alone, shared by a photo
    // of each report.
    const int own
        = KvxTest::shownValue(m_document->createImageFromPixmap(QPixmap::fromImage(image)));
    const int shared
        = KvxTest::shownValue(m_document->createImageFromPixmap(QPixmap::fromImage(image)));
    QVERIFY(run(upTo(1, rows)
                + QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                                 "SELECT i, %1, NULL, '' FROM n")
                      .arg(first)));
    QVERIFY(run(upTo(1, rows)
                + QStringLiteral("INSERT INTO entry_progress (id, entry_id, type, description, "
                                 "company_id) SELECT i, %1, 1 + i % 4, '', NULL FROM n")
                      .arg(first)));
    // The number of photos stays at 500 in both runs; attendees and progress rows are what grows.
    // Photo 1 gets the picture own, photo 2 the shared one, and the rest have none.
    QVERIFY(
        run(upTo(1, 500)
            + QStringLiteral("INSERT INTO entry_photo (id, entry_id, pos, type, "
                             "photo_image_id, caption, comment, date) SELECT i, %1, i, 1 + i % 5, "
                             "CASE WHEN i = 1 THEN %2 WHEN i = 2 THEN %3 ELSE NULL END, '', "
                             "'', '2026-01-02' FROM n")
                  .arg(first)
                  .arg(own)
                  .arg(shared)));
    // One attendee and one photo of the second report, with ids just above the rows inserted
    // before, to show that the deletion keeps to its report.
    KvxTest::insertRow(QStringLiteral("entry_attendee"),
                       { { "id", rows + 1 }, { "entry_id", second }, { "comment", "bleibt" } });
    KvxTest::insertRow(QStringLiteral("entry_photo"),
                       { { "id", 501 },
                         { "entry_id", second },
                         { "pos", 1 },
                         { "type", 1 },
                         { "photo_image_id", shared },
                         { "caption", "" },
                         { "comment", "" },
                         { "date", "2026-01-02" } });
    // 9000 lies above the highest id in use, 8001 attendees in the large run, so the photo added
    // later gets a free id.
    for (const char *table : { "entry_attendee", "entry_progress", "entry_photo" })
        QVERIFY(run(QStringLiteral("INSERT OR REPLACE INTO id_generator (id_table, id_counter) "
                                   "VALUES ('%1', 9000)")
                        .arg(QLatin1String(table))));
    reopen();
    // A photo added but not stored yet goes with the report, and its picture too.
    const int pending
        = KvxTest::shownValue(m_document->createImageFromPixmap(QPixmap::fromImage(image)));
    QVERIFY(!KvxTest::shown(
        m_document->appendEntryPhoto2(first, QDate(2026, 1, 1), QString(), pending)));

    const KvxTest::CpuTimer timer;
    // The argument is a row index, not an id; row 0 is the report whose id is in first.
    QVERIFY(m_document->deleteEntry(0));
    *cpu = timer.elapsed();

    QCOMPARE(queryRows(QStringLiteral("SELECT id FROM entry")), QString::number(second));
    for (const char *table : { "entry_attendee", "entry_progress", "entry_photo" })
        QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM %1 WHERE entry_id = %2")
                               .arg(QLatin1String(table))
                               .arg(first)),
                 QStringLiteral("0"));
    QCOMPARE(queryRows(QStringLiteral("SELECT comment FROM entry_attendee")),
             QStringLiteral("bleibt"));
    // Of the three pictures, own and pending have lost their last photo and must be gone. The
    // shared one stays, because photo 501 of the second report still uses it.
    QCOMPARE(queryRows(QStringLiteral("SELECT id FROM image WHERE id IN (%1, %2, %3) ORDER BY id")
                           .arg(own)
                           .arg(shared)
                           .arg(pending)),
             QString::number(shared));
    QCOMPARE(m_document->modelEntryPhoto2(first)->rowCount(QModelIndex(), true), 0);
    // The photo that was never stored must not wait in the model either, or a later submit would
    // bring it back for a deleted report.
    QVERIFY(!m_document->modelEntryPhoto2(first)->isDirty());
}

void TstLargeReports::draftMarksAtOpen()
{
    qint64 small = 0;
    qint64 large = 0;
    draftMarksAtOpenOf(1500, &small);
    // A failed check inside the method returns only to here, so the failure has to be asked for.
    // Going on would compare a time that may never have been set.
    if (QTest::currentTestFailed())
        return;
    // The large run needs an empty document: its ids start low again and would collide with the
    // rows of the small run.
    renew();
    draftMarksAtOpenOf(6000, &large);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(growsLinearly(small, large), qPrintable(times(small, large)));
}

void TstLargeReports::photoPositionsAtOpen()
{
    qint64 small = 0;
    qint64 large = 0;
    // The count is that of the photos in category 3; the six of the other categories are the same
    // in both runs.
    photoPositionsAtOpenOf(1500, &small);
    if (QTest::currentTestFailed())
        return;
    renew();
    photoPositionsAtOpenOf(6000, &large);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(growsLinearly(small, large), qPrintable(times(small, large)));
}

void TstLargeReports::lockManyRows()
{
    qint64 small = 0;
    qint64 large = 0;
    lockManyRowsOf(2000, &small);
    if (QTest::currentTestFailed())
        return;
    renew();
    lockManyRowsOf(8000, &large);
    if (QTest::currentTestFailed())
        return;
    // Both times come from the single lock call, without the filling and reopening before it.
    QVERIFY2(growsLinearly(small, large), qPrintable(times(small, large)));
}

void TstLargeReports::deleteManyRows()
{
    qint64 small = 0;
    qint64 large = 0;
    // 2000 attendees and 2000 progress rows, then 8000 of each, next to a fixed 500 photos.
    deleteManyRowsOf(2000, &small);
    if (QTest::currentTestFailed())
        return;
    renew();
    deleteManyRowsOf(8000, &large);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(growsLinearly(small, large), qPrintable(times(small, large)));
}

KVX_TEST_MAIN(TstLargeReports, KvxTest::DocumentApp)
#include "tst_largereports.moc"

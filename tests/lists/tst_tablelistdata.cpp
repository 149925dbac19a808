// The rows of the list printouts across reports: which rows each of the
// eight lists takes for every choice of the list dialog (counted against an
// independent statement in the sqlite3 shell), their cell texts, and the sort.
#include "core/companyoutputformat.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "lists/cwjmangelprintout.h"
#include "lists/cwjprintoutauxiliaryservices.h"
#include "lists/cwjprintoutdelays.h"
#include "lists/cwjprintoutdeliveries.h"
#include "lists/cwjprintoutdirectives.h"
#include "lists/cwjprintoutmaterials.h"
#include "lists/cwjprintoutmeasures.h"
#include "lists/cwjprintoutobstructions.h"
#include "lists/cwjtablelists.h"
#include "tests/common/listfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
// The reports of the fixture; 1999 and 2001 print as "99" and "01".
const int Report1999 = 101;
// Serves as the current report wherever a list is read, so a scope limited to the current report
// means this one.
const int Report2001 = 102;
const int Report2024 = 103;
// No company with this id is ever added. Rows that carry it stand for those whose company was
// deleted after they were entered.
const int DeletedCompany = 99;

// Empty strings switch a condition off; expectedCountSql tests the length of each before it adds a
// clause.
struct ListTable
{
    const char *table;
    const char *typeCondition; // empty: every row of the table
    const char *textColumn; // empty: rows with empty texts are listed too
};

// What each list reads, written the way a person would count it.
ListTable tableOf(int kind)
{
    // The numbers must run in the same order as in readList, since the test passes one kind to
    // both and compares the results.
    switch (kind) {
    case 0:
        return { "entry_progress", "type=4", "description" };
    case 1:
        return { "entry_progress", "type=2", "description" };
    case 2:
        return { "entry_progress", "type=1", "description" };
    case 3:
        return { "entry_task", "type=1", "description" };
    case 4:
        return { "entry_task", "type=2", "description" };
    case 5:
        return { "entry_constructionmaterial", "", "material" };
    case 6:
        return { "entry_constructionmeasure", "", "description" };
    default:
        return { "entry_scheduleddelivery", "", "" };
    }
}

// A failing statement only leaves a warning in the log and does not fail the test by itself; the
// caller gets the query either way.
QSqlQuery exec(const QString &sql)
{
    QSqlQuery q(*KVXDocument::database());
    if (!q.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

// Creates the list for a kind, reads it at once and hands it to the caller, who owns it. Whether
// the read succeeded goes to ok, so a list comes back even after a failed read.
std::unique_ptr<CWjTablePrintout> readList(int kind, int currentId, const CWjTableLists::Options &o,
                                           bool *ok)
{
    // A generic lambda, because read_data is called on the concrete list type before the pointer
    // is turned into one to the common base.
    auto read = [&](auto *list) {
        *ok = list->read_data(o.scope, o.dateFilter, o.fromDate, o.toDate, o.companyIds);
        return std::unique_ptr<CWjTablePrintout>(list);
    };
    switch (kind) {
    case 0:
        return read(new CWjMangelPrintout(nullptr, currentId));
    case 1:
        return read(new CWjPrintoutObstructions(nullptr, currentId));
    case 2:
        return read(new CWjPrintoutDelays(nullptr, currentId));
    case 3:
        return read(new CWjPrintoutDirectives(nullptr, currentId));
    case 4:
        return read(new CWjPrintoutAuxiliaryServices(nullptr, currentId));
    case 5:
        return read(new CWjPrintoutMaterials(nullptr, currentId));
    case 6:
        return read(new CWjPrintoutMeasures(nullptr, currentId));
    default:
        return read(new CWjPrintoutDeliveries(nullptr, currentId));
    }
}

using KvxTest::bits;
} // namespace

// Lets the options travel through QVariant, which addColumn and QFETCH need. It has to stand
// outside any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(CWjTableLists::Options)

class TstTableListData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void scope_data();
    void scope();
    void readErrorIsReportedAndStops();
    void sortOrders_data();
    void sortOrders();
    void materialText_data();
    void materialText();
    void deliveryTexts_data();
    void deliveryTexts();
    void measureCells_data();
    void measureCells();
    void companyFilter_data();
    void companyFilter();

private:
    void addReport(int id, const QString &date, const QString &freeText);
    void addCompany(int id, const QString &company, const QString &type);
    void fillScopeFixture();
    int sqliteCount(const QString &sql);
    QString expectedCountSql(int kind, int currentId, const CWjTableLists::Options &o);
    void closeDocument();

    KVXDocument *m_document = nullptr;
    // The rows of scope only read: they share one filled document, kept open
    // from the first of them to the next test function.
    bool m_scopeDocument = false;
    // Lives from init to cleanup, so each test row sees only the messages it caused itself.
    KVXMessage::Recorder *m_messages = nullptr;
    // Counts on through all tests and is raised before use, so the first id handed out is 1001. No
    // two rows inserted with it share an id, not even across tables.
    int m_nextId = 1000;
};

// Gives every row a fresh document without reports and companies, except the rows of scope, which
// find the shared one still open. The recorder is new in both cases, hence it is made before the
// early return.
void TstTableListData::init()
{
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    // The function name comes as a plain char pointer; comparing it with a QByteArray compares the
    // characters and not the addresses.
    const bool scopeRow = QTest::currentTestFunction() == QByteArray("scope");
    if (m_scopeDocument && scopeRow)
        return;
    // Reached with the shared document still open when the function after scope starts. Closing it
    // here also resets the flag, so that function gets a document of its own.
    closeDocument();
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    // The fixtures bring their own reports and companies.
    for (const char *table :
         { "entry", "company", "entry_progress", "entry_task", "entry_constructionmaterial",
           "entry_constructionmeasure", "entry_scheduleddelivery" })
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    if (scopeRow) {
        fillScopeFixture();
        m_scopeDocument = true;
    }
}

void TstTableListData::cleanup()
{
    // After a passing row, a message nobody expected fails it here. A test that provokes a message
    // must therefore clear the recorder before it ends, as readErrorIsReportedAndStops does.
    if (!QTest::currentTestFailed())
        QVERIFY2(m_messages->requests().isEmpty(), qPrintable(m_messages->lastText()));
    delete m_messages;
    m_messages = nullptr;
    // A failed row may have left the shared document half read: the next
    // row starts from a fresh one.
    if (!m_scopeDocument || QTest::currentTestFailed())
        closeDocument();
}

// When scope is the last function to run, for instance because it was picked alone on the command
// line, no later init closes the shared document.
void TstTableListData::cleanupTestCase()
{
    closeDocument();
}

// Can be called at any time: without a document it only resets the flag. Clearing the pointer
// makes a second call harmless.
void TstTableListData::closeDocument()
{
    m_scopeDocument = false;
    if (!m_document)
        return;
    KvxTest::shown(m_document->close());
    delete m_document;
    m_document = nullptr;
}

// Only the id, the date and the free text matter to the lists tested here; the other columns get
// constants. The id serves as the report number too.
void TstTableListData::addReport(int id, const QString &date, const QString &freeText)
{
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral(
        "INSERT INTO entry (id, locked, number, inspection_date, inspection_time_from, "
        "inspection_time_to, env_time, env_weather1, env_weather2, env_weather3, "
        "env_temperature, env_humidity, progress, deficiencies, construction_material_sample, "
        "print_notice, print_telephone_notice) VALUES (:id, 0, :number, :date, '08:00:00', "
        "'16:00:00', '08:00:00', '', '', '', '', '', '', :free, 0, 0, 0)"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":number"), QString::number(id));
    q.bindValue(QStringLiteral(":date"), date);
    // Qt binds a null QString as SQL NULL. Callers that pass QString() for no free text get an
    // empty string stored instead.
    q.bindValue(QStringLiteral(":free"), freeText.isNull() ? QStringLiteral("") : freeText);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void TstTableListData::addCompany(int id, const QString &company, const QString &type)
{
    KvxTest::insertCompany(id, 2, { type, QString(), QString(), company });
}

// Three reports; in every table, in every report: rows of companies 3, 5 and
// 7, one without company, one of a deleted company, one blank; acceptances
// beside the progress rows; free-text deficiencies in two reports of three.
void TstTableListData::fillScopeFixture()
{
    // One transaction around all inserts: 3 reports with 6 rows of 9 kinds make 162 rows, and
    // committing each of them by itself would be far slower.
    exec(QStringLiteral("BEGIN"));
    addReport(Report1999, QStringLiteral("1999-12-31"), QStringLiteral("Altmangel 1999"));
    // Spaces alone count as no free text: the expected count trims them away, so this report adds
    // no free-text row to the deficiency list.
    addReport(Report2001, QStringLiteral("2001-05-03"), QStringLiteral("   "));
    addReport(Report2024, QStringLiteral("2024-02-29"), QStringLiteral(" Altmangel 2024 "));
    addCompany(3, QStringLiteral("Adler Bau"), QStringLiteral("Rohbau"));
    addCompany(5, QStringLiteral("bauer GmbH"), QStringLiteral("Dach"));
    addCompany(7, QStringLiteral("Zimmerei Zorn"), QString());

    // The null QVariant is stored as SQL NULL, the row without a company. Company 3 stands in the
    // list twice; its second row has the blank text, so it can only drop out because of the text
    // and not because of the company.
    const QList<QVariant> companies
        = { 3, 5, 7, QVariant(QVariant::Int), DeletedCompany, 3 /* blank text */ };
    for (int report : { Report1999, Report2001, Report2024 }) {
        for (int c = 0; c < companies.size(); ++c) {
            // Told by position, because the company id 3 alone would also match the first row.
            const bool blank = c == companies.size() - 1;
            // Gives for example "Zeile 102/1" for company 5 in the report of 2001 and "Geloescht
            // 102" for the deleted company. A null company converts to 0 and so takes the first
            // form.
            const QString text = blank ? QStringLiteral("   ")
                : companies.at(c).toInt() == DeletedCompany
                ? QStringLiteral("Geloescht %1").arg(report)
                : QStringLiteral("Zeile %1/%2").arg(report).arg(c);
            // Types 4, 2 and 1 belong to kinds 0, 1 and 2. Type 3 belongs to no list and is there
            // to be left out.
            for (int type : { 1, 2, 3, 4 }) {
                QSqlQuery q(*KVXDocument::database());
                // The row's own date of 2030 lies outside the date ranges tested. A list that
                // filtered by it instead of by the report's inspection date would come out empty.
                q.prepare(QStringLiteral("INSERT INTO entry_progress (id, entry_id, type, "
                                         "description, company_id, date) VALUES (:id, :entry, "
                                         ":type, :text, :company, '2030-01-01')"));
                q.bindValue(QStringLiteral(":id"), ++m_nextId);
                q.bindValue(QStringLiteral(":entry"), report);
                q.bindValue(QStringLiteral(":type"), type);
                // The extra word marks the rows of type 3, so that scope can recognise one that
                // slipped into a list.
                q.bindValue(QStringLiteral(":text"),
                            type == 3 ? QStringLiteral("Abnahme %1").arg(text) : text);
                q.bindValue(QStringLiteral(":company"), companies.at(c));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            for (int type : { 1, 2 }) {
                QSqlQuery q(*KVXDocument::database());
                q.prepare(QStringLiteral("INSERT INTO entry_task (id, entry_id, type, description, "
                                         "company_id) VALUES (:id, :entry, :type, :text, "
                                         ":company)"));
                q.bindValue(QStringLiteral(":id"), ++m_nextId);
                q.bindValue(QStringLiteral(":entry"), report);
                q.bindValue(QStringLiteral(":type"), type);
                q.bindValue(QStringLiteral(":text"), text);
                q.bindValue(QStringLiteral(":company"), companies.at(c));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            // One query object serves the next three inserts; each prepare replaces the statement,
            // so all values have to be bound anew.
            QSqlQuery q(*KVXDocument::database());
            q.prepare(QStringLiteral(
                "INSERT INTO entry_constructionmaterial (id, entry_id, material, quantity, unit, "
                "process, company_id, material_temperature, conditions, workflow, note) VALUES "
                "(:id, :entry, :text, 1.5, 'kg', '', :company, 0, '', '', '')"));
            q.bindValue(QStringLiteral(":id"), ++m_nextId);
            q.bindValue(QStringLiteral(":entry"), report);
            q.bindValue(QStringLiteral(":text"), text);
            q.bindValue(QStringLiteral(":company"), companies.at(c));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            q.prepare(QStringLiteral(
                "INSERT INTO entry_constructionmeasure (id, entry_id, description, timefrom, "
                "timeto, company_id) VALUES (:id, :entry, :text, '07:30:00', '16:00:00', "
                ":company)"));
            q.bindValue(QStringLiteral(":id"), ++m_nextId);
            q.bindValue(QStringLiteral(":entry"), report);
            q.bindValue(QStringLiteral(":text"), text);
            q.bindValue(QStringLiteral(":company"), companies.at(c));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            // Deliveries have no text that must be filled: the blank row is listed.
            q.prepare(QStringLiteral(
                "INSERT INTO entry_scheduleddelivery (id, entry_id, deliverynumber, "
                "deliveryindex, deliverydate, company_id, comment) VALUES (:id, :entry, :text, "
                "'', '2030-01-01', :company, '')"));
            q.bindValue(QStringLiteral(":id"), ++m_nextId);
            q.bindValue(QStringLiteral(":entry"), report);
            q.bindValue(QStringLiteral(":text"), text);
            q.bindValue(QStringLiteral(":company"), companies.at(c));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    // The data must be committed before scope runs, since sqliteCount reads a copy of the file and
    // not this connection.
    exec(QStringLiteral("COMMIT"));
}

// Runs a statement in the sqlite3 shell, so that the count does not rest on the program's own
// database code. Returns -1 when the copy, the process or the reading of its output fails, a value
// no count can have.
int TstTableListData::sqliteCount(const QString &sql)
{
    // The open document holds its working copy locked. Between statements
    // the file is complete (rollback journal), so a byte copy of it is the
    // same database.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.wj2"));
    if (!QFile::copy(m_document->filepath_working_copy(), copy))
        return -1;
    QProcess p;
    // The arguments go to the process as a list without a shell in between, so the quotes and
    // brackets in the SQL need no escaping.
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-readonly"), copy, sql });
    // Also false when the program could not be started, for example where sqlite3 is not
    // installed.
    if (!p.waitForFinished(30000))
        return -1;
    bool ok = false;
    const int count = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt(&ok);
    if (!ok)
        qWarning("sqlite3: %s", p.readAllStandardError().constData());
    return ok ? count : -1;
}

// Builds the count from the same options the list gets. Scope bit 0 limits it to the current
// report, bit 1 adds rows without an existing company and bit 2 keeps only the chosen companies.
// For kind 0 with bit 1 alone, each of the 3 reports has 5 rows with text, and 2 reports have a
// free text: 3 * 5 + 2 = 17.
QString TstTableListData::expectedCountSql(int kind, int currentId, const CWjTableLists::Options &o)
{
    const ListTable t = tableOf(kind);
    const QString table = QLatin1String(t.table);
    QDate from = o.fromDate;
    QDate to = o.toDate;
    // A range given backwards means the same days. Without a date filter both dates are invalid,
    // neither is less than the other, and nothing is swapped.
    if (to < from)
        std::swap(from, to);
    QStringList where;
    where << QStringLiteral("1");
    if (qstrlen(t.typeCondition))
        where << QStringLiteral("r.") + QLatin1String(t.typeCondition);
    if (qstrlen(t.textColumn))
        where << QStringLiteral("trim(r.%1) <> ''").arg(QLatin1String(t.textColumn));
    // Kept apart from the row conditions because the free-text part below counts reports and needs
    // the same date and report limits.
    QStringList reportWhere;
    if (o.dateFilter)
        reportWhere << QStringLiteral("e.inspection_date >= '%1' AND e.inspection_date <= '%2'")
                           .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    if (o.scope.testBit(0))
        reportWhere << QStringLiteral("e.id = %1").arg(currentId);
    where << reportWhere;

    // The subquery leaves out rows whose company was deleted, such as those with id 99. A NULL
    // company drops out as well, since NULL IN (...) is not true.
    QString companyPart = QStringLiteral("r.company_id IN (SELECT id FROM company)");
    if (o.scope.testBit(2)) {
        QStringList ids;
        for (int id : o.companyIds)
            ids << QString::number(id);
        companyPart += QStringLiteral(" AND r.company_id IN (%1)").arg(ids.join(QLatin1Char(',')));
    }
    // Widens the company choice instead of replacing it: with company 7 chosen, its rows count
    // together with those that have no company. NULL needs a test of its own, because NULL NOT IN
    // (...) is not true either. The inner brackets keep the company conditions together beside the
    // OR.
    if (o.scope.testBit(1))
        companyPart = QStringLiteral("(%1) OR r.company_id IS NULL OR r.company_id NOT IN "
                                     "(SELECT id FROM company)")
                          .arg(companyPart);
    where << QStringLiteral("(%1)").arg(companyPart);

    QString sql = QStringLiteral("SELECT (SELECT count(*) FROM %1 r JOIN entry e ON e.id = "
                                 "r.entry_id WHERE %2)")
                      .arg(table, where.join(QStringLiteral(" AND ")));
    // Free-text deficiencies belong to a report and to no company. They therefore count only when
    // rows without a company are wanted, and the chosen companies do not limit them.
    if (kind == 0 && o.scope.testBit(1)) {
        // Added last, after the row conditions have taken their copy; it also makes sure the WHERE
        // below is never empty.
        reportWhere << QStringLiteral("trim(e.deficiencies) <> ''");
        sql += QStringLiteral(" + (SELECT count(*) FROM entry e WHERE %1)")
                   .arg(reportWhere.join(QStringLiteral(" AND ")));
    }
    return sql + QLatin1Char(';');
}

void TstTableListData::scope_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<CWjTableLists::Options>("options");

    // One choice in the dialog. The digits of scope stand for bits 0, 1 and 2 from left to right,
    // and invalid dates mean no date filter.
    struct Case
    {
        const char *name;
        const char *scope;
        QList<int> ids;
        QDate from;
        QDate to;
    };
    // Of the three reports only the one of 2001 lies in this range, so 1999 and 2024 must both
    // drop out. The swapped rows use the same two days and must give the same result.
    const QDate y2000(2000, 1, 1);
    const QDate y2010(2010, 12, 31);
    const QList<Case> cases = {
        { "rows with a company", "000", {}, {}, {} },
        { "current report only", "100", {}, {}, {} },
        { "also without company", "010", {}, {}, {} },
        { "current report, also without company", "110", {}, {}, {} },
        { "companies 3 and 5", "001", { 3, 5 }, {}, {} },
        { "companies 7, also without company", "011", { 7 }, {}, {} },
        { "everything of the current report", "111", { 3, 5, 7 }, {}, {} },
        { "date range, also without company", "010", {}, y2000, y2010 },
        { "swapped date range, also without company", "010", {}, y2010, y2000 },
        { "swapped date range, company 3", "001", { 3 }, y2010, y2000 },
    };
    // Every case runs for every list, 8 times 10 rows, all on the one shared document.
    for (int kind = 0; kind < 8; ++kind) {
        for (const Case &c : cases) {
            CWjTableLists::Options o;
            o.scope = bits(c.scope);
            o.companyIds = c.ids;
            // The start date decides alone; the cases set either both dates or none.
            o.dateFilter = c.from.isValid();
            o.fromDate = c.from;
            o.toDate = c.to;
            QTest::addRow("kind %d: %s", kind, c.name) << kind << o;
        }
    }
}

// Compares the number of rows with the independent count first, then looks into the rows for what
// a count cannot show: their width, rows of the wrong type and the company cell of deleted
// companies.
void TstTableListData::scope()
{
    QFETCH(int, kind);
    QFETCH(CWjTableLists::Options, options);

    bool ok = false;
    const std::unique_ptr<CWjTablePrintout> list = readList(kind, Report2001, options, &ok);
    QVERIFY(ok);
    const int expected = sqliteCount(expectedCountSql(kind, Report2001, options));
    // Catches the -1 of a failed count and also keeps a case from passing because both sides found
    // nothing.
    QVERIFY(expected > 0);
    QCOMPARE(list->rows.size(), expected);

    const bool withoutCompany = options.scope.testBit(1);
    int deleted = 0;
    for (const QStringList &row : qAsConst(list->rows)) {
        QCOMPARE(row.size(), list->cells_per_row);
        const QString all = row.join(QLatin1Char('|'));
        // Rows of type 3 carry this word in their text, so it shows up in any list that ignores
        // the type.
        QVERIFY2(!all.contains(QLatin1String("Abnahme")), qPrintable(all));
        if (all.contains(QLatin1String("Geloescht"))) {
            ++deleted;
            // A company that no longer exists leaves the company column empty.
            QVERIFY2(row.at(kind == 7 ? 2 : 1).isEmpty(), qPrintable(all));
        }
        // Deliveries are exempt because their blank row is listed on purpose: with scope "000"
        // they have 4 rows per report where the other lists have 3.
        if (kind != 7)
            QVERIFY2(!row.at(0).trimmed().isEmpty(), qPrintable(all));
    }
    // Works both ways: rows of the deleted company must appear when rows without a company are
    // wanted, and must be missing when they are not.
    QCOMPARE(deleted > 0, withoutCompany);
}

// Takes the table away from under a list and checks that the read fails, leaves no rows and tells
// the user exactly once.
void TstTableListData::readErrorIsReportedAndStops()
{
    fillScopeFixture();
    // The directives list reads entry_task, so its query now names a table that does not exist.
    exec(QStringLiteral("ALTER TABLE entry_task RENAME TO entry_task_gone"));
    CWjPrintoutDirectives list(nullptr, Report2001);
    QVERIFY(!list.read_data(bits("010"), false, QDate(), QDate(), {}));
    QVERIFY(list.rows.isEmpty());
    QCOMPARE(m_messages->requests().size(), 1);
    // The user reads what failed and the driver's reason, not where in the code.
    QVERIFY(m_messages->lastText().startsWith(KVXPrintoutReader::readFailedText()));
    QVERIFY(m_messages->lastText().contains(QLatin1String("entry_task")));
    QVERIFY(!m_messages->lastText().contains(QLatin1String("Class name")));
    QVERIFY(!m_messages->lastText().contains(QLatin1String("Line:")));
    // The message was expected; left in the recorder, it would fail the row in cleanup.
    m_messages->clear();
}

// The first digit chooses the main key, 1 for the date and 0 for the company; the second chooses
// its direction, 1 for ascending and 0 for descending. The direction holds for the main key only,
// ties are broken in ascending order.
void TstTableListData::sortOrders_data()
{
    QTest::addColumn<QString>("sortBits");
    QTest::addColumn<QStringList>("expected");

    // Rows without a company and free-text rows have the same (empty) key and
    // stand in either order; "~" joins them.
    QTest::newRow("by date, descending; ties by company ascending")
        << QStringLiteral("10")
        << QStringList { QStringLiteral("B2 adler"), QStringLiteral("B1 zimmerei"),
                         QStringLiteral("A3 ohne~Altmangel"), QStringLiteral("A2 Adler"),
                         QStringLiteral("A1 bauer") };
    QTest::newRow("by date, ascending: 1999 before 2001")
        << QStringLiteral("11")
        << QStringList { QStringLiteral("A3 ohne~Altmangel"), QStringLiteral("A2 Adler"),
                         QStringLiteral("A1 bauer"), QStringLiteral("B2 adler"),
                         QStringLiteral("B1 zimmerei") };
    QTest::newRow("by company, ascending; no company first, case ignored, ties by date")
        << QStringLiteral("01")
        << QStringList { QStringLiteral("A3 ohne~Altmangel"), QStringLiteral("A2 Adler"),
                         QStringLiteral("B2 adler"), QStringLiteral("A1 bauer"),
                         QStringLiteral("B1 zimmerei") };
    // "Adler" and "adler" are equal when case is ignored, so the date decides: A2 of 1999 stands
    // before B2 of 2001 although the companies run backwards.
    QTest::newRow("by company, descending; ties still by date ascending")
        << QStringLiteral("00")
        << QStringList { QStringLiteral("B1 zimmerei"), QStringLiteral("A1 bauer"),
                         QStringLiteral("A2 Adler"), QStringLiteral("B2 adler"),
                         QStringLiteral("A3 ohne~Altmangel") };
}

void TstTableListData::sortOrders()
{
    QFETCH(QString, sortBits);
    QFETCH(QStringList, expected);

    addReport(Report1999, QStringLiteral("1999-12-31"), QStringLiteral("Altmangel"));
    // No free text here, so the deficiency list gets exactly one free-text row, that of 1999.
    addReport(Report2001, QStringLiteral("2001-05-03"), QString());
    // The names of companies 3 and 4 differ only in case. A comparison that minded case would put
    // "bauer" and "adler" behind "Zimmerei".
    addCompany(3, QStringLiteral("Adler"), QString());
    addCompany(4, QStringLiteral("adler"), QString());
    addCompany(5, QStringLiteral("bauer"), QString());
    addCompany(7, QStringLiteral("Zimmerei"), QString());
    // Runs parallel to texts: the row at index i gets the text at index i. The insert order
    // matches none of the expected orders, so a sort that does nothing is noticed.
    const QList<QPair<int, QVariant>> rows = { { Report1999, 5 },
                                               { Report1999, 3 },
                                               { Report1999, QVariant(QVariant::Int) },
                                               { Report2001, 7 },
                                               { Report2001, 4 } };
    // The letter stands for the report, A for 1999 and B for 2001, and the word for the company.
    // The first cell alone thus tells which row it is.
    const QStringList texts
        = { QStringLiteral("A1 bauer"), QStringLiteral("A2 Adler"), QStringLiteral("A3 ohne"),
            QStringLiteral("B1 zimmerei"), QStringLiteral("B2 adler") };
    for (int i = 0; i < rows.size(); ++i) {
        QSqlQuery q(*KVXDocument::database());
        q.prepare(QStringLiteral("INSERT INTO entry_progress (id, entry_id, type, description, "
                                 "company_id) VALUES (:id, :entry, 4, :text, :company)"));
        q.bindValue(QStringLiteral(":id"), ++m_nextId);
        q.bindValue(QStringLiteral(":entry"), rows.at(i).first);
        q.bindValue(QStringLiteral(":text"), texts.at(i));
        q.bindValue(QStringLiteral(":company"), rows.at(i).second);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    CWjMangelPrintout list(nullptr, Report2001);
    QVERIFY(list.read_data(bits("010"), false, QDate(), QDate(), {}));
    list.sort(bits(qPrintable(sortBits)));
    QStringList order;
    for (const QStringList &row : qAsConst(list.rows))
        order << row.at(0);
    // The two rows with an empty key may stand either way round.
    const int tie = order.indexOf(QStringLiteral("A3 ohne"));
    QVERIFY(tie >= 0);
    // Joins the two rows into one entry whichever comes first, so one expected list covers both
    // orders.
    if (tie + 1 < order.size() && order.at(tie + 1) == QLatin1String("Altmangel")) {
        order[tie] = QStringLiteral("A3 ohne~Altmangel");
        order.removeAt(tie + 1);
    } else if (tie > 0 && order.at(tie - 1) == QLatin1String("Altmangel")) {
        order[tie - 1] = QStringLiteral("A3 ohne~Altmangel");
        order.removeAt(tie);
    }
    // The list has six rows and the expectation five entries. If the two rows with an empty key
    // are not neighbours, nothing was joined and the comparison fails.
    QCOMPARE(order, expected);
}

void TstTableListData::materialText_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected");

    // A null double is stored as SQL NULL, a material without a quantity.
    const QVariant none(QVariant::Double);
    QTest::newRow("2.5 with unit") << QVariant(2.5) << "m³"
                                   << "0" << QString() << "Beton, 2,50 m³, pumpen";
    QTest::newRow("whole quantity as stored") << QVariant(3) << "t"
                                              << "0" << QString() << "Beton, 3 t, pumpen";
    // The two spaces are expected: the missing quantity leaves its place empty, but the space
    // before the unit stays.
    QTest::newRow("unit without quantity") << none << "m³"
                                           << "0" << QString() << "Beton,  m³, pumpen";
    // A temperature of 0 counts as not given, which is why the rows with "0" expect no temperature
    // text. Values on either side of it, 12 and -5, are printed.
    QTest::newRow("temperature 12")
        << none << QString() << "12" << QString() << "Beton, pumpen, Baustofftemperatur: 12°C";
    QTest::newRow("temperature below 0")
        << none << QString() << "-5" << QString() << "Beton, pumpen, Baustofftemperatur: -5°C";
    // A text that cannot be read as a number is left out without a message, since cleanup would
    // fail the row for one.
    QTest::newRow("temperature no number")
        << none << QString() << "warm" << QString() << "Beton, pumpen";
    QTest::newRow("document on its own line, without the store's counter")
        << QVariant(2.5) << "m³"
        << "0"
        << "Lieferschein_A_00012.pdf"
        << "Beton, 2,50 m³, pumpen\nDokument: Lieferschein_A.pdf";
}

// Stores one material with the values of the row and compares the cell the list makes of it. The
// spaces around ' Beton ' in the statement must be gone in the result.
void TstTableListData::materialText()
{
    QFETCH(QVariant, quantity);
    QFETCH(QString, unit);
    QFETCH(QString, temperature);
    QFETCH(QString, document);
    QFETCH(QString, expected);

    addReport(Report2001, QStringLiteral("2001-05-03"), QString());
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral(
        "INSERT INTO entry_constructionmaterial (id, entry_id, material, quantity, unit, "
        "process, company_id, material_temperature, conditions, workflow, note, document) "
        "VALUES (1, :entry, ' Beton ', :quantity, :unit, 'pumpen', NULL, :temperature, '', "
        "'', '', :document)"));
    q.bindValue(QStringLiteral(":entry"), Report2001);
    q.bindValue(QStringLiteral(":quantity"), quantity);
    q.bindValue(QStringLiteral(":unit"), unit);
    q.bindValue(QStringLiteral(":temperature"), temperature);
    q.bindValue(QStringLiteral(":document"), document);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

    CWjPrintoutMaterials list(nullptr, Report2001);
    // The material has no company, so the second bit is needed for the list to take it.
    QVERIFY(list.read_data(bits("110"), false, QDate(), QDate(), {}));
    QCOMPARE(list.rows.size(), 1);
    QCOMPARE(list.rows.at(0).at(CWjPrintoutMaterials::Material), expected);
    QCOMPARE(list.rows.at(0).at(CWjPrintoutMaterials::DateLabel),
             QStringLiteral("Erfasst am: 03.05.01"));
}

void TstTableListData::deliveryTexts_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number and index") << "P-12"
                                      << "b" << QString() << "P-12 b";
    // Without a number the index must not start with the space that otherwise parts the two.
    QTest::newRow("index alone") << QString() << "b" << QString() << "b";
    QTest::newRow("number, index and document") << "P-12"
                                                << "b"
                                                << "Plan_00003.pdf"
                                                << "P-12 b\nDokument: Plan.pdf";
    QTest::newRow("document alone, no leading line break")
        << QString() << QString() << "Plan_00003.pdf"
        << "Dokument: Plan.pdf";
}

// The text is made by a static function from its three arguments, so no row has to be stored
// first.
void TstTableListData::deliveryTexts()
{
    QFETCH(QString, number);
    QFETCH(QString, index);
    QFETCH(QString, document);
    QFETCH(QString, expected);
    QCOMPARE(CWjPrintoutDeliveries::delivery_text(number, index, document), expected);
}

void TstTableListData::measureCells_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("kks");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("measure");

    QTest::newRow("start and end") << "07:30:00"
                                   << "16:00:00" << QString() << QString() << "07:30 - 16:00 Uhr"
                                   << "Kran";
    // An end of 00:00:00 means that none was entered, and the dash goes with it. The start also
    // shows that a time without seconds is understood.
    QTest::newRow("start only") << "07:30"
                                << "00:00:00" << QString() << QString() << "07:30 Uhr"
                                << "Kran";
    // The end carries milliseconds here, which must neither spoil the reading nor appear in the
    // cell.
    QTest::newRow("end only, no dash") << "00:00:00"
                                       << "16:00:00.000" << QString() << QString() << "16:00 Uhr"
                                       << "Kran";
    QTest::newRow("midnight to midnight is no time")
        << "00:00:00"
        << "00:00:00"
        << "Achse 4"
        << "KKS 7" << QString() << "Kran\nAchse 4\nKKS 7";
    // A start that is no time at all is treated like a missing one and leaves the cell empty.
    QTest::newRow("no location: no empty line before the KKS text")
        << "kaputt" << QString() << QString() << "KKS 7" << QString() << "Kran\nKKS 7";
}

void TstTableListData::measureCells()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, location);
    QFETCH(QString, kks);
    QFETCH(QString, time);
    QFETCH(QString, measure);

    addReport(Report2001, QStringLiteral("2001-05-03"), QString());
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral(
        "INSERT INTO entry_constructionmeasure (id, entry_id, description, timefrom, timeto, "
        "company_id, location, kks) VALUES (1, :entry, 'Kran', :from, :to, NULL, :location, "
        ":kks)"));
    q.bindValue(QStringLiteral(":entry"), Report2001);
    // Missing times are stored as empty strings, whereas location and kks below go in as NULL when
    // the row leaves them out. The list has to cope with both.
    q.bindValue(QStringLiteral(":from"), from.isNull() ? QStringLiteral("") : from);
    q.bindValue(QStringLiteral(":to"), to.isNull() ? QStringLiteral("") : to);
    q.bindValue(QStringLiteral(":location"), location);
    q.bindValue(QStringLiteral(":kks"), kks);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

    CWjPrintoutMeasures list(nullptr, Report2001);
    QVERIFY(list.read_data(bits("110"), false, QDate(), QDate(), {}));
    QCOMPARE(list.rows.size(), 1);
    const QStringList row = list.rows.at(0);
    QCOMPARE(row.at(CWjPrintoutMeasures::Time), time);
    QCOMPARE(row.at(CWjPrintoutMeasures::Measure), measure);
    QCOMPARE(row.at(CWjPrintoutMeasures::Date), QStringLiteral("03.05.01"));
    // The printed date has only two digits for the year, where "99" would sort after "01". The ISO
    // form keeps the full year and sorts correctly even as text.
    QCOMPARE(row.at(CWjPrintoutMeasures::ReportDate), QStringLiteral("2001-05-03"));
}

void TstTableListData::companyFilter_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no ids: no clause") << QList<int>() << QString();
    // The clause brings its own leading AND, so it can be appended to an existing condition, and
    // with no ids nothing is appended.
    QTest::newRow("3 and 5") << QList<int> { 3, 5 } << " AND entry_task.company_id IN (3,5)";
    QTest::newRow("one negative id") << QList<int> { -2 } << " AND entry_task.company_id IN (-2)";
}

void TstTableListData::companyFilter()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, expected);
    const QString clause = KVXPrintoutReader::companyFilter(QStringLiteral("entry_task"), ids);
    QCOMPARE(clause, expected);
    // QString compares null and empty as equal, so the comparison above cannot tell them apart.
    // This one demands a null string exactly when there are no ids.
    QCOMPARE(clause.isNull(), ids.isEmpty());
}

KVX_TEST_MAIN(TstTableListData, KvxTest::DocumentApp | KvxTest::PrintLocale | KvxTest::Fonts)
#include "tst_tablelistdata.moc"

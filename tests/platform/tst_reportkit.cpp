// The report engine over a document connection: which data sources it lets run, what it lays out
// from a definition, and that a refused or failing definition leaves the data alone.
#include "document/kvxreportrows.h"
#include "platform/kvxreport.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// One named connection lasts for the whole run, while the folder and the database file behind it
// are replaced for every test and every data row. Rows written by one test therefore never reach
// the next.
class TstReportKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dataSourceCheck_data();
    void dataSourceCheck();
    void fieldsAndTable();
    void pdfShowsText();
    void refusedDefinitionChangesNothing_data();
    void refusedDefinitionChangesNothing();
    void brokenDefinitions_data();
    void brokenDefinitions();
    void languageFilter();
    void longTableBreaksPages();
    void bandsOnEveryPage_data();
    void bandsOnEveryPage();
    void boundedSources_data();
    void boundedSources();

private:
    QString writeDefinition(const QString &name, const QString &xml);
    int companyCount();

    // A pointer, because each test needs a new folder and the old one is removed by deleting its
    // object.
    QTemporaryDir *m_dir = nullptr;
    QSqlDatabase m_db;
};

void TstReportKit::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reportkit"));
}

// The member is a handle to the connection. It must let go before removeDatabase(), which
// otherwise warns that the connection is still in use.
void TstReportKit::cleanupTestCase()
{
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reportkit"));
}

// Qt Test calls this before every data row too. The two companies are the starting stock that
// later checks count on, and kvx holds a single row for the field values.
void TstReportKit::init()
{
    m_dir = new QTemporaryDir;
    m_db.setDatabaseName(m_dir->filePath(QStringLiteral("doc.db")));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE company (id INTEGER PRIMARY KEY, company TEXT)")));
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE kvx (id INTEGER PRIMARY KEY, name TEXT)")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO kvx VALUES (1, 'Baustelle Nord')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO company VALUES (1, 'Hochbau Meier')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO company VALUES (2, 'Elektro Schulz')")));
}

void TstReportKit::cleanup()
{
    // The database is closed before its folder goes. A failed test keeps the folder, so its
    // definition and database can be looked at.
    m_db.close();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

// The file is closed when the function returns, so the report reads the complete text. If the file
// can't be opened, the path comes back empty.
QString TstReportKit::writeDefinition(const QString &name, const QString &xml)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(xml.toUtf8());
    return path;
}

// A query that fails gives -1, which can't be mistaken for a table that was merely emptied.
int TstReportKit::companyCount()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT count(*) FROM company"));
    return q.next() ? q.value(0).toInt() : -1;
}

void TstReportKit::dataSourceCheck_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("select") << "SELECT name FROM kvx" << true;
    QTest::newRow("select with trailing semicolon") << "select name from kvx;" << true;
    QTest::newRow("with") << "WITH x AS (SELECT 1 AS a) SELECT a FROM x" << true;
    // A forbidden word or a semicolon inside a string literal is data, so the check can't just
    // search the text for keywords.
    QTest::newRow("keyword inside a string") << "SELECT 'DELETE; DROP' AS t" << true;
    QTest::newRow("delete") << "DELETE FROM company" << false;
    QTest::newRow("second statement") << "SELECT 1; DELETE FROM company" << false;
    // The first word alone doesn't decide: WITH may introduce a DELETE as well as a SELECT.
    QTest::newRow("with before delete") << "WITH x AS (SELECT 1) DELETE FROM company" << false;
    QTest::newRow("attach") << "ATTACH DATABASE '/tmp/x.db' AS x" << false;
    QTest::newRow("attach after select") << "SELECT 1;ATTACH '/tmp/x' AS y" << false;
    QTest::newRow("pragma") << "PRAGMA query_only = OFF" << false;
    // A comment is enough for a refusal, even though SQLite would ignore what follows the dashes.
    QTest::newRow("comment") << "SELECT 1 -- ; DELETE" << false;
    // A lone semicolon leaves no statement to run and counts as refused.
    QTest::newRow("empty") << "  ;" << false;
}

void TstReportKit::dataSourceCheck()
{
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    // An empty reason means the statement may run; otherwise the string says why not.
    const QString reason = KVXReport::checkDataSource(sql);
    QCOMPARE(reason.isEmpty(), allowed);
}

void TstReportKit::fieldsAndTable()
{
    // The definition puts the same field into the title and the body, and a rule between text and
    // table, so one run covers each kind of element.
    const QString path = writeDefinition(
        QStringLiteral("ok.xml"),
        QStringLiteral("<report title='Blatt $F{p.name}'>"
                       "<datasource name='p'>SELECT name FROM kvx WHERE id = 1</datasource>"
                       "<datasource name='f'>SELECT company FROM company ORDER BY id"
                       "</datasource><body><text>Projekt: $F{p.name}</text><line/>"
                       "<table source='f'><column title='Firma' field='company'/></table>"
                       "</body></report>"));
    KVXReport report;
    report.setReportFile(path);
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    QSignalSpy finished(&report, &KVXReport::reportFinished);
    QVERIFY(report.runReportToPreview());
    QVERIFY(!report.hasError());
    // The signal comes once per run, not once per data source or page.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(report.output().title, QStringLiteral("Blatt Baustelle Nord"));
    // Each text and each table cell gives one line, the heading before the rows. The rule adds
    // none, and ORDER BY fixes the order of the two companies.
    QCOMPARE(report.output().plainText(),
             QStringLiteral("Projekt: Baustelle Nord\nFirma\nHochbau Meier\nElektro Schulz"));
    // Writes still work afterwards: the read-only switch is the run's alone.
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO company VALUES (3, 'Dach Berg')")));
}

void TstReportKit::pdfShowsText()
{
    const QString path = writeDefinition(
        QStringLiteral("pdf.xml"),
        QStringLiteral("<report><datasource name='p'>SELECT name FROM kvx</datasource>"
                       "<body><text size='14' bold='true'>Projektdatenblatt</text>"
                       "<text>$F{p.name}</text></body></report>"));
    KVXReport report;
    report.setReportFile(path);
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    const QString pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    QVERIFY(report.runReportToPDF(pdf));
    // Text is read back from the file by pdftotext, which must be installed. This shows that the
    // PDF holds real characters and not just drawn shapes. The dash sends the result to standard
    // output.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    QVERIFY(text.waitForFinished());
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(shown.contains(QStringLiteral("Projektdatenblatt")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Baustelle Nord")), qPrintable(shown));
}

void TstReportKit::refusedDefinitionChangesNothing_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "DELETE FROM company";
    QTest::newRow("with delete") << "WITH x AS (SELECT 1) DELETE FROM company";
    QTest::newRow("select then delete") << "SELECT 1; DELETE FROM company";
}

void TstReportKit::refusedDefinitionChangesNothing()
{
    QFETCH(QString, sql);
    // Escaping keeps the SQL from breaking the XML, so the refusal comes from the statement and
    // not from the parser.
    const QString path = writeDefinition(
        QStringLiteral("bad.xml"),
        QStringLiteral("<report><datasource name='x'>%1</datasource><body/></report>")
            .arg(sql.toHtmlEscaped()));
    KVXReport report;
    report.setReportFile(path);
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    QVERIFY(!report.runReportToPreview());
    QVERIFY(report.hasError());
    // The message names the data source in quotes, so the author of a definition with several can
    // find the one refused.
    QVERIFY(report.lastErrorMsg().contains(QStringLiteral("\"x\"")));
    QCOMPARE(report.output().pageCount(), 0);
    // Both companies from init() are still there.
    QCOMPARE(companyCount(), 2);
}

// Each row fails at a later stage: while parsing, at the root element, and in the database. The
// last is a plain SELECT that passes the statement check, so its message has to carry the missing
// table's name.
void TstReportKit::brokenDefinitions_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not xml") << "<report><body>"
                             << "kein gültiges XML";
    QTest::newRow("other root") << "<html/>"
                                << "keine Berichtsvorlage";
    QTest::newRow("unknown table")
        << "<report><datasource name='x'>SELECT * FROM nirgends</datasource></report>"
        << "nirgends";
}

void TstReportKit::brokenDefinitions()
{
    QFETCH(QString, xml);
    QFETCH(QString, reason);
    KVXReport report;
    report.setReportFile(writeDefinition(QStringLiteral("broken.xml"), xml));
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    QVERIFY(!report.runReportToPreview());
    QVERIFY2(report.lastErrorMsg().contains(reason), qPrintable(report.lastErrorMsg()));
    const QString pdf = m_dir->filePath(QStringLiteral("none.pdf"));
    // The PDF run must fail in the same way and leave no file behind, not even an empty one.
    QVERIFY(!report.runReportToPDF(pdf));
    QVERIFY(!QFile::exists(pdf));

    KVXReport missing;
    // This path was never written, so the run fails on reading the file, before there is any XML
    // to judge.
    missing.setReportFile(m_dir->filePath(QStringLiteral("fehlt.xml")));
    QVERIFY(!missing.runReportToPreview());
    QVERIFY(missing.hasError());
}

void TstReportKit::languageFilter()
{
    const QString path = writeDefinition(
        QStringLiteral("lang.xml"),
        QStringLiteral("<report><body><text lang='de'>Firmen</text>"
                       "<text lang='en'>Companies</text><text>Alle</text></body></report>"));
    KVXReport report;
    report.setReportFile(path);
    // The region is set aside in the comparison: en_GB takes the text marked en. A text without a
    // language appears in every one. No row source is set, since the definition has no data
    // source.
    report.setCurrentLanguage(QStringLiteral("en_GB"));
    QVERIFY(report.runReportToPreview());
    QCOMPARE(report.output().plainText(), QStringLiteral("Companies\nAlle"));
}

void TstReportKit::longTableBreaksPages()
{
    QSqlQuery q(m_db);
    m_db.transaction();
    // Numbers start at 10 to stay clear of the two companies already there. The loop adds 390
    // rows, 392 in all, far more than one page holds. A single transaction spares a write to disk
    // for each insert.
    for (int i = 10; i < 400; ++i)
        q.exec(QStringLiteral("INSERT INTO company VALUES (%1, 'Firma %1')").arg(i));
    m_db.commit();
    const QString path = writeDefinition(
        QStringLiteral("long.xml"),
        QStringLiteral("<report><datasource name='f'>SELECT company FROM company</datasource>"
                       "<body><table source='f'><column title='Firma' field='company'/>"
                       "</table></body></report>"));
    KVXReport report;
    report.setReportFile(path);
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    QSignalSpy pages(&report, &KVXReport::pageProgress);
    QVERIFY(report.runReportToPreview());
    QVERIFY(report.output().pageCount() > 1);
    // Progress is reported exactly once for each page.
    QCOMPARE(pages.count(), report.output().pageCount());
    const double bottom = KVXReportOutput::pageSize().height();
    // A row that doesn't fit must move to the next page whole, so no item may end below the
    // paper's lower edge.
    for (const KVXReportOutput::Page &page : report.output().pages)
        for (const KVXReportOutput::Item &item : page)
            QVERIFY(item.rect.bottom() <= bottom);
    // The last row inserted is in the output, so no rows were lost at the page breaks.
    QVERIFY(report.output().plainText().contains(QStringLiteral("Firma 399")));
}

void TstReportKit::bandsOnEveryPage_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<bool>("foot");
    QTest::newRow("footer") << "footer" << true;
    QTest::newRow("header") << "header" << false;
}

// A header or footer stands on every page, outside the body and on the
// paper, with the page's own number and the count; a field's value that
// looks like a page number stays as it is.
void TstReportKit::bandsOnEveryPage()
{
    QFETCH(QString, band);
    QFETCH(bool, foot);
    QSqlQuery q(m_db);
    // The value itself contains a page placeholder. Were page numbers filled in after the fields,
    // over the whole text, this name would turn into "Nord 1" on the first page.
    QVERIFY(q.exec(QStringLiteral("UPDATE kvx SET name = 'Nord $P{page}' WHERE id = 1")));
    m_db.transaction();
    for (int i = 10; i < 400; ++i)
        q.exec(QStringLiteral("INSERT INTO company VALUES (%1, 'Firma %1')").arg(i));
    m_db.commit();
    const QString path = writeDefinition(
        QStringLiteral("band.xml"),
        QStringLiteral("<report><datasource name='p'>SELECT name FROM kvx</datasource>"
                       "<datasource name='f'>SELECT company FROM company</datasource>"
                       "<body><table source='f'><column title='Firma' field='company'/>"
                       "</table></body><%1><text>Blatt $F{p.name}</text>"
                       "<text align='right'>Seite $P{page}/$P{pages}</text></%1></report>")
            .arg(band));
    // One arg() call replaces both places of %1, the opening and the closing tag, so the same
    // definition serves header and footer.
    KVXReport report;
    report.setReportFile(path);
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    QVERIFY(report.runReportToPreview());
    const int count = report.output().pageCount();
    QVERIFY(count > 1);
    const QSizeF paper = KVXReportOutput::pageSize();
    for (int i = 0; i < count; ++i) {
        const KVXReportOutput::Page &page = report.output().pages.at(i);
        QList<KVXReportOutput::Item> bandItems;
        // Both start at the opposite end of the page, so the first body item sets them: the top
        // can only move up from the paper's height, the bottom only down from 0.
        double bodyTop = paper.height();
        double bodyBottom = 0;
        for (const KVXReportOutput::Item &item : page) {
            // Band items are told apart by their first word. This works because the table's texts
            // begin with Firma, Hochbau or Elektro.
            if (item.text.startsWith(QLatin1String("Seite "))
                || item.text.startsWith(QLatin1String("Blatt "))) {
                bandItems << item;
            } else {
                bodyTop = qMin(bodyTop, item.rect.top());
                bodyBottom = qMax(bodyBottom, item.rect.bottom());
            }
        }
        QCOMPARE(bandItems.size(), 2);
        QCOMPARE(bandItems.at(0).text, QStringLiteral("Blatt Nord $P{page}"));
        // Pages count from 1 while the index starts at 0. The total is known only after the whole
        // table is laid out, yet the first page must already show it.
        QCOMPARE(bandItems.at(1).text, QStringLiteral("Seite %1/%2").arg(i + 1).arg(count));
        for (const KVXReportOutput::Item &item : qAsConst(bandItems)) {
            QVERIFY(QRectF(QPointF(0, 0), paper).contains(item.rect));
            // Touching is allowed, overlapping is not: the footer may begin exactly where the
            // lowest body item ends, and the header may end where the highest begins.
            if (foot)
                QVERIFY(item.rect.top() >= bodyBottom);
            else
                QVERIFY(item.rect.bottom() <= bodyTop);
        }
    }
}

void TstReportKit::boundedSources_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("reason");

    // A recursive query without an end condition, counting 1, 2, 3 and so on. Only a bound from
    // outside can stop it.
    const QString endless
        = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                         "FROM n) ");
    QTest::newRow("rows without end")
        << endless + "SELECT x AS company FROM n" << 10000 << "mehr als 5000 Zeilen";
    // The count never finishes, so no row arrives at which rows or bytes could be checked. Only
    // the time bound can end it, and 500 milliseconds appear in the message as 0.5 seconds.
    QTest::newRow("work without a row")
        << endless + "SELECT count(*) AS company FROM n" << 500 << "länger als 0.5 Sekunden";
    // Hex writes two characters per byte, so 10,000,000 bytes become one value of 20,000,000
    // characters in a single row.
    QTest::newRow("one value above 16 MB")
        << "SELECT hex(zeroblob(10000000)) AS company" << 10000 << "zu groß";
    // Each value has 1,000,000 characters and passes on its own, and 40 rows are far below 5000.
    // Only the sum of all values, 40,000,000, is too large.
    QTest::newRow("40 MB of values")
        << endless + "SELECT printf('%.*c', 1000000, 'x') AS company FROM n LIMIT 40" << 10000
        << "zu groß";
}

void TstReportKit::boundedSources()
{
    QFETCH(QString, sql);
    QFETCH(int, milliseconds);
    QFETCH(QString, reason);
    const QString path = writeDefinition(
        QStringLiteral("bounds.xml"),
        QStringLiteral("<report><datasource name='f'>%1</datasource><body><table source='f'>"
                       "<column title='Firma' field='company'/></table></body></report>")
            .arg(sql.toHtmlEscaped()));
    KVXReport report;
    report.setReportFile(path);
    report.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    // The row bound comes first, then the time in milliseconds.
    report.setLimits(5000, milliseconds);
    // A query no limit stopped would spin on until the test is killed. The
    // message names the bound that ended the run: where the time bound is
    // ten seconds, the row or size bound must have come first, however
    // busy the machine.
    QVERIFY(!report.runReportToPreview());
    if (milliseconds >= 10000)
        QVERIFY2(!report.lastErrorMsg().contains(QStringLiteral("länger als")),
                 qPrintable(report.lastErrorMsg()));
    QVERIFY2(report.lastErrorMsg().startsWith(QStringLiteral("Datenquelle \"f\"")),
             qPrintable(report.lastErrorMsg()));
    QVERIFY2(report.lastErrorMsg().contains(reason), qPrintable(report.lastErrorMsg()));
    // Rows read before the bound struck are not shown: a stopped run leaves no partial report.
    QCOMPARE(report.output().pageCount(), 0);

    // The bounds end with the run: the connection reads and writes as before.
    QCOMPARE(companyCount(), 2);
    QSqlQuery q(m_db);
    // This value is larger than the one refused in the report, so reading it shows that the size
    // bound no longer holds on the connection.
    QVERIFY(q.exec(QStringLiteral("SELECT length(printf('%.*c', 20000000, 'x'))")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 20000000);
    // The row proves that writing works again, and the small report below must show it.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO company VALUES (3, 'Dach Krause')")));

    // Within the bounds the same definition runs.
    KVXReport small;
    small.setReportFile(writeDefinition(
        QStringLiteral("small.xml"),
        QStringLiteral("<report><datasource name='f'>SELECT company FROM company</datasource>"
                       "<body><table source='f'><column title='Firma' field='company'/>"
                       "</table></body></report>")));
    small.setRowSource(std::make_shared<KVXDocumentReportRows>(m_db));
    // The row bound is unchanged and the time is the shortest used above; three rows fit easily.
    small.setLimits(5000, 500);
    QVERIFY2(small.runReportToPreview(), qPrintable(small.lastErrorMsg()));
    QVERIFY(small.output().plainText().contains(QStringLiteral("Dach Krause")));
}

QTEST_MAIN(TstReportKit)
#include "tst_reportkit.moc"

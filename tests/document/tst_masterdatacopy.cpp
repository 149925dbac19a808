// The table copy of the master-data export, on a document without any
// window: only the tables the export copies whole, each only under its own
// condition, reach the target; anything else that would go into the SQL
// text is refused before a statement is made.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The target is looked up by this name wherever it is needed; no handle to it is kept in the
// class, so that the connection can be removed after each run.
const char TargetConnection[] = "copytarget";
}

// Qt Test calls init() before and cleanup() after every data row, so each row starts with a fresh
// document and an empty target, and no row sees what another copied.
class TstMasterDataCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyTableRows_data();
    void copyTableRows();
    void tableColumnCount_data();
    void tableColumnCount();

private:
    // Runs the query on the target and joins the first column of its rows with commas: ids 2 and 3
    // give "2,3", no rows give an empty string.
    QString targetRows(const QString &sql) const;

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstMasterDataCopy::init()
{
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    // Only the rows of the test: a new document brings companies of its own.
    for (const char *table : { "company", "addresslist" }) {
        QSqlQuery clear(*KVXDocument::database());
        // A table name cannot be bound as a value, so it is put into the text; it comes only from
        // the fixed list above.
        QVERIFY(clear.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
    }
    // Each entry is id|category|company. Categories -1, 1 and 2 let "category > 0" pick ids 2 and
    // 3 and leave 1 behind; the apostrophe would break a copy that pasted values into SQL
    // unquoted.
    const QStringList companies = { "1|-1|Eingefroren", "2|1|Bauherr's GmbH", "3|2|Statik" };
    for (const QString &company : companies) {
        const QStringList parts = company.split(QLatin1Char('|'));
        KvxTest::insertRow(QStringLiteral("company"),
                           { { "id", parts.at(0) },
                             { "category", parts.at(1) },
                             { "type", "" },
                             { "firstname", "" },
                             { "lastname", "" },
                             { "company", parts.at(2) },
                             { "street", "" },
                             { "plz", "" },
                             { "city", "" },
                             { "telephone", "" },
                             { "telefax", "" },
                             { "mobile", "" },
                             { "email", "" } });
    }
    KvxTest::insertRow(QStringLiteral("addresslist"), { { "id", 7 }, { "name", "Verteiler" } });

    // This handle ends with init(). One still alive when cleanup() removes the connection would
    // make Qt warn that the connection is in use.
    QSqlDatabase target
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(TargetConnection));
    target.setDatabaseName(m_dir->filePath(QStringLiteral("ziel.wj2")));
    QVERIFY(target.open());
    QFile schema(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    // The SQLite driver runs one statement per exec(), so the script is cut at each semicolon.
    // That holds only while no semicolon stands inside a literal or a trigger body of the script.
    for (const QString &statement : QString::fromUtf8(schema.readAll()).split(QLatin1Char(';'))) {
        // What follows the last semicolon is a piece of mere white space, which is no statement to
        // run.
        if (statement.trimmed().isEmpty())
            continue;
        QSqlQuery query(target);
        QVERIFY2(query.exec(statement), qPrintable(statement));
    }
}

void TstMasterDataCopy::cleanup()
{
    // The temporary handle is gone at the end of this line, before the connection is removed by
    // name.
    QSqlDatabase::database(QLatin1String(TargetConnection)).close();
    QSqlDatabase::removeDatabase(QLatin1String(TargetConnection));
    KvxTest::shown(m_document->close());
    delete m_document;
    m_document = nullptr;
    // Set before the delete, because the destructor removes the folder: after a failed row it
    // stays, with the target database in it to look at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

QString TstMasterDataCopy::targetRows(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(TargetConnection)));
    // No expected list reads "error", so a failing query fails the comparison instead of passing
    // for an empty table.
    if (!query.exec(sql))
        return QStringLiteral("error");
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString();
    return rows.join(QLatin1Char(','));
}

void TstMasterDataCopy::copyTableRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("companies"); // ids in the target afterwards
    QTest::addColumn<QString>("lists");

    QTest::newRow("address lists whole") << "addresslist"
                                         << "" << true << ""
                                         << "7";
    QTest::newRow("the two company lists") << "company"
                                           << "WHERE category > 0" << true << "2,3"
                                           << "";
    // The table is a known one, but without its condition company 1 (category -1) would come
    // along.
    QTest::newRow("companies only under their condition") << "company"
                                                          << "" << false << ""
                                                          << "";
    // This condition holds for every row and would select the same as none at all; it is refused
    // all the same.
    QTest::newRow("another condition is refused") << "addresslist"
                                                  << "WHERE 1 = 1" << false << ""
                                                  << "";
    QTest::newRow("a table not copied whole") << "entry"
                                              << "" << false << ""
                                              << "";
    // Were the name pasted into the statement, the part after the semicolon could empty the
    // source; the count at the end of copyTableRows() would show it.
    QTest::newRow("a name carrying SQL") << "company WHERE category > 0; DELETE FROM company"
                                         << "" << false << ""
                                         << "";
    QTest::newRow("no table") << ""
                              << "" << false << ""
                              << "";
}

void TstMasterDataCopy::copyTableRows()
{
    QFETCH(QString, table);
    QFETCH(QString, condition);
    QFETCH(bool, copied);
    KVXMessage::Recorder boxes;
    QCOMPARE(m_document
                 ->copyTableRows(QSqlDatabase::database(QLatin1String(TargetConnection)), table,
                                 condition)
                 .isOk(),
             copied);
    // A refusal is told by the returned result alone, without a message box.
    QVERIFY(boxes.requests().isEmpty());
    QTEST(targetRows(QStringLiteral("SELECT id FROM company ORDER BY id")), "companies");
    QTEST(targetRows(QStringLiteral("SELECT id FROM addresslist ORDER BY id")), "lists");
    // The apostrophe arrives as it was; the source is not touched.
    if (copied && table == QLatin1String("company"))
        QCOMPARE(targetRows(QStringLiteral("SELECT company FROM company WHERE id = 2")),
                 QStringLiteral("Bauherr's GmbH"));
    // Counted for the refused rows too: all three companies of init() must still be there.
    QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT count(*) FROM company")),
             QStringLiteral("3"));
}

void TstMasterDataCopy::tableColumnCount_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("columns");

    // The same thirteen columns that init() fills for a company.
    QTest::newRow("company") << "company" << 13;
    QTest::newRow("address list") << "addresslist" << 2;
    // -1 marks an unknown table, which a count of 0 would not tell apart from one without columns.
    QTest::newRow("no such table") << "keine" << -1;
    // Matching by prefix would find company here and return 13.
    QTest::newRow("a name that only starts like one") << "company2" << -1;
}

void TstMasterDataCopy::tableColumnCount()
{
    QFETCH(QString, table);
    QTEST(m_document->tableColumnCount(table), "columns");
}

KVX_TEST_MAIN(TstMasterDataCopy, KvxTest::DocumentApp)
#include "tst_masterdatacopy.moc"

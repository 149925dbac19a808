// The file format does not fix the order of a table's columns: a document
// whose tables have their columns in another order works the same, with
// every column found by its name.
#include "core/kvxglobals.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxtableview.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Rebuilds a table of a closed document file with its columns in the given
// order, rows and column definitions kept.
bool reorderColumns(const QString &file, const QString &table, const QStringList &order)
{
    // Keyed by column name, so the new table can take its definitions in whatever order the caller
    // asks for.
    QHash<QString, QString> definitions;
    // cid|name|type|notnull|dflt_value|pk
    for (const QString &row :
         KvxTest::sqliteRows(file, { QStringLiteral("PRAGMA table_info(%1)").arg(table) })) {
        const QStringList field = row.split(QLatin1Char('|'));
        // Any other count means the row cannot be split reliably, for example because a type or
        // default contains a '|'. Giving up here leaves the file as it was, since nothing has been
        // written yet.
        if (field.size() != 6)
            return false;
        QString definition = field.at(1) + QLatin1Char(' ') + field.at(2);
        if (field.at(3).toInt() != 0)
            definition += QStringLiteral(" NOT NULL");
        // The pk field is 0 outside the primary key and otherwise the 1-based place within it. On
        // an INTEGER column this clause matters beyond uniqueness: it makes SQLite assign the id
        // when a row is inserted without one.
        if (field.at(5).toInt() > 0)
            definition += QStringLiteral(" PRIMARY KEY");
        definitions.insert(field.at(1), definition);
    }
    if (definitions.size() != order.size())
        return false;
    QStringList columns;
    for (const QString &name : order)
        columns << definitions.value(name);
    // The same list names the target and the source columns, so each value follows its name; a
    // SELECT * would fill the new table by the old positions.
    const QString names = order.join(QStringLiteral(", "));
    // The rows are copied before the old table is dropped, and the rename comes last because the
    // name is free only then. None of these statements yields rows, so whatever comes back is
    // taken as a failure.
    const QStringList done = KvxTest::sqliteRows(
        file,
        { QStringLiteral("CREATE TABLE reordered (%1)").arg(columns.join(QStringLiteral(", "))),
          QStringLiteral("INSERT INTO reordered (%1) SELECT %1 FROM %2").arg(names, table),
          QStringLiteral("DROP TABLE %1").arg(table),
          QStringLiteral("ALTER TABLE reordered RENAME TO %1").arg(table) });
    if (!done.isEmpty())
        qWarning() << done;
    return done.isEmpty();
}

// Joins the first column of the result with commas. A failed query gives an empty string, just
// like an empty result, so compare only with values that are not empty.
QString rows(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    QStringList values;
    if (query.exec(sql)) {
        while (query.next())
            values << query.value(0).toString();
    }
    return values.join(QLatin1Char(','));
}
} // namespace

// Each test starts from a saved and closed file, rewrites one table in it directly, and only then
// opens it with the same m_document.
class TstColumnOrder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newRowsCountOnWhenPosIsFirst();
    void companySortFollowsClickedColumnName_data();
    void companySortFollowsClickedColumnName();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    QString m_file;
};

void TstColumnOrder::init()
{
    m_dir = new QTemporaryDir;
    m_file = m_dir->filePath(QStringLiteral("o.wj2"));
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(m_file)));
    QVERIFY(!KvxTest::shown(m_document->close()));
}

void TstColumnOrder::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

void TstColumnOrder::newRowsCountOnWhenPosIsFirst()
{
    QVERIFY(reorderColumns(m_file, QStringLiteral("entry_workforce"),
                           { "pos", "id", "entry_id", "company_id", "comment", "person_count",
                             "person_type", "man_hours" }));
    KVX_VERIFY_OK(m_document->open(m_file));
    const int entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(entryId);
    // Makes sure the rebuilt order reached the model; with pos in another place the test would
    // pass without proving anything.
    QCOMPARE(workforce->fieldIndex(QStringLiteral("pos")), 0);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!KvxTest::shown(m_document->appendEntryWorkforce(entryId)));
        QVERIFY(workforce->submitAll());
    }
    // The ids follow the order of insertion, so a position that did not count on would show as a
    // repeat, such as 1,1,1.
    QCOMPARE(rows(QStringLiteral("SELECT pos FROM entry_workforce ORDER BY id")),
             QStringLiteral("1,2,3"));
}

void TstColumnOrder::companySortFollowsClickedColumnName_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("field");
    QTest::newRow("city") << "city"
                          << "city";
    QTest::newRow("lastname") << "lastname"
                              << "lastname";
    QTest::newRow("email") << "email"
                           << "email";
    QTest::newRow("type") << "type"
                          << "type";
}

// The company list printout sorts by the field of the clicked column, found
// by the column's name in whatever place the document has it.
void TstColumnOrder::companySortFollowsClickedColumnName()
{
    QFETCH(QString, clicked);
    QFETCH(QString, field);
    QVERIFY(reorderColumns(m_file, QStringLiteral("company"),
                           { "email", "mobile", "telefax", "telephone", "city", "plz", "street",
                             "company", "lastname", "firstname", "type", "category", "id" }));
    KVX_VERIFY_OK(m_document->open(m_file));
    KVXSqlTableModel *companies = m_document->modelCompany1();
    companies->select();
    // Starts from a field that none of the data rows clicks, so the final comparison cannot pass
    // on a leftover setting.
    WjGlobals::setCompanyListSort(1, QStringLiteral("id"), 0);

    KVXTableView view;
    view.setModel(companies);
    view.setSortingEnabled(true);
    // Wide enough to bring far columns into view: type is at index 10 here, and the click uses
    // viewport coordinates without scrolling.
    view.resize(1800, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int column = companies->fieldIndex(clicked);
    QVERIFY(column >= 0);
    QHeaderView *header = view.horizontalHeader();
    // A hidden section has size 0, so the click would land on its neighbour.
    QVERIFY(!header->isSectionHidden(column));
    // The middle of the section keeps clear of its edges, where a press starts a resize instead of
    // a sort. A section at 400 that is 100 wide is clicked at x = 450.
    const QPoint section(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
    QCOMPARE(WjGlobals::companyListSortColumn(1), field);
    // The click and the printout meet only in the stored sort setting. Matching the end of the
    // statement also rules out a further sort key after the field.
    QVERIFY(KVXPrintoutReader::companyListStatement(1).endsWith(
        QStringLiteral("ORDER BY %1 ASC").arg(field)));
}

KVX_TEST_MAIN(TstColumnOrder, KvxTest::DocumentApp)
#include "tst_columnorder.moc"

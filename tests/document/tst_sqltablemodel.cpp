// The document's table models: item-model contract, display and edit rules,
// id generation, transactions, meta flags and the per-report caches.
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"
#include "tests/common/documentfixture.h"
#include "tests/common/drainevents.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Runs the table models against a real document file that init() creates and cleanup() closes, so
// no test sees rows of another. Tests fetch a model from m_document, append or change rows, which
// stay pending until submitAll(), and then check the result through the model or with plain SQL on
// KVXDocument::database(). The document hands out cached models and deletes them on save(), so a
// model pointer must be fetched again after that call. Sorts set through WjGlobals do not belong
// to the document and are put back by the tests that change them.
class TstSqlTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemModelContract();
    void allRowsAreReadWhereAsked();
    void idCountersMatchIdsHandedOut();
    void displayRules_data();
    void displayRules();
    void editRulesStoreTheColumnType_data();
    void editRulesStoreTheColumnType();
    void pendingRowsAreMarked();
    void rowApiEdges();
    void transactionsNestAndReportFailedCommit();
    void metaFlags();
    void modelsAreCachedUntilSave();
    void categoryModelConfiguration_data();
    void categoryModelConfiguration();
    void reportDates();
    void temporaryNames();
    void companyListStatement_data();
    void companyListStatement();
    void companyListRowsFollowTheSort();
    void companyListsShowListedOrFrozenRows();
    void timeRecordsOfTheReportOrOneCrew();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Id of the one report a new document starts with; init() insists on 1, and tests use it as
    // the entry_id of the rows they add.
    int m_entryId = 0;
};

// Qt Test calls this before each test function and again before each data row, so ids start from
// the same values every time. If a check here fails, the test function itself is not run.
void TstSqlTableModel::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("m.wj2")));
    m_entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    QCOMPARE(m_entryId, 1);
}

void TstSqlTableModel::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// The two testers stay attached to their models for the whole function and check the model
// contract whenever the models signal a change. The steps below therefore matter as much for the
// signals they cause as for the values compared.
void TstSqlTableModel::itemModelContract()
{
    KVXSqlTableModel *companies = m_document->modelCompany1();
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    QAbstractItemModelTester companyTester(companies,
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester workforceTester(
        workforce, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 5; ++i) {
        // The rows go in with pos 5, 4, 3, 2, 1. Until they are submitted they stand in the order
        // of appending, so appendRow() returns i; submitting selects again, sorted, and the row
        // with pos 1 comes first.
        const int row = workforce->appendRow(
            { { QStringLiteral("entry_id"), m_entryId },
              { QStringLiteral("comment"), QStringLiteral("Tagewerk %1").arg(i) },
              { QStringLiteral("person_count"), i },
              { QStringLiteral("person_type"), QStringLiteral("Maurer") },
              { QStringLiteral("man_hours"), 8.5 },
              { QStringLiteral("pos"), 5 - i },
              { QStringLiteral("company_id"), 2 } });
        QCOMPARE(row, i);
    }
    QVERIFY(workforce->submitAll());
    QCOMPARE(workforce->fieldData(0, QStringLiteral("pos")).toInt(), 1); // sorted by pos
    // Takes out rows 1 and 2. They are only marked at first, so the count goes from 5 to 3 with
    // submitAll(), not with this call.
    QVERIFY(workforce->removeRows(1, 2));
    QCOMPARE(workforce->rowCount(), 5); // removed rows count until submitted
    QVERIFY(workforce->submitAll());
    QCOMPARE(workforce->rowCount(), 3);
    // Row 3 follows the three companies the new document has in its first list. Reverting drops
    // the pending row, so the next append lands on row 3 again, and four rows remain after the
    // submit and the sort.
    QCOMPARE(KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Statiker"))), 3);
    companies->revertAll();
    QCOMPARE(KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Prüfer"))), 3);
    QVERIFY(companies->submitAll());
    companies->sort(companies->fieldIndex(QStringLiteral("type")), Qt::DescendingOrder);
    QCOMPARE(companies->rowCount(), 4);
}

// Qt reads a result in batches when the driver cannot tell its size, as with SQLite, so a plain
// rowCount() may report fewer rows than the table holds. The number of rows has to be larger than
// one batch, or the check for fewer than 300 would fail.
void TstSqlTableModel::allRowsAreReadWhereAsked()
{
    KVXSqlTableModel *attendees = m_document->modelEntryAttendee(m_entryId);
    for (int i = 0; i < 300; ++i)
        QVERIFY(attendees->appendRow(
                    { { QStringLiteral("entry_id"), m_entryId },
                      { QStringLiteral("comment"), QStringLiteral("Person %1").arg(i) } })
                >= 0);
    QVERIFY(attendees->submitAll());
    QVERIFY(!KvxTest::shown(m_document->save())); // fresh models on the reopened file
    attendees = m_document->modelEntryAttendee(m_entryId);
    QVERIFY(attendees->rowCount() < 300);
    // The second argument makes the model fetch the rest first. Afterwards the plain rowCount()
    // reports the full number too.
    QCOMPARE(attendees->rowCount(QModelIndex(), true), 300);
    QCOMPARE(attendees->rowCount(), 300);
    // The coming save() deletes the model, so the pointer is cleared rather than left dangling.
    attendees = nullptr;
    QVERIFY(!KvxTest::shown(m_document->save()));
    KVXSqlTableModel *fresh = m_document->modelEntryAttendee(m_entryId);
    // On a model fetched after the save, the lookup itself has to read past the first batch. The
    // ids start at 1 and the rows at 0, so id 300 is row 299.
    QCOMPARE(fresh->rowById(300), 299);
    QCOMPARE(fresh->maxId(), 300);
    QVERIFY(!KvxTest::shown(m_document->save()));
    // Asks another fresh model, so that dataById() cannot profit from rows rowById() has already
    // fetched. Id 300 belongs to the last round of the loop, i = 299.
    QCOMPARE(m_document->modelEntryAttendee(m_entryId)
                 ->dataById(300, QStringLiteral("comment"))
                 .toString(),
             QStringLiteral("Person 299"));
}

// Notes the highest id seen per table while rows are added, submitted and reverted through several
// models, then compares these numbers with the id_generator table. A counter that lags behind
// would hand out an id twice.
void TstSqlTableModel::idCountersMatchIdsHandedOut()
{
    // Starting values for what the new document already holds: three companies and one report.
    QHash<QString, int> highest { { QStringLiteral("company"), 3 },
                                  { QStringLiteral("entry"), 1 } };
    // Keys the number by table name, not by model. The photo models thus share one number, and so
    // do the two company lists, just as their ids come from one counter per table.
    auto note = [&highest](KVXSqlTableModel *model, int row) {
        QVERIFY(row >= 0);
        const QString table = model->tableName();
        highest[table]
            = qMax(highest.value(table), model->fieldData(row, QStringLiteral("id")).toInt());
    };
    KVXSqlTableModel *photo1 = m_document->modelEntryPhoto1(m_entryId);
    KVXSqlTableModel *photo3 = m_document->modelEntryPhoto3(m_entryId);
    // Rows of a second report draw from the same counter as those of the first. Only the number is
    // used here; no report with this id is added.
    const int secondReport = 77;
    KVXSqlTableModel *otherPhotos = m_document->modelEntryPhoto2(secondReport);
    const QHash<QString, QVariant> photo { { QStringLiteral("pos"), 1 },
                                           { QStringLiteral("caption"), QStringLiteral("") },
                                           { QStringLiteral("comment"), QStringLiteral("") },
                                           { QStringLiteral("date"), QDate(2024, 5, 2) } };
    // Three rounds with three photo rows each use nine photo ids: 1, 2, 3 in the first round, then
    // 4 to 6 and 7 to 9. The second id of each round belongs to a reverted row, which still
    // counts, so the number checked below is 9 although six photo rows are stored.
    for (int round = 0; round < 3; ++round) {
        QHash<QString, QVariant> values = photo;
        values.insert(QStringLiteral("entry_id"), m_entryId);
        values.insert(QStringLiteral("type"), 1);
        note(photo1, photo1->appendRow(values));
        values.insert(QStringLiteral("type"), 3);
        note(photo3, photo3->appendRow(values));
        photo3->revertAll(); // the id is spent all the same
        values.insert(QStringLiteral("entry_id"), secondReport);
        values.insert(QStringLiteral("type"), 2);
        note(otherPhotos, otherPhotos->appendRow(values));
        note(m_document->modelCompany2(), KvxTest::shownValue(m_document->appendCompany2()));
        note(m_document->modelCompany1(),
             KvxTest::shownValue(m_document->appendCompany1(QString())));
        // Reverts after the id has been noted, so the company counter is also tested with an id
        // that never reaches the table.
        if (round == 1)
            m_document->modelCompany2()->revertAll();
        note(m_document->modelAddressList(), KvxTest::shownValue(m_document->appendAddressList()));
        QVERIFY(photo1->submitAll());
        QVERIFY(otherPhotos->submitAll());
        QVERIFY(m_document->modelCompany1()->submitAll());
        QVERIFY(m_document->modelCompany2()->submitAll());
        QVERIFY(m_document->modelAddressList()->submitAll());
    }
    // appendRow sets its values after the insertion has drawn an id, so a
    // given id replaces a fresh one; the fresh one is spent.
    QCOMPARE(
        m_document->modelAddressList()->appendRow(
            { { QStringLiteral("id"), 500 }, { QStringLiteral("name"), QStringLiteral("fest") } }),
        3);
    QVERIFY(m_document->modelAddressList()->submitAll());
    QCOMPARE(m_document->modelAddressList()->maxId(), 500);
    // The given id 500 does not move the counter. It rises only by the one id drawn during the
    // insertion, so maxId() and the counter differ from here on.
    highest[QStringLiteral("addresslist")] += 1;
    QCOMPARE(highest.value(QStringLiteral("entry_photo")), 9);

    QSqlQuery counters(*KVXDocument::database());
    QVERIFY(counters.exec(QStringLiteral("SELECT id_table, id_counter FROM id_generator")));
    QHash<QString, int> stored;
    while (counters.next())
        stored.insert(counters.value(0).toString(), counters.value(1).toInt());
    // No id of this table is noted above, so its counter has nothing to be compared with.
    stored.remove(QStringLiteral("kvx"));
    // The loop below looks only at the tables noted; comparing the sizes also catches a counter
    // for a table nobody noted.
    QCOMPARE(stored.keys().size(), highest.keys().size());
    for (auto it = highest.cbegin(); it != highest.cend(); ++it)
        QCOMPARE(stored.value(it.key()), it.value());
}

// Here "model" is a short key that displayRules() maps to a model, and "stored" is written to
// "field" before the field is read back in "role". The values are QVariants so that the type and
// an absent value can be stated as well as the value itself.
void TstSqlTableModel::displayRules_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const QVariant none;
    QTest::newRow("minutes 45") << "time"
                                << "breaks" << QVariant(45) << int(Qt::DisplayRole)
                                << QVariant(QStringLiteral("45 min"));
    QTest::newRow("minutes 0 shows nothing")
        << "time"
        << "breaks" << QVariant(0) << int(Qt::DisplayRole) << none;
    QTest::newRow("minutes edit role")
        << "time"
        << "breaks" << QVariant(45) << int(Qt::EditRole) << QVariant(45);
    QTest::newRow("double without value") << "time"
                                          << "hours" << QVariant() << int(Qt::EditRole) << none;
    QTest::newRow("double aligned right")
        << "time"
        << "hours" << QVariant(1.5) << int(Qt::TextAlignmentRole) << QVariant(int(Qt::AlignRight));
    // QVariant(QVariant::Int) names a type, not a number: the result is a null variant of type
    // int.
    QTest::newRow("int without value is a null int")
        << "time"
        << "person_count" << QVariant() << int(Qt::EditRole) << QVariant(QVariant::Int);
    QTest::newRow("time read back")
        << "time"
        << "time_from" << QVariant(QTime(7, 30)) << int(Qt::EditRole) << QVariant(QTime(7, 30));
    QTest::newRow("no text") << "items"
                             << "active" << QVariant(true) << int(Qt::DisplayRole)
                             << QVariant(QString());
    QTest::newRow("bool check state")
        << "items"
        << "bcc" << QVariant(true) << int(Qt::CheckStateRole) << QVariant(int(Qt::Checked));
    // Company 2 is one the new document brings along in its first list.
    QTest::newRow("list 1 company in list-1 column")
        << "attendee"
        << "company_id" << QVariant(2) << int(Qt::DisplayRole)
        << QVariant(QStringLiteral("Bauleitung"));
    QTest::newRow("list 1 company in list-2 column")
        << "task"
        << "company_id" << QVariant(2) << int(Qt::DisplayRole) << QVariant(QString());
    // Company 4 is the one displayRules() adds to the second list. The new document uses the ids 1
    // to 3, so the first one added gets 4.
    QTest::newRow("list 2 company in list-1 column")
        << "attendee"
        << "company_id" << QVariant(4) << int(Qt::DisplayRole) << QVariant(QString());
    QTest::newRow("list 2 company in either-list column")
        << "telephone"
        << "company_id" << QVariant(4) << int(Qt::DisplayRole)
        << QVariant(QStringLiteral("Tiefbau Kraus"));
    QTest::newRow("company 0 is none")
        << "telephone"
        << "company_id" << QVariant(0) << int(Qt::DisplayRole) << QVariant(QString());
}

void TstSqlTableModel::displayRules()
{
    QFETCH(QString, model);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    // The company has to be submitted before the target row refers to it by id; the rows with
    // company 4 expect its name or an empty text, depending on which list the column takes.
    const int company = KvxTest::shownValue(m_document->appendCompany2());
    QVERIFY(m_document->modelCompany2()->setFieldData(company, QStringLiteral("company"),
                                                      QStringLiteral("Tiefbau Kraus")));
    QVERIFY(m_document->modelCompany2()->submitAll());
    KVXSqlTableModel *target = nullptr;
    if (model == QLatin1String("time"))
        target = m_document->modelEntryTimeRecording(m_entryId);
    else if (model == QLatin1String("items"))
        target = m_document->modelAddressListItems(1);
    else if (model == QLatin1String("attendee"))
        target = m_document->modelEntryAttendee(m_entryId);
    else if (model == QLatin1String("task"))
        target = m_document->modelEntryDirective(m_entryId);
    else
        target = m_document->modelEntryTelephoneNotice(m_entryId);
    // The row is never submitted. Writing and reading both work on the pending row, so the columns
    // left empty do not matter here.
    const int row = target->appendRow({});
    QVERIFY(row >= 0);
    QVERIFY(target->setFieldData(row, field, stored));
    QCOMPARE(target->fieldData(row, field, role), expected);
}

// The "storedText" column holds what SQL finds in the file, not what the model shows. A date-time
// loses the half its column has no room for, and 09:05:07.450 is kept as 09:05:07.
void TstSqlTableModel::editRulesStoreTheColumnType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storedText");
    QTest::newRow("date-time into a date column")
        << "date" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 5))) << "2024-03-01";
    QTest::newRow("time without milliseconds")
        << "time" << QVariant(QTime(9, 5, 7, 450)) << "09:05:07";
    QTest::newRow("date-time into a time column")
        << "time" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(18, 0))) << "18:00:00";
    // An invalid variant must arrive as an empty text. The query below also checks for NULL, since
    // toString() would give an empty text for that too.
    QTest::newRow("null text in a required column") << "description" << QVariant() << "";
}

void TstSqlTableModel::editRulesStoreTheColumnType()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, storedText);
    KVXSqlTableModel *notes = m_document->modelEntryTelephoneNotice(m_entryId);
    KVXSqlTableModel *delays = m_document->modelEntryDelay(m_entryId);
    // Only "date" goes to the delay model; "time" and "description" go to the telephone notice.
    // The values that follow are chosen to suit the table, a time for the one and a type for the
    // other.
    KVXSqlTableModel *target = field == QLatin1String("date") ? delays : notes;
    QHash<QString, QVariant> values { { QStringLiteral("entry_id"), m_entryId },
                                      { QStringLiteral("description"), QStringLiteral("x") } };
    if (target == notes)
        values.insert(QStringLiteral("time"), QTime(12, 0));
    else
        values.insert(QStringLiteral("type"), 1);
    const int row = target->appendRow(values);
    QVERIFY(target->setFieldData(row, field, value));
    QVERIFY(target->submitAll());
    // Reads with SQL because the model would convert the value on its way out and could hide a
    // wrong storage format.
    QSqlQuery query(*KVXDocument::database());
    // Column and table names cannot be bound as parameters, so they are put into the text. There
    // is no condition: the query relies on the submitted row being the first in its table.
    QVERIFY(query.exec(QStringLiteral("SELECT %1 FROM %2").arg(field, target->tableName())));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), storedText);
    QVERIFY(!query.value(0).isNull());
}

// Follows the row colours through a submit, green for a row added and red for one removed, and
// then the item flags that depend on the model and on the index asked.
void TstSqlTableModel::pendingRowsAreMarked()
{
    KVXSqlTableModel *companies = m_document->modelCompany1();
    const int added = KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Neu")));
    QCOMPARE(companies->data(companies->cellIndex(added, 2), Qt::BackgroundRole).value<QColor>(),
             QColor(120, 255, 120));
    QVERIFY(companies->removeRows(0, 1));
    QCOMPARE(companies->data(companies->cellIndex(0, 2), Qt::BackgroundRole).value<QColor>(),
             QColor(255, 120, 120));
    QVERIFY(companies->submitAll());
    // After the submit the removed row is gone, and row 0 is a stored row that needs no mark.
    QVERIFY(!companies->data(companies->cellIndex(0, 2), Qt::BackgroundRole).isValid());
    // Check boxes are user-checkable only once a view made the cell editors.
    KVXSqlTableModel *items = m_document->modelAddressListItems(1);
    const int item = KvxTest::shownValue(m_document->appendAddressListItem(1));
    const QModelIndex active = items->fieldModelIndex(item, QStringLiteral("active"));
    QVERIFY(!(items->flags(active) & Qt::ItemIsUserCheckable));
    items->setCheckStatesEditable(true);
    QVERIFY(items->flags(active) & Qt::ItemIsUserCheckable);
    // A view sends a check state, not a bool. The model has to turn Qt::Checked into true, which
    // the next line reads back.
    QVERIFY(items->setData(active, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(items->fieldData(item, QStringLiteral("active")), QVariant(true));
    QVERIFY(items->flags(active) & Qt::ItemIsDragEnabled);
    // The invalid index stands for the space outside the cells. Neither model takes a drop there;
    // the photo model takes one on a cell, which is why a row is added to it first.
    QVERIFY(!(items->flags(QModelIndex()) & Qt::ItemIsDropEnabled));
    KVXSqlTableModel *photos = m_document->modelEntryPhoto1(m_entryId);
    photos->appendRow({});
    QVERIFY(photos->flags(photos->cellIndex(0, 1)) & Qt::ItemIsDropEnabled);
    QVERIFY(!(photos->flags(QModelIndex()) & Qt::ItemIsDropEnabled));
}

// Walks through calls that find nothing. Reads give an invalid value, writes give false, a row
// lookup gives -1, and the highest id or position of an empty model is 0.
void TstSqlTableModel::rowApiEdges()
{
    KVXSqlTableModel *concerns = m_document->modelEntryConcern(m_entryId);
    QCOMPARE(concerns->maxId(), 0);
    QCOMPARE(concerns->maxPos(), 0);
    QCOMPARE(concerns->rowById(1), -1);
    QVERIFY(!concerns->setDataById(42, QStringLiteral("description"), QStringLiteral("x")));
    QVERIFY(!concerns->fieldData(0, QStringLiteral("description")).isValid());
    QCOMPARE(concerns->appendRow({}), 0);
    QVERIFY(!concerns->fieldData(0, QStringLiteral("no_such_field")).isValid());
    QVERIFY(!concerns->setFieldData(0, QStringLiteral("no_such_field"), 1));
    // The field and the row exist here; the write is refused because of the display role.
    QVERIFY(!concerns->setFieldData(0, QStringLiteral("description"), QStringLiteral("x"),
                                    Qt::DisplayRole));
    // The row is inserted before its values are set, so a failing value gives -1 but does not take
    // the row back. Together with the empty row from above that makes two. A caller who wants it
    // gone has to revert.
    QCOMPARE(concerns->appendRow({ { QStringLiteral("no_such_field"), 1 } }), -1);
    QCOMPARE(concerns->rowCount(), 2); // the half-filled row stays pending
    // Qt puts an asterisk in the vertical header of a row that is inserted but not yet submitted.
    QCOMPARE(concerns->headerData(1, Qt::Vertical).toString(), QStringLiteral("*"));
    QCOMPARE(m_document->modelKvx()->objectName(), KVXSqlTableModel::tr("KVX"));
    QVERIFY(m_document->modelEntryAll()->objectName().isEmpty());
    QCOMPARE(KVXSqlTableModel::kindName(27), QString());

    // Maps a company id to the one that shall replace it. Collecting adds the ids in use with -1,
    // meaning no replacement yet, and leaves known entries alone: company 2 keeps its 99, company
    // 3 is added, and the values 0 and -1 are no companies and stay out.
    QMap<int, int> ids { { 2, 99 } };
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    for (int company : { 0, 2, 3, -1 })
        workforce->appendRow({ { QStringLiteral("entry_id"), m_entryId },
                               { QStringLiteral("comment"), QStringLiteral("") },
                               { QStringLiteral("person_count"), 1 },
                               { QStringLiteral("person_type"), QStringLiteral("") },
                               { QStringLiteral("pos"), 1 },
                               { QStringLiteral("company_id"), company } });
    workforce->collectCompanyIds(ids);
    QCOMPARE(ids, (QMap<int, int> { { 2, 99 }, { 3, -1 } }));
    // Row 1 refers to company 2 and gets 99. Row 2 refers to company 3, whose entry is still -1,
    // so it has to keep its id.
    workforce->replaceCompanyIds(ids);
    QCOMPARE(workforce->fieldData(1, QStringLiteral("company_id")).toInt(), 99);
    QCOMPARE(workforce->fieldData(2, QStringLiteral("company_id")).toInt(), 3);
}

// The depth counts the guards still open, and the document must bring it back to 0 even when a
// commit fails, or later transactions would count as nested ones.
void TstSqlTableModel::transactionsNestAndReportFailedCommit()
{
    QCOMPARE(m_document->transactionDepth(), 0);
    {
        KVXTransactionGuard outer(m_document);
        {
            KVXTransactionGuard inner(m_document);
            QCOMPARE(m_document->transactionDepth(), 2);
            QVERIFY(inner.end());
            QVERIFY(inner.end()); // a second end does nothing
        }
        // Still 1: neither the second end() nor the destructor of the inner guard has counted down
        // again after the first end().
        QCOMPARE(m_document->transactionDepth(), 1);
        KvxTest::shownValue(m_document->appendCompany2());
        QVERIFY(m_document->modelCompany2()->submitAll());
        // A submit inside an open transaction must leave the depth as it found it, so that the
        // outer guard still has its own level to end.
        QCOMPARE(m_document->transactionDepth(), 1);
        QVERIFY(outer.end());
    }
    QCOMPARE(m_document->transactionDepth(), 0);
    QVERIFY(!m_document->endTransaction()); // unpaired: nothing to end

    KVXTransactionGuard guard(m_document);
    // Commits behind the document's back. The database has no transaction left while the document
    // still counts one, which makes the guard's own commit fail.
    QSqlQuery(*KVXDocument::database()).exec(QStringLiteral("COMMIT TRANSACTION"));
    QVERIFY(!guard.end()); // its own COMMIT found no transaction
    QCOMPARE(m_document->transactionDepth(), 0);
}

void TstSqlTableModel::metaFlags()
{
    QCOMPARE(m_document->noFileSizeWarning(), 0);
    QVERIFY(!m_document->isExportedTo());
    m_document->setNoFileSizeWarning();
    m_document->setNoFileSizeWarning();
    QCOMPARE(m_document->noFileSizeWarning(), 1);
    // Setting the flag twice must not add a second row, and noFileSizeWarning() alone would not
    // show that.
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(
        query.exec(QStringLiteral("SELECT count(*) FROM meta WHERE key = 'NoFileSizeWarning'")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

// A model is cached per report or address list: the same id gives the same pointer, another id
// another model. Saving and closing both drop what was cached.
void TstSqlTableModel::modelsAreCachedUntilSave()
{
    KVXSqlTableModel *delays = m_document->modelEntryDelay(m_entryId);
    KVXSqlTableModel *photos = m_document->modelEntryPhoto3(m_entryId);
    QCOMPARE(m_document->modelEntryPhoto3(m_entryId), photos);
    QVERIFY(m_document->modelEntryDelay(m_entryId + 1) != delays);
    QCOMPARE(m_document->modelAddressListItems(5), m_document->modelAddressListItems(5));
    // The second call must keep the models there are; a pointer taken between the two calls has to
    // stay valid.
    m_document->ensureDocumentModels();
    KVXSqlTableModel *meta = m_document->modelMeta();
    m_document->ensureDocumentModels();
    QCOMPARE(m_document->modelMeta(), meta);
    // A QPointer turns null when its object is deleted, so it can be asked after the save, whereas
    // the plain pointer must not be used any more.
    QPointer<KVXSqlTableModel> watched(delays);
    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(watched.isNull());
    // After a save the document is open again and has its own models, whereas after close() the
    // accessors return null.
    QVERIFY(m_document->modelMeta());
    QVERIFY(!KvxTest::shown(m_document->close()));
    QVERIFY(!m_document->modelMeta());
    QVERIFY(!m_document->modelEntryAll());
    // Opens the file again so that cleanup() finds an open document, as after the other tests.
    KVX_VERIFY_OK(m_document->open(m_dir->filePath(QStringLiteral("m.wj2"))));
}

// The "category" is the position in the accessor table of the test below and "kind" is the model's
// own number; the two differ, as with 5 and 3 for the deficiencies. The filters name report 17
// because the test asks for that number. An empty "title" means the column has no title of its own
// and shows the field name.
void TstSqlTableModel::categoryModelConfiguration_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("sectionId");
    QTest::addColumn<QString>("titledField");
    QTest::addColumn<QString>("title");
    QTest::newRow("deficiencies") << 5 << 3 << "entry_id = '17' AND type = '4'" << 2 << "date"
                                  << "Beseitigung";
    QTest::newRow("acceptances") << 6 << 4 << "entry_id = '17' AND type = '3'" << 4 << "date"
                                 << "";
    // The title is written as UTF-8 bytes, and Qt Test reads such a literal as UTF-8 for a QString
    // column.
    QTest::newRow("workforce sigma") << 1 << 0 << "entry_id = '17'" << 8 << "person_count"
                                     << "\xce\xa3";
    QTest::newRow("time recording sigma") << 2 << 23 << "entry_id = '17'" << 0 << "person_count"
                                          << "\xce\xa3";
    QTest::newRow("material photos") << 11 << 26 << "entry_id = '17' AND type = '5'" << 0 << "pos"
                                     << "Position";
    QTest::newRow("concerns") << 18 << 21 << "entry_id = '17'" << 10 << "description"
                              << "Beschreibung";
    QTest::newRow("deliveries") << 16 << 12 << "entry_id = '17'" << 0 << "company_id"
                                << "Eingegangen bei";
}

void TstSqlTableModel::categoryModelConfiguration()
{
    QFETCH(int, category);
    QFETCH(int, kind);
    QFETCH(QString, filter);
    QFETCH(int, sectionId);
    QFETCH(QString, titledField);
    QFETCH(QString, title);
    // The order is the category numbering, so an entry must not be moved: 5 picks modelEntryDfcy,
    // 11 picks modelEntryPhoto5 and 18 picks modelEntryConcern.
    KVXSqlTableModel *(KVXDocument::*const accessors[])(int)
        = { &KVXDocument::modelEntryAttendee,
            &KVXDocument::modelEntryWorkforce,
            &KVXDocument::modelEntryTimeRecording,
            &KVXDocument::modelEntryDelay,
            &KVXDocument::modelEntryObstruction,
            &KVXDocument::modelEntryDfcy,
            &KVXDocument::modelEntryAcceptance,
            &KVXDocument::modelEntryPhoto1,
            &KVXDocument::modelEntryPhoto2,
            &KVXDocument::modelEntryPhoto3,
            &KVXDocument::modelEntryPhoto4,
            &KVXDocument::modelEntryPhoto5,
            &KVXDocument::modelEntryDirective,
            &KVXDocument::modelEntryAuxiliaryservice,
            &KVXDocument::modelEntryConstructionmeasure,
            &KVXDocument::modelEntryConstructionmaterial,
            &KVXDocument::modelEntryScheduleddelivery,
            &KVXDocument::modelEntryTelephoneNotice,
            &KVXDocument::modelEntryConcern,
            &KVXDocument::modelEntryEquipment };
    KVXSqlTableModel *model = (m_document->*accessors[category])(17);
    QCOMPARE(model->kind(), kind);
    QCOMPARE(model->filter(), filter);
    QCOMPARE(model->sectionId, sectionId);
    // Rows stay pending until submitAll() only with this strategy; the other edit strategies would
    // write changes by themselves.
    QCOMPARE(model->editStrategy(), QSqlTableModel::OnManualSubmit);
    const int column = model->fieldIndex(titledField);
    // fieldIndex() gives -1 for an unknown field, so a renamed column is reported here and not as
    // a wrong title.
    QVERIFY(column >= 0);
    const QVariant header = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    QCOMPARE(header.toString(), title.isEmpty() ? titledField : QString::fromUtf8(title.toUtf8()));
}

void TstSqlTableModel::reportDates()
{
    KVXAllEntryTableModel *entries = m_document->modelEntryAll();
    // The spy has to be connected before the first change, since the test also counts signals that
    // should not come.
    QSignalSpy dates(entries, &KVXAllEntryTableModel::reportDatesChanged);
    const QDate day(2024, 4, 9);
    QVERIFY(entries->setFieldData(0, QStringLiteral("number"), QStringLiteral("005")));
    // The dates are gathered from a zero timer: once the events queued now
    // have run, a change of another column would have said its dates.
    QVERIFY(KvxTest::drainEvents());
    QCOMPARE(dates.count(), 0); // another column: nothing
    QVERIFY(entries->setFieldData(0, QStringLiteral("inspection_date"), day));
    QVERIFY(entries->submitAll());
    // The signal comes later from the event loop, so the check waits for it. It may come more than
    // once, because both the change and the submit can set it off.
    QTRY_VERIFY(dates.count() >= 1);
    const int second = KvxTest::shownValue(m_document->appendEntry());
    QVERIFY(entries->setFieldData(second, QStringLiteral("inspection_date"), day));
    QVERIFY(entries->submitAll());
    // Drops the signals of the steps above, so the count of 1 belongs to updateDates() alone. That
    // call signals before it returns, as nothing waits here.
    dates.clear();
    entries->updateDates();
    QCOMPARE(dates.count(), 1);
    // Two reports share the day, yet the list holds it once.
    QCOMPARE(dates.first().first().value<QList<QDate>>(), QList<QDate> { day });
}

void TstSqlTableModel::temporaryNames()
{
    const QString plain = m_document->tempFileName();
    const QString pdf = m_document->tempFileName(QStringLiteral("pdf"));
    QVERIFY(plain.startsWith(KVXTempDir::path() + QStringLiteral("/wjt_temp.")));
    // The name ends in two numbers separated by a dot. The end anchor makes sure that nothing
    // follows them when no extension was asked for.
    QVERIFY(QRegularExpression(QStringLiteral("/wjt_temp\\.\\d+\\.\\d+$")).match(plain).hasMatch());
    QVERIFY(pdf.endsWith(QStringLiteral(".pdf")));
    QString handedOut;
    {
        // The inner block ends the life of this second document while the test goes on, so the
        // file can be looked for afterwards.
        KVXDocument other;
        handedOut = other.getFreeTempFile(QStringLiteral("txt"));
        QFile file(handedOut);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Closed before the document goes, because Windows does not delete a file that is still
        // open.
        file.close();
        // Without this check the one after the block would also pass for a file that was never
        // there.
        QVERIFY(QFileInfo::exists(handedOut));
    }
    QVERIFY(!QFileInfo::exists(handedOut)); // gone with the document object
}

// In "order", 0 stands for ascending and 1 for descending. The statement is the full text
// expected, so a change in its wording has to be made here too.
void TstSqlTableModel::companyListStatement_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("statement");
    QTest::newRow("first list as it starts")
        << 1 << "category" << 0 << "SELECT * FROM company WHERE category==1 ORDER BY category ASC";
    QTest::newRow("second list by last name, descending")
        << 2 << "lastname" << 1 << "SELECT * FROM company WHERE category==2 ORDER BY lastname DESC";
    // The column is refused and takes its order with it: the statement stays at category
    // ascending, the sort set at the start of the test, although 1 for descending was passed.
    QTest::newRow("a foreign column keeps the sort")
        << 2 << "id; DROP TABLE company" << 1
        << "SELECT * FROM company WHERE category==2 ORDER BY category ASC";
    QTest::newRow("no third list") << 3 << "city" << 0 << QString();
}

// The company list printout's statement takes the sort the user chose for
// the list, and a column of table company only.
void TstSqlTableModel::companyListStatement()
{
    QFETCH(int, list);
    QFETCH(QString, column);
    QFETCH(int, order);
    QFETCH(QString, statement);
    // The chosen sort is global and outlives a data row, so both lists are set back first.
    // Otherwise the refused sort would be compared with whatever the row before had left.
    for (int each : { 1, 2 })
        QVERIFY(WjGlobals::setCompanyListSort(each, QStringLiteral("category"), 0));
    // The result is not checked, because some rows pass a sort that is not taken; the statement
    // tells what became of it.
    WjGlobals::setCompanyListSort(list, column, order);
    QCOMPARE(KVXPrintoutReader::companyListStatement(list), statement);
}

// The printout lists the companies of the list in the chosen order, without
// the copies frozen into finished reports.
void TstSqlTableModel::companyListRowsFollowTheSort()
{
    KVXSqlTableModel *companies = m_document->modelCompany1();
    // Neither ascending nor descending, so the order found later cannot come from the order of
    // adding.
    const QStringList added { "Berg", "Zander", "Adler", "Cramer" };
    for (const QString &name : added) {
        const int row = KvxTest::shownValue(m_document->appendCompany1(QString()));
        QVERIFY(companies->setFieldData(row, QStringLiteral("lastname"), name));
        // The negative category marks a copy frozen out of the first list. By last name descending
        // Zander would come first, so a copy let through would show at once.
        if (name == QLatin1String("Zander"))
            QVERIFY(companies->setFieldData(row, QStringLiteral("category"), -1));
    }
    QVERIFY(companies->submitAll());
    QVERIFY(WjGlobals::setCompanyListSort(1, QStringLiteral("lastname"), 1));
    KVXPrintRows rows;
    KVX_VERIFY_OK(KVXPrintoutReader::companyListRows(1, rows));
    QStringList names;
    for (const KVXPrintRow &row : rows) {
        // The new document's own companies stay out of the comparison.
        if (added.contains(row.text(QStringLiteral("lastname"))))
            names << row.text(QStringLiteral("lastname"));
    }
    QCOMPARE(names, QStringList({ "Cramer", "Berg", "Adler" }));
    // Puts the global sort back, since it would stay set after this document is closed.
    QVERIFY(WjGlobals::setCompanyListSort(1, QStringLiteral("category"), 0));
}

// The project data dialog lists the companies in use; the document's own
// passes also see the copies frozen into finished reports. Switching keeps
// what was typed.
void TstSqlTableModel::companyListsShowListedOrFrozenRows()
{
    KVXSqlTableModel *companies = m_document->modelCompany2();
    const int listed = KvxTest::shownValue(m_document->appendCompany2());
    const int frozen = KvxTest::shownValue(m_document->appendCompany2());
    QVERIFY(companies->setFieldData(listed, QStringLiteral("lastname"), QStringLiteral("Adler")));
    QVERIFY(companies->setFieldData(frozen, QStringLiteral("lastname"), QStringLiteral("Berg")));
    // As -1 does for the first list, -2 marks a copy frozen out of the second.
    QVERIFY(companies->setFieldData(frozen, QStringLiteral("category"), -2));
    QVERIFY(companies->submitAll());
    // Fetches the remaining rows before reading, and sorts the names so that the comparisons
    // depend on which rows are shown and not on their order.
    const auto names = [companies] {
        QStringList found;
        for (int row = 0; row < companies->rowCount(QModelIndex(), true); ++row)
            found << companies->fieldData(row, QStringLiteral("lastname")).toString();
        found.sort();
        return found;
    };
    QCOMPARE(names(), QStringList({ "Adler", "Berg" }));

    // This edit is left pending on purpose. Changing the filter selects the rows anew, which would
    // throw pending edits away, so showCompanyRows() has to write them first.
    QVERIFY(companies->setFieldData(0, QStringLiteral("city"), QStringLiteral("Celle")));
    QVERIFY(companies->showCompanyRows(KVXSqlTableModel::CompanyRows::Listed));
    QCOMPARE(names(), QStringList({ "Adler" }));
    QSqlQuery query(*KVXDocument::database());
    // Asks the database itself, because row 0 may be the frozen copy, which the model no longer
    // shows at this point.
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM company WHERE city = 'Celle'")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);

    QVERIFY(companies->showCompanyRows(KVXSqlTableModel::CompanyRows::WithFrozenCopies));
    QCOMPARE(names(), QStringList({ "Adler", "Berg" }));
    // The other list and the other tables stay as they are.
    QVERIFY(m_document->modelCompany1()->showCompanyRows(KVXSqlTableModel::CompanyRows::Listed));
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    const QString workforceRows = workforce->filter();
    // On a model of another table the call succeeds and does nothing, so a caller need not check
    // which model it holds.
    QVERIFY(workforce->showCompanyRows(KVXSqlTableModel::CompanyRows::Listed));
    QCOMPARE(workforce->filter(), workforceRows);
}

// The time recording dialog shows the records of one workforce row and gives
// the report's model back with all of them.
void TstSqlTableModel::timeRecordsOfTheReportOrOneCrew()
{
    const int first = KvxTest::shownValue(m_document->appendEntryWorkforce(m_entryId));
    const int second = KvxTest::shownValue(m_document->appendEntryWorkforce(m_entryId));
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    QVERIFY(workforce->submitAll());
    const int firstId = workforce->fieldData(first, QStringLiteral("id")).toInt();
    const int secondId = workforce->fieldData(second, QStringLiteral("id")).toInt();
    // Two records for the first workforce row and one for the second, so the lists expected below
    // differ in length as well as in ids.
    for (int crew : { firstId, firstId, secondId })
        QVERIFY(!KvxTest::shown(m_document->appendEntryTimeRecording(m_entryId, crew)));
    KVXSqlTableModel *times = m_document->modelEntryTimeRecording(m_entryId);
    QVERIFY(times->submitAll());
    // A record of another report never shows.
    const int other = KvxTest::shownValue(m_document->appendEntry());
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int otherId = m_document->modelEntryAll()->fieldData(other, QStringLiteral("id")).toInt();
    // This record carries the same workforce id but another report. A filter on the workforce id
    // alone would let it through, and the first list below would have three entries instead of
    // two.
    QVERIFY(!KvxTest::shown(m_document->appendEntryTimeRecording(otherId, firstId)));
    QVERIFY(m_document->modelEntryTimeRecording(otherId)->submitAll());

    // Unlike the company names above, these are not sorted, so the comparisons below also fix the
    // order of the rows.
    const auto crews = [times] {
        QList<int> found;
        for (int row = 0; row < times->rowCount(QModelIndex(), true); ++row)
            found << times->fieldData(row, QStringLiteral("workforce_id")).toInt();
        return found;
    };
    times->showTimeRecords(m_entryId, firstId);
    QCOMPARE(crews(), QList<int>({ firstId, firstId }));
    times->showTimeRecords(m_entryId, secondId);
    QCOMPARE(crews(), QList<int>({ secondId }));
    // Without a workforce id the filter goes back to the whole report. The model is the cached one
    // that other users of the report get too, so a narrowed filter would stay in force for them.
    times->showTimeRecords(m_entryId);
    QCOMPARE(crews(), QList<int>({ firstId, firstId, secondId }));
}

KVX_TEST_MAIN(TstSqlTableModel, KvxTest::DocumentApp)
#include "tst_sqltablemodel.moc"

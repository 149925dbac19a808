// Which cell editor type every column of every document table gets.
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxitemdelegatebase.h"

#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using ModelGetter = std::function<KVXSqlTableModel *(KVXDocument &, int entryId)>;
// The getter travels through a test data column, and QTest::addColumn and QFETCH carry values by
// QMetaType, so the alias has to be declared as a metatype before the data function uses it.
Q_DECLARE_METATYPE(ModelGetter)

class TstEditorMap : public QObject
{
    Q_OBJECT

private slots:
    void mapPerModel_data();
    void mapPerModel();
    void eachCallMakesANewDelegateOwnedByTheModel();
    void everyModelGetsTheCellEditorsWithoutSetUp();
};

void TstEditorMap::mapPerModel_data()
{
    QTest::addColumn<ModelGetter>("getter");
    QTest::addColumn<QString>("expected");
    // Wraps a member function that takes an entry id, so that most rows name just the member. The
    // pointer is captured by value because the returned getter runs long after this call has
    // ended. Getters with another signature, at the end of the table, bring their own lambda.
    auto entry = [](KVXSqlTableModel *(KVXDocument::*get)(int)) {
        return ModelGetter([get](KVXDocument &d, int id) { return (d.*get)(id); });
    };
    // The expected text lists field name and editor type as "name=number", parted by blanks. It
    // has to be complete: a column the delegate maps but the row leaves out fails the test just as
    // a wrong number does.
    QTest::newRow("attendees") << entry(&KVXDocument::modelEntryAttendee)
                               << "company_id=1 comment=24";
    QTest::newRow("workforce") << entry(&KVXDocument::modelEntryWorkforce)
                               << "company_id=2 comment=25 person_count=38 person_type=38 "
                                  "man_hours=38";
    QTest::newRow("time recording")
        << entry(&KVXDocument::modelEntryTimeRecording)
        << "person_count=15 person_type=5 time_from=44 time_to=44 breaks=42 hours=43";
    QTest::newRow("obstructions") << entry(&KVXDocument::modelEntryObstruction)
                                  << "description=18 company_id=2 date=35";
    QTest::newRow("deficiencies") << entry(&KVXDocument::modelEntryDfcy)
                                  << "description=19 company_id=2 date=35";
    QTest::newRow("delays") << entry(&KVXDocument::modelEntryDelay)
                            << "description=20 company_id=2 date=35";
    QTest::newRow("acceptances") << entry(&KVXDocument::modelEntryAcceptance)
                                 << "description=21 company_id=2 date=35";
    QTest::newRow("directives") << entry(&KVXDocument::modelEntryDirective)
                                << "description=23 company_id=3";
    QTest::newRow("additional services")
        << entry(&KVXDocument::modelEntryAuxiliaryservice) << "description=22 company_id=3";
    QTest::newRow("photos") << entry(&KVXDocument::modelEntryPhoto2)
                            << "comment=30 date=13 company_id=2";
    QTest::newRow("measures") << entry(&KVXDocument::modelEntryConstructionmeasure)
                              << "description=6 timefrom=14 timeto=14 location=33 kks=34 "
                                 "company_id=2";
    QTest::newRow("materials") << entry(&KVXDocument::modelEntryConstructionmaterial)
                               << "company_id=2 material=7 quantity=39 unit=45 process=8 note=9 "
                                  "conditions=10 workflow=11 document=31";
    QTest::newRow("deliveries") << entry(&KVXDocument::modelEntryScheduleddelivery)
                                << "deliverynumber=26 deliveryindex=27 deliverydate=13 "
                                   "company_id=17 comment=28 document=31";
    QTest::newRow("telephone notices")
        << entry(&KVXDocument::modelEntryTelephoneNotice) << "description=36 company_id=17 time=14";
    QTest::newRow("concerns") << entry(&KVXDocument::modelEntryConcern)
                              << "description=37 company_id=2";
    QTest::newRow("equipment") << entry(&KVXDocument::modelEntryEquipment)
                               << "equipment=46 operating_zone=46 company_id=2 entry_time=47 "
                                  "exit_time=48 operating_time=49 downtime=50 "
                                  "downtime_reasons=46 comment=46";
    QTest::newRow("report list")
        << ModelGetter([](KVXDocument &d, int) -> KVXSqlTableModel * { return d.modelEntryAll(); })
        << "inspection_date=13 inspection_time_from=14 inspection_time_to=14 env_time=14 "
           "construction_material_sample=4 print_notice=4 print_telephone_notice=4";
    QTest::newRow("address list items")
        << ModelGetter([](KVXDocument &d, int) { return d.modelAddressListItems(1); })
        << "active=16 bcc=16";
    // An empty expectation is a real check: splitting it gives an empty list, so the delegate may
    // not map a single column here.
    QTest::newRow("company list") << ModelGetter([](KVXDocument &d, int) {
        return d.modelCompany1();
    }) << "";
}

void TstEditorMap::mapPerModel()
{
    QFETCH(ModelGetter, getter);
    QFETCH(QString, expected);
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    // A new document must already have an entry in row 0 of its entry list; its id is what the
    // per-entry getters are called with.
    const int entryId = document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *model = getter(document, entryId);
    QVERIFY(model);
    // Has to be asked before forModel(): the same question after it expects true, so the pair
    // shows that making the delegate is what switches the check states on.
    QVERIFY(!model->checkStatesEditable());
    // The 3 has no meaning of its own here; it only has to come back unchanged from
    // registerIndex().
    KVXItemDelegateBase *delegate = KVXItemDelegate::forModel(model, 3);
    QCOMPARE(delegate->registerIndex(), 3);
    QVERIFY(model->checkStatesEditable());
    QStringList dump;
    const QMap<int, int> &types = delegate->columnTypes();
    // The map's keys are column numbers, which the record turns into field names. A company_id
    // column of type 2 thus becomes "company_id=2", the form the rows are written in.
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        dump << QStringLiteral("%1=%2").arg(model->record().fieldName(it.key())).arg(it.value());
    // Closed ahead of the comparison, because a failing QCOMPARE leaves the function at once and
    // would skip a close placed after it. The dump holds its own strings by now and needs the
    // model no longer.
    KvxTest::shown(document.close());
    // Compared as sets: the order of columns is the schema's business.
    QStringList wanted = expected.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    wanted.sort();
    dump.sort();
    QCOMPARE(dump, wanted);
}

// Two calls with the same model and the same index must give two objects, not one kept from the
// first call. As both have the model as parent, Qt deletes them together with it and the caller
// must not.
void TstEditorMap::eachCallMakesANewDelegateOwnedByTheModel()
{
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    KVXSqlTableModel *model = document.modelEntryWorkforce(
        document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt());
    KVXItemDelegateBase *first = KVXItemDelegate::forModel(model, 0);
    KVXItemDelegateBase *second = KVXItemDelegate::forModel(model, 0);
    QVERIFY(first != second);
    QCOMPARE(first->parent(), model);
    QCOMPARE(second->parent(), model);
    // The editor's reports reach listeners of the model, whichever delegate made them.
    QSignalSpy hours(model, &KVXSqlTableModel::hoursChangedByUser);
    QSignalSpy times(model, &KVXSqlTableModel::timeRecordingTimeChangedByUser);
    // Each delegate emits a different signal, so a model that listened only to the newest or only
    // to the first one would miss a report. A count of exactly 1 also rules out a report passed on
    // twice.
    emit second->hoursChangedByUser(model->index(0, 6));
    emit first->timeRecordingTimeChangedByUser(QModelIndex(), true);
    QCOMPARE(hours.count(), 1);
    QCOMPARE(times.count(), 1);
    // Index 1 is the signal's second argument, the true emitted above; it must come through along
    // with the report.
    QCOMPARE(times.at(0).at(1).toBool(), true);
    KvxTest::shown(document.close());
}

void TstEditorMap::everyModelGetsTheCellEditorsWithoutSetUp()
{
    // No window, no installation: a model's view still edits with the real
    // cell editors, not Qt's plain ones.
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    KVXSqlTableModel *model = document.modelEntryConcern(
        document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt());
    KVXItemDelegateBase *delegate = KVXItemDelegate::forModel(model, 2);
    // forModel() returns the base type, so the cast is needed to prove that the object is the full
    // delegate.
    QVERIFY(qobject_cast<KVXItemDelegate *>(delegate));
    // The column is looked up by name, which keeps the test free of the column order. For the same
    // field the "concerns" row of mapPerModel_data() expects 37; here the type is checked by its
    // enumerator.
    QCOMPARE(delegate->columnType(model->fieldIndex(QStringLiteral("description"))),
             int(KVXItemDelegate::ConcernText));
    KvxTest::shown(document.close());
}

KVX_TEST_MAIN(TstEditorMap, KvxTest::DocumentApp)
#include "tst_editormap.moc"

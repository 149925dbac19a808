// Drag and drop of report-table rows through the model: what a drop writes
// to the file, and that a payload not naming this model's rows writes nothing.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// Drives the report-table models of an open document as a view would: a test writes rows straight
// into the file, has a model read them, packs a drag with mimeData() or by hand, and passes it to
// dropMimeData(). The outcome is then read back by SQL, so the checks cover what the file holds
// and not just what the model shows. Accepted moves and copies are pinned down per table, since
// attendees, workforce, photos and time records each follow their own rule. Refused drops must
// return false and leave the rows as they were. Each test works on a new document and its first
// report.
class TstDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowMoveRotatesIds_data();
    void rowMoveRotatesIds();
    void workforceMoveChangesOnlyPositions();
    void photoBlockMove_data();
    void photoBlockMove();
    void photoSelectionWithGapIsRefused();
    void copyKeepsTheTargetsOwnFields();
    void timeRecordCopyStaysBuffered();
    void progressRowsOfDifferentKindsDoNotMix();
    void refusedDropsWriteNothing_data();
    void refusedDropsWriteNothing();

private:
    void insert(const QString &table, const QVariantMap &values);
    QString rows(const QString &sql);
    QMimeData *payload(const QString &table, const QByteArray &bytes);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Id of the report the inserted rows belong to. The per-report models are asked for with the
    // same id, so a row inserted under another id would not belong to the report under test.
    int m_entryId = 0;
    // The window's user: what a drop refuses reaches the boxes.
    KVXMessage::WindowUser m_user;
};

// QtTest runs this before each test function and again for each data row, so fixed ids such as 1
// to 4 can be inserted every time without colliding with an earlier run.
void TstDragDrop::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("d.wj2")));
    // The user has to be set before any drop, because a refusal is told through it. It is a member
    // of the test object and so outlives the document that points to it.
    m_document->setUser(&m_user);
    // A new document already has one report at row 0. The tests hang their rows on it instead of
    // appending their own.
    m_entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
}

void TstDragDrop::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// Rows written straight into the file, with the ids the test names.
void TstDragDrop::insert(const QString &table, const QVariantMap &values)
{
    KvxTest::insertRow(table, values);
}

// The rows of a query as "a|b c|d" for comparing with the expected text.
QString TstDragDrop::rows(const QString &sql)
{
    return KvxTest::queryRows(sql);
}

// Builds a payload by hand, so that a test can send bytes or a table name that dragging a real row
// of the model would not give. The caller owns the result and wraps it in a unique_ptr.
QMimeData *TstDragDrop::payload(const QString &table, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/vnd.werkjournal2.") + table, bytes);
    return data;
}

void TstDragDrop::rowMoveRotatesIds_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    // The ids stay in place as 1 to 4 and the contents rotate through them. Moving row 0 onto row
    // 2 puts A under id 3, while B and C each slip up by one id and D, outside the range, keeps id
    // 4.
    QTest::newRow("A onto C") << 0 << 2 << "1|B 2|C 3|A 4|D";
    QTest::newRow("D onto B") << 3 << 1 << "1|A 2|D 3|B 4|C";
}

void TstDragDrop::rowMoveRotatesIds()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QString, expected);
    const QStringList names { "A", "B", "C", "D" };
    for (int i = 0; i < names.size(); ++i)
        insert(QStringLiteral("entry_attendee"),
               { { "id", i + 1 }, { "entry_id", m_entryId }, { "comment", names.at(i) } });
    KVXSqlTableModel *model = m_document->modelEntryAttendee(m_entryId);
    // The rows went into the file past the model, so it has to read them before it can be asked
    // for indexes.
    model->select();
    QCOMPARE(model->rowCount(), 4);
    // Watches the model from here on and turns broken model signals or indexes during the drop
    // into test failures, so it has to exist before the drop.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(source, 3) }));
    // A plain table's payload is the row number as bare text.
    QCOMPARE(data->data(model->mimeType()), QByteArray::number(source));
    // The signal has two overloads. The attendee model announces the new place as an index,
    // whereas the photo test below listens for the row and column form.
    QSignalSpy focus(model, qOverload<const QModelIndex &>(&KVXSqlTableModel::setItemFocus));
    // Row and column -1 with a valid parent index is Qt's form for a drop directly on an item,
    // here the target row.
    QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(target, 3)));
    QCOMPARE(rows(QStringLiteral("SELECT id, comment FROM entry_attendee")), expected);
    QCOMPARE(focus.count(), 1);
    QCOMPARE(focus.at(0).at(0).toModelIndex(), model->index(target, 3));
}

void TstDragDrop::workforceMoveChangesOnlyPositions()
{
    const QStringList names { "A", "B", "C", "D" };
    for (int i = 0; i < names.size(); ++i)
        insert(QStringLiteral("entry_workforce"),
               { { "id", 11 + i },
                 { "entry_id", m_entryId },
                 { "comment", names.at(i) },
                 { "person_count", i + 1 },
                 { "person_type", QStringLiteral("Maurer") },
                 { "pos", i + 1 } });
    // Time records point at workforce rows by id, here at the moved row 11 and at the drop target
    // 13. If a move rotated ids as it does for attendees, id 11 would afterwards hold B and its
    // record would belong to the wrong row.
    for (int workforceId : { 11, 13 })
        insert(QStringLiteral("entry_time_recording"),
               { { "entry_id", m_entryId },
                 { "workforce_id", workforceId },
                 { "person_count", 1 },
                 { "person_type", QStringLiteral("Maurer") } });
    KVXSqlTableModel *model = m_document->modelEntryWorkforce(m_entryId);
    model->select();
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 3) }));
    QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(2, 3)));
    // A moves from position 1 to 3 and keeps id 11. B and C each move up one position, D stays at
    // 4, and the head counts travel with their rows.
    QCOMPARE(rows(QStringLiteral("SELECT id, comment, pos, person_count FROM entry_workforce "
                                 "ORDER BY pos")),
             QStringLiteral("12|B|1|2 13|C|2|3 11|A|3|1 14|D|4|4"));
    QCOMPARE(rows(QStringLiteral("SELECT workforce_id FROM entry_time_recording ORDER BY id")),
             QStringLiteral("11 13"));
    // The model already shows the new order without another select() from the test.
    QCOMPARE(model->fieldData(2, QStringLiteral("comment")).toString(), QStringLiteral("A"));
}

void TstDragDrop::photoBlockMove_data()
{
    QTest::addColumn<QList<int>>("block");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("positions");
    QTest::addColumn<int>("newFirst");
    // The block is listed as 4, 3 to show that the order of selection does not matter: P3 still
    // lands before P4. Moving up, the block starts at the target row, so its new first row is 1
    // and P1 and P2 shift down by two.
    QTest::newRow("rows 3-4 onto row 1")
        << QList<int> { 4, 3 } << 1 << "P0|1 P1|4 P2|5 P3|2 P4|3 P5|6" << 1;
    // Moving down, the block ends at the target row. Two rows dropped on row 3 therefore start at
    // 3 - 2 + 1 = 2, which gives P0 and P1 the positions 3 and 4, as pos counts from 1 and rows
    // from 0.
    QTest::newRow("rows 0-1 onto row 3")
        << QList<int> { 0, 1 } << 3 << "P0|3 P1|4 P2|1 P3|2 P4|5 P5|6" << 2;
    QTest::newRow("one photo down")
        << QList<int> { 1 } << 4 << "P0|1 P1|5 P2|2 P3|3 P4|4 P5|6" << 4;
}

void TstDragDrop::photoBlockMove()
{
    QFETCH(QList<int>, block);
    QFETCH(int, target);
    QFETCH(QString, positions);
    QFETCH(int, newFirst);
    for (int i = 0; i < 6; ++i)
        insert(QStringLiteral("entry_photo"),
               { { "id", 21 + i },
                 { "entry_id", m_entryId },
                 { "pos", i + 1 },
                 { "type", 1 },
                 { "caption", QStringLiteral("P%1").arg(i) },
                 { "comment", QString("") },
                 { "date", QStringLiteral("2026-12-01") } });
    KVXSqlTableModel *model = m_document->modelEntryPhoto1(m_entryId);
    model->select();
    QModelIndexList dragged;
    // Two cells are dragged per photo, as a selection across columns would give. The row count
    // checked at the end must still be the number of photos, not of cells.
    for (int row : block) {
        dragged << model->index(row, 4) << model->index(row, 5); // only captions count
    }
    std::unique_ptr<QMimeData> data(model->mimeData(dragged));
    // Photos can only be moved; the model does not offer copying.
    QCOMPARE(model->supportedDropActions(), Qt::DropActions(Qt::MoveAction));
    QSignalSpy focus(model, qOverload<int, int>(&KVXSqlTableModel::setItemFocus));
    QSignalSpy reselect(model, &KVXSqlTableModel::reselectRows);
    QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(target, 5)));
    QCOMPARE(rows(QStringLiteral("SELECT caption, pos FROM entry_photo ORDER BY id")), positions);
    // The focus goes to the first row of the block at its new place, in the column of the drop
    // target. The reselect signal carries the same first row and the block's length, enough to
    // mark the whole block again.
    QCOMPARE(focus.count(), 1);
    QCOMPARE(focus.at(0).at(0).toInt(), newFirst);
    QCOMPARE(focus.at(0).at(1).toInt(), 5);
    QCOMPARE(reselect.count(), 1);
    QCOMPARE(reselect.at(0).at(0).toInt(), newFirst);
    QCOMPARE(reselect.at(0).at(1).toInt(), block.size());
}

void TstDragDrop::photoSelectionWithGapIsRefused()
{
    for (int i = 0; i < 4; ++i)
        insert(QStringLiteral("entry_photo"),
               { { "id", 21 + i },
                 { "entry_id", m_entryId },
                 { "pos", i + 1 },
                 { "type", 1 },
                 { "caption", QStringLiteral("P%1").arg(i) },
                 { "comment", QString("") },
                 { "date", QStringLiteral("2026-12-01") } });
    KVXSqlTableModel *model = m_document->modelEntryPhoto1(m_entryId);
    model->select();
    // The recorder has to stand before the drop: it catches the box the refusal would open and
    // answers it with Ok, so the test does not wait for a click.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Rows 1 and 3 are dragged without row 2 between them, so the selection is no closed block.
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(1, 5), model->index(3, 5) }));
    QVERIFY(!model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(0, 5)));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().at(0).title, QStringLiteral("Drag&Drop-Fehler"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Sie können nur einzelne Bilder oder geschlossene Bereiche "
                            "verschieben!"));
    QCOMPARE(rows(QStringLiteral("SELECT pos FROM entry_photo ORDER BY id")),
             QStringLiteral("1 2 3 4"));
}

void TstDragDrop::copyKeepsTheTargetsOwnFields()
{
    insert(QStringLiteral("entry_workforce"),
           { { "id", 11 },
             { "entry_id", m_entryId },
             { "company_id", 5 },
             { "comment", QStringLiteral("Schalung") },
             { "person_count", 3 },
             { "person_type", QStringLiteral("Zimmerer") },
             { "man_hours", 24.0 },
             { "pos", 1 } });
    insert(QStringLiteral("entry_workforce"),
           { { "id", 12 },
             { "entry_id", m_entryId },
             { "company_id", 6 },
             { "comment", QStringLiteral("Aushub") },
             { "person_count", 2 },
             { "person_type", QStringLiteral("Baggerfahrer") },
             { "pos", 2 } });
    KVXSqlTableModel *model = m_document->modelEntryWorkforce(m_entryId);
    model->select();
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 3) }));
    QVERIFY(model->dropMimeData(data.get(), Qt::CopyAction, -1, -1, model->index(1, 3)));
    // Only the company and the comment come over from row 11. Row 12 keeps its own head count 2,
    // its type Baggerfahrer, its empty man-hours and its position 2.
    QCOMPARE(rows(QStringLiteral("SELECT id, company_id, comment, person_count, person_type, "
                                 "man_hours, pos FROM entry_workforce ORDER BY id")),
             QStringLiteral("11|5|Schalung|3|Zimmerer|24|1 12|5|Schalung|2|Baggerfahrer||2"));
}

void TstDragDrop::timeRecordCopyStaysBuffered()
{
    for (int i = 0; i < 2; ++i)
        insert(QStringLiteral("entry_time_recording"),
               { { "id", 31 + i },
                 { "entry_id", m_entryId },
                 { "workforce_id", 11 + i },
                 { "person_count", 1 + i },
                 { "person_type", QStringLiteral("T%1").arg(i) },
                 { "time_from", QStringLiteral("07:00:00") },
                 { "breaks", 30 * i } });
    KVXSqlTableModel *model = m_document->modelEntryTimeRecording(m_entryId);
    model->select();
    // Taken before the drop to show that the copy changes the model alone. The file has to stay
    // the same until submitAll().
    const QString before = rows(QStringLiteral("SELECT * FROM entry_time_recording"));
    QSignalSpy hours(model, &KVXSqlTableModel::calculateHours4TimeRecording);
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 4) }));
    QVERIFY(model->dropMimeData(data.get(), Qt::CopyAction, -1, -1, model->index(1, 4)));
    // The copy asks once for the hours to be worked out again, since it brings in other values.
    QCOMPARE(hours.count(), 1);
    QCOMPARE(rows(QStringLiteral("SELECT * FROM entry_time_recording")), before);
    QCOMPARE(model->fieldData(1, QStringLiteral("person_type")).toString(), QStringLiteral("T0"));
    // The link to the workforce row is the target's own and stays 12, while the person type beside
    // it is already the source's T0.
    QCOMPARE(model->fieldData(1, QStringLiteral("workforce_id")).toInt(), 12);
    QVERIFY(model->submitAll());
    // After submitting, the second record has the source's head count 1, type T0 and break 0 in
    // place of its own 2, T1 and 30.
    QCOMPARE(rows(QStringLiteral("SELECT workforce_id, person_count, person_type, breaks FROM "
                                 "entry_time_recording ORDER BY id")),
             QStringLiteral("11|1|T0|0 12|1|T0|0"));
}

void TstDragDrop::progressRowsOfDifferentKindsDoNotMix()
{
    // Both kinds of row live in the same table and differ in their type, 4 for the deficiency and
    // 1 for the delay.
    insert(QStringLiteral("entry_progress"),
           { { "id", 41 }, { "entry_id", m_entryId }, { "type", 4 }, { "description", "Riss" } });
    insert(QStringLiteral("entry_progress"),
           { { "id", 42 }, { "entry_id", m_entryId }, { "type", 1 }, { "description", "Spät" } });
    KVXSqlTableModel *deficiencies = m_document->modelEntryDfcy(m_entryId);
    KVXSqlTableModel *delays = m_document->modelEntryDelay(m_entryId);
    deficiencies->select();
    delays->select();
    std::unique_ptr<QMimeData> data(deficiencies->mimeData({ deficiencies->index(0, 3) }));
    // The payload here is not bare text but a stream of two byte arrays, the row number and then
    // the type. They have to be read in that order.
    QByteArray row;
    QByteArray type;
    QDataStream stream(data->data(deficiencies->mimeType()));
    stream >> row >> type;
    QCOMPARE(row, QByteArray("0"));
    QCOMPARE(type, QByteArray("4"));
    // Row 0 exists in the delay model too, so the row number alone would pass. It is the type 4 in
    // the payload that does not fit, and neither a copy nor a move may go through.
    QVERIFY(!delays->dropMimeData(data.get(), Qt::CopyAction, -1, -1, delays->index(0, 3)));
    QVERIFY(!delays->dropMimeData(data.get(), Qt::MoveAction, -1, -1, delays->index(0, 3)));
    QCOMPARE(rows(QStringLiteral("SELECT id, type, description FROM entry_progress ORDER BY id")),
             QStringLiteral("41|4|Riss 42|1|Spät"));
}

void TstDragDrop::refusedDropsWriteNothing_data()
{
    QTest::addColumn<QString>("mimeTable");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("targetRow");
    // Row 0 would be valid in the attendee model; only the table named in the MIME type is wrong.
    QTest::newRow("another table's rows")
        << "entry_concern" << QByteArray("0") << int(Qt::MoveAction) << 2;
    QTest::newRow("no number") << "entry_attendee" << QByteArray("x1") << int(Qt::MoveAction) << 2;
    QTest::newRow("empty payload") << "entry_attendee" << QByteArray() << int(Qt::CopyAction) << 2;
    // With four rows the last valid number is 3, so 4 is the first one past the end.
    QTest::newRow("row past the end")
        << "entry_attendee" << QByteArray("4") << int(Qt::MoveAction) << 2;
    QTest::newRow("row past the end, copy")
        << "entry_attendee" << QByteArray("17") << int(Qt::CopyAction) << 2;
    QTest::newRow("negative row") << "entry_attendee" << QByteArray("-1") << int(Qt::MoveAction)
                                  << 2;
    QTest::newRow("onto itself") << "entry_attendee" << QByteArray("1") << int(Qt::MoveAction) << 1;
    QTest::newRow("copy onto itself")
        << "entry_attendee" << QByteArray("1") << int(Qt::CopyAction) << 1;
    // The target -1 becomes an invalid index in the test, so this drop names no row to land on
    // although its payload is valid.
    QTest::newRow("between rows") << "entry_attendee" << QByteArray("1") << int(Qt::MoveAction)
                                  << -1;
}

void TstDragDrop::refusedDropsWriteNothing()
{
    QFETCH(QString, mimeTable);
    QFETCH(QByteArray, bytes);
    QFETCH(int, action);
    QFETCH(int, targetRow);
    const QStringList names { "A", "B", "C", "D" };
    for (int i = 0; i < names.size(); ++i)
        insert(QStringLiteral("entry_attendee"),
               { { "id", i + 1 }, { "entry_id", m_entryId }, { "comment", names.at(i) } });
    KVXSqlTableModel *model = m_document->modelEntryAttendee(m_entryId);
    model->select();
    // Whole rows are compared, so a change to any column would show, not just one to the comment.
    const QString before = rows(QStringLiteral("SELECT * FROM entry_attendee"));
    std::unique_ptr<QMimeData> data(payload(mimeTable, bytes));
    const QModelIndex target = targetRow < 0 ? QModelIndex() : model->index(targetRow, 3);
    // Unlike the other tests, this one passes the target row as the row argument as well as
    // through the index.
    QVERIFY(!model->dropMimeData(data.get(), Qt::DropAction(action), targetRow, -1, target));
    QCOMPARE(rows(QStringLiteral("SELECT * FROM entry_attendee")), before);
    QCOMPARE(model->rowCount(), 4);
}

KVX_TEST_MAIN(TstDragDrop, KvxTest::DocumentApp)
#include "tst_dragdrop.moc"

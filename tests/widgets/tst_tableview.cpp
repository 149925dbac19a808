// The table view: its buttons, removal with and without asking, the workforce
// row's time records, the time-recording click, sorting by header click, the
// event bus, column widths, refused outside drops and the enlarged view.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxitemdelegatebase.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtimerecordingwidget.h"

#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/typeintocell.h"
#include "tests/common/whenmodal.h"

#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Records the bus events it is subscribed to.
class BusListener : public QObject
{
public:
    // The subscription lasts exactly as long as the object, so a listener on a test's stack gets
    // no further events once that test returns.
    explicit BusListener(int id) { WjEventsController::instance()->subscribe(this, id); }
    ~BusListener() override { WjEventsController::instance()->unsubscribe(this); }
    QList<QVariantList> events;

protected:
    // Qt hands events of user-defined types to customEvent(). The cast is unchecked, so a listener
    // must receive nothing but bus events. The values of one event become one entry of events, in
    // posting order, which lets a test compare a whole event with a QVariantList.
    void customEvent(QEvent *event) override
    {
        const auto *busEvent = static_cast<WjEvent *>(event);
        QVariantList values;
        for (int i = 0; i < busEvent->count(); ++i)
            values << busEvent->at(i);
        events << values;
    }
};
} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a _data
// function, so no test sees the rows another one wrote. The tests insert rows, load the document's
// models, act on a KVXTableView and then compare two things separately: the model's buffer and
// what a query finds in the file.
class TstTableView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeButtons();
    void removeButton_data();
    void removeButton();
    void removalAnsweredForTheRowAskedAbout_data();
    void removalAnsweredForTheRowAskedAbout();
    void workforceRowTakesItsTimeRecordsWhenStored();
    void unsavedWorkforceRowTakesItsTimeRecordsAtOnce();
    void clicksOnTheWorkforceHourColumns();
    void headerClickStoresEditsAndKeepsTheCurrentRow();
    void busEvents();
    void columnLayoutPerReport();
    void widthRules();
    void dropsFromOutsideAreRefused();
    void viewsFollowADrop();
    void failedStoreKeepsEditsAndSort();
    void tabIndexOfTheCellEditors();
    void enlargedViewSharesModelAndSelection();
    void timeRecordingFromTheEnlargedView_data();
    void timeRecordingFromTheEnlargedView();

private:
    void insert(const QString &table, const QVariantMap &values);
    QString rows(const QString &sql);
    void addWorkforce(int id, const QString &comment, int pos);
    void addTimeRecord(int workforceId);

    // Both pointers are filled by openNewDocument() in init() and handed to closeDocument() in
    // cleanup(); the tests only use them in between.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // The id of the report in row 0 of the new document. The rows the tests insert for attendees,
    // workforce and time records carry it as entry_id, and the models are requested with it.
    int m_entryId = 0;
};

// A failed check in here makes Qt Test skip the test function, so the tests can rely on an open
// document and a report id.
void TstTableView::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("v.wj2")));
    m_entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    // Several tests ask whether an action marked the document as modified. Clearing the mark last
    // means that a mark seen later comes from the test's own action and not from opening the
    // document.
    clearDocumentModified();
}

// Runs after a failed test too. The views a test keeps on its stack are gone by then, so they are
// destroyed before the document whose models they show.
void TstTableView::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// Writes past the models, so a test calls select() on a model afterwards to make it see the rows.
void TstTableView::insert(const QString &table, const QVariantMap &values)
{
    KvxTest::insertRow(table, values);
}

// Gives a query result as one string: columns are joined by "|" and rows by a space. Three rows of
// id and comment read "1|B 2|C 3|A", for example.
QString TstTableView::rows(const QString &sql)
{
    return KvxTest::queryRows(sql);
}

// Apart from id, comment and pos the values are fixed, and later expectations such as
// "2|Maurer|16" rest on them. The tests address this table by column number: 0 id, 1 entry_id, 2
// company_id, 3 comment, 4 person_count, 5 person_type, 6 man_hours, 7 pos.
void TstTableView::addWorkforce(int id, const QString &comment, int pos)
{
    insert(QStringLiteral("entry_workforce"),
           { { "id", id },
             { "entry_id", m_entryId },
             { "comment", comment },
             { "person_count", 2 },
             { "person_type", QStringLiteral("Maurer") },
             { "man_hours", 16.0 },
             { "pos", pos } });
}

// No id is passed, so the tests tell time records apart by their workforce_id alone.
void TstTableView::addTimeRecord(int workforceId)
{
    insert(QStringLiteral("entry_time_recording"),
           { { "entry_id", m_entryId },
             { "workforce_id", workforceId },
             { "person_count", 1 },
             { "person_type", QStringLiteral("Maurer") } });
}

// The view has no model here, so what is checked are the defaults a freshly built view brings
// along.
void TstTableView::threeButtons()
{
    KVXTableView view;
    QCOMPARE(view.scrollBarWidgets(Qt::AlignTop).size(), 3);
    view.resize(400, 200);
    // The buttons get their final positions from the layout, which is why the view must be on
    // screen before their y values are compared.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Above the scroll bar; each button added later stands above the one before.
    QVERIFY(view.bigviewButton()->y() < view.addButton()->y());
    QVERIFY(view.addButton()->y() < view.deleteButton()->y());
    QVERIFY(view.deleteButton()->y() < view.verticalScrollBar()->y());
    QCOMPARE(view.addButton()->toolTip(), QStringLiteral("Eintrag hinzufügen"));
    QCOMPARE(view.deleteButton()->toolTip(), QStringLiteral("Eintrag entfernen"));
    QCOMPARE(view.bigviewButton()->toolTip(), QStringLiteral("Tabelle vergrößern"));
    for (QToolButton *button : { view.addButton(), view.deleteButton(), view.bigviewButton() }) {
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->iconSize(), QSize(10, 10));
    }
    // Qt shows the widgets beside a scroll bar only together with that bar. If the bar could
    // disappear when few rows are shown, the three buttons would disappear with it.
    QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view.defaultDropAction(), Qt::MoveAction);
    QVERIFY(view.confirmDelete());

    QSignalSpy added(&view, &KVXTableView::signalButtonAddClicked);
    view.addButton()->click();
    QCOMPARE(added.count(), 1);
    // The click marks the document by itself: nothing but the spy is connected to the signal, and
    // there is no model that could have changed.
    QVERIFY(KVXDocumentModified::isMarked());
}

// The first three columns set up the case, the last three state what is expected: whether a
// question appears, whether the delete signal is emitted and whether the view itself marks the row
// for removal.
void TstTableView::removeButton_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<bool>("removed");
    // With confirmation off the view leaves the removal to whoever receives the signal, so the row
    // stays unmarked although it is selected.
    QTest::newRow("no confirmation: only the signal")
        << false << true << int(QMessageBox::Yes) << false << true << false;
    QTest::newRow("nothing selected: signal without asking")
        << true << false << int(QMessageBox::Yes) << false << true << false;
    // "No" suppresses the signal as well, so a receiver cannot act on a removal the user declined.
    QTest::newRow("answer no") << true << true << int(QMessageBox::No) << true << false << false;
    QTest::newRow("answer yes") << true << true << int(QMessageBox::Yes) << true << true << true;
}

void TstTableView::removeButton()
{
    QFETCH(bool, confirm);
    QFETCH(bool, select);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, emitted);
    QFETCH(bool, removed);
    for (int i = 0; i < 2; ++i)
        insert(QStringLiteral("entry_attendee"),
               { { "id", 1 + i }, { "entry_id", m_entryId }, { "comment", QString("P") } });
    KVXSqlTableModel *model = m_document->modelEntryAttendee(m_entryId);
    model->select();
    KVXTableView view;
    view.setModel(model);
    view.setConfirmDelete(confirm);
    // Row 1 and not row 0, so that a removal which ignored the current index would show. Without
    // this call the view has no current cell.
    if (select)
        view.setCurrentIndex(model->index(1, 3));
    // Answers message boxes with the given button and keeps the requests, so the click below
    // returns without anyone at the screen. It has to exist before the click.
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    QSignalSpy deleted(&view, &KVXTableView::signalButtonDeleteClicked);
    view.deleteButton()->click();
    QCOMPARE(boxes.requests().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(boxes.requests().at(0).title, QStringLiteral("Eintrag entfernen"));
        QCOMPARE(boxes.lastText(),
                 QStringLiteral("Soll der gewählte Eintrag tatsächlich entfernt werden?"));
        // "No" is the default, so pressing Enter without reading keeps the row.
        QCOMPARE(boxes.requests().at(0).defaultButton, QMessageBox::No);
    }
    QCOMPARE(deleted.count(), emitted ? 1 : 0);
    // The vertical header shows "!" for a row that is deleted in the buffer but not yet in the
    // file. A row without changes shows its number, here "2", which makes the comparison false.
    QCOMPARE(model->headerData(1, Qt::Vertical).toString() == QLatin1String("!"), removed);
    QCOMPARE(KVXDocumentModified::isMarked(), removed);
    // Removal stays in the buffer for the owner to store.
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM entry_attendee")), QStringLiteral("2"));
}

// The cases differ in what happens while the question is open. Row 1, "B", is the row asked about
// in each of them.
void TstTableView::removalAnsweredForTheRowAskedAbout_data()
{
    QTest::addColumn<QString>("meanwhile");
    // The comments of the rows marked for removal after "Ja".
    QTest::addColumn<QString>("removed");
    QTest::newRow("nothing changed") << ""
                                     << "B";
    // The new row at 0 pushes "B" from row 1 to row 2 and puts "A" on row 1. Going by the
    // remembered row number would remove "A"; "B" has to be found at its new place.
    QTest::newRow("a row added above in the buffer") << "insert"
                                                     << "B";
    // After the reread "B" stands on row 0 and "C" on row 1, so the old number would hit "C".
    // Since the rows were read anew, nothing at all is marked, not even "B".
    QTest::newRow("the rows read afresh, the first one gone") << "reread"
                                                              << "";
    // The workforce table has a row 1 too, "Dach", which must not be taken for the attendee the
    // question was about.
    QTest::newRow("the table showing another report's crews") << "another model"
                                                              << "";
}

// What runs under the question (a reload, another report shown, a row added
// by another view of the model) does not make "Ja" remove a row the user was
// not asked about: the row asked about goes where it still stands, and
// nothing goes where it does not.
void TstTableView::removalAnsweredForTheRowAskedAbout()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, removed);
    const QStringList comments { "A", "B", "C" };
    for (int i = 0; i < comments.size(); ++i)
        insert(QStringLiteral("entry_attendee"),
               { { "id", 1 + i }, { "entry_id", m_entryId }, { "comment", comments.at(i) } });
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    addWorkforce(12, QStringLiteral("Dach"), 2);
    KVXSqlTableModel *model = m_document->modelEntryAttendee(m_entryId);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    model->select();
    workforce->select();
    KVXTableView view;
    view.setModel(model);
    view.setCurrentIndex(model->index(1, 3));
    QCOMPARE(model->fieldData(1, QStringLiteral("comment")).toString(), QStringLiteral("B"));

    int asked = 0;
    bool reread = false;
    // The responder runs at the moment the question would be on screen, which is how the change
    // gets between asking and answering. It captures local variables by reference, so the previous
    // responder has to be put back before this function ends.
    const KVXMessage::Responder before = KVXMessage::setResponder([&](const KVXMessage::Request &) {
        ++asked;
        if (meanwhile == QLatin1String("insert")) {
            model->insertRows(0, 1);
        } else if (meanwhile == QLatin1String("reread")) {
            QSqlQuery gone(*KVXDocument::database());
            // The result is kept and compared after the click because QVERIFY returns without a
            // value and cannot be used in a lambda that returns a button. A failed DELETE or
            // select() thus cannot pass for a correct refusal.
            reread = gone.exec(QStringLiteral("DELETE FROM entry_attendee WHERE id = 1"))
                && model->select();
        } else if (meanwhile == QLatin1String("another model")) {
            view.setModel(workforce);
        }
        return QMessageBox::Yes;
    });
    view.deleteButton()->click();
    KVXMessage::setResponder(before);
    QCOMPARE(asked, 1);
    QCOMPARE(reread, meanwhile == QLatin1String("reread"));

    // Collects the comments of the rows marked "!" and joins them with commas; the result is empty
    // when no row is marked. Comparing comments instead of row numbers shows which row was hit
    // even after rows have moved.
    const auto marked = [](KVXSqlTableModel *rows) {
        QStringList gone;
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->headerData(row, Qt::Vertical).toString() == QLatin1String("!"))
                gone << rows->fieldData(row, QStringLiteral("comment")).toString();
        }
        return gone.join(QLatin1Char(','));
    };
    QCOMPARE(marked(model), removed);
    QCOMPARE(marked(workforce), QString());
    QCOMPARE(workforce->rowCount(), 2);
    // A question answered with "Ja" that removes nothing must not leave the document marked as
    // modified either.
    QCOMPARE(KVXDocumentModified::isMarked(), !removed.isEmpty());
}

// Removes the same row twice: first reverted, to show that the time records were left alone, then
// stored, to show that they go together with their row.
void TstTableView::workforceRowTakesItsTimeRecordsWhenStored()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    addWorkforce(12, QStringLiteral("Dach"), 2);
    addTimeRecord(11);
    addTimeRecord(11);
    addTimeRecord(12);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    KVXSqlTableModel *times = m_document->modelEntryTimeRecording(m_entryId);
    workforce->select();
    // The time record model is loaded before the removal, so the last check also covers that it
    // follows the deletion without a select() by the test.
    times->select();
    KVXTableView view;
    view.setModel(workforce);
    KVXMessage::Recorder boxes(QMessageBox::Yes);

    view.setCurrentIndex(workforce->index(0, 3));
    view.deleteButton()->click();
    // So far the row is only marked in the buffer, and its two time records are still in the file.
    // Deleting them at this point would leave nothing for a revert to bring back.
    QCOMPARE(workforce->headerData(0, Qt::Vertical).toString(), QStringLiteral("!"));
    QCOMPARE(rows(QStringLiteral("SELECT workforce_id FROM entry_time_recording")),
             QStringLiteral("11 11 12"));
    // Reverting the report brings the row back with every time record.
    workforce->revertAll();
    QCOMPARE(workforce->rowCount(), 2);
    QCOMPARE(times->rowCount(), 3);

    view.setCurrentIndex(workforce->index(0, 3));
    view.deleteButton()->click();
    // Storing is the step that reaches the file: workforce row 11 goes with its two records, while
    // row 12 keeps its single one.
    QVERIFY(workforce->submitAll());
    QCOMPARE(rows(QStringLiteral("SELECT id FROM entry_workforce")), QStringLiteral("12"));
    QCOMPARE(rows(QStringLiteral("SELECT workforce_id FROM entry_time_recording")),
             QStringLiteral("12"));
    QCOMPARE(times->rowCount(), 1);
}

void TstTableView::unsavedWorkforceRowTakesItsTimeRecordsAtOnce()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    // The appended row exists in the buffer only, yet it has an id at once. Time records can
    // therefore refer to it before it is stored, which is the situation this test needs.
    const int row = workforce->appendRow({ { QStringLiteral("entry_id"), m_entryId },
                                           { QStringLiteral("comment"), QStringLiteral("neu") },
                                           { QStringLiteral("person_count"), 1 },
                                           { QStringLiteral("person_type"), QStringLiteral("") },
                                           { QStringLiteral("pos"), 2 } });
    QCOMPARE(row, 1);
    const int newId = workforce->fieldData(row, QStringLiteral("id")).toInt();
    // The id has to be a real one and differ from 11. Otherwise the records of the two rows could
    // not be told apart in the final query.
    QVERIFY(newId > 0 && newId != 11);
    addTimeRecord(newId); // the time recording stored its rows already
    addTimeRecord(11);
    m_document->modelEntryTimeRecording(m_entryId)->select();
    KVXTableView view;
    view.setModel(workforce);
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    view.setCurrentIndex(workforce->index(row, 3));
    view.deleteButton()->click();
    // The row never reached the file and has left the buffer, so nothing can
    // bring it back: its time records are gone as well.
    QCOMPARE(workforce->rowCount(), 1);
    QCOMPARE(rows(QStringLiteral("SELECT workforce_id FROM entry_time_recording")),
             QStringLiteral("11"));
}

// A left click on person_count or man_hours asks for the time recording and names the row, its
// workforce id and the report id. A click on the comment does not.
void TstTableView::clicksOnTheWorkforceHourColumns()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    addWorkforce(12, QStringLiteral("Dach"), 2);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    KVXTableView view;
    view.setModel(workforce);
    // Leaves columns 3 to 6 visible, so the clicked cells have a rectangle inside the viewport. A
    // hidden column would give no usable point to click.
    for (int column : { 0, 1, 2, 7 })
        view.setColumnHidden(column, true);
    view.resize(800, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicks(&view, &KVXTableView::mouseClick4TimeRecording);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(workforce->index(1, 6)).center());
    QCOMPARE(clicks.count(), 1);
    // Row 1 holds id 12, so row number and id differ and a mix-up of the two would show.
    QCOMPARE(clicks.at(0), QVariantList({ 1, 12, m_entryId }));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(workforce->index(0, 4)).center());
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(1), QVariantList({ 0, 11, m_entryId }));
    // The count stays at 2. This click also makes cell (0, 3) the current one, which the right
    // click below depends on.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(workforce->index(0, 3)).center());
    QCOMPARE(clicks.count(), 2);

    // A right click names the current cell and leaves the selection alone.
    QSignalSpy right(&view, &KVXTableView::right_mouse_btn_signal);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {},
                      view.visualRect(workforce->index(1, 3)).center());
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.at(0).at(0).toModelIndex(), workforce->index(0, 3));
    QCOMPARE(view.currentIndex(), workforce->index(0, 3));
}

// A click on a header stores pending edits, sorts by that column and returns to the company that
// was current before. A second click reverses the order.
void TstTableView::headerClickStoresEditsAndKeepsTheCurrentRow()
{
    // The cities are out of order by id: 101 Bonn, 102 Aachen, 103 Celle. Sorting by city
    // therefore has to move rows.
    const QStringList cities { "Bonn", "Aachen", "Celle" };
    for (int i = 0; i < cities.size(); ++i) {
        QVariantMap values { { "id", 101 + i },
                             { "category", 1 },
                             { "type", QString("") },
                             { "lastname", QStringLiteral("N%1").arg(i) },
                             { "city", cities.at(i) } };
        // These fields get an empty string, not a null one, because Qt binds a null QString as SQL
        // NULL.
        for (const char *field :
             { "firstname", "company", "street", "plz", "telephone", "telefax", "mobile", "email" })
            values.insert(QString::fromLatin1(field), QString(""));
        insert(QStringLiteral("company"), values);
    }
    KVXSqlTableModel *companies = m_document->modelCompany1();
    companies->select();
    KVXTableView view;
    view.setModel(companies);
    view.setSortingEnabled(true);
    // If the second call connected the header once more, a single click would sort twice;
    // beforeSorting would count 2 and the order would flip straight back.
    view.setSortingEnabled(true); // still one sort per click
    QVERIFY(view.isSortingEnabled());
    view.resize(1800, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int current = companies->rowById(102);
    view.setCurrentIndex(companies->index(current, 5));
    // The edit is made in company 101 while 102 is current, so storing just the current row would
    // not be enough. Sorting reads the table afresh, and an edit that is only in the buffer would
    // be lost by that.
    QVERIFY(companies->setFieldData(companies->rowById(101), QStringLiteral("telephone"),
                                    QStringLiteral("0228")));
    QSignalSpy before(&view, &KVXTableView::beforeSorting);

    const int city = companies->fieldIndex(QStringLiteral("city"));
    QHeaderView *header = view.horizontalHeader();
    // The middle of the section in viewport coordinates: a section starting at 400 with a width of
    // 100 is clicked at 450. Near its edge the header would take the press for resizing the
    // column.
    const QPoint section(header->sectionViewportPosition(city) + header->sectionSize(city) / 2,
                         header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
    QCOMPARE(before.count(), 1);
    QCOMPARE(rows(QStringLiteral("SELECT telephone FROM company WHERE id = 101")),
             QStringLiteral("0228"));
    QStringList order;
    for (int row = 0; row < companies->rowCount(); ++row)
        order << companies->fieldData(row, QStringLiteral("city")).toString();
    QStringList sorted = order;
    sorted.sort();
    QCOMPARE(order, sorted);
    // Value 0 of the record is the id. The row number may have changed with the sort, so the
    // company is recognised by its id.
    QCOMPARE(companies->record(view.currentIndex().row()).value(0).toInt(), 102);
    QCOMPARE(view.currentIndex().column(), city);
    // The order is remembered per company list; 0 is Qt::AscendingOrder. The printout builds its
    // statement from the same choice, as the check after the second click shows.
    QCOMPARE(WjGlobals::companyListSortColumn(1), QStringLiteral("city"));
    QCOMPARE(WjGlobals::companyListSortOrder(1), 0);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
    QCOMPARE(before.count(), 2);
    // Descending puts Celle before Bonn and Aachen.
    QCOMPARE(companies->fieldData(0, QStringLiteral("city")).toString(), QStringLiteral("Celle"));
    QCOMPARE(companies->record(view.currentIndex().row()).value(0).toInt(), 102);
    QVERIFY(
        KVXPrintoutReader::companyListStatement(1).endsWith(QLatin1String("ORDER BY city DESC")));
    // Sorting list 1 leaves the choice for list 2 as it was.
    QCOMPARE(WjGlobals::companyListSortColumn(2), QStringLiteral("category"));

    view.setSortingEnabled(false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
    QCOMPARE(before.count(), 2);
}

// Both directions of the bus: the view obeys SelectEntryRow and SetEditable, and it reports a
// change of row unless the change came from the bus.
void TstTableView::busEvents()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    addWorkforce(12, QStringLiteral("Dach"), 2);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    KVXTableView view;
    view.setModel(workforce);
    BusListener listener(TableCurrentRowChanged);
    WjEventsController *bus = WjEventsController::instance();

    // post() only queues the event, so the view reacts during processEvents() and the checks must
    // come after it.
    bus->post(SelectEntryRow, 1);
    QCoreApplication::processEvents();
    QCOMPARE(view.currentIndex().row(), 1);
    QCOMPARE(view.currentIndex().column(), 4);
    // A second round, in case the view posted an event of its own while handling the first; it
    // would be delivered here and fail the next check.
    QCoreApplication::processEvents();
    QVERIFY(listener.events.isEmpty()); // chosen by the program, not by the user

    view.setCurrentIndex(workforce->index(0, 3));
    QCoreApplication::processEvents();
    QCOMPARE(listener.events.size(), 1);
    // Moving from row 1 to row 0 posts the values 0 and 1, in this order.
    QCOMPARE(listener.events.at(0), QVariantList({ 0, 1 }));

    bus->post(SetEditable, false);
    QCoreApplication::processEvents();
    QVERIFY(!view.addButton()->isEnabled());
    QVERIFY(!view.deleteButton()->isEnabled());
    QVERIFY(!view.bigviewButton()->isEnabled());
    auto *delegate = qobject_cast<KVXItemDelegateBase *>(view.itemDelegate());
    QVERIFY(delegate);
    // Disabling the buttons would not stop typing into a cell, so the delegate that supplies the
    // editors must follow the same event.
    QVERIFY(!delegate->isEditable());
    bus->post(SetEditable, true);
    QCoreApplication::processEvents();
    QVERIFY(view.addButton()->isEnabled());
    QVERIFY(delegate->isEditable());
}

// Column widths and row heights are remembered under the number posted with the event, here 5, and
// come back only for that number.
void TstTableView::columnLayoutPerReport()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    KVXTableView view;
    view.setModel(workforce);
    WjEventsController *bus = WjEventsController::instance();

    // Before the first paint there is no layout to remember.
    view.setColumnWidth(3, 77);
    // Nothing may be saved here. If 77 were remembered, the restore below would replace the 99.
    bus->post(SaveColumnWidths, 5);
    QCoreApplication::processEvents();
    view.setColumnWidth(3, 99);
    bus->post(RestoreColumnWidths, 5);
    QCoreApplication::processEvents();
    QCOMPARE(view.columnWidth(3), 99);

    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Saving is ignored until the first layout is done, so without this wait the save below could
    // do nothing and the test would fail at random.
    QTRY_VERIFY(view.layoutDone());
    view.setColumnWidth(3, 140);
    view.setRowHeight(0, 41);
    bus->post(SaveColumnWidths, 5);
    QCoreApplication::processEvents();
    // The values differ from the saved 140 and 41, so the restore has something visible to bring
    // back.
    view.setColumnWidth(3, 60);
    view.setRowHeight(0, 25);
    bus->post(RestoreColumnWidths, 6); // another report: nothing remembered
    QCoreApplication::processEvents();
    QCOMPARE(view.columnWidth(3), 60);
    bus->post(RestoreColumnWidths, 5);
    QCoreApplication::processEvents();
    QCOMPARE(view.columnWidth(3), 140);
    QCOMPARE(view.rowHeight(0), 41);

    // More rows than when the layout was saved: the new ones keep their height.
    addWorkforce(12, QStringLiteral("Dach"), 2);
    workforce->select();
    view.setRowHeight(1, 33);
    // The layout saved under 5 knows one row. The second row has no saved height and keeps its 33.
    bus->post(RestoreColumnWidths, 5);
    QCoreApplication::processEvents();
    QCOMPARE(view.rowHeight(1), 33);
}

// Fixed widths come off the available space first, columns without a rule take the minimum, and
// the percentages share what is left.
void TstTableView::widthRules()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    KVXTableView view;
    view.setModel(workforce);
    view.setFieldHidden(QStringLiteral("id"), true);
    view.setFieldHidden(QStringLiteral("entry_id"), true);
    view.setFieldWidth(QStringLiteral("company_id"), KVXTableView::Fixed, 120);
    view.setFieldWidth(QStringLiteral("comment"), KVXTableView::Percent, 60);
    view.setFieldWidth(QStringLiteral("person_type"), KVXTableView::Percent, 40);
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.layoutDone());
    // Computes the widths again for the size the view has now, the same size the expected values
    // are derived from.
    view.adjustColumnWidths();
    // With a scroll bar of 16, a vertical header of 20 and a minimum of 30, for example, 900 - 16
    // - 20 - 5 - 120 - 90 leaves 649. Of that the comment gets 389 and person_type 259, both
    // rounded down by the integer division.
    const int minimum = view.horizontalHeader()->minimumSectionSize();
    // Three columns without a rule take the minimum (person_count, man_hours, pos).
    const int available = view.width() - view.verticalScrollBar()->width()
        - view.verticalHeader()->width() - 5 - 120 - 3 * minimum;
    QCOMPARE(view.columnWidth(2), 120);
    QCOMPARE(view.columnWidth(3), available * 60 / 100);
    QCOMPARE(view.columnWidth(5), available * 40 / 100);
    QCOMPARE(view.columnWidth(4), minimum);
    // The last column, pos, is stretched over the remaining space, which is why its width is not
    // compared with the minimum.
    QVERIFY(view.horizontalHeader()->stretchLastSection());

    // A new model starts without rules.
    view.setModel(m_document->modelEntryConcern(m_entryId));
    QVERIFY(view.widthRules().isEmpty());

    // The time recording lays out its columns itself.
    KVXTableView times;
    times.setModel(m_document->modelEntryTimeRecording(m_entryId));
    times.setFieldWidth(QStringLiteral("person_type"), KVXTableView::Fixed, 222);
    times.resize(900, 300);
    times.show();
    QVERIFY(QTest::qWaitForWindowExposed(&times));
    QTRY_VERIFY(times.layoutDone());
    // The rule was accepted by setFieldWidth() but must not show in the result, since this table
    // does not use the rules for its layout.
    QVERIFY(times.columnWidth(4) != 222);
}

void TstTableView::dropsFromOutsideAreRefused()
{
    const QStringList names { "A", "B", "C" };
    for (int i = 0; i < names.size(); ++i)
        insert(QStringLiteral("entry_attendee"),
               { { "id", i + 1 }, { "entry_id", m_entryId }, { "comment", names.at(i) } });
    KVXSqlTableModel *model = m_document->modelEntryAttendee(m_entryId);
    model->select();
    KVXTableView view;
    view.setModel(model);
    // Drops are switched on, so a refusal cannot simply come from the view's drag and drop mode.
    view.setDragDropMode(QAbstractItemView::DragDrop);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Selects every column, so a changed id or report would be noticed as well as a changed order.
    const QString before = rows(QStringLiteral("SELECT * FROM entry_attendee"));

    // Another process's drag with this table's type and a valid row number:
    // Qt gives such a drop no source object.
    QMimeData data;
    data.setData(model->mimeType(), QByteArray("0"));
    const QPoint target = view.visualRect(model->index(2, 3)).center();
    QDragEnterEvent enter(target, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDragMoveEvent move(target, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QVERIFY(!move.isAccepted());
    // Sent although the enter and move events were refused, so the drop handler has to refuse by
    // itself and cannot rely on the earlier events.
    QDropEvent drop(target, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(rows(QStringLiteral("SELECT * FROM entry_attendee")), before);
    // The file alone would not prove it: the model's buffer must be unchanged too.
    QCOMPARE(model->fieldData(0, QStringLiteral("comment")).toString(), QStringLiteral("A"));
}

// A drop inside the table rewrites the rows in the file and reads them again; the views on the
// model have to end up with the new row count.
void TstTableView::viewsFollowADrop()
{
    const QStringList names { "A", "B", "C", "D" };
    for (int i = 0; i < names.size(); ++i)
        insert(QStringLiteral("entry_attendee"),
               { { "id", i + 1 }, { "entry_id", m_entryId }, { "comment", names.at(i) } });
    KVXSqlTableModel *model = m_document->modelEntryAttendee(m_entryId);
    model->select();
    KVXTableView view;
    view.setModel(model);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A removal still in the buffer is stored by the drop.
    QVERIFY(model->removeRows(3, 1));
    // The row of "D" is marked but still counted, so the header shows 4 until the drop has stored
    // the removal.
    QCOMPARE(view.verticalHeader()->count(), 4);
    // mimeData() leaves its result to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 3) }));
    // Row and column -1 together with a valid index are Qt's way of saying "dropped onto this
    // cell". "A" from row 0 thus goes to row 2.
    QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(2, 3)));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(view.verticalHeader()->count(), 3);
    // The contents move while the ids stay in order: "A" began under id 1 and ends under id 3, and
    // "B" and "C" move up. "D" is gone from the file.
    QCOMPARE(rows(QStringLiteral("SELECT id, comment FROM entry_attendee")),
             QStringLiteral("1|B 2|C 3|A"));
}

// Edits are stored before sorting. When that fails, the sort has to be given up completely,
// because reading the table again would throw the unsaved row away.
void TstTableView::failedStoreKeepsEditsAndSort()
{
    KVXSqlTableModel *companies = m_document->modelCompany1();
    KVXTableView view;
    view.setModel(companies);
    view.setSortingEnabled(true);
    const int row = KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Statiker")));
    // An id that another row already has cannot be stored.
    const int takenId = companies->fieldData(0, QStringLiteral("id")).toInt();
    QVERIFY(companies->setFieldData(row, QStringLiteral("id"), takenId));
    const int rowsBefore = companies->rowCount();
    const QString printSortBefore = KVXPrintoutReader::companyListStatement(1);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Changing the indicator sets off the sort just as a header click would, without needing the
    // view on screen.
    view.horizontalHeader()->setSortIndicator(companies->fieldIndex(QStringLiteral("city")),
                                              Qt::DescendingOrder);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().at(0).icon, QMessageBox::Critical);
    QCOMPARE(companies->rowCount(), rowsBefore);
    // "*" marks a row that was inserted in the buffer and is not in the file yet, so the new
    // company is still there to be corrected.
    QCOMPARE(companies->headerData(row, Qt::Vertical).toString(), QStringLiteral("*"));
    QCOMPARE(companies->fieldData(row, QStringLiteral("type")).toString(),
             QStringLiteral("Statiker"));
    // -1 means no column is indicated: the header must not show an order that the rows do not
    // have. The printout keeps its former order for the same reason.
    QCOMPARE(view.horizontalHeader()->sortIndicatorSection(), -1);
    QCOMPARE(KVXPrintoutReader::companyListStatement(1), printSortBefore);
}

// The delegate learns which tab its view stands on by way of the view's parents. The time
// recording gets 1 without any tabs, and another view outside a tab widget gets 0.
void TstTableView::tabIndexOfTheCellEditors()
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("eins"));
    tabs.addTab(new QWidget, QStringLiteral("zwei"));
    auto *page = new QWidget;
    // One more widget between page and view, so looking at the direct parent alone would not find
    // the tab. Counted from 0, the third tab is 2.
    auto *inner = new QWidget(page);
    auto *view = new KVXTableView(inner);
    tabs.addTab(page, QStringLiteral("drei"));
    view->setModel(m_document->modelEntryConcern(m_entryId));
    QCOMPARE(qobject_cast<KVXItemDelegateBase *>(view->itemDelegate())->registerIndex(), 2);

    KVXTableView times;
    times.setModel(m_document->modelEntryTimeRecording(m_entryId));
    QCOMPARE(qobject_cast<KVXItemDelegateBase *>(times.itemDelegate())->registerIndex(), 1);

    KVXTableView alone;
    alone.setModel(m_document->modelEntryConcern(m_entryId));
    QCOMPARE(qobject_cast<KVXItemDelegateBase *>(alone.itemDelegate())->registerIndex(), 0);
}

// The enlarged view works on the model and selection of the small one and passes its button clicks
// on to it, so receivers connected to the small view need to know nothing of the dialog.
void TstTableView::enlargedViewSharesModelAndSelection()
{
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    addWorkforce(12, QStringLiteral("Dach"), 2);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    KVXTableView small;
    small.setModel(workforce);
    small.setFieldHidden(QStringLiteral("id"), true);
    small.setFieldWidth(QStringLiteral("comment"), KVXTableView::Percent, 70);
    small.setToolTip(QStringLiteral("Bau-Besetzung"));
    small.setDragEnabled(true);
    small.setAcceptDrops(true);
    small.setSelectionBehavior(QAbstractItemView::SelectRows);
    small.selectRow(1);
    QSignalSpy added(&small, &KVXTableView::signalButtonAddClicked);
    QSignalSpy deleted(&small, &KVXTableView::signalButtonDeleteClicked);
    KVXMessage::Recorder boxes(QMessageBox::Yes);

    // A failed check inside the lambda leaves just the lambda. The flag is set as its last step,
    // so the check after the click notices whether it ran to the end.
    bool checked = false;
    // Queued before the click because the click does not return until the dialog is closed; the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = small.findChild<KVXTableViewDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal() || dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Bau-Besetzung"));
        QVERIFY(dialog->windowState() & Qt::WindowMaximized);
        KVXTableView *big = dialog->tableView();
        QCOMPARE(big->model(), small.model());
        QCOMPARE(big->selectionModel(), small.selectionModel());
        QVERIFY(big->isColumnHidden(0));
        QVERIFY(!big->isColumnHidden(3));
        QCOMPARE(big->widthRules(), small.widthRules());
        QVERIFY(big->dragEnabled());
        QVERIFY(big->acceptDrops());
        QCOMPARE(big->selectionBehavior(), QAbstractItemView::SelectRows);
        // The small view asks already. If the big one asked as well, the user would have to answer
        // twice for one removal.
        QVERIFY(!big->confirmDelete());
        QVERIFY(big->bigviewButton()->isHidden());

        big->addButton()->click();
        QCOMPARE(added.count(), 1);
        // Removing in the big view asks through the small view and removes
        // the shared selection's row there.
        big->deleteButton()->click();
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(workforce->headerData(1, Qt::Vertical).toString(), QStringLiteral("!"));
        // The selection model is shared, so this clears the small view's selection too. The next
        // click then follows the "nothing selected" case: no further question, but the signal is
        // emitted again.
        big->clearSelection();
        big->deleteButton()->click();
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(deleted.count(), 2);

        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose"))->click();
        checked = true;
    });
    small.bigviewButton()->click();
    QVERIFY(checked);
    // The dialog is a child of the small view while it is open; it has to be gone afterwards, or
    // one more would pile up with each enlargement.
    QVERIFY(!small.findChild<KVXTableViewDialog *>());
}

// The expected text is person_count, person_type and man_hours of workforce row 12, as they stand
// in the buffer afterwards.
void TstTableView::timeRecordingFromTheEnlargedView_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("hasHours");
    QTest::addColumn<QString>("expected");
    // Cancelling leaves the values that addWorkforce() wrote.
    QTest::newRow("cancelled") << false << true << "2|Maurer|16";
    // The old 16 hours must not survive: without times there is nothing to add up, and the field
    // becomes empty.
    QTest::newRow("accepted without hours") << true << false << "3|Maurer, Helfer|";
    // 07:00 to 16:30 is 9.5 hours, less a break of 45 minutes 8.75. One Maurer and two Helfer make
    // 3 people, and 3 times 8.75 is 26.25.
    QTest::newRow("accepted with hours") << true << true << "3|Maurer, Helfer|26.25";
}

void TstTableView::timeRecordingFromTheEnlargedView()
{
    QFETCH(bool, accepted);
    QFETCH(bool, hasHours);
    QFETCH(QString, expected);
    addWorkforce(11, QStringLiteral("Rohbau"), 1);
    addWorkforce(12, QStringLiteral("Dach"), 2);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    workforce->select();
    KVXTableViewDialog dialog;
    dialog.tableView()->setModel(workforce);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("KVXTableViewDialog"));

    // The real time recording opens over the big view on the clicked row;
    // two people of the row's crew are recorded there.
    QWidget *handedParent = nullptr;
    QList<int> handedWorkforces;
    // Has to be set up before the signal is emitted, since the time recording opens modally and
    // the emit returns only after it is closed.
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *times) {
        handedParent = times->parentWidget();
        if (!accepted) {
            times->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
            return;
        }
        const QList<QPair<int, QString>> crew { { 1, QStringLiteral("Maurer") },
                                                { 2, QStringLiteral("Helfer") } };
        for (const auto &people : crew) {
            times->slot_addButtonClicked();
            const int last = times->tableView()->sqlModel()->rowCount() - 1;
            // Taken right after adding, before anything is typed, so it shows the workforce id
            // that the time recording itself gave the new row.
            handedWorkforces << times->tableView()
                                    ->sqlModel()
                                    ->fieldData(last, QStringLiteral("workforce_id"))
                                    .toInt();
            KvxTest::typeIntoCell(times->tableView(), last, QStringLiteral("person_count"),
                                  QString::number(people.first));
            KvxTest::typeIntoCell(times->tableView(), last, QStringLiteral("person_type"),
                                  people.second);
            if (hasHours) {
                KvxTest::typeIntoCell(times->tableView(), last, QStringLiteral("time_from"),
                                      QStringLiteral("07:00"));
                KvxTest::typeIntoCell(times->tableView(), last, QStringLiteral("time_to"),
                                      QStringLiteral("16:30"));
                KvxTest::typeIntoCell(times->tableView(), last, QStringLiteral("breaks"),
                                      QStringLiteral("45"));
            }
        }
        times->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    // Emitted by hand with the same three values a click on the hour columns sends: row, workforce
    // id and report id.
    emit dialog.tableView()->mouseClick4TimeRecording(1, 12, m_entryId);
    // handedParent stays null if the time recording did not open, so this check covers that as
    // well. With the dialog as parent it stands over the big view.
    QCOMPARE(handedParent, &dialog);
    // Both new records must belong to row 12, the one clicked, and not to 11, the first row of the
    // table.
    if (accepted)
        QCOMPARE(handedWorkforces, QList<int>({ 12, 12 }));
    const QString row = QStringLiteral("%1|%2|%3")
                            .arg(workforce->fieldData(1, QStringLiteral("person_count")).toInt())
                            .arg(workforce->fieldData(1, QStringLiteral("person_type")).toString())
                            .arg(workforce->fieldData(1, QStringLiteral("man_hours")).toString());
    QCOMPARE(row, expected);
    // Nothing is stored until the editor stores the report.
    QCOMPARE(rows(QStringLiteral("SELECT person_count, person_type, man_hours FROM "
                                 "entry_workforce WHERE id = 12")),
             QStringLiteral("2|Maurer|16"));
}

// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
KVX_TEST_MAIN(TstTableView, KvxTest::DocumentApp)
#include "tst_tableview.moc"

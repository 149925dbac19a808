// The report list: what an opened document shows, the bus events of a report
// switch in their order, the first click, the lock signals, the pie menu, and
// that row changes of other table views leave the list alone.
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrylistwidget.h"
#include "platform/qtpiemenu.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxtableview.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Marks, in the bus's own queue, the moment the list emitted dateSelected.
const int DateMark = 1990;

// Records the list's bus events in the order they were posted.
class BusRecorder : public QObject
{
    Q_OBJECT

public:
    // The three ids are the bus events the list posts on a report switch; DateMark is posted by
    // the lambda in init(), so all four reach this object through the same queue.
    BusRecorder()
    {
        for (int id :
             { int(GotoEntryRow), int(SaveColumnWidths), int(RestoreColumnWidths), DateMark })
            WjEventsController::instance()->subscribe(this, id);
    }
    // The controller is reached through a global instance() and knows this object by pointer, so
    // the recorder must unsubscribe before it goes away.
    ~BusRecorder() override { WjEventsController::instance()->unsubscribe(this); }

    // Entries read "id(first argument)", for example "1001(5)". Tests clear the log after their
    // setup, so it holds just the step under test.
    QStringList log;

protected:
    // Qt hands events with types from QEvent::User (1000) upwards to customEvent(); the bus ids
    // and DateMark lie in that range. Delivery needs a running event loop, so a test must call
    // processEvents() before it compares the log.
    void customEvent(QEvent *event) override
    {
        const auto *bus = static_cast<const WjEvent *>(event);
        // An event without arguments gives an invalid QVariant and is logged with empty brackets.
        // That is how "1007()" arises in firstClickCompletesTheSwitch().
        const QVariant value = bus->count() > 0 ? bus->at(0) : QVariant();
        const QString text = value.isValid() ? value.toString() : QString();
        if (int(event->type()) == DateMark)
            log << QStringLiteral("dateSelected(%1)").arg(text);
        else
            log << QStringLiteral("%1(%2)").arg(int(event->type())).arg(text);
    }
};
} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one and
// each data row, so every test starts with its own document, list and recorder.
class TstEntryList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openShowsNumbersDescendingWithDraftSuffix();
    void reopenSortsTheNewModelToo();
    void keyboardMoveFromRow3To5();
    void firstClickCompletesTheSwitch();
    void clickOnAnotherCellOfTheCurrentRow();
    void invalidDateGivesNoDateButAllEvents();
    void lockSignals_data();
    void lockSignals();
    void pieMenuOnLockedReport();
    void pieMenuActsOnSelectedRow();
    void otherViewsRowChangesAreIgnored();
    void sortingAsksForSubmit();

private:
    // Six reports numbered 001 to 006 on 2 to 7 June 2025; 002 and 005 locked.
    void makeReports();
    QString id(int row) const;
    QModelIndex cell(int row, const char *field) const;
    void openList();

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXEntryListWidget *m_list = nullptr;
    BusRecorder *m_bus = nullptr;
};

void TstEntryList::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("l.wj2")));
    makeReports();
    m_list = new KVXEntryListWidget;
    m_list->resize(300, 400);
    m_bus = new BusRecorder;
    // A direct append to the log would put the date ahead of bus events still waiting in the
    // queue. Posting a mark keeps its true place among them.
    connect(m_list, &KVXEntryListWidget::dateSelected, m_bus, [](const QDate &date) {
        WjEventsController::instance()->post(DateMark, date.toString(Qt::ISODate));
    });
}

// The recorder goes first, which also drops its connection to the list. The list goes before the
// document is closed because it shows that document's model.
void TstEntryList::cleanup()
{
    delete m_bus;
    delete m_list;
    KvxTest::closeDocument(m_dir, m_document);
}

// Fills rows in the model's order before the list has sorted it: row 0 becomes 001, row 5 becomes
// 006. Once the list is open the order is reversed, so view row r shows report 00(6 - r); row 4 is
// 002.
void TstEntryList::makeReports()
{
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    // Counts what the document already holds and adds just the reports still lacking, so a new
    // document that starts with a report also ends up with six.
    while (reports->rowCount(QModelIndex(), true) < 6) {
        QVERIFY(!KvxTest::shown(m_document->appendEntry()));
        QVERIFY(reports->submitAll());
    }
    // Row 4, for example, becomes report 005, dated 6 June 2025 and locked.
    for (int row = 0; row < 6; ++row) {
        QVERIFY(reports->setFieldData(row, QStringLiteral("number"),
                                      QStringLiteral("00%1").arg(row + 1)));
        QVERIFY(
            reports->setFieldData(row, QStringLiteral("inspection_date"), QDate(2025, 6, 2 + row)));
        // Last: a locked report takes no more edits.
        QVERIFY(reports->setFieldData(row, QStringLiteral("locked"), row == 1 || row == 4));
    }
    // The numbers must be in the database itself, because invalidDateGivesNoDateButAllEvents()
    // finds report 001 there by SQL.
    QVERIFY(reports->submitAll());
}

// The row counts in the model's present sort order, so the id belongs to the report the list shows
// there at the time of the call.
QString TstEntryList::id(int row) const
{
    return m_document->modelEntryAll()->fieldData(row, QStringLiteral("id")).toString();
}

// Looks the column up by field name, so the tests do not depend on the column order. The index
// comes from the view's own model and can be passed to setCurrentIndex() and visualRect(); fetch
// it anew after a sort or reload.
QModelIndex TstEntryList::cell(int row, const char *field) const
{
    return m_list->tableView()->model()->index(row, m_list->tableView()->fieldIndex(field));
}

// A failed QVERIFY here returns from this helper and marks the test as failed, but the calling
// test function still runs on.
void TstEntryList::openList()
{
    m_list->slotDocumentOpened(m_document);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
    // Taking the focus made the first row current; the tests start from a
    // list without a current row.
    m_list->tableView()->selectionModel()->clearCurrentIndex();
    // Events posted while opening must be delivered before the log is cleared; in the other order
    // they would turn up in the test's own log.
    QCoreApplication::processEvents();
    m_bus->log.clear();
}

void TstEntryList::openShowsNumbersDescendingWithDraftSuffix()
{
    openList();
    KVXTableView *view = m_list->tableView();
    QCOMPARE(m_list->model(), m_document->modelEntryAll());
    QStringList numbers;
    // Reads the display text, not the stored number: drafts get the suffix, while the locked
    // reports 005 and 002 stay bare.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        numbers << cell(row, "number").data().toString();
    QCOMPARE(numbers,
             QStringList({ "006 (Entwurf)", "005", "004 (Entwurf)", "003 (Entwurf)", "002",
                           "001 (Entwurf)" }));

    QStringList visible;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        if (!view->isColumnHidden(column))
            visible << view->model()->headerData(column, Qt::Horizontal).toString();
    }
    QCOMPARE(visible, QStringList({ "Baubericht", "Datum" }));
    const int number = view->columnWidth(view->fieldIndex("number"));
    const int date = view->columnWidth(view->fieldIndex("inspection_date"));
    // The two columns should share the width about equally; 10 pixels of difference are allowed.
    QVERIFY2(qAbs(number - date) <= 10, qPrintable(QStringLiteral("%1 %2").arg(number).arg(date)));
    QVERIFY(view->editTriggers() == QAbstractItemView::NoEditTriggers);
    QVERIFY(view->addButton()->isHidden() && view->deleteButton()->isHidden()
            && view->bigviewButton()->isHidden());

    // After closing, the list must let go of the document's model. The view itself may have no
    // model or an empty one.
    m_list->slotDocumentClosed(m_document);
    QVERIFY(!m_list->model());
    QVERIFY(!view->model() || view->model()->rowCount() == 0);
}

void TstEntryList::reopenSortsTheNewModelToo()
{
    openList();
    // The list gives up the model before the document is closed and reopened from the same path.
    // It is already on screen afterwards, so the slot is enough and openList() is not needed.
    m_list->slotDocumentClosed(m_document);
    const QString path = m_document->filepath();
    QVERIFY(!KvxTest::shown(m_document->save(path)));
    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->open(path));
    m_list->slotDocumentOpened(m_document);
    // The order must be set on each opening: 006 has to be on top again although the list has
    // already sorted once.
    QCOMPARE(cell(0, "number").data().toString(), QStringLiteral("006 (Entwurf)"));
    QCOMPARE(cell(5, "number").data().toString(), QStringLiteral("001 (Entwurf)"));
}

void TstEntryList::keyboardMoveFromRow3To5()
{
    openList();
    KVXTableView *view = m_list->tableView();
    view->setFocus();
    view->setCurrentIndex(cell(3, "number"));
    // Delivers the events of the move to row 3, so that clearing the log leaves just those of the
    // key press.
    QCoreApplication::processEvents();
    m_bus->log.clear();
    const QString id3 = id(3);
    const QString id5 = id(5);

    // Six rows: Ctrl+End goes from the fourth to the last.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->currentIndex().row(), 5);
    QCoreApplication::processEvents();
    // The order is the point: 1007 with the id of the report being left, 1001 with the new row,
    // the date, then 1008 with the id of the report entered. Row 5 is report 001, hence 2 June.
    QCOMPARE(m_bus->log,
             QStringList({ QStringLiteral("1007(%1)").arg(id3), QStringLiteral("1001(5)"),
                           QStringLiteral("dateSelected(2025-06-02)"),
                           QStringLiteral("1008(%1)").arg(id5) }));
}

void TstEntryList::firstClickCompletesTheSwitch()
{
    openList();
    KVXTableView *view = m_list->tableView();
    QVERIFY(!view->currentIndex().isValid());
    QSignalSpy locked(m_list, &KVXEntryListWidget::rowChangedToLockedEntry);
    const QPoint where = view->visualRect(cell(1, "number")).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents(); // the view's row change arrives before the release
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
    // The press changes the row and the release completes a click on it, yet together they may
    // give just one lock signal.
    QCOMPARE(locked.count(), 1); // 005 is locked
    // No report was current before, so 1007 carries no id. Row 1 is report 005, dated 6 June.
    QCOMPARE(m_bus->log,
             QStringList({ "1007()", "1001(1)", "dateSelected(2025-06-06)",
                           QStringLiteral("1008(%1)").arg(id(1)) }));
}

void TstEntryList::clickOnAnotherCellOfTheCurrentRow()
{
    openList();
    KVXTableView *view = m_list->tableView();
    view->setCurrentIndex(cell(2, "number"));
    QCoreApplication::processEvents();
    m_bus->log.clear();
    // Created after the row was made current, so the spy counts the click alone.
    QSignalSpy unlocked(m_list, &KVXEntryListWidget::rowChangedToUnlockedEntry);
    // As the event loop delivers them: the view's row change before the release.
    const QPoint where = view->visualRect(cell(2, "inspection_date")).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
    // The row stays the same, so there is no report switch and nothing on the bus. The click still
    // gives the lock signal once, here for draft 004.
    QVERIFY(m_bus->log.isEmpty());
    QCOMPARE(unlocked.count(), 1);
}

void TstEntryList::invalidDateGivesNoDateButAllEvents()
{
    QSqlQuery query(*KVXDocument::database());
    // Written past the model, straight into the table: '2.6.25' is no ISO date. The select() below
    // must come before openList() so that the list gets to see it.
    QVERIFY(query.exec(
        QStringLiteral("UPDATE entry SET inspection_date = '2.6.25' WHERE number = '001'")));
    QVERIFY(m_document->modelEntryAll()->select());
    openList();
    KVXTableView *view = m_list->tableView();
    // The user's clicks: only a choice of the user's switches reports.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cell(4, "number")).center());
    QCoreApplication::processEvents();
    // The first click made report 002 in row 4 the one to be left, which is why 1007 carries its
    // id below.
    m_bus->log.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cell(5, "number")).center()); // report 001, the bad date
    QCoreApplication::processEvents();
    // An invalid QDate turns into an empty string, so a wrongly emitted signal would show up here
    // as "dateSelected()".
    QCOMPARE(m_bus->log,
             QStringList({ QStringLiteral("1007(%1)").arg(id(4)), "1001(5)",
                           QStringLiteral("1008(%1)").arg(id(5)) }));
}

// Rows are those of the descending list: 0 is 006, 1 is 005 and 4 is 002.
void TstEntryList::lockSignals_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("locked");
    QTest::newRow("draft 006") << 0 << false;
    QTest::newRow("locked 005") << 1 << true;
    QTest::newRow("locked 002") << 4 << true;
}

void TstEntryList::lockSignals()
{
    QFETCH(int, row);
    QFETCH(bool, locked);
    openList();
    QSignalSpy lockedSpy(m_list, &KVXEntryListWidget::rowChangedToLockedEntry);
    QSignalSpy unlockedSpy(m_list, &KVXEntryListWidget::rowChangedToUnlockedEntry);
    m_list->tableView()->setCurrentIndex(cell(row, "number"));
    QCoreApplication::processEvents();
    // Exactly one of the two signals must come, and just once. Setting the row from code is enough
    // for it; no click is needed.
    QCOMPARE(lockedSpy.count(), locked ? 1 : 0);
    QCOMPARE(unlockedSpy.count(), locked ? 0 : 1);
}

void TstEntryList::pieMenuOnLockedReport()
{
    openList();
    KVXTableView *view = m_list->tableView();
    view->setCurrentIndex(cell(1, "number")); // 005, locked
    QCoreApplication::processEvents();
    QSignalSpy print(m_list, &KVXEntryListWidget::doEntryAllPrint);
    QSignalSpy remove(m_list, &KVXEntryListWidget::doEntryAllDelete);

    // The press alone opens the menu, so no release is sent.
    QTest::mousePress(view->viewport(), Qt::RightButton, {},
                      view->visualRect(cell(1, "number")).center());
    QtPieMenu *menu = m_list->pieMenu();
    QVERIFY(menu->isVisible());
    QCOMPARE(m_list->pieRow(), 1);
    QCOMPARE(menu->count(), 6);
    // Item 4 is delete, the one action a locked report refuses.
    QVERIFY(!menu->isItemEnabled(4));
    for (int item : { 0, 1, 2, 3, 5 })
        QVERIFY(menu->isItemEnabled(item));

    // Choosing the disabled item must do nothing and must keep the remembered row, since the print
    // that follows still has to report row 1.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemCenter(4));
    QCOMPARE(remove.count(), 0);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemCenter(1));
    QCOMPARE(print.count(), 1);
    QCOMPARE(print.at(0).at(0).toInt(), 1);
    // A finished choice resets the remembered row to -1 and hides the menu.
    QCOMPARE(m_list->pieRow(), -1);
    QVERIFY(!menu->isVisible());
    m_list->slotEntryPrint(); // a second call has no row left to act on
    QCOMPARE(print.count(), 1);

    // On a draft the delete item is back.
    view->setCurrentIndex(cell(2, "number"));
    QTest::mousePress(view->viewport(), Qt::RightButton, {},
                      view->visualRect(cell(2, "number")).center());
    // It is the same menu object as before, so the enabled state must be set anew each time it
    // opens.
    QVERIFY(menu->isItemEnabled(4));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemCenter(4));
    QCOMPARE(remove.count(), 1);
    QCOMPARE(remove.at(0).at(0).toInt(), 2);
}

void TstEntryList::pieMenuActsOnSelectedRow()
{
    openList();
    KVXTableView *view = m_list->tableView();
    QTest::mousePress(view->viewport(), Qt::RightButton, {},
                      view->visualRect(cell(3, "number")).center());
    QVERIFY(!m_list->pieMenu()->isVisible()); // nothing selected yet

    view->setCurrentIndex(cell(0, "number"));
    QSignalSpy display(m_list, &KVXEntryListWidget::doEntryAllDisplay);
    QTest::mousePress(view->viewport(), Qt::RightButton, {},
                      view->visualRect(cell(3, "number")).center());
    // The right press on row 3 must not move the current row. The menu works on the selected row
    // 0, not on the one under the mouse.
    QCOMPARE(view->currentIndex().row(), 0);
    QtPieMenu *menu = m_list->pieMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemCenter(0));
    QCOMPARE(display.count(), 1);
    QCOMPARE(display.at(0).at(0).toInt(), 0);
}

void TstEntryList::otherViewsRowChangesAreIgnored()
{
    openList();
    // Declared before the view so that it outlives it. Six rows make sure that rows 1 and 3 exist
    // in both views.
    QStandardItemModel other(6, 2);
    KVXTableView otherView;
    otherView.setModel(&other);
    QSignalSpy lockedSpy(m_list, &KVXEntryListWidget::rowChangedToLockedEntry);
    QSignalSpy unlockedSpy(m_list, &KVXEntryListWidget::rowChangedToUnlockedEntry);

    // Row 1 of the list is a locked report; row 1 of the other view is not.
    otherView.setCurrentIndex(other.index(1, 0));
    otherView.setCurrentIndex(other.index(3, 0));
    QCoreApplication::processEvents();
    QCOMPARE(lockedSpy.count() + unlockedSpy.count(), 0);

    // The list's own first selection, then the same rows from the other view.
    m_list->tableView()->setCurrentIndex(cell(1, "number"));
    QCoreApplication::processEvents();
    QCOMPARE(lockedSpy.count(), 1);
    // With its current row cleared, the other view's move to row 1 is a change from no row, just
    // like a first selection in the list.
    otherView.clearSelection();
    otherView.selectionModel()->clearCurrentIndex();
    otherView.setCurrentIndex(other.index(1, 0));
    QCoreApplication::processEvents();
    QCOMPARE(lockedSpy.count(), 1);
    QCOMPARE(unlockedSpy.count(), 0);
}

void TstEntryList::sortingAsksForSubmit()
{
    // Set up before openList(), so that the sorting done on opening is watched too; neither the
    // first opening nor a second one may ask.
    QSignalSpy asked(m_document, &KVXDocument::checkForSubmit);
    openList();
    QCOMPARE(asked.count(), 0);
    m_list->slotDocumentClosed(m_document);
    m_list->slotDocumentOpened(m_document);
    QCOMPARE(asked.count(), 0);

    KVXTableView *view = m_list->tableView();
    QHeaderView *header = view->horizontalHeader();
    const int dateColumn = view->fieldIndex("inspection_date");
    // Clicks 5 pixels inside the left edge of the date section, at half the header's height.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(dateColumn) + 5, header->height() / 2));
    QCOMPARE(asked.count(), 1);
    // The first click sorts the dates ascending, so report 001 of 2 June comes to the top.
    QCOMPARE(cell(0, "inspection_date").data().toString(), QStringLiteral("2025-06-02"));
}

// Both Q_OBJECT classes are declared in this .cpp, so the moc output has to be included after
// them.
KVX_TEST_MAIN(TstEntryList, KvxTest::DocumentApp)
#include "tst_entrylist.moc"

// The time recording of a workforce row on a real document: man-hours per
// row and in total, what OK and Cancel store, and the totals the workforce
// row gets back.
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtimeedit.h"
#include "widgets/kvxtimerecordingwidget.h"

#include "tests/common/typeintocell.h"
#include "tests/common/userkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSqlQuery>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

// Drives the time recording dialog through its own widgets on a freshly created document and
// compares what the dialog shows with what reaches the database. Before each test function and
// each data row, init() builds a document with one report and one stored workforce row, whose ids
// the tests share through the members; cleanup() takes it all down again. Most tests hand a lambda
// to runDialog(), which opens the dialog modally and runs the lambda inside it, then check the
// dialog's result and the tables with stored(). Layouts kept in QSettings outlive a single test,
// so tests that depend on widths or focus remove them first.
class TstTimeRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void totalsReachTheWorkforceRow();
    void rowManHours_data();
    void rowManHours();
    void typedHoursReplaceTheTimes();
    void personCountAndTypesOnOk();
    void cancelAsksOnlyAfterAChange();
    void everyWayOutOfAChangedDialogAsks_data();
    void everyWayOutOfAChangedDialogAsks();
    void failedStoreKeepsTheDialogOpen();
    void nothingWithoutAReport();
    void opensWideEnoughForItsColumns_data();
    void opensWideEnoughForItsColumns();
    void keepsItsButtonsWhileCrewsAreTyped_data();
    void keepsItsButtonsWhileCrewsAreTyped();
    void keysAtOpeningGoIntoTheFirstCrew_data();
    void keysAtOpeningGoIntoTheFirstCrew();
    void tabFromTheLastCellStartsANewCrew();
    void crewLeftAsTabStartedItIsNotStored_data();
    void crewLeftAsTabStartedItIsNotStored();
    void totalShownWhole_data();
    void totalShownWhole();

private:
    // Gives the id of the new report, or -1 when it could not be appended or stored; init()
    // accepts only ids above 0.
    int newReport();
    // Runs the SQL straight on the document's database, past the models, so a test sees what was
    // really written and not what a model still holds unsaved.
    QVariant stored(const QString &sql) const;
    // Runs the dialog for the workforce row; act works on it while it is open.
    int runDialog(const std::function<void(KVXTimeRecordingWidget *)> &act);

    // Takes the place of the user at message boxes: it keeps the requests for the tests to
    // inspect, and a test can queue another answer than the Ok it is made with. It has to outlive
    // the document, whose closing may still bring up a message.
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXDocument> m_document;
    // Both ids are set anew by init(), so a test must not carry them over from an earlier one.
    int m_entryId = 0;
    int m_workforceId = 0;
};

namespace {

// The dialog as the user sees it once the last step is through: on the
// screen, and every layout that step asked for done (a row added, a crew
// typed, the total shown ask for one, which may ask for the next).
void laidOut(QWidget *dialog)
{
    (void)QTest::qWaitForWindowExposed(dialog);
    // The null receiver stands for the objects of the whole program, not only the dialog. Only
    // layout requests are delivered in these rounds; other posted events wait for processEvents()
    // below.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}
// Goes through the table view, so tests read and write the same model the dialog works on, with
// the edits not yet stored.
KVXSqlTableModel *modelOf(KVXTimeRecordingWidget *dialog)
{
    return dialog->tableView()->sqlModel();
}

// Names the cell by its database field, which keeps the tests independent of the order of the
// columns.
void typeInto(KVXTimeRecordingWidget *dialog, int row, const QString &field, const QString &text)
{
    KvxTest::typeIntoCell(dialog->tableView(), row, field, text);
}

// Presses "+" by calling its slot and returns the number of the new row. This relies on the new
// row being the last one: with two rows afterwards the result is 1.
int addRow(KVXTimeRecordingWidget *dialog)
{
    dialog->slot_addButtonClicked();
    return modelOf(dialog)->rowCount() - 1;
}

// Finds the button by its object name, which must exist in the form, since findChild() gives null
// otherwise. click() runs the connected slots before it returns, so callers can check at once
// whether the dialog is still visible.
void clickButton(KVXTimeRecordingWidget *dialog, const char *name)
{
    dialog->findChild<QPushButton *>(QString::fromLatin1(name))->click();
}

// What the dialog shows cut short: a title or a value wider than its
// column, a column missing, a table scrolled sideways; extra values are
// texts the crew column must show whole as well.
QStringList cutTexts(KVXTimeRecordingWidget *dialog, const QStringList &extra = {})
{
    QStringList cut;
    const KVXTableView *view = dialog->tableView();
    const QAbstractItemModel *model = view->model();
    // Item views keep this margin on both sides of a cell's text, hence the 2 * margin below. With
    // a margin of 3, a text 100 pixels wide needs a column of at least 106.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetrics cells(view->font());
    const QHeaderView *header = view->horizontalHeader();
    // Titles are measured in the header's own font, which may differ from that of the cells.
    const QFontMetrics titles(header->font());
    int shown = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (view->isColumnHidden(column))
            continue;
        ++shown;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        if (titles.horizontalAdvance(title) + 2 * margin > header->sectionSize(column))
            cut << title;
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            // As the cell shows it: a time without its seconds.
            const QModelIndex index = model->index(row, column);
            // Only a QStyledItemDelegate offers displayText(); cells with another delegate are
            // measured by their plain value. Measuring the raw value of a time would include its
            // seconds and report a cut the user never sees.
            const auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate(index));
            texts << (delegate ? delegate->displayText(index.data(), view->locale())
                               : index.data().toString());
        }
        // The extra texts are added per column and not per row, so they are checked even while the
        // table is empty.
        if (view->sqlModel()->columnField(column) == QLatin1String("person_type"))
            texts << extra;
        for (const QString &text : qAsConst(texts)) {
            if (cells.horizontalAdvance(text) + 2 * margin > view->columnWidth(column))
                cut << text;
        }
    }
    // The six are persons, trade, from, to, breaks and man-hours. A hidden or additional column
    // would shift the widths the other checks rely on, so the count itself is reported.
    if (shown != 6)
        cut << QStringLiteral("%1 columns shown").arg(shown);
    // Nothing hidden behind a horizontal scroll bar either.
    if (view->horizontalScrollBar()->maximum() > 0)
        cut << QStringLiteral("scrolled");
    return cut;
}
} // namespace

// The offscreen screen is 800 pixels wide, narrower than any a user has the
// dialog on: its width tests see the smallest screen of the users', 1366×768.
void TstTimeRecording::initTestCase()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect user(0, 0, 1366, 768);
    // The same rectangle serves as full and as available geometry, so no part of the screen is
    // reserved. The change is only queued here; flushing delivers it, and without that the
    // comparison below could still see the old size.
    QWindowSystemInterface::handleScreenGeometryChange(screen, user, user);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(screen->availableGeometry(), user);
}

// Qt Test calls this before each test function and each data row. The recorder comes first so that
// messages from creating the document are caught as well.
void TstTimeRecording::init()
{
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    m_entryId = newReport();
    QVERIFY(m_entryId > 0);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryWorkforce(m_entryId));
    // The row has to be in the database before its id is read: the dialog finds its time rows by
    // the workforce id, so a row that is only in the model is not enough.
    QVERIFY(workforce->submitAll());
    m_workforceId = workforce->fieldData(row, QStringLiteral("id")).toInt();
    QVERIFY(m_workforceId > 0);
}

// Runs after a failed test too. The document is closed and destroyed before the recorder, so that
// a message during closing still finds the recorder in place.
void TstTimeRecording::cleanup()
{
    KvxTest::shown(m_document->close());
    m_document.reset();
    m_messages.reset();
}

int TstTimeRecording::newReport()
{
    // A true result of shown() stands for an error, so the store is tried only after a successful
    // append. Either failure ends in -1.
    if (KvxTest::shown(m_document->appendEntry()) || !m_document->modelEntryAll()->submitAll())
        return -1;
    // The new report is taken to be the last row of the model after the store, and its id is read
    // back from there.
    const int last = m_document->modelEntryAll()->rowCount(QModelIndex(), true) - 1;
    return m_document->modelEntryAll()->fieldData(last, QStringLiteral("id")).toInt();
}

QVariant TstTimeRecording::stored(const QString &sql) const
{
    QSqlQuery query(*KVXDocument::database());
    // A failed statement and an empty result give the same marker text, so a comparison of strings
    // shows it in the failure message instead of an empty value.
    if (!query.exec(sql) || !query.next())
        return QVariant(QStringLiteral("<no row>"));
    return query.value(0);
}

// Returns what the dialog's exec gave: 1 after OK, 0 after Cancel. The dialog lives on this
// function's stack, so act must copy out whatever the test needs later; the pointer is dangling
// once this returns.
int TstTimeRecording::runDialog(const std::function<void(KVXTimeRecordingWidget *)> &act)
{
    KVXTimeRecordingWidget dialog;
    // Workforce row, report, document and model are all set before the dialog is executed, because
    // exec() returns 0 at once without a report or a document, as nothingWithoutAReport() shows.
    dialog.setWorkforceId(m_workforceId);
    dialog.setEntryId(m_entryId);
    dialog.setDocument(m_document.get());
    dialog.setTimeRecordingModel(m_document->modelEntryTimeRecording(m_entryId));
    const auto work = [&dialog, act]() { act(&dialog); };
    return KvxTest::execModal(dialog, work, 0);
}

// Takes the way of the real program instead of runDialog(): the table dialog of the workforce
// starts the time recording itself and writes the totals back into the workforce row.
void TstTimeRecording::totalsReachTheWorkforceRow()
{
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    // Kept for comparison: while the dialog is open the shared model is narrowed to the one
    // workforce row, and at the end it must have this filter again.
    const QString reportRows = m_document->modelEntryTimeRecording(m_entryId)->filter();
    KVXTableViewDialog big;
    big.tableView()->setModel(workforce);
    // Has to be queued before slot_startTimeRecording(), which blocks until the dialog is closed.
    // The timer then fires inside the dialog's own event loop, where the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [this, reportRows]() {
        auto *dialog = qobject_cast<KVXTimeRecordingWidget *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(m_document->modelEntryTimeRecording(m_entryId)->filter() != reportRows);
        const int row = addRow(dialog);
        typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("3"));
        typeInto(dialog, row, QStringLiteral("person_type"), QStringLiteral("Maurer"));
        typeInto(dialog, row, QStringLiteral("time_from"), QStringLiteral("07:00"));
        typeInto(dialog, row, QStringLiteral("time_to"), QStringLiteral("16:30"));
        typeInto(dialog, row, QStringLiteral("breaks"), QStringLiteral("45"));
        // 07:00 to 16:30 is 9.5 hours, less 45 minutes makes 8.75, times 3 persons gives 26.25,
        // shown with a decimal comma.
        QCOMPARE(dialog->totalField()->text(), QStringLiteral("26,25"));
        clickButton(dialog, "pushButtonOk");
    });
    big.slot_startTimeRecording(0, m_workforceId, m_entryId);
    QVERIFY(m_messages->requests().isEmpty());

    // The report is stored: the workforce totals go with it.
    QVERIFY(workforce->submitAll());
    QCOMPARE(stored(QStringLiteral("SELECT hours FROM entry_time_recording")).toDouble(), 26.25);
    const QString workforceRow
        = QStringLiteral(" FROM entry_workforce WHERE id = %1").arg(m_workforceId);
    QCOMPARE(stored(QStringLiteral("SELECT man_hours") + workforceRow).toDouble(), 26.25);
    QCOMPARE(stored(QStringLiteral("SELECT person_count") + workforceRow).toInt(), 3);
    QCOMPARE(stored(QStringLiteral("SELECT person_type") + workforceRow).toString(),
             QStringLiteral("Maurer"));
    // The rest of the program sees every time row of the report again.
    QCOMPARE(m_document->modelEntryTimeRecording(m_entryId)->filter(), reportRows);
}

// The times and counts are typed as texts, as a user enters them; only the expected man-hours are
// a number. The rule behind the rows is persons times (end minus start minus break).
void TstTimeRecording::rowManHours_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("breaks");
    QTest::addColumn<double>("hours");
    QTest::newRow("3 persons with a break") << "3"
                                            << "07:00"
                                            << "16:30"
                                            << "45" << 26.25;
    // Equal times count as 0 hours and not as a full day of 24.
    QTest::newRow("equal times are no day") << "1"
                                            << "08:00"
                                            << "08:00"
                                            << "0" << 0.0;
    // An end earlier than the start belongs to the next day: 23:30 to 00:30 is 1 hour and not
    // minus 23.
    QTest::newRow("past midnight") << "1"
                                   << "23:30"
                                   << "00:30"
                                   << "0" << 1.0;
    // The span of 8 hours across midnight is multiplied by the 2 persons: 16.
    QTest::newRow("2 persons over night") << "2"
                                          << "22:00"
                                          << "06:00"
                                          << "0" << 16.0;
    // The result is not raised to 0: 1 hour less 90 minutes stays at -0.5 and is stored like that.
    QTest::newRow("break longer than the span") << "1"
                                                << "23:30"
                                                << "00:30"
                                                << "90" << -0.5;
    // A count of 0 is a real factor, so an hour of work by nobody gives 0 man-hours and no empty
    // value.
    QTest::newRow("nobody") << "0"
                            << "07:00"
                            << "08:00"
                            << "0" << 0.0;
}

void TstTimeRecording::rowManHours()
{
    QFETCH(QString, count);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, breaks);
    QFETCH(double, hours);
    const int result = runDialog([&](KVXTimeRecordingWidget *dialog) {
        const int row = addRow(dialog);
        typeInto(dialog, row, QStringLiteral("person_count"), count);
        typeInto(dialog, row, QStringLiteral("time_from"), from);
        typeInto(dialog, row, QStringLiteral("time_to"), to);
        typeInto(dialog, row, QStringLiteral("breaks"), breaks);
        // Read before OK is clicked: the hours are computed while the cells are being filled, not
        // only when the dialog is stored.
        QCOMPARE(modelOf(dialog)->fieldData(row, QStringLiteral("hours")).toDouble(), hours);
        clickButton(dialog, "pushButtonOk");
        // True for a sum of 0 as well. Hours that add up to 0 are different from no hours entered,
        // for which personCountAndTypesOnOk() expects false.
        QVERIFY(dialog->hasManHours());
        QCOMPARE(dialog->manHours(), hours);
    });
    QCOMPARE(result, 1);
    QCOMPARE(stored(QStringLiteral("SELECT hours FROM entry_time_recording")).toDouble(), hours);
}

// Follows one row through the two ways of giving hours, computed from two times or typed directly.
// Each step builds on the state the one before has left, so their order matters.
void TstTimeRecording::typedHoursReplaceTheTimes()
{
    runDialog([&](KVXTimeRecordingWidget *dialog) {
        KVXSqlTableModel *model = modelOf(dialog);
        const int row = addRow(dialog);
        typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("2"));
        typeInto(dialog, row, QStringLiteral("time_from"), QStringLiteral("07:00"));
        typeInto(dialog, row, QStringLiteral("time_to"), QStringLiteral("09:00"));
        // 2 persons for 2 hours each.
        QCOMPARE(model->fieldData(row, QStringLiteral("hours")).toDouble(), 4.0);

        // Typed hours are the man-hours of the whole row: 5.5 stays 5.5 and is not multiplied by
        // the 2 persons. Both times are emptied, because they would contradict the typed value.
        typeInto(dialog, row, QStringLiteral("hours"), QStringLiteral("5,5"));
        QVERIFY(!model->fieldData(row, QStringLiteral("time_from")).toTime().isValid());
        QVERIFY(!model->fieldData(row, QStringLiteral("time_to")).toTime().isValid());
        QCOMPARE(model->fieldData(row, QStringLiteral("hours")).toDouble(), 5.5);
        QCOMPARE(dialog->totalField()->text(), QStringLiteral("5,50"));

        // One time again leaves the typed hours; both replace them.
        typeInto(dialog, row, QStringLiteral("time_from"), QStringLiteral("07:00"));
        QCOMPARE(model->fieldData(row, QStringLiteral("hours")).toDouble(), 5.5);
        typeInto(dialog, row, QStringLiteral("time_to"), QStringLiteral("08:00"));
        // With both times set the row is computed again: 2 persons for the hour from 07:00 to
        // 08:00 replace the typed 5.5.
        QCOMPARE(model->fieldData(row, QStringLiteral("hours")).toDouble(), 2.0);

        // Clearing one time while the other is set drops the computed hours.
        typeInto(dialog, row, QStringLiteral("time_to"), QString());
        QVERIFY(model->fieldData(row, QStringLiteral("hours")).toString().isEmpty());
        // With no hours left in the only row, the total is an empty text and not "0,00".
        QCOMPARE(dialog->totalField()->text(), QString());
        clickButton(dialog, "pushButtonOk");
    });
}

// Checks the sums the caller reads from the dialog after OK. The persons add up over the rows, 1 +
// 2 + 3 + 4 = 10, while the trades are joined without duplicates and without the empty one: "A",
// "B", "A" and nothing give "A, B".
void TstTimeRecording::personCountAndTypesOnOk()
{
    KVXTimeRecordingWidget *seen = nullptr;
    // A value no sum of these rows can give, so the comparison below fails if the lambda never
    // ran.
    int persons = -1;
    QString types;
    const int result = runDialog([&](KVXTimeRecordingWidget *dialog) {
        const QStringList kinds
            = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QString() };
        for (int i = 0; i < kinds.size(); ++i) {
            const int row = addRow(dialog);
            typeInto(dialog, row, QStringLiteral("person_count"), QString::number(i + 1));
            typeInto(dialog, row, QStringLiteral("person_type"), kinds.at(i));
        }
        // The results are read after the click and still inside the lambda, while the dialog
        // exists. Afterwards seen is only compared with null and must not be dereferenced.
        clickButton(dialog, "pushButtonOk");
        seen = dialog;
        persons = dialog->personCount();
        types = dialog->personTypes();
        QVERIFY(!dialog->hasManHours());
    });
    QCOMPARE(result, 1);
    QVERIFY(seen);
    QCOMPARE(persons, 10);
    QCOMPARE(types, QStringLiteral("A, B"));
    // Leaving out duplicates concerns only the joined text: the four rows are stored one by one,
    // the second "A" and the row without a trade included.
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM entry_time_recording")).toInt(), 4);
}

void TstTimeRecording::cancelAsksOnlyAfterAChange()
{
    // Leaving an unchanged dialog asks nothing. That no request is recorded here matters for the
    // count of 2 further down too, since the recorder collects over the whole test.
    int result = runDialog(
        [](KVXTimeRecordingWidget *dialog) { clickButton(dialog, "pushButtonCancel"); });
    QCOMPARE(result, 0);
    QVERIFY(m_messages->requests().isEmpty());

    // Queued once, so it answers the first question only: the first Cancel leaves the dialog open
    // with its row, the second gets the recorder's Ok and closes it.
    m_messages->queueAnswer(QMessageBox::Abort);
    result = runDialog([&](KVXTimeRecordingWidget *dialog) {
        const int row = addRow(dialog);
        typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("2"));
        clickButton(dialog, "pushButtonCancel");
        QVERIFY(dialog->isVisible());
        QCOMPARE(modelOf(dialog)->rowCount(), 1);
        clickButton(dialog, "pushButtonCancel");
    });
    QCOMPARE(result, 0);
    QCOMPARE(m_messages->requests().size(), 2);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Änderungen verwerfen"));
    // The discarded row must not have reached the table.
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM entry_time_recording")).toInt(), 0);
}

void TstTimeRecording::everyWayOutOfAChangedDialogAsks_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Abbrechen") << "cancel";
    QTest::newRow("close button") << "close";
    QTest::newRow("Escape") << "escape";
}

// The crew's hours are thrown away only after the same question, whichever
// way the user leaves; Abort keeps the dialog and the edits.
void TstTimeRecording::everyWayOutOfAChangedDialogAsks()
{
    QFETCH(QString, way);
    // Cancel, close() and Escape enter the dialog by different paths: a button's slot, the close
    // event and the key handling of QDialog. A check placed in only one of them would let the
    // others discard the hours unasked.
    const auto leave = [way](KVXTimeRecordingWidget *dialog) {
        if (way == QLatin1String("cancel"))
            clickButton(dialog, "pushButtonCancel");
        else if (way == QLatin1String("close"))
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    };
    // One Abort for two attempts to leave: the first stays, the second goes through with the
    // recorder's Ok.
    m_messages->queueAnswer(QMessageBox::Abort);
    const int result = runDialog([&](KVXTimeRecordingWidget *dialog) {
        const int row = addRow(dialog);
        typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("2"));
        leave(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(modelOf(dialog)->rowCount(), 1);
        // Staying open is not enough: the typed count has to survive the question unchanged as
        // well.
        QCOMPARE(modelOf(dialog)->fieldData(row, QStringLiteral("person_count")).toInt(), 2);
        leave(dialog);
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(result, 0);
    QCOMPARE(m_messages->requests().size(), 2);
    for (const KVXMessage::Request &request : m_messages->requests())
        QCOMPARE(request.text, QStringLiteral("Sollen die Änderungen verworfen werden?"));
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM entry_time_recording")).toInt(), 0);
}

// Makes the database refuse the insert, then lets it through, to show that a failed OK loses
// nothing and can simply be repeated.
void TstTimeRecording::failedStoreKeepsTheDialogOpen()
{
    // A TEMP trigger exists only in this database connection and is not written to the document's
    // file. RAISE(ABORT) makes the insert fail with an error, while the table itself stays as it
    // was.
    QSqlQuery trigger(*KVXDocument::database());
    QVERIFY(trigger.exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON entry_time_recording "
                       "BEGIN SELECT RAISE(ABORT, 'voll'); END")));
    const int result = runDialog([&](KVXTimeRecordingWidget *dialog) {
        const int row = addRow(dialog);
        typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("2"));
        clickButton(dialog, "pushButtonOk");
        // The failed store has to leave the dialog open and tell the user once, with a critical
        // message.
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_messages->requests().size(), 1);
        QCOMPARE(m_messages->requests().first().icon, QMessageBox::Critical);

        // With the trigger gone, the second OK stores the same row without anything typed again,
        // which shows that the edits outlived the failure.
        QSqlQuery drop(*KVXDocument::database());
        QVERIFY(drop.exec(QStringLiteral("DROP TRIGGER temp.refuse")));
        clickButton(dialog, "pushButtonOk");
        QCOMPARE(dialog->personCount(), 2);
    });
    QCOMPARE(result, 1);
    QCOMPARE(stored(QStringLiteral("SELECT person_count FROM entry_time_recording")).toInt(), 2);
}

// Neither dialog here has anybody to close it, so exec() must return 0 by itself. If it opened the
// window, the test would hang. The first has a document but report 0, the second a report but no
// document.
void TstTimeRecording::nothingWithoutAReport()
{
    KVXTimeRecordingWidget dialog;
    dialog.setDocument(m_document.get());
    dialog.setEntryId(0);
    QCOMPARE(dialog.exec(), 0);
    KVXTimeRecordingWidget noDocument;
    noDocument.setEntryId(m_entryId);
    QCOMPARE(noDocument.exec(), 0);
}

void TstTimeRecording::opensWideEnoughForItsColumns_data()
{
    QTest::addColumn<bool>("storedLayout");
    QTest::newRow("first opening") << false;
    // Stored while the crew was still short: the stored size alone cuts the
    // longer one typed since.
    QTest::newRow("stored layout") << true;
}

// The dialog opened at its form's size and cut a crew to "Elektriker …":
// it opens wide enough for its six columns and the longest crew typed,
// within the screen.
void TstTimeRecording::opensWideEnoughForItsColumns()
{
    QFETCH(bool, storedLayout);
    // Removes the whole group of the dialog's settings, so that sizes stored by an earlier run or
    // test do not decide the outcome.
    QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    const QString crew = QStringLiteral("Elektriker Nacht, Trockenbau Spätschicht");
    QCOMPARE(runDialog([&](KVXTimeRecordingWidget *dialog) {
                 int row = addRow(dialog);
                 typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("2"));
                 // For the stored layout the first opening sees only the short crew, so the widths
                 // it stores are too small for the long one put in below.
                 typeInto(dialog, row, QStringLiteral("person_type"),
                          storedLayout ? QStringLiteral("Maurer") : crew);
                 typeInto(dialog, row, QStringLiteral("time_from"), QStringLiteral("22:00"));
                 typeInto(dialog, row, QStringLiteral("time_to"), QStringLiteral("06:00"));
                 row = addRow(dialog);
                 typeInto(dialog, row, QStringLiteral("person_type"), QStringLiteral("Helfer"));
                 clickButton(dialog, "pushButtonOk");
             }),
             1);
    if (storedLayout) {
        // Makes sure the first opening really stored a size; otherwise the second case would
        // silently repeat the first one.
        QVERIFY(QSettings().contains(QStringLiteral("TimeRecordingWidget/width")));
        QSqlQuery query(*KVXDocument::database());
        QVERIFY(query.exec(QStringLiteral("UPDATE entry_time_recording SET person_type = '%1' "
                                          "WHERE person_type = 'Maurer'")
                               .arg(crew)));
        // The update went past the model, which would go on showing "Maurer" without this new
        // select.
        QVERIFY(m_document->modelEntryTimeRecording(m_entryId)->select());
    } else {
        // The run above has just stored a layout, which must go for the next opening to count as
        // the first.
        QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    }

    // Filled while the dialog is open and checked afterwards, since the dialog is gone once
    // runDialog() has returned.
    QStringList cut;
    int width = 0;
    int available = 0;
    runDialog([&](KVXTimeRecordingWidget *dialog) {
        laidOut(dialog);
        cut = cutTexts(dialog);
        // The frame is included, because the window's borders have to fit on the screen too.
        width = dialog->frameGeometry().width();
        available = dialog->screen()->availableGeometry().width();
    });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    QVERIFY2(width <= available, qPrintable(QStringLiteral("%1 > %2").arg(width).arg(available)));
}

void TstTimeRecording::keepsItsButtonsWhileCrewsAreTyped_data()
{
    // Each entry is typed into a row of its own. With an empty list only the width at opening and
    // the room for an everyday crew are checked.
    QTest::addColumn<QStringList>("crews");
    // Room for a crew of everyday length before any is typed.
    QTest::newRow("empty table") << QStringList();
    QTest::newRow("one long crew")
        << QStringList { QStringLiteral("Elektriker Nacht, Trockenbau Spätschicht") };
    QTest::newRow("a short crew, then a longer one")
        << QStringList { QStringLiteral("Maurer"),
                         QStringLiteral("Elektriker Nacht, Fliesenleger und Maler") };
}

// The dialog widened as a longer crew was typed, and its "+" moved away
// from under the pointer: it opens wide enough for its six columns and a
// crew of everyday length, and keeps its width and buttons while crews are
// typed; a longer crew shows whole on more lines of its row.
void TstTimeRecording::keepsItsButtonsWhileCrewsAreTyped()
{
    QFETCH(QStringList, crews);
    QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    QStringList cut;
    QStringList moved;
    int width = 0;
    int available = 0;
    runDialog([&](KVXTimeRecordingWidget *dialog) {
        laidOut(dialog);
        // Measured before there is any row, so the width has to come from the dialog's own
        // allowance for a crew and not from its contents.
        cut = cutTexts(dialog, { QStringLiteral("Elektriker Nacht") });
        KVXTableView *view = dialog->tableView();
        QList<QWidget *> buttons = { view->addButton(), view->deleteButton() };
        for (const char *name : { "pushButtonOk", "pushButtonCancel" })
            buttons << dialog->findChild<QPushButton *>(QString::fromLatin1(name));
        // Positions on the screen, so a window that moves or grows counts just like a layout that
        // shifts its buttons.
        const auto places = [&buttons]() {
            QList<QPoint> points;
            for (const QWidget *button : buttons)
                points << button->mapToGlobal(QPoint(0, 0));
            return points;
        };
        // The first crew is added before the places are taken: its row
        // header appears with it.
        addRow(dialog);
        laidOut(dialog);
        const QList<QPoint> before = places();
        const int crewColumn = modelOf(dialog)->fieldIndex(QStringLiteral("person_type"));
        const int margin
            = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int i = 0; i < crews.size(); ++i) {
            // The first crew goes into the row added above; only the later ones add a row, which
            // must not move the buttons either.
            const int row = i == 0 ? 0 : addRow(dialog);
            typeInto(dialog, row, QStringLiteral("person_type"), crews.at(i));
            laidOut(dialog);
            if (places() != before)
                moved << crews.at(i);
            // No column pushed out of sight either.
            if (view->horizontalScrollBar()->maximum() > 0)
                cut << crews.at(i) + QStringLiteral(": scrolled");
            // Whole on as many lines as its column needs.
            const QRect room(0, 0, view->columnWidth(crewColumn) - 2 * margin, 10000);
            const int tall = QFontMetrics(view->font())
                                 .boundingRect(room, Qt::TextWordWrap, crews.at(i))
                                 .height();
            if (tall > view->rowHeight(row))
                cut << QStringLiteral("%1: %2 > %3")
                           .arg(crews.at(i))
                           .arg(tall)
                           .arg(view->rowHeight(row));
        }
        width = dialog->frameGeometry().width();
        available = dialog->screen()->availableGeometry().width();
        clickButton(dialog, "pushButtonOk");
    });
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral(" | "))));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    QVERIFY2(width <= available, qPrintable(QStringLiteral("%1 > %2").arg(width).arg(available)));
}

void TstTimeRecording::keysAtOpeningGoIntoTheFirstCrew_data()
{
    QTest::addColumn<bool>("storedLayout");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("persons");
    // The columns are the layout, the keys typed, the text the editor must show and the count the
    // crew has afterwards.
    QTest::newRow("first opening") << false << QStringLiteral("7") << QStringLiteral("7") << 7;
    // The persons column as an earlier opening stored it, at its old width.
    QTest::newRow("stored layout") << true << QStringLiteral("42") << QStringLiteral("42") << 42;
    // A count is no decimal: the text stays whole in sight and is refused
    // whole, never joined to 99950 persons; the crew keeps its 3.
    QTest::newRow("the widest count")
        << false << QStringLiteral("999,50") << QStringLiteral("999,50") << 3;
}

// The dialog opened with an editor on the persons of the first crew, in a
// column too narrow for its digits: what was typed went out of sight. It
// opens with that cell current and closed; the keys typed at once open it,
// and a count of the widest kind shows whole in the column and its editor.
void TstTimeRecording::keysAtOpeningGoIntoTheFirstCrew()
{
    QFETCH(bool, storedLayout);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, persons);
    QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    QCOMPARE(runDialog([&](KVXTimeRecordingWidget *dialog) {
                 const int row = addRow(dialog);
                 typeInto(dialog, row, QStringLiteral("person_count"), QStringLiteral("3"));
                 typeInto(dialog, row, QStringLiteral("person_type"), QStringLiteral("Maurer"));
                 clickButton(dialog, "pushButtonOk");
             }),
             1);
    if (storedLayout) {
        // The persons column as narrow as it used to be stored.
        QSettings settings;
        QStringList columns
            = settings.value(QStringLiteral("TimeRecordingWidget/colums")).toStringList();
        // Guards the access to entry 3 below, the persons column.
        QVERIFY(columns.size() > 3);
        // A width in pixels, kept as text like the rest of the list. It only happens to equal the
        // count typed in this case.
        columns[3] = QStringLiteral("42");
        settings.setValue(QStringLiteral("TimeRecordingWidget/colums"), columns);
    } else {
        QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    }

    QString editing;
    QString typedInto;
    QString cut;
    // Inside this test the variable hides the method stored(): it takes the value from the model,
    // not from the database.
    QVariant stored;
    runDialog([&](KVXTimeRecordingWidget *dialog) {
        KVXTableView *view = dialog->tableView();
        // Typed keys go to the widget with the focus, so the window must be active first;
        // activation arrives through the event loop and has to be waited for.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
        KvxTest::settle();
        // Within the lambda persons is this index and hides the expected count fetched above,
        // which is used again after the dialog has closed.
        const QModelIndex persons
            = view->sqlModel()->fieldModelIndex(0, QStringLiteral("person_count"));
        // A cell editor is a child of the viewport.
        for (QWidget *child :
             view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                editing += QStringLiteral("%1 open at the start; ")
                               .arg(QLatin1String(child->metaObject()->className()));
        }
        // The table itself has the focus and no editor is open, yet the persons cell is current,
        // so the first key reaches the right cell.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
        QCOMPARE(view->currentIndex(), persons);

        KvxTest::typeAsUser(typed);
        // The first key opens the editor and moves the focus into it, so the focus widget is now
        // the spin box within the table.
        auto *spin = qobject_cast<QAbstractSpinBox *>(QApplication::focusWidget());
        QVERIFY2(spin && view->viewport()->isAncestorOf(spin),
                 qPrintable(QApplication::focusWidget()->metaObject()->className()));
        const QLineEdit *field = spin->findChild<QLineEdit *>();
        QVERIFY(field);
        typedInto = field->text();
        // The widest count shows whole, in its editor as in the column.
        const QString widest = QLocale().toString(999.5, 'f', 2);
        const int textWidth = QFontMetrics(field->font()).horizontalAdvance(widest);
        const int room = KVXTextWidth::lineEditTextRect(field).width();
        // Room is the area left for text inside the field, without its frame and margins, and must
        // exceed the text by one pixel.
        if (room < textWidth + 1)
            cut += QStringLiteral("editor %1 < %2; ").arg(room).arg(textWidth + 1);
        const int need = KVXTextWidth::cell(view, widest);
        if (view->columnWidth(persons.column()) < need)
            cut += QStringLiteral("column %1 < %2; ")
                       .arg(view->columnWidth(persons.column()))
                       .arg(need);
        // Tab leaves the editor and hands over its text. Only then does the model hold the new
        // count, or still the 3 where the text was refused.
        KvxTest::press(Qt::Key_Tab);
        stored = view->sqlModel()->fieldData(0, QStringLiteral("person_count"));
        clickButton(dialog, "pushButtonOk");
    });
    QVERIFY2(editing.isEmpty(), qPrintable(editing));
    QCOMPARE(typedInto, shown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    QCOMPARE(stored.toInt(), persons);
}

// Tab from the last cell of the last crew went round to the first crew, and
// the keys meant for the next crew replaced its persons: Tab there starts a
// new crew, and what is typed goes into it.
void TstTimeRecording::tabFromTheLastCellStartsANewCrew()
{
    // Starts from the dialog's default layout, so column settings from another test cannot change
    // where Tab goes.
    QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    int rows = 0;
    QCOMPARE(runDialog([&](KVXTimeRecordingWidget *dialog) {
                 KVXTableView *view = dialog->tableView();
                 QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
                 KvxTest::settle();
                 // The first key starts the first crew.
                 KvxTest::typeAsUser(QStringLiteral("3"));
                 KvxTest::press(Qt::Key_Tab);
                 KvxTest::typeAsUser(QStringLiteral("Maurer"));
                 // On over "von", "bis", "Pausen" and "Mannstunden", then past
                 // the last of them.
                 for (int i = 0; i < 5; ++i)
                     KvxTest::press(Qt::Key_Tab);
                 QCOMPARE(view->model()->rowCount(), 2);
                 QCOMPARE(view->currentIndex(),
                          view->sqlModel()->fieldModelIndex(1, QStringLiteral("person_count")));
                 // Either the table has the focus or an editor within it. In both cases the keys
                 // typed next go into the new crew.
                 QVERIFY(view->isAncestorOf(QApplication::focusWidget())
                         || QApplication::focusWidget() == view);
                 KvxTest::typeAsUser(QStringLiteral("2"));
                 KvxTest::press(Qt::Key_Tab);
                 KvxTest::typeAsUser(QStringLiteral("Helfer"));
                 KvxTest::press(Qt::Key_Tab);
                 // Taken after another Tab from the middle of the second crew: only a Tab from the
                 // last cell may add a row, so there are still 2.
                 rows = view->model()->rowCount();
                 clickButton(dialog, "pushButtonOk");
             }),
             1);
    QCOMPARE(rows, 2);
    // Joins the stored crews in the order of their ids into one text, so a single comparison shows
    // count, trade and order of the rows.
    QCOMPARE(stored(QStringLiteral("SELECT group_concat(crew, '|') FROM (SELECT person_count || "
                                   "' ' || person_type AS crew FROM entry_time_recording "
                                   "ORDER BY id)"))
                 .toString(),
             QStringLiteral("3 Maurer|2 Helfer"));
}

void TstTimeRecording::crewLeftAsTabStartedItIsNotStored_data()
{
    QTest::addColumn<QString>("typed"); // into the crew Tab started
    QTest::addColumn<bool>("byReturn"); // or by a click on OK
    QTest::addColumn<QString>("crews");
    QTest::newRow("nothing typed, Return") << QString() << true << QStringLiteral("3 Maurer");
    QTest::newRow("nothing typed, OK") << QString() << false << QStringLiteral("3 Maurer");
    // A count alone is enough for a crew to be stored. The text ends in a space because the trade
    // behind it is empty.
    QTest::newRow("persons typed, OK")
        << QStringLiteral("2") << false << QStringLiteral("3 Maurer|2 ");
}

// Tab past the last crew, then Return: a crew of nobody and no trade was
// stored beside the one typed. A crew the user did not fill is not stored.
void TstTimeRecording::crewLeftAsTabStartedItIsNotStored()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(QString, crews);
    QSettings().remove(QStringLiteral("TimeRecordingWidget"));
    int rowsShown = 0;
    QCOMPARE(runDialog([&](KVXTimeRecordingWidget *dialog) {
                 QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
                 KvxTest::settle();
                 KvxTest::typeAsUser(QStringLiteral("3"));
                 KvxTest::press(Qt::Key_Tab);
                 KvxTest::typeAsUser(QStringLiteral("Maurer"));
                 for (int i = 0; i < 5; ++i)
                     KvxTest::press(Qt::Key_Tab);
                 // An empty text means the new crew is left exactly as Tab created it. Otherwise
                 // the Tab after the keys hands the count over to the model before OK.
                 if (!typed.isEmpty()) {
                     KvxTest::typeAsUser(typed);
                     KvxTest::press(Qt::Key_Tab);
                 }
                 // Counted before leaving: the dialog does show the unfilled second crew, so its
                 // absence from the table comes from the storing and not from Tab failing to add
                 // it.
                 rowsShown = dialog->tableView()->model()->rowCount();
                 if (byReturn)
                     KvxTest::press(Qt::Key_Return);
                 else
                     clickButton(dialog, "pushButtonOk");
             }),
             1);
    QCOMPARE(rowsShown, 2);
    // Joining with NULL gives NULL in SQL, and group_concat() skips NULL values: without ifnull()
    // a crew stored without a trade would vanish from the text, and the test could not tell it
    // from one not stored.
    QCOMPARE(stored(QStringLiteral("SELECT group_concat(crew, '|') FROM (SELECT person_count || "
                                   "' ' || ifnull(person_type, '') AS crew FROM "
                                   "entry_time_recording ORDER BY id)"))
                 .toString(),
             crews);
}

void TstTimeRecording::totalShownWhole_data()
{
    // One row is made for each number, and shown is their sum as the field must display it: 45000
    // + 43.75 gives "45.043,75", with dots between thousands and a comma before the decimals.
    QTest::addColumn<QList<double>>("hours");
    QTest::addColumn<QString>("shown");
    QTest::newRow("an everyday total") << QList<double> { 26.25 } << QStringLiteral("26,25");
    QTest::newRow("tens of thousands")
        << QList<double> { 45000.0, 43.75 } << QStringLiteral("45.043,75");
    QTest::newRow("millions") << QList<double> { 1234567.89 } << QStringLiteral("1.234.567,89");
    QTest::newRow("a crew's count typed far too large")
        << QList<double> { 999999999999.99 } << QStringLiteral("999.999.999.999,99");
}

// "Gesamtsumme" showed 45.043,75 as "5.043,75": the total shows whole,
// however large, and the buttons stay where they were.
void TstTimeRecording::totalShownWhole()
{
    QFETCH(QList<double>, hours);
    QFETCH(QString, shown);
    QString text;
    QStringList covered;
    int grown = 0;
    int room = 0;
    int need = 0;
    QPoint okBefore;
    QPoint okAfter;
    runDialog([&](KVXTimeRecordingWidget *dialog) {
        laidOut(dialog);
        const QWidget *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
        // The first row is added before the reference position is taken, so only the later rows
        // and the growing total can move the button.
        addRow(dialog);
        laidOut(dialog);
        okBefore = ok->mapToGlobal(QPoint(0, 0));
        // Starts at minus the old width; adding the new width below leaves the difference, 0 if
        // the dialog kept its width.
        grown = -dialog->width();
        for (int i = 0; i < hours.size(); ++i) {
            const int row = i == 0 ? 0 : addRow(dialog);
            // Sets the hours in the model directly instead of typing them, which is why the total
            // is then calculated by an explicit call.
            modelOf(dialog)->setFieldData(row, QStringLiteral("hours"), hours.at(i));
        }
        dialog->slotCalculateTotalHours();
        laidOut(dialog);
        okAfter = ok->mapToGlobal(QPoint(0, 0));
        grown += dialog->width();
        const QLineEdit *field = dialog->totalField();
        const auto *label = dialog->findChild<QLabel *>(QStringLiteral("label"));
        // Room for a large total must not be gained by spreading over the label beside the field,
        // nor, as checked next, by squeezing the label below the width its text needs.
        if (label && label->geometry().intersects(field->geometry()))
            covered << QStringLiteral("\"Mannstunden\" over the field");
        if (label && label->width() < label->minimumSizeHint().width())
            covered << QStringLiteral("\"Mannstunden\" cut");
        const QWidget *cancel
            = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));
        if (cancel && cancel->geometry().right() > dialog->width())
            covered << QStringLiteral("Abbrechen beyond the dialog");
        text = field->text();
        // Compares the area the field really leaves for text with the width of the text in the
        // field's font, plus one pixel. The text alone would not do: text() is complete even when
        // part of it is out of sight.
        room = KVXTextWidth::lineEditTextRect(field).width();
        need = QFontMetrics(field->font()).horizontalAdvance(text) + 1;
        clickButton(dialog, "pushButtonOk");
    });
    QCOMPARE(text, shown);
    QVERIFY2(room >= need, qPrintable(QStringLiteral("%1 < %2").arg(room).arg(need)));
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
    // The buttons stay under the pointer while the row has room.
    if (grown == 0)
        QCOMPARE(okAfter, okBefore);
}

// The expected texts, such as "45.043,75", hold only under a locale with a decimal comma and dots
// between thousands. The moc file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
KVX_TEST_MAIN(TstTimeRecording, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_timerecording.moc"

// A count typed on a crew's persons through the real main window: the key
// opens the time recording as a click does and goes on into its first cell,
// with the keys typed after it, and what OK takes reaches the file.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/drainevents.h"
#include "tests/common/firmcrewdocument.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/typeintocell.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

// The column is looked up by field name, so the tests hold whatever order the table shows its
// columns in. Current cells are compared with the index built here.
QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

using KvxTest::openEditor;

// Where a key typed now goes: the active window's focus.
QWidget *keys()
{
    // Ask anew for each batch of keys: opening an editor, Tab and a dialog each move the focus, so
    // a widget kept from before would get keys meant for another. The result is null while no
    // window of the program is active.
    return QApplication::focusWidget();
}

} // namespace

// Each test types a first digit on the workforce table and meets the recording in a callback set
// up beforehand, which works the modal dialog. Typed counts are checked in the dialog, in the
// workforce row and, once the document is closed, in the file. The main window lives for the whole
// run, while the document is copied, opened and closed anew around each data row.
class TstEntryKeyOnPersons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_report.makeWindow(); }
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    // Runs after a failed check too, which leaves the test function early with the document still
    // open and perhaps a dialog up.
    void cleanup()
    {
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    // Qt Test finds the rows of a test by this name with _data at its end, so the two slots have
    // to be renamed together.
    void countTypedOnThePersonsOpensTheRecording_data();
    void countTypedOnThePersonsOpensTheRecording();
    void keysOnAFinishedReportOpenNothing();
    void countTypedOnTheSumOfCrewsStartsACrew_data();
    void countTypedOnTheSumOfCrewsStartsACrew();

private:
    // One report of 3 December 2026 with one crew of a firm and no time
    // recorded yet, saved at path.
    static QString makeDocument(const QString &path);
    // The crew's persons reached from a neighbouring cell as a user does.
    void reachPersons(KVXTableView *view, const QString &from);

    KvxTest::ReportWindow m_report { QStringLiteral("kolonne"), &makeDocument };
};

QString TstEntryKeyOnPersons::makeDocument(const QString &path)
{
    return KvxTest::firmCrewDocument(path);
}

void TstEntryKeyOnPersons::reachPersons(KVXTableView *view, const QString &from)
{
    // The table needs the focus before the first key, since an editor or Tab starts from the
    // widget that has it.
    view->setFocus();
    if (from == QLatin1String("comment")) {
        // The day's work typed, then Tab on to the persons.
        view->setCurrentIndex(cell(view, 0, "comment"));
        // The first letter goes to the table and opens the cell's editor. The rest goes to the
        // focus, which is that editor by then; sent to the table, it would bypass it.
        QTest::keyClicks(view, QStringLiteral("K"));
        QTest::keyClicks(keys(), QStringLiteral("olonne A"));
        QTest::keyClick(keys(), Qt::Key_Tab);
    } else {
        view->setCurrentIndex(cell(view, 0, "person_type"));
        // Qt reports Shift+Tab as the Backtab key with Shift held, not as Tab.
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    }
    settle();
}

void TstEntryKeyOnPersons::countTypedOnThePersonsOpensTheRecording_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("persons");
    // The first character of "typed" is struck on the table and the rest in the dialog: "12"
    // becomes "1" and then "2", while "5" leaves nothing for the dialog. "persons" is the number
    // expected everywhere afterwards.
    QTest::newRow("Tab from the day's work, one digit") << "comment"
                                                        << "5" << 5;
    QTest::newRow("Tab from the day's work, two digits typed on at once") << "comment"
                                                                          << "12" << 12;
    QTest::newRow("Shift+Tab from the kinds of persons") << "person_type"
                                                         << "3" << 3;
}

void TstEntryKeyOnPersons::countTypedOnThePersonsOpensTheRecording()
{
    QFETCH(QString, from);
    QFETCH(QString, typed);
    QFETCH(int, persons);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    reachPersons(view, from);
    QCOMPARE(view->currentIndex(), cell(view, 0, "person_count"));
    // The digit has to meet the table itself with no editor open; otherwise the test would only
    // show typing into a cell.
    QCOMPARE(QApplication::focusWidget(), view);
    QVERIFY(!openEditor(view));

    // Without a dialog the callback never runs and none of its checks would fail, so this flag is
    // verified after the key.
    bool opened = false;
    QString shownInCell;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        opened = true;
        KVXTableView *table = dialog->tableView();
        // The focus widget is that of the active window, so typing waits until the dialog is
        // active.
        QApplication::setActiveWindow(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        // The rest of the count, as typed on without a pause.
        QTest::keyClicks(keys(), typed.mid(1));
        // One row only: the digit started the crew, and no second blank one came with it.
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->currentIndex(), cell(table, 0, "person_count"));
        QVERIFY(openEditor(table));
        // An editor can hold the focus itself or pass it to a child, such as the line edit inside
        // a spin box.
        QVERIFY(openEditor(table)->isAncestorOf(keys()) || openEditor(table) == keys());
        // The crew goes on by Tab, as it is typed in the dialog itself.
        QTest::keyClick(keys(), Qt::Key_Tab);
        // Tab has moved from the count to the kind of persons; the next Tab leaves that cell, so
        // its text is taken in before the model is read.
        QTest::keyClicks(keys(), QStringLiteral("Maurer"));
        QTest::keyClick(keys(), Qt::Key_Tab);
        settle();
        shownInCell = table->model()->data(cell(table, 0, "person_count")).toString();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
    });
    QTest::keyClicks(view, typed.left(1));
    settle();
    QVERIFY(opened);
    QCOMPARE(shownInCell, QString::number(persons));
    KVXSqlTableModel *workforce = view->sqlModel();
    // With a single crew, the workforce row carries that crew's count and kind unchanged.
    QCOMPARE(workforce->fieldData(0, QStringLiteral("person_count")).toInt(), persons);
    QCOMPARE(workforce->fieldData(0, QStringLiteral("person_type")).toString(),
             QStringLiteral("Maurer"));

    // The document is closed before the file is queried, so the queries see what was saved and not
    // what the models hold.
    m_report.window()->closeDocument(true);
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT person_count, person_type FROM entry_time_recording")),
             QStringLiteral("%1|Maurer").arg(persons));
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT person_count, person_type FROM entry_workforce")),
             QStringLiteral("%1|Maurer").arg(persons));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

// A finished report's crews are looked at, not typed into: a digit there
// opens nothing and changes nothing.
void TstEntryKeyOnPersons::keysOnAFinishedReportOpenNothing()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    // As the report's lock leaves every table of the form.
    view->setEditable(false);
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, "person_count"));
    // Shared pointers, because no dialog is expected and the callback can stay pending after this
    // function has returned. References to locals would dangle by then, and clearing "watching"
    // makes a late call do nothing.
    const auto opened = std::make_shared<bool>(false);
    const auto watching = std::make_shared<bool>(true);
    KvxTest::whenModal<KVXTimeRecordingWidget>([opened, watching](KVXTimeRecordingWidget *dialog) {
        if (!*watching)
            return;
        *opened = true;
        dialog->reject();
    });
    QTest::keyClicks(view, QStringLiteral("5"));
    // Events are worked off first, so a dialog still on its way would have come before its absence
    // is checked.
    QVERIFY(KvxTest::drainEvents());
    *watching = false;
    QVERIFY(!*opened);
    // A count never entered also reads as 0 through toInt().
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("person_count")).toInt(), 0);
    QVERIFY(boxes.requests().isEmpty());
    m_report.window()->closeDocument(false);
}

void TstEntryKeyOnPersons::countTypedOnTheSumOfCrewsStartsACrew_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("persons");
    QTest::newRow("one digit") << "6" << 6;
    QTest::newRow("two digits typed on at once") << "12" << 12;
}

// A firm's row whose persons are the sum of its crews (3 masons, 2 helpers):
// a count typed there opens the time recording as a key on an empty one
// does, but as a crew of its own; the crews already recorded keep their
// counts, and the row's persons are the sum of all three.
void TstEntryKeyOnPersons::countTypedOnTheSumOfCrewsStartsACrew()
{
    QFETCH(QString, typed);
    QFETCH(int, persons);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    KVXDocument *document = m_report.window()->document();
    KVXSqlTableModel *workforce = view->sqlModel();
    // Both ids are needed: a crew is appended for the entry and for this one workforce row.
    const int entryId = workforce->fieldData(0, QStringLiteral("entry_id")).toInt();
    const int workforceId = workforce->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *crews = document->modelEntryTimeRecording(entryId);
    QVERIFY(crews);
    for (const auto &crew :
         { qMakePair(3, QStringLiteral("Maurer")), qMakePair(2, QStringLiteral("Helfer")) }) {
        const KVXResult<int> row = document->appendEntryTimeRecording(entryId, workforceId);
        QVERIFY(!KvxTest::shown(row));
        QVERIFY(crews->setFieldData(row.value(), QStringLiteral("person_count"), crew.first));
        QVERIFY(crews->setFieldData(row.value(), QStringLiteral("person_type"), crew.second));
    }
    // The crews are submitted before any key is typed, so the recording opens on rows already
    // stored.
    QVERIFY(crews->submitAll());
    // The test writes the sum itself, 3 + 2 = 5, as these crews did not come through the dialog.
    QVERIFY(workforce->setFieldData(0, QStringLiteral("person_count"), 5));
    QVERIFY(workforce->setFieldData(0, QStringLiteral("person_type"),
                                    QStringLiteral("Maurer, Helfer")));
    reachPersons(view, QStringLiteral("comment"));
    QCOMPARE(view->currentIndex(), cell(view, 0, "person_count"));

    bool opened = false;
    QStringList shown;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        opened = true;
        KVXTableView *table = dialog->tableView();
        QApplication::setActiveWindow(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        QTest::keyClicks(keys(), typed.mid(1));
        QTRY_VERIFY(openEditor(table));
        QTest::keyClick(keys(), Qt::Key_Tab);
        QTest::keyClicks(keys(), QStringLiteral("Polier"));
        QTest::keyClick(keys(), Qt::Key_Tab);
        settle();
        // Rows are read in table order, so this also checks that the new crew stands last, behind
        // the two recorded ones.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown << table->model()->data(cell(table, row, "person_count")).toString() + "|"
                    + table->model()->data(cell(table, row, "person_type")).toString();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
        // If OK did not close the dialog, it is rejected here, so the modal loop ends and the
        // checks below can report.
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::keyClicks(view, typed.left(1));
    settle();
    QVERIFY(opened);
    const QStringList expected { QStringLiteral("3|Maurer"), QStringLiteral("2|Helfer"),
                                 QStringLiteral("%1|Polier").arg(persons) };
    QCOMPARE(shown, expected);
    // The typed count is added and does not replace the sum: 6 gives 11, and 12 gives 17.
    QCOMPARE(workforce->fieldData(0, QStringLiteral("person_count")).toInt(), 5 + persons);

    m_report.window()->closeDocument(true);
    // Ordering by id gives the crews in the order they were added, one per line, so the list
    // expected in the dialog serves for the file as well.
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral(
                        "SELECT person_count, person_type FROM entry_time_recording ORDER BY id"))
                 .split(QLatin1Char('\n')),
             expected);
    // The kinds are joined in crew order; for "12" the row reads "17|Maurer, Helfer, Polier".
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT person_count, person_type FROM entry_workforce")),
             QStringLiteral("%1|Maurer, Helfer, Polier").arg(5 + persons));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below.
KVX_TEST_MAIN_SERVICES(TstEntryKeyOnPersons, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrykeyonpersons.moc"

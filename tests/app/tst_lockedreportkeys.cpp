// Keys typed into a filled cell of a locked report, through the real main
// window with the program's key filter installed, as kvxdesk runs: the cell
// keeps its text, the title shows no change, closing asks nothing and the
// file stays as it was, whether the keys follow the click at once, after
// 50 ms or after 300 ms, in a report's table or in its time recording.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/programkeyfilter.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QStyleHints>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

// Compares a text snapshot of the saved file taken before the window opens it with one taken after
// the window has closed it. One window serves all data rows. For each row, init copies the
// document and installs the key filter, and cleanup takes both back. In between, the test clicks a
// cell and types through clickAndType, then checks the modified state, the title and the recorded
// message boxes. The query folds four tables into a single result row, so one string comparison
// covers them all.
const QString Everything
    = QStringLiteral("SELECT (SELECT group_concat(description, '/') FROM entry_progress), "
                     "(SELECT group_concat(comment || ':' || person_type, '/') FROM "
                     "entry_workforce), (SELECT group_concat(person_type, '/') FROM "
                     "entry_time_recording), (SELECT locked FROM entry)");

// One locked report with a deficiency and a crew whose time is recorded.
QString makeDocument(const QString &path)
{
    // An empty path is this function's sign of failure, so no SQL runs on a document that could
    // not be made.
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    // The crew gets the fixed id 1 because the time recording refers to it as workforce 1. The
    // figures agree with each other: 07:00 to 16:00 is 9 hours, less a break of 60 minutes leaves
    // 8, and one person makes that 8 man-hours.
    const bool filled = KvxTest::runSql(
        path,
        QStringLiteral(
            "INSERT INTO entry_progress (entry_id, type, description) "
            "VALUES ((SELECT max(id) FROM entry), 4, 'Putzriss Treppenhaus');"
            "INSERT INTO entry_workforce (id, entry_id, company_id, comment, person_count, "
            "person_type, man_hours, pos) VALUES (1, (SELECT max(id) FROM entry), NULL, "
            "'Rohbau', 1, 'Polier', 8, 1);"
            "INSERT INTO entry_time_recording (entry_id, workforce_id, person_count, "
            "person_type, time_from, time_to, breaks, hours) VALUES ((SELECT max(id) FROM "
            "entry), 1, 1, 'Polier', '07:00:00', '16:00:00', 60, 8);"
            "UPDATE entry SET locked = 1"));
    return filled ? path : QString();
}

// A click on the cell, the wait, then each key to whatever has the focus.
void clickAndType(KVXTableView *view, const QModelIndex &index, int delay)
{
    // The click below is aimed at the cell's rectangle in the viewport, so the cell has to be
    // scrolled into view first.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
    if (delay > 0)
        QTest::qWait(delay);
    // The focus is asked for again before each letter: if one key opens an editor, the next ones
    // must land there, as they would for a user.
    for (const QChar c : QStringLiteral("Fuge")) {
        QWidget *focus = QApplication::focusWidget();
        // A failure here leaves only this helper; the calling test runs on, already marked as
        // failed.
        QVERIFY(focus);
        QTest::keyClicks(focus, QString(c));
        QTest::qWait(20);
    }
    // An edit that the click would start late has had its time.
    QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 200);
    settle();
}

} // namespace

class TstLockedReportKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keysInFilledCellChangeNothing_data();
    void keysInFilledCellChangeNothing();

private:
    KvxTest::ReportWindow m_report { QStringLiteral("fertig"), &makeDocument };
    KvxTest::ProgramKeyFilter m_keys;
};

void TstLockedReportKeys::initTestCase()
{
    m_report.makeWindow();
}

void TstLockedReportKeys::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstLockedReportKeys::init()
{
    m_report.copyDocument();
    m_keys.install();
}

void TstLockedReportKeys::cleanup()
{
    m_keys.remove();
    m_report.closeDocument();
}

void TstLockedReportKeys::keysInFilledCellChangeNothing_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("delay");
    // Three places by three delays give nine rows, such as "crew, 50 ms". The test compares these
    // names, and its last branch takes whatever is neither "deficiency" nor "crew".
    for (const char *place : { "deficiency", "crew", "time recording" }) {
        for (int delay : { 0, 50, 300 })
            QTest::newRow(
                qPrintable(QStringLiteral("%1, %2 ms").arg(QLatin1String(place)).arg(delay)))
                << QString::fromLatin1(place) << delay;
    }
}

void TstLockedReportKeys::keysInFilledCellChangeNothing()
{
    QFETCH(QString, place);
    QFETCH(int, delay);
    const QString before = sqlite(m_report.path(), Everything);
    // Pins the starting state, because two empty results would also compare equal at the end. The
    // columns are the deficiency, the crew as comment and persons, the time recording and the
    // lock.
    QCOMPARE(before, QStringLiteral("Putzriss Treppenhaus|Rohbau:Polier|Polier|1"));
    // A question about saving would be answered with Save, so a change that was wrongly kept would
    // reach the file and show in the last comparison.
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    // A check that fails inside open() ends only that call, so the test has to stop itself here.
    if (QTest::currentTestFailed())
        return;

    if (place == QLatin1String("deficiency")) {
        KVXTableView *view = m_report.showView("entrydataDfcy");
        QVERIFY(view);
        view->setFocus();
        clickAndType(view, view->model()->index(0, view->fieldIndex("description")), delay);
        QCOMPARE(view->model()->index(0, view->fieldIndex("description")).data().toString(),
                 QStringLiteral("Putzriss Treppenhaus"));
    } else if (place == QLatin1String("crew")) {
        KVXTableView *view = m_report.showView("entrydataWorkforce");
        QVERIFY(view);
        view->setFocus();
        // The crew's comment is part of Everything, so the comparison after closing covers its
        // text.
        clickAndType(view, view->model()->index(0, view->fieldIndex("comment")), delay);
    } else {
        KVXTableView *workforce = m_report.showView("entrydataWorkforce");
        QVERIFY(workforce);
        bool ran = false;
        // Starts as true so that the check below can pass only if the callback has really read the
        // state.
        bool marked = true;
        // Set up before the click that opens the dialog. The callback has to press OK itself,
        // because the test goes on only after the modal dialog is closed.
        KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
            ran = true;
            KVXTableView *crews = dialog->tableView();
            clickAndType(crews, crews->model()->index(0, crews->fieldIndex("person_type")), delay);
            // Read before OK is pressed, so it shows the effect of the keys alone. It is checked
            // outside, since a failed check in the lambda would leave only the lambda.
            marked = KVXDocumentModified::isModified();
            QApplication::setActiveWindow(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                              Qt::LeftButton);
        });
        const QModelIndex persons
            = workforce->model()->index(0, workforce->fieldIndex("person_count"));
        QTest::mouseClick(workforce->viewport(), Qt::LeftButton, Qt::NoModifier,
                          workforce->visualRect(persons).center());
        settle();
        QVERIFY(ran);
        QVERIFY(!marked);
    }
    QApplication::setActiveWindow(m_report.window());
    settle();
    QVERIFY(!KVXDocumentModified::isMarked());
    QVERIFY2(!m_report.window()->windowTitle().startsWith(QLatin1Char('*')),
             qPrintable(m_report.window()->windowTitle()));
    // Boxes shown while typing are not counted; from here on, only those raised by closing are.
    boxes.clear();
    QVERIFY(m_report.window()->closeDocument(true));
    for (const KVXMessage::Request &box : boxes.requests())
        QFAIL(qPrintable(QStringLiteral("asked at close: ") + box.title + ": " + box.text));
    // Read after closing, so that a write made during the close would be noticed too.
    QCOMPARE(sqlite(m_report.path(), Everything), before);
}

KVX_TEST_MAIN_SERVICES(TstLockedReportKeys, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_lockedreportkeys.moc"

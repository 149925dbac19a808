// "Löschen" and "Bericht abschließen" follow the lock of the report the
// editor shows, however it came to be shown: a click in the report list, a
// document opened while a finished report was shown, "Nachtragen", a sort of
// the list by date, the lock itself. The user's click on the toolbar button
// then deletes what is shown or nothing, as the saved file tells.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxtableview.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

// Ten rounds instead of one, because handling an event can post further ones, such as a selection
// change that leads to a repaint. processEvents does not wait for timers that are not due yet.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Reports 001 to 003, 002 finished; the dates run against the numbers, so a
// sort by date puts them in another order.
QString makeThreeReports(const QString &path)
{
    // The builder relies on the ids being 1 to 3: '00' || id gives "001" to "003", and (id = 2)
    // yields 1 for report 002 alone. By date the order is 002 (1 March), 003 (5 March), 001 (10
    // March).
    return KvxTest::savedDocument(path, 3, QString(), [] {
        QSqlQuery query(*KVXDocument::database());
        return query.exec(QStringLiteral(
            "UPDATE entry SET number = '00' || id, locked = (id = 2), inspection_date = "
            "CASE id WHEN 1 THEN '2024-03-10' WHEN 2 THEN '2024-03-01' ELSE '2024-03-05' END"));
    });
}

QString makeOneReport(const QString &path)
{
    return KvxTest::savedDocument(path, 1, QString());
}

// Gives the model row whose number text equals number, or -1. A row holds only until the next
// sort, insert or delete, so callers look it up anew instead of keeping it.
int reportRow(KVXMainWindow &window, const QString &number)
{
    KVXAllEntryTableModel *all = window.document()->modelEntryAll();
    for (int row = 0; row < all->rowCount(QModelIndex(), true); ++row) {
        if (window.document()->entryNumberText(row) == number)
            return row;
    }
    return -1;
}

// A click on the report in the list, as the user picks it.
void clickReport(KVXMainWindow &window, const QString &number)
{
    // The row found in the document's model is used as a row of the view's model, so the two must
    // run in the same order, also after a sort.
    KVXTableView *list = window.entryListWidget()->tableView();
    const int row = reportRow(window, number);
    QVERIFY(row >= 0);
    const int column = list->fieldIndex("number");
    const QRect cell = list->visualRect(list->model()->index(row, column));
    // An index the view does not lay out has no valid rectangle, and its centre would send the
    // click to some other place.
    QVERIFY(cell.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
    // Confirms that the editor followed the click. A failed check in this helper returns from the
    // helper only; the failure is recorded and the calling test goes on.
    QCOMPARE(window.document()->entryNumberText(window.entryWidget()->currentRow()), number);
}

// Reads the lock from the model at the editor's current row, independently of the buttons, so the
// buttons can be compared with it. Without a current row (negative) the answer is false.
bool shownIsLocked(KVXMainWindow &window)
{
    const int row = window.entryWidget()->currentRow();
    return row >= 0
        && window.document()->modelEntryAll()->fieldData(row, QStringLiteral("locked")).toBool();
}

} // namespace

// Each test works on fresh copies of two small documents in a temporary directory and drives its
// own window with simulated input. The outcome is checked in the window first, then in the saved
// file through SQL, so a deletion that only seemed to happen would be noticed.
class TstLockFollowsReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followsShownReport_data();
    void followsShownReport();
    void finishLocksAndGreysOut();

private:
    QAbstractButton *toolButton(KVXMainWindow &window, const char *action);

    QTemporaryDir *m_dir = nullptr;
    QString m_three;
    QString m_one;
};

void TstLockFollowsReport::init()
{
    // Clearing comes first, so that nothing stored by an earlier test remains; the language is
    // then set to a fixed value.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    // The second argument names the prepared document to copy from, so "drei" and "eins" must stay
    // different: they have different builders.
    m_three = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("drei.wj2")),
                                      QStringLiteral("drei"), makeThreeReports);
    m_one = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("eins.wj2")),
                                    QStringLiteral("eins"), makeOneReport);
    // An empty path means that a document could not be built. Qt Test skips the test function when
    // a check in init fails.
    QVERIFY(!m_three.isEmpty() && !m_one.isEmpty());
}

void TstLockFollowsReport::cleanup()
{
    // Must precede the delete, since the destructor removes the directory. After a failure the
    // files stay on disk to be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    // The modified mark is kept outside the window and would otherwise reach the next test.
    clearDocumentModified();
}

// Finds the button the toolbar made for an action, by object names. Gives null when the toolbar or
// the action is missing, or when the action is not on the toolbar, so callers check the result
// before clicking.
QAbstractButton *TstLockFollowsReport::toolButton(KVXMainWindow &window, const char *action)
{
    auto *bar = window.findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    auto *act = window.findChild<QAction *>(QLatin1String(action));
    return bar && act ? qobject_cast<QAbstractButton *>(bar->widgetForAction(act)) : nullptr;
}

void TstLockFollowsReport::followsShownReport_data()
{
    // The first word of "then" chooses the branch in the test; a trailing number is the report to
    // go to. An empty "then" matches no branch, so the checks follow the first click directly.
    // "locked" is the state expected of the report shown at the end.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("locked");

    // first: the report clicked in the list; then: what the user does next.
    QTest::newRow("list: the finished report") << "002"
                                               << "" << true;
    QTest::newRow("list: an open report after the finished one") << "002"
                                                                 << "click 003" << false;
    QTest::newRow("another document opened") << "002"
                                             << "open" << false;
    QTest::newRow("Nachtragen") << "002"
                                << "insert" << false;
    // With the list in number order, either way round, 002 is in the middle row. Sorted by date,
    // in either direction, 003 takes the middle and 002 moves to an end. A lock remembered by row
    // would then be that of the wrong report.
    QTest::newRow("sort by date, finished report shown") << "002"
                                                         << "sort" << true;
    // The reverse case: 003 moves into the middle row, where the finished 002 was before.
    QTest::newRow("sort by date, open report shown") << "003"
                                                     << "sort" << false;
    QTest::newRow("sort by date, then another report clicked") << "002"
                                                               << "sort 003" << false;
    QTest::newRow("number typed into the toolbar") << "002"
                                                   << "number 3" << false;
}

void TstLockFollowsReport::followsShownReport()
{
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(bool, locked);

    // Answers the message boxes with Yes, so a click on delete really deletes. Declared before the
    // window, the recorder is destroyed after it.
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    QVERIFY(KvxTest::showAndOpen(window, m_three));
    clickReport(window, first);
    QAction *remove = window.findChild<QAction *>(QStringLiteral("actionEntryDelete"));
    auto *finish
        = window.entryWidget()->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"));
    QVERIFY(remove && finish);
    // Checks the starting state. For rows beginning at 002 the action must be grey here, or
    // finding it enabled later would not prove a change.
    QCOMPARE(remove->isEnabled(), first != QLatin1String("002"));

    // Follows the open document, so that the SQL at the end reads the file that was saved.
    QString documentPath = m_three;
    if (then == QLatin1String("click 003")) {
        clickReport(window, QStringLiteral("003"));
    } else if (then == QLatin1String("open")) {
        // Queued before the action is triggered, because the file name is asked for during the
        // trigger.
        files.queueAnswer(m_one);
        window.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        settle();
        QCOMPARE(window.documentFilePath(), m_one);
        documentPath = m_one;
    } else if (then == QLatin1String("insert")) {
        // Arranged before the click that opens the dialog, since the dialog has to be answered
        // while it is up.
        KvxTest::whenModal<KVXEntryInsertDialog>([](KVXEntryInsertDialog *dialog) {
            dialog->setLetter('a');
            dialog->accept();
        });
        QAbstractButton *insert = toolButton(window, "actionEntryInsert");
        QVERIFY(insert);
        QTest::mouseClick(insert, Qt::LeftButton);
        settle();
        QCOMPARE(window.document()->modelEntryAll()->rowCount(QModelIndex(), true), 4);
    } else if (then.startsWith(QLatin1String("sort"))) {
        KVXTableView *list = window.entryListWidget()->tableView();
        QHeaderView *header = list->horizontalHeader();
        const int column = list->fieldIndex("inspection_date");
        // The middle of the header section in viewport coordinates: a section starting at 200 and
        // 80 wide is clicked at 240. A click near its edge could start a resize instead of a sort.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, header->height() / 2));
        settle();
        // Proves that the click reached the date column's section.
        QCOMPARE(header->sortIndicatorSection(), column);
        if (then.endsWith(QLatin1String("003")))
            clickReport(window, QStringLiteral("003"));
    } else if (then == QLatin1String("number 3")) {
        QLineEdit *number = window.gotoNumberEdit();
        QTest::mouseClick(number, Qt::LeftButton);
        // Selects the text already in the field, so that the typed 3 replaces it instead of being
        // added to it.
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("3"));
        QTest::keyClick(number, Qt::Key_Return);
        settle();
        QCOMPARE(window.document()->entryNumberText(window.entryWidget()->currentRow()),
                 QStringLiteral("003"));
    }

    // The model must hold the expected lock before the two buttons are compared with it; otherwise
    // buttons and report could be wrong together.
    QCOMPARE(shownIsLocked(window), locked);
    QCOMPARE(remove->isEnabled(), !locked);
    QCOMPARE(finish->isEnabled(), !locked);

    // The toolbar button deletes the open report shown, and nothing where a
    // finished one is shown.
    const QString shown = window.document()->entryNumberText(window.entryWidget()->currentRow());
    // Number and count are taken before the click, since a deletion changes both.
    const int reports = window.document()->modelEntryAll()->rowCount(QModelIndex(), true);
    QAbstractButton *button = toolButton(window, "actionEntryDelete");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    if (!locked) {
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Möchten Sie den Bericht %1 wirklich löschen?").arg(shown));
    }
    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    // The number in the file may carry the suffix " (Entwurf)", which is cut off so that it
    // compares with the number shown.
    const QStringList numbers = KvxTest::fileRows(
        documentPath, QStringLiteral("SELECT replace(number, ' (Entwurf)', '') FROM entry"));
    // For "sort 003" three reports become two and 003 is gone; for "sort" with 002 shown, three
    // remain and 002 is among them. After "open" the single report is deleted and the list is
    // empty.
    QCOMPARE(numbers.size(), locked ? reports : reports - 1);
    QCOMPARE(numbers.contains(shown), locked);
    QVERIFY(window.closeDocument(false));
}

void TstLockFollowsReport::finishLocksAndGreysOut()
{
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow window;
    QVERIFY(KvxTest::showAndOpen(window, m_three));
    clickReport(window, QStringLiteral("003"));
    QAction *remove = window.findChild<QAction *>(QStringLiteral("actionEntryDelete"));
    auto *finish
        = window.entryWidget()->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"));
    QVERIFY(remove->isEnabled() && finish->isEnabled());

    QTest::mouseClick(finish, Qt::LeftButton);
    settle();
    // Exactly one question was asked for finishing; this count is the base for the second click
    // below.
    QCOMPARE(recorder.requests().size(), 1);
    QVERIFY(shownIsLocked(window));
    QVERIFY(!finish->isEnabled());
    QVERIFY(!remove->isEnabled());
    // A second click on the greyed-out button asks nothing.
    QTest::mouseClick(finish, Qt::LeftButton);
    settle();
    QCOMPARE(recorder.requests().size(), 1);

    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    // Report 002 was finished from the start and 003 has just joined it. ORDER BY 1 sorts by the
    // number, which gives the fixed order the comparison needs.
    QCOMPARE(
        KvxTest::fileRows(
            m_three,
            QStringLiteral(
                "SELECT replace(number, ' (Entwurf)', '') FROM entry WHERE locked ORDER BY 1")),
        (QStringList { "002", "003" }));
    QVERIFY(window.closeDocument(false));
}

KVX_TEST_MAIN_SERVICES(TstLockFollowsReport, KvxTest::DocumentApp)

#include "tst_lockfollowsreport.moc"

// Keys typed right after a click on a cell of the selected row, through the
// real main window at the user's pace: every key reaches the cell, whether
// the cell's editor opens by the click's delayed edit or by the first key,
// in a report's sub-table, in its enlarged table and in the time recording,
// whose man-hours follow from what was typed.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::sqlite;

using KvxTest::settle;
using KvxTest::typeAsUser;

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

// A left click on the cell, pressed and released where a user would.
void clickCell(KVXTableView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
}

// Clicks the cell of the selected row, waits, types, and waits until any
// edit the click started late has had its time; the key then ends the edit.
void clickAndType(KVXTableView *view, const QModelIndex &index, int delay, const QString &text,
                  Qt::Key done)
{
    clickCell(view, index);
    if (delay > 0)
        QTest::qWait(delay);
    typeAsUser(text);
    QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 200);
    QTest::keyClick(QApplication::focusWidget(), done);
    settle();
}

// The row selected as the user leaves it after working in another of its
// cells: no editor open, the current cell elsewhere in the row.
void selectRow(KVXTableView *view, const char *otherField)
{
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, otherField));
    view->selectRow(0);
    settle();
    QVERIFY(view->selectionModel()->isRowSelected(0, QModelIndex()));
    for (QWidget *child :
         view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!child->isVisible(), child->metaObject()->className());
}

} // namespace

class TstEntryTypedAfterClick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clickThenType_data();
    void clickThenType();

private:
    static QString makeDocument(const QString &path);
    void openWindow();
    KVXTableView *workforceView();
    // Runs the time recording of the workforce row: a crew of three masons
    // from 07:00 to 16:30 with 45 min break, the field typed after a click
    // and the others entered before. The dialog's total, or why not.
    QString recordTime(KVXTableView *workforce, const QString &field, const QString &text,
                       int delay);

    KvxTest::ReportWindow m_report { QStringLiteral("baustelle"), &makeDocument };
};

void TstEntryTypedAfterClick::initTestCase()
{
    m_report.makeWindow();
}

void TstEntryTypedAfterClick::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstEntryTypedAfterClick::init()
{
    m_report.copyDocument();
}

void TstEntryTypedAfterClick::cleanup()
{
    m_report.closeDocument();
}

QString TstEntryTypedAfterClick::makeDocument(const QString &path)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    KVXAllEntryTableModel *all = document.modelEntryAll();
    if (all->rowCount(QModelIndex(), true) < 1 && KvxTest::shown(document.appendEntry()))
        return QString();
    if (!all->submitAll())
        return QString();
    const int entryId = all->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *workforce = document.modelEntryWorkforce(entryId);
    if (KvxTest::shown(document.appendEntryWorkforce(entryId)) || !workforce->submitAll())
        return QString();
    if (KvxTest::shown(document.save(path)) || KvxTest::shown(document.close()))
        return QString();
    return path;
}

void TstEntryTypedAfterClick::openWindow()
{
    m_report.open();
}

KVXTableView *TstEntryTypedAfterClick::workforceView()
{
    return m_report.showView("entrydataWorkforce");
}

void TstEntryTypedAfterClick::clickThenType_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("delay");
    const QStringList places = { "sub-table", "enlarged table", "time recording person",
                                 "time recording time", "time recording break" };
    // The last waits until the click has opened the editor by itself.
    for (const QString &place : places) {
        for (int delay : { 0, 50, 150, 300, 700 })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 ms").arg(place).arg(delay)))
                << place << delay;
    }
}

void TstEntryTypedAfterClick::clickThenType()
{
    QFETCH(QString, place);
    QFETCH(int, delay);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXTableView *workforce = workforceView();

    if (place == QLatin1String("sub-table")) {
        selectRow(workforce, "company_id");
        clickAndType(workforce, cell(workforce, 0, "comment"), delay, QStringLiteral("Dachstuhl"),
                     Qt::Key_Tab);
    } else if (place == QLatin1String("enlarged table")) {
        bool closed = false;
        KvxTest::whenModal<QDialog>([&closed, delay](QDialog *dialog) {
            auto *big = dialog->findChild<KVXTableView *>(QStringLiteral("tableView"));
            QVERIFY(big);
            selectRow(big, "company_id");
            clickAndType(big, cell(big, 0, "comment"), delay, QStringLiteral("Dachstuhl"),
                         Qt::Key_Tab);
            dialog->accept();
            closed = true;
        });
        workforce->bigviewButton()->click();
        settle();
        QVERIFY(closed);
    }
    if (place.startsWith(QLatin1String("time recording"))) {
        const QString field = place.endsWith(QLatin1String("person"))
            ? QStringLiteral("person_type")
            : place.endsWith(QLatin1String("time")) ? QStringLiteral("time_to")
                                                    : QStringLiteral("breaks");
        const QString text = field == QLatin1String("person_type") ? QStringLiteral("Maurer")
            : field == QLatin1String("time_to")                    ? QStringLiteral("16:30")
                                                                   : QStringLiteral("45");
        QCOMPARE(recordTime(workforce, field, text, delay), QStringLiteral("26,25"));
        QCOMPARE(workforce->sqlModel()->fieldData(0, QStringLiteral("man_hours")).toDouble(),
                 26.25);
        m_report.window()->closeDocument(true);
        QCOMPARE(sqlite(m_report.path(),
                        QStringLiteral("SELECT person_count, person_type, substr(time_from, 1, 5), "
                                       "substr(time_to, 1, 5), breaks, hours "
                                       "FROM entry_time_recording")),
                 QStringLiteral("3|Maurer|07:00|16:30|45|26.25"));
        QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT man_hours FROM entry_workforce")),
                 QStringLiteral("26.25"));
    } else {
        QCOMPARE(workforce->sqlModel()->fieldData(0, QStringLiteral("comment")).toString(),
                 QStringLiteral("Dachstuhl"));
        m_report.window()->closeDocument(true);
        QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT comment FROM entry_workforce")),
                 QStringLiteral("Dachstuhl"));
    }
    // Closing asks whether to save the report; nothing else speaks up.
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

QString TstEntryTypedAfterClick::recordTime(KVXTableView *workforce, const QString &field,
                                            const QString &text, int delay)
{
    QString total = QStringLiteral("<no dialog>");
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        KVXTableView *table = dialog->tableView();
        QTest::keyClick(table->addButton(), Qt::Key_Space);
        settle();
        QCOMPARE(table->model()->rowCount(), 1);
        const QList<QPair<QString, QString>> crew = { { "person_count", "3" },
                                                      { "person_type", "Maurer" },
                                                      { "time_from", "07:00" },
                                                      { "time_to", "16:30" },
                                                      { "breaks", "45" } };
        for (const auto &value : crew) {
            if (value.first != field)
                KvxTest::typeIntoCell(table, 0, value.first, value.second);
        }
        selectRow(table, field == QLatin1String("person_type") ? "person_count" : "person_type");
        // Return ends the cell's edit; it must not reach the dialog's OK.
        clickAndType(table, cell(table, 0, field.toLatin1().constData()), delay, text,
                     Qt::Key_Return);
        if (!dialog->isVisible()) {
            total = QStringLiteral("<closed by the typed Return>");
            return;
        }
        total = dialog->totalField()->text();
        QApplication::setActiveWindow(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
    });
    workforce->setFocus();
    workforce->setCurrentIndex(cell(workforce, 0, "person_type"));
    QTest::keyClick(workforce, Qt::Key_Return);
    settle();
    return total;
}

KVX_TEST_MAIN_SERVICES(TstEntryTypedAfterClick, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrytypedafterclick.moc"

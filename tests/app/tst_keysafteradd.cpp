// Keys typed right after a table's "+", through the real main window with
// the program's key filter installed, as kvxdesk runs: whether the user types
// at once, after 50 ms or after 300 ms, the text goes into the new row and
// the row that was selected before keeps its own, in a report's tables, in
// the project data's company list and in the time recording. The time
// recording's empty table takes the keys of its first crew as the report's
// empty tables do. Every case is checked in the file the window saved.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "tests/common/documentfixture.h"
#include "tests/common/keyedreporttest.h"
#include "tests/common/reportrows.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QStyleHints>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;
using KvxTest::typeAsUser;

// One report with an attendee, a deficiency and two crews, the first with
// its time recorded as one foreman; one company of the first list.
QString makeDocument(const QString &path)
{
    return KvxTest::reportWith(
        path,
        { KvxTest::attendeeRow(QStringLiteral("Bauleiter Nord")),
          KvxTest::progressRow(4, QStringLiteral("Putzriss Treppenhaus")),
          KvxTest::crewRow(1, QStringLiteral("Rohbau"), 1, QStringLiteral("Polier"), 8, 1),
          // No man-hours yet.
          KvxTest::crewRow(2, QStringLiteral("Ausbau"), 0, QString(), -1, 2),
          KvxTest::timeRecordingRow(1, 1, QStringLiteral("Polier"), QStringLiteral("07:00:00"),
                                    QStringLiteral("16:00:00"), 60, 8),
          KvxTest::companyRow(0, 1, QStringLiteral("Architekt"), QStringLiteral("Eva"),
                              QStringLiteral("Lind"), QStringLiteral("Lind Planung")),
          KvxTest::companyRow(0, 2, QStringLiteral("Rohbau"), QString(), QString(),
                              QStringLiteral("Hochbau Keller")) });
}

// The key that ends the edit, once an edit that a click started late would
// have opened.
void endEdit(Qt::Key key)
{
    QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 200);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key);
    settle();
}

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

// The row as the user leaves it after working in its text: selected, the
// text cell current, the keyboard in the table.
void selectRow(KVXTableView *view, const char *field)
{
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, field));
    view->selectRow(0);
    settle();
    QVERIFY(view->selectionModel()->isRowSelected(0, QModelIndex()));
}

// A click on the table's "+", found as the user finds it, then the wait.
void clickAdd(KVXTableView *view, int delay)
{
    auto *add = view->findChild<QToolButton *>(QStringLiteral("addButton"));
    QVERIFY(add);
    QVERIFY(add->isVisible() && add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    if (delay > 0)
        QTest::qWait(delay);
}

} // namespace

class TstKeysAfterAdd : public KvxTest::KeyedReportTest
{
    Q_OBJECT

public:
    TstKeysAfterAdd()
        : KeyedReportTest(QStringLiteral("plus"), &makeDocument)
    {
    }

private slots:
    void typedAfterAddGoesIntoNewRow_data();
    void typedAfterAddGoesIntoNewRow();
    void emptyTimeRecordingTakesKeys_data();
    void emptyTimeRecordingTakesKeys();

private:
    void saveByWindow();
    // Opens the time recording of the crew by a click on its persons; act
    // runs while it is open.
    void recordTime(int crewRow, const std::function<void(KVXTimeRecordingWidget *)> &act);
};

void TstKeysAfterAdd::saveByWindow()
{
    QApplication::setActiveWindow(m_report.window());
    auto *save = m_report.window()->findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    save->trigger();
    settle();
    QVERIFY(!m_report.window()->windowTitle().startsWith(QLatin1Char('*')));
}

void TstKeysAfterAdd::recordTime(int crewRow,
                                 const std::function<void(KVXTimeRecordingWidget *)> &act)
{
    KVXTableView *workforce = m_report.showView("entrydataWorkforce");
    QVERIFY(workforce);
    bool ran = false;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        ran = true;
        act(dialog);
        if (dialog->isVisible()) {
            QApplication::setActiveWindow(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                              Qt::LeftButton);
        }
    });
    const QModelIndex persons = cell(workforce, crewRow, "person_count");
    workforce->scrollTo(persons);
    QTest::mouseClick(workforce->viewport(), Qt::LeftButton, Qt::NoModifier,
                      workforce->visualRect(persons).center());
    settle();
    QVERIFY(ran);
}

void TstKeysAfterAdd::typedAfterAddGoesIntoNewRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("delay");
    for (const char *table :
         { "Mängel", "Anwesende", "Tagewerk", "Firmenliste", "Zeiterfassung" }) {
        for (int delay : { 0, 50, 300 })
            QTest::newRow(
                qPrintable(QStringLiteral("%1, %2 ms").arg(QString::fromUtf8(table)).arg(delay)))
                << QString::fromUtf8(table) << delay;
    }
}

void TstKeysAfterAdd::typedAfterAddGoesIntoNewRow()
{
    QFETCH(QString, table);
    QFETCH(int, delay);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();

    struct ReportTable
    {
        const char *name;
        const char *view;
        const char *field;
        const char *query;
        const char *before;
    };
    const ReportTable reportTables[] = {
        { "Mängel", "entrydataDfcy", "description",
          "SELECT description FROM entry_progress WHERE type = 4 ORDER BY id",
          "Putzriss Treppenhaus" },
        // A new row's first cell that takes keys is its person or firm,
        // picked by its first letters; Tab goes on to the comment.
        { "Anwesende", "entrydataAttendees", "comment",
          "SELECT ifnull(company_id, '') || ':' || comment FROM entry_attendee "
          "ORDER BY id",
          ":Bauleiter Nord" },
        { "Tagewerk", "entrydataWorkforce", "comment",
          "SELECT ifnull(company_id, '') || ':' || comment FROM entry_workforce "
          "ORDER BY id",
          ":Rohbau\n:Ausbau" },
    };
    QString query;
    QString expected;
    for (const ReportTable &report : reportTables) {
        if (table != QString::fromUtf8(report.name))
            continue;
        KVXTableView *view = m_report.showView(report.view);
        QVERIFY(view);
        QString picked;
        QString letters;
        const int companyColumn = view->fieldIndex("company_id");
        const QHeaderView *header = view->horizontalHeader();
        if (companyColumn >= 0 && !view->isColumnHidden(companyColumn)
            && header->visualIndex(companyColumn)
                < header->visualIndex(view->fieldIndex(report.field))) {
            const QModelIndex company = cell(view, 0, "company_id");
            std::unique_ptr<QWidget> editor(view->itemDelegate()->createEditor(
                view->viewport(), QStyleOptionViewItem(), company));
            auto *picker = qobject_cast<QComboBox *>(editor.get());
            QVERIFY(picker && picker->count() > 1);
            letters = picker->itemText(1).left(4);
            picked = picker->itemData(1).toString() + QLatin1Char(':');
        }
        selectRow(view, report.field);
        clickAdd(view, delay);
        if (!letters.isEmpty()) {
            typeAsUser(letters);
            endEdit(Qt::Key_Tab);
        }
        typeAsUser(QStringLiteral("Fuge offen"));
        endEdit(Qt::Key_Tab);
        query = QString::fromLatin1(report.query);
        expected = QString::fromUtf8(report.before) + QLatin1Char('\n') + picked
            + QStringLiteral("Fuge offen");
    }

    if (table == QLatin1String("Firmenliste")) {
        bool ran = false;
        KvxTest::whenModal<KVXProjectDataWidget>([&](KVXProjectDataWidget *dialog) {
            ran = true;
            auto *view = dialog->findChild<KVXTableView *>(QStringLiteral("tableViewCompanies1"));
            QVERIFY(view);
            const int rows = view->model()->rowCount();
            int lind = -1;
            for (int row = 0; row < rows; ++row) {
                if (cell(view, row, "lastname").data().toString() == QLatin1String("Lind"))
                    lind = row;
            }
            QVERIFY(lind >= 0);
            view->setFocus();
            view->setCurrentIndex(cell(view, lind, "lastname"));
            view->selectRow(lind);
            settle();
            clickAdd(view, delay);
            typeAsUser(QStringLiteral("Statiker"));
            endEdit(Qt::Key_Tab);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                              Qt::LeftButton);
        });
        m_report.window()
            ->findChild<QAction *>(QStringLiteral("actionSettingsCompanyList"))
            ->trigger();
        settle();
        QVERIFY(ran);
        query = QStringLiteral("SELECT type, lastname FROM company WHERE category = 1 "
                               "AND (lastname = 'Lind' OR type = 'Statiker') ORDER BY id");
        expected = QStringLiteral("Architekt|Lind\nStatiker|");
    }

    if (table == QLatin1String("Zeiterfassung")) {
        recordTime(0, [delay](KVXTimeRecordingWidget *dialog) {
            KVXTableView *crews = dialog->tableView();
            QCOMPARE(crews->model()->rowCount(), 1);
            selectRow(crews, "person_type");
            clickAdd(crews, delay);
            typeAsUser(QStringLiteral("3"));
            endEdit(Qt::Key_Tab);
            typeAsUser(QStringLiteral("Maler"));
            endEdit(Qt::Key_Return);
            QVERIFY(dialog->isVisible());
        });
        query = QStringLiteral("SELECT person_count, person_type FROM "
                               "entry_time_recording ORDER BY id");
        expected = QStringLiteral("1|Polier\n3|Maler");
    }

    QVERIFY(!query.isEmpty());
    saveByWindow();
    QCOMPARE(sqlite(m_report.path(), query), expected);
    if (table == QLatin1String("Zeiterfassung"))
        QCOMPARE(sqlite(m_report.path(),
                        QStringLiteral("SELECT person_count, person_type FROM entry_workforce "
                                       "WHERE id = 1")),
                 QStringLiteral("4|Polier, Maler"));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstKeysAfterAdd::emptyTimeRecordingTakesKeys_data()
{
    QTest::addColumn<int>("delay");
    for (int delay : { 0, 50, 300 })
        QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(delay))) << delay;
}

// The dialog opens with the keyboard in its empty table: the crew is typed
// at once, persons, Tab, their kind.
void TstKeysAfterAdd::emptyTimeRecordingTakesKeys()
{
    QFETCH(int, delay);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    recordTime(1, [delay](KVXTimeRecordingWidget *dialog) {
        KVXTableView *crews = dialog->tableView();
        QCOMPARE(crews->model()->rowCount(), 0);
        // The keys reach the dialog once the window system made it active.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
        if (delay > 0)
            QTest::qWait(delay);
        QCOMPARE(QApplication::focusWidget(), crews);
        typeAsUser(QStringLiteral("3"));
        endEdit(Qt::Key_Tab);
        typeAsUser(QStringLiteral("Maurer"));
        endEdit(Qt::Key_Return);
        QCOMPARE(crews->model()->rowCount(), 1);
    });
    saveByWindow();
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT person_count, person_type FROM entry_time_recording "
                                   "WHERE workforce_id = 2")),
             QStringLiteral("3|Maurer"));
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT person_count, person_type FROM entry_workforce "
                                   "WHERE id = 2")),
             QStringLiteral("3|Maurer"));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstKeysAfterAdd, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_keysafteradd.moc"

// Tab in the last editable cell of a report table, typed through the real
// main window with the program's key filter installed, as kvxdesk runs: it
// stores what the cell holds and goes on to the first cell of the next row
// that takes keys, or, from the last row, to the page's next field that
// does (never to a photo button between them): the table's own first cell
// where the page has no other. The cell it left never opens again, so the
// keys typed next neither replace its text nor pick another company. A
// one-line cell, a text cell and a company cell, at 0, 50 and 300 ms between
// the keys; every case is checked in the saved file, where the keys typed
// after Tab are too.
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/keyedreporttest.h"
#include "tests/common/quickrun.h"
#include "tests/common/reportrows.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QStyleHints>
#include <QTextEdit>
#include <QtTest>

namespace {

using KvxTest::keyTarget;
using KvxTest::press;
using KvxTest::settle;
using KvxTest::sqlite;
using KvxTest::typeAsUser;

// One report with two attendees, two acceptances and two machines, their
// text cells empty; two firms, "Hochbau" listed before "Dachdeckerei".
QString makeDocument(const QString &path)
{
    return KvxTest::reportWith(path,
                               { KvxTest::companyRow(901, 2, QString(), QString(), QString(),
                                                     QStringLiteral("Hochbau Keller")),
                                 KvxTest::companyRow(902, 2, QString(), QString(), QString(),
                                                     QStringLiteral("Dachdeckerei Sturm")),
                                 KvxTest::attendeeRow(QString()), KvxTest::attendeeRow(QString()),
                                 KvxTest::progressRow(3, QString()),
                                 KvxTest::progressRow(3, QString()), KvxTest::emptyEquipmentRow(),
                                 KvxTest::emptyEquipmentRow() });
}

// What is typed after Tab goes where the keyboard went: never a button,
// which would take a blank as a click.
void typeAfterTab(KVXTableView *view, const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(!qobject_cast<QAbstractButton *>(focus), qPrintable(focus->objectName()));
    QCOMPARE(focus->window(), view->window());
    typeAsUser(text);
}

// How long the user waits between the keys: at once, briskly, and after a
// look; the quick run keeps the keys typed at once, where a Tab most often
// overtakes the edit it ends.
QList<int> delays()
{
    if (KvxTest::quickRun())
        return { 0 };
    return { 0, 50, 300 };
}

} // namespace

class TstTabFromLastCell : public KvxTest::KeyedReportTest
{
    Q_OBJECT

public:
    TstTabFromLastCell()
        : KeyedReportTest(QStringLiteral("tabcell"), &makeDocument)
    {
    }

private slots:
    void tabLeavesTheCell_data();
    void tabLeavesTheCell();
    void shiftTabFromProgressEntersAcceptances_data();
    void shiftTabFromProgressEntersAcceptances();
};

void TstTabFromLastCell::tabLeavesTheCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    // Where the keys typed after the Tab went.
    QTest::addColumn<QString>("afterQuery");
    QTest::addColumn<QString>("afterExpected");

    const QString attendees = QStringLiteral("SELECT comment FROM entry_attendee ORDER BY id");
    const QString acceptances
        = QStringLiteral("SELECT description, company_id FROM entry_progress WHERE "
                         "type = 3 ORDER BY id");
    const QString machines
        = QStringLiteral("SELECT equipment, comment FROM entry_equipment ORDER BY id");
    const QString crews = QStringLiteral("SELECT company_id FROM entry_workforce ORDER BY id");
    const QString progress = QStringLiteral("SELECT progress FROM entry");
    for (int delay : delays()) {
        const QString ms = QStringLiteral(", %1 ms").arg(delay);
        QTest::newRow(qPrintable(QStringLiteral("one-line, to the next row") + ms))
            << "line" << 0 << delay << machines << "|Öl prüfen\nRaupe|" << progress << "";
        // The machines are alone on their page: Tab goes round to the first.
        QTest::newRow(qPrintable(QStringLiteral("one-line, last row") + ms))
            << "line" << 1 << delay << machines << "Raupe|\n|Öl prüfen" << progress << "";
        // On to the workforce, whose first key starts its first row, in its
        // firm, which the letters pick.
        QTest::newRow(qPrintable(QStringLiteral("multi-line, last row") + ms))
            << "text" << 1 << delay << attendees << "Polier Nord" << crews << "901";
        QTest::newRow(qPrintable(QStringLiteral("company, to the next row") + ms))
            << "company" << 0 << delay << acceptances
            << "Bodenplatte|901\nDecke über EG betoniert.|" << progress << "";
        // On to the progress text, past the photo and sketch buttons.
        QTest::newRow(qPrintable(QStringLiteral("company, last row") + ms))
            << "company" << 1 << delay << acceptances << "|\nBodenplatte|901" << progress
            << "Decke über EG betoniert.";
    }
}

void TstTabFromLastCell::tabLeavesTheCell()
{
    QFETCH(QString, cell);
    QFETCH(int, row);
    QFETCH(int, delay);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QFETCH(QString, afterQuery);
    QFETCH(QString, afterExpected);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();

    const char *viewName = cell == QLatin1String("line") ? "entrydataEquipment"
        : cell == QLatin1String("text")                  ? "entrydataAttendees"
                                                         : "entrydataAcceptance";
    const char *field = cell == QLatin1String("line") ? "comment"
        : cell == QLatin1String("text")               ? "comment"
                                                      : "description";
    KVXTableView *view = m_report.showView(viewName);
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), 2);
    // The cell chosen as a click on it does, the keyboard in the table.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, view->fieldIndex(field)));
    settle();
    QTest::qWait(delay);

    if (cell == QLatin1String("line")) {
        typeAsUser(QStringLiteral("Öl prüfen"));
        press(Qt::Key_Tab, delay);
        typeAfterTab(view, QStringLiteral("Raupe"));
    } else if (cell == QLatin1String("text")) {
        typeAsUser(QStringLiteral("Polier Nord"));
        press(Qt::Key_Tab, delay);
        typeAfterTab(view, QStringLiteral("Hoch"));
    } else {
        typeAsUser(QStringLiteral("Bodenplatte"));
        // The company cell opens by Tab with its list folded; Alt+Down
        // unfolds it.
        press(Qt::Key_Tab, delay);
        QVERIFY(!QApplication::activePopupWidget());
        press(Qt::Key_Down, delay, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        press(Qt::Key_Down, delay);
        press(Qt::Key_Return, delay);
        press(Qt::Key_Tab, delay);
        typeAfterTab(view, QStringLiteral("Decke über EG betoniert."));
    }
    // Whatever took the last keys lets them go before the save.
    QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 100);
    if (QApplication::activePopupWidget())
        press(Qt::Key_Escape, 0);
    // An editor still open keeps what it holds as the keyboard leaves it.
    if (view->isAncestorOf(QApplication::focusWidget())) {
        view->setFocus();
        settle();
    }

    QApplication::setActiveWindow(m_report.window());
    auto *save = m_report.window()->findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    save->trigger();
    settle();
    QCOMPARE(sqlite(m_report.path(), query), expected);
    QCOMPARE(sqlite(m_report.path(), afterQuery), afterExpected);
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstTabFromLastCell::shiftTabFromProgressEntersAcceptances_data()
{
    QTest::addColumn<int>("delay");
    for (int delay : delays())
        QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(delay))) << delay;
}

// Shift+Tab walks back the way Tab came: from the progress text past the
// sketch and photo buttons into the acceptances, at the last cell of their
// last row that takes keys, the firm, which the letters typed next pick;
// the description keeps what it held.
void TstTabFromLastCell::shiftTabFromProgressEntersAcceptances()
{
    QFETCH(int, delay);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataAcceptance");
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), 2);
    QTextEdit *progress = m_report.form()->entrydataProgress;
    progress->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(progress->hasFocus());
    typeAsUser(QStringLiteral("Decke"));
    QTest::qWait(delay);

    press(Qt::Key_Backtab, delay, Qt::ShiftModifier);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(focus == view, qPrintable(focus->objectName()));
    QCOMPARE(view->currentIndex(), view->model()->index(1, view->fieldIndex("company_id")));
    typeAfterTab(view, QStringLiteral("Dach"));
    QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 100);
    if (QApplication::activePopupWidget())
        press(Qt::Key_Escape, 0);
    if (view->isAncestorOf(QApplication::focusWidget())) {
        view->setFocus();
        settle();
    }

    QApplication::setActiveWindow(m_report.window());
    m_report.window()->findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
    settle();
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT group_concat(description || ':' || "
                                   "ifnull(company_id, ''), '/') FROM (SELECT * FROM "
                                   "entry_progress WHERE type = 3 ORDER BY id)")),
             QStringLiteral(":/:902"));
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT progress FROM entry")),
             QStringLiteral("Decke"));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstTabFromLastCell, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_tabfromlastcell.moc"

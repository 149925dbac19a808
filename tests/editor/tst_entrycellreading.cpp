// What a cell of the report's tables makes of what the user typed or only
// looked at, through the real main window and keys as a user gives them:
// - an equipment duration ("Einsatzzeit", "Stillstand") is read in the forms
//   a time field reads ("0800", "1630", "8:00"); a text it cannot read is
//   refused with a warning that names the form, and nothing is written;
//   Tab always leaves the cell, so the next keys land in the next one, and a
//   click elsewhere does not drop the value without a word;
// - the calendar of an empty removal date ("Beseitigung"), which may stay
//   empty, opens on today without writing it and without a format error.
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/userkeys.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::press;
using KvxTest::settle;
using KvxTest::sqlite;
using KvxTest::typeAsUser;

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

QString makeDocument(const QString &path)
{
    return KvxTest::savedDocument(path, 1);
}

} // namespace

class TstEntryCellReading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void durationTypedAsATime_data();
    void durationTypedAsATime();
    void emptyRemovalDateOnlyLookedAt();

private:
    KvxTest::ReportWindow m_report { QStringLiteral("geraete"), &makeDocument };
};

void TstEntryCellReading::initTestCase()
{
    m_report.keepWindowSettings();
    m_report.makeWindow();
}

void TstEntryCellReading::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstEntryCellReading::init()
{
    m_report.copyDocument();
}

void TstEntryCellReading::cleanup()
{
    m_report.closeDocument();
}

void TstEntryCellReading::durationTypedAsATime_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byClick");
    // Minutes in the cell after leaving it; it held 75 (1:15) before.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("warned");

    const int kept = 75;
    QTest::newRow("0800, Tab") << "operating_time"
                               << "0800" << false << 480 << false;
    QTest::newRow("1630, Tab") << "downtime"
                               << "1630" << false << 990 << false;
    QTest::newRow("8:00, Tab") << "downtime"
                               << "8:00" << false << 480 << false;
    QTest::newRow("8, Tab") << "operating_time"
                            << "8" << false << 480 << false;
    QTest::newRow("045, Tab") << "downtime"
                              << "045" << false << 45 << false;
    QTest::newRow("as the cell shows it, 25:30, Tab") << "downtime"
                                                      << "25:30" << false << 1530 << false;
    QTest::newRow("45, Tab: no hour 45") << "downtime"
                                         << "45" << false << kept << true;
    QTest::newRow("2400, Tab: no time 24:00") << "operating_time"
                                              << "2400" << false << kept << true;
    QTest::newRow("lone hour and colon, Tab") << "downtime"
                                              << "1:" << false << kept << true;
    QTest::newRow("0800, a click elsewhere") << "downtime"
                                             << "0800" << true << 480 << false;
    QTest::newRow("45, a click elsewhere") << "operating_time"
                                           << "45" << true << kept << true;
}

void TstEntryCellReading::durationTypedAsATime()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, byClick);
    QFETCH(int, stored);
    QFETCH(bool, warned);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataEquipment");
    QVERIFY(view);
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    QCOMPARE(view->model()->rowCount(), 1);
    KVXSqlTableModel *model = view->sqlModel();
    QVERIFY(model->setFieldData(0, field, 75));
    QVERIFY(boxes.requests().isEmpty());

    // The first key opens the cell's editor over its text, the others follow.
    const QModelIndex index = cell(view, 0, field.toLatin1().constData());
    view->setFocus();
    view->setCurrentIndex(index);
    settle();
    typeAsUser(typed);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), typed);

    if (byClick) {
        const QModelIndex other = cell(view, 0, "equipment");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(other).center());
    } else {
        press(Qt::Key_Tab);
    }
    settle();
    QVERIFY(!editor || !editor->isVisible());
    QCOMPARE(model->fieldData(0, field).toInt(), stored);
    if (warned) {
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.requests().first().title, QStringLiteral("Warnung"));
        const QString text = boxes.lastText();
        QVERIFY2(text.startsWith(QStringLiteral("Sie haben einen ungültigen Wert eingegeben.")),
                 qPrintable(text));
        // What was refused, and the form that is read.
        QVERIFY2(text.contains(QStringLiteral("„%1“").arg(typed)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("hh:mm")) && text.contains(QStringLiteral("0800")),
                 qPrintable(text));
    } else {
        QVERIFY(boxes.requests().isEmpty());
    }

    if (!byClick) {
        // Tab went on to the next cell, and the next keys land there.
        const char *next
            = field == QLatin1String("operating_time") ? "downtime" : "downtime_reasons";
        const QString nextTyped = field == QLatin1String("operating_time")
            ? QStringLiteral("0:30")
            : QStringLiteral("Regen");
        QCOMPARE(view->currentIndex(), cell(view, 0, next));
        typeAsUser(nextTyped);
        press(Qt::Key_Tab);
        const QVariant nextValue = model->fieldData(0, QLatin1String(next));
        if (field == QLatin1String("operating_time"))
            QCOMPARE(nextValue.toInt(), 30);
        else
            QCOMPARE(nextValue.toString(), nextTyped);
        QCOMPARE(model->fieldData(0, field).toInt(), stored);
        QCOMPARE(boxes.requests().size(), warned ? 1 : 0);
    }

    QCOMPARE(m_report.window()->saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    m_report.window()->closeDocument(false);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT %1 FROM entry_equipment").arg(field)),
             QString::number(stored));
}

// An empty "Beseitigung" cell may stay empty: opening its calendar to look
// writes nothing and is no format error; a day clicked is written.
void TstEntryCellReading::emptyRemovalDateOnlyLookedAt()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataDfcy");
    QVERIFY(view);
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    QCOMPARE(view->model()->rowCount(), 1);
    KVXSqlTableModel *model = view->sqlModel();
    QVERIFY(!model->fieldData(0, QStringLiteral("date")).toDate().isValid());

    const QModelIndex index = cell(view, 0, "date");
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
    settle();
    QPointer<KVXDateEdit> editor = qobject_cast<KVXDateEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString());
    auto *popup = editor->findChild<QToolButton *>(QStringLiteral("toolButtonPopup"));
    QVERIFY(popup && popup->isVisible());
    QTest::mouseClick(popup, Qt::LeftButton);
    settle();
    QVERIFY(editor);
    QVERIFY(editor->calendar()->isVisible());
    QCOMPARE(editor->calendar()->selectedDate(), QDate::currentDate());
    QCOMPARE(editor->text(), QString());
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    // Looked at and left: the cell stays empty, in the file too.
    editor->calendar()->hide();
    QApplication::setActiveWindow(m_report.window());
    view->setFocus();
    settle();
    QVERIFY(!editor || !editor->isVisible());
    QVERIFY(!model->fieldData(0, QStringLiteral("date")).toDate().isValid());
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    // A day chosen in the calendar is the cell's date.
    view->setCurrentIndex(index);
    view->edit(index);
    settle();
    editor = qobject_cast<KVXDateEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("toolButtonPopup")),
                      Qt::LeftButton);
    settle();
    const QDate chosen(2026, 12, 4);
    editor->calendar()->setSelectedDate(chosen);
    emit editor->calendar()->clicked(chosen);
    settle();
    QApplication::setActiveWindow(m_report.window());
    if (editor)
        editor->setFocus();
    press(Qt::Key_Tab);
    QCOMPARE(model->fieldData(0, QStringLiteral("date")).toDate(), chosen);
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));

    QCOMPARE(m_report.window()->saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    m_report.window()->closeDocument(false);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT date FROM entry_progress")),
             QStringLiteral("2026-12-04"));
}

KVX_TEST_MAIN_SERVICES(TstEntryCellReading, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrycellreading.moc"

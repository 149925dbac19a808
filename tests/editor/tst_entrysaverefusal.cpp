// "Speichern" while a cell holds a text it refuses: the refusal is said
// before the save begins, over the window as the user left it, and the save
// then stores the rest.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/typeintocell.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::settle;

// Saves a report from the toolbar while an equipment cell is still being edited with a text it
// refuses. The test leaves the editor open, clicks the save button and uses the message responder
// to take a snapshot of window and file at the moment the warning is raised. Hashes of the file
// tell the order of events: unchanged at the warning, changed once the save is through. The
// document built here is the template that m_report copies before each data row.
QString makeDocument(const QString &path)
{
    return KvxTest::savedDocument(path, 1);
}

} // namespace

class TstEntrySaveRefusal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_report.makeWindow(); }
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    void cleanup()
    {
        // The responder captures locals of the test function by reference, so it has to go before
        // closing the document can raise another box. Doing it here also covers a test that
        // returned early on a failed check.
        KVXMessage::setResponder(nullptr);
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    void refusalComesBeforeTheSave_data();
    void refusalComesBeforeTheSave();

private:
    KvxTest::ReportWindow m_report { QStringLiteral("geraet"), &makeDocument };
};

void TstEntrySaveRefusal::refusalComesBeforeTheSave_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // Common number parsers read 1e3 as 1000, whereas these cells are expected to turn it down.
    QTest::newRow("Stillstand, 1e3") << "downtime"
                                     << "1e3";
    QTest::newRow("Einsatzzeit, 1e3") << "operating_time"
                                      << "1e3";
}

void TstEntrySaveRefusal::refusalComesBeforeTheSave()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    m_report.open();
    KVXMainWindow *window = m_report.window();
    // Taken before the row is added, as the reference for both later comparisons.
    const QByteArray before = KvxTest::fileHash(m_report.path());
    KVXTableView *view = m_report.showView("entrydataEquipment");
    QVERIFY(view);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    settle();
    QCOMPARE(view->model()->rowCount(), 1);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, view->fieldIndex(field.toLatin1().constData())));
    KvxTest::typeAsUser(typed, 0);
    // The editor must still be open here: the text is then uncommitted, and it is the click on
    // save that brings up the refusal.
    QVERIFY(KvxTest::openEditor(view));

    struct Seen
    {
        bool refusal = false;
        bool documentShown = false;
        bool rowShown = false;
        bool fileUntouched = false;
        QString title;
    } seen;
    // Runs at the moment a box would appear, which is the only time the state beneath it can be
    // observed. Checks made after the click would see the window once the save had gone on.
    KVXMessage::setResponder([&](const KVXMessage::Request &box) {
        // Only the first warning is recorded, so a later one cannot overwrite the snapshot with
        // the state after the save.
        if (box.icon == QMessageBox::Warning && !seen.refusal) {
            seen.refusal = true;
            seen.documentShown = window->document() && window->entryWidget()->currentRow() >= 0;
            seen.rowShown = view->model() && view->model()->rowCount() == 1;
            seen.fileUntouched = KvxTest::fileHash(m_report.path()) == before;
            seen.title = window->windowTitle();
            return QMessageBox::Ok;
        }
        // Whatever else is asked, and any further warning, is answered with Save so that the
        // saving can run to its end.
        return QMessageBox::Save;
    });
    auto *save = window->findChild<QAction *>(QStringLiteral("actionFileSave"));
    auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    // widgetForAction() gives null when the action is not on this toolbar, and the click below
    // needs a real button.
    QVERIFY(save && bar && bar->widgetForAction(save));
    QTest::mouseClick(bar->widgetForAction(save), Qt::LeftButton);
    settle();
    QTRY_VERIFY(seen.refusal);
    QVERIFY2(seen.documentShown, qPrintable(seen.title));
    QVERIFY(seen.rowShown);
    QVERIFY2(seen.fileUntouched, "the save began before the refusal was said");
    // The save went on without the refused value.
    QTRY_VERIFY(KvxTest::fileHash(m_report.path()) != before);
    QVERIFY(window->document());
    // After the save the window still shows the entry it had before, row 0.
    QCOMPARE(window->entryWidget()->currentRow(), 0);
}

KVX_TEST_MAIN_SERVICES(TstEntrySaveRefusal, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrysaverefusal.moc"

// Keys typed on after the key that opens a dialog, at a user's pace through
// the window system, while the dialog is still coming up: every one reaches
// the dialog in the order typed, and what they say reaches the file.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/firmcrewdocument.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/typingkeyboard.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

} // namespace

class TstEntryKeysAhead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_report.makeWindow(); }
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    void cleanup()
    {
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    void countTypedOnReachesTheRecording_data();
    void countTypedOnReachesTheRecording();

private:
    static QString makeDocument(const QString &path) { return KvxTest::firmCrewDocument(path); }

    KvxTest::ReportWindow m_report { QStringLiteral("kolonne"), &makeDocument };
};

void TstEntryKeysAhead::countTypedOnReachesTheRecording_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("pace");
    for (const int pace : { 5, 40, 80 }) {
        // The first digit opens the recording and goes into its first cell.
        QTest::addRow("12 on the persons, %d ms per key", pace) << QStringLiteral("12\t") << pace;
        QTest::addRow("Return on the persons, then 12, %d ms per key", pace)
            << QStringLiteral("\r12\t") << pace;
    }
}

void TstEntryKeysAhead::countTypedOnReachesTheRecording()
{
    QFETCH(QString, keys);
    QFETCH(int, pace);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    // The persons reached by Tab from the day's work, as a user does.
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, "comment"));
    KvxTest::typeAsUser(QStringLiteral("Kolonne A"), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QCOMPARE(view->currentIndex(), cell(view, 0, "person_count"));
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_report.window()->windowHandle());

    bool opened = false;
    int taken = 0;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        opened = true;
        KVXTableView *table = dialog->tableView();
        // Every key typed reached the recording; Tab took the count in.
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->data(cell(table, 0, "person_count")).toInt(), 12,
                                  10000);
        taken = table->model()->data(cell(table, 0, "person_count")).toInt();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
        // A failed wait leaves the dialog up: it goes, so nothing hangs.
        if (dialog->isVisible())
            dialog->reject();
    });
    KvxTest::TypingKeyboard keyboard;
    keyboard.type(keys, pace);
    QTRY_VERIFY_WITH_TIMEOUT(opened && !QApplication::activeModalWidget(), 15000);
    keyboard.waitDone();
    settle();
    QCOMPARE(taken, 12);
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("person_count")).toInt(), 12);

    m_report.window()->closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT person_count FROM entry_workforce")),
             QStringLiteral("12"));
    QCOMPARE(
        sqlite(m_report.path(), QStringLiteral("SELECT person_count FROM entry_time_recording")),
        QStringLiteral("12"));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstEntryKeysAhead, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrykeysahead.moc"

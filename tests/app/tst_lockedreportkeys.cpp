// Keys typed into a filled cell of a locked report, through the real main
// window with the program's key filter installed, as kvxdesk runs: the cell
// keeps its text, the title shows no change, closing asks nothing and the
// file stays as it was, whether the keys follow the click at once, after
// 50 ms or after 300 ms, in a report's table or in its time recording.
#include "app/keypresseater.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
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

using KvxTest::sqlite;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

const QString Everything
    = QStringLiteral("SELECT (SELECT group_concat(description, '/') FROM entry_progress), "
                     "(SELECT group_concat(comment || ':' || person_type, '/') FROM "
                     "entry_workforce), (SELECT group_concat(person_type, '/') FROM "
                     "entry_time_recording), (SELECT locked FROM entry)");

// One locked report with a deficiency and a crew whose time is recorded.
QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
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
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
    if (delay > 0)
        QTest::qWait(delay);
    for (const QChar c : QStringLiteral("Fuge")) {
        QWidget *focus = QApplication::focusWidget();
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
    KVXTableView *showView(const char *name);

    std::unique_ptr<KVXMainWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    KeyPressEater *m_eater = nullptr;
};

void TstLockedReportKeys::initTestCase()
{
    QSettings().clear();
    QTemporaryDir dir;
    QVERIFY(!KvxTest::copyOfDocument(dir.filePath(QStringLiteral("fertig.wj2")),
                                     QStringLiteral("fertig"), &makeDocument)
                 .isEmpty());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    m_window = std::make_unique<KVXMainWindow>();
    m_window->resize(1366, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstLockedReportKeys::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

void TstLockedReportKeys::init()
{
    clearDocumentModified();
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("fertig.wj2")),
                                     QStringLiteral("fertig"), &makeDocument);
    QVERIFY(!m_path.isEmpty());
    m_eater = new KeyPressEater;
    qApp->installEventFilter(m_eater);
}

void TstLockedReportKeys::cleanup()
{
    if (m_window)
        m_window->closeDocument(false);
    qApp->removeEventFilter(m_eater);
    delete m_eater;
    m_eater = nullptr;
    clearDocumentModified();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    m_dir.reset();
}

KVXTableView *TstLockedReportKeys::showView(const char *name)
{
    Ui::KVXEntryWidgetClass *ui = m_window->entryWidget()->form();
    auto *view = m_window->entryWidget()->findChild<KVXTableView *>(QLatin1String(name));
    for (int i = 0; view && i < ui->tabWidget->count(); ++i) {
        if (ui->tabWidget->widget(i)->isAncestorOf(view))
            ui->tabWidget->setCurrentIndex(i);
    }
    settle();
    return view;
}

void TstLockedReportKeys::keysInFilledCellChangeNothing_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("delay");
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
    const QString before = sqlite(m_path, Everything);
    QCOMPARE(before, QStringLiteral("Putzriss Treppenhaus|Rohbau:Polier|Polier|1"));
    KVXMessage::Recorder boxes(QMessageBox::Save);
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(m_window->openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    settle();
    clearDocumentModified();

    if (place == QLatin1String("deficiency")) {
        KVXTableView *view = showView("entrydataDfcy");
        QVERIFY(view);
        view->setFocus();
        clickAndType(view, view->model()->index(0, view->fieldIndex("description")), delay);
        QCOMPARE(view->model()->index(0, view->fieldIndex("description")).data().toString(),
                 QStringLiteral("Putzriss Treppenhaus"));
    } else if (place == QLatin1String("crew")) {
        KVXTableView *view = showView("entrydataWorkforce");
        QVERIFY(view);
        view->setFocus();
        clickAndType(view, view->model()->index(0, view->fieldIndex("comment")), delay);
    } else {
        KVXTableView *workforce = showView("entrydataWorkforce");
        QVERIFY(workforce);
        bool ran = false;
        bool marked = true;
        KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
            ran = true;
            KVXTableView *crews = dialog->tableView();
            clickAndType(crews, crews->model()->index(0, crews->fieldIndex("person_type")), delay);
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
    QApplication::setActiveWindow(m_window.get());
    settle();
    QVERIFY(!KVXDocumentModified::isMarked());
    QVERIFY2(!m_window->windowTitle().startsWith(QLatin1Char('*')),
             qPrintable(m_window->windowTitle()));
    boxes.clear();
    QVERIFY(m_window->closeDocument(true));
    for (const KVXMessage::Request &box : boxes.requests())
        QFAIL(qPrintable(QStringLiteral("asked at close: ") + box.title + ": " + box.text));
    QCOMPARE(sqlite(m_path, Everything), before);
}

KVX_TEST_MAIN_SERVICES(TstLockedReportKeys, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_lockedreportkeys.moc"

// A firm leaves the company list while draft reports still name it: the
// question says how many, and once the removal is kept the drafts hold no
// id of a company that is gone; finished reports keep their frozen copy.
// Driven through the window's menu and read back from the file with sqlite3.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxcompanytableview.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// One id ties the steps together: makeDocument() inserts the firm under it, the dialog test finds
// the row by it, and the saved file is searched for it. A new document uses ids 1 to 3 for its own
// companies, so 500 does not collide. The frozen copy gets an id of its own.
const int FirmId = 500;

// Uses the connection of the open document, so one must be open. The result lets callers chain
// statements and stop at the first that fails.
bool exec(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    return query.exec(sql);
}

// Three reports: 001 names the firm in its workforce, 002 in its workforce
// and among the attendees, 003 in its workforce and is finished, so that it
// names a frozen copy of the firm.
QString makeDocument(const QString &path)
{
    // An empty return means that a step failed; init() checks the path for that. The document is
    // local to this function and closed again before the file is used.
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    KVXAllEntryTableModel *all = document.modelEntryAll();
    // Tops up to three whatever number of reports a new document already holds.
    while (all->rowCount(QModelIndex(), true) < 3) {
        if (KvxTest::shown(document.appendEntry()))
            return QString();
    }
    if (!all->submitAll())
        return QString();
    QList<int> ids;
    for (int row = 0; row < 3; ++row)
        ids << all->fieldData(row, QStringLiteral("id")).toInt();
    // Row order in the model need not be id order. Sorted, positions 0, 1 and 2 stand for reports
    // 001, 002 and 003.
    std::sort(ids.begin(), ids.end());
    bool ok = exec(QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, "
                                  "company, street, plz, city, telephone, telefax, mobile, email) "
                                  "VALUES (%1, 2, 'Dach', '', '', 'Dachbau GmbH', '', '', '', '', "
                                  "'', '', '')")
                       .arg(FirmId));
    // Rows 9001 to 9003, one for each report. Once a statement has failed, the rest are skipped.
    for (int i = 0; i < 3; ++i)
        ok = ok
            && exec(
                 QStringLiteral("INSERT INTO entry_workforce (id, entry_id, company_id, comment, "
                                "person_count, person_type, man_hours, pos) VALUES (%1, %2, %3, "
                                "'', 2, 'Dachdecker', 16, 1)")
                     .arg(9001 + i)
                     .arg(ids.at(i))
                     .arg(FirmId));
    // Names the firm a second time in report 002, which makes four mentions in three reports.
    ok = ok
        && exec(QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                               "VALUES (9101, %1, %2, '')")
                    .arg(ids.at(1))
                    .arg(FirmId));
    if (!ok)
        return QString();
    // The models read the rows written past them.
    document.modelCompany2()->select();
    // Locking comes last: it is what turns the firm in report 003 into a frozen copy, so the
    // report's workforce has to be loaded with the firm in it by then.
    document.ensureEntryModels(ids.at(2));
    document.modelEntryWorkforce(ids.at(2))->select();
    if (KvxTest::shown(document.setEntryLocked(all->rowById(ids.at(2)), true)))
        return QString();
    if (KvxTest::shown(document.save(path)) || KvxTest::shown(document.close()))
        return QString();
    return path;
}

using KvxTest::sqlite;

// Several rounds, because handling one event may post others.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Each row removes the same firm in the dialog and leaves it in another way, then compares the
// models on screen and the saved file. The window outlives the rows; the directory and the copy of
// the document do not.
class TstCompanyRemoval : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void removedFirmLeavesNoDanglingId_data();
    void removedFirmLeavesNoDanglingId();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    KvxTest::SharedWindow m_shared;
};

// The shared window is dropped once after the last row, while the application still exists.
void TstCompanyRemoval::cleanupTestCase()
{
    m_shared.drop();
}

void TstCompanyRemoval::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("firmen.wj2")),
                                     QStringLiteral("firmen"), makeDocument);
    QVERIFY(!m_path.isEmpty());
    // Makes sure of the starting point: locking report 003 produced exactly one frozen copy.
    // Without it the last comparison of the test would mean nothing.
    QCOMPARE(sqlite(m_path,
                    QStringLiteral("SELECT COUNT(*) FROM company WHERE category = -2 AND company "
                                   "= 'Dachbau GmbH'")),
             QStringLiteral("1"));
}

void TstCompanyRemoval::cleanup()
{
    // Has to be set before the delete, since the destructor removes the directory. After a failure
    // the file stays for inspection.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

// "close" is the text of the button to press, or "Escape" for the key. "removed" decides the
// expected numbers further down.
void TstCompanyRemoval::removedFirmLeavesNoDanglingId_data()
{
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("removed");
    QTest::newRow("OK keeps the removal") << QStringLiteral("OK") << true;
    QTest::newRow("Abbrechen brings the firm back") << QStringLiteral("Abbrechen") << false;
    QTest::newRow("Escape brings the firm back") << QStringLiteral("Escape") << false;
}

void TstCompanyRemoval::removedFirmLeavesNoDanglingId()
{
    QFETCH(QString, close);
    QFETCH(bool, removed);

    // Lives for the whole test, because the question comes up while the dialog is open and is read
    // again after it has closed.
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    // The rows share a window; each opens its own copy of the file in it.
    KVXMainWindow &window = m_shared.get();
    window.resize(1200, 760);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    settle();
    // The editor shows 002, whose tables are on screen while the firm goes.
    QVERIFY(window.entryWidget()->actionGotoNumber(QStringLiteral("002")));
    settle();
    const int shown = window.entryWidget()->currentEntryId();
    QVERIFY(shown > 0);

    // Set inside the callback, so a dialog that never opened is noticed.
    bool ran = false;
    // Registered before the action is triggered, because trigger() does not return until the
    // dialog is closed.
    KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
        ran = true;
        auto *firms
            = dialog->findChild<KVXCompanyTableView *>(QStringLiteral("tableViewCompanies2"));
        QVERIFY(firms && firms->isVisible());
        auto *model = qobject_cast<KVXSqlTableModel *>(firms->model());
        QVERIFY(model);
        const int row = model->rowById(FirmId);
        QVERIFY(row >= 0);
        firms->setFocus();
        firms->setCurrentIndex(model->index(row, model->fieldIndex(QStringLiteral("company"))));
        firms->selectRow(row);
        QTest::mouseClick(firms->deleteButton(), Qt::LeftButton);
        QCOMPARE(boxes.requests().size(), 1);
        if (close == QLatin1String("Escape"))
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key_Escape);
        else
            KvxTest::buttonWithText(dialog, close)->click();
        // Closes a dialog that stayed open, so that trigger() returns and the test can fail
        // instead of hanging.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    window.findChild<QAction *>(QStringLiteral("actionSettingsCompanyList"))->trigger();
    QVERIFY(ran);
    // Still one: closing the dialog asked nothing further.
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Eintrag entfernen"));
    // The number counts draft reports, not mentions: 001 and 002 make 2, although 002 names the
    // firm twice, and the finished 003 is left out.
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("Soll der gewählte Eintrag tatsächlich entfernt werden?\n\nEr wird in "
                            "2 Berichtsentwürfen genannt und dort ebenfalls entfernt. "
                            "Abgeschlossene Berichte behalten ihn."));
    // The report on screen shows the file as it now is.
    for (KVXSqlTableModel *section : { window.document()->modelEntryWorkforce(shown),
                                       window.document()->modelEntryAttendee(shown) })
        QCOMPARE(section->fieldData(0, QStringLiteral("company_id")).isNull(), removed);

    // The comparisons below read the file, so the state has to be saved first, also when the firm
    // came back.
    window.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
    settle();
    // Two drafts name the firm in their workforce. Report 003 does not count, as it points to the
    // copy under another id.
    const QString named = removed ? QStringLiteral("0") : QStringLiteral("2");
    QCOMPARE(sqlite(m_path,
                    QStringLiteral("SELECT COUNT(*) FROM entry_workforce WHERE company_id "
                                   "= %1")
                        .arg(FirmId)),
             named);
    QCOMPARE(sqlite(m_path,
                    QStringLiteral("SELECT COUNT(*) FROM entry_attendee WHERE company_id "
                                   "= %1")
                        .arg(FirmId)),
             removed ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(
        sqlite(m_path, QStringLiteral("SELECT COUNT(*) FROM company WHERE id = %1").arg(FirmId)),
        removed ? QStringLiteral("0") : QStringLiteral("1"));
    // No row of any report names a company the file does not hold.
    QCOMPARE(sqlite(m_path,
                    QStringLiteral("SELECT COUNT(*) FROM entry_workforce WHERE company_id "
                                   "IS NOT NULL AND company_id NOT IN (SELECT id FROM "
                                   "company)")),
             QStringLiteral("0"));
    // The finished report still shows the firm, through its frozen copy.
    QCOMPARE(
        sqlite(m_path,
               QStringLiteral("SELECT c.company, c.category FROM entry_workforce w JOIN entry e "
                              "ON e.id = w.entry_id JOIN company c ON c.id = w.company_id "
                              "WHERE e.locked = 1")),
        QStringLiteral("Dachbau GmbH|-2"));
    // The window is kept for the next row, which opens its own copy in it.
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstCompanyRemoval, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_companyremoval.moc"

// Work in the working copy that the file lacks is never closed away without
// the question: whatever writes the document (a model's submit, a drop, the
// image store, the report operations, the project data dialog), closing the
// window asks, even when the writer forgot to mark the document modified.
// A drop marks it; a dialog's "Abbrechen" does not take back what "Drucken"
// or a sorting header has already stored.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "mainwindow/kvxservices.h"
#include "widgets/kvxcompanytableview.h"
#include "widgets/kvxtableview.h"

#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Drives a real main window over a small document file, changes the document in one chosen way,
// then closes the window and counts the save question among the message boxes caught by a
// recorder. Each test works on its own copy of the file, which init() provides along with a
// cleared modified mark. The mark belongs to the process, not to a window, so a test that clears
// it after writing leaves documentHasUnsavedWork() as the one way to notice the change. What a
// save or a discard did to the file is read back from disk with sqlite(), apart from the open
// document.
const QString SaveQuestion
    = QStringLiteral("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?");

using KvxTest::sqlite;

// Matches the whole text, so other boxes raised on the way, such as the one "Drucken" brings up,
// do not count as the save question.
int countOf(const QList<KVXMessage::Request> &requests, const QString &text)
{
    int count = 0;
    for (const KVXMessage::Request &request : requests) {
        if (request.text == text)
            ++count;
    }
    return count;
}
} // namespace

class TstUnsavedWork : public QObject
{
    Q_OBJECT

public:
    // write() has a case for each value and everyWritePathMakesTheCloseAsk_data() a row, so a new
    // way of writing needs an entry in both.
    enum WritePath {
        NothingWritten,
        ModelSubmit,
        Drop,
        PictureStore,
        NewReport,
        CopyReport,
        DeleteReport,
        LockReport,
        ProjectDataDialog,
        CompanyList,
        MetaFlag
    };
    // Registers the enum with Qt's meta-type system, which lets a test data column hold it and
    // QFETCH read it back.
    Q_ENUM(WritePath)

private slots:
    void init();
    void cleanup();
    void everyWritePathMakesTheCloseAsk_data();
    void everyWritePathMakesTheCloseAsk();
    void droppedRowIsSavedOnClose();
    void storedThenCancelledDialogIsSavedOnClose_data();
    void storedThenCancelledDialogIsSavedOnClose();
    void discardIsAskedOnce();

private:
    // A saved document with two reports; the first has the attendees A to D.
    QString makeDocument(const QString &path);
    KVXSqlTableModel *attendees(KVXMainWindow &window) const;
    void write(KVXMainWindow &window, WritePath path);
    // Runs the project data dialog on a tab; act ends it.
    void runProjectData(KVXMainWindow &window, const char *action,
                        const std::function<void(KVXProjectDataWidget *)> &act);

    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    // Set by makeDocument() while the file is built and not reset by init(): one test object runs
    // all the tests, and the copies keep the ids of the file they were made from.
    int m_attendeeEntryId = 0;
};

void TstUnsavedWork::init()
{
    // Has to come before the report folder is set below, which it would otherwise wipe out.
    QSettings().clear();
    m_dir = new QTemporaryDir;
    // No project data sheet to preview: "Drucken" only tells so.
    QSettings().setValue(QStringLiteral("Reports/stdReportDir"), m_dir->filePath("none"));
    // Every test starts from the same file: made once, copied for each.
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("u.wj2")), QStringLiteral("u"),
                                     [this](const QString &path) { return makeDocument(path); });
    // makeDocument() reports a failed step as an empty path. A check that fails in init() keeps Qt
    // Test from running the test function on a missing file.
    QVERIFY(!m_path.isEmpty());
    // Building the document runs in this same process and could leave the mark set.
    clearDocumentModified();
}

void TstUnsavedWork::cleanup()
{
    clearDocumentModified();
    // After a failure the directory stays on disk, so the file the test left behind can still be
    // looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

// Returns the path, or an empty string as soon as one step fails; shown() is true for a failed
// result. The document is closed at the end, so what gets copied is a finished file that nothing
// holds open.
QString TstUnsavedWork::makeDocument(const QString &path)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    // Read before the second report is appended, while row 0 can only be the report that a new
    // document starts with.
    const int entryId = document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    m_attendeeEntryId = entryId;
    if (KvxTest::shown(document.appendEntry()) || !document.modelEntryAll()->submitAll()
        || document.modelEntryAll()->rowCount() != 2)
        return QString();
    KVXSqlTableModel *model = document.modelEntryAttendee(entryId);
    // Appended one by one, so that ordering by id gives A, B, C, D, which the file checks below
    // count on.
    for (const char *name : { "A", "B", "C", "D" }) {
        const KVXResult<int> row = document.appendEntryAttendee(entryId);
        if (KvxTest::shown(row)
            || !model->setFieldData(row.value(), QStringLiteral("comment"),
                                    QString::fromLatin1(name)))
            return QString();
    }
    // The order matters: submitAll() moves the pending cell edits into the working copy, and
    // save() then writes that to the file.
    if (!model->submitAll() || KvxTest::shown(document.save(path))
        || KvxTest::shown(document.close()))
        return QString();
    return path;
}

// Also moves the editor: it looks the report up by its id, not by a fixed row, and jumps there
// unless the editor already shows it.
KVXSqlTableModel *TstUnsavedWork::attendees(KVXMainWindow &window) const
{
    // The editor on the report that has the attendees.
    KVXAllEntryTableModel *reports = window.document()->modelEntryAll();
    for (int row = 0; row < reports->rowCount(); ++row) {
        if (reports->fieldData(row, QStringLiteral("id")).toInt() == m_attendeeEntryId
            && window.entryWidget()->currentRow() != row)
            window.entryWidget()->actionGoto(row, -1);
    }
    // The model the editor's attendee table shows, which its drops go to.
    auto *view
        = window.entryWidget()->findChild<KVXTableView *>(QStringLiteral("entrydataAttendees"));
    return view ? view->sqlModel() : nullptr;
}

// The callback is set up before the action is triggered, because trigger() returns only once the
// modal dialog has closed; act runs inside the dialog's own event loop.
void TstUnsavedWork::runProjectData(KVXMainWindow &window, const char *action,
                                    const std::function<void(KVXProjectDataWidget *)> &act)
{
    bool ran = false;
    KvxTest::whenModal<KVXProjectDataWidget>([&](KVXProjectDataWidget *dialog) {
        ran = true;
        act(dialog);
        // A check that fails inside act leaves it early with the dialog still open. Without this,
        // trigger() would never return and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    window.findChild<QAction *>(QString::fromLatin1(action))->trigger();
    // Catches an action that opened no such dialog. A failed check returns from this helper only,
    // so callers ask currentTestFailed() before they go on.
    QVERIFY(ran);
}

// Makes one change to the open document and checks that it took effect where there is a result to
// check. A failure here ends this function, not the calling test.
void TstUnsavedWork::write(KVXMainWindow &window, WritePath path)
{
    KVXDocument *document = window.document();
    switch (path) {
    case NothingWritten:
        // Looking around writes nothing: other reports, the project data.
        window.entryWidget()->actionGoto(1, -1);
        window.entryWidget()->actionGoto(0, -1);
        runProjectData(window, "actionSettingsCompanyList", [](KVXProjectDataWidget *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
        });
        break;
    case ModelSubmit:
        QVERIFY(attendees(window)->setFieldData(0, QStringLiteral("comment"), QStringLiteral("Z")));
        QVERIFY(attendees(window)->submitAll());
        break;
    case Drop: {
        KVXSqlTableModel *model = attendees(window);
        // mimeData() hands its object over to the caller, hence the unique_ptr. Row and column -1
        // with a valid parent index mean a drop right on that item: row 0 onto row 2.
        std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 3) }));
        QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(2, 3)));
        break;
    }
    case PictureStore: {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        QVERIFY(!KvxTest::shown(document->createImageFromPixmap(pixmap)));
        break;
    }
    case NewReport:
        QVERIFY(!KvxTest::shown(document->appendEntry()));
        break;
    case CopyReport:
        QVERIFY(!KvxTest::shown(document->copyEntry(1)));
        break;
    case DeleteReport:
        QVERIFY(document->deleteEntry(1));
        break;
    case LockReport:
        QVERIFY(!KvxTest::shown(document->setEntryLocked(1, true)));
        break;
    case ProjectDataDialog:
        runProjectData(window, "actionSettingsProjectData", [](KVXProjectDataWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEditProjectNumber"))
                ->setText(QStringLiteral("P-7"));
            dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        });
        // Takes no file path, unlike sqlite(), and so asks the open document: OK must have stored
        // the number before the close is tried.
        QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT projectnumber FROM kvx")),
                 QStringLiteral("P-7"));
        break;
    case CompanyList:
        QVERIFY(!KvxTest::shown(document->appendCompany2()));
        QVERIFY(document->modelCompany2()->submitAll());
        break;
    case MetaFlag:
        // Gives nothing to check here; whether the flag counts as a change shows only in the
        // calling test.
        document->setNoFileSizeWarning();
        break;
    }
}

void TstUnsavedWork::everyWritePathMakesTheCloseAsk_data()
{
    QTest::addColumn<WritePath>("path");
    QTest::addColumn<bool>("asks");
    // The counter-check: without this row, a window that asks at every close would pass.
    QTest::newRow("nothing written") << NothingWritten << false;
    QTest::newRow("model submit") << ModelSubmit << true;
    QTest::newRow("drop") << Drop << true;
    QTest::newRow("picture store") << PictureStore << true;
    QTest::newRow("new report") << NewReport << true;
    QTest::newRow("copy report") << CopyReport << true;
    QTest::newRow("delete report") << DeleteReport << true;
    QTest::newRow("lock report") << LockReport << true;
    QTest::newRow("project data dialog") << ProjectDataDialog << true;
    QTest::newRow("company list") << CompanyList << true;
    QTest::newRow("document flag") << MetaFlag << true;
}

void TstUnsavedWork::everyWritePathMakesTheCloseAsk()
{
    QFETCH(WritePath, path);
    QFETCH(bool, asks);

    // Made before the window and so destroyed after it, which keeps every box of the window's life
    // away from the screen.
    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    // The starting point must be clean, or the rows that expect the question would pass without
    // any write.
    QVERIFY(!window.documentHasUnsavedWork());
    window.updateWindowTitle();
    QCOMPARE(window.windowTitle(), QStringLiteral("u.wj2 - Werkjournal"));

    write(window, path);
    // A failed check inside write() has only returned from write().
    if (QTest::currentTestFailed())
        return;
    // As a writer that forgets to mark the document would leave it.
    clearDocumentModified();

    // With the mark cleared, a true here can only come from the document's own state.
    QCOMPARE(window.documentHasUnsavedWork(), asks);
    window.updateWindowTitle();
    QCOMPARE(window.windowTitle(),
             (asks ? QStringLiteral("*") : QString()) + QStringLiteral("u.wj2 - Werkjournal"));
    // Drops the boxes from opening and writing, so that the count below covers the close alone.
    boxes.clear();
    // close() returns false when the window refuses to go, as it must after Cancel; with nothing
    // written it closes without asking.
    QCOMPARE(window.close(), !asks);
    QCOMPARE(countOf(boxes.requests(), SaveQuestion), asks ? 1 : 0);
    if (asks) {
        // Cancel kept the work; "Verwerfen" lets the window go.
        QVERIFY(window.document()->state_valid());
        boxes.setAnswer(QMessageBox::Discard);
        QVERIFY(window.close());
    }
    // Both ways end here with the document closed: at the first close if nothing was written, else
    // at the second, answered with Discard.
    QVERIFY(!window.document()->state_valid());
}

void TstUnsavedWork::droppedRowIsSavedOnClose()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    const QString order = QStringLiteral("SELECT comment FROM entry_attendee ORDER BY id");
    QCOMPARE(sqlite(m_path, order), QStringLiteral("A\nB\nC\nD"));

    // A drags onto C in the editor's attendee table.
    auto *view
        = window.entryWidget()->findChild<KVXTableView *>(QStringLiteral("entrydataAttendees"));
    // The drop below goes straight to the model and past the view, so a view that refuses drops
    // would otherwise go unnoticed.
    QVERIFY(view && view->acceptDrops());
    KVXSqlTableModel *model = attendees(window);
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 3) }));
    QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(2, 3)));
    // The mark is not cleared in this test: the drop itself has to set it.
    QVERIFY(KVXDocumentModified::isMarked());

    QVERIFY(window.close());
    QCOMPARE(countOf(boxes.requests(), SaveQuestion), 1);
    // A, taken from row 0 and dropped on C in row 2, lands behind C: A B C D becomes B C A D. The
    // query sorts by id, so the new order must be stored in the rows themselves.
    QCOMPARE(sqlite(m_path, order), QStringLiteral("B\nC\nA\nD"));
}

void TstUnsavedWork::storedThenCancelledDialogIsSavedOnClose_data()
{
    QTest::addColumn<bool>("byHeader"); // else by "Drucken"
    QTest::newRow("Drucken, then Abbrechen") << false;
    QTest::newRow("company list header, then Abbrechen") << true;
}

void TstUnsavedWork::storedThenCancelledDialogIsSavedOnClose()
{
    QFETCH(bool, byHeader);

    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    QVERIFY(!window.documentHasUnsavedWork());

    runProjectData(
        window, byHeader ? "actionSettingsCompanyList" : "actionSettingsProjectData",
        [&](KVXProjectDataWidget *dialog) {
            if (byHeader) {
                // A cell typed into, then a click on the header sorts the list.
                KVXSqlTableModel *people = window.document()->modelCompany1();
                // Set through the model and not submitted, so the value is still pending when the
                // header is clicked.
                QVERIFY(
                    people->setFieldData(0, QStringLiteral("lastname"), QStringLiteral("Huber")));
                markDocumentModified();
                auto *view = dialog->findChild<KVXCompanyTableView *>(
                    QStringLiteral("tableViewCompanies1"));
                QHeaderView *header = view->horizontalHeader();
                const int section = people->fieldIndex(QStringLiteral("lastname"));
                // The click goes to the viewport, in its coordinates: 4 pixels in from the
                // section's left edge and half way down. A section at x 100 in a header 24 high is
                // hit at (104, 12).
                QTest::mouseClick(
                    header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(section) + 4, header->height() / 2));
            } else {
                dialog->findChild<QLineEdit *>(QStringLiteral("lineEditProjectname"))
                    ->setText(QStringLiteral("Brücke Süd"));
                markDocumentModified(); // as the key presses would
                dialog->findChild<QPushButton *>(QStringLiteral("pbPrint"))->click();
            }
            // Cancels in both cases, after the value has been stored by the print button or by the
            // sorting.
            dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
        });
    if (QTest::currentTestFailed())
        return;
    // Cancel must leave the mark set, since the stored value stays in the working copy.
    QVERIFY(KVXDocumentModified::isMarked());

    boxes.clear();
    QVERIFY(window.close());
    QCOMPARE(countOf(boxes.requests(), SaveQuestion), 1);
    // The value has to be in the file on disk, which shows that Save wrote what was stored before
    // the cancel.
    if (byHeader)
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT lastname FROM company WHERE id = 1")),
                 QStringLiteral("Huber"));
    else
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT name FROM kvx")),
                 QStringLiteral("Brücke Süd"));
}

void TstUnsavedWork::discardIsAskedOnce()
{
    // "Verwerfen" before File > Open, then the open dialog cancelled: the new
    // untitled document replaces the old one without a second question.
    KVXMessage::Recorder boxes(QMessageBox::Discard);
    // No file name is given to it, so the open dialog ends as cancelled.
    KVXFileDialog::Recorder files;
    KVXMainWindow window;
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    write(window, ModelSubmit);
    // Leaves the question to the document's state alone, as in the write path test.
    clearDocumentModified();
    window.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
    // Exactly one question over the whole action, both for giving up the old document and for
    // putting the new one in its place.
    QCOMPARE(countOf(boxes.requests(), SaveQuestion), 1);
    QVERIFY(window.document()->state_valid());
    QVERIFY(window.document()->state_new());
    // A fresh untitled document does not count as unsaved work, although it has no file yet.
    QVERIFY(!window.documentHasUnsavedWork());
    // The first comment is still A in the file: the Z written above went away with the discarded
    // working copy.
    QCOMPARE(sqlite(m_path, QStringLiteral("SELECT comment FROM entry_attendee ORDER BY id")),
             QStringLiteral("A\nB\nC\nD"));
}

KVX_TEST_MAIN_SERVICES(TstUnsavedWork, KvxTest::DocumentApp)
#include "tst_unsavedwork.moc"

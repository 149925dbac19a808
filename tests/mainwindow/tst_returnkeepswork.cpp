// Return as a hurried user presses it in the window: in the search field it
// searches, and on a question that would throw work away it gives the answer
// that keeps the work. The questions are the real boxes, answered by the key.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxsearchwidget.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Two reports; the first says where the scaffold stands.
QString makeDocument(const QString &path)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    KVXAllEntryTableModel *all = document.modelEntryAll();
    if (KvxTest::shown(document.appendEntry()))
        return QString();
    all->setFieldData(0, QStringLiteral("progress"), QStringLiteral("Gerüst Nordseite gestellt"));
    if (!all->submitAll() || KvxTest::shown(document.save(path))
        || KvxTest::shown(document.close()))
        return QString();
    return path;
}

// What a real question box showed as its default, and what it answered to
// Return pressed where its focus is.
struct ReturnAnswer
{
    bool shown = false;
    QString title;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

    // Queued before the call that opens the box.
    void arm()
    {
        KvxTest::whenModal<QMessageBox>([this](QMessageBox *box) {
            shown = true;
            title = box->windowTitle();
            defaultButton = box->standardButton(box->defaultButton());
            QWidget *focus = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(focus, Qt::Key_Return);
            // A box Return did not close must not hang the test.
            if (box->isVisible())
                box->done(QMessageBox::Cancel);
        });
    }
};

} // namespace

class TstReturnKeepsWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void returnInSearchFieldSearches_data();
    void returnInSearchFieldSearches();
    void returnKeepsTheCrewsTimes();
    void returnKeepsTheReport();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_path;
};

void TstReturnKeepsWork::initTestCase()
{
    QVERIFY(!KVXMessage::hasResponder());
}

void TstReturnKeepsWork::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("baustelle.wj2")),
                                     QStringLiteral("baustelle"), makeDocument);
    QVERIFY(!m_path.isEmpty());
}

void TstReturnKeepsWork::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

void TstReturnKeepsWork::returnInSearchFieldSearches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("reportsFound");
    QTest::addColumn<QString>("told");

    QTest::newRow("a word of one report") << "Nordseite" << 1 << QString();
    QTest::newRow("a word of none") << "Westseite" << 0 << QString();
    QTest::newRow("nothing typed")
        << "" << 0 << QStringLiteral("Sie haben keinen Suchbegriff eingegeben!");
}

void TstReturnKeepsWork::returnInSearchFieldSearches()
{
    QFETCH(QString, typed);
    QFETCH(int, reportsFound);
    QFETCH(QString, told);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    const auto closeAtEnd = qScopeGuard([&window] { window.closeDocument(false); });
    QVERIFY(KvxTest::showAndOpen(window, m_path));
    window.findChild<QAction *>(QStringLiteral("actionSettingsSearch"))->trigger();
    QVERIFY(window.dockWidgetSearch()->isVisible());
    auto *search = window.findChild<KVXSearchWidget *>();
    auto *field = search->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"));
    auto *tree = search->findChild<QTreeWidget *>(QStringLiteral("treeWidgetResult"));
    // A hit of an earlier search, which the new one must replace.
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList { QStringLiteral("alt") }));

    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    QCOMPARE(tree->topLevelItemCount(), reportsFound);
    if (reportsFound > 0)
        QVERIFY(tree->topLevelItem(0)->text(0).startsWith(QStringLiteral("Bericht 001")));
    QCOMPARE(boxes.lastText(), told);
    QCOMPARE(field->text(), typed);
}

// Escape in the time recording with a typed row, then Return out of habit:
// the crew's times stay, and the dialog with them.
void TstReturnKeepsWork::returnKeepsTheCrewsTimes()
{
    KVXMainWindow window;
    const auto closeAtEnd = qScopeGuard([&window] { window.closeDocument(false); });
    QVERIFY(KvxTest::showAndOpen(window, m_path));
    KVXEntryWidget *editor = window.entryWidget();
    const int entryId = window.document()
                            ->modelEntryAll()
                            ->fieldData(editor->currentRow(), QStringLiteral("id"))
                            .toInt();
    QTest::keyClick(editor->findChild<QTabWidget *>(QStringLiteral("tabWidget")), Qt::Key_Tab,
                    Qt::ControlModifier);
    settle();
    auto *workforce = editor->findChild<KVXTableView *>(QStringLiteral("entrydataWorkforce"));
    QVERIFY(workforce->isVisible());
    QTest::mouseClick(workforce->addButton(), Qt::LeftButton);
    settle();
    QCOMPARE(workforce->model()->rowCount(), 1);

    ReturnAnswer answer;
    bool keptOpen = false;
    int rowsKept = -1;
    bool ran = false;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        ran = true;
        auto *table = dialog->findChild<KVXTableView *>(QStringLiteral("tableViewTimeRecording"));
        QTest::mouseClick(table->addButton(), Qt::LeftButton);
        settle();
        table->setFocus(Qt::MouseFocusReason);
        answer.arm();
        QTest::keyClick(table, Qt::Key_Escape);
        settle();
        keptOpen = dialog->isVisible();
        rowsKept = table->model() ? table->model()->rowCount() : -1;
        // Taken with OK, as the user then does.
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    const QModelIndex persons = workforce->model()->index(0, workforce->fieldIndex("person_count"));
    QTest::mouseClick(workforce->viewport(), Qt::LeftButton, Qt::NoModifier,
                      workforce->visualRect(persons).center());
    settle();
    QVERIFY(ran);
    QVERIFY(answer.shown);
    QCOMPARE(answer.title, QStringLiteral("Änderungen verwerfen"));
    QCOMPARE(answer.defaultButton, QMessageBox::Abort);
    QVERIFY(keptOpen);
    QCOMPARE(rowsKept, 1);
    // The crew was left as it was added: nothing the user typed is lost
    // when OK drops it.
    QCOMPARE(window.document()->modelEntryTimeRecording(entryId)->rowCount(), 0);
}

// "Bericht löschen" from the menu, answered with Return: the report stays.
void TstReturnKeepsWork::returnKeepsTheReport()
{
    KVXMainWindow window;
    const auto closeAtEnd = qScopeGuard([&window] { window.closeDocument(false); });
    QVERIFY(KvxTest::showAndOpen(window, m_path));
    KVXAllEntryTableModel *all = window.document()->modelEntryAll();
    QCOMPARE(all->rowCount(QModelIndex(), true), 2);
    ReturnAnswer answer;
    answer.arm();
    window.findChild<QAction *>(QStringLiteral("actionEntryDelete"))->trigger();
    settle();
    QVERIFY(answer.shown);
    QCOMPARE(answer.title, QStringLiteral("Bericht löschen"));
    QCOMPARE(answer.defaultButton, QMessageBox::No);
    QCOMPARE(all->rowCount(QModelIndex(), true), 2);
    QVERIFY(!KVXDocumentModified::isMarked());
}

KVX_TEST_MAIN_SERVICES(TstReturnKeepsWork, KvxTest::DocumentApp)
#include "tst_returnkeepswork.moc"

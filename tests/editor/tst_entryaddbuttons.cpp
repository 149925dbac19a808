// Every add button of the report editor's tables, clicked in the real main
// window, adds one row to its own section of the shown report and to no other
// section: a table renamed in the form or a button left unwired fails here,
// in every build.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/testservices.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TstEntryAddButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addButtonAddsToItsSection_data();
    void addButtonAddsToItsSection();

private:
    // The rows of every section of the shown report, added ones included.
    QVector<int> sectionRows() const;

    std::unique_ptr<KVXMainWindow> m_window;
};

void TstEntryAddButtons::initTestCase()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    m_window = std::make_unique<KVXMainWindow>();
    m_window->resize(1366, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->newDocument());
    QTRY_VERIFY(m_window->entryWidget()->currentRow() >= 0);
    QVERIFY(boxes.requests().isEmpty());
}

void TstEntryAddButtons::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
    clearDocumentModified();
}

QVector<int> TstEntryAddButtons::sectionRows() const
{
    QVector<int> rows;
    const int id = m_window->entryWidget()->currentEntryId();
    for (int section = 0; section < KVXReportSections::count(); ++section) {
        KVXSqlTableModel *model = m_window->document()->modelOfSection(section, id);
        rows << (model ? model->rowCount(QModelIndex(), true) : -1);
    }
    return rows;
}

void TstEntryAddButtons::addButtonAddsToItsSection_data()
{
    QTest::addColumn<int>("section");
    for (int section = 0; section < KVXReportSections::count(); ++section) {
        if (const char *view = KVXReportSections::at(section).view)
            QTest::newRow(view) << section;
    }
}

void TstEntryAddButtons::addButtonAddsToItsSection()
{
    QFETCH(int, section);
    const char *name = KVXReportSections::at(section).view;
    KVXEntryWidget *editor = m_window->entryWidget();
    auto *view = editor->findChild<KVXTableView *>(QLatin1String(name));
    QVERIFY2(view, name);
    // The user turns to the page that holds the table.
    auto *pages = editor->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(pages);
    for (int page = 0; page < pages->count(); ++page) {
        if (pages->widget(page)->isAncestorOf(view))
            pages->setCurrentIndex(page);
    }
    QToolButton *add = view->addButton();
    QTRY_VERIFY(add->isVisible());
    QVERIFY(add->isEnabled());

    const QVector<int> before = sectionRows();
    QVERIFY(!before.contains(-1));
    const int shownBefore = view->model()->rowCount();
    QTest::mouseClick(add, Qt::LeftButton);

    QVector<int> expected = before;
    ++expected[section];
    QCOMPARE(sectionRows(), expected);
    QCOMPARE(view->model()->rowCount(), shownBefore + 1);
}

KVX_TEST_MAIN_SERVICES(TstEntryAddButtons, KvxTest::DocumentApp)
#include "tst_entryaddbuttons.moc"

// The report editor's tables come from the list of report sections: every
// table of the form shows its section's model with the section's columns,
// and its add button adds a row to that section.
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxtableview.h"

#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// Every test function, and every data row of tableShowsItsSection(), runs between its own init()
// and cleanup(), so a row added by one run cannot change the counts another run sees.
class TstReportSectionViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyTableIsASection();
    void tableShowsItsSection_data();
    void tableShowsItsSection();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXEntryWidget *m_editor = nullptr;
};

void TstReportSectionViews::init()
{
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    m_editor = new KVXEntryWidget;
    // Connected before newDocument(), so that a documentOpened emitted during that call reaches
    // the editor.
    connect(m_document, &KVXDocument::documentOpened, m_editor,
            &KVXEntryWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_editor,
            &KVXEntryWidget::slotDocumentClosed);
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(m_dir->filePath(QStringLiteral("v.wj2")))));
    // Delivers events still pending from opening and saving before a test looks at the tables.
    QCoreApplication::processEvents();
}

void TstReportSectionViews::cleanup()
{
    if (m_document->state_valid())
        KvxTest::shown(m_document->close());
    // The editor goes before the document, because its views show models obtained from that
    // document. The directory holding the saved file goes last.
    delete m_editor;
    delete m_document;
    // A failed test leaves its directory and the saved document on disk for inspection.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

void TstReportSectionViews::everyTableIsASection()
{
    // Comparing sets ignores order but fails both ways: on a section whose view has no table, and
    // on a table no section names.
    QSet<QString> named;
    for (const KVXReportSections::Section &section : KVXReportSections::all()) {
        if (section.view)
            named << QLatin1String(section.view);
    }
    QSet<QString> tables;
    for (const KVXTableView *view : m_editor->findChildren<KVXTableView *>())
        tables << view->objectName();
    QCOMPARE(tables, named);
}

void TstReportSectionViews::tableShowsItsSection_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        // Sections with a null view get no row. The view name doubles as the row name, so a
        // failure points at its table.
        if (const char *view = KVXReportSections::at(index).view)
            QTest::newRow(view) << index;
    }
}

void TstReportSectionViews::tableShowsItsSection()
{
    QFETCH(int, index);
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    QCOMPARE(m_editor->currentRow(), 0);
    auto *view = m_editor->findChild<KVXTableView *>(QLatin1String(section.view));
    QVERIFY(view);
    KVXSqlTableModel *model = view->sqlModel();
    QVERIFY(model);
    QCOMPARE(model->kind(), section.kind);
    // This compares pointers: the view must hold the very model the document returns for the
    // current entry, not an equal one.
    QCOMPARE(model, m_document->modelOfSection(section, m_editor->currentEntryId()));

    QStringList shown;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!view->isColumnHidden(column))
            shown << model->record().fieldName(column);
    }
    QStringList expected;
    for (const KVXReportSections::ShownColumn &column : section.shown)
        expected << QLatin1String(column.field);
    // Sorting both lists makes the check about which columns are visible, not their order.
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);

    const int rows = model->rowCount(QModelIndex(), true);
    // Emitting the signal stands in for a click on the button.
    emit view->signalButtonAddClicked();
    QCOMPARE(model->rowCount(QModelIndex(), true), rows + 1);
}

KVX_TEST_MAIN(TstReportSectionViews, KvxTest::DocumentApp)
#include "tst_reportsectionviews.moc"

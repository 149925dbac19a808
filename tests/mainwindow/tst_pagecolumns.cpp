// The tables of a report page that was hidden while a document opened show
// every column once the user turns to the page, whatever else the page holds
// (a progress text too long to show whole).
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testservices.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// One report with an acceptance row and a progress text of the given length.
QString makeDocument(const QString &path, int progressLength)
{
    return KvxTest::savedDocument(path, 1, QString(), [progressLength] {
        QSqlQuery query(*KVXDocument::database());
        if (!query.prepare(QStringLiteral("UPDATE entry SET progress = :progress")))
            return false;
        query.bindValue(QStringLiteral(":progress"),
                        QString(progressLength, QLatin1Char('x')) + QStringLiteral(" Ende"));
        if (!query.exec())
            return false;
        return query.exec(QStringLiteral("INSERT INTO entry_progress (entry_id, type, description) "
                                         "SELECT id, 3, 'Abnahme Rohbau Haus B' FROM entry"));
    });
}

} // namespace

class TstPageColumns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void acceptanceColumnsAfterOpen_data();
    void acceptanceColumnsAfterOpen();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TstPageColumns::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    m_dir = new QTemporaryDir;
}

void TstPageColumns::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

void TstPageColumns::acceptanceColumnsAfterOpen_data()
{
    QTest::addColumn<int>("progressLength");
    QTest::addColumn<bool>("otherPage");

    QTest::newRow("very long progress, another page shown") << 300000 << true;
    QTest::newRow("short progress, another page shown") << 20 << true;
    QTest::newRow("very long progress, its page shown") << 300000 << false;
}

void TstPageColumns::acceptanceColumnsAfterOpen()
{
    QFETCH(int, progressLength);
    QFETCH(bool, otherPage);

    const QString path
        = makeDocument(m_dir->filePath(QStringLiteral("abnahme.wj2")), progressLength);
    QVERIFY(!path.isEmpty());

    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *table
        = window.entryWidget()->findChild<KVXTableView *>(QStringLiteral("entrydataAcceptance"));
    QVERIFY(table);
    auto *tabs = window.entryWidget()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    int page = -1;
    for (int i = 0; i < tabs->count() && page < 0; ++i) {
        if (tabs->widget(i)->isAncestorOf(table))
            page = i;
    }
    QVERIFY(page >= 0);
    tabs->setCurrentIndex(otherPage ? (page + 1) % tabs->count() : page);
    settle();

    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    settle();
    // The user turns to the page by its tab.
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
    settle();
    QVERIFY(table->isVisible());
    QCOMPARE(table->model()->rowCount(), 1);

    QHeaderView *header = table->horizontalHeader();
    for (const char *field : { "description", "company_id" }) {
        const int column = table->fieldIndex(field);
        QVERIFY(!table->isColumnHidden(column));
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        const int need = header->fontMetrics().horizontalAdvance(title);
        QVERIFY2(header->sectionSize(column) >= need,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels")
                                .arg(title)
                                .arg(header->sectionSize(column))
                                .arg(need)));
    }
    // Both share the table's width rather than one taking it all.
    const int description = header->sectionSize(table->fieldIndex("description"));
    QVERIFY2(
        description >= table->viewport()->width() / 4,
        qPrintable(QStringLiteral("%1 of %2").arg(description).arg(table->viewport()->width())));
    QVERIFY(recorder.requests().isEmpty());
    QVERIFY(window.closeDocument(false));
}

KVX_TEST_MAIN_SERVICES(TstPageColumns, KvxTest::DocumentApp)

#include "tst_pagecolumns.moc"

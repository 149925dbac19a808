// The tables of a report page that was hidden while a document opened show
// every column once the user turns to the page, from the table's left edge:
// whatever else the page holds (a progress text too long to show whole),
// whatever size the window had when the page was last shown, and after
// another document was open before.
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
#include <QSize>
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

// A progress text of about that length: one endless word, or the lines of
// words a site manager types.
QString progressText(int length, bool words)
{
    if (!words)
        return QString(length, QLatin1Char('x')) + QStringLiteral(" Ende");
    const QString line = QStringLiteral("Rohbau Haus B: Decke über EG betoniert, Schalung "
                                        "Treppenhaus gestellt.\n");
    QString text;
    text.reserve(length + line.size());
    while (text.size() < length)
        text += line;
    return text;
}

// One report with an acceptance row and a progress text.
QString makeDocument(const QString &path, const QString &progress)
{
    return KvxTest::savedDocument(path, 1, QString(), [progress] {
        QSqlQuery query(*KVXDocument::database());
        if (!query.prepare(QStringLiteral("UPDATE entry SET progress = :progress")))
            return false;
        query.bindValue(QStringLiteral(":progress"), progress);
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
    QTest::addColumn<bool>("words");
    QTest::addColumn<bool>("otherPage");
    // The page turned before the window was first shown: the table was
    // never laid out until the user turns to it.
    QTest::addColumn<bool>("turnedBeforeShown");
    // The window's size when first shown; it is 1366×768 when the document opens.
    QTest::addColumn<QSize>("firstSize");
    // Another document was open, its acceptance page seen, before this one.
    QTest::addColumn<bool>("earlierDocument");

    const QSize full(1366, 768);
    QTest::newRow("very long progress, another page shown")
        << 300000 << false << true << false << full << false;
    QTest::newRow("short progress, another page shown")
        << 20 << false << true << false << full << false;
    QTest::newRow("very long progress, its page shown")
        << 300000 << false << false << false << full << false;
    QTest::newRow("long progress in words, another page shown")
        << 300000 << true << true << false << full << false;
    QTest::newRow("another page before the window was shown")
        << 300000 << true << true << true << full << false;
    QTest::newRow("window grown while another page was shown")
        << 300000 << true << true << false << QSize(700, 500) << false;
    QTest::newRow("window shrunk while another page was shown")
        << 300000 << true << true << false << QSize(1900, 1000) << false;
    QTest::newRow("second document, another page shown")
        << 300000 << true << true << false << full << true;
    QTest::newRow("second document, never laid out, grown")
        << 50000 << true << true << true << QSize(700, 500) << true;
}

void TstPageColumns::acceptanceColumnsAfterOpen()
{
    QFETCH(int, progressLength);
    QFETCH(bool, words);
    QFETCH(bool, otherPage);
    QFETCH(bool, turnedBeforeShown);
    QFETCH(QSize, firstSize);
    QFETCH(bool, earlierDocument);

    const QString path = makeDocument(m_dir->filePath(QStringLiteral("abnahme.wj2")),
                                      progressText(progressLength, words));
    QVERIFY(!path.isEmpty());
    const QString earlierPath = earlierDocument
        ? makeDocument(m_dir->filePath(QStringLiteral("vorher.wj2")), QStringLiteral("kurz"))
        : QString();
    QVERIFY(!earlierDocument || !earlierPath.isEmpty());

    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow window;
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
    const int shownPage = otherPage ? (page + 1) % tabs->count() : page;
    QTabBar *bar = tabs->tabBar();

    if (turnedBeforeShown)
        tabs->setCurrentIndex(shownPage);
    window.resize(firstSize);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
    if (earlierDocument) {
        QCOMPARE(window.openDocument(earlierPath, false, true),
                 KVXMainWindow::DocumentResult::Done);
        settle();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
        settle();
    }
    tabs->setCurrentIndex(shownPage);
    settle();
    window.resize(1366, 768);
    settle();

    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    settle();
    // The user turns to the page by its tab.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
    settle();
    QVERIFY(table->isVisible());
    QCOMPARE(table->model()->rowCount(), 1);

    QHeaderView *header = table->horizontalHeader();
    const int viewportWidth = table->viewport()->width();
    for (const char *field : { "description", "company_id" }) {
        const int column = table->fieldIndex(field);
        QVERIFY(!table->isColumnHidden(column));
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        const int need = header->fontMetrics().horizontalAdvance(title);
        const int start = header->sectionViewportPosition(column);
        QVERIFY2(header->sectionSize(column) >= need && start >= 0 && start + need <= viewportWidth,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels at %4 of %5")
                                .arg(title)
                                .arg(header->sectionSize(column))
                                .arg(need)
                                .arg(start)
                                .arg(viewportWidth)));
    }
    // Both share the table's width rather than one taking it all.
    const int description = header->sectionSize(table->fieldIndex("description"));
    QVERIFY2(description >= viewportWidth / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(description).arg(viewportWidth)));
    QVERIFY(recorder.requests().isEmpty());
    QVERIFY(window.closeDocument(false));
}

KVX_TEST_MAIN_SERVICES(TstPageColumns, KvxTest::DocumentApp)

#include "tst_pagecolumns.moc"

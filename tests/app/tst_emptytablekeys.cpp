// Keys typed into an empty table of a report, through the real main window
// with the program's key filter installed, as kvxdesk runs: the table shows
// that it has the keyboard, and a character starts a new row with it, as
// the add button would, whether the table was reached by Tab from the field
// before it or by Ctrl+Tab from a cell of the page before. Where no row may
// be added (a locked report) the key is refused and marks nothing.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/programkeyfilter.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/userkeys.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using KvxTest::sqlite;

using KvxTest::settle;

// One report with one deficiency; every other table of it is empty.
QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    return KvxTest::runSql(path,
                           QStringLiteral("INSERT INTO entry_progress (entry_id, type, "
                                          "description) VALUES ((SELECT max(id) FROM "
                                          "entry), 4, 'Riss in der Wand')"))
        ? path
        : QString();
}

QImage shot(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

class TstEmptyTableKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyStartsRow_data();
    void keyStartsRow();
    void lockedReportRefusesKeys();

private:
    void openWindow(KVXMainWindow &window);
    void showPageOf(KVXMainWindow &window, QWidget *widget);

    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    KvxTest::ProgramKeyFilter m_keys;
};

void TstEmptyTableKeys::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("leer.wj2")),
                                     QStringLiteral("leer"), makeDocument);
    QVERIFY(!m_path.isEmpty());
    clearDocumentModified();
    m_keys.install();
}

void TstEmptyTableKeys::cleanup()
{
    m_keys.remove();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

void TstEmptyTableKeys::openWindow(KVXMainWindow &window)
{
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    settle();
    clearDocumentModified();
}

void TstEmptyTableKeys::showPageOf(KVXMainWindow &window, QWidget *widget)
{
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        if (ui->tabWidget->widget(i)->isAncestorOf(widget))
            ui->tabWidget->setCurrentIndex(i);
    }
    settle();
}

void TstEmptyTableKeys::keyStartsRow_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("table");
    QTest::newRow("Tab from Messzeitpunkt to Abnahmen")
        << "Tab"
        << "entrydataAcceptance"
        << "SELECT description FROM entry_progress WHERE type = 3";
    QTest::newRow("Ctrl+Tab from a deficiency cell to the next page")
        << "Ctrl+Tab"
        << "entrydataConstructionMeasures"
        << "SELECT description FROM entry_constructionmeasure";
}

void TstEmptyTableKeys::keyStartsRow()
{
    QFETCH(QString, way);
    QFETCH(QString, view);
    QFETCH(QString, table);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXMainWindow window;
    openWindow(window);
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    auto *target = window.entryWidget()->findChild<KVXTableView *>(view);
    QVERIFY(target);
    QCOMPARE(target->model()->rowCount(), 0);

    if (way == QLatin1String("Tab")) {
        showPageOf(window, ui->entrydataEnvTime);
        ui->entrydataEnvTime->setFocus();
        QTRY_VERIFY(ui->entrydataEnvTime->hasFocus());
    } else {
        // In the deficiency's text, its editor open, as after a click.
        KVXTableView *defects = ui->entrydataDfcy;
        showPageOf(window, defects);
        defects->setFocus();
        const QModelIndex text = defects->model()->index(0, defects->fieldIndex("description"));
        defects->setCurrentIndex(text);
        QTest::keyClick(defects, Qt::Key_F2);
        settle();
        QVERIFY(qobject_cast<QTextEdit *>(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    way == QLatin1String("Tab") ? Qt::NoModifier : Qt::ControlModifier);
    settle();
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(target->isVisible());
    // The table shows that the keyboard is here, with no cell to show it.
    const QImage focused = shot(target->viewport());
    target->clearFocus();
    QVERIFY(shot(target->viewport()) != focused);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QVERIFY(!KVXDocumentModified::isModified());

    for (const QChar c : QStringLiteral("Kran"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    settle();
    QCOMPARE(target->model()->rowCount(), 1);
    auto *editor = qobject_cast<QTextEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->toPlainText(), QStringLiteral("Kran"));
    QVERIFY(window.windowTitle().startsWith(QLatin1Char('*')));
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();

    window.closeDocument(true);
    QCOMPARE(sqlite(m_path, table), QStringLiteral("Kran"));
    QCOMPARE(
        sqlite(m_path, QStringLiteral("SELECT description FROM entry_progress WHERE type = 4")),
        QStringLiteral("Riss in der Wand"));
}

// A locked report's tables take no row: the key is refused, nothing marked.
void TstEmptyTableKeys::lockedReportRefusesKeys()
{
    QVERIFY(KvxTest::runSql(m_path, QStringLiteral("UPDATE entry SET locked = 1")));
    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXMainWindow window;
    openWindow(window);
    KVXTableView *acceptance = window.entryWidget()->form()->entrydataAcceptance;
    showPageOf(window, acceptance);
    acceptance->setFocus();
    QTRY_VERIFY(acceptance->hasFocus());
    QTest::keyClicks(acceptance, QStringLiteral("Kran"));
    settle();
    QCOMPARE(acceptance->model()->rowCount(), 0);
    QVERIFY(!KVXDocumentModified::isModified());
    QVERIFY(!window.windowTitle().startsWith(QLatin1Char('*')));
    boxes.clear();
    window.closeDocument(true);
    QCOMPARE(boxes.requests().size(), 0);
}

KVX_TEST_MAIN_SERVICES(TstEmptyTableKeys, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_emptytablekeys.moc"

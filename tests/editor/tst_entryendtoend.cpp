// The report editor as a new user meets it in the real program: start with a
// fresh account, type into the first report, store it under a name, quit,
// start again with that file and find every value. With KVX_SHOTS set to a
// folder, each step leaves a screenshot there.
#include "app/kvxprogram.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/runprogram.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxtableview.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

// The program reads its start arguments from the application object, which
// keeps a reference to these: a second start can then name a file.
int g_argc = 0;
std::vector<char *> g_argv;

void shot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("KVX_SHOTS");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int runProgram(const std::function<void(KVXMainWindow *)> &whileUp)
{
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Only from the program's own event loop: opening the start file may
        // run a nested one, which the exit below would end instead.
        KVXMainWindow *window = KvxTest::shownMainWindow();
        if (!window || QThread::currentThread()->loopLevel() != 1)
            return;
        poll.stop();
        whileUp(window);
        window->close();
        QCoreApplication::exit(0);
    });
    poll.start();
    return KVXProgram::run(*qApp);
}

using KvxTest::sqlite;

// Types into a cell of a sub-table view as a user does: the cell editor opens,
// takes the keys and commits them when the focus leaves it.
bool typeIntoCell(KVXTableView *view, int row, const QString &field, const QString &text)
{
    const QModelIndex index
        = view->model()->index(row, view->fieldIndex(field.toLatin1().constData()));
    view->setCurrentIndex(index);
    view->edit(index);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == view)
        return false;
    // A new cell may hold a lone blank: the user types over everything.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    // Return makes a new line in a text cell: leaving the cell commits it.
    view->setFocus();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TstEntryEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newUserTypesStoresAndReopens();
    void tabPagesAndFinishedReport();

private:
    QTemporaryDir m_dir;
};

void TstEntryEndToEnd::initTestCase()
{
    QSettings().clear();
}

void TstEntryEndToEnd::newUserTypesStoresAndReopens()
{
    const QString path = m_dir.filePath(QStringLiteral("p.wj2"));
    KVXMessage::Recorder recorder(QMessageBox::No);
    bool typed = false;
    QCOMPARE(runProgram([&](KVXMainWindow *window) {
                 window->resize(1400, 900);
                 window->activateWindow();
                 QApplication::setActiveWindow(window);
                 // "Neu": a new document, on the first report.
                 window->findChild<QAction *>(QStringLiteral("actionFileNew"))->trigger();
                 KVXEntryWidget *editor = window->entryWidget();
                 Ui::KVXEntryWidgetClass *ui = editor->form();
                 if (editor->currentRow() != 0)
                     return;
                 if (!ui->labelEntryInfo->text().contains(QStringLiteral("Baubericht 001")))
                     return;
                 shot(window, QStringLiteral("e2e-1-started"));

                 ui->entrydataEnvWeather1->setFocus();
                 ui->entrydataEnvWeather1->setText(QStringLiteral("heiter"));
                 ui->entrydataEnvTemperature->setFocus();
                 QTest::keyClicks(ui->entrydataEnvTemperature, QStringLiteral("14"));
                 ui->entrydataProgress->setFocus();
                 shot(window, QStringLiteral("e2e-2-weather"));

                 ui->tabWidget->setCurrentIndex(1);
                 ui->entrydataWorkforce->addButton()->click();
                 if (!typeIntoCell(ui->entrydataWorkforce, 0, QStringLiteral("comment"),
                                   QStringLiteral("Maurerkolonne")))
                     return;
                 shot(window, QStringLiteral("e2e-3-workforce"));

                 ui->tabWidget->setCurrentIndex(2);
                 ui->entrydataDfcy->addButton()->click();
                 if (!typeIntoCell(ui->entrydataDfcy, 0, QStringLiteral("description"),
                                   QStringLiteral("Riss in Wand B")))
                     return;
                 ui->entrydataDeficiencies->setFocus();
                 QTest::keyClicks(ui->entrydataDeficiencies, QStringLiteral("Putz uneben"));
                 ui->entrydataDfcy->setFocus();
                 shot(window, QStringLiteral("e2e-4-deficiency"));

                 // "Speichern unter", the file dialog answered with p.wj2.
                 KVXFileDialog::setResponder(
                     [&path](const KVXFileDialog::Request &) { return QStringList { path }; });
                 window->findChild<QAction *>(QStringLiteral("actionFileSaveAs"))->trigger();
                 KVXFileDialog::setResponder(nullptr);
                 if (window->document()->filepath() != path)
                     return;
                 shot(window, QStringLiteral("e2e-5-saved"));
                 typed = true;
             }),
             0);
    QVERIFY(typed);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(sqlite(path, "select env_weather1, env_temperature, deficiencies from entry"),
             QStringLiteral("heiter|14|Putz uneben"));

    // Started again with the file: every value is there.
    QByteArray argument = path.toLocal8Bit();
    g_argv.insert(g_argv.begin() + g_argc, argument.data());
    ++g_argc;
    QStringList seen;
    QCOMPARE(runProgram([&](KVXMainWindow *window) {
                 KVXEntryWidget *editor = window->entryWidget();
                 Ui::KVXEntryWidgetClass *ui = editor->form();
                 seen << ui->entrydataEnvWeather1->text() << ui->entrydataEnvTemperature->text()
                      << ui->entrydataDeficiencies->toPlainText();
                 KVXSqlTableModel *workforce = ui->entrydataWorkforce->sqlModel();
                 KVXSqlTableModel *dfcy = ui->entrydataDfcy->sqlModel();
                 seen << (workforce ? workforce->fieldData(0, "comment").toString() : QString())
                      << (dfcy ? dfcy->fieldData(0, "description").toString() : QString());
                 window->resize(1400, 900);
                 ui->tabWidget->setCurrentIndex(1);
                 shot(window, QStringLiteral("e2e-6-reopened"));
             }),
             0);
    --g_argc;
    g_argv.erase(g_argv.begin() + g_argc);
    QCOMPARE(seen,
             QStringList({ "heiter", "14", "Putz uneben", "Maurerkolonne", "Riss in Wand B" }));
}

void TstEntryEndToEnd::tabPagesAndFinishedReport()
{
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow window;
    window.resize(1400, 900);
    window.show();
    KVXEntryWidget *editor = window.entryWidget();
    Ui::KVXEntryWidgetClass *ui = editor->form();
    QCOMPARE(editor->currentRow(), 0);
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        ui->tabWidget->setCurrentIndex(i);
        shot(&window, QStringLiteral("tab-%1-%2").arg(i).arg(ui->tabWidget->tabText(i)));
    }
    ui->tabWidget->setCurrentIndex(0);
    ui->pushButtonFinish->click();
    QVERIFY(!ui->entrydataProgress->isEnabled());
    QVERIFY(ui->labelEntryInfo->text().startsWith(QStringLiteral("<b>Baubericht 001 vom")));
    shot(&window, QStringLiteral("finished-report"));
    window.closeDocument(false);
}

int main(int argc, char **argv)
{
    // Room for the file argument, so the array never moves.
    g_argv.reserve(argc + 2);
    for (int i = 0; i < argc; ++i)
        g_argv.push_back(argv[i]);
    g_argv.push_back(nullptr);
    g_argc = argc;
    QApplication app(g_argc, g_argv.data());
    KvxTest::initApplication(KvxTest::DocumentApp);
    TstEntryEndToEnd test;
    // The test functions are chosen before the program runs; the argument
    // list is then the program's.
    const QStringList arguments = QCoreApplication::arguments();
    g_argc = 1;
    return QTest::qExec(&test, arguments);
}

#include "tst_entryendtoend.moc"

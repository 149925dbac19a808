// A document the user has not touched is closed and replaced without the
// save question, however many keys walked the menus or the form or typed a
// search on the way; a letter typed into the report still brings the
// question, and the title shows the mark at once. Runs the window with the
// program's key filter installed, as kvxdesk does.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "lists/cwjmangellistedialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "platform/kvxreport.h"
#include "tests/common/documentfixture.h"
#include "tests/common/programkeyfilter.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Each row plays one key sequence into a shared main window holding a new, unmodified document,
// then checks the title for a leading asterisk. It next closes that document or opens another over
// it, and counts how often the save question came up. Message boxes and file dialogs go to
// recorders that supply the answers, so no row waits for a user. Settings, temporary folder,
// second document and key filter are set up afresh for each row, while the window lasts for the
// whole run.
const QString SaveQuestion
    = QStringLiteral("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?");

// Compares the whole text, so other boxes, such as the one before a settings load, do not count.
int questions(const KVXMessage::Recorder &boxes)
{
    int count = 0;
    for (const KVXMessage::Request &request : boxes.requests())
        count += request.text == SaveQuestion ? 1 : 0;
    return count;
}
} // namespace

class TstUntouchedQuestion : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void keysThatChangeNothingAskNothing_data();
    void keysThatChangeNothingAskNothing();

private:
    // Owned here: init() creates it and cleanup() deletes it, so files written by one row are gone
    // for the next.
    QTemporaryDir *m_dir = nullptr;
    QString m_other;
    KvxTest::ProgramKeyFilter m_keys;
    // Shared by the rows, so each row must restore the state it relies on before it sends keys.
    KvxTest::SharedWindow m_shared;
};

void TstUntouchedQuestion::cleanupTestCase()
{
    m_shared.drop();
}

void TstUntouchedQuestion::init()
{
    // The clear must come first, as it would also remove the language. 42 is German, the language
    // of the text in SaveQuestion.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    m_dir = new QTemporaryDir;
    m_other = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("andere.wj2")), QStringLiteral("andere"),
        [](const QString &path) { return KvxTest::savedDocument(path, 2); });
    QVERIFY(!m_other.isEmpty());
    clearDocumentModified();
    m_keys.install();
}

void TstUntouchedQuestion::cleanup()
{
    m_keys.remove();
    // A failed row keeps its folder on disk for inspection. This has to be set before the delete,
    // which otherwise removes the files.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

void TstUntouchedQuestion::keysThatChangeNothingAskNothing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("asks");
    // Eight key sequences times two endings give 16 rows. Only the typed letter expects a
    // question: "a letter typed, close" carries "type", "close" and true.
    for (const char *then : { "close", "open another" }) {
        QTest::newRow(qPrintable(QStringLiteral("Escape in a menu, %1").arg(then)))
            << "menu" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("Tab and arrows in the form, %1").arg(then)))
            << "walk" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("a search typed, %1").arg(then)))
            << "search" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("a report definition typed, %1").arg(then)))
            << "designer" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("Return in a list's print dialog, %1").arg(then)))
            << "list" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("settings saved by keys, %1").arg(then)))
            << "settings save" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("settings loaded by keys, %1").arg(then)))
            << "settings load" << then << false;
        QTest::newRow(qPrintable(QStringLiteral("a letter typed, %1").arg(then)))
            << "type" << then << true;
    }
}

// The title is compared before the document is closed or replaced, because after that it would no
// longer tell what the keys did.
void TstUntouchedQuestion::keysThatChangeNothingAskNothing()
{
    QFETCH(QString, keys);
    QFETCH(QString, then);
    QFETCH(bool, asks);

    KVXMessage::Recorder boxes(QMessageBox::Discard);
    // The rows share a window; a row that ends with the search shown leaves
    // the next one the layout of a new window.
    KVXMainWindow &window = m_shared.get();
    window.dockWidgetSearch()->hide();
    if (auto *search
        = window.dockWidgetSearch()->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText")))
        search->clear();
    window.resize(1200, 760);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A document still open from before is kept only if it is valid; the check below then insists
    // that it is a new one.
    if (!window.document()->state_valid())
        QVERIFY(window.newDocument());
    QVERIFY(window.document()->state_new());
    // Both the program-wide flag and the document's own record are reset, so that whatever shows
    // up later comes from the keys alone.
    clearDocumentModified();
    window.document()->markChangesSaved();

    auto *weather
        = window.entryWidget()->findChild<QLineEdit *>(QStringLiteral("entrydataEnvWeather1"));
    QVERIFY(weather);
    if (keys == QLatin1String("menu")) {
        QMenu *file = window.menuBar()->actions().first()->menu();
        QVERIFY(file);
        // popup() returns at once, where exec() would block until the menu closed and the keys
        // below could not be sent.
        file->popup(window.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        QTest::keyClick(file, Qt::Key_Down);
        QTest::keyClick(file, Qt::Key_Escape);
    } else if (keys == QLatin1String("walk")) {
        weather->setFocus();
        QTest::keyClick(weather, Qt::Key_Tab);
        // Tab has moved the focus on, so the next keys go to whichever widget holds it now, not to
        // the weather field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (keys == QLatin1String("search")) {
        window.dockWidgetSearch()->show();
        auto *search = window.dockWidgetSearch()->findChild<QLineEdit *>(
            QStringLiteral("lineEditSearchText"));
        QVERIFY(search);
        QApplication::setActiveWindow(window.dockWidgetSearch());
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("Beton"));
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClick(search, Qt::Key_Return);
        // "Beton" less one Backspace is "Beto". This proves that the keys reached the field, so an
        // unmarked title cannot be due to lost input.
        QCOMPARE(search->text(), QStringLiteral("Beto"));
    } else if (keys == QLatin1String("designer")) {
        window.findChild<QAction *>(QStringLiteral("actionBerichte_bearbeiten"))->trigger();
        KVXReportDesigner *designer = nullptr;
        // Triggering the action hands back no pointer, so the designer is looked up among the
        // top-level windows; the first match is kept.
        for (QWidget *top : QApplication::topLevelWidgets())
            designer = designer ? designer : qobject_cast<KVXReportDesigner *>(top);
        QVERIFY(designer);
        QVERIFY(QTest::qWaitForWindowExposed(designer));
        QApplication::setActiveWindow(designer);
        designer->editor()->setFocus();
        QTest::keyClicks(designer->editor(), QStringLiteral("<report/>"));
        QCOMPARE(designer->editor()->toPlainText(), QStringLiteral("<report/>"));
        // This resets the flag of the editor's own text, not that of the window's document, whose
        // state stays as the keys left it.
        designer->editor()->document()->setModified(false);
        designer->close();
    } else if (keys == QLatin1String("list")) {
        KVXFileDialog::Recorder files;
        files.queueAnswer(m_dir->filePath(QStringLiteral("liste.pdf")));
        bool returned = false;
        // Set up before the trigger, since the handler has to act while the dialog is open.
        KvxTest::whenModal<CWjMangelListeDialog>([&returned](CWjMangelListeDialog *dialog) {
            QApplication::setActiveWindow(dialog);
            QWidget *focus = QApplication::focusWidget();
            // Return is sent only if the focus lies inside this dialog. Otherwise "returned" stays
            // false and the row fails below.
            if (focus && focus->window() == dialog) {
                QTest::keyClick(focus, Qt::Key_Return);
                returned = true;
            }
            // A dialog still open is rejected, so that a failing row ends instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        window.findChild<QAction *>(QStringLiteral("actionMangelListePDF"))->trigger();
        QVERIFY(returned);
    } else if (keys.startsWith(QLatin1String("settings"))) {
        // Chosen with Space and confirmed with Space on OK, as a user
        // without a mouse does; the file comes from the file dialog.
        const bool load = keys.endsWith(QLatin1String("load"));
        const QString file = m_dir->filePath(QStringLiteral("einstellungen.sxf"));
        // A load needs a file to read, so one is written first. In the save row the dialog itself
        // has to create it.
        if (load)
            QVERIFY(KVXExchangeSettingsDialog::writeSettingsFile(file).isOk());
        KVXFileDialog::Recorder files;
        files.queueAnswer(file);
        boxes.queueAnswer(QMessageBox::Ok); // the question before a load
        bool accepted = false;
        KvxTest::whenModal<KVXExchangeSettingsDialog>([&](KVXExchangeSettingsDialog *dialog) {
            QApplication::setActiveWindow(dialog);
            QRadioButton *choice = load ? dialog->loadChoice() : dialog->saveChoice();
            choice->setFocus();
            QTest::keyClick(choice, Qt::Key_Space);
            auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Space);
            // Read before the fallback reject() below, which would set the result to Rejected.
            accepted = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
            if (dialog->isVisible())
                dialog->reject();
        });
        window.findChild<QAction *>(QStringLiteral("actionExportImportSettings"))->trigger();
        QVERIFY(accepted);
        QVERIFY(QFileInfo(file).size() > 0);
    } else {
        weather->setFocus();
        QTest::keyClick(weather, Qt::Key_K);
    }
    // Handles the events already pending and does not wait for later ones.
    QCoreApplication::processEvents();
    // The title tells at once, not at the next tick of the clock.
    QCOMPARE(window.windowTitle().startsWith(QLatin1Char('*')), asks);

    // Forgets boxes shown during the key sequence, so that the count covers only the close or the
    // opening that follows.
    boxes.clear();
    if (then == QLatin1String("close"))
        window.closeDocument(true);
    else
        window.openDocument(m_other, false, false);
    QCOMPARE(questions(boxes), asks ? 1 : 0);
    // Runs after the count, so nothing it does can alter the row's result.
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstUntouchedQuestion, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_untouchedquestion.moc"

// The main window's document life cycle as far as start-up and restart need
// it: open, the save question on close, stored geometry, the file-size
// warning and the language dialog's restart request.
#include "app/kvxlanguagewidget.h"
#include "app/kvxshell.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
using KvxTest::buttonWithText;
using KvxTest::whenModal;
} // namespace

// Covers opening, closing and restarting, with message boxes answered by a recorder and modal
// dialogs by handlers set up beforehand. Most tests build their own window; the refusal rows share
// m_shared, because they need nothing from a fresh window but an untitled document.
class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void openAndCloseStoresGeometry();
    void openRefusals_data();
    void openRefusals();
    void saveQuestionOnClose_data();
    void saveQuestionOnClose();
    void fileSizeWarning_data();
    void fileSizeWarning();
    // Qt Test runs the slots in the order they are declared, so this pair has to stay at the end.
    void languageRestart_data();
    void languageRestart();

private:
    // padBytes adds that many bytes to the file, for the size warning; 0 leaves the document as
    // built. Gives the path of the copy in the test's directory.
    QString makeDocument(const QString &name, int padBytes = 0);

    QTemporaryDir *m_dir = nullptr;
    KvxTest::SharedWindow m_shared;
};

void TstMainWindow::cleanupTestCase()
{
    // The shared window outlives single rows, so it is dropped once after the last test and not in
    // cleanup().
    m_shared.drop();
}

void TstMainWindow::init()
{
    // Comes before the settings are cleared, so that anything a window writes there while going
    // away is cleared as well.
    m_shared.dropStale();
    QSettings().clear();
    clearDocumentModified();
    m_dir = new QTemporaryDir;
}

void TstMainWindow::cleanup()
{
    // Has to be set before the delete, whose destructor removes the directory; a failed test keeps
    // its files.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

QString TstMainWindow::makeDocument(const QString &name, int padBytes)
{
    // Built once per size and copied for each row.
    return KvxTest::copyOfDocument(
        m_dir->filePath(name), QStringLiteral("padded%1").arg(padBytes),
        [padBytes](const QString &path) {
            // An empty path tells the caller that the document could not be built.
            if (KvxTest::savedDocument(path).isEmpty())
                return QString();
            if (padBytes > 0) {
                // A connection with a name of its own leaves the application's connections alone.
                QSqlDatabase db
                    = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pad"));
                db.setDatabaseName(path);
                if (db.open()) {
                    // The query lives in this inner block so that it is gone before the database
                    // is closed.
                    QSqlQuery query(db);
                    query.exec(QStringLiteral("CREATE TABLE pad (x BLOB)"));
                    // SQLite's zeroblob(n) makes a blob of n zero bytes, so the file grows without
                    // a large value being passed in.
                    query.prepare(QStringLiteral("INSERT INTO pad (x) VALUES (zeroblob(:n))"));
                    query.bindValue(QStringLiteral(":n"), padBytes);
                    query.exec();
                }
                db.close();
                // The handle must let go of the connection first; otherwise removeDatabase warns
                // that it is still in use.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("pad"));
            }
            return path;
        });
}

void TstMainWindow::openAndCloseStoresGeometry()
{
    const QString path = makeDocument(QStringLiteral("p.wj2"));
    QVERIFY(!path.isEmpty());
    // With Cancel as the answer, a save question would keep the window open. That close() succeeds
    // and no request is recorded shows that an unchanged document is closed without asking.
    KVXMessage::Recorder recorder(QMessageBox::Cancel);

    KVXMainWindow window;
    new KVXShell(&window);
    window.show();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    QVERIFY(window.document()->state_valid());
    QVERIFY(window.windowTitle().contains(QStringLiteral("p.wj2")));
    // Opening alone must not count as a change.
    QVERIFY(!KVXDocumentModified::isMarked());

    QVERIFY(window.close());
    QVERIFY(!window.document()->state_valid());
    QCOMPARE(window.documentFilePath(), path); // kept after closing
    // The working copy lies beside the document while it is open and has to be gone after closing.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".workingcopy")));
    QSettings settings;
    // init() cleared the settings, so both values can only come from this window.
    QVERIFY(!settings.value(QStringLiteral("MainWindow/geometry")).toByteArray().isEmpty());
    QVERIFY(!settings.value(QStringLiteral("MainWindow/windowState")).toByteArray().isEmpty());
    QVERIFY(recorder.requests().isEmpty());
}

void TstMainWindow::openRefusals_data()
{
    QTest::addColumn<QString>("name");
    // The titles of the expected message boxes, in the order they appear.
    QTest::addColumn<QStringList>("titles");
    // Refused before the untitled start document was closed: it stays open.
    QTest::addColumn<bool>("keepsUntitled");

    QTest::newRow("empty path: nothing said") << QString("") << QStringList() << true;
    // No such file is created, and yet no box speaks of a missing file: the ending alone leads to
    // the refusal, here in capitals.
    QTest::newRow("old format") << "alt.WJT" << QStringList { "Dateiformat" } << true;
    // The untitled document is already closed when this fails, so no valid document is left. The
    // last row therefore expects two boxes and false.
    QTest::newRow("missing file") << "fehlt.wj2" << QStringList { "Dateifehler", "Fehler" }
                                  << false;
}

void TstMainWindow::openRefusals()
{
    QFETCH(QString, name);
    QFETCH(QStringList, titles);
    QFETCH(bool, keepsUntitled);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    // The rows share a window, each starting on a new untitled document as a
    // new window does.
    bool made = false;
    // get() reports through made whether the window was just created. Only then is a shell added,
    // so that the shared window does not collect one per row.
    KVXMainWindow &window = m_shared.get(&made);
    if (made)
        new KVXShell(&window);
    // A row that lost the untitled document leaves the window without one; a new one restores the
    // starting point for the next.
    if (!window.document()->state_new())
        QVERIFY(window.newDocument());
    // filePath("") would give the directory, not an empty path, so the empty name is passed on as
    // it is.
    const QString path = name.isEmpty() ? QString("") : m_dir->filePath(name);
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Failed);
    QStringList seen;
    for (const auto &request : recorder.requests())
        seen << request.title;
    QCOMPARE(seen, titles);
    // contains() compares whole entries, so "Dateifehler" does not match here. The "Fehler" box
    // comes last, which is why lastText() is its text.
    if (titles.contains(QStringLiteral("Fehler")))
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Beim Öffnen des gewählten Dokuments ist ein Fehler aufgetreten!"));
    QCOMPARE(window.document()->state_valid(), keepsUntitled);
    if (keepsUntitled)
        QVERIFY(window.document()->state_new());
}

void TstMainWindow::saveQuestionOnClose_data()
{
    // The answer is carried as an int and turned back into a button in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("modifiedAfter");

    QTest::newRow("Cancel keeps the window") << int(QMessageBox::Cancel) << false << true;
    QTest::newRow("Discard closes") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("Save closes") << int(QMessageBox::Save) << true << false;
}

void TstMainWindow::saveQuestionOnClose()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, modifiedAfter);

    const QString path = makeDocument(QStringLiteral("q.wj2"));
    // The braces matter: with round brackets C++ would read this line as the declaration of a
    // function with a parameter called answer.
    KVXMessage::Recorder recorder { QMessageBox::StandardButton(answer) };
    KVXMainWindow window;
    new KVXShell(&window);
    window.show();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    // Sets the mark directly, without an edit, as the question on closing depends on it.
    markDocumentModified();

    // close() gives false when the window refuses, which is the case for Cancel. Document, mark
    // and stored geometry are then compared with the same outcome.
    QCOMPARE(window.close(), closed);
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"));
    QCOMPARE(window.document()->state_valid(), !closed);
    QCOMPARE(KVXDocumentModified::isMarked(), modifiedAfter);
    // The geometry is written only when the window really closes; after Cancel the settings are
    // still as empty as init() left them.
    QCOMPARE(QSettings().contains(QStringLiteral("MainWindow/geometry")), closed);
    // After Cancel the document is still open and marked. The mark is cleared so that it does not
    // outlast this row.
    clearDocumentModified();
    window.closeDocument(false);
}

void TstMainWindow::fileSizeWarning_data()
{
    // -1 stores no threshold, so the built-in default applies.
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("expectDialog");

    QTest::newRow("document over 1 MB, threshold 0") << 0 << true;
    QTest::newRow("document over 1 MB, default threshold") << -1 << false;
}

void TstMainWindow::fileSizeWarning()
{
    QFETCH(int, threshold);
    QFETCH(bool, expectDialog);
    // Has to be stored before the document is opened, since the size is checked on opening.
    if (threshold >= 0)
        QSettings().setValue(QStringLiteral("file/FileSize"), threshold);

    const QString path = makeDocument(QStringLiteral("gross.wj2"), 1100000);
    // Precondition of both rows: the padding of 1,100,000 bytes alone exceeds 1,024,000, so the
    // missing dialog in the second row is due to the threshold and not to a small file.
    QVERIFY(QFileInfo(path).size() >= 1024000);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXMainWindow window;
    new KVXShell(&window);
    QString shownText;
    bool dialogSeen = false;
    QTimer poll;
    // openDocument() does not return while the dialog is up, but the timer keeps firing inside the
    // dialog's event loop and can answer it from there.
    connect(&poll, &QTimer::timeout, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || dialogSeen)
            return;
        // Set before the click, so that a later tick does not handle the dialog a second time.
        dialogSeen = true;
        shownText = modal->findChildren<QLabel *>().first()->text();
        modal->findChild<QCheckBox *>()->setChecked(true);
        // "Abbrechen" closes the dialog only: the document is still opened, and the ticked box
        // takes effect.
        QTest::mouseClick(buttonWithText(modal, QStringLiteral("Abbrechen")), Qt::LeftButton);
    });
    poll.start(10);
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    QCOMPARE(dialogSeen, expectDialog);
    if (!expectDialog)
        return;
    QCOMPARE(shownText,
             QStringLiteral("Diese Datei hat eine Größe von 1 MB.\nSie können eine Folgedatei "
                            "anlegen, indem Sie die Stammdaten exportieren."));
    // "nicht mehr anzeigen" marks the document and saves it: the next open stays quiet.
    QCOMPARE(window.document()->noFileSizeWarning(), 1);
    QVERIFY(window.closeDocument(false));
    // Reset so that the second opening is judged by itself. The timer is still running and the
    // threshold is still 0, so a dialog would be seen.
    dialogSeen = false;
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    QVERIFY(!dialogSeen);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindow::languageRestart_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("choose"); // radio button to click, "" for none
    QTest::addColumn<int>("restartAnswer"); // answer to the restart question
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("loopResult"); // -1: the loop was not ended by the dialog
    // An invalid QVariant means that no language is stored afterwards.
    QTest::addColumn<QVariant>("language");

    // A stored value of -1 leaves the setting out. OK without a choice must then neither ask nor
    // write a language.
    QTest::newRow("nothing stored, nothing chosen")
        << -1 << "" << int(QMessageBox::Yes) << 0 << -1 << QVariant();
    QTest::newRow("same language asks nothing")
        << 42 << "radioButtonLangGerman" << int(QMessageBox::Yes) << 0 << -1 << QVariant(42);
    QTest::newRow("Spanish, restart later")
        << 42 << "radioButtonLangSpanish" << int(QMessageBox::No) << 1 << -1 << QVariant(111);
    // The current language matches no button, so none is selected at first; choosing one still
    // counts as a change and asks.
    QTest::newRow("stored 52 is offered by no button")
        << 52 << "radioButtonLangEnglish_2" << int(QMessageBox::No) << 1 << -1 << QVariant(55);
    // Ending the event loop leaves Qt's quit flag set: every later event loop
    // of this process returns at once. So the restart row comes last, and this
    // test function last of all.
    QTest::newRow("Russian, restart now")
        << 42 << "radioButtonLangEnglishUS_2" << int(QMessageBox::Yes) << 1 << 1000 << QVariant(96);
}

void TstMainWindow::languageRestart()
{
    QFETCH(int, stored);
    QFETCH(QString, choose);
    QFETCH(int, restartAnswer);
    QFETCH(int, questions);
    QFETCH(int, loopResult);
    QFETCH(QVariant, language);

    if (stored >= 0)
        QSettings().setValue(QStringLiteral("language"), stored);
    const QString path = makeDocument(QStringLiteral("r.wj2"));
    KVXMessage::Recorder recorder { QMessageBox::StandardButton(restartAnswer) };
    KVXMainWindow window;
    auto *shell = new KVXShell(&window);
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    // 42 has a button and is selected. For a missing value or 52 no button fits, and the code is
    // -1.
    QCOMPARE(shell->languageWidget()->selectedCode(), stored == 42 ? 42 : -1);

    // This loop stands in for the application's own, so that the restart's exit code can be read
    // as the result of exec().
    QEventLoop loop;
    // A delay of 0 runs this once the loop below has started. A restart can only end a loop that
    // is already running.
    QTimer::singleShot(0, [&]() {
        // Set up before the dialog opens, because the next call does not return until the dialog
        // is closed.
        whenModal([&](QWidget *modal) {
            if (!choose.isEmpty())
                QTest::mouseClick(modal->findChild<QRadioButton *>(choose), Qt::LeftButton);
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                              Qt::LeftButton);
        });
        window.on_actionSettingsLanguage_triggered();
        // Ends the loop with -1 if the dialog did not. The 50 ms let a restart come first with
        // 1000; with loop as the context, the timer is dropped if the loop is gone by then.
        QTimer::singleShot(50, &loop, [&loop]() { loop.exit(-1); });
    });
    QCOMPARE(loop.exec(), loopResult);

    QCOMPARE(recorder.requests().size(), questions);
    if (questions > 0)
        QVERIFY(recorder.lastText().startsWith(
            QStringLiteral("Soll das Programm jetzt neu gestartet werden?")));
    QSettings settings;
    // Whether a value exists is compared first, since toInt() gives 0 for a missing one and would
    // hide the difference.
    QCOMPARE(settings.value(QStringLiteral("language")).isValid(), language.isValid());
    if (language.isValid())
        QCOMPARE(settings.value(QStringLiteral("language")).toInt(), language.toInt());
    const bool restarting = loopResult == 1000;
    // The path is remembered for reopening only on a restart; otherwise the setting is missing and
    // reads as an empty string.
    QCOMPARE(settings.value(QStringLiteral("file/reopenFilename")).toString(),
             restarting ? path : QString());
    // Restarting closes the document, while "later" leaves it open.
    QCOMPARE(window.document()->state_valid(), !restarting);
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstMainWindow, KvxTest::DocumentApp)

#include "tst_mainwindow.moc"

// New, open, save and save-as from the main window: the questions on a
// write-protected file, the save dialog of an untitled document, the old
// format refusal, the recent-documents menu and the file-size warning that
// leads into the master-data export.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Drives a KVXMainWindow through its calls and menu actions while recorders stand in for the
// message boxes and file dialogs. A test queues the user's answers, runs one step, then compares
// the recorded requests with the window's state and the files on disk. Around each test or table
// row, init() sets up an empty directory, cleared settings and a cleared modified mark, and
// cleanup() takes them down again. Tests that get their window from rowWindow() reuse one window
// and rely on cleanup() to close its document; the others build a window of their own.
class TstMainWindowLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void saveOfWriteProtectedFile_data();
    void saveOfWriteProtectedFile();
    void writeProtectedQuestionAsShown();
    void replacingWriteProtectedDocument_data();
    void replacingWriteProtectedDocument();
    void saveOfUntitledDocumentAsksForName();
    void failedSaveIsShownOnce_data();
    void failedSaveIsShownOnce();
    void fileOpen_data();
    void fileOpen();
    void recentDocuments();
    void fileSizeWarningStartsExport();
    void changedFileSavedUnderAnotherName_data();
    void changedFileSavedUnderAnotherName();

private:
    QString makeDocument(const QString &name);
    // Makes the file unwritable even for root; false when this system can't.
    bool protect(const QString &path);

    // The rows of a table share one window; each opens its own file in it.
    KVXMainWindow &rowWindow();

    // Valid only between init() and cleanup(). It is a pointer so that each row gets a new
    // directory and cleanup() can decide whether the old one is kept.
    QTemporaryDir *m_dir = nullptr;
    // Paths that protect() has changed; cleanup() must unlock them before the directory can go.
    QStringList m_protected;
    KvxTest::SharedWindow m_windows;
    // Not owned. Null unless the running row called rowWindow(), which is how cleanup() knows
    // whether there is a document to close.
    KVXMainWindow *m_rowWindow = nullptr;
};

void TstMainWindowLifecycle::cleanupTestCase()
{
    m_windows.drop();
}

// Remembers the window as well as returning it. A test that took it straight from m_windows would
// leave its document open for the next row, since cleanup() looks at m_rowWindow alone.
KVXMainWindow &TstMainWindowLifecycle::rowWindow()
{
    m_rowWindow = &m_windows.get();
    return *m_rowWindow;
}

void TstMainWindowLifecycle::init()
{
    m_windows.dropStale();
    // The recent-documents list is stored here. Entries left from an earlier test would turn up in
    // the next new window and break the exact list comparisons, such as the one in fileOpen().
    QSettings().clear();
    clearDocumentModified();
    m_dir = new QTemporaryDir;
}

// The order matters: the document is closed while its file still exists, and the files are
// unlocked before the directory is deleted, because an immutable file can't be removed even by
// root.
void TstMainWindowLifecycle::cleanup()
{
    // A row that failed or was skipped half-way leaves no document behind.
    if (m_rowWindow) {
        // The recorders were locals of the test function and are gone by now, so no prepared
        // answer is left for a question about unsaved changes. Hence the mark is cleared before
        // the close.
        clearDocumentModified();
        m_rowWindow->closeDocument(false);
    }
    m_rowWindow = nullptr;
    // The immutable flag has to go first, since permissions can't be changed while it is set. The
    // call is made for files that never got the flag too; its result is ignored.
    for (const QString &path : qAsConst(m_protected)) {
        QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path });
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    m_protected.clear();
    // After a failure the directory stays on disk, so the files can be looked at. A skipped row is
    // no failure and its directory is removed.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    // Needed again for the tests without a row window, which don't pass through the branch above.
    clearDocumentModified();
}

// The file lies in the row's own directory and goes away with it, so init() must have run.
// Different names give separate files within one test, as "da.wj2" and "start.wj2" in fileOpen().
QString TstMainWindowLifecycle::makeDocument(const QString &name)
{
    return KvxTest::copyOfDocument(
        m_dir->filePath(name), QStringLiteral("plain"),
        [](const QString &path) { return KvxTest::savedDocument(path); });
}

bool TstMainWindowLifecycle::protect(const QString &path)
{
    // Listed before the first change, so that cleanup() restores the file even when the protection
    // fails half-way and the caller skips.
    m_protected << path;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!QFileInfo(path).isWritable())
        return true;
    // Root writes through permission bits; the immutable flag stops it too.
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), path });
    // Asks a new QFileInfo instead of keeping the one from above: the class caches what it read
    // and could repeat the answer from before the flag was set.
    return !QFileInfo(path).isWritable();
}

void TstMainWindowLifecycle::saveOfWriteProtectedFile_data()
{
    QTest::addColumn<bool>("deleted"); // the file went away instead
    // QTest checks each value against the type of its column when the row is built, so the button
    // constants need their int() casts in the rows below.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("newName"); // "" cancels the save dialog
    QTest::addColumn<KVXMainWindow::DocumentResult>("result");

    using Result = KVXMainWindow::DocumentResult;
    QTest::newRow("Abbrechen") << false << int(QMessageBox::Cancel) << "" << Result::Cancelled;
    QTest::newRow("Speichern unter, dialog cancelled")
        << false << int(QMessageBox::Save) << "" << Result::Cancelled;
    QTest::newRow("Speichern unter a new name")
        << false << int(QMessageBox::Save) << "neu.wj2" << Result::Done;
    // This row never calls protect(), so it runs even on a system where the other rows are
    // skipped.
    QTest::newRow("deleted file counts as protected")
        << true << int(QMessageBox::Save) << "neu.wj2" << Result::Done;
}

// The file is opened while still writable and loses that only afterwards, so it is the save that
// meets the obstacle. For "Speichern unter a new name" the box gets Save and the dialog "neu.wj2":
// the result is Done, the window moves to the new file, and the protected one keeps its time and
// size.
void TstMainWindowLifecycle::saveOfWriteProtectedFile()
{
    QFETCH(bool, deleted);
    QFETCH(int, answer);
    QFETCH(QString, newName);
    QFETCH(KVXMainWindow::DocumentResult, result);

    const QString path = makeDocument(QStringLiteral("geschuetzt.wj2"));
    QVERIFY(!path.isEmpty());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = rowWindow();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    if (deleted) {
        QVERIFY(QFile::remove(path));
    } else if (!protect(path)) {
        QSKIP("no way to write-protect a file here");
    }
    // For the deleted file these are an invalid time and size 0; the comparison further down
    // leaves that row out.
    const QDateTime before = QFileInfo(path).lastModified();
    const qint64 sizeBefore = QFileInfo(path).size();

    // Drops what the opening may have recorded, so that first() below is the question asked by the
    // save.
    boxes.clear();
    boxes.queueAnswer(QMessageBox::StandardButton(answer));
    KVXFileDialog::Recorder dialogs;
    // With no name nothing is queued, and the recorded dialog then counts as cancelled.
    const QString newPath = newName.isEmpty() ? QString() : m_dir->filePath(newName);
    if (!newPath.isEmpty())
        dialogs.queueAnswer(newPath);

    QCOMPARE(window.saveDocument(false, true), result);

    // Must come before first(), which may not be called on an empty list.
    QVERIFY(!boxes.requests().isEmpty());
    const KVXMessage::Request ask = boxes.requests().first();
    QCOMPARE(ask.title, QStringLiteral("Dokument speichern"));
    QCOMPARE(ask.icon, QMessageBox::Question);
    QCOMPARE(ask.text,
             QStringLiteral("Das Dokument kann nicht gespeichert werden, da die Datei\n%1\n"
                            "schreibgeschützt ist.\n\nMöchten Sie die Änderungen in einer neuen "
                            "Datei speichern?")
                 .arg(path));
    QCOMPARE(ask.buttonTexts.value(QMessageBox::Save), QStringLiteral("Speichern unter"));
    QCOMPARE(ask.buttonTexts.value(QMessageBox::Cancel), QStringLiteral("Abbrechen"));

    // "Abbrechen" ends the save before a dialog appears. "Speichern unter" brings exactly one,
    // also when that dialog is then cancelled.
    QCOMPARE(dialogs.requests().size(), answer == QMessageBox::Save ? 1 : 0);
    if (!dialogs.requests().isEmpty())
        QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Datei speichern"));
    if (!deleted) {
        QCOMPARE(QFileInfo(path).lastModified(), before);
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
    }
    if (result == KVXMainWindow::DocumentResult::Done) {
        QCOMPARE(window.documentFilePath(), newPath);
        QVERIFY(QFileInfo(newPath).isFile());
        QCOMPARE(window.recentFileList().value(0), newPath);
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("neu.wj2")));
    } else {
        // A cancelled save leaves the window on its old file, although that file can't be written.
        QCOMPARE(window.documentFilePath(), path);
    }
    QVERIFY(window.closeDocument(false));
}

// The real box, as the user meets it: its own button captions, and Escape
// counts as "Abbrechen".
void TstMainWindowLifecycle::writeProtectedQuestionAsShown()
{
    const QString path = makeDocument(QStringLiteral("geschuetzt.wj2"));
    KVXMainWindow window;
    {
        // Lives only for this block. Once it is gone the save below shows a real box, which the
        // timer's function has to answer.
        KVXMessage::Recorder quiet(QMessageBox::Ok);
        QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    }
    QVERIFY(QFile::remove(path)); // a file that went away counts as write-protected

    QStringList captions;
    QString shownTitle;
    // Has to be set up before the save, because saveDocument() doesn't return until the box is
    // closed. The timer fires inside the box's own event loop, and the locals captured by
    // reference are still alive there.
    QTimer::singleShot(0, [&]() {
        // The wait below lets time pass in which the box may be closed and destroyed. The QPointer
        // then turns null and the key press is left out; title and captions are read before that
        // wait.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownTitle = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            captions << button->text();
        // A box the save shows takes keys once the keyboard was still a
        // moment with the box up; the user's Escape comes after that.
        KvxTest::untilItTakesKeys(box);
        if (box)
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Cancelled);
    // Sorted so that the comparison doesn't depend on the order in which the box lists its
    // buttons.
    captions.sort();
    QCOMPARE(shownTitle, QStringLiteral("Dokument speichern"));
    QCOMPARE(captions, (QStringList { "Abbrechen", "Speichern unter" }));
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowLifecycle::failedSaveIsShownOnce_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason"); // a part of the document's words
    QTest::addColumn<bool>("stillOpen");

    QTest::newRow("new file not written") << int(KVXDocument::SaveFileWriting) << "Dateifehler"
                                          << "Kopieren der Datei" << true;
    QTest::newRow("new file not put in place")
        << int(KVXDocument::SaveFileCommitting) << "Dateifehler"
        << "Kopieren der Datei" << true;
    // The only row that ends without a valid document: the fault strikes while the document is
    // being opened again.
    QTest::newRow("working copy not opened again")
        << int(KVXDocument::SaveReopening) << "Datenbankfehler"
        << "Working Copy" << false;
}

// The document returns why its save failed; the window says it once, in the
// document's words, before its own message.
void TstMainWindowLifecycle::failedSaveIsShownOnce()
{
    QFETCH(int, step);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    QFETCH(bool, stillOpen);

    const QString path = makeDocument(QStringLiteral("fehler.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = rowWindow();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    boxes.clear();
    // The hook is asked at a step of the save and answers true to go on, false to make that step
    // fail. With SaveReopening in the row, the writing and committing steps get true and only the
    // reopening gets false.
    kvxHooks().saveStepFault = [step](int at) { return at != step; };
    const KVXMainWindow::DocumentResult saved = window.saveDocument(false, true);
    // Reset before the first comparison, because a failing QCOMPARE returns at once and the global
    // hook would go on breaking saves in later tests. That is why the result is kept in a variable
    // first.
    kvxHooks().saveStepFault = nullptr;

    QCOMPARE(saved, KVXMainWindow::DocumentResult::Failed);
    // One box for the document's reason and one for the window's general message. A third would
    // mean that the reason was shown twice.
    QCOMPARE(boxes.requests().size(), 2);
    const KVXMessage::Request first = boxes.requests().at(0);
    QCOMPARE(first.title, title);
    QVERIFY2(first.text.contains(reason), qPrintable(first.text));
    QCOMPARE(boxes.requests().at(1).text,
             QStringLiteral("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    // There is no close here, as the document may already be invalid; cleanup() deals with what is
    // left.
    QCOMPARE(window.document()->state_valid(), stillOpen);
}

void TstMainWindowLifecycle::replacingWriteProtectedDocument_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");

    QTest::newRow("Abbrechen keeps it open") << int(QMessageBox::Cancel) << false;
    QTest::newRow("Verwerfen closes without writing") << int(QMessageBox::No) << true;
}

// Closes a changed document whose file can't be written. The returned bool, the document's
// validity and the modified mark must agree: after "Abbrechen" the document is open and still
// marked, after "Verwerfen" both are gone. The file keeps its time either way.
void TstMainWindowLifecycle::replacingWriteProtectedDocument()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);

    const QString path = makeDocument(QStringLiteral("nurlesen.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = rowWindow();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    if (!protect(path))
        QSKIP("no way to write-protect a file here");
    const QDateTime before = QFileInfo(path).lastModified();
    // Nothing was really edited; the mark alone makes the close ask.
    markDocumentModified();
    boxes.clear();
    boxes.setAnswer(QMessageBox::StandardButton(answer));

    QCOMPARE(window.closeDocument(true), closed);
    QCOMPARE(boxes.requests().size(), 1);
    const KVXMessage::Request ask = boxes.requests().first();
    QCOMPARE(ask.title, QStringLiteral("Dokument geändert"));
    QCOMPARE(ask.text,
             QStringLiteral("Das Dokument wurde geändert.\nDie Datei \n%1\nist jedoch "
                            "schreibgeschützt.\n\nMöchten Sie die Änderungen in einer "
                            "neuen Datei speichern?")
                 .arg(path));
    // "Speichern unter" sits on Yes here, while the question of a plain save has it on Save.
    // Answers can't be carried over from one test to the other.
    QCOMPARE(ask.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Speichern unter"));
    QCOMPARE(ask.buttonTexts.value(QMessageBox::No), QStringLiteral("Verwerfen"));
    QCOMPARE(ask.buttonTexts.value(QMessageBox::Cancel), QStringLiteral("Abbrechen"));
    QCOMPARE(window.document()->state_valid(), !closed);
    QCOMPARE(KVXDocumentModified::isMarked(), !closed);
    QCOMPARE(QFileInfo(path).lastModified(), before);
    clearDocumentModified();
    window.closeDocument(false);
}

void TstMainWindowLifecycle::saveOfUntitledDocumentAsksForName()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow window;
    QVERIFY(window.document()->state_new());
    const QString path = m_dir->filePath(QStringLiteral("erstes.wj2"));
    dialogs.queueAnswer(path);
    // Set so that the check for a cleared mark after the save proves something.
    markDocumentModified();

    // The object name ties the test to the window's action. If it is renamed there, findChild()
    // returns null, so both places must change together.
    window.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();

    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().filter, QStringLiteral("Werkjournal (*.wj2)"));
    QVERIFY(QFileInfo(path).isFile());
    QVERIFY(!window.document()->state_new());
    QCOMPARE(window.documentFilePath(), path);
    QVERIFY(!KVXDocumentModified::isMarked());
    // The whole list can be compared because the settings were cleared and this window is new.
    QCOMPARE(window.recentFileList(), QStringList { path });
    QVERIFY(boxes.requests().isEmpty());
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowLifecycle::fileOpen_data()
{
    QTest::addColumn<QString>("chosen"); // "" cancels the dialog
    QTest::addColumn<QString>("box"); // text of the one box expected, "" none
    QTest::addColumn<bool>("opened");

    QTest::newRow("a document") << "da.wj2"
                                << "" << true;
    QTest::newRow("cancelled: a new untitled document") << ""
                                                        << "" << false;
    // No such file is ever created, so the refusal must come from the name alone, and the capitals
    // check that the ending is matched regardless of case.
    QTest::newRow("old format in capitals")
        << "X.WJT"
        << "Sie haben eine Datei mit einem alten Dateiformat ausgewählt. Wenn Sie die Datei "
           "öffnen möchten, muss diese in das aktuelle Format umgewandelt werden."
        << false;
}

void TstMainWindowLifecycle::fileOpen()
{
    QFETCH(QString, chosen);
    QFETCH(QString, box);
    QFETCH(bool, opened);

    const QString document = makeDocument(QStringLiteral("da.wj2"));
    const QString start = makeDocument(QStringLiteral("start.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow window;
    // Gives the window a document to be replaced. This opening doesn't enter the recent list,
    // which is why the list below holds the chosen document alone, or nothing.
    QCOMPARE(window.openDocument(start, true, true), KVXMainWindow::DocumentResult::Done);
    if (!chosen.isEmpty())
        dialogs.queueAnswer(m_dir->filePath(chosen));

    window.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();

    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Dokument öffnen"));
    QCOMPARE(dialogs.requests().first().filter, QStringLiteral("Werkjournal (*.wj2 *.wjt)"));
    // Both a normal opening and a cancelled dialog must pass without a message; only the old
    // format brings one.
    QCOMPARE(boxes.requests().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(boxes.requests().first().title, QStringLiteral("Dateiformat"));
        QCOMPARE(boxes.lastText(), box);
    }
    QVERIFY(window.document()->state_valid());
    if (opened) {
        QCOMPARE(window.documentFilePath(), document);
        QCOMPARE(window.recentFileList(), QStringList { document });
    } else {
        // Whatever the dialog brought, the window is left with a fresh document.
        QVERIFY(window.document()->state_new());
        QVERIFY(window.recentFileList().isEmpty());
    }
    QVERIFY(window.closeDocument(false));
}

// Follows the list through three stages: File > Open puts a document on top, the recent menu
// leaves the order alone, and a second window reads the stored list. The stages build on each
// other, so a changed order in one shifts the menu positions used later.
void TstMainWindowLifecycle::recentDocuments()
{
    const QString a = makeDocument(QStringLiteral("a.wj2"));
    const QString b = makeDocument(QStringLiteral("b.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    {
        KVXMainWindow window;
        auto *open = window.findChild<QAction *>(QStringLiteral("actionFileOpen"));
        dialogs.queueAnswer(a);
        open->trigger();
        dialogs.queueAnswer(b);
        open->trigger();
        // The third opening repeats the first document: after a, b, a the list is a, b, so a known
        // entry moves up and isn't added twice.
        dialogs.queueAnswer(a);
        open->trigger();
        QCOMPARE(window.recentFileList(), (QStringList { a, b }));
        QCOMPARE(QSettings().value(QStringLiteral("recentFileList")).toStringList(),
                 (QStringList { a, b }));

        // Opening from the recent menu leaves its entry where it stands.
        auto *menu = window.findChild<QMenu *>(QStringLiteral("menuFileRecent"));
        QCOMPARE(menu->actions().size(), 2);
        QAction *second = menu->actions().at(1);
        QCOMPARE(second->text(), QStringLiteral("b.wj2"));
        // The entry shows only the file name; the full path needed for opening travels in the
        // action's data.
        QCOMPARE(second->data().toString(), b);
        second->trigger();
        QCOMPARE(window.documentFilePath(), b);
        QCOMPARE(window.recentFileList(), (QStringList { a, b }));
        QCOMPARE(QSettings().value(QStringLiteral("recentFileList")).toStringList(),
                 (QStringList { a, b }));

        // File > Open moves it to the top.
        dialogs.queueAnswer(b);
        open->trigger();
        QCOMPARE(window.documentFilePath(), b);
        QCOMPARE(window.recentFileList(), (QStringList { b, a }));
        QCOMPARE(QSettings().value(QStringLiteral("recentFileList")).toStringList(),
                 (QStringList { b, a }));
        QVERIFY(window.closeDocument(false));
    }
    // The next window starts with the stored list.
    KVXMainWindow next;
    auto *menu = next.findChild<QMenu *>(QStringLiteral("menuFileRecent"));
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList { "b.wj2", "a.wj2" }));

    // A document that went away: the open fails, a new document takes its
    // place, and the entry keeps its place.
    QVERIFY(QFile::remove(a));
    // Position 1 is now a.wj2, since the first window left the order b, a.
    menu->actions().at(1)->trigger();
    QVERIFY(next.document()->state_valid());
    QVERIFY(next.document()->state_new());
    QCOMPARE(next.recentFileList(), (QStringList { b, a }));
}

void TstMainWindowLifecycle::fileSizeWarningStartsExport()
{
    const QString path = makeDocument(QStringLiteral("gross.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs; // the export's target dialog is cancelled
    KVXMainWindow window;
    KVXWindowHooks hooks;
    int warned = 0;
    // Replaces the size question and ignores the size it is given, so a small document is enough
    // to reach the export. The counter shows that it is asked once for the opening.
    hooks.warnFileSize = [&warned](qint64) {
        ++warned;
        KVXWindowHooks::FileSizeAnswer answer;
        answer.exportWanted = true;
        return answer;
    };
    // Must be in place before the document is opened, as the opening is what calls it.
    window.setShellHooks(hooks);

    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    QCOMPARE(warned, 1);
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Stammdaten Export"));
    // Cancelling the export's dialog doesn't undo the opening: the result is still Done and the
    // document stays in the window.
    QCOMPARE(window.documentFilePath(), path);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowLifecycle::changedFileSavedUnderAnotherName_data()
{
    QTest::addColumn<QString>("newName"); // "" cancels the save dialog
    QTest::addColumn<KVXMainWindow::DocumentResult>("result");
    using Result = KVXMainWindow::DocumentResult;
    QTest::newRow("a new name") << "neu.wj2" << Result::Done;
    QTest::newRow("dialog cancelled") << "" << Result::Cancelled;
}

// "Speichern unter" at the question about a document file that another
// program wrote meanwhile: the work goes to the chosen file, that file stays.
void TstMainWindowLifecycle::changedFileSavedUnderAnotherName()
{
    QFETCH(QString, newName);
    QFETCH(KVXMainWindow::DocumentResult, result);
    const QString path = makeDocument(QStringLiteral("geaendert.wj2"));
    const QString colleague = m_dir->filePath(QStringLiteral("kollege.wj2"));
    // Built with another argument than the opened document, so the two files can be told apart by
    // their hashes.
    QVERIFY(!KvxTest::savedDocument(colleague, 3).isEmpty());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = rowWindow();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    // Overwrites the open document's file from outside the window. QFile::copy() wouldn't do, as
    // it refuses a target that already exists.
    QCOMPARE(QProcess::execute(QStringLiteral("cp"), { colleague, path }), 0);
    // Taken after the copy: this is the content the save must leave alone.
    const QByteArray other = KvxTest::fileHash(path);

    boxes.clear();
    boxes.queueAnswer(KVXDocument::SaveElsewhere);
    KVXFileDialog::Recorder dialogs;
    const QString newPath = newName.isEmpty() ? QString() : m_dir->filePath(newName);
    // Queued even when empty; an empty path is the cancelled dialog.
    dialogs.queueAnswer(newPath);
    QCOMPARE(window.saveDocument(false, true), result);

    QCOMPARE(boxes.requests().first().title, QStringLiteral("Datei-Warnung"));
    QCOMPARE(dialogs.requests().size(), 1);
    // Holds for both rows: neither the save under a new name nor the cancelled dialog may touch
    // the colleague's version.
    QCOMPARE(KvxTest::fileHash(path), other);
    if (result == KVXMainWindow::DocumentResult::Done) {
        QCOMPARE(window.documentFilePath(), newPath);
        QCOMPARE(KvxTest::fileHash(newPath).isEmpty(), false);
        // The new file must hold the window's work; an equal hash would mean that the colleague's
        // version had merely been copied.
        QVERIFY(KvxTest::fileHash(newPath) != other);
    } else {
        QCOMPARE(window.documentFilePath(), path);
    }
    QVERIFY(window.closeDocument(false));
}

// The .moc include below has to stay, because the class with Q_OBJECT is declared in this source
// file and not in a header; without it the meta-object code is missing at link time.
KVX_TEST_MAIN_SERVICES(TstMainWindowLifecycle, KvxTest::DocumentApp)

#include "tst_mainwindowlifecycle.moc"

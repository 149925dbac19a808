// Taking over a document that another device put into the Dropbox app
// folder, the list of synchronised documents and the two short guides, all
// from the main window, in a HOME of their own whose host.db names a
// temporary Dropbox folder.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "exchange/kvxsyncshorthelpdialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxsynclistdialog.h"
#include "tests/common/documentfixture.h"
#include "tests/common/dropboxhome.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <QRegularExpression>

#include <memory>

namespace {

// A file that cannot be opened yields "<missing>" and not an empty array, so an absent file and an
// empty one compare as different. setAsideIsToldWithTheOutcome also uses that text as the expected
// content of a target that was never there.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The checks in here return from this helper only. A failure is recorded against the running test,
// but the test itself goes on, so callers meet the consequences in their own comparisons. The
// macros need a void return type.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
    // The data has to reach the file before its time is set. Buffered bytes written later, when
    // the file closes, would move the modification time to the present.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Records the progress boxes shown while the copy runs.
class ProgressWatcher : public QObject
{
public:
    // As a filter on the application object it sees the events of widgets it holds no pointer to,
    // so a test can watch for a box that the window creates and destroys within one call. It
    // watches from construction to destruction, which makes its scope in the test the period
    // recorded.
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The text is taken at the moment of showing, as the box may be gone by the time the test
        // looks.
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                shown << box->text();
        }
        // Returning false lets the event go on to its receiver; true would swallow it and keep
        // boxes from being shown properly.
        return false;
    }
};

// Expected in two places: as the caption of the folder dialog during the take-over and as the
// window title of the list of synchronised documents.
const QString kTitle = QStringLiteral("Dropbox Synchronisation");

// A closed document at path with one report and the project name; the file
// is made once per name and copied.
QString documentAt(const QString &path, const QString &projectName = QString())
{
    // The key has to differ wherever the made file differs. Here only the project name varies, so
    // it is the whole of the variable part: "Telefon" gives "doc-Telefon", and no name gives
    // "doc-".
    return KvxTest::copyOfDocument(path, QStringLiteral("doc-") + projectName,
                                   [projectName](const QString &made) {
                                       return KvxTest::savedDocument(made, 1, projectName);
                                   });
}

} // namespace

// Tests of the take-over follow one pattern: install the recorders, fetch the window with
// testWindow(), clear what was recorded so far, queue the answers, start the action, then check
// files, list and boxes. The window is shared by the tests while the Dropbox home is set up anew
// around each of them, so state in the window must be brought back in line by testWindow() and
// cleanup(). QObject has to stay the first base class, because moc requires it.
class TstDropboxTakeover : public QObject, protected KvxTest::DropboxHome
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and each of its data rows, and
    // this slot once after the last of them. A slot ending in _data supplies the rows for the test
    // of the same name.
    void cleanupTestCase();
    void init();
    void cleanup();
    void takeOver_data();
    void takeOver();
    void replacingNeverDeletesFirst();
    void replacingAnOpenDocumentIsRefused();
    void leftWorkingCopyIsNotTakenUp_data();
    void leftWorkingCopyIsNotTakenUp();
    void setAsideIsToldWithTheOutcome_data();
    void setAsideIsToldWithTheOutcome();
    void alreadyListedSourceEndsWithNotice();
    void appFolderMissing();
    void notAPlainFileIsRefused();
    void progressBoxForLargeFiles_data();
    void progressBoxForLargeFiles();
    void yesOpensTheCopy();
    void shortGuides_data();
    void shortGuides();
    void listDialogWithoutEntries();
    void listDialogOpens_data();
    void listDialogOpens();
    void listDialogKeepsOpenWhenSaveQuestionCancelled();

private:
    QString appFolder() const { return m_appFolder; }
    QString localFolder(const QString &name) const;
    // The default content is not a document. It serves the tests in which the take-over must end
    // without copying; a test that expects a copy has to pass the bytes of a real document.
    QString sourceFile(const QString &name,
                       const QByteArray &content = QByteArray("from the phone"));
    // Answers the take-over's dialogs: the source, then the folders in turn.
    void answerDialogs(KVXFileDialog::Recorder &dialogs, const QString &source,
                       const QStringList &folders);
    void shoot(QWidget *widget, const QString &name);
    // One window for every test, found as a new one starts: an untitled
    // document and the list of synchronised documents the settings hold.
    KVXMainWindow &testWindow();

    // Created by the first test that asks for it and kept until cleanupTestCase(), so it outlives
    // the temporary home of the single test.
    std::unique_ptr<KVXMainWindow> m_window;
    // Tells cleanup() whether the current test row fetched the window. It also guards the pointer
    // there, since it is set only once m_window exists.
    bool m_windowUsed = false;

    // The modification time given to source files. It has no fraction of a second, so it can be
    // compared exactly with the time read back from a copy, and it differs from the 2025 time that
    // the tests give to a local file in the way.
    const QDateTime m_phoneTime = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
};

// The pointer is still null if no test that ran got as far as testWindow(). Otherwise the document
// is closed before the window that owns the session is destroyed.
void TstDropboxTakeover::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

// The first call constructs the window; later calls give the existing one a new document. The
// failure there is recorded through QTest::qVerify because QVERIFY contains a bare return, which
// does not compile in a function that returns a reference. Install a message recorder before
// calling, and clear it afterwards, so that boxes raised while the window is made ready are
// answered but not counted.
KVXMainWindow &TstDropboxTakeover::testWindow()
{
    if (!m_window) {
        m_window = std::make_unique<KVXMainWindow>();
    } else {
        // Recorded as a failure of the test; its own checks then fail too.
        QTest::qVerify(m_window->newDocument(), "newDocument()", "no new document", __FILE__,
                       __LINE__);
        // The list in memory may still hold entries from an earlier test, whose files are gone.
        // Reading it again matches it to the current settings; tests such as
        // alreadyListedSourceEndsWithNotice count on exact numbers of entries.
        m_window->dropboxSync().load();
    }
    m_windowUsed = true;
    return *m_window;
}

// The tests use the same names over and over, such as the folder "local" and the file doc.wj2, so
// each row depends on starting with folders that do not hold them yet.
void TstDropboxTakeover::init()
{
    setUpDropboxHome();
}

// Runs after failed tests too, so a test may return early from a failed check without closing its
// document. The order matters: first the document is released, then the folder it lies in is
// removed.
void TstDropboxTakeover::cleanup()
{
    // The test's document lies in the test's folder, which goes now.
    if (m_windowUsed) {
        // A test may end with the modified mark set, as
        // listDialogKeepsOpenWhenSaveQuestionCancelled does. The mark goes before the document is
        // closed, because the test's message recorder no longer exists and could not answer a
        // question about saving.
        clearDocumentModified();
        m_window->closeDocument(false);
    }
    m_windowUsed = false;
    tearDownDropboxHome();
}

// The folder is really created, as it is handed to the take-over as the answer of a dialog that
// selects existing directories. Calling it again for the same name does no harm, since mkpath
// accepts a folder that exists.
QString TstDropboxTakeover::localFolder(const QString &name) const
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(path);
    return path;
}

// Places a file where a phone's document would arrive and gives it m_phoneTime, against which the
// tests compare the time of the copy and the recorded synchronisation time.
QString TstDropboxTakeover::sourceFile(const QString &name, const QByteArray &content)
{
    const QString path = appFolder() + QLatin1Char('/') + name;
    writeFile(path, content, m_phoneTime);
    return path;
}

// Answers are used up in the order they are queued, so the source must come first. Folders may be
// left over: takeOver() queues two for each row, though the second is needed only when the user
// asks for another folder.
void TstDropboxTakeover::answerDialogs(KVXFileDialog::Recorder &dialogs, const QString &source,
                                       const QStringList &folders)
{
    dialogs.queueAnswer(source);
    for (const QString &folder : folders)
        dialogs.queueAnswer(folder);
}

// Saves a picture of the widget only if KVX_SHOT_DIR is set; otherwise the tests run without
// writing pictures. With the variable set, a picture that cannot be saved counts as a failure of
// the test.
void TstDropboxTakeover::shoot(QWidget *widget, const QString &name)
{
    const QByteArray dir = qgetenv("KVX_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QVERIFY(widget->grab().save(QFile::decodeName(dir) + QLatin1Char('/') + name));
}

void TstDropboxTakeover::takeOver_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("occupied");
    // Kept as int and turned back into a QMessageBox::StandardButton when queued. For this
    // question Ok means "Datei ersetzen", Open means "Anderen Ordner wählen" and No means
    // "Abbrechen".
    QTest::addColumn<QList<int>>("occupiedAnswers"); // to "… besteht bereits."
    QTest::addColumn<int>("copiedInto"); // 0 none, 1 first folder, 2 second folder

    QTest::newRow("free target") << QStringLiteral("doc.wj2") << false << QList<int>() << 1;
    QTest::newRow("occupied, Datei ersetzen")
        << QStringLiteral("doc.wj2") << true << QList<int> { QMessageBox::Ok } << 1;
    QTest::newRow("occupied, Anderen Ordner wählen, free folder")
        << QStringLiteral("doc.wj2") << true << QList<int> { QMessageBox::Open } << 2;
    QTest::newRow("occupied, Abbrechen")
        << QStringLiteral("doc.wj2") << true << QList<int> { QMessageBox::No } << 0;
    // The name contains what would be read as a bold tag. Shown as rich text, it would lose those
    // characters, so the test demands plain text for boxes that name the file.
    QTest::newRow("name with markup")
        << QStringLiteral("a<b>c.wj2") << true << QList<int> { QMessageBox::Ok } << 1;
}

// Each row plays one course through the take-over by queued answers and then compares the outcome:
// the files in both folders, the entry in the list, the requests to the file dialogs and the
// wording of the boxes.
void TstDropboxTakeover::takeOver()
{
    QFETCH(QString, fileName);
    QFETCH(bool, occupied);
    QFETCH(QList<int>, occupiedAnswers);
    QFETCH(int, copiedInto);

    // Replacing a file takes only a whole document.
    const QByteArray phone = contentOf(
        documentAt(m_dir->filePath(QStringLiteral("phone.wj2")), QStringLiteral("Telefon")));
    QVERIFY(!phone.isEmpty());
    const QString source = sourceFile(fileName, phone);
    const QString first = localFolder(QStringLiteral("local"));
    const QString second = localFolder(QStringLiteral("other"));
    const QString firstTarget = first + QLatin1Char('/') + fileName;
    const QString secondTarget = second + QLatin1Char('/') + fileName;
    // Unlike m_phoneTime, so a target that merely kept its old time cannot pass as a copy.
    const QDateTime oldTime(QDate(2025, 1, 2), QTime(3, 4, 5));
    if (occupied)
        writeFile(firstTarget, "the local one", oldTime);

    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    const QString before = window.document()->filepath();
    // Only the boxes of the take-over itself may remain in the recorder, because the checks below
    // go through all of them.
    messages.clear();
    answerDialogs(dialogs, source, { first, second });
    // The queue must match the order in which the boxes appear. For a free target it is Ok, Ok,
    // Ok, No. With "Anderen Ordner wählen" it becomes Ok, Ok, Ok, Open, No, where the final No
    // still has to meet the question about opening, so no further box may come between the second
    // folder and that question.
    messages.queueAnswer(QMessageBox::Ok); // continue?
    messages.queueAnswer(QMessageBox::Ok); // choose the file
    messages.queueAnswer(QMessageBox::Ok); // choose the folder
    for (int answer : occupiedAnswers)
        messages.queueAnswer(QMessageBox::StandardButton(answer));
    messages.queueAnswer(QMessageBox::No); // open it now?
    // Started through the menu action and not by calling syncNewDropboxFile() as the other tests
    // do, so the connection between the two is covered here.
    window.findChild<QAction *>(QStringLiteral("actionSyncNewDropboxFile"))->trigger();

    const QString target = copiedInto == 2 ? secondTarget : firstTarget;
    // After "Abbrechen" nothing may have happened: the local file keeps its content, the second
    // folder stays empty of the document and the list gains no entry.
    if (copiedInto == 0) {
        QCOMPARE(contentOf(firstTarget), QByteArray("the local one"));
        QVERIFY(!QFileInfo::exists(secondTarget));
        QVERIFY(!window.isSyncFile(firstTarget));
    } else {
        QCOMPARE(contentOf(target), phone);
        // The copy carries the time of the source, and the same time is stored as the last
        // synchronisation. The two have to agree with each other and with the Dropbox file.
        QCOMPARE(QFileInfo(target).lastModified(), m_phoneTime);
        QVERIFY(window.isSyncFile(target));
        QCOMPARE(window.lastSyncTime(target), m_phoneTime);
        // The newest entry stands at the front of the list, and its path is absolute.
        QCOMPARE(window.syncFilePaths().value(0), QFileInfo(target).absoluteFilePath());
        if (copiedInto == 2) // nothing replaced in the first folder
            QCOMPARE(contentOf(firstTarget), QByteArray("the local one"));
        // No temporary file left beside the target.
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList(fileName));
    }
    // The source is the document's Dropbox copy from now on.
    QCOMPARE(contentOf(source), phone);
    // No answered it: the open document stays.
    QCOMPARE(window.document()->filepath(), before);

    // The dialogs: a plain open dialog in the app folder, then folder dialogs.
    QVERIFY(dialogs.requests().size() >= 2);
    QCOMPARE(dialogs.requests().at(0).caption, QStringLiteral("Dokument auswählen"));
    QCOMPARE(dialogs.requests().at(0).filter, QStringLiteral("Werkjournal (*.wj2 *.wjt)"));
    // Both sides pass through QDir, so a difference in notation such as a trailing slash does not
    // fail the check.
    QCOMPARE(QDir(dialogs.requests().at(0).start).absolutePath(), QDir(appFolder()).absolutePath());
    QCOMPARE(dialogs.requests().at(1).caption, kTitle);
    QCOMPARE(dialogs.requests().at(1).kind, KVXFileDialog::Kind::ExistingDirectory);

    // Every box that names the file shows it as plain text.
    bool askedAboutTarget = false;
    for (const KVXMessage::Request &request : messages.requests()) {
        if (request.text.contains(fileName))
            QCOMPARE(request.textFormat, Qt::PlainText);
        // The comparison uses the whole text with the first folder's path, so it recognises the
        // question only if it names the right file.
        if (request.text == firstTarget + QStringLiteral(" besteht bereits.\n")) {
            askedAboutTarget = true;
            QCOMPARE(request.icon, QMessageBox::Warning);
            QCOMPARE(request.buttonTexts.value(QMessageBox::Ok), QStringLiteral("Datei ersetzen"));
            QCOMPARE(request.buttonTexts.value(QMessageBox::Open),
                     QStringLiteral("Anderen Ordner wählen"));
            QCOMPARE(request.buttonTexts.value(QMessageBox::No), QStringLiteral("Abbrechen"));
        }
    }
    // Works in both directions: the question must have come if the target was occupied, and must
    // not have come if it was free.
    QCOMPARE(askedAboutTarget, occupied);
    if (copiedInto != 0) {
        QVERIFY(messages.lastText().startsWith(
            QStringLiteral("Das Dokument %1 steht jetzt zur "
                           "Bearbeitung im Ordner %2 zur "
                           "Verfügung.")
                .arg(fileName, QDir::toNativeSeparators(QFileInfo(target).absolutePath()))));
    }
}

// The fault hook stops the copy after 4096 bytes. The old target must then still have its content
// and its time, which rules out deleting or truncating it before the new file is complete.
void TstDropboxTakeover::replacingNeverDeletesFirst()
{
    // The new file cannot be written in full (a disk that fills up midway):
    // the old target must stay as it was.
    // A whole document, so that only the copy itself can fail.
    const QByteArray big = contentOf(
        documentAt(m_dir->filePath(QStringLiteral("phone.wj2")), QStringLiteral("Telefon")));
    // A smaller document would fit below the limit of the fault, the copy would succeed and the
    // test would prove nothing.
    QVERIFY(big.size() > 4096);
    const QString source = sourceFile(QStringLiteral("doc.wj2"), big);
    const QString folder = localFolder(QStringLiteral("local"));
    const QString target = folder + QStringLiteral("/doc.wj2");
    const QDateTime oldTime(QDate(2025, 1, 2), QTime(3, 4, 5));
    writeFile(target, "the local one", oldTime);

    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    messages.clear();
    answerDialogs(dialogs, source, { folder });

    // No answers are queued here: the button given to the recorder serves for each box, including
    // the question whether to replace the file.
    const auto previous
        = std::exchange(kvxHooks().fileCopyFault, [](const QString &) { return qint64(4096); });
    window.syncNewDropboxFile();
    // The hook is global, so it is put back before the first check. A failing check returns from
    // the function and would otherwise leave the fault active for the tests that follow.
    kvxHooks().fileCopyFault = previous;

    QCOMPARE(contentOf(target), QByteArray("the local one"));
    QCOMPARE(QFileInfo(target).lastModified(), oldTime);
    // Hidden and System belong in the filter, because a temporary file whose name starts with a
    // dot would be missing from a plain listing.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList(QStringLiteral("doc.wj2")));
    QVERIFY(!window.isSyncFile(target));
    QCOMPARE(messages.requests().last().title, QStringLiteral("Dateifehler"));
    QCOMPARE(messages.requests().last().icon, QMessageBox::Critical);
    // Only the beginning is compared, up to the number of the error, QFileDevice::WriteError. If
    // it does not match, the full text of the box is printed.
    QVERIFY2(messages.lastText().startsWith(
                 QStringLiteral("Kopieren des Dokuments doc.wj2 in den Ordner\n %1\n "
                                "fehlgeschlagen.\n\nFehler %2\n")
                     .arg(QDir::toNativeSeparators(folder))
                     .arg(int(QFileDevice::WriteError))),
             qPrintable(messages.lastText()));
}

// The target is held by the very window that runs the take-over. The refusal has to leave the
// document, its working copy and the list as they were.
void TstDropboxTakeover::replacingAnOpenDocumentIsRefused()
{
    const QString source = sourceFile(QStringLiteral("doc.wj2"));
    const QString folder = localFolder(QStringLiteral("local"));
    const QString target = documentAt(folder + QStringLiteral("/doc.wj2"));
    QVERIFY(!target.isEmpty());
    const QByteArray before = contentOf(target);

    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(target, true, true), KVXMainWindow::DocumentResult::Done);
    // Checked before the take-over to make sure the situation is the intended one: the document is
    // open and its working copy lies beside it.
    QVERIFY(QFileInfo::exists(target + QStringLiteral(".workingcopy")));
    // Opening the document may have raised boxes of its own; they must not be mixed with those of
    // the take-over.
    messages.clear();
    answerDialogs(dialogs, source, { folder });
    window.syncNewDropboxFile();

    QCOMPARE(contentOf(target), before);
    QVERIFY(QFileInfo::exists(target + QStringLiteral(".workingcopy")));
    QVERIFY(!window.isSyncFile(target));
    QCOMPARE(messages.requests().last().title, QStringLiteral("Fehler"));
    QCOMPARE(messages.lastText(),
             QStringLiteral("Kopieren des Dokuments doc.wj2 in den Ordner\n %1\n fehlgeschlagen."
                            "\n\nDas Dokument ist momentan zur Bearbeitung geöffnet.")
                 .arg(QDir::toNativeSeparators(folder)));
}

void TstDropboxTakeover::leftWorkingCopyIsNotTakenUp_data()
{
    // Decides whether a document lies at the target, and with it whether the take-over asks about
    // replacing one.
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("Datei ersetzen") << true;
    QTest::newRow("free target, copy of a deleted document") << false;
}

// Three documents differ in their project name: "local" at the target, "old" as the abandoned
// working copy and "phone" in the Dropbox folder. After opening, the name read from the model
// shows which of them the program really took.
void TstDropboxTakeover::leftWorkingCopyIsNotTakenUp()
{
    QFETCH(bool, targetExists);
    const QString folder = localFolder(QStringLiteral("local"));
    const QString target = folder + QStringLiteral("/doc.wj2");
    const QString workingCopy = target + QStringLiteral(".workingcopy");
    // An older document of that name, whose whole working copy a crash left
    // behind with nobody holding it.
    if (targetExists)
        QVERIFY(!documentAt(target, QStringLiteral("local")).isEmpty());
    const QString old = m_dir->filePath(QStringLiteral("old.wj2"));
    QVERIFY(!documentAt(old, QStringLiteral("old")).isEmpty());
    // Copied and not renamed, because the original is needed later to compare with the file that
    // was set aside.
    QVERIFY(QFile::copy(old, workingCopy));
    const QString source = appFolder() + QStringLiteral("/doc.wj2");
    QVERIFY(QFile::rename(
        documentAt(m_dir->filePath(QStringLiteral("made.wj2")), QStringLiteral("phone")), source));
    const QByteArray fromPhone = contentOf(source);

    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    messages.clear();
    messages.queueAnswer(QMessageBox::Ok); // continue?
    messages.queueAnswer(QMessageBox::Ok); // choose the file
    messages.queueAnswer(QMessageBox::Ok); // choose the folder
    // Must be queued only if the question comes. With a free target the boxes are continue, file,
    // folder, set aside, open; one Ok too many would land on the last of them, and Yes would never
    // be used.
    if (targetExists)
        messages.queueAnswer(QMessageBox::Ok); // Datei ersetzen
    messages.queueAnswer(QMessageBox::Ok); // the working copy was set aside
    messages.queueAnswer(QMessageBox::Yes); // open it now?
    answerDialogs(dialogs, source, { folder });
    window.syncNewDropboxFile();

    QCOMPARE(QFileInfo(window.document()->filepath()).absoluteFilePath(),
             QFileInfo(target).absoluteFilePath());
    // Had the abandoned working copy been picked up on opening, the name here would be "old" even
    // though the file at the target is right.
    QCOMPARE(window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("phone"));
    // Compared after the document was opened, so it also shows that opening wrote nothing of the
    // old work into the file.
    QCOMPARE(contentOf(target), fromPhone);
    QVERIFY(window.isSyncFile(target));
    // The left work is kept beside the document, and the user is told where.
    const QString aside = folder + QStringLiteral("/doc.unsaved_workingcopy.wj2");
    QCOMPARE(contentOf(aside), contentOf(old));
    bool told = false;
    // Any of the boxes may carry the path here; setAsideIsToldWithTheOutcome checks that exactly
    // one does.
    for (const KVXMessage::Request &request : messages.requests())
        told = told || request.text.contains(QDir::toNativeSeparators(aside));
    QVERIFY2(told, qPrintable(messages.lastText()));
}

void TstDropboxTakeover::setAsideIsToldWithTheOutcome_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("Datei ersetzen, copied") << true << false;
    QTest::newRow("Datei ersetzen, disk full") << true << true;
    QTest::newRow("free target, copied") << false << false;
    QTest::newRow("free target, disk full") << false << true;
}

// Where a left working copy went is told once, after the copy, with what
// became of the document: replaced, or left as it was.
void TstDropboxTakeover::setAsideIsToldWithTheOutcome()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, diskFull);
    const QString folder = localFolder(QStringLiteral("local"));
    const QString target = folder + QStringLiteral("/doc.wj2");
    if (targetExists)
        QVERIFY(!documentAt(target, QStringLiteral("local")).isEmpty());
    // For a free target this is the text contentOf() returns for an absent file, so one comparison
    // later covers both cases: the old content is unchanged, or there is still no file.
    const QByteArray before = targetExists ? contentOf(target) : QByteArray("<missing>");
    const QString old = m_dir->filePath(QStringLiteral("old.wj2"));
    QVERIFY(!documentAt(old, QStringLiteral("old")).isEmpty());
    QVERIFY(QFile::copy(old, target + QStringLiteral(".workingcopy")));
    const QString source = appFolder() + QStringLiteral("/doc.wj2");
    QVERIFY(QFile::rename(
        documentAt(m_dir->filePath(QStringLiteral("made.wj2")), QStringLiteral("phone")), source));
    const QByteArray fromPhone = contentOf(source);
    const QString aside = folder + QStringLiteral("/doc.unsaved_workingcopy.wj2");

    // Every box, with what the target held while it was shown; "Datei
    // ersetzen", and No to opening the document.
    QList<KVXMessage::Request> boxes;
    // Runs parallel to boxes: the entry at an index is what the target held when the box at that
    // index was shown. The two lists must be filled and cleared together.
    QList<QByteArray> targetWhileShown;
    // The responder captures local variables by reference and must be replaced before they go out
    // of scope. For that reason no check that could return stands between here and the point where
    // the previous responder is put back.
    const KVXMessage::Responder previous = KVXMessage::setResponder(
        [&](const KVXMessage::Request &request) -> QMessageBox::StandardButton {
            boxes << request;
            targetWhileShown << contentOf(target);
            // Ok is chosen wherever it is offered, which carries the take-over through its steps.
            // A box without an Ok button gets No, which declines to open the document.
            return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        });
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    boxes.clear();
    targetWhileShown.clear();
    answerDialogs(dialogs, source, { folder });
    const QFileInfo refused(target);
    // The fault is aimed at the copy into the target: the hook returns 4096 when asked about that
    // file, and otherwise -1, which cannot be a number of bytes.
    if (diskFull)
        kvxHooks().fileCopyFault = [refused](const QString &to) {
            return QFileInfo(to) == refused ? qint64(4096) : qint64(-1);
        };
    window.syncNewDropboxFile();
    // Cleared before the checks for the same reason as the responder: a failing check would leave
    // the global hook set for later tests.
    kvxHooks().fileCopyFault = nullptr;
    KVXMessage::setResponder(previous);

    // Holds for all four rows: the abandoned work survives under its new name whether or not the
    // copy succeeded.
    QCOMPARE(contentOf(aside), contentOf(old));
    QCOMPARE(contentOf(target), diskFull ? before : fromPhone);
    // The document enters the list only if it was copied.
    QCOMPARE(window.isSyncFile(target), !diskFull);
    QString shown;
    // Index of the box that names the file set aside, or -1 as long as none was found. A second
    // such box fails the check in the loop, since the user is to be told once only.
    int naming = -1;
    for (int i = 0; i < boxes.size(); ++i) {
        // Collects the titles and texts of the boxes, so that a failing check prints what the user
        // would have seen.
        shown += boxes.at(i).title + QStringLiteral(": ") + boxes.at(i).text
            + QStringLiteral("\n---\n");
        if (boxes.at(i).text.contains(QDir::toNativeSeparators(aside))) {
            QVERIFY2(naming < 0, qPrintable(shown));
            naming = i;
        }
    }
    QVERIFY2(naming >= 0, qPrintable(shown));
    // Both fragments are in the present tense and would announce the replacement before it
    // happens. The boxes may report only what has been done, with "wurde".
    QVERIFY2(!shown.contains(QStringLiteral("Das Dokument wird durch"))
                 && !shown.contains(QStringLiteral("An seiner Stelle wird")),
             qPrintable(shown));
    const KVXMessage::Request &told = boxes.at(naming);
    if (diskFull) {
        // When the disk is full, the error box itself names the file set aside and is the last
        // box. Nothing was copied, so no question about opening follows.
        QCOMPARE(naming, boxes.size() - 1);
        QCOMPARE(told.icon, QMessageBox::Critical);
        QCOMPARE(told.title, QStringLiteral("Dateifehler"));
        QVERIFY2(
            told.text.contains(QStringLiteral("Fehler %1\n").arg(int(QFileDevice::WriteError))),
            qPrintable(told.text));
        QVERIFY2(told.text.endsWith(targetExists
                                        ? QStringLiteral("Das Dokument wurde nicht ersetzt.")
                                        : QStringLiteral("Die Datei aus dem Dropbox-Ordner wurde "
                                                         "nicht übernommen.")),
                 qPrintable(told.text));
    } else {
        QCOMPARE(told.icon, QMessageBox::Warning);
        // The target already held the new content while the box was shown, which proves that the
        // notice came after the copy.
        QCOMPARE(targetWhileShown.at(naming), fromPhone);
        QVERIFY2(told.text.endsWith(targetExists
                                        ? QStringLiteral("Das Dokument wurde durch die Datei aus "
                                                         "dem Dropbox-Ordner ersetzt.")
                                        : QStringLiteral("An seiner Stelle wurde die Datei aus "
                                                         "dem Dropbox-Ordner übernommen.")),
                 qPrintable(told.text));
    }
}

// The source file itself is in the list already. The take-over must notice this directly after the
// file was chosen; the queued folder is there only so that a dialog asked for by mistake would get
// an answer.
void TstDropboxTakeover::alreadyListedSourceEndsWithNotice()
{
    const QString source = sourceFile(QStringLiteral("doc.wj2"));
    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    window.addSyncFile(source, m_phoneTime);
    messages.clear();
    answerDialogs(dialogs, source, { localFolder(QStringLiteral("local")) });
    window.syncNewDropboxFile();

    QCOMPARE(dialogs.requests().size(), 1); // no folder asked for
    QCOMPARE(messages.lastText(),
             QStringLiteral("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
    // Still the one entry added above: no second one for the same file.
    QCOMPARE(window.syncFileCount(), 1);
}

void TstDropboxTakeover::appFolderMissing()
{
    // Only the app folder goes; the Dropbox folder around it stays. The error must therefore
    // complain about the subfolder and name the Dropbox folder that lacks it.
    QVERIFY(QDir(appFolder()).removeRecursively());
    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    messages.clear();
    window.syncNewDropboxFile();

    // The folder is checked before the user is asked to choose a file, so no file dialog may
    // appear.
    QVERIFY(dialogs.requests().isEmpty());
    QCOMPARE(messages.requests().size(), 2);
    // Only the first line of the introduction is compared; the error box after it is checked in
    // full.
    QCOMPARE(messages.requests().at(0).text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Um die Dropbox-Synchronisation für ein auf dem Mobilgerät neu "
                            "erstelltes Dokument einzuschalten, muss das Dokument im Ihrem "
                            "Dropbox-Ordner (Unterordner Apps/Tarnholm) liegen."));
    QCOMPARE(messages.requests().at(1).title, QStringLiteral("Dropbox Fehler"));
    QCOMPARE(messages.requests().at(1).icon, QMessageBox::Critical);
    QCOMPARE(messages.lastText(),
             QStringLiteral("Fehler im Dropbox-Ordner:\nDer Unterordner 'Apps/Tarnholm' existiert "
                            "nicht im Dropbox-Ordner\n %1.\nDer Vorgang wird abgebrochen.")
                 .arg(m_dir->filePath(QStringLiteral("Dropbox"))));
}

// The entry in the app folder is a link to a file outside it. Following the link would bring in
// content that was never in the app folder, so nothing may be copied or listed.
void TstDropboxTakeover::notAPlainFileIsRefused()
{
    const QString elsewhere = m_dir->filePath(QStringLiteral("secret.wj2"));
    writeFile(elsewhere, "not for the app folder", m_phoneTime);
    const QString link = appFolder() + QStringLiteral("/doc.wj2");
    QVERIFY(QFile::link(elsewhere, link));
    const QString folder = localFolder(QStringLiteral("local"));

    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    messages.clear();
    answerDialogs(dialogs, link, { folder });
    window.syncNewDropboxFile();

    QVERIFY(QDir(folder).isEmpty());
    QCOMPARE(window.syncFileCount(), 0);
    QCOMPARE(messages.requests().last().icon, QMessageBox::Critical);
    QCOMPARE(messages.requests().last().textFormat, Qt::PlainText);
    QVERIFY(messages.lastText().contains(QStringLiteral("keine gewöhnliche Datei")));
}

void TstDropboxTakeover::progressBoxForLargeFiles_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("progress");
    // A whole document is whole pages (4096 bytes here): the sizes nearest
    // to 11,000,000 bytes on either side of it.
    QTest::newRow("10,997,760 bytes") << qint64(2685 * 4096) << false;
    QTest::newRow("11,001,856 bytes") << qint64(2686 * 4096) << true;
}

// The box must appear for the larger size and stay away for the smaller one. The expected list is
// compared as a whole, so a second box, or one with another text, fails as well.
void TstDropboxTakeover::progressBoxForLargeFiles()
{
    QFETCH(qint64, size);
    QFETCH(bool, progress);
    // A whole document padded to the size: only whole documents are taken over.
    const QString source
        = sourceFile(QStringLiteral("doc.wj2"),
                     contentOf(documentAt(m_dir->filePath(QStringLiteral("phone.wj2")),
                                          QStringLiteral("Telefon"))));
    {
        QFile file(source);
        // ReadWrite keeps the document that is already in the file, whereas WriteOnly alone would
        // empty it before it is enlarged.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(size));
        // Resizing changed the modification time, so it is set again. The surrounding block then
        // closes the file before the take-over reads it.
        QVERIFY(file.setFileTime(m_phoneTime, QFileDevice::FileModificationTime));
    }
    const QString folder = localFolder(QStringLiteral("local"));
    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    messages.clear();
    // The answers are for continue, choosing the file, choosing the folder and, with No, opening
    // the copy.
    messages.queueAnswer(QMessageBox::Ok);
    messages.queueAnswer(QMessageBox::Ok);
    messages.queueAnswer(QMessageBox::Ok);
    messages.queueAnswer(QMessageBox::No);
    answerDialogs(dialogs, source, { folder });
    // Created after the window was made ready, so only boxes shown during the take-over are
    // recorded.
    ProgressWatcher watcher;
    window.syncNewDropboxFile();

    QCOMPARE(QFileInfo(folder + QStringLiteral("/doc.wj2")).size(), size);
    const QStringList expected = progress
        ? QStringList(QStringLiteral("Das Dokument doc.wj2 wird in den Ordner\n %1\n "
                                     "kopiert.")
                          .arg(QDir::toNativeSeparators(folder)))
        : QStringList();
    QCOMPARE(watcher.shown, expected);
    // Having been shown is not enough: when the take-over returns, no message box belonging to the
    // window may still be visible.
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        QVERIFY(!box->isVisible());
}

// The target is free, so three times Ok leads directly to the question about opening, which is
// answered with Yes here.
void TstDropboxTakeover::yesOpensTheCopy()
{
    const QString made = documentAt(m_dir->filePath(QStringLiteral("made.wj2")));
    QVERIFY(!made.isEmpty());
    QFile::rename(made, appFolder() + QStringLiteral("/doc.wj2"));
    const QString source = appFolder() + QStringLiteral("/doc.wj2");
    const QString folder = localFolder(QStringLiteral("local"));

    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    messages.clear();
    messages.queueAnswer(QMessageBox::Ok);
    messages.queueAnswer(QMessageBox::Ok);
    messages.queueAnswer(QMessageBox::Ok);
    messages.queueAnswer(QMessageBox::Yes);
    answerDialogs(dialogs, source, { folder });
    window.syncNewDropboxFile();

    const QString target = QFileInfo(folder + QStringLiteral("/doc.wj2")).absoluteFilePath();
    QCOMPARE(QFileInfo(window.document()->filepath()).absoluteFilePath(), target);
    // Opening after a take-over puts the document at the front of the recent files, unlike opening
    // from the list of synchronised documents, which listDialogOpens() checks.
    QCOMPARE(QFileInfo(window.recentFileList().value(0)).absoluteFilePath(), target);
    QVERIFY(window.isSyncFile(target));
}

void TstDropboxTakeover::shortGuides_data()
{
    // The object name of the menu action, by which the test finds it in the window.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("shot");
    QTest::newRow("mobile device")
        << QStringLiteral("actionDropboxSyncShortHelpMobile")
        << QStringLiteral("Synchronisation von Werkjournalen mit einem Mobilgerät "
                          "(Smartphone, Tablet-PC)")
        << QStringLiteral("dropbox-shorthelp-mobile.png");
    QTest::newRow("notebook") << QStringLiteral("actionDropboxSyncShortHelpNotebook")
                              << QStringLiteral("Synchronisation von Werkjournalen mit einem "
                                                "Notebook")
                              << QStringLiteral("dropbox-shorthelp-notebook.png");
}

// The dialog is modal and blocks the call that triggers it. What happens inside it has to be
// arranged beforehand through whenModal, and the values to be compared are carried out of the
// callback in local variables.
void TstDropboxTakeover::shortGuides()
{
    QFETCH(QString, action);
    QFETCH(QString, firstLine);
    QFETCH(QString, shot);
    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXMainWindow &window = testWindow();
    QString title;
    QString text;
    // Set as the last step of the callback. A check failing in there returns from the callback
    // only, and the value then stays false, so the test notices an incomplete run here too.
    bool closed = false;
    KvxTest::whenModal<KVXSyncShortHelpDialog>([&](KVXSyncShortHelpDialog *dialog) {
        title = dialog->windowTitle();
        auto *field = dialog->findChild<QPlainTextEdit *>();
        QVERIFY(field && field->isReadOnly());
        QCOMPARE(field->palette().color(QPalette::Base), QColor(229, 229, 233));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        text = dialog->helpText();
        shoot(dialog, shot);
        QPushButton *close = KvxTest::buttonWithText(dialog, QStringLiteral("Schließen"));
        QVERIFY(close);
        close->click();
        closed = !dialog->isVisible();
    });
    window.findChild<QAction *>(action)->trigger();

    QVERIFY(closed);
    QCOMPARE(title, QStringLiteral("Kurzanleitung Dropbox Synchronisation"));
    // Sections count from 0, so this picks the second line of the text.
    QCOMPARE(text.section(QLatin1Char('\n'), 1, 1), firstLine);
    // The service's web address stands between the two pieces.
    QVERIFY(text.contains(QRegularExpression(
        QStringLiteral(" 1\\. Erstellen Sie ein Konto unter [a-z0-9.:/-]+\\.\n 2\\. Laden Sie"))));
    QVERIFY(text.endsWith(QStringLiteral("da sonst ein Konflikt auftritt.\n")));
}

void TstDropboxTakeover::listDialogWithoutEntries()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    KVXMainWindow &window = testWindow();
    messages.clear();
    // Nothing listed: a notice instead of the dialog.
    window.findChild<QAction *>(QStringLiteral("actionShowDropboxSyncFiles"))->trigger();
    QCOMPARE(messages.lastText(),
             QStringLiteral("Die Synchronisation über Dropbox ist für keine Datei eingeschaltet."));

    // Without a main window the dialog lists nothing and opens nothing.
    window.addSyncFile(m_dir->filePath(QStringLiteral("a.wj2")), m_phoneTime);
    // The window is merely the parent widget here. The dialog gets its entries and its means of
    // opening them through setMainWindow(), as listDialogKeepsOpenWhenSaveQuestionCancelled shows.
    KVXSyncListDialog dialog(&window);
    messages.clear();
    KvxTest::execModal(dialog, [&] {
        QCOMPARE(dialog.fileList()->count(), 0);
        KvxTest::buttonWithText(&dialog, QStringLiteral("Datei öffnen"))->click();
        // The button must neither close the dialog nor raise a box, so the dialog is still there
        // to be cancelled.
        QVERIFY(dialog.isVisible());
        QVERIFY(messages.requests().isEmpty());
        KvxTest::buttonWithText(&dialog, QStringLiteral("Abbrechen"))->click();
    });
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TstDropboxTakeover::listDialogOpens_data()
{
    QTest::addColumn<QString>("how"); // "button", "button without selection", "double click"
    QTest::addColumn<bool>("fileExists");
    // Whether the action itself closes the dialog. For the vanished file this is true as well: the
    // dialog closes although the document cannot be opened.
    QTest::addColumn<bool>("closes");

    QTest::newRow("button on a selected row") << QStringLiteral("button") << true << true;
    QTest::newRow("button, nothing selected")
        << QStringLiteral("button without selection") << true << false;
    QTest::newRow("double click") << QStringLiteral("double click") << true << true;
    QTest::newRow("double click on a vanished file")
        << QStringLiteral("double click") << false << true;
}

void TstDropboxTakeover::listDialogOpens()
{
    QFETCH(QString, how);
    QFETCH(bool, fileExists);
    QFETCH(bool, closes);

    KVXMessage::Recorder messages(QMessageBox::Discard); // the current document goes unsaved
    KVXMainWindow &window = testWindow();
    QStringList paths;
    for (const QString &name :
         { QStringLiteral("one.wj2"), QStringLiteral("tw<b>o.wj2"), QStringLiteral("three.wj2") }) {
        const QString path = m_dir->filePath(name);
        // For the vanished file the path is entered in the list without a file ever being made.
        if (fileExists)
            QVERIFY(!documentAt(path).isEmpty());
        window.addSyncFile(path, m_phoneTime);
        // New entries go to the front, so the expected order is the reverse of the order of
        // adding: three, the name with markup, one. Row 1 is the name with markup whichever end
        // one counts from.
        paths.prepend(QFileInfo(path).absoluteFilePath());
    }
    clearDocumentModified(); // the documents above were made elsewhere
    const QString before = window.document()->filepath();
    messages.clear();

    // Read before the callback rejects a dialog that is still open. Afterwards the dialog is
    // closed in each case and the difference would be lost.
    bool closedByAct = false;
    KvxTest::whenModal<KVXSyncListDialog>([&](KVXSyncListDialog *dialog) {
        QListWidget *list = dialog->fileList();
        QStringList shown;
        for (int row = 0; row < list->count(); ++row)
            shown << list->item(row)->text();
        QCOMPARE(shown, paths); // newest first, names as they are
        QCOMPARE(dialog->windowTitle(), kTitle);
        shoot(dialog, QStringLiteral("dropbox-synclist.png"));
        if (how == QLatin1String("button")) {
            list->setCurrentRow(1);
            KvxTest::buttonWithText(dialog, QStringLiteral("Datei öffnen"))->click();
        } else if (how == QLatin1String("button without selection")) {
            KvxTest::buttonWithText(dialog, QStringLiteral("Datei öffnen"))->click();
        } else {
            // The signal is sent directly in place of simulated mouse clicks, so the test does not
            // depend on where the row is drawn.
            emit list->itemDoubleClicked(list->item(1));
        }
        closedByAct = !dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });
    window.findChild<QAction *>(QStringLiteral("actionShowDropboxSyncFiles"))->trigger();

    QStringList texts;
    for (const KVXMessage::Request &request : messages.requests())
        texts << request.text;
    QVERIFY2(closedByAct == closes, qPrintable(texts.join(QStringLiteral(" | "))));
    // With nothing selected the dialog stays open, a single warning asks for a choice and the
    // current document is untouched.
    if (!closes) {
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(messages.requests().at(0).icon, QMessageBox::Warning);
        QCOMPARE(messages.lastText(), QStringLiteral("Bitte wählen Sie zunächst eine Datei aus."));
        QCOMPARE(window.document()->filepath(), before);
    } else if (fileExists) {
        // Row 1 was chosen in the dialog, so the second path must be the one opened.
        QCOMPARE(QFileInfo(window.document()->filepath()).absoluteFilePath(), paths.at(1));
        // Opened from the list: not added to the recent documents.
        QVERIFY(!window.recentFileList().contains(window.document()->filepath()));
    } else {
        // Opening failed: a new, untitled document instead.
        QVERIFY(window.document()->filepath().isEmpty()
                || window.document()->filepath() != paths.at(1));
        QCOMPARE(messages.requests().last().icon, QMessageBox::Critical);
    }
}

// Cancelling the question about saving must stop the whole action: the dialog stays open, the old
// document stays loaded and its changes stay marked.
void TstDropboxTakeover::listDialogKeepsOpenWhenSaveQuestionCancelled()
{
    KVXMessage::Recorder messages(QMessageBox::Cancel);
    KVXMainWindow &window = testWindow();
    const QString path = documentAt(m_dir->filePath(QStringLiteral("listed.wj2")));
    window.addSyncFile(path, m_phoneTime);
    const QString before = window.document()->filepath();
    // Without the mark there would be nothing to ask about, and the document would be opened at
    // once.
    markDocumentModified();
    messages.clear();

    KVXSyncListDialog dialog(&window);
    // Supplies the entries of the dialog, so it has to come before a row is selected.
    dialog.setMainWindow(&window);
    KvxTest::execModal(dialog, [&] {
        dialog.fileList()->setCurrentRow(0);
        KvxTest::buttonWithText(&dialog, QStringLiteral("Datei öffnen"))->click();
        QVERIFY(dialog.isVisible());
        // The dialog would otherwise go on running, as the cancelled action did not close it.
        dialog.reject();
    });
    QVERIFY(!messages.requests().isEmpty()); // the save question, cancelled
    QCOMPARE(window.document()->filepath(), before);
    // Cancelling must not pass for saving or discarding. The mark remains set at the end of the
    // test and is removed by cleanup().
    QVERIFY(KVXDocumentModified::isMarked());
}

// The moc file included below is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
KVX_TEST_MAIN_SERVICES(TstDropboxTakeover, KvxTest::DocumentApp)

#include "tst_dropboxtakeover.moc"

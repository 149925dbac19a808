// The main window's part of Dropbox synchronisation, in a home folder of the
// test's own whose host.db names a Dropbox folder beside it: its menu actions
// and start-up reach the synchronisation, it answers for the open document,
// and an outage is told once across open, save and closing. The
// synchronisation itself is tested without a window in tests/exchange.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/dropboxhome.h"
#include "tests/common/testservices.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString findAction(KVXMainWindow &window, const char *name, QAction **action)
{
    *action = window.findChild<QAction *>(QLatin1String(name));
    return *action ? QString() : QStringLiteral("no action %1").arg(QLatin1String(name));
}

// The progress boxes as they come up: their text and how many buttons they
// carry once the box has done its own showing (which may add one).
class ProgressBoxWatcher : public QObject
{
public:
    ProgressBoxWatcher() { qApp->installEventFilter(this); }
    ~ProgressBoxWatcher() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                shown << QStringLiteral("%1 (%2 buttons)")
                             .arg(box->text())
                             .arg(box->buttons().size());
        }
        return false;
    }
};

} // namespace

class TstDropboxSync : public QObject, protected KvxTest::DropboxHome
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void switchOnCopiesWithTimeAndLists();
    void switchOnCancelKeepsEditsMarked();
    void switchOffDeletesCopyAndUnlists();
    void startUpRunSwitchesOffBrokenDocuments();
    void outageIsOneNoticePerRun_data();
    void outageIsOneNoticePerRun();
    void chosenFolderWithoutAppFolderIsTold();

private:
};

void TstDropboxSync::init()
{
    setUpDropboxHome();
}

void TstDropboxSync::cleanup()
{
    tearDownDropboxHome();
}

// The menu action on the open document: the copy in the app folder carries
// the local file's time to the second, and the stored list names the file.
void TstDropboxSync::switchOnCopiesWithTimeAndLists()
{
    const QString path = document(QStringLiteral("doc.wj2"));
    QVERIFY(!path.isEmpty());
    QVERIFY(setTime(path, m_base.addMSecs(678)));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    QAction *start = nullptr;
    QAction *stop = nullptr;
    QVERIFY2(findAction(window, "actionStartDropboxSync", &start).isEmpty(), "start");
    QVERIFY2(findAction(window, "actionStopDropboxSync", &stop).isEmpty(), "stop");
    QVERIFY(start->isEnabled());
    boxes.clear();

    start->trigger();

    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY2(QFileInfo(copy).isFile(), qPrintable(texts(boxes)));
    QCOMPARE(statSeconds(copy), statSeconds(path));
    QCOMPARE(KvxTest::fileHash(copy), KvxTest::fileHash(path));
    QVERIFY(!start->isEnabled());
    QVERIFY(stop->isEnabled());
    QVERIFY(allPlainText(boxes));
    QVERIFY(boxes.lastText().startsWith(
        QStringLiteral("Das Dokument wird jetzt im Hintergrund von der Dropbox-Software")));

    QSettings settings;
    settings.sync();
    QCOMPARE(settings.value(QStringLiteral("syncFileList/syncFiles/size")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("syncFileList/syncFiles/1/filePath")).toString(),
             QFileInfo(path).absoluteFilePath());
    QCOMPARE(settings.value(QStringLiteral("syncFileList/syncFiles/1/lastSync"))
                 .toDateTime()
                 .toSecsSinceEpoch(),
             statSeconds(path));
    QCOMPARE(window.syncFilePaths(), QStringList { QFileInfo(path).absoluteFilePath() });
    QVERIFY(window.isSyncFile(path));

    // A second switch-on says it is on already and copies nothing again.
    boxes.clear();
    QVERIFY(window.startDropboxSync());
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
    QVERIFY(window.closeDocument(false));
}

// "Abbrechen" at "Änderungen speichern?" copies the file as last saved; the
// edits stay unsaved and still marked, so closing asks about them.
void TstDropboxSync::switchOnCancelKeepsEditsMarked()
{
    const QString path = document(QStringLiteral("doc.wj2"));
    QVERIFY(!path.isEmpty());
    const QByteArray saved = KvxTest::fileHash(path);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    markDocumentModified();
    boxes.clear();
    boxes.queueAnswer(QMessageBox::Ok); // "Vorgang fortsetzen?"
    boxes.queueAnswer(QMessageBox::Cancel); // "Änderungen speichern?"

    QVERIFY(window.startDropboxSync());

    QVERIFY(KVXDocumentModified::isMarked());
    QVERIFY(window.documentHasUnsavedWork());
    QCOMPARE(KvxTest::fileHash(appPath(QStringLiteral("doc.wj2"))), saved);
    QCOMPARE(KvxTest::fileHash(path), saved);
    QVERIFY(window.isSyncFile(path));
    bool asked = false;
    for (const KVXMessage::Request &request : boxes.requests())
        asked = asked || request.title == QStringLiteral("Dokument geändert");
    QVERIFY(asked);
    clearDocumentModified();
    QVERIFY(window.closeDocument(false));
}

void TstDropboxSync::switchOffDeletesCopyAndUnlists()
{
    const QString path = document(QStringLiteral("doc.wj2"));
    QVERIFY(QFile::copy(path, appPath(QStringLiteral("doc.wj2"))));
    QVERIFY(setTime(path, m_base));
    QVERIFY(setTime(appPath(QStringLiteral("doc.wj2")), m_base));
    storeSyncList({ { QFileInfo(path).absoluteFilePath(), m_base } });
    const QByteArray before = KvxTest::fileHash(path);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QCOMPARE(window.syncFileCount(), 1);
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    QAction *stop = nullptr;
    QVERIFY(findAction(window, "actionStopDropboxSync", &stop).isEmpty());
    QVERIFY(stop->isEnabled());
    stop->trigger();

    QVERIFY(!QFileInfo::exists(appPath(QStringLiteral("doc.wj2"))));
    QCOMPARE(window.syncFileCount(), 0);
    QVERIFY(!stop->isEnabled());
    QCOMPARE(KvxTest::fileHash(path), before);
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("syncFileList/syncFiles/size")).toInt(), 0);
    QVERIFY(window.closeDocument(false));
}

// At start-up the window brings every listed document into step and switches
// off those that cannot be: one message names them.
void TstDropboxSync::startUpRunSwitchesOffBrokenDocuments()
{
    const QString inStep = document(QStringLiteral("a.wj2"));
    const QString newer = document(QStringLiteral("b.wj2"), QStringLiteral("Neu"));
    const QString gone = m_docs + QStringLiteral("/c.wj2");
    QVERIFY(QFile::copy(inStep, appPath(QStringLiteral("a.wj2"))));
    QVERIFY(KvxTest::savedDocument(appPath(QStringLiteral("b.wj2"))).size() > 0);
    for (const QString &path :
         { inStep, appPath(QStringLiteral("a.wj2")), appPath(QStringLiteral("b.wj2")) })
        QVERIFY(setTime(path, m_base));
    QVERIFY(setTime(newer, m_base.addSecs(10)));
    storeSyncList({ { QFileInfo(inStep).absoluteFilePath(), m_base },
                    { QFileInfo(newer).absoluteFilePath(), m_base },
                    { gone, m_base } });

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    ProgressBoxWatcher progress;
    KVXMainWindow window;

    // The running box has no buttons, and it goes when the run ends.
    QCOMPARE(progress.shown,
             QStringList(QStringLiteral("Dropbox-Synchronisation läuft. (0 buttons)")));
    for (const QMessageBox *shown : window.findChildren<QMessageBox *>())
        QVERIFY(!shown->isVisible());
    QCOMPARE(window.syncFilePaths(),
             (QStringList { QFileInfo(inStep).absoluteFilePath(),
                            QFileInfo(newer).absoluteFilePath() }));
    QCOMPARE(projectNameInFile(appPath(QStringLiteral("b.wj2"))), QStringLiteral("Neu"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Für folgende Dokumente wurde die Synchronisation über Dropbox "
                            "ausgeschaltet:\n%1\n")
                 .arg(gone));
}

// With the Dropbox folder out of reach, the start-up run, an open, a save,
// the suggestion exchange and the closing offer say so once in all; the
// offer to switch everything off says what that does, and declining it
// keeps the documents listed.
void TstDropboxSync::outageIsOneNoticePerRun_data()
{
    QTest::addColumn<bool>("hostDbMissing"); // else the app folder is missing
    QTest::newRow("host.db unreadable") << true;
    QTest::newRow("app folder missing") << false;
}

void TstDropboxSync::outageIsOneNoticePerRun()
{
    QFETCH(bool, hostDbMissing);
    const QString local = document(QStringLiteral("doc.wj2"));
    QVERIFY(QFile::copy(local, appPath(QStringLiteral("doc.wj2"))));
    QVERIFY(setTime(local, m_base));
    QVERIFY(setTime(appPath(QStringLiteral("doc.wj2")), m_base));
    storeSyncList({ { QFileInfo(local).absoluteFilePath(), m_base } });
    if (hostDbMissing)
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("home/.dropbox/host.db"))));
    else
        QVERIFY(QDir(m_appFolder).removeRecursively());

    KVXMessage::Recorder boxes(QMessageBox::No);
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(local, true, true), KVXMainWindow::DocumentResult::Done);
        markDocumentModified();
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        window.syncCompleterTexts();
        QVERIFY(window.syncFilesWithNewerDropboxVersion().isEmpty());
        QVERIFY(window.closeDocument(false));
        QCOMPARE(window.syncFileCount(), 1);
        QCOMPARE(window.openDocument(local, true, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY(window.closeDocument(false));
    }

    int notices = 0;
    int offers = 0;
    for (const KVXMessage::Request &request : boxes.requests()) {
        QVERIFY2(request.title != QStringLiteral("Fehler Dropbox Synchronisation"),
                 qPrintable(request.text));
        if (request.title == QStringLiteral("Dropbox Fehler")) {
            ++notices;
            QVERIFY2(request.text.contains(QStringLiteral("nicht noch einmal")),
                     qPrintable(request.text));
        }
        if (request.buttonTexts.value(QMessageBox::Yes)
            == QStringLiteral("Synchronisation ausschalten")) {
            ++offers;
            QVERIFY2(request.text.contains(QStringLiteral("vorübergehend"))
                         && request.text.contains(QStringLiteral("unverändert")),
                     qPrintable(request.text));
        }
    }
    QVERIFY2(notices == 1, qPrintable(texts(boxes)));
    QVERIFY2(offers <= 1, qPrintable(texts(boxes)));
    QCOMPARE(boxes.requests().size(), notices + offers);
}

KVX_TEST_MAIN_SERVICES(TstDropboxSync, KvxTest::DocumentApp)
// A Dropbox main folder the user picks when host.db names none, but which
// holds no app folder, is said to lack it: the notice before asked only for
// the main folder, and the save that follows skips the upload.
void TstDropboxSync::chosenFolderWithoutAppFolderIsTold()
{
    const QString local = document(QStringLiteral("doc.wj2"));
    QVERIFY(QFile::copy(local, appPath(QStringLiteral("doc.wj2"))));
    QVERIFY(setTime(local, m_base));
    QVERIFY(setTime(appPath(QStringLiteral("doc.wj2")), m_base));
    storeSyncList({ { QFileInfo(local).absoluteFilePath(), m_base } });
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("home/.dropbox/host.db"))));
    const QString chosen = m_dir->filePath(QStringLiteral("Elsewhere"));
    QVERIFY(QDir().mkpath(chosen));

    KVXMessage::Recorder boxes(QMessageBox::No);
    boxes.queueAnswer(QMessageBox::Yes); // "Dropbox-Ordner wählen"
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(chosen);
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(local, true, true), KVXMainWindow::DocumentResult::Done);
        markDocumentModified();
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY(window.closeDocument(false));
    }

    QCOMPARE(dialogs.requests().size(), 1);
    int appFolderNotices = 0;
    for (const KVXMessage::Request &request : boxes.requests()) {
        if (request.text.startsWith(
                QStringLiteral("Fehler im Dropbox-Ordner:\nDer Unterordner '%1' "
                               "existiert nicht im Dropbox-Ordner\n %2.")
                    .arg(QDir::toNativeSeparators(QStringLiteral("Apps/Tarnholm")),
                         QDir::toNativeSeparators(chosen))))
            ++appFolderNotices;
    }
    QVERIFY2(appFolderNotices == 1, qPrintable(texts(boxes)));
    QVERIFY(!QFileInfo::exists(chosen + QStringLiteral("/Apps/Tarnholm/doc.wj2")));
}

#include "tst_dropboxsync.moc"

// The save of a synchronised document whose Dropbox copy another PC changed
// meanwhile: two accounts, each with a home folder of its own, share one
// Dropbox folder. A edits, B's change arrives, A saves and answers the
// conflict box. Whatever the answer and the backup count, both versions stay
// in files, each where the boxes say; the files are read with SQL.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxdropboxsync.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/dropboxhome.h"
#include "tests/common/dropboxtestuser.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QProcess>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

namespace {

const QString KeepDropbox = QStringLiteral("Dropbox-Version behalten");

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstDropboxSaveConflict : public QObject, protected KvxTest::DropboxHome
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyAnswerKeepsBothVersions_data();
    void everyAnswerKeepsBothVersions();
    void saveAsAtChangedFileLeavesSync();
    void refusedCopyIsToldOnce_data();
    void refusedCopyIsToldOnce();
    void keptChangesOutcomeInOneBox_data();
    void keptChangesOutcomeInOneBox();

private:
    QString localOf(const QString &pc) const
    {
        return m_dir->filePath(QStringLiteral("pc%1/doc.wj2").arg(pc));
    }
    // "Start" in both PCs' Dropbox folders and in the program's copy, all
    // of m_base, and both PCs synchronised at that time.
    bool startInStep(KvxTest::DropboxUser &user);
};

void TstDropboxSaveConflict::init()
{
    setUpDropboxHome();
    setUpTwoPcs();
}

void TstDropboxSaveConflict::cleanup()
{
    tearDownTwoPcs();
    tearDownDropboxHome();
}

bool TstDropboxSaveConflict::startInStep(KvxTest::DropboxUser &user)
{
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    if (!place(localA, 1, QStringLiteral("Start")) || !QFile::copy(localA, localB)
        || !QFile::copy(localA, copy))
        return false;
    for (const QString &path : { localA, localB, copy }) {
        if (!setTime(path, m_base))
            return false;
    }
    for (const QString &pc : { QStringLiteral("A"), QStringLiteral("B") }) {
        use(pc);
        KVXDropboxSync sync(user);
        sync.addSyncFile(localOf(pc), m_base);
        if (!sync.setLastSyncTime(localOf(pc)))
            return false;
    }
    return true;
}

void TstDropboxSaveConflict::everyAnswerKeepsBothVersions_data()
{
    QTest::addColumn<int>("backups");
    QTest::addColumn<QString>("answer"); // the button, or "Escape" on the real box
    for (int backups : { 0, 1, 5 }) {
        for (const char *answer :
             { "Aktuelle Änderungen behalten", "Dropbox-Version behalten", "Escape" })
            QTest::newRow(qPrintable(
                QStringLiteral("%1 backups, %2").arg(backups).arg(QString::fromUtf8(answer))))
                << backups << QString::fromUtf8(answer);
    }
}

void TstDropboxSaveConflict::everyAnswerKeepsBothVersions()
{
    QFETCH(int, backups);
    QFETCH(QString, answer);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    KvxTest::DropboxUser user;
    QVERIFY(startInStep(user));

    // The conflict box gets the answer of the row; every other box OK.
    QList<KVXMessage::Request> boxes;
    QString conflictText;
    const KVXMessage::Responder before = KVXMessage::setResponder(
        [&](const KVXMessage::Request &request) -> QMessageBox::StandardButton {
            boxes << request;
            if (request.buttonTexts.value(QMessageBox::No) != KeepDropbox)
                return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok
                                                                 : QMessageBox::Yes;
            conflictText = request.text;
            if (answer == KeepDropbox)
                return QMessageBox::No;
            if (answer != QLatin1String("Escape"))
                return QMessageBox::Yes;
            // The box as the user sees it, left with the key.
            const KVXMessage::Responder mine = KVXMessage::setResponder({});
            KvxTest::whenModal<QMessageBox>([](QMessageBox *box) {
                // A question in the middle of a save takes keys once
                // it was seen.
                const QPointer<QMessageBox> seen = box;
                KvxTest::untilItTakesKeys(box);
                if (seen)
                    QTest::keyClick(seen, Qt::Key_Escape);
            });
            const QMessageBox::StandardButton pressed = KVXMessage::show(nullptr, request);
            KVXMessage::setResponder(mine);
            return pressed;
        });

    // B's change is made before A opens its document: one document at a
    // time per program run.
    const QString changedOnB = m_dir->filePath(QStringLiteral("changedOnB.wj2"));
    QVERIFY(place(changedOnB, 4, QStringLiteral("Fassung B")));

    use(QStringLiteral("A"));
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), backups);
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(localA, true, true), KVXMainWindow::DocumentResult::Done);
        KVXDocument *document = window.document();
        QVERIFY(document->modelKvx()->setDataById(1, QStringLiteral("name"),
                                                  QStringLiteral("Fassung A")));
        QVERIFY(document->modelKvx()->submitAll());
        markDocumentModified();

        // Meanwhile B saves its own change and it goes up.
        use(QStringLiteral("B"));
        QVERIFY(QFile::remove(localB));
        QVERIFY(QFile::rename(changedOnB, localB));
        QVERIFY(setTime(localB, m_base.addSecs(60)));
        {
            KVXDropboxSync pcB(user);
            QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                     KVXDropboxSync::SyncResult::Uploaded);
        }
        QCOMPARE(projectNameInFile(copy), QStringLiteral("Fassung B"));
        use(QStringLiteral("A"));

        boxes.clear();
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY2(!conflictText.isEmpty(), "no conflict box");
        QVERIFY(window.document()->state_valid());
        const bool keptMine = answer == QStringLiteral("Aktuelle Änderungen behalten");
        QCOMPARE(window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 keptMine ? QStringLiteral("Fassung A") : QStringLiteral("Fassung B"));
        QVERIFY(window.closeDocument(false));
    }
    KVXMessage::setResponder(before);

    QString shown;
    for (const KVXMessage::Request &request : boxes)
        shown += request.title + QStringLiteral(": ") + request.text + QStringLiteral("\n---\n");
    const QString folderA = m_dir->filePath(QStringLiteral("pcA"));
    const QStringList besideA = QDir(folderA).entryList(QDir::Files);

    if (answer == QStringLiteral("Aktuelle Änderungen behalten")) {
        QCOMPARE(projectNameInFile(localA), QStringLiteral("Fassung A"));
        QCOMPARE(projectNameInFile(copy), QStringLiteral("Fassung A"));
        const QString dropboxKept = folderA + QStringLiteral("/doc.dropbox_backup.wj2");
        QCOMPARE(projectNameInFile(dropboxKept), QStringLiteral("Fassung B"));
        QVERIFY2(conflictText.contains(QDir::toNativeSeparators(dropboxKept)), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Sicherungskopie erstellt unter\n%1.")
                                    .arg(QDir::toNativeSeparators(dropboxKept))),
                 qPrintable(shown));
        return;
    }

    // The Dropbox version is the document now; the user's version is where
    // the question said and where the notice after the copy says.
    QCOMPARE(projectNameInFile(localA), QStringLiteral("Fassung B"));
    QCOMPARE(KvxTest::fileRows(localA, QStringLiteral("SELECT count(*) FROM entry")).value(0),
             QStringLiteral("4"));
    QCOMPARE(projectNameInFile(copy), QStringLiteral("Fassung B"));
    // A file of its own at every backup count, which no download turns over.
    const QString mine = folderA + QStringLiteral("/doc.local_backup.wj2");
    QCOMPARE(projectNameInFile(mine), QStringLiteral("Fassung A"));
    QVERIFY2(conflictText.contains(QStringLiteral("Ihre Änderungen werden dann unter \n  %1\n")
                                       .arg(QDir::toNativeSeparators(mine))),
             qPrintable(conflictText));
    QVERIFY2(shown.contains(QStringLiteral("Von der Datei\ndoc.wj2\n wurde eine Sicherungskopie "
                                           "erstellt unter\n%1.")
                                .arg(QDir::toNativeSeparators(mine))),
             qPrintable(shown));
    if (backups == 0) {
        // No backup was made or touched: only the two documents and the user's version.
        QCOMPARE(
            besideA,
            (QStringList { QStringLiteral("doc.local_backup.wj2"), QStringLiteral("doc.wj2") }));
    } else if (backups == 5) {
        // The save's own backup moved one generation down.
        QCOMPARE(projectNameInFile(localA + QStringLiteral(".01.bak")), QStringLiteral("Start"));
    }
    // B takes nothing back: the Dropbox copy is its own version.
    KVXMessage::Recorder quiet(QMessageBox::Ok);
    KvxTest::DropboxUser userB;
    {
        use(QStringLiteral("B"));
        KVXDropboxSync pcB(userB);
        QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                 KVXDropboxSync::SyncResult::InStep);
    }
    QVERIFY2(quiet.requests().isEmpty(), qPrintable(quiet.lastText()));

    // Two more versions of B reach A, each by a download that turns A's
    // backups over: the typed version is still in the file the notice named.
    for (int round = 1; round <= 2; ++round) {
        use(QStringLiteral("B"));
        const QString next = m_dir->filePath(QStringLiteral("next.wj2"));
        QVERIFY(place(next, 4 + round, QStringLiteral("Runde %1").arg(round)));
        QVERIFY(QFile::remove(localB));
        QVERIFY(QFile::rename(next, localB));
        QVERIFY(setTime(localB, QDateTime::currentDateTime().addSecs(100 * round)));
        {
            KVXDropboxSync pcB(userB);
            QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                     KVXDropboxSync::SyncResult::Uploaded);
        }
        use(QStringLiteral("A"));
        KVXDropboxSync pcA(userB);
        QCOMPARE(pcA.syncFile(localA, QDir::toNativeSeparators(m_appFolder)),
                 KVXDropboxSync::SyncResult::Downloaded);
        QCOMPARE(projectNameInFile(localA), QStringLiteral("Runde %1").arg(round));
    }
    QCOMPARE(projectNameInFile(mine), QStringLiteral("Fassung A"));
    if (backups == 1)
        QCOMPARE(projectNameInFile(localA + QStringLiteral(".bak")), QStringLiteral("Runde 1"));
}

// A's document file was changed behind the program's back while A worked;
// at the question about it A picks "Speichern unter". That is a save under
// a new name like any other: the Dropbox warning says the new file is not
// synchronised, the Dropbox actions follow, nothing goes up, and B's PC
// finds everything in step.
void TstDropboxSaveConflict::saveAsAtChangedFileLeavesSync()
{
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    KvxTest::DropboxUser user;
    QVERIFY(startInStep(user));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.wj2"));
    QVERIFY(place(elsewhere, 2, QStringLiteral("Fremd")));
    const QString target = m_dir->filePath(QStringLiteral("pcA/anders.wj2"));

    use(QStringLiteral("A"));
    QList<KVXMessage::Request> boxes;
    const KVXMessage::Responder before = KVXMessage::setResponder(
        [&](const KVXMessage::Request &request) -> QMessageBox::StandardButton {
            boxes << request;
            if (request.buttons.testFlag(KVXDocument::SaveElsewhere))
                return KVXDocument::SaveElsewhere;
            return QMessageBox::Ok;
        });
    KVXFileDialog::Recorder files;
    files.queueAnswer(target);
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(localA, true, true), KVXMainWindow::DocumentResult::Done);
        QAction *start = window.findChild<QAction *>(QStringLiteral("actionStartDropboxSync"));
        QAction *stop = window.findChild<QAction *>(QStringLiteral("actionStopDropboxSync"));
        QVERIFY(start && stop);
        QVERIFY(stop->isEnabled());
        KVXDocument *document = window.document();
        QVERIFY(document->modelKvx()->setDataById(1, QStringLiteral("name"),
                                                  QStringLiteral("Fassung A")));
        QVERIFY(document->modelKvx()->submitAll());
        markDocumentModified();
        // Another program writes into the document's file, as cp does.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), { elsewhere, localA }), 0);

        boxes.clear();
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        QCOMPARE(files.requests().size(), 1);
        QCOMPARE(QFileInfo(window.document()->filepath()), QFileInfo(target));
        QVERIFY(start->isEnabled());
        QVERIFY(!stop->isEnabled());
        QVERIFY(window.closeDocument(false));
    }
    KVXMessage::setResponder(before);
    QStringList titles;
    QString warning;
    for (const KVXMessage::Request &request : boxes) {
        titles << request.title;
        if (request.title == QLatin1String("Dropbox Synchronisation"))
            warning = request.text;
    }
    QCOMPARE(titles,
             (QStringList { QStringLiteral("Datei-Warnung"),
                            QStringLiteral("Dropbox Synchronisation") }));
    QVERIFY2(warning.startsWith(QStringLiteral("Sie speichern eine Datei, für die Dropbox "
                                               "Synchronisation eingeschaltet ist unter einem "
                                               "anderen Namen")),
             qPrintable(warning));
    QCOMPARE(projectNameInFile(target), QStringLiteral("Fassung A"));
    QCOMPARE(projectNameInFile(localA), QStringLiteral("Fremd"));
    QCOMPARE(projectNameInFile(copy), QStringLiteral("Start"));

    use(QStringLiteral("B"));
    KVXMessage::Recorder quiet(QMessageBox::Ok);
    KVXDropboxSync pcB(user);
    QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
             KVXDropboxSync::SyncResult::InStep);
    QVERIFY2(quiet.requests().isEmpty(), qPrintable(quiet.lastText()));
}

void TstDropboxSaveConflict::refusedCopyIsToldOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("refusal"); // "damaged copy" or "disk full"
    QTest::newRow("Dropbox-Version behalten, damaged Dropbox copy")
        << KeepDropbox << QStringLiteral("damaged copy");
    QTest::newRow("Dropbox-Version behalten, disk full at the download")
        << KeepDropbox << QStringLiteral("disk full");
    QTest::newRow("Aktuelle Änderungen behalten, disk full at the upload")
        << QStringLiteral("Aktuelle Änderungen behalten") << QStringLiteral("disk full");
}

// The copy that settles the conflict is refused: one box says so, with what
// became of both versions, and names the folder as the folder.
void TstDropboxSaveConflict::refusedCopyIsToldOnce()
{
    QFETCH(QString, answer);
    QFETCH(QString, refusal);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString folderA = m_dir->filePath(QStringLiteral("pcA"));
    KvxTest::DropboxUser user;
    QVERIFY(startInStep(user));
    const bool keepDropbox = answer == KeepDropbox;

    QList<KVXMessage::Request> boxes;
    bool asked = false;
    const KVXMessage::Responder before = KVXMessage::setResponder(
        [&](const KVXMessage::Request &request) -> QMessageBox::StandardButton {
            if (request.buttonTexts.value(QMessageBox::No) == KeepDropbox) {
                asked = true;
                return keepDropbox ? QMessageBox::No : QMessageBox::Yes;
            }
            if (asked)
                boxes << request;
            return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
        });
    const QString changedOnB = m_dir->filePath(QStringLiteral("changedOnB.wj2"));
    QVERIFY(place(changedOnB, 4, QStringLiteral("Fassung B")));

    use(QStringLiteral("A"));
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(localA, true, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY(window.document()->modelKvx()->setDataById(1, QStringLiteral("name"),
                                                           QStringLiteral("Fassung A")));
        QVERIFY(window.document()->modelKvx()->submitAll());
        markDocumentModified();

        // B's version arrives, as the Dropbox client puts it; a damaged
        // one is cut short on the way.
        QFile arrived(changedOnB);
        QVERIFY(arrived.open(QIODevice::ReadWrite));
        if (refusal == QLatin1String("damaged copy"))
            QVERIFY(arrived.resize(arrived.size() / 2));
        arrived.close();
        QVERIFY(QFile::remove(copy));
        QVERIFY(QFile::rename(changedOnB, copy));
        QVERIFY(setTime(copy, m_base.addSecs(60)));
        const QByteArray arrivedBytes = bytesOf(copy);

        const QFileInfo refusedTarget(keepDropbox ? localA : copy);
        if (refusal == QLatin1String("disk full"))
            kvxHooks().fileCopyFault = [refusedTarget](const QString &target) {
                return QFileInfo(target) == refusedTarget ? qint64(4096) : qint64(-1);
            };
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        kvxHooks().fileCopyFault = nullptr;
        QVERIFY(asked);
        QVERIFY(window.document()->state_valid());
        QCOMPARE(window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Fassung A"));
        QVERIFY(window.closeDocument(false));
        QCOMPARE(bytesOf(copy), arrivedBytes);
    }
    KVXMessage::setResponder(before);

    QString shown;
    QList<KVXMessage::Request> critical;
    for (const KVXMessage::Request &request : qAsConst(boxes)) {
        shown += request.title + QStringLiteral(": ") + request.text + QStringLiteral("\n---\n");
        if (request.icon == QMessageBox::Critical)
            critical << request;
    }
    QCOMPARE(projectNameInFile(localA), QStringLiteral("Fassung A"));
    QVERIFY2(critical.size() == 1, qPrintable(shown));
    const KVXMessage::Request &told = critical.first();
    QCOMPARE(told.title, QStringLiteral("Fehler Dropbox Synchronisation"));
    if (keepDropbox) {
        // Nothing else after the answer: no notice of a copy of the user's
        // version, which is gone again, as nothing replaced the document.
        QVERIFY2(boxes.size() == 1, qPrintable(shown));
        QVERIFY(!QFileInfo::exists(folderA + QStringLiteral("/doc.local_backup.wj2")));
        QVERIFY2(told.text.contains(QStringLiteral(" in den Ordner\n%1\nfehlgeschlagen.")
                                        .arg(QDir::toNativeSeparators(folderA))),
                 qPrintable(shown));
        QVERIFY2(told.text.contains(QStringLiteral("Ihre Änderungen sind im Dokument geblieben.")),
                 qPrintable(shown));
        if (refusal == QLatin1String("damaged copy"))
            QVERIFY2(told.text.contains(QStringLiteral("unvollständig oder beschädigt")),
                     qPrintable(shown));
    } else {
        QCOMPARE(projectNameInFile(folderA + QStringLiteral("/doc.dropbox_backup.wj2")),
                 QStringLiteral("Fassung B"));
        QVERIFY2(told.text.contains(QStringLiteral(" in den Dropbox Ordner\n%1\nfehlgeschlagen.")
                                        .arg(QDir::toNativeSeparators(m_appFolder))),
                 qPrintable(shown));
    }
    QVERIFY2(told.text.contains(QStringLiteral("Fehler %1\n").arg(int(QFileDevice::WriteError)))
                 || refusal != QLatin1String("disk full"),
             qPrintable(shown));
}

void TstDropboxSaveConflict::keptChangesOutcomeInOneBox_data()
{
    QTest::addColumn<QString>("refused"); // "upload" or "backup"
    QTest::addColumn<QString>("title"); // of the one box after the answer
    QTest::newRow("the upload refused, the suggestion texts too")
        << QStringLiteral("upload") << QStringLiteral("Fehler Dropbox Synchronisation");
    QTest::newRow("the backup of the Dropbox version refused, the suggestion texts too")
        << QStringLiteral("backup") << QStringLiteral("Backup der Dropbox-Datei");
}

// "Aktuelle Änderungen behalten" and a copy refused: the user reads the
// outcome for the document and the suggestion texts' failure in one box,
// and no second error box follows, not even at the close. Without the backup
// of the Dropbox version nothing is uploaded, so that version is not lost.
void TstDropboxSaveConflict::keptChangesOutcomeInOneBox()
{
    QFETCH(QString, refused);
    QFETCH(QString, title);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString backup = m_dir->filePath(QStringLiteral("pcA/doc.dropbox_backup.wj2"));
    KvxTest::DropboxUser user;
    QVERIFY(startInStep(user));

    QList<KVXMessage::Request> boxes;
    bool asked = false;
    const KVXMessage::Responder before = KVXMessage::setResponder(
        [&](const KVXMessage::Request &request) -> QMessageBox::StandardButton {
            if (request.buttonTexts.value(QMessageBox::No) == KeepDropbox) {
                asked = true;
                return QMessageBox::Yes;
            }
            if (asked)
                boxes << request;
            return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
        });
    const QString changedOnB = m_dir->filePath(QStringLiteral("changedOnB.wj2"));
    QVERIFY(place(changedOnB, 4, QStringLiteral("Fassung B")));

    use(QStringLiteral("A"));
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(localA, true, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY(window.document()->modelKvx()->setDataById(1, QStringLiteral("name"),
                                                           QStringLiteral("Fassung A")));
        QVERIFY(window.document()->modelKvx()->submitAll());
        markDocumentModified();
        QVERIFY(QFile::remove(copy));
        QVERIFY(QFile::rename(changedOnB, copy));
        QVERIFY(setTime(copy, m_base.addSecs(60)));
        const QByteArray arrivedBytes = bytesOf(copy);
        // Another PC's suggestion texts arrive broken.
        {
            QFile exchange(KVXCompleterExchange::fileName(m_appFolder));
            QVERIFY(exchange.open(QIODevice::WriteOnly));
            exchange.write("<?xml version=\"1.0\"?>\n<Settings><Deutsch><a>text</b></Deutsch>");
        }
        // Later than the export of the open, as another PC's write is: within
        // one tick of the file system's clock the two times are equal, and
        // an equal time is no news.
        QVERIFY(setTime(KVXCompleterExchange::fileName(m_appFolder),
                        QDateTime::currentDateTime().addSecs(2)));
        const QFileInfo refusedTarget(refused == QLatin1String("upload") ? copy : backup);
        kvxHooks().fileCopyFault = [refusedTarget](const QString &target) {
            return QFileInfo(target) == refusedTarget ? qint64(4096) : qint64(-1);
        };
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        kvxHooks().fileCopyFault = nullptr;
        QVERIFY(asked);
        QCOMPARE(bytesOf(copy), arrivedBytes);
        QVERIFY(window.closeDocument(false));
    }
    KVXMessage::setResponder(before);

    QString shown;
    QStringList got;
    for (const KVXMessage::Request &request : qAsConst(boxes)) {
        shown += request.title + QStringLiteral(": ") + request.text + QStringLiteral("\n---\n");
        got << request.title;
    }
    QVERIFY2(got == QStringList(title), qPrintable(shown));
    const KVXMessage::Request &outcome = boxes.first();
    QCOMPARE(outcome.icon, QMessageBox::Critical);
    QVERIFY2(outcome.text.contains(QStringLiteral(
                 "\n\nFehler bei Synchronisation der Autovervollständigen-Texte:\n")),
             qPrintable(shown));
    QVERIFY2(outcome.text.contains(QStringLiteral("Ihre Änderungen sind im Dokument gespeichert; "
                                                  "die Dropbox-Datei ist unverändert.")),
             qPrintable(shown));
    QCOMPARE(projectNameInFile(localA), QStringLiteral("Fassung A"));
    QCOMPARE(projectNameInFile(copy), QStringLiteral("Fassung B"));
    if (refused == QLatin1String("upload")) {
        QVERIFY2(outcome.text.contains(QStringLiteral("wurde eine Sicherungskopie erstellt "
                                                      "unter\n%1.")
                                           .arg(backup)),
                 qPrintable(shown));
        QCOMPARE(projectNameInFile(backup), QStringLiteral("Fassung B"));
    }
}

KVX_TEST_MAIN_SERVICES(TstDropboxSaveConflict, KvxTest::DocumentApp)
#include "tst_dropboxsaveconflict.moc"

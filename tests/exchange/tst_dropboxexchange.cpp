// Dropbox synchronisation without a window: KVXDropboxSync with a user whose
// answers the test gives, in a home folder of the test's own whose host.db
// names a Dropbox folder beside it. The copies and their refusals, the runs
// with their conflict rule, switching on and off, the closing offer, the
// outage notice, and the suggestion texts' exchange file.
#include "core/completerstore.h"
#include "core/kvxchangedflag.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxdropboxsync.h"
#include "tests/common/documentfixture.h"
#include "tests/common/dropboxhome.h"
#include "tests/common/dropboxtestuser.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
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

using SyncResult = KVXDropboxSync::SyncResult;
Q_DECLARE_METATYPE(KVXDropboxSync::SyncResult)

class TstDropboxExchange : public QObject, protected KvxTest::DropboxHome
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void syncScenarios_data();
    void syncScenarios();
    void downloadOverOpenDocumentIsRefused();
    void downloadDiscardsLeftWorkingCopy_data();
    void downloadDiscardsLeftWorkingCopy();
    void copyFailingMidwayChangesNothing_data();
    void copyFailingMidwayChangesNothing();
    void downloadRotatesBackups_data();
    void downloadRotatesBackups();
    void downloadNeverWritesThroughBackupLinks_data();
    void downloadNeverWritesThroughBackupLinks();
    void decodeBase64_data();
    void decodeBase64();
    void hostDbWithoutFolder_data();
    void hostDbWithoutFolder();
    void notAFileInAppFolder_data();
    void notAFileInAppFolder();
    void unusualNames_data();
    void unusualNames();
    void dropboxBackupNames_data();
    void dropboxBackupNames();
    void damagedDropboxCopyIsRefused_data();
    void damagedDropboxCopyIsRefused();
    void resolvedConflictHoldsOnBothPCs();
    void conflictIsToldWithItsOutcome_data();
    void conflictIsToldWithItsOutcome();
    void cutShortCopiesAreRemoved();
    void outageIsOneNoticePerRun_data();
    void outageIsOneNoticePerRun();
    void switchOnRefusals_data();
    void switchOnRefusals();
    void nameClashes_data();
    void nameClashes();
    void switchOffConflict_data();
    void switchOffConflict();
    void switchOffTakesSameSecondCopy_data();
    void switchOffTakesSameSecondCopy();
    void switchOffWithoutAppFolderOrCopy_data();
    void switchOffWithoutAppFolderOrCopy();
    void closingOffersNewerVersions_data();
    void closingOffersNewerVersions();
    void lastDocumentLeavingRemovesCompleterFile();
    void refusedCompleterFileToldOncePerRun_data();
    void refusedCompleterFileToldOncePerRun();

private:
    KvxTest::DropboxUser m_user;
};

void TstDropboxExchange::init()
{
    completerTextsChanged()->clear();
    m_user.reset();
    setUpDropboxHome();
}

void TstDropboxExchange::cleanup()
{
    tearDownDropboxHome();
}

// One document, its local file and Dropbox copy with times around its last
// synchronisation, brought into step the way the start-up run and the open
// do it.
void TstDropboxExchange::syncScenarios_data()
{
    QTest::addColumn<int>("localAge"); // seconds after the base time; -1: no file
    QTest::addColumn<int>("dropboxAge"); // likewise, the Dropbox copy
    QTest::addColumn<bool>("recorded"); // a lastSync is stored
    QTest::addColumn<KVXDropboxSync::SyncResult>("result");
    QTest::addColumn<QString>("localProject"); // project name in the local file after
    QTest::addColumn<QString>("dropboxProject");
    QTest::addColumn<bool>("localBackup"); // doc.wj2.bak
    QTest::addColumn<bool>("dropboxBackup"); // doc.dropbox_backup.wj2 beside the document

    QTest::newRow("equal times: nothing to do") << 0 << 0 << true << SyncResult::InStep << "Lokal"
                                                << "Dropbox" << false << false;
    QTest::newRow("local newer: upload") << 60 << 0 << true << SyncResult::Uploaded << "Lokal"
                                         << "Lokal" << false << false;
    QTest::newRow("Dropbox newer: download")
        << 0 << 60 << true << SyncResult::Downloaded << "Dropbox"
        << "Dropbox" << true << false;
    QTest::newRow("both changed: Dropbox copy kept beside, upload")
        << 60 << 120 << true << SyncResult::ConflictResolved << "Lokal"
        << "Lokal" << false << true;
    QTest::newRow("local restored from a backup: local wins")
        << -30 << 0 << true << SyncResult::ConflictResolved << "Lokal"
        << "Lokal" << false << true;
    QTest::newRow("Dropbox copy missing: switched off")
        << 0 << -1 << true << SyncResult::DropboxCopyMissing << "Lokal"
        << "" << false << false;
    QTest::newRow("local file missing: switched off")
        << -1 << 0 << true << SyncResult::LocalFileMissing << ""
        << "Dropbox" << false << false;
    QTest::newRow("both missing: switched off") << -1 << -1 << true << SyncResult::BothMissing << ""
                                                << "" << false << false;
    QTest::newRow("no lastSync: switched off")
        << 0 << 60 << false << SyncResult::NoLastSync << "Lokal"
        << "Dropbox" << false << false;
}

void TstDropboxExchange::syncScenarios()
{
    QFETCH(int, localAge);
    QFETCH(int, dropboxAge);
    QFETCH(bool, recorded);
    QFETCH(KVXDropboxSync::SyncResult, result);
    QFETCH(QString, localProject);
    QFETCH(QString, dropboxProject);
    QFETCH(bool, localBackup);
    QFETCH(bool, dropboxBackup);

    const QString local = m_docs + QStringLiteral("/doc.wj2");
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString missing = QStringLiteral("-1");
    // A restored backup is older than the last synchronisation.
    const QDateTime lastSync = m_base;
    if (localAge != -1) {
        QVERIFY(!document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal")).isEmpty());
        QVERIFY(setTime(local, m_base.addSecs(localAge)));
    }
    if (dropboxAge != -1) {
        const QString made = KvxTest::savedDocument(m_dir->filePath(QStringLiteral("other.wj2")), 1,
                                                    QStringLiteral("Dropbox"));
        QVERIFY(!made.isEmpty());
        QVERIFY(QFile::rename(made, copy));
        QVERIFY(setTime(copy, m_base.addSecs(dropboxAge)));
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    sync.addSyncFile(local, recorded ? lastSync : QDateTime());
    boxes.clear();

    QCOMPARE(sync.syncFile(local, QDir::toNativeSeparators(m_appFolder)), result);

    QVERIFY(allPlainText(boxes));
    QCOMPARE(projectNameInFile(local), localProject);
    QCOMPARE(projectNameInFile(copy), dropboxProject);
    QCOMPARE(QFileInfo::exists(local + QStringLiteral(".bak")), localBackup);
    const QString keptCopy = m_docs + QStringLiteral("/doc.dropbox_backup.wj2");
    QCOMPARE(QFileInfo::exists(keptCopy), dropboxBackup);
    if (dropboxBackup)
        QCOMPARE(projectNameInFile(keptCopy), QStringLiteral("Dropbox"));
    if (result == SyncResult::Uploaded || result == SyncResult::Downloaded
        || result == SyncResult::ConflictResolved) {
        // In step afterwards: all three times agree, and the next look finds
        // nothing to do.
        QCOMPARE(statSeconds(local), statSeconds(copy));
        QCOMPARE(sync.lastSyncTime(local).toSecsSinceEpoch(), statSeconds(local));
        QVERIFY(sync.filesWithNewerDropboxVersion().isEmpty());
        boxes.clear();
        QCOMPARE(sync.syncFile(local, QDir::toNativeSeparators(m_appFolder)), SyncResult::InStep);
        QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
    }
    if (result == SyncResult::InStep)
        QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
    QDir app(m_appFolder);
    QCOMPARE(app.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
             QStringList());
    Q_UNUSED(missing)
}

// A document open in this program holds the lock on its working copy: the
// download is refused with 1 and neither file changes.
void TstDropboxExchange::downloadOverOpenDocumentIsRefused()
{
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 1, QStringLiteral("Dropbox")).size() > 0);
    const QByteArray localBefore = KvxTest::fileHash(local);
    const QByteArray copyBefore = KvxTest::fileHash(copy);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    KVXDocument open;
    KVX_VERIFY_OK(open.open(local));
    QVERIFY(KVXDocument::isOpenAnywhere(local));
    boxes.clear();

    QCOMPARE(int(sync.copyFromDropbox(QDir::toNativeSeparators(copy), local, false)), 1);

    QVERIFY(boxes.lastText().endsWith(
        QStringLiteral("Die Zieldatei ist momentan zur Bearbeitung geöffnet.")));
    QCOMPARE(KvxTest::fileHash(local), localBefore);
    QCOMPARE(KvxTest::fileHash(copy), copyBefore);
    QVERIFY(!QFileInfo::exists(local + QStringLiteral(".bak")));
    QVERIFY(!KvxTest::shown(open.close()));
    QVERIFY(!KVXDocument::isOpenAnywhere(local));
}

// A working copy that nobody holds would be taken up at the next open in
// place of the file just downloaded: a copy equal to the document goes; a
// link is no working copy of the program's, and it is renamed aside as a
// link (never followed), with a word to the user.
void TstDropboxExchange::downloadDiscardsLeftWorkingCopy_data()
{
    QTest::addColumn<bool>("asLink");
    QTest::newRow("left file") << false;
    QTest::newRow("link to a file elsewhere") << true;
}

void TstDropboxExchange::downloadDiscardsLeftWorkingCopy()
{
    QFETCH(bool, asLink);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 1, QStringLiteral("Dropbox")).size() > 0);
    const QString workingCopy = local + QStringLiteral(".workingcopy");
    const QString elsewhere = m_docs + QStringLiteral("/elsewhere.wj2");
    QVERIFY(QFile::copy(local, asLink ? elsewhere : workingCopy));
    if (asLink)
        QVERIFY(QFile::link(elsewhere, workingCopy));
    const QByteArray elsewhereBefore = KvxTest::fileHash(elsewhere);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    boxes.clear();
    QCOMPARE(int(sync.copyFromDropbox(QDir::toNativeSeparators(copy), local, false)), 0);

    QCOMPARE(boxes.requests().size(), asLink ? 1 : 0);
    QVERIFY(!QFileInfo(workingCopy).isSymLink());
    QVERIFY(!QFileInfo::exists(workingCopy));
    QCOMPARE(KvxTest::fileHash(local), KvxTest::fileHash(copy));
    if (asLink) {
        QCOMPARE(KvxTest::fileHash(elsewhere), elsewhereBefore);
        const QString aside = m_docs + QStringLiteral("/doc.unsaved_workingcopy.wj2");
        QCOMPARE(QFileInfo(aside).symLinkTarget(), elsewhere);
        QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(aside)),
                 qPrintable(texts(boxes)));
    }
    KVXDocument reopened;
    KVX_VERIFY_OK(reopened.open(local));
    QCOMPARE(reopened.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Dropbox"));
    QVERIFY(!KvxTest::shown(reopened.close()));
}

// A copy that stops midway (a full disk) leaves the file it was to replace
// as it was, without backups as its only remains: nothing is deleted first.
void TstDropboxExchange::copyFailingMidwayChangesNothing_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("backups");
    QTest::newRow("upload") << true << 5;
    QTest::newRow("download, no backups kept") << false << 0;
    QTest::newRow("download with backups") << false << 2;
}

void TstDropboxExchange::copyFailingMidwayChangesNothing()
{
    QFETCH(bool, upload);
    QFETCH(int, backups);
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), backups);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 1, QStringLiteral("Dropbox")).size() > 0);
    const QByteArray localBefore = KvxTest::fileHash(local);
    const QByteArray copyBefore = KvxTest::fileHash(copy);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    const QString target = upload ? copy : local;
    kvxHooks().fileCopyFault = ([target](const QString &to) {
        return QFileInfo(to).absoluteFilePath() == QFileInfo(target).absoluteFilePath() ? 4096 : -1;
    });
    if (upload)
        QCOMPARE(sync.copyToDropbox(local, copy, false), KVXDropboxSync::Upload::Failed);
    else
        QCOMPARE(sync.copyFromDropbox(copy, local, false), KVXDropboxSync::Download::NotReplaced);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Dateifehler"));

    QCOMPARE(KvxTest::fileHash(local), localBefore);
    QCOMPARE(KvxTest::fileHash(copy), copyBefore);
    const QStringList leftovers
        = QDir(m_docs).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp"))
        + QDir(m_appFolder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp"));
    QCOMPARE(leftovers, QStringList());

    // Without the fault the same copy goes through.
    kvxHooks().fileCopyFault = nullptr;
    if (upload)
        QCOMPARE(sync.copyToDropbox(local, copy, false), KVXDropboxSync::Upload::Copied);
    else
        QCOMPARE(sync.copyFromDropbox(copy, local, false), KVXDropboxSync::Download::Copied);
    QCOMPARE(KvxTest::fileHash(local), KvxTest::fileHash(copy));
}

void TstDropboxExchange::downloadRotatesBackups_data()
{
    QTest::addColumn<int>("generations");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("newestHolds");

    QTest::newRow("none kept") << 0 << QStringList { ".bak" } << QStringList { ".bak" } << "old";
    QTest::newRow("one generation")
        << 1 << QStringList { ".bak" } << QStringList { ".bak" } << "Lokal";
    // The generations move up only into the first gap; those beyond it stay.
    QTest::newRow("twelve generations")
        << 12 << QStringList { ".bak", ".09.bak", ".11.bak" }
        << QStringList { ".bak", ".01.bak", ".09.bak", ".11.bak" } << "Lokal";
}

void TstDropboxExchange::downloadRotatesBackups()
{
    QFETCH(int, generations);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, newestHolds);
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), generations);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 1, QStringLiteral("Dropbox")).size() > 0);
    for (const QString &suffix : before) {
        QFile file(local + suffix);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    QCOMPARE(int(sync.copyFromDropbox(copy, local, false)), 0);
    QCOMPARE(projectNameInFile(local), QStringLiteral("Dropbox"));
    QStringList present;
    for (const QString &name : QDir(m_docs).entryList({ QStringLiteral("doc.wj2*.bak") }))
        present << name.mid(QStringLiteral("doc.wj2").size());
    std::sort(present.begin(), present.end());
    std::sort(after.begin(), after.end());
    QCOMPARE(present, after);
    if (newestHolds == QStringLiteral("old")) {
        QFile file(local + QStringLiteral(".bak"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    } else {
        QCOMPARE(projectNameInFile(local + QStringLiteral(".bak")), newestHolds);
    }
}

void TstDropboxExchange::downloadNeverWritesThroughBackupLinks_data()
{
    QTest::addColumn<QString>("linkSuffix");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("localHolds");

    // A link at the newest backup name leaves no generation to write: the
    // download is refused and the document stays.
    QTest::newRow("newest backup") << ".bak" << 3 << "Lokal";
    // Further up, the backups end before the link and the download goes on.
    QTest::newRow("older backup") << ".01.bak" << 0 << "Dropbox";
}

void TstDropboxExchange::downloadNeverWritesThroughBackupLinks()
{
    QFETCH(QString, linkSuffix);
    QFETCH(int, result);
    QFETCH(QString, localHolds);
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 1, QStringLiteral("Dropbox")).size() > 0);
    // Backups that a rotation would move onto the linked name.
    for (const QString &suffix : { QStringLiteral(".bak"), QStringLiteral(".01.bak") }) {
        if (suffix == linkSuffix)
            continue;
        QFile file(local + suffix);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    const QString victim = m_docs + QStringLiteral("/victim");
    QVERIFY(QFile::link(victim, local + linkSuffix));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    QCOMPARE(int(sync.copyFromDropbox(copy, local, false)), result);
    QVERIFY(!QFileInfo::exists(victim));
    QCOMPARE(QFileInfo(local + linkSuffix).symLinkTarget(), victim);
    QCOMPARE(projectNameInFile(local), localHolds);
    // Said once, either way.
    QCOMPARE(boxes.requests().size(), 1);
}

void TstDropboxExchange::decodeBase64_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("decoded");

    const QByteArray path = "/home/bauleiter/Dropbox";
    QTest::newRow("padded path") << path.toBase64() << 4096 << path;
    QTest::newRow("two pad characters") << QByteArray("L2E=") << 4096 << QByteArray("/a");
    QTest::newRow("blanks inside and a line end")
        << QByteArray("L2hv bWUv\tYm\r\n") << 4096 << QByteArray("/home/");
    QTest::newRow("carriage return at the end") << path.toBase64() + "\r\n" << 4096 << path;
    QTest::newRow("incomplete last group without padding is dropped")
        << QByteArray("L2hvbWUvYQ") << 4096 << QByteArray("/home/");
    QTest::newRow("decoding ends at the first =")
        << QByteArray("L2E=L2hvbWU=") << 4096 << QByteArray("/a");
    QTest::newRow("characters outside the alphabet are skipped")
        << QByteArray("L2h*v!bW-U=") << 4096 << QByteArray("/home");
    QTest::newRow("a zero byte ends its group") << QByteArray("AAAA") << 4096 << QByteArray();
    QTest::newRow("umlauts in UTF-8")
        << QByteArray("L0dyw7zDnw==") << 4096 << QByteArray("/Gr\xc3\xbc\xc3\x9f");
    QTest::newRow("the buffer is never overrun") << path.toBase64() << 6 << QByteArray("/home");
    QTest::newRow("empty line") << QByteArray() << 4096 << QByteArray();
}

void TstDropboxExchange::decodeBase64()
{
    QFETCH(QByteArray, line);
    QFETCH(int, size);
    QFETCH(QByteArray, decoded);
    QByteArray buffer(size + 8, 'X');
    KVXDropboxSync::decodeBase64(line, buffer.data(), size);
    QCOMPARE(QByteArray(buffer.constData()), decoded);
    QCOMPARE(buffer.mid(size), QByteArray(8, 'X'));
}

// No usable folder in host.db: the warning names the case; declining it
// answers 1 and, with documents listed, offers to switch them all off.
void TstDropboxExchange::hostDbWithoutFolder_data()
{
    QTest::addColumn<int>("kind"); // 0 one line only, 1 a plain file, 2 no host.db
    QTest::addColumn<QString>("textStart");
    QTest::newRow("only one line")
        << 0 << "Es wurde kein Dropbox-Ordner auf Ihrem System gefunden!";
    QTest::newRow("folder is a plain file") << 1 << "Der Dropbox-Ordner\n";
    QTest::newRow("no host.db") << 2 << "Es wurde kein Dropbox-Ordner auf Ihrem System gefunden!";
}

void TstDropboxExchange::hostDbWithoutFolder()
{
    QFETCH(int, kind);
    QFETCH(QString, textStart);
    const QString plainFile = m_dir->filePath(QStringLiteral("datei"));
    if (kind == 0) {
        writeHostDb(QByteArray(), false);
    } else if (kind == 1) {
        QFile file(plainFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        writeHostDb(plainFile.toUtf8().toBase64());
    } else {
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("home/.dropbox/host.db"))));
    }
    storeSyncList({ { m_docs + QStringLiteral("/x.wj2"), m_base } });

    KVXMessage::Recorder boxes(QMessageBox::No);
    KVXDropboxSync sync(m_user);
    QString folder;
    QCOMPARE(sync.getDropboxFolder(folder), 1);
    QCOMPARE(boxes.requests().size(), 2);
    QVERIFY2(boxes.requests().at(0).text.startsWith(textStart),
             qPrintable(boxes.requests().at(0).text));
    QCOMPARE(boxes.requests().at(0).title, QStringLiteral("Dropbox Fehler"));
    QCOMPARE(boxes.requests().at(1).buttonTexts.value(QMessageBox::Yes),
             QStringLiteral("Synchronisation ausschalten"));
    QCOMPARE(sync.fileCount(), 1);
}

// Only a plain file counts as the Dropbox copy: under a link, a FIFO or a
// folder of the document's name nothing is copied, read or deleted, and
// the message shows the names as they are.
void TstDropboxExchange::notAFileInAppFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
}

void TstDropboxExchange::notAFileInAppFolder()
{
    QFETCH(QString, kind);
    const QString local = document(QStringLiteral("doc.wj2"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(outside, copy));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(copy));
    const QByteArray localBefore = KvxTest::fileHash(local);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    m_user.path = local;
    QVERIFY(!sync.start());
    QVERIFY(allPlainText(boxes));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(texts(boxes)));
    QCOMPARE(sync.fileCount(), 0);

    // Listed already (the name was taken over afterwards): the run leaves
    // everything as it is and the document listed.
    sync.addSyncFile(local, QFileInfo(local).lastModified());
    boxes.clear();
    QCOMPARE(sync.syncFile(local, m_appFolder), SyncResult::NotAPlainFile);
    QVERIFY(allPlainText(boxes));
    QCOMPARE(sync.fileCount(), 1);
    QVERIFY(!sync.hasNewerDropboxVersion(local));
    QCOMPARE(KVXFileCopy::entryAt(copy), KVXFileCopy::Entry::Other);
    QCOMPARE(KvxTest::fileHash(local), localBefore);
    QFile file(outside);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

// Names from the user or another device are shown as plain text; a line
// break in a document's name, which would split it in every list, keeps it
// from being switched on.
void TstDropboxExchange::unusualNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("switchedOn");
    QTest::newRow("markup in the name") << "a<b>b.wj2" << true;
    QTest::newRow("line break in the name") << "zeilen\numbruch.wj2" << false;
}

void TstDropboxExchange::unusualNames()
{
    QFETCH(QString, name);
    QFETCH(bool, switchedOn);
    const QString local = document(name);
    QVERIFY(!local.isEmpty());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    m_user.path = local;
    QCOMPARE(sync.start(), switchedOn);
    QVERIFY(allPlainText(boxes));
    QCOMPARE(QFileInfo::exists(appPath(name)), switchedOn);
    // Nothing but the document and, once one is synchronised, the suggestion
    // texts' exchange file: no temporary copy is left behind.
    QStringList entries
        = QDir(m_appFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(entries.removeAll(QStringLiteral("Completer.xml")), switchedOn ? 1 : 0);
    QCOMPARE(entries.size(), switchedOn ? 1 : 0);
    QCOMPARE(sync.fileCount(), switchedOn ? 1 : 0);
    if (!switchedOn)
        QVERIFY(boxes.lastText().contains(name));
}

void TstDropboxExchange::dropboxBackupNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << "Bau.wj2" << QStringList() << "Bau.dropbox_backup.wj2";
    QTest::newRow("two taken") << "Bau.wj2"
                               << QStringList { "Bau.dropbox_backup.wj2",
                                                "Bau.dropbox_backup.01.wj2" }
                               << "Bau.dropbox_backup.02.wj2";
    QStringList nine { "Bau.dropbox_backup.wj2" };
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("Bau.dropbox_backup.0%1.wj2").arg(i);
    QTest::newRow("tenth") << "Bau.wj2" << nine << "Bau.dropbox_backup.10.wj2";
    // Only the suffix at the end goes: the text elsewhere in a name is the user's.
    QTest::newRow(".wj2 inside the name")
        << "a.wj2b.wj2" << QStringList() << "a.wj2b.dropbox_backup.wj2";
    QTest::newRow(".wj2 inside, no suffix")
        << "Bau.wj2.alt" << QStringList() << "Bau.wj2.alt.dropbox_backup.wj2";
}

void TstDropboxExchange::dropboxBackupNames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &name : existing) {
        QFile file(m_docs + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    QCOMPARE(KVXDropboxSync::backupFileName(m_docs, fileName),
             m_docs + QLatin1Char('/') + expected);
}

// A Dropbox copy the client has not finished, or one cut short on the way,
// is newer than the local document but never takes its place: the local
// file stays byte for byte, no backup turns over, the message names the
// copy, and the document stays listed for the next run.
void TstDropboxExchange::damagedDropboxCopyIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut to half its bytes") << "half";
    QTest::newRow("only the first page") << "firstpage";
    QTest::newRow("empty") << "empty";
    QTest::newRow("not a database") << "text";
}

void TstDropboxExchange::damagedDropboxCopyIsRefused()
{
    QFETCH(QString, damage);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 30, QStringLiteral("Dropbox")).size() > 0);
    {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray whole = file.readAll();
        QByteArray damaged = whole.left(whole.size() / 2);
        if (damage == QLatin1String("firstpage"))
            damaged = whole.left(4096);
        else if (damage == QLatin1String("empty"))
            damaged.clear();
        else if (damage == QLatin1String("text"))
            damaged = "Dies ist kein Werkjournal.\n";
        QVERIFY(file.resize(0));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(damaged), qint64(damaged.size()));
    }
    QVERIFY(setTime(local, m_base));
    QVERIFY(setTime(copy, m_base.addSecs(60)));
    const QByteArray before = KvxTest::fileHash(local);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    sync.addSyncFile(local, m_base);
    boxes.clear();

    QCOMPARE(sync.syncFile(local, QDir::toNativeSeparators(m_appFolder)),
             SyncResult::DownloadFailed);

    QCOMPARE(KvxTest::fileHash(local), before);
    QCOMPARE(statSeconds(local), m_base.toSecsSinceEpoch());
    QVERIFY(!QFileInfo::exists(local + QStringLiteral(".bak")));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().at(0).icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("unvollständig oder beschädigt"))
                 && boxes.lastText().contains(QDir::toNativeSeparators(copy)),
             qPrintable(boxes.lastText()));
    QVERIFY(sync.isSyncFile(local));
    QCOMPARE(sync.lastSyncTime(local), m_base);
    QCOMPARE(QDir(m_docs).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
             QStringList());
    QCOMPARE(projectNameInFile(local), QStringLiteral("Lokal"));
}

// Two accounts share one Dropbox folder. pcA edits offline while pcB saves
// and uploads; pcA's next start resolves the conflict for its own version.
// That decision holds: pcB takes it at its next start without a conflict of
// its own, pcA's following start finds nothing to do, and the user saw one
// message, which names where pcB's version is kept.
void TstDropboxExchange::resolvedConflictHoldsOnBothPCs()
{
    const QString settingsFile = QSettings().fileName();
    const QString settingsRoot = QFileInfo(QFileInfo(settingsFile).absolutePath()).absolutePath();
    struct SettingsPathGuard
    {
        QString root;
        ~SettingsPathGuard()
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root);
        }
    } guard { settingsRoot };
    auto account = [this](const QString &name) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir->filePath(QStringLiteral("settings-") + name));
    };

    const QString docsA = m_dir->filePath(QStringLiteral("pcA"));
    const QString docsB = m_dir->filePath(QStringLiteral("pcB"));
    QVERIFY(QDir().mkpath(docsA));
    QVERIFY(QDir().mkpath(docsB));
    const QString localA = docsA + QStringLiteral("/doc.wj2");
    const QString localB = docsB + QStringLiteral("/doc.wj2");
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QDateTime synced = m_base;

    // Both PCs in step on the first version.
    QVERIFY(!KvxTest::savedDocument(localA, 1, QStringLiteral("Start")).isEmpty());
    QVERIFY(QFile::copy(localA, localB));
    QVERIFY(QFile::copy(localA, copy));
    // pcA edits while its Dropbox client is offline.
    QVERIFY(!KvxTest::savedDocument(m_dir->filePath(QStringLiteral("a.wj2")), 1,
                                    QStringLiteral("Fassung A"))
                 .isEmpty());
    QVERIFY(QFile::remove(localA));
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("a.wj2")), localA));
    QVERIFY(setTime(localA, synced.addSecs(100)));
    // pcB saves and uploads: its file and the Dropbox copy carry its time.
    QVERIFY(!KvxTest::savedDocument(m_dir->filePath(QStringLiteral("b.wj2")), 1,
                                    QStringLiteral("Fassung B"))
                 .isEmpty());
    QVERIFY(QFile::remove(localB));
    QVERIFY(QFile::copy(m_dir->filePath(QStringLiteral("b.wj2")), localB));
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::copy(localB, copy));
    QVERIFY(setTime(localB, synced.addSecs(200)));
    QVERIFY(setTime(copy, synced.addSecs(200)));
    account(QStringLiteral("A"));
    storeSyncList({ { localA, synced } });
    account(QStringLiteral("B"));
    storeSyncList({ { localB, synced.addSecs(200) } });

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    account(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.fileCount(), 1);
        pcA.syncAll();
    }
    QCOMPARE(boxes.requests().size(), 1);
    const QString keptB = docsA + QStringLiteral("/doc.dropbox_backup.wj2");
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(keptB)),
             qPrintable(boxes.lastText()));
    QCOMPARE(projectNameInFile(keptB), QStringLiteral("Fassung B"));
    QCOMPARE(projectNameInFile(copy), QStringLiteral("Fassung A"));

    account(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.fileCount(), 1);
        pcB.syncAll();
    }
    QVERIFY2(boxes.requests().size() == 1, qPrintable(texts(boxes)));
    QCOMPARE(projectNameInFile(localB), QStringLiteral("Fassung A"));
    QCOMPARE(projectNameInFile(localB + QStringLiteral(".bak")), QStringLiteral("Fassung B"));

    account(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.fileCount(), 1);
        pcA.syncAll();
        QVERIFY(pcA.filesWithNewerDropboxVersion().isEmpty());
    }
    QVERIFY2(boxes.requests().size() == 1, qPrintable(texts(boxes)));
    QCOMPARE(projectNameInFile(localA), QStringLiteral("Fassung A"));
    QCOMPARE(projectNameInFile(copy), QStringLiteral("Fassung A"));
    QCOMPARE(statSeconds(localA), statSeconds(copy));
    QCOMPARE(statSeconds(localB), statSeconds(copy));
}

void TstDropboxExchange::conflictIsToldWithItsOutcome_data()
{
    QTest::addColumn<QString>("full"); // the copy that finds the disk full: "", "backup", "upload"
    QTest::addColumn<KVXDropboxSync::SyncResult>("result");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("both copies go through")
        << QString() << SyncResult::ConflictResolved
        << QStringLiteral("Die Dropbox-Datei wurde durch die lokale Datei ersetzt.");
    QTest::newRow("disk full at the backup")
        << QStringLiteral("backup") << SyncResult::ConflictBackupFailed
        << QStringLiteral("Backup der Dropbox-Datei ist fehlgeschlagen.");
    QTest::newRow("disk full at the upload")
        << QStringLiteral("upload") << SyncResult::ConflictBackupFailed
        << QStringLiteral("Die Dropbox-Datei wurde nicht durch die lokale Datei ersetzt");
}

// Both files changed since the last synchronisation: one message, after the
// copies, says what became of them; none announces a replacement that then
// fails.
void TstDropboxExchange::conflictIsToldWithItsOutcome()
{
    QFETCH(QString, full);
    QFETCH(KVXDropboxSync::SyncResult, result);
    QFETCH(QString, outcome);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(KvxTest::savedDocument(copy, 1, QStringLiteral("Dropbox")).size() > 0);
    QVERIFY(setTime(local, m_base.addSecs(60)));
    QVERIFY(setTime(copy, m_base.addSecs(120)));
    const QString kept = m_docs + QStringLiteral("/doc.dropbox_backup.wj2");
    const QByteArray copyBefore = KvxTest::fileHash(copy);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    sync.addSyncFile(local, m_base);
    boxes.clear();
    const QFileInfo refused(full == QLatin1String("backup") ? kept : copy);
    if (!full.isEmpty())
        kvxHooks().fileCopyFault = [refused](const QString &to) {
            return QFileInfo(to) == refused ? qint64(4096) : qint64(-1);
        };
    QCOMPARE(sync.syncFile(local, QDir::toNativeSeparators(m_appFolder)), result);
    kvxHooks().fileCopyFault = nullptr;

    QVERIFY2(boxes.requests().size() == 1, qPrintable(texts(boxes)));
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Es ist ein Datei-Konflikt entstanden"))
                 && boxes.lastText().contains(outcome)
                 && !boxes.lastText().contains(QStringLiteral(" wird durch die lokale Datei")),
             qPrintable(boxes.lastText()));
    QCOMPARE(projectNameInFile(local), QStringLiteral("Lokal"));
    if (full.isEmpty()) {
        QCOMPARE(projectNameInFile(copy), QStringLiteral("Lokal"));
    } else {
        QCOMPARE(KvxTest::fileHash(copy), copyBefore);
    }
    if (full != QLatin1String("backup")) {
        QCOMPARE(projectNameInFile(kept), QStringLiteral("Dropbox"));
        QVERIFY(boxes.lastText().contains(QDir::toNativeSeparators(kept)));
    }
    if (full == QLatin1String("upload"))
        QVERIFY2(boxes.lastText().contains(
                     QStringLiteral("Fehler %1\n").arg(int(QFileDevice::WriteError))),
                 qPrintable(boxes.lastText()));
}

// A copy killed midway leaves its temporary file beside the target; the next
// synchronisation of the document, at start-up or at open, removes it on
// both sides. One that a running copy still holds stays, as do other names.
void TstDropboxExchange::cutShortCopiesAreRemoved()
{
    const QString local = document(QStringLiteral("doc.wj2"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(QFile::copy(local, copy));
    QVERIFY(setTime(local, m_base));
    QVERIFY(setTime(copy, m_base));
    storeSyncList({ { QFileInfo(local).absoluteFilePath(), m_base } });
    const QStringList left { m_docs + QStringLiteral("/~doc.wj2.~kvxdesk-Ab12Cd.tmp"),
                             m_appFolder + QStringLiteral("/~doc.wj2.~kvxdesk-Zz99yy.tmp") };
    // A name without the program's mark is the user's, however alike.
    const QStringList kept { m_docs + QStringLiteral("/~doc.wj2.~kvxdesk-Ab12Cd.tmp.txt"),
                             m_docs + QStringLiteral("/~other.wj2.~kvxdesk-Ab12Cd.tmp"),
                             m_docs + QStringLiteral("/~doc.wj2.Ab12Cd.tmp"),
                             m_docs + QStringLiteral("/~doc.wj2.notiz1.tmp"),
                             m_docs + QStringLiteral("/~doc.wj2.~kvxdesk-Held01.tmp") };
    auto leave = [&]() {
        for (const QString &path : left + kept) {
            if (!QFileInfo::exists(path) && !QFile::copy(local, path))
                return false;
        }
        return true;
    };
    QVERIFY(leave());
    const int held = ::open(QFile::encodeName(kept.last()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDropboxSync sync(m_user);
        sync.syncAll();
        for (const QString &path : left)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(leave());
        sync.syncBeforeOpen(local);
        for (const QString &path : left)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    ::close(held);
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
}

// With the Dropbox folder out of reach, the start-up run, an open, the
// suggestion exchange and the closing offer say so once in all; the offer to
// switch everything off says what that does, and declining it keeps the
// documents listed.
void TstDropboxExchange::outageIsOneNoticePerRun_data()
{
    QTest::addColumn<bool>("hostDbMissing"); // else the app folder is missing
    QTest::newRow("host.db unreadable") << true;
    QTest::newRow("app folder missing") << false;
}

void TstDropboxExchange::outageIsOneNoticePerRun()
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
    KVXDropboxSync sync(m_user);
    sync.syncAll();
    sync.syncBeforeOpen(local);
    QVERIFY(!sync.syncCompleterTexts());
    QVERIFY(sync.filesWithNewerDropboxVersion().isEmpty());
    sync.offerSyncBeforeClose();
    sync.syncBeforeOpen(local);
    sync.syncAll();
    QCOMPARE(sync.fileCount(), 1);

    int notices = 0;
    int offers = 0;
    for (const KVXMessage::Request &request : boxes.requests()) {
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
    QVERIFY2(offers == 1, qPrintable(texts(boxes)));
    QCOMPARE(boxes.requests().size(), notices + offers);
}

// Switching on is refused before anything is copied or listed: for a file
// the user protected against writing (its mode, which root's right to write
// anyway does not change), for an older file format the user does not want
// converted, and for a new document whose save dialog was cancelled.
void TstDropboxExchange::switchOnRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<int>("saves");
    QTest::newRow("write-protected file") << "readonly" << false << 0;
    QTest::newRow("older format, conversion declined") << "older" << false << 0;
    QTest::newRow("older format, converted") << "older-ok" << true << 1;
    QTest::newRow("new document, save dialog cancelled") << "new" << false << 0;
    QTest::newRow("new document, saved") << "new-ok" << true << 1;
}

void TstDropboxExchange::switchOnRefusals()
{
    QFETCH(QString, kind);
    QFETCH(bool, switchedOn);
    QFETCH(int, saves);
    const QString local = document(QStringLiteral("doc.wj2"));
    m_user.path = local;
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    if (kind == QLatin1String("readonly")) {
        QVERIFY(QFile::setPermissions(
            local, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else if (kind.startsWith(QLatin1String("older"))) {
        m_user.upgraded = true;
        boxes.queueAnswer(QMessageBox::Ok); // "Vorgang fortsetzen?"
        boxes.queueAnswer(kind == QLatin1String("older") ? QMessageBox::Cancel : QMessageBox::Ok);
    } else {
        m_user.isNew = true;
        m_user.path = m_dir->filePath(QStringLiteral("tmp/neu.wj2"));
        if (kind == QLatin1String("new-ok"))
            m_user.newPath = m_docs + QStringLiteral("/neu.wj2");
        boxes.queueAnswer(QMessageBox::Ok);
        boxes.queueAnswer(QMessageBox::Save); // "neues Dokument": save it
    }
    const QByteArray before = KvxTest::fileHash(local);
    KVXDropboxSync sync(m_user);

    QCOMPARE(sync.start(), switchedOn);

    QCOMPARE(m_user.saves.size(), saves);
    QCOMPARE(sync.fileCount(), switchedOn ? 1 : 0);
    QVERIFY(allPlainText(boxes));
    const QStringList inAppFolder = QDir(m_appFolder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(inAppFolder.filter(QStringLiteral(".wj2")).size(), switchedOn ? 1 : 0);
    if (kind == QLatin1String("readonly")) {
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("schreibgeschützt")),
                 qPrintable(boxes.lastText()));
        QCOMPARE(KvxTest::fileHash(local), before);
    }
    if (kind == QLatin1String("new-ok"))
        QVERIFY(sync.isSyncFile(m_docs + QStringLiteral("/neu.wj2")));
}

// A Dropbox copy of the document's name that came from elsewhere, or that
// belongs to another listed document of the same name: switching on is
// refused with the message of each case, and the copy stays as it is.
void TstDropboxExchange::nameClashes_data()
{
    QTest::addColumn<bool>("otherListed");
    QTest::addColumn<QString>("says");
    QTest::newRow("copy from another source")
        << false
        << "Es existiert bereits ein Dokument gleichen Namens im Dropbox Ordner, das aus "
           "anderer Quelle stammt.";
    QTest::newRow("another listed document of the same name")
        << true
        << "Sie haben die Synchronisation bereits für ein anderes Dokument gleichen "
           "Namens eingeschaltet";
}

void TstDropboxExchange::nameClashes()
{
    QFETCH(bool, otherListed);
    QFETCH(QString, says);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(!KvxTest::savedDocument(copy, 1, QStringLiteral("Fremd")).isEmpty());
    const QString other = m_dir->filePath(QStringLiteral("anderswo/doc.wj2"));
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    if (otherListed)
        storeSyncList({ { other, m_base } });
    const QByteArray copyBefore = KvxTest::fileHash(copy);
    m_user.path = local;

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    QVERIFY(!sync.start());

    QCOMPARE(boxes.requests().last().icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(says), qPrintable(boxes.lastText()));
    QVERIFY(boxes.lastText().contains(local));
    if (otherListed)
        QVERIFY(boxes.lastText().contains(other));
    QVERIFY(!sync.isSyncFile(local));
    QCOMPARE(sync.fileCount(), otherListed ? 1 : 0);
    QCOMPARE(KvxTest::fileHash(copy), copyBefore);
}

// Switching off while the mobile device's changes wait and the document has
// edits of its own: the conflict box's three answers. Taking the device's
// version replaces the local file and opens it again; keeping the edits
// offers to save them; "Abbrechen" changes nothing.
void TstDropboxExchange::switchOffConflict_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<QString>("localHolds");
    QTest::newRow("discard the edits here") << int(QMessageBox::Yes) << true << "Mobil";
    QTest::newRow("discard the device's changes") << int(QMessageBox::No) << true << "Lokal";
    QTest::newRow("Abbrechen") << int(QMessageBox::Cancel) << false << "Lokal";
}

void TstDropboxExchange::switchOffConflict()
{
    QFETCH(int, answer);
    QFETCH(bool, switchedOff);
    QFETCH(QString, localHolds);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(!KvxTest::savedDocument(copy, 1, QStringLiteral("Mobil")).isEmpty());
    QVERIFY(setTime(local, m_base));
    QVERIFY(setTime(copy, m_base.addSecs(60)));
    storeSyncList({ { QFileInfo(local).absoluteFilePath(), m_base } });
    m_user.path = local;
    m_user.unsaved = true;

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    boxes.queueAnswer(QMessageBox::Ok); // "Vorgang fortsetzen?"
    boxes.queueAnswer(QMessageBox::StandardButton(answer));
    boxes.queueAnswer(QMessageBox::Yes); // "Änderungen jetzt speichern"
    KVXDropboxSync sync(m_user);

    QCOMPARE(sync.stop(), switchedOff);

    QCOMPARE(boxes.requests().at(1).title, QStringLiteral("Dropbox Konflikt"));
    QCOMPARE(boxes.requests().at(1).buttonTexts.value(QMessageBox::Yes),
             QStringLiteral("aktuelle Änderungen verwerfen"));
    QCOMPARE(boxes.requests().at(1).buttonTexts.value(QMessageBox::No),
             QStringLiteral("Änderungen des Mobilgeräts verwerfen"));
    QCOMPARE(projectNameInFile(local), localHolds);
    QCOMPARE(sync.isSyncFile(local), !switchedOff);
    QCOMPARE(QFileInfo::exists(copy), !switchedOff);
    const bool tookDevice = answer == QMessageBox::Yes;
    QCOMPARE(m_user.closes, tookDevice ? 1 : 0);
    QCOMPARE(m_user.reopened, tookDevice ? QStringList { local } : QStringList());
    QCOMPARE(m_user.saves.size(), answer == QMessageBox::No ? 1 : 0);
    if (tookDevice)
        QCOMPARE(projectNameInFile(local + QStringLiteral(".bak")), QStringLiteral("Lokal"));
}

// Switching off asks which copy is newer as the synchronisation does, the
// last synchronisation's second included: whichever copy's bytes changed
// within that second is the newer one, and the other PC's work in the
// Dropbox copy is taken over, not removed with it.
void TstDropboxExchange::switchOffTakesSameSecondCopy_data()
{
    QTest::addColumn<bool>("dropboxChanged");
    QTest::addColumn<QString>("localHolds");
    QTest::newRow("another PC's copy in the same second") << true << "Mobil";
    QTest::newRow("the local file in the same second") << false << "Lokal neu";
}

void TstDropboxExchange::switchOffTakesSameSecondCopy()
{
    QFETCH(bool, dropboxChanged);
    QFETCH(QString, localHolds);
    const QString local = document(QStringLiteral("doc.wj2"), QStringLiteral("Lokal"));
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(QFile::copy(local, copy));
    QVERIFY(setTime(local, m_base));
    QVERIFY(setTime(copy, m_base));
    storeSyncList({ { QFileInfo(local).absoluteFilePath(), m_base } });
    {
        KVXDropboxSync synced(m_user);
        QVERIFY(synced.setLastSyncTime(local));
    }
    const QString changed = dropboxChanged ? copy : local;
    QVERIFY(QFile::remove(changed));
    QVERIFY(!KvxTest::savedDocument(changed, 1, localHolds).isEmpty());
    QVERIFY(setTime(changed, m_base));
    m_user.path = local;

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);
    QVERIFY(sync.stop());

    QCOMPARE(projectNameInFile(local), localHolds);
    QVERIFY(!sync.isSyncFile(local));
    QVERIFY(!QFileInfo::exists(copy));
}

// Switching off when the app folder or the document's copy in it is gone:
// the problem is named and switching off offered; only "Synchronisation
// ausschalten" takes the document off the list.
void TstDropboxExchange::switchOffWithoutAppFolderOrCopy_data()
{
    QTest::addColumn<bool>("appFolderGone"); // else only the copy is gone
    QTest::addColumn<bool>("agree");
    QTest::newRow("app folder missing, switched off") << true << true;
    QTest::newRow("app folder missing, Abbrechen") << true << false;
    QTest::newRow("copy missing, switched off") << false << true;
    QTest::newRow("copy missing, Abbrechen") << false << false;
}

void TstDropboxExchange::switchOffWithoutAppFolderOrCopy()
{
    QFETCH(bool, appFolderGone);
    QFETCH(bool, agree);
    const QString local = document(QStringLiteral("doc.wj2"));
    const QByteArray before = KvxTest::fileHash(local);
    storeSyncList({ { QFileInfo(local).absoluteFilePath(), m_base } });
    if (appFolderGone)
        QVERIFY(QDir(m_appFolder).removeRecursively());
    m_user.path = local;

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    boxes.queueAnswer(QMessageBox::Ok); // "Vorgang fortsetzen?"
    boxes.queueAnswer(agree ? QMessageBox::Yes : QMessageBox::No);
    KVXDropboxSync sync(m_user);

    QCOMPARE(sync.stop(), agree);

    const KVXMessage::Request &offer = boxes.requests().at(1);
    QCOMPARE(offer.title, QStringLiteral("Dropbox Fehler"));
    QCOMPARE(offer.buttonTexts.value(QMessageBox::Yes),
             QStringLiteral("Synchronisation ausschalten"));
    QVERIFY2(offer.text.contains(appFolderGone ? QStringLiteral("Der Unterordner")
                                               : QStringLiteral("Die Datei doc.wj2 existiert "
                                                                "nicht")),
             qPrintable(offer.text));
    QCOMPARE(sync.isSyncFile(local), !agree);
    // The question, the offer and, when agreed, that it is off: no notice of
    // an outage on top of the offer that already named the problem.
    QVERIFY2(boxes.requests().size() == (agree ? 3 : 2), qPrintable(texts(boxes)));
    if (agree)
        QVERIFY(boxes.lastText().startsWith(
            QStringLiteral("Die Synchronisation über Dropbox wurde ausgeschaltet.")));
    QCOMPARE(KvxTest::fileHash(local), before);
}

// When the program closes, documents whose Dropbox copy changed since their
// last synchronisation are named, and a run is offered; declining leaves
// every file as it is.
void TstDropboxExchange::closingOffersNewerVersions_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("synchronise now") << true;
    QTest::newRow("Abbrechen") << false;
}

void TstDropboxExchange::closingOffersNewerVersions()
{
    QFETCH(bool, accept);
    const QString inStep = document(QStringLiteral("a.wj2"));
    const QString changed = document(QStringLiteral("b.wj2"), QStringLiteral("Lokal"));
    QVERIFY(QFile::copy(inStep, appPath(QStringLiteral("a.wj2"))));
    QVERIFY(!KvxTest::savedDocument(appPath(QStringLiteral("b.wj2")), 1, QStringLiteral("Mobil"))
                 .isEmpty());
    for (const QString &path : { inStep, changed, appPath(QStringLiteral("a.wj2")) })
        QVERIFY(setTime(path, m_base));
    QVERIFY(setTime(appPath(QStringLiteral("b.wj2")), m_base.addSecs(30)));
    storeSyncList({ { QFileInfo(inStep).absoluteFilePath(), m_base },
                    { QFileInfo(changed).absoluteFilePath(), m_base } });

    KVXMessage::Recorder boxes(accept ? QMessageBox::Yes : QMessageBox::No);
    KVXDropboxSync sync(m_user);
    sync.offerSyncBeforeClose();

    QCOMPARE(boxes.requests().size(), 1);
    const KVXMessage::Request &offer = boxes.requests().first();
    QCOMPARE(offer.title, QStringLiteral("Dropbox Synchronisation"));
    QCOMPARE(offer.buttonTexts.value(QMessageBox::Yes),
             QStringLiteral("Dropbox-Synchronisation starten"));
    QVERIFY(offer.text.contains(QFileInfo(changed).absoluteFilePath()));
    QVERIFY(!offer.text.contains(QFileInfo(inStep).absoluteFilePath()));
    QCOMPARE(projectNameInFile(changed),
             accept ? QStringLiteral("Mobil") : QStringLiteral("Lokal"));
    QCOMPARE(sync.filesWithNewerDropboxVersion().isEmpty(), accept);
}

// Completer.xml lives as long as some document is synchronised: the first
// one listed makes it, the last one leaving removes it with its time.
void TstDropboxExchange::lastDocumentLeavingRemovesCompleterFile()
{
    const QString a = document(QStringLiteral("a.wj2"));
    const QString b = document(QStringLiteral("b.wj2"));
    const QString exchangeFile = KVXCompleterExchange::fileName(m_appFolder);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDropboxSync sync(m_user);

    sync.addSyncFile(a, m_base);
    QVERIFY(QFileInfo::exists(exchangeFile));
    sync.addSyncFile(b, m_base);
    KVXCompleterExchange::setLastSync(m_base);
    sync.removeSyncFile(a);
    QVERIFY(QFileInfo::exists(exchangeFile));
    sync.removeSyncFile(b);
    QVERIFY(!QFileInfo::exists(exchangeFile));
    QVERIFY(!KVXCompleterExchange::lastSync().isValid());
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));

    // Switching everything off at once does the same.
    sync.addSyncFile(a, m_base);
    QVERIFY(QFileInfo::exists(exchangeFile));
    sync.stopAll(false);
    QVERIFY(!QFileInfo::exists(exchangeFile));
    QCOMPARE(sync.fileCount(), 0);
}

// A Completer.xml this PC refuses stays refused until its writer writes it
// again: the read error is told at the first exchange of the run only, and
// the suggestion texts stay as they were every time. A FIFO under the name
// holds up nothing: it is neither read nor replaced, and said at once.
void TstDropboxExchange::refusedCompleterFileToldOncePerRun_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("exchangedBefore");
    QTest::newRow("not well-formed") << false << false;
    QTest::newRow("a FIFO, never exchanged") << true << false;
    QTest::newRow("a FIFO, exchanged before") << true << true;
}

void TstDropboxExchange::refusedCompleterFileToldOncePerRun()
{
    QFETCH(bool, fifo);
    QFETCH(bool, exchangedBefore);
    storeSyncList({ { m_docs + QStringLiteral("/doc.wj2"), m_base } });
    const QString exchangeFile = KVXCompleterExchange::fileName(m_appFolder);
    if (fifo) {
        QCOMPARE(::mkfifo(QFile::encodeName(exchangeFile).constData(), 0600), 0);
    } else {
        QFile file(exchangeFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<Settings><Deutsch><a>text</b></Deutsch>");
    }
    if (exchangedBefore)
        KVXCompleterExchange::setLastSync(QDateTime::currentDateTime().addDays(1));
    auto settingsBytes = []() {
        QSettings settings;
        settings.sync();
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = settingsBytes();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    KVXDropboxSync sync(m_user);

    QVERIFY(!sync.syncCompleterTexts());
    QVERIFY(!sync.syncCompleterTexts());
    completerTextsChanged()->mark();
    QVERIFY(!sync.syncCompleterTexts());
    completerTextsChanged()->clear();

    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title,
             QStringLiteral("Fehler bei Synchronisation der Autovervollständigen-Texte"));
    QVERIFY(boxes.lastText().contains(QDir::toNativeSeparators(exchangeFile)));
    if (fifo)
        QVERIFY2(boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
                 qPrintable(boxes.lastText()));
    QVERIFY(QFileInfo::exists(exchangeFile));
    QCOMPARE(QFileInfo(exchangeFile).isFile(), !fifo);
    QCOMPARE(settingsBytes(), before);

    // Another run tells it again.
    KVXDropboxSync nextRun(m_user);
    QVERIFY(!nextRun.syncCompleterTexts());
    QCOMPARE(boxes.requests().size(), 2);
}

KVX_TEST_MAIN(TstDropboxExchange, KvxTest::DocumentApp)
#include "tst_dropboxexchange.moc"

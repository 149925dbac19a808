// Two accounts, each with a home folder of its own whose host.db names the
// same Dropbox folder, keep one document in step through it. What either PC
// or the mobile device leaves there, and what a crash or a damaged file
// leaves on a PC, never costs the user a document or work: after every step
// the files are compared with cmp and read with SQLite.
#include "core/kvxmessage.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "exchange/kvxdropboxsync.h"
#include "tests/common/documentfixture.h"
#include "tests/common/dropboxhome.h"
#include "tests/common/dropboxtestuser.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using SyncResult = KVXDropboxSync::SyncResult;
Q_DECLARE_METATYPE(KVXDropboxSync::SyncResult)

namespace {

bool cmp(const QString &a, const QString &b)
{
    return QProcess::execute(QStringLiteral("cmp"), { QStringLiteral("-s"), a, b }) == 0;
}

// Statements on a closed file through SQLite's own interface, as another
// program writes it.
bool sqlExec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        == SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QString reports(const QString &path)
{
    return KvxTest::sqlite(path, QStringLiteral("SELECT count(*) FROM entry"));
}

QString project(const QString &path)
{
    return KvxTest::sqlite(path, QStringLiteral("SELECT name FROM kvx WHERE id = 1"));
}

// The user who picks a document in the app folder and a folder for it.
class TakeOverUser : public KvxTest::DropboxUser
{
public:
    QString source;
    QString folder;
    QString chooseDropboxDocument(const QString &) override { return source; }
    QString chooseTakeOverFolder() override { return folder; }
};

} // namespace

class TstDropboxTwoPcs : public QObject, protected KvxTest::DropboxHome
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void takeOverNeverOntoItsSource_data();
    void takeOverNeverOntoItsSource();
    void takeOverSetsCrashedWorkAside_data();
    void takeOverSetsCrashedWorkAside();
    void switchOffKeepsTheOnlyCopy_data();
    void switchOffKeepsTheOnlyCopy();
    void changeInTheSecondOfTheLastSyncTravels_data();
    void changeInTheSecondOfTheLastSyncTravels();
    void downloadSetsCrashedWorkAside_data();
    void downloadSetsCrashedWorkAside();
    void onlyWholeDocumentIsDownloaded_data();
    void onlyWholeDocumentIsDownloaded();
    void damagedLocalDocumentIsNeverUploaded_data();
    void damagedLocalDocumentIsNeverUploaded();
    void workingCopyNotOursIsNeverDeleted_data();
    void workingCopyNotOursIsNeverDeleted();
    void takeOverOnlyOfAWholeDocument_data();
    void takeOverOnlyOfAWholeDocument();
    void refusedDownloadSaysWhereWorkIsAside_data();
    void refusedDownloadSaysWhereWorkIsAside();
    void copyInWalModeLeavesNothingBeside_data();
    void copyInWalModeLeavesNothingBeside();

private:
    QString localOf(const QString &pc) const
    {
        return m_dir->filePath(QStringLiteral("pc%1/doc.wj2").arg(pc));
    }
    // Both PCs and the Dropbox copy in step on one version at time synced,
    // listed by the program's own code on each PC.
    void bothInStep(const QDateTime &synced);
    // The Dropbox folder's copy after both PCs brought it into step:
    // nothing is left to do on either, and nobody is told anything.
    void stillInStepForTwoRounds();

    KvxTest::DropboxUser m_user;
};

void TstDropboxTwoPcs::init()
{
    m_user.reset();
    setUpDropboxHome();
    setUpTwoPcs();
}

void TstDropboxTwoPcs::cleanup()
{
    tearDownTwoPcs();
    tearDownDropboxHome();
}

void TstDropboxTwoPcs::bothInStep(const QDateTime &synced)
{
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(place(localOf(QStringLiteral("A")), 1, QStringLiteral("Start")));
    QVERIFY(QFile::copy(localOf(QStringLiteral("A")), localOf(QStringLiteral("B"))));
    QVERIFY(QFile::copy(localOf(QStringLiteral("A")), copy));
    for (const QString &path : { localOf(QStringLiteral("A")), localOf(QStringLiteral("B")), copy })
        QVERIFY(setTime(path, synced));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    for (const QString &pc : { QStringLiteral("A"), QStringLiteral("B") }) {
        use(pc);
        KVXDropboxSync sync(m_user);
        // Listed as a copy in or out of the Dropbox folder lists it.
        sync.addSyncFile(localOf(pc), synced);
        QVERIFY(sync.setLastSyncTime(localOf(pc)));
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
}

void TstDropboxTwoPcs::stillInStepForTwoRounds()
{
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    for (int round = 0; round < 2; ++round) {
        for (const QString &pc : { QStringLiteral("A"), QStringLiteral("B") }) {
            use(pc);
            KVXDropboxSync sync(m_user);
            QCOMPARE(sync.fileCount(), 1);
            QCOMPARE(sync.syncFile(localOf(pc), QDir::toNativeSeparators(m_appFolder)),
                     SyncResult::InStep);
            QVERIFY(sync.filesWithNewerDropboxVersion().isEmpty());
            QVERIFY(cmp(localOf(pc), copy));
        }
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
}

// A document the mobile device left only in the app folder is never taken
// over onto itself: not by choosing the app folder, not through a link to
// it. Nothing is listed, so no later switch-off can delete the only copy.
void TstDropboxTwoPcs::takeOverNeverOntoItsSource_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the app folder itself") << false;
    QTest::newRow("a link to the app folder") << true;
}

void TstDropboxTwoPcs::takeOverNeverOntoItsSource()
{
    QFETCH(bool, throughLink);
    const QString source = appPath(QStringLiteral("mobil.wj2"));
    QVERIFY(place(source, 3, QStringLiteral("Mobil")));
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(source, reference));
    use(QStringLiteral("B"));
    TakeOverUser user;
    user.source = source;
    user.folder = m_appFolder;
    if (throughLink) {
        user.folder = m_dir->filePath(QStringLiteral("pcB/Ablage"));
        QVERIFY(QFile::link(m_appFolder, user.folder));
    }

    // OK to every notice, and "Datei ersetzen" when asked.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDropboxSync sync(user);
        sync.takeOverNewDocument();
        QCOMPARE(sync.fileCount(), 0);
        QVERIFY(sync.stop());
    }
    QVERIFY(cmp(source, reference));
    QCOMPARE(reports(source), QStringLiteral("3"));
    QCOMPARE(project(source), QStringLiteral("Mobil"));
    QVERIFY2(texts(boxes).contains(QStringLiteral("ist die Datei im Dropbox-Ordner selbst")),
             qPrintable(texts(boxes)));
    QVERIFY(!QFileInfo::exists(source + QStringLiteral(".workingcopy")));
}

// A put its document into the app folder; on B a document of that name was
// open when B's program was killed, with nine reports in its working copy
// that its file lacks (or the file is gone and only the working copy stayed).
// Taking A's document over onto that name sets B's working copy aside beside
// the document, as a download does, and says where; nothing of B's work is
// deleted.
void TstDropboxTwoPcs::takeOverSetsCrashedWorkAside_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("Datei ersetzen over a document with crashed work") << true;
    QTest::newRow("free name, a working copy left there") << false;
}

void TstDropboxTwoPcs::takeOverSetsCrashedWorkAside()
{
    QFETCH(bool, targetExists);
    const QString source = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(place(source, 2, QStringLiteral("Fassung A")));
    const QString localB = localOf(QStringLiteral("B"));
    if (targetExists)
        QVERIFY(place(localB, 1, QStringLiteral("Start")));
    const QString workingCopy = localB + QStringLiteral(".workingcopy");
    QVERIFY(place(workingCopy, 9, QStringLiteral("Absturz")));
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(workingCopy, reference));

    use(QStringLiteral("B"));
    TakeOverUser user;
    user.source = source;
    user.folder = m_dir->filePath(QStringLiteral("pcB"));
    // OK to every notice, "Datei ersetzen" when asked, no to opening it.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDropboxSync sync(user);
        sync.takeOverNewDocument();
        QVERIFY2(sync.isSyncFile(localB), qPrintable(texts(boxes)));
    }
    QVERIFY(cmp(localB, source));
    QCOMPARE(project(localB), QStringLiteral("Fassung A"));
    QCOMPARE(reports(localB), QStringLiteral("2"));
    QVERIFY(!QFileInfo::exists(workingCopy));
    const QString aside = m_dir->filePath(QStringLiteral("pcB/doc.unsaved_workingcopy.wj2"));
    QVERIFY(cmp(aside, reference));
    QCOMPARE(reports(aside), QStringLiteral("9"));
    QCOMPARE(project(aside), QStringLiteral("Absturz"));
    bool told = false;
    for (const KVXMessage::Request &request : boxes.requests())
        told = told
            || (request.icon == QMessageBox::Warning
                && request.text.contains(QDir::toNativeSeparators(aside))
                && request.text.contains(QStringLiteral("nicht gespeicherte Änderungen")));
    QVERIFY2(told, qPrintable(texts(boxes)));
    QVERIFY(allPlainText(boxes));
    // The work set aside opens as a document of its own.
    KVXDocument document;
    KVX_VERIFY_OK(document.open(aside));
    QVERIFY(!KvxTest::shown(document.close()));
}

// Switching off deletes the Dropbox copy only where another, whole local
// document stands for it: a document listed as its own Dropbox copy (as an
// older version took one over), or one whose local file is damaged, keeps
// the copy; the document is unlisted all the same, and the user is told.
void TstDropboxTwoPcs::switchOffKeepsTheOnlyCopy_data()
{
    QTest::addColumn<QString>("local"); // "itself" or "damaged"
    QTest::addColumn<QString>("says");
    QTest::newRow("listed as its own Dropbox copy") << "itself"
                                                    << "es wurde nicht gelöscht";
    QTest::newRow("local file cut to half") << "damaged"
                                            << "wurde nicht gelöscht, da das lokale Dokument";
}

void TstDropboxTwoPcs::switchOffKeepsTheOnlyCopy()
{
    QFETCH(QString, local);
    QFETCH(QString, says);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    QVERIFY(place(copy, 3, QStringLiteral("Einzig")));
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(copy, reference));
    QString path = copy;
    if (local == QLatin1String("damaged")) {
        path = localOf(QStringLiteral("B"));
        QVERIFY(QFile::copy(copy, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
        file.close();
    }
    QVERIFY(setTime(path, m_base));
    QVERIFY(setTime(copy, m_base));
    use(QStringLiteral("B"));
    storeSyncList({ { path, m_base } });
    m_user.path = path;

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDropboxSync sync(m_user);
        QVERIFY(sync.stop());
        QCOMPARE(sync.fileCount(), 0);
    }
    QVERIFY(cmp(copy, reference));
    QCOMPARE(reports(copy), QStringLiteral("3"));
    QVERIFY2(boxes.lastText().contains(says), qPrintable(texts(boxes)));
}

// File times keep whole seconds. A change that lands in the second of the
// last synchronisation still reaches the other PC, and the other PC's next
// change does not overwrite it: the copies agree over two further rounds.
void TstDropboxTwoPcs::changeInTheSecondOfTheLastSyncTravels_data()
{
    QTest::addColumn<bool>("keptAtSaveQuestion");
    // A saves (as the harness does, without uploading) in the second of its
    // own last synchronisation; its next start-up run brings it to B.
    QTest::newRow("saved in the second of its own last sync") << false;
    // A uploads; B saves in that very second, is asked at its save because
    // the Dropbox copy changed, and keeps its changes, which it uploads.
    QTest::newRow("kept at the save question in the second of the other's sync") << true;
}

void TstDropboxTwoPcs::changeInTheSecondOfTheLastSyncTravels()
{
    QFETCH(bool, keptAtSaveQuestion);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    const QString appFolder = QDir::toNativeSeparators(m_appFolder);
    const QDateTime second = m_base;
    bothInStep(keptAtSaveQuestion ? second.addSecs(-100) : second);
    KVXMessage::Recorder boxes(QMessageBox::Ok);

    QString travels; // the project name that must end up everywhere
    if (!keptAtSaveQuestion) {
        QVERIFY(place(localA, 4, QStringLiteral("Fassung A")));
        QVERIFY(setTime(localA, second));
        use(QStringLiteral("A"));
        {
            KVXDropboxSync pcA(m_user);
            QCOMPARE(pcA.syncFile(localA, appFolder), SyncResult::Uploaded);
        }
        QVERIFY(cmp(localA, copy));
        QVERIFY(statSeconds(copy) > second.toSecsSinceEpoch());
        use(QStringLiteral("B"));
        {
            KVXDropboxSync pcB(m_user);
            QCOMPARE(pcB.syncFile(localB, appFolder), SyncResult::Downloaded);
        }
        travels = QStringLiteral("Fassung A");
    } else {
        // A's change goes up in the second.
        QVERIFY(place(localA, 2, QStringLiteral("Fassung A")));
        QVERIFY(setTime(localA, second));
        use(QStringLiteral("A"));
        {
            KVXDropboxSync pcA(m_user);
            QCOMPARE(pcA.syncFile(localA, appFolder), SyncResult::Uploaded);
        }
        QCOMPARE(statSeconds(copy), second.toSecsSinceEpoch());
        // B saves in the same second and keeps its version at the question:
        // the Dropbox copy is kept beside it, B's file goes up.
        QVERIFY(place(localB, 4, QStringLiteral("Fassung B")));
        QVERIFY(setTime(localB, second));
        use(QStringLiteral("B"));
        {
            KVXDropboxSync pcB(m_user);
            QVERIFY(pcB.changedSinceLastSync(localB, copy));
            const QString kept = KVXDropboxSync::backupFileName(QFileInfo(localB).absolutePath(),
                                                                QFileInfo(localB).fileName());
            QVERIFY(QFile::copy(copy, kept));
            QCOMPARE(pcB.copyToDropbox(localB, copy, false), KVXDropboxSync::Upload::Copied);
            QCOMPARE(project(kept), QStringLiteral("Fassung A"));
        }
        QVERIFY(cmp(localB, copy));
        // A's next start finds B's version and takes it.
        use(QStringLiteral("A"));
        {
            KVXDropboxSync pcA(m_user);
            QCOMPARE(pcA.syncFile(localA, appFolder), SyncResult::Downloaded);
        }
        travels = QStringLiteral("Fassung B");
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
    QVERIFY(cmp(localA, copy));
    QVERIFY(cmp(localB, copy));
    QCOMPARE(project(localA), travels);
    QCOMPARE(reports(localB), QStringLiteral("4"));
    stillInStepForTwoRounds();

    // The next change on A goes up over the version both now hold, as an
    // ordinary upload: no conflict, nothing of B's lost.
    QVERIFY(place(localA, 5, QStringLiteral("Fassung A2")));
    QVERIFY(setTime(localA, QDateTime::fromSecsSinceEpoch(statSeconds(copy))));
    use(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.syncFile(localA, appFolder), SyncResult::Uploaded);
    }
    use(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.syncFile(localB, appFolder), SyncResult::Downloaded);
    }
    QVERIFY(cmp(localB, copy));
    QCOMPARE(reports(localB), QStringLiteral("5"));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
    stillInStepForTwoRounds();
}

// B's program died with reports in its working copy that its file lacks;
// A's newer version arrives. The download takes A's version and sets B's
// working copy aside beside the document, says where, and B's reports are
// all there. A working copy equal to the file holds no work: it just goes.
void TstDropboxTwoPcs::downloadSetsCrashedWorkAside_data()
{
    QTest::addColumn<bool>("unsavedWork");
    QTest::newRow("three reports more than the file") << true;
    QTest::newRow("the same as the file") << false;
}

void TstDropboxTwoPcs::downloadSetsCrashedWorkAside()
{
    QFETCH(bool, unsavedWork);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    bothInStep(m_base);
    const QString workingCopy = localB + QStringLiteral(".workingcopy");
    if (unsavedWork)
        QVERIFY(place(workingCopy, 4, QStringLiteral("Start")));
    else
        QVERIFY(QFile::copy(localB, workingCopy));
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(workingCopy, reference));

    QVERIFY(place(localA, 2, QStringLiteral("Fassung A")));
    QVERIFY(setTime(localA, m_base.addSecs(60)));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    use(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        pcA.syncAll();
    }
    QVERIFY(cmp(localA, copy));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));

    use(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        pcB.syncAll();
        QVERIFY(pcB.isSyncFile(localB));
    }
    QVERIFY(cmp(localB, copy));
    QCOMPARE(project(localB), QStringLiteral("Fassung A"));
    QVERIFY(!QFileInfo::exists(workingCopy));
    const QString aside = m_dir->filePath(QStringLiteral("pcB/doc.unsaved_workingcopy.wj2"));
    if (!unsavedWork) {
        QVERIFY(!QFileInfo::exists(aside));
        QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
        return;
    }
    QVERIFY(cmp(aside, reference));
    QCOMPARE(reports(aside), QStringLiteral("4"));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(aside)), qPrintable(texts(boxes)));
    // The work set aside opens as a document of its own.
    KVXDocument document;
    KVX_VERIFY_OK(document.open(aside));
    QVERIFY(!KvxTest::shown(document.close()));
}

// A sound SQLite file that is no whole document, newer than B's document,
// never replaces it: B's file stays byte for byte, B is told why and the
// document stays listed; B's document still opens.
void TstDropboxTwoPcs::onlyWholeDocumentIsDownloaded_data()
{
    QTest::addColumn<QStringList>("statements"); // run on a fresh document; empty: a bare file
    QTest::addColumn<QString>("finding");
    QTest::newRow("a table of something else") << QStringList() << "Tabelle kvx fehlt";
    QTest::newRow("a document without entry_photo")
        << QStringList { "DROP TABLE entry_photo" } << "Tabelle entry_photo fehlt";
    QTest::newRow("a document without entry_progress")
        << QStringList { "DROP TABLE entry_progress" } << "Tabelle entry_progress fehlt";
}

void TstDropboxTwoPcs::onlyWholeDocumentIsDownloaded()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, finding);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localB = localOf(QStringLiteral("B"));
    bothInStep(m_base);
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(localB, reference));

    // Another PC's tool leaves its file under the document's name.
    QVERIFY(QFile::remove(copy));
    if (statements.isEmpty()) {
        QVERIFY(sqlExec(copy, QStringLiteral("create table t(x)")));
        QCOMPARE(KvxTest::sqlite(copy, QStringLiteral("SELECT count(*) FROM t")),
                 QStringLiteral("0"));
    } else {
        QVERIFY(place(copy, 2, QStringLiteral("Fremd")));
        for (const QString &statement : statements)
            QVERIFY(sqlExec(copy, statement));
    }
    QVERIFY(setTime(copy, m_base.addSecs(60)));
    const QString copyReference = m_dir->filePath(QStringLiteral("copy.wj2"));
    QVERIFY(QFile::copy(copy, copyReference));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    use(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                 SyncResult::DownloadFailed);
        QVERIFY(pcB.isSyncFile(localB));
    }
    QVERIFY(cmp(localB, reference));
    QVERIFY(cmp(copy, copyReference));
    QCOMPARE(statSeconds(localB), m_base.toSecsSinceEpoch());
    QCOMPARE(project(localB), QStringLiteral("Start"));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("unvollständig oder beschädigt"))
                 && boxes.lastText().contains(finding),
             qPrintable(texts(boxes)));
    boxes.clear();
    KVXDocument document;
    KVX_VERIFY_OK(document.open(localB));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
}

// A's local file is damaged and newer: the intact Dropbox copy that the
// mobile device and B fetch stays byte for byte, A is told which file, and B
// finds nothing to take. Where the Dropbox copy changed too, the conflict is
// not resolved for the damaged file either, and nothing is set aside.
void TstDropboxTwoPcs::damagedLocalDocumentIsNeverUploaded_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("dropboxChanged");
    QTest::addColumn<KVXDropboxSync::SyncResult>("result");
    QTest::newRow("cut to half") << "half" << false << SyncResult::UploadFailed;
    QTest::newRow("without entry_photo")
        << "DROP TABLE entry_photo" << false << SyncResult::UploadFailed;
    QTest::newRow("cut to half, Dropbox copy changed too")
        << "half" << true << SyncResult::ConflictBackupFailed;
}

void TstDropboxTwoPcs::damagedLocalDocumentIsNeverUploaded()
{
    QFETCH(QString, damage);
    QFETCH(bool, dropboxChanged);
    QFETCH(KVXDropboxSync::SyncResult, result);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    bothInStep(m_base);
    QVERIFY(place(localA, 30, QStringLiteral("Fassung A")));
    if (damage == QLatin1String("half")) {
        QFile file(localA);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QVERIFY(sqlExec(localA, damage));
    }
    QVERIFY(setTime(localA, m_base.addSecs(60)));
    if (dropboxChanged) {
        QVERIFY(place(copy, 2, QStringLiteral("Mobil")));
        QVERIFY(setTime(copy, m_base.addSecs(30)));
    }
    const QString copyReference = m_dir->filePath(QStringLiteral("copy.wj2"));
    QVERIFY(QFile::copy(copy, copyReference));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    use(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.syncFile(localA, QDir::toNativeSeparators(m_appFolder)), result);
        QVERIFY(pcA.isSyncFile(localA));
    }
    QVERIFY(cmp(copy, copyReference));
    QCOMPARE(statSeconds(copy), m_base.addSecs(dropboxChanged ? 30 : 0).toSecsSinceEpoch());
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(localA))
                 && boxes.lastText().contains(QStringLiteral("unvollständig oder beschädigt")),
             qPrintable(texts(boxes)));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("pcA")))
                 .entryList({ QStringLiteral("*dropbox_backup*") }),
             QStringList());

    boxes.clear();
    use(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                 dropboxChanged ? SyncResult::Downloaded : SyncResult::InStep);
    }
    QVERIFY(cmp(localB, copy));
    QCOMPARE(project(localB), dropboxChanged ? QStringLiteral("Mobil") : QStringLiteral("Start"));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
}

namespace {

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// B's document folder is shared with another account, or was restored by
// one: under the working copy's name lies a file that is not B's own (nine
// reports of that account's work), or a link. A download of A's newer
// version and a take-over onto that name never delete it: another
// account's file is copied aside for B, a link is renamed aside, and B is
// told where. Where it can neither be copied away nor renamed, the download
// or take-over is refused with a message naming it, and nothing changes.
void TstDropboxTwoPcs::workingCopyNotOursIsNeverDeleted_data()
{
    QTest::addColumn<QString>("operation"); // "download", "replace", "free"
    QTest::addColumn<QString>("left"); // "nobody", "nobody, stuck", "link"
    for (const char *operation : { "download", "replace", "free" }) {
        for (const char *left : { "nobody", "nobody, stuck", "link" })
            QTest::newRow(qPrintable(QStringLiteral("%1, working copy of %2")
                                         .arg(QLatin1String(operation), QLatin1String(left))))
                << QString::fromLatin1(operation) << QString::fromLatin1(left);
    }
}

void TstDropboxTwoPcs::workingCopyNotOursIsNeverDeleted()
{
    QFETCH(QString, operation);
    QFETCH(QString, left);
    if (left.startsWith(QLatin1String("nobody")) && ::geteuid() != 0)
        QSKIP("handing a file to nobody needs root");
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    const QString workingCopy = localB + QStringLiteral(".workingcopy");
    const QString aside = m_dir->filePath(QStringLiteral("pcB/doc.unsaved_workingcopy.wj2"));
    if (operation == QLatin1String("download")) {
        bothInStep(m_base);
        QVERIFY(place(localA, 2, QStringLiteral("Fassung A")));
        QVERIFY(setTime(localA, m_base.addSecs(60)));
        use(QStringLiteral("A"));
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.syncFile(localA, QDir::toNativeSeparators(m_appFolder)), SyncResult::Uploaded);
    } else {
        QVERIFY(place(copy, 2, QStringLiteral("Fassung A")));
        if (operation == QLatin1String("replace"))
            QVERIFY(place(localB, 1, QStringLiteral("Start")));
    }
    const QString others = m_dir->filePath(QStringLiteral("others.wj2"));
    QVERIFY(place(others, 9, QStringLiteral("Fremd")));
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(others, reference));
    const bool stuck = left == QLatin1String("nobody, stuck");
    if (left == QLatin1String("link")) {
        QVERIFY(QFile::link(others, workingCopy));
    } else {
        QVERIFY(QFile::copy(others, workingCopy));
        const struct passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(::chown(QFile::encodeName(workingCopy).constData(), nobody->pw_uid, nobody->pw_gid)
                == 0);
        QVERIFY(QFile::setPermissions(workingCopy, QFile::ReadOwner | QFile::WriteOwner));
        if (stuck && !setImmutable(workingCopy, true))
            QSKIP("this file system keeps no immutable flag");
    }
    const QString localReference = m_dir->filePath(QStringLiteral("localB.wj2"));
    if (QFileInfo::exists(localB))
        QVERIFY(QFile::copy(localB, localReference));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    use(QStringLiteral("B"));
    bool listed = false;
    {
        TakeOverUser user;
        user.source = copy;
        user.folder = m_dir->filePath(QStringLiteral("pcB"));
        KVXDropboxSync pcB(user);
        if (operation == QLatin1String("download"))
            QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                     stuck ? SyncResult::DownloadFailed : SyncResult::Downloaded);
        else
            pcB.takeOverNewDocument();
        listed = pcB.isSyncFile(localB);
    }
    if (stuck)
        QVERIFY(setImmutable(workingCopy, false));

    if (stuck) {
        QVERIFY(cmp(workingCopy, reference));
        QVERIFY(!QFileInfo::exists(aside));
        if (QFileInfo::exists(localReference))
            QVERIFY(cmp(localB, localReference));
        else
            QVERIFY(!QFileInfo::exists(localB));
        QCOMPARE(listed, operation == QLatin1String("download"));
        QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(workingCopy))
                     && boxes.lastText().contains(QStringLiteral("nicht gelöscht")),
                 qPrintable(texts(boxes)));
        QCOMPARE(boxes.requests().last().icon, QMessageBox::Critical);
        return;
    }
    QVERIFY2(listed, qPrintable(texts(boxes)));
    QVERIFY(cmp(localB, copy));
    QCOMPARE(project(localB), QStringLiteral("Fassung A"));
    QVERIFY(!QFileInfo::exists(workingCopy) && !QFileInfo(workingCopy).isSymLink());
    if (left == QLatin1String("link")) {
        QCOMPARE(QFileInfo(aside).symLinkTarget(), others);
        QVERIFY(cmp(others, reference));
    } else {
        QCOMPARE(QFileInfo(aside).ownerId(), ::geteuid());
        QVERIFY(cmp(aside, reference));
        QCOMPARE(reports(aside), QStringLiteral("9"));
        QCOMPARE(project(aside), QStringLiteral("Fremd"));
    }
    bool told = false;
    for (const KVXMessage::Request &request : boxes.requests())
        told = told
            || (request.icon == QMessageBox::Warning
                && request.text.contains(QDir::toNativeSeparators(aside))
                && request.text.contains(QStringLiteral("nicht gelöscht")));
    QVERIFY2(told, qPrintable(texts(boxes)));
}

// A take-over copies only a whole document, into a free folder as over a
// file: a copy cut short, an empty file or another SQLite file is refused
// before anything is copied, and nothing is listed.
void TstDropboxTwoPcs::takeOverOnlyOfAWholeDocument_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("replace");
    QTest::newRow("cut to half, free folder") << "half" << false;
    QTest::newRow("empty, free folder") << "empty" << false;
    QTest::newRow("a table of something else, free folder") << "other" << false;
    QTest::newRow("cut to half, over a file") << "half" << true;
}

void TstDropboxTwoPcs::takeOverOnlyOfAWholeDocument()
{
    QFETCH(QString, damage);
    QFETCH(bool, replace);
    const QString source = appPath(QStringLiteral("doc.wj2"));
    const QString localB = localOf(QStringLiteral("B"));
    if (damage == QLatin1String("other")) {
        QVERIFY(sqlExec(source, QStringLiteral("create table t(x)")));
    } else {
        QVERIFY(place(source, 30, QStringLiteral("Mobil")));
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(damage == QLatin1String("empty") ? 0 : file.size() / 2));
    }
    const QString sourceReference = m_dir->filePath(QStringLiteral("source.wj2"));
    QVERIFY(QFile::copy(source, sourceReference));
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    if (replace) {
        QVERIFY(place(localB, 1, QStringLiteral("Start")));
        QVERIFY(QFile::copy(localB, reference));
    }

    use(QStringLiteral("B"));
    TakeOverUser user;
    user.source = source;
    user.folder = m_dir->filePath(QStringLiteral("pcB"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDropboxSync sync(user);
        sync.takeOverNewDocument();
        QCOMPARE(sync.fileCount(), 0);
    }
    QVERIFY(cmp(source, sourceReference));
    if (replace)
        QVERIFY(cmp(localB, reference));
    else
        QVERIFY(!QFileInfo::exists(localB));
    QCOMPARE(QDir(user.folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             replace ? QStringList { QStringLiteral("doc.wj2") } : QStringList());
    QCOMPARE(boxes.requests().last().icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("unvollständig oder beschädigt"))
                 && boxes.lastText().contains(QDir::toNativeSeparators(source)),
             qPrintable(texts(boxes)));
    for (const KVXMessage::Request &request : boxes.requests())
        QVERIFY2(!request.text.contains(QStringLiteral("steht jetzt zur Bearbeitung")),
                 qPrintable(texts(boxes)));
}

void TstDropboxTwoPcs::refusedDownloadSaysWhereWorkIsAside_data()
{
    QTest::addColumn<int>("backups");
    QTest::addColumn<QString>("oldest");
    QTest::addColumn<bool>("secondName");
    QTest::newRow("one backup") << 1 << QStringLiteral("doc.wj2.bak") << false;
    QTest::newRow("three backups") << 3 << QStringLiteral("doc.wj2.02.bak") << false;
    QTest::newRow("oldest a second name of another file")
        << 3 << QStringLiteral("doc.wj2.02.bak") << true;
}

// B's oldest backup cannot be removed (it is immutable, or a second name of
// another file while no plain file can take the parked name) when A's newer
// version comes down, and B had unsaved work in a working copy. The
// download is refused in one message that says why, with the file error,
// that the document was not replaced and where the work lies; it never
// says the document is replaced. B's document stays byte for byte.
void TstDropboxTwoPcs::refusedDownloadSaysWhereWorkIsAside()
{
    QFETCH(int, backups);
    QFETCH(QString, oldest);
    QFETCH(bool, secondName);
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    bothInStep(m_base);
    const QString workingCopy = localB + QStringLiteral(".workingcopy");
    QVERIFY(place(workingCopy, 4, QStringLiteral("Start")));
    const QString folderB = m_dir->filePath(QStringLiteral("pcB"));
    for (int k = 0; k < backups; ++k)
        QVERIFY(QFile::copy(localB, KVXBackupTurnOver::backupName(localB, k)));
    const QString stuck = folderB + QLatin1Char('/') + oldest;
    QVERIFY(QFileInfo::exists(stuck));
    const QString other = m_dir->filePath(QStringLiteral("fremd.wj2"));
    if (secondName) {
        QVERIFY(QFile::copy(localB, other));
        QVERIFY(QFile::remove(stuck));
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(stuck).constData()),
                 0);
        QCOMPARE(
            ::mkfifo(QFile::encodeName(localB + QStringLiteral(".~kvxdesk-parked.bak")).constData(),
                     0600),
            0);
    }
    const QString reference = m_dir->filePath(QStringLiteral("reference.wj2"));
    QVERIFY(QFile::copy(localB, reference));

    QVERIFY(place(localA, 2, QStringLiteral("Fassung A")));
    QVERIFY(setTime(localA, m_base.addSecs(60)));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    use(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.syncFile(localA, QDir::toNativeSeparators(m_appFolder)), SyncResult::Uploaded);
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));

    use(QStringLiteral("B"));
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), backups);
    if (!secondName && !setImmutable(stuck, true))
        QSKIP("this file system keeps no immutable flag");
    SyncResult result;
    {
        KVXDropboxSync pcB(m_user);
        result = pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder));
    }
    QVERIFY(secondName || setImmutable(stuck, false));
    QCOMPARE(result, SyncResult::DownloadFailed);
    // Not the program's to remove: the other file keeps both its names.
    if (secondName) {
        struct stat kept;
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &kept), 0);
        QCOMPARE(int(kept.st_nlink), 2);
    }
    QVERIFY(cmp(localB, reference));
    const QString aside = folderB + QStringLiteral("/doc.unsaved_workingcopy.wj2");
    QCOMPARE(reports(aside), QStringLiteral("4"));
    QCOMPARE(boxes.requests().size(), 1);
    const QString text = boxes.lastText();
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY2(text.startsWith(QStringLiteral("Löschen der Backup-Datei\n%1\n fehlgeschlagen.\n\n"
                                            "Fehler %2\n")
                                 .arg(QDir::toNativeSeparators(stuck))
                                 .arg(int(QFileDevice::RemoveError))),
             qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(aside)), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Das Dokument wurde nicht ersetzt.")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("ersetzt.\n"))
                 && !text.contains(QStringLiteral("wird "
                                                  "durch die "
                                                  "Dropbox")),
             qPrintable(text));
}

void TstDropboxTwoPcs::copyInWalModeLeavesNothingBeside_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("download") << QStringLiteral("download");
    QTest::newRow("take-over into a free folder") << QStringLiteral("take-over");
    QTest::newRow("take-over over a file") << QStringLiteral("take-over over a file");
}

// The mobile device's file is in write-ahead mode: the copy that takes the
// document's place leaves nothing of the checks made on its way beside it.
void TstDropboxTwoPcs::copyInWalModeLeavesNothingBeside()
{
    QFETCH(QString, how);
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localB = localOf(QStringLiteral("B"));
    const QString folderB = m_dir->filePath(QStringLiteral("pcB"));
    if (how == QLatin1String("download"))
        bothInStep(m_base);
    else if (how == QLatin1String("take-over over a file"))
        QVERIFY(place(localB, 1, QStringLiteral("Start")));
    QVERIFY(place(copy, 3, QStringLiteral("Mobil")));
    QVERIFY(sqlExec(copy, QStringLiteral("PRAGMA journal_mode = WAL")));
    QCOMPARE(KvxTest::sqlite(copy, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    QVERIFY(setTime(copy, m_base.addSecs(60)));

    use(QStringLiteral("B"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    if (how == QLatin1String("download")) {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.syncFile(localB, QDir::toNativeSeparators(m_appFolder)),
                 SyncResult::Downloaded);
    } else {
        TakeOverUser user;
        user.source = copy;
        user.folder = folderB;
        KVXDropboxSync sync(user);
        sync.takeOverNewDocument();
        QCOMPARE(sync.fileCount(), 1);
    }
    // Looked at before the file is read here, which makes its own.
    QStringList beside = QDir(folderB).entryList(QDir::Files | QDir::Hidden | QDir::System);
    beside.removeAll(QStringLiteral("doc.wj2"));
    beside.removeAll(QStringLiteral("doc.wj2.bak"));
    QVERIFY2(beside.isEmpty(), qPrintable(beside.join(QLatin1Char(' '))));
    QCOMPARE(project(localB), QStringLiteral("Mobil"));
}

KVX_TEST_MAIN(TstDropboxTwoPcs, KvxTest::DocumentApp)
#include "tst_dropboxtwopcs.moc"

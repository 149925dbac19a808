// Two accounts, each with a home folder of its own whose host.db names the
// same Dropbox folder, and an app folder this PC can read but not write (a
// share the other account set read-only). Root writes through every
// permission bit, so the test runs as an ordinary user.
//
// Both PCs changed the document; the first run on PC A keeps B's version
// beside A's document and fails to upload A's. Every later run with nothing
// changed keeps no second copy and shows no second conflict: it says once
// that the folder cannot be written. Once the folder takes files again, A's
// version goes up and reaches B. The files are compared with cmp and read
// with SQLite after every step.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "exchange/kvxdropboxsync.h"
#include "tests/common/documentfixture.h"
#include "tests/common/dropboxhome.h"
#include "tests/common/dropboxtestuser.h"
#include "tests/common/ordinaryuser.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <unistd.h>

using SyncResult = KVXDropboxSync::SyncResult;

namespace {

bool cmp(const QString &a, const QString &b)
{
    return QProcess::execute(QStringLiteral("cmp"), { QStringLiteral("-s"), a, b }) == 0;
}

QString project(const QString &path)
{
    return KvxTest::sqlite(path, QStringLiteral("SELECT name FROM kvx WHERE id = 1"));
}

QString reports(const QString &path)
{
    return KvxTest::sqlite(path, QStringLiteral("SELECT count(*) FROM entry"));
}

bool isConflictBox(const KVXMessage::Request &request)
{
    return request.text.startsWith(QStringLiteral("Es ist ein Datei-Konflikt entstanden"));
}

} // namespace

class TstDropboxReadOnly : public QObject, protected KvxTest::DropboxHome
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unwritableFolderKeepsOneCopyAndSaysSoOnce();

private:
    QString localOf(const QString &pc) const
    {
        return m_dir->filePath(QStringLiteral("pc%1/doc.wj2").arg(pc));
    }
    QStringList backupsOf(const QString &pc) const
    {
        return QDir(m_dir->filePath(QStringLiteral("pc") + pc))
            .entryList({ QStringLiteral("*dropbox_backup*") }, QDir::Files);
    }

    KvxTest::DropboxUser m_user;
};

void TstDropboxReadOnly::init()
{
    QVERIFY2(::geteuid() != 0, "runs as an ordinary user only");
    m_user.reset();
    setUpDropboxHome();
    setUpTwoPcs();
}

void TstDropboxReadOnly::cleanup()
{
    // Writable again, so the folder can go.
    QFile::setPermissions(m_appFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    tearDownTwoPcs();
    tearDownDropboxHome();
}

void TstDropboxReadOnly::unwritableFolderKeepsOneCopyAndSaysSoOnce()
{
    const QString copy = appPath(QStringLiteral("doc.wj2"));
    const QString localA = localOf(QStringLiteral("A"));
    const QString localB = localOf(QStringLiteral("B"));
    const QString appFolder = QDir::toNativeSeparators(m_appFolder);

    // Both PCs and the Dropbox copy in step.
    QVERIFY(place(localA, 1, QStringLiteral("Start")));
    QVERIFY(QFile::copy(localA, localB));
    QVERIFY(QFile::copy(localA, copy));
    for (const QString &path : { localA, localB, copy })
        QVERIFY(setTime(path, m_base));
    for (const QString &pc : { QStringLiteral("A"), QStringLiteral("B") }) {
        use(pc);
        KVXDropboxSync sync(m_user);
        sync.addSyncFile(localOf(pc), m_base);
        QVERIFY(sync.setLastSyncTime(localOf(pc)));
    }

    // B's change goes up; A changes its own file meanwhile.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(place(localB, 3, QStringLiteral("Fassung B")));
    QVERIFY(setTime(localB, m_base.addSecs(60)));
    use(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.syncFile(localB, appFolder), SyncResult::Uploaded);
    }
    QVERIFY(cmp(localB, copy));
    QVERIFY(place(localA, 5, QStringLiteral("Fassung A")));
    QVERIFY(setTime(localA, m_base.addSecs(120)));
    const QString referenceB = m_dir->filePath(QStringLiteral("referenceB.wj2"));
    QVERIFY(QFile::copy(copy, referenceB));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));

    // The app folder takes no more files.
    QVERIFY(QFile::setPermissions(m_appFolder,
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));

    // A's first run: the conflict, B's version kept beside A's document, the
    // upload refused.
    use(QStringLiteral("A"));
    {
        KVXDropboxSync pcA(m_user);
        pcA.syncAll();
        QVERIFY(pcA.isSyncFile(localA));
    }
    QCOMPARE(backupsOf(QStringLiteral("A")), QStringList(QStringLiteral("doc.dropbox_backup.wj2")));
    const QString kept = m_dir->filePath(QStringLiteral("pcA/doc.dropbox_backup.wj2"));
    QVERIFY(cmp(kept, referenceB));
    QCOMPARE(project(kept), QStringLiteral("Fassung B"));
    QVERIFY(cmp(copy, referenceB));
    QCOMPARE(project(localA), QStringLiteral("Fassung A"));
    int conflicts = 0;
    for (const KVXMessage::Request &request : boxes.requests())
        conflicts += isConflictBox(request);
    QCOMPARE(conflicts, 1);

    // Three more program starts with nothing changed, one of them opening
    // the document twice: no second copy, no second conflict, one notice
    // per start that names the folder and the copy kept.
    for (int start = 0; start < 3; ++start) {
        boxes.clear();
        {
            KVXDropboxSync pcA(m_user);
            pcA.syncAll();
            if (start == 1) {
                pcA.syncBeforeOpen(localA);
                pcA.syncBeforeOpen(localA);
            }
            QVERIFY(pcA.isSyncFile(localA));
        }
        QCOMPARE(backupsOf(QStringLiteral("A")),
                 QStringList(QStringLiteral("doc.dropbox_backup.wj2")));
        QCOMPARE(boxes.requests().size(), 1);
        const KVXMessage::Request &told = boxes.requests().first();
        QVERIFY2(!isConflictBox(told), qPrintable(told.text));
        QCOMPARE(told.icon, QMessageBox::Critical);
        QVERIFY2(told.text.contains(QStringLiteral("kann nicht geschrieben werden"))
                     && told.text.contains(appFolder)
                     && told.text.contains(QDir::toNativeSeparators(kept)),
                 qPrintable(told.text));
        QVERIFY(cmp(copy, referenceB));
        QCOMPARE(project(localA), QStringLiteral("Fassung A"));
        QCOMPARE(reports(localA), QStringLiteral("5"));
    }

    // The folder takes files again: A's version goes up without another
    // copy or question, and B takes it.
    QVERIFY(QFile::setPermissions(m_appFolder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    boxes.clear();
    {
        KVXDropboxSync pcA(m_user);
        QCOMPARE(pcA.syncFile(localA, appFolder), SyncResult::ConflictResolved);
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
    QVERIFY(cmp(localA, copy));
    QCOMPARE(backupsOf(QStringLiteral("A")), QStringList(QStringLiteral("doc.dropbox_backup.wj2")));
    use(QStringLiteral("B"));
    {
        KVXDropboxSync pcB(m_user);
        QCOMPARE(pcB.syncFile(localB, appFolder), SyncResult::Downloaded);
    }
    QVERIFY(cmp(localB, copy));
    QCOMPARE(project(localB), QStringLiteral("Fassung A"));
    QCOMPARE(reports(localB), QStringLiteral("5"));
    for (const QString &pc : { QStringLiteral("A"), QStringLiteral("B") }) {
        use(pc);
        KVXDropboxSync sync(m_user);
        QCOMPARE(sync.syncFile(localOf(pc), appFolder), SyncResult::InStep);
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(texts(boxes)));
}

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    KvxTest::becomeOrdinaryUser(argv);
    return KvxTest::runTest<TstDropboxReadOnly>(argc, argv, KvxTest::DocumentApp);
}

#include "tst_dropboxreadonly.moc"

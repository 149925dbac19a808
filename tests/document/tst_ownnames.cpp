// Which files beside a document are the program's own: the one answer the
// file picker, the sweeps and the code that makes the files share, and
// every file a session of saves leaves there among them.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxleftworkingcopy.h"
#include "document/kvxsqltablemodel.h"
#include "platform/kvxownnames.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstOwnNames : public QObject
{
    Q_OBJECT

private slots:
    void ownFileBeside_data();
    void ownFileBeside();
    void everyFileOfASessionIsOurs();
    void setAsideCopyKeepsOnlyALiveJournal_data();
    void setAsideCopyKeepsOnlyALiveJournal();
};

void TstOwnNames::ownFileBeside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    // Made by the program, named after the document "Bau.wj2".
    QTest::newRow("newest backup") << "Bau.wj2.bak" << true;
    QTest::newRow("numbered backup") << "Bau.wj2.01.bak" << true;
    QTest::newRow("backup past 99") << "Bau.wj2.100.bak" << true;
    QTest::newRow("backup's journal") << "Bau.wj2.03.bak-journal" << true;
    QTest::newRow("working copy") << "Bau.wj2.workingcopy" << true;
    QTest::newRow("working copy's log") << "Bau.wj2.workingcopy-wal" << true;
    QTest::newRow("document's index") << "Bau.wj2-shm" << true;
    QTest::newRow("parked backup") << "Bau.wj2.~kvxdesk-parked.bak" << true;
    QTest::newRow("journal kept beside a backup") << "Bau.wj2.bak.~kvxdesk-journal" << true;
    QTest::newRow("copy's temporary") << "~Bau.wj2.~kvxdesk-a1B2c3.tmp" << true;
    QTest::newRow("placing's temporary") << ".Bau.wj2.~kvxdesk-4711-0@bau-pc.tmp" << true;
    QTest::newRow("save's new file") << "Bau.wj2.~kvxdesk-save-0123456789abcdef.new" << true;
    QTest::newRow("working copy being placed")
        << "Bau.wj2.workingcopy.~kvxdesk-copy-0123456789abcdef.part" << true;
    QTest::newRow("killed run's copy set aside") << "Bau.unsaved_workingcopy.wj2" << true;
    QTest::newRow("second set aside") << "Bau.unsaved_workingcopy.01.wj2" << true;
    QTest::newRow("set aside with its journal") << "Bau.unsaved_workingcopy.wj2-journal" << true;
    QTest::newRow("damaged copy set aside") << "Bau.wj2.workingcopy.damaged" << true;
    QTest::newRow("second damaged copy") << "Bau.wj2.workingcopy.01.damaged" << true;
    QTest::newRow("damaged copy's journal") << "Bau.wj2.workingcopy.01.damaged-journal" << true;
    QTest::newRow("stranger's journal set aside") << "Bau.wj2.workingcopy-journal.aside" << true;
    QTest::newRow("second stranger's journal") << "Bau.wj2.workingcopy-journal.01.aside" << true;
    QTest::newRow("file found at the copy's name") << "Bau.wj2.workingcopy.found" << true;
    QTest::newRow("second name set aside") << "Bau.wj2.workingcopy.linked" << true;
    QTest::newRow("Dropbox copy kept") << "Bau.dropbox_backup.wj2" << true;
    QTest::newRow("own version kept") << "Bau.local_backup.02.wj2" << true;
    QTest::newRow("state another program wrote") << "Bau (Dateistand 2026-12-13 09-30).wj2" << true;
    QTest::newRow("second such state") << "Bau (Dateistand 2026-12-13 09-30).01.wj2" << true;
    QTest::newRow("work a killed run left")
        << "Bau (nicht gespeicherte Arbeit 2026-12-13 09-30).wj2-journal" << true;
    // The user's.
    QTest::newRow("the document") << "Bau.wj2" << false;
    QTest::newRow("user's copy ending in .bak") << "Bau.wj2.alt.bak" << false;
    QTest::newRow("backup renamed on") << "Bau.wj2.bak.alt" << false;
    QTest::newRow("one digit") << "Bau.wj2.1.bak" << false;
    QTest::newRow("another document's backup") << "Anderes.wj2.bak" << false;
    QTest::newRow("longer document name") << "Bau.wj2x.bak" << false;
    QTest::newRow("user's temporary") << "~Bau.notiz1.tmp" << false;
    QTest::newRow("state kept aside") << "Bau (Kopie).wj2" << false;
    QTest::newRow("user's name after the tag") << "Bau.unsaved_workingcopy.alt.wj2" << false;
    QTest::newRow("user's state in brackets") << "Bau (Dateistand vom Montag).wj2" << false;
    QTest::newRow("one digit after the copy") << "Bau.wj2.workingcopy.2.damaged" << false;
    QTest::newRow("user's Dropbox name") << "Bau.dropbox_backup.alt.wj2" << false;
}

void TstOwnNames::ownFileBeside()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    const QString folder = QStringLiteral("/home/bau/Journale");
    const QString document = folder + QStringLiteral("/Bau.wj2");
    QCOMPARE(KVXOwnNames::isOwnFileBeside(document, folder + QLatin1Char('/') + name), ours);
    // Only beside the document: the same name in another folder is a file
    // of the user's.
    QVERIFY(!KVXOwnNames::isOwnFileBeside(document, folder + QStringLiteral("/Alt/") + name));
}

// What a session of saves with backups and a killed run's working copy set
// aside leaves beside the document: every file but the document is one of
// the program's own, found by the folder's listing, not by a list of names.
void TstOwnNames::everyFileOfASessionIsOurs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 3);
    const QString path = dir.filePath(QStringLiteral("Bau.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDocument document;
        QVERIFY(!KvxTest::shown(document.newDocument()));
        QVERIFY(!KvxTest::shown(document.save(path)));
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                     QStringLiteral("Stand %1").arg(i)));
            QVERIFY(document.modelKvx()->submitAll());
            QVERIFY(!KvxTest::shown(document.save()));
        }
        // The working copy and its side files while the document is open.
        const QStringList open
            = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(open.contains(QStringLiteral("Bau.wj2.workingcopy")));
        for (const QString &name : open) {
            if (name != QLatin1String("Bau.wj2"))
                QVERIFY2(KVXOwnNames::isOwnFileBeside(path, dir.filePath(name)), qPrintable(name));
        }
        QVERIFY(!KvxTest::shown(document.close()));
    }
    // A killed run's working copy, different from the document, set aside.
    QFile left(dir.filePath(QStringLiteral("Bau.wj2.workingcopy")));
    QVERIFY(QFile::copy(path, left.fileName()));
    QVERIFY(left.open(QIODevice::Append));
    left.write(QByteArray(512, 'x'));
    left.close();
    QVERIFY(!KVXLeftWorkingCopy::setAside(path).aside.isEmpty());
    const QStringList names
        = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(names.contains(QStringLiteral("Bau.wj2.02.bak")));
    QVERIFY(names.contains(QStringLiteral("Bau.unsaved_workingcopy.wj2")));
    for (const QString &name : names) {
        if (name != QLatin1String("Bau.wj2"))
            QVERIFY2(KVXOwnNames::isOwnFileBeside(path, dir.filePath(name)), qPrintable(name));
    }
}

void TstOwnNames::setAsideCopyKeepsOnlyALiveJournal_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("kept");
    QTest::newRow("zero-filled") << QByteArray(4096, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
    // A journal's header: a change cut short, which SQLite rolls back.
    QTest::newRow("change cut short")
        << QByteArray::fromHex("d9d505f920a163d7").append(QByteArray(4088, 'j')) << true;
}

// A killed run's working copy set aside takes its journal along only where
// that journal still rolls a change back.
void TstOwnNames::setAsideCopyKeepsOnlyALiveJournal()
{
    QFETCH(QByteArray, journal);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = KvxTest::savedDocument(dir.filePath(QStringLiteral("Bau.wj2")));
    QVERIFY(!path.isEmpty());
    const QString workingCopy = KVXOwnNames::workingCopyName(path);
    QVERIFY(QFile::copy(path, workingCopy));
    QFile left(workingCopy);
    QVERIFY(left.open(QIODevice::Append));
    left.write(QByteArray(512, 'x'));
    left.close();
    QFile side(workingCopy + KVXOwnNames::JournalSuffix);
    QVERIFY(side.open(QIODevice::WriteOnly));
    QCOMPARE(side.write(journal), qint64(journal.size()));
    side.close();
    const QString aside = KVXLeftWorkingCopy::setAside(path).aside;
    QCOMPARE(aside, dir.filePath(QStringLiteral("Bau.unsaved_workingcopy.wj2")));
    QCOMPARE(QFileInfo::exists(aside + KVXOwnNames::JournalSuffix), kept);
    QVERIFY(!QFileInfo::exists(workingCopy + KVXOwnNames::JournalSuffix));
}

KVX_TEST_MAIN(TstOwnNames, KvxTest::DocumentApp)
#include "tst_ownnames.moc"

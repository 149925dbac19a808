// A new document's store until its first save: outside the run's temporary
// folder, held while its document lives, left where a run ends without
// closing it; what the next start finds of it holds work or goes.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TstNewDocumentStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void leftStoreOfferedWhereItHoldsWork_data();
    void leftStoreOfferedWhereItHoldsWork();
    void takenUpStoreIsTheNewDocument();
    void journalCountsOnlyWhenHot_data();
    void journalCountsOnlyWhenHot();
    void untouchedStoreGoesAtTheRunsEnd_data();
    void untouchedStoreGoesAtTheRunsEnd();

private:
    void clearLeft();
};

void TstNewDocumentStore::clearLeft()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
}

void TstNewDocumentStore::init()
{
    clearLeft();
}

// A run that ends without closing its new document (leave(), as a kill
// leaves it) leaves the store; one the run typed nothing into goes at the
// next look without a word, one with a change is offered. While a run
// holds it, nobody else does either.
void TstNewDocumentStore::leftStoreOfferedWhereItHoldsWork_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("nothing typed") << false;
    QTest::newRow("a word in the weather") << true;
}

void TstNewDocumentStore::leftStoreOfferedWhereItHoldsWork()
{
    QFETCH(bool, typed);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    const QString store = document.filepath_working_copy();
    QVERIFY(QFileInfo(store).isFile());
    QVERIFY2(!store.startsWith(QDir::tempPath()), qPrintable(store));
    if (typed) {
        KVXSqlTableModel *reports = document.modelEntryAll();
        QVERIFY(
            reports->setData(reports->index(0, reports->fieldIndex(QStringLiteral("env_weather1"))),
                             QStringLiteral("Wetter")));
        QVERIFY(reports->submitAll());
    }
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList());
    QVERIFY(!KVXDocument::discardNewDocument(store));
    QVERIFY(QFileInfo(store).isFile());

    document.leave();
    QCOMPARE(KVXDocument::leftNewDocuments(), typed ? QStringList { store } : QStringList());
    QCOMPARE(QFileInfo(store).isFile(), typed);
}

// Taken up, the store is the new document with its work unsaved; closed,
// it goes as a new document's store does.
void TstNewDocumentStore::takenUpStoreIsTheNewDocument()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QString store;
    {
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        store = document.filepath_working_copy();
        KVXSqlTableModel *reports = document.modelEntryAll();
        QVERIFY(
            reports->setData(reports->index(0, reports->fieldIndex(QStringLiteral("env_weather1"))),
                             QStringLiteral("Wetter")));
        QVERIFY(reports->submitAll());
        document.leave();
    }
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });
    KVXDocument document;
    KVX_VERIFY_OK(document.takeUpNewDocument(store));
    QVERIFY(document.state_new());
    QVERIFY(document.filepath().isEmpty());
    QVERIFY(document.hasUnsavedChanges());
    QCOMPARE(document.modelEntryAll()->fieldData(0, QStringLiteral("env_weather1")).toString(),
             QStringLiteral("Wetter"));
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList());
    KVX_VERIFY_OK(document.close());
    QVERIFY(!QFileInfo::exists(store));
}

// A journal beside a store left untouched: SQLite's exclusive locking keeps
// one with a zeroed header beside every store it wrote, which is no cut
// commit; only a hot one (its header not zeroed) is, and keeps the store
// for the offer.
void TstNewDocumentStore::journalCountsOnlyWhenHot_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("offered");
    QTest::newRow("zeroed header") << QByteArray(512, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("hot") << QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0') << true;
}

void TstNewDocumentStore::journalCountsOnlyWhenHot()
{
    QFETCH(QByteArray, journal);
    QFETCH(bool, offered);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QString store;
    {
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        store = document.filepath_working_copy();
        document.leave();
    }
    QFile side(store + QStringLiteral("-journal"));
    QVERIFY(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(side.write(journal), qint64(journal.size()));
    side.close();
    QCOMPARE(KVXDocument::leftNewDocuments(), offered ? QStringList { store } : QStringList());
    QCOMPARE(QFileInfo::exists(store), offered);
    QCOMPARE(QFileInfo::exists(side.fileName()), offered);
}

// At a run's end the store of a new document that nothing went into goes
// with its side files; one holding a word stays for the offer, and so does
// a document that is no new one.
void TstNewDocumentStore::untouchedStoreGoesAtTheRunsEnd_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("untouched") << false;
    QTest::newRow("a word in the weather") << true;
}

void TstNewDocumentStore::untouchedStoreGoesAtTheRunsEnd()
{
    QFETCH(bool, typed);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    const QString store = document.filepath_working_copy();
    if (typed) {
        KVXSqlTableModel *reports = document.modelEntryAll();
        QVERIFY(
            reports->setData(reports->index(0, reports->fieldIndex(QStringLiteral("env_weather1"))),
                             QStringLiteral("Wetter")));
        QVERIFY(reports->submitAll());
    }
    QCOMPARE(document.removeUntouchedNewDocument(), !typed);
    QCOMPARE(document.state_valid(), typed);
    const QFileInfo info(store);
    QCOMPARE(QDir(info.path())
                 .entryList({ info.fileName() + QLatin1Char('*') },
                            QDir::AllEntries | QDir::Hidden | QDir::System)
                 .isEmpty(),
             !typed);
    if (typed)
        KVX_VERIFY_OK(document.close());
}

KVX_TEST_MAIN(TstNewDocumentStore, KvxTest::DocumentApp)

#include "tst_newdocumentstore.moc"

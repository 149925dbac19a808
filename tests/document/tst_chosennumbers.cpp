// Report numbers chosen by the user, stored by the document without any
// window: renumbering a report and inserting a new report under a chosen
// number, what reaches the file, the report counter, the widening of all
// numbers, and what a refused store leaves behind. Also the savepoint that
// lets one piece of work be undone alone inside an open transaction.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsavepoint.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using KvxTest::queryRows;

class TstChosenNumbers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void renumber_data();
    void renumber();
    void refusedStoreIsNamed_data();
    void refusedStoreIsNamed();
    void insert_data();
    void insert();
    void insertRefusedByTheDocument();
    void savepoint_data();
    void savepoint();

private:
    void setNumbers(const QStringList &numbers, const QList<int> &locked = {});
    int counter() const;

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstChosenNumbers::init()
{
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(m_dir->filePath(QStringLiteral("n.wj2")))));
}

void TstChosenNumbers::cleanup()
{
    KvxTest::shown(m_document->close());
    delete m_document;
    m_document = nullptr;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

// Gives the reports the numbers (adding reports as needed).
void TstChosenNumbers::setNumbers(const QStringList &numbers, const QList<int> &locked)
{
    KvxTest::setReportNumbers(m_document, numbers, locked);
}

int TstChosenNumbers::counter() const
{
    return queryRows(QStringLiteral("SELECT entrycounter FROM kvx WHERE id = 1")).toInt();
}

void TstChosenNumbers::renumber_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("counter"); // -1: unchanged

    QTest::newRow("above the counter raises it") << false << "012"
                                                 << "012 (Entwurf)" << 12;
    QTest::newRow("with a letter leaves the counter") << false << "012a"
                                                      << "012a (Entwurf)" << -1;
    QTest::newRow("below the counter leaves it") << false << "001"
                                                 << "001 (Entwurf)" << -1;
    QTest::newRow("finished report keeps no draft mark") << true << "009"
                                                         << "009" << 9;
}

void TstChosenNumbers::renumber()
{
    QFETCH(bool, locked);
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    QFETCH(int, counter);
    setNumbers({ "001 (Entwurf)", "002 (Entwurf)", "003" },
               locked ? QList<int> { 1 } : QList<int> {});
    const int before = this->counter();
    QVERIFY(before >= 3);
    const int id = m_document->modelEntryAll()->fieldData(1, QStringLiteral("id")).toInt();

    KVXMessage::Recorder boxes;
    QCOMPARE(m_document->renumberEntry(1, chosen), 0);
    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(queryRows(QStringLiteral("SELECT number FROM entry WHERE id = %1").arg(id)), stored);
    QCOMPARE(this->counter(), counter < 0 ? before : counter);
    QVERIFY(!m_document->modelEntryAll()->isDirty());
    QVERIFY(!m_document->modelKvx()->isDirty());
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM entry")), QStringLiteral("3"));
}

void TstChosenNumbers::refusedStoreIsNamed_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("counter");

    QTest::newRow("reports refused")
        << "BEFORE UPDATE OF number ON entry" << int(KVXDocument::ReportsNotStored) << "50";
    QTest::newRow("project row refused")
        << "BEFORE UPDATE OF entrycounter ON kvx" << int(KVXDocument::ProjectRowNotStored) << "1";
}

// A store that the file refuses is named by what failed; the reports' model
// keeps a refused number pending, so the editor can store it again.
void TstChosenNumbers::refusedStoreIsNamed()
{
    QFETCH(QString, trigger);
    QFETCH(int, failures);
    QFETCH(QString, counter);
    QSqlQuery refuse(*KVXDocument::database());
    QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT "
                                       "RAISE(ABORT, 'gesperrt'); END")
                            .arg(trigger)));
    QCOMPARE(m_document->renumberEntry(0, QStringLiteral("050")), failures);
    QCOMPARE(this->counter(), counter.toInt());
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    const bool numberRefused = failures & KVXDocument::ReportsNotStored;
    QCOMPARE(queryRows(QStringLiteral("SELECT number FROM entry")),
             numberRefused ? QStringLiteral("001 (Entwurf)") : QStringLiteral("050 (Entwurf)"));
    QCOMPARE(reports->isDirty(), numberRefused);
    QCOMPARE(reports->fieldData(0, QStringLiteral("number")).toString(),
             QStringLiteral("050 (Entwurf)"));
}

void TstChosenNumbers::insert_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("appended"); // the number the new report has at first
    QTest::addColumn<QString>("numbers"); // in id order, after the insert
    QTest::addColumn<int>("counter");

    QTest::newRow("letter beside its number") << QStringList { "001", "012" } << "012a"
                                              << "013 (Entwurf)"
                                              << "001 012 012a (Entwurf)" << 3;
    QTest::newRow("free number above the counter") << QStringList { "001", "002" } << "040"
                                                   << "003 (Entwurf)"
                                                   << "001 002 040 (Entwurf)" << 40;
    QTest::newRow("the append widens all numbers, the chosen one with them")
        << QStringList { "001", "999 (Entwurf)" } << "012"
        << "1000 (Entwurf)"
        << "0001 0999 (Entwurf) 0012 (Entwurf)" << 12;
    QTest::newRow("a chosen number as wide as the new ones stays")
        << QStringList { "001", "999" } << "1500"
        << "1000 (Entwurf)"
        << "0001 0999 1500 (Entwurf)" << 1500;
}

void TstChosenNumbers::insert()
{
    QFETCH(QStringList, before);
    QFETCH(QString, chosen);
    QFETCH(QString, appended);
    QFETCH(QString, numbers);
    QFETCH(int, counter);
    setNumbers(before);
    QSqlQuery reset(*KVXDocument::database());
    QVERIFY(reset.exec(QStringLiteral("UPDATE kvx SET entrycounter = %1").arg(before.size())));
    m_document->modelKvx()->select();

    KVXMessage::Recorder boxes;
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    QString numberBeforeNumbering;
    int failures = -1;
    const int id = KvxTest::shownValue(m_document->insertEntry(chosen, &failures, [&](int row) {
        numberBeforeNumbering = reports->fieldData(row, QStringLiteral("number")).toString();
    }));
    QCOMPARE(failures, 0);
    // The hook sees the new report under the number the append gave it.
    QCOMPARE(numberBeforeNumbering, appended);
    QCOMPARE(queryRows(QStringLiteral("SELECT number FROM entry ORDER BY id")), numbers);
    QCOMPARE(queryRows(QStringLiteral("SELECT max(id) FROM entry")), QString::number(id));
    QCOMPARE(this->counter(), counter);
    QVERIFY(!reports->isDirty());
}

// Without room for another report the document returns why, for its caller
// to say once, and nothing is added or renumbered.
void TstChosenNumbers::insertRefusedByTheDocument()
{
    setNumbers({ "99999" });
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    bool hookCalled = false;
    int failures = -1;
    const KVXResult<int> inserted = m_document->insertEntry(QStringLiteral("005"), &failures,
                                                            [&](int) { hookCalled = true; });
    QVERIFY(boxes.requests().isEmpty());
    QVERIFY(inserted.isError());
    QVERIFY2(inserted.error().userText().contains(QStringLiteral("größer 99999")),
             qPrintable(inserted.error().userText()));
    QCOMPARE(failures, 0);
    QVERIFY(!hookCalled);
    KvxTest::shown(inserted.error());
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(queryRows(QStringLiteral("SELECT number FROM entry")), QStringLiteral("99999"));
}

void TstChosenNumbers::savepoint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("committed");

    QTest::newRow("committed") << "logo" << true << true << true;
    QTest::newRow("rolled back") << "logo" << false << false << false;
    // A name that would change the statement is refused: nothing is undone
    // by it, and a commit says the work is not safe.
    QTest::newRow("name that is no identifier") << "x; DROP TABLE image" << true << true << false;
}

// Inside an open transaction of the document, a savepoint undoes its own work
// and nothing of the work before it.
void TstChosenNumbers::savepoint()
{
    QFETCH(QString, name);
    QFETCH(bool, commit);
    QFETCH(bool, kept);
    QFETCH(bool, committed);
    const int depth = m_document->transactionDepth();
    m_document->beginTransaction();
    QSqlQuery write(*KVXDocument::database());
    QVERIFY(write.exec(QStringLiteral("UPDATE kvx SET name = 'vorher'")));
    {
        KVXSavepoint savepoint(m_document, name);
        QVERIFY(write.exec(QStringLiteral("UPDATE kvx SET name = 'darin'")));
        if (commit)
            QCOMPARE(savepoint.commit(), committed);
        else
            savepoint.rollback();
        // Finishing twice changes nothing.
        QVERIFY(!savepoint.commit());
    }
    QCOMPARE(m_document->transactionDepth(), depth + 1);
    QVERIFY(m_document->endTransaction());
    QCOMPARE(queryRows(QStringLiteral("SELECT name FROM kvx")),
             kept ? QStringLiteral("darin") : QStringLiteral("vorher"));
    QCOMPARE(queryRows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'image'")),
             QStringLiteral("1"));
}

KVX_TEST_MAIN(TstChosenNumbers, KvxTest::DocumentApp)
#include "tst_chosennumbers.moc"

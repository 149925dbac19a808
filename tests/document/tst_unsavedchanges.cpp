// The document's own knowledge of work that its file lacks: every write to
// the working copy counts, a save or a fresh open starts anew, what open
// writes for itself (upgrade, id counters, indexes) does not count, and a
// save that fails keeps the work counted.
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QFile>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::runSql;

QString scalar(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("error");
    return query.value(0).toString();
}
} // namespace

class TstUnsavedChanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesCountUntilSaved();
    void openWritesForItselfUncounted_data();
    void openWritesForItselfUncounted();
    void failedSaveKeepsTheWork();
    void modifiedAnswerAsksTheDocument();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_boxes = nullptr;
};

void TstUnsavedChanges::init()
{
    m_dir = new QTemporaryDir;
    m_boxes = new KVXMessage::Recorder(QMessageBox::Ok);
    m_document = new KVXDocument;
}

void TstUnsavedChanges::cleanup()
{
    kvxHooks().saveStepFault = nullptr;
    if (m_document->state_valid())
        KvxTest::shown(m_document->close());
    delete m_document;
    delete m_boxes;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

void TstUnsavedChanges::writesCountUntilSaved()
{
    const QString path = m_dir->filePath(QStringLiteral("w.wj2"));
    QVERIFY(!m_document->hasUnsavedChanges());
    KVX_VERIFY_OK(m_document->newDocument());
    // Building the new document is not the user's work.
    QVERIFY(!m_document->hasUnsavedChanges());

    // An edit still in a model's buffer is not in the working copy yet.
    KVXSqlTableModel *project = m_document->modelKvx();
    QVERIFY(project->setDataById(1, QStringLiteral("name"), QStringLiteral("Halle 3")));
    QVERIFY(!m_document->hasUnsavedChanges());
    QVERIFY(project->submitAll());
    QVERIFY(m_document->hasUnsavedChanges());

    QVERIFY(!KvxTest::shown(m_document->save(path)));
    QVERIFY(!m_document->hasUnsavedChanges());

    // Writes that bypass the models count as well.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::blue);
    QVERIFY(!KvxTest::shown(m_document->createImageFromPixmap(pixmap)));
    QVERIFY(m_document->hasUnsavedChanges());
    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(!m_document->hasUnsavedChanges());

    // A save builds the models anew.
    project = m_document->modelKvx();
    QVERIFY(project->setDataById(1, QStringLiteral("name"), QStringLiteral("Halle 4")));
    QVERIFY(project->submitAll());
    QVERIFY(m_document->hasUnsavedChanges());

    // Closing forgets; the next open starts from the file.
    QVERIFY(!KvxTest::shown(m_document->close()));
    QVERIFY(!m_document->hasUnsavedChanges());
    KVX_VERIFY_OK(m_document->open(path));
    QVERIFY(!m_document->hasUnsavedChanges());
    QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    QVERIFY(m_document->hasUnsavedChanges());

    // What the user chose to drop is no longer asked about.
    m_document->markChangesSaved();
    QVERIFY(!m_document->hasUnsavedChanges());
}

void TstUnsavedChanges::openWritesForItselfUncounted_data()
{
    QTest::addColumn<QString>("preparation");
    QTest::addColumn<QString>("proof"); // a query whose answer shows that open wrote
    QTest::addColumn<QString>("expected");

    QTest::newRow("id counter behind the rows, index missing")
        << QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                          "street, plz, city, telephone, telefax, mobile, email) SELECT 40, 2, "
                          "'Maler', firstname, lastname, company, street, plz, city, telephone, "
                          "telefax, mobile, email FROM company WHERE id = 1;"
                          "DROP INDEX IF EXISTS entry_attendee_entry_id")
        << QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = 'company'")
        << QStringLiteral("40");
    QTest::newRow("old schema upgraded")
        << QStringLiteral("old")
        << QStringLiteral(
               "SELECT count(*) FROM sqlite_master WHERE name = 'entry_attendee_entry_id'")
        << QStringLiteral("1");
}

void TstUnsavedChanges::openWritesForItselfUncounted()
{
    QFETCH(QString, preparation);
    QFETCH(QString, proof);
    QFETCH(QString, expected);

    const QString path = m_dir->filePath(QStringLiteral("o.wj2"));
    if (preparation == QLatin1String("old")) {
        QFile fixture(qEnvironmentVariable("KVX_SOURCE_DIR")
                      + QStringLiteral("/tests/fixtures/document-v01.sql"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QVERIFY(runSql(path, QString::fromUtf8(fixture.readAll())));
    } else {
        KVX_VERIFY_OK(m_document->newDocument());
        QVERIFY(!KvxTest::shown(m_document->save(path)));
        QVERIFY(!KvxTest::shown(m_document->close()));
        QVERIFY(runSql(path, preparation));
    }

    KVX_VERIFY_OK(m_document->open(path));
    QCOMPARE(scalar(proof), expected);
    QCOMPARE(m_document->upgraded(), preparation == QLatin1String("old"));
    QVERIFY(!m_document->hasUnsavedChanges());

    // The user's first write after it counts.
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("X")));
    QVERIFY(m_document->modelKvx()->submitAll());
    QVERIFY(m_document->hasUnsavedChanges());
}

void TstUnsavedChanges::failedSaveKeepsTheWork()
{
    const QString path = m_dir->filePath(QStringLiteral("f.wj2"));
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(path)));
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Y")));
    QVERIFY(m_document->modelKvx()->submitAll());

    // The save closes the connection, fails writing and opens the working copy again.
    kvxHooks().saveStepFault = [](int step) { return step != KVXDocument::SaveFileWriting; };
    QCOMPARE(KVXDocument::saveResult(KvxTest::shownError(m_document->save())),
             KVXDocument::SaveFailed);
    QVERIFY(m_document->state_valid());
    QVERIFY(m_document->hasUnsavedChanges());

    kvxHooks().saveStepFault = nullptr;
    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(!m_document->hasUnsavedChanges());

    // A failed save of a clean document leaves it clean.
    kvxHooks().saveStepFault = [](int step) { return step != KVXDocument::SaveFileWriting; };
    QCOMPARE(KVXDocument::saveResult(KvxTest::shownError(m_document->save())),
             KVXDocument::SaveFailed);
    QVERIFY(!m_document->hasUnsavedChanges());
}

// The program's one answer to "is the document modified?" counts the rows
// the document wrote without anybody marking them.
void TstUnsavedChanges::modifiedAnswerAsksTheDocument()
{
    clearDocumentModified();
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KVXDocumentModified::isModified());
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Z")));
    QVERIFY(m_document->modelKvx()->submitAll());
    QVERIFY(!KVXDocumentModified::isMarked());
    QVERIFY(KVXDocumentModified::isModified());

    // Another document made and deleted meanwhile leaves the open one asked.
    delete new KVXDocument;
    QVERIFY(KVXDocumentModified::isModified());

    m_document->markChangesSaved();
    QVERIFY(!KVXDocumentModified::isModified());
}

KVX_TEST_MAIN(TstUnsavedChanges, KvxTest::DocumentApp)
#include "tst_unsavedchanges.moc"

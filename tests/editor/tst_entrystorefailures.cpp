// A new, copied or finished report whose write the file refuses (a full
// disk, a damaged page): the editor's user reads one message, and the list
// holds no report that is not in the file.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "ui_kvxentrywidget.h"

#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Installs a temporary trigger that refuses one kind of write, runs one editor action against it
// and checks both what the user reads and what remains stored. Each data row names the action, the
// statement to refuse and the sentence expected. The test first builds a document with two
// reports, since the trigger would otherwise hit the setup itself, and removes the trigger before
// it counts rows and closes. The messages are recorded instead of shown, so nothing waits for an
// answer.
class TstEntryStoreFailures : public QObject
{
    Q_OBJECT

private slots:
    void refusedWriteIsSaidOnce_data();
    void refusedWriteIsSaidOnce();
};

void TstEntryStoreFailures::refusedWriteIsSaidOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("expected");
    QTest::newRow("copy, the new report refused") << "copy"
                                                  << "BEFORE INSERT ON entry"
                                                  << "Der Bericht konnte nicht kopiert werden.";
    // A copy also raises the counter in table kvx. When that step fails, the sentence expected is
    // the one for a new report, as in the row below, and not the copy's own.
    QTest::newRow("copy, the counter refused") << "copy"
                                               << "BEFORE UPDATE ON kvx"
                                               << "Der neue Bericht konnte nicht angelegt werden.";
    QTest::newRow("new, the counter refused") << "new"
                                              << "BEFORE UPDATE ON kvx"
                                              << "Der neue Bericht konnte nicht angelegt werden.";
    QTest::newRow("finish refused") << "finish"
                                    << "BEFORE UPDATE ON entry"
                                    << "Der Bericht konnte nicht abgeschlossen werden.";
}

void TstEntryStoreFailures::refusedWriteIsSaidOnce()
{
    QFETCH(QString, action);
    QFETCH(QString, trigger);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    KVXDocument document;
    KVXEntryWidget editor;
    // Connected before newDocument(), so that the editor hears of the opened document and shows
    // it.
    connect(&document, &KVXDocument::documentOpened, &editor, &KVXEntryWidget::slotDocumentOpened);
    connect(&document, &KVXDocument::documentClosed, &editor, &KVXEntryWidget::slotDocumentClosed);
    KVX_VERIFY_OK(document.newDocument());
    QVERIFY(!KvxTest::shown(document.save(dir.filePath(QStringLiteral("p.wj2")))));
    QCoreApplication::processEvents();
    editor.actionNew();
    QCoreApplication::processEvents();
    editor.actionGoto(0, -1);
    QCOMPARE(editor.currentRow(), 0);

    // The message a full disk gives, at the moment the write reaches the file.
    QSqlQuery refuse(*KVXDocument::database());
    // raise(abort) undoes the refused statement and hands its text to the caller as the database
    // error, which is looked for in the message below.
    QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT raise(abort, "
                                       "'database or disk is full'); END")
                            .arg(trigger)));
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    if (action == QLatin1String("copy"))
        editor.actionCopy();
    else if (action == QLatin1String("new"))
        editor.actionNew();
    else
        editor.form()->pushButtonFinish->click();
    QVERIFY(refuse.exec(QStringLiteral("DROP TRIGGER refuse")));

    QList<KVXMessage::Request> errors;
    // Finishing asks for confirmation first, and that question is recorded too. Counting only
    // critical boxes leaves exactly the failure.
    for (const KVXMessage::Request &request : boxes.requests()) {
        if (request.icon == QMessageBox::Critical)
            errors << request;
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().text.contains(expected), qPrintable(errors.first().text));
    QVERIFY2(errors.first().text.contains(QStringLiteral("database or disk is full")),
             qPrintable(errors.first().text));

    QSqlQuery count(*KVXDocument::database());
    // Two reports existed before the action, so 2 means no half-made copy stayed behind, and a sum
    // of 0 means the refused finish locked neither of them.
    QVERIFY(count.exec(QStringLiteral("SELECT count(*), sum(locked) FROM entry")) && count.next());
    QCOMPARE(count.value(0).toInt(), 2);
    QCOMPARE(count.value(1).toInt(), 0);
    if (action != QLatin1String("new"))
        QCOMPARE(document.modelEntryAll()->rowCount(QModelIndex(), true), 2);
    QVERIFY(!KvxTest::shown(document.close()));
}

KVX_TEST_MAIN(TstEntryStoreFailures, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrystorefailures.moc"

// The owner of the modified flag: its answer counts the document's unsaved
// rows with the mark, and its guard puts the mark back after work that is no
// edit, telling the window title each time.
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"

#include <QSignalSpy>
#include <QtTest>

// Two tests work on the one mark that the whole process shares, and the third adds a flag of its
// own for comparison. Each test slot takes its rows from the slot of the same name ending in
// _data, and init() and cleanup() bring the shared mark back to clear around every row, since it
// outlives any single test. Writers go through markDocumentModified() and clearDocumentModified();
// the answers are read back through KVXDocumentModified, and the changed signal of its flag shows
// what followers are told. A row may also install a hook that speaks for a document, which
// cleanup() has to take away again.
class TstDocumentModified : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answerCountsUnsavedRows_data();
    void answerCountsUnsavedRows();
    void guardPutsTheMarkBack_data();
    void guardPutsTheMarkBack();
    void followersHearEachTurn_data();
    void followersHearEachTurn();
};

void TstDocumentModified::init()
{
    // Qt Test calls this before every data row, not once per function, so a row that expects a
    // clear mark does not depend on the row before it.
    clearDocumentModified();
}

void TstDocumentModified::cleanup()
{
    // Rows with -1 need the hook unset. A lambda left over from an earlier row would go on
    // answering for a document there.
    kvxHooks().documentHasUnsavedChanges = nullptr;
    clearDocumentModified();
}

void TstDocumentModified::answerCountsUnsavedRows_data()
{
    QTest::addColumn<bool>("marked");
    QTest::addColumn<int>("unsavedRows"); // -1: no document answers
    QTest::addColumn<bool>("modified");

    QTest::newRow("nothing") << false << 0 << false;
    QTest::newRow("no document, nothing marked") << false << -1 << false;
    QTest::newRow("no document, marked") << true << -1 << true;
    QTest::newRow("marked, nothing written") << true << 0 << true;
    QTest::newRow("written, not marked") << false << 1 << true;
    QTest::newRow("marked and written") << true << 1 << true;
}

void TstDocumentModified::answerCountsUnsavedRows()
{
    QFETCH(bool, marked);
    QFETCH(int, unsavedRows);
    QFETCH(bool, modified);

    // With -1 the hook stays unset and isModified() has only the mark to go by. With 0 a hook is
    // installed that answers false, which is a separate path to the same result.
    if (unsavedRows >= 0)
        kvxHooks().documentHasUnsavedChanges = [unsavedRows] { return unsavedRows > 0; };
    if (marked)
        markDocumentModified();

    // Both answers are compared because they may differ: in the row with false and 1 unsaved row,
    // isModified() is true while isMarked() stays false. Written rows count in the answer but must
    // not set the mark.
    QCOMPARE(KVXDocumentModified::isModified(), modified);
    QCOMPARE(KVXDocumentModified::isMarked(), marked);
}

void TstDocumentModified::guardPutsTheMarkBack_data()
{
    QTest::addColumn<bool>("markedBefore");
    QTest::addColumn<QString>("inside"); // mark, clear or nothing
    QTest::addColumn<QString>("end"); // scope, release, restore, restore marked
    QTest::addColumn<bool>("markedAfter");

    QTest::newRow("a mark inside is taken back")
        << false << QStringLiteral("mark") << QStringLiteral("scope") << false;
    QTest::newRow("a clear inside is taken back")
        << true << QStringLiteral("clear") << QStringLiteral("scope") << true;
    QTest::newRow("nothing inside, clear stays clear")
        << false << QStringLiteral("") << QStringLiteral("scope") << false;
    QTest::newRow("released: the mark inside stands")
        << false << QStringLiteral("mark") << QStringLiteral("release") << true;
    QTest::newRow("released: the clear inside stands")
        << true << QStringLiteral("clear") << QStringLiteral("release") << false;
    QTest::newRow("restored before the scope ends")
        << false << QStringLiteral("mark") << QStringLiteral("restore") << false;
    QTest::newRow("restored, marked all the same")
        << false << QStringLiteral("") << QStringLiteral("restore marked") << true;
}

void TstDocumentModified::guardPutsTheMarkBack()
{
    QFETCH(bool, markedBefore);
    QFETCH(QString, inside);
    QFETCH(QString, end);
    QFETCH(bool, markedAfter);

    if (markedBefore)
        markDocumentModified();
    // The spy is made after the starting mark is set, so it holds only the signals caused inside
    // the scope and by the guard.
    QSignalSpy changed(KVXDocumentModified::flag(), &KVXChangedFlag::changed);
    {
        KVXDocumentModified::Guard guard;
        if (inside == QLatin1String("mark"))
            markDocumentModified();
        else if (inside == QLatin1String("clear"))
            clearDocumentModified();
        // A row with "scope" enters neither branch, which leaves the work to the guard's
        // destructor at the closing brace.
        if (end == QLatin1String("release")) {
            guard.release();
        } else if (end.startsWith(QLatin1String("restore"))) {
            // The argument is false for "restore" and true for "restore marked". The second leaves
            // the document marked even though it was clear when the guard was made.
            guard.restore(end.endsWith(QLatin1String("marked")));
            QCOMPARE(KVXDocumentModified::isMarked(), markedAfter);
            // Once put back, the end of the scope changes nothing more.
            markedAfter ? clearDocumentModified() : markDocumentModified();
            // The expectation turns with the mark. In the row "restored before the scope ends" it
            // goes from false to true, so a guard that acted again at the closing brace would
            // clear the mark and fail the comparison below.
            markedAfter = !markedAfter;
        }
    }
    QCOMPARE(KVXDocumentModified::isMarked(), markedAfter);
    // The title is told of the final state.
    QVERIFY(!changed.isEmpty());
    // Only the last signal counts, as their number varies by row. At least one must come even
    // where nothing happened inside and the flag was clear throughout.
    QCOMPARE(changed.constLast().first().toBool(), markedAfter);
}

// Followers connect instead of reading the flag now and then: they hear each
// turn once however often writers mark, and the document's followers hear
// every clear too, since a save also ends the rows the document wrote.
void TstDocumentModified::followersHearEachTurn_data()
{
    QTest::addColumn<bool>("documentFlag");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("heard");
    QTest::newRow("marks turn once") << false << QStringLiteral("mmm") << QStringLiteral("1");
    QTest::newRow("clear of a clear flag") << false << QStringLiteral("c") << QString();
    QTest::newRow("mark, clear, mark") << false << QStringLiteral("mcmc") << QStringLiteral("1010");
    QTest::newRow("document: marks turn once")
        << true << QStringLiteral("mmm") << QStringLiteral("1");
    // Traced: the first c is told although the flag is clear already (0), m turns it (1), and both
    // following clears are told (0, 0). A flag that is not the document's would give only "10" for
    // these steps.
    QTest::newRow("document: every clear")
        << true << QStringLiteral("cmcc") << QStringLiteral("0100");
}

void TstDocumentModified::followersHearEachTurn()
{
    QFETCH(bool, documentFlag);
    QFETCH(QString, steps);
    QFETCH(QString, heard);
    KVXChangedFlag own;
    // Either flag starts out clear: own is new in each row, and init() has cleared the document's.
    KVXChangedFlag *flag = documentFlag ? KVXDocumentModified::flag() : &own;
    QString told;
    connect(flag, &KVXChangedFlag::changed, this,
            [&told](bool set) { told += set ? QLatin1Char('1') : QLatin1Char('0'); });
    for (const QChar step : steps) {
        if (documentFlag)
            step == QLatin1Char('m') ? markDocumentModified() : clearDocumentModified();
        else
            step == QLatin1Char('m') ? flag->mark() : flag->clear();
    }
    // The lambda writes into the local told, while the document's flag and this test object both
    // live on. Without the disconnect, the clear in cleanup() would write into a string that is
    // gone.
    disconnect(flag, nullptr, this, nullptr);
    QCOMPARE(told, heard);
}

QTEST_GUILESS_MAIN(TstDocumentModified)
#include "tst_documentmodified.moc"

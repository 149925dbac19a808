// Scripts working on a real document through the global "document": reading
// the project row, appending reports and rows, writing fields through the
// model objects and checking the stored rows with SQL; value conversion,
// errors of the model objects, the time-recording import, the album values and
// the ownership of the objects per engine.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxscriptdocument.h"
#include "document/kvxscriptsqltablemodel.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QScriptEngine>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Drives a document's scripting interface with short JavaScript snippets and compares what the
// script sees with what C++ and the database see. Qt Test calls init() before a test function and
// cleanup() after it, for data-driven tests once per data row, so a test starts with its own new
// document, message recorder and script engine. Snippets go through run(), which turns a script
// exception into a string no test expects; many of them join several results with '|' so that one
// comparison covers them. scalar() and the local queries read the tables by SQL, past the table
// models, so pending edits in a model are not mistaken for stored rows. Global variables set by
// one snippet stay available to later ones on the same engine, and several tests build on that.
class TstScriptDocument : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these two slots by their names and runs them around the other slots. The slots
    // ending in _data are not tests either: each fills the table for the test function of the same
    // name.
    void init();
    void cleanup();
    void projectRowReportAndRowsWrittenByScript();
    void modelValuesAsScriptSees();
    void valueConversion_data();
    void valueConversion();
    void modelObjectErrors_data();
    void modelObjectErrors();
    void pendingEditsAreSubmittedOrReverted();
    void timeRecordingImport_data();
    void timeRecordingImport();
    void photoAlbumTextsAndNumbers();
    void imagesAndPhotoRows();
    void eachEngineOwnsItsObjects();
    void closedDocumentGivesEmptyResults();
    void rowCountReachesPastTheFirstFetch();
    void companyTextAndDatesAsTheReportPrintsThem();

private:
    // Returns the value of the last expression in the code, or a string starting with "EXCEPTION"
    // if the script threw.
    QScriptValue run(const QString &code);
    // First column of the first row, or an invalid QVariant when the query fails or finds nothing.
    // An invalid QVariant converts to 0 or to an empty string.
    QVariant scalar(const QString &sql) const;
    int newReport();

    // Handed to openNewDocument() and closeDocument() together with m_document; the picture test
    // also puts its source file in this directory.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Must be deleted before the document is closed, since it holds the script objects that work
    // on that document.
    QScriptEngine *m_engine = nullptr;
    // Records message texts during a test, so that cleanup() can compare the last one with an
    // empty string.
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstScriptDocument::init()
{
    // Made before the document is opened, so that the recorder is already in place during opening.
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("s.wj2")));
    m_engine = new QScriptEngine;
    // Puts the global "document" into the engine; without this call the snippets would stop with a
    // reference error.
    m_document->registerScriptObject(m_engine);
}

void TstScriptDocument::cleanup()
{
    // No script object may have shown a box on its own.
    QCOMPARE(m_messages->lastText(), QString());
    // Deleting the engine also deletes the script objects it owns, which has to happen while the
    // document behind them still exists.
    delete m_engine;
    m_engine = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
    delete m_messages;
    m_messages = nullptr;
    // The default locale belongs to the whole process. Two tests switch it to German, and without
    // this reset the tests that run after them would inherit it.
    QLocale::setDefault(QLocale::c());
}

QScriptValue TstScriptDocument::run(const QString &code)
{
    // Evaluated in the engine's global context, so a "var" declared here is still there for the
    // next call.
    const QScriptValue result = m_engine->evaluate(code);
    // When the script throws, evaluate() returns the thrown value, so result.toString() below is
    // the error text.
    if (m_engine->hasUncaughtException()) {
        const QString error = QStringLiteral("line %1: %2")
                                  .arg(m_engine->uncaughtExceptionLineNumber())
                                  .arg(result.toString());
        // Clears the exception state, so that a later call does not find this error still pending.
        m_engine->clearExceptions();
        qWarning("%s", qPrintable(error));
        // Handing the error back as text makes a comparison fail with the reason in its output.
        // Callers that convert to a number get 0, because the text is not numeric.
        return QScriptValue(QStringLiteral("EXCEPTION ") + error);
    }
    return result;
}

QVariant TstScriptDocument::scalar(const QString &sql) const
{
    QSqlQuery query(*KVXDocument::database());
    // A failed statement and an empty result end the same way here, as an invalid value.
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

// A stored report, made the way a script makes one; its id.
int TstScriptDocument::newReport()
{
    // appendEntry() gives a row index, not an id, so the id is read from that row after
    // submitAll() has stored it. A failed submit gives -1 and a script exception gives 0, which is
    // why callers test for an id above 0.
    return run(QStringLiteral("var row = document.appendEntry();"
                              "var reports = document.modelEntryAll();"
                              "reports.submitAll() ? reports.data(row, 'id') : -1;"))
        .toInt32();
}

void TstScriptDocument::projectRowReportAndRowsWrittenByScript()
{
    // The value of the snippet is the joined list alone. Whether setData() and submitAll() worked
    // shows in the name read back and in the SQL check below.
    const QScriptValue project = run(QStringLiteral(
        "var kvx = document.modelKvx();"
        "kvx.setData(0, 'name', 'Neubau Kita Lindenweg') && kvx.submitAll();"
        "[kvx.rowCount(), typeof kvx.data(0, 'id'), kvx.data(0, 'name')].join('|');"));
    // A new document already has exactly one project row, and its id reaches the script as a
    // number rather than as text.
    QCOMPARE(project.toString(), QStringLiteral("1|number|Neubau Kita Lindenweg"));
    QCOMPARE(scalar(QStringLiteral("SELECT name FROM kvx")).toString(),
             QStringLiteral("Neubau Kita Lindenweg"));

    const int entryId = newReport();
    QVERIFY(entryId > 0);
    QCOMPARE(
        scalar(QStringLiteral("SELECT COUNT(*) FROM entry WHERE id = %1").arg(entryId)).toInt(), 1);

    // Passed as a global variable, so that the snippet can use the id by name without having it
    // pasted into its text.
    m_engine->globalObject().setProperty(QStringLiteral("entryId"), entryId);
    // Two models are edited and submitted inside one transaction. The ids of both new rows are
    // read while the rows are still pending: setDataById() finds the delay by such an id before
    // anything is submitted, and rowById(wid) must still find the workforce row at index 0 after
    // submitAll(). A change that gives out ids only on storing would break this.
    const QScriptValue written = run(QStringLiteral(
        "document.beginTransaction();"
        "var workforce = document.modelEntryWorkforce(entryId);"
        "var w = document.appendEntryWorkforce(entryId);"
        "var ok = workforce.setData(w, 'person_type', 'Maurer')"
        "      && workforce.setData(w, 'person_count', 4)"
        "      && workforce.setData(w, 'comment', 'Ostseite');"
        "var wid = workforce.data(w, 'id');"
        "var delays = document.modelEntryDelay(entryId);"
        "var d = document.appendEntryDelay(entryId);"
        "ok = ok && delays.setDataById(delays.data(d, 'id'), 'description', 'Frost');"
        "ok = ok && workforce.submitAll() && delays.submitAll();"
        "document.endTransaction();"
        "ok + '|' + workforce.rowById(wid);"));
    QCOMPARE(written.toString(), QStringLiteral("true|0"));

    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT person_type, person_count, comment FROM "
                                      "entry_workforce WHERE entry_id = %1")
                           .arg(entryId)));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Maurer"));
    QCOMPARE(query.value(1).toInt(), 4);
    QCOMPARE(query.value(2).toString(), QStringLiteral("Ostseite"));
    // Exactly one row: submitting inside the transaction must not store the appended row twice.
    QVERIFY(!query.next());
    // Delays have no table of their own: what goes in through modelEntryDelay() is found in
    // entry_progress with type 1.
    QCOMPARE(scalar(QStringLiteral("SELECT description FROM entry_progress WHERE entry_id = %1 "
                                   "AND type = 1")
                        .arg(entryId))
                 .toString(),
             QStringLiteral("Frost"));
    // beginTransaction() and endTransaction() in the script must balance; a depth other than 0
    // would mean that a transaction is still open.
    QCOMPARE(m_document->transactionDepth(), 0);
}

void TstScriptDocument::modelValuesAsScriptSees()
{
    const int entryId = newReport();
    QVERIFY(entryId > 0);
    QSqlQuery query(*KVXDocument::database());
    // Written by SQL, so that the stored values are known exactly, including a real NULL in
    // "tests".
    QVERIFY(query.exec(QStringLiteral("UPDATE entry SET inspection_date = '2026-03-07', "
                                      "inspection_time_from = '07:30:00', tests = NULL "
                                      "WHERE id = %1")
                           .arg(entryId)));
    // The UPDATE went past the model, so its rows are read again before the script looks at them.
    m_document->modelEntryAll()->select();
    m_engine->globalObject().setProperty(QStringLiteral("entryId"), entryId);

    // show() tests for Date first, because typeof reports a Date object as plain "object". Dates
    // and times are expected as ISO text, and a NULL as JavaScript null, whose typeof is "object";
    // hence "object:null".
    const QScriptValue seen = run(QStringLiteral(
        "var reports = document.modelEntryAll();"
        "var row = reports.rowById(entryId);"
        "function show(v) { return (v instanceof Date ? 'Date' : typeof v) + ':' + v; }"
        "[show(reports.data(row, 'inspection_date')),"
        " show(reports.data(row, 'inspection_time_from')),"
        " show(reports.dataById(entryId, 'tests'))].join('|');"));
    QCOMPARE(seen.toString(), QStringLiteral("string:2026-03-07|string:07:30:00|object:null"));
}

void TstScriptDocument::valueConversion_data()
{
    // The expected text is the JavaScript type, a colon and the value as text, so the number 7 and
    // the string "7" stay distinguishable.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("invalid") << QVariant() << "object:null";
    // A null QString and an empty one are different values: the first becomes null, the second in
    // the next row stays an empty string.
    QTest::newRow("null text") << QVariant(QString()) << "object:null";
    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "string:";
    QTest::newRow("null date") << QVariant(QDate()) << "object:null";
    // A QVariant that has the type Int but no value. Reading it with toInt() would give 0, so the
    // conversion has to test for null before it looks at the type.
    QTest::newRow("null int") << QVariant(QVariant::Int) << "object:null";
    QTest::newRow("bool") << QVariant(true) << "boolean:true";
    QTest::newRow("int") << QVariant(-42) << "number:-42";
    // 5000000000 is above 4294967296, the number of values 32 bits can hold. Cut to 32 bits it
    // would arrive as 705032704.
    QTest::newRow("64-bit above 32 bits")
        << QVariant(qlonglong(5000000000LL)) << "number:5000000000";
    // 4000000000 fits an unsigned 32-bit integer but not a signed one; read as signed it would
    // become -294967296.
    QTest::newRow("unsigned") << QVariant(4000000000U) << "number:4000000000";
    QTest::newRow("double") << QVariant(2.5) << "number:2.5";
    QTest::newRow("text") << QVariant(QStringLiteral("Ölwanne")) << "string:Ölwanne";
    QTest::newRow("date") << QVariant(QDate(2026, 1, 9)) << "string:2026-01-09";
    // The 321 milliseconds are dropped; the text ends at whole seconds.
    QTest::newRow("time") << QVariant(QTime(6, 5, 4, 321)) << "string:06:05:04";
    QTest::newRow("date and time")
        << QVariant(QDateTime(QDate(2026, 1, 9), QTime(17, 0))) << "string:2026-01-09T17:00:00";
    QTest::newRow("bytes") << QVariant(QByteArray("abc")) << "string:abc";
    // Unlike the signed 64-bit value above, the unsigned one arrives as text and not as a number.
    QTest::newRow("unsigned 64-bit") << QVariant(qulonglong(7)) << "string:7";
}

void TstScriptDocument::valueConversion()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // Calls the conversion function directly, so that types which no table column supplies can be
    // covered too.
    m_engine->globalObject().setProperty(QStringLiteral("v"),
                                         variantToScriptValue(m_engine, value));
    QCOMPARE(run(QStringLiteral("typeof v + ':' + v")).toString(), expected);
}

void TstScriptDocument::modelObjectErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // The expressions work on "m", a workforce model holding one appended row, so row 0 is the
    // only valid index. Failed reads give null, failed writes false and failed lookups -1.
    QTest::newRow("read unknown field") << "m.data(0, 'gibtsnicht')"
                                        << "null";
    QTest::newRow("write unknown field") << "m.setData(0, 'gibtsnicht', 1)"
                                         << "false";
    // With one row, rowCount() is 1, which is the first index past the end.
    QTest::newRow("read row past the end") << "m.data(m.rowCount(), 'comment')"
                                           << "null";
    QTest::newRow("read negative row") << "m.data(-1, 'comment')"
                                       << "null";
    QTest::newRow("write row past the end") << "m.setData(5, 'comment', 'x')"
                                            << "false";
    QTest::newRow("column of unknown field") << "m.fieldIndex('gibtsnicht')"
                                             << "-1";
    QTest::newRow("column of known field") << "m.fieldIndex('id') >= 0"
                                           << "true";
    QTest::newRow("row of unknown id") << "m.rowById(999999)"
                                       << "-1";
    QTest::newRow("read unknown id") << "m.dataById(999999, 'comment')"
                                     << "null";
    QTest::newRow("write unknown id") << "m.setDataById(999999, 'comment', 'x')"
                                      << "false";
    // The id is taken from the existing row, so the lookup succeeds and the unknown field alone
    // makes the write fail.
    QTest::newRow("write known id, unknown field")
        << "m.setDataById(m.data(0, 'id'), 'gibtsnicht', 'x')"
        << "false";
    // An unknown report still gives a usable model object, only without rows, so a script can call
    // rowCount() on it without testing for null.
    QTest::newRow("model of a report that does not exist")
        << "document.modelEntryWorkforce(999999).rowCount()"
        << "0";
}

void TstScriptDocument::modelObjectErrors()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const int entryId = newReport();
    m_engine->globalObject().setProperty(QStringLiteral("entryId"), entryId);
    // String() turns null, false and numbers into comparable text. A call that threw instead of
    // returning its failure value would give "EXCEPTION ..." here, and one that opened a message
    // box would be caught in cleanup().
    QCOMPARE(run(QStringLiteral("var m = document.modelEntryWorkforce(entryId);"
                                "document.appendEntryWorkforce(entryId);"
                                "String(%1);")
                     .arg(expression))
                 .toString(),
             expected);
}

void TstScriptDocument::pendingEditsAreSubmittedOrReverted()
{
    const int entryId = newReport();
    m_engine->globalObject().setProperty(QStringLiteral("entryId"), entryId);
    const QString countRows
        = QStringLiteral("SELECT COUNT(*) FROM entry_attendee WHERE entry_id = %1").arg(entryId);

    // Reverting with nothing pending counts as success. The variable "a" stays in the engine and
    // is used again by the next two snippets.
    QCOMPARE(run(QStringLiteral("var a = document.modelEntryAttendee(entryId);"
                                "a.revertAll() + '|' + a.rowCount();"))
                 .toString(),
             QStringLiteral("true|0"));
    // The appended row exists only in the model until it is submitted. Reverting removes it, so
    // rowCount() returns to 0 and the table below stays empty.
    QCOMPARE(run(QStringLiteral("document.appendEntryAttendee(entryId);"
                                "a.revertAll() + '|' + a.rowCount();"))
                 .toString(),
             QStringLiteral("true|0"));
    QCOMPARE(scalar(countRows).toInt(), 0);

    // Two objects for the same report share one model: a row added through
    // one is seen and stored through the other.
    QCOMPARE(run(QStringLiteral("var b = document.modelEntryAttendee(entryId);"
                                "var r = document.appendEntryAttendee(entryId);"
                                "b.setData(r, 'comment', 'Bauleitung');"
                                "(a !== b) + '|' + a.data(r, 'comment') + '|' + a.submitAll();"))
                 .toString(),
             QStringLiteral("true|Bauleitung|true"));
    // The row was added through the document, edited through "b" and submitted through "a", yet
    // exactly one row is stored.
    QCOMPARE(scalar(countRows).toInt(), 1);
}

void TstScriptDocument::timeRecordingImport_data()
{
    QTest::addColumn<int>("workforceRow");
    // Three count and type pairs, flattened in the order in which the import call takes them.
    QTest::addColumn<QVariantList>("groups"); // count1, type1, count2, type2, count3, type3
    QTest::addColumn<QStringList>("records"); // "count type" per time record, in order
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("summary");

    // The second group has the count 0 and so makes no record. The total is 2 + 0 + 3 = 5, and
    // "Maurer" appears once in the summary although two groups name it.
    QTest::newRow("first and third group, first two types equal")
        << 0 << QVariantList { 2, "Maurer", 0, "Maurer", 3, "Polier" }
        << QStringList { "2 Maurer", "3 Polier" } << 5 << "Maurer, Polier";
    // Equal types are merged in the summary only; the three records stay separate.
    QTest::newRow("three equal types")
        << 0 << QVariantList { 1, "Helfer", 1, "Helfer", 1, "Helfer" }
        << QStringList { "1 Helfer", "1 Helfer", "1 Helfer" } << 3 << "Helfer";
    // A negative count still enters the sum, 4 - 1 + 0 = 3, and its type still enters the summary,
    // but no record is made for it. The empty third type is left out.
    QTest::newRow("negative count: no row, total reduced")
        << 0 << QVariantList { 4, "Maurer", -1, "Helfer", 0, "" } << QStringList { "4 Maurer" } << 3
        << "Maurer, Helfer";
    // The summary must not begin with a separator when the first type is empty.
    QTest::newRow("empty first type")
        << 0 << QVariantList { 0, "", 2, "Zimmerer", 1, "Dachdecker" }
        << QStringList { "2 Zimmerer", "1 Dachdecker" } << 3 << "Zimmerer, Dachdecker";
    QTest::newRow("types compared case-sensitively")
        << 0 << QVariantList { 1, "maurer", 1, "Maurer", 0, "" }
        << QStringList { "1 maurer", "1 Maurer" } << 2 << "maurer, Maurer";
    // Only row 0 exists in the workforce model, so index 7 must leave that row as it was and
    // create no time records.
    QTest::newRow("workforce row that does not exist changes nothing")
        << 7 << QVariantList { 2, "Maurer", 0, "", 0, "" } << QStringList {} << 0 << "";
}

void TstScriptDocument::timeRecordingImport()
{
    QFETCH(int, workforceRow);
    QFETCH(QVariantList, groups);
    QFETCH(QStringList, records);
    QFETCH(int, total);
    QFETCH(QString, summary);

    const int entryId = newReport();
    QScriptValue global = m_engine->globalObject();
    global.setProperty(QStringLiteral("entryId"), entryId);
    global.setProperty(QStringLiteral("workforceRow"), workforceRow);
    // The variant list becomes a JavaScript array, which lets the snippet address the pairs as
    // g[0] to g[5].
    global.setProperty(QStringLiteral("g"), m_engine->toScriptValue(groups));
    // The workforce row is appended first, because the import addresses it by index. Afterwards
    // both models are submitted, the workforce first; if that fails, && skips the second submit
    // and the result is not "true".
    const QScriptValue done = run(QStringLiteral(
        "var workforce = document.modelEntryWorkforce(entryId);"
        "document.appendEntryWorkforce(entryId);"
        "document.setTimeRecordingData4PocketPcImport(entryId, workforceRow,"
        "    g[0], g[1], g[2], g[3], g[4], g[5]);"
        "workforce.submitAll() && document.modelEntryTimeRecording(entryId).submitAll();"));
    QCOMPARE(done.toString(), QStringLiteral("true"));

    // Each test row has its own document with a single workforce row, so this query is
    // unambiguous. The records below must refer to this id.
    const int workforceId
        = scalar(QStringLiteral("SELECT id FROM entry_workforce WHERE entry_id = %1").arg(entryId))
              .toInt();
    QSqlQuery query(*KVXDocument::database());
    // Sorted by id because the list comparison below depends on the order of the groups.
    QVERIFY(query.exec(QStringLiteral("SELECT person_count, person_type, workforce_id FROM "
                                      "entry_time_recording WHERE entry_id = %1 ORDER BY id")
                           .arg(entryId)));
    QStringList stored;
    while (query.next()) {
        QCOMPARE(query.value(2).toInt(), workforceId);
        stored << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
    }
    QCOMPARE(stored, records);
    QVERIFY(query.exec(QStringLiteral("SELECT person_count, person_type FROM entry_workforce "
                                      "WHERE entry_id = %1")
                           .arg(entryId)));
    // The appended row is stored even when the import was aimed at row 7; its count then reads as
    // 0 and its type as empty.
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), total);
    QCOMPARE(query.value(1).toString(), summary);
}

void TstScriptDocument::photoAlbumTextsAndNumbers()
{
    // Only the numbers 1 to 3 have a text; 0 and 4, just outside, give empty strings, which is why
    // the expected text begins and ends with '|'.
    QCOMPARE(run(QStringLiteral("[document.getTranslation(0), document.getTranslation(1),"
                                " document.getTranslation(2), document.getTranslation(3),"
                                " document.getTranslation(4)].join('|')"))
                 .toString(),
             QStringLiteral("|zur&uumlck|weiter|Fotoalbum: |"));

    // State before any album value is set: no report is selected, the page size is 0 and the
    // directory is empty. checkPhotoAlbumEntryId() answers with 0 or 1, not with a boolean.
    QCOMPARE(run(QStringLiteral("[document.checkPhotoAlbumEntryId(1), "
                                "document.checkPhotoAlbumEntryId(0), "
                                "document.getPhotoAlbumPhotosPerPage(), "
                                "document.getPhotoAlbumDir()].join('|')"))
                 .toString(),
             QStringLiteral("0|0|0|"));

    // From here C++ sets the values and the script reads them; the page count further down goes
    // the other way, from the script to the document.
    m_document->setPhotoAlbumDir(QStringLiteral("bilder"));
    m_document->setPhotoAlbumFileName(QStringLiteral("album"));
    m_document->setPhotoAlbumFileSuffix(QStringLiteral("html"));
    m_document->setPhotoAlbumPhotosPerPage(12);
    // Of the ids asked for below, 3 and 8 are in this list and give 1, while 5 is not and gives 0.
    m_document->setPhotoAlbumEntryIds({ 3, 8 });
    run(QStringLiteral("document.setPhotoAlbumPageCnt(4)"));
    QCOMPARE(m_document->photoAlbumPageCount(), 4);
    QCOMPARE(run(QStringLiteral("[document.getPhotoAlbumDir(), document.getPhotoAlbumFileName(),"
                                " document.getPhotoAlbumFileSuffix(),"
                                " document.getPhotoAlbumPhotosPerPage(),"
                                " document.checkPhotoAlbumEntryId(3),"
                                " document.checkPhotoAlbumEntryId(5),"
                                " document.checkPhotoAlbumEntryId(8)].join('|')"))
                 .toString(),
             QStringLiteral("bilder|album|html|12|1|0|1"));

    // The call hands out a path without creating the file, and the document remembers that path as
    // its last temporary file.
    const QString temp = run(QStringLiteral("document.getFreeTempFile('html')")).toString();
    QVERIFY(temp.endsWith(QStringLiteral(".html")));
    QVERIFY(!QFileInfo::exists(temp));
    QCOMPARE(m_document->lastTempFile(), temp);

    // The expected texts need the German separators: 1234.5 becomes "1.234,50". A numeric string
    // such as '7' is converted, while text that is not a number and null both give "0,00".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(run(QStringLiteral("[document.number2Locale(1234.5), document.number2Locale('Ziegel'),"
                                " document.number2Locale('7'), document.number2Locale(null)]"
                                ".join('|')"))
                 .toString(),
             QStringLiteral("1.234,50|0,00|7,00|0,00"));
}

void TstScriptDocument::imagesAndPhotoRows()
{
    // A real picture file on disk, since createImage() takes a path. It is a PNG, whereas the
    // store is expected to report JPEG for both the image and its thumbnail.
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = m_dir->filePath(QStringLiteral("baustelle.png"));
    QVERIFY(picture.save(path));
    const int entryId = newReport();
    QScriptValue global = m_engine->globalObject();
    global.setProperty(QStringLiteral("entryId"), entryId);
    global.setProperty(QStringLiteral("picture"), path);

    // createImage() comes first because its id is needed for the metadata and for the photo row.
    // The upload names are built from that id alone, for example "image-5.jpg" and
    // "image-5-thumbnail.jpg" for id 5, and are compared inside the script, where the id is known.
    const QScriptValue result = run(QStringLiteral(
        "var id = document.createImage(picture);"
        "var meta = document.getImageMetadata(id);"
        "var photos = document.modelEntryPhoto2(entryId);"
        "var row = document.appendEntryPhoto2(entryId, 'Bewehrung Decke', id);"
        "photos.submitAll();"
        "[id, meta.image_ct, meta.image_width, meta.thumbnail_ct,"
        " document.getImagePath4Upload(id) == 'image-' + id + '.jpg',"
        " document.getImageThumbnailPath4Upload(id) == 'image-' + id + '-thumbnail.jpg',"
        " document.getImagePath(id), Object.keys(document.getImageMetadata(id + 100)).length,"
        " document.createImage(picture + '.fehlt')].join('|');"));
    const QStringList parts = result.toString().split(QLatin1Char('|'));
    // Nine values were joined; the indexes below rely on none of them containing a '|' itself.
    QCOMPARE(parts.size(), 9);
    const int imageId = parts.at(0).toInt();
    QVERIFY(imageId > 0);
    QCOMPARE(parts.at(1), QStringLiteral("image/jpeg"));
    QVariantMap stored;
    QVERIFY(m_document->getImageMetadata(imageId, stored));
    // Compared with the width that C++ reads for the same image, not with 320, so the check does
    // not depend on the picture being stored at its original size.
    QCOMPARE(parts.at(2), stored.value(QStringLiteral("image_width")).toString());
    QCOMPARE(parts.at(3), QStringLiteral("image/jpeg"));
    QCOMPARE(parts.at(4), QStringLiteral("true"));
    QCOMPARE(parts.at(5), QStringLiteral("true"));
    QVERIFY(QFileInfo(parts.at(6)).isFile());
    // Metadata of an unknown id comes back as an object without keys, so the script can still read
    // properties from it.
    QCOMPARE(parts.at(7), QStringLiteral("0"));
    // A picture file that does not exist gives -1 instead of an id.
    QCOMPARE(parts.at(8), QStringLiteral("-1"));
    m_messages->clear(); // the unreadable picture may be reported by the image store

    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT caption, date, type FROM entry_photo "
                                      "WHERE entry_id = %1")
                           .arg(entryId)));
    QVERIFY(query.next());
    // The script passed only the caption and the image id; the current date and type 2 were filled
    // in when the row was appended.
    QCOMPARE(query.value(0).toString(), QStringLiteral("Bewehrung Decke"));
    QCOMPARE(query.value(1).toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(query.value(2).toInt(), 2);
}

void TstScriptDocument::eachEngineOwnsItsObjects()
{
    auto *second = new QScriptEngine;
    m_document->registerScriptObject(second);
    // A QPointer becomes null when its object is destroyed, which is how the checks below see what
    // each engine took with it.
    QPointer<QObject> first
        = m_engine->globalObject().property(QStringLiteral("document")).toQObject();
    QPointer<QObject> other
        = second->globalObject().property(QStringLiteral("document")).toQObject();
    QVERIFY(qobject_cast<KVXScriptDocument *>(first));
    QVERIFY(qobject_cast<KVXScriptDocument *>(other));
    QVERIFY(first != other);
    // Without a parent the object does not belong to the document; its lifetime depends on the
    // engine alone.
    QCOMPARE(first->parent(), nullptr);

    // The model object handed to the script is a child of the script document object, so the two
    // are deleted together.
    const QScriptValue model = second->evaluate(QStringLiteral("document.modelKvx()"));
    QPointer<QObject> wrapper = model.toQObject();
    QVERIFY(wrapper);
    QCOMPARE(wrapper->parent(), other.data());
    // This is the document's own table model, which the script object merely gives access to.
    QPointer<KVXSqlTableModel> wrapped = m_document->modelKvx();

    delete second;
    QVERIFY(other.isNull());
    QVERIFY(wrapper.isNull());
    QVERIFY(!wrapped.isNull()); // the document's model outlives the run
    QVERIFY(first);
    // The first engine must keep working after the second is gone, on the same document model.
    QCOMPARE(run(QStringLiteral("document.modelKvx().rowCount()")).toInt32(), 1);

    delete m_engine;
    m_engine = nullptr;
    QVERIFY(first.isNull());
    m_engine = new QScriptEngine; // for cleanup
}

void TstScriptDocument::closedDocumentGivesEmptyResults()
{
    QVERIFY(!KvxTest::shown(m_document->close()));
    // The script objects are still alive although the document is closed, so the calls must fail
    // quietly instead of throwing. The blank second value is the null from data(), which join()
    // writes as an empty string. Submitting reports false, reverting true, and both appends give
    // -1.
    QCOMPARE(run(QStringLiteral("var m = document.modelEntryWorkforce(1);"
                                "[m.rowCount(), m.data(0, 'id'), m.setData(0, 'comment', 'x'),"
                                " m.submitAll(), m.revertAll(), document.appendEntry(),"
                                " document.appendEntryWorkforce(1), document.modelKvx().rowCount()]"
                                ".join('|')"))
                 .toString(),
             QStringLiteral("0||false|false|true|-1|-1|0"));
}

// A table model fetches its rows in batches of 256; a script that counts must
// see all of them, and so must a lookup by id of the last one.
void TstScriptDocument::rowCountReachesPastTheFirstFetch()
{
    const int entryId = newReport();
    QVERIFY(entryId > 0);
    QSqlQuery insert(*KVXDocument::database());
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO entry_attendee (entry_id, company_id, comment) VALUES (:entry, NULL, :c)")));
    // One transaction: a file sync per row would cost more than the test.
    QVERIFY(KVXDocument::database()->transaction());
    // With batches of 256, 700 rows need three fetches (256 + 256 + 188), so neither one nor two
    // of them are enough to pass.
    for (int i = 0; i < 700; ++i) {
        insert.bindValue(QStringLiteral(":entry"), entryId);
        insert.bindValue(QStringLiteral(":c"), QStringLiteral("Zeile %1").arg(i));
        QVERIFY(insert.exec());
    }
    QVERIFY(KVXDocument::database()->commit());
    // The row inserted last has the highest id and the comment "Zeile 699"; it lies in the third
    // batch.
    const int lastId = scalar(QStringLiteral("SELECT MAX(id) FROM entry_attendee")).toInt();
    // Both places marked %2 receive the id of the last row: once to read its comment, once to find
    // its index.
    QCOMPARE(run(QStringLiteral("var m = document.modelEntryAttendee(%1);"
                                "[m.rowCount(), m.dataById(%2, 'comment'), m.rowById(%2) >= 0]"
                                ".join('|')")
                     .arg(entryId)
                     .arg(lastId))
                 .toString(),
             QStringLiteral("700|Zeile 699|true"));
}

void TstScriptDocument::companyTextAndDatesAsTheReportPrintsThem()
{
    // Needed for the German weekday name and the date format expected at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KvxTest::insertCompany(501, 2,
                           { QStringLiteral("Rohbau"), QStringLiteral("Hans"),
                             QStringLiteral("Meier"), QStringLiteral(" Meier Bau GmbH ") });
    // Four inputs without a usable result: no company, an unknown company id, an empty date and a
    // day that does not exist, 30 February. Each gives an empty string, so only the three
    // separators remain.
    const QString none = run(QStringLiteral("[document.companyText(null, 1), "
                                            "document.companyText(99999, 2), "
                                            "document.date2Locale('', true), "
                                            "document.date2Locale('2026-02-30', false)].join('|')"))
                             .toString();
    QCOMPARE(none, QStringLiteral("|||"));
    QVERIFY(!run(QStringLiteral("document.companyText(501, 1)")).toString().isEmpty());
    // Looks for the name without its surrounding blanks and leaves the rest of the text open.
    QVERIFY(run(QStringLiteral("document.companyText(501, 1)"))
                .toString()
                .contains(QStringLiteral("Meier Bau GmbH")));
    // With true the weekday is put in front, and 2 March 2026 is a Monday; with false only the
    // short date remains.
    QCOMPARE(run(QStringLiteral("document.date2Locale('2026-03-02', true)")).toString(),
             QStringLiteral("Montag, 02.03.26"));
    QCOMPARE(run(QStringLiteral("document.date2Locale('2026-03-02', false)")).toString(),
             QStringLiteral("02.03.26"));
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included after it, as the last line does.
KVX_TEST_MAIN(TstScriptDocument, KvxTest::DocumentApp)
#include "tst_scriptdocument.moc"

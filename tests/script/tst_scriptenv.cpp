// The script runtime with small script folders of the test's own: tr and
// task, the generated fonts script, the order of the files and how errors are
// reported, the watchdog (time limit, the cancel box, dialog time), what
// scripts can and cannot reach, the gui and io objects, the print run's
// outputs and its edge cases, and a transaction a script leaves open.
#include "core/kvxfiledialog.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "platform/kvxopener.h"
#include "script/kvxscriptenv.h"
#include "script/kvxscriptwatchdog.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPicture>
#include <QPushButton>
#include <QScriptEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {
struct ScriptError
{
    // Full path of the script file, so tests compare it with m_scripts->filePath() and not with a
    // bare name.
    QString file;
    int line;
    // For an uncaught exception this starts with the exception's own text, then an empty line and
    // more, as in "Error: kaputt\n\n". Such messages are therefore checked with startsWith().
    QString message;
};
} // namespace

// Each test writes its scripts with script(), runs them through a KVXScriptEnv of its own and then
// looks at two channels: lines the scripts wrote to out.txt, built with reportJs() and read with
// output(), and errors collected in m_errors once connectErrors() was called. Hooks, settings and
// the message recorder reach beyond one test, so init() and cleanup() have to set and reset the
// same ones.
class TstScriptEnv : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows share
    // neither document nor script folder.
    void init();
    void cleanup();
    void printoutLetsGoOfDrawnReportModels();

    void trCalls_data();
    void trCalls();
    void taskOfEachRun();
    void fontsTxt_data();
    void fontsTxt();
    void fontNameCannotBreakOut();
    void fontScriptIsEvaluatedSecondFromMemory();
    void throwOnLine12IsOneError();
    void missingCommonJsLaterFilesRun();
    void endlessLoopStopsAtTimeLimit();
    void cancelBoxEndsRunAndHoldsOffInput();
    void dialogTimeDoesNotCount();
    void scriptsReachNoBindingOrProcess();
    void pickedFileWrittenAndReadBack();
    void flushedTextReadBackInTheRun_data();
    void flushedTextReadBackInTheRun();
    void messageBoxesTakeButtonSets_data();
    void messageBoxesTakeButtonSets();
    void shellExecOpensThroughOpener();
    void previewWithoutPagesGivesOnePicture();
    void pdfRun();
    void pdfNotWrittenAfterScriptError_data();
    void pdfNotWrittenAfterScriptError();
    void printerRunThroughTheDialog();
    void proposedPdfNames_data();
    void proposedPdfNames();
    void runsThatLoadNothing_data();
    void runsThatLoadNothing();
    void exchangeRunsLoadTheirFiles_data();
    void exchangeRunsLoadTheirFiles();
    void uploadRunWithoutCommonJs();
    void albumLayoutFileChosen();
    void scriptFilesMustBePlainFiles_data();
    void scriptFilesMustBePlainFiles();
    void openTransactionRolledBack();

private:
    // Writes a script file into the test's script folder.
    void script(const QString &name, const QString &text);
    // A script snippet that appends a line to the output file.
    QString reportJs() const;
    // Lines reported so far in this test. The file is opened for appending, so a second run in the
    // same test adds to the lines of the first.
    QStringList output() const;
    void connectErrors(KVXScriptEnv &env);
    int reportCount();

    // Filled by openNewDocument() and handed back to closeDocument(), together with the document
    // that lives in it. PDFs go here as well, which keeps them apart from the scripts.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // The folder the runs load their scripts from. It also holds out.txt.
    QTemporaryDir *m_scripts = nullptr;
    // Takes the message boxes and answers Ok unless another answer is queued. On the heap because
    // its life spans init() to cleanup(), and because dialogTimeDoesNotCount() has to replace it
    // halfway.
    KVXMessage::Recorder *m_messages = nullptr;
    // Grows over all runs of a test; a test that checks a second run separately clears it in
    // between. It stays empty for an env that was never passed to connectErrors().
    QList<ScriptError> m_errors;
};

// The message recorder is made before the document is opened and deleted after it is closed, so
// boxes raised by either step meet it as well.
void TstScriptEnv::init()
{
    m_errors.clear();
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("s.wj2")));
    m_scripts = new QTemporaryDir;
    // From here on common.js and the other script files are looked up in the test's folder and not
    // among the installed ones.
    kvxHooks().scriptFolder = m_scripts->path();
    kvxHooks().printTexts = nullptr;
    // A limit stored in the settings would decide how long the scripts below may run, so none may
    // be left over from elsewhere.
    QSettings().remove(QStringLiteral("Scripts/timeLimitSeconds"));
}

void TstScriptEnv::cleanup()
{
    // The hook is cleared before the folder it names is deleted.
    kvxHooks().scriptFolder.clear();
    kvxHooks().printTexts = nullptr;
    // Settings outlive the test: without this, the limit of one second set by the watchdog tests
    // would hold for whatever runs next.
    QSettings().remove(QStringLiteral("Scripts/timeLimitSeconds"));
    // After a failed test the folder stays on disk, so its scripts and out.txt can be looked at.
    // This has to be decided before the delete, which otherwise removes the folder.
    m_scripts->setAutoRemove(!QTest::currentTestFailed());
    delete m_scripts;
    m_scripts = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
    delete m_messages;
    m_messages = nullptr;
}

// Replaces an existing file of that name, which tests use to swap a script between two runs. The
// text is written as Latin-1, one byte per letter, so scripts must keep to that character set. The
// file is closed when the function returns, so the run that follows sees all of it.
void TstScriptEnv::script(const QString &name, const QString &text)
{
    QFile file(m_scripts->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
}

// Script text to put in front of a script, giving it report(v). Each script file of a run may
// carry it: the stream appends, so the lines come out in the order the files ran. It needs the io
// object, so scripts of a print run throw their results instead. It takes up two lines, which
// moves the lines of what follows.
QString TstScriptEnv::reportJs() const
{
    // Plain file writing through io, so every run kind can report.
    return QStringLiteral("var out = io.api.openFileStream(\"%1\", io.flags.WriteOnly | "
                          "io.flags.Append);\n"
                          "function report(v) { out.write(String(v) + \"\\n\"); out.flush(); }\n")
        .arg(m_scripts->filePath(QStringLiteral("out.txt")));
}

// Gives an empty list when out.txt does not exist, which tests read as "no script reported". A
// reported value that contains line feeds comes back as several entries.
QStringList TstScriptEnv::output() const
{
    QFile file(m_scripts->filePath(QStringLiteral("out.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QString text = QString::fromLatin1(file.readAll());
    // Takes off the line feed of the last report only: "2\n3\n" becomes "2", "3" and not a third,
    // empty entry.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Call it once for each env and before the run to be checked; a second call on the same env would
// record each error twice. The connection ends with the env, while m_errors stays.
void TstScriptEnv::connectErrors(KVXScriptEnv &env)
{
    connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
            [this](const QString &file, int line, const QString &message) {
                m_errors.append(ScriptError { file, line, message });
            });
}

int TstScriptEnv::reportCount()
{
    // Reads the table again first, so the count reflects the database and not rows the model still
    // held from before a run.
    m_document->modelEntryAll()->select();
    return m_document->modelEntryAll()->rowCount(QModelIndex(), true);
}

// ---------------------------------------------------------------------------

void TstScriptEnv::trCalls_data()
{
    // The call is a script expression that trCalls() puts inside report(). A result starting with
    // "ERR:" means the call threw, and the rest is the message of the exception.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result");
    // The number in parentheses is the count of arguments that were passed: 0 here, 3 in the next
    // row.
    QTest::newRow("no argument") << "tr()"
                                 << "ERR:Ein oder zwei Parameter erwartet (0)";
    QTest::newRow("three arguments") << "tr('a', 'b', 'c')"
                                     << "ERR:Ein oder zwei Parameter erwartet (3)";
    QTest::newRow("number first") << "tr(5)"
                                  << "ERR:Der erste Parameter muss ein String sein";
    QTest::newRow("number second") << "tr('a', 5)"
                                   << "ERR:Der zweite Parameter muss ein String sein";
    QTest::newRow("no translation, no printed text") << "tr('Nirgends übersetzt')"
                                                     << "Nirgends übersetzt";
    // The second argument leaves the result alone where neither a translation nor a printed text
    // applies.
    QTest::newRow("with disambiguation") << "tr('Datum', 'Kopf')"
                                         << "Datum";
    QTest::newRow("printed text set") << "tr('Wetter:')"
                                      << "Witterung:";
    // "Sand" is in the map of trCalls(), but with an empty text. Being listed is thus not enough
    // to replace the original, which would otherwise vanish from the printout.
    QTest::newRow("empty printed text counts as none") << "tr('Sand')"
                                                       << "Sand";
}

void TstScriptEnv::trCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, result);
    // The hook is a function that builds the map when asked. It holds one text that replaces and
    // one that is empty, for the last two data rows.
    kvxHooks().printTexts = [] {
        QMap<QString, QString> map;
        map.insert(QStringLiteral("Wetter:"), QStringLiteral("Witterung:"));
        map.insert(QStringLiteral("Sand"), QString());
        return map;
    };
    // The catch turns an exception from tr() into a reported line. Uncaught, it would land in
    // m_errors and upset the count of one checked at the end. The arg() applies to the second
    // literal alone, as the path in reportJs() is already filled in.
    script(QStringLiteral("common.js"),
           reportJs()
               + QStringLiteral("try { report(%1); } catch (e) { report('ERR:' + e.message); }\n")
                     .arg(call));
    KVXScriptEnv env;
    connectErrors(env);
    // importexport-common.js is missing: the run says it failed.
    QVERIFY(!env.runImportExport(0, 0, m_document, -1));
    QCOMPARE(output(), QStringList { result });
    // The replaced texts can be asked for without an env too, and give the same entry the script
    // saw.
    QCOMPARE(KVXScriptEnv::printTextOverrides().value(QStringLiteral("Wetter:")),
             QStringLiteral("Witterung:"));
    // importexport-common.js is missing: its one error, nothing else.
    QCOMPARE(m_errors.size(), 1);
}

void TstScriptEnv::taskOfEachRun()
{
    // Reports the single id, the length of the list and the list itself, parted by bars. The
    // length tells an empty list from a list with one empty entry, which join() would show alike.
    const QString body = QStringLiteral(
        "report(task.entry_id + '|' + task.entry_ids.length + '|' + task.entry_ids.join(','));\n");
    script(QStringLiteral("common.js"), QString());
    script(QStringLiteral("importexport-common.js"), reportJs() + body);
    KVXScriptEnv env;
    // Set 1 with kind 1 loads no third script, so the two files above are enough for a successful
    // run. The id 7 arrives in entry_id and the list is empty, hence "7|0|".
    QVERIFY(env.runImportExport(1, 1, m_document, 7));
    QCOMPARE(output(), QStringList { "7|0|" });

    // A print run has no io: the task is checked by throwing it.
    script(QStringLiteral("print-entries.js"),
           QStringLiteral("throw new Error(task.entry_id + '|' + task.entry_ids.join(','));\n"));
    connectErrors(env);
    QStringList pages;
    // A print run fills the other field: entry_id is -1 and entry_ids keeps the order given,
    // 3,1,2, unsorted. The preview returns true in spite of the two script errors.
    QVERIFY(env.runPrint(ScriptPrintPreview, ScriptPrintEntries, m_document, { 3, 1, 2 }, QString(),
                         &pages));
    // fonts.txt is not there either, but that does not count as an error.
    QCOMPARE(m_errors.size(), 2); // print-common.js missing, then the throw
    QVERIFY(m_errors.last().message.startsWith(QStringLiteral("Error: -1|3,1,2")));
}

void TstScriptEnv::fontsTxt_data()
{
    QTest::addColumn<QString>("fontsTxt");
    QTest::addColumn<QStringList>("calls");
    // One generated line; the placeholder takes the whole argument list, which each row spells
    // out.
    const QString call = QStringLiteral("  print.manager.createFont(%1);");
    // Fields are name, family, size and two flags. The blank before "Arial" stays part of the
    // family name, as names are not trimmed.
    QTest::newRow("the example line")
        << "f1, Arial,70,1,0\n"
        << QStringList { call.arg("\"f1\", \" Arial\", [print.flags.UNIT_LOMETRIC, 70], true, "
                                  "false") };
    QTest::newRow("comments only") << "; Schriften\n;f1,Arial,70,1,0\n" << QStringList();
    // f9 is a comment, and f2 has three fields where five are needed. Both are passed over and
    // reading goes on, so f3 still arrives.
    QTest::newRow("semicolon and three fields skipped")
        << ";f9,Arial,10,0,0\nf2,Arial,37\nf3,Arial,41,1,1\n"
        << QStringList { call.arg(
               "\"f3\", \"Arial\", [print.flags.UNIT_LOMETRIC, 41], true, true") };
    // Only the bare "0" gives false. The fourth field here is " 0" and the fifth is empty, and
    // both come out as true.
    QTest::newRow("blank and zero counts as true, empty too")
        << "f4,Arial,20, 0,\n"
        << QStringList { call.arg(
               "\"f4\", \"Arial\", [print.flags.UNIT_LOMETRIC, 20], true, true") };
    QTest::newRow("fields after the fifth ignored, CR LF")
        << "f5,Times,30,0,0,x,y\r\n"
        << QStringList { call.arg(
               "\"f5\", \"Times\", [print.flags.UNIT_LOMETRIC, 30], false, false") };
    // 37.5 becomes 38 and 41.4 becomes 41. Blanks around a size are allowed, unlike those in a
    // name, which are kept.
    QTest::newRow("size with a fraction is rounded to whole tenths")
        << "f2,Arial,37.5,0,0\nf3,Arial, 41.4 ,1,0\n"
        << QStringList {
               call.arg("\"f2\", \"Arial\", [print.flags.UNIT_LOMETRIC, 38], false, false"),
               call.arg("\"f3\", \"Arial\", [print.flags.UNIT_LOMETRIC, 41], true, false")
           };
    // The size goes into the script without quotes, so it must be a finite number: "7x", an empty
    // field, "1); evil(", nan and inf each drop their line. The last line, with blanks around 37,
    // is still taken.
    QTest::newRow("size that is no number skips the line")
        << "f6,Arial,7x,0,0\nf7,Arial,,0,0\nf8,Arial,1); evil(,0,0\nf9,Arial,nan,0,0\n"
           "f9,Arial,inf,0,0\nf2,Arial, 37 ,0,0\n"
        << QStringList { call.arg(
               "\"f2\", \"Arial\", [print.flags.UNIT_LOMETRIC, 37], false, false") };
    QTest::newRow("quote and backslash escaped")
        << "a\"b\\c,Ar\"ial,10,0,0\n"
        << QStringList { call.arg(
               "\"a\\\"b\\\\c\", \"Ar\\\"ial\", [print.flags.UNIT_LOMETRIC, 10], false, false") };
    // The second line is 1001 characters long. Although it is a mere comment, nothing after it is
    // read: f1 is created and f2 is not.
    QTest::newRow("an overlong line ends the file")
        << QStringLiteral("f1,Arial,70,1,0\n;%1\nf2,Arial,37,0,0\n").arg(QString(1000, 'x'))
        << QStringList { call.arg(
               "\"f1\", \"Arial\", [print.flags.UNIT_LOMETRIC, 70], true, false") };
}

// Compares the generated text line by line, without running a script. When no line yields a font,
// as with comments only, the function is still there with an empty body, so calling createFonts()
// stays possible.
void TstScriptEnv::fontsTxt()
{
    QFETCH(QString, fontsTxt);
    QFETCH(QStringList, calls);
    script(QStringLiteral("fonts.txt"), fontsTxt);
    // The frame around the calls, with the blanks the generator writes. The empty entry at the end
    // comes from splitting after the last line feed.
    QStringList expected { " function createFonts() { " };
    expected << calls << "}"
             << "";
    QCOMPARE(KVXScriptEnv::fontCreateScriptText(m_scripts->filePath(QStringLiteral("fonts.txt")))
                 .split(QLatin1Char('\n')),
             expected);
}

// Runs the generated text in a bare script engine and watches what it does, where fontsTxt()
// compares its wording.
void TstScriptEnv::fontNameCannotBreakOut()
{
    // The first line splits at its commas into six fields with "Arial" as the size, so it is
    // dropped. The second has five and is kept, quote and all. The line feed cuts the third in
    // two: "b" alone has too few fields, while "c" with a family of two control characters is
    // kept. That leaves two fonts.
    script(QStringLiteral("fonts.txt"),
           QStringLiteral("a\", 1); x(); //,Arial,10,0,0\n"
                          "a\", 1); x(); //,10,0,0\n"
                          "b\nc,\x01\t,10,0,0\n"));
    const QString text
        = KVXScriptEnv::fontCreateScriptText(m_scripts->filePath(QStringLiteral("fonts.txt")));
    QScriptEngine engine;
    engine.evaluate(QStringLiteral(
        "var called = 0; function x() { called++; }\n"
        "var made = [];\n"
        "var print = { flags: { UNIT_LOMETRIC: 4 }, manager: { createFont: function(n, f, s, b, "
        "i) { made.push([n, f, s.join('/'), b, i].join('|')); } } };\n"));
    // This only defines createFonts(), but it fails if a name has broken the syntax. The call
    // below then shows whether the body does more than create fonts.
    engine.evaluate(text);
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
    engine.evaluate(QStringLiteral("createFonts();"));
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
    QCOMPARE(engine.evaluate(QStringLiteral("called")).toInt32(), 0);
    QCOMPARE(engine.evaluate(QStringLiteral("made.join('#')")).toString(),
             QStringLiteral("a\"| 1); x(); //|4/10|false|false#"
                            "c|\x01\t|4/10|false|false"));
}

// Pins the order common.js, font script, print-common.js by asking for the type of createFonts in
// the file before and the file after.
void TstScriptEnv::fontScriptIsEvaluatedSecondFromMemory()
{
    script(QStringLiteral("fonts.txt"), QStringLiteral("f1,Arial,70,1,0\n"));
    // Keeps the answer in a global variable, since a print run has no io to report with. The next
    // script throws it together with its own answer: "undefined|function".
    script(QStringLiteral("common.js"), QStringLiteral("var before = typeof createFonts;\n"));
    script(QStringLiteral("print-common.js"),
           QStringLiteral("throw new Error(before + '|' + typeof createFonts);\n"));
    // The program folder may be read-only: the run must not need the file.
    // (A folder in its place stands for that even where the tests run as root.)
    QVERIFY(QDir(m_scripts->path()).mkdir(QStringLiteral("fontcreate.js")));
    KVXScriptEnv env;
    connectErrors(env);
    QStringList pages;
    QVERIFY(env.runPrint(ScriptPrintPreview, ScriptPrintCompanyList, m_document, {}, QString(),
                         &pages));
    // The run must leave the folder at that name alone and not clear it away to write its file.
    QVERIFY(QFileInfo(m_scripts->filePath(QStringLiteral("fontcreate.js"))).isDir());
    QCOMPARE(m_errors.size(), 2); // the throw, then print-companylist.js missing
    QVERIFY2(m_errors.first().message.startsWith(QStringLiteral("Error: undefined|function")),
             qPrintable(m_errors.first().message));

    // Where the folder is writable the file is written as well.
    m_errors.clear();
    // With the folder gone the name is free, so the second run with the same env can write the
    // file.
    QVERIFY(QDir(m_scripts->path()).rmdir(QStringLiteral("fontcreate.js")));
    QVERIFY(env.runPrint(ScriptPrintPreview, ScriptPrintCompanyList, m_document, {}, QString(),
                         &pages));
    QFile written(m_scripts->filePath(QStringLiteral("fontcreate.js")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("createFont(\"f1\", \"Arial\""));
}

void TstScriptEnv::throwOnLine12IsOneError()
{
    script(QStringLiteral("common.js"), QString());
    script(QStringLiteral("print-common.js"), QString());
    QString entries;
    for (int line = 1; line < 12; ++line)
        entries += QStringLiteral("var v%1 = %1;\n").arg(line);
    entries += QStringLiteral("throw new Error('kaputt');\nvar after = 1;\n");
    script(QStringLiteral("print-entries.js"), entries);
    KVXScriptEnv env;
    connectErrors(env);
    QStringList pages;
    QVERIFY(env.runPrint(ScriptPrintPreview, ScriptPrintEntries, m_document,
                         { m_document->modelEntryAll()->fieldData(0, "id").toInt() }, QString(),
                         &pages));
    // The error must not be reported a second time for the rest of the file, which does not run
    // after the throw.
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first().file, m_scripts->filePath(QStringLiteral("print-entries.js")));
    QCOMPARE(m_errors.first().line, 12);
    QVERIFY(m_errors.first().message.startsWith(QStringLiteral("Error: kaputt\n\n")));
    // A failed script still leaves the preview something to show: one page.
    QCOMPARE(pages.size(), 1);
}

void TstScriptEnv::missingCommonJsLaterFilesRun()
{
    script(QStringLiteral("importexport-common.js"), reportJs() + QStringLiteral("report('2');\n"));
    script(QStringLiteral("export-pocketpc-entry.js"),
           reportJs() + QStringLiteral("report('3');\n"));
    KVXScriptEnv env;
    connectErrors(env);
    // Set 1 with kind 2 loads three files. The missing first one makes the result false, but does
    // not keep the other two from running.
    QVERIFY(!env.runImportExport(1, 2, m_document, 1));
    QCOMPARE(m_errors.size(), 1);
    const QString path = m_scripts->filePath(QStringLiteral("common.js"));
    QCOMPARE(m_errors.first().file, path);
    QCOMPARE(m_errors.first().line, 0);
    QCOMPARE(m_errors.first().message,
             QStringLiteral("Die Script-Datei %1 wurde nicht gefunden!").arg(path));
    // Each of the two files opened out.txt itself; the order of the lines is the order of the
    // files.
    QCOMPARE(output(), (QStringList { "2", "3" }));
}

// A printout of many reports reads each report's models once; those of the
// reports already drawn are let go during the run, those the program had
// built before it stay.
void TstScriptEnv::printoutLetsGoOfDrawnReportModels()
{
    // Ids of the six reports added below, in the order they are printed. The tests of the kept
    // models count by position in this list.
    QList<int> ids;
    for (int i = 0; i < 6; ++i)
        ids << KvxTest::shownValue(m_document->appendEntry());
    // The reports must be in the table before the script asks for their attendees by id.
    QVERIFY(m_document->modelEntryAll()->submitAll());
    // Builds the models of the first report ahead of the run. This is the one that must still be
    // there afterwards.
    m_document->modelEntryAttendee(ids.first());
    script(QStringLiteral("common.js"), QString());
    script(QStringLiteral("print-common.js"), QString());
    // One layout with a single element in millimetres is used again for each report. Asking for
    // the attendee rows is what makes the document build the models of that report.
    script(QStringLiteral("print-entries.js"), QStringLiteral(R"(
        var m = print.manager;
        m.createFont("f", "Arial", [print.flags.UNIT_LOMETRIC, 40], false, false);
        m.createColor("black", [0, 0, 0]);
        m.createLayout("L", "L", "", "E").createElement("E", "",
            [print.flags.UNIT_MILLIMETRE, 20, 20, 190, 270]);
        for (var i = 0; i < task.entry_ids.length; ++i) {
            var out = m.createOutputLayout("L");
            out.setResetPageNumber(true);
            var id = task.entry_ids[i];
            out.createText("f", "black", "Bericht " + id + ": "
                           + document.modelEntryAttendee(id).rowCount());
        }
    )"));
    KVXScriptEnv env;
    connectErrors(env);
    QStringList pages;
    QVERIFY(
        env.runPrint(ScriptPrintPreview, ScriptPrintEntries, m_document, ids, QString(), &pages));
    QCOMPARE(m_errors.size(), 0);
    // One page for each report shows that the models were let go after drawing and not in place of
    // it.
    QCOMPARE(pages.size(), ids.size());
    const QSet<int> built = m_document->entryIdsWithModels();
    QVERIFY(built.contains(ids.first()));
    // The reports drawn while the script still ran are gone; at most the
    // last two, drawn at the end, are left.
    for (int i = 1; i < ids.size() - 2; ++i)
        QVERIFY2(!built.contains(ids.at(i)), qPrintable(QString::number(ids.at(i))));
}

void TstScriptEnv::endlessLoopStopsAtTimeLimit()
{
    // One second, so the test need not wait for the usual limit.
    QSettings().setValue(QStringLiteral("Scripts/timeLimitSeconds"), 1);
    script(QStringLiteral("common.js"), QString());
    // The loop sits in the second script, and the third would throw if it ran. The single error
    // below therefore shows that the limit ends the whole run and not just the file it struck in.
    script(QStringLiteral("print-common.js"), QStringLiteral("var i = 0;\nfor (;;) { i++; }\n"));
    script(QStringLiteral("print-entries.js"), QStringLiteral("throw new Error('ran on');\n"));
    KVXScriptEnv env;
    connectErrors(env);
    QStringList pages;
    // The loop spins until the limit stops it: processor time shows whether
    // it was stopped, however busy the machine is.
    const KvxTest::CpuTimer clock;
    QVERIFY(
        env.runPrint(ScriptPrintPreview, ScriptPrintEntries, m_document, {}, QString(), &pages));
    // Well above the limit of one second, to leave room for setting up the run and drawing the
    // page.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first().file, m_scripts->filePath(QStringLiteral("print-common.js")));
    // The file that was stopped is named, but no line in it.
    QCOMPARE(m_errors.first().line, 0);
    QCOMPARE(m_errors.first().message,
             QStringLiteral("Das Script lief länger als 1 Sekunden und wurde abgebrochen."));
    // As after a thrown error, the preview still gets one page, and it is not an empty file.
    QCOMPARE(pages.size(), 1);
    QVERIFY(QFileInfo(pages.first()).size() > 0);
}

void TstScriptEnv::cancelBoxEndsRunAndHoldsOffInput()
{
    // A loop without an end: without the click on the cancel button the later steps of this test
    // would have to wait for the time limit.
    script(QStringLiteral("common.js"), QStringLiteral("for (;;) {}\n"));
    script(QStringLiteral("importexport-common.js"), QStringLiteral("throw 'ran on';\n"));
    QWidget outside;
    auto *button = new QPushButton(QStringLiteral("Draußen"), &outside);
    outside.show();
    QSignalSpy outsideClicks(button, &QPushButton::clicked);
    // Both start with the value that fails the checks below, so a box that never appears cannot
    // pass for one that was seen and is not modal.
    bool boxSeen = false;
    bool boxModal = true;

    // runImportExport() does not return while the script loops, so the clicks have to come from a
    // timer that fires during the run.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The box is found by its object name, and only once it is visible; until then the
            // timer simply tries again after 50 ms.
            if (widget->objectName() != KVXScriptWatchdog::boxObjectName() || !widget->isVisible())
                continue;
            boxSeen = true;
            boxModal = widget->isModal();
            QCOMPARE(widget->windowTitle(), QStringLiteral("Script läuft"));
            // Input elsewhere waits while the script runs.
            QTest::mouseClick(button, Qt::LeftButton);
            // Mouse and keyboard both, as either could press the button. This has to come before
            // the cancel, while input is still held off.
            QTest::keyClick(button, Qt::Key_Space);
            QPushButton *cancel = KvxTest::buttonWithText(widget, QStringLiteral("Abbrechen"));
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            // Once is enough: another round could click the outside button when input is allowed
            // again and spoil the counts.
            poll.stop();
        }
    });
    poll.start();
    KVXScriptEnv env;
    connectErrors(env);
    // A run the user stopped did not run to its end.
    QVERIFY(!env.runImportExport(1, 0, m_document, -1));
    // Also covers the case where the box never showed and the timer is still running.
    poll.stop();
    QVERIFY(boxSeen);
    // Input is held off although the box is not modal, so the blocking does not rest on the box
    // itself.
    QVERIFY(!boxModal);
    QCOMPARE(outsideClicks.count(), 0);
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first().message, QStringLiteral("Das Script wurde abgebrochen."));
    QCOMPARE(m_errors.first().line, 0);
    // After the run the window takes input again, and the box is gone.
    QTest::mouseClick(button, Qt::LeftButton);
    // The count goes from 0 to 1: the clicks made during the run were dropped and not saved up for
    // later.
    QCOMPARE(outsideClicks.count(), 1);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(widget->objectName() != KVXScriptWatchdog::boxObjectName());
}

void TstScriptEnv::dialogTimeDoesNotCount()
{
    // Three boxes of 700 ms each make 2100 ms, more than twice this limit. The script gets to its
    // last line only if waiting for answers is left out of the time.
    QSettings().setValue(QStringLiteral("Scripts/timeLimitSeconds"), 1);
    // The user takes a while to answer each box.
    KVXMessage::setResponder([](const KVXMessage::Request &) {
        QThread::msleep(700);
        return QMessageBox::Ok;
    });
    script(QStringLiteral("common.js"),
           reportJs()
               + QStringLiteral("for (var i = 0; i < 3; ++i) gui.api.information('t', 'x', "
                                "gui.flags.Ok);\nreport('done');\n"));
    KVXScriptEnv env;
    connectErrors(env);
    // The album run returns true although its layout script is missing; the error signal alone
    // tells of that. runImportExport() returns false in the same case.
    QVERIFY(env.runPhotoAlbum(m_document, 0));
    // The message recorder of init() answers again from here on.
    KVXMessage::setResponder(nullptr);
    // The old recorder goes before the new one is made, so its destructor cannot undo what the new
    // constructor sets up.
    delete m_messages;
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QCOMPARE(output(), QStringList { "done" });
    QCOMPARE(m_errors.size(), 1); // photoalbum-tab.js missing
}

void TstScriptEnv::scriptsReachNoBindingOrProcess()
{
    // typeof does not throw for a name that is not declared, so one line can ask for all sixteen.
    // The second report is the counter-check: gui, io, the stream and the document are there and
    // do offer their own methods, so "undefined" does not come from a missing object.
    script(QStringLiteral("common.js"),
           reportJs()
               + QStringLiteral(
                     "var s = io.api.openFileStream('%1', io.flags.WriteOnly);\n"
                     "report([typeof QProcess, typeof importExtension, typeof Qt, typeof qt,\n"
                     "        typeof gui.api.children, typeof gui.api.deleteLater,\n"
                     "        typeof gui.api.findChild, typeof gui.api.objectName,\n"
                     "        typeof io.api.deleteLater, typeof io.api.findChildren,\n"
                     "        typeof s.deleteLater, typeof s.objectName, typeof s.parent,\n"
                     "        typeof document.deleteLater, typeof document.findChild,\n"
                     "        typeof document.objectName].join(','));\n"
                     "report([typeof gui.api.shellExec, typeof io.api.openFileStream,\n"
                     "        typeof s.readLine, typeof document.modelKvx].join(','));\n")
                     .arg(m_scripts->filePath(QStringLiteral("s.txt"))));
    // Kept in a second file, since the ReferenceError ends the script it occurs in and would cut
    // off the reports above.
    script(QStringLiteral("importexport-common.js"),
           QStringLiteral("var p = new QProcess();\np.start('touch', ['%1']);\n")
               .arg(m_scripts->filePath(QStringLiteral("touched"))));
    KVXScriptEnv env;
    connectErrors(env);
    // The process the script reaches for is not there: its script fails.
    QVERIFY(!env.runImportExport(0, 0, m_document, -1));
    const QString undefined = QStringLiteral("undefined");
    // Sixteen matches the number of typeof terms in the first report; adding one there means
    // raising it here. value(0) gives an empty text if nothing was reported, so the comparison
    // fails and does not crash.
    QCOMPARE(output().value(0), QStringList(QVector<QString>(16, undefined).toList()).join(','));
    QCOMPARE(output().value(1), QStringLiteral("function,function,function,function"));
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_errors.first().message.startsWith(QStringLiteral("ReferenceError")));
    QVERIFY(!QFileInfo::exists(m_scripts->filePath(QStringLiteral("touched"))));
}

void TstScriptEnv::pickedFileWrittenAndReadBack()
{
    const QString picked = m_scripts->filePath(QStringLiteral("geraet.txt"));
    const QString unflushed = m_scripts->filePath(QStringLiteral("rest.txt"));
    KVXFileDialog::Recorder dialogs;
    // The save dialog returns this path at once, as if the user had picked it.
    dialogs.queueAnswer(picked);
    // Writes a file, reads it back by line and by position, then tries a file that does not exist
    // and gets null. The last stream is neither flushed nor closed, on purpose: its text is looked
    // for after the run.
    script(QStringLiteral("common.js"),
           reportJs()
               + QStringLiteral(
                     "var path = gui.api.getSaveFileName('Textdateien (*.txt)');\n"
                     "var w = io.api.openFileStream(path, io.flags.WriteOnly | io.flags.Text);\n"
                     "w.write('Größe: 5 m²\\nZeile 2');\n"
                     "report(w.close());\n"
                     "var r = io.api.openFileStream(path, io.flags.ReadOnly | io.flags.Text);\n"
                     "report(r.readLine()); report(r.pos()); report(r.readLine());\n"
                     "report(r.atEnd() + '|' + r.readLine().length);\n"
                     "report(r.seek(2) + '|' + r.read(3) + '|' + r.readAll().length);\n"
                     "report(io.api.openFileStream('%1', io.flags.ReadOnly) === null);\n"
                     "var u = io.api.openFileStream('%2', io.flags.WriteOnly);\n"
                     "u.write('bis zum Ende');\n")
                     .arg(m_scripts->filePath(QStringLiteral("fehlt.txt")), unflushed));
    script(QStringLiteral("importexport-common.js"), QString());
    KVXScriptEnv env;
    connectErrors(env);
    QVERIFY(env.runImportExport(0, 0, m_document, -1));
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().kind, KVXFileDialog::Kind::SaveFileName);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Datei speichern"));
    QCOMPARE(dialogs.requests().first().filter, QStringLiteral("Textdateien (*.txt)"));
    // The first line has 11 characters and a line feed, so reading goes on at position 12. The
    // whole text is 19 long: seek(2) skips "Gr", read(3) gives "öße" and stops at 5, and 14
    // remain. At the end readLine() gives an empty text.
    QCOMPARE(
        output(),
        (QStringList { "true", "Größe: 5 m²", "12", "Zeile 2", "true|0", "true|öße|14", "true" }));
    // On disk in Windows-1252, one byte per letter.
    QFile file(picked);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The literal is split after \xdf because the "e" that follows is a hex digit too and would be
    // read as part of the escape.
    QCOMPARE(file.readAll(),
             QByteArray("Gr\xf6\xdf"
                        "e: 5 m\xb2\nZeile 2"));
    // What was not flushed is written when the run ends.
    QFile rest(unflushed);
    QVERIFY(rest.open(QIODevice::ReadOnly));
    QCOMPARE(rest.readAll(), QByteArray("bis zum Ende"));
}

void TstScriptEnv::flushedTextReadBackInTheRun_data()
{
    // Whether a file of that name exists before the run, and whether the script reads it back by a
    // different path to the same file.
    QTest::addColumn<bool>("older");
    QTest::addColumn<bool>("linkedFolder");
    QTest::newRow("a name with an older file") << true << false;
    QTest::newRow("a new name") << false << false;
    QTest::newRow("an older file, read through a linked folder") << true << true;
}

// A script that flushed reads back what it wrote, by the same name and
// within the run, while the earlier file stays whole at the name until the
// run closes the stream; what it appends then is part of the file it gets.
void TstScriptEnv::flushedTextReadBackInTheRun()
{
    QFETCH(bool, older);
    QFETCH(bool, linkedFolder);
    // A folder of its own, so that the listing at the end shows what this one file leaves behind,
    // without the scripts and out.txt.
    QDir(m_scripts->path()).mkdir(QStringLiteral("out"));
    const QString path = m_scripts->filePath(QStringLiteral("out/geraet.txt"));
    QString readPath = path;
    if (linkedFolder) {
        // Through the link the file has a second path. What was flushed under the first path must
        // be found under this one as well.
        QVERIFY(QFile::link(m_scripts->filePath(QStringLiteral("out")),
                            m_scripts->filePath(QStringLiteral("verknuepft"))));
        readPath = m_scripts->filePath(QStringLiteral("verknuepft/geraet.txt"));
    }
    if (older) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alte Fassung\n");
    }
    // Three streams meet on one file: w writes and flushes, r reads that back, and a appends while
    // w is still open. w is closed last of the explicit steps, and the appended line must survive
    // that. A null stream is reported as text, which tells a failed open from an empty file.
    script(
        QStringLiteral("common.js"),
        reportJs()
            + QStringLiteral(
                  "var w = io.api.openFileStream('%1', io.flags.WriteOnly | io.flags.Truncate);\n"
                  "w.write('neue Zeile 1\\nneue Zeile 2\\n');\n"
                  "w.flush();\n"
                  "var r = io.api.openFileStream('%2', io.flags.ReadOnly);\n"
                  "report('READ[' + (r === null ? 'null' : r.readAll()) + ']');\n"
                  "var a = io.api.openFileStream('%2', io.flags.WriteOnly | io.flags.Append);\n"
                  "a.write('angehaengt\\n');\n"
                  "a.flush();\n"
                  "report(w.close());\n")
                  .arg(path, readPath));
    script(QStringLiteral("importexport-common.js"), QString());
    KVXScriptEnv env;
    connectErrors(env);
    QVERIFY(env.runImportExport(0, 0, m_document, -1));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.value(0).message));
    // The text read back holds two line feeds, so one report spreads over three entries. The
    // brackets show where it starts and ends.
    QCOMPARE(output(), (QStringList { "READ[neue Zeile 1", "neue Zeile 2", "]", "true" }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("neue Zeile 1\nneue Zeile 2\nangehaengt\n"));
    // Hidden files are listed too, so a helper file left next to the target would show up here.
    QCOMPARE(QDir(m_scripts->filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("geraet.txt") });
}

void TstScriptEnv::messageBoxesTakeButtonSets_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("buttons");
    // The buttons the box is asked to show, after the script's number has been turned into a set.
    // The answer is both what the recorder returns and what the script must receive as a number.
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("answer");
    // Joining with + works like | here, because each button is a different bit.
    QTest::newRow("critical, Ok and Cancel")
        << "critical" << int(QMessageBox::Critical) << "gui.flags.Ok + gui.flags.Cancel"
        << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel);
    // 1024 is the plain number behind QMessageBox::Ok, which is what a script sees.
    QTest::newRow("information, Ok") << "information" << int(QMessageBox::Information)
                                     << "gui.flags.Ok" << int(QMessageBox::Ok) << 1024;
    // Bit 1 belongs to no standard button, so just Yes is shown.
    QTest::newRow("warning, unknown bits dropped")
        << "warning" << int(QMessageBox::Warning) << "gui.flags.Yes | 1" << int(QMessageBox::Yes)
        << int(QMessageBox::Yes);
    QTest::newRow("question, a set of Yes and No")
        << "question" << int(QMessageBox::Question) << "gui.flags.Yes | gui.flags.No"
        << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
    // A box without buttons could not be answered, so 0 is turned into Ok.
    QTest::newRow("question, no button gets Ok")
        << "question" << int(QMessageBox::Question) << "0" << int(QMessageBox::Ok) << 1024;
}

void TstScriptEnv::messageBoxesTakeButtonSets()
{
    QFETCH(QString, method);
    QFETCH(int, icon);
    QFETCH(QString, buttons);
    QFETCH(int, shown);
    QFETCH(int, answer);
    m_messages->queueAnswer(QMessageBox::StandardButton(answer));
    script(QStringLiteral("common.js"),
           reportJs()
               + QStringLiteral("report(gui.api.%1('Titel', 'Text <b>x</b>', %2));\n")
                     .arg(method, buttons));
    script(QStringLiteral("importexport-common.js"), QString());
    KVXScriptEnv env;
    QVERIFY(env.runImportExport(0, 0, m_document, -1));
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request request = m_messages->requests().first();
    QCOMPARE(int(request.icon), icon);
    QCOMPARE(request.title, QStringLiteral("Titel"));
    // The markup in the text must reach the box as it was written, neither removed nor escaped on
    // the way.
    QCOMPARE(request.text, QStringLiteral("Text <b>x</b>"));
    QCOMPARE(int(request.buttons), shown);
    QCOMPARE(output(), QStringList { QString::number(answer) });
    m_messages->clear();
}

void TstScriptEnv::shellExecOpensThroughOpener()
{
    QList<QUrl> opened;
    // Takes the place of the system's opener for this test, so nothing is started; it notes each
    // URL and says it worked. The recorder set before is kept to be put back.
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    // A local path with a blank and a semicolon must become one file URL and not be split or read
    // as a command. A web address passes as it is, and the empty text opens nothing, which leaves
    // two of three calls.
    script(QStringLiteral("common.js"),
           QStringLiteral("gui.api.shellExec('/tmp/a b; rm -rf x.html');\n"
                          "gui.api.shellExec('https://example.org/album.html');\n"
                          "gui.api.shellExec('');\n"));
    KVXScriptEnv env;
    QVERIFY(env.runPhotoAlbum(m_document, 1));
    // Put back before the first check: a failing QCOMPARE leaves the function, and the recorder
    // would go on referring to the local list.
    KVXOpener::setRecorder(previous);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/a b; rm -rf x.html")));
    QCOMPARE(opened.last(), QUrl(QStringLiteral("https://example.org/album.html")));
}

void TstScriptEnv::previewWithoutPagesGivesOnePicture()
{
    script(QStringLiteral("common.js"), QString());
    script(QStringLiteral("print-common.js"), QString());
    script(QStringLiteral("print-entries.js"), QString());
    KVXScriptEnv env;
    connectErrors(env);
    QStringList pages;
    QVERIFY(env.runPrint(ScriptPrintPreview, ScriptPrintEntries, m_document, {}, QString(), &pages,
                         QStringLiteral("Beton"), true, false));
    QCOMPARE(m_errors.size(), 0);
    // No script creates an output layout, yet the caller gets one page. Loading it below shows
    // that it is a valid picture and not just an empty file.
    QCOMPARE(pages.size(), 1);
    QCOMPARE(QFileInfo(pages.first()).suffix(), QStringLiteral("pic"));
    QPicture picture;
    QVERIFY(picture.load(pages.first()));
}

// Mode 0 asks the print dialog first: accepted, the pages go to the printer
// it names (here a PDF file); cancelled, the run is false and no script runs.
void TstScriptEnv::printerRunThroughTheDialog()
{
    // This test uses the real scripts from the source tree, found through an environment variable
    // that must be set when the tests run.
    const QString source
        = qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/data/Scripts/");
    for (const QString &name :
         { QStringLiteral("common.js"), QStringLiteral("print-common.js"),
           QStringLiteral("print-companylist.js"), QStringLiteral("fonts.txt") })
        QVERIFY(QFile::copy(source + name, m_scripts->filePath(name)));
    KVXScriptEnv env;
    connectErrors(env);
    const QString pdf = m_dir->filePath(QStringLiteral("drucker.pdf"));
    {
        // The block ends this recorder's life before the next one is made below, so each counts
        // its own requests from zero.
        KVXPrintDialogSeam::Recorder dialogs;
        dialogs.queuePdf(pdf);
        QVERIFY(env.runPrint(ScriptPrintPrinter, ScriptPrintCompanyList, m_document, {}, QString(),
                             nullptr));
        QCOMPARE(dialogs.requests(), 1);
    }
    QCOMPARE(m_errors.size(), 0);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QVERIFY(printed.readAll().startsWith("%PDF"));

    // Cancelled: a script that would fail shows that none was evaluated.
    script(QStringLiteral("print-companylist.js"), QStringLiteral("throw new Error('gedruckt');"));
    KVXPrintDialogSeam::Recorder dialogs;
    dialogs.queueCancel();
    QVERIFY(!env.runPrint(ScriptPrintPrinter, ScriptPrintCompanyList, m_document, {}, QString(),
                          nullptr));
    // The dialog was asked once and its refusal ended the run before any script.
    QCOMPARE(dialogs.requests(), 1);
    QCOMPARE(m_errors.size(), 0);
}

void TstScriptEnv::pdfRun()
{
    script(QStringLiteral("common.js"), QString());
    script(QStringLiteral("print-common.js"), QString());
    script(QStringLiteral("print-entries.js"), QString());
    KVXScriptEnv env;
    const QString pdf = m_dir->filePath(QStringLiteral("b.pdf"));
    // An older file stands at the target, and a successful run has to replace it.
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("alt");
    // Closed by hand because the object lives on to the end of the function; its text might
    // otherwise be written later, over the PDF.
    old.close();
    QVERIFY(env.runPrint(ScriptPrintPdf, ScriptPrintEntries, m_document, {}, pdf, nullptr));
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("%PDF"));
    // The pattern also matches names with something added at the end, so a helper file left beside
    // the PDF would be noticed.
    QCOMPARE(QDir(m_dir->path()).entryList({ "b.pdf*" }, QDir::Files), QStringList { "b.pdf" });

    QCOMPARE(m_messages->requests().size(), 0);

    // A folder that is not there, a FIFO at the name: no PDF, and the run
    // says so, as the report printout does.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("pipe.pdf"))).constData(), 0600),
        0);
    for (const QString &name : { QStringLiteral("fehlt/b.pdf"), QStringLiteral("pipe.pdf") }) {
        const QString path = m_dir->filePath(name);
        // The count of one message below is meant for each path separately.
        m_messages->clear();
        QVERIFY(!env.runPrint(ScriptPrintPdf, ScriptPrintEntries, m_document, {}, path, nullptr));
        QCOMPARE(m_messages->requests().size(), 1);
        QCOMPARE(m_messages->lastText(),
                 QStringLiteral("Die Datei\n%1\nkann nicht geschrieben werden.")
                     .arg(QDir::toNativeSeparators(path)));
    }
}

void TstScriptEnv::pdfNotWrittenAfterScriptError_data()
{
    QTest::addColumn<QString>("missing"); // a script file left out
    QTest::addColumn<QString>("failing"); // a script that throws
    QTest::addColumn<bool>("older"); // a file of that name was there

    // "all" is a marker for the test and not a file name.
    QTest::newRow("all scripts missing") << "all" << QString() << false;
    QTest::newRow("printout script missing") << "print-entries.js" << QString() << false;
    QTest::newRow("printout script missing, older PDF kept")
        << "print-entries.js" << QString() << true;
    QTest::newRow("printout script fails") << QString() << "print-entries.js" << false;
    QTest::newRow("common script fails, older PDF kept") << QString() << "print-common.js" << true;
}

// A printout whose scripts are missing or fail leaves no PDF at the target,
// not even an empty one, and an older file of that name as it was.
void TstScriptEnv::pdfNotWrittenAfterScriptError()
{
    QFETCH(QString, missing);
    QFETCH(QString, failing);
    QFETCH(bool, older);
    // Leaves out the missing file, gives the failing one a throw and writes the others empty. In
    // the rows where nothing is missing the name is empty and matches no file, so all three are
    // written.
    if (missing != QLatin1String("all")) {
        for (const char *name : { "common.js", "print-common.js", "print-entries.js" }) {
            const QString file = QString::fromLatin1(name);
            if (file != missing)
                script(file,
                       file == failing ? QStringLiteral("throw new Error('kaputt');") : QString());
        }
    }
    const QString pdf = m_dir->filePath(QStringLiteral("Bericht.pdf"));
    if (older) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alt");
    }
    KVXScriptEnv env;
    connectErrors(env);
    QVERIFY(!env.runPrint(ScriptPrintPdf, ScriptPrintEntries, m_document, {}, pdf, nullptr));
    QVERIFY(!m_errors.isEmpty());
    // The script error said it; no second word on the file.
    QCOMPARE(m_messages->requests().size(), 0);
    // The pattern also finds names that start with the target's, so a partly written file beside
    // it would fail the test as well.
    QCOMPARE(QDir(m_dir->path()).entryList({ "Bericht.pdf*" }, QDir::Files),
             older ? QStringList { "Bericht.pdf" } : QStringList());
    if (older) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("alt"));
    }
}

void TstScriptEnv::proposedPdfNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withReport");
    QTest::addColumn<QString>("name");
    // A name is made of the project name, which proposedPdfNames() sets to "Neubau", and a part
    // that depends on the kind. For kinds 0 and 1 that part describes the first report of the
    // list.
    QTest::newRow("reports, first id") << 0 << true << "Neubau - Bericht 001 (Entwurf).pdf";
    QTest::newRow("reports kind 1") << 1 << true << "Neubau - Bericht 001 (Entwurf).pdf";
    // Without a report to name, the project name stands alone.
    QTest::newRow("reports without ids") << 0 << false << "Neubau.pdf";
    QTest::newRow("empty form") << 2 << false << "Neubau - Formular.pdf";
    QTest::newRow("company list") << 3 << false << "Neubau - Firmenliste.pdf";
    // An unknown kind falls back to the project name even though a report is given.
    QTest::newRow("unknown kind") << 9 << true << "Neubau.pdf";
}

void TstScriptEnv::proposedPdfNames()
{
    QFETCH(int, kind);
    QFETCH(bool, withReport);
    QFETCH(QString, name);
    QVERIFY(
        m_document->modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neubau")));
    QVERIFY(m_document->modelKvx()->submitAll());
    QList<int> ids;
    if (withReport)
        ids << m_document->modelEntryAll()->fieldData(0, "id").toInt();
    // Evaluating this during the first run would leave a mark, either a line in out.txt or an
    // error; the dialog has to be answered before any script is loaded.
    script(QStringLiteral("common.js"), reportJs() + QStringLiteral("report('ran');\n"));
    for (const char *name :
         { "print-common.js", "print-entries.js", "print-emptyform.js", "print-companylist.js" })
        script(QString::fromLatin1(name), QString());
    KVXFileDialog::Recorder dialogs; // cancels
    KVXScriptEnv env;
    QVERIFY(!env.runPrint(ScriptPrintPdfDialog, kind, m_document, ids, QString(), nullptr));
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("PDF erzeugen"));
    QCOMPARE(dialogs.requests().first().filter, QStringLiteral("PDF (*.pdf)"));
    // Only the file name is compared; the folder the dialog starts in is left open.
    QCOMPARE(QFileInfo(dialogs.requests().first().start).fileName(), name);
    QCOMPARE(output(), QStringList());

    // Chosen: written and shown. The reporting line above needs io, which a
    // printout has not: a failing script would leave no PDF to show.
    script(QStringLiteral("common.js"), QString());
    QList<QUrl> opened;
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    const QString pdf = m_dir->filePath(name);
    dialogs.queueAnswer(pdf);
    // The result is kept in a variable so that the opener can be put back before a check may leave
    // the function.
    const bool printed
        = env.runPrint(ScriptPrintPdfDialog, kind, m_document, ids, QString(), nullptr);
    KVXOpener::setRecorder(previous);
    QVERIFY(printed);
    // Exactly one file is opened after printing, the one that was chosen.
    QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(pdf) });
}

void TstScriptEnv::runsThatLoadNothing_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("mode 1, empty file name") << "pdf";
    // The values 4 and -1 lie beyond the known layouts on either side; neither may fall back to
    // some other layout.
    QTest::newRow("album layout 4") << "album 4";
    QTest::newRow("album layout -1") << "album -1";
    QTest::newRow("album, layout file cancelled") << "album 3";
}

void TstScriptEnv::runsThatLoadNothing()
{
    QFETCH(QString, run);
    // Any run that evaluates common.js would produce an error, so an empty m_errors shows that
    // nothing was loaded.
    script(QStringLiteral("common.js"), QStringLiteral("throw 'ran';\n"));
    // No answer is queued, so the dialog for layout 3 counts as cancelled.
    KVXFileDialog::Recorder dialogs;
    KVXScriptEnv env;
    connectErrors(env);
    // For the album rows the layout is the word after the blank: "album -1" gives -1.
    const bool result = run == QLatin1String("pdf")
        ? env.runPrint(ScriptPrintPdf, ScriptPrintEntries, m_document, {}, QString(), nullptr)
        : env.runPhotoAlbum(m_document, run.section(' ', 1).toInt());
    QVERIFY(!result);
    QCOMPARE(m_errors.size(), 0);
    if (run == QLatin1String("album 3")) {
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Layout-Datei auswählen"));
        QCOMPARE(dialogs.requests().first().filter,
                 QStringLiteral("Fotoalbum Layout Dateien (*.js)"));
        // The dialog starts in the script folder, where the test's own folder stands in for the
        // installed one.
        QCOMPARE(dialogs.requests().first().start, m_scripts->path());
    }
}

void TstScriptEnv::exchangeRunsLoadTheirFiles_data()
{
    QTest::addColumn<int>("scriptSet");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("loaded");
    // In set 0 the kind makes no difference: kind 2 loads a third file in set 1 but none here.
    QTest::newRow("set 0") << 0 << 2 << QStringList { "common", "importexport-common" };
    QTest::newRow("set 1, kind 1") << 1 << 1 << QStringList { "common", "importexport-common" };
    QTest::newRow("set 1, import")
        << 1 << 0 << QStringList { "common", "importexport-common", "import-pocketpc-entry" };
    QTest::newRow("set 1, export")
        << 1 << 2 << QStringList { "common", "importexport-common", "export-pocketpc-entry" };
    QTest::newRow("set 1, company list")
        << 1 << 3 << QStringList { "common", "importexport-common", "export-pocketpc-companylist" };
}

void TstScriptEnv::exchangeRunsLoadTheirFiles()
{
    QFETCH(int, scriptSet);
    QFETCH(int, kind);
    QFETCH(QStringList, loaded);
    // All five files exist in each row and report their own names. The output thus shows which
    // ones were left out as well as the order of the others.
    for (const char *name : { "common", "importexport-common", "import-pocketpc-entry",
                              "export-pocketpc-entry", "export-pocketpc-companylist" }) {
        script(QString::fromLatin1(name) + QStringLiteral(".js"),
               reportJs() + QStringLiteral("report('%1');\n").arg(QLatin1String(name)));
    }
    KVXScriptEnv env;
    connectErrors(env);
    QVERIFY(env.runImportExport(scriptSet, kind, m_document, -1));
    QCOMPARE(output(), loaded);
    QCOMPARE(m_errors.size(), 0);
}

void TstScriptEnv::uploadRunWithoutCommonJs()
{
    // A folder apart from the script folder: common.js is looked up in one, the upload script in
    // the other.
    QTemporaryDir uploads;
    QFile upload(uploads.filePath(QStringLiteral("upload.js")));
    QVERIFY(upload.open(QIODevice::WriteOnly));
    upload.write(reportJs().toLatin1() + "report(document.getPhotoAlbumPhotosPerPage());\n");
    upload.close();
    KVXScriptEnv env;
    connectErrors(env);
    // The upload run tells a missing file by returning its path, and a null string when all went
    // well. Here common.js is missing, so the upload script is not run, as the empty output shows.
    QCOMPARE(env.runPhotoAlbumUpload(m_document, QStringLiteral("upload.js"), uploads.path()),
             m_scripts->filePath(QStringLiteral("common.js")));
    QCOMPARE(output(), QStringList());

    script(QStringLiteral("common.js"), QString());
    // Now common.js is there and the path returned is that of the upload script, in the folder
    // that was passed.
    QCOMPARE(env.runPhotoAlbumUpload(m_document, QStringLiteral("fehlt.js"), uploads.path()),
             uploads.filePath(QStringLiteral("fehlt.js")));
    const QString done
        = env.runPhotoAlbumUpload(m_document, QStringLiteral("upload.js"), uploads.path());
    QVERIFY(done.isNull());
    QCOMPARE(output(), QStringList { "0" });
    // Unlike in the other runs, files that are missing do not raise the error signal; the return
    // value is the only word on them.
    QCOMPARE(m_errors.size(), 0);
}

void TstScriptEnv::albumLayoutFileChosen()
{
    QTemporaryDir layouts;
    QFile layout(layouts.filePath(QStringLiteral("eigenes.js")));
    QVERIFY(layout.open(QIODevice::WriteOnly));
    // Uses a variable that common.js declares. The layout file comes from elsewhere, but runs in
    // the same script engine and after it.
    layout.write(reportJs().toLatin1() + "report('layout ' + shared);\n");
    layout.close();
    script(QStringLiteral("common.js"), QStringLiteral("var shared = 'da';\n"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(layout.fileName());
    KVXScriptEnv env;
    connectErrors(env);
    QVERIFY(env.runPhotoAlbum(m_document, 3));
    QCOMPARE(output(), QStringList { "layout da" });
    QCOMPARE(m_errors.size(), 0);
}

void TstScriptEnv::scriptFilesMustBePlainFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("runs");
    QTest::newRow("FIFO without a writer") << "fifo" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("device that reads without end") << "device" << false;
    QTest::newRow("link to that device") << "link" << false;
    QTest::newRow("plain file") << "plain" << true;
}

// A layout or upload script the user picks is read only when it is a plain
// file: a FIFO would wait for a writer, the zero device would read forever.
// Each is refused at once, naming the file; the installed scripts still run.
void TstScriptEnv::scriptFilesMustBePlainFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, runs);
    QTemporaryDir layouts;
    const QString path = layouts.filePath(QStringLiteral("eigenes.js"));
    if (kind == QLatin1String("fifo")) {
        // Nobody ever opens the other end, so a plain read of this file would not return.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("device")) {
        // The device itself is picked.
    } else if (kind == QLatin1String("link")) {
        // The path looks like an ordinary .js file; what counts is the device the link leads to.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        // The only kind that may run. The file is closed at the end of this branch, before the run
        // reads it.
        QFile layout(path);
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write(reportJs().toLatin1() + "report('layout ' + shared);\n");
    }
    script(QStringLiteral("common.js"), QStringLiteral("var shared = 'da';\n"));

    // Covers the album run and the upload run together; the bound of ten seconds is checked at the
    // end.
    QElapsedTimer clock;
    clock.start();
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(kind == QLatin1String("device") ? QStringLiteral("/dev/zero") : path);
    KVXScriptEnv env;
    connectErrors(env);
    // True for each kind, also when the layout file is refused. The refusal is seen in the error
    // list and not in this result.
    QVERIFY(env.runPhotoAlbum(m_document, 3));
    const QString picked = kind == QLatin1String("device") ? QStringLiteral("/dev/zero") : path;
    if (runs) {
        QCOMPARE(output(), QStringList { "layout da" });
        QCOMPARE(m_errors.size(), 0);
    } else {
        QCOMPARE(output(), QStringList());
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(m_errors.first().file, picked);
        QCOMPARE(m_errors.first().line, 0);
        QVERIFY2(
            m_errors.first().message.startsWith(
                QStringLiteral("Die Script-Datei %1 konnte nicht gelesen werden.").arg(picked)),
            qPrintable(m_errors.first().message));
    }

    // The upload run names the script it could not open.
    const QFileInfo info(picked);
    const QString uploaded
        = env.runPhotoAlbumUpload(m_document, info.fileName(), info.absolutePath());
    // The same files are refused as in the album run, here by returning their path.
    QCOMPARE(uploaded, runs ? QString() : picked);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TstScriptEnv::openTransactionRolledBack()
{
    // A new document may hold reports already, so the later counts are compared with this and not
    // with fixed numbers.
    const int before = reportCount();
    // Adds and saves a report inside a transaction that is never ended.
    script(QStringLiteral("common.js"),
           QStringLiteral("document.beginTransaction();\ndocument.appendEntry();\n"
                          "document.modelEntryAll().submitAll();\n"));
    script(QStringLiteral("importexport-common.js"), QString());
    KVXScriptEnv env;
    connectErrors(env);
    QVERIFY(!env.runImportExport(0, 0, m_document, -1));
    // The run has to leave no level of the transaction open, or later changes to the document
    // would fall into it.
    QCOMPARE(m_document->transactionDepth(), 0);
    QCOMPARE(m_errors.size(), 1);
    // The error names the last script of the run although common.js opened the transaction: what
    // is still open is looked at when the files have run.
    QCOMPARE(m_errors.first().file, m_scripts->filePath(QStringLiteral("importexport-common.js")));
    QCOMPARE(m_errors.first().message,
             QStringLiteral("Das Script hat eine Transaktion nicht beendet. Ihre Änderungen am "
                            "Dokument wurden verworfen."));
    // Read without selecting again, so this shows that the model itself was brought back in line
    // with the table after the rollback.
    QCOMPARE(m_document->modelEntryAll()->rowCount(QModelIndex(), true), before);
    // Asks the database directly, so the count does not rest on what the model holds.
    QSqlQuery count(*m_document->database());
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM entry")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), before);

    // A transaction the script closes itself keeps its changes.
    m_errors.clear();
    script(QStringLiteral("common.js"),
           QStringLiteral("document.beginTransaction();\ndocument.appendEntry();\n"
                          "document.modelEntryAll().submitAll();\n"
                          "document.endTransaction();\n"));
    QVERIFY(env.runImportExport(0, 0, m_document, -1));
    QCOMPARE(m_errors.size(), 0);
    // The same check the other way round: the model shows the new report by itself. The count
    // below selects again and confirms that it is in the table.
    QCOMPARE(m_document->modelEntryAll()->rowCount(QModelIndex(), true), before + 1);
    QCOMPARE(reportCount(), before + 1);
}

KVX_TEST_MAIN(TstScriptEnv, KvxTest::DocumentApp)

#include "tst_scriptenv.moc"

// The scripts installed beside the program: every file parses, is read the
// way the loader reads it (bytes as Latin-1), and is laid out in the built
// tree. The exchange with the mobile device runs the real scripts on a real
// document, with small stand-ins for the services "io" and "gui": a report
// exported and imported into another document comes back with the same
// fields, rows and time records; a broken file adds nothing.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScriptEngine>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

// Without KVX_SOURCE_DIR in the environment the path becomes "/data/Scripts" at the file system's
// root, so the checks on the scripts fail on missing files instead of testing some other copy.
QString sourceScripts()
{
    return qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/data/Scripts");
}

// A file stream as the scripts use it: text through Windows-1252.
class StandInStream : public QObject
{
    Q_OBJECT
public:
    // Stores the path and opens nothing. The reading and writing methods use m_stream without
    // asking whether it exists, so they may be called only between a successful open() and
    // close().
    StandInStream(const QString &path, QObject *parent)
        : QObject(parent)
        , m_file(path)
    {
    }
    // Casts the script's number straight to Qt's open mode, so the numbers offered in io.flags
    // must equal Qt's bits: 2 | 8 = 10 opens for writing and truncates. The text stream is made
    // only after the file has opened, so a null m_stream means "not open", which close() relies
    // on.
    bool open(int mode)
    {
        if (!m_file.open(QIODevice::OpenMode(mode)))
            return false;
        m_stream.reset(new QTextStream(&m_file));
        // Without this the stream would use the codec of the machine's locale. The company list
        // test expects "ö" as the single byte 0xF6, which depends on this code page.
        m_stream->setCodec(QTextCodec::codecForName("Windows-1252"));
        return true;
    }
    Q_INVOKABLE void write(const QString &text) { *m_stream << text; }
    // A length of zero or less gives an empty string and leaves the stream where it is.
    Q_INVOKABLE QString read(int maxlen) { return maxlen > 0 ? m_stream->read(maxlen) : QString(); }
    Q_INVOKABLE QString readAll() { return m_stream->readAll(); }
    Q_INVOKABLE QString readLine() { return m_stream->readLine(); }
    Q_INVOKABLE bool atEnd() { return m_stream->atEnd(); }
    Q_INVOKABLE void flush() { m_stream->flush(); }
    // Script numbers are doubles, hence the return type. This asks the file, so text still waiting
    // in the stream's buffer is not counted before a flush().
    Q_INVOKABLE double size() { return double(m_file.size()); }
    // Flushes and drops the text stream while the file is still open, since the stream writes
    // through a plain pointer to that file. A second close(), or one after a failed open(), finds
    // no stream and returns false.
    Q_INVOKABLE bool close()
    {
        if (!m_stream)
            return false;
        m_stream->flush();
        m_stream.reset();
        m_file.close();
        return true;
    }

private:
    // Declared before the stream on purpose of order: members are destroyed in reverse, so a
    // stream that was never closed can still flush into a living file.
    QFile m_file;
    std::unique_ptr<QTextStream> m_stream;
};

class StandInIo : public QObject
{
    Q_OBJECT
public:
    // The stream is a child of this object and lives as long as it does, so a script need not keep
    // or delete it. When the file cannot be opened the script gets null; the unopened stream stays
    // a child until the end.
    Q_INVOKABLE QObject *openFileStream(const QString &path, int mode)
    {
        auto *stream = new StandInStream(path, this);
        return stream->open(mode) ? stream : nullptr;
    }
};

// Answers the file dialogs with the path a test set and records the boxes.
class StandInGui : public QObject
{
    Q_OBJECT
public:
    // Each of the three file dialogs returns this same path, so a test that runs two exchanges in
    // a row sets it again when the second needs another file.
    QString answer;
    // One entry per box, in the order shown, as "kind: title: text", for example "information:
    // Export: Export wurde erfolgreich abgeschlossen!". Comparing the whole list therefore also
    // proves that no further box appeared.
    QStringList boxes;
    // The filter of each dialog that was asked for, from opening and saving alike. One entry means
    // that exactly one dialog was shown.
    QStringList filters;

    Q_INVOKABLE QString getOpenFileName(const QString &filter) { return file(filter); }
    Q_INVOKABLE QString getSaveFileName(const QString &filter) { return file(filter); }
    // The second argument is neither used nor recorded, so a test cannot check it here.
    Q_INVOKABLE QString getSaveFileName2(const QString &filter, const QString &)
    {
        return file(filter);
    }
    Q_INVOKABLE int information(const QString &title, const QString &text, int buttons)
    {
        return box(QStringLiteral("information"), title, text, buttons);
    }
    Q_INVOKABLE int warning(const QString &title, const QString &text, int buttons)
    {
        return box(QStringLiteral("warning"), title, text, buttons);
    }
    Q_INVOKABLE int critical(const QString &title, const QString &text, int buttons)
    {
        return box(QStringLiteral("critical"), title, text, buttons);
    }

private:
    QString file(const QString &filter)
    {
        filters << filter;
        return answer;
    }
    // Records the box and answers at once, so no test waits for a person. Ok wins whenever it is
    // among the offered buttons. Without Ok the whole mask comes back: that is a real button if
    // one was offered, but for Yes and No together it is both bits at once.
    int box(const QString &kind, const QString &title, const QString &text, int buttons)
    {
        boxes << kind + QStringLiteral(": ") + title + QStringLiteral(": ") + text;
        return buttons & QMessageBox::Ok ? int(QMessageBox::Ok) : buttons;
    }
};

} // namespace

class TstInstalledScripts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyScriptParsesAndIsInstalled_data();
    void everyScriptParsesAndIsInstalled();
    void namedScriptsArePresent();
    void reportTravelsToAnotherDocument();
    void brokenReportFileAddsNothing_data();
    void brokenReportFileAddsNothing();
    void picturesOnlyFromTheFile_data();
    void picturesOnlyFromTheFile();
    void photoWithoutPictureLineKeepsItsCaption();
    void longCompanyNamesAreCutToTheirColumns();
    void numbersTheDocumentCannotHoldAreRefused_data();
    void numbersTheDocumentCannotHoldAreRefused();
    void importGrowsWithTheRowsNotTheirSquare();
    void companyListForTheDevice();
    void companyListWithoutCompanies();
    void companyListKeepsEveryName_data();
    void companyListKeepsEveryName();
    void printoutsUseTheEngineAsItIs_data();
    void printoutsUseTheEngineAsItIs();
    void workforceSumsAndEmptyCategories();

private:
    // Runs common.js, importexport-common.js and the exchange script on the
    // open document; the uncaught exceptions of the files, empty when none.
    QString runExchange(const QString &script, int entryId);
    int reportCount();
    // Writes a report file holding rows after its report part; its path.
    QString writeReportFile(const QString &name, const QByteArray &rows);
    // Imports a report file of `rows` rows into a new document, spread over
    // every section or all of them attendees; the milliseconds the import
    // took, -1 when not all rows arrived.
    qint64 timedImport(int rows, bool spread);

    // Both are filled by KvxTest::openNewDocument() and stay null in tests that open no document.
    // Files for the exchange are placed in this directory, so a document must be open before a
    // test asks m_dir for a path.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    // Owned by the test and not by the script engine, so the recorded boxes can still be read
    // after runExchange() has returned and its engine is gone.
    StandInGui *m_gui = nullptr;
};

void TstInstalledScripts::init()
{
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    m_gui = new StandInGui;
}

void TstInstalledScripts::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
    delete m_gui;
    m_gui = nullptr;
    delete m_messages;
    m_messages = nullptr;
}

// Each call builds a new engine, so no global variable of one exchange is seen by the next. The
// scripts do their work while they are evaluated, so document, "io", "gui" and "task" must all be
// in place before the loop at the end. A failure that the script reports in a box is not an error
// here: callers check the returned text and m_gui->boxes separately.
QString TstInstalledScripts::runExchange(const QString &script, int entryId)
{
    QScriptEngine engine;
    QScriptValue global = engine.globalObject();
    // Returns each text unchanged, so the boxes hold the scripts' own wording and the expected
    // German texts can be compared literally.
    global.setProperty(QStringLiteral("tr"),
                       engine.evaluate(QStringLiteral("(function (text) { return text; })")));
    m_document->registerScriptObject(&engine);

    auto *io = new StandInIo;
    QScriptValue ioObject = engine.newObject();
    // The engine owns this object and deletes it, together with its child streams, no later than
    // its own end on return. Text a script left unflushed is then in the file before the caller
    // reads it.
    ioObject.setProperty(QStringLiteral("api"),
                         engine.newQObject(io, QScriptEngine::ScriptOwnership));
    QScriptValue ioFlags = engine.newObject();
    // These must stay equal to the bits of QIODevice::OpenMode, because StandInStream::open()
    // casts the number without a translation. ReadWrite is 3 because it is 1 | 2.
    const QList<QPair<const char *, int>> modes { { "ReadOnly", 1 },  { "WriteOnly", 2 },
                                                  { "ReadWrite", 3 }, { "Append", 4 },
                                                  { "Truncate", 8 },  { "Text", 16 } };
    for (const auto &mode : modes)
        ioFlags.setProperty(QLatin1String(mode.first), mode.second);
    ioObject.setProperty(QStringLiteral("flags"), ioFlags);
    global.setProperty(QStringLiteral("io"), ioObject);

    QScriptValue guiObject = engine.newObject();
    // No ownership is given, so the object stays with the test. With script ownership the engine
    // would delete it and cleanup() would delete it a second time.
    guiObject.setProperty(QStringLiteral("api"), engine.newQObject(m_gui));
    QScriptValue guiFlags = engine.newObject();
    // The real QMessageBox values, since StandInGui::box() tests the script's mask against
    // QMessageBox::Ok.
    guiFlags.setProperty(QStringLiteral("Ok"), int(QMessageBox::Ok));
    guiFlags.setProperty(QStringLiteral("Cancel"), int(QMessageBox::Cancel));
    guiFlags.setProperty(QStringLiteral("Yes"), int(QMessageBox::Yes));
    guiFlags.setProperty(QStringLiteral("No"), int(QMessageBox::No));
    guiObject.setProperty(QStringLiteral("flags"), guiFlags);
    global.setProperty(QStringLiteral("gui"), guiObject);

    QScriptValue task = engine.newObject();
    // The report to export. Calls that concern no stored report, the import and the company list,
    // pass -1.
    task.setProperty(QStringLiteral("entry_id"), entryId);
    task.setProperty(QStringLiteral("entry_ids"), engine.newArray());
    global.setProperty(QStringLiteral("task"), task);

    QStringList errors;
    // The order matters: all three files share one global object, and the exchange script runs at
    // once, so the functions it takes from the common files must already be defined.
    for (const QString &name :
         { QStringLiteral("common.js"), QStringLiteral("importexport-common.js"), script }) {
        QFile file(sourceScripts() + QLatin1Char('/') + name);
        // A missing file is noted and the loop goes on, so the result lists the problems of all
        // three files and not just the first.
        if (!file.open(QIODevice::ReadOnly)) {
            errors << name + QStringLiteral(": missing");
            continue;
        }
        engine.evaluate(QString::fromLatin1(file.readAll()));
        if (engine.hasUncaughtException()) {
            // The line number and the text are read before clearExceptions(), which discards them.
            errors << QStringLiteral("%1:%2: %3")
                          .arg(name)
                          .arg(engine.uncaughtExceptionLineNumber())
                          .arg(engine.uncaughtException().toString());
            engine.clearExceptions();
        }
    }
    return errors.join(QLatin1Char('\n'));
}

// Returns -1 when the query fails, so an error cannot pass for an empty table. A new document
// already holds a report, so tests compare with the count taken before the import instead of with
// 0 or 1.
int TstInstalledScripts::reportCount()
{
    QSqlQuery query(*KVXDocument::database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM entry")) && query.next()
        ? query.value(0).toInt()
        : -1;
}

// Puts the rows between a fixed report part and the closing "[end]". An empty path means the file
// could not be created, for example because a folder in the name does not exist yet. The file is
// closed on return, so the import can read it in full.
QString TstInstalledScripts::writeReportFile(const QString &name, const QByteArray &rows)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("WJMOBILE-REPORT;1\r\n[entry]\r\nnumber=077\r\ninspection_date=2026-03-05\r\n" + rows
               + "[end]\r\n");
    return path;
}

// Builds the text, runs one import and checks the result before it returns a time, so a fast
// import that lost rows never counts as fast. An earlier document is closed first, so each call
// starts from an equally empty one and may be repeated within a test.
qint64 TstInstalledScripts::timedImport(int rows, bool spread)
{
    KvxTest::closeDocument(m_dir, m_document);
    if (!KvxTest::openNewDocument(m_dir, m_document))
        return -1;
    // The first and last places have a meaning: "attendee" alone is used when the rows are not
    // spread, and "workforce" must stay last because the code below gives keys and time records to
    // the last kind. New sections belong in between.
    const char *const kinds[]
        = { "attendee",         "delay",    "obstruction", "deficiency", "acceptance", "directive",
            "auxiliaryservice", "measure",  "material",    "delivery",   "telephone",  "concern",
            "equipment",        "workforce" };
    const int kindCount = spread ? int(sizeof(kinds) / sizeof(kinds[0])) : 1;
    QByteArray text;
    for (int k = 0; k < kindCount; ++k) {
        // Row numbers are dealt out by remainder, so each number from 0 to rows - 1 occurs exactly
        // once while the rows of a section stay together. With 280 rows and 14 kinds, "attendee"
        // gets 0, 14, 28 and so on, and "workforce" gets 13, 27 up to 279, 20 rows each.
        for (int i = k; i < rows; i += kindCount) {
            // Five companies, ids 601 to 605, return again and again, so the import meets the same
            // company in many rows. The list number alternates with them: c = 1 gives list 2, c =
            // 2 gives list 1.
            const int c = i % 5 + 1;
            text += QByteArray("[") + kinds[k] + "]\r\n";
            // Only workforce rows in the spread file carry a key. It is the row number, by which
            // the time records further down refer to their row.
            if (spread && k == kindCount - 1)
                text += "key=" + QByteArray::number(i)
                    + "\r\ncomment=Kolonne\r\npos=" + QByteArray::number(i) + "\r\n";
            text += "company_id=" + QByteArray::number(600 + c) + "\r\ncompany_id.list="
                + QByteArray::number(c % 2 + 1) + "\r\ncompany_id.type=Gewerk "
                + QByteArray::number(c) + "\r\ncompany_id.company=Firma " + QByteArray::number(c)
                + "\r\ncompany_id.firstname=\r\ncompany_id.lastname=\r\n";
        }
    }
    // One time record for each workforce row, stepping through the same numbers as above (13, 27,
    // ...) so that each names an existing key. They follow after all the rows. Without spreading
    // there are no workforce rows and the loop does not run.
    for (int i = kindCount - 1; spread && i < rows; i += kindCount)
        text += "[timerecording]\r\nworkforce=" + QByteArray::number(i)
            + "\r\nperson_count=2\r\nperson_type=Maurer\r\n";
    m_gui->answer = writeReportFile(QStringLiteral("gross.wje"), text);
    m_gui->boxes.clear();
    QElapsedTimer clock;
    // The time covers building the engine and loading the three scripts as well as the import, but
    // not creating the document or writing the file. That fixed share is the same for small and
    // large files.
    clock.start();
    const QString errors = runExchange(QStringLiteral("import-pocketpc-entry.js"), -1);
    const qint64 elapsed = clock.elapsed();
    // The fourteen sections end up in ten tables, whose rows are added up; the time records are
    // counted in a second column. The sum can match only because a new document has no rows in
    // these tables. For 280 spread rows the result reads "280|20".
    const QString stored = KvxTest::queryRows(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM entry_attendee) + (SELECT COUNT(*) FROM entry_progress) "
        "+ (SELECT COUNT(*) FROM entry_task) + (SELECT COUNT(*) FROM entry_constructionmeasure) "
        "+ (SELECT COUNT(*) FROM entry_constructionmaterial) "
        "+ (SELECT COUNT(*) FROM entry_scheduleddelivery) "
        "+ (SELECT COUNT(*) FROM entry_telephone_notice) + (SELECT COUNT(*) FROM entry_concern) "
        "+ (SELECT COUNT(*) FROM entry_equipment) + (SELECT COUNT(*) FROM entry_workforce), "
        "(SELECT COUNT(*) FROM entry_time_recording)"));
    // Whole-number division is right for other row counts too: the last kind first gets a row at
    // number 13, so 27 rows contain one workforce row and 28 contain two.
    const QString expected = QStringLiteral("%1|%2").arg(rows).arg(spread ? rows / kindCount : 0);
    // The caller sees only -1, so the errors, the counts and the boxes are printed here, where
    // they are still at hand.
    if (!errors.isEmpty() || stored != expected
        || m_gui->boxes
            != QStringList {
                QStringLiteral("information: Import: Import wurde erfolgreich abgeschlossen!") }) {
        qWarning("%s / %s / %s", qPrintable(errors), qPrintable(stored),
                 qPrintable(m_gui->boxes.join(QLatin1Char('\n'))));
        return -1;
    }
    return elapsed;
}

// One data row per script found in the source folder, so a new script is checked without being
// added here. Files that are not "*.js", such as fonts.txt, are covered by
// namedScriptsArePresent().
void TstInstalledScripts::everyScriptParsesAndIsInstalled_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names
        = QDir(sourceScripts()).entryList({ QStringLiteral("*.js") }, QDir::Files);
    // A wrong folder yields an empty list. Without this check the test would then have no file to
    // look at and could not show that anything was wrong.
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// Three checks on the same bytes: allowed characters, valid syntax, and an identical copy in the
// built tree. The syntax check only parses, so a script that needs objects of the program can be
// checked without them.
void TstInstalledScripts::everyScriptParsesAndIsInstalled()
{
    QFETCH(QString, name);
    QFile source(sourceScripts() + QLatin1Char('/') + name);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    // The loader reads the bytes as Latin-1: anything beyond ASCII (UTF-8
    // umlauts above all) would reach the printout garbled. Texts use \u
    // escapes instead.
    for (int i = 0; i < bytes.size(); ++i) {
        // Allowed are 0x20 to 0x7E and the line feed. Tabs and carriage returns therefore fail
        // too, as does each byte of a UTF-8 "ü" (C3 BC). The cast is needed because a plain char
        // can be signed, and 0xC3 would then compare as a negative number.
        if (uchar(bytes.at(i)) > 0x7e || (uchar(bytes.at(i)) < 0x20 && bytes.at(i) != '\n'))
            QFAIL(qPrintable(QStringLiteral("byte 0x%1 at offset %2")
                                 .arg(uchar(bytes.at(i)), 2, 16, QLatin1Char('0'))
                                 .arg(i)));
    }
    // Decoded as Latin-1 like the loader does, so the parser sees the same characters as at run
    // time.
    const QScriptSyntaxCheckResult syntax = QScriptEngine::checkSyntax(QString::fromLatin1(bytes));
    QVERIFY2(syntax.state() == QScriptSyntaxCheckResult::Valid,
             qPrintable(QStringLiteral("line %1: %2")
                            .arg(syntax.errorLineNumber())
                            .arg(syntax.errorMessage())));

    // Compared byte for byte, so an outdated copy in the build folder fails as well as a missing
    // one.
    QFile installed(qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/Scripts/") + name);
    QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(installed.fileName()));
    QVERIFY(installed.readAll() == bytes);
}

// The names are written out because the test above takes its list from the folder: a script that
// was renamed or deleted would simply have no data row there and go unnoticed.
void TstInstalledScripts::namedScriptsArePresent()
{
    const QStringList named { "common.js",
                              "print-common.js",
                              "print-entries.js",
                              "print-emptyform.js",
                              "print-companylist.js",
                              "importexport-common.js",
                              "export-pocketpc-entry.js",
                              "import-pocketpc-entry.js",
                              "export-pocketpc-companylist.js",
                              "fonts.txt" };
    for (const QString &name : named) {
        QVERIFY2(QFile::exists(sourceScripts() + QLatin1Char('/') + name), qPrintable(name));
        QVERIFY2(QFile::exists(qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/Scripts/")
                               + name),
                 qPrintable(name));
    }
}

// Takes a snapshot of a filled report, exports it, checks the file, then imports it into a second
// document and compares the snapshots. The picture bytes are compared separately. The source
// document is gone before the import starts, so whatever arrives can only have come from the file.
void TstInstalledScripts::reportTravelsToAnotherDocument()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("quelle.wj2")));
    QStringList numbers;
    // Gives "001" to "012": three digits, filled with zeros. The report that travels is "012",
    // whose id is looked up below.
    for (int n = 1; n <= 12; ++n)
        numbers << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    KvxTest::setReportNumbers(m_document, numbers);
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT id FROM entry WHERE number = '012'"))
            && query.next());
    const int entryId = query.value(0).toInt();
    KvxTest::insertFilledReportCompanies();
    KvxTest::fillReport(m_document, entryId, QStringLiteral("R12"), 9000,
                        KvxTest::filledReportPicture(*m_dir));
    const QStringList before = KvxTest::reportSnapshot(QStringLiteral("012"));
    // Guards the comparison at the end: two nearly empty snapshots would also be equal. The next
    // check does the same for the photo.
    QVERIFY(before.size() > 30);
    QVERIFY(before.join(QLatin1Char('\n')).contains(QStringLiteral("entry_photo: ")));

    const QString file = m_dir->filePath(QStringLiteral("bericht-012.wje"));
    // The answer stays set for the whole test, so the export writes to this path and the import
    // later reads from it.
    m_gui->answer = file;
    QCOMPARE(runExchange(QStringLiteral("export-pocketpc-entry.js"), entryId), QString());
    QCOMPARE(m_gui->boxes,
             QStringList {
                 QStringLiteral("information: Export: Export wurde erfolgreich abgeschlossen!") });

    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QByteArray bytes = exported.readAll();
    exported.close();
    QVERIFY(bytes.startsWith("WJMOBILE-REPORT;1\r\n"));
    QVERIFY(bytes.endsWith("[end]\r\n"));
    // Characters beyond ASCII are written as escapes, so the file reads the same whichever code
    // page the other side uses.
    for (char c : bytes)
        QVERIFY(uchar(c) < 0x80);
    QVERIFY(bytes.contains("progress=Ger\\u00FCst an der Nordseite gestellt R12\\nzweite Zeile mit "
                           "Backslash \\\\ und = und \\u20AC"));
    QCOMPARE(bytes.count("[timerecording]"), 3);

    // The file carries the picture itself: the document's temporary copy of
    // it goes when the document closes, before anything is imported.
    QVERIFY(bytes.contains("\r\nimage.data=/9j/"));
    // A line "image=" would name a file by its path, which the import refuses;
    // picturesOnlyFromTheFile() tests that side.
    QVERIFY(!bytes.contains("\r\nimage="));
    // Must be read before the document is closed. Hex digits contain no blank, so splitting the
    // joined rows at blanks gives one entry for each image, holding picture and thumbnail
    // together.
    const QStringList picturesBefore
        = KvxTest::queryRows(
              QStringLiteral("SELECT hex(image) || hex(thumbnail) FROM image ORDER BY id"))
              .split(QLatin1Char(' '));
    QVERIFY(!KvxTest::shown(m_document->close()));
    // The pointer is dangling until the next statement assigns the new document. No check may be
    // put between the two: a failing one would leave the test, and cleanup() would close a deleted
    // document. m_dir is kept, because the exported file lies in it.
    delete m_document;

    // The other document has a report of its own and none of the companies.
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    // The success box of the export is still recorded and would otherwise appear in the comparison
    // after the import.
    m_gui->boxes.clear();
    const int reports = reportCount();
    QCOMPARE(runExchange(QStringLiteral("import-pocketpc-entry.js"), -1), QString());
    QCOMPARE(m_gui->boxes,
             QStringList {
                 QStringLiteral("information: Import: Import wurde erfolgreich abgeschlossen!") });
    QCOMPARE(reportCount(), reports + 1);
    // The import must have ended its transaction. A depth above zero would mean that the rows are
    // visible here but not yet committed.
    QCOMPARE(m_document->transactionDepth(), 0);

    const QStringList after = KvxTest::reportSnapshot(QStringLiteral("012"));
    // Runs to the longer of the two lists. value() gives an empty string past the end, so a
    // missing or extra row fails with its own text instead of with a mere difference in length.
    for (int i = 0; i < qMax(before.size(), after.size()); ++i)
        QCOMPARE(after.value(i), before.value(i));
    QCOMPARE(KvxTest::queryRows(
                 QStringLiteral("SELECT hex(image) || hex(thumbnail) FROM image ORDER BY id"))
                 .split(QLatin1Char(' ')),
             picturesBefore);
    // Companies named by many rows are added once.
    QCOMPARE(KvxTest::queryRows(
                 QStringLiteral("SELECT category, company FROM company WHERE category > 0 "
                                "ORDER BY category")),
             QStringLiteral("1| 1| 1| 1|Meier Bau GmbH 2|Strom & S\u00f6hne KG"));
}

// The second column holds the expected box with "%1" in place of the path, which the test fills in
// because the temporary folder is not known here.
void TstInstalledScripts::brokenReportFileAddsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("box");

    const QString notAReport
        = QStringLiteral("critical: Import: Die Datei %1 ist keine vollst\u00e4ndige "
                         "Bericht-Datei.");
    // The header, a report part and a row are in order; only the closing "[end]" is missing. That
    // is how a transfer that stopped halfway would look.
    QTest::newRow("cut off before its end")
        << QByteArray("WJMOBILE-REPORT;1\r\n[entry]\r\nnumber=044\r\n[attendee]\r\ncomment=x\r\n")
        << notAReport;
    // This has the shape of a company list for the device, five lines for each company, which a
    // user could pick by mistake.
    QTest::newRow("another format")
        << QByteArray("Elektro\r\nMuster GmbH\r\n\r\n2\r\n\r\n") << notAReport;
    // Header and end are both present, so this is refused for the missing "[entry]" alone.
    QTest::newRow("no report part") << QByteArray("WJMOBILE-REPORT;1\r\n[end]\r\n") << notAReport;
    QTest::newRow("missing file")
        << QByteArray()
        << QStringLiteral("critical: Import: Die Datei %1 konnte nicht ge\u00f6ffnet werden.");
}

// Counts reports before and after the import, and also checks that no transaction stays open. The
// script must handle the failure itself with a box: an exception it let through would show up in
// the text runExchange() returns.
void TstInstalledScripts::brokenReportFileAddsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("ziel.wj2")));
    const QString path = m_dir->filePath(QStringLiteral("kaputt.wje"));
    // Empty content stands for "no such file", so nothing is created and the import gets a path
    // that leads nowhere. Otherwise the file is closed at the end of this block, before the import
    // opens it.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const int reports = reportCount();
    m_gui->answer = path;
    QCOMPARE(runExchange(QStringLiteral("import-pocketpc-entry.js"), -1), QString());
    QCOMPARE(m_gui->boxes, QStringList { box.arg(path) });
    QCOMPARE(reportCount(), reports);
    QCOMPARE(m_document->transactionDepth(), 0);
}

// Each row is the picture line of the second photo. "%1" is replaced by the full path of a real
// JPEG, and "beside" says whether that JPEG lies in the report's folder or one folder above it.
void TstInstalledScripts::picturesOnlyFromTheFile_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("beside");

    QTest::newRow("absolute path of a picture on this PC") << QByteArray("image=%1") << false;
    QTest::newRow("name of a picture beside the file") << QByteArray("image=privat.jpg") << true;
    QTest::newRow("path out of the file's folder") << QByteArray("image=../privat.jpg") << false;
    // Valid Base64 whose content is plain text, so decoding succeeds and the refusal has to come
    // from the picture check. The row after it fails already at the decoding.
    QTest::newRow("data that is no picture")
        << QByteArray("image.data=") + QByteArray("kein Bild").toBase64() << false;
    QTest::newRow("data that is no Base64") << QByteArray("image.data=@@@###") << false;
    QTest::newRow("empty picture") << QByteArray("image.data=") << false;
    QTest::newRow("picture of blanks") << QByteArray("image.data=  ") << false;
}

// A report file can name any picture of this PC; the import takes pictures
// only from the file itself and refuses the report with the photo named,
// storing nothing, not even the good photos before it.
void TstInstalledScripts::picturesOnlyFromTheFile()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, beside);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("ziel.wj2")));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    // The report file lies in "geraet"; the picture beside it or one folder up.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("geraet"))));
    const QString privat = m_dir->filePath(beside ? QStringLiteral("geraet/privat.jpg")
                                                  : QStringLiteral("privat.jpg"));
    // The named picture really exists in each row, so a refusal cannot be explained by a file that
    // was not found.
    QVERIFY(image.save(privat, "JPEG"));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(image.save(&buffer, "JPEG"));

    // Changes only the row that contains "%1"; the others pass through as they are.
    picture.replace("%1", privat.toUtf8());
    // Counted before the import, so the later comparison holds whatever images a new document may
    // bring along.
    const QString images = KvxTest::queryRows(QStringLiteral("SELECT COUNT(*) FROM image"));
    const int reports = reportCount();
    // The good photo stands first on purpose: the import meets the bad one only afterwards, so the
    // zero photo rows checked at the end show that the good one was not kept either.
    m_gui->answer
        = writeReportFile(QStringLiteral("geraet/bericht.wje"),
                          "[photo1]\r\npos=1\r\ncaption=Gut\r\nimage.data=" + jpeg.toBase64()
                              + "\r\n[photo2]\r\npos=1\r\ncaption=Privat\r\n" + picture + "\r\n");
    QVERIFY(!m_gui->answer.isEmpty());
    QCOMPARE(runExchange(QStringLiteral("import-pocketpc-entry.js"), -1), QString());
    QCOMPARE(m_gui->boxes.size(), 1);
    QVERIFY2(m_gui->boxes.first().startsWith(QStringLiteral("critical: Import: ")),
             qPrintable(m_gui->boxes.first()));
    // The box must name the photo by its caption and its section, so the user can find it. The
    // check after it makes sure that the good photo is not blamed.
    QVERIFY2(m_gui->boxes.first().contains(QStringLiteral("Foto \"Privat\" (M\u00e4ngel)")),
             qPrintable(m_gui->boxes.first()));
    QVERIFY(!m_gui->boxes.first().contains(QStringLiteral("\"Gut\"")));
    QCOMPARE(reportCount(), reports);
    QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT COUNT(*) FROM image")), images);
    QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT COUNT(*) FROM entry_photo")),
             QStringLiteral("0"));
    QCOMPARE(m_document->transactionDepth(), 0);
}

// A photo row the export wrote without a picture has no picture line at all:
// it comes in with its caption, and only a picture line without a picture is
// refused.
void TstInstalledScripts::photoWithoutPictureLineKeepsItsCaption()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("ziel.wj2")));
    m_gui->answer = writeReportFile(QStringLiteral("ohnebild.wje"),
                                    "[photo2]\r\npos=1\r\ncaption=Riss in der Wand\r\n");
    QCOMPARE(runExchange(QStringLiteral("import-pocketpc-entry.js"), -1), QString());
    QCOMPARE(m_gui->boxes,
             QStringList {
                 QStringLiteral("information: Import: Import wurde erfolgreich abgeschlossen!") });
    // The second column is SQL's truth value, so "1" means that the row has no picture reference.
    QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT caption, photo_image_id IS NULL FROM "
                                               "entry_photo")),
             QStringLiteral("Riss in der Wand|1"));
}

// The company columns have widths; a name from a file does not outgrow them
// (the company-list import cuts the same way), and rows naming the same long
// name share one company.
void TstInstalledScripts::longCompanyNamesAreCutToTheirColumns()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("ziel.wj2")));
    // The lengths are chosen around the limits: 1000 is cut to 64 and 400000 to 128, the first
    // name of 65 is one too long, and the last name of 64 just fits and must stay whole.
    const QByteArray company = "company_id=4711\r\ncompany_id.list=2\r\ncompany_id.type="
        + QByteArray(1000, 'T') + "\r\ncompany_id.company=" + QByteArray(400000, 'F')
        + "\r\ncompany_id.firstname=" + QByteArray(65, 'V')
        + "\r\ncompany_id.lastname=" + QByteArray(64, 'N') + "\r\n";
    m_gui->answer = writeReportFile(QStringLiteral("lang.wje"),
                                    "[attendee]\r\n" + company + "comment=eins\r\n[attendee]\r\n"
                                        + company + "comment=zwei\r\n");
    QCOMPARE(runExchange(QStringLiteral("import-pocketpc-entry.js"), -1), QString());
    QCOMPARE(m_gui->boxes,
             QStringList {
                 QStringLiteral("information: Import: Import wurde erfolgreich abgeschlossen!") });
    // A single result row shows that both attendees led to one company, and the last column that
    // both refer to it. Had the uncut names been compared with the cut ones, a second company
    // would appear here as a second row.
    QCOMPARE(KvxTest::queryRows(QStringLiteral(
                 "SELECT length(type), length(company), length(firstname), length(lastname), "
                 "(SELECT COUNT(*) FROM entry_attendee WHERE company_id = company.id) "
                 "FROM company WHERE category = 2")),
             QStringLiteral("64|128|64|64|2"));
}

void TstInstalledScripts::numbersTheDocumentCannotHoldAreRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("stored"); // person_count|man_hours; empty: refused
    // The counts are tested on both sides of the largest signed 32-bit number: 2147483648 is
    // refused, 2147483647 further down is stored.
    QTest::newRow("count beyond 64 bits")
        << QByteArray("person_count=99999999999999999999999") << QString();
    QTest::newRow("count beyond 32 bits") << QByteArray("person_count=2147483648") << QString();
    QTest::newRow("count with decimals") << QByteArray("person_count=2.5") << QString();
    QTest::newRow("count as hex") << QByteArray("person_count=0x10") << QString();
    QTest::newRow("count as text") << QByteArray("person_count=zwei") << QString();
    QTest::newRow("hours 1e308") << QByteArray("man_hours=1e308") << QString();
    QTest::newRow("hours -1e308") << QByteArray("man_hours=-1e308") << QString();
    QTest::newRow("hours Infinity") << QByteArray("man_hours=Infinity") << QString();
    QTest::newRow("hours NaN") << QByteArray("man_hours=NaN") << QString();
    // The bound itself is refused, whereas 999999999999.99 below is stored.
    QTest::newRow("hours at the bound") << QByteArray("man_hours=1e13") << QString();
    // The part after "|" is empty where no hours are expected, which the test reads as NULL and
    // not as 0.
    QTest::newRow("largest count") << QByteArray("person_count=2147483647") << "2147483647|";
    // Exponents are accepted when the value is a whole number, unlike 2.5 or the hexadecimal 0x10
    // above.
    QTest::newRow("count in exponent notation") << QByteArray("person_count=1e3") << "1000|";
    // The line sets only the hours, so the count is expected as 0.
    QTest::newRow("plain hours") << QByteArray("man_hours=7.25") << "0|7.25";
    QTest::newRow("negative hours") << QByteArray("man_hours=-2.5") << "0|-2.5";
    QTest::newRow("large hours below the bound")
        << QByteArray("man_hours=999999999999.99") << "0|999999999999.99";
    QTest::newRow("empty hours") << QByteArray("man_hours=") << "0|";
}

// A number the document cannot hold as it stands is not stored changed (a
// count too large became 0) or as given (hours of 1e308 make every sum
// infinite) under a success: the report is refused, the line named.
void TstInstalledScripts::numbersTheDocumentCannotHoldAreRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, stored);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("ziel.wj2")));
    const int reports = reportCount();
    // The report part takes lines 1 to 4, the workforce row 5 to 7.
    m_gui->answer = writeReportFile(QStringLiteral("zahlen.wje"),
                                    "[workforce]\r\nkey=1\r\ncomment=Kolonne\r\n" + line
                                        + "\r\n[timerecording]\r\nworkforce=1\r\n"
                                          "person_count=3\r\n");
    QCOMPARE(runExchange(QStringLiteral("import-pocketpc-entry.js"), -1), QString());
    QCOMPARE(m_gui->boxes.size(), 1);
    QCOMPARE(m_document->transactionDepth(), 0);
    // An empty expectation means "refused": the box must end with the line number and the
    // offending line as it stands in the file, and nothing may be stored. The test ends in this
    // branch.
    if (stored.isEmpty()) {
        QVERIFY2(m_gui->boxes.first().startsWith(QStringLiteral("critical: Import: ")),
                 qPrintable(m_gui->boxes.first()));
        QVERIFY2(m_gui->boxes.first().endsWith(QStringLiteral(":\nZeile 8: ")
                                               + QString::fromLatin1(line)),
                 qPrintable(m_gui->boxes.first()));
        // The message must also tell the user the largest count that is possible.
        QVERIFY(m_gui->boxes.first().contains(QStringLiteral("2147483647")));
        QCOMPARE(reportCount(), reports);
        QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT COUNT(*) FROM entry_workforce")),
                 QStringLiteral("0"));
        return;
    }
    QCOMPARE(m_gui->boxes.first(),
             QStringLiteral("information: Import: Import wurde erfolgreich abgeschlossen!"));
    QCOMPARE(reportCount(), reports + 1);
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT person_count, man_hours FROM entry_workforce")));
    QVERIFY(query.next());
    // Splitting keeps empty parts, so "0|" gives "0" and "" and the second entry exists in each
    // row of the table.
    const QStringList expected = stored.split(QLatin1Char('|'));
    QCOMPARE(query.value(0).toLongLong(), expected.at(0).toLongLong());
    if (expected.at(1).isEmpty())
        QVERIFY(query.value(1).isNull());
    else
        QCOMPARE(query.value(1).toDouble(), expected.at(1).toDouble());
}

// Rows of one section are submitted together: a submit per row reads the
// section anew each time, and the import grew with the square of a
// section's rows (8,000 rows took over a minute). Four times the rows may
// take about four times as long; nine times is far from the sixteen of a
// square. Rows of every section arrive whole.
void TstInstalledScripts::importGrowsWithTheRowsNotTheirSquare()
{
    // Only checks that rows of each section arrive; this time is not used. The timed runs put all
    // rows into one section, because that is where growth with the square would show.
    QVERIFY(timedImport(280, true) >= 0);
    // The faster of two runs each, so one stall of a busy machine does not count.
    qint64 small = -1;
    qint64 large = -1;
    for (int run = 0; run < 2; ++run) {
        const qint64 smallRun = timedImport(500, false);
        const qint64 largeRun = timedImport(2000, false);
        QVERIFY(smallRun >= 0 && largeRun >= 0);
        // -1 stands for "no run yet"; from the second run on the smaller value is kept.
        small = small < 0 ? smallRun : qMin(small, smallRun);
        large = large < 0 ? largeRun : qMin(large, largeRun);
    }
    // With 100 ms for the small file the limit is 950 ms: growth in proportion needs about 400 ms,
    // growth with the square about 1600 ms. The added 150 ms keep very short times, where a few
    // milliseconds weigh much, from failing the test.
    QVERIFY2(large < 8 * small + 150,
             qPrintable(QStringLiteral("500 rows: %1 ms, 2000 rows: %2 ms").arg(small).arg(large)));
}

void TstInstalledScripts::companyListForTheDevice()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("firmen.wj2")));
    KvxTest::insertFilledReportCompanies();
    // A company of category -1 is a frozen copy. It must not appear in the file compared below.
    KvxTest::insertCompany(
        503, -1,
        { QStringLiteral("Rohbau"), QString(), QString(), QStringLiteral("Eingefroren GmbH") });
    // The line break inside the name would shift the following lines, as the list has one value
    // per line. The expected file shows it replaced by a blank.
    KvxTest::insertCompany(504, 1,
                           { QStringLiteral("Dach"), QString(), QStringLiteral("Zimmer\nmann"),
                             QStringLiteral("Holz AG") });
    // The companies were added after the document was opened, so both models are read again before
    // the export.
    m_document->modelCompany1()->select();
    m_document->modelCompany2()->select();

    const QString path = m_dir->filePath(QStringLiteral("firmen.wjm"));
    m_gui->answer = path;
    QCOMPARE(runExchange(QStringLiteral("export-pocketpc-companylist.js"), -1), QString());
    QCOMPARE(m_gui->filters, QStringList { QStringLiteral("Export-Dateien (*.wjm)") });
    QCOMPARE(m_gui->boxes,
             QStringList {
                 QStringLiteral("information: Export: Export wurde erfolgreich abgeschlossen!") });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The new document's own three listed first.
    QCOMPARE(file.readAll(),
             QByteArray("Bauherr\r\n\r\n\r\n1\r\n\r\nBauleitung\r\n\r\n\r\n1\r\n\r\n"
                        "Architekt\r\n\r\n\r\n1\r\n\r\n"
                        "Rohbau\r\nMeier Bau GmbH\r\nMeier\r\n1\r\n\r\n"
                        "Dach\r\nHolz AG\r\nZimmer mann\r\n1\r\n\r\n"
                        "Elektro\r\nStrom & S\xf6hne KG\r\n\r\n2\r\n\r\n"));
}

// Only frozen copies: the file is emptied, not given a bare line end; a
// target that cannot be written is said so, and success is not claimed.
void TstInstalledScripts::companyListWithoutCompanies()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("leer.wj2")));
    QSqlQuery freeze(*KVXDocument::database());
    // Turns 1 into -1 and 2 into -2, so no listed company remains, not even the document's own
    // three.
    QVERIFY(freeze.exec(QStringLiteral("UPDATE company SET category = -category")));
    // The update went directly to the table, so the models have to be read again.
    m_document->modelCompany1()->select();
    m_document->modelCompany2()->select();

    const QString path = m_dir->filePath(QStringLiteral("firmen.wjm"));
    {
        // An old list lies at the target, so an empty file afterwards proves that the export
        // emptied it. The braces close the file before the export opens it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("Bauherr\r\n\r\n\r\n1\r\n\r\n");
    }
    m_gui->answer = path;
    QCOMPARE(runExchange(QStringLiteral("export-pocketpc-companylist.js"), -1), QString());
    QCOMPARE(m_gui->boxes,
             QStringList {
                 QStringLiteral("information: Export: Export wurde erfolgreich abgeschlossen!") });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray());

    m_gui->boxes.clear();
    // A directory cannot be opened for writing, which makes the export fail in the same way on
    // each platform without changing any permissions.
    m_gui->answer = m_dir->path();
    QCOMPARE(runExchange(QStringLiteral("export-pocketpc-companylist.js"), -1), QString());
    QCOMPARE(m_gui->boxes,
             QStringList { QStringLiteral("critical: Export: Die Datei %1 konnte nicht "
                                          "geschrieben werden.")
                               .arg(m_dir->path()) });
}

void TstInstalledScripts::companyListKeepsEveryName_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("fits");
    // QtTest reads these plain literals as UTF-8, so this source file must be saved in that
    // encoding.
    QTest::newRow("Western European") << "Müller & Söhne" << true;
    // These characters exist in Windows-1252 but not in Latin-1, so an export that took the code
    // page for Latin-1 would fail here.
    QTest::newRow("symbols of the code page") << "„Nord“ € ‰ ™ Œ ž Ÿ" << true;
    QTest::newRow("Greek") << "Παπαδόπουλος" << false;
    QTest::newRow("Cyrillic") << "ООО Стройка" << false;
    // The "ó" does exist in the code page, but a single character without a place in it, such as
    // "Ł", is enough to refuse the name.
    QTest::newRow("Polish") << "Łukasz Żółć" << false;
    QTest::newRow("symbol outside the code page") << "Gerüst → Nord" << false;
}

// The device's list is written in Windows-1252; a name the code page lacks
// would arrive as question marks under a success. The export names such a
// company instead and leaves the file as it was.
void TstInstalledScripts::companyListKeepsEveryName()
{
    QFETCH(QString, company);
    QFETCH(bool, fits);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("namen.wj2")));
    // The only company of list 2, so it comes last in the file and the test need not spell out the
    // entries before it.
    KvxTest::insertCompany(505, 2, { QStringLiteral("Rohbau"), QString(), QString(), company });
    m_document->modelCompany2()->select();
    const QString path = m_dir->filePath(QStringLiteral("firmen.wjm"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Content that the export cannot produce, so finding it unchanged shows that the file was
        // not opened for writing. The names must therefore be checked before the target is
        // emptied.
        old.write("alt");
    }
    m_gui->answer = path;
    QCOMPARE(runExchange(QStringLiteral("export-pocketpc-companylist.js"), -1), QString());
    QCOMPARE(m_gui->boxes.size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (fits) {
        QCOMPARE(m_gui->boxes.first(),
                 QStringLiteral("information: Export: Export wurde erfolgreich abgeschlossen!"));
        // The expected text goes through the same code page, so a symbol such as the euro sign is
        // compared as one byte and not as a question mark.
        QVERIFY(bytes.endsWith(
            QTextCodec::codecForName("Windows-1252")
                ->fromUnicode(QStringLiteral("Rohbau\r\n%1\r\n\r\n2\r\n\r\n").arg(company))));
    } else {
        QCOMPARE(bytes, QByteArray("alt"));
        QVERIFY2(m_gui->boxes.first().startsWith(QStringLiteral("warning: Export: ")),
                 qPrintable(m_gui->boxes.first()));
        // The company is named as "trade / company", with the characters the file could not take.
        QVERIFY2(m_gui->boxes.first().endsWith(QStringLiteral(":\nRohbau / ") + company),
                 qPrintable(m_gui->boxes.first()));
    }
}

// One row for each printout script, with the number of outputs it makes and texts that must appear
// somewhere in them.
void TstInstalledScripts::printoutsUseTheEngineAsItIs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QStringList>("texts");

    QStringList reports;
    for (const QString &tag :
         { QStringLiteral("R12"), QStringLiteral("R10"), QStringLiteral("R11") }) {
        QStringList sections = KvxTest::filledReportTexts(tag);
        if (tag != QLatin1String("R12"))
            sections.removeAll(tag
                               + QStringLiteral(" Foto Nordwand")); // only report 012 has a photo
        reports << sections;
    }
    // The page numbers are expected as placeholders, exactly as the script hands them over.
    reports << QStringLiteral("Baubericht-Nr.: 012") << QStringLiteral("Baubericht-Nr.: 010")
            << QStringLiteral("Baubericht-Nr.: 011")
            << QStringLiteral("Baubegehung vom Donnerstag, 05.03.26 07:00-16:30 Uhr")
            << QStringLiteral("Meier Bau GmbH") << QStringLiteral("Strom & S\u00f6hne KG")
            << QStringLiteral("07:00-15:30 Uhr") << QStringLiteral("(- 30 min)")
            << QStringLiteral("24,00 Mannstunden")
            << QStringLiteral("Seite ${page.cur}/${page.count}");
    // Three reports and the photo pages of the one with a photo.
    QTest::newRow("daily reports") << QStringLiteral("print-entries.js") << 4 << reports;
    QTest::newRow("empty form") << QStringLiteral("print-emptyform.js") << 1
                                << QStringList { QStringLiteral("Baubericht-Nr.:"),
                                                 QStringLiteral("Bedenkenanmeldungen:") };
    QTest::newRow("company list") << QStringLiteral("print-companylist.js") << 1
                                  << QStringList { QStringLiteral("Meier Bau GmbH"),
                                                   QStringLiteral("Hans Meier"),
                                                   QStringLiteral("12345 Lindenau"),
                                                   QStringLiteral("Strom & S\u00f6hne KG") };
}

// The printouts run on a real document against a stand-in of the engine's
// script interface that checks every call: each name a printout uses is
// created, and every section of the reports reaches a text.
void TstInstalledScripts::printoutsUseTheEngineAsItIs()
{
    QFETCH(QString, script);
    QFETCH(int, outputs);
    QFETCH(QStringList, texts);

    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("druck.wj2")));
    // The numbers are out of order on purpose of the list: the ids go to the script in the same
    // order, 12, 10, 11.
    const QList<int> ids = KvxTest::filledReports(m_document, *m_dir, { 12, 10, 11 });
    QCOMPARE(ids.size(), 3);

    QScriptEngine engine;
    engine.globalObject().setProperty(
        QStringLiteral("tr"),
        engine.evaluate(QStringLiteral("(function (text) { return text; })")));
    m_document->registerScriptObject(&engine);
    QScriptValue task = engine.newObject();
    task.setProperty(QStringLiteral("entry_id"), -1);
    QScriptValue list = engine.newArray();
    for (int i = 0; i < ids.size(); ++i)
        list.setProperty(quint32(i), ids.at(i));
    task.setProperty(QStringLiteral("entry_ids"), list);
    engine.globalObject().setProperty(QStringLiteral("task"), task);

    const QString recorder
        = qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/tests/script/printrecorder.js");
    // The recorder comes first because the later files use the names it defines, and the printout
    // runs as soon as its own file is evaluated.
    for (const QString &path : { recorder, sourceScripts() + QStringLiteral("/common.js"),
                                 sourceScripts() + QStringLiteral("/print-common.js"),
                                 sourceScripts() + QLatin1Char('/') + script }) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        engine.evaluate(QString::fromLatin1(file.readAll()));
        QVERIFY2(!engine.hasUncaughtException(),
                 qPrintable(QStringLiteral("%1:%2: %3")
                                .arg(path)
                                .arg(engine.uncaughtExceptionLineNumber())
                                .arg(engine.uncaughtException().toString())));
    }
    // Checked before the contents, since a wrong call explains a missing text better than the text
    // itself. Joining the errors puts each of them into the failure message.
    QCOMPARE(engine.evaluate(QStringLiteral("recorder.errors.join('\\n')")).toString(), QString());
    QCOMPARE(engine.evaluate(QStringLiteral("recorderUnresolved().join(', ')")).toString(),
             QString());
    QCOMPARE(engine.evaluate(QStringLiteral("recorder.outputs")).toInt32(), outputs);
    const QStringList printed
        = engine.evaluate(QStringLiteral("recorder.texts")).toVariant().toStringList();
    const QString all = printed.join(QLatin1Char('\n'));
    // Searched in the joined texts, so an expected text may also be part of a longer printed one.
    for (const QString &text : texts)
        QVERIFY2(all.contains(text), qPrintable(text));
    const QStringList images
        = engine.evaluate(QStringLiteral("recorder.images")).toVariant().toStringList();
    // The images are recorded as paths, so the files they name must exist while the document is
    // still open.
    for (const QString &image : images)
        QVERIFY2(QFile::exists(image), qPrintable(image));
    QCOMPARE(images.size(), script == QLatin1String("print-entries.js") ? 1 : 0);
}

// As the report printout: a workforce row of one person sums to "1 Person",
// one without time records has no sum line, and a project that shows empty
// categories gets the weather heading although no weather was noted.
void TstInstalledScripts::workforceSumsAndEmptyCategories()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("leer.wj2")));
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("UPDATE kvx SET display_empty_categories = 1")));
    KvxTest::insertFilledReportCompanies();
    QVERIFY(query.exec(QStringLiteral("SELECT id FROM entry")) && query.next());
    const int entryId = query.value(0).toInt();
    // Empties the weather fields of the report, so the heading can only come from the setting
    // switched on above.
    QVERIFY(query.exec(
        QStringLiteral("UPDATE entry SET env_weather1 = '', env_weather2 = '', env_weather3 = '', "
                       "env_temperature = '', env_humidity = '' WHERE id = %1")
            .arg(entryId)));
    KvxTest::insertRow(QStringLiteral("entry_workforce"),
                       { { "id", 801 },
                         { "entry_id", entryId },
                         { "company_id", 501 },
                         { "comment", QStringLiteral("Allein") },
                         { "person_count", 1 },
                         { "person_type", QStringLiteral("Polier") },
                         { "pos", 1 } });
    KvxTest::insertRow(QStringLiteral("entry_workforce"),
                       { { "id", 802 },
                         { "entry_id", entryId },
                         { "company_id", 501 },
                         { "comment", QStringLiteral("Niemand") },
                         { "person_count", 0 },
                         { "person_type", QStringLiteral("") },
                         { "pos", 2 } });
    KvxTest::insertRow(QStringLiteral("entry_time_recording"),
                       { { "id", 901 },
                         { "entry_id", entryId },
                         { "workforce_id", 801 },
                         { "person_count", 1 },
                         { "person_type", QStringLiteral("Polier") } });
    // A failed check inside a helper leaves only that helper. Without this line the test would go
    // on with rows missing and fail later for a reason that is hard to trace.
    QVERIFY(!QTest::currentTestFailed());
    // The settings and the report were changed directly in the database, so the models are read
    // again before the printout uses them.
    m_document->modelEntryAll()->select();
    m_document->modelKvx()->select();

    QScriptEngine engine;
    engine.globalObject().setProperty(
        QStringLiteral("tr"),
        engine.evaluate(QStringLiteral("(function (text) { return text; })")));
    m_document->registerScriptObject(&engine);
    QScriptValue task = engine.newObject();
    task.setProperty(QStringLiteral("entry_id"), -1);
    QScriptValue list = engine.newArray();
    list.setProperty(0, entryId);
    task.setProperty(QStringLiteral("entry_ids"), list);
    engine.globalObject().setProperty(QStringLiteral("task"), task);
    const QString recorder
        = qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/tests/script/printrecorder.js");
    for (const QString &path : { recorder, sourceScripts() + QStringLiteral("/common.js"),
                                 sourceScripts() + QStringLiteral("/print-common.js"),
                                 sourceScripts() + QStringLiteral("/print-entries.js") }) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        engine.evaluate(QString::fromLatin1(file.readAll()));
        QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
    }
    const QStringList printed
        = engine.evaluate(QStringLiteral("recorder.texts")).toVariant().toStringList();
    QVERIFY(printed.contains(QStringLiteral("Wetter:")));
    // contains() and count() on a list compare whole entries, so "1 Personen" is not counted as
    // "Personen" two lines below, and "Person" is found once only where it stands alone.
    QVERIFY(printed.contains(QStringLiteral("1 Personen")));
    QCOMPARE(printed.count(QStringLiteral("Person")), 1);
    QCOMPARE(printed.count(QStringLiteral("Personen")), 0);
    QCOMPARE(printed.count(QStringLiteral("1")), 2); // the record and its sum
    QVERIFY(printed.contains(QStringLiteral("Niemand")));
    // Row 802 is printed with its comment, but a sum of zero persons must not follow it.
    QVERIFY(!printed.contains(QStringLiteral("0")));
}

// The classes with Q_OBJECT are declared in this source file, so the generated moc file has to be
// included after them.
KVX_TEST_MAIN(TstInstalledScripts, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_installedscripts.moc"

// The document file: schema of a new document, opening through the working
// copy, saving with backups and safety copies, and what failures leave behind.
#include "core/completerstore.h"
#include "core/kvxhooks.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The folder with the settings safety copies, below the user data path that QStandardPaths gives
// at the time of the call. init() deletes it with all its content before every test row, so the
// tests that need it make it again with mkpath() or let a save make it.
QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tarnholm - Software/Werkjournal");
}

using KvxTest::fileHash;
using KvxTest::projectName;
using KvxTest::sqliteRows;

// A closed new document with the project name; made once per name and run,
// copied for every test after.
void makeDocument(const QString &path, const QString &projectName = QString())
{
    // The key "new-" plus the project name decides which finished document is reused: two calls
    // with "Alt" share one original, and a call without a name uses the key "new-". The lambda
    // runs where that original has to be made first. The helper answers with the path it filled,
    // hence the comparison with path. A QCOMPARE that fails here leaves only this function; the
    // calling test goes on to its next own check, though it already counts as failed.
    QCOMPARE(KvxTest::copyOfDocument(path, QStringLiteral("new-") + projectName,
                                     [&projectName](const QString &made) {
                                         return KvxTest::savedDocument(made, 1, projectName);
                                     }),
             path);
}

} // namespace

// Exercises KVXDocument on real files. Qt calls init() before every data row, so each row starts
// with an empty folder, no settings copies and the default number of backups; a _data slot fills
// the rows for the slot of the same name. Tests read results back through sqliteRows(),
// projectName() and fileHash(), which look at the file itself and not at the open document. Only
// the shared fixture folder and the large document in it outlive a row.
class TstDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void newDocumentHasEverySchemaColumn_data();
    void newDocumentHasEverySchemaColumn();
    void newDocumentRows();
    void newDocumentSeedsUnitList_data();
    void newDocumentSeedsUnitList();
    void failedOpenLeavesNothingBehind_data();
    void failedOpenLeavesNothingBehind();
    void staleWorkingCopyIsTakenUp();
    void backupRotation_data();
    void backupRotation();
    void twelveSettingsCopies();
    void saveAsOwnPathSavesInPlace();
    void backupOfLinkedDocumentKeepsOldContent();
    void backupNamesAreNeverFollowed_data();
    void backupNamesAreNeverFollowed();
    void saveAsOntoOpenDocumentIsRefused();
    void injectedSaveFailureLosesNothing_data();
    void injectedSaveFailureLosesNothing();
    void killedSaveLeavesOldOrNewFile_data();
    void killedSaveLeavesOldOrNewFile();
    void missingFileVersionIsNotInherited();
    void everyConnectionDistrustsTheSchema_data();
    void everyConnectionDistrustsTheSchema();
    void parseCreateTableColumns_data();
    void parseCreateTableColumns();
    void secondProgramIsRefused();
    void workingCopyIsNeverFollowed_data();
    void workingCopyIsNeverFollowed();
    void settingsCopyIsNeverFollowed();
    void blockedSettingsCopyIsToldOnce_data();
    void blockedSettingsCopyIsToldOnce();
    void settingsCopyTroubleIsToldOnce_data();
    void settingsCopyTroubleIsToldOnce();
    void quotedNamesOpenAndSave();
    void saveAsOntoReadOnlyFileReplacesIt();
    void saveAsOntoFolderIsRefused();
    void firstSaveOntoAnotherFileSystem();

private:
    // Owned by this object. init() replaces it before each row and cleanupTestCase() deletes the
    // last one; deleting it removes the folder with everything in it, so no path below it may be
    // kept for a later row.
    QTemporaryDir *m_dir = nullptr;
    // Fixtures made once for the whole run.
    QTemporaryDir m_shared;
    // Path of the large document inside m_shared, empty until killedSaveLeavesOldOrNewFile() has
    // finished it. It is set only after the last check of its making, so that a half-made file is
    // not taken for the fixture by the next row.
    QString m_largeDocument;
};

// Puts back what an earlier row may have left. A failing check returns from its test at once and
// skips the lines that would have cleared the save hook, so the hook is cleared here as well. The
// writeSettingsFile hook and the stored language are not touched here: a test that sets one of
// them has to put it back itself.
void TstDocumentFile::init()
{
    // There is no cleanup() slot, so the folder of the row before goes here. At the first row the
    // pointer is null and the delete does nothing.
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QDir(settingsFolder()).removeRecursively();
    // With the setting absent a save keeps five generations, which backupNamesAreNeverFollowed()
    // counts on. A number left over from backupRotation() would change its result.
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
    kvxHooks().saveStepFault = nullptr;
}

// Runs once after the last test and removes the folder that no further init() will replace.
void TstDocumentFile::cleanupTestCase()
{
    delete m_dir;
    m_dir = nullptr;
}

// Each row gives a table and its columns in table order, as "name type notnull" joined by commas:
// "id_table TEXT 0" may be NULL, "id_counter INTEGER 1" may not. The type is spelled as the CREATE
// TABLE statement has it, so "VARCHAR (64)" keeps its blank. A change to the schema has to be
// repeated here, column order included.
void TstDocumentFile::newDocumentHasEverySchemaColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("id_generator") << "id_generator"
                                  << "id_table TEXT 0,id_counter INTEGER 1";
    QTest::newRow("meta") << "meta"
                          << "key TEXT 0,value TEXT 1";
    QTest::newRow("image")
        << "image"
        << "id INTEGER 1,image BLOB 1,image_ct TEXT 1,image_width INT 1,image_height INT 1,"
           "thumbnail BLOB 1,thumbnail_ct TEXT 1,thumbnail_width INT 1,thumbnail_height INT 1";
    QTest::newRow("kvx")
        << "kvx"
        << "id INTEGER 1,name VARCHAR (64) 1,logo_image_id INTEGER 0,logo_align INTEGER 1,"
           "logo2_image_id INTEGER 1,logo2_align INTEGER 1,headline_left TEXT 1,headline_center "
           "TEXT 1,"
           "headline_right TEXT 1,footer_left TEXT 1,footer_center TEXT 1,footer_right TEXT 1,"
           "createdate DATETIME 1,entrycounter INTEGER 1,email_subject TEXT 1,email_body TEXT 1,"
           "display_empty_categories INTEGER 1,projectnumber TEXT 0,projectaddress TEXT 0,"
           "projectdescription TEXT 0,show_projectname INTEGER 1,show_projectnumber INTEGER 1,"
           "show_headleft INTEGER 1,show_headcenter INTEGER 1,show_headright INTEGER 1,"
           "show_footerleft INTEGER 1,show_footercenter INTEGER 1,show_footerright INTEGER 1,"
           "show_projectaddress INTEGER 1,show_projectdescription INTEGER 1,show_address1 INTEGER "
           "0,"
           "show_address2 INTEGER 0,show_address3 INTEGER 0,address1 INTEGER 0,address2 INTEGER 0,"
           "address3 INTEGER 0";
    QTest::newRow("company")
        << "company"
        << "id INTEGER 1,category INTEGER 1,type VARCHAR (64) 1,firstname VARCHAR (64) 1,"
           "lastname VARCHAR (64) 1,company VARCHAR (128) 1,street VARCHAR (128) 1,"
           "plz VARCHAR (16) 1,city VARCHAR (64) 1,telephone VARCHAR (64) 1,"
           "telefax VARCHAR (64) 1,mobile VARCHAR (64) 1,email VARCHAR (128) 1";
    QTest::newRow("entry")
        << "entry"
        << "id INTEGER 1,locked INTEGER 1,persistent_document BLOB 0,persistent_document_ct TEXT 0,"
           "number TEXT 1,inspection_date DATE 1,inspection_time_from TIME 1,inspection_time_to "
           "TIME 1,"
           "env_time TIME 1,env_weather1 TEXT 1,env_weather2 TEXT 1,env_weather3 TEXT 1,"
           "env_temperature TEXT 1,env_humidity TEXT 1,progress TEXT 1,deficiencies TEXT 1,tests "
           "TEXT 0,"
           "interventions TEXT 0,special_incidents TEXT 0,construction_material_sample INTEGER 1,"
           "notice TEXT 0,print_notice INTEGER 1,print_telephone_notice INTEGER 1";
    QTest::newRow("entry_attendee")
        << "entry_attendee"
        << "id INTEGER 1,entry_id INTEGER 1,company_id INTEGER 0,comment TEXT 1";
    QTest::newRow("entry_workforce") << "entry_workforce"
                                     << "id INTEGER 1,entry_id INTEGER 1,company_id INTEGER "
                                        "0,comment TEXT 1,person_count INTEGER 1,"
                                        "person_type TEXT 1,man_hours REAL 0,pos INTEGER 1";
    QTest::newRow("entry_time_recording")
        << "entry_time_recording"
        << "id INTEGER 1,entry_id INTEGER 1,workforce_id INTEGER 1,person_count INTEGER 1,"
           "person_type TEXT 1,time_from TIME 0,time_to TIME 0,breaks INTEGER 0,hours REAL 0";
    QTest::newRow("entry_progress") << "entry_progress"
                                    << "id INTEGER 1,entry_id INTEGER 1,type INTEGER 1,description "
                                       "TEXT 1,company_id INTEGER 0,date DATE 0";
    QTest::newRow("entry_photo")
        << "entry_photo"
        << "id INTEGER 1,entry_id INTEGER 1,pos INTEGER 1,type INTEGER 1,photo_image_id INTEGER 0,"
           "caption TEXT 1,comment TEXT 1,company_id INTEGER 0,date DATE 1";
    QTest::newRow("entry_task")
        << "entry_task"
        << "id INTEGER 1,entry_id INTEGER 1,type INTEGER 1,description TEXT 1,"
           "company_id INTEGER 0";
    QTest::newRow("entry_constructionmeasure")
        << "entry_constructionmeasure"
        << "id INTEGER 1,entry_id INTEGER 1,description TEXT 1,timefrom TIME 1,timeto TIME 1,"
           "company_id INTEGER 0,location TEXT 0,kks TEXT 0";
    QTest::newRow("entry_constructionmaterial")
        << "entry_constructionmaterial"
        << "id INTEGER 1,entry_id INTEGER 1,material TEXT 1,quantity REAL 0,unit TEXT 0,process "
           "TEXT 1,"
           "company_id INTEGER 0,material_temperature INTEGER 1,conditions TEXT 1,workflow TEXT 1,"
           "note TEXT 1,document TEXT 0";
    QTest::newRow("entry_scheduleddelivery")
        << "entry_scheduleddelivery"
        << "id INTEGER 1,entry_id INTEGER 1,deliverynumber TEXT 1,deliveryindex TEXT "
           "1,deliverydate DATE 1,"
           "company_id INTEGER 0,comment TEXT 1,document TEXT 0";
    QTest::newRow("entry_telephone_notice")
        << "entry_telephone_notice"
        << "id INTEGER 1,entry_id INTEGER 1,description TEXT 1,company_id INTEGER 0,time TIME 1";
    QTest::newRow("entry_concern")
        << "entry_concern"
        << "id INTEGER 1,entry_id INTEGER 1,description TEXT 1,company_id INTEGER 0";
    QTest::newRow("entry_equipment")
        << "entry_equipment"
        << "id INTEGER 1,entry_id INTEGER 1,equipment TEXT 1,operating_zone TEXT 1,company_id "
           "INTEGER 0,"
           "entry_time TIME 0,exit_time TIME 0,operating_time INTEGER 0,downtime INTEGER 0,"
           "downtime_reasons TEXT 1,comment TEXT 1";
    QTest::newRow("addresslist") << "addresslist"
                                 << "id INTEGER 1,name TEXT 1";
    QTest::newRow("addresslist_item")
        << "addresslist_item"
        << "id INTEGER 1,addresslist_id INTEGER 1,active INTEGER 1,bcc INTEGER 1,type VARCHAR (64) "
           "1,"
           "lastname VARCHAR (64) 1,company VARCHAR (128) 1,email VARCHAR (128) 1";
    QTest::newRow("external_entry_number") << "external_entry_number"
                                           << "number TEXT 1,filepath TEXT 1";
}

void TstDocumentFile::newDocumentHasEverySchemaColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file);
    // The table name comes from the fixed rows above.
    const QStringList rows = sqliteRows(
        file,
        { QStringLiteral(
              "SELECT name || ' ' || type || ' ' || \"notnull\" FROM pragma_table_info('%1')")
              .arg(table) });
    QCOMPARE(rows.join(QLatin1Char(',')), columns);
    // Counts the tables to catch one that has no row above. The LIKE pattern leaves out the tables
    // SQLite makes for itself, such as sqlite_sequence for AUTOINCREMENT columns.
    const QStringList tableCount
        = sqliteRows(file,
                     { QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                      "name NOT LIKE 'sqlite_%'") });
    // 21 is the number of rows in the _data slot, one for each table. A new table needs both its
    // row there and a higher number here.
    QCOMPARE(tableCount.value(0).toInt(), 21);
}

// Follows a new document through its life: made without a path, saved for the first time, closed,
// and then read from the file by SQLite alone. The first half checks the states and where the
// working copy lies, the second half the rows every new document starts with.
void TstDocumentFile::newDocumentRows()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    KvxTest::ShownDocument document;
    // The spy has to be connected before newDocument(), which emits the signal while it runs.
    QSignalSpy opened(&document, &KVXDocument::documentOpened);
    KVX_VERIFY_OK(document.newDocument());
    QCOMPARE(opened.count(), 1);
    QVERIFY(document.state_valid());
    QVERIFY(document.state_new());
    QVERIFY(document.filepath().isEmpty());
    // Remembered now because the first save changes the path: afterwards the same call names the
    // file beside the document, and the old place has to be empty.
    const QString workingCopy = document.filepath_working_copy();
    QVERIFY(QFileInfo::exists(workingCopy));
    // New working copies live in the private folder, readable by the user only.
    QCOMPARE(QFile::permissions(workingCopy) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(document.fileVersion(), QStringLiteral("0.2"));
    QVERIFY(KvxTest::shown(document.newDocument())); // already open: nothing happens
    // The first save gives the document its path. It stops being new, and its working copy moves
    // from the private folder to the saved file's name with ".workingcopy" added.
    QVERIFY(!KvxTest::shown(document.save(file)));
    QVERIFY(!document.state_new());
    QVERIFY(!QFileInfo::exists(workingCopy));
    QCOMPARE(document.filepath_working_copy(), file + QStringLiteral(".workingcopy"));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    // Closing also has to remove the connection from Qt's list. Connections are registered there
    // by name, and connectionName() is the one name the document uses, so a leftover entry would
    // be in the way of the next open.
    QVERIFY(!QSqlDatabase::contains(KVXDocument::connectionName()));

    QCOMPARE(sqliteRows(file, { QStringLiteral("SELECT key || '=' || value FROM meta") }),
             QStringList { QStringLiteral("fileversion=0.2") });
    // The company rows of category 1 that a new document starts with. ORDER BY id makes the order
    // they were added in part of the check.
    QCOMPARE(
        sqliteRows(file,
                   { QStringLiteral("SELECT type FROM company WHERE category = 1 ORDER BY id") }),
        (QStringList { QStringLiteral("Bauherr"), QStringLiteral("Bauleitung"),
                       QStringLiteral("Architekt") }));
    // The one entry of a new document: a draft number, not locked, with the notice set to print.
    // Comparing the whole list also shows that there is no second entry.
    QCOMPARE(sqliteRows(file,
                        { QStringLiteral(
                            "SELECT number || '|' || locked || '|' || print_notice FROM entry") }),
             QStringList { QStringLiteral("001 (Entwurf)|0|1") });
    QCOMPARE(
        sqliteRows(
            file,
            { QStringLiteral("SELECT id || '|' || entrycounter || '|' || createdate FROM kvx") }),
        QStringList { QStringLiteral("1|1|%1").arg(QDate::currentDate().toString(Qt::ISODate)) });
    // Times are stored without milliseconds.
    const QString time
        = sqliteRows(file, { QStringLiteral("SELECT env_time FROM entry") }).value(0);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch(),
             qPrintable(time));
}

namespace {
// Reads the unit list of one language straight from the settings, by the same keys
// newDocumentSeedsUnitList() writes. beginReadArray() answers 0 where nothing is stored, so a
// missing list comes back empty and not as an error.
QStringList storedUnits(int language)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("completer_%1/Baustoffe/Einheit").arg(language));
    QStringList units;
    const int count = settings.beginReadArray(QStringLiteral("values"));
    for (int i = 0; i < count; ++i) {
        // QSettings counts array items from 0 here and stores them from 1 on: index 0 is the key
        // "values/1/centry".
        settings.setArrayIndex(i);
        units << settings.value(QStringLiteral("centry")).toString();
    }
    settings.endArray();
    return units;
}

// The lists a language's group holds, as "table/field", sorted.
QStringList storedLists(int language)
{
    QSettings settings;
    QStringList names;
    for (const CompleterList &list : readCompleterLists(settings, language))
        names << list.table + QLatin1Char('/') + list.field;
    // Sorted so that the comparison does not depend on the order in which the settings hand out
    // their groups. The expected list has to be written in this order too.
    names.sort();
    return names;
}
} // namespace

// listLanguage is the language for which a list holding only "Stk" is stored beforehand, or -1 for
// none; checkedLanguage is the one whose list is looked at afterwards. A list that was there keeps
// its "Stk", a missing one gets the five units in seeded. In the third row the list belongs to 42
// while the document is made in 31, so 31 is seeded and 42 stays as it was.
void TstDocumentFile::newDocumentSeedsUnitList_data()
{
    // Asked of the same function the program has for this, so the last two rows hold on a machine
    // with any system language.
    const int system = KVXLanguage::languageOfLocale(QLocale::system());
    const QStringList seeded { "m", "m²", "m³", "kg", "t" };
    QTest::addColumn<QVariant>("language"); // the stored setting; invalid: absent
    QTest::addColumn<int>("listLanguage"); // where a list is stored before
    QTest::addColumn<int>("checkedLanguage");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no list yet") << QVariant(42) << -1 << 42 << seeded;
    QTest::newRow("list of the language is kept")
        << QVariant(42) << 42 << 42 << QStringList { "Stk" };
    QTest::newRow("list of another language") << QVariant(31) << 42 << 31 << seeded;
    QTest::newRow("no language: system language, list kept")
        << QVariant() << system << system << QStringList { "Stk" };
    QTest::newRow("unreadable language: system language, list kept")
        << QVariant(QStringLiteral("x")) << system << system << QStringList { "Stk" };
}

// Sets up the stored language and list, makes a new document and reads back what its making left
// in the settings. The document's content plays no part, so it is closed without a save.
void TstDocumentFile::newDocumentSeedsUnitList()
{
    QFETCH(QVariant, language);
    QFETCH(int, listLanguage);
    QFETCH(int, checkedLanguage);
    QFETCH(QStringList, expected);
    {
        QSettings settings;
        // Lists left by earlier tests or rows go first, for every language. Otherwise "no list
        // yet" would find one and nothing would be seeded.
        for (const QString &group : settings.childGroups()) {
            if (group.startsWith(QLatin1String("completer_")))
                settings.remove(group);
        }
        // An invalid variant stands for a key that is absent, which is a case of its own beside a
        // value that cannot be read, such as "x".
        if (language.isValid())
            settings.setValue(QStringLiteral("language"), language);
        else
            settings.remove(QStringLiteral("language"));
        // Stores a list with the single unit "Stk", which is not among the seeded ones. Finding it
        // afterwards shows that the list was kept, and finding the five units shows that it was
        // made.
        if (listLanguage >= 0) {
            settings.beginGroup(QStringLiteral("completer_%1/Baustoffe/Einheit").arg(listLanguage));
            settings.beginWriteArray(QStringLiteral("values"), 1);
            settings.setArrayIndex(0);
            settings.setValue(QStringLiteral("centry"), QStringLiteral("Stk"));
            settings.endArray();
            settings.endGroup();
        }
    }
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.newDocument());
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(storedUnits(checkedLanguage), expected);
    // The units come with every other built-in list: a group the new
    // document leaves is never one the program takes for complete while
    // its weather, material and crew lists are missing.
    QCOMPARE(storedLists(checkedLanguage),
             QStringList({ "Baumaßnahmen/Beschreibung", "Baustoffe/Baustoff", "Baustoffe/Einheit",
                           "Baustoffe/Memo", "Baustoffe/Vorgang", "Witterung Bewölkung/simple",
                           "Witterung Niederschlag/simple", "Witterung Wind/simple",
                           "Zeiterfassung/Personen" }));
    // Whichever language was seeded, the list stored beforehand has to be as it was: neither
    // replaced nor added to.
    if (listLanguage >= 0)
        QCOMPARE(storedUnits(listLanguage), QStringList { "Stk" });
    // init() does not reset the language, so it is taken out here before other tests make
    // documents.
    QSettings().remove(QStringLiteral("language"));
}

// The first message has a place for the path, which the test fills in; the others are compared as
// they are. An empty file is a valid empty database to SQLite, so it fails for its missing table
// like the foreign one. The last row has the kvx table and so gets as far as the next table that
// is asked for.
void TstDocumentFile::failedOpenLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing"
                                  << "Die Datei\n%1\nexistiert nicht.";
    QTest::newRow("text file") << "text"
                               << "Tabelle kvx fehlt";
    QTest::newRow("empty file") << "empty"
                                << "Tabelle kvx fehlt";
    QTest::newRow("SQLite without document tables") << "foreign"
                                                    << "Tabelle kvx fehlt";
    QTest::newRow("kvx without entry_photo") << "kvxonly"
                                             << "Tabelle entry_photo fehlt";
}

// Makes a file of the given kind, tries to open it, and checks that everything is as before: no
// open document, transaction, connection or working copy, and the file unchanged byte for byte. At
// the end the same object has to be able to make a new document.
void TstDocumentFile::failedOpenLeavesNothingBehind()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString file = m_dir->filePath(QStringLiteral("x.wj2"));
    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Dies ist kein Dokument.\n");
    } else if (kind == QLatin1String("empty")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind != QLatin1String("missing")) {
        // The statement makes the file as an SQLite database with just that one table. CREATE
        // TABLE returns no rows, so an empty list is the expected answer.
        QCOMPARE(sqliteRows(file,
                            { kind == QLatin1String("foreign")
                                  ? QStringLiteral("CREATE TABLE x (a)")
                                  : QStringLiteral("CREATE TABLE kvx (id INTEGER)") }),
                 QStringList());
    }
    // Taken for the missing file too: the two hashes can then only agree if the failed open did
    // not create it.
    const QByteArray before = fileHash(file);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QSignalSpy opened(&document, &KVXDocument::documentOpened);
    // shown() passes an error on to the message box, where the recorder takes it, and is true if
    // there was one. The tests therefore write !shown(...) where a call has to succeed.
    QVERIFY(KvxTest::shown(document.open(file)));
    QCOMPARE(boxes.lastText(),
             message.contains(QLatin1String("%1")) ? message.arg(QDir::toNativeSeparators(file))
                                                   : message);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!document.state_valid());
    // A transaction begun for the checks of the open has to be ended when they fail, or the count
    // would be wrong for the next document on this object.
    QCOMPARE(document.transactionDepth(), 0);
    QVERIFY(!QSqlDatabase::contains(KVXDocument::connectionName()));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    QCOMPARE(fileHash(file), before);

    // A later new document works as if nothing had happened.
    KVX_VERIFY_OK(document.newDocument());
    QVERIFY(!KvxTest::shown(document.close()));
}

// Opens the same document with three kinds of working copy beside it: a whole database with other
// content, an empty file, and bytes that are no database. The first is taken up after a question,
// the second is filled from the document, the third is set aside. In each case the saved file
// keeps its content until a save.
void TstDocumentFile::staleWorkingCopyIsTakenUp()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString stale = m_dir->filePath(QStringLiteral("stale.wj2"));
    makeDocument(file, QStringLiteral("Gespeichert"));
    makeDocument(stale, QStringLiteral("Ungespeichert"));
    // Renaming a finished document gives a working copy that is a sound database but carries no
    // trace of the file beside it.
    QVERIFY(QFile::rename(stale, file + QStringLiteral(".workingcopy")));
    {
        // Made by hand, the working copy keeps no state of the document file
        // it came from, as one an older build made: the two differ, so the
        // user is asked, and takes the working copy.
        KVXMessage::Recorder question(QMessageBox::Yes);
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        QCOMPARE(question.requests().size(), 1);
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Ungespeichert"));
        // Taking up the working copy does not write to the document file. "Ungespeichert" reaches
        // it with the save in the next line.
        QCOMPARE(projectName(file), QStringLiteral("Gespeichert"));
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(projectName(file), QStringLiteral("Ungespeichert"));

    // An empty working copy holds no work (another program had only just
    // made it): it is filled from the document.
    {
        QFile empty(file + QStringLiteral(".workingcopy"));
        // Opening for writing makes the file with no bytes in it. The braces close it again before
        // the document is opened.
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Ungespeichert"));
        QVERIFY(!KvxTest::shown(document.close()));
    }

    // A working copy that is no whole database is not taken up: it is kept
    // under another name, and the document opens with its saved content.
    QFile junk(file + QStringLiteral(".workingcopy"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("kaputt");
    junk.close();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Ungespeichert"));
    // One message tells that the damaged working copy was put aside. Its bytes have to be found
    // unchanged under the new name, as they may be all that is left of someone's work.
    QCOMPARE(boxes.requests().size(), 1);
    QFile aside(file + QStringLiteral(".workingcopy.damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("kaputt"));
    QVERIFY(!KvxTest::shown(document.close()));
}

// Each row lists the whole folder by name after the given number of saves. The newest backup has
// no number, the others count from 01, so n generations are ".bak" and 01 to n-1. Digits sort
// before letters, which puts "p.wj2.bak" last. Six saves against five generations show that the
// oldest is dropped; twelve against twelve fill them all and reach the names 10 and 11.
void TstDocumentFile::backupRotation_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("absent: five generations")
        << QVariant() << 6 << QStringList { "p.wj2",        "p.wj2.01.bak", "p.wj2.02.bak",
                                            "p.wj2.03.bak", "p.wj2.04.bak", "p.wj2.bak" };
    QTest::newRow("one generation") << QVariant(1) << 3 << QStringList { "p.wj2", "p.wj2.bak" };
    QTest::newRow("none") << QVariant(0) << 3 << QStringList { "p.wj2" };
    QTest::newRow("no number: five generations")
        << QVariant(QStringLiteral("fünf")) << 6
        << QStringList { "p.wj2",        "p.wj2.01.bak", "p.wj2.02.bak",
                         "p.wj2.03.bak", "p.wj2.04.bak", "p.wj2.bak" };
    QTest::newRow("twelve: names from ten on")
        << QVariant(12) << 12
        << QStringList { "p.wj2",        "p.wj2.01.bak", "p.wj2.02.bak", "p.wj2.03.bak",
                         "p.wj2.04.bak", "p.wj2.05.bak", "p.wj2.06.bak", "p.wj2.07.bak",
                         "p.wj2.08.bak", "p.wj2.09.bak", "p.wj2.10.bak", "p.wj2.11.bak",
                         "p.wj2.bak" };
}

// Saves a different project name each time, so that a file's name tells which save wrote it, and
// then checks the folder and the two newest states.
void TstDocumentFile::backupRotation()
{
    QFETCH(QVariant, setting);
    QFETCH(int, saves);
    QFETCH(QStringList, expected);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file);
    if (setting.isValid())
        QSettings().setValue(QStringLiteral("file/NumberOfBackups"), setting);
    QStringList names;
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    // Every save puts the state before it into generation 0. After six saves the file holds "Stand
    // 6" and generation 0 "Stand 5", which is names.value(4), since the list counts from 0 and
    // saves - 2 is 4.
    for (int i = 1; i <= saves; ++i) {
        names << QStringLiteral("Stand %1").arg(i);
        QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), names.last()));
        QVERIFY(document.modelKvx()->submitAll());
        QVERIFY(!KvxTest::shown(document.save()));
    }
    QVERIFY(!KvxTest::shown(document.close()));
    // The list names every file in the folder, so a working copy or a temporary file left behind
    // by one of the saves fails here as well as a wrong number of backups.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(projectName(file), names.last());
    // Generation 0 holds the file as it was before the last save.
    if (expected.contains(QStringLiteral("p.wj2.bak")))
        QCOMPARE(projectName(file + QStringLiteral(".bak")), names.value(saves - 2));
}

// Saves thirteen times, once more than the number of settings copies kept, so the last save has to
// drop one. Twelve copies remain, numbered 01 to 12 without a gap.
void TstDocumentFile::twelveSettingsCopies()
{
    KVXServices::install();
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file);
    // No backups of the document are needed here; only the settings copies are looked at.
    QSettings().setValue(QStringLiteral("file/NumberOfBackups"), 0);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    for (int i = 0; i < 13; ++i)
        QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QStringList expected;
    for (int k = 1; k <= 12; ++k)
        expected << QStringLiteral("WJT-Settings.%1.sxf").arg(k, 2, 10, QLatin1Char('0'));
    const QDir folder(settingsFolder());
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
    // 01 is the newest copy and 12 the oldest, as each save moves the others on by one number.
    const QFileInfo newest(folder.filePath(expected.first()));
    // In Qt's permission bits 0x0070 stands for the group and 0x0007 for all others. Nothing may
    // remain under the mask, so only the owner can read or write the copy.
    QCOMPARE(newest.permissions() & 0x0077, QFileDevice::Permissions());
    // Not strictly later: saves this quick can fall on the same time stamp.
    QVERIFY(newest.lastModified() >= QFileInfo(folder.filePath(expected.last())).lastModified());
    QFile content(newest.filePath());
    QVERIFY(content.open(QIODevice::ReadOnly));
    QVERIFY(content.readAll().startsWith("$KVX$TOK_ExportCompanylistSettings\n"));
}

// The document's own file under another spelling, with "/./" in the path, has to be known as the
// same file. The save then runs in place: the working copy that lies beside the target is the
// document's own and no reason to refuse, the old content goes to the backup, and filepath() keeps
// the spelling it was opened with.
void TstDocumentFile::saveAsOwnPathSavesInPlace()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file, QStringLiteral("Alt"));
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu")));
    QVERIFY(document.modelKvx()->submitAll());
    const QString sameFileOtherSpelling = m_dir->path() + QStringLiteral("/./p.wj2");
    QVERIFY(!KvxTest::shown(document.save(sameFileOtherSpelling)));
    QCOMPARE(document.filepath(), file);
    QVERIFY(QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
    QCOMPARE(projectName(file + QStringLiteral(".bak")), QStringLiteral("Alt"));
}

// A document reached through a symbolic link: the new content goes to the
// linked file, and the backup must still hold the old content.
void TstDocumentFile::backupOfLinkedDocumentKeepsOldContent()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
    const QString real = m_dir->filePath(QStringLiteral("real/p.wj2"));
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(real, QStringLiteral("Alt"));
    // QFile::link() makes the second path a symbolic link to the first, so file is the link and
    // real is where the bytes are.
    QVERIFY(QFile::link(real, file));
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu")));
    QVERIFY(document.modelKvx()->submitAll());
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    // The save puts a new file in the place of the old one. Done under the name that was opened,
    // this would replace the link by a plain file and leave the linked document with its old
    // content.
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(projectName(real), QStringLiteral("Neu"));
    // One series of backups, beside the file, whichever name opened it.
    QCOMPARE(projectName(real + QStringLiteral(".bak")), QStringLiteral("Alt"));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".bak")));
}

// Three kinds at five places make fifteen rows. Five is the number of generations kept while the
// setting is absent, so each name the turn-over uses is taken once.
void TstDocumentFile::backupNamesAreNeverFollowed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("generation");
    for (const char *kind : { "dangling link", "link to an existing file", "FIFO" })
        for (int generation = 0; generation < 5; ++generation)
            QTest::newRow(qPrintable(
                QStringLiteral("%1 at generation %2").arg(QLatin1String(kind)).arg(generation)))
                << QString::fromLatin1(kind) << generation;
}

// Something else than a plain file under a backup name (a link planted in a
// shared folder, a FIFO) is never written, renamed or removed by a save, and
// each save says so once; the generations before it turn over as usual.
void TstDocumentFile::backupNamesAreNeverFollowed()
{
    // What is planted stays where it is through all the saves, so the turn-over has to work around
    // it each time. The victim file is where a save that followed the link would write; it lies in
    // a folder of its own so that anything new there is noticed.
    QFETCH(QString, kind);
    QFETCH(int, generation);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file, QStringLiteral("Stand 0"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("victim")));
    const QString victim = m_dir->filePath(QStringLiteral("victim/created-by-save"));
    const QString planted = KVXBackupTurnOver::backupName(file, generation);
    if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
    } else {
        // Only this kind has a file for the link to point to. For the dangling link the target
        // stays absent, and a save that opened the link for writing would create it.
        if (kind == QLatin1String("link to an existing file")) {
            QFile out(victim);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("unberührt");
        }
        QVERIFY(QFile::link(victim, planted));
    }
    const QByteArray victimBefore = fileHash(victim);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    // One save more than there are generations, so that every name before the planted one is
    // turned over and the oldest of them has to give way.
    const int saves = 6;
    for (int i = 1; i <= saves; ++i) {
        QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                                 QStringLiteral("Stand %1").arg(i)));
        QVERIFY(document.modelKvx()->submitAll());
        QVERIFY(!KvxTest::shown(document.save()));
        // Counts the messages so far: each save has to add exactly one that names the planted
        // path, whether it stands in the way of the first move or of the last.
        QCOMPARE(boxes.requests().size(), i);
        QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(planted)),
                 qPrintable(boxes.lastText()));
    }
    QVERIFY(!KvxTest::shown(document.close()));

    QCOMPARE(projectName(file), QStringLiteral("Stand %1").arg(saves));
    QCOMPARE(fileHash(victim), victimBefore);
    // The file may exist only where the test made it. Together with the count below it shows that
    // no save created anything by way of the link.
    QCOMPARE(QFileInfo::exists(victim), kind == QLatin1String("link to an existing file"));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("victim"))).entryList(QDir::Files).size(),
             kind == QLatin1String("link to an existing file") ? 1 : 0);
    struct stat info;
    // lstat() looks at the name itself. stat() would follow the link and fail for the dangling
    // one.
    QCOMPARE(::lstat(QFile::encodeName(planted).constData(), &info), 0);
    if (kind == QLatin1String("FIFO"))
        QVERIFY(S_ISFIFO(info.st_mode));
    else
        QCOMPARE(QFileInfo(planted).symLinkTarget(), victim);
    // The generations before the planted name hold the states before the
    // last saves; none is made beyond it.
    for (int k = 0; k < generation; ++k)
        QCOMPARE(projectName(KVXBackupTurnOver::backupName(file, k)),
                 QStringLiteral("Stand %1").arg(saves - 1 - k));
    // Planted at generation 2 after six saves, generations 0 and 1 hold "Stand 5" and "Stand 4",
    // and 3 and 4 must not exist: the state that would have moved to 2 is dropped, not carried
    // past it.
    for (int k = generation + 1; k < 5; ++k)
        QVERIFY2(!QFileInfo::exists(KVXBackupTurnOver::backupName(file, k)),
                 qPrintable(KVXBackupTurnOver::backupName(file, k)));
}

// Here only the working copy beside q.wj2 marks it as open, and it is put there by hand after the
// second document was closed. Saving over it would pull the file from under the program that works
// on it, so the save is refused, and both documents and both working copies stay as they are.
void TstDocumentFile::saveAsOntoOpenDocumentIsRefused()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString other = m_dir->filePath(QStringLiteral("q.wj2"));
    makeDocument(file, QStringLiteral("Eins"));
    makeDocument(other, QStringLiteral("Zwei"));
    KvxTest::ShownDocument second;
    KVX_VERIFY_OK(second.open(other)); // q.wj2.workingcopy exists now
    const QByteArray otherBefore = fileHash(other);
    const QByteArray otherCopyBefore = fileHash(other + QStringLiteral(".workingcopy"));
    {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        // One connection per process: the second document is closed again
        // before the first opens.
        QVERIFY(!KvxTest::shown(second.close()));
        QFile::copy(other, other + QStringLiteral(".workingcopy"));
        const QByteArray copyBefore = fileHash(other + QStringLiteral(".workingcopy"));
        Q_UNUSED(otherCopyBefore)
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        // SaveRefused is told apart from SaveFailed: a refusal comes before anything is written,
        // and the document stays open under its old path. The box is counted to show that the user
        // is told once.
        QCOMPARE(KVXDocument::saveResult(KvxTest::shownError(document.save(other))),
                 KVXDocument::SaveRefused);
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY(document.state_valid());
        QCOMPARE(document.filepath(), file);
        QCOMPARE(fileHash(other), otherBefore);
        QCOMPARE(fileHash(other + QStringLiteral(".workingcopy")), copyBefore);
        QVERIFY(!KvxTest::shown(document.close()));
    }
}

// step is the point at which the save is made to fail. fileHasNewContent says whether the target
// has been replaced by then, which is so only for the reopening; stillOpen says whether the
// document can go on being used. For "save as" all three failures have to leave the target's old
// content and the document open under its old path.
void TstDocumentFile::injectedSaveFailureLosesNothing_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("fileHasNewContent");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("in place: write fails")
        << false << int(KVXDocument::SaveFileWriting) << false << true;
    QTest::newRow("in place: replacing fails")
        << false << int(KVXDocument::SaveFileCommitting) << false << true;
    QTest::newRow("in place: reopening fails")
        << false << int(KVXDocument::SaveReopening) << true << false;
    QTest::newRow("save as: write fails")
        << true << int(KVXDocument::SaveFileWriting) << false << true;
    QTest::newRow("save as: replacing fails")
        << true << int(KVXDocument::SaveFileCommitting) << false << true;
    QTest::newRow("save as: moving the working copy fails")
        << true << int(KVXDocument::SaveWorkingCopyMoving) << false << true;
}

// Lets one step of a save fail and checks three places: the target file, the document in memory,
// and what lies in the folder at the end. Whatever the step, the change "Neu" has to survive,
// either in the document that is still open or in the working copy.
void TstDocumentFile::injectedSaveFailureLosesNothing()
{
    QFETCH(bool, saveAs);
    QFETCH(int, step);
    QFETCH(bool, fileHasNewContent);
    QFETCH(bool, stillOpen);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString target = saveAs ? m_dir->filePath(QStringLiteral("q.wj2")) : file;
    makeDocument(file, QStringLiteral("Alt"));
    if (saveAs)
        makeDocument(target, QStringLiteral("Ziel"));
    // The name the target has to keep if it was not replaced: "Alt" in place, "Ziel" for a save
    // onto the other file.
    const QString targetBefore = projectName(target);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu")));
    QVERIFY(document.modelKvx()->submitAll());
    // The hook is asked at each step; false makes that step fail and true lets it run. Only the
    // step of the row answers false.
    kvxHooks().saveStepFault = [step](int at) { return int(at) != step; };
    const KVXError saved = document.save(saveAs ? target : QString());
    // Cleared at once, because the second save further down has to succeed.
    kvxHooks().saveStepFault = nullptr;
    // The reason comes back to the caller, who says it once.
    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(KVXDocument::saveResult(saved), KVXDocument::SaveFailed);
    // The title depends on which kind of step failed, one on the file or one on the database. Both
    // are accepted; the text below it must not be empty.
    QVERIFY2(saved.title() == QLatin1String("Dateifehler")
                 || saved.title() == QLatin1String("Datenbankfehler"),
             qPrintable(saved.title()));
    QVERIFY(!saved.userText().isEmpty());
    KvxTest::shown(saved);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(projectName(target), fileHasNewContent ? QStringLiteral("Neu") : targetBefore);
    QCOMPARE(document.state_valid(), stillOpen);
    // A failed "save as" must not have taken over the new path. The plain save that follows goes
    // to p.wj2, and its content is checked there.
    QCOMPARE(document.filepath(), file);
    if (stillOpen) {
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Neu"));
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(!KvxTest::shown(document.close()));
        QCOMPARE(projectName(file), QStringLiteral("Neu"));
    } else {
        // The working copy stays with every change; the next open takes it up.
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".workingcopy")));
        KVX_VERIFY_OK(document.open(file));
        QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
                 QStringLiteral("Neu"));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    // The pattern needs a dot after ".wj2", so the documents themselves are left out while working
    // copies and half-written files are found. "p.wj2.bak" may stay, "p.wj2.workingcopy" may not,
    // as the document is closed by now.
    const QStringList leftovers
        = QDir(m_dir->path()).entryList({ QStringLiteral("*.wj2.*") }, QDir::Files);
    for (const QString &name : leftovers)
        QVERIFY2(name.endsWith(QLatin1String(".bak")), qPrintable(name));
}

// The rows follow a save from the closing of its connection to the reopening. The test compares
// these steps by number, so a new step has to be given its place in the enum in the order in which
// a save reaches it.
void TstDocumentFile::killedSaveLeavesOldOrNewFile_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("connection closed") << int(KVXDocument::SaveConnectionClosed);
    QTest::newRow("backups rotated") << int(KVXDocument::SaveBackupsRotated);
    QTest::newRow("backup written") << int(KVXDocument::SaveBackupWritten);
    QTest::newRow("file half written") << int(KVXDocument::SaveFileWriting);
    QTest::newRow("file complete, not yet replaced") << int(KVXDocument::SaveFileCommitting);
    QTest::newRow("file replaced, reopening") << int(KVXDocument::SaveReopening);
}

// Kills a child process at one step of a save and looks at what is on the disk. The file has to be
// whole with either the old or the new content, the change has to come back with the next open,
// and the save after that has to leave proper backups.
void TstDocumentFile::killedSaveLeavesOldOrNewFile()
{
    QFETCH(int, step);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    if (m_largeDocument.isEmpty()) {
        // Enough rows that the file is written in several pieces; made once,
        // each step starts from a copy.
        const QString large = m_shared.filePath(QStringLiteral("large.wj2"));
        makeDocument(large, QStringLiteral("Alt"));
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(large));
        // 600 rows of 2500 characters make 1,500,000 bytes of text, above the 1,048,576 that the
        // size check below asks for.
        for (int i = 0; i < 600; ++i)
            document.modelCompany2()->setFieldData(KvxTest::shownValue(document.appendCompany2()),
                                                   QStringLiteral("company"),
                                                   QString(2500, QLatin1Char('x')));
        QVERIFY(document.modelCompany2()->submitAll());
        QVERIFY(!KvxTest::shown(document.save()));
        QVERIFY(!KvxTest::shown(document.close()));
        m_largeDocument = large;
    }
    QVERIFY(QFile::copy(m_largeDocument, file));
    // The shift binds before the comparison: the size is compared with 1 << 20. A smaller file
    // would not be written in several pieces, and "file half written" would show nothing.
    QVERIFY(QFileInfo(file).size() > 1 << 20);
    const QByteArray before = KvxTest::fileHash(file);

    // A process of its own is needed because SIGKILL cannot be caught. No destructor runs and no
    // buffer is flushed, so the folder is left exactly as the save had it at that step.
    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    // The child must not return into the test framework, or the remaining tests would run twice.
    // It leaves by _exit(), which also skips the destructors of the parent's objects it holds
    // copies of, such as the temporary folders. Code 3 means that the open failed, 4 that the save
    // ran past the step.
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KvxTest::ShownDocument document;
        if (KvxTest::shown(document.open(file)))
            _exit(3);
        document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu"));
        document.modelKvx()->submitAll();
        kvxHooks().saveStepFault = [step](int at) {
            if (int(at) == step)
                raise(SIGKILL);
            return true;
        };
        KvxTest::shown(document.save());
        _exit(4); // the step was never reached
    }
    int status = 0;
    QVERIFY2(KvxTest::waitForChild(child, &status), "the child hung");
    // A child that left by _exit(3) or _exit(4) was not ended by a signal and fails here, so a
    // step that is no longer reached cannot pass unnoticed.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             "the child was not killed at the step");

    // Reading the name also shows that the file is a readable database. A half-written one would
    // give neither of the two names.
    const QString name = projectName(file);
    QVERIFY2(name == QLatin1String("Alt") || name == QLatin1String("Neu"), qPrintable(name));
    // Until the new file has the document's name, the document is whole
    // with its old content (the newest backup may be a second name of it).
    if (step <= int(KVXDocument::SaveFileCommitting))
        QCOMPARE(KvxTest::fileHash(file), before);
    // From the reopening on the rename is done, so only the new content is right. Between the two
    // conditions every row is held to one definite result.
    if (step >= int(KVXDocument::SaveReopening))
        QCOMPARE(name, QStringLiteral("Neu"));
    // The document still opens; the killed run's working copy is taken up
    // (where the folder keeps no state of the file, the user is asked and
    // takes it).
    KVXMessage::Recorder question(QMessageBox::Yes);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Neu"));
    // All the rows have to be there, not just the changed name: the working copy taken up is the
    // complete one.
    QCOMPARE(document.modelCompany2()->rowCount(QModelIndex(), true), 600);
    // No backup generation is left as a second name of the document: a save
    // writing through it would change that generation too.
    const auto sharesInodeWithDocument = [&file]() {
        // Two names belong to one file if device and inode number both agree; an inode number
        // alone can occur on two file systems. The answer is the name of the first such
        // generation, or an empty text for none.
        struct stat document;
        if (::stat(QFile::encodeName(file).constData(), &document) != 0)
            return QStringLiteral("no document");
        // Ten generations are more than the default five, so one left beyond the usual names would
        // be found too. Names that do not exist fail in stat() and are passed over.
        for (int k = 0; k < 10; ++k) {
            struct stat backup;
            const QString generation = KVXBackupTurnOver::backupName(file, k);
            if (::stat(QFile::encodeName(generation).constData(), &backup) == 0
                && backup.st_dev == document.st_dev && backup.st_ino == document.st_ino)
                return generation;
        }
        return QString();
    };
    QCOMPARE(sharesInodeWithDocument(), QString());
    // Nothing saved is lost: the state the file held before the killed save
    // is the newest backup after the next one.
    const QString held = projectName(file);
    // held was read before this save: "Alt" where the kill came before the rename, "Neu" where it
    // came after. The save puts just that state into generation 0, whatever backups the killed one
    // had already made.
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    // Asked a second time because this save turned the backups over once more and wrote a new
    // file.
    QCOMPARE(sharesInodeWithDocument(), QString());
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
    QCOMPARE(projectName(KVXBackupTurnOver::backupName(file, 0)), held);
}

// Opens two documents one after the other on the same object, the second without any row in meta.
// The version read from the first must not show for the second.
void TstDocumentFile::missingFileVersionIsNotInherited()
{
    const QString withVersion = m_dir->filePath(QStringLiteral("a.wj2"));
    const QString without = m_dir->filePath(QStringLiteral("b.wj2"));
    makeDocument(withVersion);
    makeDocument(without);
    // Takes out the only row the table has, so the file looks like one that never had a version.
    sqliteRows(without, { QStringLiteral("DELETE FROM meta") });
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(withVersion));
    QCOMPARE(document.fileVersion(), QStringLiteral("0.2"));
    QVERIFY(!KvxTest::shown(document.close()));
    KVX_VERIFY_OK(document.open(without));
    QCOMPARE(document.fileVersion(), QString());
    // Saving adds no row where there is none.
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(sqliteRows(without, { QStringLiteral("SELECT count(*) FROM meta") }).value(0).toInt(),
             0);
}

void TstDocumentFile::everyConnectionDistrustsTheSchema_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("new document") << "new";
    QTest::newRow("opened document") << "open";
    QTest::newRow("reopened after save") << "save";
    QTest::newRow("reopened after a failed save") << "failed save";
}

// A document is outside input: on every connection to it, functions named in
// its schema (views, triggers, defaults) must not run with the program's trust.
void TstDocumentFile::everyConnectionDistrustsTheSchema()
{
    // Brings the document to an open connection in one of four ways and then asks that connection.
    // Both kinds of save close and reopen it, so each has its own row. The setting belongs to the
    // connection and is not stored in the file, which is why every open has to make it anew.
    QFETCH(QString, how);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    KvxTest::ShownDocument document;
    if (how == QLatin1String("new")) {
        KVX_VERIFY_OK(document.newDocument());
    } else {
        makeDocument(file);
        KVX_VERIFY_OK(document.open(file));
    }
    if (how == QLatin1String("save")) {
        QVERIFY(!KvxTest::shown(document.save()));
    } else if (how == QLatin1String("failed save")) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        // Fails after the new file is complete but before it takes the document's name. The
        // document is then opened again on its working copy, by another path through the code than
        // after a good save.
        kvxHooks().saveStepFault = [](int step) { return step != KVXDocument::SaveFileCommitting; };
        QCOMPARE(KVXDocument::saveResult(KvxTest::shownError(document.save())),
                 KVXDocument::SaveFailed);
        kvxHooks().saveStepFault = nullptr;
    }
    QVERIFY(document.state_valid());
    QSqlQuery pragma(*KVXDocument::database());
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA trusted_schema")));
    QVERIFY(pragma.next());
    // 0 means that SQLite does not trust the schema; in its usual build the value is 1 until a
    // program changes it.
    QCOMPARE(pragma.value(0).toInt(), 0);
    // Ends the read, so that no active statement holds the database when the document is closed.
    pragma.finish();
    QVERIFY(!KvxTest::shown(document.close()));
}

// Expected columns are given as "name=definition" in sorted order, since the test sorts what it
// finds. A name is given without its quotes, a definition as it is written.
void TstDocumentFile::parseCreateTableColumns_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("one line")
        << "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, person_type TEXT NOT NULL)"
        << QStringList { "id=INTEGER NOT NULL PRIMARY KEY", "person_type=TEXT NOT NULL" };
    QTest::newRow("tabs, lines, double blanks")
        << "CREATE TABLE t (\n\tid  INTEGER NOT NULL PRIMARY KEY,\n\tperson_type  TEXT NOT NULL\n)"
        << QStringList { "id=INTEGER NOT NULL PRIMARY KEY", "person_type=TEXT NOT NULL" };
    // "a" has no definition after it and the piece between the last two commas is empty. Both are
    // left out and the parsing goes on with the next piece.
    QTest::newRow("piece without blank skipped")
        << "CREATE TABLE t (a, b INT,,)" << QStringList { "b=INT" };
    QTest::newRow("no brackets") << "CREATE TABLE t" << QStringList {};
    // Without an opening bracket that is followed by a closing one there is no column list, and
    // the result is empty rather than something cut from the wrong place.
    QTest::newRow("closing before opening") << "CREATE TABLE t ) a INT (" << QStringList {};
    QTest::newRow("empty") << "" << QStringList {};
    QTest::newRow("only an opening bracket") << "(" << QStringList {};
    QTest::newRow("quoted names as database browsers write them")
        << "CREATE TABLE \"t\" (\"id\" INTEGER NOT NULL, [name] TEXT, `logo_align` INTEGER)"
        << QStringList { "id=INTEGER NOT NULL", "logo_align=INTEGER", "name=TEXT" };
    // A blank inside quotes does not end the name, and two quote marks in a row stand for one:
    // "a""b" is the column a"b.
    QTest::newRow("quoted name with a blank and a doubled quote")
        << "CREATE TABLE t (\"my col\" TEXT, \"a\"\"b\" INT, [x y] REAL)"
        << QStringList { "a\"b=INT", "my col=TEXT", "x y=REAL" };
    // A comma separates columns only outside brackets and text in quotes. Splitting at each one
    // would tear NUMERIC(10,2) apart and make a column of what follows.
    QTest::newRow("commas inside a definition")
        << "CREATE TABLE t (n NUMERIC(10,2) NOT NULL, s TEXT DEFAULT 'a,b', c INT)"
        << QStringList { "c=INT", "n=NUMERIC(10,2) NOT NULL", "s=TEXT DEFAULT 'a,b'" };
    // PRIMARY KEY, UNIQUE and CONSTRAINT at the start of a piece open a rule for the whole table.
    // Taken as columns they would appear under names such as "PRIMARY".
    QTest::newRow("table constraints are no columns")
        << "CREATE TABLE t (\"id\" INTEGER NOT NULL, \"b\" TEXT, PRIMARY KEY(\"id\" "
           "AUTOINCREMENT), UNIQUE (\"b\"), CONSTRAINT c CHECK (id > 0))"
        << QStringList { "b=TEXT", "id=INTEGER NOT NULL" };
}

// Turns the parsed map into "name=definition" lines. Sorting them makes the result independent of
// the order in which the map hands out its keys.
void TstDocumentFile::parseCreateTableColumns()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, columns);
    const KVXDocument::TableColumns parsed = KVXDocument::parseCreateTableColumns(statement);
    QStringList actual;
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
        actual << it.key() + QLatin1Char('=') + it.value();
    actual.sort();
    QCOMPARE(actual, columns);
}

// kvxtool stands for a second program that opens the same document.
void TstDocumentFile::secondProgramIsRefused()
{
    const QString tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString workingCopy = file + QStringLiteral(".workingcopy");
    makeDocument(file, QStringLiteral("Alt"));
    // Opens the document in a process of its own and gives back its exit code, 0 for opened and 1
    // for refused. -1 stands for a tool that did not start or did not end within a minute, and
    // matches neither.
    auto secondOpen = [&tool, &file](QString *errors) {
        QProcess process;
        process.start(tool, { QStringLiteral("open"), file });
        if (!process.waitForFinished(60000))
            return -1;
        *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };

    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu")));
    QVERIFY(document.modelKvx()->submitAll());
    // The first round asks while the document has just been opened, the second after a save has
    // closed and reopened the connection. The hashes are taken anew in each round because that
    // save changes the file.
    for (int round = 0; round < 2; ++round) {
        const QByteArray fileBefore = fileHash(file);
        const QByteArray copyBefore = fileHash(workingCopy);
        QString errors;
        QCOMPARE(secondOpen(&errors), 1);
        QVERIFY2(errors.contains(QStringLiteral("bereits in einem anderen Programm geöffnet")),
                 qPrintable(errors));
        QCOMPARE(fileHash(file), fileBefore);
        QCOMPARE(fileHash(workingCopy), copyBefore);
        // A save closes the connection for a while; the document stays taken.
        QVERIFY(!KvxTest::shown(document.save()));
    }
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY(!QFileInfo::exists(workingCopy));
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
    QString errors;
    // Once the document is closed the same call has to succeed, which shows that the refusals came
    // from the open document and not from the tool or the file.
    QCOMPARE(secondOpen(&errors), 0);
}

void TstDocumentFile::workingCopyIsNeverFollowed_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to another document") << true;
    QTest::newRow("link to a name where nothing is yet") << false;
}

// A working copy planted as a symbolic link in a shared folder must not
// redirect the edits into the file it points to.
void TstDocumentFile::workingCopyIsNeverFollowed()
{
    // The open has to be refused, and neither the linked file, nor the document, nor the link may
    // change. In the row without a target the link points to nothing, so a file at that place
    // afterwards would have been created through it.
    QFETCH(bool, targetExists);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    makeDocument(file, QStringLiteral("Eigen"));
    if (targetExists)
        makeDocument(other, QStringLiteral("Fremd"));
    const QByteArray otherBefore = fileHash(other);
    const QByteArray fileBefore = fileHash(file);
    QVERIFY(QFile::link(other, file + QStringLiteral(".workingcopy")));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    // Reached only if the open succeeded. The edit is then carried through to a save and the
    // document closed before the test is failed, so that it is not left open for the next row.
    if (!KvxTest::shown(document.open(file))) {
        document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Umgeleitet"));
        document.modelKvx()->submitAll();
        KvxTest::shown(document.save());
        KvxTest::shown(document.close());
        QFAIL("a linked working copy was taken up");
    }
    QVERIFY2(boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(boxes.lastText()));
    QCOMPARE(fileHash(other), otherBefore);
    QCOMPARE(QFileInfo::exists(other), targetExists);
    QCOMPARE(fileHash(file), fileBefore);
    // The link is left for the user to deal with: it is neither removed nor replaced by a working
    // copy.
    QVERIFY(QFileInfo(file + QStringLiteral(".workingcopy")).isSymLink());
}

// The settings safety copy is written only into a file the save made itself.
void TstDocumentFile::settingsCopyIsNeverFollowed()
{
    // Stays empty unless the hook is called. It is the proof that no path was handed out for
    // writing, not even one other than the planted link.
    QString written;
    kvxHooks().writeSettingsFile = [&written](const QString &path) {
        written = path;
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("einstellungen") > 0
            ? KVXError()
            : KVXError::failure(QStringLiteral("nicht geschrieben"));
    };
    const QString folder = settingsFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/WJT-Settings.");
    // A full set whose oldest cannot be removed stops the rotation, so the
    // newest name stays taken by the planted link.
    for (int k = 2; k <= 11; ++k) {
        QFile f(base + QStringLiteral("%1.sxf").arg(k, 2, 10, QLatin1Char('0')));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A folder with something in it cannot be removed like a file, so the twelfth name stays taken
    // and the copies before it cannot move on.
    QVERIFY(QDir().mkpath(base + QStringLiteral("12.sxf/keep")));
    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("unberührt");
    }
    QVERIFY(QFile::link(victim, base + QStringLiteral("01.sxf")));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.newDocument());
    // The copy that was not written says which file it is, and so is the user told.
    const KVXError copied = document.saveSettingsBackup();
    QVERIFY(copied.isError());
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(base + QStringLiteral("01.sxf"))),
             qPrintable(boxes.lastText()));
    QVERIFY2(copied.fullText().contains(QDir::toNativeSeparators(base + QStringLiteral("01.sxf"))),
             qPrintable(copied.fullText()));
    kvxHooks().writeSettingsFile = nullptr;
    QVERIFY(!KvxTest::shown(document.close()));
    // The hook was not called at all: the save saw that the name was taken before it had anything
    // written.
    QVERIFY(written.isEmpty());
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("unberührt"));
    // Clears the folder by hand. QFile::remove() on 01 takes away the link and leaves the file it
    // points to.
    QVERIFY(QDir(base + QStringLiteral("12.sxf")).removeRecursively());
    for (int k = 1; k <= 11; ++k)
        QFile::remove(base + QStringLiteral("%1.sxf").arg(k, 2, 10, QLatin1Char('0')));
}

void TstDocumentFile::blockedSettingsCopyIsToldOnce_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("link") << "link";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
}

// A name of the newest settings copy that holds no plain file keeps every
// copy from being made: the first save of the run says which name, the
// next says nothing more, and both save the document.
void TstDocumentFile::blockedSettingsCopyIsToldOnce()
{
    // Plants one of three things under the newest copy's name and saves twice in the same
    // document. Each row expects its own single message, although all rows run in one process.
    QFETCH(QString, planted);
    int writes = 0;
    kvxHooks().writeSettingsFile = [&writes](const QString &path) {
        ++writes;
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("einstellungen") > 0
            ? KVXError()
            : KVXError::failure(QStringLiteral("nicht geschrieben"));
    };
    const QString folder = settingsFolder();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    const QString newest = folder + QStringLiteral("/WJT-Settings.01.sxf");
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere.sxf")), newest));
    else if (planted == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(newest).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(newest));
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        // The two names tell the saves apart: "Dann" in the file at the end shows that the second
        // one went through as well.
        for (const QString &name : { QStringLiteral("Erst"), QStringLiteral("Dann") }) {
            QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), name));
            QVERIFY(document.modelKvx()->submitAll());
            QVERIFY(!KvxTest::shown(document.save()));
        }
        QVERIFY(!KvxTest::shown(document.close()));
    }
    kvxHooks().writeSettingsFile = nullptr;
    QCOMPARE(projectName(file), QStringLiteral("Dann"));
    // One message for two saves. That it came from the first is not seen here, only that it was
    // not repeated.
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QDir::toNativeSeparators(newest))
                 && boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(boxes.lastText()));
    QCOMPARE(writes, 0);
    // QDir::System is needed to list a FIFO or a link that points nowhere. With the hidden names
    // included as well, the planted entry has to be the only thing in the folder: no temporary
    // file, no second copy.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                    | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("WJT-Settings.01.sxf") });
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("elsewhere.sxf"))));
    QVERIFY(QDir(folder).removeRecursively());
}

// named is the end of the file name after "WJT-Settings.", so "05.sxf" stands for the fifth copy.
// The number in "folder 5" is read by the test. The causes of the last two rows are the system's
// own words for the error, in the language the run has.
void TstDocumentFile::settingsCopyTroubleIsToldOnce_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("named"); // the copy the message names
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder at the fifth copy") << "folder 5"
                                              << "05.sxf"
                                              << "ein Ordner";
    QTest::newRow("folder at the second copy") << "folder 2"
                                               << "02.sxf"
                                               << "ein Ordner";
    QTest::newRow("oldest copy has a second name")
        << "second name"
        << "12.sxf" << QString::fromLocal8Bit(std::strerror(EPERM));
    QTest::newRow("name taken while written")
        << "taken"
        << "01.sxf" << QString::fromLocal8Bit(std::strerror(EEXIST));
}

// What keeps the settings' copies from turning over, or a copy from being
// written, is told at the first save of the run, naming the copy and the
// cause; the next save says nothing more, and both save the document.
void TstDocumentFile::settingsCopyTroubleIsToldOnce()
{
    // Sets up one of three kinds of trouble: a folder among the numbered copies, an oldest copy
    // that cannot be given up, or a name that is taken while the new copy is written. Then it
    // saves twice and looks for exactly one message.
    QFETCH(QString, planted);
    QFETCH(QString, named);
    QFETCH(QString, cause);
    kvxHooks().writeSettingsFile = [](const QString &path) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("einstellungen") > 0
            ? KVXError()
            : KVXError::failure(QStringLiteral("nicht geschrieben"));
    };
    const QString folder = settingsFolder();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    const auto copy = [&folder](int number) {
        return folder + QStringLiteral("/WJT-Settings.%1.sxf").arg(number, 2, 10, QLatin1Char('0'));
    };
    // Makes the copies 01 up to the given number as plain files with old content. It answers false
    // and does not check by macro, because QVERIFY cannot be used in a lambda that returns a
    // value.
    const auto plainCopies = [&copy](int upTo) {
        for (int k = 1; k <= upTo; ++k) {
            QFile f(copy(k));
            if (!f.open(QIODevice::WriteOnly) || f.write("alt") != 3)
                return false;
        }
        return true;
    };
    if (planted.startsWith(QLatin1String("folder"))) {
        // "folder " is seven characters long, so mid(7) is the number. For 5 the copies 01 to 04
        // are plain files and the folder stands where 04 would move to.
        const int at = planted.mid(7).toInt();
        QVERIFY(plainCopies(at - 1));
        QVERIFY(QDir().mkpath(copy(at)));
    } else if (planted == QLatin1String("second name")) {
        // With all twelve names in use the oldest has to go before the others can move on. The
        // link gives it a second name outside the folder, so it is not the program's alone to
        // remove, and the folder made under the parked name keeps it from being moved out of the
        // way instead. link() needs both places on one file system.
        QVERIFY(plainCopies(12));
        QCOMPARE(
            ::link(
                QFile::encodeName(copy(12)).constData(),
                QFile::encodeName(m_dir->filePath(QStringLiteral("zweiter Name.sxf"))).constData()),
            0);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/WJT-Settings.~kvxdesk-parked.sxf")));
    }
    // Holds the recorder that was set before, which has to be put back after the saves; it is used
    // only in the "taken" row.
    KVXFilePlacing::WriteRecorder previous;
    if (planted == QLatin1String("taken"))
        previous = KVXFilePlacing::setWriteRecorder(
            [](KVXFilePlacing::Beside kind, const QByteArray &path) {
                // The recorder is told a path before the file is made there. Creating the file at
                // that moment takes the name, so the save meets an existing file and reports
                // EEXIST. Writes of other kinds are let through, so the document itself is saved.
                if (kind == KVXFilePlacing::Beside::SettingsSafetyCopy) {
                    QFile f(QFile::decodeName(path));
                    f.open(QIODevice::WriteOnly);
                }
            });
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KvxTest::ShownDocument document;
        KVX_VERIFY_OK(document.open(file));
        for (const QString &name : { QStringLiteral("Erst"), QStringLiteral("Dann") }) {
            QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), name));
            QVERIFY(document.modelKvx()->submitAll());
            QVERIFY(!KvxTest::shown(document.save()));
        }
        QVERIFY(!KvxTest::shown(document.close()));
    }
    if (planted == QLatin1String("taken"))
        KVXFilePlacing::setWriteRecorder(previous);
    kvxHooks().writeSettingsFile = nullptr;
    QCOMPARE(projectName(file), QStringLiteral("Dann"));
    QStringList told;
    for (const KVXMessage::Request &request : boxes.requests())
        told << request.text;
    // The texts are joined for the failure message, so that a run with two of them shows both.
    QVERIFY2(told.size() == 1, qPrintable(told.join(QStringLiteral("\n--\n"))));
    const QString text = boxes.lastText();
    QVERIFY2(
        text.contains(QDir::toNativeSeparators(folder + QStringLiteral("/WJT-Settings.") + named))
            && text.contains(cause),
        qPrintable(text));
    // The text must have no blank line in it, which is where two parts of a message would be set
    // apart or an empty part would show.
    QVERIFY2(!text.contains(QStringLiteral("\n\n")), qPrintable(text));
    if (planted.startsWith(QLatin1String("folder"))) {
        // The copies below the folder are still made.
        QFile newest(copy(1));
        QVERIFY(newest.open(QIODevice::ReadOnly));
        QCOMPARE(newest.readAll(), QByteArray("einstellungen"));
    }
    // The planted folders and the twelve copies go here, before another test looks at the settings
    // folder.
    QVERIFY(QDir(folder).removeRecursively());
}

// A database browser rewrites a table with every name quoted.
void TstDocumentFile::quotedNamesOpenAndSave()
{
    // Takes the real CREATE TABLE statement of the kvx table, puts its column names in quotes, and
    // rebuilds the table from it. The document has to open without being upgraded, and a change
    // has to be saved without any message.
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    makeDocument(file, QStringLiteral("Zitiert"));
    QString sql
        = sqliteRows(file, { QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'kvx'") })
              .value(0);
    const QStringList names = KVXDocument::parseCreateTableColumns(sql).keys();
    // Guards the test itself: if the parser found only a few columns, little would be quoted below
    // and the test would show nothing.
    QVERIFY(names.size() > 20);
    // The three ways SQLite accepts for quoting a name. They are used in turn, so that each occurs
    // several times in one statement.
    const QStringList quotes { QStringLiteral("\"%1\""), QStringLiteral("[%1]"),
                               QStringLiteral("`%1`") };
    // A name is replaced only where a bracket or comma stands before it and a blank after it. So
    // "name" is quoted as a column of its own but not as the end of "show_projectname". i % 3
    // picks the style: the first name gets double quotes, the second square brackets, the third
    // backquotes, the fourth double quotes again.
    for (int i = 0; i < names.size(); ++i)
        sql.replace(QRegularExpression(QStringLiteral("([(,]\\s*)%1(\\s)").arg(names.at(i))),
                    QStringLiteral("\\1%1\\2").arg(quotes.at(i % 3).arg(names.at(i))));
    sql.replace(QStringLiteral("CREATE TABLE kvx"), QStringLiteral("CREATE TABLE \"kvx\""));
    // Each backquoted name has two of these marks, so more than ten of them means at least six
    // names. It shows that the replacement took hold.
    QVERIFY2(sql.count(QLatin1Char('`')) > 10, qPrintable(sql));
    // The old table is renamed, the new one made and filled, and the old one dropped. SELECT *
    // fits because quoting the names leaves the order of the columns as it was. None of the
    // statements returns a row, hence the empty list.
    QCOMPARE(sqliteRows(file,
                        { QStringLiteral("ALTER TABLE kvx RENAME TO kvx_old"), sql,
                          QStringLiteral("INSERT INTO kvx SELECT * FROM kvx_old"),
                          QStringLiteral("DROP TABLE kvx_old") }),
             QStringList());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    QVERIFY2(document.open(file).isOk(), qPrintable(boxes.lastText()));
    // A quoted column that was not recognised would look like a missing one. upgraded() has to
    // stay false, as nothing is missing from this table.
    QVERIFY(!document.upgraded());
    QCOMPARE(document.modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             QStringLiteral("Zitiert"));
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu")));
    QVERIFY(document.modelKvx()->submitAll());
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
    QVERIFY(boxes.requests().isEmpty());
}

// A save puts a new file in the place of the target, so the target's own write protection does not
// stop it. The result has to be writable for the owner, as the next save in place shows, while the
// group keeps its right to read.
void TstDocumentFile::saveAsOntoReadOnlyFileReplacesIt()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString target = m_dir->filePath(QStringLiteral("schreibgeschuetzt.wj2"));
    makeDocument(file, QStringLiteral("Neu"));
    makeDocument(target, QStringLiteral("Alt"));
    // Owner and group may read, nobody may write. The two bits are looked at separately below: one
    // has to come back, the other has to stay.
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QVERIFY(!KvxTest::shown(document.save(target)));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(document.filepath(), target);
    // Saved again in place: the replaced file is the user's to write.
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QCOMPARE(projectName(target), QStringLiteral("Neu"));
    QVERIFY(QFileInfo(target).permissions() & QFileDevice::WriteOwner);
    QVERIFY(QFileInfo(target).permissions() & QFileDevice::ReadGroup);
    const QStringList leftovers = QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);
    // Two saves leave one backup, and no working copy or temporary file remains. A list of every
    // file shows all three at once.
    QCOMPARE(leftovers,
             QStringList({ "p.wj2", "schreibgeschuetzt.wj2", "schreibgeschuetzt.wj2.bak" }));
}

// Saving onto a name that belongs to a folder is refused before anything is made there. The
// document stays open under its own path.
void TstDocumentFile::saveAsOntoFolderIsRefused()
{
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString folder = m_dir->filePath(QStringLiteral("ordner.wj2"));
    makeDocument(file, QStringLiteral("Eins"));
    // The folder has something in it, so that its content can be looked for afterwards.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inhalt")));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.open(file));
    QCOMPARE(KVXDocument::saveResult(KvxTest::shownError(document.save(folder))),
             KVXDocument::SaveRefused);
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("liegt ein Ordner")),
             qPrintable(boxes.lastText()));
    QVERIFY(document.state_valid());
    QCOMPARE(document.filepath(), file);
    QVERIFY(QFileInfo(folder + QStringLiteral("/inhalt")).isDir());
    // The refusal has to come before the working copy is moved beside the target, or one would be
    // left next to the folder.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".workingcopy")));
    QVERIFY(!KvxTest::shown(document.close()));
}

// A new document's working copy lies in the private temporary folder; the
// first save moves it beside the file, which may be on another file system
// (a copy, not a rename), and the document stays taken all the same.
void TstDocumentFile::firstSaveOntoAnotherFileSystem()
{
    // The temporary folder itself may lie on the RAM disk: then the build
    // tree is the other file system.
    struct stat here;
    QVERIFY(::stat(QFile::encodeName(QDir::tempPath()).constData(), &here) == 0);
    QString base;
    // Takes the first writable place whose device number differs from that of the temporary
    // folder. An unset KVX_BUILD_DIR gives an empty text, which is passed over. With no such place
    // the test is skipped, since a rename would then do and the copying would not be tried.
    for (const QString &candidate :
         { QStringLiteral("/dev/shm"), qEnvironmentVariable("KVX_BUILD_DIR") }) {
        struct stat there;
        if (!candidate.isEmpty() && QFileInfo(candidate).isWritable()
            && ::stat(QFile::encodeName(candidate).constData(), &there) == 0
            && there.st_dev != here.st_dev) {
            base = candidate;
            break;
        }
    }
    if (base.isEmpty())
        QSKIP("neither /dev/shm nor the build tree is on another file system than the temporary "
              "folder");
    QTemporaryDir other(base + QStringLiteral("/kvx-XXXXXX"));
    QVERIFY2(other.isValid(), qPrintable(base));
    const QString file = other.filePath(QStringLiteral("p.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KvxTest::ShownDocument document;
    KVX_VERIFY_OK(document.newDocument());
    QVERIFY(!KvxTest::shown(document.save(file)));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QVERIFY(document.state_valid());
    // The working copy has arrived beside the file, on the other file system, and the document
    // goes on with it there.
    QCOMPARE(document.filepath_working_copy(), file + QStringLiteral(".workingcopy"));
    // The working copy's lock, which another program meets, holds.
    QVERIFY(KVXDocument::isOpenAnywhere(file));
    // A second change and save show that the moved working copy is the one being edited, and not
    // one left in the temporary folder.
    QVERIFY(document.modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neu")));
    QVERIFY(document.modelKvx()->submitAll());
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".workingcopy")));
    QCOMPARE(projectName(file), QStringLiteral("Neu"));
}

KVX_TEST_MAIN(TstDocumentFile, KvxTest::DocumentApp)
#include "tst_documentfile.moc"

// The master-data export into a follow-up document and the compaction of the
// open document, run through the main window's actions and checked by
// reading the written files with SQL.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/verifyok.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Rows of a query on a file, each row's columns joined by "|".
QStringList rows(const QString &file, const QString &sql)
{
    return KvxTest::fileRows(file, sql);
}

// Whole content of a file, for comparing its state before and after an action. A file that cannot
// be opened gives the same empty array as an empty file.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of random pixels. Noise hardly compresses, so a large one takes real space in the
// document, and the fixed seed gives the same pixels in each run.
QPixmap noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        // In Format_RGB32 a pixel is one 32-bit value, which makes the cast to QRgb valid. The
        // format expects the top byte to be 0xff, hence the OR on the random value below.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return QPixmap::fromImage(image);
}

// Finds an action by its object name anywhere below the window. An unknown name gives a null
// pointer, and the callers use the result straight away, so the name must match exactly.
QAction *action(KVXMainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its "_data" slot if it has one, with
// init() and cleanup() around each row. A test typically copies the predecessor into its own
// folder, opens it in the shared window, queues the answers for message boxes and file dialogs,
// triggers the action and then reads the files. The answers have to be in place before the
// trigger, because the action asks its questions while it runs.
class TstMainWindowExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void followUpDocument();
    void secondExportKeepsFirstFollowUp();
    void refusedTargets_data();
    void refusedTargets();
    void failedExportLeavesPredecessor();
    void newReportNumber_data();
    void newReportNumber();
    void exportRefusals_data();
    void exportRefusals();
    void countersAtTheirEnd_data();
    void countersAtTheirEnd();
    void compaction();
    void compactionOfUnsavedDocumentRefused();
    void compactionStopsAtPictureThatCannotGo();
    void compactionSizes_data();
    void compactionSizes();
    void compactionQuestions_data();
    void compactionQuestions();
    void compactionNotice_data();
    void compactionNotice();

private:
    // A predecessor with reports 004, 005a and 006 (Entwurf), an "entry"
    // counter of 9, frozen and listed companies, apostrophes in its texts and
    // pictures: two logos, one used by a photo and one used by nothing.
    // Written once per run and copied under the name for each test.
    QString makePredecessor(const QString &name);
    QString writePredecessor(const QString &path);

    // One window for every test, as a user exports one document after the
    // other; untitled: it holds a new untitled document, as a new window does.
    KVXMainWindow &testWindow(bool untitled = false);
    // Writes a row of the open document as a store that marks nothing would;
    // the flag stays clear.
    static bool writeUnmarked();

    // Owned by hand: init() makes a new folder and cleanup() deletes it, so no two tests or data
    // rows share files.
    QTemporaryDir *m_dir = nullptr;
    // Created by the first testWindow() call and kept until cleanupTestCase(). Between two tests
    // it exists without the earlier test's document.
    std::unique_ptr<KVXMainWindow> m_window;
    // Set by testWindow() and reset by cleanup(). m_window alone cannot tell whether the current
    // test used the window, since it may stem from an earlier one.
    bool m_windowUsed = false;
    // Filled when writePredecessor() runs. The ids stay right for later tests, because their
    // documents are copies of that same file.
    QList<int> m_images; // logo, logo 2, photo, orphan
};

void TstMainWindowExport::initTestCase()
{
    // The hook is process-wide state. compactionNotice() replaces it for its own run and then
    // installs an equal one again.
    kvxHooks().compactionPause = [] { return 0; };
}

void TstMainWindowExport::cleanupTestCase()
{
    // The window is missing if no test that ran has asked for one. It is destroyed here, while the
    // application still exists, as widgets require.
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

// The first call creates the window, whose fresh state already is an untitled document. Later
// calls leave the window as it is unless an untitled document is wanted. QVERIFY cannot be used
// here because it returns without a value, while this function has to return a reference;
// therefore qVerify() is called directly.
KVXMainWindow &TstMainWindowExport::testWindow(bool untitled)
{
    if (!m_window)
        m_window = std::make_unique<KVXMainWindow>();
    else if (untitled)
        // Recorded as a failure of the test; its own checks then fail too.
        QTest::qVerify(m_window->newDocument(), "newDocument()", "no new document", __FILE__,
                       __LINE__);
    m_windowUsed = true;
    return *m_window;
}

// Returns true only if the row was written, the flag is still clear and isModified() reports a
// change all the same. A change must thus be detectable from the written rows and not just from
// the flag.
bool TstMainWindowExport::writeUnmarked()
{
    // database() is static and gives the connection of the currently open document, so a document
    // has to be open here.
    QSqlQuery query(*KVXDocument::database());
    return query.exec(QStringLiteral("UPDATE kvx SET name = 'Ungespeichert'"))
        && !KVXDocumentModified::isMarked() && KVXDocumentModified::isModified();
}

void TstMainWindowExport::init()
{
    // Settings and the modified flag outlive a single test. Both are reset so that the order of
    // the tests does not matter.
    QSettings().clear();
    clearDocumentModified();
    m_dir = new QTemporaryDir;
}

// Runs after failed tests too. A failing check leaves the test function at once, so the document
// may still be open here although the tests close it themselves.
void TstMainWindowExport::cleanup()
{
    // The test's document lies in the test's folder, which goes now.
    if (m_windowUsed) {
        // The flag goes first, so that the document is closed as an unmodified one.
        clearDocumentModified();
        m_window->closeDocument(false);
    }
    m_windowUsed = false;
    // The folder of a failed test stays on disk, so its documents can be examined.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    // Also covers tests that set the flag without having used the window.
    clearDocumentModified();
}

// The tests call this before they open anything in the window, since writing the original opens a
// document of its own. The lambda needs "this" because the writing also fills m_images.
QString TstMainWindowExport::makePredecessor(const QString &name)
{
    return KvxTest::copyOfDocument(m_dir->filePath(name), QStringLiteral("predecessor"),
                                   [this](const QString &path) { return writePredecessor(path); });
}

// Builds the document with the application's own class and then shapes its rows with SQL. Returns
// the path, or an empty string as soon as one step fails; KvxTest::shown() gives true for an
// error.
QString TstMainWindowExport::writePredecessor(const QString &path)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    m_images.clear();
    // The order fixes the indices used everywhere else: 0 and 1 are the logos, 2 the photo, 3 the
    // unused picture. That last one has 1,080,000 pixels against 1,024 in the other three
    // together, so its removal must show in the file size.
    m_images << KvxTest::shownValue(document.createImageFromPixmap(noise(16, 16)))
             << KvxTest::shownValue(document.createImageFromPixmap(noise(24, 16)))
             << KvxTest::shownValue(document.createImageFromPixmap(noise(16, 24)))
             << KvxTest::shownValue(document.createImageFromPixmap(noise(1200, 900)));
    // Copies report 1 under a new id (%1) and number (%2). The INSERT names no columns, so the
    // SELECT has to list all columns of the table in their order; a column added to "entry" must
    // be added here as well.
    const QString copyEntry = QStringLiteral(
        "INSERT INTO entry SELECT %1, locked, persistent_document, persistent_document_ct, "
        "'%2', inspection_date, inspection_time_from, inspection_time_to, env_time, "
        "env_weather1, env_weather2, env_weather3, env_temperature, env_humidity, progress, "
        "deficiencies, tests, interventions, special_incidents, construction_material_sample, "
        "notice, print_notice, print_telephone_notice FROM entry WHERE id = 1");
    // The same scheme for companies: %1 is the id, %2 the category and %3 the name. The negative
    // categories -1 and -2 mark the frozen companies.
    const QString copyCompany = QStringLiteral(
        "INSERT INTO company SELECT %1, %2, type, firstname, lastname, '%3', street, plz, city, "
        "telephone, telefax, mobile, email FROM company WHERE id = 1");
    // The order matters. The UPDATE to '004' has no WHERE and must run while report 1 is the only
    // one, and the locking needs all numbers in place. The counter is set to 9 although the
    // highest id is 3, so an id taken from the counter can be told from one taken from the rows.
    // Doubled apostrophes are SQL escapes: 'O''Brien''s Bau' is stored as O'Brien's Bau. The
    // second photo has no picture, which puts a NULL among the picture ids in use.
    const QStringList statements {
        QStringLiteral("UPDATE kvx SET name = 'O''Brien''s Bau', logo_image_id = %1, "
                       "logo2_image_id = %2")
            .arg(m_images.at(0))
            .arg(m_images.at(1)),
        QStringLiteral("UPDATE entry SET number = '004'"),
        copyEntry.arg(2).arg(QStringLiteral("005a")),
        copyEntry.arg(3).arg(QStringLiteral("006 (Entwurf)")),
        // Only a locked report's number goes without the draft suffix; the
        // report list puts it back on an unlocked one when the document opens.
        QStringLiteral("UPDATE entry SET locked = 1 WHERE number NOT LIKE '%(Entwurf)'"),
        QStringLiteral("UPDATE id_generator SET id_counter = 9 WHERE id_table = 'entry'"),
        copyCompany.arg(4).arg(-1).arg(QStringLiteral("Eingefroren")),
        copyCompany.arg(5).arg(-2).arg(QStringLiteral("Auch eingefroren")),
        copyCompany.arg(6).arg(2).arg(QStringLiteral("D''Angelo GmbH")),
        QStringLiteral("INSERT INTO meta (key, value) VALUES ('it''s', 'quote''d')"),
        QStringLiteral("INSERT INTO entry_photo (id, entry_id, pos, type, photo_image_id, caption, "
                       "comment, company_id, date) VALUES (1, 1, 0, 1, %1, '', '', NULL, "
                       "'2026-01-02'), (2, 1, 1, 1, NULL, '', '', NULL, '2026-01-02')")
            .arg(m_images.at(2)),
    };
    for (const QString &statement : statements) {
        QSqlQuery query(*KVXDocument::database());
        // A failing statement is printed with its SQL error; otherwise the test would only show
        // that no predecessor came about.
        if (!query.exec(statement)) {
            qWarning() << statement << query.lastError().text();
            return QString();
        }
    }
    // If saving fails, close() is not tried any more. The document must be closed before the path
    // is returned, because the file is then copied and opened elsewhere.
    if (KvxTest::shown(document.save(path)) || KvxTest::shown(document.close()))
        return QString();
    return path;
}

// The complete export: one new report, the old numbers as references, companies that are not
// frozen, the logos, the meta rows and the links between both files.
void TstMainWindowExport::followUpDocument()
{
    const QString predecessor = makePredecessor(QStringLiteral("alt.wj2"));
    QVERIFY(!predecessor.isEmpty());
    // Another file already at the target is replaced.
    const QString followUp = m_dir->filePath(QStringLiteral("folge.wj2"));
    {
        // The inner scope closes the file, so its content is on disk before the export meets it.
        QFile old(followUp);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kein Werkjournal");
    }
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(followUp);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(predecessor, true, true), KVXMainWindow::DocumentResult::Done);
    // With the flag set, the export has to ask about saving first. That question is the one box
    // expected below; a successful export shows no other.
    markDocumentModified();

    action(window, "actionExportMasterData")->trigger();

    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Stammdaten Export"));
    QStringList titles;
    for (const KVXMessage::Request &request : boxes.requests())
        titles << request.title;
    QCOMPARE(titles, QStringList { "Hinweis" }); // the save before the export
    // The window has moved on to the follow-up document, which is not entered in the list of
    // recent files.
    QCOMPARE(window.documentFilePath(), followUp);
    QVERIFY(window.document()->state_valid());
    QVERIFY(!window.recentFileList().contains(followUp));
    QVERIFY(!KVXDocumentModified::isMarked());

    // None of the three old reports comes along. The new one gets id 10 from the counter of 9, and
    // number 007 because the draft 006 is the highest number so far; it is unlocked and a draft.
    QCOMPARE(rows(followUp, QStringLiteral("SELECT id, number, locked FROM entry")),
             QStringList { "10|007 (Entwurf)|0" });
    // The old numbers live on as references, each with the path of the predecessor and exactly as
    // written, including the letter in 005a and the draft suffix.
    QCOMPARE(rows(followUp, QStringLiteral("SELECT number, filepath FROM external_entry_number")),
             (QStringList { "004|" + predecessor, "005a|" + predecessor,
                            "006 (Entwurf)|" + predecessor }));
    // Companies 4 and 5 are frozen and stay behind. The others keep their ids, so a gap remains
    // before 6.
    QCOMPARE(
        rows(followUp, QStringLiteral("SELECT id, category, company FROM company ORDER BY id")),
        (QStringList { "1|1|", "2|1|", "3|1|", "6|2|D'Angelo GmbH" }));
    QCOMPARE(rows(followUp, QStringLiteral("SELECT name FROM kvx")),
             QStringList { "O'Brien's Bau" });
    // Rows of "meta" are carried over with their apostrophes intact, and exportedFrom is added as
    // the link back to the predecessor.
    QCOMPARE(rows(followUp, QStringLiteral("SELECT key, value FROM meta ORDER BY key")),
             (QStringList { "exportedFrom|" + predecessor, "fileversion|0.2", "it's|quote'd" }));
    // Just the two logos are copied. The photo's picture stays behind with its report, and the
    // unused picture is dropped too.
    QCOMPARE(rows(followUp, QStringLiteral("SELECT id FROM image ORDER BY id")),
             (QStringList { QString::number(m_images.at(0)), QString::number(m_images.at(1)) }));
    // The counter has to move along with the id it handed out, or the next report would get id 10
    // again.
    QCOMPARE(rows(followUp,
                  QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = 'entry'")),
             QStringList { "10" });
    QCOMPARE(rows(followUp, QStringLiteral("SELECT count(*) FROM entry_photo")),
             QStringList { "0" });

    // The link in the other direction is written into the predecessor's file itself.
    QCOMPARE(rows(predecessor, QStringLiteral("SELECT value FROM meta WHERE key = 'exportedTo'")),
             QStringList { followUp });
    QVERIFY(window.closeDocument(false));
}

// Exports the same predecessor twice. The second export asks first, naming the first target, and
// goes on after a Yes, but the predecessor keeps pointing to the first follow-up.
void TstMainWindowExport::secondExportKeepsFirstFollowUp()
{
    const QString predecessor = makePredecessor(QStringLiteral("alt.wj2"));
    const QString first = m_dir->filePath(QStringLiteral("erste.wj2"));
    const QString second = m_dir->filePath(QStringLiteral("zweite.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    for (const QString &target : { first, second }) {
        // The predecessor is opened anew in each round, because the export has left the window on
        // the follow-up document.
        QCOMPARE(window.openDocument(predecessor, true, true), KVXMainWindow::DocumentResult::Done);
        dialogs.queueAnswer(target);
        // Cleared in each round, so the count after the loop covers the second export alone.
        boxes.clear();
        action(window, "actionExportMasterData")->trigger();
        QCOMPARE(window.documentFilePath(), target);
    }
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Die Stammdaten dieser Datei wurden bereits exportiert nach %1.\n"
                            "Export der Stammdaten fortsetzen?")
                 .arg(first));
    QCOMPARE(rows(predecessor, QStringLiteral("SELECT value FROM meta WHERE key = 'exportedTo'")),
             QStringList { first });
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::refusedTargets_data()
{
    // Relative to the folder; "@" is the document, "@working" its working copy.
    QTest::addColumn<QString>("target");

    // The two "@" values are markers and not file names; the path of the working copy is only
    // known once the document is open, so the test replaces them then.
    QTest::newRow("the document itself") << "@";
    QTest::newRow("another spelling") << "sub/../alt.wj2";
    QTest::newRow("a symbolic link to it") << "link.wj2";
    QTest::newRow("its working copy") << "@working";
    QTest::newRow("its newest backup") << "alt.wj2.bak";
    QTest::newRow("an older backup") << "alt.wj2.03.bak";
    QTest::newRow("the backup a turn-over parks") << "alt.wj2.~kvxdesk-parked.bak";
}

// An export must not overwrite the open document, by whatever name it is reached, nor its working
// copy or its backups. Each row expects the same single error box and leaves all files as they
// were.
void TstMainWindowExport::refusedTargets()
{
    QFETCH(QString, target);
    const QString predecessor = makePredecessor(QStringLiteral("alt.wj2"));
    // The folder has to exist, since "sub/../alt.wj2" cannot be resolved through a missing one.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(predecessor, m_dir->filePath(QStringLiteral("link.wj2"))));

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(predecessor, true, true), KVXMainWindow::DocumentResult::Done);
    QString chosen = m_dir->filePath(target);
    if (target == QLatin1String("@"))
        chosen = predecessor;
    else if (target == QLatin1String("@working"))
        chosen = window.document()->filepath_working_copy();
    dialogs.queueAnswer(chosen);
    // Both files are read after the document was opened, so the comparison covers the export
    // alone.
    const QByteArray before = bytes(predecessor);
    const QByteArray workingCopy = bytes(window.document()->filepath_working_copy());

    action(window, "actionExportMasterData")->trigger();

    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Fehler"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Sie können nicht in die Originaldatei exportieren!"));
    QCOMPARE(window.documentFilePath(), predecessor);
    QVERIFY(window.document()->state_valid());
    QCOMPARE(bytes(predecessor), before);
    QCOMPARE(bytes(window.document()->filepath_working_copy()), workingCopy);
    // Starts as true, so that only exportedToPath() itself can turn it to false. A false value
    // means that no target was recorded in the predecessor.
    bool found = true;
    window.exportedToPath(&found);
    QVERIFY(!found);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::failedExportLeavesPredecessor()
{
    const QString predecessor = makePredecessor(QStringLiteral("alt.wj2"));
    // The folder "fehlt" is never created, so nothing can be written to this target.
    const QString target = m_dir->filePath(QStringLiteral("fehlt/folge.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(target);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(predecessor, true, true), KVXMainWindow::DocumentResult::Done);
    const QByteArray before = bytes(predecessor);

    // The target is no forbidden one, so the export gets past that check and fails later. The
    // window must stay on the predecessor, whose bytes must not change.
    action(window, "actionExportMasterData")->trigger();

    QCOMPARE(boxes.lastText(), QStringLiteral("Export-Datenbank konnte nicht erstellt werden!"));
    QCOMPARE(window.documentFilePath(), predecessor);
    QCOMPARE(bytes(predecessor), before);
    bool found = true;
    window.exportedToPath(&found);
    QVERIFY(!found);
    QVERIFY(!QFileInfo::exists(target));
    // Nothing of the export is left in the private folder.
    QVERIFY(QSqlDatabase::connectionNames().indexOf(QStringLiteral("EXPORTDOC")) < 0);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::newReportNumber_data()
{
    // The numbers of the existing reports, then the number of the follow-up's report: the highest
    // one plus 1, padded to at least three digits. 012 gives 013, while 999 gives 1000 and grows a
    // digit. A draft's suffix is ignored for counting, so "004 (Entwurf)" leads to 005.
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no reports") << QStringList() << "001 (Entwurf)";
    QTest::newRow("after 12") << QStringList { "012" } << "013 (Entwurf)";
    QTest::newRow("after 999") << QStringList { "998", "999" } << "1000 (Entwurf)";
    QTest::newRow("a draft counts") << QStringList { "003", "004 (Entwurf)" } << "005 (Entwurf)";
}

void TstMainWindowExport::newReportNumber()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, expected);

    const QString path = m_dir->filePath(QStringLiteral("nummern.wj2"));
    {
        // This document has to be saved and closed before the window opens the same file, hence
        // the scope of its own.
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        QSqlQuery query(*KVXDocument::database());
        // Without this row the counter has to be restored from the existing reports when the
        // document is opened.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM id_generator WHERE id_table = 'entry'")));
        QVERIFY(query.exec(QStringLiteral("UPDATE kvx SET logo_image_id = NULL")));
        // Id 1 is the template row, so the copies start at 2: the numbers 003 and "004 (Entwurf)"
        // become reports 2 and 3.
        for (int i = 0; i < numbers.size(); ++i) {
            QVERIFY(query.exec(
                QStringLiteral("INSERT INTO entry SELECT %1, locked, persistent_document, "
                               "persistent_document_ct, '%2', inspection_date, "
                               "inspection_time_from, inspection_time_to, env_time, env_weather1, "
                               "env_weather2, env_weather3, env_temperature, env_humidity, "
                               "progress, deficiencies, tests, interventions, special_incidents, "
                               "construction_material_sample, notice, print_notice, "
                               "print_telephone_notice FROM entry WHERE id = 1")
                    .arg(i + 2)
                    .arg(numbers.at(i))));
        }
        // The template goes last, because each copy above selects from it. With an empty list of
        // numbers the document is left without any report.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM entry WHERE id = 1")));
        // Numbers without the draft suffix belong to locked reports.
        QVERIFY(query.exec(
            QStringLiteral("UPDATE entry SET locked = 1 WHERE number NOT LIKE '%(Entwurf)'")));
        QVERIFY(!KvxTest::shown(document.save(path)));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    const QString followUp = m_dir->filePath(QStringLiteral("folge.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(followUp);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    action(window, "actionExportMasterData")->trigger();
    QCOMPARE(window.documentFilePath(), followUp);

    // The predecessor's missing "entry" counter was raised to its highest id
    // when it was opened; the new report takes the id that counter hands out.
    const QStringList counter = rows(
        followUp, QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = 'entry'"));
    QCOMPARE(counter.size(), 1);
    // The expected id is read from the follow-up's own counter, so this checks that id and counter
    // agree; the number comes from the data row.
    QCOMPARE(rows(followUp, QStringLiteral("SELECT id, number FROM entry")),
             QStringList { counter.first() + "|" + expected });
    QCOMPARE(rows(followUp, QStringLiteral("SELECT number FROM external_entry_number")), numbers);
    // The project row keeps its NULL; no picture comes along.
    QCOMPARE(rows(followUp, QStringLiteral("SELECT typeof(logo_image_id) FROM kvx")),
             QStringList { "null" });
    QCOMPARE(rows(followUp, QStringLiteral("SELECT count(*) FROM image")), QStringList { "0" });
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::exportRefusals_data()
{
    // The columns are what is done to the open document, the answer given to the box, the title of
    // that box, and whether the document still counts as upgraded afterwards.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("upgradedAfter");

    QTest::newRow("write-protected file")
        << "protected" << int(QMessageBox::Ok) << "Stammdaten Export" << false;
    QTest::newRow("upgraded, format question cancelled")
        << "upgraded" << int(QMessageBox::Cancel) << "Stammdaten Export" << true;
    QTest::newRow("unsaved changes, not to be saved")
        << "modified" << int(QMessageBox::No) << "Hinweis" << false;
    QTest::newRow("unsaved rows, not marked, not to be saved")
        << "written" << int(QMessageBox::No) << "Hinweis" << false;
}

// Each situation stops the export with a single box, before a file dialog appears. The document
// stays open and its file unchanged.
void TstMainWindowExport::exportRefusals()
{
    QFETCH(QString, situation);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(bool, upgradedAfter);

    const QString path = makePredecessor(QStringLiteral("alt.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    // Read before the situation is set up, because one of the situations removes the file.
    const QByteArray before = bytes(path);
    if (situation == QLatin1String("protected")) {
        QVERIFY(QFile::remove(path)); // a file that went away cannot be written either
    } else if (situation == QLatin1String("upgraded")) {
        window.document()->setUpgraded(true);
    } else if (situation == QLatin1String("written")) {
        QVERIFY(writeUnmarked());
    } else {
        markDocumentModified();
    }
    // Boxes from opening the document are dropped, so the count below belongs to the export.
    boxes.clear();
    boxes.setAnswer(QMessageBox::StandardButton(answer));

    action(window, "actionExportMasterData")->trigger();

    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, title);
    QVERIFY(dialogs.requests().isEmpty());
    QCOMPARE(window.documentFilePath(), path);
    // Cancelling the format question must leave the upgraded state set, so that the question can
    // come again.
    QCOMPARE(window.document()->upgraded(), upgradedAfter);
    if (situation != QLatin1String("protected"))
        QCOMPARE(bytes(path), before);
    // The remaining state is taken back so that closing meets an unmodified document that is not
    // upgraded.
    clearDocumentModified();
    window.document()->setUpgraded(false);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::countersAtTheirEnd_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("title");

    // 2147483647 is the largest signed 32-bit integer, so there is no next id to hand out.
    QTest::newRow("report id counter at 2147483647")
        << "UPDATE id_generator SET id_counter = 2147483647 WHERE id_table = 'entry'"
        << "Nummernvergabe";
    // The number has eleven digits and does not fit into 32 bits. The title below ends with a
    // space, which belongs to the compared text.
    QTest::newRow("report number beyond the range")
        << "UPDATE entry SET number = '99999999999' WHERE id = 2"
        << "Bauberichtnummer ungültig ";
}

// When no further id or number can be formed, the export must give up with the reason and without
// leaving a file.
void TstMainWindowExport::countersAtTheirEnd()
{
    QFETCH(QString, statement);
    QFETCH(QString, title);
    const QString predecessor = makePredecessor(QStringLiteral("alt.wj2"));
    {
        // The value is written into the file by a separate document, closed before the window
        // opens it, so the window meets it as stored content.
        KVXDocument document;
        KVX_VERIFY_OK(document.open(predecessor));
        QSqlQuery query(*KVXDocument::database());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        QVERIFY(!KvxTest::shown(document.save(predecessor)));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    const QString target = m_dir->filePath(QStringLiteral("folge.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(target);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(predecessor, true, true), KVXMainWindow::DocumentResult::Done);
    const QByteArray before = bytes(predecessor);
    boxes.clear();

    action(window, "actionExportMasterData")->trigger();

    // The last box is the general message and the one before it states the cause. Earlier boxes
    // are allowed, so the cause is counted from the end.
    QVERIFY(boxes.requests().size() >= 2);
    const KVXMessage::Request reason = boxes.requests().at(boxes.requests().size() - 2);
    QCOMPARE(reason.title, title);
    QCOMPARE(reason.icon, QMessageBox::Critical);
    QCOMPARE(boxes.lastText(), QStringLiteral("Export-Datenbank konnte nicht erstellt werden!"));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(window.documentFilePath(), predecessor);
    QCOMPARE(bytes(predecessor), before);
    QVERIFY(window.closeDocument(false));
}

// The first compaction removes the unused picture, records that in "meta" and shrinks the file. A
// second one must not clean up pictures again.
void TstMainWindowExport::compaction()
{
    const QString path = makePredecessor(QStringLiteral("gross.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    const qint64 before = QFileInfo(path).size();

    action(window, "actionCompactDB")->trigger();

    QVERIFY(QFileInfo(path).size() < before);
    QCOMPARE(boxes.requests().last().title, QStringLiteral("Datenbank bereinigen"));
    // Only the beginning is compared, since the sizes that follow depend on the file.
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral(
                 "Die Datenbank wurde erfolgreich bereinigt.\nDie Dateigröße wurde von ")),
             qPrintable(boxes.lastText()));
    QCOMPARE(rows(path, QStringLiteral("SELECT value FROM meta WHERE key = 'imageDeletion'")),
             QStringList { "done" });
    const QStringList kept = { QString::number(m_images.at(0)), QString::number(m_images.at(1)),
                               QString::number(m_images.at(2)) };
    // The fourth picture is gone. The photo without a picture puts a NULL among the ids in use; in
    // SQL, NOT IN over a list with a NULL is never true, so a clean-up built that way would delete
    // nothing and fail here.
    QCOMPARE(rows(path, QStringLiteral("SELECT id FROM image ORDER BY id")), kept);

    // The clean-up runs once: a picture that loses its last use later stays.
    QSqlQuery drop(*KVXDocument::database());
    QVERIFY(drop.exec(QStringLiteral("DELETE FROM entry_photo")));
    boxes.clear();
    action(window, "actionCompactDB")->trigger();
    // The exact text this time: no sentence about the size follows the first one.
    QCOMPARE(boxes.lastText(), QStringLiteral("Die Datenbank wurde erfolgreich bereinigt.\n"));
    QCOMPARE(rows(path, QStringLiteral("SELECT id FROM image ORDER BY id")), kept);
    QVERIFY(window.closeDocument(false));
}

// A picture the file refuses to delete stops the clean-up with the reason,
// and leaves it to be done again: the next compaction removes it.
void TstMainWindowExport::compactionStopsAtPictureThatCannotGo()
{
    const QString path = makePredecessor(QStringLiteral("gesperrt.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    const QByteArray content = bytes(path);
    QSqlQuery keep(*KVXDocument::database());
    // A temporary trigger belongs to the connection and not to the document, so it never reaches
    // the file. RAISE(ABORT) makes each deletion from "image" fail with the given text, which must
    // turn up in the error box.
    QVERIFY2(keep.exec(QStringLiteral("CREATE TEMP TRIGGER keep_pictures BEFORE DELETE ON image "
                                      "BEGIN SELECT RAISE(ABORT, 'Bild gesperrt'); END")),
             qPrintable(keep.lastError().text()));
    boxes.clear();

    action(window, "actionCompactDB")->trigger();

    QStringList titles;
    for (const KVXMessage::Request &request : boxes.requests())
        titles << request.title;
    // The three boxes are the question at the start, the database error with its reason, and the
    // result of the compaction.
    QCOMPARE(titles,
             QStringList({ "Datenbank bereinigen", "Datenbankfehler", "Datenbank bereinigen" }));
    const QString reason = boxes.requests().at(1).text;
    QVERIFY2(reason.contains(QStringLiteral("Ein Bild konnte nicht aus dem Dokument gelöscht "
                                            "werden."))
                 && reason.contains(QStringLiteral("Bild gesperrt")),
             qPrintable(reason));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Aufgrund eines SQL-Fehlers konnte die Datenbank "
                            "nicht bereinigt werden."));
    // The failed compaction must not have touched the saved file at all.
    QCOMPARE(bytes(path), content);

    // Only the connection that created a temporary trigger can see it, so this relies on the
    // document keeping its connection after the failure.
    QVERIFY(keep.exec(QStringLiteral("DROP TRIGGER temp.keep_pictures")));
    boxes.clear();
    action(window, "actionCompactDB")->trigger();
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Die Datenbank wurde erfolgreich "
                                                        "bereinigt.")),
             qPrintable(boxes.lastText()));
    const QStringList kept = { QString::number(m_images.at(0)), QString::number(m_images.at(1)),
                               QString::number(m_images.at(2)) };
    // The unused picture is now gone, which shows that the failed run was not recorded as done.
    QCOMPARE(rows(path, QStringLiteral("SELECT id FROM image ORDER BY id")), kept);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::compactionOfUnsavedDocumentRefused()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // An untitled document has no file that could be compacted, so the action has to refuse with a
    // single box.
    KVXMainWindow &window = testWindow(true);
    QVERIFY(window.document()->state_valid());
    QSqlQuery count(*KVXDocument::database());
    // next() moves to the one result row; before that no value can be read. The same query object
    // is run again after the action.
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM image")) && count.next());
    const int images = count.value(0).toInt();
    // A compaction that ran anyway would show in this process's processor
    // time, whatever else the machine is doing.
    const KvxTest::CpuTimer clock;

    action(window, "actionCompactDB")->trigger();

    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Datenbank bereinigen"));
    QVERIFY2(
        boxes.lastText().startsWith(QStringLiteral("Das Dokument wurde noch nicht gespeichert.")),
        qPrintable(boxes.lastText()));
    // The refusal must come before the clean-up of pictures, so the count is unchanged.
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM image")) && count.next());
    QCOMPARE(count.value(0).toInt(), images);
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::compactionSizes_data()
{
    // Qt Test checks the type of each value against its column at run time, hence the explicit
    // qint64 around the numbers in the rows.
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QString>("beforeText");
    QTest::addColumn<QString>("afterText");
    QTest::addColumn<bool>("shrank");

    // The texts fit whole KB of 1024 bytes, with MB from 1000 KB on, fractions cut off: 2048000
    // bytes are 2000 KB, so 2 MB, while 1023999 bytes are just short of 1000 KB, so 999 KB. The
    // shown figure rises from 2 to 999 although the file shrank, so the bare figures cannot be
    // compared without their units.
    QTest::newRow("2 MB to 999 KB") << qint64(2048000) << qint64(1023999) << "2 MB"
                                    << "999 KB" << true;
    // 5200000 bytes are 5078 KB and 5120000 are 5000 KB, both shown as 5 MB. A decrease that the
    // user would not see does not count as one.
    QTest::newRow("5 MB stays 5 MB though bytes fell")
        << qint64(5200000) << qint64(5120000) << "5 MB"
        << "5 MB" << false;
    // The reverse trap: the shown figure falls from 900 to 1, but the file has grown.
    QTest::newRow("900 KB to 1 MB") << qint64(921600) << qint64(1024000) << "900 KB"
                                    << "1 MB" << false;
    QTest::newRow("1000 bytes is 0 KB") << qint64(1000) << qint64(1000) << "0 KB"
                                        << "0 KB" << false;
    QTest::newRow("fewer KB") << qint64(512000) << qint64(204800) << "500 KB"
                              << "200 KB" << true;
}

// The functions are static, so this test needs neither window nor document.
void TstMainWindowExport::compactionSizes()
{
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(QString, beforeText);
    QFETCH(QString, afterText);
    QFETCH(bool, shrank);

    QCOMPARE(KVXMainWindow::compactionSizeText(before), beforeText);
    QCOMPARE(KVXMainWindow::compactionSizeText(after), afterText);
    QCOMPARE(KVXMainWindow::compactionShrank(before, after), shrank);
}

void TstMainWindowExport::compactionQuestions_data()
{
    // "answers" holds one button for each box in the order they appear. "submitted" says whether
    // the editor's pending edit is expected to be stored, "compacted" whether the work is done at
    // all.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("compacted");
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<bool>("written"); // rows written that nobody marked

    const int ok = QMessageBox::Ok;
    const int cancel = QMessageBox::Cancel;
    QTest::newRow("first box cancelled")
        << false << QList<int> { cancel } << false << false << false;
    // The save question is the second box and comes only when there are changes, so a single
    // answer is enough for the unchanged document.
    QTest::newRow("save question cancelled")
        << true << QList<int> { ok, cancel } << false << false << false;
    QTest::newRow("unchanged: no save, no submit")
        << false << QList<int> { ok } << true << false << false;
    QTest::newRow("changed: saved after the submit")
        << true << QList<int> { ok, ok } << true << true << false;
    // The flag is clear here, yet the save question is expected: rows that were written count as
    // changes by themselves.
    QTest::newRow("rows written, not marked: saved after the submit")
        << false << QList<int> { ok, ok } << true << true << true;
}

void TstMainWindowExport::compactionQuestions()
{
    QFETCH(bool, modified);
    QFETCH(QList<int>, answers);
    QFETCH(bool, compacted);
    QFETCH(bool, submitted);
    QFETCH(bool, written);

    const QString path = makePredecessor(QStringLiteral("klein.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    const QDateTime before = QFileInfo(path).lastModified();
    const QByteArray content = bytes(path);
    boxes.clear();
    for (int answer : answers)
        boxes.queueAnswer(QMessageBox::StandardButton(answer));
    // A pending edit of the shown report tells whether the editor was asked
    // to store it.
    KVXEntryWidget *editor = window.entryWidget();
    // The row is used as the index for the edit below, so a report must be shown.
    QVERIFY(editor->currentRow() >= 0);
    // Changes the model behind the editor without marking the document; the editor turns dirty and
    // stays so until it is told to store the edit.
    window.document()->modelEntryAll()->setFieldData(editor->currentRow(), "env_weather1",
                                                     QStringLiteral("Probe"));
    QVERIFY(editor->isDirty());
    if (written)
        QVERIFY(writeUnmarked());
    // Comes after writeUnmarked(), so the flag has the row's value whatever the steps above did.
    // Clearing it must not hide the rows written there.
    modified ? markDocumentModified() : clearDocumentModified();

    window.on_actionCompactDB_triggered();

    // After a compaction the file itself tells whether the edit was stored: one report with
    // "Probe" or none. Without one nothing reaches the file, so the editor's state is checked
    // instead.
    if (compacted)
        QCOMPARE(
            rows(path, QStringLiteral("SELECT count(*) FROM entry WHERE env_weather1 = 'Probe'")),
            QStringList { submitted ? "1" : "0" });
    else
        QCOMPARE(editor->isDirty(), !submitted);
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM meta WHERE key = 'imageDeletion'")),
             QStringList { compacted ? "1" : "0" });
    // A cancelled compaction leaves no trace: the same bytes, the same time stamp and no wait
    // cursor left behind.
    if (!compacted) {
        QCOMPARE(bytes(path), content);
        QCOMPARE(QFileInfo(path).lastModified(), before);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
    // Saving as part of the compaction clears the flag, while a cancelled one must keep it, or the
    // user's changes would pass for saved.
    QCOMPARE(KVXDocumentModified::isMarked(), modified && !compacted);
    clearDocumentModified();
    QVERIFY(window.closeDocument(false));
}

void TstMainWindowExport::compactionNotice_data()
{
    // The notice has two wordings, chosen by whether the document is saved first. They are
    // compared letter for letter, including "einige" or "mehrere" and the punctuation.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("text");

    QTest::newRow("changed: saved first")
        << true
        << "Die Datenbank wird jetzt bereinigt.\nDieser Vorgang kann für größere Datenbanken "
           "einige Minuten dauern\n\nUnterbrechen Sie diesen Vorgang nicht und schalten Sie "
           "den Computer nicht aus.\n";
    QTest::newRow("unchanged")
        << false
        << "Die Datenbank wird jetzt bereinigt.\nDieser Vorgang kann für größere Datenbanken "
           "mehrere Minuten dauern.\n\nUnterbrechen Sie diesen Vorgang nicht und schalten Sie "
           "den Computer nicht aus.\n";
}

// While the compaction runs the user sees a notice without icon and without
// buttons under the wait cursor, and it goes when the work is done.
void TstMainWindowExport::compactionNotice()
{
    QFETCH(bool, modified);
    QFETCH(QString, text);

    const QString path = makePredecessor(QStringLiteral("hinweis.wj2"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    modified ? markDocumentModified() : clearDocumentModified();

    // Looks for real, visible message boxes of the application. The recorded questions are read
    // through the recorder instead.
    auto shownNotices = [] {
        QList<QMessageBox *> notices;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible())
                notices << box;
        }
        return notices;
    };
    // Collects title and text of each notice, plus a word for each unwanted property, so that a
    // failure names what was wrong.
    QStringList seen;
    bool waitCursor = false;
    // The hook is called in the middle of the compaction, the one moment at which the notice can
    // be observed. The lambda holds references to local variables.
    kvxHooks().compactionPause = [&] {
        for (QMessageBox *box : shownNotices()) {
            seen << box->windowTitle() << box->text();
            if (box->icon() != QMessageBox::NoIcon)
                seen << QStringLiteral("an icon");
            if (!box->buttons().isEmpty())
                seen << QStringLiteral("buttons");
            if (box->isModal())
                seen << QStringLiteral("modal");
        }
        // overrideCursor() gives a null pointer when no cursor is set, so that is tested before
        // its shape.
        waitCursor = QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        return 0;
    };
    window.on_actionCompactDB_triggered();
    // Must be replaced before this function returns, or a later compaction would call a lambda
    // whose references point to variables that are gone.
    kvxHooks().compactionPause = [] { return 0; };

    // Exactly two entries are allowed. A second notice or a second call of the hook while it shows
    // would add more and fail here, and so would no notice at all.
    QCOMPARE(seen.join(QLatin1Char('|')),
             QStringList({ "Datenbank bereinigen", text }).join(QLatin1Char('|')));
    QVERIFY(waitCursor);
    // Notice and wait cursor must both be gone as soon as the call returns, without another turn
    // of the event loop.
    QVERIFY(shownNotices().isEmpty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Die Datenbank wurde erfolgreich")),
             qPrintable(boxes.lastText()));
    QVERIFY(window.closeDocument(false));
}

KVX_TEST_MAIN_SERVICES(TstMainWindowExport, KvxTest::DocumentApp)

#include "tst_mainwindowexport.moc"

// The window's company-list actions: text export and import through the
// options dialog, and the mobile device's list after its one question.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxexportoptionsdialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened gives the bytes "missing", so a failed comparison tells it apart
// from a file that exists but is empty.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// Appends one firm row, fills its type and company, and submits it. The QVERIFY checks return only
// from this helper: a failure here marks the test as failed, but the calling test still runs on.
void addFirm(KVXDocument *document, const QString &type, const QString &company)
{
    const int row = KvxTest::shownValue(document->appendCompany2());
    QVERIFY(document->modelCompany2()->setFieldData(row, "type", type));
    QVERIFY(document->modelCompany2()->setFieldData(row, "company", company));
    QVERIFY(document->modelCompany2()->submitAll());
}

// Clicks OK in the options dialog once it shows; a dialog that stays open
// after it (a failed run) is cancelled, as the user would.
struct OptionsAnswer
{
    // Both flags are needed: leftOpen is also false when no dialog ever came up, so the tests
    // check shown first.
    bool shown = false;
    bool leftOpen = false;
    QString title;

    // Must be called before the action is triggered, because trigger() returns only once the modal
    // dialog has ended. The callback holds this pointer, so the object has to outlive that call.
    // One call answers one dialog; a second dialog takes a second answer object.
    void arm()
    {
        KvxTest::whenModal<KVXExportoptionsDialog>([this](KVXExportoptionsDialog *dialog) {
            shown = true;
            title = dialog->windowTitle();
            dialog->findChild<QPushButton *>("ok")->click();
            // click() runs the dialog's OK handling before it returns, so visibility here already
            // tells how the run ended. Without the reject() below, a dialog still open would keep
            // the test waiting.
            leftOpen = dialog->isVisible();
            if (leftOpen)
                dialog->reject();
        });
    }
};

using KvxTest::fileCount;

} // namespace

// Qt Test runs these slots in the order declared, with init() and cleanup() around each test and
// around each data row. The folder, settings and message responder are made afresh each time; only
// the window is carried over.
class TstCompanyExchange : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void exportThroughWindow();
    void importThroughWindow();
    void failedImportThroughWindow();
    void ownListComesBackWhole();
    void mobileListAsksOnce_data();
    void mobileListAsksOnce();

private:
    // One window for every test, found as a new one starts: with a new
    // untitled document.
    KVXMainWindow &testWindow();

    // Created in init() and deleted in cleanup(), so it is valid only while a test runs.
    QTemporaryDir *m_dir = nullptr;
    std::unique_ptr<KVXMainWindow> m_window;
    // Set by testWindow() and cleared by cleanup(), which closes a document only if the test asked
    // for the window. When it is true, m_window is not null.
    bool m_windowUsed = false;
};

void TstCompanyExchange::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

// The first call builds the window; each later call keeps it and asks it for a new document. Call
// it once per test, since a second call would replace the document in use.
KVXMainWindow &TstCompanyExchange::testWindow()
{
    if (!m_window) {
        m_window = std::make_unique<KVXMainWindow>();
    } else {
        // Recorded as a failure of the test; its own checks then fail too.
        QTest::qVerify(m_window->newDocument(), "newDocument()", "no new document", __FILE__,
                       __LINE__);
    }
    m_windowUsed = true;
    return *m_window;
}

void TstCompanyExchange::init()
{
    // Clearing comes first: it drops the export options an earlier test stored, and would also
    // drop the language if that were set before it.
    QSettings().clear();
    QSettings().setValue("language", 42);
    m_dir = new QTemporaryDir;
    // A box that no test expects is logged and answered with Ok, so the run goes on instead of
    // waiting for a user.
    KVXMessage::setResponder([](const KVXMessage::Request &request) {
        qWarning("unexpected message box: %s: %s", qPrintable(request.title),
                 qPrintable(request.text));
        return QMessageBox::Ok;
    });
}

void TstCompanyExchange::cleanup()
{
    // The test's document may lie in the test's folder, which goes now.
    if (m_windowUsed)
        m_window->closeDocument(false);
    m_windowUsed = false;
    KVXMessage::setResponder({});
    // The folder of a failed test stays on disk so its files can be looked at. This has to be set
    // before the delete, as the destructor does the removing.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstCompanyExchange::exportThroughWindow()
{
    KVXMainWindow &window = testWindow();
    addFirm(window.document(), "Elektro", "Muster GmbH");
    // The 59 is the character code of the semicolon that separates the two fields in the expected
    // file.
    QSettings().setValue("exportoptions_companylist", "2,59,type,company");
    const QString path = m_dir->filePath("firmen.csv");
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    OptionsAnswer answer;
    answer.arm();
    window.findChild<QAction *>("actionEntryExportTextCompany")->trigger();
    QVERIFY(answer.shown);
    QVERIFY(!answer.leftOpen);
    QCOMPARE(answer.title, QStringLiteral("Firmenliste export"));
    // One line only: the persons a new document already holds, such as Bauherr, are not written
    // with these options.
    QCOMPARE(readBytes(path), QByteArray("Elektro;Muster GmbH\r\n"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));
    // A failed check returns before this line, which is why cleanup() closes the document as well.
    // After a passing test the call is therefore made twice.
    window.closeDocument(false);
}

void TstCompanyExchange::importThroughWindow()
{
    const QString path = m_dir->filePath("ein.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The byte F6 is ö in Latin-1, not valid UTF-8, and must arrive as "Köln". The quotes keep
        // the semicolon of "A;B" inside one field. The leading 1 or 2 is the row's category. The
        // inner block closes the file, so its bytes are written out before the import reads it.
        file.write("1;Bauherr;Stadt K\xF6ln\r\n2;Elektro;\"A;B\"\r\n");
    }
    KVXMainWindow &window = testWindow();
    QSettings().setValue("exportoptions_companylist", "3,59,type,company");
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    OptionsAnswer answer;
    answer.arm();
    window.findChild<QAction *>("actionEntryImportTextCompany")->trigger();
    QVERIFY(answer.shown);
    QVERIFY(!answer.leftOpen);
    QCOMPARE(answer.title, QStringLiteral("Firmenliste Importieren"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                            "Neu in \"Gewerke / Baufirmen\": 1\n"
                            "Überschrieben: Bauherr (Firma)"));
    QCOMPARE(KvxTest::queryRows("SELECT category, type, company FROM company WHERE category > 0 "
                                "ORDER BY id"),
             QStringLiteral("1|Bauherr|Stadt Köln 1|Bauleitung| 1|Architekt| 2|Elektro|A;B"));
    QCOMPARE(window.document()->modelCompany2()->rowCount(QModelIndex(), true), 1);
    window.closeDocument(false);
}

void TstCompanyExchange::failedImportThroughWindow()
{
    KVXMainWindow &window = testWindow();
    addFirm(window.document(), "Elektro", "Muster GmbH");
    const QString saved = m_dir->filePath("doc.wj2");
    // Saved before the import so that the file gives a row count to compare with afterwards.
    QVERIFY(!KvxTest::shown(window.document()->save(saved)));
    const int before = fileCount(saved, "SELECT count(*) FROM company");

    const QString path = m_dir->filePath("kaputt.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first two lines are well formed, one for each category. The third has text after its
        // closing quote, so the import fails only after good lines have gone by.
        file.write("2;Dach;Neu\r\n1;Statik;Ing\r\n2;\"x\"y\r\n");
    }
    QSettings().setValue("exportoptions_companylist", "3,59,type,company");
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    OptionsAnswer answer;
    answer.arm();
    window.findChild<QAction *>("actionEntryImportTextCompany")->trigger();
    QVERIFY(answer.shown);
    QVERIFY(answer.leftOpen);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Import"));
    // The reason and the line the import stopped at.
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Fehler bei import!\nDie Datei konnte nicht richtig verarbeitet "
                            "werden\n\nZeile 3: Ein Anführungszeichen ist nicht geschlossen oder "
                            "steht an falscher Stelle.\nEs wurde nichts importiert."));
    QCOMPARE(window.document()->modelCompany2()->rowCount(QModelIndex(), true), 1);

    QVERIFY(!KvxTest::shown(window.document()->save()));
    QCOMPARE(fileCount(saved, "SELECT count(*) FROM company"), before);
    QCOMPARE(fileCount(saved, "SELECT count(*) FROM company WHERE type IN ('Dach', 'Statik')"), 0);
    window.closeDocument(false);
}

// The window's own list with a second builder-owner after the fixed row,
// exported and imported into a new document: every person is there again.
void TstCompanyExchange::ownListComesBackWhole()
{
    KVXMainWindow &window = testWindow();
    KVXDocument *document = window.document();
    // Row 0 is the Bauherr row that a new document starts with.
    KVXSqlTableModel *list1 = document->modelCompany1();
    QVERIFY(list1->setFieldData(0, "lastname", "Bäumer"));
    QVERIFY(list1->setFieldData(0, "email", "b@bau.de"));
    QVERIFY(list1->submitAll());
    const int further = KvxTest::shownValue(document->appendCompany1("Bauherr"));
    QVERIFY(further >= 0);
    QVERIFY(list1->setFieldData(further, "firstname", "Jörg"));
    QVERIFY(list1->setFieldData(further, "lastname", "Müller"));
    QVERIFY(list1->setFieldData(further, "company", "Müller GmbH"));
    QVERIFY(list1->submitAll());
    addFirm(document, "Elektro", "Muster GmbH");
    // The id only orders the rows and is not selected, so the comparison needs the same persons in
    // the same order, not the same ids.
    const QString rows = QStringLiteral("SELECT category, type, firstname, lastname, company, "
                                        "email FROM company WHERE category > 0 ORDER BY id");
    const QString before = KvxTest::queryRows(rows);
    QSettings().setValue("exportoptions_companylist",
                         "3,59,type,firstname,lastname,company,street,plz,city,telephone,"
                         "telefax,mobile,email");
    const QString path = m_dir->filePath("eigene.csv");
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    OptionsAnswer answer;
    answer.arm();
    window.findChild<QAction *>("actionEntryExportTextCompany")->trigger();
    QVERIFY(answer.shown && !answer.leftOpen);

    window.closeDocument(false);
    // The new document has only its starting rows, so whatever else the second query finds must
    // have come from the file.
    QVERIFY(window.newDocument());
    // The first queued path was used up by the export; the import's file dialog needs its own.
    files.queueAnswer(path);
    OptionsAnswer again;
    again.arm();
    window.findChild<QAction *>("actionEntryImportTextCompany")->trigger();
    QVERIFY(again.shown && !again.leftOpen);
    QCOMPARE(KvxTest::queryRows(rows), before);
    // Five rows were exported. The first Bauherr fills the starting row, the second is new,
    // Elektro is a new firm, and the unchanged Bauleitung and Architekt are the 2 already in the
    // list. That leaves three starting persons plus one, the 4 rows checked below.
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                            "Neu in \"Am Bau beteiligte Personen\": 1\n"
                            "Neu in \"Gewerke / Baufirmen\": 1\n"
                            "Überschrieben: Bauherr (Nachname, Email)\n"
                            "Nicht importiert, da schon in der Liste: 2"));
    QCOMPARE(window.document()->modelCompany1()->rowCount(QModelIndex(), true), 4);
    window.closeDocument(false);
}

void TstCompanyExchange::mobileListAsksOnce_data()
{
    // The buttons are passed as int, and QFETCH must name that same type; the test casts them
    // back.
    QTest::addColumn<int>("answer");
    QTest::newRow("yes writes the list") << int(QMessageBox::Yes);
    QTest::newRow("no writes nothing") << int(QMessageBox::No);
}

void TstCompanyExchange::mobileListAsksOnce()
{
    QFETCH(int, answer);
    KVXMainWindow &window = testWindow();
    addFirm(window.document(), "Elektro", "Muster GmbH");
    const QString path = m_dir->filePath("firmen.wjm");
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    // The braces matter: with round brackets the line would declare a function taking a parameter
    // named answer, not an object.
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    // Answers are used in order: the question gets Yes or No, and the closing message gets Ok.
    // After No the second answer is left over.
    boxes.queueAnswer(QMessageBox::StandardButton(answer));
    boxes.queueAnswer(QMessageBox::Ok);
    window.findChild<QAction *>("actionEntryExportPocketPCCompany")->trigger();

    int questions = 0;
    for (const KVXMessage::Request &request : boxes.requests())
        questions += request.icon == QMessageBox::Question ? 1 : 0;
    QCOMPARE(questions, 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Export"));
    QVERIFY(boxes.requests().first().text.startsWith("Bitte speichern Sie die Datei"));
    if (answer == QMessageBox::No) {
        QCOMPARE(boxes.requests().size(), 1);
        // After No the file dialog must not even open.
        QVERIFY(files.requests().isEmpty());
        QVERIFY(!QFile::exists(path));
    } else {
        QCOMPARE(boxes.requests().size(), 2);
        QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));
        QCOMPARE(files.requests().size(), 1);
        // Each entry takes five lines: type, company, an empty line, the category and another
        // empty line. Elektro thus gives "Elektro", "Muster GmbH", "", "2", "". Unlike the text
        // export above, this one holds the starting persons too.
        QCOMPARE(readBytes(path),
                 QByteArray("Bauherr\r\n\r\n\r\n1\r\n\r\n"
                            "Bauleitung\r\n\r\n\r\n1\r\n\r\n"
                            "Architekt\r\n\r\n\r\n1\r\n\r\n"
                            "Elektro\r\nMuster GmbH\r\n\r\n2\r\n\r\n"));
    }
    window.closeDocument(false);
}

// The .moc file is included below because a class with Q_OBJECT is defined in this .cpp file
// rather than in a header.
KVX_TEST_MAIN_SERVICES(TstCompanyExchange, KvxTest::DocumentApp)
#include "tst_companyexchange.moc"

// The company-list files: the separated text file written and read by the
// options dialog, and the mobile device's .wjm list, checked byte by byte and
// through the rows the document holds afterwards.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxcompanyfilereader.h"
#include "exchange/kvxexportoptionsdialog.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names are columns of the company table and at the same time the field names of the option
// string, so the text serves for SQL, for options and for filling rows by position. Changing the
// order changes the meaning of each value list passed to addCompany().
const QString FieldOrder = QStringLiteral("type,firstname,lastname,company,street,plz,city,"
                                          "telephone,telefax,mobile,email");

// A company through the document's own models; values in the order of FieldOrder.
void addCompany(KVXDocument *document, int list, const QStringList &values)
{
    // List 1 goes to modelCompany1, any other number to modelCompany2. At most eleven values fit,
    // one for each name in FieldOrder. A shorter list leaves the remaining fields as the new row
    // has them, and an empty one adds an empty company.
    KVXSqlTableModel *model = list == 1 ? document->modelCompany1() : document->modelCompany2();
    // Only the append for list 1 takes the type. value(0) gives an empty text for an empty list,
    // where at(0) would assert. A negative row means the append failed.
    const int row = list == 1 ? KvxTest::shownValue(document->appendCompany1(values.value(0)))
                              : KvxTest::shownValue(document->appendCompany2());
    QVERIFY(row >= 0);
    const QStringList names = FieldOrder.split(QLatin1Char(','));
    for (int i = 0; i < values.size(); ++i)
        QVERIFY(model->setFieldData(row, names.at(i), values.at(i)));
    QVERIFY(model->submitAll());
}

// row counts within the chosen list's model. A negative category takes the company out of exports
// and out of companies(), while the row keeps its place in the model, so that rows 0, 1 and 2 can
// be changed one after another.
void setCategory(KVXDocument *document, int list, int row, int category)
{
    KVXSqlTableModel *model = list == 1 ? document->modelCompany1() : document->modelCompany2();
    QVERIFY(model->setFieldData(row, QStringLiteral("category"), category));
    QVERIFY(model->submitAll());
}

// Reads the table through SQL and not through the models, so it shows what was really written. The
// columns of a row are joined by "|" and the rows by a blank, in the order of their ids, which
// puts added companies last.
QString companies(const QString &columns = QStringLiteral("category,type,company,lastname,plz"))
{
    return KvxTest::queryRows(
        QStringLiteral("SELECT %1 FROM company WHERE category > 0 ORDER BY id").arg(columns));
}

// The three fixed rows of a new document as companies() prints them with its default columns:
// category 1, the type, then empty company, last name and postcode.
const QString Defaults = QStringLiteral("1|Bauherr||| 1|Bauleitung||| 1|Architekt|||");

// "missing" stands for a file that cannot be opened, so that a test can tell no file from an empty
// one, which some exports rightly write.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// Replaces what the file held. It is closed on return, so the code under test finds it complete.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// One OK of the options dialog with the choices stored as the option string
// (lists, separator code, field names), the file dialog answered with path.
// Whether the dialog was accepted.
bool runOptions(KVXDocument *document, int mode, const QString &options, const QString &path,
                KVXFileDialog::Recorder *files = nullptr)
{
    // The dialog reads its choices from the store, so they must be there before it is built.
    // "3,59,type,company" means both lists (1 and 2 name a single one), the separator with code
    // 59, which is ";", and then the fields in their order.
    QSettings().setValue(QStringLiteral("exportoptions_companylist"), options);
    // A recorder answers while it lives: make one only when the caller has none.
    std::unique_ptr<KVXFileDialog::Recorder> own;
    if (!files) {
        own.reset(new KVXFileDialog::Recorder);
        files = own.get();
    }
    // An empty path stands for a file dialog the user cancelled.
    files->queueAnswer(path);
    // Mode 0 exports, mode 1 imports. The dialog is never shown: the click on its button runs the
    // whole job before it returns, and result() then tells whether the dialog accepted.
    KVXExportoptionsDialog dialog(document, mode);
    dialog.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    return dialog.result() == QDialog::Accepted;
}

// The text each failed import begins with. Tests also use it to tell a refusal from the message
// that there was nothing to import.
const QString ImportFailed
    = QStringLiteral("Fehler bei import!\nDie Datei konnte nicht richtig verarbeitet werden");

// The refusal of a file as the user reads it: the reason and the line.
QString refusedAt(int line, const QString &reason)
{
    return ImportFailed
        + QStringLiteral("\n\nZeile %1: %2\nEs wurde nichts importiert.").arg(line).arg(reason);
}

const QString QuoteMisplaced
    = QStringLiteral("Ein Anführungszeichen ist nicht geschlossen oder steht an falscher Stelle.");
const QString TooManyFields = QStringLiteral("Die Zeile hat mehr als 19 Felder.");

} // namespace

// Each test gets a new document in a new folder. Files go out and in through runOptions() or the
// mobile export, with message boxes and file dialogs answered by recorders. The outcome is read in
// three places: the bytes of the file, the rows in the database, and the text of the last box.
class TstCompanyFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportBytes();
    void exportSkipsNegativeCategories();
    void awkwardValuesReadBack_data();
    void awkwardValuesReadBack();
    void roundTripIntoFreshDocument();
    void twoLinesForOneFixedRow_data();
    void twoLinesForOneFixedRow();
    void unchangedFixedRowsImportNothing_data();
    void unchangedFixedRowsImportNothing();
    void shortLineKeepsWhatItDoesNotReach_data();
    void shortLineKeepsWhatItDoesNotReach();
    void everyFieldOrderComesBack_data();
    void everyFieldOrderComesBack();
    void exportWithoutTypeSaysSo_data();
    void exportWithoutTypeSaysSo();
    void reader_data();
    void reader();
    void readerAlone_data();
    void readerAlone();
    void splitting_data();
    void splitting();
    void failedImportChangesNothing();
    void failedSubmitRollsBack();
    void importWithoutListRefused();
    void mobileList();
    void mobileListValues();
    void namesTravelWhole_data();
    void namesTravelWhole();
    void dialogRestoresOptions();
    void dialogMovesFields();
    void exportWithoutSuffixGetsCsv();
    void reimportAsksAboutKnownCompanies_data();
    void reimportAsksAboutKnownCompanies();
    void reimportQuestionSaysWhatNoDoes_data();
    void reimportQuestionSaysWhatNoDoes();
    void longExportedListComesBack();
    void refusalNamesTheBoundAndTheLine();
    void fileBeyondTheSizeNamesAllBounds();
    void exportRefusesWhatTheImportCannotRead();
    void exportOffersToCutWhatWouldComeBackCut_data();
    void exportOffersToCutWhatWouldComeBackCut();
    void fifoIsRefusedAtOnce();
    void exportSaysWhyANameCannotBeWritten_data();
    void exportSaysWhyANameCannotBeWritten();
    void screenshot();

private:
    // Both start null and are filled by openNewDocument() in init(), so they are valid within one
    // test or data row. A test that needs an empty document closes this one and calls
    // newDocument() on the same object.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstCompanyFiles::init()
{
    QSettings().clear();
    // A box no test has prepared for is answered with OK and logged, so that the run does not
    // stand waiting for a user. Tests that expect boxes put a recorder or a responder of their own
    // in place.
    KVXMessage::setResponder([](const KVXMessage::Request &request) {
        qWarning("unexpected message box: %s: %s", qPrintable(request.title),
                 qPrintable(request.text));
        return QMessageBox::Ok;
    });
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
}

void TstCompanyFiles::cleanup()
{
    // Goes first: some tests install a responder that captures their local variables by reference,
    // and those are gone by now. Closing the document must not call it.
    KVXMessage::setResponder({});
    KvxTest::closeDocument(m_dir, m_document);
}

// Checks the plain export byte by byte: the list number comes first because both lists are chosen,
// lines end in CR LF, an empty last field keeps its separator, and the umlauts are single bytes of
// Windows-1252.
void TstCompanyFiles::exportBytes()
{
    addCompany(m_document, 2, { "Elektro", "", "", "Muster GmbH" });
    addCompany(m_document, 2, { "Tiefbau", "", "", "Straßenbau Süd" });
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const QString path = m_dir->filePath("firmen.csv");
    QVERIFY(runOptions(m_document, 0, "3,59,type,company", path));
    // The literals are split after the escapes because a hex escape takes in all hex digits that
    // follow; the "e" after \xDF would become part of it.
    QCOMPARE(readBytes(path),
             QByteArray("1;Bauherr;\r\n1;Bauleitung;\r\n1;Architekt;\r\n"
                        "2;Elektro;Muster GmbH\r\n2;Tiefbau;Stra\xDF"
                        "enbau S\xFC"
                        "d\r\n"));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Export"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));

    // One list, tab, no field: an empty line per row.
    QVERIFY(runOptions(m_document, 0, "1,9,", path));
    // With a single list no list number is written, so with no field either, each of the three
    // fixed rows leaves just its line end.
    QCOMPARE(readBytes(path), QByteArray("\r\n\r\n\r\n"));
    // Neither list: an empty file, and success all the same.
    QSettings().setValue("exportoptions_companylist", "3,124,type");
    {
        // The boxes are unticked by hand on an open dialog, since a stored list choice of 0 would
        // open with both ticked.
        KVXFileDialog::Recorder files;
        files.queueAnswer(path);
        KVXExportoptionsDialog dialog(m_document, 0);
        dialog.findChild<QCheckBox *>("checkBoxCat1")->setChecked(false);
        dialog.findChild<QCheckBox *>("checkBoxCat2")->setChecked(false);
        dialog.findChild<QPushButton *>("ok")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(files.requests().first().caption, QStringLiteral("Firmenliste exportieren"));
        QCOMPARE(files.requests().first().filter, QStringLiteral("Export-Dateien (*.txt *.csv)"));
    }
    QCOMPARE(readBytes(path), QByteArray());
    // The choice is stored as it was made, the 0 for neither list included.
    QCOMPARE(QSettings().value("exportoptions_companylist").toString(),
             QStringLiteral("0,124,type"));

    // A cancelled file choice keeps the dialog open and says nothing.
    boxes.clear();
    // Nothing is written and no box appears: a cancel is the user's own choice and no failure.
    QVERIFY(!runOptions(m_document, 0, "3,59,type", QString()));
    QVERIFY(boxes.requests().isEmpty());
}

void TstCompanyFiles::exportSkipsNegativeCategories()
{
    addCompany(m_document, 2, { "Maler", "", "", "Alt" });
    addCompany(m_document, 2, { "Dach", "", "", "Neu" });
    // Takes Maler out of list 2 and, in the next line, row 1 of list 1, which is Bauleitung.
    // Neither may appear in the file.
    setCategory(m_document, 2, 0, -2);
    setCategory(m_document, 1, 1, -1);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const QString path = m_dir->filePath("firmen.txt");
    // The stored 0 names no list and still the file has rows of both with their list numbers: a
    // dialog opened on 0 starts with both lists ticked. The columns follow the chosen order,
    // company before type.
    QVERIFY(runOptions(m_document, 0, "0,59,company,type", path));
    QCOMPARE(readBytes(path), QByteArray("1;;Bauherr\r\n1;;Architekt\r\n2;Neu;Dach\r\n"));
}

// The import's file dialog lists *.txt and *.csv only.
void TstCompanyFiles::exportWithoutSuffixGetsCsv()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    QVERIFY(runOptions(m_document, 0, "3,59,type", m_dir->filePath("firmen"), &files));
    // The suffix comes from the file dialog's default suffix, so it is checked in the request as
    // well as in the file that results. That is why this test hands its own recorder to
    // runOptions().
    QCOMPARE(files.requests().first().defaultSuffix, QStringLiteral("csv"));
    QVERIFY(!QFile::exists(m_dir->filePath("firmen")));
    QCOMPARE(readBytes(m_dir->filePath("firmen.csv")),
             QByteArray("1;Bauherr\r\n1;Bauleitung\r\n1;Architekt\r\n"));
    // A name with a suffix of its own keeps it.
    QVERIFY(runOptions(m_document, 0, "3,59,type", m_dir->filePath("firmen.txt"), &files));
    QVERIFY(QFile::exists(m_dir->filePath("firmen.txt")));
}

// known stands for the two companies the document already holds. After "Ja" they are there twice,
// after "Nein" once, and in both cases the new Maler line is added; a cancel adds nothing, not
// even the new line.
void TstCompanyFiles::reimportAsksAboutKnownCompanies_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("rows");
    const QString known = QStringLiteral("2|Elektro|Muster GmbH|| 2|Dach|Neu||");
    QTest::newRow("Ja: all lines, the known ones twice")
        << int(QMessageBox::Yes) << true
        << Defaults + " " + known + " " + known + " 2|Maler|Farbe||";
    QTest::newRow("Nein: only the new line")
        << int(QMessageBox::No) << true << Defaults + " " + known + " 2|Maler|Farbe||";
    QTest::newRow("Abbrechen: nothing")
        << int(QMessageBox::Cancel) << false << Defaults + " " + known;
}

// Importing the file just exported would add every company again, except
// the three fixed rows, which it overwrites: the import says how many lines
// name companies already there before it adds anything.
void TstCompanyFiles::reimportAsksAboutKnownCompanies()
{
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, rows);
    addCompany(m_document, 2, { "Elektro", "", "", "Muster GmbH" });
    addCompany(m_document, 2, { "Dach", "", "", "Neu" });
    const QString path = m_dir->filePath("firmen.csv");
    {
        // The block ends this recorder before the import, so that the export's success box is not
        // counted among the import's.
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        QVERIFY(runOptions(m_document, 0, "3,59,type,company", path));
    }
    QByteArray bytes = readBytes(path);
    bytes += "2;Maler;Farbe\r\n";
    writeBytes(path, bytes);

    // The same answer goes to each box, so the closing message gets it too. Only the first box,
    // the question, depends on it.
    KVXMessage::Recorder boxes(static_cast<QMessageBox::StandardButton>(answer));
    QCOMPARE(runOptions(m_document, 1, "3,59,type,company", path), accepted);
    QVERIFY(!boxes.requests().isEmpty());
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
    // Six lines: three fixed rows, the two companies already in the list, and Maler. The fixed
    // rows are no known companies in this sense, so the count is 2 and not 5.
    QVERIFY2(boxes.requests().first().text.startsWith(
                 QStringLiteral("2 von 6 Zeilen der Datei nennen Firmen, die es in der Liste "
                                "schon gibt.")),
             qPrintable(boxes.requests().first().text));
    // A cancel is no failure: no error box follows.
    QCOMPARE(boxes.requests().size(), accepted ? 2 : 1);
    QCOMPARE(companies("category,type,company,lastname,plz"), rows);
}

// changes is appended to the exported file, and no is the line of the question that explains the
// answer "Nein". The two rows cover a "Nein" that does nothing and one that still adds a company
// and changes a fixed row.
void TstCompanyFiles::reimportQuestionSaysWhatNoDoes_data()
{
    QTest::addColumn<QByteArray>("changes"); // appended to the exported file
    QTest::addColumn<bool>("bauherrChanged");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("rows"); // after "Nein"
    QString ten;
    for (int i = 0; i < 10; ++i)
        ten += QStringLiteral(" 1|Statik|Büro %1||").arg(i);
    QTest::newRow("the list exported just now: Nein changes nothing")
        << QByteArray() << false
        << "Nein: nichts importieren; die übrigen Zeilen stimmen mit der Liste schon überein."
        << Defaults + ten;
    QTest::newRow("one company more, Bauherr changed")
        << QByteArray("Vermessung;Geo\r\n") << true
        << "Nein: nur die übrigen Zeilen importieren; das fügt 1 Firma hinzu und ändert 1 der "
           "festen Einträge (Bauherr, Bauleitung, Architekt)."
        << QStringLiteral("1|Bauherr|Stadt||") + QStringLiteral(" 1|Bauleitung||| 1|Architekt|||")
            + ten + QStringLiteral(" 1|Vermessung|Geo||");
}

// A list of ten companies and the three fixed rows is exported and read
// back: the three fixed rows are no new companies. What the question says
// "Nein" does is what it does.
void TstCompanyFiles::reimportQuestionSaysWhatNoDoes()
{
    QFETCH(QByteArray, changes);
    QFETCH(bool, bauherrChanged);
    QFETCH(QString, no);
    QFETCH(QString, rows);
    for (int i = 0; i < 10; ++i)
        addCompany(m_document, 1, { "Statik", "", "", QStringLiteral("Büro %1").arg(i) });
    const QString path = m_dir->filePath("liste1.csv");
    {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        // With list 1 alone the lines carry no list number, so the first one is "Bauherr;". The
        // check after the export makes sure of it, because the replacement further down would
        // otherwise find nothing and change nothing.
        QVERIFY(runOptions(m_document, 0, "1,59,type,company", path));
    }
    QByteArray bytes = readBytes(path);
    QVERIFY(bytes.startsWith("Bauherr;\r\n"));
    if (bauherrChanged)
        bytes.replace("Bauherr;\r\n", "Bauherr;Stadt\r\n");
    writeBytes(path, bytes + changes);

    // Adding the ten companies has marked the document as modified. The mark is cleared here so
    // that a later one can only come from the import.
    clearDocumentModified();
    KVXMessage::Recorder boxes(QMessageBox::No);
    QVERIFY(runOptions(m_document, 1, "1,59,type,company", path));
    // Closing asks to save only when the import changed the document.
    QCOMPARE(KVXDocumentModified::isMarked(), !no.startsWith(QStringLiteral("Nein: nichts")));
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
    const QString question = boxes.requests().first().text;
    // 13 lines are three fixed rows and ten companies; the extra Vermessung makes 14. Of those 14,
    // one is added and one changes Bauherr, which leaves the 12 the closing message counts as not
    // imported: ten known companies and two fixed rows that stayed the same.
    QVERIFY2(question.startsWith(QStringLiteral("10 von %1 Zeilen der Datei nennen Firmen, die es "
                                                "in der Liste schon gibt.")
                                     .arg(changes.isEmpty() ? 13 : 14)),
             qPrintable(question));
    QVERIFY2(question.contains(QLatin1Char('\n') + no + QLatin1Char('\n')), qPrintable(question));
    QCOMPARE(companies(), rows);
    // What the end says is what happened.
    QCOMPARE(boxes.lastText(),
             no.startsWith(QStringLiteral("Nein: nichts"))
                 ? QStringLiteral("Es wurde nichts importiert: die Firmen der Datei stehen schon "
                                  "in der Liste.")
                 : QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                                  "Neu in \"Am Bau beteiligte Personen\": 1\n"
                                  "Überschrieben: Bauherr (Firma)\n"
                                  "Nicht importiert, da schon in der Liste: 12"));
}

// What the program exports it imports again: a list far longer than any
// real one, with a line break in a value, comes back whole into a new
// document, in seconds; the document file holds every company once.
void TstCompanyFiles::longExportedListComesBack()
{
    // Half the number of lines the import accepts, so the size itself is no reason for a refusal.
    const int count = 100000;
    {
        // The rows go in through SQL, as adding so many through the models one at a time would
        // take far longer. One transaction and one prepared statement keep it quick. The ids start
        // at 1000 to stay clear of the fixed rows.
        QSqlQuery insert(*KVXDocument::database());
        QVERIFY(insert.exec("BEGIN"));
        QVERIFY(insert.prepare("INSERT INTO company (id, category, type, firstname, lastname, "
                               "company, street, plz, city, telephone, telefax, mobile, email) "
                               "VALUES (:id, 2, :type, '', '', :company, :street, '', 'Köln', "
                               "'', '', '', '')"));
        for (int i = 0; i < count; ++i) {
            insert.bindValue(":id", 1000 + i);
            insert.bindValue(":type", QStringLiteral("Gewerk %1").arg(i % 7));
            // The separator inside the name makes the export quote this field in each line. One
            // row, number 4711, also has a line break in its street, so that a record runs over
            // two lines of the file.
            insert.bindValue(":company", QStringLiteral("Firma; Nr. %1").arg(i));
            insert.bindValue(":street",
                             i == 4711 ? QStringLiteral("Hauptstr. 1\nHinterhaus")
                                       : QStringLiteral("Weg %1").arg(i));
            QVERIFY(insert.exec());
        }
        QVERIFY(insert.exec("COMMIT"));
        // The model does not know of rows written past it. select() reads the table again, and
        // fetchAll() loads the rows an SQL model would otherwise fetch only in part.
        m_document->modelCompany2()->select();
        m_document->modelCompany2()->fetchAll();
    }
    const QString columns = QStringLiteral("category,type,company,street,city");
    const QString path = m_dir->filePath("lang.csv");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 0, "3,59,type,company,street,city", path));
    QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));

    // Importing into a new document means that none of the companies is known yet, so no question
    // about duplicates interrupts the run.
    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->newDocument());
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(runOptions(m_document, 1, "3,59,type,company,street,city", path),
             qPrintable(boxes.lastText()));
    const qint64 elapsed = clock.elapsed();
    // The three lines not imported are the fixed rows, which were exported as they stood and so
    // change nothing.
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                            "Neu in \"Gewerke / Baufirmen\": 100000\n"
                            "Nicht importiert, da schon in der Liste: 3"));
    qInfo("%d companies imported in %lld ms", count, elapsed);
    // The bound of a minute is far above a normal run. It is there to catch an import whose time
    // grows with the square of the lines.
    QVERIFY2(elapsed < 60000, qPrintable(QString::number(elapsed)));
    // The counts below are read from the saved file and not from the open document, so the save
    // has to come first.
    const QString saved = m_dir->filePath("lang.wj2");
    QVERIFY(!KvxTest::shown(m_document->save(saved)));
    QCOMPARE(KvxTest::sqlite(saved, "SELECT count(*) FROM company WHERE category = 2"),
             QString::number(count));
    // One more than the companies added: the three fixed rows share the empty name, which counts
    // once.
    QCOMPARE(KvxTest::sqlite(saved, "SELECT count(DISTINCT company) FROM company"),
             QString::number(count + 1));
    QCOMPARE(KvxTest::sqlite(saved, "SELECT street FROM company WHERE company = 'Firma; Nr. 4711'"),
             QStringLiteral("Hauptstr. 1\nHinterhaus"));
    QCOMPARE(
        KvxTest::sqlite(saved, "SELECT street FROM company WHERE company = 'Firma; Nr. 99999'"),
        QStringLiteral("Weg 99999"));
}

// Past the bound of lines the import refuses the file, names the bound and
// the line, and takes nothing in.
void TstCompanyFiles::refusalNamesTheBoundAndTheLine()
{
    QByteArray bytes;
    bytes.reserve(200001 * 12);
    for (int i = 0; i < 200001; ++i)
        bytes += "Firma " + QByteArray::number(i) + "\r\n";
    const QString path = m_dir->filePath("zuviel.csv");
    writeBytes(path, "\r\n" + bytes);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!runOptions(m_document, 1, "2,59,company", path));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(),
             refusedAt(200002, QStringLiteral("Die Datei hat mehr als 200000 Zeilen.")));
    QCOMPARE(companies(), Defaults);
}

// 100,000 lines of 700 characters keep to the bounds of lines and of line
// length and still pass the size: the refusal says all three bounds.
void TstCompanyFiles::fileBeyondTheSizeNamesAllBounds()
{
    // 702 bytes a line, the line end included, make 70,200,000 bytes in all. 64 MB are 67,108,864,
    // so the size is the only bound this file passes.
    QByteArray bytes;
    bytes.reserve(100000 * 702);
    const QByteArray line = QByteArray(700, 'f') + "\r\n";
    for (int i = 0; i < 100000; ++i)
        bytes += line;
    const QString path = m_dir->filePath("breit.csv");
    writeBytes(path, bytes);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!runOptions(m_document, 1, "2,59,company", path));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(
                 QStringLiteral("Die Datei ist größer als 64 MB. Eine Firmenliste darf höchstens "
                                "64 MB groß sein und höchstens 200000 Zeilen von je höchstens "
                                "100000 Zeichen haben.")),
             qPrintable(boxes.lastText()));
    QCOMPARE(companies(), Defaults);
}

// A list whose file would pass 64 MB, every value within its column, is not
// exported: the import would refuse it. No file is left.
void TstCompanyFiles::exportRefusesWhatTheImportCannotRead()
{
    {
        // The rows are put in by SQL in one transaction, as in the test of the long list, and the
        // model is made to read them afterwards.
        QSqlQuery insert(*KVXDocument::database());
        QVERIFY(insert.exec("BEGIN"));
        QVERIFY(insert.prepare("INSERT INTO company (id, category, type, firstname, lastname, "
                               "company, street, plz, city, telephone, telefax, mobile, email) "
                               "VALUES (:id, 2, :a, :a, :a, :b, :b, :c, :a, :a, :a, :a, :b)"));
        // Quotes, each written twice and the value quoted: 40,000 lines of
        // some 1,700 characters.
        const QString a(64, QLatin1Char('"'));
        const QString b(128, QLatin1Char('"'));
        const QString c(16, QLatin1Char('"'));
        // A value of n quotes is written as 2n + 2 characters. Seven fields of 64, three of 128
        // and one of 16 thus take 910 + 774 + 34 characters; with ten separators and the line end
        // that is 1,730 a line, or 69,200,000 bytes for 40,000 lines, just past the bound.
        for (int i = 0; i < 40000; ++i) {
            insert.bindValue(":id", 1000 + i);
            insert.bindValue(":a", a);
            insert.bindValue(":b", b);
            insert.bindValue(":c", c);
            QVERIFY(insert.exec());
        }
        QVERIFY(insert.exec("COMMIT"));
        m_document->modelCompany2()->select();
        m_document->modelCompany2()->fetchAll();
    }
    const QString path = m_dir->filePath("gross.csv");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!runOptions(m_document, 0, "2,59," + FieldOrder, path));
    QCOMPARE(boxes.requests().size(), 1);
    // The refusal must come before a file is left behind: a list that cannot be read back is worse
    // than none, as the user would notice only at the import.
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Die Datei würde größer als 64 MB.")),
             qPrintable(boxes.lastText()));
    QVERIFY(!QFile::exists(path));
}

// Each row gives a company, the answer to the question, the line that names the long value, the
// bytes of the file and the value a later import stores. An empty named means that no question may
// come, an empty written that no file may appear.
void TstCompanyFiles::exportOffersToCutWhatWouldComeBackCut_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("values"); // in the order of FieldOrder
    QTest::addColumn<int>("answer"); // to the question, when one comes
    QTest::addColumn<QString>("named"); // empty: no question
    QTest::addColumn<QByteArray>("written"); // empty: no file
    QTest::addColumn<QString>("readBack"); // what an import of the file stores
    const QString f130(130, QLatin1Char('F'));
    // The warning shortens a long value to 60 characters and an ellipsis but states its true
    // length of 130 and the 128 the field holds.
    QTest::newRow("a company name of 130 characters, exported cut")
        << "2,59,type,company" << QStringList { "Elektro", "", "", f130 } << int(QMessageBox::Yes)
        << "Firma \"" + QString(60, QLatin1Char('F')) + "…\": 130 Zeichen, das Feld fasst 128"
        << "Elektro;" + QByteArray(128, 'F') + "\r\n"
        << QString(128, QLatin1Char('F'));
    // Left uncut, the file holds all 130 characters, and the import then cuts them to 128. The
    // value read back is the same as in the row above; only the file differs.
    QTest::newRow("a company name of 130 characters, exported as it stands")
        << "2,59,type,company" << QStringList { "Elektro", "", "", f130 } << int(QMessageBox::No)
        << "Firma \"" + QString(60, QLatin1Char('F')) + "…\": 130 Zeichen, das Feld fasst 128"
        << "Elektro;" + QByteArray(130, 'F') + "\r\n"
        << QString(128, QLatin1Char('F'));
    // The house is two halves of UTF-16 at places 128 and 129.
    const QString house
        = QString(127, QLatin1Char('F')) + QStringLiteral("🏠") + QStringLiteral("x");
    // 127 letters, the two halves of the house and an "x" make 130 code units. A cut at 128 would
    // keep one half of the pair, so the value ends after the 127 letters.
    QTest::newRow("a character outside the basic plane at the cut is dropped whole")
        << "2,59,type,company" << QStringList { "Elektro", "", "", house } << int(QMessageBox::Yes)
        << "Firma \"" + QString(60, QLatin1Char('F')) + "…\": 130 Zeichen, das Feld fasst 128"
        << "Elektro;" + QByteArray(127, 'F') + "\r\n"
        << QString(127, QLatin1Char('F'));
    // Characters a reader sees as one, made of several code points, at the
    // cut: the cut keeps all of each or none; cut inside, the accent would go
    // and the letter stay, half a flag would stand as a letter symbol, a
    // family would lose a member.
    const QList<QPair<const char *, QString>> clusters = {
        { "an e with a combining accent", QStringLiteral("e\u0301") },
        { "a flag", QStringLiteral("\U0001F1E9\U0001F1EA") },
        { "a family joined by zero-width joiners",
          QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") },
        { "a thumb with its skin tone", QStringLiteral("\U0001F44D\U0001F3FD") },
    };
    for (const auto &cluster : clusters) {
        // The character's last code unit is the 129th, one past the field.
        const int before = 129 - int(cluster.second.size());
        // The length is 130 whatever the cluster's size: the letters before it and the cluster
        // reach unit 129, and the "x" follows. For the flag with its four units that is 125 + 4 +
        // 1, and for the family with eight 121 + 8 + 1.
        const QString value
            = QString(before, QLatin1Char('F')) + cluster.second + QStringLiteral("x");
        const QString named
            = "Firma \"" + QString(60, QLatin1Char('F')) + "…\": 130 Zeichen, das Feld fasst 128";
        // Once the cluster is dropped only plain letters remain, so the file is in the code page
        // and has no byte order mark.
        QTest::addRow("%s at the cut is dropped whole", cluster.first)
            << "2,59,type,company" << QStringList { "Elektro", "", "", value }
            << int(QMessageBox::Yes) << named << "Elektro;" + QByteArray(before, 'F') + "\r\n"
            << QString(before, QLatin1Char('F'));
        // Where the field holds it, it comes whole.
        const QString fits
            = QString(before - 1, QLatin1Char('F')) + cluster.second + QStringLiteral("xy");
        // One letter fewer puts the cluster's last unit at place 128, just inside the field, so it
        // stays and the "xy" goes. As the code page does not hold the cluster, the file is UTF-8
        // and starts with a byte order mark.
        QTest::addRow("%s just before the cut is kept whole", cluster.first)
            << "2,59,type,company" << QStringList { "Elektro", "", "", fits }
            << int(QMessageBox::Yes) << named
            << QByteArray("\xEF\xBB\xBF") + "Elektro;"
                + (QString(before - 1, QLatin1Char('F')) + cluster.second).toUtf8() + "\r\n"
            << QString(before - 1, QLatin1Char('F')) + cluster.second;
    }
    const QString houseAt60
        = QString(59, QLatin1Char('G')) + QStringLiteral("🏠") + QString(80, QLatin1Char('G'));
    // Here the pair stands at places 60 and 61, where the warning shortens the value. It shows 59
    // letters and the ellipsis instead of half a character. The length is 59 + 2 + 80 = 141.
    QTest::newRow("a character outside the basic plane stays whole in the warning")
        << "2,59,type,company" << QStringList { "Elektro", "", "", houseAt60 }
        << int(QMessageBox::Cancel)
        << "Firma \"" + QString(59, QLatin1Char('G')) + "…\": 141 Zeichen, das Feld fasst 128"
        << QByteArray() << QString();
    QTest::newRow("a company name of 130 characters, cancelled")
        << "2,59,type,company" << QStringList { "Elektro", "", "", f130 }
        << int(QMessageBox::Cancel)
        << "Firma \"" + QString(60, QLatin1Char('F')) + "…\": 130 Zeichen, das Feld fasst 128"
        << QByteArray() << QString();
    // The cut applies to the value and not to its written form: 16 characters of the postcode are
    // kept, and the quotes that the separator makes necessary come on top of them.
    QTest::newRow("a postcode of 17 characters with the separator, cut inside the quotes")
        << "2,59,company,plz" << QStringList { "", "", "", "Muster GmbH", "", "1234;678901234567" }
        << int(QMessageBox::Yes)
        << "Postleitzahl \"1234;678901234567\": 17 Zeichen, das Feld fasst 16"
        << QByteArray("Muster GmbH;\"1234;67890123456\"\r\n") << QStringLiteral("1234;67890123456");
    // The bound itself is still allowed, so 128 characters raise no question.
    QTest::newRow("a company name of exactly 128 characters")
        << "2,59,type,company" << QStringList { "Elektro", "", "", QString(128, QLatin1Char('F')) }
        << int(QMessageBox::Ok) << QString() << "Elektro;" + QByteArray(128, 'F') + "\r\n"
        << QString();
    // The long company name is not among the chosen fields, so it can neither be cut nor be worth
    // a warning.
    QTest::newRow("a long value in a field not exported")
        << "2,59,type" << QStringList { "Elektro", "", "", QString(300, QLatin1Char('F')) }
        << int(QMessageBox::Ok) << QString() << QByteArray("Elektro\r\n") << QString();
}

// A value longer than the import takes does not stop the export: one
// question names it before anything is written, and the file then holds it
// as the import would read it back; a cancel writes nothing.
void TstCompanyFiles::exportOffersToCutWhatWouldComeBackCut()
{
    QFETCH(QString, options);
    QFETCH(QStringList, values);
    QFETCH(int, answer);
    QFETCH(QString, named);
    QFETCH(QByteArray, written);
    QFETCH(QString, readBack);
    addCompany(m_document, 2, values);
    const QString path = m_dir->filePath("firmen.csv");
    QList<KVXMessage::Request> asked;
    bool fileAtQuestion = false;
    // A recorder gives one answer to all boxes, which does not do here. This responder knows the
    // question by its cancel button, gives it the row's answer and notes whether the file was
    // there at that moment; other boxes get OK.
    KVXMessage::setResponder([&](const KVXMessage::Request &request) {
        asked << request;
        if (request.buttons & QMessageBox::Cancel) {
            fileAtQuestion = QFile::exists(path);
            return QMessageBox::StandardButton(answer);
        }
        return QMessageBox::Ok;
    });
    const bool accepted = runOptions(m_document, 0, options, path);
    QCOMPARE(accepted, !written.isEmpty());
    // For a row without a file the "missing" of readBytes() is expected, so an empty file left
    // behind would fail the check too.
    QCOMPARE(readBytes(path), written.isEmpty() ? QByteArray("missing") : written);
    if (named.isEmpty()) {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.last().text, QStringLiteral("Export wurde erfolgreich abgeschlossen!"));
        return;
    }
    // The question has to come before the first byte is written, or a cancel would leave a file or
    // would already have replaced an old one.
    QVERIFY(!fileAtQuestion);
    const KVXMessage::Request question = asked.first();
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.buttons, QMessageBox::No | QMessageBox::Yes | QMessageBox::Cancel);
    // Cancel is the default, so a careless Enter writes nothing.
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    QCOMPARE(question.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Gekürzt exportieren"));
    QCOMPARE(question.buttonTexts.value(QMessageBox::No),
             QStringLiteral("Unverändert exportieren"));
    QVERIFY2(question.text.contains(QStringLiteral("Unverändert exportieren: die Datei enthält "
                                                   "diese Werte ganz; ein späterer Import kürzt "
                                                   "sie.")),
             qPrintable(question.text));
    // The long value must have a line of its own in the question; the line breaks on both sides
    // make sure that nothing is added to it.
    QVERIFY2(question.text.startsWith(QStringLiteral("Diese Werte (1) sind länger als ihr Feld"))
                 && question.text.contains(QLatin1Char('\n') + named + QLatin1Char('\n')),
             qPrintable(question.text));
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(asked.size(), 1);
        return;
    }
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.last().text,
             answer == QMessageBox::Yes
                 ? QStringLiteral("Export wurde erfolgreich abgeschlossen!\n\n"
                                  "1 Wert steht gekürzt in der Datei.")
                 : QStringLiteral("Export wurde erfolgreich abgeschlossen!\n\n"
                                  "1 Wert steht ungekürzt in der Datei; ein späterer Import "
                                  "kürzt ihn auf die Länge seines Feldes."));
    // Read back, the value is what the question said it would be.
    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(runOptions(m_document, 1, options, path));
    // The field under test is the last one in the option string, company or plz, so its name can
    // serve as the column to read. The new document has one company in list 2, which makes the
    // query give a single value.
    const QString field = options.section(QLatin1Char(','), -1);
    const QString stored = KvxTest::queryRows(
        QStringLiteral("SELECT %1 FROM company WHERE category = 2").arg(field));
    QCOMPARE(stored, readBack);
}

// A FIFO picked in the file dialog is refused at once, with the reason,
// instead of waiting for a writer.
void TstCompanyFiles::fifoIsRefusedAtOnce()
{
    const QString path = m_dir->filePath("pipe.csv");
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runOptions(m_document, 1, "2,59,company", path));
    // Opening a FIFO for reading blocks until someone writes to it. The import must look at the
    // kind of file before it opens it, and the time limit shows that it did.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().startsWith(ImportFailed)
                 && boxes.lastText().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(boxes.lastText()));
    QCOMPARE(companies(), Defaults);
}

// The three obstacles are tried for both exports, which must report them alike. A FIFO and a
// folder are explained in a second sentence; for the read-only folder the message ends after the
// first, hence the empty reason.
void TstCompanyFiles::exportSaysWhyANameCannotBeWritten_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("reason");
    const QString notPlain
        = QStringLiteral("\nUnter diesem Namen liegt keine gewöhnliche Datei, sondern %1.");
    for (const bool mobile : { false, true }) {
        const char *list = mobile ? "mobile device's list" : "text list";
        QTest::addRow("%s, FIFO", list) << mobile << "fifo" << notPlain.arg("eine Pipe");
        QTest::addRow("%s, folder", list) << mobile << "folder" << notPlain.arg("ein Ordner");
        QTest::addRow("%s, read-only folder", list) << mobile << "read-only folder" << QString();
    }
}

// A name the export cannot write is said before anything is written, and
// nothing is left at or beside it. Root writes into a read-only folder, so
// that row writes as "nobody" there.
void TstCompanyFiles::exportSaysWhyANameCannotBeWritten()
{
    QFETCH(bool, mobile);
    QFETCH(QString, plant);
    QFETCH(QString, reason);
    QTemporaryDir dir(QStringLiteral("/tmp/kvx-companyfiles-XXXXXX"));
    QVERIFY(dir.isValid());
    // QTemporaryDir makes its folder for the owner alone. The user "nobody" has to be able to pass
    // through it, or the export would fail here and not at the read-only folder inside it.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("Mappe"));
    QVERIFY(QDir().mkdir(folder));
    const QString path
        = folder + (mobile ? QStringLiteral("/firmen.wjm") : QStringLiteral("/firmen.csv"));
    if (plant == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (plant == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // The mode bits do not hold root back, so the row would prove nothing when the tests run as
    // root. The user is changed only in that one case.
    const bool asNobody = plant == QLatin1String("read-only folder") && ::geteuid() == 0;
    const struct passwd *nobody = asNobody ? ::getpwnam("nobody") : nullptr;
    QVERIFY(!asNobody || nobody);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    bool written = false;
    // Changes the effective user alone, so the process can go back to root afterwards. The outcome
    // is kept in written and checked only after the return: a check that failed in between would
    // leave the test, and the rest of the run would go on as "nobody".
    if (asNobody)
        QCOMPARE(::seteuid(nobody->pw_uid), 0);
    if (mobile) {
        KVXFileDialog::Recorder files;
        files.queueAnswer(path);
        written = KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document);
    } else {
        written = runOptions(m_document, 0, "3,59,type,company", path);
    }
    if (asNobody)
        QCOMPARE(::seteuid(0), 0);
    QVERIFY(!written);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path) + reason);
    // Hidden and system entries are listed too, since a FIFO counts as a system entry and a
    // temporary file might be hidden. Besides the planted obstacle itself nothing may be left.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot),
             plant == QLatin1String("read-only folder")
                 ? QStringList()
                 : QStringList { QFileInfo(path).fileName() });
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
}

// value is the type of a company named "x" in list 2. A field is quoted when it holds the
// separator or a line break, starts with a quote or consists of blanks; within such a field each
// quote is written twice.
void TstCompanyFiles::awkwardValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("separator inside") << "A;B" << QByteArray("2;\"A;B\";x\r\n") << "A;B";
    QTest::newRow("leading quote")
        << "\"Nord\" Bau" << QByteArray("2;\"\"\"Nord\"\" Bau\";x\r\n") << "\"Nord\" Bau";
    // A quote that is not at the start needs no quoting, as the reader takes it for a plain
    // character there.
    QTest::newRow("inner quote stays plain")
        << "Bau \"Nord\"" << QByteArray("2;Bau \"Nord\";x\r\n") << "Bau \"Nord\"";
    QTest::newRow("quote and separator") << "a\";b" << QByteArray("2;\"a\"\";b\";x\r\n") << "a\";b";
    // The line breaks are kept as they are, CR LF and LF alike, so one record covers three lines
    // of the file.
    QTest::newRow("line breaks stay, quoted")
        << "Zeile1\r\nZeile2\nZeile3" << QByteArray("2;\"Zeile1\r\nZeile2\nZeile3\";x\r\n")
        << "Zeile1\r\nZeile2\nZeile3";
    QTest::newRow("street with a back building")
        << "Hauptstr. 1\nHinterhaus" << QByteArray("2;\"Hauptstr. 1\nHinterhaus\";x\r\n")
        << "Hauptstr. 1\nHinterhaus";
    QTest::newRow("blanks alone, quoted: a line of them would read as none")
        << "  " << QByteArray("2;\"  \";x\r\n") << "  ";
    QTest::newRow("line break and quote") << "\"Nord\"\rSüd"
                                          << QByteArray("2;\"\"\"Nord\"\"\rS\xFC"
                                                        "d\";x\r\n")
                                          << "\"Nord\"\rSüd";
}

void TstCompanyFiles::awkwardValuesReadBack()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, written);
    QFETCH(QString, readBack);
    addCompany(m_document, 2, { value, "", "", "x" });
    // The three fixed rows are taken out of the export, so that the file holds exactly the one
    // line under test.
    setCategory(m_document, 1, 0, -1);
    setCategory(m_document, 1, 1, -1);
    setCategory(m_document, 1, 2, -1);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const QString path = m_dir->filePath("werte.csv");
    QVERIFY(runOptions(m_document, 0, "3,59,type,company", path));
    QCOMPARE(readBytes(path), written);

    // Read into the same document, the line is added as a second company, so the original and what
    // came back stand side by side.
    QVERIFY(runOptions(m_document, 1, "3,59,type,company", path));
    // Both texts are put in by one call of arg(); with two calls in a row a "%2" inside the first
    // value would be replaced as well.
    QCOMPARE(companies("category,type,company"),
             QStringLiteral("2|%1|x 2|%2|x").arg(value, readBack));
}

// Covers both lists and each field at once: a changed fixed row, a second person of a fixed type,
// separators, quotes, umlauts and empty fields. The rows must be equal before and after, their
// order included.
void TstCompanyFiles::roundTripIntoFreshDocument()
{
    KVXSqlTableModel *list1 = m_document->modelCompany1();
    QVERIFY(list1->setFieldData(0, "lastname", "Bäumer"));
    QVERIFY(list1->setFieldData(0, "email", "b@bau.de"));
    QVERIFY(list1->submitAll());
    addCompany(m_document, 1,
               { "Statiker", "Jörg", "Groß", "Ing.-Büro; Groß", "Weg 1", "12345", "Köln", "0221 1",
                 "0221 2", "0170 3", "j@gross.de" });
    // A second builder-owner follows the fixed row in the list and in the file.
    addCompany(
        m_document, 1,
        { "Bauherr", "Eva", "Roth", "", "Ring 3", "50667", "Köln", "", "", "", "e@roth.de" });
    addCompany(m_document, 2, { "Elektro", "", "", "Muster GmbH", "Straße 2", "", "Bonn" });
    addCompany(m_document, 2,
               { "Sanitär", "Ana", "\"Ló\"", "Wasser & Co", "", "", "", "", "", "", "a@w.de" });
    const QString columns = QStringLiteral("category,") + FieldOrder;
    const QString before = companies(columns);
    const QString path = m_dir->filePath("alle.csv");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 0, "3,59," + FieldOrder, path));

    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(runOptions(m_document, 1, "3,59," + FieldOrder, path));
    QCOMPARE(companies(columns), before);
    // The two new persons are the Statiker and the second Bauherr. The first Bauherr line goes
    // into the fixed row, where last name and email differ from the empty ones; Bauleitung and
    // Architekt are unchanged and make up the last line.
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                            "Neu in \"Am Bau beteiligte Personen\": 2\n"
                            "Neu in \"Gewerke / Baufirmen\": 2\n"
                            "Überschrieben: Bauherr (Nachname, Email)\n"
                            "Nicht importiert, da schon in der Liste: 2"));
    QVERIFY(KVXDocumentModified::isMarked());
    // What the models show is what the file holds.
    QCOMPARE(m_document->modelCompany1()->rowCount(QModelIndex(), true), 5);
    QCOMPARE(m_document->modelCompany2()->rowCount(QModelIndex(), true), 2);
}

// Both rows use the same two lines in opposite order. What the first line does to the fixed row
// depends on what stood there, the last name "Alt" and an email address, and the message names
// only the fields whose value really changed.
void TstCompanyFiles::twoLinesForOneFixedRow_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("changed"); // the fields of the fixed row the message names
    // Ten separators follow the type. The last one adds no field, so nine empty fields reach as
    // far as mobile, and the email is left alone.
    const QByteArray empty = "1;Bauherr;;;;;;;;;;\r\n";
    const QByteArray full
        = "1;Bauherr;J\xF6rg;M\xFCller;M\xFCller GmbH;Weg 1;12345;K\xF6ln;0221;;;m@x.de\r\n";
    const QString emptyRow = QStringLiteral("1|Bauherr||||||||||");
    // The separator at the end of the line adds no field: the line does not
    // reach the email, which the fixed row keeps.
    const QString emptiedRow = QStringLiteral("1|Bauherr||||||||||alt@bau.de");
    const QString fullRow
        = QStringLiteral("1|Bauherr|Jörg|Müller|Müller GmbH|Weg 1|12345|Köln|0221|||m@x.de");
    const QString fixed = QStringLiteral(" 1|Bauleitung|||||||||| 1|Architekt||||||||||");
    QTest::newRow("the empty line first")
        << empty + full << emptiedRow + fixed + " " + fullRow << "Nachname";
    // Fax and mobile are empty in the line and were empty in the row, so they are missing from the
    // list of changed fields.
    QTest::newRow("the full line first")
        << full + empty << fullRow + fixed + " " + emptyRow
        << "Vorname, Nachname, Firma, Straße, Postleitzahl, Stadt, Telefon, Email";
}

// Two lines name the same fixed row: the first sets every field it reaches,
// the empty ones too, and the second becomes a row of its own, whichever comes
// first; the message says where each went.
void TstCompanyFiles::twoLinesForOneFixedRow()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, rows);
    QFETCH(QString, changed);
    KVXSqlTableModel *list1 = m_document->modelCompany1();
    QVERIFY(list1->setFieldData(0, "lastname", "Alt"));
    QVERIFY(list1->setFieldData(0, "email", "alt@bau.de"));
    QVERIFY(list1->submitAll());
    const QString path = m_dir->filePath("zwei.csv");
    writeBytes(path, file);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 1, "3,59," + FieldOrder, path));
    QCOMPARE(companies(QStringLiteral("category,") + FieldOrder), rows);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                            "Neu in \"Am Bau beteiligte Personen\": 1\n"
                            "Überschrieben: Bauherr (%1)")
                 .arg(changed));
}

// The second row exports fewer fields than are filled: the email of the third fixed row is not in
// the file and must survive the import.
void TstCompanyFiles::unchangedFixedRowsImportNothing_data()
{
    QTest::addColumn<QString>("options");
    QTest::newRow("every field, list 1") << "1,59," + FieldOrder;
    QTest::newRow("type and company, both lists") << "3,59,type,company";
}

// The fixed rows read back as they stand change nothing: the import says
// so, as for companies already in the list, and leaves the document unchanged.
void TstCompanyFiles::unchangedFixedRowsImportNothing()
{
    QFETCH(QString, options);
    KVXSqlTableModel *list1 = m_document->modelCompany1();
    QVERIFY(list1->setFieldData(0, "company", "Stadt Köln"));
    QVERIFY(list1->setFieldData(2, "email", "a@plan.de"));
    QVERIFY(list1->submitAll());
    const QString columns = QStringLiteral("category,") + FieldOrder;
    const QString before = companies(columns);
    const QString path = m_dir->filePath("fest.csv");
    {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        QVERIFY(runOptions(m_document, 0, options, path));
    }
    // The changes made above have marked the document, so the mark is cleared to see whether the
    // import sets it.
    clearDocumentModified();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 1, options, path));
    // A single box: fixed rows that match are no reason for the question about known companies.
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Es wurde nichts importiert: die Firmen der Datei "
                            "stehen schon in der Liste."));
    QVERIFY(!KVXDocumentModified::isMarked());
    QCOMPARE(companies(columns), before);
    // Writing equal values into the model would leave it with pending changes, and a later save
    // would then have something to write.
    QVERIFY(!list1->isDirty());
}

// The chosen fields are type, company, last name, first name and email; a line may stop after any
// of them. An empty field before the end of the line empties the value, while a field the line
// does not reach keeps it.
void TstCompanyFiles::shortLineKeepsWhatItDoesNotReach_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("row"); // type,company,lastname,firstname,email of the fixed row
    QTest::addColumn<QString>("message");
    const QString nothing = QStringLiteral("Es wurde nichts importiert: die Firmen der Datei "
                                           "stehen schon in der Liste.");
    const QString done = QStringLiteral("Import wurde erfolgreich abgeschlossen!\n\n"
                                        "Überschrieben: Bauherr (%1)");
    QTest::newRow("a line up to the company keeps the names")
        << QByteArray("Bauherr;Stadt\r\n") << "Bauherr|Stadt|Meier|Hans|m@x.de"
        << done.arg("Firma");
    QTest::newRow("an empty field between separators is emptied, the rest kept")
        << QByteArray("Bauherr;Stadt;;Eva\r\n") << "Bauherr|Stadt||Eva|m@x.de"
        << done.arg("Firma, Nachname, Vorname");
    // Two separators give the type and an empty company. The second one closes that field and
    // opens no further one, so the last name "Meier" stays.
    QTest::newRow("a separator at the end adds no field")
        << QByteArray("Bauherr;;\r\n") << "Bauherr||Meier|Hans|m@x.de" << done.arg("Firma");
    // The type only finds the row. With no further field there is nothing to change, and the
    // message is the one for companies already in the list.
    QTest::newRow("the type alone changes nothing")
        << QByteArray("Bauherr\r\n") << "Bauherr|Alt GmbH|Meier|Hans|m@x.de" << nothing;
    QTest::newRow("the values it has change nothing")
        << QByteArray("Bauherr;Alt GmbH;Meier\r\n") << "Bauherr|Alt GmbH|Meier|Hans|m@x.de"
        << nothing;
}

// A line for a fixed row sets the fields it reaches; a chosen field it does
// not reach keeps its value, and the message names the fields it changed.
void TstCompanyFiles::shortLineKeepsWhatItDoesNotReach()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, row);
    QFETCH(QString, message);
    KVXSqlTableModel *list1 = m_document->modelCompany1();
    QVERIFY(list1->setFieldData(0, "company", "Alt GmbH"));
    QVERIFY(list1->setFieldData(0, "lastname", "Meier"));
    QVERIFY(list1->setFieldData(0, "firstname", "Hans"));
    QVERIFY(list1->setFieldData(0, "email", "m@x.de"));
    QVERIFY(list1->submitAll());
    const QString path = m_dir->filePath("kurz.csv");
    writeBytes(path, line);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 1, "1,59,type,company,lastname,firstname,email", path));
    QCOMPARE(boxes.lastText(), message);
    QCOMPARE(KvxTest::queryRows("SELECT type, company, lastname, firstname, email FROM company "
                                "WHERE id = 1"),
             row);
    // The aggregate takes the place of the columns, so companies() gives the number of rows. Three
    // means that the line added no row of its own.
    QCOMPARE(companies("count(*)"), QStringLiteral("3"));
}

void TstCompanyFiles::everyFieldOrderComesBack_data()
{
    QTest::addColumn<int>("lists");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("separator"); // its code
    const QStringList fields = FieldOrder.split(QLatin1Char(','));
    // Each field first, the others after it in turn, and the whole order
    // backwards: every field stands at every place once.
    QList<QStringList> orders;
    // Turns the list round by first places: with first = 1 the order is firstname to email and
    // then type. Eleven turns put each field at each place once.
    for (int first = 0; first < fields.size(); ++first)
        orders << fields.mid(first) + fields.mid(0, first);
    QStringList backwards = fields;
    std::reverse(backwards.begin(), backwards.end());
    orders << backwards;
    const int separators[] = { 59, 9, 124 };
    int n = 0;
    for (int lists : { 1, 2, 3 }) {
        for (const QStringList &order : qAsConst(orders)) {
            // The separators take turns instead of multiplying the rows: twelve orders for three
            // list choices make 36 rows. As twelve is a multiple of three, an order has the same
            // separator in all three choices.
            const int separator = separators[n++ % 3];
            QTest::newRow(qPrintable(QStringLiteral("list %1, separator %2: %3")
                                         .arg(lists)
                                         .arg(separator)
                                         .arg(order.join(','))))
                << lists << order << separator;
        }
    }
}

// The program's own export comes back whole into a new document, whatever
// the order of the fields: the fixed persons into their rows, a further
// person of a fixed type, empty fields at either end, separators, quotes,
// line breaks, blanks and characters beyond the basic plane in values.
void TstCompanyFiles::everyFieldOrderComesBack()
{
    QFETCH(int, lists);
    QFETCH(QStringList, order);
    QFETCH(int, separator);
    KVXSqlTableModel *list1 = m_document->modelCompany1();
    QVERIFY(list1->setFieldData(0, "lastname", "Bäumer"));
    QVERIFY(list1->setFieldData(0, "email", "b@bau.de"));
    QVERIFY(list1->setFieldData(1, "company", "Amt; Bau \"Nord\""));
    QVERIFY(list1->submitAll());
    addCompany(
        m_document, 1,
        { "Bauherr", "Eva", "Roth", "", "Ring 3", "50667", "Köln", "", "", "", "e@roth.de" });
    addCompany(m_document, 1, { "Statik", "", "", "", "", "", "", "", "", "", "s@t.de" });
    // A person without a type belongs to no fixed row and has to come back as a new one. The
    // values below bring in the separators "|" and tab as well, so each of the three has something
    // to quote.
    addCompany(m_document, 1, { "", "Jörg" });
    addCompany(m_document, 2,
               { "Elektro", "", "", "\"Muster\" GmbH", "Hof 1\nHinterhaus", "", "", "0221|1" });
    addCompany(m_document, 2, { "Dach 🏠", "  ", "", "Ziegel\tund Co" });
    // A company without any value. Its line consists of separators, or of the list number and
    // separators, and must not be taken for a blank line and skipped.
    addCompany(m_document, 2, {});
    const QString columns = QStringLiteral("category,") + FieldOrder;
    // Compares just the lists that were exported. A new document has its fixed rows again but none
    // of the other list, which would look like a loss otherwise.
    const auto rowsOf = [&columns](int lists) {
        return KvxTest::queryRows(
            QStringLiteral("SELECT %1 FROM company WHERE category IN (%2) "
                           "ORDER BY id")
                .arg(columns)
                .arg(lists == 3 ? QStringLiteral("1, 2") : QString::number(lists)));
    };
    const QString before = rowsOf(lists);
    const QString options
        = QStringLiteral("%1,%2,").arg(lists).arg(separator) + order.join(QLatin1Char(','));
    const QString path = m_dir->filePath("reihenfolge.csv");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 0, options, path));
    // Exactly one box: the type is among the fields and no value is too long, so neither of the
    // export's warnings may appear.
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));

    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->newDocument());
    boxes.clear();
    QVERIFY(runOptions(m_document, 1, options, path));
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Import wurde erfolgreich abgeschlossen!")),
             qPrintable(boxes.lastText()));
    // The rows are ordered by id, so this also shows that the companies were added in the order of
    // the file.
    QCOMPARE(rowsOf(lists), before);
}

// The question depends on list 1 being exported without the type. An answer of 0 marks the rows in
// which no question is expected.
void TstCompanyFiles::exportWithoutTypeSaysSo_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("answer"); // to the question, when one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("list 1 without the type, cancelled")
        << "1,59,company,lastname" << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("list 1 without the type, written all the same")
        << "1,59,company,lastname" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("both lists without the type")
        << "3,59,email" << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("list 1 with the type last") << "1,59,company,type" << 0 << false << true;
    QTest::newRow("list 2 needs no type") << "2,59,company" << 0 << false << true;
    // With one empty field and no list number, a fixed row leaves an empty line that the import
    // skips, so nothing can be mistaken. With both lists the number stands in the line, which is
    // why the same field does raise the question there.
    QTest::newRow("one empty field of list 1 writes no line for a fixed row")
        << "1,59,email" << 0 << false << true;
}

// Without the type a fixed person could not be told apart on import: the
// export says so before it writes anything, and writes only when told to.
void TstCompanyFiles::exportWithoutTypeSaysSo()
{
    QFETCH(QString, options);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    const QString path = m_dir->filePath("ohnetyp.csv");
    QList<KVXMessage::Request> boxes;
    bool fileAtQuestion = false;
    // Works like the responder of the cutting test: the cancel button marks the question, and the
    // file must not be there yet when it is asked.
    KVXMessage::setResponder([&](const KVXMessage::Request &request) {
        boxes << request;
        if (request.buttons & QMessageBox::Cancel) {
            fileAtQuestion = QFile::exists(path);
            return QMessageBox::StandardButton(answer);
        }
        return QMessageBox::Ok;
    });
    QCOMPARE(runOptions(m_document, 0, options, path), written);
    QCOMPARE(QFile::exists(path), written);
    QVERIFY(!fileAtQuestion);
    // One box for the question, one for the success, or both. A cancelled export ends without a
    // further message.
    QCOMPARE(boxes.size(), (asked ? 1 : 0) + (written ? 1 : 0));
    if (asked) {
        const KVXMessage::Request &question = boxes.first();
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.defaultButton, QMessageBox::Cancel);
        QCOMPARE(question.buttonTexts.value(QMessageBox::Yes),
                 QStringLiteral("Trotzdem exportieren"));
        QVERIFY2(
            question.text.startsWith(QStringLiteral("Unter den gewählten Feldern fehlt \"Typ\".")),
            qPrintable(question.text));
    }
    if (written)
        QCOMPARE(boxes.last().text, QStringLiteral("Export wurde erfolgreich abgeschlossen!"));
}

// Each row gives the options, the file, the rows afterwards and the last message. Where a file is
// refused the rows are the untouched Defaults, whatever came before the bad line. For a success
// only the first line of the message is compared.
void TstCompanyFiles::reader_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rows"); // category|type|company|lastname|plz after it
    QTest::addColumn<QString>("message"); // the last box

    const QString ok = QStringLiteral("Import wurde erfolgreich abgeschlossen!");
    const QString d = Defaults + QLatin1Char(' ');
    QTest::newRow("a;;b gives an empty middle field")
        << "2,59,type,company,lastname" << QByteArray("a;;b\r\n") << d + "2|a||b|" << ok;
    // The separator at the end opens no new field. The export writes one there when its last field
    // is empty, and the reader gives the same value back.
    QTest::newRow("separator at the end adds no field")
        << "2,59,type,company,lastname" << QByteArray("a;\n") << d + "2|a|||" << ok;
    QTest::newRow("quoted separator")
        << "2,59,type,company" << QByteArray("\"x;y\";z\r\n") << d + "2|x;y|z||" << ok;
    QTest::newRow("doubled quote reads as one")
        << "2,59,type,company" << QByteArray("\"Fa \"\"Nord\"\"\";\"\"\r\n")
        << d + "2|Fa \"Nord\"|||" << ok;
    QTest::newRow("quote inside a plain field")
        << "2,59,type,company" << QByteArray("a\"b;c\r\n") << d + "2|a\"b|c||" << ok;
    // The first line is fine and still is not imported: a file is taken whole or not at all.
    QTest::newRow("text after the closing quote")
        << "2,59,type,company" << QByteArray("ok\r\n\"x\"y;z\r\n") << Defaults
        << refusedAt(2, QuoteMisplaced);
    QTest::newRow("quote never closed") << "2,59,type,company" << QByteArray("\"x;y\r\n")
                                        << Defaults << refusedAt(1, QuoteMisplaced);
    QTest::newRow("a quoted value over two lines counts once, lines after it keep their number")
        << "2,59,type,company" << QByteArray("a;\"b\r\nc\"\r\nd;e\r\n\"x\"y\r\n") << Defaults
        << refusedAt(4, QuoteMisplaced);
    QTest::newRow("quoted value over two lines")
        << "2,59,type,company" << QByteArray("a;\"b\r\nc\"\r\nd;e\r\n")
        << d + "2|a|b\r\nc|| 2|d|e||" << ok;
    // "T;F;" and seventeen times "f;" make 19 fields with a separator at the end, which adds none.
    // One more "f" after it is the twentieth field.
    const QByteArray nineteen = QByteArray("T;F;") + QByteArray(17, 'x').replace("x", "f;");
    QTest::newRow("19 fields import") << "2,59,type,company" << nineteen + "\r\n"
                                      << d + "2|T|F||" << ok;
    QTest::newRow("20 fields fail") << "2,59,type,company" << nineteen + "f\r\n"
                                    << Defaults << refusedAt(1, TooManyFields);
    // Without its last separator the line still has 19 fields; the list number in front makes 20.
    QTest::newRow("list number counts as a field")
        << "3,59,type,company"
        << "2;" + nineteen.left(nineteen.size() - 1) + "\r\n"
        << Defaults << refusedAt(1, TooManyFields);
    // The columns are cut on import without a message: 20 digits become the 16 the postcode holds.
    QTest::newRow("plz cut to 16") << "2,59,plz,type" << QByteArray("12345678901234567890;Bau\r\n")
                                   << d + "2|Bau|||1234567890123456" << ok;
    // The type has to match as a whole: "Bauherrin" begins like a fixed type but becomes a new
    // row.
    QTest::newRow("Bauherr overwrites the first row of list 1")
        << "1,59,type,company" << QByteArray("Bauherr;Stadt Köln\r\nBauherrin;X\r\n")
        << "1|Bauherr|Stadt Köln|| 1|Bauleitung||| 1|Architekt||| 1|Bauherrin|X||" << ok;
    // When the type is among the chosen fields, it alone decides, at whatever place. "Architekt"
    // in the company field is an ordinary name here, while "Stadt;Bauherr" changes the first fixed
    // row.
    QTest::newRow("the type names the fixed row, wherever it stands")
        << "1,59,company,type" << QByteArray("Architekt;Meier\r\nStadt;Bauherr\r\n")
        << "1|Bauherr|Stadt|| 1|Bauleitung||| 1|Architekt||| 1|Meier|Architekt||" << ok;
    QTest::newRow("a fixed person keeps its type")
        << "1,59,lastname,type" << QByteArray("Bauherr;Architekt\r\n")
        << "1|Bauherr||| 1|Bauleitung||| 1|Architekt||Bauherr|" << ok;
    // Without the type the reader has to go by the first field. That field still gets its value,
    // so the last name of the row becomes "Bauleitung" as well.
    QTest::newRow("without the type the first field names the fixed row, which keeps its type")
        << "1,59,lastname,company" << QByteArray("Bauleitung;Amt\r\n")
        << "1|Bauherr||| 1|Bauleitung|Amt|Bauleitung| 1|Architekt|||" << ok;
    QTest::newRow("Bauherr in list 2 is a new row")
        << "2,59,type" << QByteArray("Bauherr\r\n") << d + "2|Bauherr|||" << ok;
    // A line with nothing but the list number is no blank line: it adds an empty company to list
    // 2.
    QTest::newRow("list number only adds an empty row")
        << "3,59,type,company" << QByteArray("2\r\n1;Bauleitung;Amt\r\n")
        << "1|Bauherr||| 1|Bauleitung|Amt|| 1|Architekt||| 2||||" << ok;
    QTest::newRow("bad list number")
        << "3,59,type,company" << QByteArray("2;A;B\r\n3;C;D\r\n") << Defaults
        << refusedAt(2, QStringLiteral("In der ersten Spalte steht \"3\" statt 1 oder 2."));
    QTest::newRow("tab separator")
        << "2,9,type,company" << QByteArray("a;b\tc\r\n") << d + "2|a;b|c||" << ok;
    QTest::newRow("Windows-1252") << "2,59,type,company"
                                  << QByteArray("Stra\xDF"
                                                "e;M\xFCller\r\n")
                                  << d + "2|Straße|Müller||" << ok;
    QTest::newRow("UTF-8 with BOM") << "2,59,type,company"
                                    << QByteArray("\xEF\xBB\xBFStra\xC3\x9F"
                                                  "e;x\r\n")
                                    << d + "2|Straße|x||" << ok;
    // Without a byte order mark the bytes are taken as UTF-8 where they are valid as such; the
    // single byte \xDF of the row with Windows-1252 is not.
    QTest::newRow("UTF-8 without BOM")
        << "2,59,type,company" << QByteArray("M\xC3\xBCller;x\n") << d + "2|Müller|x||" << ok;
    QTest::newRow("line of 10001 characters") << "2,59,company" << QByteArray(10001, 'y') + "\r\n"
                                              << d + "2||" + QString(128, 'y') + "||" << ok;
    // The length is bounded at 100,000 characters, and that many still pass; the value is then cut
    // to the 128 of its column. One more, in the row after this, refuses the file.
    QTest::newRow("line of 100000 characters") << "2,59,company" << QByteArray(100000, 'y') + "\r\n"
                                               << d + "2||" + QString(128, 'y') + "||" << ok;
    QTest::newRow("line of 100001 characters")
        << "2,59,company"
        << "x\r\n" + QByteArray(100001, 'y') + "\r\n"
        << Defaults << refusedAt(2, QStringLiteral("Die Zeile ist länger als 100000 Zeichen."));

    QByteArray thousand;
    QString thousandRows = d;
    // A blank line stands before each company. Blank lines are skipped, so the ids and the order
    // are those of the companies alone.
    for (int i = 0; i < 1000; ++i) {
        thousand += "\r\n" + QByteArray::number(i) + "\r\n";
        thousandRows += QStringLiteral("2|%1||| ").arg(i);
    }
    // Takes off the blank after the last row, which companies() does not print.
    thousandRows.chop(1);
    QTest::newRow("1000 lines with blank lines between")
        << "2,59,type" << thousand << thousandRows << ok;
    QTest::newRow("1001 lines import") << "2,59,type" << thousand + "x\r\n"
                                       << thousandRows + QStringLiteral(" 2|x|||") << ok;
    QTest::newRow("blank lines only")
        << "2,59,type" << QByteArray("\r\n\r\n") << Defaults
        << QStringLiteral("Es wurde nichts importiert: die Datei enthält keine Firmen.");
    QTest::newRow("lines of blanks only")
        << "2,59,type" << QByteArray("  \r\n\t\r\n \t \n") << Defaults
        << QStringLiteral("Es wurde nichts importiert: die Datei enthält keine Firmen.");
    QTest::newRow("lines of blanks only, both lists")
        << "3,59,type" << QByteArray("   \r\n") << Defaults
        << QStringLiteral("Es wurde nichts importiert: die Datei enthält keine Firmen.");
    QTest::newRow("blank lines between companies")
        << "2,59,type" << QByteArray("a\r\n  \r\nb\r\n") << d + "2|a||| 2|b|||" << ok;
    // The tab is the separator here and no blank, so the line has an empty field and adds an empty
    // company. With ";" the same line is skipped as blank, as a row above shows.
    QTest::newRow("a tab that separates makes a line of empty fields")
        << "2,9,type,company" << QByteArray("\t\r\n") << d + "2||||" << ok;
    QTest::newRow("a quoted blank is a value")
        << "2,59,type" << QByteArray("\" \"\r\n") << d + "2| |||" << ok;
    // 15 digits and a character of two code units: the cut at 16 would halve it, so it is dropped
    // and 15 characters remain.
    QTest::newRow("a character outside the basic plane at the cut is dropped whole")
        << "2,59,plz,type" << QByteArray("123456789012345\xF0\x9F\x8F\xA0;Bau\r\n")
        << d + "2|Bau|||123456789012345" << ok;
    // An empty file column stands for a cancelled file dialog. Unlike the export, the import
    // reports this as a failure.
    QTest::newRow("cancelled file choice")
        << "2,59,type" << QByteArray() << Defaults << ImportFailed;
}

void TstCompanyFiles::reader()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, file);
    QFETCH(QString, rows);
    QFETCH(QString, message);
    const QString ok = QStringLiteral("Import wurde erfolgreich abgeschlossen!");
    QString path;
    // Without content no file is written and the path stays empty, which runOptions() passes on as
    // a cancelled choice.
    if (!file.isEmpty()) {
        path = m_dir->filePath("ein.csv");
        writeBytes(path, file);
    }
    clearDocumentModified();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    const bool accepted = runOptions(m_document, 1, options, path, &files);
    QCOMPARE(accepted, !message.startsWith(ImportFailed));
    // A success goes on with what went where.
    QCOMPARE(accepted ? boxes.lastText().section(QLatin1Char('\n'), 0, 0) : boxes.lastText(),
             message);
    QVERIFY(!boxes.requests().isEmpty());
    QCOMPARE(boxes.requests().last().title, QStringLiteral("Import"));
    QCOMPARE(files.requests().first().caption, QStringLiteral("Firmenliste Importieren"));
    QCOMPARE(files.requests().first().filter, QStringLiteral("csv dateien (*.txt *.csv)"));
    QCOMPARE(companies(), rows);
    // The document counts as changed only when something was imported, so neither a refusal nor a
    // file without companies makes closing ask to save.
    QCOMPARE(KVXDocumentModified::isMarked(), message == ok);
    // The models hold no leftovers of a failed run.
    QCOMPARE(m_document->modelCompany1()->isDirty(), false);
    QCOMPARE(m_document->modelCompany2()->isDirty(), false);
    // The transaction must be closed after a failure too, or later changes would fall into it.
    QCOMPARE(m_document->transactionDepth(), 0);
}

// The reader on its own: the rows of a file as "line:list:fixed:values",
// or the refusal of the whole file, and nothing shown either way.
void TstCompanyFiles::readerAlone_data()
{
    // A row is written as line, list, id of the fixed row (0 for none) and values, as in
    // "1:1:1:Bauh|x". The reader is given field lengths of 4 and 2, so the cuts show in short
    // texts.
    QTest::addColumn<int>("lists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("lacksListNumber");

    QTest::newRow("one list, blank lines skipped, lines counted")
        << 2 << QByteArray("a;b\r\n\r\nc\r\n") << QStringList { "1:2:0:a|b", "3:2:0:c" }
        << QString() << false;
    // "Bauherr" is compared before it is cut to "Bauh", or no fixed type could be recognised with
    // such a short field. Only the first line of a type takes the fixed row; the second has id 0.
    QTest::newRow("the first line of a fixed type takes the row; a later one is new")
        << 1 << QByteArray("Bauherr;x;y\r\nBauherr\r\nBauleitung\r\n")
        << QStringList { "1:1:1:Bauh|x", "2:1:0:Bauh", "3:1:2:Baul" } << QString() << false;
    QTest::newRow("both lists, fixed rows only in list 1, known by the whole field")
        << 3 << QByteArray("1;Bauleitung;Amt\r\n2;Bauherr;X\r\n")
        << QStringList { "1:1:2:Baul|Am", "2:2:0:Bauh|X" } << QString() << false;
    // Two lengths mean two fields: the third value of the line is left out without an error.
    QTest::newRow("values cut to their field and to the chosen count")
        << 1 << QByteArray("abcdefgh;xyz;more\n") << QStringList { "1:1:0:abcd|xy" } << QString()
        << false;
    QTest::newRow("quoted value over two lines")
        << 2 << QByteArray("\"a\r\nb\";c\r\nd\r\n") << QStringList { "1:2:0:a\r\nb|c", "3:2:0:d" }
        << QString() << false;
    // An empty file is no error for the reader. The message that there are no companies in it is
    // left to the caller.
    QTest::newRow("empty file") << 2 << QByteArray() << QStringList() << QString() << false;
    QTest::newRow("misplaced quote names its line")
        << 2 << QByteArray("ok\r\n\"x\"y\r\n") << QStringList()
        << QStringLiteral("Zeile 2: ") + QuoteMisplaced << false;
    // Twenty separators and nothing between them are twenty empty fields, the last separator
    // closing the twentieth.
    QTest::newRow("20 fields") << 2 << QByteArray(20, ';') + "\r\n"
                               << QStringList() << QStringLiteral("Zeile 1: ") + TooManyFields
                               << false;
    // This refusal also sets a flag of its own, so that the caller can tell a file without list
    // numbers from other errors.
    QTest::newRow("no list number")
        << 3 << QByteArray("1;a\r\nX;b\r\n") << QStringList()
        << QStringLiteral("Zeile 2: In der ersten Spalte steht \"X\" statt 1 oder 2.") << true;
    QTest::newRow("line too long") << 2 << QByteArray(100001, 'y') << QStringList()
                                   << QStringLiteral("Zeile 1: Die Zeile ist länger als 100000 "
                                                     "Zeichen.")
                                   << false;
}

void TstCompanyFiles::readerAlone()
{
    QFETCH(int, lists);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(QString, refusal);
    QFETCH(bool, lacksListNumber);
    const QString path = m_dir->filePath("allein.csv");
    writeBytes(path, file);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXCompanyFileReader reader(lists, QLatin1Char(';'), { 4, 2 });
    const KVXResult<KVXCompanyFileReader::Rows> read = reader.read(path);
    // The reader returns its errors and leaves the boxes to the dialog; this holds for a refusal
    // as well as for a success.
    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(reader.lacksListNumber(), lacksListNumber);
    if (!refusal.isEmpty()) {
        QVERIFY(read.isError());
        // A refused file is marked as refused, and title and text are ready to be shown. The text
        // lacks the lines the dialog puts round it, which refusedAt() adds for the tests through
        // the dialog.
        QVERIFY(read.error().isRefused());
        QCOMPARE(read.error().title(), QStringLiteral("Import"));
        QCOMPARE(read.error().userText(), refusal);
        return;
    }
    QVERIFY2(read.isOk(), qPrintable(read.error().fullText()));
    QStringList got;
    for (const KVXCompanyFileReader::Row &row : read.value())
        got << QStringLiteral("%1:%2:%3:%4")
                   .arg(row.line)
                   .arg(row.list1 ? 1 : 2)
                   .arg(row.fixedId)
                   .arg(row.values.join(QLatin1Char('|')));
    QCOMPARE(got, rows);
}

// The rules for one line on its own: a separator at the end adds no field, an empty pair of quotes
// is an empty value, a doubled quote inside quotes is one quote, and blanks are kept. An open
// quote makes the call fail.
void TstCompanyFiles::splitting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "a;b" << true << QStringList { "a", "b" };
    QTest::newRow("empty middle") << "a;;b" << true << QStringList { "a", "", "b" };
    QTest::newRow("two at the end") << "a;;" << true << QStringList { "a", "" };
    QTest::newRow("leading empty") << ";a" << true << QStringList { "", "a" };
    QTest::newRow("empty quoted") << "\"\";a" << true << QStringList { "", "a" };
    QTest::newRow("quoted at the end") << "a;\"b;c\"" << true << QStringList { "a", "b;c" };
    QTest::newRow("only a doubled quote") << "\"\"\"\"" << true << QStringList { "\"" };
    QTest::newRow("blanks kept") << " a ; b " << true << QStringList { " a ", " b " };
    QTest::newRow("doubled quote then nothing") << "\"x\"\"" << false << QStringList();
}

void TstCompanyFiles::splitting()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    // The list starts with an old entry, so the check fails if the function adds to it instead of
    // replacing it.
    QStringList got { "stale" };
    QCOMPARE(splitSeparatedLine(line, QLatin1Char(';'), got), ok);
    if (ok)
        QCOMPARE(got, fields);
}

void TstCompanyFiles::failedImportChangesNothing()
{
    addCompany(m_document, 2, { "Elektro", "", "", "Muster GmbH" });
    // Saved first, so that the file on disk holds a known state of four companies: the three fixed
    // rows and Elektro.
    const QString saved = m_dir->filePath("doc.wj2");
    QVERIFY(!KvxTest::shown(m_document->save(saved)));
    const QString count = QStringLiteral("SELECT count(*) FROM company");
    const int before = KvxTest::fileCount(saved, count);
    QCOMPARE(before, 4);

    // Two rows are taken in and one changed before the third line fails.
    const QString path = m_dir->filePath("kaputt.csv");
    // A new company, a change to a fixed row and then a line whose quote is never closed. Neither
    // of the first two may be found in the models or in the document.
    writeBytes(path, "2;Dach;Neu\r\n1;Bauherr;Stadt\r\n2;\"offen\r\n");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!runOptions(m_document, 1, "3,59,type,company", path));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(), refusedAt(3, QuoteMisplaced));
    QCOMPARE(m_document->modelCompany1()->rowCount(QModelIndex(), true), 3);
    QCOMPARE(m_document->modelCompany2()->rowCount(QModelIndex(), true), 1);
    QCOMPARE(m_document->modelCompany1()->fieldData(0, "company").toString(), QString());

    // A later save of other work writes none of it.
    addCompany(m_document, 2, { "Maler" });
    QVERIFY(!KvxTest::shown(m_document->save()));
    QCOMPARE(KvxTest::fileCount(saved, count), before + 1);
    // Only Elektro's "Muster GmbH" has a company name. "Neu" or "Stadt" from the refused file
    // would raise the count.
    QCOMPARE(KvxTest::fileCount(saved, "SELECT count(*) FROM company WHERE company <> ''"), 1);
}

void TstCompanyFiles::failedSubmitRollsBack()
{
    // List 1 reaches the file before list 2 is refused.
    QSqlQuery trigger(*KVXDocument::database());
    // The trigger makes the database itself refuse one company, so the import fails while writing
    // and not while reading. Being temporary, it lives in this connection and does not get into a
    // saved document.
    QVERIFY(trigger.exec("CREATE TEMP TRIGGER refuse_boom BEFORE INSERT ON company "
                         "WHEN NEW.company = 'Boom' BEGIN SELECT RAISE(ABORT, 'nein'); END"));
    const QString path = m_dir->filePath("boom.csv");
    // A new person, a changed fixed row and then, in list 2, the company the trigger refuses. What
    // list 1 has written by then must be undone.
    writeBytes(path, "1;Statik;Ing\r\n1;Bauleitung;Amt\r\n2;Dach;Boom\r\n");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!runOptions(m_document, 1, "3,59,type,company", path));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().startsWith(
                 ImportFailed
                 + QStringLiteral("\n\nDie Firmen konnten nicht in das Dokument geschrieben "
                                  "werden.\n")),
             qPrintable(boxes.lastText()));
    QCOMPARE(companies(), Defaults);
    // The models are checked besides the table: after the rollback they must show the old rows and
    // not those they had taken in.
    QCOMPARE(m_document->modelCompany1()->rowCount(QModelIndex(), true), 3);
    QCOMPARE(m_document->modelCompany1()->fieldData(1, "company").toString(), QString());
    QCOMPARE(m_document->modelCompany2()->rowCount(QModelIndex(), true), 0);
    QVERIFY(trigger.exec("DROP TRIGGER refuse_boom"));

    // The same file imports once nothing refuses it; the ids handed out
    // before were taken back with the rows.
    QVERIFY(runOptions(m_document, 1, "3,59,type,company", path));
    QCOMPARE(companies(),
             QStringLiteral("1|Bauherr||| 1|Bauleitung|Amt|| 1|Architekt||| 1|Statik|Ing|| "
                            "2|Dach|Boom||"));
}

void TstCompanyFiles::importWithoutListRefused()
{
    const QString path = m_dir->filePath("ein.csv");
    writeBytes(path, "a\r\n");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    // Stored as both lists and unticked by hand, because a stored choice of no list opens with
    // both ticked.
    QSettings().setValue("exportoptions_companylist", "3,59,type");
    KVXExportoptionsDialog dialog(m_document, 1);
    dialog.findChild<QCheckBox *>("checkBoxCat1")->setChecked(false);
    dialog.findChild<QCheckBox *>("checkBoxCat2")->setChecked(false);
    dialog.findChild<QPushButton *>("ok")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The missing list is reported before the file dialog opens, so the user does not pick a file
    // in vain.
    QVERIFY(files.requests().isEmpty());
    QCOMPARE(companies(), Defaults);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Import"));
    QVERIFY(boxes.lastText().startsWith("Bitte wählen Sie aus, in welche Liste"));
}

void TstCompanyFiles::mobileList()
{
    addCompany(m_document, 2, { "Elektro", "", "", "Muster GmbH" });
    setCategory(m_document, 1, 1, -1);
    setCategory(m_document, 1, 2, -1);
    const QString path = m_dir->filePath("firmen.wjm");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    QVERIFY(KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document));
    // Five lines for each company: type, company, last name, category and an empty line. Bauherr
    // has neither company nor last name, so two empty lines stand before its 1.
    QCOMPARE(readBytes(path),
             QByteArray("Bauherr\r\n\r\n\r\n1\r\n\r\n"
                        "Elektro\r\nMuster GmbH\r\n\r\n2\r\n\r\n"));
    QCOMPARE(files.requests().first().caption,
             QStringLiteral("Firmenliste nach Pocket PC exportieren"));
    QCOMPARE(files.requests().first().filter, QStringLiteral("Export-Dateien (*.wjm)"));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Export"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));

    // Only negative categories: an empty file, success all the same.
    setCategory(m_document, 1, 0, -1);
    setCategory(m_document, 2, 0, -2);
    files.queueAnswer(path);
    QVERIFY(KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document));
    QCOMPARE(readBytes(path), QByteArray());

    // Cancelled: nothing written, nothing said.
    boxes.clear();
    // No answer is queued any more, which the recorder takes as a cancelled file dialog.
    QVERIFY(!KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document));
    QVERIFY(boxes.requests().isEmpty());
    // A folder cannot be written as a file.
    files.queueAnswer(m_dir->path());
    QVERIFY(!KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document));
}

void TstCompanyFiles::mobileListValues()
{
    setCategory(m_document, 1, 0, -1);
    setCategory(m_document, 1, 1, -1);
    setCategory(m_document, 1, 2, -1);
    // The mobile format has one line for each value and no quoting. Each CR and each LF becomes a
    // blank, so CR LF leaves two; separators and quotes are written as they are.
    addCompany(m_document, 2, { "Maler\r\nLackierer", "", "Weiß\nSohn", "Farbe; \"Bunt\"" });
    const QString path = m_dir->filePath("firmen.wjm");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    QVERIFY(KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document));
    QCOMPARE(readBytes(path),
             QByteArray("Maler  Lackierer\r\nFarbe; \"Bunt\"\r\nWei\xDF Sohn\r\n2\r\n\r\n"));
}

// codePage tells which encoding the text list must have: Windows-1252 where that is enough,
// otherwise UTF-8 with a byte order mark.
void TstCompanyFiles::namesTravelWhole_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("lastname");
    QTest::addColumn<bool>("codePage"); // the text list stays in Windows-1252
    QTest::newRow("Western European only") << "Müller & Söhne GmbH"
                                           << "Groß" << true;
    QTest::newRow("symbols of the code page") << "„Nord“ Bau € ‰"
                                              << "O’Neill" << true;
    // The code page holds these characters, but their bytes would form valid UTF-8: the first two
    // letters become \xC3 \xBC, which reads as "ü". The export therefore writes UTF-8, so that the
    // reader cannot take them for something else.
    QTest::newRow("code-page bytes that read as UTF-8") << "Ã¼ber Bau"
                                                        << "Ã©" << false;
    QTest::newRow("Greek") << "Παπαδόπουλος Κατασκευές"
                           << "Παπαδόπουλος" << false;
    QTest::newRow("Cyrillic") << "ООО Стройка"
                              << "Иванов" << false;
    QTest::newRow("Polish") << "Łukasz Żółć Budowa"
                            << "Żółć" << false;
    QTest::newRow("symbol outside the code page") << "Gerüst → Nord ✓"
                                                  << "Weiß" << false;
    QTest::newRow("beyond the basic plane") << "Dach 🏠 GmbH"
                                            << "Bär" << false;
}

// Every name comes back from the text list as it was written; the mobile
// list, which stays in the code page, takes the names the code page holds
// and names the companies it cannot hold instead of writing question marks.
void TstCompanyFiles::namesTravelWhole()
{
    QFETCH(QString, company);
    QFETCH(QString, lastname);
    QFETCH(bool, codePage);
    QTextCodec *cp1252 = QTextCodec::codecForName("Windows-1252");
    addCompany(m_document, 1, { "Statik", "", "Meier", "Plain GmbH" });
    addCompany(m_document, 2, { "Rohbau", "", lastname, company });
    const QString columns = QStringLiteral("category,type,firstname,lastname,company");
    const QString before = companies(columns);
    // Makes sure that the database took the name whole, so that a loss found later comes from the
    // files.
    QVERIFY(before.contains(company));

    const QString list = m_dir->filePath("firmen.csv");
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(runOptions(m_document, 0, "3,59,type,company,lastname", list));
    QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));
    const QByteArray bytes = readBytes(list);
    const QString expected = QStringLiteral("2;Rohbau;%1;%2\r\n").arg(company, lastname);
    if (codePage) {
        // The company under test was added last, to list 2, so its line closes the file.
        QVERIFY(bytes.endsWith(cp1252->fromUnicode(expected)));
    } else {
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith(expected.toUtf8()));
    }

    // The mobile list: one file in the code page, or none and the names.
    const QString mobile = m_dir->filePath("firmen.wjm");
    // An older list lies at the chosen place; an export that is refused must leave it as it was.
    writeBytes(mobile, "alt");
    boxes.clear();
    KVXFileDialog::Recorder files;
    files.queueAnswer(mobile);
    // Not the same as codePage: the name whose bytes read as UTF-8 can be written in the code
    // page, so the mobile list takes it while the text list changes to UTF-8.
    const bool fits = cp1252->canEncode(company + lastname);
    QCOMPARE(KVXExportoptionsDialog::exportCompanyListMobile(nullptr, m_document), fits);
    QCOMPARE(boxes.requests().size(), 1);
    if (fits) {
        QVERIFY(readBytes(mobile).endsWith(cp1252->fromUnicode(
            QStringLiteral("Rohbau\r\n%1\r\n%2\r\n2\r\n\r\n").arg(company, lastname))));
        QCOMPARE(boxes.lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));
    } else {
        QCOMPARE(readBytes(mobile), QByteArray("alt"));
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(
            boxes.lastText().contains(QStringLiteral("Rohbau / %1 / %2").arg(company, lastname)),
            qPrintable(boxes.lastText()));
        QVERIFY(boxes.lastText().contains(QStringLiteral("Windows-1252")));
        // "Plain GmbH" fits the code page and so must not be named; the warning lists just the
        // companies that stand in the way.
        QVERIFY(!boxes.lastText().contains(QStringLiteral("Plain GmbH")));
        QVERIFY(!boxes.lastText().contains(QStringLiteral("erfolgreich")));
    }

    // Read into a fresh document, the text list gives every name back.
    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->newDocument());
    boxes.clear();
    QVERIFY(runOptions(m_document, 1, "3,59,type,company,lastname", list));
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Import wurde erfolgreich abgeschlossen!")),
             qPrintable(boxes.lastText()));
    QCOMPARE(companies(columns), before);
}

void TstCompanyFiles::dialogRestoresOptions()
{
    {
        // Nothing stored: both lists, ";" although 44 is stored.
        KVXExportoptionsDialog dialog(m_document, 0);
        QVERIFY(dialog.findChild<QCheckBox *>("checkBoxCat1")->isChecked());
        QVERIFY(dialog.findChild<QCheckBox *>("checkBoxCat2")->isChecked());
        QCOMPARE(dialog.findChild<QComboBox *>("comboBoxSeperator")->currentText(),
                 QStringLiteral(";"));
        QListWidget *chosen = dialog.findChild<QListWidget *>("listWidgetSelected");
        QCOMPARE(chosen->count(), 4);
        QCOMPARE(chosen->item(1)->text(), QStringLiteral("Firma"));
        QCOMPARE(dialog.findChild<QListWidget *>("listWidgetAvail")->count(), 7);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Firmenliste export"));
        QCOMPARE(dialog.findChild<QPushButton *>("ok")->text(), QStringLiteral("Export"));
    }
    // An unknown field name in the stored text is passed over: two fields are chosen and nine of
    // the eleven remain on offer. The code 124 is the third entry of the separator box.
    QSettings().setValue("exportoptions_companylist", "2,124,email,gibtsnicht,plz");
    KVXExportoptionsDialog dialog(m_document, 1);
    QVERIFY(!dialog.findChild<QCheckBox *>("checkBoxCat1")->isChecked());
    QVERIFY(dialog.findChild<QCheckBox *>("checkBoxCat2")->isChecked());
    QCOMPARE(dialog.findChild<QComboBox *>("comboBoxSeperator")->currentIndex(), 2);
    QListWidget *chosen = dialog.findChild<QListWidget *>("listWidgetSelected");
    QCOMPARE(chosen->count(), 2);
    QCOMPARE(chosen->item(0)->text(), QStringLiteral("Email"));
    QCOMPARE(chosen->item(1)->text(), QStringLiteral("Postleitzahl"));
    QCOMPARE(dialog.findChild<QListWidget *>("listWidgetAvail")->count(), 9);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Firmenliste Importieren"));
    QCOMPARE(dialog.findChild<QPushButton *>("ok")->text(), QStringLiteral("Import"));
    QCOMPARE(dialog.fieldTitle("telefax"), QStringLiteral("Fax"));
    QCOMPARE(dialog.fieldTitle("fax"), QString());
    // Starts at a value the function never gives, so that both results are seen to be written: 9,
    // the place of mobile in the order of the fields counted from 0, and -1 for a title that does
    // not exist.
    int index = 99;
    QCOMPARE(dialog.fieldNameOfTitle("Handy", &index), QStringLiteral("mobile"));
    QCOMPARE(index, 9);
    QCOMPARE(dialog.fieldNameOfTitle("Mobil", &index), QString());
    QCOMPARE(index, -1);

    // Too short to name lists and separator: every field is offered.
    QSettings().setValue("exportoptions_companylist", "2");
    KVXExportoptionsDialog shortOptions(m_document, 0);
    QCOMPARE(shortOptions.findChild<QListWidget *>("listWidgetSelected")->count(), 0);
    QCOMPARE(shortOptions.findChild<QListWidget *>("listWidgetAvail")->count(), 11);
}

// Follows the two lists through each button and the double clicks. A field is always in one of the
// lists: what is chosen leaves the list on offer, and what is taken back goes to its end.
void TstCompanyFiles::dialogMovesFields()
{
    QSettings().setValue("exportoptions_companylist", "1,59,");
    KVXExportoptionsDialog dialog(m_document, 0);
    QListWidget *avail = dialog.findChild<QListWidget *>("listWidgetAvail");
    QListWidget *chosen = dialog.findChild<QListWidget *>("listWidgetSelected");
    const auto click
        = [&dialog](const char *name) { dialog.findChild<QPushButton *>(name)->click(); };
    const auto texts = [](QListWidget *list) {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    };
    QCOMPARE(chosen->count(), 0);
    QCOMPARE(avail->count(), 11);
    // With no current row the button has nothing to move and must do nothing.
    click("add"); // nothing current
    QCOMPARE(chosen->count(), 0);
    avail->setCurrentRow(3);
    click("add");
    avail->setCurrentRow(0);
    click("add");
    avail->setCurrentRow(3); // Postleitzahl, two places up now
    click("add");
    QCOMPARE(texts(chosen), QStringList({ "Firma", "Typ", "Postleitzahl" }));
    // The field just added becomes the current one, so the buttons for up and down act on it at
    // once. From place 2 the first two steps up bring it to the top, and the third has no effect.
    QCOMPARE(chosen->currentRow(), 2);
    click("down"); // last row stays
    click("up");
    click("up");
    click("up"); // first row stays
    QCOMPARE(texts(chosen), QStringList({ "Postleitzahl", "Firma", "Typ" }));
    QCOMPARE(chosen->currentRow(), 0);
    click("down");
    QCOMPARE(texts(chosen), QStringList({ "Firma", "Postleitzahl", "Typ" }));
    chosen->setCurrentRow(0);
    click("substract");
    QCOMPARE(avail->item(avail->count() - 1)->text(), QStringLiteral("Firma"));
    chosen->setCurrentRow(0);
    // A double click does the work of the button: in the list of chosen fields it takes the field
    // out, in the other list it adds it.
    emit chosen->itemDoubleClicked(chosen->item(0));
    QCOMPARE(texts(chosen), QStringList({ "Typ" }));
    avail->setCurrentRow(0);
    emit avail->itemDoubleClicked(avail->item(0));
    QCOMPARE(texts(chosen), QStringList({ "Typ", "Vorname" }));

    // OK stores the choice before the file dialog, also when it is cancelled.
    dialog.findChild<QComboBox *>("comboBoxSeperator")->setCurrentIndex(1);
    KVXFileDialog::Recorder files;
    click("ok");
    // The store holds the names of the columns and not the titles shown in the lists, and 9 is the
    // code of the tab, the second entry of the separator box. The order is that of the chosen
    // fields.
    QCOMPARE(QSettings().value("exportoptions_companylist").toString(),
             QStringLiteral("1,9,type,firstname"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(files.requests().size(), 1);
}

void TstCompanyFiles::screenshot()
{
    KVXExportoptionsDialog dialog(m_document, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Fixes the size the dialog opens with. A picture of it is written only when the environment
    // names a folder, so an ordinary run leaves no file.
    QCOMPARE(dialog.size(), QSize(387, 394));
    const QString folder = qEnvironmentVariable("KVX_SHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(dialog.grab().save(QDir(folder).filePath("kvxexportoptionsdialog.png")));
}

KVX_TEST_MAIN(TstCompanyFiles, KvxTest::DocumentApp)
#include "tst_companyfiles.moc"

// The daily report's sections from the acceptances to the equipment: what
// the readers make of the document's rows, and a report with every section
// filled as the user sees it in the PDF (its headings in order, the texts of
// the later sections, the photo notes), with the notes' print switches and
// the separator lines between section groups.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::pdfPage;
using KvxTest::pdfText;

// Each block's cells joined by "/", the blocks by "|".
QString columnText(const CWjTextColumn &column)
{
    // The result does not tell a column without blocks from one with a single empty cell: both
    // give "". Where that difference matters, readers() checks the column's size as well.
    QStringList blocks;
    for (const CWjTextBlock &block : column) {
        QStringList cells;
        for (const CWjTextCell &cell : block)
            cells << cell.text;
        blocks << cells.join(QLatin1Char('/'));
    }
    return blocks.join(QLatin1Char('|'));
}

// Joins with "#" and keeps the place of empty columns, so three empty columns give "##". The
// columns come as pointers because an initializer_list cannot hold references.
QString columnsText(std::initializer_list<const CWjTextColumn *> columns)
{
    QStringList parts;
    for (const CWjTextColumn *column : columns)
        parts << columnText(*column);
    return parts.join(QLatin1Char('#'));
}

// A failing QVERIFY2 returns from this helper alone: the test is marked as failed, but the caller
// runs on with the row missing. The statement is part of the message because many rows pass
// through here.
void exec(const QString &statement)
{
    // Works on the document's own database, so init() must have opened the document first.
    QSqlQuery q(*KVXDocument::database());
    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text() + QLatin1Char('\n') + statement));
}

// Rows of the fixtures; $ENTRY stands for the report's id.
const QString BauAg = QStringLiteral(
    "INSERT INTO company (id, category, type, firstname, lastname, company, street, plz, city, "
    "telephone, telefax, mobile, email) VALUES (900, 2, '', '', '', 'Bau AG', '', '', '', '', '', "
    "'', '')");

// The type picks the section, as the readers' rows show: 1 for delays, 2 for obstructions, 3 for
// acceptances, 4 for deficiencies. Company and date go in as raw SQL, so a caller can pass NULL
// and must put its own quotes around a date. The description is quoted here and must not hold an
// apostrophe.
QString progress(int id, int type, const QString &companyId, const QString &description,
                 const QString &date = QStringLiteral("NULL"))
{
    // The texts go into one arg() call, which replaces its markers in a single pass, so a "%"
    // followed by a digit inside a description is not taken for a marker. $ENTRY stays in the
    // statement until insert() replaces it.
    return QStringLiteral("INSERT INTO entry_progress (id, entry_id, type, description, "
                          "company_id, date) VALUES (%1, $ENTRY, %2, '%3', %4, %5)")
        .arg(id)
        .arg(type)
        .arg(description, companyId, date);
}

// Type 1 is a directive and type 2 an additional service; both share one table, and get_tasks() is
// given the type to tell them apart.
QString task(int id, int type, const QString &companyId, const QString &description)
{
    return QStringLiteral("INSERT INTO entry_task (id, entry_id, type, description, company_id) "
                          "VALUES (%1, $ENTRY, %2, '%3', %4)")
        .arg(id)
        .arg(type)
        .arg(description, companyId);
}

// The company is raw SQL, an id or NULL, while the description gets its quotes here.
QString concern(int id, const QString &companyId, const QString &description)
{
    return QStringLiteral("INSERT INTO entry_concern (id, entry_id, description, company_id) "
                          "VALUES (%1, $ENTRY, '%2', %3)")
        .arg(id)
        .arg(description, companyId);
}

// The two times are quoted here and so cannot be NULL; a row without a time uses "00:00". Location
// and kks are raw SQL, so the caller quotes them or passes NULL.
QString measure(int id, const QString &companyId, const QString &description, const QString &from,
                const QString &to, const QString &location, const QString &kks)
{
    // The markers follow the order of the table columns, not that of the parameters: both times
    // come before the company, and the arg() call below has to keep to that.
    return QStringLiteral("INSERT INTO entry_constructionmeasure (id, entry_id, description, "
                          "timefrom, timeto, company_id, location, kks) VALUES (%1, $ENTRY, '%2', "
                          "'%3', '%4', %5, %6, %7)")
        .arg(id)
        .arg(description, from, to, companyId, location, kks);
}

// The time is quoted here and cannot be NULL; "00:00" plays the part of a note without a time.
QString telephone(int id, const QString &companyId, const QString &description, const QString &time)
{
    return QStringLiteral("INSERT INTO entry_telephone_notice (id, entry_id, description, "
                          "company_id, time) VALUES (%1, $ENTRY, '%2', %3, '%4')")
        .arg(id)
        .arg(description, companyId, time);
}

// Every field of a material row but its id, as SQL values.
QString material(int id, const QString &values)
{
    // The values must be ten, in the order of the columns after entry_id: material, quantity,
    // unit, process, company, temperature, conditions, workflow, note, document. A value too few
    // or too many makes the INSERT fail in exec().
    return QStringLiteral("INSERT INTO entry_constructionmaterial (id, entry_id, material, "
                          "quantity, unit, process, company_id, material_temperature, conditions, "
                          "workflow, note, document) VALUES (%1, $ENTRY, %2)")
        .arg(id)
        .arg(values);
}

// Only company and document are raw SQL. The date is quoted here, so a delivery without one passes
// an empty text instead of NULL.
QString delivery(int id, const QString &companyId, const QString &number, const QString &index,
                 const QString &date, const QString &comment, const QString &document)
{
    return QStringLiteral("INSERT INTO entry_scheduleddelivery (id, entry_id, deliverynumber, "
                          "deliveryindex, deliverydate, company_id, comment, document) VALUES "
                          "(%1, $ENTRY, '%2', '%3', '%4', %5, '%6', %7)")
        .arg(id)
        .arg(number, index, date, companyId, comment, document);
}

// The machine is a "Bagger" in each row, a word the tests look for later. Times and durations are
// raw SQL, so NULL is possible and a clock time brings its own quotes; durations are in minutes,
// 90 being printed as 1:30.
QString equipment(int id, const QString &companyId, const QString &entryTime,
                  const QString &exitTime, const QString &operating, const QString &downtime,
                  const QString &reasons = QString(), const QString &comment = QString())
{
    return QStringLiteral("INSERT INTO entry_equipment (id, entry_id, equipment, operating_zone, "
                          "company_id, entry_time, exit_time, operating_time, downtime, "
                          "downtime_reasons, comment) VALUES (%1, $ENTRY, 'Bagger', '', %2, %3, "
                          "%4, %5, %6, '%7', '%8')")
        .arg(id)
        .arg(companyId, entryTime, exitTime, operating, downtime, reasons, comment);
}

// An UPDATE, because the report's own row exists already. The assignments are raw SQL, and columns
// not named in them keep their values, so a later call can change a single field of the same
// report.
QString entry(const QString &assignments)
{
    return QStringLiteral("UPDATE entry SET %1 WHERE id=$ENTRY").arg(assignments);
}
} // namespace

class TstReportPrintSections : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and around each of its data
    // rows, so fixed ids such as 900 or 5 never meet rows left by an earlier case.
    void init();
    void cleanup();

    void readers_data();
    void readers();
    void everySectionFilled();
    void printSwitchesAndSeparators_data();
    void printSwitchesAndSeparators();
    void equipmentHeadingGoesWithItsFirstRow();
    void emptyLineKeepsItsHeight_data();
    void emptyLineKeepsItsHeight();

private:
    int addReport();
    // Takes statements from the row helpers, which still hold $ENTRY, and runs them for the given
    // report in the order of the list.
    void insert(int entryId, const QStringList &rows);
    // Returns the path of the PDF, or an empty string if the printout reports that nothing was
    // written. With keep set, the caller gets the printout object and must delete it.
    QString printPdf(int entryId, const QString &name, CWjPrintoutReport **keep = nullptr);
    int addPhoto(int entryId, int id, int type, int pos, const QColor &colour);

    // Set together with the document by openNewDocument() and handed back to closeDocument(); the
    // PDFs are written into this directory.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Records the messages requested during a test; a test that expects a quiet run checks at its
    // end that requests() is empty.
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstReportPrintSections::init()
{
    // On failure init() returns here without a recorder; m_messages is then still null, which the
    // delete in cleanup() accepts.
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstReportPrintSections::cleanup()
{
    // Taken down in the reverse order of init(). The pointer is reset because a later init() that
    // fails early would otherwise leave cleanup() to delete the same recorder twice.
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Adds no row: it returns the highest id in the entry table, which is the report the document
// started with.
int TstReportPrintSections::addReport()
{
    // A new document already holds a first report.
    QSqlQuery q(QStringLiteral("SELECT max(id) FROM entry"), *KVXDocument::database());
    // max() gives one row even for an empty table, its NULL then reading as 0, so -1 comes back
    // only when the query yields no row at all.
    return q.next() ? q.value(0).toInt() : -1;
}

// The order of the rows counts where one refers to another: the time recording in
// everySectionFilled() names workforce row 21 and follows it in the list.
void TstReportPrintSections::insert(int entryId, const QStringList &rows)
{
    // replace() changes the string in place, hence the copy of each const row. Statements without
    // $ENTRY, such as the company's, go through unchanged.
    for (const QString &row : rows)
        exec(QString(row).replace(QStringLiteral("$ENTRY"), QString::number(entryId)));
}

QString TstReportPrintSections::printPdf(int entryId, const QString &name, CWjPrintoutReport **keep)
{
    // The name must differ between prints of one test if an earlier file is to stay; all of them
    // land in the test's temporary directory.
    const QString out = m_dir->filePath(name);
    auto *printout = new CWjPrintoutReport(nullptr, { entryId });
    printout->print(PrintoutPdf, out, false);
    // Read before the printout may be deleted below.
    const bool written = printout->output_written();
    // Both numbers of each pair must agree for every report printed. The check sits in a lambda
    // because QCOMPARE returns without a value on failure, which would not compile in a function
    // returning QString; so a mismatch marks the test as failed but does not stop this function.
    for (const auto &pages : printout->report_pages())
        [&] { QCOMPARE(pages.second, pages.first); }();
    // Ownership passes to the caller here, whatever output_written() said; callers that need the
    // layout measures, such as line_height or left_margin, use this.
    if (keep)
        *keep = printout;
    else
        delete printout;
    return written ? out : QString();
}

// Type 1 puts the photo with the progress section and type 2 with the deficiencies, as the
// captions expected in everySectionFilled() show. pos is the photo's place within its type, and
// both types count from 1 there.
int TstReportPrintSections::addPhoto(int entryId, int id, int type, int pos, const QColor &colour)
{
    // A plain coloured area is enough, since the tests look at the captions and notes and not at
    // the picture itself.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    // The image is stored first because the photo row refers to it by id.
    const int imageId
        = KvxTest::shownValue(m_document->createImageFromPixmap(QPixmap::fromImage(image)));
    // %1 stands twice and arg() fills both places, so photo 50 is captioned "Titel 50". The single
    // arg() calls are harmless here as they insert nothing but numbers.
    exec(QStringLiteral("INSERT INTO entry_photo (id, entry_id, pos, type, photo_image_id, "
                        "caption, comment, company_id, date) VALUES (%1, %2, %3, %4, %5, "
                        "'Titel %1', 'Kommentar', NULL, '2015-06-01')")
             .arg(id)
             .arg(entryId)
             .arg(pos)
             .arg(type)
             .arg(imageId));
    return imageId;
}

void TstReportPrintSections::readers_data()
{
    // Each case gives the rows to insert, the key of the reader that readers() is to call, and the
    // reader's columns in the notation of columnsText().
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("expected");

    const QString null = QStringLiteral("NULL");
    // The id that the BauAg row inserts; a case using it lists BauAg among its rows.
    const QString bauAg = QStringLiteral("900");
    // No row with this id is inserted, so it stands for a company that was deleted while entries
    // still refer to it.
    const QString gone = QStringLiteral("999");

    // Inserted as 6, 5, 4, 7 but expected as 4, 5, 6, 7, so the order comes from the id and not
    // from insertion. Row 8 has another type and must not show up. " Putz \n" is trimmed, and only
    // row 6 has a date, which is why the third column is empty but for its third block.
    QTest::newRow("deficiencies: ids in order with and without company, a gone company empty")
        << QStringList { BauAg,
                         progress(6, 4, bauAg, QStringLiteral("Riss"),
                                  QStringLiteral("'2015-06-01'")),
                         progress(5, 4, null, QStringLiteral("Fuge"), QStringLiteral("''")),
                         progress(4, 4, bauAg, QStringLiteral(" Putz \n")),
                         progress(7, 4, gone, QStringLiteral("Tür")),
                         progress(8, 2, bauAg, QStringLiteral("andere Art")) }
        << "defects"
        << "Bau AG||Bau AG|#Putz|Fuge|Riss|Tür#||Beseitigung bis: 01.06.15|";
    // The row with the unreadable date keeps its block in the third column, empty, so that the
    // blocks of the three columns still line up.
    QTest::newRow("delays: catch-up date, an unreadable date gives nothing")
        << QStringList { BauAg,
                         progress(5, 1, bauAg, QStringLiteral("Verzug"),
                                  QStringLiteral("'2015-06-01'")),
                         progress(7, 1, null, QStringLiteral("ohne"), QStringLiteral("'morgen'")) }
        << "advantage"
        << "Bau AG|#Verzug|ohne#Aufarbeitung bis: 01.06.15|";
    // Without a company the first column holds one empty cell, which leaves nothing in front of
    // the first "#".
    QTest::newRow("obstructions: removal date") << QStringList { progress(
        3, 2, null, QStringLiteral("Kran"), QStringLiteral("'2015-06-02'")) }
                                                << "invalidities"
                                                << "#Kran#Beseitigung bis: 02.06.15";
    // The row has a date, yet the reader fills just two columns. The empty description still makes
    // a block, so the company keeps its line.
    QTest::newRow("acceptances print no date, an empty description stays")
        << QStringList { BauAg,
                         progress(5, 3, bauAg, QStringLiteral(""), QStringLiteral("'2015-06-01'")) }
        << "acceptance"
        << "Bau AG#";
    // Row 7 goes in before row 5 and must come out after it.
    QTest::newRow("concerns") << QStringList { BauAg, concern(7, null, QStringLiteral("B")),
                                               concern(5, bauAg, QStringLiteral("A")) }
                              << "concerns"
                              << "Bau AG|#A|B";
    // Row 6 is of type 2 and must be missing; the gone company of row 7 leaves an empty cell while
    // its text stays.
    QTest::newRow("directives never show additional services")
        << QStringList { BauAg, task(5, 1, bauAg, QStringLiteral("Weisung")),
                         task(6, 2, bauAg, QStringLiteral("Zusatz")),
                         task(7, 1, gone, QStringLiteral("ohne")) }
        << "tasks1"
        << "Bau AG|#Weisung|ohne";
    QTest::newRow("additional services never show directives")
        << QStringList { BauAg, task(5, 1, bauAg, QStringLiteral("Weisung")),
                         task(6, 2, null, QStringLiteral("Zusatz")) }
        << "tasks2"
        << "#Zusatz";
    // The company's cell is there even when empty, while location and kks get a cell only if they
    // hold text: row 5 has four cells, rows 6 and 7 have two. For the times, two give a range,
    // "00:00" with "12:00" gives the one time, and twice "00:00" gives an empty block.
    QTest::newRow("measures: location and kks, times, 00:00 as no time")
        << QStringList { BauAg,
                         measure(5, bauAg, QStringLiteral("Decke"), QStringLiteral("07:30"),
                                 QStringLiteral("16:00:00"), QStringLiteral("'Achse 3'"),
                                 QStringLiteral("'K-1'")),
                         measure(6, null, QStringLiteral("Wand"), QStringLiteral("00:00"),
                                 QStringLiteral("12:00"), QStringLiteral("''"), null),
                         measure(7, gone, QStringLiteral("Dach"), QStringLiteral("00:00"),
                                 QStringLiteral("00:00"), null, null) }
        << "measures"
        << "Bau AG/Achse 3/K-1/Decke|/Wand|/Dach#07:30 - 16:00 Uhr|12:00 Uhr|";
    // An empty expectation would also fit a column without blocks; readers() therefore checks for
    // this key that there is exactly one.
    QTest::newRow("free deficiency text only blanks: one empty cell")
        << QStringList { entry(QStringLiteral("deficiencies='  \n '")) } << "anonymous"
        << "";
    // Blanks are removed at both ends only; the line break inside the text has to survive because
    // it is printed as one.
    QTest::newRow("tests trimmed, inner breaks kept")
        << QStringList { entry(QStringLiteral("tests=' Druck\nprobe '")) } << "tests"
        << "Druck\nprobe";
    QTest::newRow("interventions")
        << QStringList { entry(QStringLiteral("interventions='Stütze'")) } << "interventions"
        << "Stütze";
    // NULL is treated like an empty text: the section still gets its one cell.
    QTest::newRow("incidents of NULL: one empty cell")
        << QStringList { entry(QStringLiteral("special_incidents=NULL")) } << "incidents"
        << "";
    QTest::newRow("notice") << QStringList { entry(QStringLiteral("notice='Notiz'")) } << "notice"
                            << "Notiz";
    // The flag alone decides: 1 yields a fixed sentence, 0 in the next case yields an empty cell.
    QTest::newRow("samples made")
        << QStringList { entry(QStringLiteral("construction_material_sample=1")) } << "sample"
        << "Es wurden Probekörper hergestellt. Siehe hierzu anliegendes Protokoll.";
    QTest::newRow("no samples: one empty cell")
        << QStringList { entry(QStringLiteral("construction_material_sample=0")) } << "sample"
        << "";
    // Both switches are set alike here and in the next case; printSwitchesAndSeparators() covers
    // the mixed settings.
    QTest::newRow("print switches on")
        << QStringList { entry(QStringLiteral("print_notice=1, print_telephone_notice=1")) }
        << "switches"
        << "true#true";
    QTest::newRow("print switches off")
        << QStringList { entry(QStringLiteral("print_notice=0, print_telephone_notice=0")) }
        << "switches"
        << "false#false";
    // "Uhr" follows the time only where a company is found: 08:00 of row 5 has it, 09:15 without a
    // company and 10:00 with a gone one do not. Midnight in row 6 counts as no time and leaves its
    // block empty.
    QTest::newRow("telephone notes: 5 before 7, 00:00 empty, a gone company bare")
        << QStringList { BauAg, telephone(7, null, QStringLiteral("ohne"), QStringLiteral("09:15")),
                         telephone(5, bauAg, QStringLiteral("mit"), QStringLiteral("08:00:00")),
                         telephone(6, bauAg, QStringLiteral("Mitternacht"),
                                   QStringLiteral("00:00")),
                         telephone(8, gone, QStringLiteral("gelöscht"), QStringLiteral("10:00")) }
        << "telephone"
        << "Bau AG|Bau AG||#mit|Mitternacht|ohne|gelöscht#08:00 Uhr||09:15|10:00";
    // 2.5 prints as "2,50" but the whole number 3 without decimals. A temperature of 0 is left out
    // while -2 is shown. With a NULL quantity the unit still prints, after two blanks. The
    // document gets a cell of its own, without its directory and the "_00012" part of its name;
    // NULL and an empty path give none. Row 9, with nothing filled in, leaves just the full stop.
    QTest::newRow("materials: quantities, unit alone, temperature, company and document")
        << QStringList { BauAg,
                         material(5,
                                  QStringLiteral("'Beton', 2.5, 'm³', '', NULL, 0, '', '', "
                                                 "'', NULL")),
                         material(6,
                                  QStringLiteral("'Beton', 3, 'm³', '', NULL, -2, '', '', '', "
                                                 "''")),
                         material(7,
                                  QStringLiteral("'Beton', NULL, 'm³', '', NULL, 0, '', '', "
                                                 "'', NULL")),
                         material(8,
                                  QStringLiteral("'Kies', 12, 't', 'verdichtet', 900, 12, "
                                                 "'trocken', 'lagenweise', 'geprüft', "
                                                 "'/x/Lieferschein_00012.pdf'")),
                         material(9,
                                  QStringLiteral("'', NULL, '', '', NULL, 0, '', '', '', "
                                                 "NULL")) }
        << "materials"
        << "Beton, 2,50 m³.|Beton, 3 m³, Baustofftemperatur: -2°C.|Beton,  m³.|Kies, 12 t, "
           "verdichtet, von Firma: Bau AG, "
           "Baustofftemperatur: 12°C, Verarbeitungsbedingungen: trocken, Arbeitsabläufe: "
           "lagenweise, geprüft./Dokument: Lieferschein.pdf|.";
    // The index follows the number after a blank and is dropped with that blank when empty. The
    // document's cell is kept even when there is none, hence "P-12/". In the last column the
    // hand-over line needs a company; without one only the comment "Polier" remains.
    QTest::newRow("deliveries: number with and without index, hand-over")
        << QStringList { BauAg,
                         delivery(5, bauAg, QStringLiteral("P-12"), QStringLiteral("b"),
                                  QStringLiteral("2015-06-01"), QStringLiteral("Bauleiter"),
                                  QStringLiteral("'/p/Plan_3.pdf'")),
                         delivery(6, null, QStringLiteral("P-12"), QStringLiteral(""),
                                  QStringLiteral(""), QStringLiteral("Polier"), null) }
        << "documents"
        << "P-12 b/Plan.pdf|P-12/#Montag, 01.06.15|#Übergeben an: Bau AG/Bauleiter|Polier";
    // Net time is operating time less downtime: 90 - 30 gives 1:00, 30 - 45 gives -0:15. It is
    // left out where the two are equal, as in row 8, and where there is no operating time, as in
    // row 7. Zero or missing values print no line, and 00:00 is no arrival. The totals are in
    // minutes, with NULL adding nothing: 90 + 30 + 60 = 180 and 30 + 45 + 20 + 60 = 155.
    QTest::newRow("equipment: durations, presence and remarks, totals")
        << QStringList { BauAg,
                         equipment(5, bauAg, QStringLiteral("'07:00'"), null, QStringLiteral("90"),
                                   QStringLiteral("30"), QStringLiteral("Regen"),
                                   QStringLiteral("voll")),
                         equipment(6, null, null, QStringLiteral("'16:30'"), QStringLiteral("30"),
                                   QStringLiteral("45")),
                         equipment(7, null, QStringLiteral("'00:00'"), null, QStringLiteral("0"),
                                   QStringLiteral("20")),
                         equipment(8, gone, null, null, QStringLiteral("60"), QStringLiteral("60")),
                         equipment(9, null, null, null, null, null) }
        << "equipment"
        << "Bagger/Bau AG|Bagger|Bagger|Bagger|Bagger#Zugang: 07:00 Uhr  /Stillstand: 0:30 "
           "Stunden/Einsatzzeit: 1:30 Stunden/Leistungszeit: 1:00 Stunden|Abgang: 16:30 "
           "Uhr/Stillstand: 0:45 Stunden/Einsatzzeit: 0:30 Stunden/Leistungszeit: -0:15 "
           "Stunden|Stillstand: 0:20 Stunden|Stillstand: 1:00 Stunden/Einsatzzeit: 1:00 "
           "Stunden|#Stillstandsgründe: Regen/Notiz: voll||||#180#155";
    // Three columns without a single block, in contrast to the cases above where one empty cell is
    // expected.
    QTest::newRow("no rows leave the columns as they were") << QStringList() << "telephone"
                                                            << "##";
}

void TstReportPrintSections::readers()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, reader);
    QFETCH(QString, expected);

    // The rows must be in the database before the reader is called, as it gets nothing but the
    // report's id.
    const int entryId = addReport();
    insert(entryId, rows);

    CWjPrintoutReport printout(nullptr, { entryId });
    // The readers are called directly here, without print(), so the current report is set by hand.
    printout.current_entry_id = entryId;
    // One set of columns serves all readers; those a reader does not fill stay empty, and the size
    // checks at the end skip them.
    CWjTextColumn c1, c2, c3;
    QString actual;
    if (reader == QLatin1String("defects")) {
        printout.get_defects(entryId, c1, c2, c3);
        actual = columnsText({ &c1, &c2, &c3 });
    } else if (reader == QLatin1String("advantage")) {
        printout.get_advantage(entryId, c1, c2, c3);
        actual = columnsText({ &c1, &c2, &c3 });
    } else if (reader == QLatin1String("invalidities")) {
        printout.get_invalidities(entryId, c1, c2, c3);
        actual = columnsText({ &c1, &c2, &c3 });
    } else if (reader == QLatin1String("acceptance")) {
        printout.get_acceptance(entryId, c1, c2);
        actual = columnsText({ &c1, &c2 });
    } else if (reader == QLatin1String("concerns")) {
        printout.get_concerns(entryId, c1, c2);
        actual = columnsText({ &c1, &c2 });
    } else if (reader.startsWith(QLatin1String("tasks"))) {
        // The last character of the key is the task type: "tasks1" asks for directives, "tasks2"
        // for additional services.
        printout.get_tasks(entryId, reader.right(1).toInt(), c1, c2);
        actual = columnsText({ &c1, &c2 });
    } else if (reader == QLatin1String("measures")) {
        printout.get_measures(entryId, c1, c2);
        actual = columnsText({ &c1, &c2 });
        // The description is the small print under the company.
        for (const CWjTextBlock &block : c1)
            QVERIFY(block.last().has_font && !block.first().has_font);
    } else if (reader == QLatin1String("anonymous")) {
        printout.get_anonymous_defects(entryId, c1);
        // columnText() gives "" for no block as well, so the count is what proves the one empty
        // cell.
        QCOMPARE(c1.size(), 1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("tests")) {
        printout.get_tests(entryId, c1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("interventions")) {
        printout.get_interventions(entryId, c1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("incidents")) {
        printout.get_incidents(entryId, c1);
        QCOMPARE(c1.size(), 1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("notice")) {
        printout.get_notice(entryId, c1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("sample")) {
        printout.get_sample(entryId, c1);
        QCOMPARE(c1.size(), 1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("switches")) {
        // The switches are plain booleans without columns; they are put into the same "#" notation
        // to share the comparison below.
        actual = QStringLiteral("%1#%2").arg(
            printout.get_printStatus4Notice(entryId) ? "true" : "false",
            printout.get_printStatus4TelephoneNotice(entryId) ? "true" : "false");
    } else if (reader == QLatin1String("telephone")) {
        printout.get_telephone_notice(entryId, c1, c2, c3);
        actual = columnsText({ &c1, &c2, &c3 });
    } else if (reader == QLatin1String("materials")) {
        printout.get_materials(entryId, c1);
        actual = columnText(c1);
    } else if (reader == QLatin1String("documents")) {
        printout.get_documents(entryId, c1, c2, c3);
        actual = columnsText({ &c1, &c2, &c3 });
    } else if (reader == QLatin1String("equipment")) {
        // Both totals start at 0 and are filled by the reader next to the columns; they are
        // appended to the text as "#180#155".
        int operating = 0;
        int downtime = 0;
        printout.get_equipment(entryId, c1, c2, c3, operating, downtime);
        actual = columnsText({ &c1, &c2, &c3 })
            + QStringLiteral("#%1#%2").arg(operating).arg(downtime);
        // The machine's name is the first cell of each block and has to carry its own bold font.
        for (const CWjTextBlock &block : c1)
            QVERIFY(block.first().has_font && block.first().font.bold());
    }
    QCOMPARE(actual, expected);
    // Parallel columns: block k of each belongs to the same row.
    if (!c2.isEmpty())
        QCOMPARE(c2.size(), c1.size());
    // Checked after the texts, as a mismatch there says more than two differing sizes.
    if (!c3.isEmpty())
        QCOMPARE(c3.size(), c1.size());
    // Odd input such as a gone company or an unreadable date must not raise a message either.
    QVERIFY(m_messages->requests().isEmpty());
}

// Prints one report with something in every section and checks the text of the PDF, so it covers
// the order and layout of the sections where readers() covers their contents.
void TstReportPrintSections::everySectionFilled()
{
    const int id = addReport();
    // Ids need to be unique within a table only; they are numbered through here to keep the rows
    // apart. Both print switches are on, without which the telephone and other notes would be
    // missing.
    insert(id,
           {
               BauAg,
               entry(QStringLiteral(
                   "number='012', inspection_date='2015-06-01', env_weather1='Sonnig', "
                   "progress='Rohbau fertig', deficiencies='Kratzer im Flur', tests='Druckprobe', "
                   "interventions='Stütze versetzt', special_incidents='Stromausfall', "
                   "notice='Schlüssel beim Polier', construction_material_sample=1, "
                   "print_notice=1, print_telephone_notice=1")),
               QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                              "VALUES (20, $ENTRY, 900, 'Polier')"),
               QStringLiteral("INSERT INTO entry_workforce (id, entry_id, company_id, comment, "
                              "person_count, person_type, man_hours, pos) VALUES (21, $ENTRY, "
                              "900, 'Kolonne', 0, '', 0, 1)"),
               QStringLiteral("INSERT INTO entry_time_recording (id, entry_id, workforce_id, "
                              "person_count, person_type, time_from, time_to, breaks, hours) "
                              "VALUES (22, $ENTRY, 21, 4, 'Maurer', '07:00', '16:00', 30, 34)"),
               progress(30, 3, QStringLiteral("900"), QStringLiteral("Bodenplatte abgenommen")),
               measure(31, QStringLiteral("900"), QStringLiteral("Betonage Decke"),
                       QStringLiteral("07:30"), QStringLiteral("16:00"),
                       QStringLiteral("'Achse 3'"), QStringLiteral("NULL")),
               task(32, 1, QStringLiteral("900"), QStringLiteral("Gerüst sichern")),
               progress(33, 4, QStringLiteral("900"), QStringLiteral("Riss in Wand"),
                        QStringLiteral("'2015-06-05'")),
               progress(34, 1, QStringLiteral("900"), QStringLiteral("Lieferung fehlt"),
                        QStringLiteral("'2015-06-08'")),
               progress(35, 2, QStringLiteral("NULL"), QStringLiteral("Kran defekt")),
               concern(36, QStringLiteral("900"), QStringLiteral("Statik prüfen")),
               task(37, 2, QStringLiteral("900"), QStringLiteral("Zusätzliche Bohrung")),
               telephone(38, QStringLiteral("900"), QStringLiteral("Anruf Statiker"),
                         QStringLiteral("09:00")),
               material(39, QStringLiteral("'Beton', 2.5, 'm³', '', NULL, 0, '', '', '', NULL")),
               material(40, QStringLiteral("'Beton', 3, 'm³', '', NULL, 0, '', '', '', NULL")),
               delivery(41, QStringLiteral("900"), QStringLiteral("P-12"), QStringLiteral("b"),
                        QStringLiteral("2015-06-01"), QStringLiteral("Bauleiter"),
                        QStringLiteral("NULL")),
               equipment(42, QStringLiteral("900"), QStringLiteral("'07:00'"),
                         QStringLiteral("NULL"), QStringLiteral("90"), QStringLiteral("30")),
               equipment(43, QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                         QStringLiteral("30"), QStringLiteral("45")),
           });
    // Two photos of progress and one of the deficiencies: the captions expected below count within
    // the type, "1 von 2" and "2 von 2" against "1 von 1".
    addPhoto(id, 50, 1, 1, Qt::red);
    addPhoto(id, 51, 1, 2, Qt::green);
    addPhoto(id, 52, 2, 1, Qt::blue);

    const QString pdf = printPdf(id, QStringLiteral("alles.pdf"));
    QVERIFY(!pdf.isEmpty());
    // Headings wrap in their narrow column.
    const QString text = pdfText(pdf).simplified();

    // The list is in the order of printing, and the search below depends on it. The colons matter
    // too: "Mängel:" does not match within "Mängel ohne Firmenzuordnung:", nor does it match the
    // photo caption "von Mängel".
    const QStringList headings {
        QStringLiteral("Wetter:"),
        QStringLiteral("Anwesende:"),
        QStringLiteral("Bau-Besetzung:"),
        QStringLiteral("Leistungsstand:"),
        QStringLiteral("Abnahmen:"),
        QStringLiteral("Besondere Vorkommnisse:"),
        QStringLiteral("Wichtige Baumaßnahmen:"),
        QStringLiteral("Weisungen:"),
        QStringLiteral("Eingriffe in Tragwerke:"),
        QStringLiteral("Mängel:"),
        QStringLiteral("Mängel ohne Firmenzuordnung:"),
        QStringLiteral("Verzüge:"),
        QStringLiteral("Behinderungen:"),
        QStringLiteral("Bedenkenanmeldungen:"),
        QStringLiteral("Zusatzleistungen:"),
        QStringLiteral("Prüfungen / Messungen:"),
        QStringLiteral("Telefonnotizen:"),
        QStringLiteral("Sonstige Notizen:"),
        QStringLiteral("Baustoffe:"),
        QStringLiteral("Probekörper:"),
        QStringLiteral("Pläne und Dokumente:"),
        QStringLiteral("Geräte und Maschinen:"),
    };
    // Offsets of the headings found so far, index for index with the list; they are used further
    // down to cut out single sections.
    QList<int> at;
    for (const QString &heading : headings) {
        // Searching from the previous heading on makes a heading in the wrong place fail as not
        // found, with its name in the message.
        const int found = text.indexOf(heading, at.isEmpty() ? 0 : at.last());
        QVERIFY2(found >= 0, qPrintable(heading));
        // Counts over the whole document, so a heading printed again, for instance after a page
        // break, fails as well.
        QCOMPARE(text.count(heading), 1);
        at << found;
    }
    // Photos of deficiencies add the note to both deficiency headings.
    const int defects = headings.indexOf(QStringLiteral("Mängel:"));
    for (int k : { defects, defects + 1 }) {
        // From one heading to the next: with the deficiencies at index 9, the two passes cut out 9
        // to 10 and 10 to 11.
        const QString between = text.mid(at.at(k), at.at(k + 1) - at.at(k));
        QVERIFY2(between.contains(QStringLiteral("(siehe Fotos)")), qPrintable(between));
    }
    // The section after them, the delays, must not carry the note. This shows that the note
    // belongs to the two headings and not to every section.
    QVERIFY(!text.mid(at.at(defects + 2), at.at(defects + 3) - at.at(defects + 2))
                 .contains(QStringLiteral("(siehe Fotos)")));

    // The times follow from the two equipment rows: 90 - 30 minutes is 1:00 and 30 - 45 is -0:15.
    // The two concrete rows check a quantity with decimals and one without.
    for (const QString &expected :
         { QStringLiteral("Beseitigung bis:"), QStringLiteral("Beton, 2,50 m³."),
           QStringLiteral("Beton, 3 m³."), QStringLiteral("P-12 b"),
           QStringLiteral("Zugang: 07:00 Uhr"), QStringLiteral("Leistungszeit: 1:00 Stunden"),
           QStringLiteral("-0:15"), QStringLiteral("Bild 1 von 2 von Leistungsstand"),
           QStringLiteral("Bild 2 von 2 von Leistungsstand"),
           QStringLiteral("Bild 1 von 1 von Mängel"), QStringLiteral("Einsatzzeiten:"),
           QStringLiteral("Es wurden Probekörper hergestellt.") })
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // The photo pages come after every section.
    QVERIFY(text.indexOf(QStringLiteral("Bild 1 von 2 von Leistungsstand")) > at.last());
    QVERIFY(m_messages->requests().isEmpty());
}

// Each case sets the tests text and both switches. The texts of the notes are the same in all
// cases, so what appears depends on the switches alone.
void TstReportPrintSections::printSwitchesAndSeparators_data()
{
    QTest::addColumn<QString>("assignments");
    QTest::addColumn<bool>("telephoneShown");
    QTest::addColumn<bool>("noticeShown");
    // Number of separator lines expected on the first page.
    QTest::addColumn<int>("separators");

    // The tests text alone keeps its group alive, so the group gets its separator though both
    // notes are switched off.
    QTest::newRow("both off, tests printed: group F still separated")
        << "tests='Druckprobe', print_notice=0, print_telephone_notice=0" << false << false << 2;
    // With the tests empty and both notes off the group prints nothing, and its separator has to
    // go with it: one line instead of two.
    QTest::newRow("both off, nothing of group F: no separator after it")
        << "tests='', print_notice=0, print_telephone_notice=0" << false << false << 1;
    // One printed note is enough to bring the second separator back; the next case shows the same
    // for the telephone notes.
    QTest::newRow("telephone notes off, other notes on")
        << "tests='', print_notice=1, print_telephone_notice=0" << false << true << 2;
    QTest::newRow("telephone notes on, other notes off")
        << "tests='', print_notice=0, print_telephone_notice=1" << true << false << 2;
}

void TstReportPrintSections::printSwitchesAndSeparators()
{
    QFETCH(QString, assignments);
    QFETCH(bool, telephoneShown);
    QFETCH(bool, noticeShown);
    QFETCH(int, separators);

    const int id = addReport();
    // Both notes have a text in every case, so a missing one can only be due to its switch.
    insert(
        id,
        { entry(QStringLiteral("env_weather1='Sonnig', notice='Schlüssel', ") + assignments),
          telephone(5, QStringLiteral("NULL"), QStringLiteral("Anruf"), QStringLiteral("09:00")) });
    // Kept beyond the print because the scan below needs the margin and width of its layout; the
    // scoped pointer deletes it even when a check returns early.
    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(id, QStringLiteral("schalter.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    const QString text = pdfText(pdf);
    // Heading and text are checked separately: a switch that is off must remove both, not leave a
    // heading without contents.
    QCOMPARE(text.contains(QStringLiteral("Telefonnotizen:")), telephoneShown);
    QCOMPARE(text.contains(QStringLiteral("Anruf")), telephoneShown);
    QCOMPARE(text.contains(QStringLiteral("Sonstige Notizen:")), noticeShown);
    QCOMPARE(text.contains(QStringLiteral("Schlüssel")), noticeShown);

    // Separators are the only lines across the whole body width.
    QPrinter reference(QPrinter::PrinterResolution);
    // Set up as a PDF printer for A4 at 150 dpi only to ask for the page geometry; nothing is
    // printed with it.
    reference.setOutputFormat(QPrinter::PdfFormat);
    reference.setResolution(150);
    reference.setPageSize(QPageSize(QPageSize::A4));
    // The printout's margins count from the printable area, the page image from the edge of the
    // paper. The difference between the two left edges converts one into the other.
    const int offset = int(reference.pageRect(QPrinter::DevicePixel).left()
                           - reference.paperRect(QPrinter::DevicePixel).left());
    // The scan starts and ends a few pixels inside the body, so that rounding at the ends of a
    // line does not make it look incomplete.
    const int x0 = offset + printout->left_margin + 4;
    const int x1 = offset + printout->left_margin + printout->usable_width - 5;
    const QImage page = pdfPage(pdf, 1, m_dir->filePath(QStringLiteral("seite")));
    QVERIFY(!page.isNull());
    int lines = 0;
    bool inLine = false;
    // A row counts as a line if every sample across the body is dark. Text and table lines that do
    // not span the width fail at the first light pixel, which also ends the inner loop.
    for (int y = 0; y < page.height(); ++y) {
        bool full = true;
        // Every third pixel is enough to find a gap and saves time over a full page.
        for (int x = x0; x <= x1 && full; x += 3)
            full = qGray(page.pixel(x, y)) < 128;
        // A line can be several pixels thick: dark rows 100 to 102 would count once, at row 100,
        // and the next line needs a light row before it.
        if (full && !inLine)
            ++lines;
        inLine = full;
    }
    QCOMPARE(lines, separators);
}

// The equipment table starts ever lower on the first page: wherever its
// first row moves to the next page, its heading and time totals go along.
void TstReportPrintSections::equipmentHeadingGoesWithItsFirstRow()
{
    const int id = addReport();
    // Ten lines of remarks make the one equipment row tall, so there is a wide range of positions
    // at which the heading would still fit on the page but the row would not.
    QStringList remarks;
    for (int i = 1; i <= 10; ++i)
        remarks << QStringLiteral("Bemerkung %1").arg(i);
    insert(id,
           { equipment(5, QStringLiteral("NULL"), QStringLiteral("'07:00'"), QStringLiteral("NULL"),
                       QStringLiteral("90"), QStringLiteral("30"), QString(),
                       remarks.join(QLatin1Char('\n'))) });

    // Sets the progress text to the given number of lines. As an UPDATE it replaces the earlier
    // text, so it can be called again for each position while the equipment row stays.
    auto fill = [&](int lines) {
        QStringList filler;
        for (int i = 1; i <= lines; ++i)
            filler << QStringLiteral("Zeile %1").arg(i);
        insert(id, { entry(QStringLiteral("progress='%1'").arg(filler.join(QLatin1Char('\n')))) });
    };
    // Lines of the contents font on a page, below the report head.
    fill(1);
    // This first print only serves to read the layout measures; its file is not looked at.
    CWjPrintoutReport *printout = nullptr;
    QVERIFY(!printPdf(id, QStringLiteral("maß.pdf"), &printout).isEmpty());
    // Whole lines that fit under the head, less one, rounded down. With a body of 1500, a head of
    // 200 and lines of 25 this would be (1500 - 200 - 25 + 1) / 25 = 51.
    const int perPage = (printout->body_bottom - printout->body_top - printout->head_height
                         - printout->line_height + 1)
        / printout->line_height;
    delete printout;
    // The loop below goes down to perPage - 16 - 1 lines of filler; more than 20 lines per page
    // keep that at 4 or above.
    QVERIFY(perPage > 20);

    QSet<int> headingPages;
    // The room left for the table grows line by line from none to more than the ten lines of
    // remarks, so the switch from the next page to the first happens somewhere within the loop.
    for (int room = 0; room <= 16; ++room) {
        // The filler, the gap below it, then the table.
        fill(perPage - room - 1);
        // One file per step, so the PDF of each position stays apart from the others.
        const QString pdf = printPdf(id, QStringLiteral("platz%1.pdf").arg(room));
        QVERIFY(!pdf.isEmpty());
        QMap<QString, int> pageOf;
        for (const KvxTest::PdfWord &word : KvxTest::pdfWords(pdf)) {
            // Keeps the page of a word's first occurrence; later ones must not overwrite it.
            if (!pageOf.contains(word.text))
                pageOf.insert(word.text, word.page);
        }
        // Built on every pass, since a failure is of little use without the position at which it
        // happened.
        const QString where
            = QStringLiteral("%1 lines of room: heading on page %2, totals on %3, row on %4")
                  .arg(room)
                  .arg(pageOf.value(QStringLiteral("Geräte")))
                  .arg(pageOf.value(QStringLiteral("Einsatzzeiten:")))
                  .arg(pageOf.value(QStringLiteral("Bagger")));
        // value() gives 0 for a word that is not in the PDF. Without this check a table missing
        // altogether would pass the two comparisons below as 0 == 0.
        QVERIFY2(pageOf.value(QStringLiteral("Geräte")) > 0, qPrintable(where));
        QVERIFY2(pageOf.value(QStringLiteral("Einsatzzeiten:"))
                     == pageOf.value(QStringLiteral("Geräte")),
                 qPrintable(where));
        // "Bagger" stands in the table's first row, so its page is the page on which that row
        // begins.
        QVERIFY2(pageOf.value(QStringLiteral("Bagger")) == pageOf.value(QStringLiteral("Geräte")),
                 qPrintable(where));
        headingPages << pageOf.value(QStringLiteral("Geräte"));
    }
    // The table stood at the page's foot as well as on the next page.
    QCOMPARE(headingPages, QSet<int>({ 1, 2 }));
    QVERIFY(m_messages->requests().isEmpty());
}

// The cases differ in the section and in the number of columns it prints, as an empty line has to
// keep its height in each of these layouts.
void TstReportPrintSections::emptyLineKeepsItsHeight_data()
{
    QTest::addColumn<QStringList>("rows");
    // Equals the number of line breaks between the two marked lines, so one empty line means 2.
    QTest::addColumn<int>("linesApart");

    const QString bauAg = QStringLiteral("900");
    const QString date = QStringLiteral("'2015-06-05'");
    const QString oneEmpty = QStringLiteral("Zeile A\n\nZeile B");
    QTest::newRow("deficiencies, three columns")
        << QStringList { BauAg, progress(30, 4, bauAg, oneEmpty, date) } << 2;
    QTest::newRow("obstructions, three columns")
        << QStringList { BauAg, progress(30, 2, bauAg, oneEmpty, date) } << 2;
    QTest::newRow("acceptances, two columns")
        << QStringList { BauAg, progress(30, 3, bauAg, oneEmpty) } << 2;
    // Without a date there is no third column to print, which takes the deficiencies through the
    // layout with two columns.
    QTest::newRow("deficiencies without a date, two columns")
        << QStringList { BauAg, progress(30, 4, bauAg, oneEmpty) } << 2;
    // Two empty lines must not be merged into one: three breaks, three lines apart.
    QTest::newRow("deficiencies, two empty lines")
        << QStringList { BauAg,
                         progress(30, 4, bauAg, QStringLiteral("Zeile A\n\n\nZeile B"), date) }
        << 3;
    // The plain case for comparison: neighbouring lines are exactly one line height apart.
    QTest::newRow("deficiencies, no empty line")
        << QStringList { BauAg, progress(30, 4, bauAg, QStringLiteral("Zeile A\nZeile B"), date) }
        << 1;
}

// "Zeile B" stands as many lines below "Zeile A" as the cell has line
// breaks between them, in every kind of section.
void TstReportPrintSections::emptyLineKeepsItsHeight()
{
    QFETCH(QStringList, rows);
    QFETCH(int, linesApart);

    const int id = addReport();
    insert(id, rows);
    // The printout is kept for its line_height, the measure against which the distance in the PDF
    // is compared.
    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(id, QStringLiteral("leer.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());

    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    // Maps the word that follows a "Zeile" to the box of that "Zeile", so "A" and "B" give the
    // positions where their lines begin.
    QMap<QString, QRectF> after;
    // Starts at 1 because each step looks back at the word before; fewer than two words leave the
    // map empty, and the check below then prints the page's text.
    for (int i = 1; i < words.size(); ++i) {
        if (words.at(i - 1).text == QLatin1String("Zeile"))
            after.insert(words.at(i).text, words.at(i - 1).box);
    }
    QVERIFY2(after.contains(QStringLiteral("A")) && after.contains(QStringLiteral("B")),
             qPrintable(pdfText(pdf)));
    // Distance between the tops of the two lines, in points like the boxes. Both lines use the
    // same font, so the tops compare directly.
    const double apart
        = after.value(QStringLiteral("B")).top() - after.value(QStringLiteral("A")).top();
    // line_height is in the printout's own units and has to be converted to points first.
    const double line = KvxTest::pointsOf(printout->line_height);
    // One point of tolerance takes up rounding in the layout and in the PDF; it must stay well
    // below a line's height, or a lost empty line would go unnoticed.
    QVERIFY2(qAbs(apart - linesApart * line) < 1.0,
             qPrintable(QStringLiteral("B %1 pt below A, a line is %2 pt").arg(apart).arg(line)));
    // Line B must also begin at the same left edge, which shows that it is still in the same
    // column.
    QCOMPARE(after.value(QStringLiteral("B")).left(), after.value(QStringLiteral("A")).left());
    QVERIFY(m_messages->requests().isEmpty());
}

// The class with Q_OBJECT is defined in this .cpp, so the output of moc is included below, where
// the class is already complete; without it the test would not link.
KVX_TEST_MAIN(TstReportPrintSections, KvxTest::DocumentApp | KvxTest::PrintLocale | KvxTest::Fonts)
#include "tst_reportprintsections.moc"

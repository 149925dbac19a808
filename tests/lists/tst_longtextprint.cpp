// Long texts on paper: a paragraph longer than a page, a web address wider
// than any column and a long company name, stored in each report section and
// in each table list, must come out whole. Read back from the PDF: every word
// of the stored text is there (pdftotext), and no word of it lies below the
// page body or right of the right margin (pdftotext -bbox).
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjtablelists.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Stores an overlong text in one field of the document, prints it as a report section or a table
// list, and reads the PDF back with pdftotext. init() opens a document, builds the text and
// inserts the company with this id. Each data row brings SQL statements, which execute() completes
// with ids and texts before running them. The test then prints, takes the body's edges from a
// printout's own geometry and hands both to checkPdf(), which looks for lost words and for words
// outside the body. The recorded messages tell whether a warning was due.
const int CompanyId = 900;

QString run(const QStringList &args)
{
    return KvxTest::runTool(QStringLiteral("pdftotext"), args, 120000);
}

// About 15,000 characters of numbered words, one paragraph: several pages
// in every section and list.
QString longParagraph()
{
    // Each word has nine characters, "Lang00001" and so on, and counts ten with its blank, so the
    // loop stops after 1500 words. The fixed width keeps every word distinct, so a lost one can be
    // named.
    QStringList words;
    int length = 0;
    for (int i = 1; length < 15000; ++i) {
        words << QStringLiteral("Lang%1").arg(i, 5, 10, QLatin1Char('0'));
        length += words.last().size() + 1;
    }
    return words.join(QLatin1Char(' '));
}

// 200 characters without a blank, most of them without a place where a line
// may break: wider than any column at any size.
QString longAddress()
{
    // The start has 39 characters and each piece 42: four pieces give 207, cut to 196, and ".pdf"
    // makes it 200.
    QString url = QStringLiteral("https://www.beispiel.example/dokumente/");
    const QString piece = QStringLiteral("abschnittsplanungsunterlagenbauteilnordost");
    while (url.size() < 196)
        url += piece;
    url.truncate(196);
    return url + QStringLiteral(".pdf");
}

QString longCompany()
{
    // These words make 91 characters; one " Rohbau" brings 98, and the cut to 95 leaves "Roh" as
    // the last word. execute() and checkPdf() both call this function, so the stored and the
    // expected name cannot differ.
    QString name = QStringLiteral("Hochbaugesellschaft Nordwest Ingenieurbau Sanierung Schneider "
                                  "Meyer Partner Bauunternehmung");
    while (name.size() < 95)
        name += QStringLiteral(" Rohbau");
    name.truncate(95);
    return name.trimmed();
}

// Right and lower edge of the page body in points, with y counted downwards from the top of the
// page, as pdftotext -bbox reports its boxes.
struct Limits
{
    double right = 0;
    double bottom = 0;
};

// The page body in PDF points: the painter's origin is the printer's page
// rectangle, the body units are pixels at 150 dpi.
Limits limits(int leftMargin, int usableWidth, int bodyBottom)
{
    // Nothing is printed with this printer; it only tells where the page rectangle starts. Page
    // size, format and resolution have to match those of the real printout, or the edges would be
    // shifted.
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(150);
    const QRectF page = printer.pageRect(QPrinter::Point);
    // 0.48 points for each body unit, so 100 units are 48 points.
    const double scale = 72.0 / 150.0;
    // bodyBottom is the last unit inside the body; adding 1 gives its lower edge.
    return { page.left() + (leftMargin + usableWidth) * scale,
             page.top() + (bodyBottom + 1) * scale };
}
} // namespace

class TstLongTextPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportSections_data();
    void reportSections();
    void listKinds_data();
    void listKinds();

private:
    // Runs the statements in the given order after putting in $ENTRY, $COMPANY, :text and
    // :company.
    void execute(const QStringList &statements);
    // Every word of the stored texts in the PDF, the address whole, and none
    // of them outside the body.
    void checkPdf(const QString &pdf, const Limits &limits, bool withCompany);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    // Highest entry id in the new document; stands in for $ENTRY in the statements.
    int m_entry = 0;
    // Paragraph, line feed, address; bound wherever a statement has :text.
    QString m_text;
};

void TstLongTextPrint::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QSqlQuery q(QStringLiteral("SELECT max(id) FROM entry"), *KVXDocument::database());
    QVERIFY(q.next());
    m_entry = q.value(0).toInt();
    m_text = longParagraph() + QLatin1Char('\n') + longAddress();
    // Has to follow the assignments above, since execute() reads m_entry and m_text.
    execute({ QStringLiteral("UPDATE entry SET inspection_date='2015-06-01' WHERE id=$ENTRY"),
              QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, "
                             "company, street, plz, city, telephone, telefax, mobile, email) "
                             "VALUES (%1, 2, '', '', '', :company, '', '', '', '', '', '', '')")
                  .arg(CompanyId) });
}

void TstLongTextPrint::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

void TstLongTextPrint::execute(const QStringList &statements)
{
    // Taken by value, because the replacements below change the statement.
    for (QString statement : statements) {
        statement.replace(QStringLiteral("$ENTRY"), QString::number(m_entry));
        statement.replace(QStringLiteral("$COMPANY"), QString::number(CompanyId));
        // Ids are put into the SQL as text, while the long texts are bound as values and so need
        // no quoting.
        QSqlQuery q(*KVXDocument::database());
        QVERIFY2(q.prepare(statement), qPrintable(q.lastError().text()));
        if (statement.contains(QLatin1String(":text")))
            q.bindValue(QStringLiteral(":text"), m_text);
        // The colon matters: company_id and the column name company must not trigger the binding.
        if (statement.contains(QLatin1String(":company")))
            q.bindValue(QStringLiteral(":company"), longCompany());
        // A failed check leaves only this helper, not the test that called it; the message carries
        // the SQL so that the row's statement can be recognised.
        QVERIFY2(q.exec(), qPrintable(q.lastError().text() + QLatin1Char('\n') + statement));
    }
}

void TstLongTextPrint::checkPdf(const QString &pdf, const Limits &limits, bool withCompany)
{
    // -raw keeps the order in which the text was drawn, which the address check below needs; the
    // final "-" sends the result to standard output.
    const QString text = run({ QStringLiteral("-raw"), pdf, QStringLiteral("-") });
    // Splitting at any white space also covers the form feeds between pages.
    const QStringList tokens
        = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A set is enough: words repeated in headings or on later pages do no harm, only a missing one
    // counts.
    const QSet<QString> found(tokens.cbegin(), tokens.cend());
    QStringList expected = longParagraph().split(QLatin1Char(' '));
    // Sections without a company pass false, as the name is not printed there.
    if (withCompany)
        expected << longCompany().split(QLatin1Char(' '));
    QStringList missing;
    for (const QString &word : qAsConst(expected)) {
        if (!found.contains(word))
            missing << word;
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 words missing, first: %3")
                            .arg(missing.size())
                            .arg(expected.size())
                            .arg(missing.mid(0, 5).join(QLatin1Char(' ')))));
    // The address is cut into pieces at the column edge, in order.
    QString joined = text;
    // Removing all white space closes the line breaks inside the address. It is found only if its
    // pieces follow one another with no other text between them.
    joined.remove(QRegularExpression(QStringLiteral("\\s+")));
    QVERIFY2(joined.contains(longAddress()), qPrintable(longAddress()));

    const QSet<QString> stored(expected.cbegin(), expected.cend());
    // -bbox writes one word element per word, with its box in points and the text inside.
    const QString boxes = run({ QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    // Groups 1 to 4 are the box, of which only xMax (3) and yMax (4) are used; group 5 is the
    // word.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([^\"]+)\" yMin=\"([^\"]+)\" xMax=\"([^\"]+)\" "
                       "yMax=\"([^\"]+)\">([^<]*)</word>"));
    int checked = 0;
    QRegularExpressionMatchIterator it = word.globalMatch(boxes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString w = m.captured(5);
        // Headings, page numbers and other text of the printout are passed over. A piece of the
        // address counts from six characters on, because shorter strings, such as "plan", could
        // lie in it by chance.
        const bool ours = stored.contains(w) || (w.size() >= 6 && longAddress().contains(w));
        if (!ours)
            continue;
        ++checked;
        // Glyph boxes may reach a little past the line box.
        QVERIFY2(m.captured(3).toDouble() <= limits.right + 1.0,
                 qPrintable(QStringLiteral("%1 ends at x %2, margin at %3")
                                .arg(w, m.captured(3))
                                .arg(limits.right)));
        QVERIFY2(m.captured(4).toDouble() <= limits.bottom + 1.5,
                 qPrintable(QStringLiteral("%1 ends at y %2, body ends at %3")
                                .arg(w, m.captured(4))
                                .arg(limits.bottom)));
    }
    // Keeps the loop from passing on nothing, for instance if the pattern matched no word: at
    // least 1500 boxes must have been checked, or 1509 with the nine words of the company name.
    QVERIFY(checked >= expected.size());
}

// Every row fills a single section. withCompany tells checkPdf() to expect the company name as
// well; threeColumns marks the sections where the overlong address has to raise a warning.
void TstLongTextPrint::reportSections_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("withCompany");
    QTest::addColumn<bool>("threeColumns");

    // Texts kept in the entry row itself, which have no company.
    auto entry = [](const QString &assignments) {
        return QStringList {
            QStringLiteral("UPDATE entry SET %1 WHERE id=$ENTRY").arg(assignments)
        };
    };
    QTest::newRow("progress") << entry(QStringLiteral("progress=:text")) << false << false;
    QTest::newRow("special incidents")
        << entry(QStringLiteral("special_incidents=:text")) << false << false;
    QTest::newRow("interventions")
        << entry(QStringLiteral("interventions=:text")) << false << false;
    QTest::newRow("deficiencies without company")
        << entry(QStringLiteral("deficiencies=:text")) << false << false;
    QTest::newRow("tests") << entry(QStringLiteral("tests=:text")) << false << false;
    // Sets the print flag of the notes together with their text, as the telephone notes do further
    // down.
    QTest::newRow("other notes") << entry(QStringLiteral("notice=:text, print_notice=1")) << false
                                 << false;

    // The type picks the section: 1 delays, 2 obstructions, 3 acceptances, 4 deficiencies. Only %1
    // is filled here; the other placeholders wait for execute().
    auto progress = [](int type) {
        return QStringList { QStringLiteral(
                                 "INSERT INTO entry_progress (id, entry_id, type, description, "
                                 "company_id, date) VALUES (5, $ENTRY, %1, :text, $COMPANY, "
                                 "'2015-06-20')")
                                 .arg(type) };
    };
    QTest::newRow("acceptances") << progress(3) << true << false;
    QTest::newRow("deficiencies") << progress(4) << true << true;
    QTest::newRow("delays") << progress(1) << true << true;
    QTest::newRow("obstructions") << progress(2) << true << true;
    // Type 1 is a directive, type 2 an additional service.
    auto task = [](int type) {
        return QStringList { QStringLiteral("INSERT INTO entry_task (id, entry_id, type, "
                                            "description, company_id) VALUES (5, $ENTRY, %1, "
                                            ":text, $COMPANY)")
                                 .arg(type) };
    };
    QTest::newRow("directives") << task(1) << true << false;
    QTest::newRow("additional services") << task(2) << true << false;
    QTest::newRow("concerns") << QStringList { QStringLiteral(
        "INSERT INTO entry_concern (id, entry_id, description, company_id) VALUES (5, $ENTRY, "
        ":text, $COMPANY)") } << true
                              << false;
    QTest::newRow("construction measures") << QStringList { QStringLiteral(
        "INSERT INTO entry_constructionmeasure (id, entry_id, description, timefrom, timeto, "
        "company_id, location, kks) VALUES (5, $ENTRY, :text, '07:00', '16:00', $COMPANY, "
        "NULL, NULL)") } << true << false;
    QTest::newRow("telephone notes")
        << QStringList { QStringLiteral("UPDATE entry SET print_telephone_notice=1 WHERE "
                                        "id=$ENTRY"),
                         QStringLiteral("INSERT INTO entry_telephone_notice (id, entry_id, "
                                        "description, company_id, time) VALUES (5, $ENTRY, "
                                        ":text, $COMPANY, '10:30')") }
        << true << true;
    QTest::newRow("plans and documents") << QStringList { QStringLiteral(
        "INSERT INTO entry_scheduleddelivery (id, entry_id, deliverynumber, deliveryindex, "
        "deliverydate, company_id, comment, document) VALUES (5, $ENTRY, 'P-1', 'a', "
        "'2015-06-01', $COMPANY, :text, NULL)") }
                                         << true << true;
    QTest::newRow("attendees") << QStringList { QStringLiteral(
        "INSERT INTO entry_attendee (id, entry_id, company_id, comment) VALUES (5, $ENTRY, "
        "$COMPANY, :text)") } << true
                               << false;
    QTest::newRow("workforce") << QStringList { QStringLiteral(
        "INSERT INTO entry_workforce (id, entry_id, company_id, comment, person_count, "
        "person_type, man_hours, pos) VALUES (5, $ENTRY, $COMPANY, :text, 3, '', 24, 0)") }
                               << true << false;
    QTest::newRow("equipment") << QStringList { QStringLiteral(
        "INSERT INTO entry_equipment (id, entry_id, equipment, operating_zone, company_id, "
        "entry_time, exit_time, operating_time, downtime, downtime_reasons, comment) VALUES (5, "
        "$ENTRY, 'Bagger', '', $COMPANY, '07:00', '16:00', 480, 0, '', :text)") }
                               << true << false;
}

void TstLongTextPrint::reportSections()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, withCompany);
    QFETCH(bool, threeColumns);
    execute(statements);

    const QString out = m_dir->filePath(QStringLiteral("bericht.pdf"));
    CWjPrintoutReport printout(nullptr, { m_entry });
    // The path is passed in directly, so no file dialog answer has to be queued, unlike in
    // listKinds().
    printout.print(PrintoutPdf, out, false);
    QVERIFY(printout.output_written());
    for (const auto &pages : printout.report_pages())
        QCOMPARE(pages.second, pages.first);
    // More than two pages prove that the text really ran over page breaks. With no report at all,
    // value(0) gives zeros and the check fails.
    QVERIFY(printout.report_pages().value(0).first > 2);
    // Read from the object that has just printed, so the limits are those the pages were laid out
    // with.
    checkPdf(out, limits(printout.left_margin, printout.usable_width, printout.body_bottom),
             withCompany);

    // A three-column section whose address fits no share at any size is
    // printed at the smallest size with the address cut, not left out.
    for (const KVXMessage::Request &request : m_messages->requests())
        QCOMPARE(request.icon, threeColumns ? QMessageBox::Warning : QMessageBox::NoIcon);
    // The loop alone would pass with no message at all; the count demands exactly one warning for
    // three columns and silence otherwise.
    QCOMPARE(m_messages->requests().size(), threeColumns ? 1 : 0);
}

// One row per list, each storing a single record with the long text in that list's own text field,
// such as note for materials or comment for deliveries. The kind travels as int and is cast back
// in listKinds().
void TstLongTextPrint::listKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("statements");

    auto progress = [](int type) {
        return QStringList { QStringLiteral(
                                 "INSERT INTO entry_progress (id, entry_id, type, description, "
                                 "company_id, date) VALUES (5, $ENTRY, %1, :text, $COMPANY, "
                                 "'2015-06-20')")
                                 .arg(type) };
    };
    auto task = [](int type) {
        return QStringList { QStringLiteral("INSERT INTO entry_task (id, entry_id, type, "
                                            "description, company_id) VALUES (5, $ENTRY, %1, "
                                            ":text, $COMPANY)")
                                 .arg(type) };
    };
    QTest::newRow("deficiencies") << int(CWjTableLists::Deficiencies) << progress(4);
    QTest::newRow("obstructions") << int(CWjTableLists::Obstructions) << progress(2);
    QTest::newRow("delays") << int(CWjTableLists::Delays) << progress(1);
    QTest::newRow("directives") << int(CWjTableLists::Directives) << task(1);
    QTest::newRow("additional services") << int(CWjTableLists::AuxiliaryServices) << task(2);
    QTest::newRow("materials")
        << int(CWjTableLists::Materials)
        << QStringList { QStringLiteral(
               "INSERT INTO entry_constructionmaterial (id, entry_id, material, quantity, unit, "
               "process, company_id, material_temperature, conditions, workflow, note, document) "
               "VALUES (5, $ENTRY, 'Beton', 3, 'm3', '', $COMPANY, 0, '', '', :text, NULL)") };
    QTest::newRow("measures")
        << int(CWjTableLists::Measures)
        << QStringList { QStringLiteral(
               "INSERT INTO entry_constructionmeasure (id, entry_id, description, timefrom, "
               "timeto, "
               "company_id, location, kks) VALUES (5, $ENTRY, :text, '07:00', '16:00', $COMPANY, "
               "NULL, NULL)") };
    QTest::newRow("deliveries")
        << int(CWjTableLists::Deliveries)
        << QStringList { QStringLiteral(
               "INSERT INTO entry_scheduleddelivery (id, entry_id, deliverynumber, deliveryindex, "
               "deliverydate, company_id, comment, document) VALUES (5, $ENTRY, 'P-1', 'a', "
               "'2015-06-01', $COMPANY, :text, NULL)") };
}

void TstLongTextPrint::listKinds()
{
    QFETCH(int, kind);
    QFETCH(QStringList, statements);
    execute(statements);

    const QString out = m_dir->filePath(QStringLiteral("liste.pdf"));
    KVXFileDialog::Recorder dialogs;
    // The list asks for its file name while it runs, so the answer has to wait in the queue, and
    // the recorder must live until run() returns.
    dialogs.queueAnswer(out);
    CWjTableLists::Options options;
    options.sort.setBit(0);
    const CWjTableLists::Result result
        = CWjTableLists::run(static_cast<CWjTableLists::Kind>(kind), nullptr, m_entry, options,
                             true, QStringLiteral("Liste"));
    QVERIFY(result.read);
    QVERIFY(result.written);
    // One stored record must stay one row, however many pages it fills.
    QCOMPARE(result.rows, 1);
    QVERIFY(result.pages > 2);

    // The list's page geometry, as the list lays it out.
    CWjPrintout page(nullptr, QString());
    QVERIFY(page.create_printer());
    page.set_mode(PrintoutPdf);
    QVERIFY(page.setup_pdf(m_dir->filePath(QStringLiteral("leer.pdf")), false, PdfFolderLists));
    QPainter painter;
    QVERIFY(page.begin_painter(painter));
    page.prepare(&painter);
    painter.end();
    // Top plus height minus 1 is the last unit of the body, the form limits() expects: a top of
    // 100 and a height of 1500 give 1599, and limits() adds the 1 again.
    checkPdf(out, limits(page.left_margin, page.usable_width, page.body_top + page.body_height - 1),
             true);
    // The address fits no column at any size: the table prints smaller,
    // with the address cut at its column's edge.
    QCOMPARE(m_messages->requests().size(), 1);
    // first() is reached only when the count above was right, as a failed QCOMPARE leaves the
    // test.
    QCOMPARE(m_messages->requests().first().icon, QMessageBox::Warning);
}

KVX_TEST_MAIN(TstLongTextPrint, KvxTest::PrintApp)
#include "tst_longtextprint.moc"

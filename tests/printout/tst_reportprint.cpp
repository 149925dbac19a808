// The daily report printout as a user meets it: the PDF's pages and texts
// (pdfinfo, pdftotext), the preview's pages, the viewer started for a print,
// the dividers of a row split across pages (pdftoppm), and what the readers
// make of the document's rows. Every job's counted pages equal its painted
// pages.
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "platform/kvxopener.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintpreview.h"
#include "tests/common/documentfixture.h"
#include "tests/common/drainevents.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
using KvxTest::pdfPage;
using KvxTest::pdfPages;
using KvxTest::pdfText;

// The longest run of dark pixels in one pixel column between x0 and x1:
// a divider, not a glyph, which is never taller than a line.
struct Run
{
    // The defaults give a length of -1 - 0 + 1 = 0, so the first dark run of even one pixel
    // replaces them; an x of -1 means that no dark pixel was found.
    int x = -1;
    int top = 0;
    int bottom = -1;
    int length() const { return bottom - top + 1; }
};

// Scans columns x0 up to but not including x1, clipped to the image. Only a strictly longer run
// replaces the best, so among equal runs the leftmost wins, and within one column the topmost.
Run longestVerticalRun(const QImage &image, int x0, int x1)
{
    Run best;
    for (int x = qMax(0, x0); x < qMin(image.width(), x1); ++x) {
        int start = -1;
        // The loop goes one row past the image. There dark is false without reading a pixel, which
        // closes a run that touches the bottom edge; stopping at the last row would lose it.
        for (int y = 0; y <= image.height(); ++y) {
            const bool dark = y < image.height() && qGray(image.pixel(x, y)) < 128;
            if (dark && start < 0)
                start = y;
            if (!dark && start >= 0) {
                // y is the first light row after the run, so the run covers start to y - 1 and is
                // y - start long: dark rows 10 to 14 end at y = 15 with length 5.
                if (y - start > best.length())
                    best = Run { x, start, y - 1 };
                start = -1;
            }
        }
    }
    return best;
}

// Each block's cells joined by "/", the blocks by "|".
QString columnText(const CWjTextColumn &column)
{
    // An empty column and a column of one block with one empty cell both become an empty string,
    // so a caller that must tell them apart has to check the column's size as well.
    QStringList blocks;
    for (const CWjTextBlock &block : column) {
        QStringList cells;
        for (const CWjTextCell &cell : block)
            cells << cell.text;
        blocks << cells.join(QLatin1Char('/'));
    }
    return blocks.join(QLatin1Char('|'));
}

// Runs one statement on the open document's database. A failing statement marks the test as
// failed, with the SQL in the message, but QVERIFY2 returns only from this helper, so the calling
// test runs on.
void exec(const QString &statement)
{
    QSqlQuery q(*KVXDocument::database());
    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text() + QLatin1Char('\n') + statement));
}
} // namespace

// Qt Test calls initTestCase once, and init and cleanup around each test function and each data
// row. Every row therefore starts with a new document, an empty m_opened and a new message
// recorder. The tests fill the document through addReports and SQL, print, and then compare the
// output with the layout values the printout object still holds.
class TstReportPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoOnePageReportsInIdOrder();
    void reportsPrintInNumberOrder_data();
    void reportsPrintInNumberOrder();
    void longReportCountsItsOwnPages();
    void previewShowsEveryPage();
    void printOpensTheViewerAfterTheFileIsWritten();
    void failedPrintOpensNothing();
    void splitRowDividersReachBodyBottomAndRestartUnderHead();
    void readers_data();
    void readers();
    void workforceHeadingCarriesTotals();

private:
    QList<int> addReports(int count);
    QString printPdf(const QList<int> &ids, const QString &name,
                     CWjPrintoutReport **keep = nullptr);
    void checkPasses(const CWjPrintoutReport &printout);

    // Both pointers are set by openNewDocument in init and given back through closeDocument in
    // cleanup; the tests only borrow them.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Owned here: created in init once the document is open, deleted in cleanup. Messages raised
    // while the document opens are therefore not among its requests.
    KVXMessage::Recorder *m_messages = nullptr;
    // Filled by the recorder that initTestCase installs and cleared in init, so it holds the URLs
    // opened since the current test began.
    QList<QUrl> m_opened;
};

// The recorder takes the place of a real viewer: it notes the URL and reports success. It captures
// this and is installed once for the whole run, so m_opened has to be cleared for each test.
void TstReportPrint::initTestCase()
{
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TstReportPrint::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    m_opened.clear();
}

// If init failed before the recorder was created, m_messages is still null, and deleting null does
// nothing.
void TstReportPrint::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Appends count reports and returns the ids of the last count rows in ascending order. With one
// report already in the document and count = 2, three ids are read and mid(1) leaves the two new
// ones. Should rows be missing, the list is shorter than count, which is why some callers compare
// the size first.
QList<int> TstReportPrint::addReports(int count)
{
    for (int i = 0; i < count; ++i) {
        KvxTest::shownValue(m_document->appendEntry());
        // Each report is submitted before the next is appended, because the query below reads the
        // database table and not the model.
        m_document->modelEntryAll()->submitAll();
    }
    QList<int> ids;
    QSqlQuery q(QStringLiteral("SELECT id FROM entry ORDER BY id"), *KVXDocument::database());
    while (q.next())
        ids << q.value(0).toInt();
    // A new document already holds a first report.
    return ids.mid(qMax(0, ids.size() - count));
}

// Compares the two page numbers kept for each report. A mismatch fails the test but returns only
// from this function, so printPdf still goes on to hand over or delete its printout.
void TstReportPrint::checkPasses(const CWjPrintoutReport &printout)
{
    // Without this check an empty list would pass, as the loop below would compare nothing.
    QVERIFY(!printout.report_pages().isEmpty());
    for (const auto &pages : printout.report_pages())
        QCOMPARE(pages.second, pages.first);
}

// Prints the given reports to a file in the test's directory and returns its path, or a null
// string if nothing was written. With keep, the printout survives for its page counts and layout
// values and the caller owns it, even when the returned path is null; without keep it is deleted
// here.
QString TstReportPrint::printPdf(const QList<int> &ids, const QString &name,
                                 CWjPrintoutReport **keep)
{
    const QString out = m_dir->filePath(name);
    auto *printout = new CWjPrintoutReport(nullptr, ids);
    printout->print(PrintoutPdf, out, false);
    const bool written = printout->output_written();
    checkPasses(*printout);
    if (keep)
        *keep = printout;
    else
        delete printout;
    return written ? out : QString();
}

void TstReportPrint::twoOnePageReportsInIdOrder()
{
    const QList<int> ids = addReports(2);
    QCOMPARE(ids.size(), 2);
    exec(QStringLiteral("UPDATE entry SET number='007', progress='Erster' WHERE id=%1")
             .arg(ids.at(0)));
    exec(QStringLiteral("UPDATE entry SET number='008', progress='Zweiter' WHERE id=%1")
             .arg(ids.at(1)));

    // The ids go in with the higher one first, so finding 007 before 008 in the text shows that
    // the printout orders the reports itself.
    const QString pdf = printPdf({ ids.at(1), ids.at(0) }, QStringLiteral("zwei.pdf"));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdfPages(pdf), 2);
    const QString text = pdfText(pdf);
    // Head and footer of each page.
    QCOMPARE(text.count(QStringLiteral("Seite 1/1")), 4);
    // This text would appear if pages were counted over the whole job instead of for each report.
    QVERIFY(!text.contains(QStringLiteral("Seite 1/2")));
    const int first = text.indexOf(QStringLiteral("Baubericht-Nr.: 007"));
    const int second = text.indexOf(QStringLiteral("Baubericht-Nr.: 008"));
    QVERIFY(first >= 0 && second > first);
    QVERIFY(text.indexOf(QStringLiteral("Erster")) < text.indexOf(QStringLiteral("Zweiter")));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_messages->requests().isEmpty());
}

// Each row gives the numbers assigned to the new reports in id order and the order in which they
// must come out of the printer.
void TstReportPrint::reportsPrintInNumberOrder_data()
{
    QTest::addColumn<QStringList>("numbers"); // of the reports in id order
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("renumbered") << QStringList { "006", "005", "007" }
                                << QStringList { "005", "006", "007" };
    QTest::newRow("index letter after its number")
        << QStringList { "005b", "005", "005a" } << QStringList { "005", "005a", "005b" };
    // Tells numeric order from text order: compared as plain strings, "1000" would come before
    // "999", while by value 998 < 999 < 1000 despite the leading zero.
    QTest::newRow("four digits after three")
        << QStringList { "1000", "999", "0998" } << QStringList { "0998", "999", "1000" };
}

void TstReportPrint::reportsPrintInNumberOrder()
{
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, printed);
    const QList<int> ids = addReports(numbers.size());
    QCOMPARE(ids.size(), numbers.size());
    for (int i = 0; i < ids.size(); ++i)
        exec(QStringLiteral("UPDATE entry SET number='%1' WHERE id=%2")
                 .arg(numbers.at(i))
                 .arg(ids.at(i)));

    // Chosen in the list from the top: the highest number first.
    QList<int> chosen = ids;
    // For the row "renumbered" the ids go in as 007, 005, 006 and must print as 005, 006, 007, so
    // neither the order of choice nor the id order gives the expected result.
    std::reverse(chosen.begin(), chosen.end());
    const QString pdf = printPdf(chosen, QStringLiteral("reihe.pdf"));
    QVERIFY(!pdf.isEmpty());
    QStringList heads;
    const QRegularExpression head(QStringLiteral("Baubericht-Nr\\.: (\\S+)"));
    auto it = head.globalMatch(pdfText(pdf));
    while (it.hasNext()) {
        const QString number = it.next().captured(1);
        // A report's number can occur several times in the text, so neighbouring repeats are
        // merged. A report whose pages were torn apart by another one would still show up twice
        // and fail the comparison.
        if (heads.isEmpty() || heads.last() != number)
            heads << number;
    }
    QCOMPARE(heads, printed);
}

void TstReportPrint::longReportCountsItsOwnPages()
{
    const QList<int> ids = addReports(2);
    QStringList paragraphs;
    // The number of paragraphs has to give at least 3 pages but fewer than 10: the search for
    // "Seite 1/1" below would also match inside "Seite 1/10" and upset the count.
    for (int i = 0; i < 150; ++i)
        paragraphs << QStringLiteral("Absatz %1 mit etwas Text zum Umbrechen der Zeilen").arg(i);
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE entry SET progress=:p WHERE id=:id"));
    q.bindValue(QStringLiteral(":p"), paragraphs.join(QLatin1Char('\n')));
    q.bindValue(QStringLiteral(":id"), ids.at(0));
    QVERIFY(q.exec());

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(ids, QStringLiteral("lang.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(printout->report_pages().size(), 2);
    // The first entry belongs to the long report, which is printed first. The second report takes
    // a single page, hence pages + 1 in the file.
    const int pages = printout->report_pages().first().first;
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QCOMPARE(pdfPages(pdf), pages + 1);
    const QString text = pdfText(pdf);
    for (int k = 1; k <= pages; ++k)
        QCOMPARE(text.count(QStringLiteral("Seite %1/%2").arg(k).arg(pages)), 2);
    // The second report starts again at its own page 1.
    QCOMPARE(text.count(QStringLiteral("Seite 1/1")), 2);
    // Every paragraph printed once, in order, none lost at a break.
    int at = 0;
    // Each search starts at the previous hit, so a paragraph that is missing or out of order gives
    // -1 and fails. The space after the number keeps "Absatz 1 " from matching "Absatz 10 ".
    for (int i = 0; i < 150; ++i) {
        const int found = text.indexOf(QStringLiteral("Absatz %1 ").arg(i), at);
        QVERIFY2(found >= at, qPrintable(QString::number(i)));
        at = found;
    }
}

void TstReportPrint::previewShowsEveryPage()
{
    const QList<int> ids = addReports(2);
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE entry SET progress=:p WHERE id=:id"));
    q.bindValue(QStringLiteral(":p"), QStringLiteral("Zeile\n").repeated(120));
    q.bindValue(QStringLiteral(":id"), ids.at(0));
    QVERIFY(q.exec());

    QStringList shown;
    QTimer watcher;
    // The preview is modal, so the test can act only from a timer that fires while the dialog is
    // open. Until the active modal widget is a CWjPrintPreview, the function returns and waits for
    // the next tick.
    connect(&watcher, &QTimer::timeout, [&]() {
        auto *preview = qobject_cast<CWjPrintPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Stopped before the dialog is accepted, so that no later tick handles the preview a
        // second time.
        watcher.stop();
        // The file list is taken while the preview is still open; the checks after print() work on
        // this copy and not on the directory.
        shown = QDir(KVXTempDir::path())
                    .entryList({ QStringLiteral("picture_*.jpeg") }, QDir::Files, QDir::Name);
        preview->accept();
    });
    // Has to run before print() is called, since only this timer closes the modal dialog.
    watcher.start(20);
    CWjPrintoutReport printout(nullptr, ids);
    printout.print(PrintoutPreview, QString(), false);
    checkPasses(printout);
    int pages = 0;
    for (const auto &p : printout.report_pages())
        pages += p.first;
    QVERIFY(pages >= 3);
    // One file per sheet: the second report's page 1 does not replace the first's.
    QCOMPARE(shown.size(), pages);
    // The sheet number is padded to four digits, so 4 pages end with picture_0004.jpeg and sorting
    // by name equals page order. The size check above has already ruled out an empty list, on
    // which last() must not be called.
    QCOMPARE(shown.last(), QStringLiteral("picture_%1.jpeg").arg(pages, 4, 10, QLatin1Char('0')));
}

void TstReportPrint::printOpensTheViewerAfterTheFileIsWritten()
{
    const QList<int> ids = addReports(1);
    const QString expected = QDir(KVXTempDir::path()).filePath(QStringLiteral("Werkjournal.pdf"));
    QElapsedTimer clock;
    {
        // The printout lives only in this block. It is gone before the viewer is expected, so the
        // delayed opening must not depend on the object.
        CWjPrintoutReport printout(nullptr, ids);
        printout.print(PrintoutPrinter, QString(), true);
        clock.start();
        checkPasses(printout);
        QVERIFY(printout.output_written());
    }
    // No events have been processed since print() returned, so a viewer started by a timer cannot
    // have been recorded yet. QTRY_COMPARE_WITH_TIMEOUT then runs the event loop for up to two
    // seconds.
    QVERIFY(m_opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 2000);
    // The clock started after print() returned, so this demands a real delay of at least 90 ms
    // between the finished print and the viewer.
    QVERIFY(clock.elapsed() >= 90);
    QCOMPARE(m_opened.first(), QUrl::fromLocalFile(expected));
    QCOMPARE(pdfPages(expected), 1);
    // The comparison is exact: any right for group or others fails it. For a directory owned by
    // the current user, Qt reports the owner's rights under both the Owner and the User flags, so
    // both sets are listed.
    QVERIFY(QFileInfo(KVXTempDir::path()).permissions()
            == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                | QFile::WriteUser | QFile::ExeUser));
    QVERIFY(m_messages->requests().isEmpty());
}

void TstReportPrint::failedPrintOpensNothing()
{
    const QList<int> ids = addReports(1);
    const QString target = QDir(KVXTempDir::path()).filePath(QStringLiteral("Werkjournal.pdf"));
    // A file left by an earlier print would make mkpath fail. The directory then created under the
    // file's own name is what makes writing the PDF impossible.
    QFile::remove(target);
    QVERIFY(QDir().mkpath(target));
    {
        CWjPrintoutReport printout(nullptr, ids);
        printout.print(PrintoutPrinter, QString(), true);
        QVERIFY(!printout.output_written());
    }
    // The viewer is opened on a timer far shorter than a second.
    QVERIFY(KvxTest::passTimers(1000));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().icon, QMessageBox::Critical);
    // Frees the name again for later prints. rmdir removes only an empty directory, so it also
    // shows that nothing was put inside.
    QVERIFY(QDir().rmdir(target));
}

void TstReportPrint::splitRowDividersReachBodyBottomAndRestartUnderHead()
{
    const QList<int> ids = addReports(1);
    exec(QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                        "street, plz, city, telephone, telefax, mobile, email) VALUES (900, 2, "
                        "'', '', '', 'Bau AG', '', '', '', '', '', '', '')"));
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                             "VALUES (901, :entry, 900, :comment)"));
    q.bindValue(QStringLiteral(":entry"), ids.at(0));
    QStringList lines;
    // One attendee row with a comment of 140 lines is taller than a page body, which forces a
    // split within the row rather than between rows.
    for (int i = 0; i < 140; ++i)
        lines << QStringLiteral("Bemerkung %1").arg(i);
    q.bindValue(QStringLiteral(":comment"), lines.join(QLatin1Char('\n')));
    QVERIFY(q.exec());

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(ids, QStringLiteral("geteilt.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    QVERIFY(printout->report_pages().first().first >= 2);

    // Device units are pixels at 150 dpi from the printable area's corner.
    QPrinter reference(QPrinter::PrinterResolution);
    reference.setOutputFormat(QPrinter::PdfFormat);
    reference.setResolution(150);
    reference.setPageSize(QPageSize(QPageSize::A4));
    // The printout measures from the corner of the printable area, the rendered page image from
    // the corner of the paper. This offset is added to every layout value before it is compared
    // with a pixel.
    const QPoint offset = reference.pageRect(QPrinter::DevicePixel).topLeft().toPoint()
        - reference.paperRect(QPrinter::DevicePixel).topLeft().toPoint();
    // The search range begins to the right of the label column and ends before the right edge of
    // the usable width, so it looks at the lines within the row's content.
    const int x0 = offset.x() + printout->left_margin + printout->label_width;
    const int x1 = offset.x() + printout->left_margin + printout->usable_width;
    const int tolerance = 4;

    const QImage page1 = pdfPage(pdf, 1, m_dir->filePath(QStringLiteral("p1")));
    const QImage page2 = pdfPage(pdf, 2, m_dir->filePath(QStringLiteral("p2")));
    QVERIFY(!page1.isNull() && !page2.isNull());
    const Run first = longestVerticalRun(page1, x0, x1);
    const Run second = longestVerticalRun(page2, x0, x1);
    // More than ten text lines high, so the run found is a divider and not part of a letter.
    QVERIFY(first.length() > 10 * printout->line_height);
    QVERIFY(qAbs(first.bottom - (offset.y() + printout->body_bottom)) <= tolerance);
    // On a following page the rows start below the repeated head and one further line; the divider
    // has to begin there, within the tolerance, and in the same pixel column as on page 1.
    const int flowTop = printout->body_top + printout->head_height + printout->line_height;
    QVERIFY2(qAbs(second.top - (offset.y() + flowTop)) <= tolerance,
             qPrintable(QStringLiteral("%1 %2").arg(second.top).arg(offset.y() + flowTop)));
    QCOMPARE(second.x, first.x);
}

// Each row holds the SQL that prepares the entry, the name of the reader that readers() should
// call, and the expected result as one string. $ENTRY stands for the report's id, which is known
// only once the test runs.
void TstReportPrint::readers_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("expected");

    const QString company = QStringLiteral(
        "INSERT INTO company (id, category, type, firstname, lastname, company, street, plz, "
        "city, telephone, telefax, mobile, email) VALUES (900, 2, '', '', '', 'Bau AG', '', '', "
        "'', '', '', '', '')");
    // The company id is passed as text so that a row can also give NULL. The comment is placed
    // between SQL quotes unescaped and must not contain a single quote; the same holds for the
    // helpers below.
    auto attendee = [](int id, const QString &companyId, const QString &comment) {
        return QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                              "VALUES (%1, $ENTRY, %2, '%3')")
            .arg(id)
            .arg(companyId, comment);
    };
    // The fixed values 9, 'egal' and 99 appear in no expected result: persons, types and hours
    // have to come from the time recordings, not from the workforce row.
    auto workforce = [](int id, int pos, const QString &comment) {
        return QStringLiteral("INSERT INTO entry_workforce (id, entry_id, company_id, comment, "
                              "person_count, person_type, man_hours, pos) VALUES (%1, $ENTRY, "
                              "900, '%2', 9, 'egal', 99, %3)")
            .arg(id)
            .arg(comment)
            .arg(pos);
    };
    auto recording = [](int id, int workforceId, int persons, const QString &type,
                        const QString &from, const QString &to, int breaks, double hours) {
        return QStringLiteral("INSERT INTO entry_time_recording (id, entry_id, workforce_id, "
                              "person_count, person_type, time_from, time_to, breaks, hours) "
                              "VALUES (%1, $ENTRY, %2, %3, '%4', '%5', '%6', %7, %8)")
            .arg(id)
            .arg(workforceId)
            .arg(persons)
            .arg(type, from, to)
            .arg(breaks)
            .arg(hours);
    };
    auto entry = [](const QString &assignments) {
        return QStringLiteral("UPDATE entry SET %1 WHERE id=$ENTRY").arg(assignments);
    };

    QTest::newRow("number without its bracketed suffix")
        << QStringList { entry(QStringLiteral("number='012 (Entwurf)'")) } << "number"
        << "Baubericht-Nr.: 012";
    QTest::newRow("number without bracket prints whole")
        << QStringList { entry(QStringLiteral("number='012a'")) } << "number"
        << "Baubericht-Nr.: 012a";
    QTest::newRow("inspection with both times")
        << QStringList { entry(QStringLiteral("inspection_date='2015-06-01', "
                                              "inspection_time_from='07:00:00', "
                                              "inspection_time_to='16:30'")) }
        << "datime"
        << "Baubegehung vom Montag, 01.06.15 07:00-16:30 Uhr";
    // A time of 00:00 counts as not given, so only the end time is printed, without a dash.
    QTest::newRow("inspection with the end time only")
        << QStringList { entry(QStringLiteral("inspection_date='2015-06-01', "
                                              "inspection_time_from='00:00', "
                                              "inspection_time_to='16:30'")) }
        << "datime"
        << "Baubegehung vom Montag, 01.06.15 16:30 Uhr";
    QTest::newRow("inspection at midnight shows the date alone")
        << QStringList { entry(QStringLiteral("inspection_date='2015-06-01', "
                                              "inspection_time_from='00:00', "
                                              "inspection_time_to='00:00:00'")) }
        << "datime"
        << "Baubegehung vom Montag, 01.06.15";
    // The padded ' Sonnig ' is trimmed and the empty second value is skipped without leaving a
    // stray comma.
    QTest::newRow("weather in full")
        << QStringList { entry(
               QStringLiteral("env_weather1=' Sonnig ', env_weather2='', env_weather3='Wind', "
                              "env_temperature='18', env_humidity='60', env_time='08:00'")) }
        << "weather"
        << "Sonnig, Wind, Temperatur: 18°C, Luftfeuchtigkeit: 60%  um 08:00 Uhr";
    QTest::newRow("weather with only a temperature")
        << QStringList { entry(QStringLiteral("env_weather1='', env_weather2='', "
                                              "env_weather3='', env_temperature='18', "
                                              "env_humidity='', env_time='00:00'")) }
        << "weather"
        << "Temperatur: 18°C";
    QTest::newRow("weather with only a time is one empty cell")
        << QStringList { entry(QStringLiteral("env_weather1='', env_weather2='', "
                                              "env_weather3='', env_temperature='', "
                                              "env_humidity='', env_time='08:00'")) }
        << "weather"
        << "";
    // Inserted as 7, 5, 4 and expected as 4, 5, 7. Company 999 has no row and id 7 has NULL; both
    // give an empty company block but keep their comment, so the two columns stay aligned.
    QTest::newRow("attendees in id order, a deleted company once and empty")
        << QStringList { company, attendee(7, QStringLiteral("NULL"), QStringLiteral("ohne")),
                         attendee(5, QStringLiteral("999"), QStringLiteral("gelöscht")),
                         attendee(4, QStringLiteral("900"), QStringLiteral("Polier")) }
        << "attendee"
        << "Bau AG||#Polier|gelöscht|ohne";
    // The first type has 26 characters and becomes 22 plus "...", which is 25 again; the second
    // has exactly 25 and stays whole. Persons add up to 3 + 1 = 4 and hours to 48.25 + 48.25 =
    // 96.5, not multiplied by persons. The recording without an end time prints neither its time
    // nor its break.
    QTest::newRow("workforce type cut at 25, sums per group")
        << QStringList { company, workforce(10, 1, QStringLiteral("Kolonne")),
                         recording(11, 10, 3, QStringLiteral("Facharbeiter Hochbau 12345"),
                                   QStringLiteral("07:00"), QStringLiteral("16:00"), 30, 48.25),
                         recording(12, 10, 1, QStringLiteral("Facharbeiter Hochbau 1234"),
                                   QStringLiteral("07:00"), QStringLiteral(""), 30, 48.25) }
        << "workforce"
        << "Bau AG/Kolonne#3/1//4#Facharbeiter Hochbau 1.../Facharbeiter Hochbau 1234//Personen"
           "#07:00-16:00 Uhr/#(- 30 min)/#48,25 Mannstunden/48,25 Mannstunden//"
           "96,50 Mannstunden#4#96.5";
    // Recording 13 is inserted after the one of group 20 but belongs to group 10, and both groups
    // share pos 1. It must still join its own group: 1 + 1 = 2 persons for A, 2 for B, 4 in total.
    QTest::newRow("workforce rows of equal pos stay one group each")
        << QStringList { company,
                         workforce(10, 1, QStringLiteral("A")),
                         workforce(20, 1, QStringLiteral("B")),
                         recording(11, 10, 1, QStringLiteral("X"), QString(), QString(), 0, 1),
                         recording(21, 20, 2, QStringLiteral("Y"), QString(), QString(), 0, 2),
                         recording(13, 10, 1, QStringLiteral("X"), QString(), QString(), 0, 1) }
        << "workforce"
        << "Bau AG/A|Bau AG/B#1/1//2|2//2#X/X//Personen|Y//Personen#/|#/|"
           "#1,00 Mannstunden/1,00 Mannstunden//2,00 Mannstunden|2,00 Mannstunden//"
           "2,00 Mannstunden#4#4";
    QTest::newRow("workforce row without recordings has no sum line")
        << QStringList { company, workforce(10, 1, QStringLiteral("leer")) } << "workforce"
        << "Bau AG/leer######0#0";
    QTest::newRow("no workforce: one empty block in columns 2 to 6") << QStringList() << "workforce"
                                                                     << "######0#0";
}

void TstReportPrint::readers()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, reader);
    QFETCH(QString, expected);

    const int entryId = addReports(1).value(0);
    // Replaces the placeholder in a copy, as the fetched rows are walked by const reference.
    for (const QString &row : rows)
        exec(QString(row).replace(QStringLiteral("$ENTRY"), QString::number(entryId)));

    CWjPrintoutReport printout(nullptr, { entryId });
    // Nothing is printed here, so the current entry is set by hand; the number and inspection
    // readers take no id and would otherwise not know the report.
    printout.current_entry_id = entryId;
    QString actual;
    if (reader == QLatin1String("number")) {
        actual = printout.get_report_number();
    } else if (reader == QLatin1String("datime")) {
        actual = printout.get_inspection_datime();
    } else if (reader == QLatin1String("weather")) {
        CWjTextColumn column;
        printout.get_weather(entryId, column);
        // columnText gives the same empty string for no block and for one empty cell, so the size
        // is what proves that the cell exists.
        QCOMPARE(column.size(), 1);
        actual = columnText(column);
    } else if (reader == QLatin1String("attendee")) {
        CWjTextColumn companies, comments;
        printout.get_attendee(entryId, companies, comments);
        actual = columnText(companies) + QLatin1Char('#') + columnText(comments);
        for (const CWjTextBlock &block : comments)
            QVERIFY(block.first().has_font);
    } else {
        CWjTextColumn c[6];
        // Starts at -1 so that a reader which never sets the hours cannot pass as a total of 0.
        double hours = -1;
        const qint64 persons
            = printout.get_workforce(entryId, c[0], c[1], c[2], c[3], c[4], c[5], hours).value();
        QStringList parts;
        for (const CWjTextColumn &column : c)
            parts << columnText(column);
        actual = parts.join(QLatin1Char('#')) + QLatin1Char('#') + QString::number(persons)
            + QLatin1Char('#') + QString::number(hours);
        // Columns 2 to 6 line up with column 1 when there are groups.
        for (int i = 1; i < 6 && !c[0].isEmpty(); ++i)
            QCOMPARE(c[i].size(), c[0].size());
    }
    QCOMPARE(actual, expected);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstReportPrint::workforceHeadingCarriesTotals()
{
    const QList<int> ids = addReports(1);
    exec(QStringLiteral("INSERT INTO entry_workforce (id, entry_id, company_id, comment, "
                        "person_count, person_type, man_hours, pos) VALUES (10, %1, NULL, "
                        "'Kolonne', 0, '', 0, 1)")
             .arg(ids.at(0)));
    // Two recordings of 6 persons and 48.25 hours give 12 persons and 96.50 hours. The workforce
    // row itself holds zeros, so the totals can come only from these recordings.
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral("INSERT INTO entry_time_recording (id, entry_id, workforce_id, "
                            "person_count, person_type, time_from, time_to, breaks, hours) "
                            "VALUES (%1, %2, 10, 6, 'Maurer', '07:00', '16:00', 30, 48.25)")
                 .arg(11 + i)
                 .arg(ids.at(0)));
    const QString pdf = printPdf(ids, QStringLiteral("besetzung.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Bau-Besetzung:")));
    QVERIFY(text.contains(QStringLiteral("12 Personen")));
    // Once in the heading and once in the sum line of the only group; a single recording prints
    // 48,25 and does not add to the count.
    QCOMPARE(text.count(QStringLiteral("96,50 Mannstunden")), 2);
}

KVX_TEST_MAIN(TstReportPrint, KvxTest::PrintApp)
#include "tst_reportprint.moc"

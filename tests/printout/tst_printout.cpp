// The page engine with the company list and the empty report form: what a
// user reads in the PDF (pdftotext, pdfinfo), where the logos land (pixels),
// the PDF's name and the safety of an existing file, and the print dialog.
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "document/kvxdocument.h"
#include "platform/kvxopener.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprintout.h"
#include "printout/cwjprintoutformblatt.h"
#include "printout/cwjtexts.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::pdfPage;
using KvxTest::pdfPages;
using KvxTest::pdfText;

// Mean x of the pixels close to a colour; -1 when there are none.
double meanX(const QImage &image, QColor colour)
{
    // Each channel may differ by at most 39, so for pure red a pixel of 220, 30, 30 counts, while
    // white paper and black text do not. The tolerance absorbs small colour shifts from rendering.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                && qAbs(c.blue() - colour.blue()) < 40) {
                sum += x;
                ++count;
            }
        }
    }
    // Real positions start at 0, so -1 cannot be mistaken for one.
    return count ? sum / count : -1;
}

// A file that cannot be opened gives an empty array, so comparing with known contents also fails
// when the file has vanished.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Each test works on a new document with an empty company table. The opener's recorder is
// installed once for the whole run, while the message recorder and the list of opened files start
// afresh in init().
class TstPrintout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void companyListReadsLikeTheDocument();
    void companyListThroughPrintDialogGivesTheSame();
    void companyListFollowsTheSortOfEachList();
    void companyListWithoutCompaniesPrintsNoBlock();
    void companyListNameWithoutTypeOrCompany();
    void logoScaling_data();
    void logoScaling();
    void formHasEveryLabelAndHeaderOnEveryPage();
    void logoPlaces_data();
    void logoPlaces();
    void secondLogoTieBreak_data();
    void secondLogoTieBreak();
    void oversizedLogoIsLeftOutWithMessage();
    void pdfSuffix_data();
    void pdfSuffix();
    void chosenNameGetsSuffixAndFolderIsKept();
    void existingFileSurvivesCancelAndFailure();
    void unwritableTargetIsReportedAndNothingOpened();
    void openerGetsThePathUnchanged();
    void pageText_data();
    void pageText();
    void marginsNeverNegative();
    void pdfFolderAndOpeningFollowTheDialog_data();
    void pdfFolderAndOpeningFollowTheDialog();

private:
    void addCompany(int category, const QStringList &fields);
    QString printCompanies(const QString &name);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    QList<QUrl> m_opened;
};

void TstPrintout::initTestCase()
{
    // Returning true tells the program that the file was opened, so no message follows. The lambda
    // stores through this, so init() can clear the list without installing the recorder again.
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TstPrintout::init()
{
    // The document comes first, because the statement below needs its database.
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    // Removes the companies a new document brings along, so that the tests can count exact numbers
    // of blocks and labels.
    QSqlQuery(QStringLiteral("DELETE FROM company"), *KVXDocument::database());
    // Created after the document is open, so requests() counts only what the test itself causes.
    // Each message is answered with OK.
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    m_opened.clear();
    // The sort order is global and outlives a document. Without this reset the descending order
    // set by companyListFollowsTheSortOfEachList() would reach later tests.
    WjGlobals::setCompanyListSort(1, QStringLiteral("id"), 0);
    WjGlobals::setCompanyListSort(2, QStringLiteral("id"), 0);
}

void TstPrintout::cleanup()
{
    delete m_messages;
    // Set to null so that a later delete does no harm if init() stops at its first check and never
    // creates a new recorder.
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

void TstPrintout::addCompany(int category, const QStringList &fields)
{
    // The counter is static and never starts over, so ids rise across all tests; the first company
    // gets 5001. Sorting by id therefore gives the order of insertion.
    static int nextId = 5000;
    KvxTest::insertCompany(++nextId, category, fields);
}

// Prints the company list to a PDF in the test's directory and returns its path, or an empty
// string when no output was written. The save dialog's answer is queued before print(), which asks
// for it. The printout is destroyed on return, so callers read a finished file.
QString TstPrintout::printCompanies(const QString &name)
{
    const QString out = m_dir->filePath(name);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    CWjPrintFirmList printout;
    printout.print(true, QStringLiteral("Firmen"));
    return printout.output_written() ? out : QString();
}

void TstPrintout::companyListReadsLikeTheDocument()
{
    // Person 0 has no first name, person 1 no postcode and no contact values.
    for (int i = 0; i < 10; ++i)
        addCompany(1,
                   { QStringLiteral("Bauherr"), i == 0 ? QString() : QStringLiteral("Vor"),
                     QStringLiteral("Person%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("Amt"), QStringLiteral("Weg 1"),
                     i == 1 ? QString() : QStringLiteral("10115"), QStringLiteral("Berlin"),
                     i == 1 ? QString() : QStringLiteral("030 1") });
    // Category 2 holds the companies. Lists with fewer than eight fields are enough here, and
    // these entries must still print complete blocks.
    for (int i = 0; i < 15; ++i)
        addCompany(2,
                   { QStringLiteral("Rohbau"), QString(), QString(),
                     QStringLiteral("Firma%1").arg(i, 2, 10, QLatin1Char('0')) });

    const QString pdf = printCompanies(QStringLiteral("firmen.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Firmenliste")));
    // Every block carries all four contact labels, values or not.
    for (const char *label : { "Telefon:", "Telefax:", "Handy:", "E-mail:" })
        QCOMPARE(text.count(QLatin1String(label)), 25);

    // Persons first, each list in its own order.
    QStringList order;
    // Two zero-padded digits make every name the same length, so the pattern takes each whole name
    // in the order of the extracted text.
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("(Person|Firma)\\d\\d")).globalMatch(text);
    while (it.hasNext())
        order << it.next().captured(0);
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("Person%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 15; ++i)
        expected << QStringLiteral("Firma%1").arg(i, 2, 10, QLatin1Char('0'));
    QCOMPARE(order, expected);

    // Layout mode keeps what stands side by side on one line. Only person 1 has no postcode, so
    // only there can a line begin with "Berlin" itself, without a gap filler or leftover in front,
    // and the label of the next column must follow on the same line.
    const QString layout = pdfText(pdf, KvxTest::LayoutText);
    QVERIFY(layout.contains(QRegularExpression(QStringLiteral("\\n\\s*Berlin\\s+Telefax:"))));
    // A missing first name must leave nothing behind: "Person00" stands alone after "Amt", while
    // "Vor Person01" has both names with one space between them.
    QVERIFY(!layout.contains(QStringLiteral("Vor Person00")));
    QVERIFY(layout.contains(QStringLiteral("Vor Person01")));
    QVERIFY(layout.contains(QRegularExpression(QStringLiteral("Amt\\s+Person00"))));

    const int pages = pdfPages(pdf);
    // With a single page the numbering would prove little. Each expected text must occur and the
    // total must equal the page count, so two pages give exactly "Seite 1/2" and "Seite 2/2", one
    // on each page.
    QVERIFY(pages >= 2);
    for (int k = 1; k <= pages; ++k)
        QVERIFY(text.contains(QStringLiteral("Seite %1/%2").arg(k).arg(pages)));
    QCOMPARE(text.count(QStringLiteral("Seite ")), pages);
    QVERIFY(m_messages->requests().isEmpty());
    QCOMPARE(m_opened, QList<QUrl>() << QUrl::fromLocalFile(pdf));
    // Company lists remember their folder under a key of their own, apart from the one for entries
    // tested in pdfFolderAndOpeningFollowTheDialog().
    QCOMPARE(CWjSettings().value(QStringLiteral("PDFExport/stdCompanyListPDFDir")).toString(),
             m_dir->path());
}

void TstPrintout::companyListThroughPrintDialogGivesTheSame()
{
    // i % 2 + 1 alternates between categories 1 and 2, six companies for each list.
    for (int i = 0; i < 12; ++i)
        addCompany(i % 2 + 1,
                   { QStringLiteral("Typ"), QStringLiteral("Vor"), QStringLiteral("Name%1").arg(i),
                     QStringLiteral("Firma") });
    const QString viaPdf = printCompanies(QStringLiteral("a.pdf"));
    QVERIFY(!viaPdf.isEmpty());

    const QString viaPrinter = m_dir->filePath(QStringLiteral("printer.pdf"));
    KVXPrintDialogSeam::Recorder printDialog;
    // The print dialog is answered with a printer that writes a PDF, so both ways of printing can
    // be compared page for page and word for word.
    printDialog.queuePdf(viaPrinter);
    {
        // The block destroys the printout before its file is read.
        CWjPrintFirmList printout;
        printout.print(false, QString());
        QVERIFY(printout.output_written());
    }
    QCOMPARE(printDialog.requests(), 1);
    QCOMPARE(pdfPages(viaPrinter), pdfPages(viaPdf));
    QCOMPARE(pdfText(viaPrinter), pdfText(viaPdf));
    // A printer job opens nothing.
    QCOMPARE(m_opened.size(), 1);
}

void TstPrintout::companyListFollowsTheSortOfEachList()
{
    for (const char *name : { "Berg", "Adler", "Zoller" })
        addCompany(1, { QStringLiteral("P"), QString(), QLatin1String(name) });
    for (const char *name : { "Ypsilon", "Beta" })
        addCompany(2, { QStringLiteral("F"), QString(), QLatin1String(name) });
    // The last argument 1 means descending, so the persons come as Zoller, Berg, Adler. List 2
    // keeps the id order from init(), also after the refused call below: Ypsilon was inserted
    // before Beta and stays first.
    QVERIFY(WjGlobals::setCompanyListSort(1, QStringLiteral("lastname"), 1));
    // A column that is not one of the company table's is refused.
    QVERIFY(!WjGlobals::setCompanyListSort(2, QStringLiteral("id; DROP TABLE kvx"), 0));

    const QString text = pdfText(printCompanies(QStringLiteral("sort.pdf")));
    QStringList order;
    for (const char *name : { "Zoller", "Berg", "Adler", "Ypsilon", "Beta" })
        order << QString::number(text.indexOf(QLatin1String(name)));
    QStringList sorted = order;
    // Compared as numbers, because as text "1000" would come before "200".
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    // indexOf() gives -1 for a missing name. At the front of the list it would pass the sort check
    // unnoticed.
    QVERIFY(!order.contains(QStringLiteral("-1")));
    QCOMPARE(order, sorted);
}

void TstPrintout::companyListWithoutCompaniesPrintsNoBlock()
{
    CWjPrintFirmList printout;
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(m_dir->filePath(QStringLiteral("leer.pdf")));
    printout.print(true, QString());
    // An empty list is no failure: the file is written although no page of blocks was counted.
    QVERIFY(printout.output_written());
    QCOMPARE(printout.page_count, 0);
    QVERIFY(
        !pdfText(m_dir->filePath(QStringLiteral("leer.pdf"))).contains(QStringLiteral("Telefon:")));
    // A body shorter than a block still gets one block per page.
    printout.body_height = printout.row_height - 1;
    // No whole block fits into row_height - 1, so plain division would give 0, and a page that
    // takes no block makes no progress through the list.
    QCOMPARE(printout.blocks_per_page(), 1);
}

void TstPrintout::companyListNameWithoutTypeOrCompany()
{
    // The heading line of such a page would otherwise have no height and
    // clip the name away.
    addCompany(1, { QString(), QStringLiteral("Erika"), QStringLiteral("Ohnefirma") });
    const QString text = pdfText(printCompanies(QStringLiteral("ohne.pdf")));
    QVERIFY(text.contains(QStringLiteral("Erika Ohnefirma")));
}

void TstPrintout::logoScaling_data()
{
    QTest::addColumn<QSize>("logoSize");
    QTest::addColumn<QSize>("printed");
    // The limits are 1800 in width and 300 in height, giving factors 0.9 and 0.6. The smaller one
    // wins and keeps the proportions: 2000 x 500 becomes 1200 x 300.
    QTest::newRow("too wide and too high") << QSize(2000, 500) << QSize(1200, 300);
    // Width needs the factor 0.5 and height none, so the height shrinks along with it from 100 to
    // 50.
    QTest::newRow("too wide only") << QSize(3600, 100) << QSize(1800, 50);
    QTest::newRow("smaller is never enlarged") << QSize(300, 100) << QSize(300, 100);
}

void TstPrintout::logoScaling()
{
    QFETCH(QSize, logoSize);
    QFETCH(QSize, printed);
    CWjPrintout printout(nullptr, QString());
    // The page is set up by hand, without dialog or file: an image of 1800 x 2500 pixels is the
    // paint device, and layout_page() takes its sizes from it.
    printout.mode = PrintoutPreview;
    printout.preview_page = QImage(1800, 2500, QImage::Format_RGB32);
    printout.max_logo_height = 300;
    printout.logo = QImage(logoSize, QImage::Format_RGB32);
    // Declared after the printout, so the painter is destroyed first and never outlasts the image
    // it paints on.
    QPainter painter(&printout.preview_page);
    printout.layout_page(&painter);
    QCOMPARE(printout.usable_width, 1800);
    QCOMPARE(printout.logo.size(), printed);
    QCOMPARE(printout.logo_height, printed.height());
    // No title: no title band.
    QCOMPARE(printout.title_height, 0);
    QCOMPARE(printout.title_gap, 0);
    // The body begins 40 pixels below the logo, less one because the rows are counted from 0. With
    // a logo 300 high that is 339 below the end of the headline.
    QCOMPARE(printout.body_top,
             printout.top_margin + printout.headline_height + printout.logo_height + 40 - 1);
}

void TstPrintout::formHasEveryLabelAndHeaderOnEveryPage()
{
    const QString pdf = m_dir->filePath(QStringLiteral("form.pdf"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(pdf);
    {
        CWjPrintoutFormblatt form;
        QCOMPARE(form.labels.size(), 21);
        form.print(true);
        QVERIFY(form.output_written());
        // One line for the heading and four at one and a half times its height make seven line
        // heights; a line of 20 gives a box of 140.
        QCOMPARE(form.box_height, int(form.line_height + 4 * form.line_height * 1.5));
    }
    const QString text = pdfText(pdf);
    // The expected labels come from the same text table the form uses, so a reworded label needs
    // no change here.
    for (int index : CWjPrintoutFormblatt::label_indices())
        QVERIFY2(text.contains(CWjTexts::instance()->text(index)),
                 qPrintable(CWjTexts::instance()->text(index)));
    const int pages = pdfPages(pdf);
    QVERIFY(pages >= 2);
    QCOMPARE(text.count(QStringLiteral("Baubericht-Nr.:")), pages);
    QCOMPARE(text.count(QStringLiteral("Baubegehung vom:")), pages);
    // The form header and the footer both give the page.
    for (int k = 1; k <= pages; ++k)
        QCOMPARE(text.count(QStringLiteral("Seite %1/%2").arg(k).arg(pages)), 2);
    QVERIFY(!text.contains(QStringLiteral("Firmenliste")));
}

void TstPrintout::logoPlaces_data()
{
    QTest::addColumn<int>("align1");
    QTest::addColumn<int>("align2");
    QTest::addColumn<int>("firstZone"); // 0 left, 1 centre, 2 right, -1 not printed
    QTest::addColumn<int>("secondZone");
    // Alignment 1 is left, 2 centre, 3 right and 0 not printed, while zones count from 0. Two
    // centred logos are 2 and 2; the second moves to 3, which is zone 2.
    QTest::newRow("both centred: the second goes right") << 2 << 2 << 1 << 2;
    QTest::newRow("both right: the second goes left") << 3 << 3 << 2 << 0;
    QTest::newRow("left and right") << 1 << 3 << 0 << 2;
    QTest::newRow("first not printed") << 0 << 1 << -1 << 0;
}

void TstPrintout::logoPlaces()
{
    QFETCH(int, align1);
    QFETCH(int, align2);
    QFETCH(int, firstZone);
    QFETCH(int, secondZone);
    // Plain red and blue are far enough apart for meanX() to find each logo by its colour alone.
    QPixmap red(200, 100);
    red.fill(Qt::red);
    QPixmap blue(200, 100);
    blue.fill(Qt::blue);
    const int redId = KvxTest::shownValue(m_document->createImageFromPixmap(red));
    const int blueId = KvxTest::shownValue(m_document->createImageFromPixmap(blue));
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE kvx SET logo_image_id=:a, logo_align=:b, "
                             "logo2_image_id=:c, logo2_align=:d"));
    q.bindValue(QStringLiteral(":a"), redId);
    q.bindValue(QStringLiteral(":b"), align1);
    q.bindValue(QStringLiteral(":c"), blueId);
    q.bindValue(QStringLiteral(":d"), align2);
    // The alignment must be in the database before the form is created, because the form loads its
    // logos in the constructor.
    QVERIFY(q.exec());

    const QString pdf = m_dir->filePath(QStringLiteral("logos.pdf"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(pdf);
    {
        CWjPrintoutFormblatt form;
        form.print(true);
        QVERIFY(form.output_written());
        // A logo that is not printed still takes its height.
        QCOMPARE(form.logo_height, 100);
    }
    const QImage page = pdfPage(pdf, 1, m_dir->filePath(QStringLiteral("page")), 50);
    QVERIFY(!page.isNull());
    // Splits the page into thirds: on a page 420 pixels wide, x = 60 gives 0, 210 gives 1 and 360
    // gives 2. A missing colour is handled first, because int(-1 * 3 / 420) is cut to 0 and would
    // pass for the left zone.
    auto zone = [&page](double x) { return x < 0 ? -1 : int(x * 3 / page.width()); };
    QCOMPARE(zone(meanX(page, Qt::red)), firstZone);
    QCOMPARE(zone(meanX(page, Qt::blue)), secondZone);
}

void TstPrintout::secondLogoTieBreak_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("result");
    // When both logos want the same place, the second moves one on, from left to centre to right,
    // and from right back to left.
    QTest::newRow("left, left") << 1 << 1 << 2;
    QTest::newRow("centre, centre") << 2 << 2 << 3;
    QTest::newRow("right, right") << 3 << 3 << 1;
    // Equal values alone do not move the second logo: 0 means not printed and must not turn into a
    // place.
    QTest::newRow("second 0 stays 0") << 0 << 0 << 0;
    QTest::newRow("different stay") << 1 << 3 << 3;
}

void TstPrintout::secondLogoTieBreak()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, result);
    QCOMPARE(CWjPrintout::second_logo_align(first, second), result);
}

void TstPrintout::oversizedLogoIsLeftOutWithMessage()
{
    // Only the header claims the size; decoding it would allocate 1.2 GB.
    const QByteArray huge = "P6\n20000 15000\n255\n";
    QSqlQuery q(*KVXDocument::database());
    // The row itself also states 20000 x 15000. The placeholder :i occurs twice and is bound once,
    // so image and thumbnail hold the same few bytes.
    q.prepare(QStringLiteral(
        "INSERT INTO image (image, image_ct, image_width, image_height, thumbnail, thumbnail_ct, "
        "thumbnail_width, thumbnail_height) VALUES (:i, 'image/x-portable-pixmap', 20000, 15000, "
        ":i, 'image/x-portable-pixmap', 240, 180)"));
    q.bindValue(QStringLiteral(":i"), huge);
    QVERIFY(q.exec());
    const int id = q.lastInsertId().toInt();
    // The QSqlQuery constructor runs the statement at once; isActive() tells whether it succeeded.
    QVERIFY(QSqlQuery(QStringLiteral("UPDATE kvx SET logo_image_id=%1, logo_align=1").arg(id),
                      *KVXDocument::database())
                .isActive());
    // Creating the form is enough: the logo is judged in the constructor, so the message is there
    // before any print() call.
    CWjPrintoutFormblatt form;
    QVERIFY(form.logo.isNull());
    QCOMPARE(m_messages->requests().size(), 1);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("20000 x 15000")));
}

void TstPrintout::pdfSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::newRow("no suffix") << "/d/Bericht"
                               << "/d/Bericht.pdf";
    // The suffix is recognised in any case and left as typed, so no second ".pdf" is added.
    QTest::newRow("upper-case suffix kept") << "/d/Bericht.PDF"
                                            << "/d/Bericht.PDF";
    // Only the last suffix counts. Here it is "bak", and the earlier ".pdf" does not spare the
    // path a new one.
    QTest::newRow("other suffix after pdf") << "/d/x.pdf.bak"
                                            << "/d/x.pdf.bak.pdf";
    QTest::newRow("already pdf") << "/d/x.pdf"
                                 << "/d/x.pdf";
}

void TstPrintout::pdfSuffix()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(CWjPrintout::pdf_path(path), result);
}

void TstPrintout::chosenNameGetsSuffixAndFolderIsKept()
{
    KVXFileDialog::Recorder dialogs;
    // The recorder returns the name as it stands, without a suffix, so the ".pdf" on disk has to
    // come from the printout. The dialog is still asked for the default suffix, as checked below.
    dialogs.queueAnswer(m_dir->filePath(QStringLiteral("Bericht")));
    {
        CWjPrintoutFormblatt form;
        form.print(true);
    }
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("Bericht.pdf"))));
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().defaultSuffix, QStringLiteral("pdf"));
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Speichern als PDF-Dokument"));
    // The chosen folder, not the file name, is kept in the config.
    QCOMPARE(CWjConfig::instance()->pdfDirectory(), m_dir->path());
    // Nothing but the PDF is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList() << QStringLiteral("Bericht.pdf"));
}

void TstPrintout::existingFileSurvivesCancelAndFailure()
{
    addCompany(1, { QStringLiteral("Typ"), QString(), QStringLiteral("Name") });
    const QString target = m_dir->filePath(QStringLiteral("firmen.pdf"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // Save dialog cancelled.
    {
        // No answer is queued, which stands for a cancelled save dialog.
        KVXFileDialog::Recorder dialogs;
        CWjPrintFirmList printout;
        printout.print(true, QString());
        QVERIFY(!printout.output_written());
    }
    // Print dialog cancelled.
    {
        KVXPrintDialogSeam::Recorder printDialog;
        printDialog.queueCancel();
        CWjPrintFirmList printout;
        printout.print(false, QString());
        QVERIFY(!printout.output_written());
    }
    // The job fails after the file was chosen: the company table is gone.
    QVERIFY(QSqlQuery(QStringLiteral("DROP TABLE company"), *KVXDocument::database()).isActive());
    {
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(target);
        CWjPrintFirmList printout;
        printout.print(true, QString());
        QVERIFY(!printout.output_written());
    }
    // Three jobs ended without output, but only the failed one reports anything; the two cancelled
    // ones stay silent.
    QCOMPARE(m_messages->requests().size(), 1); // the SQL error
    QCOMPARE(fileBytes(target), QByteArray("old contents"));
    // Hidden files are listed too, so a partly written file left beside the target would show up.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList() << QStringLiteral("firmen.pdf"));
    QVERIFY(m_opened.isEmpty());
}

void TstPrintout::unwritableTargetIsReportedAndNothingOpened()
{
    // A plain file stands where the folder should be, so nothing can be created beneath it. Unlike
    // a folder without write permission, this also fails for an account with full rights.
    const QString blocker = m_dir->filePath(QStringLiteral("kein-ordner"));
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(blocker + QStringLiteral("/form.pdf"));
    CWjPrintoutFormblatt form;
    form.print(true);
    QVERIFY(!form.output_written());
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().icon, QMessageBox::Critical);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("form.pdf")));
    QVERIFY(m_opened.isEmpty());
}

void TstPrintout::openerGetsThePathUnchanged()
{
    // '#' and '%' have a meaning of their own in a URL, and here they occur in the folder as well
    // as in the file name. Turning the recorded URL back into a path must give exactly the chosen
    // one, and the file must exist under it.
    const QString folder = m_dir->filePath(QStringLiteral("Bau #1 100% Müll"));
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/Formular ä#%.pdf");
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(pdf);
    {
        CWjPrintoutFormblatt form;
        form.print(true);
    }
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toLocalFile(), pdf);
    QVERIFY(QFile::exists(m_opened.first().toLocalFile()));
}

void TstPrintout::pageText_data()
{
    QTest::addColumn<QString>("pageTemplate");
    QTest::addColumn<QString>("result");
    QTest::newRow("default text") << "Seite ${page.cur}/${page.count}"
                                  << "Seite 2/5";
    QTest::newRow("without placeholders") << "Blatt"
                                          << "Blatt";
    // Only the exact lower-case placeholder is replaced; "${Page.cur}" is ordinary text and stays.
    QTest::newRow("case matters") << "${Page.cur} ${page.cur}"
                                  << "${Page.cur} 2";
}

void TstPrintout::pageText()
{
    QFETCH(QString, pageTemplate);
    QFETCH(QString, result);
    // The current page comes before the count: 2 of 5.
    QCOMPARE(CWjPrintout::page_text(pageTemplate, 2, 5), result);
}

void TstPrintout::marginsNeverNegative()
{
    CWjConfig *config = CWjConfig::instance();
    config->setLeftMargin(20);
    config->setRightMargin(15);
    config->setTopMargin(10);
    config->setBottomMargin(15);
    CWjPrintout printout(nullptr, QString());
    QVERIFY(printout.create_printer());
    printout.printer->setOutputFormat(QPrinter::PdfFormat);
    // A fixed resolution of 150 dots per inch makes the pixel values below predictable.
    printout.printer->setResolution(150);
    // 12 mm unprintable at the sides, 30 mm at top and bottom.
    printout.printer->setPageMargins(QMarginsF(12, 30, 12, 30), QPageLayout::Millimeter);
    // 0.03937007874015748 is one millimetre in inches, and 25 is the top margin 10 plus the bottom
    // margin 15. At 150 dots per inch this is 147.6, cut to 147; the unprintable edge is not taken
    // off this sum.
    QCOMPARE(printout.calc_page_margins(), int(150 * 0.03937007874015748 * 25));
    // The printer already keeps 30 mm free, so 10 - 30 and 15 - 30 would both be negative; they
    // are held at 0.
    QCOMPARE(printout.top_margin, 0);
    QCOMPARE(printout.bottom_margin, 0);
    // At the sides 12 mm are taken off: 20 - 12 leaves 8 mm on the left, 15 - 12 leaves 3 mm on
    // the right, about 47 and 17 pixels.
    QVERIFY(printout.left_margin > printout.right_margin);
    QVERIFY(printout.right_margin > 0);
}

void TstPrintout::pdfFolderAndOpeningFollowTheDialog_data()
{
    QTest::addColumn<bool>("ask");
    QTest::newRow("chosen in the save dialog") << true;
    QTest::newRow("given without the dialog") << false;
}

void TstPrintout::pdfFolderAndOpeningFollowTheDialog()
{
    QFETCH(bool, ask);
    // Clears the remembered folders, so that a value from an earlier job cannot satisfy the check
    // of the entry folder below.
    CWjSettings().remove(QStringLiteral("PDFExport"));
    const QString given = m_dir->filePath(QStringLiteral("Bericht 7"));
    KVXFileDialog::Recorder dialogs;
    // Queued in both rows. Without the dialog the answer must stay unused, which the count of
    // requests confirms.
    dialogs.queueAnswer(given);
    {
        CWjPrintout printout(nullptr, QStringLiteral("Titel"));
        printout.set_mode(PrintoutPdf);
        QVERIFY(printout.create_printer());
        // Takes the path without a suffix and whether to ask. The third argument selects the
        // setting that remembers the folder, here the one for entries.
        QVERIFY(printout.setup_pdf(given, ask, PdfFolderEntries));
        // A PDF is opened afterwards only if the user chose its name in the dialog.
        QCOMPARE(printout.open_pdf_after, ask);
        QPainter painter;
        QVERIFY(printout.begin_painter(painter));
        printout.prepare(&painter);
        // The job is stepped through by hand as a single page 1 of 1, so header and footer have
        // valid numbers and no new_page() is needed.
        printout.page_count = printout.current_page = 1;
        printout.print_header(&painter);
        printout.print_footer(&painter);
        // The painter has to be finished before end_print() completes the job, and its result is
        // checked because writing can still fail here.
        QVERIFY(printout.end_painter(painter));
        printout.end_print();
        QVERIFY(printout.output_written());
    }
    const QString pdf = given + QStringLiteral(".pdf");
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Titel")));
    QCOMPARE(dialogs.requests().size(), ask ? 1 : 0);
    QCOMPARE(m_opened, ask ? QList<QUrl>() << QUrl::fromLocalFile(pdf) : QList<QUrl>());
    // The entry folder is remembered only when the user chose it; without the dialog the key stays
    // absent and reads as an empty string. The general PDF folder below is updated in both cases.
    QCOMPARE(CWjSettings().value(QStringLiteral("PDFExport/stdEntryPDFDir")).toString(),
             ask ? m_dir->path() : QString());
    QCOMPARE(CWjConfig::instance()->pdfDirectory(), m_dir->path());
}

KVX_TEST_MAIN(TstPrintout, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_printout.moc"

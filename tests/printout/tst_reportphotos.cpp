// The photo pages of the daily report: which photos share a page, where
// pictures and captions go on each kind of page, the caption lines read for
// a photo, a page of four photos as the PDF shows it, and stored pictures
// that cannot be printed.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
// An inch is 0.0254 m, so 150 dots per inch are about 5905.5 dots per metre, the unit QImage
// expects. The int casts at its use cut this to 5905.
const double DotsPerMetre150 = 150 / 0.0254;

using KvxTest::pdfPage;

struct Word
{
    QRectF box; // points from the paper's top-left corner
    QString text;
};

// Runs pdftotext for a single page and reads the word boxes from the HTML it writes to standard
// output. The words keep the order of that output, which the tests rely on when they join pieces
// or ask for a caption's last word. If the tool prints nothing, the list is empty.
QList<Word> pdfWords(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
              QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    // The groups are left, top, right and bottom, then the text. The text is taken as it stands in
    // the HTML, so a character written there as an entity is not turned back.
    QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                           "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto it = word.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        words << Word { QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                        m.captured(5) };
    }
    return words;
}

// The printable area's corner on the paper, in pixels at 150 dpi.
QPoint printableOffset()
{
    // This printer is only asked for its page geometry; nothing is printed on it. The printout
    // counts its pixels from the corner of the printable area, while a PDF page counts from the
    // corner of the paper. Positions of the printout therefore need this offset before they are
    // compared with the PDF.
    QPrinter reference(QPrinter::PrinterResolution);
    reference.setOutputFormat(QPrinter::PdfFormat);
    reference.setResolution(150);
    reference.setPageSize(QPageSize(QPageSize::A4));
    return reference.pageRect(QPrinter::DevicePixel).topLeft().toPoint()
        - reference.paperRect(QPrinter::DevicePixel).topLeft().toPoint();
}

// No word of the page runs past the right margin of the printout's text.
void verifyWithinRightMargin(const QList<Word> &words, const CWjPrintoutReport &printout)
{
    // A point is 1/72 inch and a printout pixel 1/150 inch, so 1000 pixels are 480 points.
    const double pointsPerPixel = 72.0 / 150;
    const double margin
        = (printout.left_margin + printout.usable_width + printableOffset().x()) * pointsPerPixel;
    // 1.5 points are about 3 pixels, room for rounding but less than a letter that runs over.
    const double slack = 1.5;
    for (const Word &word : words)
        QVERIFY2(word.box.right() <= margin + slack,
                 qPrintable(QStringLiteral("%1 ends at %2, the margin is at %3")
                                .arg(word.text)
                                .arg(word.box.right())
                                .arg(margin)));
}

// Compares channel by channel with a tolerance of 59. For pure blue, red and green may reach 59
// and blue may fall to 196, so a slightly changed rendering passes while white, grey or another
// test colour does not.
bool near(QRgb pixel, const QColor &colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 60 && qAbs(qGreen(pixel) - colour.green()) < 60
        && qAbs(qBlue(pixel) - colour.blue()) < 60;
}

void exec(const QString &statement)
{
    // A failing QVERIFY2 marks the running test as failed but returns from this helper only, so
    // the calling test goes on to its next line.
    QSqlQuery q(*KVXDocument::database());
    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text() + QLatin1Char('\n') + statement));
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. The register starts
// with all bits set and is inverted at the end, so empty input gives 0.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be widened
        // with leading ones and spoil the upper 24 bits.
        crc ^= quint8(c);
        // 0 minus the lowest bit is a mask of all ones or all zeros, so the polynomial is mixed in
        // exactly when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first; 20000 becomes 00 00 4e 20.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The length counts the data alone, while the checksum covers type and data. An empty IDAT
    // chunk therefore has length 0 and is still 12 bytes long.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// The start of a PNG whose header claims width x height pixels; the image
// data that follows is empty.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The lengths 8 and 5 are given because the header bytes contain zeros; without a length
    // QByteArray would stop at the first of them. The chunk checksums are correct, so the claimed
    // size is what a reader gets to see.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + pngChunk("IHDR",
                   bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5))
        + pngChunk("IDAT", QByteArray());
}

// "L", "P" or "S" (square) per photo.
QList<CWjPhotoIdent> photosOf(const QString &orientations)
{
    QList<CWjPhotoIdent> photos;
    int id = 1;
    for (const QChar c : orientations) {
        CWjPhotoIdent photo;
        // The ids run from 1 in the order of the letters; plan() depends on this to see whether a
        // photo was lost, doubled or moved.
        photo.id = id++;
        photo.type = 1;
        // P gives 600 x 800, L gives 800 x 600, and S takes the last branch of both choices and
        // gives 800 x 800.
        photo.width = c == QLatin1Char('P') ? 600 : 800;
        photo.height = c == QLatin1Char('L') ? 600 : c == QLatin1Char('P') ? 800 : 800;
        photos << photo;
    }
    return photos;
}
} // namespace

// Tests the photo pages on three levels. The page plan, the places and the word wrapping are
// called directly, the last two with a painter on a QImage. The captions are read from a document
// whose rows are inserted by SQL. The remaining tests print that document to a PDF and compare its
// words and pixels with the places the printout recorded while painting. init() opens a new
// document for each data row and cleanup() closes it, so ids such as 11 or 900 can be used again
// in each test.
class TstReportPhotos : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void plan_data();
    void plan();
    void placesStayOnThePhotoArea_data();
    void placesStayOnThePhotoArea();
    void captionLines_data();
    void captionLines();
    void wrapWords_data();
    void wrapWords();
    void fourPhotosOnOnePage();
    void longWordsOfACaptionPrintWhole();
    void captionsBesideAPanoramaStayInTheMargin();
    void captionsOfEveryLayoutStayOnThePaper_data();
    void captionsOfEveryLayoutStayOnThePaper();
    void unprintablePicture_data();
    void unprintablePicture();

private:
    int entryId();
    int addImage(const QImage &image);
    // The text "NULL" as company id stores an SQL NULL; other values are taken as a number,
    // whether such a company exists or not.
    void addPhoto(int id, int type, int pos, int imageId, const QString &companyId = "NULL",
                  const QString &comment = "Kommentar", const QString &date = "2015-06-01");
    // The printout is handed out through keep and belongs to the caller, also when printing failed
    // and the returned name is empty.
    QString printPdf(const QString &name, CWjPrintoutReport **keep);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Created after the document is open and deleted before it is closed, so message boxes raised
    // by the code under test are recorded and do not wait for a click. Most tests end by checking
    // that nothing was recorded.
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstReportPhotos::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstReportPhotos::cleanup()
{
    delete m_messages;
    // Cleared so that a later cleanup() cannot delete the same recorder a second time if init()
    // stopped before making a new one.
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

int TstReportPhotos::entryId()
{
    // A new document holds one report.
    QSqlQuery q(QStringLiteral("SELECT max(id) FROM entry"), *KVXDocument::database());
    // max() returns a row even for an empty table, with NULL in it, which becomes 0; -1 stands for
    // a query that failed.
    return q.next() ? q.value(0).toInt() : -1;
}

// Stores the picture through the document, as a pixmap, and returns the id that addPhoto() writes
// to photo_image_id.
int TstReportPhotos::addImage(const QImage &image)
{
    return KvxTest::shownValue(m_document->createImageFromPixmap(QPixmap::fromImage(image)));
}

void TstReportPhotos::addPhoto(int id, int type, int pos, int imageId, const QString &companyId,
                               const QString &comment, const QString &date)
{
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("INSERT INTO entry_photo (id, entry_id, pos, type, photo_image_id, "
                             "caption, comment, company_id, date) VALUES (:id, :entry, :pos, "
                             ":type, :image, :caption, :comment, :company, :date)"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":entry"), entryId());
    q.bindValue(QStringLiteral(":pos"), pos);
    q.bindValue(QStringLiteral(":type"), type);
    q.bindValue(QStringLiteral(":image"), imageId);
    // The title is stored with a blank on both sides. captionLines() expects "Titel 11" without
    // them, so reading a caption has to trim it.
    q.bindValue(QStringLiteral(":caption"), QStringLiteral(" Titel %1 ").arg(id));
    q.bindValue(QStringLiteral(":comment"), comment);
    // A null QVariant is bound as SQL NULL, which is different from the company id 0.
    q.bindValue(QStringLiteral(":company"),
                companyId == QLatin1String("NULL") ? QVariant() : QVariant(companyId.toInt()));
    // The date is stored as ISO text; 2015-06-01 is printed as "Montag, 01.06.15", and an empty
    // text leaves the date line without a date.
    q.bindValue(QStringLiteral(":date"), date);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

QString TstReportPhotos::printPdf(const QString &name, CWjPrintoutReport **keep)
{
    const QString out = m_dir->filePath(name);
    *keep = new CWjPrintoutReport(nullptr, { entryId() });
    (*keep)->print(PrintoutPdf, out, false);
    // An empty name tells the caller that no file was written, and the tests check this before
    // they read the PDF.
    return (*keep)->output_written() ? out : QString();
}

void TstReportPhotos::plan_data()
{
    // The layout numbers stand for the shapes on a page in their order. Pages that open with a
    // landscape are 1 (L), 2 (LL), 3 (LP), 4 (LLL) and 5 (LPP). Pages that open with a portrait
    // are 10 (P), 11 (PP), 12 (PL), 13 (PPP), 14 (PPL) and 15 (PPPP).
    QTest::addColumn<QString>("orientations");
    QTest::addColumn<QString>("layouts");

    // Two landscapes fill the first page as 2 because the portrait does not fit them. That
    // portrait takes the next landscape, giving 12, and the last two portraits make 11.
    QTest::newRow("L,L,P,L,P,P: the portrait refused by two landscapes opens a page") << "LLPLPP"
                                                                                      << "2,12,11";
    // Four portraits are the limit of a page, so the fifth stands alone on a second page with
    // layout 10.
    QTest::newRow("five portraits") << "PPPPP"
                                    << "15,10";
    // Three landscapes are the limit of a page; the fourth opens another one.
    QTest::newRow("four landscapes") << "LLLL"
                                     << "4,1";
    QTest::newRow("a square counts as landscape") << "SS"
                                                  << "2";
    QTest::newRow("landscape, two portraits") << "LPP"
                                              << "5";
    QTest::newRow("landscape and portrait refuse a landscape") << "LPL"
                                                               << "3,1";
    // PPL makes a full page with layout 14, so the last portrait does not join its two
    // predecessors and gets layout 10.
    QTest::newRow("two portraits take a landscape and close") << "PPLP"
                                                              << "14,10";
    QTest::newRow("three portraits refuse a landscape") << "PPPL"
                                                        << "13,1";
    QTest::newRow("none") << ""
                          << "";
}

void TstReportPhotos::plan()
{
    QFETCH(QString, orientations);
    QFETCH(QString, layouts);
    const QList<CWjPhotoIdent> photos = photosOf(orientations);
    QStringList codes;
    QList<int> ids;
    // The plan needs nothing but the sizes in the list, so this test passes no document data,
    // painter or printout to it.
    for (const KVXPhotoPage &page : CWjPrintoutReport::plan_photo_pages(photos)) {
        codes << QString::number(page.layout);
        for (const CWjPhotoIdent &photo : page.photos)
            ids << photo.id;
    }
    QCOMPARE(codes.join(QLatin1Char(',')), layouts);
    // Every photo once, in order.
    QCOMPARE(ids.size(), photos.size());
    // A photo may neither be skipped nor overtake another one, since the pages are to show the
    // photos in the order of the report.
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ids.at(i), i + 1);
}

void TstReportPhotos::placesStayOnThePhotoArea_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("orientations");
    // The last three rows put a square and a panorama into layouts for landscapes. Their very
    // different heights and widths strain the places more than equal 4:3 pictures do.
    for (const auto &row : QList<QPair<int, const char *>> { { 1, "L" },
                                                             { 2, "LL" },
                                                             { 3, "LP" },
                                                             { 4, "LLL" },
                                                             { 5, "LPP" },
                                                             { 10, "P" },
                                                             { 11, "PP" },
                                                             { 12, "PL" },
                                                             { 13, "PPP" },
                                                             { 14, "PPL" },
                                                             { 15, "PPPP" },
                                                             { 2, "SW" },
                                                             { 4, "SWL" },
                                                             { 4, "LSW" } })
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(row.first).arg(row.second)))
            << row.first << row.second;
}

void TstReportPhotos::placesStayOnThePhotoArea()
{
    QFETCH(int, layout);
    QFETCH(QString, orientations);

    // Nothing is printed here, so the test fills in the page geometry itself before it asks for
    // the places.
    CWjPrintoutReport report(nullptr, { 1 });
    // A4 at 150 dpi: 8.27 x 11.69 inches are about 1240 x 1754 pixels. The resolution is set to
    // match, so that fonts given in points come out in the size they have in the printout.
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.setDotsPerMeterX(int(DotsPerMetre150));
    page.setDotsPerMeterY(int(DotsPerMetre150));
    QPainter painter(&page);
    report.left_margin = 100;
    report.usable_width = 1000;
    report.body_top = 100;
    report.body_height = 1500;
    // The bottom is the last row that belongs to the body: 100 + 1500 - 1 = 1599. It has to follow
    // when the top or the height is changed.
    report.body_bottom = 1599;
    report.photo_head_height = 80;
    report.measure_metrics(&painter);
    painter.setFont(report.small_font);

    QList<QSize> sizes;
    QStringList captions;
    for (const QChar c : orientations) {
        // L landscape, P portrait, S square, W a panorama.
        sizes << (c == QLatin1Char('L')       ? QSize(800, 600)
                      : c == QLatin1Char('S') ? QSize(800, 800)
                      : c == QLatin1Char('W') ? QSize(1600, 400)
                                              : QSize(600, 800));
        captions << QStringLiteral("Bild 1 von 4 von Leistungsstand\nTitel\nDatum: Montag, "
                                   "01.06.15\nKommentar");
    }
    // The result has one place for each size, in the same order, and the loop below pairs them by
    // index.
    const QVector<KVXPhotoPlace> places = report.photo_places(&painter, layout, sizes, captions);
    QCOMPARE(places.size(), sizes.size());
    // The room left under the heading of the photo page. With the numbers above it starts at row
    // 180 and is 1599 - 100 - 80 + 1 = 1420 rows high, so it ends at row 1599; the columns run
    // from 100 to 1099.
    const QRect area(report.left_margin, report.body_top + report.photo_head_height,
                     report.usable_width,
                     report.body_bottom - report.body_top - report.photo_head_height + 1);
    for (int i = 0; i < places.size(); ++i) {
        const QRect &picture = places.at(i).picture;
        const QRect &caption = places.at(i).caption;
        QVERIFY(!picture.isEmpty());
        // Pictures keep their proportions and are never enlarged.
        QVERIFY(picture.width() <= sizes.at(i).width());
        // Compares the proportions by cross products, without dividing, and allows about one pixel
        // of rounding. An 800 x 600 photo shown as 401 x 300 differs by 401 * 600 - 300 * 800 =
        // 600, within the limit of 800; at 402 pixels the difference is 1200 and the check fails.
        QVERIFY(
            qAbs(picture.width() * sizes.at(i).height() - picture.height() * sizes.at(i).width())
            <= qMax(sizes.at(i).width(), sizes.at(i).height()));
        QVERIFY2(area.contains(picture), qPrintable(QStringLiteral("picture %1").arg(i)));
        QVERIFY(caption.height() > 0);
        QVERIFY2(caption.top() >= area.top() && caption.bottom() <= area.bottom()
                     && caption.left() >= area.left() && caption.right() <= area.right(),
                 qPrintable(QStringLiteral("caption %1").arg(i)));
        // The index k also takes the value i, because a picture must not cover its own caption
        // either.
        for (int k = 0; k < places.size(); ++k) {
            QVERIFY2(!picture.intersects(places.at(k).caption),
                     qPrintable(QStringLiteral("picture %1, caption %2").arg(i).arg(k)));
            // The same kind is compared between different photos only, since a rectangle
            // intersects itself.
            if (k != i) {
                QVERIFY(!picture.intersects(places.at(k).picture));
                QVERIFY(!caption.intersects(places.at(k).caption));
            }
        }
    }
}

void TstReportPhotos::captionLines_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("photo");
    QTest::addColumn<bool>("loaded");
    // The expected caption lines, joined with a slash. An empty line still counts, so a text that
    // ends with a slash has an empty last line.
    QTest::addColumn<QString>("cells");

    QTest::newRow("positions 1, 2, 4: the first") << true << 11 << true
                                                  << "Bild 1 von 3 von Leistungsstand/Titel "
                                                     "11/Datum: Montag, 01.06.15/Kommentar";
    // The first number is the stored position and the second the count of listed photos. Positions
    // 1, 2 and 4 make three photos, hence "Bild 4 von 3".
    QTest::newRow("positions 1, 2, 4: the gap stays") << true << 13 << true
                                                      << "Bild 4 von 3 von Leistungsstand/Titel "
                                                         "13/Datum: Montag, 01.06.15/Kommentar";
    // Photo 21 has company 900, no date and no comment: the date line keeps its label, the company
    // gets a line of its own, and the comment line is there but empty.
    QTest::newRow("an existing company is the fourth line")
        << true << 21 << true << "Bild 1 von 3 von Mängel/Titel 21/Datum: /Bau AG/";
    // Photo 22 refers to company 999, which is not in the table. The caption then has four lines,
    // as if no company had been given.
    QTest::newRow("a deleted company gives no line")
        << true << 22 << true
        << "Bild 2 von 3 von Mängel/Titel 22/Datum: Montag, 01.06.15/Kommentar";
    QTest::newRow("obstructions, measures, materials")
        << true << 31 << true
        << "Bild 1 von 1 von Behinderungen/Titel 31/Datum: Montag, 01.06.15/Kommentar";
    QTest::newRow("measures") << true << 41 << true
                              << "Bild 1 von 1 von Wichtige Baumaßnahmen/Titel 41/Datum: Montag, "
                                 "01.06.15/Kommentar";
    QTest::newRow("materials") << true << 51 << true
                               << "Bild 1 von 1 von Baustoffe/Titel 51/Datum: Montag, "
                                  "01.06.15/Kommentar";
    // The picture is still loaded, so the call succeeds, but the caption has no lines at all.
    QTest::newRow("a category beyond 5: picture, no lines") << true << 61 << true << "";
    // The count is taken from the lists that get_photo_idents() fills. get_photo() does not count
    // by itself, so the order of these two calls decides what the caption says.
    QTest::newRow("without the list first the count is 0")
        << false << 11 << true
        << "Bild 1 von 0 von Leistungsstand/Titel 11/Datum: Montag, 01.06.15/Kommentar";
    QTest::newRow("a photo that is not there") << true << 99 << false << "";
}

void TstReportPhotos::captionLines()
{
    QFETCH(bool, listed);
    QFETCH(int, photo);
    QFETCH(bool, loaded);
    QFETCH(QString, cells);

    exec(QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                        "street, plz, city, telephone, telefax, mobile, email) VALUES (900, 2, "
                        "'', '', '', 'Bau AG', '', '', '', '', '', '', '')"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const int stored = addImage(picture);
    addPhoto(11, 1, 1, stored);
    addPhoto(12, 1, 2, stored);
    // Position 3 is left out on purpose to make the gap that the second data row looks for.
    addPhoto(13, 1, 4, stored);
    addPhoto(21, 2, 1, stored, QStringLiteral("900"), QStringLiteral(""), QStringLiteral(""));
    addPhoto(22, 2, 2, stored, QStringLiteral("999"));
    addPhoto(23, 2, 3, stored);
    addPhoto(31, 3, 1, stored);
    addPhoto(41, 4, 1, stored);
    addPhoto(51, 5, 1, stored);
    addPhoto(61, 6, 1, stored);
    // A photo without a picture is not listed.
    addPhoto(71, 1, 5, 0);
    // addPhoto() binds the image id as a number, so the NULL has to be written afterwards.
    exec(QStringLiteral("UPDATE entry_photo SET photo_image_id=NULL WHERE id=71"));

    CWjPrintoutReport report(nullptr, { entryId() });
    QMap<int, QList<CWjPhotoIdent>> photos;
    if (listed) {
        report.get_photo_idents(entryId(), photos);
        // Photo 61 has category 6 and appears in none of the lists; the map ends at category 5.
        QCOMPARE(photos.keys(), QList<int>({ 1, 2, 3, 4, 5 }));
        QCOMPARE(report.photo_ids1, QList<int>({ 11, 12, 13 }));
        QCOMPARE(report.photo_ids2, QList<int>({ 21, 22, 23 }));
        // Photo 71 belongs to category 1 as well, but has no picture and is not counted, which is
        // why the captions say "von 3".
        QCOMPARE(photos.value(1).size(), 3);
        QCOMPARE(photos.value(1).at(2).id, 13);
        QCOMPARE(photos.value(1).at(2).width, 40);
        QCOMPARE(photos.value(1).at(2).height, 30);
    }
    QImage image;
    CWjTextBlock caption;
    QCOMPARE(report.get_photo(photo, image, caption), loaded);
    // When the photo is not found, the image must stay null along with the result false.
    QCOMPARE(image.isNull(), !loaded);
    QStringList texts;
    for (const CWjTextCell &cell : caption)
        texts << cell.text;
    QCOMPARE(texts.join(QLatin1Char('/')), cells);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstReportPhotos::wrapWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInWords");
    QTest::addColumn<QString>("lines");

    // Five words with room for two on a line give lines of two, two and one word; a bar marks the
    // line ends.
    QTest::newRow("two words a line")
        << "aaaa aaaa aaaa aaaa aaaa" << 2 << "aaaa aaaa|aaaa aaaa|aaaa";
    // An empty expectation: only that every character stays, in order, on
    // lines no wider than the column (where a word is cut depends on the font).
    QTest::newRow("a word wider than the line is cut at its edge")
        << "aaaa bbbbbbbbbbbbbbbbbbbbbbbb aaaa" << 2 << "";
    QTest::newRow("a word wider than the line, alone") << QString(40, QLatin1Char('b')) << 1 << "";
    QTest::newRow("empty text, no line") << "" << 2 << "";
}

void TstReportPhotos::wrapWords()
{
    QFETCH(QString, text);
    QFETCH(int, widthInWords);
    QFETCH(QString, lines);

    CWjPrintoutReport report(nullptr, { 1 });
    QImage page(400, 400, QImage::Format_RGB32);
    QPainter painter(&page);
    // The column is measured with the same font in which the text is then wrapped.
    painter.setFont(report.small_font);
    // Room for the words and their blanks, not for one more.
    const QString line
        = QStringList(QVector<QString>(widthInWords, QStringLiteral("aaaa")).toList())
              .join(QLatin1Char(' '));
    // One pixel more than the words need, so that they fit for certain while another word does
    // not.
    const int width = report.single_line_rect(&painter, line).width() + 1;
    const QStringList wrapped = report.wrap_words(&painter, width, text);
    // An empty expectation is compared only for empty text; for the other rows the checks below
    // have to do.
    if (!lines.isEmpty() || text.isEmpty())
        QCOMPARE(wrapped.join(QLatin1Char('|')), lines);
    // Blanks are taken out on both sides because a blank at a line end is dropped. What remains
    // shows that no letter was lost, doubled or moved.
    QString kept = wrapped.join(QString());
    QCOMPARE(kept.remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    for (const QString &piece : wrapped)
        QVERIFY2(report.single_line_rect(&painter, piece).width() <= width, qPrintable(piece));
    // Breaking at blanks alone gives at most one line more than there are blanks. "aaaa bbb...
    // aaaa" has two blanks, so four lines or more prove that the long word itself was cut.
    if (text.contains(QLatin1Char('b')))
        QVERIFY(wrapped.size() > text.count(QLatin1Char(' ')) + 1);
}

void TstReportPhotos::fourPhotosOnOnePage()
{
    // A colour of its own for each photo lets a single pixel tell which photo stands at a place.
    const QList<QColor> colours { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    for (int i = 0; i < colours.size(); ++i) {
        // 3:4 portraits, four of which share one page in the plan.
        QImage picture(300, 400, QImage::Format_RGB32);
        picture.fill(colours.at(i));
        // Only the third photo gets the long comment, 60 times 22 characters, which is too much
        // for its caption box.
        const QString comment = i == 2 ? QStringLiteral("sehr langer Kommentar ").repeated(60)
                                       : QStringLiteral("kurz");
        addPhoto(11 + i, 1, i + 1, addImage(picture), QStringLiteral("NULL"), comment);
    }

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(QStringLiteral("vier.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    // The pair holds the first and last page of the report, and both being equal means that the
    // photos did not open a second page.
    QCOMPARE(printout->report_pages().first().second, printout->report_pages().first().first);
    QCOMPARE(printout->photo_pages_painted().size(), 1);
    const QVector<KVXPhotoPlace> places = printout->photo_pages_painted().first();
    QCOMPARE(places.size(), 4);

    const int page = printout->report_pages().first().first;
    const QPoint offset = printableOffset();
    const QImage image = pdfPage(pdf, page, m_dir->filePath(QStringLiteral("fotos")));
    QVERIFY(!image.isNull());
    for (int i = 0; i < 4; ++i) {
        // From the printout's coordinates to those of the rendered paper, where pixels count from
        // the sheet's corner.
        const QRect picture = places.at(i).picture.translated(offset);
        // The corner points lie 4 pixels inside the picture, away from edges that rendering may
        // blend with the paper. Together with the centre they show that the photo fills its place.
        for (const QPoint &p : { picture.center(), picture.topLeft() + QPoint(4, 4),
                                 picture.bottomRight() - QPoint(4, 4) })
            QVERIFY2(near(image.pixel(p), colours.at(i)),
                     qPrintable(QStringLiteral("photo %1 at %2,%3: %4")
                                    .arg(i)
                                    .arg(p.x())
                                    .arg(p.y())
                                    .arg(QColor(image.pixel(p)).name())));
    }

    // The long caption ends with "usw..." inside its box; nothing of it
    // follows below.
    const double pointsPerPixel = 72.0 / 150;
    const QRectF box(QRectF(places.at(2).caption.translated(offset)).topLeft() * pointsPerPixel,
                     QRectF(places.at(2).caption.translated(offset)).bottomRight()
                         * pointsPerPixel);
    const QList<Word> words = pdfWords(pdf, page);
    int more = -1;
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i).text == QLatin1String("usw...")) {
            // A second "usw..." on the page fails here, because the first one has already set the
            // index. The three short captions must therefore print without it.
            QCOMPARE(more, -1);
            more = i;
        }
    }
    QVERIFY(more >= 0);
    const QRectF usw = words.at(more).box;
    const double slack = 2;
    QVERIFY2(usw.left() >= box.left() - slack && usw.right() <= box.right() + slack
                 && usw.top() >= box.top() - slack && usw.bottom() <= box.bottom() + slack,
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                            .arg(usw.x())
                            .arg(usw.y())
                            .arg(usw.width())
                            .arg(usw.height())
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));
    // A word belongs to the caption when its centre lies in the box. None of them may start lower
    // than "usw...", apart from 2 points of slack, so it stands on the last printed line.
    for (const Word &word : words) {
        if (box.contains(word.box.center()))
            QVERIFY2(word.box.top() <= usw.top() + slack, qPrintable(word.text));
    }
    QVERIFY(m_messages->requests().isEmpty());
}

// A comment and a company name with words wider than the caption column
// print whole, cut at the column's edge, and nothing of them runs into the
// margin.
void TstReportPhotos::longWordsOfACaptionPrintWhole()
{
    const QString longWord = QStringLiteral("Baustelleneinrichtungsflaechenbegrenzungsgitter");
    const QString longName
        = QStringLiteral("Hochundtiefbaugeneralunternehmergesellschaftmitbeschraen");
    // Fixed lengths guard the premise of the test: shortened words might fit into the column and
    // would then not be cut at all.
    QCOMPARE(longWord.size(), 47);
    QCOMPARE(longName.size(), 56);
    exec(QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                        "street, plz, city, telephone, telefax, mobile, email) VALUES (901, 2, "
                        "'', '', '', '%1', '', '', '', '', '', '', '')")
             .arg(longName));
    const QString comment
        = QStringLiteral("Das %1 steht schief und wird morgen neu gesetzt").arg(longWord);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    addPhoto(11, 1, 1, addImage(picture), QStringLiteral("901"), comment);

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(QStringLiteral("worte.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(printout->photo_pages_painted().size(), 1);
    const QRect caption = printout->photo_pages_painted().first().first().caption;

    const int page = printout->report_pages().first().first;
    const QList<Word> words = pdfWords(pdf, page);
    // The words are joined without blanks, so the pieces of a cut word, which follow each other in
    // the output, form the whole word again.
    QString text;
    for (const Word &word : words)
        text += word.text;
    // The caption must not be shortened; otherwise a missing word would be a matter of height and
    // not of the cutting.
    QVERIFY2(!text.contains(QStringLiteral("usw...")), qPrintable(text));
    for (const QString &expected : comment.split(QLatin1Char(' ')) + QStringList { longName })
        QVERIFY2(text.contains(expected), qPrintable(expected + QLatin1Char('\n') + text));

    // Both long words are wider than the column, so they were cut; every
    // piece stays inside the caption's column.
    const double pointsPerPixel = 72.0 / 150;
    const QPoint offset = printableOffset();
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the outer
    // edge.
    const double right = (caption.right() + 1 + offset.x()) * pointsPerPixel;
    const double slack = 1.5;
    for (const Word &word : words) {
        // A piece is recognised by being part of one of the long words. A short word of the page
        // that happens to be contained in them is held to the same limit.
        if (longWord.contains(word.text) || longName.contains(word.text)) {
            QVERIFY2(word.text != longWord && word.text != longName, qPrintable(word.text));
            QVERIFY2(word.box.right() <= right + slack,
                     qPrintable(QStringLiteral("%1 ends at %2, the column at %3")
                                    .arg(word.text)
                                    .arg(word.box.right())
                                    .arg(right)));
        }
    }
    QVERIFY(m_messages->requests().isEmpty());
}

// A square photo before a panorama: the captions stand right of the
// panorama, the wider of the two. Every word of both captions is on the
// page, a word wider than the column cut at its edge, and no word of the page
// stands past the right margin.
void TstReportPhotos::captionsBesideAPanoramaStayInTheMargin()
{
    // The word has 17 letters; four of them make 68, cut to 60. As one word without a blank it is
    // wider than the caption column.
    const QString longWord = QStringLiteral("Abdichtungsbahnen").repeated(4).left(60);
    QCOMPARE(longWord.size(), 60);
    const QString comment = QStringLiteral("Fugenband eingelegt und %1 an der Nordseite verklebt, "
                                           "Rentenauszahlungsstelle informiert")
                                .arg(longWord);
    QImage square(800, 800, QImage::Format_RGB32);
    square.fill(Qt::gray);
    QImage panorama(1600, 400, QImage::Format_RGB32);
    panorama.fill(Qt::darkGray);
    // The square comes first and the panorama second, the order in which they share a page as
    // layout 2.
    addPhoto(11, 1, 1, addImage(square), QStringLiteral("NULL"), comment);
    addPhoto(12, 1, 2, addImage(panorama), QStringLiteral("NULL"), comment);

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(QStringLiteral("panorama.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(printout->photo_pages_painted().size(), 1);
    const QVector<KVXPhotoPlace> places = printout->photo_pages_painted().first();
    QCOMPARE(places.size(), 2);
    // Secures the situation to be tested: the first picture is the narrower one, so the second
    // decides where the captions can start.
    QVERIFY(places.at(0).picture.width() < places.at(1).picture.width());

    const int page = printout->report_pages().first().first;
    const QList<Word> words = pdfWords(pdf, page);
    QString text;
    for (const Word &word : words)
        text += word.text;
    QVERIFY2(!text.contains(QStringLiteral("usw...")), qPrintable(text));
    // Exactly one copy for each caption; the pieces of a cut word come together again because the
    // text was joined without blanks.
    QCOMPARE(text.count(longWord), 2);
    // At least two and not exactly two, because short words such as "an" also occur inside longer
    // ones.
    for (const QString &expected : comment.split(QLatin1Char(' ')))
        QVERIFY2(text.count(expected) >= 2, qPrintable(expected + QLatin1Char('\n') + text));

    verifyWithinRightMargin(words, *printout);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstReportPhotos::captionsOfEveryLayoutStayOnThePaper_data()
{
    QTest::addColumn<int>("layout");
    // n 9:16, t 1:5, s square, l landscape 4:3, w panorama 4:1, in page order.
    QTest::addColumn<QString>("shapes");

    // The letters n and t are portraits and open or fill the layouts accordingly; s, l and w count
    // as landscapes. Most layouts come with at least two mixtures, so that a caption meets both a
    // narrow and a wide neighbour.
    const QList<QPair<int, const char *>> rows {
        { 1, "l" },    { 1, "w" },    { 2, "sw" },    { 2, "ws" },    { 3, "lt" },   { 3, "wn" },
        { 4, "swl" },  { 4, "lws" },  { 5, "lnt" },   { 5, "stn" },   { 5, "wnn" },  { 10, "n" },
        { 11, "nt" },  { 11, "tn" },  { 12, "nl" },   { 12, "tw" },   { 13, "ntn" }, { 13, "nnt" },
        { 14, "nts" }, { 14, "tnw" }, { 15, "ntnt" }, { 15, "tntn" },
    };
    for (const auto &row : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(row.first).arg(row.second)))
            << row.first << QString::fromLatin1(row.second);
}

// Every line of every caption (the company and the date among them) stands
// left of the right margin, whichever neighbour a picture has, and each
// caption prints to its last word or says where it was cut.
void TstReportPhotos::captionsOfEveryLayoutStayOnThePaper()
{
    QFETCH(int, layout);
    QFETCH(QString, shapes);

    exec(QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                        "street, plz, city, telephone, telefax, mobile, email) VALUES (900, 2, "
                        "'', '', '', 'Rohbau Nord GmbH', '', '', '', '', '', '', '')"));
    const QMap<QChar, QSize> sizes { { QLatin1Char('n'), QSize(900, 1600) },
                                     { QLatin1Char('t'), QSize(400, 2000) },
                                     { QLatin1Char('s'), QSize(1000, 1000) },
                                     { QLatin1Char('l'), QSize(1600, 1200) },
                                     { QLatin1Char('w'), QSize(3200, 800) } };
    QList<CWjPhotoIdent> photos;
    for (int i = 0; i < shapes.size(); ++i) {
        const QSize size = sizes.value(shapes.at(i));
        // The values are id, category, width and height. They repeat what is stored just below, so
        // that the plan can be made without reading the document.
        photos << CWjPhotoIdent { 11 + i, 1, size.width(), size.height() };
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        // The comment is the last line of a caption and carries the photo's id, so its word tells
        // whether this caption was printed to the end.
        addPhoto(11 + i, 1, i + 1, addImage(picture), QStringLiteral("900"),
                 QStringLiteral("Ende%1").arg(11 + i), QStringLiteral("2024-02-29"));
    }
    // Checks the data row itself first: the shapes have to lead to the layout the row names, or
    // the printed page would test another one.
    const QList<KVXPhotoPage> planned = CWjPrintoutReport::plan_photo_pages(photos);
    QCOMPARE(planned.size(), 1);
    QCOMPARE(planned.first().layout, layout);

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(QStringLiteral("seiten.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(printout->photo_pages_painted().size(), 1);

    const QList<Word> words = pdfWords(pdf, printout->report_pages().first().first);
    const double pointsPerPixel = 72.0 / 150;
    const QPoint offset = printableOffset();
    const QVector<KVXPhotoPlace> places = printout->photo_pages_painted().first();
    QCOMPARE(places.size(), shapes.size());
    // A caption ends with its last word, or, where its box is too low for
    // it, with "usw..." inside the box.
    for (int i = 0; i < places.size(); ++i) {
        const QRect caption = places.at(i).caption.translated(offset);
        // One pixel is added because bottomRight() still lies inside the rectangle. The box, now
        // in points, is widened by 2 on each side to take in words that touch its edge.
        const QRectF box = QRectF(QPointF(caption.topLeft()) * pointsPerPixel,
                                  QPointF(caption.bottomRight() + QPoint(1, 1)) * pointsPerPixel)
                               .adjusted(-2, -2, 2, 2);
        QStringList inside;
        // The centre decides to which caption a word belongs, so a word that sticks out a little
        // is not missed.
        for (const Word &word : words) {
            if (box.contains(word.box.center()))
                inside << word.text;
        }
        QVERIFY2(!inside.isEmpty(), qPrintable(QStringLiteral("caption %1").arg(i)));
        const QString last = inside.last();
        QVERIFY2(last == QStringLiteral("Ende%1").arg(11 + i) || last == QLatin1String("usw..."),
                 qPrintable(inside.join(QLatin1Char(' '))));
        // What of the date and the company prints, prints whole.
        for (const QString &word : qAsConst(inside)) {
            // A date cut at the column's edge would still begin with "29." but come out shorter,
            // and so fail here. The same holds for the end of the company's name below.
            if (word.startsWith(QLatin1String("29.")))
                QCOMPARE(word, QStringLiteral("29.02.24"));
            if (word.startsWith(QLatin1String("Gm")))
                QCOMPARE(word, QStringLiteral("GmbH"));
        }
    }
    verifyWithinRightMargin(words, *printout);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstReportPhotos::unprintablePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("not a picture") << QByteArray("kein Bild, nur Text") << "kein lesbares Bild";
    // The length is given because the bytes contain a zero, where the text would otherwise end.
    QTest::newRow("cut off JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10)
                                  << "kein lesbares Bild";
    // Empty but not null, so the column gets an empty value where a null QByteArray would stand
    // for no value.
    QTest::newRow("empty") << QByteArray("") << "kein lesbares Bild";
    // 20000 x 5001 is 100,020,000, just above the limit. The header alone is enough, as the size
    // can be read without unpacking any pixels.
    QTest::newRow("over 100 megapixels") << pngHeader(20000, 5001) << "zu groß";
}

void TstReportPhotos::unprintablePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    QImage good(400, 300, QImage::Format_RGB32);
    good.fill(Qt::blue);
    // A proper picture is stored first and its bytes are replaced below, because addImage() takes
    // nothing but a valid picture. The photo keeps its row and its place in the list.
    const int broken = addImage(good);
    addPhoto(11, 1, 1, broken);
    addPhoto(12, 1, 2, addImage(good));
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE image SET image=:bytes WHERE id=:id"));
    q.bindValue(QStringLiteral(":bytes"), bytes);
    q.bindValue(QStringLiteral(":id"), broken);
    QVERIFY(q.exec());

    CWjPrintoutReport *printout = nullptr;
    const QString pdf = printPdf(QStringLiteral("kaputt.pdf"), &printout);
    QScopedPointer<CWjPrintoutReport> owner(printout);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(printout->report_pages().first().second, printout->report_pages().first().first);

    // One warning, in the painting pass only.
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().icon, QMessageBox::Warning);
    QVERIFY2(m_messages->lastText().contains(message), qPrintable(m_messages->lastText()));
    // The warning names the photo by the first line of its caption. The count is 2, so the
    // unprintable photo is still among the listed ones.
    QVERIFY(m_messages->lastText().contains(QStringLiteral("Bild 1 von 2 von Leistungsstand")));

    // Its place stays empty, the other photo prints.
    QCOMPARE(printout->photo_pages_painted().size(), 1);
    const QVector<KVXPhotoPlace> places = printout->photo_pages_painted().first();
    QCOMPARE(places.size(), 2);
    // The place is kept in the list, with an empty picture and a caption without height, so the
    // index of the second photo does not shift.
    QVERIFY(places.at(0).picture.isEmpty());
    QVERIFY(places.at(0).caption.height() == 0);
    const QImage image = pdfPage(pdf, printout->report_pages().first().first,
                                 m_dir->filePath(QStringLiteral("seite")));
    const QPoint offset = printableOffset();
    // The second photo is found at its own place, which also shows that the printing went on after
    // the warning.
    QVERIFY(near(image.pixel(places.at(1).picture.translated(offset).center()), Qt::blue));
    // Nothing blue where the broken one would have stood.
    const int top = offset.y() + printout->body_top + printout->photo_head_height;
    // A grid of points 7 pixels apart, about 190 rows by 300 columns, where the first picture
    // would start. Both photos were blue when stored, so blue here would mean that the old picture
    // was printed or that the second one had moved up.
    for (int y = top + 10; y < top + 200; y += 7) {
        for (int x = offset.x() + printout->left_margin;
             x < offset.x() + printout->left_margin + 300; x += 7)
            QVERIFY(!near(image.pixel(x, y), Qt::blue));
    }
}

KVX_TEST_MAIN(TstReportPhotos, KvxTest::DocumentApp | KvxTest::PrintLocale | KvxTest::Fonts)
#include "tst_reportphotos.moc"

// The page-layout engine on Qt's painter: measuring with real fonts, PDF
// files read back with poppler's tools, preview pictures replayed into images.
#include "script/print/boxedtext.h"
#include "script/print/color.h"
#include "script/print/flowimageitem.h"
#include "script/print/flowlineitem.h"
#include "script/print/flownewspaceitem.h"
#include "script/print/flowspaceitem.h"
#include "script/print/flowtableitem.h"
#include "script/print/flowtextitem.h"
#include "script/print/layout.h"
#include "script/print/layoutoutput.h"
#include "script/print/page.h"
#include "script/print/pageoutput.h"
#include "script/print/printmanager.h"
#include "script/print/printqtadapter.h"
#include "script/print/printqtjob.h"
#include "script/print/textband.h"
#include "tests/common/cputime.h"
#include "tests/common/testmain.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace print;
using helper::Position;
using helper::Scale;

// Lets a Scale travel through QVariant, which the data columns of drawImagePlacement_data() and
// the matching QFETCH lines need.
Q_DECLARE_METATYPE(print::helper::Scale)

namespace {

const QString bodyFont = QStringLiteral("body");

// Takes the edges as left, top, right, bottom, but Position wants left, bottom, right, top, so the
// two vertical values change places here. Going through this helper keeps the areas in the tests
// readable and in one order.
Position mm(int left, int top, int right, int bottom)
{
    return Position(UNIT_MILLIMETRE, left, bottom, right, top);
}

// The words of the running text, each unique so that their order can be read
// back from the PDF.
QStringList bodyWords(int first, int count)
{
    // The number is padded to four digits, so 7 becomes Wort0007. No word is then the beginning of
    // another, and a second call can carry on where the first ended: bodyWords(0, 1000) ends with
    // Wort0999 and bodyWords(1000, 400) starts with Wort1000.
    QStringList words;
    for (int i = first; i < first + count; ++i)
        words << QStringLiteral("Wort%1").arg(i, 4, 10, QLatin1Char('0'));
    return words;
}

// A device that keeps what a painter draws as text: each run of one
// direction and font with its left edge, in the order the painter gave them.
class TextRunDevice : public QPaintDevice
{
public:
    // The edges are in device pixels. The left one is the x of the point the painter passes along
    // with the text item, the right one adds the item's width.
    struct Run
    {
        QString text;
        double left = 0;
        double right = 0;
    };

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<Run> &runs() const { return m_engine.runs; }
    // The run that holds needle.
    Run runWith(const QString &needle) const
    {
        // The first match in drawing order wins. A word drawn in several runs, or a needle found
        // in more than one of them, gives the earliest run only.
        for (const Run &run : m_engine.runs) {
            if (run.text.contains(needle))
                return run;
        }
        // A left edge of -1 is the sign for "not drawn". The caller tests for left >= 0 before it
        // compares positions.
        return Run { QStringLiteral("(missing)"), -1, -1 };
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The sizes agree with each other: 2000 pixels at 96 dpi are 2000 / 96 x 25.4 = 529 mm,
        // and 400 pixels are 106 mm. Fonts measured on this device and text drawn on it must use
        // the same resolution, so a change of one value means changing its partners too.
        switch (metric) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 400;
        case PdmWidthMM:
            return 529;
        case PdmHeightMM:
            return 106;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return 1 * int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming every feature keeps the painter from emulating missing ones, so text reaches
        // drawTextItem() as text and the other drawing calls can be dropped.
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        // The painter becomes active only if this returns true; with false nothing would be
        // recorded.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            runs << Run { item.text(), p.x(), p.x() + item.width() };
        }
        Type type() const override { return QPaintEngine::User; }
        QList<Run> runs;
    };
    // paintEngine() is const in the base class yet has to return a pointer through which the
    // painter can change the engine, so the member is mutable. The engine belongs to the device,
    // and its runs add up over every painter opened on it.
    mutable Engine m_engine;
};

// Text, image, line, table and spaces flowing over A4 pages with a footer
// "page/count" from the reference page.
void buildReport(PrintManager &m, const QString &imagePath)
{
    // Fills the manager with fonts, colours, the frame page, the layout and then the output, in
    // that order, because the later parts refer to the earlier ones by name. It only describes the
    // report; drawing and page breaks are left to the caller's run(). The callers rely on the
    // result being three pages long, so a change in the amount of text, in the spaces or in the
    // body area also changes what they expect.
    m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 40), false, false);
    m.createFont(QStringLiteral("foot"), QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 35), true,
                 false);
    m.createColor(QStringLiteral("black"), QColor(0, 0, 0));
    m.createColor(QStringLiteral("blue"), QColor(0, 0, 128));
    // This page is repeated behind the flowing pages of layout "L". Its two placeholders are
    // filled in for each page, so the second of three pages reads "2/3", the text that
    // threePagesToPdf() looks for.
    elements::Page *frame = m.createPage(QStringLiteral("frame"));
    frame->createText(mm(20, 280, 190, 287), QStringLiteral("foot"), QStringLiteral("black"),
                      ALIGN_CENTER, VALIGN_TOP, QStringLiteral("${page.cur}/${page.count}"), true,
                      true);
    frame->createLine(mm(20, 275, 190, 275), QStringLiteral("black"), Scale(UNIT_MILLIMETRE, 1));
    elements::Layout *layout = m.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                              QStringLiteral("frame"), QStringLiteral("body"));
    // The body ends at 270 mm, above the line at 275 mm and the footer text at 280 mm. The gap
    // also lets threePagesToPictures() look at the footer without any running text in it.
    layout->createElement(QStringLiteral("body"), QString(), mm(20, 20, 190, 270));
    output::LayoutOutput *out = m.createOutputLayout(QStringLiteral("L"));

    out->addItem(output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                           bodyWords(0, 1000).join(QLatin1Char(' '))));
    out->addItem(output::flow::newFlowNewSpace());
    out->addItem(output::flow::newFlowImage(POSITION_CENTER, FITTING_AUTO, Scale(UNIT_PERCENT, 50),
                                            Scale(), imagePath));
    out->addItem(output::flow::newFlowNewSpace());
    out->addItem(output::flow::newFlowLine(POSITION_LEFT, Scale(UNIT_PERCENT, 100),
                                           QStringLiteral("blue"), Scale(UNIT_MILLIMETRE, 2)));
    auto *table = output::flow::newFlowTable(POSITION_CENTER, Scale(UNIT_PERCENT, 80));
    // The three shares add up to 100 percent of the table.
    for (int w : { 20, 50, 30 })
        table->addColumn(Scale(UNIT_PERCENT, w));
    table->setDrawBorder(true);
    table->setBorder(QStringLiteral("black"), Scale(UNIT_MILLIMETRE, 1));
    table->setCellSpacing(Position(UNIT_MILLIMETRE, 1, 1, 1, 1));
    // addItem() takes only a column, so the row has to be opened first. Each row puts a
    // left-aligned label, a middle text and a right-aligned number such as 2000 in its columns.
    for (int row = 0; row < 3; ++row) {
        table->addRow();
        table->addItem(0,
                       output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                                 QStringLiteral("Zeile%1").arg(row)));
        table->addItem(1,
                       output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                                 QStringLiteral("Zelle Mitte %1").arg(row)));
        table->addItem(2,
                       output::flow::newFlowTextRightAligned(bodyFont, QStringLiteral("black"),
                                                             QString::number(row * 1000)));
    }
    out->addItem(table);
    out->addItem(output::flow::newFlowNewSpace());
    out->addItem(output::flow::newFlowSpace(POSITION_LEFT, Scale(UNIT_PERCENT, 100),
                                            Scale(UNIT_MILLIMETRE, 10)));
    out->addItem(output::flow::newFlowNewSpace());
    // The numbering goes on at 1000, so the text before and after the table reads back as one
    // unbroken sequence of 1400 words.
    out->addItem(output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                           bodyWords(1000, 400).join(QLatin1Char(' '))));
    out->addItem(output::flow::newFlowLine(POSITION_CENTER, Scale(UNIT_PERCENT, 50),
                                           QStringLiteral("black"), Scale(UNIT_MILLIMETRE, 1)));
}

// Gives the full path of a command line tool, or an empty string when it is not on the search
// path. The tests use the empty result to skip instead of failing.
QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

QString runTool(const QString &program, const QStringList &args)
{
    // Runs the tool directly, without a shell, so paths with spaces need no quoting. A program
    // that does not start, takes longer than a minute or ends with a code other than 0 gives an
    // empty string. The callers notice that when the text they expect is missing from the result.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool isInk(QRgb px)
{
    // The limit is half of full brightness, so the pale edge pixels left by smoothing do not widen
    // the boxes.
    return qGray(px) < 128;
}

QRect inkBox(const QImage &image, int fromRow = 0)
{
    // The box starts out null, and uniting a null rectangle with a pixel gives just that pixel, so
    // the first dark pixel needs no special case. With no dark pixel at all the result stays null
    // and isValid() is false. Rows above fromRow are not looked at, but the box is still in
    // coordinates of the whole image.
    QRect box;
    for (int y = fromRow; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QImage replay(const QString &pictureFile, const QSize &size)
{
    QPicture picture;
    // A file that cannot be loaded gives a null image, which the callers check before they look at
    // pixels.
    if (!picture.load(pictureFile))
        return QImage();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is recorded in 0.01 mm, 21000 x 29700 for the page, and is scaled to fill the
    // image. With 840 x 1188 pixels one millimetre, 100 units, becomes 4 pixels. Sizes with
    // another ratio than A4 would distort the page.
    painter.scale(size.width() / 21000.0, size.height() / 29700.0);
    painter.drawPicture(0, 0, picture);
    painter.end();
    return image;
}

// Boxes of the highlight colour: connected regions, where the regions left
// inside a letter (the hole of an "o") are merged into the box around them.
int highlightBoxes(const QImage &image)
{
    // Strong red and green with little blue is the yellow the test uses for its marks. White fails
    // because of its blue, black text because of its red and green.
    const auto isMark = [&](int x, int y) {
        const QRgb px = image.pixel(x, y);
        return qRed(px) > 200 && qGreen(px) > 200 && qBlue(px) < 80;
    };
    // One flag per pixel, row after row, at y * width + x. Both the outer scan and the fill below
    // use this index.
    QVector<bool> seen(image.width() * image.height(), false);
    QVector<QRect> regions;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[y * image.width() + x] || !isMark(x, y))
                continue;
            QRect bounds;
            QVector<QPoint> stack { QPoint(x, y) };
            seen[y * image.width() + x] = true;
            // Collects a connected region through all eight neighbours, so pixels that touch only
            // at a corner belong together. The points still to visit are kept in a list instead of
            // in recursive calls, which a large box could drive very deep. A pixel is flagged when
            // it is put on the list, not when it is taken off, so it cannot be queued twice.
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                bounds |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx, ny = p.y() + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height())
                            continue;
                        if (seen[ny * image.width() + nx] || !isMark(nx, ny))
                            continue;
                        seen[ny * image.width() + nx] = true;
                        stack.append(QPoint(nx, ny));
                    }
                }
            }
            regions.append(bounds);
        }
    }
    // Joins a region that lies wholly inside another with the outer one. Taking an element out
    // shifts the indexes behind it, so the search leaves both loops after a merge and starts again
    // from the front. Every merge makes the list one shorter, so the loop ends, at the latest with
    // a single region.
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < regions.size() && !merged; ++i) {
            for (int j = i + 1; j < regions.size(); ++j) {
                if (regions.at(i).contains(regions.at(j))
                    || regions.at(j).contains(regions.at(i))) {
                    regions[i] |= regions.takeAt(j);
                    merged = true;
                    break;
                }
            }
        }
    }
    // Only regions more than 10 pixels wide and high count. Smaller ones are scraps of yellow
    // between letters and not a mark of their own. Each comparison adds 0 or 1.
    int boxes = 0;
    for (const QRect &r : qAsConst(regions))
        boxes += r.width() > 10 && r.height() > 10;
    return boxes;
}

} // namespace

// The tests share one temporary folder, in which the sample images are made when first needed and
// then reused. Output files have names of their own, or are rewritten by the next data row. Which
// tests ran before therefore does not matter to a test that is started alone.
class TstPrintRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitText_data();
    void fitText();
    void lineHeightFollowsFontSize();
    void threePagesToPdf();
    void threePagesToPictures();
    void highlightIsPainted_data();
    void highlightIsPainted();
    void runawayFlowsEndQuickly_data();
    void runawayFlowsEndQuickly();
    void emptyRunStillListsOnePicture();
    void drawImagePlacement_data();
    void drawImagePlacement();
    void manualFlowImageStaysInItsArea();
    void textColours_data();
    void textColours();
    void unwritablePdfIsNoSuccess_data();
    void unwritablePdfIsNoSuccess();
    void unusableImageBetweenTexts_data();
    void unusableImageBetweenTexts();
    void photoEmbeddedAtPrintSize();
    void photosDrawnInTheirOrder();
    void longParagraphInLinearTime();
    void reportsDrawnAsTheyAreBuilt_data();
    void reportsDrawnAsTheyAreBuilt();
    void boxedTextCutKeepsCharactersWhole_data();
    void boxedTextCutKeepsCharactersWhole();
    void boxedTextLinesKeepTheTextsDirection_data();
    void boxedTextLinesKeepTheTextsDirection();
    void headAndFootBand_data();
    void headAndFootBand();
    void cleanup();
    void cleanupTestCase();

private:
    QString makeImage();
    QString makeRedImage();
    QString makePhoto();
    QTemporaryDir m_dir;
    // Set once a test has failed and not cleared again, so the last step still knows of a failure
    // in an earlier test.
    bool m_failed = false;
};

void TstPrintRender::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TstPrintRender::makeImage()
{
    // The picture is 400 x 300: a 300 x 200 field with an edge 50 pixels wide around it. It is
    // written by the first caller, later calls only return the path.
    const QString path = m_dir.filePath(QStringLiteral("bild.png"));
    if (!QFile::exists(path)) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        QPainter p(&image);
        p.fillRect(50, 50, 300, 200, QColor(200, 60, 40));
        p.end();
        image.save(path);
    }
    return path;
}

// 200 x 100 pixels of pure red, to be found again on a white page.
QString TstPrintRender::makeRedImage()
{
    // The ratio of 2:1 matters to drawImagePlacement_data(): fitted to a width of 60 mm the image
    // must be 30 mm high.
    const QString path = m_dir.filePath(QStringLiteral("rot.png"));
    if (!QFile::exists(path)) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
        image.save(path);
    }
    return path;
}

void TstPrintRender::fitText_data()
{
    QTest::addColumn<QString>("text");
    // The two prefixes bracket the answer. The test measures both and offers the width halfway
    // between them, so it does not depend on the exact width of a letter in the installed font.
    QTest::addColumn<QString>("fitsOnly"); // the widest prefix that must fit
    QTest::addColumn<QString>("tooWide"); // the shortest prefix that must not
    QTest::addColumn<int>("expected");
    QTest::newRow("two of three words, space consumed") << "abc def ghi"
                                                        << "abc def"
                                                        << "abc def ghi" << 8;
    QTest::newRow("line feed counted") << "abcdefgh\nijk lmn"
                                       << "abcdefgh\n"
                                       << "abcdefgh\nijk" << 9;
    QTest::newRow("word shortened by characters") << "abcdefghijkl"
                                                  << "abcd"
                                                  << "abcde" << 4;
    // The empty prefix is 0 wide, so the width offered is only half a "W". The count must still be
    // 1: a count of 0 would leave the caller with the same text and no progress.
    QTest::newRow("never below one character") << "Wxyz"
                                               << ""
                                               << "W" << 1;
    // Two equal prefixes stand for "no upper limit"; fitText() then takes twice the width as the
    // wide end.
    QTest::newRow("everything fits") << "ab cd"
                                     << "ab cd"
                                     << "ab cd" << 5;
}

void TstPrintRender::fitText()
{
    QFETCH(QString, text);
    QFETCH(QString, fitsOnly);
    QFETCH(QString, tooWide);
    QFETCH(int, expected);
    QPicture device;
    adapter::PrintQTAdapter adapter(&device);
    PrintManager manager(adapter);
    manager.createFont(QStringLiteral("f"), QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 40),
                       false, false);
    // The font is only known by name until prepare() has run, so measuring comes after it.
    QVERIFY(manager.prepare());

    QFont font(QStringLiteral("Arial"));
    // 40 tenths of a millimetre are 400 units of 0.01 mm, and 400 x 0.88 = 352 is the pixel size
    // expected for them. The test measures with the same font on the same kind of device, so both
    // sides should arrive at the same widths.
    font.setPixelSize(352);
    const QFontMetrics fm(font, &device);
    // For "abc def ghi" the width offered lies between "abc def" and the whole text. Seven
    // characters fit, and the space at the break is used up with them, which gives the expected 8.
    // In the line feed row the eight letters and the line feed give 9.
    const int narrow = fm.horizontalAdvance(fitsOnly);
    const int wide = fitsOnly == tooWide ? narrow * 2 : fm.horizontalAdvance(tooWide);
    QVERIFY(narrow < wide);
    int count = -1;
    QVERIFY(adapter.backend().fitText(manager, QStringLiteral("f"), text,
                                      Scale(UNIT_HIMETRIC, (narrow + wide) / 2), count));
    QCOMPARE(count, expected);
    // A font name that was never created must be reported as a failure and not be measured with
    // some default font.
    QVERIFY(!adapter.backend().fitText(manager, QStringLiteral("nofont"), text,
                                       Scale(UNIT_HIMETRIC, 1000), count));
}

void TstPrintRender::lineHeightFollowsFontSize()
{
    QPicture device;
    adapter::PrintQTAdapter adapter(&device);
    PrintManager manager(adapter);
    manager.createFont(QStringLiteral("f"), QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 37),
                       false, false);
    QVERIFY(manager.prepare());
    Scale height;
    QVERIFY(adapter.backend().lineHeight(manager, QStringLiteral("f"), height));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(325); // 370 x 0.88
    // The size drops its fraction: 370 x 0.88 is 325.6, and 325 is used. Rounding up to 326 on
    // either side could move the line height by a unit and fail this exact comparison.
    QCOMPARE(height.value(), QFontMetrics(font, &device).height());
    Scale w, h;
    QVERIFY(adapter.backend().pageSize(manager, w, h));
    QCOMPARE(QPoint(w.value(), h.value()), QPoint(21000, 29700));
}

void TstPrintRender::threePagesToPdf()
{
    if (tool(QStringLiteral("pdfinfo")).isEmpty() || tool(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils are not installed");
    const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
    {
        // The job is declared after the printer and so is destroyed first, while the printer it
        // draws on still exists. Both are gone at the end of this block, and the PDF is complete
        // before the tools below open it.
        auto printer = adapter::PrintQTJob::newPdfPrinter(pdf);
        adapter::PrintQTJob job(*printer);
        buildReport(job.manager(), makeImage());
        QVERIFY(job.run());
        QCOMPARE(job.pageCount(), 3);
    }
    const QString info = runTool(tool(QStringLiteral("pdfinfo")), { pdf });
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));

    const QString text = runTool(tool(QStringLiteral("pdftotext")), { pdf, QStringLiteral("-") });
    // pdftotext puts a form feed after every page, so three pages split into four pieces with an
    // empty last one. That is why the size is checked with >= and not for equality.
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(pages.at(i).contains(QStringLiteral("%1/3").arg(i + 1)), qPrintable(pages.at(i)));
        QVERIFY(pages.at(i).contains(QStringLiteral("Wort")));
    }
    // Every word of the running text, in order.
    const QStringList found
        = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList expected = bodyWords(0, 1400);
    // Walks through the words found and moves on only when the next expected one turns up. Page
    // numbers, table cells and other text in between are passed over. If Wort0005 is missing or
    // comes too early, next stays at 5 to the end, and the message names that word.
    int next = 0;
    for (const QString &word : found) {
        if (next < expected.size() && word == expected.at(next))
            ++next;
    }
    QVERIFY2(next == expected.size(),
             qPrintable(QStringLiteral("missing or out of order: %1").arg(expected.value(next))));
    QVERIFY(text.contains(QStringLiteral("Zelle Mitte 2")));
}

void TstPrintRender::threePagesToPictures()
{
    QStringList made;
    int n = 0;
    {
        // The job asks this function for a file name whenever it starts a picture. The names are
        // noted here as they are handed out, so the list the job reports can be compared with them
        // in number and order.
        adapter::PrintQTJob job([&] {
            const QString path = m_dir.filePath(QStringLiteral("seite%1.pic").arg(++n));
            made << path;
            return path;
        });
        buildReport(job.manager(), makeImage());
        QVERIFY(job.run());
        QCOMPARE(job.pageFiles(), made);
    }
    // Up to this point no outside tool is needed, so a machine without poppler still checks the
    // picture files before the test is skipped.
    QCOMPARE(made.size(), 3);

    // Page 2 replayed into an image of the size poppler makes at 50 dpi.
    if (tool(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("poppler-utils are not installed");
    const QString pdf = m_dir.filePath(QStringLiteral("compare.pdf"));
    {
        auto printer = adapter::PrintQTJob::newPdfPrinter(pdf);
        adapter::PrintQTJob job(*printer);
        buildReport(job.manager(), makeImage());
        job.run();
    }
    const QString prefix = m_dir.filePath(QStringLiteral("compare"));
    // Only page 2 is converted, at 50 dots per inch. 210 mm / 25.4 x 50 is 413 pixels and 297 mm
    // gives 585, the size checked below. The tool adds the page number to the prefix, and with
    // fewer than ten pages that number has one digit, hence "-2.png".
    runTool(tool(QStringLiteral("pdftoppm")),
            { QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("2"),
              QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-png"), pdf, prefix });
    const QImage fromPdf(prefix + QStringLiteral("-2.png"));
    QVERIFY(!fromPdf.isNull());
    QVERIFY(qAbs(fromPdf.width() - 413) <= 1 && qAbs(fromPdf.height() - 585) <= 1);

    const QImage page = replay(made.at(1), fromPdf.size());
    QVERIFY(!page.isNull());
    page.save(m_dir.filePath(QStringLiteral("seite2.png")));
    const QRect ink = inkBox(page);
    // Rules out that two nearly empty pages pass the comparison below: the ink must cover about
    // half the width and more than two thirds of the height.
    QVERIFY2(ink.isValid() && ink.width() > 200 && ink.height() > 400, "the page is blank");

    // The text block and the footer sit in the same place, within 2 mm.
    const QRect pdfInk = inkBox(fromPdf);
    // One pixel is 25.4 / 50 = 0.508 mm here, so 4 pixels are the 2 mm allowed. The two renderers
    // smooth text differently, which makes an exact comparison of the edges impossible.
    const int tolerance = 4;
    const auto near = [&](const QRect &a, const QRect &b) {
        return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance
            && qAbs(a.right() - b.right()) <= tolerance
            && qAbs(a.bottom() - b.bottom()) <= tolerance;
    };
    QVERIFY2(near(ink, pdfInk),
             qPrintable(QStringLiteral("picture %1,%2 %3x%4, pdf %5,%6 %7x%8")
                            .arg(ink.x())
                            .arg(ink.y())
                            .arg(ink.width())
                            .arg(ink.height())
                            .arg(pdfInk.x())
                            .arg(pdfInk.y())
                            .arg(pdfInk.width())
                            .arg(pdfInk.height())));
    // Row 585 x 276 / 297 = 543 is 276 mm down the page, between the frame's line at 275 mm and
    // the footer text at 280 mm. Multiplying before dividing matters, because 276 / 297 alone is 0
    // in whole numbers.
    const int footerRow = fromPdf.height() * 276 / 297;
    QVERIFY(near(inkBox(page, footerRow), inkBox(fromPdf, footerRow)));
}

void TstPrintRender::highlightIsPainted_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("boxes");
    // The text holds Beton, BETON, beton, Betonmischer and Beton again, which makes 5 without
    // regard to case. With case only the first, the fourth and the last remain, which makes 3.
    QTest::newRow("any case") << "beton" << false << false << 5;
    QTest::newRow("match case") << "Beton" << true << false << 3;
    // matchCase is false in this row, yet 2 is expected and not 4: a whole-word search also
    // compares the case. Only the first and the last line count, since BETON and beton differ in
    // case and Betonmischer is a longer word.
    QTest::newRow("whole word") << "Beton" << false << true << 2;
    QTest::newRow("no search text") << "" << false << false << 0;
}

void TstPrintRender::highlightIsPainted()
{
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, boxes);
    QString file;
    {
        // The same path is returned for any page and also stored in file for the replay below.
        // That is enough here because the nine short lines fit on one page.
        adapter::PrintQTJob job([&] { return file = m_dir.filePath(QStringLiteral("mark.pic")); });
        PrintManager &m = job.manager();
        m.setHighlightText(needle);
        m.setMatchCase(matchCase);
        m.setWholeWord(wholeWord);
        m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 60), false, false);
        m.createColor(QStringLiteral("black"), QColor(0, 0, 0));
        m.createColor(QStringLiteral("mark"), QColor(255, 255, 0));
        // The mark colour is named, not passed, and refers to the yellow created just above.
        // highlightBoxes() recognises exactly this kind of yellow, so another colour here would
        // make it count 0.
        m.setFlowHighlightColor(QStringLiteral("mark"));
        elements::Layout *layout = m.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                                  QString(), QStringLiteral("E"));
        layout->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 270));
        output::LayoutOutput *out = m.createOutputLayout(QStringLiteral("L"));
        // Every match on a line of its own, so that no two boxes touch.
        out->addItem(output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                               QStringLiteral("Der Beton wurde heute gegossen.\n"
                                                              "Danach war alles ruhig.\n"
                                                              "Ab Mittag war BETON hart genug.\n"
                                                              "Die Kolonne machte Pause.\n"
                                                              "Der beton trocknet langsam.\n"
                                                              "Es regnete kurz.\n"
                                                              "Die Betonmischer laufen weiter.\n"
                                                              "Die Schalung steht.\n"
                                                              "Frischer Beton.")));
        QVERIFY(job.run());
    }
    // A4 at 100 dots per inch is 210 / 25.4 x 100 = 827 by 1169 pixels. At this size the marks are
    // clearly larger than the 10 pixels that highlightBoxes() requires.
    const QImage image = replay(file, QSize(827, 1169)); // 100 dpi
    image.save(m_dir.filePath(QStringLiteral("mark-%1.png").arg(QTest::currentDataTag())));
    QCOMPARE(highlightBoxes(image), boxes);
}

void TstPrintRender::runawayFlowsEndQuickly_data()
{
    QTest::addColumn<bool>("image");
    QTest::newRow("image that does not load") << true;
    QTest::newRow("text line taller than the page") << false;
}

void TstPrintRender::runawayFlowsEndQuickly()
{
    QFETCH(bool, image);
    // Started before the job is made, so building, measuring and drawing all count towards the
    // limit.
    const KvxTest::CpuTimer timer;
    // No picture file is of interest here, so the name is left empty. The test looks only at the
    // result of the run, the time it took and the number of pages.
    adapter::PrintQTJob job([&] { return QString(); });
    PrintManager &m = job.manager();
    m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 40), false, false);
    // A size of 40 cm is more than the area, which is 25 cm high, can hold. The line does not fit
    // on the current page, nor on any page after it.
    m.createFont(QStringLiteral("huge"), QStringLiteral("Arial"), Scale(UNIT_CENTIMETRE, 40), false,
                 false);
    m.createColor(QStringLiteral("black"), QColor(0, 0, 0));
    elements::Layout *layout
        = m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), QStringLiteral("E"));
    layout->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 270));
    output::LayoutOutput *out = m.createOutputLayout(QStringLiteral("L"));
    out->addItem(
        output::flow::newFlowText(bodyFont, QStringLiteral("black"), QStringLiteral("Vorher")));
    if (image)
        out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO, Scale(), Scale(),
                                                m_dir.filePath(QStringLiteral("fehlt.png"))));
    else
        out->addItem(output::flow::newFlowText(QStringLiteral("huge"), QStringLiteral("black"),
                                               QStringLiteral("X")));
    // The item that cannot be placed must make the run report failure, but must not keep it
    // opening new pages. The one page counted below is the page with "Vorher", which is still
    // delivered.
    QVERIFY(!job.run());
    // A runaway flow would run to the page cap and take far longer; counted
    // in processor time, which a busy machine does not stretch.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(job.pageCount(), 1);
}

void TstPrintRender::emptyRunStillListsOnePicture()
{
    int calls = 0;
    adapter::PrintQTJob job([&] {
        ++calls;
        return m_dir.filePath(QStringLiteral("leer.pic"));
    });
    // A run without any output succeeds and has 0 pages, yet it still asks for one file name and
    // writes one picture that loads. A preview therefore has a file to open even when there was
    // nothing to print.
    QVERIFY(job.run());
    QCOMPARE(job.pageCount(), 0);
    QCOMPARE(job.pageFiles().size(), 1);
    QCOMPARE(calls, 1);
    QPicture picture;
    QVERIFY(picture.load(job.pageFiles().first()));
}

namespace {

// A page painted straight onto an image of 2 pixels per millimetre.
QImage paintedPage(const std::function<void(PrintManager &)> &build, int pageIndex = 0)
{
    // A4 is 210 x 297 mm, so 420 x 594 pixels make 2 pixels per millimetre. redBoxMm() and the
    // pixel ranges in textColours() depend on this scale.
    QImage device(420, 594, QImage::Format_RGB32);
    device.fill(Qt::white);
    {
        // The adapter and the manager end with this block, so nothing is still painting on the
        // image when it is returned.
        adapter::PrintQTAdapter adapter(&device);
        PrintManager manager(adapter);
        build(manager);
        manager.prepare();
        // A page index that does not exist, or a page that fails to draw, gives a null image. The
        // tests check for that first, so that an empty white page is not taken for a result.
        if (!manager.renderPage(pageIndex))
            return QImage();
    }
    return device;
}

// Bounding box of the pure red pixels, in millimetres rounded to the pixel.
QRectF redBoxMm(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qRed(px) > 200 && qGreen(px) < 80 && qBlue(px) < 80)
                box |= QRect(x, y, 1, 1);
        }
    }
    // Two pixels make one millimetre. The width of a QRect counts its pixels, so columns 40 to 159
    // are 120 wide and give 60 mm. Without a red pixel the result is an empty box at 0,0.
    return QRectF(box.x() / 2.0, box.y() / 2.0, box.width() / 2.0, box.height() / 2.0);
}

// Compares all four edges and allows 1 mm, two pixels, for rounding and smoothing.
bool nearMm(const QRectF &a, const QRectF &b)
{
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1
        && qAbs(a.right() - b.right()) <= 1 && qAbs(a.bottom() - b.bottom()) <= 1;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

void TstPrintRender::drawImagePlacement_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("valign");
    QTest::addColumn<int>("fitting");
    QTest::addColumn<Scale>("width");
    QTest::addColumn<Scale>("height");
    QTest::addColumn<QRectF>("expected"); // mm; the box is 20,20 to 80,80
    // The box is 60 x 60 mm and the image 2:1, so the fitted size is 60 x 30 mm. Centred, it
    // starts at 20 + (60 - 30) / 2 = 35 mm. At the top it starts at 20 mm and at the bottom at 80
    // - 30 = 50 mm. The width fills the box, so left and right alignment make no difference in
    // these rows.
    QTest::newRow("auto keeps the ratio, centred")
        << int(ALIGN_CENTER) << int(VALIGN_MIDDLE) << int(FITTING_AUTO) << Scale() << Scale()
        << QRectF(20, 35, 60, 30);
    QTest::newRow("auto top left") << int(ALIGN_LEFT) << int(VALIGN_TOP) << int(FITTING_AUTO)
                                   << Scale() << Scale() << QRectF(20, 20, 60, 30);
    QTest::newRow("auto bottom right")
        << int(ALIGN_RIGHT) << int(VALIGN_BOTTOM) << int(FITTING_AUTO) << Scale() << Scale()
        << QRectF(20, 50, 60, 30);
    // A manual length that is no percentage is read in the box's unit
    // (millimetres here), whatever unit it carries.
    QTest::newRow("manual percent and box unit, centred")
        << int(ALIGN_CENTER) << int(VALIGN_MIDDLE) << int(FITTING_MANUAL) << Scale(UNIT_PERCENT, 50)
        << Scale(UNIT_HIMETRIC, 10) << QRectF(35, 45, 30, 10);
    // 25 percent of the 60 mm box height are 15 mm. With a width of 20 mm the right-aligned image
    // starts at 80 - 20 = 60 mm. In the row above, 50 percent give 30 mm, centred at 20 + 15 = 35
    // mm, and the height of 10 mm starts at 20 + 25 = 45 mm.
    QTest::newRow("manual top right")
        << int(ALIGN_RIGHT) << int(VALIGN_TOP) << int(FITTING_MANUAL) << Scale(UNIT_MILLIMETRE, 20)
        << Scale(UNIT_PERCENT, 25) << QRectF(60, 20, 20, 15);
}

void TstPrintRender::drawImagePlacement()
{
    QFETCH(int, align);
    QFETCH(int, valign);
    QFETCH(int, fitting);
    QFETCH(Scale, width);
    QFETCH(Scale, height);
    QFETCH(QRectF, expected);
    const QString image = makeRedImage();
    const QImage page = paintedPage([&](PrintManager &m) {
        m.createOutputPage(QString())->createFileImage(mm(20, 20, 80, 80), image, align, valign,
                                                       fitting, width, height);
    });
    QVERIFY(!page.isNull());
    const QRectF got = redBoxMm(page);
    QVERIFY2(nearMm(got, expected), qPrintable(describe(got)));
}

void TstPrintRender::manualFlowImageStaysInItsArea()
{
    // Wider and taller than the area: it moves to the next page, is forced in
    // there and must not reach out of the area it was given.
    const QString image = makeRedImage();
    // The area is 170 x 80 mm and the image is asked for at 250 x 120 mm. It is expected to fill
    // exactly the area, starting at 20,20, and the page drawn is the second one, index 1.
    const QImage page = paintedPage(
        [&](PrintManager &m) {
            elements::Layout *layout = m.createLayout(QStringLiteral("L"), QStringLiteral("L"),
                                                      QString(), QStringLiteral("E"));
            layout->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 100));
            m.createOutputLayout(QStringLiteral("L"))
                ->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_MANUAL,
                                                     Scale(UNIT_MILLIMETRE, 250),
                                                     Scale(UNIT_MILLIMETRE, 120), image));
            // The page count is known only after prepare(), so it is called here as well as in
            // paintedPage(). A failing check inside this function leaves only the function, not
            // the test. The failure is still recorded, and the checks on the image run after it.
            QVERIFY(m.prepare());
            QCOMPARE(m.pageCount(), 2);
        },
        1);
    QVERIFY(!page.isNull());
    const QRectF got = redBoxMm(page);
    QVERIFY2(nearMm(got, QRectF(20, 20, 170, 80)), qPrintable(describe(got)));
}

void TstPrintRender::textColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("markBox");
    QTest::newRow("white marks: white box, black text") << QColor(255, 255, 255) << true;
    QTest::newRow("yellow marks: yellow box, black text") << QColor(255, 255, 0) << true;
    QTest::newRow("dark blue is plain coloured text") << QColor(0, 0, 128) << false;
}

void TstPrintRender::textColours()
{
    QFETCH(QColor, colour);
    QFETCH(bool, markBox);
    QImage device(420, 594, QImage::Format_RGB32);
    // The ground is a middle grey, so that a white box, a yellow box and black text can each be
    // told from it. On white paper a white box would not show.
    device.fill(QColor(128, 128, 128));
    {
        adapter::PrintQTAdapter adapter(&device);
        PrintManager m(adapter);
        m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 120), true, false);
        m.createColor(QStringLiteral("c"), colour);
        m.createOutputPage(QString())->createText(mm(20, 20, 120, 35), bodyFont,
                                                  QStringLiteral("c"), ALIGN_LEFT, VALIGN_TOP,
                                                  QStringLiteral("Beton Beton"), false, true);
        QVERIFY(m.prepare());
        QVERIFY(m.renderPage(0));
    }
    int boxPixels = 0, black = 0, coloured = 0;
    // At 2 pixels per millimetre the text area of 20 to 120 mm by 20 to 35 mm covers columns 40 to
    // 239 and rows 40 to 69. That is 200 x 30 = 6000 pixels.
    for (int y = 40; y < 70; ++y) {
        for (int x = 40; x < 240; ++x) {
            const QColor px = device.pixelColor(x, y);
            // The box must have exactly the colour asked for, while black and coloured text are
            // counted with a margin because the edges of letters are smoothed. For a marking
            // colour more than half the area must be box, with black letters on it.
            boxPixels += px == colour;
            black += px.red() < 60 && px.green() < 60 && px.blue() < 60;
            coloured += qAbs(px.red() - colour.red()) < 40 && qAbs(px.green() - colour.green()) < 40
                && qAbs(px.blue() - colour.blue()) < 40;
        }
    }
    if (markBox) {
        QVERIFY2(boxPixels > 3000, qPrintable(QString::number(boxPixels))); // of 6000
        QVERIFY2(black > 50, qPrintable(QString::number(black)));
    } else {
        QVERIFY(boxPixels < 3000);
        QVERIFY(coloured > 50);
        // A count of exactly 0 works because the grey ground and the dark blue share the blue
        // value 128. Every blend of the two keeps it, and 128 is well above the limit of 60 for
        // black.
        QCOMPARE(black, 0);
    }
}

void TstPrintRender::unwritablePdfIsNoSuccess_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("folder that does not exist") << "fehlt/bericht.pdf";
    // Resolves to the temporary folder itself, a path that exists but cannot be opened as a file.
    QTest::newRow("path of a folder") << ".";
}

void TstPrintRender::unwritablePdfIsNoSuccess()
{
    QFETCH(QString, relative);
    const QString pdf = m_dir.filePath(relative);
    auto printer = adapter::PrintQTJob::newPdfPrinter(pdf);
    // The painter's warning is expected, and the test fails if it does not appear. It has to be
    // announced before the job is made, since the message may come at any point after that.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    adapter::PrintQTJob job(*printer);
    buildReport(job.manager(), makeImage());
    QVERIFY(!job.run());
    QCOMPARE(job.pageCount(), 0);
    // Asks for a file and not merely for something at that path, because in the folder row the
    // path does exist.
    QVERIFY(!QFileInfo(pdf).isFile());
}

void TstPrintRender::unusableImageBetweenTexts_data()
{
    QTest::addColumn<QByteArray>("content"); // of the image file; empty: no file
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not an image") << QByteArray("kein Bild");
    // A bitmap header claiming 20000 x 20000 pixels; no pixels follow.
    QByteArray huge(54, '\0');
    // Writes a number into four bytes with the lowest byte first, whatever the byte order of the
    // machine. 20000 is 0x4E20 and is stored as 20 4E 00 00.
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = char((v >> (8 * i)) & 0xff);
    };
    huge[0] = 'B';
    huge[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    // The two sides claim 20000 x 20000 = 400 million pixels, well over the 100 million in the
    // row's name, although the file is only 54 bytes long. A loader that reserves memory from the
    // header alone would ask for more than a gigabyte.
    put32(18, 20000);
    put32(22, 20000);
    huge[26] = 1;
    huge[28] = 24;
    QTest::newRow("over 100 megapixels") << huge;
}

void TstPrintRender::unusableImageBetweenTexts()
{
    QFETCH(QByteArray, content);
    if (tool(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils are not installed");
    const QString image = m_dir.filePath(QStringLiteral("unbrauchbar.bmp"));
    // All rows use the same name, so a file left by the row before would turn "missing file" into
    // another case.
    QFile::remove(image);
    if (!content.isEmpty()) {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString pdf = m_dir.filePath(QStringLiteral("luecke.pdf"));
    {
        auto printer = adapter::PrintQTJob::newPdfPrinter(pdf);
        adapter::PrintQTJob job(*printer);
        PrintManager &m = job.manager();
        m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 40), false, false);
        m.createColor(QStringLiteral("black"), QColor(0, 0, 0));
        m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), QStringLiteral("E"))
            ->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 270));
        output::LayoutOutput *out = m.createOutputLayout(QStringLiteral("L"));
        out->addItem(
            output::flow::newFlowText(bodyFont, QStringLiteral("black"), QStringLiteral("Vorher")));
        // The unusable image stands between two texts of the same flow. The test wants it left out
        // with the rest of the flow going on, so that both texts end up on the first page.
        out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO,
                                                Scale(UNIT_PERCENT, 50), Scale(), image));
        out->addItem(output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                               QStringLiteral("Nachher")));
        // A second output after the flow shows that the failure does not stop the outputs behind
        // it. It makes the second of the two pages.
        m.createOutputPage(QString())->createText(mm(20, 20, 190, 30), bodyFont,
                                                  QStringLiteral("black"), ALIGN_LEFT, VALIGN_TOP,
                                                  QStringLiteral("Zweite Ausgabe"), false, true);
        const KvxTest::CpuTimer timer;
        // The run reports failure because of the image, and still draws everything else. A caller
        // cannot conclude from false that there is no PDF.
        QVERIFY(!job.run());
        // Bounds a runaway, not the speed, in processor time.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(job.pageCount(), 2);
    }
    const QString text = runTool(tool(QStringLiteral("pdftotext")), { pdf, QStringLiteral("-") });
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY2(pages.size() >= 2, qPrintable(text));
    QVERIFY2(pages.at(0).contains(QStringLiteral("Vorher"))
                 && pages.at(0).contains(QStringLiteral("Nachher")),
             qPrintable(text));
    QVERIFY2(pages.at(1).contains(QStringLiteral("Zweite Ausgabe")), qPrintable(text));
}

// A camera-sized photo: smooth colours with a little grain, so that its JPEG
// is about as large as a real one.
QString TstPrintRender::makePhoto()
{
    const QString path = m_dir.filePath(QStringLiteral("foto.jpg"));
    if (!QFile::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        // A fixed start value gives the same photo on every run, so the file size and the results
        // do not vary.
        quint32 seed = 12345;
        for (int y = 0; y < image.height(); ++y) {
            // Writes a row at a time straight into the image, where every pixel of this format is
            // one QRgb. For 12 million pixels this is much quicker than setting them singly.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The multiplication is meant to wrap around at 32 bits, which is well defined for
                // unsigned numbers. The top four bits give 0 to 15, and less 8 the grain is -8 to
                // 7. Near the edges the sum would leave 0 to 255, hence the bounds in the next
                // lines: at x = 0 and grain -5 the red is 0.
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                line[x] = qRgb(qBound(0, x * 255 / 4000 + grain, 255),
                               qBound(0, y * 255 / 3000 + grain, 255), qBound(0, 128 + grain, 255));
            }
        }
        image.save(path, "JPEG", 90);
    }
    return path;
}

void TstPrintRender::photoEmbeddedAtPrintSize()
{
    if (tool(QStringLiteral("pdfimages")).isEmpty())
        QSKIP("poppler-utils are not installed");
    const QString photo = makePhoto();
    const QString pdf = m_dir.filePath(QStringLiteral("foto.pdf"));
    {
        auto printer = adapter::PrintQTJob::newPdfPrinter(pdf);
        adapter::PrintQTJob job(*printer);
        PrintManager &m = job.manager();
        // The area is 190 - 20 = 170 mm wide, and the image takes half of it, the 85 mm used in
        // the calculation below.
        m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), QStringLiteral("E"))
            ->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 270));
        m.createOutputLayout(QStringLiteral("L"))
            ->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO,
                                                 Scale(UNIT_PERCENT, 50), Scale(), photo));
        QVERIFY(job.run());
    }
    // 85 mm at 300 dpi are about 1004 pixels, a quarter of the photo's 4000
    // comes close enough.
    const QString list
        = runTool(tool(QStringLiteral("pdfimages")), { QStringLiteral("-list"), pdf });
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The exact count also fails when the photo is embedded twice or with a separate mask, as each
    // would add a line.
    QVERIFY2(lines.size() == 3, qPrintable(list)); // two header lines, one image
    const QStringList fields
        = lines.at(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The columns begin with page, number and type, so width and height are at 3 and 4. A missing
    // or odd field turns into 0 and fails the range check.
    const int width = fields.value(3).toInt();
    const int height = fields.value(4).toInt();
    // A quarter of the photo is 1000 x 750. The ratio check compares 1000 x 3 with 750 x 4, both
    // 3000, and allows a difference of 4 for rounding. A photo embedded at its full width of 4000
    // fails the upper limit.
    QVERIFY2(width >= 950 && width <= 1005 && qAbs(width * 3 - height * 4) <= 4, qPrintable(list));
}

// The photos of a run are decoded on other threads ahead of the drawing;
// each must still land in its own place, in order, a photo used twice and an
// unreadable one between them included.
void TstPrintRender::photosDrawnInTheirOrder()
{
    // The colours next to each other must differ clearly. The check below reads runs of one
    // colour, and two neighbours alike would melt into a single run.
    const QList<QColor> colours
        = { Qt::red,     Qt::green,     Qt::blue,     Qt::yellow,     Qt::magenta,    Qt::cyan,
            Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkMagenta };
    QStringList photos;
    for (int n = 0; n < colours.size(); ++n) {
        // Large enough that the decoder's own steps are taken.
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(colours.at(n));
        const QString path = m_dir.filePath(QStringLiteral("farbe%1.jpg").arg(n));
        QVERIFY(image.save(path, "JPEG", 95));
        photos << path;
    }
    const QString broken = m_dir.filePath(QStringLiteral("kaputt.jpg"));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kein Bild");
    }
    // The drawing order: every photo, the third once more, a file that is
    // no picture in the middle.
    QStringList order = photos;
    // Photos 0 to 4 come first, then the broken file at 5. Photos 5 and 6 move to 6 and 7, and the
    // repeated photo 2 goes in at 8. The broken file leaves no colour on the page, so in the
    // expected list the repeat sits one place earlier, at 7. That makes 13 files and 12 colours.
    order.insert(5, broken);
    order.insert(8, photos.at(2));
    QList<QColor> expected = colours;
    expected.insert(7, colours.at(2));

    QStringList pages;
    int n = 0;
    {
        adapter::PrintQTJob job([&] {
            const QString path = m_dir.filePath(QStringLiteral("farben%1.pic").arg(++n));
            pages << path;
            return path;
        });
        PrintManager &m = job.manager();
        m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), QStringLiteral("E"))
            ->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 277));
        output::LayoutOutput *out = m.createOutputLayout(QStringLiteral("L"));
        for (const QString &photo : qAsConst(order))
            out->addItem(output::flow::newFlowImage(POSITION_LEFT, FITTING_AUTO,
                                                    Scale(UNIT_PERCENT, 25), Scale(), photo));
        // The result is not checked, because the broken file is part of the run;
        // unusableImageBetweenTexts() shows that such a run returns false while the rest is drawn.
        job.run();
    }
    // Each photo is a quarter of 170 mm wide, 42.5 mm, and so about 32 mm high. Twelve of them
    // need some 380 mm, more than the 257 mm of the area, so the order is also tested across a
    // page break.
    QVERIFY(pages.size() >= 2);

    // Down the middle of the photos' column, page by page: the colours met,
    // as runs of one colour; the blended rows at the edges are left out.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24
            && qAbs(a.blue() - b.blue()) < 24;
    };
    QList<QColor> found;
    for (const QString &page : qAsConst(pages)) {
        const QImage image = replay(page, QSize(840, 1188));
        QVERIFY(!image.isNull());
        QList<QPair<QColor, int>> runs;
        for (int y = 0; y < image.height(); ++y) {
            // The image has 4 pixels per millimetre, so column 160 is 40 mm from the left. The
            // photos cover 20 to 62.5 mm, and the line read runs well inside them.
            const QColor px(image.pixel(160, y));
            // A pixel is compared with the first one of its run, not with the one before it, so a
            // slow drift of colour cannot stretch a run without limit.
            if (!runs.isEmpty() && near(runs.last().first, px))
                ++runs.last().second;
            else
                runs.append({ px, 1 });
        }
        for (const auto &run : qAsConst(runs)) {
            // Paper is told by all three values being high. Yellow and cyan stay in because one of
            // their values is low. A photo is about 127 rows high, so the minimum of 5 rows drops
            // only the blended edges.
            const bool white
                = run.first.red() > 240 && run.first.green() > 240 && run.first.blue() > 240;
            if (!white && run.second >= 5)
                found << run.first;
        }
    }
    // A lost or doubled photo shows up here, before the loop reads both lists by the same index.
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QColor &want = expected.at(i);
        const QColor &got = found.at(i);
        QVERIFY2(
            near(want, got),
            qPrintable(
                QStringLiteral("photo %1: %2 instead of %3").arg(i).arg(got.name(), want.name())));
    }
}

void TstPrintRender::longParagraphInLinearTime()
{
    // Measured with the real fonts: every line used to read the whole rest
    // of its paragraph three times.
    const auto layout = [](int words) {
        // The picture device is never drawn on; it only supplies the measurements of a page in
        // 0.01 mm.
        QPicture device;
        adapter::PrintQTAdapter adapter(&device);
        PrintManager m(adapter);
        m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 40), false, false);
        m.createColor(QStringLiteral("black"), QColor(0, 0, 0));
        m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), QStringLiteral("E"))
            ->createElement(QStringLiteral("E"), QString(), mm(20, 20, 190, 270));
        m.createOutputLayout(QStringLiteral("L"))
            ->addItem(output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                                bodyWords(0, words).join(QLatin1Char(' '))));
        // Started after the text has been joined and added, so the time covers only the layout
        // done by prepare(). A failed layout returns -1, which cannot be mistaken for a very short
        // time.
        const KvxTest::CpuTimer timer;
        const bool ok = m.prepare();
        return ok ? timer.elapsed() : qint64(-1);
    };
    // Processor time, and the best of two runs each, so that neither a
    // busy machine nor a stray pause decides the ratio.
    const auto best = [&](int words) {
        qint64 fastest = -1;
        for (int run = 0; run < 2; ++run) {
            const qint64 t = layout(words);
            // A failure in either run is passed on at once and fails the check on small and large,
            // instead of being hidden by a good second run.
            if (t < 0)
                return qint64(-1);
            fastest = fastest < 0 ? t : std::min(fastest, t);
        }
        return fastest;
    };
    // The limit below is 20 times the shorter time, between the 8 of linear and the 64 of
    // quadratic growth. The shorter time counts as at least 10 ms: with 1 ms measured, the limit
    // is 200 ms and not 20, so a coarse clock does not decide the result.
    const qint64 small = best(5000);
    const qint64 large = best(40000);
    QVERIFY(small >= 0 && large >= 0);
    qInfo("%lld ms for 5000 words, %lld ms for 40000", small, large);
    // Eight times the text: linear is about 8 times the time, quadratic 64.
    QVERIFY2(large < 20 * std::max<qint64>(small, 10),
             qPrintable(QStringLiteral("%1 ms, %2 ms").arg(small).arg(large)));
}

namespace {

// A printout in the manner of the daily reports: one flowing output per
// report, each with its own page numbers, built after the fonts, colours,
// frame and layout. Report r is pages[r] pages long: its title, then one
// space nearly as tall as the area for every further page.
void buildReports(PrintManager &m, const QList<int> &pages,
                  const std::function<void(int)> &afterOutput)
{
    m.createFont(bodyFont, QStringLiteral("Arial"), Scale(UNIT_LOMETRIC, 40), false, false);
    m.createColor(QStringLiteral("black"), QColor(0, 0, 0));
    // The frame is made before the layout that names it. Each of its pages gets a line such as
    // "Seite 2/3", from which the test reads both the number and the length of the report.
    elements::Page *frame = m.createPage(QStringLiteral("frame"));
    frame->createText(mm(20, 280, 190, 287), bodyFont, QStringLiteral("black"), ALIGN_CENTER,
                      VALIGN_TOP, QStringLiteral("Seite ${page.cur}/${page.count}"), true, true);
    m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QStringLiteral("frame"),
                   QStringLiteral("body"))
        ->createElement(QStringLiteral("body"), QString(), mm(20, 20, 190, 270));
    for (int r = 0; r < pages.size(); ++r) {
        output::LayoutOutput *out = m.createOutputLayout(QStringLiteral("L"));
        // Makes counting start again at 1 for this report. Without it the pages of the second
        // report would go on from the first one.
        out->setResetPageNumber(true);
        out->addItem(output::flow::newFlowText(bodyFont, QStringLiteral("black"),
                                               QStringLiteral("Bericht %1").arg(r + 1)));
        // The title accounts for the first page, so a report of 3 pages gets two spaces. The area
        // is 250 mm high and a space 248 mm, which leaves 2 mm. That is less than a line of the
        // title, so the first space cannot share the title's page, and two spaces cannot share one
        // either.
        for (int p = 1; p < pages.at(r); ++p) {
            out->addItem(output::flow::newFlowNewSpace());
            out->addItem(output::flow::newFlowSpace(POSITION_LEFT, Scale(UNIT_MILLIMETRE, 100),
                                                    Scale(UNIT_MILLIMETRE, 248)));
        }
        // Called when the report is complete but before the next one begins, the moment at which
        // the test counts the outputs still held.
        afterOutput(r);
    }
}

} // namespace

void TstPrintRender::reportsDrawnAsTheyAreBuilt_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::newRow("pdf") << false;
    QTest::newRow("preview pictures") << true;
}

// A printout of many reports is drawn while it is built: no more than the
// report being built and the one before it are held at any time, and every
// page still carries its report's own page numbers.
void TstPrintRender::reportsDrawnAsTheyAreBuilt()
{
    QFETCH(bool, pictures);
    if (tool(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils are not installed");
    QList<int> pages;
    QStringList expected;
    // The lengths repeat as 1, 2, 3, so short and long reports follow each other. Forty reports
    // make 13 x 6 + 1 = 79 pages, and expected holds the page line of each in printing order.
    for (int r = 0; r < 40; ++r) {
        pages << r % 3 + 1;
        for (int p = 1; p <= pages.last(); ++p)
            expected << QStringLiteral("Seite %1/%2").arg(p).arg(pages.last());
    }
    const QString pdf = m_dir.filePath(QStringLiteral("berichte.pdf"));
    QStringList pictureFiles;
    int mostHeld = 0;
    {
        // The printer is declared before the job, so it is destroyed after it; the job draws on
        // this printer and must not outlive it. In the picture case it stays empty.
        std::unique_ptr<QPrinter> printer;
        std::unique_ptr<adapter::PrintQTJob> job;
        if (pictures) {
            job = std::make_unique<adapter::PrintQTJob>([&] {
                // The number is taken before the name is added to the list, so the files are
                // called b0.pic, b1.pic and so on, and no two pages share one.
                pictureFiles << m_dir.filePath(QStringLiteral("b%1.pic").arg(pictureFiles.size()));
                return pictureFiles.last();
            });
        } else {
            printer = adapter::PrintQTJob::newPdfPrinter(pdf);
            job = std::make_unique<adapter::PrintQTJob>(*printer);
        }
        PrintManager &m = job->manager();
        // The highest number seen after any report is kept. It would reach 40 if the manager held
        // everything until run(), and the limit is 2.
        buildReports(m, pages,
                     [&](int) { mostHeld = std::max(mostHeld, int(m.outputs().size())); });
        // The last reports are still waiting when building ends, so run() is needed to draw them,
        // and the page count is complete only after it.
        QVERIFY(job->run());
        QCOMPARE(job->pageCount(), expected.size());
        if (pictures)
            QCOMPARE(job->pageFiles(), pictureFiles);
    }
    QVERIFY2(mostHeld <= 2, qPrintable(QString::number(mostHeld)));

    if (pictures) {
        QCOMPARE(pictureFiles.size(), expected.size());
        // For pictures it is enough that each one loads and has content. The page numbers are read
        // back only in the PDF row, where a tool can extract the text.
        for (const QString &file : qAsConst(pictureFiles)) {
            QPicture picture;
            QVERIFY(picture.load(file));
            QVERIFY(picture.size() > 0);
        }
        return;
    }
    const QString text = runTool(tool(QStringLiteral("pdftotext")), { pdf, QStringLiteral("-") });
    QStringList found;
    QStringList titles;
    const QStringList sheets = text.split(QLatin1Char('\f'));
    // The piece after the last form feed holds neither a page number nor a title, so it adds
    // nothing to the two lists.
    for (const QString &sheet : sheets) {
        const QRegularExpressionMatch page
            = QRegularExpression(QStringLiteral("Seite \\d+/\\d+")).match(sheet);
        if (page.hasMatch())
            found << page.captured(0);
        const QRegularExpressionMatch title
            = QRegularExpression(QStringLiteral("Bericht \\d+")).match(sheet);
        if (title.hasMatch())
            titles << title.captured(0);
    }
    // Comparing the complete lists covers the order, the restart at 1 and the page count of every
    // report. A title appears only on a report's first page, so there must be as many titles as
    // reports.
    QCOMPARE(found, expected);
    QCOMPARE(titles.size(), pages.size());
    QCOMPARE(titles.first(), QStringLiteral("Bericht 1"));
    QCOMPARE(titles.last(), QStringLiteral("Bericht 40"));
}

// The mark of a text cut short takes the place of whole characters: at every
// width between the line with the character and the line with the character
// and the mark, the line shows either all of the character or none of it,
// never a letter without its accent, half of a flag or part of a joined emoji.
void TstPrintRender::boxedTextCutKeepsCharactersWhole_data()
{
    QTest::addColumn<QStringList>("characters"); // each one a reader sees as one
    QTest::newRow("e with a combining accent") << QStringList { QStringLiteral("e\u0301") };
    QTest::newRow("a flag of two letters")
        << QStringList { QStringLiteral("\U0001F1E9\U0001F1EA") };
    QTest::newRow("a family joined by zero-width joiners")
        << QStringList { QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") };
    QTest::newRow("a thumb with its skin tone")
        << QStringList { QStringLiteral("\U0001F44D\U0001F3FD") };
    QTest::newRow("two flags") << QStringList { QStringLiteral("\U0001F1E9\U0001F1EA"),
                                                QStringLiteral("\U0001F1E6\U0001F1F9") };
}

void TstPrintRender::boxedTextCutKeepsCharactersWhole()
{
    QFETCH(QStringList, characters);
    QImage device(400, 100, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    const QFontMetrics fm(font, &device);
    const QString start = QStringLiteral("Bau");
    const QString mark(helper::BoxedText::CutMark);
    const QString all = characters.join(QString());
    const QString text = start + all + QStringLiteral(" Nord Süd Ost West");
    // The lines that are allowed: the start with none, one or all of the characters, followed by
    // the mark. One character gives two allowed lines, the two flags give three. Anything else
    // means that a character was split.
    QStringList whole;
    for (int k = 0; k <= characters.size(); ++k)
        whole << start + QStringList(characters.mid(0, k)).join(QString()) + mark;
    // At this width the characters would fit without the mark, and the start would fit with it.
    // From here up to the width for all of them plus the mark, room has to be made by giving up
    // whole characters.
    const int from
        = std::max(fm.horizontalAdvance(start + all), fm.horizontalAdvance(start + mark));
    const int to = fm.horizontalAdvance(start + all + mark);
    QVERIFY(from < to);
    // Every pixel width is tried, because a cut through a character may show only at a few of
    // them. The range goes one pixel past the width at which everything fits. The words behind the
    // characters keep the text too long, so it is cut at all these widths.
    for (int width = from; width < to + 2; ++width) {
        const helper::BoxedText boxed(text, font, &device, width, 1);
        QVERIFY(boxed.isCut());
        QCOMPARE(boxed.lines().size(), 1);
        // The single line shown is compared as text, which finds a lone accent or half a flag even
        // where the font has no picture for it.
        const QString shown = boxed.lines().first();
        QVERIFY2(whole.contains(shown),
                 qPrintable(QStringLiteral("at %1 px: %2").arg(width).arg(shown)));
    }
}

// Each line of a boxed text is drawn in the direction of the whole text, as
// the text was laid out: a line that begins with a word of the other
// direction keeps the text's order, and the mark stands at the end where the
// text was cut (the right for a left-to-right text, the left for a Hebrew one).
void TstPrintRender::boxedTextLinesKeepTheTextsDirection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first"); // the first word of the second line
    QTest::addColumn<QString>("last"); // a word at its end
    QTest::addColumn<bool>("rightToLeft");
    const QString shalom = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    const QString olam = QStringLiteral("\u05E2\u05D5\u05DC\u05DD");
    // In both rows the second line begins with a word that runs against the text's main direction.
    // Taken alone, such a line would be laid out the other way round, and that is what the test
    // would notice.
    QTest::newRow("a German text whose second line begins in Hebrew")
        << QStringLiteral("Nord\n") + shalom + QLatin1Char(' ') + olam
            + QStringLiteral(" Baustelle Ost West Mitte Oben Unten Hinten Vorne Seite")
        << shalom << QStringLiteral("Baustelle") << false;
    QTest::newRow("a Hebrew text whose second line begins in German")
        << shalom + QStringLiteral("\nBaustelle Nord ") + olam + QLatin1Char(' ') + shalom
            + QLatin1Char(' ') + olam + QLatin1Char(' ') + shalom + QLatin1Char(' ') + olam
            + QLatin1Char(' ') + shalom + QLatin1Char(' ') + olam
        << QStringLiteral("Baustelle") << olam << true;
}

void TstPrintRender::boxedTextLinesKeepTheTextsDirection()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, rightToLeft);
    TextRunDevice device;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    // Measured on the recording device, so the width offered fits the positions recorded later.
    const QFontMetrics fm(font, &device);
    // Room for the second line's first three words, not for all of it.
    const QStringList secondLine = text.section(QLatin1Char('\n'), 1).split(QLatin1Char(' '));
    // The first three words include both words the test looks for. The rest of the line does not
    // fit, and as only two lines are allowed the text has to be cut there. The 2 pixels are slack
    // for rounding.
    const int width = fm.horizontalAdvance(secondLine.mid(0, 3).join(QLatin1Char(' '))
                                           + helper::BoxedText::CutMark)
        + 2;
    const helper::BoxedText boxed(text, font, &device, width, 2);
    QVERIFY(boxed.isCut());
    QCOMPARE(boxed.lines().size(), 2);
    QVERIFY2(boxed.lines().last().startsWith(first), qPrintable(boxed.lines().last()));
    QVERIFY2(boxed.lines().last().contains(last), qPrintable(boxed.lines().last()));
    {
        QPainter painter(&device);
        painter.setFont(font);
        boxed.draw(&painter, QRect(0, 0, boxed.width(), boxed.height()), Qt::AlignLeft);
    }
    // The painter gets the line in separate runs, one per direction, so a word is found through
    // the run that contains it.
    const TextRunDevice::Run begins = device.runWith(first);
    const TextRunDevice::Run ends = device.runWith(last);
    const TextRunDevice::Run mark = device.runWith(QString(helper::BoxedText::CutMark));
    QString drawn;
    for (const TextRunDevice::Run &run : device.runs())
        drawn += QStringLiteral("[%1 at %2..%3] ").arg(run.text).arg(run.left).arg(run.right);
    QVERIFY2(begins.left >= 0 && ends.left >= 0 && mark.left >= 0, qPrintable(drawn));
    double leftmost = mark.left;
    double rightmost = mark.right;
    // Looks for the outer edges of the second line. Only runs with one of the two words or the
    // mark are taken, so that the first line, which starts at its own edge, does not count.
    for (const TextRunDevice::Run &run : device.runs()) {
        if (run.text.contains(first) || run.text.contains(last) || run.text.contains(mark.text)) {
            leftmost = std::min(leftmost, run.left);
            rightmost = std::max(rightmost, run.right);
        }
    }
    // Reading from the right, the first word must lie to the right of the later one and the mark
    // must reach the left end. The other branch is the mirror image. An edge equal to the
    // outermost one is accepted, since the mark may share a run with a word.
    if (rightToLeft) {
        QVERIFY2(begins.left > ends.left, qPrintable(drawn));
        QVERIFY2(mark.left <= leftmost, qPrintable(drawn));
    } else {
        QVERIFY2(begins.left < ends.left, qPrintable(drawn));
        QVERIFY2(mark.right >= rightmost, qPrintable(drawn));
    }
}

namespace {
// Words of a band text, length characters in all.
QString bandText(const QString &word, int length)
{
    // Repeats the word until the text is long enough and cuts it to length, in the middle of a
    // word if need be. A space at the end is dropped, so the text can be one shorter: "Links" at
    // 12 gives "Links Links " and then 11 characters. Length 0 gives an empty text, which stands
    // for an unused cell.
    QString text;
    while (text.size() < length)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    return text.left(length).trimmed();
}
} // namespace

// The one rule by which every printout sets the three texts of its head and
// foot: the centre text at most a third of the band (less where it needs
// less, and then in the middle), the side texts sharing what is left, at the
// band's edges; the width of "XX" between neighbours; a text that its cell
// holds whole, whole; one that it does not, on at most the lines given and
// cut with the mark.
void TstPrintRender::headAndFootBand_data()
{
    // The first three columns are text lengths in characters, not widths; the band width is in
    // pixels.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maxLines");
    QTest::newRow("three short texts") << 12 << 9 << 14 << 1400 << 3;
    QTest::newRow("a long centre between short sides") << 10 << 400 << 10 << 1400 << 3;
    QTest::newRow("long sides beside a short centre") << 400 << 9 << 400 << 1400 << 3;
    QTest::newRow("long sides without a centre") << 400 << 0 << 400 << 1400 << 3;
    QTest::newRow("a long centre alone") << 0 << 400 << 0 << 1400 << 3;
    QTest::newRow("three long texts on one line each") << 300 << 300 << 300 << 1400 << 1;
    QTest::newRow("a left text alone") << 60 << 0 << 0 << 1400 << 2;
    QTest::newRow("a narrow band") << 40 << 40 << 40 << 200 << 2;
}

void TstPrintRender::headAndFootBand()
{
    QFETCH(int, left);
    QFETCH(int, centre);
    QFETCH(int, right);
    QFETCH(int, width);
    QFETCH(int, maxLines);
    QImage device(10, 10, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    const QFontMetrics fm(font, &device);
    const QStringList texts
        = { bandText(QStringLiteral("Links"), left), bandText(QStringLiteral("Mitte"), centre),
            bandText(QStringLiteral("Rechts"), right) };
    const helper::TextBand band(texts, font, &device, width, maxLines);
    const int gap = fm.horizontalAdvance(QStringLiteral("XX"));
    // The band and its users must agree on the gap, so its own value is compared with the width
    // measured here.
    QCOMPARE(helper::TextBand::gap(font, &device), gap);

    // Two gaps are taken off before the rest is divided by three. With a gap of 20, a band of 1400
    // gives the centre at most (1400 - 40) / 3 = 453 pixels.
    const int third = (width - 2 * gap) / 3;
    const int centreWidth = texts.at(1).isEmpty() ? 0 : band.lines(1).width();
    QVERIFY(centreWidth <= third);
    // What the centre does not use goes to the sides in equal parts. Both gaps are subtracted even
    // when there is no centre text: with a gap of 20 and a width of 1400 each side then has (1400
    // - 0 - 40) / 2 = 680 pixels.
    const int side = (width - centreWidth - 2 * gap) / 2;
    int height = 0;
    for (int cell = 0; cell < 3; ++cell) {
        const QString what = QStringLiteral("cell %1").arg(cell);
        const helper::BoxedText &lines = band.lines(cell);
        if (texts.at(cell).isEmpty()) {
            QVERIFY2(lines.lines().isEmpty(), qPrintable(what));
            continue;
        }
        // The centre is judged by the most it could get, not by the width it finally took, which
        // would make every centre text look as if it just fitted.
        const int room = cell == 1 ? third : side;
        if (cell != 1)
            QCOMPARE(band.roomWidth(cell), side);
        QVERIFY2(lines.width() <= band.roomWidth(cell), qPrintable(what));
        QVERIFY2(lines.lines().size() <= maxLines, qPrintable(what));
        // The text must be whole only if it fits with a pixel to spare, as rounding may decide the
        // borderline case either way. A longer text that was wrapped without being cut meets
        // neither branch below; for it only the limits on width and lines above apply.
        const bool whole = fm.horizontalAdvance(texts.at(cell)) <= room - 1;
        if (whole) {
            QVERIFY2(!lines.isCut(), qPrintable(what));
            QCOMPARE(lines.lines(), QStringList { texts.at(cell) });
        } else if (lines.isCut()) {
            QVERIFY2(lines.lines().last().endsWith(helper::BoxedText::CutMark), qPrintable(what));
            // A text may be cut only after all the lines allowed have been used.
            QCOMPARE(lines.lines().size(), maxLines);
        }
        height = std::max(height, lines.height());
    }
    // The tallest of the three cells sets the height of the band. Empty cells were skipped above
    // and add nothing.
    QCOMPARE(band.height(), height);

    // At the edges and in the middle, a gap apart.
    const auto start = [&](int cell) { return band.textX(cell); };
    const auto end = [&](int cell) { return band.textX(cell) + band.lines(cell).width(); };
    if (!texts.at(0).isEmpty())
        QCOMPARE(start(0), 0);
    if (!texts.at(2).isEmpty())
        QCOMPARE(end(2), width);
    if (!texts.at(1).isEmpty()) {
        // The centre text stands in the middle of the whole band, not in the middle of the space
        // between its neighbours. A long text on one side therefore does not push it away.
        QCOMPARE(start(1), (width - centreWidth) / 2);
        if (!texts.at(0).isEmpty())
            QVERIFY(end(0) + gap <= start(1));
        if (!texts.at(2).isEmpty())
            QVERIFY(end(1) + gap <= start(2));
    } else if (!texts.at(0).isEmpty() && !texts.at(2).isEmpty()) {
        QVERIFY(end(0) + gap <= start(2));
    }
}

void TstPrintRender::cleanup()
{
    // Runs after each test function and each data row. The result has to be noted here because Qt
    // reports only the current test, and by the time of cleanupTestCase() an earlier failure could
    // no longer be asked for.
    if (QTest::currentTestFailed())
        m_failed = true;
}

void TstPrintRender::cleanupTestCase()
{
    // Keep the files of a failed run as evidence.
    m_dir.setAutoRemove(!m_failed && qEnvironmentVariableIsEmpty("KVX_KEEP_TEST_FILES"));
    // The files stay after a failure or when KVX_KEEP_TEST_FILES is set to something not empty.
    // The folder has a random name, so its path is printed for whoever wants to look at them.
    if (!m_dir.autoRemove())
        qWarning("files kept in %s", qPrintable(m_dir.path()));
}

KVX_TEST_MAIN(TstPrintRender, KvxTest::Fonts)
#include "tst_printrender.moc"

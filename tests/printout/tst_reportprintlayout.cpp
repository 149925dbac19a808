// The report printout's layout rules on a page canvas in memory: where text
// cells break across pages (the forced break, the lone last line, the heading
// kept with its body), how multi-column sections share the width, and how a
// three-column section is shrunk to fit. Expected positions come from the
// same painter's font metrics, never from numbers measured elsewhere.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjrecordrow.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// An inch is 0.0254 m, so this is 5905.51 dots per metre. begin() cuts it to 5905 with int(),
// because QImage takes whole numbers here.
const double DotsPerMetre150 = 150 / 0.0254;

// x of every vertical dark line taller than minLength in the band x0..x1.
QList<int> verticalLines(const QImage &image, int x0, int x1, int minLength)
{
    // A pixel column counts as a line when its longest unbroken dark run reaches minLength.
    // Letters leave white between text lines, so a minLength of a line height or more separates
    // dividers from text.
    QList<int> found;
    // -1 means that no group of neighbouring dark columns is open.
    int groupStart = -1;
    for (int x = x0; x <= x1 && x < image.width(); ++x) {
        int best = 0;
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            // One light pixel sets the run back to 0, so dark pieces above each other do not add
            // up to a line.
            run = qGray(image.pixel(x, y)) < 160 ? run + 1 : 0;
            best = qMax(best, run);
        }
        const bool line = best >= minLength;
        if (line && groupStart < 0)
            groupStart = x;
        // The first column that is not a line closes the group. A divider two dots wide at x 200
        // and 201 is closed at x 202 and reported once, as (200 + 202 - 1) / 2 = 200, which is why
        // callers allow a difference of two dots.
        if (!line && groupStart >= 0) {
            found << (groupStart + x - 1) / 2;
            groupStart = -1;
        }
    }
    // A group still open at the end of the band is not reported, so x1 has to lie beyond the last
    // line looked for.
    return found;
}

// The limit of 250 is far stricter than the 160 used for finding lines: faint, antialiased edges
// of a letter also make the page count as painted.
bool isWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 250)
                return false;
        }
    }
    return true;
}
} // namespace

// Each layout test calls begin() first, then moves body_bottom or current_y to make the page as
// short as its case needs, calls one of the report's print methods and compares current_page,
// current_y or the painted pixels. The two record row tests work on CWjRecordRow alone and need no
// canvas, so m_report and m_painter stay null there.
class TstReportPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each row
    // of its _data function, so no page position or font size carries over from one row to the
    // next.
    void init();
    void cleanup();

    void forcedBreakAfterThreeOfFiveLines();
    void widowRule_data();
    void widowRule();
    void twelveLineRule_data();
    void twelveLineRule();
    void emptyLineCountsOneLine();
    void headingKeptWithTwoLines_data();
    void headingKeptWithTwoLines();
    void tableHeadingKeptWithTwoLines_data();
    void tableHeadingKeptWithTwoLines();
    void blankSectionPrintsNothing();
    void twoColumnWidths_data();
    void twoColumnWidths();
    void rowBreaks_data();
    void rowBreaks();
    void longWordWidensItsColumn();
    void tooLongWordsGiveMinusTwo();
    void fitSection_data();
    void fitSection();
    void workforceSumRule_data();
    void workforceSumRule();
    void workforceRowMovesWhole();
    void equipmentWidths_data();
    void equipmentWidths();
    void equipmentTimesTakeAllButAFewLetters();
    void missingBlocksReadAsEmpty();
    void recordRowFromItsCells();
    void recordRowOverPageBreaks_data();
    void recordRowOverPageBreaks();

private:
    // A report printout painting on a page canvas in memory, at 150 dpi, its
    // first page begun; the flow starts at flowTop.
    void begin(bool paint);
    // Room for exactly this many contents lines below the flow's top.
    void setCapacity(int lines);
    // Read from the report at each call, so it is usable only after begin() has created the report
    // and measured its fonts.
    int lh() const { return m_report->line_height; }
    // Words that wrap one per line at the returned width and count as that
    // many lines.
    QString paragraph(int lines, int *width, int *height);

    KVXDocument *m_document = nullptr;
    // Collects the message requests raised during a test; fitSection() reads them to see whether a
    // warning came, and with which text.
    KVXMessage::Recorder *m_messages = nullptr;
    CWjPrintoutReport *m_report = nullptr;
    // Paints on m_report's preview_page, so it has to be ended and deleted before the report that
    // owns the image.
    QPainter *m_painter = nullptr;
    // current_y just after start_report(). Tests that break the page also use it as the top of the
    // flow on page 2.
    int flowTop = 0;
};

void TstReportPrintLayout::init()
{
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstReportPrintLayout::cleanup()
{
    // A QPainter must not outlive the image it paints on, and that image is a member of m_report,
    // so the painter goes first.
    if (m_painter)
        m_painter->end();
    delete m_painter;
    m_painter = nullptr;
    delete m_report;
    // Set back to null because the record row tests run without begin(): the cleanup after them
    // would otherwise delete the previous test's report a second time.
    m_report = nullptr;
    delete m_messages;
    KvxTest::shown(m_document->close());
    delete m_document;
}

// The order matters: resolution before painter, page bounds before start_report(), and the white
// fill last. Tests that look at pixels pass true for paint; those that compare positions and page
// numbers can do with false.
void TstReportPrintLayout::begin(bool paint)
{
    m_report = new CWjPrintoutReport(nullptr, { 1 });
    CWjPrintoutReport &r = *m_report;
    r.mode = PrintoutPreview;
    // An A4 page at 150 dpi: 210 mm are 1240 dots and 297 mm are 1754.
    r.preview_page = QImage(1240, 1754, QImage::Format_RGB32);
    // Set before the painter is created, since fonts given in points are scaled by the resolution
    // of the device painted on.
    r.preview_page.setDotsPerMeterX(int(DotsPerMetre150));
    r.preview_page.setDotsPerMeterY(int(DotsPerMetre150));
    // A new QImage holds undefined pixels until it is filled.
    r.preview_page.fill(Qt::white);
    m_painter = new QPainter(&r.preview_page);
    QPen pen(Qt::black);
    pen.setWidth(2);
    m_painter->setPen(pen);
    // The text area runs from x 100 to 1100 and from y 100 to 1600, well inside the 1240 by 1754
    // canvas, so lines at its edges are still on the image.
    r.left_margin = 100;
    r.usable_width = 1000;
    r.body_top = 100;
    r.body_bottom = 1600;
    r.measure_metrics(m_painter);
    r.paint_pass = paint;
    r.start_report(m_painter);
    // Taken after start_report(), which may already have used room at the top of the page, so the
    // flow need not start at body_top.
    flowTop = r.current_y;
    // Only what the test paints is on the canvas.
    r.preview_page.fill(Qt::white);
    // The expected positions in the tests are counted in lh(). They hold only if one line of body
    // text, measured the way the report measures it, is exactly that high.
    QCOMPARE(r.text_rect(m_painter, QRect(0, 0, 500, 0), QStringLiteral("a"),
                         CWjPrintoutReport::BodyFlags)
                 .height(),
             lh());
}

// body_bottom is the last usable dot row, hence the - 1. With a line height of 20, four lines fill
// flowTop to flowTop + 79, and a fifth no longer fits.
void TstReportPrintLayout::setCapacity(int lines)
{
    m_report->body_bottom = flowTop + lines * lh() - 1;
}

QString TstReportPrintLayout::paragraph(int lines, int *width, int *height)
{
    // A wrapped paragraph counts as its height divided by the single line
    // height, which may be less than the lines it shows.
    m_painter->setFont(m_report->contents_font);
    *width = m_report->single_line_rect(m_painter, QStringLiteral("Wort")).width() + 2;
    QStringList words;
    for (int i = 0; i < 100; ++i) {
        words << QStringLiteral("Wort");
        const QString text = words.join(QLatin1Char(' '));
        *height
            = m_report
                  ->text_rect(m_painter, QRect(0, 0, *width, 0), text, CWjPrintoutReport::BodyFlags)
                  .height();
        if (*height / lh() == lines)
            return text;
    }
    // No text of up to 100 words gave that count. Callers have to check for the empty string
    // before they use width and height.
    return QString();
}

// The text is "a", a wrapped paragraph and "z", where "z" alone does not fit on the page. The
// number of counted lines in the paragraph decides whether it goes over together with "z".
void TstReportPrintLayout::twelveLineRule_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("expectedBreak");
    QTest::addColumn<bool>("lastLineAlone");
    QTest::newRow("paragraph of 11 lines moves to the last line") << 11 << 1 << false;
    // The break comes after 1 + 12 = 13 counted lines, so the paragraph stays and "z" stands alone
    // on page 2.
    QTest::newRow("paragraph of 12 lines leaves the last line alone") << 12 << 13 << true;
}

void TstReportPrintLayout::twelveLineRule()
{
    QFETCH(int, counted);
    QFETCH(int, expectedBreak);
    QFETCH(bool, lastLineAlone);

    begin(false);
    int width = 0;
    int height = 0;
    const QString p = paragraph(counted, &width, &height);
    QVERIFY(!p.isEmpty());
    // "a" and the paragraph fit on the page, "z" does not.
    m_report->body_bottom = flowTop + lh() + height - 1 + lh() / 2;
    // One cell with three parts split at line feeds; the middle part is the one that wraps at the
    // given width.
    const CWjTextBlock block { CWjTextCell(QStringLiteral("a\n") + p + QStringLiteral("\nz")) };
    const QPoint pos(300, flowTop);
    // widow_break() only works out after how many lines to break; print_cells() gets that number
    // and carries the break out. The tests check both, so that the two keep counting lines in the
    // same way.
    const int k = m_report->widow_break(m_painter, m_report->contents_font, pos, width, block);
    QCOMPARE(k, expectedBreak);
    const int y = m_report->print_cells(m_painter, m_report->contents_font, pos, width, block, k,
                                        CWjPrintoutReport::BodyFlags, false);
    QCOMPARE(m_report->current_page, 2);
    // The height of page 2: just "z", or the paragraph's measured height plus the line of "z". The
    // measured height is used rather than counted * lh(), as the two may differ by part of a line.
    QCOMPARE(y, flowTop + (lastLineAlone ? lh() : height + lh()));
}

void TstReportPrintLayout::forcedBreakAfterThreeOfFiveLines()
{
    begin(false);
    setCapacity(10);
    const CWjTextBlock block { CWjTextCell(QStringLiteral("a\nb\nc\nd\ne")) };
    const int y = m_report->print_cells(m_painter, m_report->contents_font, QPoint(300, flowTop),
                                        600, block, 3, CWjPrintoutReport::BodyFlags, false);
    QCOMPARE(m_report->current_page, 2);
    QCOMPARE(y, flowTop + 2 * lh());
}

void TstReportPrintLayout::widowRule_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("singleLines");
    // The number of lines after which print_cells() has to break; -1 forces no break and leaves it
    // to the page's foot.
    QTest::addColumn<int>("expectedBreak");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("linesOnLastPage");

    QTest::newRow("lone last line takes the one before") << 4 << 5 << 3 << 2 << 2;
    // Four lines stay and two go over, which is enough without a forced break, so the result is -1
    // although the page does change.
    QTest::newRow("two lines on the last page: no forced break") << 4 << 6 << -1 << 2 << 2;
    QTest::newRow("everything fits") << 10 << 5 << -1 << 1 << 5;
    // There is no line before it to take along. The result is 0 rather than -1, and print_cells()
    // must not turn the page for it: the line stays on page 1.
    QTest::newRow("a single line forces nothing") << 4 << 1 << 0 << 1 << 1;
}

void TstReportPrintLayout::widowRule()
{
    QFETCH(int, capacity);
    QFETCH(int, singleLines);
    QFETCH(int, expectedBreak);
    QFETCH(int, pages);
    QFETCH(int, linesOnLastPage);

    begin(false);
    setCapacity(capacity);
    // Wide enough that none of the short lines wraps, so lines in the text and lines on the page
    // are the same number.
    const int width = 600;
    QStringList lines;
    for (int i = 0; i < singleLines; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    const CWjTextBlock block { CWjTextCell(text) };
    const QPoint pos(300, flowTop);
    const int k = m_report->widow_break(m_painter, m_report->contents_font, pos, width, block);
    QCOMPARE(k, expectedBreak);
    // The dry run leaves no trace.
    QCOMPARE(m_report->current_page, 1);
    // widow_break() finds its answer by trying the layout, so it has to put back page, position
    // and page_broken. Otherwise the real print below would start from where the trial ended.
    QCOMPARE(m_report->current_y, flowTop);
    QVERIFY(!m_report->page_broken);

    const int y = m_report->print_cells(m_painter, m_report->contents_font, pos, width, block, k,
                                        CWjPrintoutReport::BodyFlags, false);
    QCOMPARE(m_report->current_page, pages);
    QCOMPARE(y, flowTop + linesOnLastPage * lh());
}

void TstReportPrintLayout::emptyLineCountsOneLine()
{
    begin(false);
    // Three lines, the middle one empty. It has no text to measure, so its height has to come from
    // the line height.
    const CWjTextBlock block { CWjTextCell(QStringLiteral("eins\n\nzwei")) };
    const int y = m_report->print_cells(m_painter, m_report->contents_font, QPoint(300, flowTop),
                                        600, block, -1, CWjPrintoutReport::BodyFlags, false);
    QCOMPARE(y, flowTop + 3 * lh());
    // The measured rectangle is one dot higher than the distance print_cells() moves down: 3 *
    // lh() + 1 against 3 * lh(). Code that mixes the two has to allow for that dot.
    QCOMPARE(m_report
                 ->lines_rect(m_painter, m_report->contents_font, 600, block,
                              CWjPrintoutReport::BodyFlags)
                 .height(),
             3 * lh() + 1);
    // A block without cells gives a null rectangle, not one of zero or one line's height.
    QVERIFY(m_report
                ->lines_rect(m_painter, m_report->contents_font, 600, CWjTextBlock(),
                             CWjPrintoutReport::BodyFlags)
                .isNull());
}

void TstReportPrintLayout::headingKeptWithTwoLines_data()
{
    QTest::addColumn<QString>("text"); // blocks split at '|'
    QTest::addColumn<int>("room");
    // What orphan_break() says about the first block alone: true when fewer than two of its lines
    // fit. The section may still move when this is false, because of the widow rule or a short
    // first block.
    QTest::addColumn<bool>("orphan");
    QTest::addColumn<int>("pageOfSectionEnd");
    // Lines and blocks of the body on the page where the section ends, when
    // that is the second: the heading stands above them.
    QTest::addColumn<int>("linesOnLastPage");
    // Each block is followed by a gap of one line height, so this number is added to the lines
    // when the end position is worked out.
    QTest::addColumn<int>("blocksOnLastPage");

    // One line would stay under the heading, so heading and body go over: three lines and one gap
    // on page 2.
    QTest::newRow("one line of room: heading moves with the body")
        << "eins\nzwei\ndrei" << 1 << true << 2 << 3 << 1;
    // Two lines would fit, but the third must not stand alone and takes the second along. That
    // leaves one line under the heading, so everything moves although orphan_break() alone says
    // false.
    QTest::newRow("two lines of room, the widow rule takes one: heading moves")
        << "eins\nzwei\ndrei" << 2 << false << 2 << 3 << 1;
    // Two lines stay and two go over, which satisfies both rules, so page 2 holds two lines and
    // one gap.
    QTest::newRow("two lines of room, two stay: section starts here")
        << "eins\nzwei\ndrei\nvier" << 2 << false << 2 << 2 << 1;
    // "eins" and the gap after it use up the two lines of room, so the second block cannot start
    // here. One line alone under the heading is too few, and both blocks move: three lines and two
    // gaps.
    QTest::newRow("a one-line block, the next one below the foot: heading moves")
        << "eins|zwei\ndrei" << 2 << false << 2 << 3 << 2;
    // With a third line of room "zwei" still fits below the gap, so two lines of the body stand
    // under the heading. "drei" goes over alone: taking "zwei" along would leave nothing of its
    // block behind.
    QTest::newRow("a one-line block, the next one starts here: section starts here")
        << "eins|zwei\ndrei" << 3 << false << 2 << 1 << 1;
    // The two zeros are not compared, since the position is checked only when the section ends on
    // page 2.
    QTest::newRow("room for all") << "eins\nzwei\ndrei" << 10 << false << 1 << 0 << 0;
}

void TstReportPrintLayout::headingKeptWithTwoLines()
{
    QFETCH(QString, text);
    QFETCH(int, room);
    QFETCH(bool, orphan);
    QFETCH(int, pageOfSectionEnd);
    QFETCH(int, linesOnLastPage);
    QFETCH(int, blocksOnLastPage);

    begin(false);
    // The section starts five lines down the page.
    const int start = flowTop + 5 * lh();
    // Half a line more than the full lines of room, so that a rounding difference of a dot or two
    // cannot change how many lines fit.
    m_report->body_bottom = start + room * lh() + lh() / 2;
    m_report->current_y = start;
    CWjTextColumn body;
    for (const QString &block : text.split(QLatin1Char('|')))
        body << CWjTextBlock { CWjTextCell(block) };
    // The body stands right of the label column, one character width away. orphan_break() needs
    // the same x and width as the real body, or its lines would wrap differently.
    const int x = m_report->left_margin + m_report->label_width + m_report->char_width;
    const int width = m_report->usable_width - m_report->label_width - m_report->char_width;
    QCOMPARE(m_report->orphan_break(m_painter, m_report->contents_font, QPoint(x, start), width,
                                    body.first()),
             orphan);

    const CWjTextBlock heading { CWjTextCell(QStringLiteral("Leistungsstand:")) };
    QVERIFY(m_report->print_section(m_painter, heading, body));
    QCOMPARE(m_report->current_page, pageOfSectionEnd);
    // On page 1 the section starts at start and not at flowTop, so this sum would not apply there.
    if (pageOfSectionEnd == 2)
        QCOMPARE(m_report->current_y,
                 flowTop + linesOnLastPage * lh() + blocksOnLastPage * m_report->line_height);
}

// The rule of headingKeptWithTwoLines() for the rows of a table: three or four lines in the first
// column, with two lines of room.
void TstReportPrintLayout::tableHeadingKeptWithTwoLines_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("linesOnLastPage");

    // Two lines fit, the third takes the second along, and a single line under the heading is not
    // enough: all three go to page 2.
    QTest::newRow("the widow rule takes one of two: heading moves with the row")
        << "eins\nzwei\ndrei" << 3;
    QTest::newRow("two stay, two go: the table starts here") << "eins\nzwei\ndrei\nvier" << 2;
}

void TstReportPrintLayout::tableHeadingKeptWithTwoLines()
{
    QFETCH(QString, company);
    QFETCH(int, linesOnLastPage);

    begin(false);
    // Two lines of room, five lines down the page.
    const int start = flowTop + 5 * lh();
    // Two and a half lines of room, the half only as slack against rounding.
    m_report->body_bottom = start + 2 * lh() + lh() / 2;
    m_report->current_y = start;
    const CWjTextColumn companies { { CWjTextCell(company) } };
    // One line beside the longer company cell. It fits on page 1 either way, so the taller column
    // has to decide where the row breaks.
    const CWjTextColumn comments { { CWjTextCell(QStringLiteral("b")) } };
    QVERIFY(m_report->print_section_2(m_painter, { CWjTextCell(QStringLiteral("Mängel:")) },
                                      companies, comments, 0));
    QCOMPARE(m_report->current_page, 2);
    // The row ends below its tallest column, followed by the gap of one line height.
    QCOMPARE(m_report->current_y, flowTop + linesOnLastPage * lh() + m_report->line_height);
}

void TstReportPrintLayout::blankSectionPrintsNothing()
{
    begin(true);
    const int y = m_report->current_y;
    // Two kinds of blank: a cell of spaces and a line feed, and a block without cells. Neither may
    // count as contents.
    const CWjTextColumn blank { { CWjTextCell(QStringLiteral("  \n ")) }, {} };
    const CWjTextBlock heading { CWjTextCell(QStringLiteral("Wetter:")) };
    QVERIFY(!m_report->print_section(m_painter, heading, blank));
    QVERIFY(!m_report->print_section_2(m_painter, heading, blank, CWjTextColumn(), 0));
    // print_section_3() answers with a number: -1 for nothing to print, 0 for printed, and -2 when
    // its words are too wide for the columns.
    QCOMPARE(m_report->print_section_3(m_painter, heading, blank, blank, blank, 0.2, 0.6, 0.2), -1);
    QVERIFY(!m_report->print_workforce_table(m_painter, heading, {}, blank, {}, {}, {}, {}));
    QCOMPARE(m_report->current_y, y);
    // The unchanged current_y does not prove that nothing was painted; a heading drawn before the
    // check for contents would show up here.
    QVERIFY(isWhite(m_report->preview_page));

    // Shown empty sections print their heading and move on at its bottom.
    m_report->display_empty_categories = true;
    QVERIFY(m_report->print_workforce_table(m_painter, heading, {}, {}, {}, {}, {}, {}));
    const QRect hr
        = m_report->cells_rect(m_painter, m_report->heading_font, m_report->label_width, heading);
    // The rectangle's last dot row is y + hr.height() - 1, and the next section starts one line
    // height below it. With a heading 20 high and lines of 20 that is y + 39.
    QCOMPARE(m_report->current_y, y + hr.height() + lh() - 1);
    QVERIFY(!isWhite(m_report->preview_page));
}

void TstReportPrintLayout::twoColumnWidths_data()
{
    QTest::addColumn<int>("widthMode");
    QTest::newRow("equal columns") << 0;
    QTest::newRow("first column fitted") << 1;
    QTest::newRow("second column fitted") << 2;
}

void TstReportPrintLayout::twoColumnWidths()
{
    QFETCH(int, widthMode);
    begin(true);
    CWjPrintoutReport &r = *m_report;
    // Four more lines make the row five lines high, so its divider is longer than the three line
    // heights verticalLines() asks for.
    const QString lines = QStringLiteral("ooo\nooo\nooo\nooo");
    const CWjTextColumn short1 { { CWjTextCell(QStringLiteral("Bau AG\n") + lines) } };
    const CWjTextColumn short2 { { CWjTextCell(QStringLiteral("nur kurz\n") + lines) } };
    QVERIFY(r.print_section_2(m_painter, { CWjTextCell(QStringLiteral("Anwesende:")) }, short1,
                              short2, widthMode));

    // The expected geometry is worked out here from the report's own measures: label column, gap,
    // first column, gap with the divider, second column.
    const int x1 = r.left_margin + r.label_width + r.char_width;
    const int avail = r.usable_width - r.label_width - r.char_width;
    const int half = (avail - r.char_width) / 2;
    // Equal columns give up two character widths before halving, while half above gives up one.
    // With avail 800 and a character width of 10, w1 is 390 and half is 395.
    int w1 = (avail - 2 * r.char_width) >> 1;
    // The first column is as wide as its text measured at no more than half the width; the second
    // one gets the rest.
    if (widthMode == 1)
        w1 = r.cells_rect(m_painter, r.contents_font, half, short1.first()).width();
    // The other way round: the second column is measured, and the first one gets what is left
    // after the gap.
    if (widthMode == 2)
        w1 = avail - r.cells_rect(m_painter, r.contents_font, half, short2.first()).width()
            - r.char_width;
    // The divider stands inside the gap, half_char_width left of where the second column begins.
    const int divider = x1 + w1 + r.char_width - r.half_char_width;
    const QList<int> found = verticalLines(r.preview_page, x1, x1 + avail, 3 * lh());
    QCOMPARE(found.size(), 1);
    QVERIFY2(qAbs(found.first() - divider) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(found.first()).arg(divider)));
}

void TstReportPrintLayout::rowBreaks_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("rowLines");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("linesOnLastPage");

    // Row 0 takes one line and the gap; row 1 starts two lines down.
    QTest::newRow("first line does not fit: the row moves whole") << 2 << 2 << 2 << 2;
    // Row 1 starts on the third line, the last one on the page. One line of it must not stay
    // behind alone, so all three go over.
    QTest::newRow("one line of room: the row moves whole") << 3 << 3 << 2 << 3;
    // Three lines are left for four. The fourth would stand alone, so the break comes after the
    // second and two lines go over.
    QTest::newRow("lone last line takes the one before") << 5 << 4 << 2 << 2;
    QTest::newRow("three here, two there") << 5 << 5 << 2 << 2;
    // One line, the gap and four lines make six; the gap after the last row is added in the
    // comparison.
    QTest::newRow("the row fits") << 10 << 4 << 1 << 6;
}

void TstReportPrintLayout::rowBreaks()
{
    QFETCH(int, capacity);
    QFETCH(int, rowLines);
    QFETCH(int, pages);
    QFETCH(int, linesOnLastPage);

    begin(false);
    setCapacity(capacity);
    QStringList lines;
    for (int i = 0; i < rowLines; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    // Only the company cell of row 1 varies in height. The comments have one line in both rows, so
    // the first column decides where row 1 breaks.
    const CWjTextColumn companies { { CWjTextCell(QStringLiteral("a")) },
                                    { CWjTextCell(lines.join(QLatin1Char('\n'))) } };
    const CWjTextColumn comments { { CWjTextCell(QStringLiteral("b")) },
                                   { CWjTextCell(QStringLiteral("c")) } };
    QVERIFY(m_report->print_section_2(m_painter, { CWjTextCell(QStringLiteral("Kopf:")) },
                                      companies, comments, 0));
    QCOMPARE(m_report->current_page, pages);
    // linesOnLastPage takes in row 0 and its gap when nothing goes over; the line height added
    // here is the gap after row 1.
    QCOMPARE(m_report->current_y, flowTop + linesOnLastPage * lh() + m_report->line_height);
}

void TstReportPrintLayout::longWordWidensItsColumn()
{
    begin(true);
    CWjPrintoutReport &r = *m_report;
    const QString lines = QStringLiteral("\nooo\nooo\nooo\nooo");
    const QString word = QStringLiteral("Baustelleneinrichtungsgesellschaft");
    const CWjTextColumn c1 { { CWjTextCell(word + lines) } };
    const CWjTextColumn c2 { { CWjTextCell(QStringLiteral("Beschreibung") + lines) } };
    const CWjTextColumn c3 { { CWjTextCell(QStringLiteral("Datum") + lines) } };
    const int x1 = r.left_margin + r.label_width + r.char_width;
    const int avail = r.usable_width - r.label_width - r.char_width;
    const int inner = avail - 2 * r.char_width;
    // Measured at a width of 1 the text breaks wherever it can, so the result is the width of its
    // longest word: the least the column can be given.
    const int m1 = r.cells_rect(m_painter, r.contents_font, 1, c1.first()).width();
    // The word has to be wider than the column's share of 0.2, or the column would not be widened
    // and the test would show nothing.
    QVERIFY(m1 > int(inner * 0.2));
    QCOMPARE(r.print_section_3(m_painter, { CWjTextCell(QStringLiteral("Mängel:")) }, c1, c2, c3,
                               0.2, 0.6, 0.2),
             0);
    // What the word leaves is shared by the other two columns in their own ratio, 0.6 to 0.2. With
    // inner 800 and m1 320, the second column gets three quarters of 480, about 360, and the third
    // about 120.
    const int w2 = int(0.6 * (inner - m1) / 0.8);
    // Both dividers follow from m1 and w2; the third column needs none on its right.
    const QList<int> expected { x1 + m1 + r.char_width - r.half_char_width,
                                x1 + m1 + r.char_width + w2 + r.char_width - r.half_char_width };
    const QList<int> found = verticalLines(r.preview_page, x1, x1 + avail, 3 * lh());
    QCOMPARE(found.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY2(qAbs(found.at(i) - expected.at(i)) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(found.at(i)).arg(expected.at(i))));
}

void TstReportPrintLayout::tooLongWordsGiveMinusTwo()
{
    begin(true);
    // Sixty wide letters without a place to break, in all three columns, so widening one at the
    // cost of the others cannot help.
    const QString word = QString(60, QLatin1Char('M'));
    const CWjTextColumn column { { CWjTextCell(word) } };
    const int y = m_report->current_y;
    QCOMPARE(m_report->print_section_3(m_painter, { CWjTextCell(QStringLiteral("Mängel:")) },
                                       column, column, column, 0.2, 0.6, 0.2),
             -2);
    // The caller has to be able to try again with a smaller font, so a result of -2 must leave
    // position, page and canvas as they were.
    QCOMPARE(m_report->current_y, y);
    QCOMPARE(m_report->current_page, 1);
    QVERIFY(isWhite(m_report->preview_page));
}

void TstReportPrintLayout::fitSection_data()
{
    QTest::addColumn<int>("startSize");
    // The largest point size at which the three columns fit; 0 means that they do not fit even at
    // 6 points.
    QTest::addColumn<int>("fitsAt");
    QTest::addColumn<bool>("blank");
    // The result of fit_section(): 0 for nothing printed, 1 for printed at the starting size, 2
    // for printed at a smaller one.
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("icon");

    const int none = int(QMessageBox::NoIcon);
    QTest::newRow("fits at 9 points") << 9 << 9 << false << 1 << none;
    QTest::newRow("fits first at 7 of 9 points")
        << 9 << 7 << false << 2 << int(QMessageBox::Warning);
    // Printed with the long word cut at its column's edge rather than left
    // out; the warning only when the size went down.
    QTest::newRow("not even at 6 points: printed at 6 with the word cut")
        << 9 << 0 << false << 2 << int(QMessageBox::Warning);
    // There is no smaller size to go to, so the section is printed at once. The size did not
    // change, hence result 1 and no warning.
    QTest::newRow("6 points that do not fit: printed at once with the word cut")
        << 6 << 0 << false << 1 << none;
    QTest::newRow("blank section") << 9 << 9 << true << 0 << none;
}

void TstReportPrintLayout::fitSection()
{
    QFETCH(int, startSize);
    QFETCH(int, fitsAt);
    QFETCH(bool, blank);
    QFETCH(int, expected);
    QFETCH(int, icon);

    begin(true);
    CWjPrintoutReport &r = *m_report;
    // The width left for the text of the three columns: the table's width less the two gaps
    // between them.
    const int inner = r.usable_width - r.label_width - r.char_width - 2 * r.char_width;
    // Works out independently of the report whether the longest words of the three columns fit
    // side by side at a given size. It changes a copy of the font, so contents_font keeps its
    // size.
    auto fits = [&](int size, int letters) {
        QFont font = r.contents_font;
        font.setPointSize(size);
        auto widest = [&](const QString &text) {
            return r.cells_rect(m_painter, font, 1, { CWjTextCell(text) }).width();
        };
        return widest(QStringLiteral("a")) + widest(QString(letters, QLatin1Char('M')))
            + widest(QStringLiteral("b"))
            <= inner;
    };
    // The shortest word that no longer fits one point above fitsAt.
    int letters = 1;
    // The word is built to fit the case rather than written down, as its width depends on the
    // font. For a start at 9 and fitsAt 7 it grows until it is too wide at 8 points, and the check
    // then makes sure that it still fits at 7. For 0 it grows until it is too wide at 6.
    if (fitsAt == 0) {
        while (fits(6, letters))
            ++letters;
    } else if (fitsAt < startSize) {
        while (fits(fitsAt + 1, letters))
            ++letters;
        QVERIFY(fits(fitsAt, letters));
    }
    const CWjTextColumn c1 { { CWjTextCell(blank ? QString() : QStringLiteral("a")) } };
    const CWjTextColumn c2 { { CWjTextCell(blank ? QString() : QString(letters, 'M')) } };
    const CWjTextColumn c3 { { CWjTextCell(blank ? QString() : QStringLiteral("b")) } };

    // Set after the word was found and before the first pass; fit_section() takes the starting
    // size from the font.
    r.contents_font.setPointSize(startSize);
    const int y = r.current_y;
    // The counting pass shows no message and gives the same result.
    r.paint_pass = false;
    QCOMPARE(
        r.fit_section(m_painter, QStringLiteral("Mängel:"), QString(), c1, c2, c3, 0.2, 0.6, 0.2),
        expected);
    QVERIFY(m_messages->requests().isEmpty());
    // Both passes have to start from the same state, so the position and the printed mark are put
    // back. If they were not, the checks below could pass on what the first pass left.
    r.current_y = y;
    r.section_printed = false;
    r.paint_pass = true;
    QCOMPARE(
        r.fit_section(m_painter, QStringLiteral("Mängel:"), QString(), c1, c2, c3, 0.2, 0.6, 0.2),
        expected);
    // The smaller size is for this one section. The next has to start at the full size again, also
    // when the word had to be cut.
    QCOMPARE(r.contents_font.pointSize(), startSize);
    QCOMPARE(r.section_printed, expected > 0);
    QCOMPARE(r.current_y > y, expected > 0);
    if (icon == int(QMessageBox::NoIcon)) {
        QVERIFY(m_messages->requests().isEmpty());
        return;
    }
    // Exactly one message, although several sizes were tried and the section was laid out twice.
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request &message = m_messages->requests().first();
    QCOMPARE(int(message.icon), icon);
    QVERIFY(message.text.startsWith(
        QStringLiteral("Der Bereich Mängel: konnte nicht formatiert werden.\n")));
}

void TstReportPrintLayout::workforceSumRule_data()
{
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("types");
    QTest::addColumn<bool>("rule");
    // The empty third line makes room for the rule between the counts and their sum 5. The types
    // have an empty line in the same place, so both columns stay level.
    QTest::newRow("count column with a sum line") << "3\n2\n\n5"
                                                  << "Maurer\nHelfer\n\nPersonen" << true;
    // Without a line above the last one there is nothing to add up, so no rule may be drawn.
    QTest::newRow("one-line count column") << "3"
                                           << "Maurer" << false;
}

void TstReportPrintLayout::workforceSumRule()
{
    QFETCH(QString, counts);
    QFETCH(QString, types);
    QFETCH(bool, rule);
    begin(true);
    CWjPrintoutReport &r = *m_report;
    const CWjTextColumn company { { CWjTextCell(QStringLiteral("Bau AG")) } };
    const CWjTextColumn persons { { CWjTextCell(counts) } };
    const CWjTextColumn personTypes { { CWjTextCell(types) } };
    const int top = r.current_y;
    QVERIFY(r.print_workforce_table(m_painter, { CWjTextCell(QStringLiteral("Bau-Besetzung:")) },
                                    company, persons, personTypes, {}, {}, {}));
    // A horizontal line half a line above the last line's top, right of the
    // company column.
    const int expected = top + counts.count(QLatin1Char('\n')) * lh() + lh() - int(1.5 * lh());
    const int x0 = r.left_margin + r.label_width + r.char_width;
    int lineY = -1;
    for (int y = top; y < r.current_y && lineY < 0; ++y) {
        int run = 0;
        for (int x = x0; x < r.left_margin + r.usable_width; ++x) {
            run = qGray(r.preview_page.pixel(x, y)) < 160 ? run + 1 : 0;
            // Longer than three character widths, which a stroke within a letter does not reach,
            // so text is not taken for the rule. The search ends at the topmost such run.
            if (run > 3 * r.char_width) {
                lineY = y;
                break;
            }
        }
    }
    if (!rule) {
        QCOMPARE(lineY, -1);
        return;
    }
    QVERIFY2(qAbs(lineY - expected) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(lineY).arg(expected)));
}

void TstReportPrintLayout::workforceRowMovesWhole()
{
    begin(false);
    CWjPrintoutReport &r = *m_report;
    // Long enough to wrap in the company column, while the counts and types beside it have one
    // line each: the name alone makes the row too high for the foot of the page.
    const QString name = QStringLiteral("Hochbaugesellschaft Nordwest Ingenieurbau Sanierung "
                                        "Schneider Meyer Partner Bauunternehmung Rohbau GmbH "
                                        "Niederlassung Hafen Nord Abteilung Tiefbau");
    const CWjTextColumn company { { CWjTextCell(name) } };
    const CWjTextColumn persons { { CWjTextCell(QStringLiteral("3")) } };
    const CWjTextColumn personTypes { { CWjTextCell(QStringLiteral("Maurer")) } };
    const CWjTextBlock heading { CWjTextCell(QStringLiteral("Bau-Besetzung:")) };

    // A line and a half left at the foot of the page: room for the heading
    // and for the name's first line only.
    r.current_y = r.body_bottom - (lh() + lh() / 2) + 1;
    QVERIFY(r.print_workforce_table(m_painter, heading, company, persons, personTypes, {}, {}, {}));
    QCOMPARE(r.current_page, 2);
    // The top of the flow on a fresh page, worked out from the report's fields: below the page
    // head and one more line.
    const int freshTop = r.body_top + r.head_height + r.line_height;
    const int moved = r.current_y - freshTop;

    // The same table at the top of a page: the row takes as much room there
    // when it moved whole, a line more than when its first line stayed behind.
    r.current_y = freshTop;
    QVERIFY(r.print_workforce_table(m_painter, heading, company, persons, personTypes, {}, {}, {}));
    QCOMPARE(r.current_page, 2);
    const int whole = r.current_y - freshTop;
    // Makes sure that the name did wrap. A row of one line would take the same room in both cases
    // and the comparison below would prove nothing.
    QVERIFY(whole >= 3 * lh());
    QCOMPARE(moved, whole);
}

void TstReportPrintLayout::equipmentWidths_data()
{
    QTest::addColumn<bool>("machines");
    QTest::addColumn<bool>("times");
    QTest::addColumn<bool>("remarks");
    QTest::addColumn<int>("dividers");
    // The number of dividers is one less than the number of filled columns: an empty column takes
    // neither width nor a divider.
    QTest::newRow("remarks only span the width") << false << false << true << 0;
    QTest::newRow("without times machines and remarks share") << true << false << true << 1;
    QTest::newRow("all three columns") << true << true << true << 2;
}

void TstReportPrintLayout::equipmentWidths()
{
    QFETCH(bool, machines);
    QFETCH(bool, times);
    QFETCH(bool, remarks);
    QFETCH(int, dividers);
    begin(true);
    CWjPrintoutReport &r = *m_report;
    // A column that is not filled has no blocks at all. The filled ones get three more lines, so
    // that the dividers are longer than the three line heights searched for.
    auto column = [](bool filled, const QString &text) {
        return filled ? CWjTextColumn { { CWjTextCell(text + QStringLiteral("\nooo\nooo\nooo")) } }
                      : CWjTextColumn();
    };
    const CWjTextColumn c1 = column(machines, QStringLiteral("Bagger"));
    const CWjTextColumn c2 = column(times, QStringLiteral("07:00-16:00"));
    const CWjTextColumn c3 = column(remarks, QStringLiteral("Bemerkung"));
    QVERIFY(
        r.print_equipment_table(m_painter, { CWjTextCell(QStringLiteral("Geräte:")) }, c1, c2, c3));

    const int gap = r.char_width;
    const int x1 = r.left_margin + r.label_width + gap;
    const int W = r.usable_width - r.label_width - gap;
    QList<int> expected;
    if (dividers == 1) {
        // Without times the machines and the remarks split the width left by two gaps evenly.
        expected << x1 + (W - 2 * gap) / 2 + gap - r.half_char_width;
    } else if (dividers == 2) {
        // The times are measured first and get the width they need; machines and remarks halve the
        // rest. With W 800, a gap of 10 and times 200 wide, w1 is (800 - 200 - 20) / 2 = 290.
        const int w2 = r.cells_rect(m_painter, r.contents_font, W - 2 * gap, c2.first()).width();
        const int w1 = (W - w2 - 2 * gap) / 2;
        expected << x1 + w1 + gap - r.half_char_width
                 << x1 + w1 + gap + w2 + gap - r.half_char_width;
    }
    const QList<int> found = verticalLines(r.preview_page, x1, x1 + W, 3 * lh());
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < found.size(); ++i)
        QVERIFY2(qAbs(found.at(i) - expected.at(i)) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(found.at(i)).arg(expected.at(i))));
    if (dividers == 0) {
        // The remarks start where the table starts.
        int left = -1;
        // Starts five dots left of the table, so that remarks set too far left are found too and
        // fail the check on left >= x1.
        for (int x = x1 - 5; x < x1 + W && left < 0; ++x) {
            for (int y = 0; y < r.current_y; ++y) {
                if (qGray(r.preview_page.pixel(x, y)) < 160) {
                    left = x;
                    break;
                }
            }
        }
        QVERIFY2(left >= x1 && left <= x1 + r.char_width, qPrintable(QString::number(left)));
    }
}

// Times wider than the table, as on a page with wide margins: they break
// anyway, and keep all the width but a few letters of the machines and the
// remarks beside them (their longest words break), so that they break into
// as few lines as the page allows; those few letters stay.
void TstReportPrintLayout::equipmentTimesTakeAllButAFewLetters()
{
    begin(true);
    CWjPrintoutReport &r = *m_report;
    const CWjTextColumn c1 { { CWjTextCell(QStringLiteral("Raupenbagger")) } };
    QStringList times;
    // Twelve entries from 07:00 to 07:11, the minutes padded to two digits. Joined on one line
    // they are wider than the table and have to wrap.
    for (int i = 0; i < 12; ++i)
        times << QStringLiteral("Zugang: 07:%1 Uhr").arg(i, 2, 10, QLatin1Char('0'));
    const CWjTextColumn c2 { { CWjTextCell(times.join(QStringLiteral("  "))) } };
    const CWjTextColumn c3 { { CWjTextCell(QStringLiteral("Stillstandsgründe")) } };
    QVERIFY(
        r.print_equipment_table(m_painter, { CWjTextCell(QStringLiteral("Geräte:")) }, c1, c2, c3));

    const int gap = r.char_width;
    const int x1 = r.left_margin + r.label_width + gap;
    const int W = r.usable_width - r.label_width - gap;
    // The widths of the longest words, measured at a width of 1. They are what the outer columns
    // would get if their words were kept whole.
    const int machine = r.cells_rect(m_painter, r.contents_font, 1, c1.first()).width();
    const int remark = r.cells_rect(m_painter, r.contents_font, 1, c3.first()).width();
    // The words would have room beside the times, so if they are broken it is because the times
    // were given the width and not because the page is too narrow.
    QVERIFY2(machine + remark < W / 2, "the words must fit beside the times");
    const QList<int> found = verticalLines(r.preview_page, x1, x1 + W, lh());
    QCOMPARE(found.size(), 2);
    // A few letters are two character widths, and the gap beside them.
    const int few = 3 * gap;
    for (int beside : { found.at(0) - x1, x1 + W - found.at(1) })
        QVERIFY2(beside >= 2 * gap && beside <= few,
                 qPrintable(QStringLiteral("%1 beside the times, wanted %2-%3")
                                .arg(beside)
                                .arg(2 * gap)
                                .arg(few)));
    // Both words are wider than the room found beside the times, so they really had to break.
    QVERIFY(few < machine && few < remark);
}

void TstReportPrintLayout::missingBlocksReadAsEmpty()
{
    begin(true);
    CWjPrintoutReport &r = *m_report;
    // Columns of unequal length, and a workforce without rows: column 1 has no
    // block while columns 2 to 6 have one empty block each.
    const CWjTextColumn three { { CWjTextCell(QStringLiteral("a")) },
                                { CWjTextCell(QStringLiteral("b")) },
                                { CWjTextCell(QStringLiteral("c")) } };
    const CWjTextColumn one { { CWjTextCell(QStringLiteral("x")) } };
    const CWjTextBlock heading { CWjTextCell(QStringLiteral("Kopf:")) };
    // Rows 2 and 3 have no block in the second column. Reading it by row number without looking at
    // its length would go past its end.
    QVERIFY(r.print_section_2(m_painter, heading, three, one, 0));
    QCOMPARE(r.print_section_3(m_painter, heading, one, three, one, 0.2, 0.6, 0.2), 0);
    const CWjTextColumn emptyBlock { CWjTextBlock() };
    // Without this a workforce table with no contents is left out and its columns would not be
    // read by row at all.
    r.display_empty_categories = true;
    QVERIFY(r.print_workforce_table(m_painter, heading, {}, emptyBlock, emptyBlock, emptyBlock,
                                    emptyBlock, emptyBlock));
    // The times have no blocks and the remarks one, against three machines: a missing column and a
    // short one in the same table.
    QVERIFY(r.print_equipment_table(m_painter, heading, three, {}, one));
    QCOMPARE(r.current_page, 1);
}

// The one builder of a row of records: the lead column holds the lines of
// all its cells, and cell j of every record column begins record j on one
// line, below the tallest cell of the record before; a column short of a
// cell leaves that record's place empty.
void TstReportPrintLayout::recordRowFromItsCells()
{
    // Column 0 is the lead column with two cells. Column 1 has a cell for both records, column 2
    // only for the first.
    const QVector<CWjTextBlock> blocks {
        { CWjTextCell(QStringLiteral("Firma")), CWjTextCell(QStringLiteral("Kolonne")) },
        { CWjTextCell(QStringLiteral("10")), CWjTextCell(QStringLiteral("2")) },
        { CWjTextCell(QStringLiteral("Maurer\nPolier")) },
    };
    // One line of 10 units for each "\n"-separated part of a cell.
    QList<int> asked;
    // The 1 is the number of lead columns. build() asks the function for the lines of a cell, so
    // the row itself needs no painter or font.
    const CWjRecordRow row
        = CWjRecordRow::build(blocks, 1, [&](int column, const CWjTextCell &cell) {
              asked << column;
              CWjCellParts parts;
              for (const QString &text : cell.text.split(QLatin1Char('\n'))) {
                  CWjRowPart part;
                  part.text = text;
                  part.height = 10;
                  parts << part;
              }
              return parts;
          });
    // The order of asking: both lead cells, then record by record across the columns. The second
    // record asks column 1 only, as column 2 has no cell for it.
    QCOMPARE(asked, QList<int>({ 0, 0, 1, 2, 1 }));
    QCOMPARE(row.recordCount(), 2);
    // The records need 20 for "Maurer" and "Polier" and 10 for "2". The lead column, with its two
    // lines of 20, is shorter and does not count.
    QCOMPARE(row.height(), 30);
    // Keyed by text, which works because no two lines of this row read the same.
    QMap<QString, QPair<int, int>> placed;
    const QVector<int> bottoms = row.print(
        100, 1000,
        [&](int column, const CWjRowPart &part, int y) {
            placed.insert(part.text, qMakePair(column, y));
        },
        [] { return 0; });
    QCOMPARE(placed.value(QStringLiteral("Firma")), qMakePair(0, 100));
    QCOMPARE(placed.value(QStringLiteral("Kolonne")), qMakePair(0, 110));
    QCOMPARE(placed.value(QStringLiteral("10")), qMakePair(1, 100));
    QCOMPARE(placed.value(QStringLiteral("Maurer")), qMakePair(2, 100));
    QCOMPARE(placed.value(QStringLiteral("Polier")), qMakePair(2, 110));
    // The second record begins below the first one's two lines.
    QCOMPARE(placed.value(QStringLiteral("2")), qMakePair(1, 120));
    // The lead column ends after its own two lines, at 120. Column 2 ends at 130 like column 1,
    // although its place in the second record is empty.
    QCOMPARE(bottoms, QVector<int>({ 120, 130, 130 }));
}

// How a row goes over a page break, on lines 10 units high, four to a page
// (three and a half where an empty line is at stake): its records move whole, or its cells flow
// line by line as a section's do; a column breaks after so many lines when the lines after them
// must stay together; an empty line that does not fit stays at the page's foot where asked. A
// column is cells split at ';', a cell lines split at '|'.
void TstReportPrintLayout::recordRowOverPageBreaks_data()
{
    QTest::addColumn<QStringList>("columns");
    // The last usable unit, counted in: 39 holds four lines from 0 to 39, while 34 holds three and
    // cuts into the fourth.
    QTest::addColumn<int>("bodyBottom");
    QTest::addColumn<bool>("wholeRecords");
    // 0 means no forced break.
    QTest::addColumn<int>("breakAfterLines");
    QTest::addColumn<bool>("blankAtFoot");
    // Lines as text@page:y in the order they are drawn. Empty lines do not appear, since nothing
    // is drawn for them.
    QTest::addColumn<QString>("placed");
    QTest::addColumn<QString>("bottoms");

    const QStringList twoRecords { QStringLiteral("a|b;c|d|e"), QStringLiteral("1;2") };
    // The second record would run from 20 to 49 and the page ends at 39. All of it goes over, with
    // the "2" that would have fitted, and both columns end at 30.
    QTest::newRow("a record moves whole")
        << twoRecords << 39 << true << 0 << false << "a@1:0 b@1:10 1@1:0 c@2:0 d@2:10 e@2:20 2@2:0"
        << "30 30";
    // "c" and "d" still fit at 20 and 30, and just "e" goes over. Column 1 finished on page 1 but
    // is given the bottom on page 2 as well, so whatever follows starts below the whole row.
    QTest::newRow("a section's cells flow line by line")
        << twoRecords << 39 << false << 0 << false
        << "a@1:0 b@1:10 1@1:0 c@1:20 d@1:30 2@1:20 e@2:0"
        << "10 10";
    // All three lines would fit above 99, so "c" moves only because of the forced break.
    QTest::newRow("the lines after two kept together")
        << QStringList { QStringLiteral("a|b|c"), QStringLiteral("1") } << 99 << false << 2 << false
        << "a@1:0 b@1:10 1@1:0 c@2:0"
        << "10 10";
    QTest::newRow("the count runs on over the cells")
        << QStringList { QStringLiteral("a;b|c"), QStringLiteral("1;2|3") } << 99 << false << 2
        << false << "a@1:0 1@1:0 b@1:10 2@1:10 c@2:0 3@2:0"
        << "10 10";
    // The empty fourth line would take 30 to 39 and the page ends at 34. It goes over and takes
    // the first line of page 2, so "d" stands at 10.
    QTest::newRow("an empty line waits for the next page")
        << QStringList { QStringLiteral("a|b|c||d"), QStringLiteral("1") } << 34 << false << 0
        << false << "a@1:0 b@1:10 c@1:20 1@1:0 d@2:10"
        << "20 20";
    // The same text, but the empty line is left at the foot of page 1 although it does not quite
    // fit, and "d" starts page 2 at 0.
    QTest::newRow("an empty line stays at the page's foot")
        << QStringList { QStringLiteral("a|b|c||d"), QStringLiteral("1") } << 34 << false << 0
        << true << "a@1:0 b@1:10 c@1:20 1@1:0 d@2:0"
        << "10 10";
}

void TstReportPrintLayout::recordRowOverPageBreaks()
{
    QFETCH(QStringList, columns);
    QFETCH(int, bodyBottom);
    QFETCH(bool, wholeRecords);
    QFETCH(int, breakAfterLines);
    QFETCH(bool, blankAtFoot);
    QFETCH(QString, placed);
    QFETCH(QString, bottoms);

    QVector<CWjTextBlock> blocks;
    for (const QString &column : columns) {
        CWjTextBlock block;
        for (const QString &cell : column.split(QLatin1Char(';')))
            block << CWjTextCell(cell);
        blocks << block;
    }
    // No lead column here: both columns hold records, cell by cell.
    const CWjRecordRow row = CWjRecordRow::build(blocks, 0, [](int, const CWjTextCell &cell) {
        CWjCellParts parts;
        for (const QString &text : cell.text.split(QLatin1Char('|'))) {
            CWjRowPart part;
            part.text = text;
            part.height = 10;
            part.rect = QRect(0, 0, 50, 10);
            parts << part;
        }
        return parts;
    });
    int page = 1;
    int counted = 0;
    // Each line is noted with the page open at that moment. A line belonging to page 1 but drawn
    // after the page was turned would be noted as page 2, so all columns have to finish a page
    // before the next begins.
    QStringList drawn;
    CWjRowFlow flow;
    flow.wholeRecords = wholeRecords;
    flow.breakAfterLines = breakAfterLines;
    flow.blankLinesStayAtFoot = blankAtFoot;
    // Called for empty lines too, unlike the drawing function. For "a|b|c||d" and "1" the count is
    // four bars, one joining semicolon and 1, which makes 6 lines, of which five are drawn.
    flow.placed = [&](int, const CWjRowPart &) { ++counted; };
    const QVector<int> bottom = row.print(
        0, bodyBottom,
        [&](int, const CWjRowPart &part, int y) {
            drawn << QStringLiteral("%1@%2:%3").arg(part.text).arg(page).arg(y);
        },
        [&] {
            // Turns the page and returns the y at which the flow goes on there; 0 is the same top
            // as on page 1.
            ++page;
            return 0;
        },
        {}, flow);
    QCOMPARE(drawn.join(QLatin1Char(' ')), placed);
    QStringList bottomTexts;
    for (const int y : bottom)
        bottomTexts << QString::number(y);
    QCOMPARE(bottomTexts.join(QLatin1Char(' ')), bottoms);
    // Every line is told where it goes, the empty ones too.
    QCOMPARE(counted,
             columns.join(QLatin1Char(';')).count(QLatin1Char('|'))
                 + columns.join(QLatin1Char(';')).count(QLatin1Char(';')) + 1);
}

// The test class with its Q_OBJECT is declared in a .cpp, so the code moc makes for it has to be
// included below, after the class.
KVX_TEST_MAIN(TstReportPrintLayout, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_reportprintlayout.moc"

// Printing the table lists across reports: how the width is shared out, the
// font shrinking, rows split across pages (read back from the PDF with
// pdftotext and pdfinfo) and the jobs that must end without a file.
#include "core/cwjconfig.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjmangelprintout.h"
#include "platform/kvxopener.h"
#include "printout/cwjtableprintout.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include "tests/common/cputime.h"
#include <QDir>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Column shares as parts of the usable width, adding up to 1. Every print in these tests passes
// them, and the four-column fit cases use the same values.
const double Fractions[4] = { 0.28, 0.28, 0.2, 0.24 };

using KvxTest::pdfPages;
using KvxTest::pdfText;

// Page number and top of every word of the PDF, by word.
QMap<QString, QPair<int, double>> wordPlaces(const QString &pdf)
{
    // With -bbox pdftotext writes one page tag per page, followed by a word tag for each word with
    // its box in PDF points, measured from the top left corner of the page.
    const QString html = KvxTest::runTool(QStringLiteral("pdftotext"),
                                          { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    QMap<QString, QPair<int, double>> places;
    int page = 0;
    // The two alternatives keep page tags and words in document order, so each word falls under
    // the page tag last seen. Group 1 is yMin, the top of the word, and group 2 its text; both are
    // empty for a page tag.
    const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\"[^>]*>([^<]*)</word>"));
    QRegularExpressionMatchIterator it = token.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page")))
            ++page;
        else
            places.insert(m.captured(2), qMakePair(page, m.captured(1).toDouble()));
    }
    return places;
}

// An unreadable file gives the same empty array as an empty one. The callers compare with content
// that is not empty, so both cases fail there.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a list row of six cells. The tests fill up to four of them; the last two stay empty but
// keep the row at its full length.
QStringList row(const QString &c0, const QString &c1 = QString(), const QString &c2 = QString(),
                const QString &c3 = QString())
{
    return { c0, c1, c2, c3, QString(), QString() };
}
} // namespace

// QtTest runs init() and cleanup() around each test function and around each data row of the _data
// functions. Every case therefore starts with a new document, an empty message recorder and no
// opened URLs, and file names may repeat between tests.
class TstTableListPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fitColumns_data();
    void fitColumns();
    void shrinksOnceToTheFirstSizeThatFits();
    void tooWideAtSixPointsCutsTheWord();
    void pageCountAndSplitRows();
    void dateLabelsStayOnOneLine();
    void lineTallerThanThePageEnds();
    void emptyListWritesNoPage_data();
    void emptyListWritesNoPage();

private:
    // Prints the rows as the deficiency list; the written PDF or empty.
    QString print(const QList<QStringList> &rows, const QString &name, int *usableWidth = nullptr,
                  int *pages = nullptr);
    // Width of a text in the contents font at the PDF's resolution.
    int textWidth(const QString &text, int pointSize) const;

    // Set by openNewDocument() in init() and handed back to closeDocument() in cleanup(). All PDFs
    // of a test are written below this directory.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Owned here: created in init() and deleted in cleanup(). It collects the messages of every
    // print within one test, so a test that prints twice counts both jobs together.
    KVXMessage::Recorder *m_messages = nullptr;
    // Filled by the opener callback that initTestCase() installs for the whole run; init() empties
    // it so that each test counts only its own URLs.
    QList<QUrl> m_opened;
};

void TstTableListPrint::initTestCase()
{
    // Installed once, with this captured, as the test object lives through all the tests. The
    // callback answers true and keeps the URL for the tests to count.
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TstTableListPrint::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    m_opened.clear();
}

void TstTableListPrint::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Runs one whole print job with the file dialog answered in advance. An empty result means that no
// output was written or that the contents font differs after the job. The two out values are
// filled before these checks, so they are set even when the result is empty.
QString TstTableListPrint::print(const QList<QStringList> &rows, const QString &name,
                                 int *usableWidth, int *pages)
{
    const QString out = m_dir->filePath(name);
    KVXFileDialog::Recorder dialogs;
    // Must be queued before the print call, which asks for the file name while it runs.
    dialogs.queueAnswer(out);
    CWjMangelPrintout list(nullptr, 0);
    list.rows = rows;
    list.print_4_columns(true, QStringLiteral("Liste"), Fractions[0], Fractions[1], Fractions[2],
                         Fractions[3]);
    // Read after the job, since the width and the page count are results of the printing.
    if (usableWidth)
        *usableWidth = list.usable_width;
    if (pages)
        *pages = list.page_count;
    // The job leaves the user's font as it found it.
    if (list.contents_font != CWjConfig::instance()->contentsFont())
        return QString();
    return list.output_written() ? out : QString();
}

int TstTableListPrint::textWidth(const QString &text, int pointSize) const
{
    QImage device(10, 10, QImage::Format_RGB32);
    // Dots per inch divided by metres per inch: 150 / 0.0254 gives 5906 after rounding. Without it
    // the metrics would use the image's default resolution, and the widths could not be compared
    // with usable_width.
    const int dotsPerMetre = qRound(150 / 0.0254);
    device.setDotsPerMeterX(dotsPerMetre);
    device.setDotsPerMeterY(dotsPerMetre);
    QFont font = CWjConfig::instance()->contentsFont();
    font.setPointSize(pointSize);
    return QFontMetrics(font, &device).horizontalAdvance(text);
}

void TstTableListPrint::fitColumns_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("minimums");
    QTest::addColumn<QList<double>>("fractions");
    QTest::addColumn<QList<int>>("widths"); // empty: no fit

    const QList<double> four = { 0.28, 0.28, 0.2, 0.24 };
    // No minimum exceeds its share, so the result is simply total times fraction, for example 1000
    // * 0.28 = 280.
    QTest::newRow("no column short: the shares")
        << 1000 << QList<int> { 10, 10, 10, 10 } << four << QList<int> { 280, 280, 200, 240 };
    // Column 3 needs 305 where its share is 200, so it is fixed at 305 and 695 remain. The others
    // divide this by 0.8, the sum of their fractions: 695 * 0.28 / 0.8 = 243.25 and 695 * 0.24 /
    // 0.8 = 208.5. Both are cut to whole dots, and the sum is 999.
    QTest::newRow("wide word in column 3: the others share the rest 0.28 : 0.28 : 0.24")
        << 1000 << QList<int> { 10, 10, 305, 10 } << four << QList<int> { 243, 243, 305, 208 };
    // One pass is not enough here. After fixing 400 and 300 the rest is 300, of which column 4
    // would get 300 * 0.24 / 0.44 = 163, less than its 200. It has to be fixed as well, which
    // leaves 100 for column 3.
    QTest::newRow("columns 1 and 2 short, then column 4 below its share of the rest")
        << 1000 << QList<int> { 400, 300, 10, 200 } << four << QList<int> { 400, 300, 100, 200 };
    QTest::newRow("all but one short: the last takes the rest")
        << 1000 << QList<int> { 500, 450, 10 } << QList<double> { 0.4, 0.4, 0.2 }
        << QList<int> { 500, 450, 50 };
    QTest::newRow("three columns, one short")
        << 1000 << QList<int> { 10, 10, 300 } << QList<double> { 0.4, 0.4, 0.2 }
        << QList<int> { 350, 350, 300 };
    QTest::newRow("two columns, one short")
        << 100 << QList<int> { 70, 10 } << QList<double> { 0.5, 0.5 } << QList<int> { 70, 30 };
    // The minimums add up to 110 and cannot fit into 100. The empty list makes fitColumns() expect
    // false.
    QTest::newRow("minimums wider than the total")
        << 100 << QList<int> { 50, 30, 30 } << QList<double> { 0.4, 0.4, 0.2 } << QList<int>();
}

void TstTableListPrint::fitColumns()
{
    QFETCH(int, total);
    QFETCH(QList<int>, minimums);
    QFETCH(QList<double>, fractions);
    QFETCH(QList<int>, widths);

    // A width the fit leaves unset stays at -1 and fails the comparison with its minimum below.
    int w[4] = { -1, -1, -1, -1 };
    const QList<int> &m = minimums;
    const QList<double> &f = fractions;
    bool fitted = false;
    switch (m.size()) {
    case 2:
        fitted = CWjTablePrintout::fit_2_columns(total, m[0], m[1], f[0], f[1], &w[0], &w[1]);
        break;
    case 3:
        fitted = CWjTablePrintout::fit_3_columns(total, m[0], m[1], m[2], f[0], f[1], f[2], &w[0],
                                                 &w[1], &w[2]);
        break;
    default:
        fitted = CWjTablePrintout::fit_4_columns(total, m[0], m[1], m[2], m[3], f[0], f[1], f[2],
                                                 f[3], &w[0], &w[1], &w[2], &w[3]);
    }
    QCOMPARE(fitted, !widths.isEmpty());
    if (!fitted)
        return;
    QList<int> got;
    int sum = 0;
    for (int i = 0; i < m.size(); ++i) {
        got << w[i];
        sum += w[i];
        QVERIFY(w[i] >= m[i]);
    }
    QCOMPARE(got, widths);
    // Cutting to whole dots may leave a little of the total unused, but the columns must not
    // together exceed it.
    QVERIFY(sum <= total);
}

void TstTableListPrint::shrinksOnceToTheFirstSizeThatFits()
{
    // A first small print, only to learn the usable width. It must raise no message, because the
    // count further down covers both jobs.
    int usable = 0;
    QVERIFY(
        !print({ row(QStringLiteral("kurz")) }, QStringLiteral("probe.pdf"), &usable).isEmpty());
    // Four columns have three gaps between them; what remains is the room for the words.
    const int available = usable - 3 * CWjTablePrintout::ColumnGap;
    const int size = CWjConfig::instance()->contentsFont().pointSize();

    // One word per column, together a tenth wider than the page at the
    // configured size, and narrow enough two points smaller.
    QString word = QStringLiteral("M");
    while (4 * textWidth(word, size) < available * 1.1)
        word += QLatin1Char('M');
    // Makes sure that the configured font suits the test. Width grows about in line with the size:
    // at 12 points, 1.1 * 10 / 12 is about 0.92 of the room and passes. The spare 5 percent leaves
    // space for the two characters put before each word.
    QVERIFY(4 * textWidth(word, size - 2) < available * 0.95);
    QList<QStringList> rows;
    // The letter and row number make all 16 words different, so finding one in the text proves
    // that this very cell was printed.
    for (int i = 0; i < 4; ++i)
        rows << row(QStringLiteral("A%1").arg(i) + word, QStringLiteral("B%1").arg(i) + word,
                    QStringLiteral("C%1").arg(i) + word, QStringLiteral("D%1").arg(i) + word);

    const QString pdf = print(rows, QStringLiteral("klein.pdf"));
    QVERIFY(!pdf.isEmpty());
    // Four rows are too wide, yet the user is warned once for the job, not once per row or per
    // size tried.
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request warning = m_messages->requests().first();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QStringLiteral("Warnung"));
    QCOMPARE(warning.text,
             QStringLiteral("Die Tabelle konnte nicht formatiert werden.\n Die "
                            "Schriftgröße wurde herabgesetzt."));
    // Every word whole on the page.
    const QString text = pdfText(pdf);
    // A word broken over two lines would come back from pdftotext in pieces and not be found.
    for (const QStringList &r : qAsConst(rows)) {
        for (int c = 0; c < 4; ++c)
            QVERIFY2(text.contains(r.at(c)), qPrintable(r.at(c)));
    }
}

void TstTableListPrint::tooWideAtSixPointsCutsTheWord()
{
    // A file of the target name exists beforehand, so the test also shows that a successful job
    // replaces it.
    const QString target = m_dir->filePath(QStringLiteral("alt.pdf"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("die alte Liste");
    }
    QString word = QStringLiteral("M");
    // 4000 dots at 150 dpi are about 1920 PDF points, more than three times the width of an A4
    // page, so the word cannot fit into any column even at 6 points.
    while (textWidth(word, 6) < 4000)
        word += QLatin1Char('M');
    // A different ending shows that the tail of the word was printed too.
    word += QStringLiteral("Ende");
    int usable = 0;
    const QString pdf = print({ row(QStringLiteral("kurz"), word), row(QStringLiteral("danach")) },
                              QStringLiteral("alt.pdf"), &usable);
    QCOMPARE(pdf, target);
    QVERIFY(fileBytes(target).startsWith("%PDF"));

    // The rows are printed at 6 points with the word cut at its column's
    // edge, not left out.
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request warning = m_messages->requests().first();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QStringLiteral("Warnung"));
    const QString text = pdfText(pdf);
    QString joined = text;
    // The pieces stand on separate lines. Removing all white space joins them again, so the word
    // is found only if no letter was lost or doubled at a cut.
    joined.remove(QRegularExpression(QStringLiteral("\\s+")));
    QVERIFY(joined.contains(word));
    QVERIFY(text.contains(QLatin1String("danach")));
    // No piece of it runs past the right margin (PDF points at 150 dpi).
    const QString html = KvxTest::runTool(QStringLiteral("pdftotext"),
                                          { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    // Takes the right edge of each piece that starts with M. The short words of the other cells do
    // not match.
    const QRegularExpression box(QStringLiteral("xMax=\"([^\"]+)\"[^>]*>(M+[^<]*)</word>"));
    QRegularExpressionMatchIterator it = box.globalMatch(html);
    int pieces = 0;
    double right = 0;
    while (it.hasNext()) {
        right = qMax(right, it.next().captured(1).toDouble());
        ++pieces;
    }
    QVERIFY(pieces > 1);
    // 595 points is the width of an A4 page: 210 mm / 25.4 * 72.
    QVERIFY(right < 595.0);
    QCOMPARE(m_opened.size(), 1);
}

void TstTableListPrint::pageCountAndSplitRows()
{
    // 300 rows, and in the middle one tall row of text lines with an empty
    // line between each two. In a second print the empty lines hold a dot:
    // every text line must land on the same page at the same height.
    QStringList spaced;
    QStringList dotted;
    for (int i = 1; i <= 70; ++i) {
        // Padded to three digits, as in Zeile007, which gives each line a word of its own for
        // wordPlaces().
        const QString line = QStringLiteral("Zeile%1").arg(i, 3, 10, QLatin1Char('0'));
        spaced << line << QString();
        dotted << line << QStringLiteral(".");
    }
    auto rowsWith = [](const QString &tall) {
        QList<QStringList> rows;
        for (int i = 0; i < 300; ++i) {
            rows << row(QStringLiteral("Mangel %1 am Fenster").arg(i),
                        QStringLiteral("Firma %1\nRohbau").arg(i % 7),
                        QStringLiteral("Erfasst am: 03.05.01"));
            // The tall row follows row 150 and makes 301 rows in all. Its first cell has 140
            // lines, every second one empty or a dot.
            if (i == 150)
                rows << row(tall, QStringLiteral("Hoch"), QStringLiteral("Erfasst am: 03.05.01"),
                            QStringLiteral("Beseitigung bis: 1.6.01"));
        }
        return rows;
    };

    int counted = 0;
    const QString withEmpty = print(rowsWith(spaced.join(QLatin1Char('\n'))),
                                    QStringLiteral("leer.pdf"), nullptr, &counted);
    const QString withDots
        = print(rowsWith(dotted.join(QLatin1Char('\n'))), QStringLiteral("punkt.pdf"));
    QVERIFY(!withEmpty.isEmpty());
    QVERIFY(!withDots.isEmpty());
    QVERIFY(m_messages->requests().isEmpty());

    const int pages = pdfPages(withEmpty);
    QVERIFY(pages >= 3);
    // The count kept by the printout must agree with the pages really in the file, because it is
    // also the total in the page footer text checked below.
    QCOMPARE(counted, pages);
    QCOMPARE(pdfPages(withDots), pages);
    const QString text = pdfText(withEmpty);
    for (int k = 1; k <= pages; ++k)
        QVERIFY(text.contains(QStringLiteral("Seite %1/%2").arg(k).arg(pages)));
    // Together with the loop above this means exactly one page label on each page; no row contains
    // the word.
    QCOMPARE(text.count(QStringLiteral("Seite ")), pages);
    // The trailing "am" keeps "Mangel 1" from being found in "Mangel 10".
    for (int i = 0; i < 300; ++i)
        QVERIFY(text.contains(QStringLiteral("Mangel %1 am").arg(i)));

    const QMap<QString, QPair<int, double>> spacedPlaces = wordPlaces(withEmpty);
    const QMap<QString, QPair<int, double>> dottedPlaces = wordPlaces(withDots);
    QSet<int> tallPages;
    for (int i = 1; i <= 70; ++i) {
        const QString line = QStringLiteral("Zeile%1").arg(i, 3, 10, QLatin1Char('0'));
        QVERIFY2(spacedPlaces.contains(line), qPrintable(line));
        // If empty lines took no height, or were dropped at a page break, the text lines after
        // them would move up against the print with dots.
        QCOMPARE(spacedPlaces.value(line).first, dottedPlaces.value(line).first);
        QCOMPARE(spacedPlaces.value(line).second, dottedPlaces.value(line).second);
        tallPages << spacedPlaces.value(line).first;
    }
    // The tall row really went on over a page break.
    QVERIFY(tallPages.size() >= 2);
}

// A label and its date are read as one: they stand on one line in every
// row, however the other columns wrap.
void TstTableListPrint::dateLabelsStayOnOneLine()
{
    QList<QStringList> rows;
    for (int i = 0; i < 5; ++i)
        rows << row(QStringLiteral("Riss in der Bodenplatte im Bereich der Achse %1").arg(i),
                    QStringLiteral("Maurer Stein GmbH\nRohbau"),
                    QStringLiteral("Erfasst am: 03.12.2026"),
                    QStringLiteral("Beseitigung bis: 17.12.2026"));
    const QString pdf = print(rows, QStringLiteral("daten.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QMap<QString, QPair<int, double>> places = wordPlaces(pdf);
    for (const QStringList &line : { QStringList { "Erfasst", "am:", "03.12.2026" },
                                     QStringList { "Beseitigung", "bis:", "17.12.2026" } }) {
        for (const QString &word : line) {
            QVERIFY2(places.contains(word), qPrintable(word));
            // Page and top must both equal those of the first word of the label. A date wrapped to
            // the next line would have a larger top, one moved over a page break another page
            // number.
            QCOMPARE(places.value(word), places.value(line.first()));
        }
    }
}

void TstTableListPrint::lineTallerThanThePageEnds()
{
    // One cell holding a single line without breaks, which only wrapping at the spaces can divide,
    // followed by a short row that shows the job carries on afterwards.
    const auto giant = [](int words) {
        QStringList list;
        for (int i = 0; i < words; ++i)
            list << QStringLiteral("Wort");
        return QList<QStringList> { row(list.join(QLatin1Char(' ')), QStringLiteral("Firma")),
                                    row(QStringLiteral("Danach")) };
    };

    // A quarter of the line first, in the same run: four times the words
    // take about four times the processor time (six to eight measured, with
    // the pages they fill), work that grows with the square of the words
    // sixteen times. A busy machine stretches neither.
    int quarterPages = 0;
    const KvxTest::CpuTimer quarterClock;
    QVERIFY(!print(giant(1250), QStringLiteral("viertel.pdf"), nullptr, &quarterPages).isEmpty());
    // Read straight after the print, so the time spent on reading the PDF back is not included;
    // the same holds for the large job.
    const qint64 quarter = quarterClock.elapsed();

    const KvxTest::CpuTimer clock;
    int counted = 0;
    const QString pdf = print(giant(5000), QStringLiteral("riesig.pdf"), nullptr, &counted);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!pdf.isEmpty());
    // The factor 12 lies between the measured eight and the sixteen of quadratic work. The floor
    // of 25 ms sets the limit to at least 300 ms, so a very short first run does not turn timer
    // noise into a failure.
    QVERIFY2(elapsed < 12 * qMax<qint64>(quarter, 25),
             qPrintable(
                 QStringLiteral("1250 words: %1 ms, 5000 words: %2 ms").arg(quarter).arg(elapsed)));
    // The giant line goes on over as many pages as it needs, every word of
    // it printed; the next row follows.
    QVERIFY(quarterPages >= 1);
    QVERIFY(counted > 2);
    QCOMPARE(pdfPages(pdf), counted);
    const QString text = pdfText(pdf);
    // An exact count catches words lost at a page break as well as words printed twice. No other
    // cell contains "Wort".
    QCOMPARE(text.count(QStringLiteral("Wort")), 5000);
    QVERIFY(text.contains(QLatin1String("Danach")));
    // arg() replaces both places with the same number, which gives the label of the last page,
    // such as "Seite 9/9".
    QVERIFY(text.contains(QStringLiteral("Seite %1/%1").arg(counted)));
    QVERIFY(m_messages->requests().isEmpty());
}

void TstTableListPrint::emptyListWritesNoPage_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("no file before") << false;
    QTest::newRow("a file of that name before") << true;
}

void TstTableListPrint::emptyListWritesNoPage()
{
    QFETCH(bool, oldFile);
    // The same path that print() builds from the name, so an old file placed here is the one the
    // job would write to.
    const QString out = m_dir->filePath(QStringLiteral("leer.pdf"));
    const QByteArray before("alte Datei");
    if (oldFile) {
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QVERIFY(print({}, QStringLiteral("leer.pdf")).isEmpty());
    // The job may neither create a file nor remove the one that was there.
    QCOMPARE(QFile::exists(out), oldFile);
    // Existence alone would not show a file that was opened for writing and emptied, so its
    // content is compared too.
    if (oldFile)
        QCOMPARE(fileBytes(out), before);
    QVERIFY(m_opened.isEmpty());
    // The user learns why nothing came.
    QCOMPARE(m_messages->requests().size(), 1);
    QVERIFY(m_messages->requests().first().text.contains(QStringLiteral("nichts gedruckt")));
}

KVX_TEST_MAIN(TstTableListPrint, KvxTest::PrintApp)
#include "tst_tablelistprint.moc"

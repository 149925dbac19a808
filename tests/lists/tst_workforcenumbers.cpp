// The workforce table on paper, in the report printout and the workforce
// list (list 8), at every margin the dialog takes: a long word beside the
// counts, times and hours never breaks a number ("10" over two lines reads
// as 1 and 0); the sum rules stand above the totals, also where a total
// wraps, never through them; and no word loses letters under a clip. The
// equipment list (list 9) keeps its times whole too.
#include "core/cwjconfig.h"
#include "core/kvxfiledialog.h"
#include "document/kvxdocument.h"
#include "lists/cwjprintoutequipment.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/pdfreader.h"
#include "tests/common/printedreport.h"
#include "tests/common/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
enum Printout { Report, WorkforceList, EquipmentList };

// A 73-letter compound: too wide for any column at the default margins.
const QString LongCompound
    = QStringLiteral("Tiefgaragenbodenbeschichtungsarbeitenkoordinationsbesprechungsprotokollen");
// 35 letters: too wide from 50 mm on.
const QString ShortCompound = QStringLiteral("Stahlbetonfertigteilmontagearbeiten");

// Each value that must print whole, with how often the printout shows it
// at least (the totals also stand in the heading).
const QList<QPair<QString, int>> WholeValues {
    { QStringLiteral("17"), 1 },          { QStringLiteral("23"), 1 },
    { QStringLiteral("40"), 2 },          { QStringLiteral("06:30-14:30"), 1 },
    { QStringLiteral("07:15-16:45"), 1 }, { QStringLiteral("35"), 1 },
    { QStringLiteral("45"), 1 },          { QStringLiteral("119,50"), 1 },
    { QStringLiteral("135,75"), 1 },      { QStringLiteral("255,25"), 2 },
};
// The units beside them stay whole too where the page leaves the number
// columns their longest words (up to 50 mm); on a narrower one a unit
// breaks before a value does.
const QList<QPair<QString, int>> WholeUnits {
    { QStringLiteral("(-"), 2 },
    { QStringLiteral("min)"), 2 },
    { QStringLiteral("Mannstunden"), 4 },
};

const char *printoutName(int printout)
{
    return printout == Report       ? "report printout"
        : printout == WorkforceList ? "workforce list"
                                    : "equipment list";
}

bool dark(const QImage &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height()
        && qGray(image.pixel(x, y)) < 160;
}

// The longest run of dark pixels of row y between x0 and x1.
int darkRun(const QImage &image, int y, int x0, int x1)
{
    int best = 0;
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
        run = dark(image, x, y) ? run + 1 : 0;
        best = qMax(best, run);
    }
    return best;
}

const double PixelsPerPoint = 150.0 / 72.0;

QRect pixels(const QRectF &points)
{
    return QRectF(points.topLeft() * PixelsPerPoint, points.size() * PixelsPerPoint)
        .toAlignedRect();
}
} // namespace

class TstWorkforceNumbers : public QObject, protected KvxTest::PrintedReport
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numbersPrintWhole_data();
    void numbersPrintWhole();
    void sumRulesAboveTheTotals_data();
    void sumRulesAboveTheTotals();
    void noWordLosesLetters_data();
    void noWordLosesLetters();
    void signatureLabelsWrap_data();
    void signatureLabelsWrap();
    void numberColumnsKeepTheirWords();

private:
    void fill(const QString &comment);
    QString print(int printout);
};

void TstWorkforceNumbers::init()
{
    openPrintedReport();
    if (!QTest::currentTestFailed())
        dateWorkforceReport();
}

void TstWorkforceNumbers::cleanup()
{
    closePrintedReport();
}

// One crew of company 501 whose day's work is comment, with two time
// records, and a machine of the same name with its times.
void TstWorkforceNumbers::fill(const QString &comment)
{
    insertCrew(comment, 40, QStringLiteral("Maurer"));
    insertTimeRecord(17, QStringLiteral("Maurer"), QStringLiteral("06:30:00"),
                     QStringLiteral("14:30:00"), 35, 119.5);
    insertTimeRecord(23, QStringLiteral("Helfer"), QStringLiteral("07:15:00"),
                     QStringLiteral("16:45:00"), 45, 135.75);
    insertMachine(comment, QStringLiteral("06:30:00"), QStringLiteral("14:30:00"), 480, 35,
                  comment);
}

QString TstWorkforceNumbers::print(int printout)
{
    const QString out = m_dir->filePath(QStringLiteral("%1.pdf").arg(printout));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    bool written = false;
    if (printout == Report) {
        written = printReport(out);
    } else if (printout == WorkforceList) {
        written = printWorkforceList(out, Qt::Checked);
    } else {
        written = printEquipmentList(out, Qt::Checked);
    }
    return written ? out : QString();
}

void TstWorkforceNumbers::numbersPrintWhole_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("margin");
    for (int printout : { int(Report), int(WorkforceList) })
        for (const QString &comment : { LongCompound, ShortCompound })
            for (int margin : { 0, 10, 20, 30, 50, 70 })
                QTest::addRow("%s, %d letters, %d mm", printoutName(printout), int(comment.size()),
                              margin)
                    << printout << comment << margin;
}

void TstWorkforceNumbers::numbersPrintWhole()
{
    QFETCH(int, printout);
    QFETCH(QString, comment);
    QFETCH(int, margin);
    fill(comment);
    if (QTest::currentTestFailed())
        return;
    setMargins(margin);
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    QMap<QString, int> found;
    for (const KvxTest::PdfWord &word : KvxTest::pdfWords(pdf))
        found[word.text] += 1;
    QStringList faults;
    QList<QPair<QString, int>> whole = WholeValues;
    if (margin <= 50)
        whole += WholeUnits;
    for (const auto &value : qAsConst(whole)) {
        if (found.value(value.first) < value.second)
            faults << QStringLiteral("\"%1\" %2 times, wanted %3")
                          .arg(value.first)
                          .arg(found.value(value.first))
                          .arg(value.second);
    }
    verifyNoFaults(pdf, faults);
}

void TstWorkforceNumbers::sumRulesAboveTheTotals_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("margin");
    for (int printout : { int(Report), int(WorkforceList) }) {
        QTest::addRow("%s, default margins", printoutName(printout))
            << printout << LongCompound << CWjConfig::defaultLeftMargin();
        for (int margin : { 50, 70 })
            QTest::addRow("%s, %d mm", printoutName(printout), margin)
                << printout << ShortCompound << margin;
    }
}

// Read from the page as a reader sees it: a rule is a dark run across the
// total's first word in the line above it, and no dark run crosses a word.
void TstWorkforceNumbers::sumRulesAboveTheTotals()
{
    QFETCH(int, printout);
    QFETCH(QString, comment);
    QFETCH(int, margin);
    fill(comment);
    if (QTest::currentTestFailed())
        return;
    setMargins(margin);
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    // The table's page: that of the last persons total (the list's page
    // of totals by company names hours only).
    int tablePage = 1;
    for (const KvxTest::PdfWord &word : words) {
        if (word.text == QLatin1String("40"))
            tablePage = word.page;
    }
    const QImage page = KvxTest::pdfPage(pdf, tablePage, m_dir->filePath(QStringLiteral("seite")));
    QVERIFY(!page.isNull());

    // The totals in the table: the right-most "40" and "255,25" of its page
    // (the heading's stand left of the table or above it).
    QStringList faults;
    for (const QString &total : { QStringLiteral("40"), QStringLiteral("255,25") }) {
        const KvxTest::PdfWord *last = nullptr;
        for (const KvxTest::PdfWord &word : words) {
            if (word.page == tablePage && word.text == total
                && (!last || word.box.left() > last->box.left()))
                last = &word;
        }
        QVERIFY2(last, qPrintable(total));
        const QRect box = pixels(last->box);
        const int x0 = box.left() + 1;
        const int x1 = box.right() - 1;
        bool ruled = false;
        for (int y = box.top() - box.height(); y < box.top() + 1 && !ruled; ++y)
            ruled = darkRun(page, y, x0, x1) >= (x1 - x0 + 1) * 3 / 5;
        if (!ruled)
            faults << QStringLiteral("no rule above \"%1\" at %2").arg(total).arg(box.top());
    }
    for (const KvxTest::PdfWord &word : words) {
        if (word.page != tablePage || word.text.size() < 2)
            continue;
        const QRect box = pixels(word.box);
        // The inner rows of the word: glyphs never make a dark run across
        // a whole word, a rule through it does.
        for (int y = box.top() + box.height() / 5; y < box.bottom() - box.height() / 5; ++y) {
            if (darkRun(page, y, box.left(), box.right()) >= box.width() - 2) {
                faults << QStringLiteral("rule through \"%1\" at y %2").arg(word.text).arg(y);
                break;
            }
        }
    }
    verifyNoFaults(pdf, faults);
}

void TstWorkforceNumbers::noWordLosesLetters_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<int>("margin");
    for (int printout : { int(Report), int(WorkforceList), int(EquipmentList) })
        for (int margin : { 0, 50, 70 })
            QTest::addRow("%s, %d mm", printoutName(printout), margin) << printout << margin;
}

// A letter cut by a clip still stands in the PDF's text, but not on the
// page: the ink of every word reaches to its last letter.
void TstWorkforceNumbers::noWordLosesLetters()
{
    QFETCH(int, printout);
    QFETCH(int, margin);
    fill(ShortCompound);
    if (QTest::currentTestFailed())
        return;
    setMargins(margin);
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    QMap<int, QImage> pages;
    QStringList faults;
    for (const KvxTest::PdfWord &word : words) {
        if (word.text.size() < 3)
            continue;
        if (!pages.contains(word.page))
            pages.insert(word.page,
                         KvxTest::pdfPage(pdf, word.page,
                                          m_dir->filePath(QStringLiteral("s%1").arg(word.page))));
        const QImage &page = pages[word.page];
        QVERIFY(!page.isNull());
        const QRect box = pixels(word.box);
        int ink = -1;
        for (int x = box.left(); x <= box.right() + 1; ++x)
            for (int y = box.top() + 1; y < box.bottom(); ++y)
                if (dark(page, x, y))
                    ink = x;
        // Less than half a letter may stay blank at a word's end (the
        // side bearing of its last letter).
        const double letter = double(box.width()) / word.text.size();
        if (ink < box.right() - 0.5 * letter)
            faults << QStringLiteral("\"%1\" on page %2 ends at %3 of %4")
                          .arg(word.text)
                          .arg(word.page)
                          .arg(ink)
                          .arg(box.right());
    }
    verifyNoFaults(pdf, faults);
}

void TstWorkforceNumbers::signatureLabelsWrap_data()
{
    QTest::addColumn<int>("margin");
    for (int margin : { 0, 30, 50, 70 })
        QTest::addRow("%d mm", margin) << margin;
}

void TstWorkforceNumbers::signatureLabelsWrap()
{
    QFETCH(int, margin);
    fill(ShortCompound);
    if (QTest::currentTestFailed())
        return;
    setMargins(margin);
    const QString pdf = print(Report);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    QStringList words;
    for (const KvxTest::PdfWord &word : KvxTest::pdfWords(pdf)) {
        if (word.page == 1)
            words << word.text;
    }
    for (const QString &label : { QStringLiteral("Ort"), QStringLiteral("Datum"),
                                  QStringLiteral("Unterschrift"), QStringLiteral("Bauleitung") })
        QVERIFY2(words.contains(label), qPrintable(label + QStringLiteral(": ") + words.join(' ')));
}

// The rule itself: text columns give way first, the narrow ones keep their
// words, and a number column goes below its longest word only where the
// number columns' words alone do not fit.
void TstWorkforceNumbers::numberColumnsKeepTheirWords()
{
    const QVector<bool> numbers { false, true, false, true };
    // Everything fits: as wanted.
    QCOMPARE(CWjPrintoutReport::numbers_first_widths({ 100, 20, 50, 80 }, { 40, 20, 30, 60 },
                                                     numbers, 400),
             QVector<int>({ 100, 20, 50, 80 }));
    // The texts wrap down to their words; the numbers stay whole lines.
    QCOMPARE(CWjPrintoutReport::numbers_first_widths({ 300, 20, 50, 80 }, { 100, 20, 30, 60 },
                                                     numbers, 260),
             QVector<int>({ 127, 20, 32, 80 }));
    // Below the texts' words: the numbers wrap at their blanks, and the
    // widest text breaks its words while the narrow one keeps them.
    QCOMPARE(CWjPrintoutReport::numbers_first_widths({ 300, 20, 50, 80 }, { 200, 20, 30, 60 },
                                                     numbers, 150),
             QVector<int>({ 40, 20, 30, 60 }));
    // Not even the numbers' words fit: every column gives way alike.
    QCOMPARE(CWjPrintoutReport::numbers_first_widths({ 300, 20, 50, 80 }, { 200, 20, 30, 60 },
                                                     numbers, 70),
             QVector<int>({ 45, 4, 6, 13 }));
}

KVX_TEST_MAIN(TstWorkforceNumbers, KvxTest::PrintApp)
#include "tst_workforcenumbers.moc"

// The workforce table on paper as a reader pairs its numbers: in the report
// printout, the workforce list (list 8) and the script printout, each time
// record's count, type, time and hours stand on one line, the next record
// below, and the totals below all records (pdftotext -bbox), at the default
// margins and at 0, 30 and 70 mm. A row taller than a page starts all its
// columns on one page and keeps the rule above its totals; two logos that do
// not fit side by side are both seen whole.
#include "core/cwjconfig.h"
#include "core/kvxfiledialog.h"
#include "document/kvxdocument.h"
#include "tests/common/pdfreader.h"
#include "tests/common/printedreport.h"
#include "tests/common/scriptprint.h"
#include "tests/common/testmain.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
enum Printout { Report, WorkforceList, Script };

const char *printoutName(int printout)
{
    return printout == Report       ? "report printout"
        : printout == WorkforceList ? "workforce list"
                                    : "script printout";
}

// One time record as the test enters it and finds it on paper: the first
// letters of its type's first word, and its hours as printed.
struct Record
{
    qint64 persons;
    QString type;
    double hours;
    QString hoursText;
};

using Records = QList<Record>;

// The words of the page that are text (or start with it), from the top
// down; the skip-th of them, null when there are fewer.
const KvxTest::PdfWord *nthWord(const QList<KvxTest::PdfWord> &words, int page, const QString &text,
                                int skip, bool exact)
{
    QList<const KvxTest::PdfWord *> found;
    for (const KvxTest::PdfWord &word : words) {
        if (word.page == page && (exact ? word.text == text : word.text.startsWith(text)))
            found << &word;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const KvxTest::PdfWord *a, const KvxTest::PdfWord *b) {
                         return a->box.top() < b->box.top();
                     });
    return skip < found.size() ? found.at(skip) : nullptr;
}

// The last (lowest) word of the page that is text.
const KvxTest::PdfWord *lastWord(const QList<KvxTest::PdfWord> &words, int page,
                                 const QString &text)
{
    const KvxTest::PdfWord *found = nullptr;
    for (const KvxTest::PdfWord &word : words) {
        if (word.page == page && word.text == text
            && (!found || word.box.top() >= found->box.top()))
            found = &word;
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Records)

class TstWorkforceRecords : public QObject, protected KvxTest::PrintedReport
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsShareALine_data();
    void recordsShareALine();
    void recordCellsStayWhole_data();
    void recordCellsStayWhole();
    void tallRowKeepsItsColumnsAndRule_data();
    void tallRowKeepsItsColumnsAndRule();
    void twoLogosBothSeen_data();
    void twoLogosBothSeen();

private:
    void fill(const QString &comment, const Records &records);
    QString print(int printout);
};

void TstWorkforceRecords::init()
{
    openPrintedReport();
    if (!QTest::currentTestFailed())
        dateWorkforceReport();
}

void TstWorkforceRecords::cleanup()
{
    closePrintedReport();
}

// One crew of company 501 with the records, each 07:00-16:00 with 30 min.
void TstWorkforceRecords::fill(const QString &comment, const Records &records)
{
    insertCrew(comment, 0, QStringLiteral(""));
    for (const Record &r : records)
        insertTimeRecord(r.persons, r.type, QStringLiteral("07:00:00"), QStringLiteral("16:00:00"),
                         30, r.hours);
}

QString TstWorkforceRecords::print(int printout)
{
    const QString out = m_dir->filePath(QStringLiteral("%1.pdf").arg(printout));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    const bool written = printout == Report ? printReport(out)
        : printout == WorkforceList
        ? printWorkforceList(out, 0)
        : KvxTest::printByScript(ScriptPrintEntries, m_document, { m_entry }, out);
    return written ? out : QString();
}

void TstWorkforceRecords::recordsShareALine_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("totalPersons");
    QTest::addColumn<QString>("totalHours");
    const Records trades { { 10, QStringLiteral("Stahlbetonbauerfachkraft"), 85,
                             QStringLiteral("85,00") },
                           { 12, QStringLiteral("Helfer"), 102, QStringLiteral("102,00") } };
    const Records twoWords { { 10, QStringLiteral("TypQ0014 Helfer"), 85, QStringLiteral("85,00") },
                             { 7, QStringLiteral("Polier"), 59.5, QStringLiteral("59,50") } };
    // Columns of records wider than the page leaves beside a fifth for the
    // company: the type gives way, a count of four digits stays whole.
    const Records wide { { 1234, QStringLiteral("BETONSTAHLVERLEGERMEISTER"), 9872,
                           QStringLiteral("9.872,00") },
                         { 12, QStringLiteral("Helfer"), 102, QStringLiteral("102,00") } };
    // Counts as large as the document stores: each prints whole and every
    // one is in the total.
    const Records huge { { Q_INT64_C(9007199254740992), QStringLiteral("Maurer"), 8.5,
                           QStringLiteral("8,50") },
                         { 1234, QStringLiteral("Helfer"), 10.25, QStringLiteral("10,25") },
                         { 12345, QStringLiteral("Polier"), 12.75, QStringLiteral("12,75") } };
    // The script printout lays its pages out without the margins.
    for (int printout : { int(Report), int(WorkforceList), int(Script) }) {
        const QList<int> margins = printout == Script
            ? QList<int> { CWjConfig::defaultLeftMargin() }
            : QList<int> { CWjConfig::defaultLeftMargin(), 0, 30, 70 };
        for (int margin : margins) {
            QTest::addRow("%s, %d mm, two trades", printoutName(printout), margin)
                << printout << margin << trades << "22"
                << "187,00";
            QTest::addRow("%s, %d mm, a type of two words", printoutName(printout), margin)
                << printout << margin << twoWords << "17"
                << "144,50";
            if (margin == CWjConfig::defaultLeftMargin())
                QTest::addRow("%s, %d mm, a count of four digits", printoutName(printout), margin)
                    << printout << margin << wide << "1246"
                    << "9.974,00";
            if (margin == CWjConfig::defaultLeftMargin())
                QTest::addRow("%s, %d mm, counts up to 2^53", printoutName(printout), margin)
                    << printout << margin << huge << "9007199254754571"
                    << "31,50";
        }
    }
}

void TstWorkforceRecords::recordsShareALine()
{
    QFETCH(int, printout);
    QFETCH(int, margin);
    QFETCH(Records, records);
    QFETCH(QString, totalPersons);
    QFETCH(QString, totalHours);
    fill(QStringLiteral("Kolonne Nord"), records);
    if (QTest::currentTestFailed())
        return;
    setMargins(margin);
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    const KvxTest::PdfWord *total = nullptr;
    for (const KvxTest::PdfWord &word : words) {
        if (word.text == totalPersons)
            total = &word;
    }
    QVERIFY2(total, qPrintable(pdf));
    const int page = total->page;
    total = lastWord(words, page, totalPersons);
    const KvxTest::PdfWord *hoursTotal = lastWord(words, page, totalHours);
    QVERIFY2(hoursTotal, qPrintable(totalHours));

    QStringList faults;
    double recordsBottom = 0;
    double previousTop = -1;
    for (int i = 0; i < records.size(); ++i) {
        const Record &r = records.at(i);
        const KvxTest::PdfWord *count = nthWord(words, page, QString::number(r.persons), 0, true);
        // At 70 mm a type breaks after two letters.
        const KvxTest::PdfWord *type = nullptr;
        for (int skip = 0; count && (type = nthWord(words, page, r.type.left(2), skip, false));
             ++skip) {
            // Not a word of a title above the table.
            if (type->box.bottom() > count->box.top())
                break;
        }
        const KvxTest::PdfWord *time = nthWord(words, page, QStringLiteral("07:00"), i, false);
        const KvxTest::PdfWord *hours = nthWord(words, page, r.hoursText, 0, true);
        if (!count || !type || !time || !hours) {
            faults << QStringLiteral("record %1 not found").arg(i + 1);
            continue;
        }
        for (const KvxTest::PdfWord *other : { type, time, hours }) {
            if (!KvxTest::shareALine(count->box, other->box))
                faults << QStringLiteral("record %1: \"%2\" at %3, \"%4\" at %5")
                              .arg(i + 1)
                              .arg(count->text)
                              .arg(count->box.top())
                              .arg(other->text)
                              .arg(other->box.top());
            recordsBottom = qMax(recordsBottom, other->box.bottom());
        }
        if (count->box.top() <= previousTop)
            faults << QStringLiteral("record %1 not below record %2").arg(i + 1).arg(i);
        previousTop = count->box.top();
        recordsBottom = qMax(recordsBottom, count->box.bottom());
    }
    for (const KvxTest::PdfWord *word : { total, hoursTotal }) {
        if (word->box.top() < recordsBottom)
            faults << QStringLiteral("total \"%1\" at %2 beside the records (down to %3)")
                          .arg(word->text)
                          .arg(word->box.top())
                          .arg(recordsBottom);
    }
    if (!KvxTest::shareALine(total->box, hoursTotal->box))
        faults << QStringLiteral("totals on different lines: %1, %2")
                      .arg(total->box.top())
                      .arg(hoursTotal->box.top());
    verifyNoFaults(pdf, faults);
}

void TstWorkforceRecords::recordCellsStayWhole_data()
{
    QTest::addColumn<QString>("equipment");
    QTest::addColumn<QString>("remark");
    QTest::newRow("a short machine")
        << QStringLiteral("Bagger Gelb") << QStringLiteral("Tank voll");
    QTest::newRow("machine and remark of long words")
        << QStringLiteral("Raupenmobilkranfahrzeug Liebherr")
        << QStringLiteral("Hydraulikschlauchwechsel erledigt");
}

// At the default margins the company's column gives way before the
// columns of the time records: each time and hours text of the report
// printout's workforce table stands whole on one line, and so do the
// equipment table's times.
void TstWorkforceRecords::recordCellsStayWhole()
{
    QFETCH(QString, equipment);
    QFETCH(QString, remark);
    fill(QStringLiteral("Kolonne Nord"),
         { { 10, QStringLiteral("Stahlbetonbauerfachkraft"), 85, QStringLiteral("85,00") },
           { 12, QStringLiteral("Helfer"), 102, QStringLiteral("102,00") } });
    insertMachine(equipment, QStringLiteral("07:30:00"), QStringLiteral("15:45:00"), 420, 45,
                  remark);
    if (QTest::currentTestFailed())
        return;
    const QString pdf = print(Report);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);

    // Each line: its words as they follow each other in the PDF, the
    // first of them its n-th such word where n lines before begin alike;
    // all on the line of the first.
    const QList<QStringList> lines {
        { QStringLiteral("07:00-16:00"), QStringLiteral("Uhr") },
        { QStringLiteral("07:00-16:00"), QStringLiteral("Uhr") },
        { QStringLiteral("85,00"), QStringLiteral("Mannstunden") },
        { QStringLiteral("102,00"), QStringLiteral("Mannstunden") },
        { QStringLiteral("187,00"), QStringLiteral("Mannstunden") },
        { QStringLiteral("Zugang:"), QStringLiteral("07:30"), QStringLiteral("Uhr"),
          QStringLiteral("Abgang:"), QStringLiteral("15:45"), QStringLiteral("Uhr") },
    };
    QStringList faults;
    QHash<QString, int> begun;
    for (const QStringList &line : lines) {
        int skip = begun[line.first()]++;
        int at = 0;
        for (; at < words.size(); ++at) {
            if (words.at(at).text == line.first() && skip-- == 0)
                break;
        }
        if (at == words.size()) {
            faults << QStringLiteral("\"%1\" not found").arg(line.join(QLatin1Char(' ')));
            continue;
        }
        const KvxTest::PdfWord &first = words.at(at);
        for (int k = 1; k < line.size(); ++k) {
            const int next = at + k;
            if (next >= words.size() || words.at(next).text != line.at(k)) {
                faults << QStringLiteral("\"%1\" not found").arg(line.join(QLatin1Char(' ')));
                break;
            }
            const KvxTest::PdfWord &word = words.at(next);
            if (word.page != first.page || !KvxTest::shareALine(first.box, word.box)) {
                faults << QStringLiteral("\"%1\" wraps: \"%2\" at %3, \"%4\" at %5")
                              .arg(line.join(QLatin1Char(' ')), first.text)
                              .arg(first.box.top())
                              .arg(word.text)
                              .arg(word.box.top());
                break;
            }
        }
    }
    verifyNoFaults(pdf, faults);
}

void TstWorkforceRecords::tallRowKeepsItsColumnsAndRule_data()
{
    QTest::addColumn<int>("printout");
    for (int printout : { int(Report), int(WorkforceList) })
        QTest::addRow("%s", printoutName(printout)) << printout;
}

// At 70 mm a comment of many lines runs over pages beside the records: the
// first record starts on the page of the company, and a dark rule stands in
// the line above the totals, on whatever page they land.
void TstWorkforceRecords::tallRowKeepsItsColumnsAndRule()
{
    QFETCH(int, printout);
    QStringList lines;
    for (int i = 1; i <= 160; ++i)
        lines << QStringLiteral("Z%1").arg(i);
    Records records;
    for (int i = 0; i < 5; ++i)
        records << Record { 29, QStringLiteral("Maurer"), 237.2, QStringLiteral("237,20") };
    fill(lines.join(QLatin1Char('\n')), records);
    if (QTest::currentTestFailed())
        return;
    setMargins(70);
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    int companyPage = 0;
    int countPage = 0;
    int timePage = 0;
    for (const KvxTest::PdfWord &word : words) {
        if (!companyPage && word.text.startsWith(QLatin1Char('Z')))
            companyPage = word.page;
        if (!countPage && word.text == QLatin1String("29"))
            countPage = word.page;
        if (!timePage && word.text.startsWith(QLatin1String("07:00")))
            timePage = word.page;
    }
    QVERIFY(companyPage > 0);
    QCOMPARE(countPage, companyPage);
    QCOMPARE(timePage, companyPage);

    QStringList faults;
    for (const QString &total : { QStringLiteral("145"), QStringLiteral("1.186,00") }) {
        const KvxTest::PdfWord *word = nullptr;
        for (const KvxTest::PdfWord &w : words) {
            if (w.text == total)
                word = &w;
        }
        if (!word) {
            faults << QStringLiteral("no \"%1\"").arg(total);
            continue;
        }
        const QImage image = KvxTest::pdfPage(
            pdf, word->page, m_dir->filePath(QStringLiteral("seite%1").arg(word->page)));
        QVERIFY(!image.isNull());
        const double scale = 150.0 / 72.0;
        const QRect box
            = QRectF(word->box.topLeft() * scale, word->box.size() * scale).toAlignedRect();
        bool ruled = false;
        for (int y = box.top() - box.height(); y < box.top() && !ruled; ++y) {
            int run = 0;
            int best = 0;
            for (int x = box.left() + 1; x < box.right(); ++x) {
                run = y >= 0 && qGray(image.pixel(x, y)) < 160 ? run + 1 : 0;
                best = qMax(best, run);
            }
            ruled = best >= (box.width() - 2) * 3 / 5;
        }
        if (!ruled)
            faults << QStringLiteral("no rule above \"%1\" on page %2").arg(total).arg(word->page);
    }
    verifyNoFaults(pdf, faults);
}

void TstWorkforceRecords::twoLogosBothSeen_data()
{
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("secondAlign");
    for (int margin : { 0, 50, 70 }) {
        QTest::addRow("%d mm, left and right", margin) << margin << 3;
        QTest::addRow("%d mm, left and centre", margin) << margin << 2;
    }
}

// Two logos of one size in two colours: on the page, as much of the one
// colour as of the other, so neither covers the other.
void TstWorkforceRecords::twoLogosBothSeen()
{
    QFETCH(int, margin);
    QFETCH(int, secondAlign);
    QImage logo(900, 300, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    const int blue = KvxTest::shownValue(m_document->createImageFromImage(logo, false));
    logo.fill(QColor(255, 0, 0));
    const int red = KvxTest::shownValue(m_document->createImageFromImage(logo, false));
    QSqlQuery q(*KVXDocument::database());
    QVERIFY(q.exec(QStringLiteral("UPDATE kvx SET logo_image_id = %1, logo_align = 1, "
                                  "logo2_image_id = %2, logo2_align = %3")
                       .arg(blue)
                       .arg(red)
                       .arg(secondAlign)));
    fill(QStringLiteral("Kolonne Nord"),
         { { 10, QStringLiteral("Helfer"), 85, QStringLiteral("85,00") } });
    setMargins(margin);
    const QString pdf = print(Report);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QImage page = KvxTest::pdfPage(pdf, 1, m_dir->filePath(QStringLiteral("logos")));
    QVERIFY(!page.isNull());
    qint64 blues = 0;
    qint64 reds = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                ++blues;
            else if (c.red() > 200 && c.blue() < 60 && c.green() < 60)
                ++reds;
        }
    }
    QVERIFY2(blues > 1000 && reds > 1000, qPrintable(QStringLiteral("%1 %2").arg(blues).arg(reds)));
    QVERIFY2(qAbs(blues - reds) < qMax(blues, reds) / 20,
             qPrintable(QStringLiteral("blue %1, red %2 pixels").arg(blues).arg(reds)));
}

KVX_TEST_MAIN(TstWorkforceRecords, KvxTest::PrintApp)
#include "tst_workforcerecords.moc"

// Every word stored in a table section of a daily report reaches the paper,
// in order and under its section heading: rows whose descriptions wrap to
// one to six lines beside company names of every length, read back from the
// PDF's words with their boxes. Dates stay whole, on one line.
//
// Every word of a stored text carries a tag before and after it ("x", the
// section's letter, the row, "f" for the company, "_"), so the words of one
// text can be picked out of the page and read in their order (page, line,
// left to right), whichever column they stand in; a word too wide for its
// column, cut in two at its edge, keeps a tag on either piece.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::PdfWord;

// Words of a site diary of many lengths, so that the wrapped lines end at
// ever other places.
const QStringList BaseWords = {
    QStringLiteral("Eintrag"),     QStringLiteral("Nacharbeit"),  QStringLiteral("erforderlich,"),
    QStringLiteral("Kosten"),      QStringLiteral("5185"),        QStringLiteral("\u20ac"),
    QStringLiteral("Bewehrung"),   QStringLiteral("im"),          QStringLiteral("Achse"),
    QStringLiteral("Abdichtung"),  QStringLiteral("Südseite"),    QStringLiteral("laut"),
    QStringLiteral("Plan"),        QStringLiteral("Bodenplatte"), QStringLiteral("am"),
    QStringLiteral("Treppenhaus"), QStringLiteral("geprüft;"),    QStringLiteral("W"),
    QStringLiteral("Dämmung"),     QStringLiteral("Geschoss"),    QStringLiteral("3.OG")
};

// Words per description: one to six lines in a description column.
const int WordCounts[] = { 2, 7, 13, 19, 26, 34 };

// One part of the report and the stored rows that feed it. Several parts read the same table, such
// as entry_progress, and differ only in the type value written to the row.
struct Section
{
    // Second character of each tag; the check reads it back with at(1) to find the section. It
    // must stay within a to j, the range the tag pattern accepts.
    QChar letter;
    QString heading; // its first word on paper
    QString table;
    int type; // 0: the table has no type column
    // Rows of this section get a date, and each must then show up as one "bis:" line in the PDF.
    bool dated;
};

// In the order the report prints them.
const QList<Section> &sections()
{
    // The order is part of the test: the heading of the following element is the lower bound for a
    // section's words. An eleventh section would also need a wider letter range in the tag
    // pattern.
    static const QList<Section> list {
        { QLatin1Char('a'), QStringLiteral("Anwesende:"), QStringLiteral("entry_attendee"), 0,
          false },
        { QLatin1Char('b'), QStringLiteral("Abnahmen:"), QStringLiteral("entry_progress"), 3,
          false },
        { QLatin1Char('c'), QStringLiteral("Wichtige"), QStringLiteral("entry_constructionmeasure"),
          0, false },
        { QLatin1Char('d'), QStringLiteral("Weisungen:"), QStringLiteral("entry_task"), 1, false },
        { QLatin1Char('e'), QStringLiteral("Mängel:"), QStringLiteral("entry_progress"), 4, true },
        { QLatin1Char('f'), QStringLiteral("Verzüge:"), QStringLiteral("entry_progress"), 1, true },
        { QLatin1Char('g'), QStringLiteral("Behinderungen:"), QStringLiteral("entry_progress"), 2,
          true },
        { QLatin1Char('h'), QStringLiteral("Bedenkenanmeldungen:"), QStringLiteral("entry_concern"),
          0, false },
        { QLatin1Char('i'), QStringLiteral("Zusatzleistungen:"), QStringLiteral("entry_task"), 2,
          false },
        { QLatin1Char('j'), QStringLiteral("Telefonnotizen:"),
          QStringLiteral("entry_telephone_notice"), 0, false },
    };
    return list;
}

// Puts the tag on both ends of each word: "Plan am" with "xa0" becomes "xa0_Plan_xa0 xa0_am_xa0".
// The result has exactly one space between words, which the later comparison with the rejoined PDF
// words relies on.
QString tagged(const QString &text, const QString &tag)
{
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word = tag + QLatin1Char('_') + word + QLatin1Char('_') + tag;
    return words.join(QLatin1Char(' '));
}

// (page, top) of a word: reading order of lines.
bool before(const PdfWord &a, const PdfWord &b)
{
    // The page decides first, because the top of a box starts over on each page.
    if (a.page != b.page)
        return a.page < b.page;
    // Tops up to 1.0 apart count as the same line, and then the left edge decides. This holds only
    // while neighbouring lines stand further apart than that.
    if (qAbs(a.box.top() - b.box.top()) > 1.0)
        return a.box.top() < b.box.top();
    return a.box.left() < b.box.left();
}
} // namespace

// QtTest calls init before and cleanup after each test function, and for each data row too, so ids
// and rows written by one run never meet those of another.
class TstReportPrintWords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyStoredWordPrinted_data();
    void everyStoredWordPrinted();
    void dateBesideLongFirmWordOnOneLine();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

// A failed QVERIFY returns at once, so no recorder is created then and m_messages stays null.
void TstReportPrintWords::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstReportPrintWords::cleanup()
{
    delete m_messages;
    // Reset so that a following init that stops early leaves a null pointer, which the next delete
    // ignores, and not a dangling one.
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Each row varies what moves the line breaks: the firm's length and the place in the word list
// where descriptions start.
void TstReportPrintWords::everyStoredWordPrinted_data()
{
    QTest::addColumn<QString>("firm");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("rowsPerSection");

    const QString shortFirm = QStringLiteral("Meier Bau GmbH");
    const QString longFirm = QStringLiteral(
        "Hochbau Meier und Söhne Gesellschaft mit beschränkter Haftung & Co. KG Niederlassung Süd");
    // One word of 59 letters.
    const QString wordFirm
        = QStringLiteral("Grundstücksentwicklungsbaustelleneinrichtungsgesellschaften GmbH");
    // Guards the premise of the last firm: it counts the characters before the first space, so an
    // edit or a wrongly decoded umlaut is noticed here.
    QCOMPARE(wordFirm.section(QLatin1Char(' '), 0, 0).size(), 59);

    QTest::newRow("short firm") << shortFirm << 0 << 6;
    QTest::newRow("short firm, other words") << shortFirm << 5 << 6;
    QTest::newRow("long firm") << longFirm << 0 << 6;
    QTest::newRow("long firm, other words") << longFirm << 11 << 6;
    QTest::newRow("59-letter firm word") << wordFirm << 0 << 6;
    QTest::newRow("59-letter firm word, other words") << wordFirm << 3 << 6;
    // With twelve rows the six word counts are used twice and the tags reach two digits, as in
    // "xa10".
    QTest::newRow("12 rows over page breaks") << longFirm << 7 << 12;
}

void TstReportPrintWords::everyStoredWordPrinted()
{
    QFETCH(QString, firm);
    QFETCH(int, shift);
    QFETCH(int, rowsPerSection);

    const int entryId = KvxTest::queryRows(QStringLiteral("SELECT MIN(id) FROM entry")).toInt();
    QSqlQuery flags(*KVXDocument::database());
    QVERIFY(flags.exec(QStringLiteral("UPDATE entry SET print_telephone_notice = 1")));

    // The stored texts by tag.
    QMap<QString, QString> stored;
    // One counter serves companies and rows alike, two ids a turn: company 1000 with row 1001,
    // then 1002 with 1003. No id is used twice, whatever the table.
    int id = 1000;
    int datedRows = 0;
    for (const Section &section : sections()) {
        for (int k = 0; k < rowsPerSection; ++k) {
            // Section letter and row number make the tag, such as "xb3". The underscore that
            // follows it in a word keeps "xa1_" apart from "xa10_".
            const QString tag = QStringLiteral("x%1%2").arg(section.letter).arg(k);
            QStringList words;
            // The 6 is the length of WordCounts and must change with it.
            const int count = WordCounts[k % 6];
            // Walks the 21 words in a circle, three further on for each row. With shift 5 and row
            // 2 it starts at index 11, "laut", and the 13th word is index 23 % 21 = 2,
            // "erforderlich,".
            for (int w = 0; w < count; ++w)
                words << BaseWords.at((shift + 3 * k + w) % BaseWords.size());
            const QString description = tagged(words.join(QLatin1Char(' ')), tag);
            const QString company = tagged(firm, tag + QLatin1Char('f'));
            // Description and company are kept under separate keys, "xa0" and "xa0f", since their
            // words stand mixed on the page and are checked as two texts.
            stored.insert(tag, description);
            stored.insert(tag + QLatin1Char('f'), company);

            const int companyId = id++;
            KvxTest::insertCompany(companyId, 1 + k % 2,
                                   { QString(), QString(), QString(), company });
            QVariantMap row { { QStringLiteral("id"), id++ },
                              { QStringLiteral("entry_id"), entryId },
                              { QStringLiteral("company_id"), companyId } };
            // The attendee table takes its text in another column than the rest.
            row.insert(section.table == QLatin1String("entry_attendee")
                           ? QStringLiteral("comment")
                           : QStringLiteral("description"),
                       description);
            if (section.type)
                row.insert(QStringLiteral("type"), section.type);
            if (section.dated) {
                // The day runs from 10 to 28 at most, so it has two digits without padding and is
                // valid in June.
                row.insert(QStringLiteral("date"), QStringLiteral("2026-06-%1").arg(10 + k % 19));
                ++datedRows;
            }
            if (section.table == QLatin1String("entry_constructionmeasure")) {
                row.insert(QStringLiteral("timefrom"), QStringLiteral("08:00:00"));
                row.insert(QStringLiteral("timeto"), QStringLiteral("11:45:00"));
            }
            if (section.table == QLatin1String("entry_telephone_notice"))
                row.insert(QStringLiteral("time"), QStringLiteral("10:15:00"));
            KvxTest::insertRow(section.table, row);
        }
    }

    const QString pdf = m_dir->filePath(QStringLiteral("bericht.pdf"));
    {
        // The inner block ends the printout's life before the PDF is read back.
        CWjPrintoutReport printout(nullptr, { entryId });
        printout.print(PrintoutPdf, pdf, false);
        QVERIFY(printout.output_written());
        for (const auto &pages : printout.report_pages())
            QCOMPARE(pages.second, pages.first);
    }
    const QList<PdfWord> words = KvxTest::pdfWords(pdf);
    QVERIFY(!words.isEmpty());

    // The printed words of each tag, in reading order.
    static const QRegularExpression tagOf(QStringLiteral("^(x[a-j]\\d+f?)_|_(x[a-j]\\d+f?)$"));
    QMap<QString, QList<PdfWord>> printed;
    QMap<QChar, PdfWord> headings;
    for (const PdfWord &word : words) {
        // Matches an opening tag at the start or a closing tag at the end, so both pieces of a
        // word cut in two are recognised. A middle piece with neither would be dropped here, and
        // its text reported as not whole.
        const QRegularExpressionMatch m = tagOf.match(word.text);
        if (m.hasMatch()) {
            // Group 1 is empty when only the closing tag matched, as on the second piece of a cut
            // word; the tag is then in group 2.
            printed[m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)] << word;
            continue;
        }
        // Only untagged words get here, so stored text can't pass for a heading. The first match
        // for a letter is kept and later ones are ignored.
        for (const Section &section : sections()) {
            if (word.text == section.heading && !headings.contains(section.letter))
                headings.insert(section.letter, word);
        }
    }
    // The position checks below look headings up by letter and would get a default-constructed
    // word for a missing one.
    for (const Section &section : sections())
        QVERIFY2(headings.contains(section.letter), qPrintable(section.heading));

    int missing = 0;
    QStringList report;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // A tag that was never printed gives an empty list. Its joined text is then empty and
        // differs from the stored one, so the loop continues before first() and last() are
        // reached.
        QList<PdfWord> found = printed.value(it.key());
        std::stable_sort(found.begin(), found.end(), before);
        // The pieces of a cut word: the first without its closing tag, the
        // next without its opening one.
        QStringList texts;
        const QString open = it.key() + QLatin1Char('_');
        const QString close = QLatin1Char('_') + it.key();
        for (const PdfWord &word : found) {
            // A piece is glued to the previous one only if that lacks its closing tag and this
            // lacks its opening one: "xa0_Boden" and "platte_xa0" become "xa0_Bodenplatte_xa0".
            // Otherwise a new word starts.
            if (!texts.isEmpty() && !texts.last().endsWith(close) && !word.text.startsWith(open))
                texts.last() += word.text;
            else
                texts << word.text;
        }
        if (texts.join(QLatin1Char(' ')) != it.value()) {
            // Counts only texts that differ. Misplaced texts add a line to the report but not to
            // this number, so the message can begin with "0 of 120".
            ++missing;
            report << QStringLiteral("%1: stored \"%2\", printed \"%3\"")
                          .arg(it.key(), it.value(), texts.join(QLatin1Char(' ')));
            continue;
        }
        // Under its own heading, above the next section's.
        const QChar letter = it.key().at(1);
        const int index = int(std::find_if(sections().cbegin(), sections().cend(),
                                           [&](const Section &s) { return s.letter == letter; })
                              - sections().cbegin());
        // The second condition lets a word pass that stands on the heading's own line to its left.
        // As the list is sorted, looking at the first word is enough.
        if (before(found.first(), headings.value(letter))
            && qAbs(found.first().box.top() - headings.value(letter).box.top()) > 1.0)
            report << QStringLiteral("%1 above its heading").arg(it.key());
        // The last section has no heading after it and so no lower bound.
        if (index + 1 < sections().size()
            && !before(found.last(), headings.value(sections().at(index + 1).letter)))
            report << QStringLiteral("%1 below the next heading").arg(it.key());
    }
    // Fails once, after the loop, so that the message lists all the texts concerned.
    QVERIFY2(
        report.isEmpty(),
        qPrintable(QStringLiteral("%1 of %2 texts not whole:\n").arg(missing).arg(stored.size())
                   + report.join(QLatin1Char('\n'))));

    // Every date whole and on one line with its label.
    static const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d$"));
    int dates = 0;
    for (int i = 0; i < words.size(); ++i) {
        const PdfWord &word = words.at(i);
        // Both labels are looked for as bare words; the diary words carry tags and can't match.
        // The check expects label, "bis:" and date to follow each other directly in the list.
        if (word.text != QLatin1String("Beseitigung") && word.text != QLatin1String("Aufarbeitung"))
            continue;
        // Must come before the two accesses below, which would otherwise run past the end of the
        // list.
        QVERIFY2(i + 2 < words.size(), qPrintable(word.text));
        const PdfWord &bis = words.at(i + 1);
        const PdfWord &day = words.at(i + 2);
        const QString line = QStringList { word.text, bis.text, day.text }.join(QLatin1Char(' '));
        QCOMPARE(bis.text, QStringLiteral("bis:"));
        QVERIFY2(date.match(day.text).hasMatch(), qPrintable(line));
        QVERIFY2(bis.page == word.page && qAbs(bis.box.top() - word.box.top()) < 1.0
                     && day.page == word.page && qAbs(day.box.top() - word.box.top()) < 1.0,
                 qPrintable(QStringLiteral("not on one line: ") + line));
        ++dates;
    }
    // Without this count a label that vanished altogether would go unnoticed. Three dated sections
    // make 18 dates with 6 rows each and 36 with 12.
    QCOMPARE(dates, datedRows);
}

// The same tight case with untagged texts: tags such as "xe0f_" and "_xe0f" stretch the 59-letter
// word to 69 characters, while here it has its natural width.
void TstReportPrintWords::dateBesideLongFirmWordOnOneLine()
{
    const int entryId = KvxTest::queryRows(QStringLiteral("SELECT MIN(id) FROM entry")).toInt();
    KvxTest::insertCompany(
        900, 2,
        { QString(), QString(), QString(),
          QStringLiteral("Grundstücksentwicklungsbaustelleneinrichtungsgesellschaften GmbH") });
    KvxTest::insertRow(
        QStringLiteral("entry_progress"),
        { { QStringLiteral("id"), 901 },
          { QStringLiteral("entry_id"), entryId },
          { QStringLiteral("type"), 4 },
          { QStringLiteral("company_id"), 900 },
          { QStringLiteral("description"),
            QStringLiteral(
                "Putzriss im Treppenhaus, Nacharbeit erforderlich, Kosten 5185 \u20ac") },
          { QStringLiteral("date"), QStringLiteral("2026-06-10") } });

    const QString pdf = m_dir->filePath(QStringLiteral("datum.pdf"));
    {
        CWjPrintoutReport printout(nullptr, { entryId });
        printout.print(PrintoutPdf, pdf, false);
        QVERIFY(printout.output_written());
    }
    const QString layout = KvxTest::pdfText(pdf, KvxTest::LayoutText);
    // The pattern has single spaces, so a line break or a wider gap inside the phrase fails. The
    // stored 2026-06-10 is expected as 10.06.26.
    QVERIFY2(layout.contains(QRegularExpression(QStringLiteral("Beseitigung bis: 10\\.06\\.26"))),
             qPrintable(layout));
    // Stricter than the tagged test, which accepts a word cut in two: here the firm's long word
    // must be found in one piece.
    QVERIFY(layout.contains(
        QStringLiteral("Grundstücksentwicklungsbaustelleneinrichtungsgesellschaften")));
}

KVX_TEST_MAIN(TstReportPrintWords, KvxTest::PrintApp)
#include "tst_reportprintwords.moc"

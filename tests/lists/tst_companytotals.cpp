// The totals by company behind the workforce and the equipment list as the
// reader of the PDF meets them: a long company name wraps within its column
// (pdftotext -bbox), and each page carries its footer once, also the last
// page before the totals.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjprintoutequipment.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/listfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using KvxTest::bits;

// 95 characters, in words.
const QString LongCompany = QStringLiteral("Arbeitsgemeinschaft Hoch- und Tiefbau "
                                           "Nordstadt Rheinufern Verwaltung und Betrieb GmbH & "
                                           "Co. KG");
} // namespace

// Gives company 11 the long name, prints one of the two lists with its totals and reads the
// finished PDF back in two ways: as text per page for the footers, and as words with their boxes
// for the columns. Both data rows share the checks; they differ in the printout class and in the
// title by which the totals are found.
class TstCompanyTotals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void longNameWrapsAndFooterOncePerPage_data();
    void longNameWrapsAndFooterOncePerPage();

private:
    // openNewDocument() fills this and m_document in init(), and closeDocument() takes both back
    // in cleanup().
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstCompanyTotals::initTestCase()
{
    // Pins the length, so that a shortened name cannot quietly make the wrapping test easier.
    QCOMPARE(LongCompany.size(), 95);
}

void TstCompanyTotals::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    QVERIFY(KvxTest::loadListFixture());
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstCompanyTotals::cleanup()
{
    delete m_messages;
    // Set to null so that cleanup() deletes nothing twice if a later init() stops before it makes
    // a new recorder.
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

void TstCompanyTotals::longNameWrapsAndFooterOncePerPage_data()
{
    QTest::addColumn<bool>("equipment");
    QTest::addColumn<QString>("title");
    QTest::newRow("workforce and hours") << false << QStringLiteral("Gesamtstunden");
    QTest::newRow("equipment") << true << QStringLiteral("Geräteeinsatz nach Firmen");
}

void TstCompanyTotals::longNameWrapsAndFooterOncePerPage()
{
    QFETCH(bool, equipment);
    QFETCH(QString, title);
    // The name holds no apostrophe, so it can stand in the SQL text as it is.
    QVERIFY(KvxTest::execSql(
        QStringLiteral("UPDATE company SET company = '%1' WHERE id = 11").arg(LongCompany)));
    const QString pdf = m_dir->filePath(QStringLiteral("liste.pdf"));
    KVXFileDialog::Recorder saveDialog;
    saveDialog.queueAnswer(pdf);
    // Keeps the printout alive beyond its branch, because right_margin is still read from it after
    // printing.
    std::unique_ptr<KVXReportListPrintout> list;
    auto result = KVXReportListPrintout::PrintResult::NothingPrinted;
    if (equipment) {
        auto *printout = new CWjPrintoutEquipment(nullptr, 201, QList<int>());
        list.reset(printout);
        result = printout->print(true, bits("010"), bits("11"), false, QDate(), QDate(),
                                 QList<int>(), Qt::Checked, pdf);
    } else {
        auto *printout = new CWjPrintoutTimeRecording(nullptr, 201, QList<int>());
        list.reset(printout);
        result = printout->print(true, bits("010"), bits("11"), false, QDate(), QDate(),
                                 QList<int>(), Qt::Checked, pdf);
    }
    QCOMPARE(result, KVXReportListPrintout::PrintResult::Printed);
    QVERIFY2(m_messages->requests().isEmpty(), qPrintable(m_messages->lastText()));

    // One footer on every page, the page before the totals included.
    const QStringList pages
        = KvxTest::pdfText(pdf, KvxTest::LayoutText).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // pdftotext ends each page with a form feed, so the split above must give as many parts as the
    // file has pages. Only then does index k belong to page k + 1.
    const int count = KvxTest::pdfPages(pdf);
    // The list and its totals need at least two pages, or there would be no page before the totals
    // to look at.
    QVERIFY(count >= 2);
    QCOMPARE(pages.size(), count);
    for (int k = 0; k < count; ++k)
        QCOMPARE(KvxTest::pageNumbers(pages.at(k)),
                 (QList<QPair<int, int>>() << qMakePair(k + 1, count)));

    // The totals: every word of the long name, none of it past its column.
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    int totalsPage = 0;
    for (const KvxTest::PdfWord &word : words) {
        // The word alone is not enough: "Geräteeinsatz" also begins the title of the summary. The
        // page text must therefore hold the full title. Word pages count from 1, the list of pages
        // from 0.
        if (title.startsWith(word.text) && totalsPage == 0
            && pages.value(word.page - 1).contains(title))
            totalsPage = word.page;
    }
    QVERIFY(totalsPage > 0);
    static const QRegularExpression periodWord(
        QStringLiteral("^(am|vom|bis|\\d\\d\\.\\d\\d\\.\\d\\d)$"));
    // Larger than any position on a page. If it is unchanged after the loop, no period was found
    // and the column check would have no limit.
    double periodLeft = 1e9;
    for (const KvxTest::PdfWord &word : words) {
        // The leftmost word of a period, such as "vom" or "03.05.24", marks where the next column
        // begins. The company name has to end before it.
        if (word.page >= totalsPage && periodWord.match(word.text).hasMatch())
            periodLeft = qMin(periodLeft, word.box.left());
    }
    QVERIFY(periodLeft < 1e9);
    // A4 at 150 dpi is 1240 device units wide; a box may overhang by half an "X".
    const double right = KvxTest::pointsOf(1240 - list->right_margin) + 4;
    const QStringList nameWords = LongCompany.split(QLatin1Char(' '));
    QStringList seen;
    for (const KvxTest::PdfWord &word : words) {
        // Pages before the totals are laid out differently and may show the same words elsewhere.
        if (word.page < totalsPage)
            continue;
        QVERIFY2(word.box.right() <= right,
                 qPrintable(QStringLiteral("%1 ends at %2").arg(word.text).arg(word.box.right())));
        if (!nameWords.contains(word.text))
            continue;
        seen << word.text;
        QVERIFY2(word.box.right() < periodLeft,
                 qPrintable(QStringLiteral("%1 ends at %2, the period starts at %3")
                                .arg(word.text)
                                .arg(word.box.right())
                                .arg(periodLeft)));
    }
    // A word that was cut off or broken in two while wrapping would not appear whole and is
    // reported here by name.
    for (const QString &word : nameWords)
        QVERIFY2(seen.contains(word), qPrintable(word));
}

KVX_TEST_MAIN(TstCompanyTotals, KvxTest::PrintApp)
#include "tst_companytotals.moc"

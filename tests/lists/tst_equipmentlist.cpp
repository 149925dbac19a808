// The equipment list across reports: its groups, totals blocks and remarks
// as read, the totals by company, and the printed PDF (pdftotext, pdfinfo),
// whose page total must hold wherever a totals block meets a page end.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjprintoutequipment.h"
#include "platform/kvxopener.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/listfixture.h"
#include "tests/common/testmain.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::bits;
constexpr auto Printed = KVXReportListPrintout::PrintResult::Printed;
constexpr auto NothingPrinted = KVXReportListPrintout::PrintResult::NothingPrinted;

// Keeps the texts of a block and drops the rest of each cell. Empty cells stay in the result as
// empty strings, so a text keeps its position within the block.
QStringList texts(const CWjTextBlock &block)
{
    QStringList result;
    for (const CWjTextCell &cell : block)
        result << cell.text;
    return result;
}
} // namespace

// Checks the list on two levels: the getters fill columns and usages that are compared directly,
// while print() writes a PDF that is read back as text. init() sets up a new document with the
// fixture for each test and data row, so tests may insert or change rows without affecting the
// next one.
class TstEquipmentList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupsTotalsAndRemarks();
    void scopeAndOrder();
    void companyTotals();
    void durationText_data();
    void durationText();
    void printsBothLists();
    void pageTotalHoldsAtTotalsBlocks_data();
    void pageTotalHoldsAtTotalsBlocks();
    void emptyRangeWritesNothing();
    void tallRowsGoOnUnderTheTitle();

private:
    KVXReportListPrintout::PrintResult print(const QString &path, const QBitArray &scope,
                                             int companyList, bool dateFilter = false,
                                             QDate from = QDate(), QDate to = QDate(),
                                             int *pages = nullptr);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstEquipmentList::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    QVERIFY(KvxTest::loadListFixture());
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstEquipmentList::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Answers the save dialog with the path, prints the list for report 201 and returns the result. If
// pages is not null, it receives the page count the printout arrived at, which has to be fetched
// before the local list is destroyed.
KVXReportListPrintout::PrintResult TstEquipmentList::print(const QString &path,
                                                           const QBitArray &scope, int companyList,
                                                           bool dateFilter, QDate from, QDate to,
                                                           int *pages)
{
    KVXFileDialog::Recorder saveDialog;
    saveDialog.queueAnswer(path);
    CWjPrintoutEquipment list(nullptr, 201, QList<int>());
    const KVXReportListPrintout::PrintResult result = list.print(
        true, scope, bits("11"), dateFilter, from, to, QList<int>(), companyList, path);
    if (pages)
        *pages = list.page_count;
    return result;
}

void TstEquipmentList::groupsTotalsAndRemarks()
{
    CWjPrintoutEquipment list(nullptr, 201, QList<int>());
    CWjTextColumn c1, c2, c3;
    QVERIFY(list.getEquipmentData(c1, c2, c3, bits("010"), bits("11"), false, QDate(), QDate(),
                                  QList<int>()));
    // Bagger: 3 rows + 2 totals rows; Kran: 2 + 2; Rüttler (no company): 1.
    QCOMPARE(c1.size(), 10);
    // The three columns run in step: row i of the list consists of c1, c2 and c3 at i. A row with
    // nothing to say in a column still needs an empty block there.
    QCOMPARE(c2.size(), 10);
    QCOMPARE(c3.size(), 10);

    // Equipment and company stand in the first row of a group only. Later rows name just the zone,
    // and only when it changes.
    QCOMPARE(texts(c1.at(0)), QStringList({ "Bagger", "Tiefbau Nord", "Baugrube" }));
    QVERIFY(c1.at(1).isEmpty()); // same zone
    QCOMPARE(texts(c1.at(2)), QStringList({ "Böschung" }));
    // The totals take two rows: an empty one as distance, then the one with the sums.
    QVERIFY(c1.at(3).isEmpty() && c2.at(3).isEmpty() && c3.at(3).isEmpty());
    QCOMPARE(texts(c1.at(4)), QStringList({ "Summen:" }));
    // 4:30 hours are the 270 minutes that companyTotals() expects for the same Bagger.
    QCOMPARE(texts(c2.at(4)).at(2), QStringLiteral("Leistungszeit: 4:30 Stunden"));

    // The two-row Kran group.
    QCOMPARE(texts(c2.at(5)),
             QStringList({ "03.05.24",
                           "Stillstand: 0:30 Stunden\nEinsatzzeit: 1:30 Stunden\n"
                           "Leistungszeit: 1:00 Stunden" }));
    // The second day has no downtime, so its line is left out instead of showing 0:00, and
    // operating and performance time are equal.
    QCOMPARE(texts(c2.at(6)),
             QStringList({ "06.05.24", "Einsatzzeit: 1:00 Stunden\nLeistungszeit: 1:00 Stunden" }));
    // Sums of the two days: operating time 1:30 + 1:00 = 2:30, downtime 0:30, performance time
    // 2:30 - 0:30 = 2:00.
    QCOMPARE(texts(c2.at(8)),
             QStringList({ "Stillstand: 0:30 Stunden", "Einsatzzeit: 2:30 Stunden",
                           "Leistungszeit: 2:00 Stunden" }));

    // Rüttler: both times, more downtime than operating time, reasons beside
    // the downtime line (third), the note after them.
    QCOMPARE(texts(c1.at(9)), QStringList({ "Rüttler", "Sohle" }));
    // Performance time is operating time less downtime, here 0:30 - 0:45. The result stays
    // negative and is not cut off at zero.
    QCOMPARE(texts(c2.at(9)).at(1),
             QStringLiteral("Zugang: 07:00 Uhr  Abgang: 16:30 Uhr\nStillstand: 0:45 Stunden\n"
                            "Einsatzzeit: 0:30 Stunden\nLeistungszeit: -0:15 Stunden"));
    // The date and the line with arrival and departure come before the downtime, so two empty
    // cells move the reasons down to the third line.
    QCOMPARE(texts(c3.at(9)),
             QStringList({ "", "", "Stillstandsgründe: Regen", "Notiz: geliehen" }));
}

void TstEquipmentList::scopeAndOrder()
{
    CWjPrintoutEquipment list(nullptr, 202, QList<int>());
    CWjTextColumn c1, c2, c3;
    // Only the current report; the date range is then ignored.
    list.getEquipmentData(c1, c2, c3, bits("110"), bits("11"), true, QDate(2030, 1, 1),
                          QDate(2030, 1, 2), QList<int>());
    QCOMPARE(c1.size(), 2);
    // Dates descending inside a group, names still ascending.
    c1.clear(), c2.clear(), c3.clear();
    // The range is passed with the later date first, 9 May to 3 May, and still takes in both days.
    list.getEquipmentData(c1, c2, c3, bits("000"), bits("10"), true, QDate(2024, 5, 9),
                          QDate(2024, 5, 3), QList<int>());
    QCOMPARE(texts(c1.at(0)).first(), QStringLiteral("Bagger"));
    QCOMPARE(texts(c2.at(0)).first(), QStringLiteral("09.05.24"));
    QCOMPARE(texts(c2.at(2)).first(), QStringLiteral("03.05.24"));
    // Only the chosen companies.
    c1.clear(), c2.clear(), c3.clear();
    list.getEquipmentData(c1, c2, c3, bits("001"), bits("11"), false, QDate(), QDate(), { 14 });
    QCOMPARE(texts(c1.at(0)).first(), QStringLiteral("Kran"));
    // Two rows and the two rows of the totals: the groups of the other companies are gone, and so
    // are their totals.
    QCOMPARE(c1.size(), 4);
}

void TstEquipmentList::companyTotals()
{
    CWjPrintoutEquipment list(nullptr, 201, QList<int>());
    QList<CWjEquipmentUsage> usages;
    list.getEquipmentCompanyData(bits("010"), bits("10"), false, QDate(), QDate(), QList<int>(),
                                 usages);
    QCOMPARE(usages.size(), 3);
    const CWjEquipmentUsage &nord = usages.at(1);
    QCOMPARE(nord.company, QStringLiteral("Tiefbau Nord"));
    QCOMPARE(nord.equipment, QStringLiteral("Bagger"));
    // 360 minutes of operating time and 270 of performance time differ by the downtime, 90 minutes
    // over all days.
    QCOMPARE(nord.operatingMinutes, 360);
    QCOMPARE(nord.performanceMinutes, 270);
    QCOMPARE(nord.firstDate, QDate(2024, 5, 3));
    QCOMPARE(nord.lastDate, QDate(2024, 5, 9));
    const CWjEquipmentUsage &without = usages.at(2);
    // Equipment without a company is not dropped. It is listed under the id 0, here as the last
    // entry, with 30 - 45 = -15 minutes.
    QCOMPARE(without.companyId, 0);
    QCOMPARE(without.performanceMinutes, -15);
}

void TstEquipmentList::durationText_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("90") << 90 << "1:30";
    // Minutes are padded to two digits, hours are not.
    QTest::newRow("5") << 5 << "0:05";
    QTest::newRow("600") << 600 << "10:00";
    // -15 / 60 is 0 in whole numbers and a zero has no sign, so the minus has to be written
    // separately from the hours.
    QTest::newRow("-15") << -15 << "-0:15";
    QTest::newRow("-135") << -135 << "-2:15";
}

void TstEquipmentList::durationText()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(CWjPrintoutEquipment::duration_text(minutes), text);
}

void TstEquipmentList::printsBothLists()
{
    const QString path = m_dir->filePath(QStringLiteral("kind9.pdf"));
    QCOMPARE(print(path, bits("010"), Qt::Checked), Printed);
    const QString text = KvxTest::pdfText(path, KvxTest::LayoutText);
    // The strings up to the negative time belong to the summary, those after it to the list by
    // company. Its 4:30 and 6:00 hours are the 270 and 360 minutes from companyTotals().
    for (const char *expected :
         { "Geräteeinsatz Zusammenfassung", "Summen:", "Einsatzzeit: 2:30 Stunden",
           "Leistungszeit: 2:00 Stunden", "Leistungszeit: -0:15 Stunden",
           "Geräteeinsatz nach Firmen", "vom 03.05.24 bis 09.05.24",
           "Leistungszeiten: 4:30 Stunden", "Einsatzzeiten: 6:00 Stunden" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Each list starts on a page of its own, and with the fixture's few rows each fits on one.
    QCOMPARE(KvxTest::pdfPages(path), 2);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstEquipmentList::pageTotalHoldsAtTotalsBlocks_data()
{
    // Lists of two-day groups beside the fixture's: where a page ends, the
    // next opens with the totals block of the group before it. The rows are
    // the counts at which a list grows by a page.
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("companyPages"); // pages of the list by company
    QTest::newRow("company list on one page, the last such count") << 13 << 1;
    QTest::newRow("company list grows to two pages") << 14 << 2;
    QTest::newRow("summary grows beside a two-page company list") << 18 << 2;
    QTest::newRow("company list grows to three pages") << 29 << 3;
    QTest::newRow("summary grows beside a three-page company list") << 30 << 3;
}

void TstEquipmentList::pageTotalHoldsAtTotalsBlocks()
{
    QFETCH(int, groups);
    QFETCH(int, companyPages);
    for (int group = 1; group <= groups; ++group) {
        // One row goes to report 201 and one to 202. A group needs two rows to get a totals block;
        // the single row of the Rüttler in groupsTotalsAndRemarks() has none.
        for (int day = 0; day < 2; ++day) {
            // The ids do not collide: group 1 takes 102 and 103, group 2 takes 104 and 105. The
            // number in the name is padded to three digits, so that sorting by text keeps the
            // groups in numerical order.
            QVERIFY(KvxTest::execSql(
                QStringLiteral("INSERT INTO entry_equipment (id, entry_id, equipment, "
                               "operating_zone, company_id, entry_time, exit_time, "
                               "operating_time, downtime, downtime_reasons, comment) VALUES "
                               "(%1, %2, 'Walze %3', 'Feld', 11, NULL, NULL, 60, 15, '', '')")
                    .arg(100 + 2 * group + day)
                    .arg(day ? 202 : 201)
                    .arg(group, 3, 10, QLatin1Char('0'))));
        }
    }
    const QString path = m_dir->filePath(QStringLiteral("groups%1.pdf").arg(groups));
    int counted = 0;
    QCOMPARE(print(path, bits("000"), Qt::Checked, false, QDate(), QDate(), &counted), Printed);
    const int pages = KvxTest::pdfPages(path);
    // The count the printout works with has to match the pages really in the file, because the
    // footers show it as the total.
    QCOMPARE(counted, pages);
    const QString text = KvxTest::pdfText(path, KvxTest::LayoutText);
    const QList<QPair<int, int>> numbers = KvxTest::pageNumbers(text);
    QCOMPARE(numbers.size(), pages);
    // Page k + 1 must name itself and the true total. A count taken too early would show up here
    // as a wrong second number.
    for (int k = 0; k < pages; ++k)
        QCOMPARE(numbers.at(k), qMakePair(k + 1, pages));
    // The title is repeated on each page of the list by company, so counting it counts those
    // pages.
    QCOMPARE(text.count(QStringLiteral("Geräteeinsatz nach Firmen")), companyPages);
    // Makes sure the chosen numbers of groups still hit the case: "Summen:" directly below the
    // title means that a page end fell between a group and its totals. If the layout changes, this
    // fails instead of letting the test pass without its subject.
    QVERIFY2(QRegularExpression(QStringLiteral("Zusammenfassung\\s*\\n\\s*Summen:"))
                 .match(text)
                 .hasMatch(),
             "no totals row opened a page");
}

void TstEquipmentList::emptyRangeWritesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("old.pdf"));
    {
        // The inner block closes the file, which writes its content to disk before the printout
        // gets the same path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    KVXFileDialog::Recorder saveDialog;
    QCOMPARE(print(path, bits("000"), Qt::Checked, true, QDate(2030, 1, 1), QDate(2030, 2, 1)),
             NothingPrinted);
    // An empty result is reported with one message, not with an empty PDF.
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Geräteeinsatz drucken"));
    QCOMPARE(m_messages->lastText(),
             QStringLiteral("Der ausgewählte Datumsbereich enthält keinen Geräteeinsatz!"));
    // The old content must survive: with nothing to print, the target file is neither emptied nor
    // replaced.
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

void TstEquipmentList::tallRowsGoOnUnderTheTitle()
{
    // A note of 150 lines is taller than a page; a note of one endless line
    // is taller than a page as a single line.
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE entry_equipment SET comment=:c WHERE id=1"));
    // Bound as a value, so the line breaks and the length of the note need no treatment in the SQL
    // text.
    q.bindValue(QStringLiteral(":c"), lines.join(QLatin1Char('\n')));
    QVERIFY(q.exec());
    q.prepare(QStringLiteral("UPDATE entry_equipment SET comment=:c WHERE id=4"));
    // 60000 characters without a line break, so the height of this row comes from wrapping alone.
    q.bindValue(QStringLiteral(":c"), QStringLiteral("wort ").repeated(12000));
    QVERIFY(q.exec());

    const QString path = m_dir->filePath(QStringLiteral("tall.pdf"));
    // Bounds a layout that would not end, in processor time so that a busy
    // machine cannot fail it.
    const KvxTest::CpuTimer clock;
    // 0 leaves out the list by company. That is why the loop below may expect the title of the
    // summary on each page.
    QCOMPARE(print(path, bits("010"), 0), Printed);
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    const QString text = KvxTest::pdfText(path, KvxTest::LayoutText);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const int count = KvxTest::pdfPages(path);
    QVERIFY(count >= 4);
    QCOMPARE(KvxTest::pageNumbers(text).size(), count);
    for (int k = 0; k < count; ++k) {
        QVERIFY2(pages.at(k).contains(QStringLiteral("Geräteeinsatz Zusammenfassung")),
                 qPrintable(QString::number(k + 1)));
        // A row that goes on over several pages must still count in the footer of each page it
        // covers, with the same total throughout.
        QCOMPARE(KvxTest::pageNumbers(pages.at(k)).first(), qMakePair(k + 1, count));
    }
    // Every line of the note is printed, in order, the first beside its date.
    QVERIFY(text.contains(QStringLiteral("Notiz: Zeile 1\n")));
    // The last line of the note has to arrive as well, so nothing is cut off where a page ends.
    QVERIFY(text.contains(QStringLiteral("Zeile 150")));
    QVERIFY(text.indexOf(QStringLiteral("Zeile 149")) < text.indexOf(QStringLiteral("Zeile 150")));
}

KVX_TEST_MAIN(TstEquipmentList, KvxTest::PrintApp)
#include "tst_equipmentlist.moc"

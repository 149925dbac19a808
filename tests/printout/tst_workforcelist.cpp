// The workforce and hours list across reports: what its readers make of the
// workforce rows and time records, and the printed PDF (read back with
// pdftotext and pdfinfo), the totals by company included.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "platform/kvxopener.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/listfixture.h"
#include "tests/common/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using KvxTest::bits;

QStringList texts(const CWjTextBlock &block)
{
    QStringList result;
    for (const CWjTextCell &cell : block)
        result << cell.text;
    return result;
}
} // namespace

class TstWorkforceList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupsAndTotals();
    void withoutCompanyScope();
    void reportWithoutWorkforce();
    void personTypeIsCut_data();
    void personTypeIsCut();
    void companyHours();
    void companyFilter();
    void firstColumnKeepsItsMinimum();
    void printsListAndCompanyPage();
    void emptyRangeWritesNothing();
    void pageCountMatchesOverManyPages();

private:
    QString printPdf(const QString &name, const QBitArray &scope, int companyList,
                     bool dateFilter = false, QDate from = QDate(), QDate to = QDate(),
                     KVXReportListPrintout::PrintResult *result = nullptr);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstWorkforceList::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    QVERIFY(KvxTest::loadListFixture());
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstWorkforceList::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

QString TstWorkforceList::printPdf(const QString &name, const QBitArray &scope, int companyList,
                                   bool dateFilter, QDate from, QDate to,
                                   KVXReportListPrintout::PrintResult *result)
{
    const QString path = m_dir->filePath(name);
    KVXFileDialog::Recorder saveDialog;
    saveDialog.queueAnswer(path);
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    const KVXReportListPrintout::PrintResult printed = list.print(
        true, scope, bits("11"), dateFilter, from, to, QList<int>(), companyList, path);
    if (result)
        *result = printed;
    return path;
}

void TstWorkforceList::groupsAndTotals()
{
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    CWjTextColumn c, p, t, tm, b, h;
    double hours = 0;
    const qint64 persons
        = list.getTimeRecordingData(203, c, p, t, tm, b, h, bits("000"), QList<int>(), hours)
              .value();
    QCOMPARE(persons, qint64(5));
    QCOMPARE(hours, 38.5);
    QCOMPARE(c.size(), 2);
    QCOMPARE(texts(c.at(0)).first(), QStringLiteral("Tiefbau Nord"));
    // One time record of 3 persons: its line, an empty line, the totals.
    QCOMPARE(texts(p.at(0)), QStringList({ "3", "", "3" }));
    QCOMPARE(texts(t.at(0)).at(2), QStringLiteral("Personen"));
    QCOMPARE(texts(h.at(0)), QStringList({ "22,50 Mannstunden", "", "22,50 Mannstunden" }));
    QCOMPARE(texts(tm.at(0)), QStringList({ "07:00-15:00 Uhr" }));
    QCOMPARE(texts(b.at(0)), QStringList({ "(- 30 min)" }));
    // A time range starting at 00:00 is no range, and its breaks go with it.
    QCOMPARE(texts(tm.at(1)), QStringList({ "" }));
    QCOMPARE(texts(b.at(1)), QStringList({ "" }));

    c.clear(), p.clear(), t.clear(), tm.clear(), b.clear(), h.clear();
    list.getTimeRecordingData(201, c, p, t, tm, b, h, bits("000"), QList<int>(), hours);
    QCOMPARE(texts(t.at(0)).at(2), QStringLiteral("Person"));
}

void TstWorkforceList::withoutCompanyScope()
{
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    CWjTextColumn c, p, t, tm, b, h;
    double hours = 0;
    QCOMPARE(
        list.getTimeRecordingData(201, c, p, t, tm, b, h, bits("000"), QList<int>(), hours).value(),
        qint64(1));
    QCOMPARE(hours, 8.5);
    QCOMPARE(c.size(), 1);

    // A company deleted since counts as none.
    QVERIFY(KvxTest::execSql(QStringLiteral("DELETE FROM company WHERE id=11")));
    c.clear(), p.clear(), t.clear(), tm.clear(), b.clear(), h.clear();
    QCOMPARE(
        list.getTimeRecordingData(201, c, p, t, tm, b, h, bits("010"), QList<int>(), hours).value(),
        qint64(3));
    QCOMPARE(hours, 13.5);
    QCOMPARE(c.size(), 2);
    QCOMPARE(texts(c.at(0)).first(), QStringLiteral("- ohne Firmenzuordnung -"));
    QCOMPARE(texts(c.at(1)), QStringList({ "- ohne Firmenzuordnung -", "Aushilfe" }));
}

void TstWorkforceList::reportWithoutWorkforce()
{
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    QVERIFY(KvxTest::execSql(QStringLiteral("DELETE FROM entry_workforce WHERE entry_id=203")));
    CWjTextColumn c, p, t, tm, b, h;
    double hours = 1;
    QCOMPARE(
        list.getTimeRecordingData(203, c, p, t, tm, b, h, bits("010"), QList<int>(), hours).value(),
        qint64(0));
    QCOMPARE(hours, 0.0);
    QCOMPARE(c.size(), 0);
    for (const CWjTextColumn *column : { &p, &t, &tm, &b, &h }) {
        QCOMPARE(column->size(), 1);
        QVERIFY(column->first().isEmpty());
    }
}

void TstWorkforceList::personTypeIsCut_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("printed");
    QTest::newRow("25 characters stay")
        << QString(25, QLatin1Char('a')) << QString(25, QLatin1Char('a'));
    QTest::newRow("26 characters cut to 22 and dots")
        << QString(26, QLatin1Char('b')) << QString(22, QLatin1Char('b')) + QStringLiteral("...");
}

void TstWorkforceList::personTypeIsCut()
{
    QFETCH(QString, type);
    QFETCH(QString, printed);
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral("UPDATE entry_time_recording SET person_type=:t WHERE id=1"));
    q.bindValue(QStringLiteral(":t"), type);
    QVERIFY(q.exec());
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    CWjTextColumn c, p, t, tm, b, h;
    double hours = 0;
    list.getTimeRecordingData(201, c, p, t, tm, b, h, bits("000"), QList<int>(), hours);
    QCOMPARE(t.at(0).first().text, printed);
}

void TstWorkforceList::companyHours()
{
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    QList<CWjCompanyHours> lines;
    list.getTimeRecordingCompanyData(bits("010"), false, QDate(), QDate(), QList<int>(), lines);
    QCOMPARE(lines.size(), 4);
    // The rows without company sort first, under the empty name.
    QCOMPARE(lines.at(0).companyId, 0);
    QCOMPARE(lines.at(0).hours, 5.0);
    QCOMPARE(lines.at(1).company, QStringLiteral("Hochbau Süd"));
    QCOMPARE(lines.at(1).hours, 0.0);
    const CWjCompanyHours &nord = lines.at(3);
    QCOMPARE(nord.company, QStringLiteral("Tiefbau Nord"));
    QCOMPARE(nord.hours, 31.0);
    QCOMPARE(nord.firstDate, QDate(2024, 5, 3));
    QCOMPARE(nord.lastDate, QDate(2024, 5, 9));

    // A to-date before the from-date selects the swapped range.
    lines.clear();
    list.getTimeRecordingCompanyData(bits("000"), true, QDate(2024, 5, 9), QDate(2024, 5, 6),
                                     QList<int>(), lines);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2).firstDate, QDate(2024, 5, 9));
}

void TstWorkforceList::companyFilter()
{
    QCOMPARE(KVXPrintoutReader::companyFilter(QStringLiteral("entry_workforce"), { 3, 7 }),
             QStringLiteral(" AND entry_workforce.company_id IN (3,7)"));
    QVERIFY(KVXPrintoutReader::companyFilter(QStringLiteral("entry_workforce"), {}).isEmpty());
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    QList<CWjCompanyHours> lines;
    list.getTimeRecordingCompanyData(bits("001"), false, QDate(), QDate(), { 12 }, lines);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).company, QStringLiteral("O'Brien"));
}

void TstWorkforceList::firstColumnKeepsItsMinimum()
{
    CWjPrintoutTimeRecording list(nullptr, 201, QList<int>());
    list.usable_width = 1200;
    list.char_width = 20;
    list.w2 = 100, list.w3 = 400, list.w4 = 300, list.w5 = 200, list.w6 = 200;
    QVERIFY(list.fit_widths());
    QVERIFY(list.w1 >= CWjPrintoutTimeRecording::MinimumFirstColumn);
    QVERIFY(list.w1 + list.w2 + list.w3 + list.w4 + list.w5 + list.w6 + 4.2 * 20 <= 1200);
    // The person type, a text, gave way; the counts, times and hours kept
    // their widths.
    QVERIFY(list.w3 < 400);
    QCOMPARE(list.w2, 100);
    QCOMPARE(list.w4, 300);
    QCOMPARE(list.w5, 200);
    QCOMPARE(list.w6, 200);

    list.usable_width = 200;
    list.w2 = 100, list.w3 = 100, list.w4 = 100, list.w5 = 100, list.w6 = 100;
    QVERIFY(!list.fit_widths());
}

void TstWorkforceList::printsListAndCompanyPage()
{
    auto result = KVXReportListPrintout::PrintResult::NothingPrinted;
    const QString pdf = printPdf(QStringLiteral("kind8.pdf"), bits("010"), Qt::Checked, false,
                                 QDate(), QDate(), &result);
    QCOMPARE(result, KVXReportListPrintout::PrintResult::Printed);
    const QString text = KvxTest::pdfText(pdf, KvxTest::LayoutText);
    for (const char *expected :
         { "Baubesetzung und Stundenlisten:", "8,50 Mannstunden", "- ohne Firmenzuordnung -",
           "keine Stunden erfasst", "am 06.05.24", "vom 03.05.24 bis 09.05.24",
           "Facharbeiter Spezialti..." })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // The totals start on a page of their own.
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 2);
    QVERIFY(!pages.first().contains(QStringLiteral("Gesamtstunden nach Firmen:")));
    QVERIFY(pages.at(1).contains(QStringLiteral("Gesamtstunden nach Firmen:")));
    QCOMPARE(KvxTest::pdfPages(pdf), 2);
    QCOMPARE(KvxTest::pageNumbers(text).last(), qMakePair(2, 2));
    QVERIFY(m_messages->requests().isEmpty());
}

void TstWorkforceList::emptyRangeWritesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("old.pdf"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    auto result = KVXReportListPrintout::PrintResult::Printed;
    printPdf(QStringLiteral("old.pdf"), bits("000"), Qt::Checked, true, QDate(2030, 1, 1),
             QDate(2030, 2, 1), &result);
    QCOMPARE(result, KVXReportListPrintout::PrintResult::NothingPrinted);
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Baubesetzung drucken"));
    QCOMPARE(m_messages->lastText(),
             QStringLiteral("Der ausgewählte Datumsbereich enthält keine Berichte!"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

void TstWorkforceList::pageCountMatchesOverManyPages()
{
    // Sixty reports with two workforce rows each: several pages, the totals
    // page after them.
    for (int i = 0; i < 60; ++i) {
        const int entry = 300 + i;
        QVERIFY(KvxTest::execSql(
            QStringLiteral("INSERT INTO entry (id, locked, number, inspection_date, "
                           "inspection_time_from, inspection_time_to, env_time, env_weather1, "
                           "env_weather2, env_weather3, env_temperature, env_humidity, progress, "
                           "deficiencies, construction_material_sample, print_notice, "
                           "print_telephone_notice) VALUES (%1, 0, '%1', '%2', '', '', '', '', "
                           "'', '', '', '', '', '', 0, 0, 0)")
                .arg(entry)
                .arg(QDate(2024, 7, 1).addDays(i).toString(Qt::ISODate))));
        for (int w = 0; w < 2; ++w) {
            const int wf = 1000 + 2 * i + w;
            QVERIFY(KvxTest::execSql(QStringLiteral("INSERT INTO entry_workforce (id, entry_id, "
                                                    "company_id, comment, person_count, "
                                                    "person_type, man_hours, pos) VALUES (%1, %2, "
                                                    "11, 'Kolonne', 0, '', 0, %3)")
                                         .arg(wf)
                                         .arg(entry)
                                         .arg(w)));
            QVERIFY(KvxTest::execSql(
                QStringLiteral("INSERT INTO entry_time_recording (id, entry_id, workforce_id, "
                               "person_count, person_type, time_from, time_to, breaks, hours) "
                               "VALUES (%1, %2, %1, 4, 'Maurer', '07:00:00', '16:00:00', 45, 33)")
                    .arg(wf)
                    .arg(entry)));
        }
    }
    const QString pdf = printPdf(QStringLiteral("long.pdf"), bits("010"), Qt::Checked);
    const int pages = KvxTest::pdfPages(pdf);
    QVERIFY(pages > 3);
    const QList<QPair<int, int>> numbers
        = KvxTest::pageNumbers(KvxTest::pdfText(pdf, KvxTest::LayoutText));
    QCOMPARE(numbers.size(), pages);
    for (int k = 0; k < numbers.size(); ++k)
        QCOMPARE(numbers.at(k), qMakePair(k + 1, pages));
}

KVX_TEST_MAIN(TstWorkforceList, KvxTest::PrintApp)
#include "tst_workforcelist.moc"

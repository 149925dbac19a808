// The six columns of the workforce table share a narrow page as a reader
// needs them (pdftotext -bbox), in the report printout and in the workforce
// list (list 8): where a letter of every column fits, no word stands over a
// word of the column beside it, however narrow the columns get; and a time
// ("05:01-16:01 Uhr") and its breaks ("(- 31 min)") stay on one line each
// while the company's name beside them can still give up room.
#include "core/cwjconfig.h"
#include "tests/common/pdfreader.h"
#include "tests/common/printedreport.h"
#include "tests/common/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
enum Printout { Report, WorkforceList };

const char *printoutName(int printout)
{
    return printout == Report ? "report printout" : "workforce list";
}

// Two words stand over each other when their boxes share more than the
// rounding of a position to device pixels across, and half the lower one
// down.
bool overlap(const KvxTest::PdfWord &a, const KvxTest::PdfWord &b)
{
    const double slack = 1.0;
    const double across = qMin(a.box.right(), b.box.right()) - qMax(a.box.left(), b.box.left());
    const double down = qMin(a.box.bottom(), b.box.bottom()) - qMax(a.box.top(), b.box.top());
    return a.page == b.page && across > slack && down > 0.5 * qMin(a.box.height(), b.box.height());
}
} // namespace

class TstWorkforceColumns : public QObject, protected KvxTest::PrintedReport
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noWordOverAnother_data();
    void noWordOverAnother();
    void timesStayWholeBesideTheCompany_data();
    void timesStayWholeBesideTheCompany();

private:
    void fill(qint64 persons, double hours);
    QString print(int printout, int margin, int points);
};

void TstWorkforceColumns::init()
{
    openPrintedReport();
    if (QTest::currentTestFailed())
        return;
    dateWorkforceReport();
    insertCrew(QStringLiteral("Kolonne Au\u00dfenwandw\u00e4rmed\u00e4mmverbundsystem"), 0,
               QStringLiteral(""));
}

// Two records whose counts and hours take much of a narrow page: the
// times and breaks beside them are left little.
void TstWorkforceColumns::fill(qint64 persons, double hours)
{
    insertTimeRecord(persons, QStringLiteral("Betonfacharbeiter"), QStringLiteral("05:01:00"),
                     QStringLiteral("16:01:00"), 31, hours);
    insertTimeRecord(1234, QStringLiteral("Polier"), QStringLiteral("06:30:00"),
                     QStringLiteral("14:30:00"), 30, 8.0);
}

void TstWorkforceColumns::cleanup()
{
    CWjConfig *config = CWjConfig::instance();
    config->setContentsFont(config->defaultContentsFont());
    closePrintedReport();
}

QString TstWorkforceColumns::print(int printout, int margin, int points)
{
    CWjConfig *config = CWjConfig::instance();
    QFont font = config->defaultContentsFont();
    font.setPointSize(points);
    config->setContentsFont(font);
    setMargins(margin);
    return printedInto(QStringLiteral("%1-%2-%3.pdf").arg(printout).arg(margin).arg(points),
                       [&](const QString &out) {
                           return printout == Report ? printReport(out)
                                                     : printWorkforceList(out, 0);
                       });
}

void TstWorkforceColumns::noWordOverAnother_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("points");
    QTest::addColumn<qint64>("persons");
    QTest::addColumn<double>("hours");
    // Each row where a letter of every column fits, if only just.
    auto row = [](int printout, int margin, int points, qint64 persons, double hours) {
        QTest::addRow("%s, %d mm, %d pt, count %lld", printoutName(printout), margin, points,
                      persons)
            << printout << margin << points << persons << hours;
    };
    for (int printout : { int(Report), int(WorkforceList) }) {
        row(printout, 50, 20, 12345, 9876.5);
        row(printout, 50, 24, 12345, 9876.5);
    }
    row(Report, 70, 12, 12345, 9876.5);
    row(WorkforceList, 50, 22, 12345, 9876.5);
    row(WorkforceList, 70, 12, 123456789, 98765.5);
    row(WorkforceList, 70, 20, 123456789, 98765.5);
}

void TstWorkforceColumns::noWordOverAnother()
{
    QFETCH(int, printout);
    QFETCH(int, margin);
    QFETCH(int, points);
    QFETCH(qint64, persons);
    QFETCH(double, hours);
    fill(persons, hours);
    const QString pdf = print(printout, margin, points);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    std::stable_sort(words.begin(), words.end(),
                     [](const KvxTest::PdfWord &a, const KvxTest::PdfWord &b) {
                         return a.page != b.page ? a.page < b.page : a.box.left() < b.box.left();
                     });
    QStringList faults;
    for (int i = 0; i < words.size(); ++i) {
        for (int k = i + 1; k < words.size() && words.at(k).page == words.at(i).page
             && words.at(k).box.left() < words.at(i).box.right();
             ++k) {
            if (overlap(words.at(i), words.at(k)))
                faults << QStringLiteral("%1 over %2")
                              .arg(KvxTest::wordAt(words.at(i)), KvxTest::wordAt(words.at(k)));
        }
    }
    verifyNoFaults(pdf, faults);
}

void TstWorkforceColumns::timesStayWholeBesideTheCompany_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("points");
    QTest::newRow("report printout, 20 mm, 12 pt") << int(Report) << 20 << 12;
    QTest::newRow("report printout, 30 mm, 9 pt") << int(Report) << 30 << 9;
    QTest::newRow("workforce list, 20 mm, 14 pt") << int(WorkforceList) << 20 << 14;
    QTest::newRow("workforce list, 30 mm, 12 pt") << int(WorkforceList) << 30 << 12;
}

void TstWorkforceColumns::timesStayWholeBesideTheCompany()
{
    QFETCH(int, printout);
    QFETCH(int, margin);
    QFETCH(int, points);
    fill(12345, 9876.5);
    const QString pdf = print(printout, margin, points);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    // Each time is followed by "Uhr" on its line, each break's "(-" by its
    // minutes and "min)".
    const QList<QStringList> wholes { { QStringLiteral("05:01-16:01"), QStringLiteral("Uhr") },
                                      { QStringLiteral("06:30-14:30"), QStringLiteral("Uhr") },
                                      { QStringLiteral("(-"), QString(), QStringLiteral("min)") } };
    QStringList faults;
    int found = 0;
    for (int i = 0; i < words.size(); ++i) {
        for (const QStringList &whole : wholes) {
            if (words.at(i).text != whole.first())
                continue;
            ++found;
            for (int k = 1; k < whole.size(); ++k) {
                const int next = i + k;
                if (next >= words.size()
                    || (!whole.at(k).isEmpty() && words.at(next).text != whole.at(k))
                    || words.at(next).page != words.at(i).page
                    || !KvxTest::shareALine(words.at(i).box, words.at(next).box)) {
                    faults << QStringLiteral("%1 wraps").arg(KvxTest::wordAt(words.at(i)));
                    break;
                }
            }
        }
    }
    if (found != 4)
        faults << QStringLiteral("%1 times and breaks, wanted 4").arg(found);
    verifyNoFaults(pdf, faults);
}

KVX_TEST_MAIN(TstWorkforceColumns, KvxTest::PrintApp)
#include "tst_workforcecolumns.moc"

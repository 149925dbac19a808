// The equipment on paper as a reader pairs it (pdftotext -bbox): in the
// equipment list (list 9), each remark stands level with the line of times
// it belongs to, the downtime reasons beside the downtime and the note
// beside the operating time; in the report printout's equipment table the
// remarks begin level with the times. Each machine's line of times
// ("Zugang: 07:30 Uhr  Abgang: 15:45 Uhr") stands whole on one line where
// the page has the room for it beside a few letters of machine and remark;
// at 70 mm on every side it has not, and the remarks stay level all the
// same. At the default margins and at 30, 50 and 70 mm.
#include "core/cwjconfig.h"
#include "tests/common/pdfreader.h"
#include "tests/common/printedreport.h"
#include "tests/common/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
enum Printout { Report, EquipmentList };

QString at(const KvxTest::PdfWord &word)
{
    return QStringLiteral("\"%1\" (page %2, y %3)")
        .arg(word.text)
        .arg(word.page)
        .arg(word.box.top(), 0, 'f', 1);
}

// The words that begin a line of times.
const QStringList TimesLines { QStringLiteral("Zugang:"), QStringLiteral("Stillstand:"),
                               QStringLiteral("Einsatzzeit:"), QStringLiteral("Leistungszeit:") };
} // namespace

class TstEquipmentRemarks : public QObject, protected KvxTest::PrintedReport
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void remarksLevelWithTheirLines_data();
    void remarksLevelWithTheirLines();
    void timesTakeTheRoomWhereTheyBreak_data();
    void timesTakeTheRoomWhereTheyBreak();

private:
    QString print(int printout);
};

void TstEquipmentRemarks::init()
{
    openPrintedReport();
    if (QTest::currentTestFailed())
        return;
    dateWorkforceReport();
    // A machine whose name takes the third of the width the machines may
    // have.
    insertMachine(QStringLiteral("Raupenmobilkranfahrzeug mit Teleskopausleger und Spezialgreifer"),
                  QStringLiteral("07:30:00"), QStringLiteral("15:45:00"), 420, 45,
                  QStringLiteral("Tank voll"));
    insertMachine(QStringLiteral("Raupenkran"), QStringLiteral("06:45:00"),
                  QStringLiteral("16:15:00"), 540, 30, QStringLiteral("Kette geprüft"));
}

void TstEquipmentRemarks::cleanup()
{
    closePrintedReport();
}

QString TstEquipmentRemarks::print(int printout)
{
    return printedInto(QStringLiteral("%1.pdf").arg(printout), [&](const QString &out) {
        return printout == Report ? printReport(out) : printEquipmentList(out, 0);
    });
}

void TstEquipmentRemarks::remarksLevelWithTheirLines_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("reasonsBeside");
    QTest::addColumn<QString>("noteBeside");
    QTest::addColumn<bool>("whole");
    for (int margin : { CWjConfig::defaultLeftMargin(), 30, 50, 70 }) {
        // The list sets its remarks beside the downtime and the operating
        // time; the report's table begins them beside the times.
        QTest::addRow("equipment list, %d mm", margin)
            << int(EquipmentList) << margin << "Stillstand:"
            << "Einsatzzeit:" << (margin < 70);
        QTest::addRow("report printout, %d mm", margin)
            << int(Report) << margin << "Zugang:" << QString() << (margin < 70);
    }
}

void TstEquipmentRemarks::remarksLevelWithTheirLines()
{
    QFETCH(int, printout);
    QFETCH(int, margin);
    QFETCH(QString, reasonsBeside);
    QFETCH(QString, noteBeside);
    QFETCH(bool, whole);
    setMargins(margin);
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);

    QStringList faults;
    // Each line of times whole: its words follow "Zugang:" on its line.
    const QStringList presence { QStringLiteral("Zugang:"), QString(), QStringLiteral("Uhr"),
                                 QStringLiteral("Abgang:"), QString(), QStringLiteral("Uhr") };
    int lines = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i).text != presence.first())
            continue;
        ++lines;
        if (!whole)
            continue;
        for (int k = 1; k < presence.size(); ++k) {
            const int next = i + k;
            if (next >= words.size()
                || (!presence.at(k).isEmpty() && words.at(next).text != presence.at(k))) {
                faults << QStringLiteral("times after %1 not found").arg(at(words.at(i)));
                break;
            }
            const KvxTest::PdfWord &word = words.at(next);
            if (word.page != words.at(i).page || !KvxTest::shareALine(words.at(i).box, word.box)) {
                faults << QStringLiteral("%1 wraps: %2").arg(at(words.at(i)), at(word));
                break;
            }
        }
    }
    if (lines != 2)
        faults << QStringLiteral("%1 lines of times, wanted 2").arg(lines);

    // Each remark beside the line it belongs to, and beside no other. The
    // remarks stand right of the times (left of them: the heading, the
    // machines).
    double timesLeft = 1e9;
    for (const KvxTest::PdfWord &word : words) {
        if (word.text == presence.first())
            timesLeft = qMin(timesLeft, word.box.left());
    }
    int remarks = 0;
    for (const KvxTest::PdfWord &remark : words) {
        if (remark.box.left() <= timesLeft)
            continue;
        // A narrow remark column breaks the label of the reasons; its first
        // piece stands where the remark begins.
        QString beside;
        if (remark.text.startsWith(QStringLiteral("Stil")) && !TimesLines.contains(remark.text))
            beside = reasonsBeside;
        else if (remark.text.startsWith(QStringLiteral("Not")))
            beside = noteBeside;
        else
            continue;
        ++remarks;
        if (beside.isEmpty())
            continue;
        QStringList level;
        for (const KvxTest::PdfWord &word : words) {
            if (word.page == remark.page && word.box.right() <= remark.box.left()
                && KvxTest::shareALine(word.box, remark.box))
                level << word.text;
        }
        const QStringList starts = level.filter(
            QRegularExpression(QStringLiteral("^(%1)$").arg(TimesLines.join(QLatin1Char('|')))));
        if (starts != QStringList { beside })
            faults << QStringLiteral("%1 beside \"%2\", wanted beside \"%3\"")
                          .arg(at(remark), level.join(QLatin1Char(' ')), beside);
    }
    if (remarks != 4)
        faults << QStringLiteral("%1 remarks, wanted 4").arg(remarks);
    verifyNoFaults(pdf, faults);
}

void TstEquipmentRemarks::timesTakeTheRoomWhereTheyBreak_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("points");
    QTest::newRow("equipment list") << int(EquipmentList) << 50 << 20;
    QTest::newRow("report printout") << int(Report) << 40 << 18;
    QTest::newRow("report printout, smaller") << int(Report) << 50 << 14;
}

void TstEquipmentRemarks::timesTakeTheRoomWhereTheyBreak()
{
    // At 20 pt between 50 mm margins (in the report, beside its labels, at
    // 18 pt between 40 mm or 14 pt between 50 mm) no line of times fits
    // beside even a few letters of machine and remark: the times break, and
    // keep all the width but those few letters instead of giving it up to
    // the longest words beside them. With that width a time stays beside
    // its label.
    QFETCH(int, printout);
    QFETCH(int, margin);
    QFETCH(int, points);
    CWjConfig *config = CWjConfig::instance();
    QFont font = config->defaultContentsFont();
    font.setPointSize(points);
    config->setContentsFont(font);
    setMargins(margin);
    const QString pdf = print(printout);
    config->setContentsFont(config->defaultContentsFont());
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    QStringList faults;
    int labels = 0;
    for (int i = 0; i + 1 < words.size(); ++i) {
        if (words.at(i).text != QLatin1String("Zugang:"))
            continue;
        ++labels;
        const KvxTest::PdfWord &time = words.at(i + 1);
        if (time.page != words.at(i).page || !KvxTest::shareALine(words.at(i).box, time.box))
            faults << QStringLiteral("%1 below %2").arg(at(time), at(words.at(i)));
    }
    if (labels != 2)
        faults << QStringLiteral("%1 entries, wanted 2").arg(labels);
    verifyNoFaults(pdf, faults);
}

KVX_TEST_MAIN(TstEquipmentRemarks, KvxTest::PrintApp)
#include "tst_equipmentremarks.moc"

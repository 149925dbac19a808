// Every QPainter printout keeps to the page margins the margins dialog
// takes: at the smallest, a middle and the largest margin, and at the
// largest with contents fonts so large that the columns give way down to a
// few letters a line, every word the PDF holds lies inside the margins
// (pdftotext -bbox), and no two words are printed over each other. The list printouts are the list
// dialog's own kinds, so a new list is walked as soon as it can be printed.
#include "core/cwjconfig.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "document/kvxdocument.h"
#include "lists/cwjprintoutequipment.h"
#include "lists/cwjtablelists.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprintoutformblatt.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const double PointsPerMillimetre = 72.0 / 25.4;
const QSizeF A4Points(595.28, 841.89);
// Words may stand this far past a margin: the rounding of the margin to
// whole device pixels.
const double Slack = 1.0;
// Boxes of neighbouring lines and words may touch by this much.
const double Touch = 1.0;

enum Kind { ReportPrintout = -3, Form = -2, CompanyList = -1 };

QString longText(const QString &word, int times)
{
    QStringList words;
    for (int i = 0; i < times; ++i)
        words << word + QString::number(i);
    return words.join(QLatin1Char(' '));
}
} // namespace

class TstMarginsInside : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyWordInsideTheMargins_data();
    void everyWordInsideTheMargins();

private:
    QString print(int kind, const QString &out);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    int m_entry = 0;
};

void TstMarginsInside::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    const QList<int> ids = KvxTest::filledReports(m_document, *m_dir, { 3, 12 });
    QCOMPARE(ids.size(), 2);
    m_entry = ids.last();
    QSqlQuery q(*KVXDocument::database());
    QVERIFY2(q.exec(QStringLiteral(
                 "UPDATE kvx SET headline_left = 'Neubau Wohnanlage Am Lindenhof Haus A', "
                 "headline_center = 'Bauleitung Nord', headline_right = 'Projekt 2026-114', "
                 "footer_left = 'Architekturbüro Stein und Partner', "
                 "footer_center = 'Ringstraße 12, 12345 Neustadt', "
                 "footer_right = 'Telefon 0341 123456'")),
             qPrintable(q.lastError().text()));
    // A company whose block is taller than the body of a page with wide
    // margins.
    KvxTest::insertCompany(
        777, 2,
        { longText(QStringLiteral("Gewerk"), 40), QStringLiteral("Karl"), QStringLiteral("Stein"),
          longText(QStringLiteral("Arbeitsgemeinschaft"), 12),
          QStringLiteral("Industriestraße 123 Hinterhaus Aufgang C"), QStringLiteral("54321"),
          QStringLiteral("Altstadt an der Weißen Elster"), QStringLiteral("0341 123456"), QString(),
          QString(),
          QStringLiteral("projektleitung.hochbau.nordstadt@arbeitsgemeinschaft-nordstadt.de") });
    WjGlobals::setCompanyListSort(1, QStringLiteral("id"), 0);
    WjGlobals::setCompanyListSort(2, QStringLiteral("id"), 0);
}

void TstMarginsInside::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

QString TstMarginsInside::print(int kind, const QString &out)
{
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    bool written = false;
    if (kind == ReportPrintout) {
        CWjPrintoutReport printout(nullptr, { m_entry });
        printout.print(PrintoutPdf, out, false);
        written = printout.output_written();
    } else if (kind == Form) {
        CWjPrintoutFormblatt printout;
        printout.print(true);
        written = printout.output_written();
    } else if (kind == CompanyList) {
        CWjPrintFirmList printout;
        printout.print(true, QStringLiteral("Firmen"));
        written = printout.output_written();
    } else {
        const auto list = static_cast<CWjTableLists::Kind>(kind);
        CWjTableLists::Options options;
        options.scope.setBit(1);
        options.sort.setBit(0);
        if (CWjTableLists::is_table_list(list)) {
            written = CWjTableLists::run(list, nullptr, m_entry, options, true, out).written;
        } else if (list == CWjTableLists::Workforce) {
            CWjPrintoutTimeRecording printout(nullptr, m_entry, QList<int>());
            written = printout.print(true, options.scope, options.sort, false, QDate(), QDate(), {},
                                     Qt::Checked, out)
                == KVXReportListPrintout::PrintResult::Printed;
        } else {
            CWjPrintoutEquipment printout(nullptr, m_entry, QList<int>());
            written = printout.print(true, options.scope, options.sort, false, QDate(), QDate(), {},
                                     Qt::Checked, out)
                == KVXReportListPrintout::PrintResult::Printed;
        }
    }
    return written ? out : QString();
}

void TstMarginsInside::everyWordInsideTheMargins_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QFont>("font");
    QList<QPair<int, QString>> kinds { { ReportPrintout, QStringLiteral("report printout") },
                                       { Form, QStringLiteral("form") },
                                       { CompanyList, QStringLiteral("company list") } };
    // Every list the list dialog prints.
    for (int list = CWjTableLists::Deficiencies; list <= CWjTableLists::Equipment; ++list)
        kinds << qMakePair(list, QStringLiteral("list %1").arg(list));
    // Large contents fonts at wide margins: the body is 110 mm wide, and a
    // column of a table holds a few letters a line; still a letter of each
    // column, and every count, time and hours value, fits beside the others.
    const QList<QPair<const char *, QFont>> largeFonts {
        { "Arial 20", QFont(QStringLiteral("Arial"), 20) },
        { "Arial 24 bold", QFont(QStringLiteral("Arial"), 24, QFont::Bold) },
        { "DejaVu Serif 24", QFont(QStringLiteral("DejaVu Serif"), 24) },
    };
    for (const auto &kind : qAsConst(kinds)) {
        for (int margin :
             { CWjRanges::PrintoutMargin.minimum, 30, CWjRanges::PrintoutMargin.maximum })
            QTest::addRow("%s, %d mm", qPrintable(kind.second), margin)
                << kind.first << margin << QFont();
        for (const auto &font : largeFonts)
            QTest::addRow("%s, 50 mm, %s", qPrintable(kind.second), font.first)
                << kind.first << 50 << font.second;
    }
}

void TstMarginsInside::everyWordInsideTheMargins()
{
    QFETCH(int, kind);
    QFETCH(int, margin);
    QFETCH(QFont, font);
    CWjConfig *config = CWjConfig::instance();
    config->setContentsFont(font == QFont() ? config->defaultContentsFont() : font);
    config->setLeftMargin(margin);
    config->setRightMargin(margin);
    config->setTopMargin(margin);
    config->setBottomMargin(margin);

    const QString pdf = print(kind, m_dir->filePath(QStringLiteral("ausdruck.pdf")));
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    QVERIFY(words.size() > 5);

    const double m = margin * PointsPerMillimetre;
    const QRectF inside = QRectF(QPointF(m, m), A4Points - QSizeF(2 * m, 2 * m))
                              .adjusted(-Slack, -Slack, Slack, Slack);
    QStringList faults;
    for (int i = 0; i < words.size(); ++i) {
        const KvxTest::PdfWord &word = words.at(i);
        if (!inside.contains(word.box))
            faults << QStringLiteral("outside the margins: ") + KvxTest::wordAt(word);
        const QRectF core = word.box.adjusted(Touch, Touch, -Touch, -Touch);
        for (int j = i + 1; j < words.size(); ++j) {
            const KvxTest::PdfWord &other = words.at(j);
            if (other.page == word.page && core.intersects(other.box))
                faults << QStringLiteral("over each other: %1 and %2")
                              .arg(KvxTest::wordAt(word), KvxTest::wordAt(other));
        }
    }
    if (!faults.isEmpty())
        m_dir->setAutoRemove(false);
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 faults in %2, the first:\n").arg(faults.size()).arg(pdf)
                        + faults.mid(0, 12).join(QLatin1Char('\n'))));
}

KVX_TEST_MAIN(TstMarginsInside, KvxTest::PrintApp)
#include "tst_marginsinside.moc"

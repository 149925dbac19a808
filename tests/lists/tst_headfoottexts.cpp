// The project's head and foot texts on paper, on every printout kind: the
// report printout, every list, the company list, the empty form and the
// script printouts, with texts of 80, 200 and 400 characters, read back from
// the PDF. No word is set smaller than 5 pt, every word lies on the page,
// the six texts stand in cells that do not overlap, and each text is either
// printed whole or cut with "…" after words that begin it.
//
// In its quick run (KvxTest::quickRun()) only one printout of each family
// (the report printout, a list, the script printout of reports) is printed,
// with the longest texts: the quick loop's guard of the rule.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "lists/cwjprintoutequipment.h"
#include "lists/cwjtablelists.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprintoutformblatt.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/pdfreader.h"
#include "tests/common/quickrun.h"
#include "tests/common/scriptprint.h"
#include "tests/common/testmain.h"

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Printout kinds beyond the lists (whose kinds are CWjTableLists::Kind).
enum Kind : int {
    ReportPrintout = 100,
    CompanyList,
    Form,
    ScriptEntries,
    ScriptEmptyForm,
    ScriptCompanyList
};

const char *const Columns[6] = { "headline_left", "headline_center", "headline_right",
                                 "footer_left",   "footer_center",   "footer_right" };

// Words that occur nowhere else on the page: each text's words begin with
// "Q" and a letter of their own, so that the words of a cell can be told
// from those of its neighbours and of the body.
QString cellText(int cell, int length)
{
    const QString prefix = QStringLiteral("Q") + QChar('a' + cell);
    QString text;
    quint32 seed = 7u + 13u * quint32(cell);
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        QString word = prefix;
        const int letters = 2 + int((seed >> 16) % 8);
        for (int i = 0; i < letters; ++i)
            word += QChar('a' + int((seed >> (i + 3)) % 26));
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += word;
    }
    text.truncate(length);
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('Q')))
        text.chop(1);
    return text;
}

struct PageSize
{
    double width = 0;
    double height = 0;
};

QList<PageSize> pdfPageSizes(const QString &pdf)
{
    const QString xml = KvxTest::runTool(QStringLiteral("pdftotext"),
                                         { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    QList<PageSize> sizes;
    auto it = tag.globalMatch(xml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        sizes << PageSize { m.captured(1).toDouble(), m.captured(2).toDouble() };
    }
    return sizes;
}

// The height poppler gives a word set at 5 pt in the printouts' font, on a
// PDF of the printouts' 150 dpi (which sets a font in whole pixels): what the
// smallest word of a printout must reach.
double fivePointWordHeight(const QString &folder)
{
    const QString pdf = folder + QStringLiteral("/fuenf-punkt.pdf");
    {
        QPrinter printer(QPrinter::PrinterResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(150);
        printer.setOutputFileName(pdf);
        QPainter painter(&printer);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(5.0);
        painter.setFont(font);
        painter.drawText(QPointF(200, 400), QStringLiteral("Qzahlen"));
    }
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    return words.isEmpty() ? 0 : words.first().box.height();
}

} // namespace

class TstHeadFootTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textsStayInTheirCells_data();
    void textsStayInTheirCells();
    void bandWidthsFollowOneRule_data();
    void bandWidthsFollowOneRule();

private:
    QString print(int kind, const QString &pdf);
    bool store(const QStringList &texts);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    QList<int> m_ids;
    double m_fivePoints = 0;
};

void TstHeadFootTexts::initTestCase()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    m_ids = KvxTest::filledReports(m_document, *m_dir, { 10 });
    QCOMPARE(m_ids.size(), 1);
    m_fivePoints = fivePointWordHeight(m_dir->path());
    QVERIFY(m_fivePoints > 4);
}

void TstHeadFootTexts::cleanupTestCase()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

QString TstHeadFootTexts::print(int kind, const QString &pdf)
{
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(pdf);
    switch (kind) {
    case ReportPrintout: {
        CWjPrintoutReport report(nullptr, m_ids);
        report.print(PrintoutPdf, pdf, false);
        return report.output_written() ? pdf : QString();
    }
    case CompanyList: {
        CWjPrintFirmList printout;
        printout.print(true, QStringLiteral("Firmen"));
        return printout.output_written() ? pdf : QString();
    }
    case Form: {
        CWjPrintoutFormblatt form;
        form.print(true);
        return form.output_written() ? pdf : QString();
    }
    case ScriptEntries:
    case ScriptEmptyForm:
    case ScriptCompanyList: {
        const int scriptKind = kind == ScriptEntries ? ScriptPrintEntries
            : kind == ScriptEmptyForm                ? ScriptPrintEmptyForm
                                                     : ScriptPrintCompanyList;
        return KvxTest::printByScript(scriptKind, m_document, m_ids, pdf) ? pdf : QString();
    }
    case CWjTableLists::Workforce:
    case CWjTableLists::Equipment: {
        QBitArray scope(3);
        scope.setBit(1);
        QBitArray sort(2, true);
        const int noCompanyList = 0;
        const auto printed = kind == CWjTableLists::Workforce
            ? CWjPrintoutTimeRecording(nullptr, m_ids.first(), QList<int>())
                  .print(true, scope, sort, false, QDate(), QDate(), QList<int>(), noCompanyList,
                         pdf)
            : CWjPrintoutEquipment(nullptr, m_ids.first(), QList<int>())
                  .print(true, scope, sort, false, QDate(), QDate(), QList<int>(), noCompanyList,
                         pdf);
        return printed == KVXReportListPrintout::PrintResult::Printed ? pdf : QString();
    }
    default: {
        CWjTableLists::Options options;
        options.scope.setBit(1);
        options.sort.setBit(0);
        const CWjTableLists::Result result
            = CWjTableLists::run(CWjTableLists::Kind(kind), nullptr, m_ids.first(), options, true,
                                 QStringLiteral("Liste"));
        return result.written ? pdf : QString();
    }
    }
}

bool TstHeadFootTexts::store(const QStringList &texts)
{
    for (int cell = 0; cell < 6; ++cell) {
        if (!m_document->modelKvx()->setDataById(1, QLatin1String(Columns[cell]), texts.at(cell)))
            return false;
    }
    return m_document->modelKvx()->submitAll();
}

void TstHeadFootTexts::textsStayInTheirCells_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");
    const QList<QPair<int, const char *>> kinds = {
        { ReportPrintout, "report printout" },
        { CWjTableLists::Deficiencies, "deficiency list" },
        { CWjTableLists::Obstructions, "obstruction list" },
        { CWjTableLists::Delays, "delay list" },
        { CWjTableLists::Directives, "directive list" },
        { CWjTableLists::AuxiliaryServices, "auxiliary service list" },
        { CWjTableLists::Materials, "material list" },
        { CWjTableLists::Measures, "measure list" },
        { CWjTableLists::Deliveries, "delivery list" },
        { CWjTableLists::Workforce, "workforce list" },
        { CWjTableLists::Equipment, "equipment list" },
        { CompanyList, "company list" },
        { Form, "empty form" },
        { ScriptEntries, "script printout of reports" },
        { ScriptEmptyForm, "script printout of the empty form" },
        { ScriptCompanyList, "script printout of the company list" },
    };
    const bool quick = KvxTest::quickRun();
    const QList<int> quickKinds = { ReportPrintout, CWjTableLists::Deficiencies, ScriptEntries };
    for (const auto &kind : kinds) {
        if (quick && !quickKinds.contains(kind.first))
            continue;
        for (int length : { 80, 200, 400 }) {
            if (quick && length != 400)
                continue;
            QTest::addRow("%s, %d characters", kind.second, length) << kind.first << length;
        }
    }
}

void TstHeadFootTexts::textsStayInTheirCells()
{
    QFETCH(int, kind);
    QFETCH(int, length);
    QStringList texts;
    for (int cell = 0; cell < 6; ++cell)
        texts << cellText(cell, length);
    QVERIFY(store(texts));

    const QString pdf
        = print(kind, m_dir->filePath(QStringLiteral("kopf-fuss-%1-%2.pdf").arg(kind).arg(length)));
    QVERIFY(!pdf.isEmpty());
    const QList<PageSize> pages = pdfPageSizes(pdf);
    QVERIFY(!pages.isEmpty());
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);

    // Per page, the words of each of the six texts in reading order, and the
    // box they cover together.
    QVector<QVector<QStringList>> cellWords(pages.size(), QVector<QStringList>(6));
    QVector<QVector<QRectF>> cellBoxes(pages.size(), QVector<QRectF>(6));
    for (const KvxTest::PdfWord &word : words) {
        const PageSize page = pages.value(word.page - 1);
        const QString where = QStringLiteral("page %1: \"%2\" at (%3, %4, %5 x %6)")
                                  .arg(word.page)
                                  .arg(word.text)
                                  .arg(word.box.left())
                                  .arg(word.box.top())
                                  .arg(word.box.width())
                                  .arg(word.box.height());
        QVERIFY2(word.box.left() >= 0 && word.box.top() >= 0
                     && word.box.right() <= page.width + 0.01
                     && word.box.bottom() <= page.height + 0.01,
                 qPrintable(where + QStringLiteral(" lies off the page")));
        QVERIFY2(word.box.height() >= m_fivePoints * 0.98,
                 qPrintable(where + QStringLiteral(" is smaller than 5 pt")));
        if (word.text.size() >= 2 && word.text.at(0) == QLatin1Char('Q')) {
            const int cell = word.text.at(1).unicode() - 'a';
            if (cell >= 0 && cell < 6) {
                cellWords[word.page - 1][cell] << word.text;
                cellBoxes[word.page - 1][cell] |= word.box;
            }
        }
    }

    for (int page = 0; page < pages.size(); ++page) {
        for (int cell = 0; cell < 6; ++cell) {
            const QStringList shown = cellWords.at(page).at(cell);
            const QStringList stored = texts.at(cell).split(QLatin1Char(' '));
            const QString what = QStringLiteral("page %1, %2").arg(page + 1).arg(Columns[cell]);
            QVERIFY2(!shown.isEmpty(), qPrintable(what + QStringLiteral(" is missing")));
            if (shown == stored)
                continue;
            // Cut: the words that begin the text, the last one (or a start of
            // it) with the mark.
            QVERIFY2(length > 80,
                     qPrintable(what + QStringLiteral(" is not whole: ") + shown.join(' ')));
            QVERIFY2(
                shown.last().endsWith(QChar(0x2026)) && shown.size() <= stored.size(),
                qPrintable(what + QStringLiteral(" is cut without a mark: ") + shown.join(' ')));
            for (int i = 0; i + 1 < shown.size(); ++i)
                QCOMPARE(shown.at(i), stored.at(i));
            QString last = shown.last();
            last.chop(1);
            QVERIFY2(stored.at(shown.size() - 1).startsWith(last), qPrintable(what));
        }
        for (int a = 0; a < 6; ++a) {
            for (int b = a + 1; b < 6; ++b) {
                QVERIFY2(!cellBoxes.at(page).at(a).intersects(cellBoxes.at(page).at(b)),
                         qPrintable(QStringLiteral("page %1: %2 and %3 overlap")
                                        .arg(page + 1)
                                        .arg(Columns[a], Columns[b])));
            }
        }
    }
}

// Head and foot of both printout families are set by one rule: a short
// centre text leaves the side texts more than a third of the band each, and
// a long centre text gets no more than a third, in the head and in the foot.
void TstHeadFootTexts::bandWidthsFollowOneRule_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("longCentre");
    const QList<QPair<int, const char *>> kinds = {
        { ReportPrintout, "report printout" },
        { CWjTableLists::Deficiencies, "deficiency list" },
        { ScriptEntries, "script printout of reports" },
    };
    for (const auto &kind : kinds) {
        QTest::addRow("%s, long sides beside a short centre", kind.second) << kind.first << false;
        QTest::addRow("%s, a long centre between short sides", kind.second) << kind.first << true;
    }
}

void TstHeadFootTexts::bandWidthsFollowOneRule()
{
    QFETCH(int, kind);
    QFETCH(bool, longCentre);
    QStringList texts;
    for (int cell = 0; cell < 6; ++cell) {
        const bool centre = cell % 3 == 1;
        texts << cellText(cell, centre == longCentre ? 300 : 6);
    }
    QVERIFY(store(texts));
    const QString pdf
        = print(kind, m_dir->filePath(QStringLiteral("band-%1-%2.pdf").arg(kind).arg(longCentre)));
    QVERIFY(!pdf.isEmpty());
    QVector<QRectF> boxes(6);
    for (const KvxTest::PdfWord &word : KvxTest::pdfWords(pdf)) {
        if (word.page != 1 || word.text.size() < 2 || word.text.at(0) != QLatin1Char('Q'))
            continue;
        const int cell = word.text.at(1).unicode() - 'a';
        if (cell >= 0 && cell < 6)
            boxes[cell] |= word.box;
    }
    for (int band = 0; band < 2; ++band) {
        const QRectF left = boxes.at(3 * band);
        const QRectF centre = boxes.at(3 * band + 1);
        const QRectF right = boxes.at(3 * band + 2);
        const QString what = QStringLiteral("%1: left %2..%3, centre %4..%5, right %6..%7")
                                 .arg(band == 0 ? "head" : "foot")
                                 .arg(left.left())
                                 .arg(left.right())
                                 .arg(centre.left())
                                 .arg(centre.right())
                                 .arg(right.left())
                                 .arg(right.right());
        QVERIFY2(!left.isEmpty() && !centre.isEmpty() && !right.isEmpty(), qPrintable(what));
        // The side texts stand at the band's edges.
        const double span = right.right() - left.left();
        if (longCentre) {
            QVERIFY2(centre.width() <= span / 3 + 1, qPrintable(what));
        } else {
            QVERIFY2(left.width() > span / 3 * 1.1, qPrintable(what));
            QVERIFY2(right.width() > span / 3 * 1.1, qPrintable(what));
        }
    }
}

KVX_TEST_MAIN(TstHeadFootTexts, KvxTest::PrintApp)
#include "tst_headfoottexts.moc"

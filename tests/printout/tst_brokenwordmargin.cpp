// A word too long for its column is cut into pieces, and no piece may stand
// past the page's right margin: with the widest left margin, the long German
// compound as a crew's day's work and as a paragraph of its own, in the
// report printout and in the workforce list, at the contents fonts and right
// margins a user may set, every word box of the PDF
// (pdftotext -bbox) lies inside the margins, and the compound is cut
// somewhere, so that the case is really met. A compound after a blank that
// begins a paragraph is cut too and stands inside the margins as well: the
// blank is not set at the start of the broken line.
#include "core/cwjconfig.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const double PointsPerMillimetre = 72.0 / 25.4;
const double A4Width = 595.28;
// Words may stand this far past a margin: the rounding of the margin to
// whole device pixels.
const double Slack = 1.0;
const QString Compound = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapit\u00e4n");

// pdftotext gives a ligature of the font as one character.
QString withoutLigatures(QString text)
{
    text.replace(QChar(0xfb00), QLatin1String("ff"));
    text.replace(QChar(0xfb01), QLatin1String("fi"));
    text.replace(QChar(0xfb02), QLatin1String("fl"));
    text.replace(QChar(0xfb03), QLatin1String("ffi"));
    text.replace(QChar(0xfb04), QLatin1String("ffl"));
    return text;
}
} // namespace

class TstBrokenWordMargin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cutWordInsideTheMargins_data();
    void cutWordInsideTheMargins();
    void blankBeforeCutWord_data();
    void blankBeforeCutWord();

private:
    // Prints the report (or the workforce list of it) into a PDF; empty
    // when nothing was written.
    QString print(bool workforceList);
    // Words of the PDF past the margins; cut: whether compound was cut.
    QStringList wordsOutside(const QString &pdf, double leftEdge, double rightEdge,
                             const QString &compound, bool *cut);
    // Stores the report's progress and its crews' day's work.
    void storeTexts(const QString &progress, const QString &dayWork);
    // Prints and finds the compound cut, and every word inside the margins.
    void printedInsideMargins(bool workforceList, int left, int right, const QString &compound);
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    int m_entry = 0;
};

void TstBrokenWordMargin::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    const QList<int> ids = KvxTest::filledReports(m_document, *m_dir, { 3 });
    QCOMPARE(ids.size(), 1);
    m_entry = ids.last();
}

void TstBrokenWordMargin::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

void TstBrokenWordMargin::cutWordInsideTheMargins_data()
{
    QTest::addColumn<bool>("workforceList");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("right");
    // The default contents font, larger sizes that cut the word in the
    // full-width paragraph too, bold, and a font that joins "ff" into one
    // glyph, so that a cut may fall next to a ligature.
    const QList<QPair<const char *, QFont>> fonts {
        { "Arial 9", QFont(QStringLiteral("Arial"), 9) },
        { "Arial 11", QFont(QStringLiteral("Arial"), 11) },
        { "Arial 12", QFont(QStringLiteral("Arial"), 12) },
        { "Arial 12 bold", QFont(QStringLiteral("Arial"), 12, QFont::Bold) },
        { "Arial 14", QFont(QStringLiteral("Arial"), 14) },
        { "DejaVu Sans 12", QFont(QStringLiteral("DejaVu Sans"), 12) },
    };
    for (bool list : { false, true })
        for (const auto &font : fonts)
            for (int right : { 0, 15, 40 })
                QTest::addRow("%s, %s, right %d mm", list ? "workforce list" : "report", font.first,
                              right)
                    << list << font.second << right;
}

void TstBrokenWordMargin::cutWordInsideTheMargins()
{
    QFETCH(bool, workforceList);
    QFETCH(QFont, font);
    QFETCH(int, right);
    const int left = CWjRanges::PrintoutMargin.maximum;
    CWjConfig *config = CWjConfig::instance();
    config->setLeftMargin(left);
    config->setRightMargin(right);
    config->setContentsFont(font);

    // The compound alone in the progress paragraph, which spans the page
    // beside its label, and inside a long day's work of both crews.
    const QString dayWork = QStringLiteral("Heute war der ") + Compound
        + QStringLiteral(" auf der Baustelle und hat die Anlegestelle besichtigt, danach "
                         "wurde weitergearbeitet.");
    storeTexts(Compound, dayWork);
    if (QTest::currentTestFailed())
        return;
    printedInsideMargins(workforceList, left, right, Compound);
}

void TstBrokenWordMargin::blankBeforeCutWord_data()
{
    QTest::addColumn<bool>("workforceList");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("margin");
    // Sizes and margins where the first piece of the cut compound fills its
    // line to a letter's width and one blank more would reach past it.
    for (bool list : { false, true })
        for (int size : { 9, 10, 11, 12, 14, 18, 24 })
            for (int margin : { -1, 50 })
                QTest::addRow("%s, Arial %d, %s", list ? "workforce list" : "report", size,
                              margin < 0 ? "default margins" : "margins 50 mm")
                    << list << size << margin;
}

void TstBrokenWordMargin::blankBeforeCutWord()
{
    QFETCH(bool, workforceList);
    QFETCH(int, pointSize);
    QFETCH(int, margin);
    CWjConfig *config = CWjConfig::instance();
    const int left = margin < 0 ? CWjConfig::defaultLeftMargin() : margin;
    const int right = margin < 0 ? CWjConfig::defaultRightMargin() : margin;
    config->setLeftMargin(left);
    config->setRightMargin(right);
    config->setContentsFont(QFont(QStringLiteral("Arial"), pointSize));

    // Long enough to be cut in the widest column at the smallest size.
    const QString compound = QStringLiteral(
        "Au\u00dfenwandw\u00e4rmed\u00e4mmverbundsystemanschlussfugendichtungsbandhersteller"
        "innenvereinigungsvorstandsvorsitzendenstellvertreterinnenwahlausschuss");
    // A blank before the compound at a paragraph's start, two after a line
    // break inside the cell, and one after a word that stays on its line.
    const QString progress = QLatin1Char(' ') + compound + QStringLiteral("\n  ") + compound;
    const QString dayWork = QStringLiteral("Heute ") + compound + QStringLiteral("\n ") + compound;
    storeTexts(progress, dayWork);
    if (QTest::currentTestFailed())
        return;
    printedInsideMargins(workforceList, left, right, compound);
}

void TstBrokenWordMargin::storeTexts(const QString &progress, const QString &dayWork)
{
    QSqlQuery q(*KVXDocument::database());
    const QList<QPair<QString, QString>> updates {
        { QStringLiteral("UPDATE entry SET progress = :t WHERE id = :id"), progress },
        { QStringLiteral("UPDATE entry_workforce SET comment = :t WHERE entry_id = :id"), dayWork },
    };
    for (const auto &update : updates) {
        QVERIFY(q.prepare(update.first));
        q.bindValue(QStringLiteral(":t"), update.second);
        q.bindValue(QStringLiteral(":id"), m_entry);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    m_document->modelEntryAll()->select();
}

void TstBrokenWordMargin::printedInsideMargins(bool workforceList, int left, int right,
                                               const QString &compound)
{
    const QString out = print(workforceList);
    QVERIFY(!out.isEmpty());
    const double leftEdge = left * PointsPerMillimetre;
    const double rightEdge = A4Width - right * PointsPerMillimetre;
    bool cut = false;
    const QStringList faults = wordsOutside(out, leftEdge, rightEdge, compound, &cut);
    QVERIFY2(cut, "the compound was nowhere cut");
    if (!faults.isEmpty())
        m_dir->setAutoRemove(false);
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("outside %1-%2 pt in %3:\n")
                            .arg(leftEdge, 0, 'f', 2)
                            .arg(rightEdge, 0, 'f', 2)
                            .arg(out)
                        + faults.mid(0, 12).join(QLatin1Char('\n'))));
}

QString TstBrokenWordMargin::print(bool workforceList)
{
    const QString out = m_dir->filePath(QStringLiteral("bericht.pdf"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    if (workforceList) {
        // The chosen report, sorted by date, as the list dialog asks.
        QBitArray scope(3);
        scope.setBit(0);
        scope.setBit(1);
        QBitArray sort(2);
        sort.setBit(0);
        CWjPrintoutTimeRecording printout(nullptr, m_entry, QList<int>());
        if (printout.print(true, scope, sort, false, QDate(), QDate(), {}, Qt::Checked, out)
            != KVXReportListPrintout::PrintResult::Printed)
            return QString();
    } else {
        CWjPrintoutReport printout(nullptr, { m_entry });
        printout.print(PrintoutPdf, out, false);
        if (!printout.output_written())
            return QString();
    }
    return out;
}

QStringList TstBrokenWordMargin::wordsOutside(const QString &pdf, double leftEdge, double rightEdge,
                                              const QString &compound, bool *cut)
{
    QStringList faults;
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    if (words.size() <= 5)
        faults << QStringLiteral("only %1 words read").arg(words.size());
    for (const KvxTest::PdfWord &word : words) {
        const QString text = withoutLigatures(word.text);
        if (text.size() >= 2 && text.size() < compound.size() && compound.startsWith(text))
            *cut = true;
        if (word.box.left() < leftEdge - Slack || word.box.right() > rightEdge + Slack)
            faults << QStringLiteral("\"%1\" on page %2 from %3 to %4 pt")
                          .arg(word.text)
                          .arg(word.page)
                          .arg(word.box.left(), 0, 'f', 2)
                          .arg(word.box.right(), 0, 'f', 2);
    }
    return faults;
}

KVX_TEST_MAIN(TstBrokenWordMargin, KvxTest::PrintApp)
#include "tst_brokenwordmargin.moc"

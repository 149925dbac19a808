// A long person type of the time recording is cut after whole characters in
// both printouts that show it, the report printout and the workforce list:
// an accent stays on its letter or goes with it, and a character of two
// code units is never halved.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Stores a person type in the one recording row that reads "Maurer", prints it to PDF by one of
// two routes and searches the extracted text for the expected form. Before each data row init
// opens a new document and fills one report, so the update finds its original value again; the
// report's id is what both printouts are given. The enum selects the route and passes through the
// data table as an int.
enum Printout { Report, WorkforceList };
// 21 code units before the character the old cut at 22 split.
const QString Start = QStringLiteral("Facharbeiter Hochbaus");
} // namespace

class TstPersonTypeCut : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cutAfterWholeCharacters_data();
    void cutAfterWholeCharacters();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    int m_entry = 0;
};

void TstPersonTypeCut::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    const QList<int> ids = KvxTest::filledReports(m_document, *m_dir, { 12 });
    // Also guards first(), which must not be called on an empty list.
    QCOMPARE(ids.size(), 1);
    m_entry = ids.first();
}

void TstPersonTypeCut::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

void TstPersonTypeCut::cutAfterWholeCharacters_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("printed");
    // With room for 22 code units, the 21 of Start leave one. The accented e and the emoji need
    // two each, so they go entirely; the plain e fits and stays. The last text has 14 units and is
    // printed unchanged, without dots.
    const QList<QPair<QString, QString>> types {
        { Start + QStringLiteral("e\u0301r Kolonne Nord"), Start + QStringLiteral("...") },
        { Start + QStringLiteral("\U0001F477 Kolonne Nord"), Start + QStringLiteral("...") },
        { Start + QStringLiteral("er Kolonne Nord"), Start + QStringLiteral("e...") },
        { QStringLiteral("Maurer, Helfer"), QStringLiteral("Maurer, Helfer") },
    };
    // Crosses both printouts with the four texts, giving eight rows.
    for (int printout : { int(Report), int(WorkforceList) })
        for (int i = 0; i < types.size(); ++i)
            QTest::addRow("%s, type %d", printout == Report ? "report printout" : "workforce list",
                          i)
                << printout << types.at(i).first << types.at(i).second;
}

void TstPersonTypeCut::cutAfterWholeCharacters()
{
    QFETCH(int, printout);
    QFETCH(QString, type);
    QFETCH(QString, printed);
    QSqlQuery q(*KVXDocument::database());
    QVERIFY(q.prepare(QStringLiteral("UPDATE entry_time_recording SET person_type = :type "
                                     "WHERE person_type = 'Maurer'")));
    q.bindValue(QStringLiteral(":type"), type);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // Exactly one row must change; with none, the printout would still show the old type.
    QCOMPARE(q.numRowsAffected(), 1);

    const QString pdf = m_dir->filePath(QStringLiteral("ausdruck.pdf"));
    bool written = false;
    if (printout == Report) {
        CWjPrintoutReport report(nullptr, { m_entry });
        report.print(PrintoutPdf, pdf, false);
        written = report.output_written();
    } else {
        KVXFileDialog::Recorder dialogs;
        // Queued before print() runs, so that a file dialog finds its answer waiting.
        dialogs.queueAnswer(pdf);
        CWjPrintoutTimeRecording list(nullptr, m_entry, QList<int>());
        // A QBitArray starts with all bits off, so only bit 1 of the scope is set and both sort
        // bits stay clear.
        QBitArray scope(3);
        scope.setBit(1);
        QBitArray sort(2);
        written = list.print(true, scope, sort, false, QDate(), QDate(), QList<int>(),
                             Qt::Unchecked, pdf)
            == KVXReportListPrintout::PrintResult::Printed;
    }
    QVERIFY2(written, qPrintable(m_messages->lastText()));
    // An accented letter can come back as one code point or as letter plus accent; composing both
    // sides makes them comparable.
    const QString text = KvxTest::pdfText(pdf).normalized(QString::NormalizationForm_C);
    // White space or an end of the text must stand on both sides, so "Hochbause..." does not pass
    // for "Hochbaus...". Escaping keeps the dots literal.
    const QRegularExpression word(
        QStringLiteral("(^|\\s)%1(\\s|$)")
            .arg(QRegularExpression::escape(printed.normalized(QString::NormalizationForm_C))));
    QVERIFY2(text.contains(word), qPrintable(text));
    // Half of a surrogate pair is not valid text and usually decodes to U+FFFD, so this catches a
    // split character anywhere in the PDF.
    QVERIFY2(!text.contains(QChar(QChar::ReplacementCharacter)), qPrintable(text));
}

KVX_TEST_MAIN(TstPersonTypeCut, KvxTest::PrintApp)
#include "tst_persontypecut.moc"

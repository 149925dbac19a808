// OK in the page-margin dialog reaches the next printout: a report printed
// after the dialog stands where the new margins put it, and Cancel leaves
// the next printout where it was.
#include "core/cwjconfig.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintout.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintoutsettings.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Prints one report to PDF, answers the margin dialog, prints it again and compares where the text
// of page one starts and ends. Qt Test runs init and cleanup around every data row, so a row's two
// printouts share one document and folder, which the next row does not see. The configuration is a
// singleton that outlives the rows, so init sets all four margins again. Expected shifts are
// worked out in millimetres from init's values and converted to the points of the PDF boxes: 72 to
// the inch of 25.4 mm.
const double PointsPerMillimetre = 72.0 / 25.4;

// Where the text of the first page starts, and where the footer's right text
// (a new document's web address) ends, in PDF points.
QPair<double, double> textEdges(const QString &pdf)
{
    // Both start values lie off any page. If the web address is not found, the right edge stays
    // negative, which the caller's check for a positive value catches.
    double left = 1e9;
    double right = -1e9;
    for (const KvxTest::PdfWord &word : KvxTest::pdfWords(pdf)) {
        if (word.page != 1)
            continue;
        left = qMin(left, word.box.left());
        if (word.text == QLatin1String("www.tarnholm.example"))
            right = word.box.right();
    }
    return qMakePair(left, right);
}
} // namespace

class TstMarginsPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogMovesTheNextPrintout_data();
    void dialogMovesTheNextPrintout();

private:
    // Returns the path of the PDF, or an empty string if the printout reports no output. Each call
    // within a row needs its own name, or the second print would target the first file.
    QString printReport(const QString &name);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstMarginsPrint::init()
{
    CWjConfig *config = CWjConfig::instance();
    config->setLeftMargin(20);
    config->setRightMargin(15);
    config->setTopMargin(10);
    config->setBottomMargin(15);
    config->writeSettings();
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    reports->setFieldData(0, QStringLiteral("progress"),
                          QStringLiteral("Bodenplatte betoniert, Schalung der Wände gestellt"));
    QVERIFY(reports->submitAll());
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstMarginsPrint::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::shown(m_document->close());
    delete m_document;
    m_document = nullptr;
    // Must come before the delete, because the destructor removes the folder. After a failure the
    // PDFs stay on disk for inspection.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

QString TstMarginsPrint::printReport(const QString &name)
{
    const QString out = m_dir->filePath(name);
    const int id = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    CWjPrintoutReport printout(nullptr, { id });
    printout.print(PrintoutPdf, out, false);
    return printout.output_written() ? out : QString();
}

void TstMarginsPrint::dialogMovesTheNextPrintout_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("ok");
    // 45 against init's 20 should move the text start right by 25 mm, about 70.9 pt.
    QTest::newRow("wider left margin") << 45 << 15 << true;
    QTest::newRow("narrower left margin") << 5 << 15 << true;
    QTest::newRow("wider right margin") << 20 << 40 << true;
    // Both values differ from init's, so a cancelled dialog that still changed either margin would
    // show.
    QTest::newRow("cancelled") << 45 << 40 << false;
}

void TstMarginsPrint::dialogMovesTheNextPrintout()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, ok);
    const QString before = printReport(QStringLiteral("vorher.pdf"));
    QVERIFY(!before.isEmpty());
    const QPair<double, double> edgesBefore = textEdges(before);
    QVERIFY(edgesBefore.second > 0);

    bool answered = false;
    // Has to be set up before exec(), which blocks until the dialog closes.
    KvxTest::whenModal<CWjPrintoutSettings>([&](CWjPrintoutSettings *dialog) {
        answered = true;
        dialog->left_spin->setValue(left);
        dialog->right_spin->setValue(right);
        (ok ? dialog->ok_button : dialog->cancel_button)->click();
    });
    CWjPrintoutSettings dialog;
    dialog.exec();
    // Without this the cancelled row could pass although nobody had touched the dialog.
    QVERIFY(answered);

    const QString after = printReport(QStringLiteral("nachher.pdf"));
    QVERIFY(!after.isEmpty());
    const QPair<double, double> edgesAfter = textEdges(after);
    // The 20 here and the 15 below repeat init's margins and must change with them.
    const double leftShift = ok ? (left - 20) * PointsPerMillimetre : 0.0;
    QVERIFY2(qAbs(edgesAfter.first - edgesBefore.first - leftShift) < 2.0,
             qPrintable(QStringLiteral("text starts at %1 pt, was %2 pt, expected a shift of %3")
                            .arg(edgesAfter.first)
                            .arg(edgesBefore.first)
                            .arg(leftShift)));
    // The sign is reversed: a wider right margin pulls the text end left, so 40 gives (15 - 40)
    // mm, about -70.9 pt.
    const double rightShift = ok ? (15 - right) * PointsPerMillimetre : 0.0;
    QVERIFY2(qAbs(edgesAfter.second - edgesBefore.second - rightShift) < 2.0,
             qPrintable(QStringLiteral("text ends at %1 pt, was %2 pt, expected a shift of %3")
                            .arg(edgesAfter.second)
                            .arg(edgesBefore.second)
                            .arg(rightShift)));
}

KVX_TEST_MAIN(TstMarginsPrint, KvxTest::PrintApp)
#include "tst_marginsprint.moc"

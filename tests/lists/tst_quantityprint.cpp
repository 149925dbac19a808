// A building material's quantity prints in the locale's form whatever its
// size, in the report printout and in the list of building materials alike:
// whole numbers without decimals and grouped in thousands, others with two
// decimals, and a text that is no number as it was typed.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjtablelists.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Stores one building material per test row and looks for its quantity in the text of the finished
// PDF. The init slot opens a new document, records message boxes instead of showing them and
// remembers the report's id. The test then inserts a row for that report, print writes the chosen
// printout, and the extracted text must hold the material, the quantity and the unit in one piece.
// Both printouts run through the same table of values, so a difference between them fails one row.
// Each row has its own document, which lets the insert reuse id 41.
enum Printout { Report, MaterialList };
}

class TstQuantityPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quantityInTheLocalesForm_data();
    void quantityInTheLocalesForm();

private:
    QString print(int printout);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    int m_entry = 0;
};

void TstQuantityPrint::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QSqlQuery q(QStringLiteral("SELECT max(id) FROM entry"), *KVXDocument::database());
    QVERIFY(q.next());
    m_entry = q.value(0).toInt();
}

void TstQuantityPrint::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Returns an empty path where nothing was written; the test turns that into a failure that shows
// the last recorded message.
QString TstQuantityPrint::print(int printout)
{
    const QString pdf = m_dir->filePath(QStringLiteral("ausdruck.pdf"));
    if (printout == Report) {
        CWjPrintoutReport report(nullptr, { m_entry });
        report.print(PrintoutPdf, pdf, false);
        return report.output_written() ? pdf : QString();
    }
    // The recorder must exist and hold the path before run asks for a file name.
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(pdf);
    CWjTableLists::Options options;
    // The inserted row names no company, and without this bit the list takes only rows that have
    // one.
    options.scope.setBit(1);
    const CWjTableLists::Result result = CWjTableLists::run(
        CWjTableLists::Materials, nullptr, m_entry, options, true, QStringLiteral("Baustoffe"));
    return result.written ? pdf : QString();
}

void TstQuantityPrint::quantityInTheLocalesForm_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("printed");
    // The decimals follow from the value, not from its type: 1000.0 prints as 1.000, but 1000.5 as
    // 1.000,50. A plain QString::number with its six digits would make 1e+06 of the first value
    // and 1.23457e+06 of the fourth. The text "ca. 5" still gets its unit.
    const QList<QPair<QVariant, QString>> quantities {
        { 1000000.0, QStringLiteral("1.000.000 t") },
        { 1000.0, QStringLiteral("1.000 t") },
        { 1000.5, QStringLiteral("1.000,50 t") },
        { 1234567.5, QStringLiteral("1.234.567,50 t") },
        { 1e15, QStringLiteral("1.000.000.000.000.000 t") },
        { 12.5, QStringLiteral("12,50 t") },
        { -3.0, QStringLiteral("-3 t") },
        { QStringLiteral("ca. 5"), QStringLiteral("ca. 5 t") },
    };
    for (int printout : { int(Report), int(MaterialList) })
        for (const auto &quantity : quantities)
            QTest::addRow("%s, %s", printout == Report ? "report printout" : "material list",
                          qPrintable(quantity.first.toString()))
                << printout << quantity.first << quantity.second;
}

void TstQuantityPrint::quantityInTheLocalesForm()
{
    QFETCH(int, printout);
    QFETCH(QVariant, stored);
    QFETCH(QString, printed);
    KvxTest::insertRow(QStringLiteral("entry_constructionmaterial"),
                       { { "id", 41 },
                         { "entry_id", m_entry },
                         { "material", QStringLiteral("Kies") },
                         { "quantity", stored },
                         { "unit", QStringLiteral("t") },
                         { "process", QStringLiteral("") },
                         { "material_temperature", 0 },
                         { "conditions", QStringLiteral("") },
                         { "workflow", QStringLiteral("") },
                         { "note", QStringLiteral("") } });
    const QString pdf = print(printout);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_messages->lastText()));
    // Where the PDF breaks a line depends on the layout. Folding all white space to single spaces
    // lets the expected text match across a wrapped line.
    const QString text = KvxTest::pdfText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("Kies, ") + printed), qPrintable(text));
    // Searches the whole printout, so an exponent also fails the row when it stands away from the
    // material.
    QVERIFY2(!text.contains(QStringLiteral("e+")), qPrintable(text));
}

KVX_TEST_MAIN(TstQuantityPrint, KvxTest::PrintApp)
#include "tst_quantityprint.moc"

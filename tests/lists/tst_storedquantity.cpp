// A building material's stored quantity shows alike wherever it shows: the
// report printout, the list of building materials, the script printout and
// the report's table. A text typed into the quantity prints as it stands, a
// large number grouped, a small one never as zero, and a huge one without
// digits the value never had.
#include "core/kvxfiledialog.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "lists/cwjtablelists.h"
#include "tests/common/pdfreader.h"
#include "tests/common/printedreport.h"
#include "tests/common/scriptprint.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "widgets/kvxitemdelegate.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts one stored quantity through four ways of showing it and compares each with the same
// expected text. For the three printouts, print writes a PDF and returns its text, in which the
// quantity must stand between the material and the unit. The table view needs no PDF: the test
// loads the report's model, gives a delegate the field type of the column and asks it for the text
// of the cell. The inherited fixture opens and closes the report around every row, so each insert
// finds id 41 free.
enum User { Report, MaterialList, Script, TableView };

// Lets the test read the text a cell is drawn with.
class CellProbe : public KVXItemDelegate
{
public:
    using KVXItemDelegate::KVXItemDelegate;
    // Fills a style option the way a delegate does before it paints. A cell without the HasDisplay
    // feature draws no text, whatever the option's text holds, and so gives an empty string here.
    QString drawnText(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.features.testFlag(QStyleOptionViewItem::HasDisplay) ? option.text : QString();
    }
};

} // namespace

// The base class brings the open report: m_dir, m_document, m_entry, m_messages and printReport
// all come from it.
class TstStoredQuantity : public QObject, protected KvxTest::PrintedReport
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quantityShowsAlike_data();
    void quantityShowsAlike();

private:
    QString print(int user);
};

void TstStoredQuantity::init()
{
    openPrintedReport();
}

void TstStoredQuantity::cleanup()
{
    closePrintedReport();
}

// The printout's text; empty where nothing was written.
QString TstStoredQuantity::print(int user)
{
    const QString pdf = m_dir->filePath(QStringLiteral("ausdruck%1.pdf").arg(user));
    bool written = false;
    if (user == Report) {
        written = printReport(pdf);
    } else if (user == MaterialList) {
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(pdf);
        CWjTableLists::Options options;
        options.scope.setBit(1);
        written = CWjTableLists::run(CWjTableLists::Materials, nullptr, m_entry, options, true,
                                     QStringLiteral("Baustoffe"))
                      .written;
    } else {
        // Only Script arrives here, because the test handles TableView itself and returns before
        // it would call print.
        written = KvxTest::printByScript(ScriptPrintEntries, m_document, { m_entry }, pdf);
    }
    return written ? KvxTest::pdfText(pdf).simplified() : QString();
}

void TstStoredQuantity::quantityShowsAlike_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    // The two texts must come back untouched: "1,5" does not become "1,50". Two fixed decimals
    // would turn 0.004 into 0,00, so small values keep the digits they need. 1e300 stays in
    // exponent form, since writing it out would take 301 digits, nearly all of them invented.
    const QList<QPair<QVariant, QString>> quantities {
        { QStringLiteral("2 Paletten"), QStringLiteral("2 Paletten") },
        { QStringLiteral("1,5"), QStringLiteral("1,5") },
        { 1000000.0, QStringLiteral("1.000.000") },
        { 1234567.5, QStringLiteral("1.234.567,50") },
        { 12.5, QStringLiteral("12,50") },
        { 1e-7, QStringLiteral("0,0000001") },
        { 0.004, QStringLiteral("0,004") },
        { 1e300, QStringLiteral("1e+300") },
    };
    const QList<QPair<int, const char *>> users { { Report, "report printout" },
                                                  { MaterialList, "material list" },
                                                  { Script, "script printout" },
                                                  { TableView, "table view" } };
    for (const auto &user : users)
        for (const auto &quantity : quantities)
            QTest::addRow("%s, %s", user.second, qPrintable(quantity.first.toString()))
                << user.first << quantity.first << quantity.second;
}

void TstStoredQuantity::quantityShowsAlike()
{
    QFETCH(int, user);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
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
    if (user == TableView) {
        KVXSqlTableModel *model = m_document->modelEntryConstructionmaterial(m_entry);
        model->select();
        // The cell is read from row 0 below, so the inserted row has to be the only one.
        QCOMPARE(model->rowCount(), 1);
        CellProbe delegate(0);
        delegate.setFieldType(model, QStringLiteral("quantity"), KVXItemDelegate::Decimal);
        const QModelIndex cell = model->fieldModelIndex(0, QStringLiteral("quantity"));
        QCOMPARE(delegate.drawnText(cell), shown);
        // The text painted and the text the delegate reports for the cell are separate calls and
        // must agree.
        QCOMPARE(delegate.shownText(cell), shown);
        return;
    }
    const QString text = print(user);
    QVERIFY2(!text.isEmpty(), qPrintable(m_messages->lastText()));
    const int at = text.indexOf(QStringLiteral("Kies, "));
    // Logs the place for comparison by eye. If the material is missing, indexOf gives -1 and the
    // start of the text is logged instead.
    qInfo("%s", qPrintable(text.mid(at, 40)));
    // The material before and the unit after pin down both ends: a number with extra digits, such
    // as 12,500 for 12,50, does not match.
    QVERIFY2(text.contains(QStringLiteral("Kies, ") + shown + QStringLiteral(" t")),
             qPrintable(text));
}

KVX_TEST_MAIN(TstStoredQuantity, KvxTest::PrintApp)
#include "tst_storedquantity.moc"

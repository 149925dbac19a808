// The output format tab of the project data dialog: the formats read from
// and written to "CompanyOutputFormats", the factory defaults, the previews,
// and what "Abbrechen" and Escape (the same) do to an edited format.
#include "core/companyoutputformat.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>

// Builds the project data dialog over emptied settings, works its controls by object name, and
// compares three sides of one format: the getters, the preview line and the stored keys. Each test
// row starts with a new document and no stored format. Tests that need OK, "Abbrechen" or Escape
// go through runDialog(), which acts from inside the modal loop; the others read the dialog as
// constructed. Settings a test depends on are written before the dialog is built. A combo box
// index is the same number as its getter returns, with 0 for an empty position.
class TstCompanyFormatEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingStored();
    void defaultsAndOkWriteTheKeys();
    void personPreview_data();
    void personPreview();
    void cancelAndEscapeRestore_data();
    void cancelAndEscapeRestore();
    void unknownStoredNameReadsEmpty();

private:
    KVXDocument *m_document = nullptr;
    void runDialog(KVXProjectDataWidget &dialog, const std::function<void()> &action);
    // Both the widget type and the object name must match, and callers use the result unchecked,
    // so a control renamed in the dialog has to be renamed here too.
    template<typename T> static T *child(KVXProjectDataWidget &dialog, const char *name)
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }
    static QString preview(KVXProjectDataWidget &dialog, int format)
    {
        return child<QLineEdit>(dialog, format == 2 ? "ldtFormat2Example" : "ldtFormat1Example")
            ->text();
    }
};

void TstCompanyFormatEditor::init()
{
    // Cleared before any dialog exists, so that no format stored by an earlier row is picked up.
    QSettings().clear();
    // Without a document the dialog is disabled.
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
}

void TstCompanyFormatEditor::cleanup()
{
    KvxTest::shown(m_document->close());
    delete m_document;
    m_document = nullptr;
}

// Runs the action while the dialog is modal. The zero timer is queued first and fires once exec()
// spins its event loop, so the references it captures are still alive. A failed QCOMPARE inside
// the action leaves only the action; the reject() after it still closes the dialog, otherwise
// exec() would never return.
void TstCompanyFormatEditor::runDialog(KVXProjectDataWidget &dialog,
                                       const std::function<void()> &action)
{
    QTimer::singleShot(0, [&]() {
        action();
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.slotDocumentOpened(m_document);
    dialog.setCurrentTab(2);
    dialog.exec();
}

void TstCompanyFormatEditor::nothingStored()
{
    KVXProjectDataWidget dialog;
    // With the preview below this shows what the indexes mean: 3 is the last name, 4 the company,
    // 1 the type. The leading 0 adds neither text nor a separator, and the rest are joined by two
    // spaces.
    QCOMPARE(QList<int>({ companyOutputFormat2FieldIdx1(), companyOutputFormat2FieldIdx2(),
                          companyOutputFormat2FieldIdx3(), companyOutputFormat2FieldIdx4() }),
             QList<int>({ 0, 3, 4, 1 }));
    QCOMPARE(QList<int>({ companyOutputFormat1FieldIdx1(), companyOutputFormat1FieldIdx2(),
                          companyOutputFormat1FieldIdx3() }),
             QList<int>({ 0, 4, 1 }));
    QVERIFY(!companyOutputFormat2Field3InBrackets() && !companyOutputFormat2Field4InBrackets());
    QVERIFY(!companyOutputFormat1Field2InBrackets() && !companyOutputFormat1Field3InBrackets());
    QCOMPARE(preview(dialog, 2), QStringLiteral("Mustermann  Musterbau GmbH  Architekt"));
    QCOMPARE(preview(dialog, 1), QStringLiteral("Musterbau GmbH  Architekt"));
    QCOMPARE(child<QComboBox>(dialog, "cbxFormat2Field4")->currentText(),
             QStringLiteral("Typ/Gewerk"));
    // Indexes 0 to 11, the empty entry included.
    QCOMPARE(child<QComboBox>(dialog, "cbxFormat2Field1")->count(), 12);
}

void TstCompanyFormatEditor::defaultsAndOkWriteTheKeys()
{
    KVXProjectDataWidget dialog;
    runDialog(dialog, [&]() {
        // Moves both formats away from their defaults, so that the two default buttons have
        // something to undo.
        child<QComboBox>(dialog, "cbxFormat2Field1")->setCurrentIndex(7);
        child<QComboBox>(dialog, "cbxFormat1Field3")->setCurrentIndex(11);
        child<QPushButton>(dialog, "pbFormat2Defaults")->click();
        child<QPushButton>(dialog, "pbFormat1Defaults")->click();
        // The factory defaults are not the same as nothing stored: the fields match, but the last
        // one is now in brackets.
        QCOMPARE(preview(dialog, 2), QStringLiteral("Mustermann  Musterbau GmbH  (Architekt)"));
        QCOMPARE(preview(dialog, 1), QStringLiteral("Musterbau GmbH  (Architekt)"));
        child<QPushButton>(dialog, "pushButtonOk")->click();
    });
    QSettings settings;
    settings.beginGroup(QStringLiteral("CompanyOutputFormats"));
    // Fields are stored by name, not by index. The list is in sorted order, where "format1Field2="
    // comes before "format1Field2InBrackets" because '=' sorts before 'I'. Comparing whole lists
    // also catches a key too many.
    const QStringList expected {
        "format1Field1=empty",    "format1Field2=company",        "format1Field2InBrackets=false",
        "format1Field3=type",     "format1Field3InBrackets=true", "format2Field1=empty",
        "format2Field2=lastname", "format2Field3=company",        "format2Field3InBrackets=false",
        "format2Field4=type",     "format2Field4InBrackets=true",
    };
    QStringList stored;
    for (const QString &key : settings.allKeys())
        stored << key + QLatin1Char('=') + settings.value(key).toString();
    stored.sort();
    QCOMPARE(stored, expected);
    QVERIFY(companyOutputFormat2Field4InBrackets());
    QVERIFY(companyOutputFormat1Field3InBrackets());
}

void TstCompanyFormatEditor::personPreview_data()
{
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<bool>("brackets3");
    QTest::addColumn<bool>("brackets4");
    QTest::addColumn<QString>("expected");
    QTest::newRow("every position empty") << QList<int> { 0, 0, 0, 0 } << true << true << "";
    // A bracket switched on for an empty position leaves no trace: field 4 is 0, so only the
    // company gets a pair.
    QTest::newRow("3 and 4 bracketed, 4 empty")
        << QList<int> { 0, 3, 4, 0 } << true << true << "Mustermann  (Musterbau GmbH)";
    QTest::newRow("only 3 bracketed")
        << QList<int> { 0, 3, 4, 1 } << true << false << "Mustermann  (Musterbau GmbH)  Architekt";
    // When both are bracketed and filled, one pair encloses them and a comma joins them:
    // "(Musterbau GmbH,  Architekt)" instead of two pairs.
    QTest::newRow("3 and 4 share one pair")
        << QList<int> { 0, 3, 4, 1 } << true << true << "Mustermann  (Musterbau GmbH,  Architekt)";
    // Here 2 is the first name and 6 the postcode. The empty third position drops out and the
    // bracket of the fourth stands alone.
    QTest::newRow("4 bracketed, 3 empty")
        << QList<int> { 2, 3, 0, 6 } << false << true << "Erika  Mustermann  (12345)";
}

void TstCompanyFormatEditor::personPreview()
{
    QFETCH(QList<int>, fields);
    QFETCH(bool, brackets3);
    QFETCH(bool, brackets4);
    QFETCH(QString, expected);
    KVXProjectDataWidget dialog;
    // Positions count from 1 in the object names and from 0 in the list.
    for (int i = 0; i < 4; ++i)
        child<QComboBox>(dialog, qPrintable(QStringLiteral("cbxFormat2Field%1").arg(i + 1)))
            ->setCurrentIndex(fields.at(i));
    child<QCheckBox>(dialog, "chbxFormat2Field3InBrackets")->setChecked(brackets3);
    child<QCheckBox>(dialog, "chbxFormat2Field4InBrackets")->setChecked(brackets4);
    QCOMPARE(preview(dialog, 2), expected);
    // In force at once, before any "OK".
    QCOMPARE(companyOutputFormat2FieldIdx4(), fields.at(3));
    QCOMPARE(companyOutputFormat2Field3InBrackets(), brackets3);
}

void TstCompanyFormatEditor::cancelAndEscapeRestore_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Escape") << true;
}

void TstCompanyFormatEditor::cancelAndEscapeRestore()
{
    QFETCH(bool, escape);
    // Differs from the value used when nothing is stored, the company, so a cancel that fell back
    // to that value would be noticed.
    QSettings().setValue(QStringLiteral("CompanyOutputFormats/format1Field2"),
                         QStringLiteral("lastname"));
    KVXProjectDataWidget dialog;
    QCOMPARE(companyOutputFormat1FieldIdx2(), int(CompanyFieldLastname));
    runDialog(dialog, [&]() {
        child<QComboBox>(dialog, "cbxFormat1Field2")->setCurrentIndex(CompanyFieldCity);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            child<QPushButton>(dialog, "pushButtonCancel")->click();
    });
    // An int, because QCOMPARE wants both sides to have the same type and the getter does not
    // return the enum.
    const int expected = CompanyFieldLastname;
    QCOMPARE(companyOutputFormat1FieldIdx2(), expected);
    QCOMPARE(child<QComboBox>(dialog, "cbxFormat1Field2")->currentIndex(), expected);
    // Fields 0, 3 and 1 without brackets: only the second was stored, the others read as if
    // nothing were.
    QCOMPARE(preview(dialog, 1), QStringLiteral("Mustermann  Architekt"));
    QCOMPARE(QSettings().value(QStringLiteral("CompanyOutputFormats/format1Field2")).toString(),
             QStringLiteral("lastname"));
}

// A name that is not known differs from a missing key: without the key this position reads 3, with
// "nachname" it reads 0.
void TstCompanyFormatEditor::unknownStoredNameReadsEmpty()
{
    QSettings().setValue(QStringLiteral("CompanyOutputFormats/format2Field2"),
                         QStringLiteral("nachname"));
    KVXProjectDataWidget dialog;
    QCOMPARE(companyOutputFormat2FieldIdx2(), 0);
    QCOMPARE(child<QComboBox>(dialog, "cbxFormat2Field2")->currentText(),
             QStringLiteral("- leer -"));
}

KVX_TEST_MAIN(TstCompanyFormatEditor, KvxTest::DocumentApp)
#include "tst_companyformateditor.moc"

// The list dialog: its first use, the enable rules, the choices it keeps
// under "MangelPrintDialog", the company ids it hands over, and that filling
// it leaves the document unmodified.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjmangellistedialog.h"
#include "platform/kvxopener.h"
#include "tests/common/documentfixture.h"
#include "tests/common/listfixture.h"
#include "tests/common/testmain.h"
#include "widgets/kvxdateedit.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Drives the list dialog through its widgets and reads the outcome back from the settings group,
// the recorded messages, the printed PDF or a second dialog opened on the same settings. init()
// gives each test an empty settings group, a new document with the list fixture and a message
// recorder; cleanup() takes the recorder and document down again. Tests that print queue a file
// name first, since the click on the print button runs the whole job before it returns. List rows
// are looked up by their exact text, and a text without a row yields null.
QListWidgetItem *itemOf(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Key names come back relative to the group, so "fromDate" rather than
// "MangelPrintDialog/fromDate"; the list is empty while nothing has been stored.
QStringList dialogKeys()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MangelPrintDialog"));
    return settings.allKeys();
}
} // namespace

// Qt Test calls the private slots by name: a _data slot once before its test, init() and cleanup()
// around every single data row.
class TstListDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstUse_data();
    void firstUse();
    void companyFilterExcludesWithoutCompany_data();
    void companyFilterExcludesWithoutCompany();
    void printingKeepsTheChoices();
    void noCompanyChosen();
    void sameNameGathersEveryRow();
    void openAndCancelLeavesDocumentUnmodified();
    void companiesFillOncePerOpening();
    void fileNames();

private:
    // Set by openNewDocument() and handed back to closeDocument(), both through init() and
    // cleanup().
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstListDialog::init()
{
    // Settings outlive a test, so choices kept by an earlier one would otherwise pass for
    // first-use defaults.
    QSettings().remove(QStringLiteral("MangelPrintDialog"));
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    QVERIFY(KvxTest::loadListFixture());
    // Wipes any mark the set-up left, so that a mark found later stems from the dialog.
    clearDocumentModified();
    // Created last, so requests() holds no message from the set-up.
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstListDialog::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

void TstListDialog::firstUse_data()
{
    QTest::addColumn<int>("kind");
    // The numbers are cast to CWjTableLists::Kind in firstUse(), which expects the report style
    // from 8 upwards.
    QTest::newRow("deficiencies") << 0;
    QTest::newRow("workforce") << 8;
    QTest::newRow("equipment") << 9;
}

void TstListDialog::firstUse()
{
    QFETCH(int, kind);
    CWjMangelListeDialog dialog(nullptr, 201, static_cast<CWjTableLists::Kind>(kind), true);
    // A child widget's isVisible() is false until its window is shown, so the visibility checks
    // below depend on this call.
    dialog.show();
    QVERIFY(dialog.currentReportRadio->isChecked());
    QVERIFY(!dialog.allReportsRadio->isChecked());
    QVERIFY(!dialog.onlyCompanyCheck->isChecked());
    QVERIFY(!dialog.withoutCompanyCheck->isChecked());
    QVERIFY(!dialog.dateFilterCheck->isChecked());
    QVERIFY(!dialog.fromDateEdit->isEnabled());
    QCOMPARE(dialog.fromDateEdit->property("date").toDate(), QDate::currentDate());
    QVERIFY(dialog.sortByDateRadio->isChecked());
    QVERIFY(dialog.ascendingRadio->isChecked());
    QVERIFY(!dialog.companyList->isEnabled());
    // Kind 8 gives true: the extra company list is offered and checked, and sorting by company is
    // hidden. Kind 0 gives the reverse on each of these lines.
    const bool reportStyle = kind >= 8;
    QCOMPARE(dialog.companyListOutputCheck->isVisible(), reportStyle);
    QCOMPARE(dialog.companyListOutputCheck->isChecked(), reportStyle);
    QCOMPARE(dialog.companyListOutput != 0, reportStyle);
    QCOMPARE(dialog.sortByCompanyRadio->isVisible(), !reportStyle);
    // Companies of the second list only, with the type in brackets.
    QCOMPARE(dialog.companyList->count(), 3);
    QVERIFY(itemOf(dialog.companyList, QStringLiteral("Tiefbau Nord (Erdbau)")));
    if (kind == 9)
        QCOMPARE(dialog.companyListOutputCheck->text(),
                 QStringLiteral("&Zusätzliche Firmenliste mit Gesamtleistungszeiten"));

    // Optional picture for a person to look at; without the variable nothing is written, and the
    // test result does not depend on it.
    if (kind == 9 && !qEnvironmentVariableIsEmpty("KVX_SCREENSHOT_DIR"))
        dialog.grab().save(QDir(qEnvironmentVariable("KVX_SCREENSHOT_DIR"))
                               .filePath(QStringLiteral("listdialog-kind9.png")));
}

void TstListDialog::companyFilterExcludesWithoutCompany_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("exclusive");
    // The second value says whether the company filter must switch the "without company" box off.
    QTest::newRow("deficiencies") << 0 << false;
    QTest::newRow("workforce") << 8 << true;
    QTest::newRow("equipment") << 9 << true;
}

void TstListDialog::companyFilterExcludesWithoutCompany()
{
    QFETCH(int, kind);
    QFETCH(bool, exclusive);
    CWjMangelListeDialog dialog(nullptr, 201, static_cast<CWjTableLists::Kind>(kind), true);
    dialog.show();
    // Checked before the filter on purpose: for kinds 8 and 9 the filter then has to clear a box
    // that is already set, not just disable an empty one.
    dialog.withoutCompanyCheck->setChecked(true);
    dialog.onlyCompanyCheck->setChecked(true);
    QVERIFY(dialog.companyList->isEnabled());
    QCOMPARE(dialog.withoutCompanyCheck->isEnabled(), !exclusive);
    QCOMPARE(dialog.withoutCompanyCheck->isChecked(), !exclusive);
    dialog.onlyCompanyCheck->setChecked(false);
    QVERIFY(dialog.withoutCompanyCheck->isEnabled());
    QVERIFY(!dialog.companyList->isEnabled());
}

void TstListDialog::printingKeepsTheChoices()
{
    const QString pdf = m_dir->filePath(QStringLiteral("b.pdf"));
    {
        // The block ends the first dialog and its recorder before the settings are read. The
        // answer must be queued before the click that asks for the file name.
        KVXFileDialog::Recorder saveDialog;
        saveDialog.queueAnswer(pdf);
        CWjMangelListeDialog dialog(nullptr, 201, CWjTableLists::Workforce, true);
        dialog.projectName = QStringLiteral("Projekt");
        dialog.show();
        dialog.allReportsRadio->setChecked(true);
        dialog.withoutCompanyCheck->setChecked(true);
        dialog.descendingRadio->setChecked(true);
        dialog.dateFilterCheck->setChecked(true);
        // The start lies after the end, 9 May against 1 May; both dates are expected back as
        // entered, neither swapped nor adjusted.
        dialog.fromDateEdit->setProperty("date", QDate(2024, 5, 9));
        dialog.toDateEdit->setProperty("date", QDate(2024, 5, 1));
        dialog.printButton->click();
        QCOMPARE(dialog.lastPrintResult(), KVXReportListPrintout::PrintResult::Printed);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QVERIFY(QFile::exists(pdf));
    QVERIFY(KvxTest::pdfText(pdf, KvxTest::LayoutText)
                .contains(QStringLiteral("Gesamtstunden nach Firmen:")));
    QSettings settings;
    settings.beginGroup(QStringLiteral("MangelPrintDialog"));
    QCOMPARE(settings.value(QStringLiteral("Current Report")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("Anonymous")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("Sort Ascending")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("dateFilter")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("fromDate")).toDate(), QDate(2024, 5, 9));
    QCOMPARE(settings.value(QStringLiteral("toDate")).toDate(), QDate(2024, 5, 1));
    // Not touched above, so this is the first-use state of the workforce kind, stored along with
    // the changed choices.
    QCOMPARE(settings.value(QStringLiteral("companyOutput")).toBool(), true);
    // The company filter stayed off, so no ids may be written.
    QVERIFY(!settings.contains(QStringLiteral("Firms")));

    // The next kind starts from these choices.
    CWjMangelListeDialog next(nullptr, 201, CWjTableLists::Deficiencies, true);
    next.show();
    QVERIFY(next.allReportsRadio->isChecked());
    QVERIFY(next.descendingRadio->isChecked());
    QVERIFY(next.fromDateEdit->isEnabled());
    QCOMPARE(next.toDateEdit->property("date").toDate(), QDate(2024, 5, 1));
}

// Filtering by company with no row checked must stop the print with one message, before a choice
// is stored and with the dialog still open. No file name is queued, because the job may not get
// that far.
void TstListDialog::noCompanyChosen()
{
    CWjMangelListeDialog dialog(nullptr, 201, CWjTableLists::Equipment, true);
    dialog.show();
    dialog.onlyCompanyCheck->setChecked(true);
    dialog.printButton->click();
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Geräteeinsatz drucken"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("Sie haben keine Firma gewählt!"));
    QVERIFY(dialogKeys().isEmpty());
    QVERIFY(dialog.isVisible());
    // A dialog that has not been finished already reports 0, the same as Rejected, so only
    // Accepted can be ruled out; isVisible() shows that it is still open.
    QVERIFY(dialog.result() != QDialog::Accepted);
}

// Companies 12 and 13 share name and type and appear as one row; checking that row has to select
// both ids.
void TstListDialog::sameNameGathersEveryRow()
{
    CWjMangelListeDialog dialog(nullptr, 201, CWjTableLists::Workforce, true);
    dialog.show();
    dialog.onlyCompanyCheck->setChecked(true);
    QListWidgetItem *brien = itemOf(dialog.companyList, QStringLiteral("O'Brien (Gerüstbau)"));
    QVERIFY(brien);
    brien->setCheckState(Qt::Checked);
    QList<int> ids;
    QVERIFY(dialog.selectedCompanyIds(ids));
    // The order of the ids is no part of the rule, so they are sorted before comparing.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, QList<int>({ 12, 13 }));

    // Printing hands them over and keeps them.
    KVXFileDialog::Recorder saveDialog;
    saveDialog.queueAnswer(m_dir->filePath(QStringLiteral("o.pdf")));
    dialog.printButton->click();
    QStringList stored
        = QSettings().value(QStringLiteral("MangelPrintDialog/Firms")).toStringList();
    stored.sort();
    QCOMPARE(stored, QStringList({ "12", "13" }));

    // The next opening checks the stored ids again.
    CWjMangelListeDialog next(nullptr, 201, CWjTableLists::Deficiencies, true);
    next.show();
    QVERIFY(next.onlyCompanyCheck->isChecked());
    QCOMPARE(itemOf(next.companyList, QStringLiteral("O'Brien (Gerüstbau)"))->checkState(),
             Qt::Checked);
    QCOMPARE(itemOf(next.companyList, QStringLiteral("Tiefbau Nord (Erdbau)"))->checkState(),
             Qt::Unchecked);
}

// Stored dates other than today make the opening really change the date edits, which must not
// count as an edit of the document. Cancel must store nothing: only the two keys written here may
// exist afterwards.
void TstListDialog::openAndCancelLeavesDocumentUnmodified()
{
    QSettings().setValue(QStringLiteral("MangelPrintDialog/fromDate"), QDate(2024, 5, 3));
    QSettings().setValue(QStringLiteral("MangelPrintDialog/toDate"), QDate(2024, 5, 9));
    CWjMangelListeDialog dialog(nullptr, 201, CWjTableLists::Equipment, true);
    QVERIFY(qobject_cast<KVXDateEdit *>(dialog.fromDateEdit));
    dialog.show();
    QCOMPARE(dialog.fromDateEdit->property("date").toDate(), QDate(2024, 5, 3));
    dialog.cancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!KVXDocumentModified::isMarked());
    QStringList keys = dialogKeys();
    keys.sort();
    QCOMPARE(keys, QStringList({ "fromDate", "toDate" }));
}

// Showing the same dialog again must neither append the companies a second time, giving 6 rows
// instead of 3, nor lose a check mark.
void TstListDialog::companiesFillOncePerOpening()
{
    CWjMangelListeDialog dialog(nullptr, 201, CWjTableLists::Deficiencies, true);
    dialog.show();
    dialog.onlyCompanyCheck->setChecked(true);
    dialog.companyList->item(0)->setCheckState(Qt::Checked);
    dialog.hide();
    dialog.show();
    QCOMPARE(dialog.companyList->count(), 3);
    QCOMPARE(dialog.companyList->item(0)->checkState(), Qt::Checked);
}

void TstListDialog::fileNames()
{
    CWjMangelListeDialog plans(nullptr, 201, CWjTableLists::Deliveries, true);
    plans.projectName = QStringLiteral("Neubau");
    QCOMPARE(plans.fileName(), QStringLiteral("Neubau -  Pläne_Dokumente.pdf"));
    CWjMangelListeDialog equipment(nullptr, 201, CWjTableLists::Equipment, true);
    // Without a project name the separator still leads the file name, and the dialog need not be
    // shown to build it.
    QCOMPARE(equipment.fileName(), QStringLiteral(" -  Geräteeinsatz.pdf"));
    // Entries that are no number are dropped, and a leading blank is accepted: "x" vanishes, " 7"
    // becomes 7.
    QCOMPARE(CWjMangelListeDialog::toIdList({ "3", "x", " 7" }), QList<int>({ 3, 7 }));
}

KVX_TEST_MAIN(TstListDialog, KvxTest::PrintApp)
#include "tst_listdialog.moc"

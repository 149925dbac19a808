// The company lists of the project data dialog: the all-companies model
// behind the address choices, the company table view (fixed types of the
// first three rows, always editable), column widths, adding and removing
// rows, and the printout's sort reset by a revert.
#include "core/kvxchangedflag.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/allcompanymodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "widgets/kvxcompanytableview.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Checks the company lists on three levels: the models alone, a bare table view, and the whole
// dialog bound to a document. init() opens a new document and clears the modified mark, so a mark
// seen later comes from the test itself. Tests that need the dialog call bindDialog() and reach
// its tables through view(), with list 1 for persons and 2 for firms. Dialog, document, settings
// and the modified mark are shared state, which is why stored widths are written before binding
// and the mark is cleared after preparing rows.
class TstCompanyLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addressChoiceText_data();
    void addressChoiceText();
    void idsAndRows();
    void typeOfTheFirstThreeRowsIsFixed_data();
    void typeOfTheFirstThreeRowsIsFixed();
    void listsStayEditable();
    void columnWidths_data();
    void columnWidths();
    void widthsAreStoredOnOk();
    void importedWidthsAppliedOnShow();
    void addButtons();
    void removeButtons_data();
    void removeButtons();
    void revertResetsThePrintoutSort();

private:
    void insertCompany(int id, int category, const QString &first, const QString &last,
                       const QString &company, const QString &type);
    KVXProjectDataWidget *bindDialog();
    // The list number is the last character of the table's object name. A number other than 1 or 2
    // has no table in these tests.
    KVXCompanyTableView *view(KVXProjectDataWidget *dialog, int list)
    {
        return dialog->findChild<KVXCompanyTableView *>(
            QStringLiteral("tableViewCompanies%1").arg(list));
    }

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXProjectDataWidget *m_dialog = nullptr;
};

// The settings go first, so that neither document nor dialog starts with widths from an earlier
// row. The mark is cleared last, because opening the document may leave it set.
void TstCompanyLists::init()
{
    QSettings().clear();
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("c.wj2")));
    clearDocumentModified();
}

// The dialog goes before the document, since its tables show models that the document hands out.
void TstCompanyLists::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Replaces a dialog left from an earlier call, so a test may bind again. The size is fixed to give
// columns with a percentage a definite width to share. The caller does not own the result;
// cleanup() deletes it.
KVXProjectDataWidget *TstCompanyLists::bindDialog()
{
    delete m_dialog;
    m_dialog = new KVXProjectDataWidget;
    m_dialog->resize(900, 700);
    m_dialog->slotDocumentOpened(m_document);
    return m_dialog;
}

// Writes straight to the database, past the models, so callers insert first and build their model
// afterwards. A failed QVERIFY leaves only this helper; the caller carries on and notices the
// missing row when it looks up the id.
void TstCompanyLists::insertCompany(int id, int category, const QString &first, const QString &last,
                                    const QString &company, const QString &type)
{
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.prepare(QStringLiteral(
        "INSERT INTO company (id, category, type, firstname, lastname, company, street, plz, "
        "city, telephone, telefax, mobile, email) VALUES (:id, :category, :type, :first, :last, "
        ":company, '', '', '', '', '', '', '')")));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":category"), category);
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":first"), first);
    query.bindValue(QStringLiteral(":last"), last);
    query.bindValue(QStringLiteral(":company"), company);
    QVERIFY(query.exec());
}

void TstCompanyLists::addressChoiceText_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    // The full pattern: first name, space, last name, comma, firm, then the type in brackets.
    QTest::newRow("all four") << "Eva"
                              << "Lang"
                              << "Statik AG"
                              << "Prüfer"
                              << "Eva Lang, Statik AG (Prüfer)";
    // The comma belongs to the join between name and firm, so a firm alone has none.
    QTest::newRow("only the firm") << ""
                                   << ""
                                   << "Statik AG"
                                   << ""
                                   << "Statik AG";
    // The space after the first name is added whether or not a last name follows, so the text ends
    // in one. The firm case further down gives "Eva , Statik AG" for the same reason.
    QTest::newRow("only the first name") << "Eva"
                                         << ""
                                         << ""
                                         << ""
                                         << "Eva ";
    QTest::newRow("last name and type") << ""
                                        << "Lang"
                                        << ""
                                        << "Prüfer"
                                        << "Lang (Prüfer)";
    QTest::newRow("first name and firm") << "Eva"
                                         << ""
                                         << "Statik AG"
                                         << ""
                                         << "Eva , Statik AG";
    // The space before the bracket stays even with nothing in front of it.
    QTest::newRow("only the type") << ""
                                   << ""
                                   << ""
                                   << "Bauherr"
                                   << " (Bauherr)";
}

void TstCompanyLists::addressChoiceText()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, company);
    QFETCH(QString, type);
    QFETCH(QString, text);
    insertCompany(40, 2, first, last, company, type);
    // A frozen copy reads as the row it was copied from.
    insertCompany(41, -2, first, last, company, type);
    AllCompanyModel model;
    // Checks the model against Qt's rules for item models while it is in use, and reports a breach
    // as a test failure.
    QAbstractItemModelTester tester(&model);
    for (int id : { 40, 41 }) {
        const int row = model.rowForId(id);
        QVERIFY(row >= 0);
        QCOMPARE(model.data(model.index(row, 1)).toString(), text);
        // The same column gives the text for display and the category for editing. The sign of the
        // category is what tells a frozen copy (-2) from the live firm (2), as their texts are
        // equal.
        QCOMPARE(model.data(model.index(row, 1), Qt::EditRole).toInt(), id == 40 ? 2 : -2);
    }
}

// A new document holds three companies with ids 1 to 3. The round trip from id to row and back
// does not assume that rows are in id order. An unknown id gives row -1, and a row outside the
// model gives id 0, which belongs to no company here; row 3 is the first one past the end.
void TstCompanyLists::idsAndRows()
{
    AllCompanyModel model;
    QCOMPARE(model.rowCount(), 3);
    for (int id = 1; id <= 3; ++id)
        QCOMPARE(model.idForRow(model.rowForId(id)), id);
    QCOMPARE(model.rowForId(77), -1);
    QCOMPARE(model.idForRow(3), 0);
    QCOMPARE(model.idForRow(-1), 0);
}

void TstCompanyLists::typeOfTheFirstThreeRowsIsFixed_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("opens");
    // The lock needs both the row and the column: the type of id 2 is refused, while its last name
    // and the type of id 4 open.
    QTest::newRow("id 2, type") << 2 << "type" << false;
    QTest::newRow("id 3, type") << 3 << "type" << false;
    QTest::newRow("id 2, last name") << 2 << "lastname" << true;
    QTest::newRow("id 4, type") << 4 << "type" << true;
}

void TstCompanyLists::typeOfTheFirstThreeRowsIsFixed()
{
    QFETCH(int, id);
    QFETCH(QString, field);
    QFETCH(bool, opens);
    KVXSqlTableModel *persons = m_document->modelCompany1();
    // Adds a fourth person, the one whose type may be edited. Submitting writes the row to the
    // database, so that indexById() can find it by id 4. Both steps come before the mark is
    // cleared, as they may set it.
    QVERIFY(!KvxTest::shown(m_document->appendCompany1(QStringLiteral("Prüfer"))));
    QVERIFY(persons->submitAll());
    clearDocumentModified();
    KVXCompanyTableView view;
    view.setModel(persons);
    view.show();
    const QModelIndex index = persons->indexById(id, field);
    QVERIFY(index.isValid());
    view.edit(index);
    // indexWidget() returns the open editor of a cell, or null when edit() was refused.
    QCOMPARE(view.indexWidget(index) != nullptr, opens);
    // Opening the editor is enough to mark the document as modified; no text has to change. A
    // refused edit leaves the mark alone.
    QCOMPARE(KVXDocumentModified::isMarked(), opens);
}

void TstCompanyLists::listsStayEditable()
{
    KVXCompanyTableView companies;
    // The plain table is the control: its disabled button proves that the event arrived, so the
    // company table's enabled one is not just an event that got lost.
    KVXTableView plain;
    WjEventsController::instance()->post(SetEditable, false);
    // The event is only posted, so the buttons cannot react until the queue has run.
    QCoreApplication::processEvents();
    QVERIFY(companies.addButton()->isEnabled());
    QVERIFY(!plain.addButton()->isEnabled());
}

void TstCompanyLists::columnWidths_data()
{
    QTest::addColumn<QStringList>("stored"); // empty: nothing stored
    QTest::addColumn<QList<int>>("fixed"); // widths of the first fields
    QTest::newRow("nothing stored: shares") << QStringList() << QList<int>();
    QTest::newRow("eleven widths")
        << QStringList { "50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "60" }
        << QList<int> { 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60 };
    // An entry that is no number counts as width 0 and still takes its place, so "x" gives the
    // second field a fixed 0 and "72" stays with the third. Fields past the end of the list keep
    // their shares.
    QTest::newRow("three widths, the rest shares")
        << QStringList { "70", "x", "72" } << QList<int> { 70, 0, 72 };
}

void TstCompanyLists::columnWidths()
{
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, fixed);
    // Leaves the key absent for the first row, which is not the same as storing an empty list.
    if (!stored.isEmpty())
        QSettings().setValue(WjKey::Company2ColumnWidths, stored);
    KVXCompanyTableView *firms = view(bindDialog(), 2);
    // In the order in which the widths are stored: entry 0 belongs to "type", entry 10 to "email".
    const char *const fields[] = { "type", "firstname", "lastname", "company", "street", "plz",
                                   "city", "telephone", "telefax",  "mobile",  "email" };
    const KVXTableView::WidthRules rules = firms->widthRules();
    for (int i = 0; i < 11; ++i) {
        const auto rule = rules.value(firms->fieldIndex(fields[i]));
        if (i < fixed.size())
            QCOMPARE(rule, qMakePair(int(KVXTableView::Fixed), fixed.at(i)));
        else
            QCOMPARE(rule, qMakePair(int(KVXTableView::Percent), i == 3 ? 10 : 9));
    }
    QVERIFY(firms->isColumnHidden(firms->fieldIndex("id")));
    QVERIFY(firms->isColumnHidden(firms->fieldIndex("category")));
}

void TstCompanyLists::widthsAreStoredOnOk()
{
    KVXProjectDataWidget *dialog = bindDialog();
    // Queued before exec() and fired inside its loop, so OK is pressed while the dialog is shown
    // and its columns are laid out.
    QTimer::singleShot(0, [dialog]() {
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    dialog->exec();
    for (int list : { 1, 2 }) {
        QHeaderView *header = view(dialog, list)->horizontalHeader();
        QStringList shown;
        // Sections 0 and 1 are the hidden id and category; the remaining eleven are stored, as
        // text and in this order.
        for (int section = 2; section < header->count(); ++section)
            shown << QString::number(header->sectionSize(section));
        QCOMPARE(shown.size(), 11);
        const QString key = list == 1 ? WjKey::Company1ColumnWidths : WjKey::Company2ColumnWidths;
        QCOMPARE(QSettings().value(key).toStringList(), shown);
    }
}

// The dialog is bound while nothing is stored, so fixed widths can only come from the import. The
// flag tells the dialog about it, is consumed when the dialog is shown, and ends up unset. The
// dialog is left by reject() to show that taking over the widths does not depend on OK.
void TstCompanyLists::importedWidthsAppliedOnShow()
{
    KVXProjectDataWidget *dialog = bindDialog();
    const QStringList imported { "30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "40" };
    QSettings().setValue(WjKey::Company1ColumnWidths, imported);
    KVXChangedFlag *widthsImported = KVXExchangeSettingsDialog::companyColumnWidthsImported();
    widthsImported->mark();
    QTimer::singleShot(0, [dialog]() { dialog->reject(); });
    dialog->exec();
    QVERIFY(!widthsImported->isSet());
    // "plz" is the sixth field, and the sixth imported width is 35.
    KVXCompanyTableView *persons = view(dialog, 1);
    QCOMPARE(persons->widthRules().value(persons->fieldIndex("plz")),
             qMakePair(int(KVXTableView::Fixed), 35));
    // The other list had nothing stored and keeps its shares.
    KVXCompanyTableView *firms = view(dialog, 2);
    QCOMPARE(firms->widthRules().value(firms->fieldIndex("plz")),
             qMakePair(int(KVXTableView::Percent), 9));
}

// The new person is looked for in the last row, behind those the document starts with. The firms
// list starts empty, so its new row is row 0. Each list gives the row its own category, 1 or 2,
// which decides where it is listed.
void TstCompanyLists::addButtons()
{
    KVXProjectDataWidget *dialog = bindDialog();
    view(dialog, 1)->addButton()->click();
    view(dialog, 2)->addButton()->click();
    KVXSqlTableModel *persons = m_document->modelCompany1();
    KVXSqlTableModel *firms = m_document->modelCompany2();
    const int personRow = persons->rowCount() - 1;
    QCOMPARE(persons->fieldData(personRow, QStringLiteral("category")).toInt(), 1);
    QCOMPARE(persons->fieldData(personRow, QStringLiteral("type")).toString(), QString());
    QCOMPARE(firms->rowCount(), 1);
    QCOMPARE(firms->fieldData(0, QStringLiteral("category")).toInt(), 2);
    QVERIFY(KVXDocumentModified::isMarked());
}

// "questions" counts the message boxes and "removed" the rows lost. "modified" has its own column
// because it does not follow from "removed": persons without a selection expect no question and no
// loss, but a marked document.
void TstCompanyLists::removeButtons_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("modified");
    QTest::newRow("persons, nothing selected")
        << 1 << false << int(QMessageBox::Yes) << 0 << 0 << true;
    QTest::newRow("firms, nothing selected")
        << 2 << false << int(QMessageBox::Yes) << 0 << 0 << false;
    QTest::newRow("persons, yes") << 1 << true << int(QMessageBox::Yes) << 1 << 1 << true;
    QTest::newRow("persons, no") << 1 << true << int(QMessageBox::No) << 1 << 0 << false;
    QTest::newRow("firms, yes") << 2 << true << int(QMessageBox::Yes) << 1 << 1 << true;
}

void TstCompanyLists::removeButtons()
{
    QFETCH(int, list);
    QFETCH(bool, select);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, removed);
    QFETCH(bool, modified);
    // The firms list of a new document is empty, so it gets one row to remove. This happens before
    // the dialog is bound and the mark cleared.
    QVERIFY(!KvxTest::shown(m_document->appendCompany2()));
    QVERIFY(m_document->modelCompany2()->submitAll());
    KVXProjectDataWidget *dialog = bindDialog();
    clearDocumentModified();
    KVXCompanyTableView *table = view(dialog, list);
    KVXSqlTableModel *model = list == 1 ? m_document->modelCompany1() : m_document->modelCompany2();
    const int before = model->rowCount();
    if (select)
        table->selectionModel()->select(model->index(0, 3), QItemSelectionModel::Select);
    // Must exist before the click: it answers the question in place of a user and keeps its title
    // and text.
    KVXMessage::Recorder recorder { QMessageBox::StandardButton(answer) };
    table->deleteButton()->click();
    QCOMPARE(recorder.requests().size(), questions);
    // Without a question there is no first request to read.
    if (questions) {
        QCOMPARE(recorder.requests().first().title, QStringLiteral("Eintrag entfernen"));
        QCOMPARE(recorder.requests().first().text,
                 QStringLiteral("Soll der gewählte Eintrag tatsächlich entfernt werden?"));
    }
    // Rows are counted after the changes are written, so the count shows what the database keeps.
    // With "No" there is nothing to write, and the mark stays unset.
    QVERIFY(model->submitAll());
    QCOMPARE(model->rowCount(), before - removed);
    QCOMPARE(KVXDocumentModified::isMarked(), modified);
}

void TstCompanyLists::revertResetsThePrintoutSort()
{
    KVXProjectDataWidget *dialog = bindDialog();
    // Both lists are moved away from the expected end state, id and order 0, after binding;
    // otherwise a revert that did nothing would pass.
    QVERIFY(WjGlobals::setCompanyListSort(1, QStringLiteral("city"), 1));
    QVERIFY(WjGlobals::setCompanyListSort(2, QStringLiteral("lastname"), 1));
    dialog->actionRevert();
    for (int list : { 1, 2 }) {
        QCOMPARE(WjGlobals::companyListSortColumn(list), QStringLiteral("id"));
        QCOMPARE(WjGlobals::companyListSortOrder(list), 0);
        // The table's own sort arrow has to follow, not only the stored sort.
        QCOMPARE(view(dialog, list)->horizontalHeader()->sortIndicatorSection(), 0);
    }
}

KVX_TEST_MAIN(TstCompanyLists, KvxTest::DocumentApp)
#include "tst_companylists.moc"

// The project data dialog: the project row in and out of the first tab, the
// close rules of "OK", "Abbrechen", Escape and the window's close button,
// printing from the dialog, the headline hint and the company-list filters
// while it is open.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/allcompanymodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/cwjcompanycombobox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

// Runs the project data dialog on a document saved in a temporary folder and checks what reaches
// the project row, the file and the modified flag. init() connects the document's opened and
// closed signals to the widget, so closing or re-opening the document in a test also empties or
// refills the dialog. Tests that need the dialog on screen act through runDialog(), from inside
// its modal loop; the others set fields directly or refill them with actionRevert(). Results are
// read from the model, or from the file after a save and close.
class TstProjectData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void okStoresTheProjectRow();
    void failedStoreIsReported();
    void textThatLooksLikeMarkupStaysAsTyped();
    void storedAddressWithoutCompanyLoadsEmpty_data();
    void storedAddressWithoutCompanyLoadsEmpty();
    void openedOnATab_data();
    void openedOnATab();
    void checkBoxChangesMarkTheDocument_data();
    void checkBoxChangesMarkTheDocument();
    void cancelRestoresFlagAndFields();
    void printStoresFirst_data();
    void printStoresFirst();
    void headlineHint_data();
    void headlineHint();
    void companyListsWhileOpen_data();
    void companyListsWhileOpen();
    void closedDocumentEmptiesTheDialog();
    void longerTextThanAFieldHoldsStays();
    void addressPickerStaysFolded();
    void okOnANewDocumentKeepsItUntouched_data();
    void okOnANewDocumentKeepsItUntouched();

private:
    // Opens the dialog on a tab and runs the action while it is shown; the
    // action ends it.
    void runDialog(int tab, const std::function<void()> &action);
    QString sqlite(const QString &sql);
    // Looks a widget up by object name. findChild() gives null for an unknown name or another
    // type, so both must match the dialog's form exactly.
    template<typename T> T *child(const char *name)
    {
        return m_widget->findChild<T *>(QString::fromLatin1(name));
    }
    // The tests read and write the project's row through this model under id 1.
    KVXSqlTableModel *project() const { return m_document->modelKvx(); }

    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    KVXDocument *m_document = nullptr;
    KVXProjectDataWidget *m_widget = nullptr;
};

void TstProjectData::init()
{
    // Starts from empty settings, so nothing stored in an earlier test can change how the dialog
    // behaves in this one.
    QSettings().clear();
    m_dir = new QTemporaryDir;
    m_path = m_dir->filePath(QStringLiteral("p.wj2"));
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    // shown() is true when the save had an error to report, hence the negation here and at the
    // later saves.
    QVERIFY(!KvxTest::shown(m_document->save(m_path)));
    m_widget = new KVXProjectDataWidget;
    connect(m_document, &KVXDocument::documentOpened, m_widget,
            &KVXProjectDataWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_widget,
            &KVXProjectDataWidget::slotDocumentClosed);
    // The document was opened before the signals were connected, so the widget is told of it by
    // hand.
    m_widget->slotDocumentOpened(m_document);
    // Comes last, so that marks set during the set-up do not count as changes made by the test.
    clearDocumentModified();
}

void TstProjectData::cleanup()
{
    // Some tests close the document themselves to read the file, so it is closed here only if it
    // is still open.
    if (m_document->state_valid())
        KvxTest::shown(m_document->close());
    // The widget is bound to the document and therefore goes first.
    delete m_widget;
    m_widget = nullptr;
    delete m_document;
    m_document = nullptr;
    // After a failure the folder stays on disk, so the document file can be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

void TstProjectData::runDialog(int tab, const std::function<void()> &action)
{
    bool ran = false;
    // The timer fires only once exec() runs its event loop, so the action meets the dialog already
    // open. The locals captured by reference are still alive then, because exec() has not
    // returned.
    QTimer::singleShot(0, [&]() {
        QVERIFY(QApplication::activeModalWidget() == m_widget);
        ran = true;
        action();
        // Ends the dialog for actions that only look at it; otherwise exec() would never return
        // and the test would hang.
        if (m_widget->isVisible())
            m_widget->reject();
    });
    m_widget->setCurrentTab(tab);
    m_widget->exec();
    // Fails the test if the action was never reached, in which case its own checks would not have
    // run.
    QVERIFY(ran);
}

QString TstProjectData::sqlite(const QString &sql)
{
    return KvxTest::sqlite(m_path, sql);
}

void TstProjectData::okStoresTheProjectRow()
{
    runDialog(0, [this]() {
        child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Brücke Nord"));
        child<QCheckBox>("cb_projectname")->click();
        child<QCheckBox>("cb_address1")->click();
        auto *address1 = child<QComboBox>("combo_address1");
        QVERIFY(address1->isEnabled());
        // Picks the company by its id rather than by a row number, because it is the id that the
        // project row stores.
        address1->setCurrentIndex(static_cast<AllCompanyModel *>(address1->model())->rowForId(3));
        child<QPushButton>("pushButtonOk")->click();
    });
    QVERIFY(!KvxTest::shown(m_document->save()));
    KvxTest::shown(m_document->close());
    // The 3 is the id of the company chosen above, not its place in the list; the two addresses
    // left alone are stored as 0.
    QCOMPARE(sqlite(QStringLiteral(
                 "select name, show_projectname, show_address1, address1, address2, address3 "
                 "from kvx")),
             QStringLiteral("Brücke Nord|1|1|3|0|0"));
}

void TstProjectData::failedStoreIsReported()
{
    // A temporary trigger refuses the project row's update for this
    // connection only; the file itself is not changed.
    QSqlQuery query(*KVXDocument::database());
    // RAISE(ABORT) makes the update fail with the text 'refused', which the warning has to pass on
    // to the user.
    QVERIFY(query.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_kvx BEFORE UPDATE ON kvx "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    KVXMessage::Recorder messages(QMessageBox::Ok);
    runDialog(0, [this]() {
        child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Brücke Süd"));
        child<QPushButton>("pushButtonOk")->click();
    });
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests().first().icon, QMessageBox::Warning);
    QVERIFY2(messages.lastText().contains(QStringLiteral("nicht vollständig gespeichert")),
             qPrintable(messages.lastText()));
    QVERIFY2(messages.lastText().contains(QLatin1String("refused")),
             qPrintable(messages.lastText()));
}

void TstProjectData::textThatLooksLikeMarkupStaysAsTyped()
{
    // Tags, a line break and an ampersand would all come back changed if the field took or
    // returned its text as rich text.
    const QString address = QStringLiteral("<b>Baustelle</b>\nAm Hang 3 & 4");
    runDialog(0, [&]() {
        child<QTextEdit>("te_projectaddress")->setPlainText(address);
        child<QTextEdit>("te_projectdescription")->setPlainText(QStringLiteral("<i>Neubau</i>"));
        child<QPushButton>("pushButtonOk")->click();
    });
    QCOMPARE(project()->dataById(1, QStringLiteral("projectaddress")).toString(), address);
    // Refills the fields from the row, so the way from the model into the form is checked as well
    // as the way out.
    m_widget->actionRevert();
    QCOMPARE(child<QTextEdit>("te_projectaddress")->toPlainText(), address);
    QCOMPARE(child<QTextEdit>("te_projectdescription")->toPlainText(),
             QStringLiteral("<i>Neubau</i>"));
}

void TstProjectData::storedAddressWithoutCompanyLoadsEmpty_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("none (-1)") << -1;
    QTest::newRow("none (0)") << 0;
    QTest::newRow("a company since deleted") << 99;
}

void TstProjectData::storedAddressWithoutCompanyLoadsEmpty()
{
    QFETCH(int, stored);
    project()->setDataById(1, QStringLiteral("address2"), stored);
    m_widget->actionRevert();
    QCOMPARE(child<QComboBox>("combo_address2")->currentIndex(), -1);
    // The counterpart: company 2 exists, so the choice must now show something. Without this step
    // a list that never selects anything would pass.
    project()->setDataById(1, QStringLiteral("address2"), 2);
    m_widget->actionRevert();
    QVERIFY(child<QComboBox>("combo_address2")->currentIndex() >= 0);
}

void TstProjectData::openedOnATab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("printEnabled");
    QTest::newRow("0: project data") << 0 << "tab_projectdata" << true;
    QTest::newRow("1: company lists") << 1 << "tab_companylist" << true;
    QTest::newRow("2: output formats") << 2 << "tab_company_output_format" << false;
    // A tab number as high as 7 is accepted and must end on the same page as 2, where printing is
    // disabled.
    QTest::newRow("7: output formats") << 7 << "tab_company_output_format" << false;
}

void TstProjectData::openedOnATab()
{
    QFETCH(int, tab);
    QFETCH(QString, shown);
    QFETCH(bool, printEnabled);
    // The action leaves the dialog open, and runDialog() rejects it afterwards.
    runDialog(tab, [&]() {
        QCOMPARE(child<QTabWidget>("tabWidget")->currentWidget()->objectName(), shown);
        QCOMPARE(child<QPushButton>("pbPrint")->isEnabled(), printEnabled);
    });
}

void TstProjectData::checkBoxChangesMarkTheDocument_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("modified");
    QTest::newRow("ticked") << 1 << true;
    // The second click brings the box back to its stored state. The mark must follow the
    // difference from that state, not the mere fact that something was clicked.
    QTest::newRow("ticked and unticked") << 2 << false;
}

void TstProjectData::checkBoxChangesMarkTheDocument()
{
    QFETCH(int, clicks);
    QFETCH(bool, modified);
    runDialog(2, [&]() {
        for (int i = 0; i < clicks; ++i)
            child<QCheckBox>("chbxFormat1Field2InBrackets")->click();
        child<QPushButton>("pushButtonOk")->click();
    });
    QCOMPARE(KVXDocumentModified::isMarked(), modified);
}

void TstProjectData::cancelRestoresFlagAndFields()
{
    project()->setDataById(1, QStringLiteral("name"), QStringLiteral("Alt"));
    // Refills the fields from the model and keeps the value just set there, so "Alt" is the text
    // that Cancel has to bring back.
    m_widget->actionRevert();
    runDialog(0, [this]() {
        child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Neu"));
        child<QCheckBox>("cb_footright")->click();
        markDocumentModified(); // as a key press would
        child<QPushButton>("pushButtonCancel")->click();
    });
    QCOMPARE(KVXDocumentModified::isMarked(), false);
    QCOMPARE(child<QLineEdit>("lineEditProjectname")->text(), QStringLiteral("Alt"));
    QVERIFY(!child<QCheckBox>("cb_footright")->isChecked());
    // The row itself must never have received "Neu"; the fields alone could look right while the
    // model holds the edit.
    QCOMPARE(project()->dataById(1, QStringLiteral("name")).toString(), QStringLiteral("Alt"));

    // Escape takes the same way, the flag included.
    runDialog(0, [this]() {
        child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Neu"));
        markDocumentModified();
        QTest::keyClick(m_widget, Qt::Key_Escape);
    });
    QCOMPARE(KVXDocumentModified::isMarked(), false);
    QCOMPARE(child<QLineEdit>("lineEditProjectname")->text(), QStringLiteral("Alt"));
}

void TstProjectData::printStoresFirst_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("projectSheets");
    QTest::addColumn<int>("companyLists");
    QTest::newRow("project data") << 0 << 1 << 0;
    // Each page prints through a signal of its own: tab 0 must raise only the project sheet's, tab
    // 1 only the company list's.
    QTest::newRow("company lists") << 1 << 0 << 1;
}

void TstProjectData::printStoresFirst()
{
    QFETCH(int, tab);
    QFETCH(int, projectSheets);
    QFETCH(int, companyLists);
    QStringList storedAtPrint;
    int sheets = 0;
    int lists = 0;
    connect(m_widget, &KVXProjectDataWidget::si_printProjectdata, this, [&]() {
        ++sheets;
        // Reads the row while the signal is being delivered. A store that came after the signal
        // would still give the old name here.
        storedAtPrint << project()->dataById(1, QStringLiteral("name")).toString();
    });
    connect(m_widget, &KVXProjectDataWidget::si_printCompanyList, this, [&]() { ++lists; });
    bool stillOpen = false;
    runDialog(tab, [&]() {
        child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Gedruckt"));
        child<QPushButton>("pbPrint")->click();
        // Noted inside the action, because runDialog() closes the dialog before the checks below
        // run.
        stillOpen = m_widget->isVisible();
        // The live-rows filter is back after the print's submit.
        QCOMPARE(m_document->modelCompany1()->filter(), QStringLiteral("category = '1'"));
    });
    QVERIFY(stillOpen);
    QCOMPARE(sheets, projectSheets);
    QCOMPARE(lists, companyLists);
    // Only the project sheet's handler records a name, so on the company lists' tab there is
    // nothing to compare.
    if (projectSheets)
        QCOMPARE(storedAtPrint, QStringList { QStringLiteral("Gedruckt") });
}

void TstProjectData::headlineHint_data()
{
    QTest::addColumn<QString>("headline");
    QTest::addColumn<int>("hints");
    QTest::newRow("equals the project name") << "Brücke" << 0;
    QTest::newRow("other text") << "Bauvorhaben" << 1;
    // An empty headline lacks the project name too, so it brings the hint just as other text does.
    QTest::newRow("empty") << "" << 1;
}

void TstProjectData::headlineHint()
{
    QFETCH(QString, headline);
    QFETCH(int, hints);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Brücke"));
    auto *edit = child<QLineEdit>("lineEditHeadlineLeft");
    edit->setText(headline);
    // setText() does not emit editingFinished(), so the signal that leaving the field would send
    // is raised by hand.
    emit edit->editingFinished();
    QCOMPARE(recorder.requests().size(), hints);
    if (hints) {
        QCOMPARE(recorder.requests().first().title, QStringLiteral("Projektname"));
        QCOMPARE(recorder.requests().first().text,
                 QStringLiteral("Bitte denken Sie daran, den Projektnamen in der Kopfzeile zu "
                                "platzieren (empfohlen)!"));
    }
    // The hint only advises; the headline must stay as typed.
    QCOMPARE(edit->text(), headline);
}

void TstProjectData::companyListsWhileOpen_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("editKept");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Abbrechen") << "cancel" << false;
    // Closing the window keeps the edit as "OK" does; of these three endings only "Abbrechen"
    // drops it.
    QTest::newRow("window closed") << "close" << true;
}

void TstProjectData::companyListsWhileOpen()
{
    QFETCH(QString, ending);
    QFETCH(bool, editKept);
    // A frozen copy, as locking a report makes one.
    QSqlQuery query(*KVXDocument::database());
    // Category -1 marks the copy as frozen, next to the live persons in category 1.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO company (id, category, type, firstname, "
                                      "lastname, company, street, plz, city, telephone, telefax, "
                                      "mobile, email) VALUES (500, -1, 'Bauherr', '', 'Kopie', "
                                      "'', '', '', '', '', '', '', '')")));
    KVXSqlTableModel *persons = m_document->modelCompany1();
    // The row was inserted by SQL, past the model, which has to read the table again to know of
    // it.
    persons->select();
    // Three live persons and the frozen copy make 4. While the dialog is open the filter keeps
    // only category 1, which leaves 3, and after each ending all 4 must be back.
    QCOMPARE(persons->rowCount(QModelIndex(), true), 4);
    runDialog(1, [&]() {
        QCOMPARE(persons->rowCount(QModelIndex(), true), 3);
        QVERIFY(persons->setDataById(2, QStringLiteral("lastname"), QStringLiteral("Sommer")));
        if (ending == QLatin1String("ok"))
            child<QPushButton>("pushButtonOk")->click();
        else if (ending == QLatin1String("cancel"))
            child<QPushButton>("pushButtonCancel")->click();
        else
            m_widget->close();
    });
    QCOMPARE(persons->filter(), QStringLiteral("category = '1' OR category = '-1'"));
    QCOMPARE(persons->rowCount(QModelIndex(), true), 4);
    // Person 2 has no last name in a new document, so a dropped edit reads as an empty string.
    QCOMPARE(persons->dataById(2, QStringLiteral("lastname")).toString(),
             editKept ? QStringLiteral("Sommer") : QString());
}

void TstProjectData::closedDocumentEmptiesTheDialog()
{
    child<QCheckBox>("checkBoxEmptyCategories")->setChecked(true);
    child<QLineEdit>("lineEditFooterCenter")->setText(QStringLiteral("Seite"));
    child<QCheckBox>("cb_address3")->setChecked(true);
    // Closing emits documentClosed, which init() connected to the widget, so the dialog empties
    // itself without a direct call.
    KvxTest::shown(m_document->close());
    QVERIFY(!m_widget->isEnabled());
    QCOMPARE(child<QLineEdit>("lineEditFooterCenter")->text(), QString());
    QVERIFY(!child<QCheckBox>("cb_address3")->isChecked());
    QVERIFY(!child<QComboBox>("combo_address3")->isEnabled());
    // Unlike the footer text and the address tick, this box is expected to keep its state when the
    // document closes.
    QVERIFY(child<QCheckBox>("checkBoxEmptyCategories")->isChecked());
    // A choice without a model and one with an empty model both count as emptied.
    QVERIFY(!child<QComboBox>("combo_address1")->model()
            || child<QComboBox>("combo_address1")->count() == 0);
}

// A project text longer than a field holds shows its start, read-only; OK
// stores the other fields and leaves the long text whole (before, the field
// cut it to its 32,767 characters and OK stored what was left).
void TstProjectData::longerTextThanAFieldHoldsStays()
{
    QSqlQuery query(*KVXDocument::database());
    // SQLite's printf repeats the letter 40000 times, and 'Ende' brings each text to 40004
    // characters, well past the 32767 that the line edit holds.
    QVERIFY(query.exec(
        QStringLiteral("UPDATE kvx SET headline_left = printf('%.*c', 40000, 'K') || 'Ende', "
                       "projectdescription = printf('%.*c', 40000, 'B') || 'Ende'")));
    // The update went past the model, so the row is read again before the fields are refilled.
    QVERIFY(project()->select());
    m_widget->actionRevert();
    runDialog(0, [this]() {
        auto *headline = child<QLineEdit>("lineEditHeadlineLeft");
        QVERIFY(headline->isReadOnly());
        QCOMPARE(headline->text().size(), 32767);
        QVERIFY(child<QTextEdit>("te_projectdescription")->isReadOnly());
        // The lock applies field by field: a headline that fits stays editable while its long
        // neighbour does not.
        QVERIFY(!child<QLineEdit>("lineEditHeadlineCenter")->isReadOnly());
        child<QLineEdit>("lineEditProjectname")->setText(QStringLiteral("Brücke West"));
        child<QPushButton>("pushButtonOk")->click();
    });
    QVERIFY(!KvxTest::shown(m_document->save()));
    KvxTest::shown(m_document->close());
    // The last five characters are one K and 'Ende'. Together with the length of 40004 they show
    // that neither the end nor the middle was lost.
    QCOMPARE(sqlite(QStringLiteral("select name, length(headline_left), substr(headline_left, "
                                   "-5), length(projectdescription) from kvx")),
             QStringLiteral("Brücke West|40004|KEnde|40004"));
}

// The first address is the company picker. Shown with the form it stays
// folded, so that no list takes the keys meant for the project's name.
void TstProjectData::addressPickerStaysFolded()
{
    // With the stored tick the picker is already enabled when the form appears, the state in which
    // it could unfold by itself.
    project()->setDataById(1, QStringLiteral("show_address1"), 1);
    m_widget->actionRevert();
    runDialog(0, [this]() {
        auto *picker = qobject_cast<CWjCompanyComboBox *>(child<QComboBox>("combo_address1"));
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QVERIFY(picker->isEnabled());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // Letters typed into it open no list either.
        picker->setFocus();
        QTest::keyClicks(picker, QStringLiteral("Bau"));
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    });
}

// "OK" on the form of a new document that nobody changed writes nothing: its
// store still holds only a new document's start, and a run that ends then
// leaves nothing to offer. A number typed is work, and is offered.
void TstProjectData::okOnANewDocumentKeepsItUntouched_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("OK without a change") << QString();
    QTest::newRow("a project number typed") << QStringLiteral("PN_OK");
}

void TstProjectData::okOnANewDocumentKeepsItUntouched()
{
    QFETCH(QString, number);
    // Clears away new documents left by earlier tests or runs, so that the list read at the end
    // can hold only this test's store.
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
    // The document from init() already has a file of its own; this test needs one that was never
    // saved.
    KvxTest::shown(m_document->close());
    KVX_VERIFY_OK(m_document->newDocument());
    // Noted while the document is open, to be compared with what is offered after it has been
    // left.
    const QString store = m_document->filepath_working_copy();
    runDialog(0, [this, number]() {
        if (!number.isEmpty())
            child<QLineEdit>("lineEditProjectNumber")->setText(number);
        child<QPushButton>("pushButtonOk")->click();
    });
    // Plays the end of a run without a save, after which the store may be offered again only if it
    // holds work.
    m_document->leave();
    const QStringList left = KVXDocument::leftNewDocuments();
    // Discarded before the comparison, since a failing QCOMPARE returns at once and would leave
    // the stores behind for later tests.
    for (const QString &offered : left)
        QVERIFY(KVXDocument::discardNewDocument(offered));
    QCOMPARE(left, number.isEmpty() ? QStringList() : QStringList { store });
}

KVX_TEST_MAIN(TstProjectData, KvxTest::DocumentApp)
#include "tst_projectdata.moc"

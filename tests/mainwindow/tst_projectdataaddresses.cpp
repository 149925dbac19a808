// The project data dialog's address choices and its company lists: a company
// added to a list is offered by every address choice while the dialog is
// open, a choice of it names it in the file after OK, and Cancel stores
// neither; a choice of any stored company survives OK, however many there
// are.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/typeintocell.h"
#include "tests/common/userkeys.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxcompanytableview.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

class TstProjectDataAddresses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addedCompanyIsOfferedAtOnce_data();
    void addedCompanyIsOfferedAtOnce();
    void addedCompanyRemovedAgainLeavesTheChoiceEmpty();
    void choiceOfALateCompanySurvivesOk();
    void lettersRightAfterTheTickPick_data();
    void lettersRightAfterTheTickPick();
    void tickedAddressWithoutCompanyIsNamedAtOk();
    void heldAddressWithoutCompanyLetsOkStore_data();
    void heldAddressWithoutCompanyLetsOkStore();
    void cancelAfterAddingLeavesNoTrace_data();
    void cancelAfterAddingLeavesNoTrace();

private:
    // Opens the dialog on a tab and runs the action while it is shown; the
    // action ends it.
    void runDialog(int tab, const std::function<void()> &action);
    template<typename T> T *child(const QString &name) { return m_widget->findChild<T *>(name); }
    // Stores the document and reads the saved file.
    QString stored(const QString &sql);
    // Types a name into a new row of a company list, as the add button and
    // the cell's editor take it; the new row's id.
    int addCompany(const QString &list, const QString &name);
    // Stores a company in the file; the dialog offers it once bound again.
    void storeCompany(int id, int list, const QString &lastname, const QString &company);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<KVXDocument> m_document;
    std::unique_ptr<KVXProjectDataWidget> m_widget;
};

void TstProjectDataAddresses::init()
{
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("p.wj2"));
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(m_path)));
    m_widget = std::make_unique<KVXProjectDataWidget>();
    // As the main window keeps it bound: a save re-opens the document.
    connect(m_document.get(), &KVXDocument::documentOpened, m_widget.get(),
            &KVXProjectDataWidget::slotDocumentOpened);
    connect(m_document.get(), &KVXDocument::documentClosed, m_widget.get(),
            &KVXProjectDataWidget::slotDocumentClosed);
    m_widget->slotDocumentOpened(m_document.get());
    clearDocumentModified();
}

void TstProjectDataAddresses::cleanup()
{
    if (m_document->state_valid())
        KvxTest::shown(m_document->close());
    m_widget.reset();
    m_document.reset();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    m_dir.reset();
}

void TstProjectDataAddresses::runDialog(int tab, const std::function<void()> &action)
{
    bool ran = false;
    QTimer::singleShot(0, [&]() {
        QVERIFY(QApplication::activeModalWidget() == m_widget.get());
        ran = true;
        action();
        if (m_widget->isVisible())
            m_widget->reject();
    });
    m_widget->setCurrentTab(tab);
    m_widget->exec();
    QVERIFY(ran);
}

QString TstProjectDataAddresses::stored(const QString &sql)
{
    if (KvxTest::shown(m_document->save()))
        return QStringLiteral("<not saved>");
    return KvxTest::sqlite(m_path, sql);
}

int TstProjectDataAddresses::addCompany(const QString &list, const QString &name)
{
    auto *view = child<KVXCompanyTableView>(list);
    if (!view || !view->sqlModel())
        return 0;
    KVXSqlTableModel *model = view->sqlModel();
    const int rows = model->rowCount();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    if (model->rowCount() != rows + 1)
        return 0;
    int row = -1;
    for (int r = 0; r < model->rowCount() && row < 0; ++r) {
        if (model->isDirty(model->index(r, 0))
            && model->fieldData(r, QStringLiteral("company")).toString().isEmpty())
            row = r;
    }
    if (row < 0)
        return 0;
    KvxTest::typeIntoCell(view, row, QStringLiteral("company"), name);
    return model->fieldData(row, QStringLiteral("id")).toInt();
}

void TstProjectDataAddresses::addedCompanyIsOfferedAtOnce_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("ok");
    QTest::newRow("firm, Adresse 1, OK") << "tableViewCompanies2" << 1 << true;
    QTest::newRow("person, Adresse 1, OK") << "tableViewCompanies1" << 1 << true;
    QTest::newRow("firm, Adresse 2, OK") << "tableViewCompanies2" << 2 << true;
    QTest::newRow("person, Adresse 3, OK") << "tableViewCompanies1" << 3 << true;
    QTest::newRow("firm, Adresse 1, Abbrechen") << "tableViewCompanies2" << 1 << false;
    QTest::newRow("person, Adresse 3, Abbrechen") << "tableViewCompanies1" << 3 << false;
}

void TstProjectDataAddresses::addedCompanyIsOfferedAtOnce()
{
    QFETCH(QString, list);
    QFETCH(int, address);
    QFETCH(bool, ok);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const QString column = QStringLiteral("address%1").arg(address);
    const QString before = stored(QStringLiteral("SELECT %1, show_%1 FROM kvx").arg(column));
    const QString companies = stored(QStringLiteral("SELECT count(*) FROM company"));
    const QString name = QStringLiteral("Neubau Nord GmbH");
    int id = 0;
    QString offered;
    QString chosen;
    runDialog(1, [&]() {
        id = addCompany(list, name);
        QVERIFY(id > 0);
        // To the address on the first page, as the user goes.
        child<QTabWidget>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
        auto *check = child<QCheckBox>(QStringLiteral("cb_address%1").arg(address));
        QTest::mouseClick(check, Qt::LeftButton);
        auto *box = child<QComboBox>(QStringLiteral("combo_address%1").arg(address));
        QVERIFY(box->isEnabled());
        QAbstractItemModelTester tester(box->model());
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i).contains(name))
                offered = box->itemText(i);
        }
        // The picker takes letters; a plain choice is picked from its list.
        box->setFocus();
        if (address == 1)
            QTest::keyClicks(box, QStringLiteral("Neub"));
        else
            box->setCurrentIndex(box->findText(name));
        chosen = box->currentText();
        QTest::mouseClick(child<QPushButton>(ok ? QStringLiteral("pushButtonOk")
                                                : QStringLiteral("pushButtonCancel")),
                          Qt::LeftButton);
    });
    QCOMPARE(offered, name);
    QCOMPARE(chosen, name);
    if (ok) {
        QCOMPARE(stored(QStringLiteral("SELECT %1, show_%1 FROM kvx").arg(column)),
                 QStringLiteral("%1|1").arg(id));
        QCOMPARE(stored(QStringLiteral("SELECT company FROM company WHERE id = %1").arg(id)), name);
        // Opened again, the choice shows what was stored.
        runDialog(0, [&]() {
            chosen
                = child<QComboBox>(QStringLiteral("combo_address%1").arg(address))->currentText();
        });
        QCOMPARE(chosen, name);
    } else {
        QCOMPARE(stored(QStringLiteral("SELECT %1, show_%1 FROM kvx").arg(column)), before);
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM company")), companies);
    }
    QVERIFY(boxes.requests().isEmpty());
}

// A company added, chosen and removed again before OK: the choice is
// emptied, not moved on to the company beside it.
void TstProjectDataAddresses::addedCompanyRemovedAgainLeavesTheChoiceEmpty()
{
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    runDialog(1, [&]() {
        auto *view = child<KVXCompanyTableView>(QStringLiteral("tableViewCompanies2"));
        const int id = addCompany(view->objectName(), QStringLiteral("Abriss Süd"));
        QVERIFY(id > 0);
        addCompany(view->objectName(), QStringLiteral("Zimmerei West"));
        child<QCheckBox>(QStringLiteral("cb_address1"))->click();
        auto *box = child<QComboBox>(QStringLiteral("combo_address1"));
        QTest::keyClicks(box, QStringLiteral("Abr"));
        QCOMPARE(box->currentText(), QStringLiteral("Abriss Süd"));
        view->setFocus();
        // The row as the list shows it, once the list shows it.
        const int column = view->fieldIndex("company");
        const auto shownRow = [view, id] {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                if (view->sqlModel()->fieldData(row, QStringLiteral("id")).toInt() == id)
                    return row;
            }
            return -1;
        };
        QTRY_VERIFY(shownRow() >= 0);
        view->selectionModel()->select(view->model()->index(shownRow(), column),
                                       QItemSelectionModel::ClearAndSelect
                                           | QItemSelectionModel::Rows);
        QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
        QCOMPARE(box->currentIndex(), -1);
        // Still ticked, it names no company: OK says so and stays.
        boxes.clear();
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
        QVERIFY(m_widget->isVisible());
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY(boxes.lastText().contains(QStringLiteral("„Adresse 1“")));
        child<QCheckBox>(QStringLiteral("cb_address1"))->click();
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(stored(QStringLiteral("SELECT address1 FROM kvx")), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM company WHERE company = 'Abriss Süd'")),
             QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM company WHERE company = 'Zimmerei West'")),
             QStringLiteral("1"));
}

// A document with more companies than a first read fetches: the address
// naming one of the last is shown and kept by OK, and so is every other.
void TstProjectDataAddresses::choiceOfALateCompanySurvivesOk()
{
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.prepare(
        QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                       "street, plz, city, telephone, telefax, mobile, email) VALUES (:id, 2, "
                       "'', '', '', :company, '', '', '', '', '', '', '')")));
    for (int id = 1000; id < 1400; ++id) {
        query.bindValue(QStringLiteral(":id"), id);
        query.bindValue(QStringLiteral(":company"), QStringLiteral("Firma %1").arg(id));
        QVERIFY(query.exec());
    }
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("address2"), 1399));
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("address3"), 2));
    QVERIFY(m_document->modelKvx()->submitAll());
    m_widget->slotDocumentClosed(m_document.get());
    m_widget->slotDocumentOpened(m_document.get());
    QString shown;
    runDialog(0, [&]() {
        shown = child<QComboBox>(QStringLiteral("combo_address2"))->currentText();
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(shown, QStringLiteral("Firma 1399"));
    QCOMPARE(stored(QStringLiteral("SELECT address1, address2, address3 FROM kvx")),
             QStringLiteral("0|1399|2"));
    // A second OK stores the same, not what a re-read list put first.
    runDialog(0, [&]() { child<QPushButton>(QStringLiteral("pushButtonOk"))->click(); });
    QCOMPARE(stored(QStringLiteral("SELECT address1, address2, address3 FROM kvx")),
             QStringLiteral("0|1399|2"));
}

void TstProjectDataAddresses::storeCompany(int id, int list, const QString &lastname,
                                           const QString &company)
{
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.prepare(
        QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                       "street, plz, city, telephone, telefax, mobile, email) VALUES (:id, "
                       ":list, '', '', :lastname, :company, '', '', '', '', '', '', '')")));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":list"), list);
    query.bindValue(QStringLiteral(":lastname"), lastname.isNull() ? QStringLiteral("") : lastname);
    query.bindValue(QStringLiteral(":company"), company);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

// Every address takes letters as the first does, from the first key typed
// after the tick that opened it; letters find a firm's name as well as the
// person's one.
void TstProjectDataAddresses::lettersRightAfterTheTickPick_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");
    for (int address = 1; address <= 3; ++address) {
        const QByteArray name = "Adresse " + QByteArray::number(address);
        QTest::newRow((name + ", a person's name").constData()) << address << "Öm"
                                                                << "Ömer, Ömer & Söhne";
        QTest::newRow((name + ", a firm's name").constData()) << address << "Mü"
                                                              << "Schmidt, Müller Bau";
        QTest::newRow((name + ", two words").constData()) << address << "Anna B"
                                                          << "Anna Bau";
    }
}

void TstProjectDataAddresses::lettersRightAfterTheTickPick()
{
    QFETCH(int, address);
    QFETCH(QString, typed);
    QFETCH(QString, picked);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    storeCompany(900, 1, QStringLiteral("Schmidt"), QStringLiteral("Müller Bau"));
    storeCompany(901, 2, QStringLiteral("Ömer"), QStringLiteral("Ömer & Söhne"));
    // The first "Anna" is not the one meant.
    storeCompany(902, 2, QString(), QStringLiteral("Anna Abbruch"));
    storeCompany(903, 2, QString(), QStringLiteral("Anna Bau"));
    m_widget->slotDocumentClosed(m_document.get());
    m_widget->slotDocumentOpened(m_document.get());
    const int id = picked.startsWith(QStringLiteral("Schmidt")) ? 900
        : picked.startsWith(QStringLiteral("Ömer"))             ? 901
                                                                : 903;
    QString chosen;
    QString tip;
    runDialog(0, [&]() {
        auto *check = child<QCheckBox>(QStringLiteral("cb_address%1").arg(address));
        QTest::mouseClick(check, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), check);
        // Typed on at once, the keys going wherever the keyboard is.
        KvxTest::typeAsUser(typed, 5);
        auto *box = child<QComboBox>(QStringLiteral("combo_address%1").arg(address));
        QTRY_COMPARE(box->currentText(), picked);
        chosen = box->currentText();
        QVERIFY(!QToolTip::isVisible() || !QToolTip::text().startsWith(QLatin1String("Kein")));
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(chosen, picked);
    QCOMPARE(stored(QStringLiteral("SELECT address%1, show_address%1 FROM kvx").arg(address)),
             QStringLiteral("%1|1").arg(id));
    QVERIFY(boxes.requests().isEmpty());
}

// OK with a ticked address that names no company says which, and keeps the
// dialog open on it; the file keeps what it had.
void TstProjectDataAddresses::tickedAddressWithoutCompanyIsNamedAtOk()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    bool stillOpen = false;
    QWidget *focused = nullptr;
    runDialog(0, [&]() {
        child<QCheckBox>(QStringLiteral("cb_address3"))->click();
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
        stillOpen = m_widget->isVisible();
        focused = m_widget->focusWidget();
        child<QCheckBox>(QStringLiteral("cb_address3"))->click();
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
    });
    QVERIFY(stillOpen);
    QCOMPARE(focused, child<QComboBox>(QStringLiteral("combo_address3")));
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("„Adresse 3“")),
             qPrintable(boxes.lastText()));
    QCOMPARE(stored(QStringLiteral("SELECT show_address3 FROM kvx")), QStringLiteral("0"));
}

// A ticked address without a company that the dialog did not make (an older
// file, a company removed since, "Drucken" with a fresh tick) keeps no field
// from OK: the project number typed is stored, the address as it was, an
// empty choice as 0.
void TstProjectDataAddresses::heldAddressWithoutCompanyLetsOkStore_data()
{
    QTest::addColumn<int>("storedCompany");
    QTest::addColumn<bool>("tickedByPrint");
    QTest::newRow("ticked in the file, no company") << 0 << false;
    QTest::newRow("ticked in the file, its company gone") << 4242 << false;
    QTest::newRow("ticked here, stored by Drucken") << 0 << true;
}

void TstProjectDataAddresses::heldAddressWithoutCompanyLetsOkStore()
{
    QFETCH(int, storedCompany);
    QFETCH(bool, tickedByPrint);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    if (!tickedByPrint) {
        QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("show_address2"), true));
        QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("address2"), storedCompany));
        QVERIFY(m_document->modelKvx()->submitAll());
        m_widget->slotDocumentClosed(m_document.get());
        m_widget->slotDocumentOpened(m_document.get());
    }
    bool closedByOk = false;
    runDialog(0, [&]() {
        if (tickedByPrint) {
            child<QCheckBox>(QStringLiteral("cb_address2"))->click();
            child<QPushButton>(QStringLiteral("pbPrint"))->click();
        }
        QCOMPARE(child<QComboBox>(QStringLiteral("combo_address2"))->currentIndex(), -1);
        child<QLineEdit>(QStringLiteral("lineEditProjectNumber"))->setText(QStringLiteral("P-17"));
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
        closedByOk = !m_widget->isVisible();
    });
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QVERIFY(closedByOk);
    QCOMPARE(stored(QStringLiteral("SELECT projectnumber, show_address2, address2 FROM kvx")),
             QStringLiteral("P-17|1|0"));
}

// A company added to a list and dropped by "Abbrechen" or Escape leaves
// nothing: no mark, nothing unsaved, the file as it was.
void TstProjectDataAddresses::cancelAfterAddingLeavesNoTrace_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("escape");
    QTest::newRow("person, Abbrechen") << "tableViewCompanies1" << false;
    QTest::newRow("firm, Abbrechen") << "tableViewCompanies2" << false;
    QTest::newRow("firm, Escape") << "tableViewCompanies2" << true;
}

void TstProjectDataAddresses::cancelAfterAddingLeavesNoTrace()
{
    QFETCH(QString, list);
    QFETCH(bool, escape);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const QString counter = QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = "
                                           "'company'");
    const QString before = KvxTest::sqlite(m_path, counter);
    QVERIFY(!m_document->hasUnsavedChanges());
    runDialog(1, [&]() {
        QVERIFY(addCompany(list, QStringLiteral("Zimmerei Ost")) > 0);
        QVERIFY(addCompany(list, QStringLiteral("Dach Süd")) > 0);
        if (escape)
            QTest::keyClick(m_widget.get(), Qt::Key_Escape);
        else
            child<QPushButton>(QStringLiteral("pushButtonCancel"))->click();
    });
    QVERIFY(!KVXDocumentModified::isMarked());
    QVERIFY(!m_document->hasUnsavedChanges());
    QVERIFY(!KVXDocumentModified::isModified());
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(counter) && query.next());
    QCOMPARE(query.value(0).toString(), before);
    QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM company WHERE company IN ('Zimmerei "
                                   "Ost', 'Dach Süd')")),
             QStringLiteral("0"));
    QVERIFY(boxes.requests().isEmpty());

    // A company added after that takes the next id, as if none had been drawn.
    int id = 0;
    runDialog(1, [&]() {
        id = addCompany(list, QStringLiteral("Zimmerei Ost"));
        child<QPushButton>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(QString::number(id - 1), before);
    QVERIFY(m_document->hasUnsavedChanges());
}

KVX_TEST_MAIN(TstProjectDataAddresses, KvxTest::DocumentApp)
#include "tst_projectdataaddresses.moc"

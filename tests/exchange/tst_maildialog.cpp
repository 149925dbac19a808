// The mail dialog as a user drives it: address lists and their entries, the
// subject and body templates, the checks before sending and what reaches the
// mail program. Message boxes, the report PDF and the mail program are
// answered by the test.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxadresstableview.h"
#include "exchange/kvxmaildialog.h"
#include "platform/kvxmail.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// One entry of an address list: flags "A" active, "B" blind copy, then the
// texts type|lastname|company|email.
struct Entry
{
    // Both flags start out false, so an entry built from an empty flag text is neither active nor
    // a blind copy.
    bool active = false;
    bool bcc = false;
    QString type, lastname, company, email;
};

// The flags are looked up one by one with contains(), so their order does not matter and "" sets
// neither. The address comes before the names here because most callers need nothing else; the
// texts left out stay empty.
Entry entry(const QString &flags, const QString &email, const QString &lastname = QString(),
            const QString &company = QString(), const QString &type = QString())
{
    Entry e;
    e.active = flags.contains(QLatin1Char('A'));
    e.bcc = flags.contains(QLatin1Char('B'));
    e.email = email;
    e.lastname = lastname;
    e.company = company;
    e.type = type;
    return e;
}

// "A:a@b.de;AB:c@d.de" as entries.
QList<Entry> entries(const QString &text)
{
    QList<Entry> result;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(QLatin1Char(':'));
        result << entry(part.left(colon), part.mid(colon + 1));
    }
    return result;
}

// Asks the database and not a model, so rows that a model still holds as pending changes are not
// counted. A failing query gives -1, which cannot be taken for an empty table. The table name goes
// straight into the SQL, as SQL cannot bind identifiers.
int count(const QString &table)
{
    QSqlQuery q(*KVXDocument::database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Reads one column of the project row from the database, past the models, to tell what was really
// stored from what is still pending. A NULL column comes back as an empty string and equals
// QString() in a comparison; a failed query gives "error" so that it does not pass for an empty
// column.
QString stored(const QString &column)
{
    QSqlQuery q(*KVXDocument::database());
    if (!q.exec(QStringLiteral("SELECT %1 FROM kvx WHERE id = 1").arg(column)) || !q.next())
        return QStringLiteral("error");
    return q.value(0).toString();
}

// Finds a widget by its object name at whatever depth it lies in the dialog. The result is null
// when name or type do not match, and the tests use it without asking, so renaming a widget in the
// dialog means renaming it here too.
template<typename T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

// Handling one event can post further ones, so the queue is worked through three times before a
// test looks at the outcome.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Runs the tests against a fresh document and a fresh dialog: Qt Test calls init() before and
// cleanup() after each test function, and again for each row of its data. The recorder and the PDF
// hook set in init() write down what the dialog asks for, and the tests compare that with the
// widgets, the models and the database. The class has Q_OBJECT in a .cpp, which is why the moc
// output is included at the end.
class TstMailDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void sendChecks_data();
    void sendChecks();
    void defaultTextsStoredOnFirstAccept();
    void storedTemplates_data();
    void storedTemplates();
    void revertButtonAsks_data();
    void revertButtonAsks();
    void companyImport();
    void newListPrefilledThenCancelled();
    void deletedList_data();
    void deletedList();
    void failedStoreKeepsDialogOpen_data();
    void failedStoreKeepsDialogOpen();
    void failedStoreThenCancelled();
    void tablesStayEditableOnLockedReport();
    void placeholders_data();
    void placeholders();
    void recipients();
    void unsafeAddresses_data();
    void unsafeAddresses();
    void noPdfNoMail_data();
    void noPdfNoMail();
    void mailProgramMissing();
    void screenshot();

private:
    // A stored address list with its entries; its id.
    int addList(const QString &name, const QList<Entry> &items);
    void openDialog();
    void chooseList(int row);
    QPushButton *button(const char *name) { return child<QPushButton>(m_dialog, name); }

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMailDialog *m_dialog = nullptr;
    // The report to be mailed, read from the model in init(). The PDF hook refuses other ids, so
    // mailing the wrong report fails a test.
    int m_entryId = -1;
    // Messages in the order they were handed over, including those for which the recorder then
    // returns a failure code.
    QList<KVXMail::Message> m_sent;
    // What the recorder returns as the result of the mail program. 0 is success; recipients() sets
    // another value to see the failure message.
    int m_exitCode = 0;
    // Counted on entry to the hook, before its checks, so a refused request counts too. A value of
    // 0 proves that the dialog stopped before it asked for a PDF.
    int m_pdfRequests = 0;
    // "pdf": a small file, "none": nothing written, "empty": an empty file.
    QString m_pdfKind;
};

// Stores the project name and a finished report first, then installs the recorder and the hook,
// then creates the dialog. The dialog is not yet given the document: form() looks at it in that
// state, and other tests fill the database before they open it.
void TstMailDialog::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    // Name, date and number set here come back in the expected texts, such as the subject "Neubau,
    // Bautagesbericht 012 vom 12.03.26" and the attachment name "Neubau - 012.pdf". Changing one
    // of them means changing those.
    QVERIFY(
        m_document->modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Neubau")));
    QVERIFY(m_document->modelKvx()->submitAll());
    // A finished report: its number carries no draft mark.
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    QVERIFY(reports->setFieldData(0, QStringLiteral("inspection_date"), QDate(2026, 3, 12)));
    QVERIFY(reports->setFieldData(0, QStringLiteral("locked"), 1));
    QVERIFY(reports->setFieldData(0, QStringLiteral("number"), QStringLiteral("012")));
    QVERIFY(reports->submitAll());
    m_entryId = reports->fieldData(0, QStringLiteral("id")).toInt();
    m_sent.clear();
    m_exitCode = 0;
    m_pdfRequests = 0;
    m_pdfKind = QStringLiteral("pdf");
    // The message is noted before the code is returned, so a test can look at it whatever the
    // outcome. The lambda keeps a pointer to this object and is removed again in cleanup().
    KVXMail::setRecorder([this](const KVXMail::Message &message) {
        m_sent << message;
        return m_exitCode;
    });
    // Takes the place of the report printout. With "none" it returns false and leaves no file;
    // with "empty" it returns true over a file of zero bytes, so a dialog that trusted the return
    // value alone would mail an empty attachment.
    kvxHooks().writeReportPdf = [this](QWidget *, int entryId, const QString &path) {
        ++m_pdfRequests;
        if (entryId != m_entryId || m_pdfKind == QLatin1String("none"))
            return false;
        QFile file(path);
        // Opening for writing already creates the file, which is all that the "empty" case needs.
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (m_pdfKind == QLatin1String("pdf"))
            file.write("%PDF-1.4 report\n");
        return true;
    };
    m_dialog = new KVXMailDialog;
}

// The dialog goes first because it was given the document and works on its models. The recorder
// and the hook are global and point into this object, so both are taken out before the next test
// sets its own.
void TstMailDialog::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
    KVXMail::setRecorder({});
    kvxHooks().writeReportPdf = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// Stores a list and then its entries through the document's models, as the dialog would find them
// after loading. Returns the id of the list, or -1 when one of the two stores fails. Without items
// the list is stored empty, which companyImport() starts from.
int TstMailDialog::addList(const QString &name, const QList<Entry> &items)
{
    KVXSqlTableModel *lists = m_document->modelAddressList();
    const int row = KvxTest::shownValue(m_document->appendAddressList());
    lists->setFieldData(row, QStringLiteral("name"), name);
    // The id is read while row still is the row just appended. It is needed afterwards to get the
    // model of the entries that belong to this list.
    const int id = lists->fieldData(row, QStringLiteral("id")).toInt();
    if (!lists->submitAll())
        return -1;
    KVXSqlTableModel *model = m_document->modelAddressListItems(id);
    for (const Entry &e : items) {
        const int r = KvxTest::shownValue(m_document->appendAddressListItem(id));
        model->setFieldData(r, QStringLiteral("active"), e.active);
        model->setFieldData(r, QStringLiteral("bcc"), e.bcc);
        model->setFieldData(r, QStringLiteral("type"), e.type);
        model->setFieldData(r, QStringLiteral("lastname"), e.lastname);
        model->setFieldData(r, QStringLiteral("company"), e.company);
        model->setFieldData(r, QStringLiteral("email"), e.email);
    }
    return model->submitAll() ? id : -1;
}

// Gives the dialog its document and its report before showing it. Tests that call sendMail()
// directly do the first two steps themselves and never show the dialog.
void TstMailDialog::openDialog()
{
    m_dialog->slotDocumentOpened(m_document);
    m_dialog->setEntryId(m_entryId);
    m_dialog->show();
    // Clicks need a window that is on screen and laid out. A failed QVERIFY returns from this
    // helper alone: the test is marked as failed, but its remaining lines still run.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
}

// A click on the list's name, as the user chooses a list.
void TstMailDialog::chooseList(int row)
{
    auto *view = child<KVXAdressTableView>(m_dialog, "tableViewAddresslist");
    const QModelIndex name = view->model()->index(row, view->fieldIndex("name"));
    // An item view takes its mouse events in the viewport, and visualRect() is given in the
    // viewport's coordinates. The dialog therefore has to be open and the row has to exist, or the
    // click hits no cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(name).center());
    settle();
}

// Follows the dialog through three states: just created, opened with a document, and after that
// document was closed.
void TstMailDialog::form()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("E-Mail senden"));
    QCOMPARE(m_dialog->size(), QSize(781, 479));
    QVERIFY(!(m_dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!m_dialog->isEnabled());
    QCOMPARE(m_dialog->entryId(), -1);
    // In a button text "&&" stands for one visible ampersand, since a single one would mark a
    // shortcut; text() returns both.
    QCOMPARE(button("pushButtonSend")->text(), QStringLiteral("Speichern && Senden"));
    QCOMPARE(button("pushButtonClose")->text(), QStringLiteral("Speichern && Schließen"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text field
    // could then press Cancel and throw the edits away.
    QVERIFY(!button("pushButtonCancel")->autoDefault());
    QVERIFY(!button("pushButtonCancel")->icon().isNull());

    openDialog();
    QVERIFY(m_dialog->isEnabled());
    // No list is chosen yet, so there is nothing whose entries could be edited and nothing to
    // import companies into.
    QVERIFY(!child<KVXAdressTableView>(m_dialog, "tableViewAddresslistItem")->isEnabled());
    QVERIFY(!button("pushButtonImportCompanies")->isEnabled());
    auto *lists = child<KVXAdressTableView>(m_dialog, "tableViewAddresslist");
    QVERIFY(lists->isColumnHidden(lists->fieldIndex("id")));
    // The table does not ask before deleting. deletedList() still expects exactly one question for
    // each press on a chosen list, so a second confirmation here would break it.
    QVERIFY(!lists->confirmDelete());

    // Closing the document leaves the dialog off and empty.
    m_dialog->slotDocumentClosed(m_document);
    QVERIFY(!m_dialog->isEnabled());
    QVERIFY(!lists->model());
    QCOMPARE(child<QLineEdit>(m_dialog, "lineEditMailSubject")->text(), QString());
    QCOMPARE(child<QTextEdit>(m_dialog, "textEditMailContent")->toPlainText(), QString());
}

// An empty message stands for a mail that goes out; the other rows name the one warning that must
// stop it.
void TstMailDialog::sendChecks_data()
{
    QTest::addColumn<QString>("items"); // "-": the document has no list
    QTest::addColumn<QString>("message");

    const QString noList
        = QStringLiteral("Bitte wählen Sie eine Adress-Liste aus, um die Empfänger festzulegen!");
    const QString nobody = QStringLiteral("Sie haben keine Empfänger festgelegt!");
    const QString onlyBcc = QStringLiteral(
        "Sie müssen mindestens einen Empfänger festlegen, der die E-Mail nicht als BCC "
        "empfängt!\nEs empfiehlt sich, sich persönlich als einzigen NICHT-BCC Empfänger "
        "einzutragen.");
    QTest::newRow("new document without a list") << "-" << noList;
    // Neither entry has the A flag. The second is marked as a blind copy, but that alone does not
    // make it a recipient for this check.
    QTest::newRow("all entries switched off") << ":a@b.de;B:c@d.de" << nobody;
    // Here the entries are active but have no address, and the dialog answers as if there were
    // none. The complaint about blind copies needs at least one usable address, as in the next
    // row.
    QTest::newRow("active entries without address") << "A:;AB:" << nobody;
    QTest::newRow("only blind copies") << "AB:a@b.de;AB:c@d.de" << onlyBcc;
    QTest::newRow("one ordinary recipient") << "AB:a@b.de;A:c@d.de" << QString();
}

// Presses the send button and expects either one warning with the dialog still open, or no box at
// all, a closed dialog and one mail.
void TstMailDialog::sendChecks()
{
    QFETCH(QString, items);
    QFETCH(QString, message);
    if (items != QLatin1String("-"))
        QVERIFY(addList(QStringLiteral("Verteiler"), entries(items)) > 0);
    // Set up before the dialog opens, so a box that came up on opening or on choosing the list
    // would be counted too.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openDialog();
    if (items != QLatin1String("-"))
        chooseList(0);
    button("pushButtonSend")->click();
    if (message.isEmpty()) {
        QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_sent.size(), 1);
    } else {
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.requests().first().title, QStringLiteral("Hinweis"));
        QCOMPARE(boxes.lastText(), message);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_sent.isEmpty());
        // The recipients are checked before the report is printed, so a refused send costs no PDF.
        QCOMPARE(m_pdfRequests, 0);
    }
}

// With neither template stored, the dialog shows the default texts. Leaving it by the close button
// writes them to the project row, although nobody edited them.
void TstMailDialog::defaultTextsStoredOnFirstAccept()
{
    QCOMPARE(stored(QStringLiteral("email_subject")), QString());
    openDialog();
    QCOMPARE(child<QLineEdit>(m_dialog, "lineEditMailSubject")->text(),
             QStringLiteral("$Projektname, Bautagesbericht $Nummer vom $Datum"));
    QCOMPARE(child<QTextEdit>(m_dialog, "textEditMailContent")->toPlainText(),
             KVXMailDialog::defaultBody());
    QVERIFY(KVXMailDialog::defaultBody().startsWith(
        QStringLiteral("Sehr geehrte Damen und Herren,\n\nmit anliegender PDF-Datei")));
    button("pushButtonClose")->click();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(stored(QStringLiteral("email_subject")), KVXMailDialog::defaultSubject());
    QCOMPARE(stored(QStringLiteral("email_body")), KVXMailDialog::defaultBody());
}

// The defaults stand in only when both templates are empty. If one of them is stored, the other is
// shown empty as it is, since the user may have cleared it on purpose.
void TstMailDialog::storedTemplates_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<QString>("shownBody"); // as plain text
    QTest::newRow("empty subject, stored body") << ""
                                                << "Hallo"
                                                << ""
                                                << "Hallo";
    QTest::newRow("stored subject, empty body") << "Bericht $Nummer"
                                                << ""
                                                << "Bericht $Nummer"
                                                << "";
    QTest::newRow("body written as markup") << "B"
                                            << "<p>Bitte <b>sofort</b> lesen</p>"
                                            << "B"
                                            << "Bitte sofort lesen";
}

// The templates are stored before the dialog opens, because that is when it reads them. The test
// then sends, to follow the body from the database through the text field into the mail and back.
void TstMailDialog::storedTemplates()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, shownSubject);
    QFETCH(QString, shownBody);
    KVXSqlTableModel *project = m_document->modelKvx();
    QVERIFY(project->setDataById(1, QStringLiteral("email_subject"), subject));
    QVERIFY(project->setDataById(1, QStringLiteral("email_body"), body));
    QVERIFY(project->submitAll());
    QVERIFY(addList(QStringLiteral("Verteiler"), entries(QStringLiteral("A:a@b.de"))) > 0);
    openDialog();
    QCOMPARE(child<QLineEdit>(m_dialog, "lineEditMailSubject")->text(), shownSubject);
    QCOMPARE(child<QTextEdit>(m_dialog, "textEditMailContent")->toPlainText(), shownBody);
    chooseList(0);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    button("pushButtonSend")->click();
    QCOMPARE(m_sent.size(), 1);
    // No row has a placeholder in its body, so the mail carries exactly the text shown. For the
    // markup row that is "Bitte sofort lesen" without tags.
    QCOMPARE(m_sent.first().body, shownBody);
    // What is stored again is the plain text.
    QCOMPARE(stored(QStringLiteral("email_body")), shownBody);
}

void TstMailDialog::revertButtonAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja") << int(QMessageBox::Yes);
    QTest::newRow("Nein") << int(QMessageBox::No);
}

void TstMailDialog::revertButtonAsks()
{
    QFETCH(int, answer);
    openDialog();
    auto *subject = child<QLineEdit>(m_dialog, "lineEditMailSubject");
    auto *body = child<QTextEdit>(m_dialog, "textEditMailContent");
    subject->setText(QStringLiteral("Eigener Betreff"));
    body->setPlainText(QStringLiteral("Eigener Text"));
    // The braces matter: with round brackets the line would declare a function named boxes that
    // takes a parameter named answer, and no recorder would exist.
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    button("pushButtonRevertMailContent")->click();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("E-Mail zurücksetzen"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Möchten Sie den Inhalt und den Betreff der E-Mail "
                            "wirklich zurücksetzen?"));
    const bool reset = answer == QMessageBox::Yes;
    // After "Nein" both texts must be the user's own again, untouched; after "Ja" both are the
    // defaults, subject and body together.
    QCOMPARE(subject->text(), reset ? KVXMailDialog::defaultSubject() : "Eigener Betreff");
    QCOMPARE(body->toPlainText(), reset ? KVXMailDialog::defaultBody() : "Eigener Text");
    // The reset is pending like every other change.
    QCOMPARE(stored(QStringLiteral("email_subject")), QString());
}

// Imports companies from both company models into an empty list, repeats the import, and then
// sends. Three companies are special: two that differ in nothing but their address, and one
// without an address.
void TstMailDialog::companyImport()
{
    KVXSqlTableModel *companies1 = m_document->modelCompany1();
    KVXSqlTableModel *companies2 = m_document->modelCompany2();
    // The company name is the same for all rows made here, so that the two Maier entries really
    // agree in everything but the address. Comparing names alone would drop one of them.
    auto company = [](KVXSqlTableModel *model, int row, const char *lastname, const char *email) {
        model->setFieldData(row, QStringLiteral("lastname"), QString::fromUtf8(lastname));
        model->setFieldData(row, QStringLiteral("company"), QStringLiteral("Muster GmbH"));
        model->setFieldData(row, QStringLiteral("email"), QString::fromUtf8(email));
    };
    company(companies1, KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Elektro"))),
            "Maier", "maier@muster.de");
    // The same company once more, only its address differs.
    company(companies1, KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Elektro"))),
            "Maier", "buero@muster.de");
    company(companies2, KvxTest::shownValue(m_document->appendCompany2()), "Kunz", "");
    QVERIFY(companies1->submitAll());
    QVERIFY(companies2->submitAll());
    // A frozen copy that the model shows as well.
    KvxTest::insertCompany(
        900, -1, { "Elektro", "", "Alt", "Alt GmbH", "", "", "", "", "", "", "alt@muster.de" });
    // Reads the table again so that the model holds the row just inserted as well.
    companies1->select();
    // Counted from the models and not written as a fixed number, so companies that a new document
    // may bring along do not upset the test. A comparison adds 1 for a row with a category above
    // 0, else 0.
    int expected = 0;
    for (KVXSqlTableModel *model : { companies1, companies2 }) {
        for (int row = 0; row < model->rowCount(QModelIndex(), true); ++row)
            expected += model->fieldData(row, QStringLiteral("category")).toInt() > 0;
    }

    const int id = addList(QStringLiteral("Firmen"), {});
    openDialog();
    chooseList(0);
    QVERIFY(button("pushButtonImportCompanies")->isEnabled());
    button("pushButtonImportCompanies")->click();
    // The model of the same list that the dialog edits. It shows the imported rows while they are
    // still pending, whereas count() does not see them yet.
    KVXSqlTableModel *items = m_document->modelAddressListItems(id);
    QCOMPARE(items->rowCount(), expected);
    QStringList emails;
    for (int row = 0; row < items->rowCount(); ++row) {
        emails << items->fieldData(row, QStringLiteral("email")).toString();
        QCOMPARE(items->fieldData(row, QStringLiteral("active")).toBool(), true);
        // Imported companies are active blind copies, which is why the send further down is
        // refused at first.
        QCOMPARE(items->fieldData(row, QStringLiteral("bcc")).toBool(), true);
    }
    QVERIFY(emails.contains(QStringLiteral("maier@muster.de")));
    QVERIFY(emails.contains(QStringLiteral("buero@muster.de")));
    QVERIFY(!emails.contains(QStringLiteral("alt@muster.de")));
    // The company without an address comes along too.
    QVERIFY(emails.contains(QString()));

    // A second import adds nothing.
    button("pushButtonImportCompanies")->click();
    // The rows of the first import are not in the database yet, so the comparison has to take the
    // pending ones into account.
    QCOMPARE(items->rowCount(), expected);
    // Nothing is stored before the dialog is left.
    QCOMPARE(count(QStringLiteral("addresslist_item")), 0);

    // Only blind copies: not sendable until one entry loses its BCC.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    button("pushButtonSend")->click();
    QVERIFY(boxes.lastText().startsWith(QStringLiteral("Sie müssen mindestens einen Empfänger")));
    // emails was filled in row order, and the second import added no rows, so the position in the
    // list is still the row in the model.
    const int maier = emails.indexOf(QStringLiteral("maier@muster.de"));
    QVERIFY(items->setFieldData(maier, QStringLiteral("bcc"), false));
    boxes.clear();
    button("pushButtonSend")->click();
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(m_sent.size(), 1);
    // A successful send stores the entries as well, including the one without an address that
    // received no mail.
    QCOMPARE(count(QStringLiteral("addresslist_item")), expected);
}

// Adds a list by the button and accepts the offer to fill it, then cancels. The list and its
// entries have to vanish from the model and must not have reached the database.
void TstMailDialog::newListPrefilledThenCancelled()
{
    KVXSqlTableModel *companies1 = m_document->modelCompany1();
    const int row = KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Elektro")));
    companies1->setFieldData(row, QStringLiteral("email"), QStringLiteral("e@muster.de"));
    QVERIFY(companies1->submitAll());
    openDialog();
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    child<KVXAdressTableView>(m_dialog, "tableViewAddresslist")->addButton()->click();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Adressliste hinzugefügt"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Soll die neue Adressliste mit Firmeneinträgen vorausgefüllt werden?"));
    // The new list is chosen and already holds the companies.
    QVERIFY(m_dialog->currentListId() > 0);
    KVXSqlTableModel *lists = m_document->modelAddressList();
    QCOMPARE(lists->fieldData(0, QStringLiteral("name")).toString(),
             QStringLiteral("Neue Adressliste"));
    auto *itemView = child<KVXAdressTableView>(m_dialog, "tableViewAddresslistItem");
    QVERIFY(itemView->isEnabled());
    QVERIFY(itemView->model()->rowCount() > 0);

    button("pushButtonCancel")->click();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->currentListId(), -1);
    QCOMPARE(lists->rowCount(), 0);
    QCOMPARE(count(QStringLiteral("addresslist")), 0);
    QCOMPARE(count(QStringLiteral("addresslist_item")), 0);
}

void TstMailDialog::deletedList_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("then stored") << "pushButtonClose";
    QTest::newRow("then cancelled") << "pushButtonCancel";
}

// Deletes a list that has two entries, answering first No and then Yes. Leaving by the close
// button removes the list and its entries from the database; leaving by Cancel keeps one list and
// two entries.
void TstMailDialog::deletedList()
{
    QFETCH(QString, leave);
    QVERIFY(addList(QStringLiteral("Alt"), entries(QStringLiteral("A:a@b.de;AB:c@d.de"))) > 0);
    openDialog();
    auto *lists = child<KVXAdressTableView>(m_dialog, "tableViewAddresslist");
    KVXMessage::Recorder boxes(QMessageBox::No);
    // Without a chosen cell nothing is asked.
    lists->deleteButton()->click();
    QVERIFY(boxes.requests().isEmpty());
    chooseList(0);
    lists->deleteButton()->click();
    QCOMPARE(boxes.requests().size(), 1);
    // The answer was No, so the row is still there and the list stays chosen: the next press asks
    // again without another click.
    QCOMPARE(m_document->modelAddressList()->rowCount(), 1);
    boxes.setAnswer(QMessageBox::Yes);
    lists->deleteButton()->click();
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Soll der gewählte Eintrag tatsächlich entfernt werden?"));
    QCOMPARE(m_dialog->currentListId(), -1);
    QVERIFY(!child<KVXAdressTableView>(m_dialog, "tableViewAddresslistItem")->isEnabled());
    button(leave.toLatin1().constData())->click();
    QVERIFY(!m_dialog->isVisible());
    const bool kept = leave == QLatin1String("pushButtonCancel");
    QCOMPARE(count(QStringLiteral("addresslist")), kept ? 1 : 0);
    QCOMPARE(count(QStringLiteral("addresslist_item")), kept ? 2 : 0);
}

void TstMailDialog::failedStoreKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("press");
    QTest::newRow("Speichern && Senden") << "pushButtonSend";
    QTest::newRow("Speichern && Schließen") << "pushButtonClose";
}

// The file refuses to take the project row (a full disk, say): the error is
// shown, the dialog stays open with the edits, and no mail goes out.
void TstMailDialog::failedStoreKeepsDialogOpen()
{
    QFETCH(QString, press);
    QVERIFY(addList(QStringLiteral("Verteiler"), entries(QStringLiteral("A:a@b.de"))) > 0);
    // The trigger makes SQLite abort each update of the project row with the given text, which
    // must then turn up in the error box. The same query object drops the trigger later.
    QSqlQuery trigger(*KVXDocument::database());
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse_kvx BEFORE UPDATE ON kvx "
                                        "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END")));
    openDialog();
    chooseList(0);
    // An edit the user would lose if the dialog closed or reloaded after the error; it is compared
    // again below.
    child<QLineEdit>(m_dialog, "lineEditMailSubject")->setText(QStringLiteral("Neuer Betreff"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    button(press.toLatin1().constData())->click();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Datenträger voll")),
             qPrintable(boxes.lastText()));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_sent.isEmpty());
    // Storing comes before printing and mailing, so a failed store leaves neither a PDF nor a mail
    // behind.
    QCOMPARE(m_pdfRequests, 0);
    QCOMPARE(child<QLineEdit>(m_dialog, "lineEditMailSubject")->text(),
             QStringLiteral("Neuer Betreff"));

    // Once the file takes it, the same press stores and closes.
    QVERIFY(trigger.exec(QStringLiteral("DROP TRIGGER refuse_kvx")));
    boxes.clear();
    // Sending needs a chosen list, so it is clicked again before the second try; closing does not
    // need one.
    if (press == QLatin1String("pushButtonSend"))
        chooseList(0);
    button(press.toLatin1().constData())->click();
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(stored(QStringLiteral("email_subject")), QStringLiteral("Neuer Betreff"));
    QCOMPARE(m_sent.size(), press == QLatin1String("pushButtonSend") ? 1 : 0);
}

// Cancelling after a failed store throws the texts away: a later store of
// the project row does not write them.
void TstMailDialog::failedStoreThenCancelled()
{
    QSqlQuery trigger(*KVXDocument::database());
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse_kvx BEFORE UPDATE ON kvx "
                                        "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END")));
    openDialog();
    child<QLineEdit>(m_dialog, "lineEditMailSubject")->setText(QStringLiteral("Verworfen"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    button("pushButtonClose")->click();
    QVERIFY(m_dialog->isVisible());
    button("pushButtonCancel")->click();
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(trigger.exec(QStringLiteral("DROP TRIGGER refuse_kvx")));
    // Changes another column of the same row and stores it. If the discarded subject were still
    // pending in the project model, it would be written along with the name.
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("name"), QStringLiteral("Bau")));
    QVERIFY(m_document->modelKvx()->submitAll());
    QCOMPARE(stored(QStringLiteral("name")), QStringLiteral("Bau"));
    QCOMPARE(stored(QStringLiteral("email_subject")), QString());
    // Nothing is stored, so after Cancel the field shows the default subject again and not the
    // discarded one.
    QCOMPARE(child<QLineEdit>(m_dialog, "lineEditMailSubject")->text(),
             KVXMailDialog::defaultSubject());
}

void TstMailDialog::tablesStayEditableOnLockedReport()
{
    QVERIFY(addList(QStringLiteral("Verteiler"), entries(QStringLiteral("A:a@b.de"))) > 0);
    openDialog();
    chooseList(0);
    // An ordinary table to compare with. It has to exist before the event is posted; without it
    // the test would also pass if the event had never arrived.
    KVXTableView other;
    WjEventsController::instance()->post(SetEditable, false);
    settle();
    // The event reached the tables (an ordinary table is now read-only) ...
    QVERIFY(!other.addButton()->isEnabled());
    // ... and the address tables took no notice.
    for (const char *name : { "tableViewAddresslist", "tableViewAddresslistItem" }) {
        auto *view = child<KVXAdressTableView>(m_dialog, name);
        QVERIFY2(view->addButton()->isEnabled(), name);
        QVERIFY2(view->deleteButton()->isEnabled(), name);
    }
}

void TstMailDialog::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("filled");
    // The date is written with two digits for the year: 12 March 2026 becomes "12.03.26".
    QTest::newRow("default subject") << KVXMailDialog::defaultSubject() << "Neubau"
                                     << "Neubau, Bautagesbericht 012 vom 12.03.26";
    QTest::newRow("lower case is no placeholder") << "$nummer / $NUMMER / $Nummer"
                                                  << "Neubau"
                                                  << "$nummer / $NUMMER / 012";
    // Placeholders that come in with the project name are filled too: "$Projektname" becomes "Haus
    // $Nummer am $Datum" and then "Haus 012 am 12.03.26". Filling the project name last would
    // leave them standing.
    QTest::newRow("placeholder inside the project name") << "$Projektname"
                                                         << "Haus $Nummer am $Datum"
                                                         << "Haus 012 am 12.03.26";
    QTest::newRow("every occurrence") << "$Datum-$Datum"
                                      << ""
                                      << "12.03.26-12.03.26";
}

void TstMailDialog::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, project);
    QFETCH(QString, filled);
    QCOMPARE(
        KVXMailDialog::fillPlaceholders(text, project, QStringLiteral("012"), QDate(2026, 3, 12)),
        filled);
}

// Calls sendMail() directly and compares the message handed over: recipients, texts and
// attachment. The name shown for a recipient is the last name, else the company, else the type,
// else "Unbekannt"; the entries are made so that each step is taken once.
void TstMailDialog::recipients()
{
    const int id
        = addList(QStringLiteral("Verteiler"),
                  { entry("A", "maier@bau.de", "Maier", "Bau GmbH", "Rohbau"),
                    entry("B", "chef@bau.de", "", "Bau GmbH", "Rohbau"),
                    entry("A", "", "Ohne", "Adresse", ""), entry("", "aus@bau.de", "Aus", "", ""),
                    entry("AB", "elektro@bau.de", "", "", "Elektro"), entry("A", "wer@bau.de") });
    QVERIFY(id > 0);
    m_dialog->slotDocumentOpened(m_document);
    m_dialog->setEntryId(m_entryId);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(m_dialog->sendMail(id));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    QCOMPARE(m_sent.size(), 1);
    // A reference into m_sent. The second sendMail() below appends to that list and may move its
    // elements, so mail must not be used after it.
    const KVXMail::Message &mail = m_sent.first();
    QStringList got;
    for (const KVXMail::Recipient &r : mail.recipients)
        got << QStringLiteral("%1 %2 %3").arg(r.bcc ? "BCC" : "AN", r.name, r.address);
    // The order is that of the list. The entry without an address and the one without flags are
    // missing.
    QCOMPARE(got,
             QStringList({ "AN Maier maier@bau.de", "BCC Bau GmbH chef@bau.de",
                           "BCC Elektro elektro@bau.de", "AN Unbekannt wer@bau.de" }));
    QCOMPARE(mail.subject, QStringLiteral("Neubau, Bautagesbericht 012 vom 12.03.26"));
    QVERIFY(mail.body.contains(QStringLiteral("den Bautagesbericht 012 vom 12.03.26 zur")));
    QCOMPARE(mail.attachmentName, QStringLiteral("Neubau - 012.pdf"));
    // The file must still be there after sendMail() has returned, because the mail program may
    // read it later.
    QVERIFY(QFileInfo(mail.attachmentPath).size() > 0);
    // The attachment lies in the temporary folder under its temporary name.
    QVERIFY(QFileInfo(mail.attachmentPath).fileName().startsWith(QStringLiteral("wjt_temp.")));
    // Its copy for the mail program goes where it outlives the program.
    QVERIFY(QFileInfo(mail.attachmentFolder).isDir());
    QVERIFY(mail.attachmentFolder.startsWith(KVXTempDir::handOverRoot() + QLatin1Char('/')));
    QVERIFY(!KVXTempDir::contains(mail.attachmentFolder));

    // A mail program that reports a failure gives the failure message.
    m_exitCode = 4;
    QVERIFY(!m_dialog->sendMail(id));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY(boxes.lastText().startsWith(QStringLiteral("Der Versand ist fehlgeschlagen!")));
}

void TstMailDialog::unsafeAddresses_data()
{
    QTest::addColumn<QStringList>("bad");
    QTest::addColumn<bool>("withGood");
    // Each address holds something that has a meaning beyond the address itself: "?" and "&" set
    // off fields in a mailto link, a leading "-" looks like a command line option, and commas,
    // angle brackets and quotes belong to the syntax of address lists. Blanks and tabs are refused
    // as well.
    const QStringList bad { "a@b.de?attach=/etc/passwd",
                            "-oProxy@x.de",
                            "a b@x.de",
                            "x,y@x.de",
                            "<x@y.de>",
                            "a&b@x.de",
                            "\"x\"@y.de",
                            "tab\t@x.de" };
    // The first row puts all eight beside a plain address; the second keeps the first two and has
    // no plain one.
    QTest::newRow("beside a plain one") << bad << true;
    QTest::newRow("nothing plain left") << QStringList(bad.mid(0, 2)) << false;
}

void TstMailDialog::unsafeAddresses()
{
    QFETCH(QStringList, bad);
    QFETCH(bool, withGood);
    QList<Entry> items;
    if (withGood)
        items << entry("A", "gut@bau.de");
    for (const QString &address : bad)
        items << entry("A", address);
    const int id = addList(QStringLiteral("Verteiler"), items);
    m_dialog->slotDocumentOpened(m_document);
    m_dialog->setEntryId(m_entryId);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // The mail goes out if at least one plain address is left. Either way there is a single
    // warning, and it names each address that was left out.
    QCOMPARE(m_dialog->sendMail(id), withGood);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    for (const QString &address : bad)
        QVERIFY2(boxes.lastText().contains(address), qPrintable(address));
    if (!withGood) {
        QVERIFY(m_sent.isEmpty());
        return;
    }
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent.first().recipients.size(), 1);
    QCOMPARE(m_sent.first().recipients.first().address, QStringLiteral("gut@bau.de"));
}

void TstMailDialog::noPdfNoMail_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::newRow("printout wrote nothing") << "none";
    QTest::newRow("printout left an empty file") << "empty";
    QTest::newRow("no printout installed") << "hook";
}

void TstMailDialog::noPdfNoMail()
{
    QFETCH(QString, pdf);
    m_pdfKind = pdf;
    // Any other value is handled inside the hook; this one takes the hook away, so the dialog has
    // to cope with an unset function.
    if (pdf == QLatin1String("hook"))
        kvxHooks().writeReportPdf = nullptr;
    const int id = addList(QStringLiteral("Verteiler"), entries(QStringLiteral("A:a@b.de")));
    m_dialog->slotDocumentOpened(m_document);
    m_dialog->setEntryId(m_entryId);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QVERIFY(!m_dialog->sendMail(id));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Die PDF-Datei des Bautagesberichts konnte nicht "
                            "erstellt werden. Die E-Mail wird nicht versendet."));
    QVERIFY(m_sent.isEmpty());
}

void TstMailDialog::mailProgramMissing()
{
    // Without a recorder the real path is taken and the mail program is looked up. PATH points to
    // an empty folder, so xdg-email cannot be found and no real mail window opens.
    KVXMail::setRecorder({});
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    const int id = addList(QStringLiteral("Verteiler"), entries(QStringLiteral("A:a@b.de")));
    m_dialog->slotDocumentOpened(m_document);
    m_dialog->setEntryId(m_entryId);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const bool sent = m_dialog->sendMail(id);
    // Restored before the first check: a failing QVERIFY leaves the function at once, and the
    // tests after it would run with the empty PATH.
    qputenv("PATH", path);
    QVERIFY(!sent);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Fehler"));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("xdg-email")), qPrintable(boxes.lastText()));
    QVERIFY(!boxes.lastText().contains(QStringLiteral("DLL")));
    // Nothing else happens: no PDF is made.
    QCOMPARE(m_pdfRequests, 0);
}

// The dialog as the user sees it; written as a PNG where KVX_SHOT_DIR names
// a folder.
void TstMailDialog::screenshot()
{
    addList(QStringLiteral("Bauherr und Planer"),
            { entry("A", "bauherr@example.org", "Schmidt", "Bauherr", "Bauherr"),
              entry("AB", "planer@example.org", "Huber", "Planungsbüro Huber", "Architekt") });
    openDialog();
    chooseList(0);
    // Renders the dialog itself and not the screen, so other windows cannot cover it. Without
    // KVX_SHOT_DIR the test still checks that this works and gives the dialog's size.
    const QImage shot = m_dialog->grab().toImage();
    QCOMPARE(shot.size(), m_dialog->size());
    const QString folder = qEnvironmentVariable("KVX_SHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("maildialog.png"))));
}

KVX_TEST_MAIN(TstMailDialog, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_maildialog.moc"

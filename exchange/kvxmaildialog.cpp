/*
 * Lets the user maintain address lists and a mail text for a document, and mails a report as a PDF
 * to one of the lists. The document supplies the models when it opens; the views edit them
 * directly, while subject and body stay in the widgets until they are stored. Each way out passes
 * through one of two functions: actionSubmit writes the models, actionRevert throws the changes
 * away. Sending needs a selected list, then a successful store that closes the dialog, and only
 * then builds the PDF and the message. The id of the selected list, with -1 for none, ties the
 * item view, the import and the sending together.
 */
#include "exchange/kvxmaildialog.h"

#include "core/kvxhooks.h"
#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxadresstableview.h"
#include "platform/kvxmail.h"
#include "ui_kvxmaildialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>

namespace {
// A date column as the models hand it out: a date, or its ISO text,
// sometimes with a time behind it.
QDate dateValue(const QVariant &value)
{
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime)
        return value.toDate();
    // Cutting to ten characters drops a time part: "2024-03-05T14:30:00" becomes "2024-03-05".
    // Empty or malformed text gives an invalid QDate rather than an error.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Reads with the edit role, so comparisons and mail addresses use the value meant for editing and
// not one formatted for display. The model must not be null; a null field comes back as an empty
// string.
QString textOf(KVXSqlTableModel *model, int row, const char *field)
{
    return model->fieldData(row, QString::fromLatin1(field), Qt::EditRole).toString();
}
} // namespace

KVXMailDialog::KVXMailDialog(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_ui(new Ui::KVXMailDialogClass)
{
    // The generated setup also connects the on_<object>_<signal> slots by name. Renaming a widget
    // in the form or one of those slots breaks the connection without a compile error.
    m_ui->setupUi(this);
    // List names are edited in place, as soon as the user types.
    m_ui->tableViewAddresslist->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The dialog asks itself, because a list takes its entries along.
    m_ui->tableViewAddresslist->setConfirmDelete(false);
    // Storing runs in accept(), which must be able to keep the dialog open.
    connect(this, &QDialog::rejected, this, &KVXMailDialog::actionRevert);
    m_ui->tableViewAddresslistItem->setEnabled(false);
    m_ui->pushButtonImportCompanies->setEnabled(false);
    // Nothing can be edited until slotDocumentOpened has supplied the models.
    setEnabled(false);
}

KVXMailDialog::~KVXMailDialog()
{
    // The generated class is a plain object without a Qt parent, so it has to be deleted here. The
    // widgets it points to belong to the dialog.
    delete m_ui;
}

QString KVXMailDialog::defaultSubject()
{
    return tr("$Projektname, Bautagesbericht $Nummer vom $Datum");
}

QString KVXMailDialog::defaultBody()
{
    return tr("Sehr geehrte Damen und Herren,\n\nmit anliegender PDF-Datei erhalten Sie den "
              "Bautagesbericht $Nummer vom $Datum zur Kenntnisnahme und ggf. Erledigung der dort "
              "festgehaltenen Aufgaben.\n\nMit freundlichen Grüßen\n\nDie Bauleitung");
}

// Works on its own copy of the text, so the widgets and the stored texts keep their placeholders
// for the next report. The placeholders go through tr() just like the default texts, so a
// translation has to spell them the same way in both places. With project "Neubau", number 12 and
// 5 March 2024, a German locale turns the default subject into "Neubau, Bautagesbericht 12 vom
// 05.03.24".
QString KVXMailDialog::fillPlaceholders(QString text, const QString &projectName,
                                        const QString &number, const QDate &date)
{
    text.replace(tr("$Projektname"), projectName, Qt::CaseSensitive);
    text.replace(tr("$Nummer"), number, Qt::CaseSensitive);
    text.replace(tr("$Datum"), QLocale().toString(date, QLocale::ShortFormat), Qt::CaseSensitive);
    return text;
}

// Takes the first filled value in the order last name, company, type, so the result is never
// empty. An entry with only the company "Muster" and the type "Architekt" is addressed as
// "Muster".
QString KVXMailDialog::recipientName(const QString &lastname, const QString &company,
                                     const QString &type)
{
    if (!lastname.isEmpty())
        return lastname;
    if (!company.isEmpty())
        return company;
    if (!type.isEmpty())
        return type;
    return tr("Unbekannt");
}

// --- the document ---------------------------------------------------------------

void KVXMailDialog::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    KVXAdressTableView *lists = m_ui->tableViewAddresslist;
    lists->setModel(document ? document->modelAddressList() : nullptr);
    lists->setFieldHidden(QStringLiteral("id"), true);
    lists->setFieldWidth(QStringLiteral("name"), KVXTableView::Percent, 100);
    lists->adjustColumnWidths();
    releaseCurrentList();
    // Loads subject and body into the widgets as well, so it has to run after m_document is set.
    actionRevert();
    setEnabled(true);
}

void KVXMailDialog::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    m_document = nullptr;
    // Resetting the id together with the document pointer matters: on_pushButtonSend_clicked
    // checks only the id before it uses m_document.
    m_currentListId = -1;
    setEnabled(false);
    m_ui->tableViewAddresslist->setModel(nullptr);
    m_ui->tableViewAddresslistItem->setModel(nullptr);
    m_ui->lineEditMailSubject->clear();
    m_ui->textEditMailContent->setPlainText(QString());
}

// Id, item model and the enabled state of the item widgets change together here;
// on_tableViewAddresslist_clicked is the counterpart that sets them. It leaves the selection in
// the list view alone, so a list can look selected while the id is -1.
void KVXMailDialog::releaseCurrentList()
{
    m_currentListId = -1;
    m_ui->tableViewAddresslistItem->setModel(nullptr);
    m_ui->tableViewAddresslistItem->setEnabled(false);
    m_ui->pushButtonImportCompanies->setEnabled(false);
}

// Copies the ids out first, so callers can submit or revert models while they loop without
// depending on row numbers. Without a document or list model the result is empty and their loops
// do nothing.
QList<int> KVXMailDialog::addressListIds() const
{
    QList<int> ids;
    KVXSqlTableModel *lists = m_document ? m_document->modelAddressList() : nullptr;
    if (!lists)
        return ids;
    const int rows = lists->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row)
        ids << lists->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
    return ids;
}

// --- storing and throwing away ------------------------------------------------------

void KVXMailDialog::noteStoreFailure(KVXSqlTableModel *model, QString &failures)
{
    // Falls back to the table name when the model has no error text, so each failed model leaves a
    // line. Two failures "a" and "b" end up as "a", a line break and "b".
    const QString text = model->lastErrorText();
    if (!failures.isEmpty())
        failures += QLatin1Char('\n');
    failures += text.isEmpty() ? model->tableName() : text;
}

// Stores the items of each list, then the lists, then the project row with subject and body. A
// failure does not stop the sequence; the texts are collected and returned as the details of one
// error, so a returned error does not mean that nothing was stored. An empty KVXError means
// success.
KVXError KVXMailDialog::actionSubmit()
{
    // This forgets the selected list even if storing fails afterwards, so a caller that still
    // needs the id must copy it first, and the user has to click a list again.
    releaseCurrentList();
    const QString lead = tr("Die Änderungen konnten nicht gespeichert werden. Die E-Mail wird "
                            "nicht versendet.");
    // Missing models count as an error and not as nothing to do, because a success here would
    // close the dialog and let the sending go on.
    if (!m_document || !m_document->modelAddressList() || !m_document->modelKvx())
        return KVXError::critical(tr("Fehler"), lead);
    QString failures;
    for (int id : addressListIds()) {
        KVXSqlTableModel *items = m_document->modelAddressListItems(id);
        if (items && !items->submitAll())
            noteStoreFailure(items, failures);
    }
    KVXSqlTableModel *lists = m_document->modelAddressList();
    if (!lists->submitAll())
        noteStoreFailure(lists, failures);
    KVXSqlTableModel *project = m_document->modelKvx();
    // The project data is a single row with id 1. Only here do the edited texts reach the model;
    // until then they exist in the widgets alone.
    project->setDataById(1, QStringLiteral("email_subject"), m_ui->lineEditMailSubject->text());
    project->setDataById(1, QStringLiteral("email_body"), m_ui->textEditMailContent->toPlainText());
    if (!project->submitAll())
        noteStoreFailure(project, failures);
    if (failures.isEmpty())
        return KVXError();
    return KVXError::critical(tr("Fehler"), lead, failures);
}

// Runs when a document opens and whenever the dialog is rejected, which includes Escape and the
// window's close button. It resets the models first and then fills the widgets from them.
void KVXMailDialog::actionRevert()
{
    releaseCurrentList();
    if (!m_document || !m_document->modelAddressList() || !m_document->modelKvx())
        return;
    // The ids are read before the lists themselves are reverted, so the items of a list that was
    // added but not stored are reverted too.
    for (int id : addressListIds()) {
        if (KVXSqlTableModel *items = m_document->modelAddressListItems(id))
            items->revertAll();
    }
    m_document->modelAddressList()->revertAll();

    // Texts that a failed store left pending go too, so that no later store
    // of the project row writes what the user threw away.
    KVXSqlTableModel *project = m_document->modelKvx();
    if (project->isDirty())
        project->revertAll();
    const QString subject = project->dataById(1, QStringLiteral("email_subject")).toString();
    const QString body = project->dataById(1, QStringLiteral("email_body")).toString();
    // The defaults appear only when both texts are empty. A stored body with an empty subject is
    // shown as it is, with the subject left blank.
    if (subject.isEmpty() && body.isEmpty()) {
        revertMailContent();
        return;
    }
    m_ui->lineEditMailSubject->setText(subject);
    // A body written as markup elsewhere is shown formatted.
    m_ui->textEditMailContent->setText(body);
}

// Changes the widgets only. The defaults are not written to the project until the next
// actionSubmit, so cancelling still brings back the stored texts.
void KVXMailDialog::revertMailContent()
{
    m_ui->lineEditMailSubject->setText(defaultSubject());
    m_ui->textEditMailContent->setPlainText(defaultBody());
}

void KVXMailDialog::accept()
{
    storeAndClose();
}

// The result tells the send button whether it may go on; accept() has no way to return it. On
// failure the dialog stays open with the texts still in the widgets.
bool KVXMailDialog::storeAndClose()
{
    const KVXError stored = actionSubmit();
    if (stored.isError()) {
        KVXMessage::showError(this, stored);
        return false;
    }
    // The base class version is named explicitly, because the dialog's own accept() calls this
    // function and would recurse without end.
    QDialog::accept();
    return true;
}

// --- the buttons -------------------------------------------------------------------

void KVXMailDialog::on_pushButtonSend_clicked()
{
    if (m_currentListId == -1) {
        KVXMessage::warning(
            this, tr("Hinweis"),
            tr("Bitte wählen Sie eine Adress-Liste aus, um die Empfänger festzulegen!"));
        return;
    }
    KVXSqlTableModel *items = m_document->modelAddressListItems(m_currentListId);
    int recipients = 0;
    int blindCopies = 0;
    const int rows = items ? items->rowCount(QModelIndex(), true) : 0;
    // Counts only active entries with an address and splits them by the bcc flag. One active bcc
    // entry and one active entry without an address give 0 recipients and 1 blind copy, which
    // leads to the second warning below.
    for (int row = 0; row < rows; ++row) {
        if (!items->fieldData(row, QStringLiteral("active"), Qt::EditRole).toBool()
            || textOf(items, row, "email").isEmpty())
            continue;
        if (items->fieldData(row, QStringLiteral("bcc"), Qt::EditRole).toBool())
            ++blindCopies;
        else
            ++recipients;
    }
    if (recipients == 0 && blindCopies == 0) {
        KVXMessage::warning(this, tr("Hinweis"), tr("Sie haben keine Empfänger festgelegt!"));
        return;
    }
    if (recipients == 0) {
        KVXMessage::warning(
            this, tr("Hinweis"),
            tr("Sie müssen mindestens einen Empfänger festlegen, der die E-Mail nicht als BCC "
               "empfängt!\nEs empfiehlt sich, sich persönlich als einzigen NICHT-BCC Empfänger "
               "einzutragen."));
        return;
    }
    // Copied because storeAndClose resets m_currentListId to -1 before sendMail needs it.
    const int listId = m_currentListId;
    if (storeAndClose())
        sendMail(listId);
}

void KVXMailDialog::on_pushButtonClose_clicked()
{
    accept();
}

void KVXMailDialog::on_pushButtonCancel_clicked()
{
    reject();
}

void KVXMailDialog::on_pushButtonRevertMailContent_clicked()
{
    if (KVXMessage::question(
            this, tr("E-Mail zurücksetzen"),
            tr("Möchten Sie den Inhalt und den Betreff der E-Mail wirklich zurücksetzen?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        revertMailContent();
}

// --- the lists ----------------------------------------------------------------------

void KVXMailDialog::on_tableViewAddresslist_clicked(const QModelIndex &index)
{
    KVXSqlTableModel *lists = m_document ? m_document->modelAddressList() : nullptr;
    if (!lists || !index.isValid())
        return;
    // Setting the id comes before fetching the item model, which is looked up by it. The add slot
    // also calls this function directly with the index of a new row.
    m_currentListId = lists->fieldData(index.row(), QStringLiteral("id"), Qt::EditRole).toInt();
    KVXAdressTableView *view = m_ui->tableViewAddresslistItem;
    view->setModel(m_document->modelAddressListItems(m_currentListId));
    view->setFieldHidden(QStringLiteral("id"), true);
    view->setFieldHidden(QStringLiteral("addresslist_id"), true);
    view->setFieldWidth(QStringLiteral("active"), KVXTableView::Minimum, 0);
    view->setFieldWidth(QStringLiteral("bcc"), KVXTableView::Fixed, 30);
    // The four text columns share the width evenly, 4 times 25 percent; the two flag columns take
    // a minimal and a fixed width.
    for (const char *field : { "type", "lastname", "company", "email" })
        view->setFieldWidth(QString::fromLatin1(field), KVXTableView::Percent, 25);
    view->adjustColumnWidths();
    view->setSortingEnabled(false);
    view->setEnabled(true);
    m_ui->pushButtonImportCompanies->setEnabled(true);
}

void KVXMailDialog::on_tableViewAddresslist_signalButtonAddClicked()
{
    if (!m_document || !m_document->modelAddressList())
        return;
    const KVXResult<int> added = m_document->appendAddressList();
    KVXMessage::showError(this, added.error());
    if (added.isError())
        return;
    const int row = added.value();
    KVXAdressTableView *view = m_ui->tableViewAddresslist;
    const QModelIndex name
        = m_document->modelAddressList()->fieldModelIndex(row, QStringLiteral("name"));
    if (QItemSelectionModel *selection = view->selectionModel()) {
        selection->clear();
        selection->select(name, QItemSelectionModel::Select);
    }
    // Selecting through the selection model does not emit clicked, so the handler is called by
    // hand. It must come before the question, because the import fills the list named by
    // m_currentListId.
    on_tableViewAddresslist_clicked(name);
    if (KVXMessage::question(
            this, tr("Adressliste hinzugefügt"),
            tr("Soll die neue Adressliste mit Firmeneinträgen vorausgefüllt werden?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::No)
        on_pushButtonImportCompanies_clicked();
}

void KVXMailDialog::on_tableViewAddresslist_signalButtonDeleteClicked()
{
    KVXSqlTableModel *lists = m_document ? m_document->modelAddressList() : nullptr;
    QItemSelectionModel *selection = m_ui->tableViewAddresslist->selectionModel();
    if (!lists || !selection)
        return;
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty())
        return;
    if (KVXMessage::question(this, tr("Eintrag entfernen"),
                             tr("Soll der gewählte Eintrag tatsächlich entfernt werden?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::No)
        return;
    // Only the first selected index counts, so one call removes one list. The id is read before
    // any removal, since afterwards the row number may belong to another list.
    const int row = selected.first().row();
    const int id = lists->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
    // The entries go first, while the id of their list is at hand; removing the list row alone
    // would leave them in their own model.
    if (KVXSqlTableModel *items = m_document->modelAddressListItems(id)) {
        const int count = items->rowCount(QModelIndex(), true);
        if (count > 0)
            items->removeRows(0, count);
    }
    lists->removeRows(row, 1);
    // The item view may still show the entries of the removed list, and an add or import would
    // otherwise go on using its id.
    releaseCurrentList();
}

void KVXMailDialog::on_tableViewAddresslistItem_signalButtonAddClicked()
{
    if (m_document && m_currentListId != -1)
        KVXMessage::showError(this, m_document->appendAddressListItem(m_currentListId).error());
}

// Copies the companies of both models into the selected list and skips those already there, so
// running it twice adds nothing new as long as the entries are unchanged. It stops at the first
// append that fails and keeps the entries added up to then.
void KVXMailDialog::on_pushButtonImportCompanies_clicked()
{
    if (!m_document || m_currentListId == -1)
        return;
    KVXSqlTableModel *items = m_document->modelAddressListItems(m_currentListId);
    if (!items)
        return;
    // The order is shared by values and by both loops that count to 4, so a new field needs those
    // limits raised as well.
    static const char *const fields[] = { "type", "lastname", "company", "email" };
    for (KVXSqlTableModel *companies :
         { m_document->modelCompany1(), m_document->modelCompany2() }) {
        if (!companies)
            continue;
        const int rows = companies->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows; ++row) {
            // The models also show the frozen copies of the companies.
            if (companies->fieldData(row, QStringLiteral("category"), Qt::EditRole).toInt() < 0)
                continue;
            QStringList values;
            for (const char *field : fields)
                values << textOf(companies, row, field);
            bool known = false;
            // Counted again for each company, so entries appended earlier in this run are compared
            // too. Two companies with the same four values therefore give one entry.
            const int entries = items->rowCount(QModelIndex(), true);
            for (int entry = 0; entry < entries && !known; ++entry) {
                // An entry starts as a match and loses that at the first differing field; the
                // outer loop ends once all four agree. With an empty list the loop never runs and
                // known stays false.
                known = true;
                for (int i = 0; i < 4 && known; ++i)
                    known = textOf(items, entry, fields[i]) == values.at(i);
            }
            if (known)
                continue;
            const KVXResult<int> appended = m_document->appendAddressListItem(m_currentListId);
            KVXMessage::showError(this, appended.error());
            if (appended.isError())
                return;
            // The append returns the row of the new entry, which is then filled in place. Setting
            // it active makes it count as a recipient once it has an address.
            const int added = appended.value();
            for (int i = 0; i < 4; ++i)
                items->setFieldData(added, QString::fromLatin1(fields[i]), values.at(i));
            items->setFieldData(added, QStringLiteral("active"), true);
        }
    }
}

// --- sending -------------------------------------------------------------------------

void KVXMailDialog::reportMissingProgram()
{
    KVXMessage::critical(this, tr("Fehler"),
                         tr("Das Programm xdg-email konnte nicht gefunden werden. Bitte "
                            "installieren Sie es (Paket xdg-utils), da ein E-Mail-Versand "
                            "ansonsten nicht möglich ist!"));
}

// Runs after the dialog has been stored and closed, but still reads subject and body from its
// widgets. Returns true only when KVXMail reports the message as sent; the other ways out show a
// message and return false.
bool KVXMailDialog::sendMail(int addressListId)
{
    // Checked first, so that no PDF is produced for a mail that cannot be sent.
    if (!KVXMail::isAvailable()) {
        reportMissingProgram();
        return false;
    }
    KVXAllEntryTableModel *reports = m_document ? m_document->modelEntryAll() : nullptr;
    KVXSqlTableModel *project = m_document ? m_document->modelKvx() : nullptr;
    KVXSqlTableModel *items
        = m_document ? m_document->modelAddressListItems(addressListId) : nullptr;
    // A negative row means that the report with m_entryId is not in the model; reading its number
    // and date would then have no row behind it.
    if (!reports || !project || !items || reports->rowById(m_entryId) < 0) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Der Bautagesbericht konnte nicht gefunden werden."));
        return false;
    }
    const QString number = reports->dataById(m_entryId, QStringLiteral("number")).toString();
    const QDate date = dateValue(reports->dataById(m_entryId, QStringLiteral("inspection_date")));
    const QString projectName = project->dataById(1, QStringLiteral("name")).toString();

    const QString pdf = m_document->getFreeTempFile(QStringLiteral("pdf"));
    // The printouts belong to another room; without its writer no report
    // can be mailed.
    const auto &writeReportPdf = kvxHooks().writeReportPdf;
    const bool written = writeReportPdf && writeReportPdf(this, m_entryId, pdf);
    // Created after the writer has run, so it describes the finished file. The writer's own
    // success is not enough: a missing or empty file also stops the mail.
    const QFileInfo pdfFile(pdf);
    if (!written || !pdfFile.isFile() || pdfFile.size() == 0) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Die PDF-Datei des Bautagesberichts konnte nicht erstellt "
                                "werden. Die E-Mail wird nicht versendet."));
        return false;
    }

    KVXMail::Message message;
    message.subject
        = fillPlaceholders(m_ui->lineEditMailSubject->text(), projectName, number, date);
    message.body
        = fillPlaceholders(m_ui->textEditMailContent->toPlainText(), projectName, number, date);
    message.attachmentPath = pdf;
    // Both values are inserted in one pass, so a "%2" inside the project name stays as it is.
    // "Neubau" and 12 give "Neubau - 12.pdf".
    message.attachmentName = tr("%1 - %2.pdf").arg(projectName, number);
    // The program's temporary folder goes when the program ends; the mail
    // program may read the attachment later.
    message.attachmentFolder = KVXTempDir::handOverFolder();

    // The sending takes blind copies even from entries that are switched
    // off. Addresses come from other devices too: only plain ones go out.
    QStringList refused;
    const int rows = items->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        const QString address = textOf(items, row, "email");
        const bool bcc = items->fieldData(row, QStringLiteral("bcc"), Qt::EditRole).toBool();
        if (address.isEmpty()
            || !(bcc || items->fieldData(row, QStringLiteral("active"), Qt::EditRole).toBool()))
            continue;
        if (!KVXMail::isPlainAddress(address)) {
            refused << address;
            continue;
        }
        KVXMail::Recipient recipient;
        recipient.name = recipientName(textOf(items, row, "lastname"),
                                       textOf(items, row, "company"), textOf(items, row, "type"));
        recipient.address = address;
        recipient.bcc = bcc;
        message.recipients << recipient;
    }
    // Refused addresses do not stop the mail as long as another recipient remains. With three
    // addresses and one refused, the user sees the warning and the mail goes to the other two.
    if (!refused.isEmpty()) {
        QString text = tr("Diese E-Mail-Adressen werden nicht übernommen, weil sie Leerzeichen, "
                          "Steuerzeichen oder eines der Zeichen , ? & < > \" enthalten oder mit "
                          "\"-\" beginnen:\n\n%1")
                           .arg(refused.join(QLatin1Char('\n')));
        if (message.recipients.isEmpty())
            text += tr("\n\nEs bleibt kein Empfänger übrig. Die E-Mail wird nicht versendet.");
        KVXMessage::warning(this, tr("Hinweis"), text);
        if (message.recipients.isEmpty())
            return false;
    }

    const KVXMail::Result result = KVXMail::send(message);
    if (result.status == KVXMail::Sent)
        return true;
    // The technical detail goes to the log only; the user gets one of the general messages below.
    if (!result.detail.isEmpty())
        qCDebug(kvxDiagnostics) << "mail:" << result.detail;
    // The program can still turn out to be missing here although the check at the start passed, so
    // this case gets the same installation hint.
    if (result.status == KVXMail::ProgramMissing) {
        reportMissingProgram();
        return false;
    }
    KVXMessage::critical(this, tr("Fehler"),
                         tr("Der Versand ist fehlgeschlagen! Bitte prüfen Sie, ob Sie ein "
                            "Standard-E-Mail-Programm aktiviert und ob Sie ein E-Mail-Account "
                            "eingerichtet haben!"));
    return false;
}

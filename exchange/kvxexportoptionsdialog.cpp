/*
 * Lets the user pick company lists, fields, field order and separator, then runs one import or
 * export with that choice. The constructor restores the last choice from the settings into the
 * widgets, and the move slots shift field titles between the available and the chosen list.
 * Confirming turns the widgets back into m_lists, m_separator and m_chosen, stores them, and only
 * then calls importCompanyList or exportCompanyList, which read those members. The dialog closes
 * as accepted only when that run succeeds.
 */
#include "exchange/kvxexportoptionsdialog.h"

#include "ui_kvxexportoptionsdialog.h"

#include "core/kvxmessage.h"
#include "core/wjconstants.h"

#include <QSettings>

namespace {

// List mask, character code of the separator, then the chosen field names in their order.
const char DefaultOptions[] = "0,44,type,company,lastname,telephone";

} // namespace

KVXExportoptionsDialog::KVXExportoptionsDialog(KVXDocument *document, int mode, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_document(document)
    , m_mode(mode)
    , m_ui(new Ui::KVXExportoptionsDialogClass)
{
    // The order matters: m_chosen holds indexes into this table, and TypeField expects the type at
    // index 0. maxLength is the width to which an import cuts a value.
    m_fields = {
        { QStringLiteral("type"), tr("Typ"), 64 },
        { QStringLiteral("firstname"), tr("Vorname"), 64 },
        { QStringLiteral("lastname"), tr("Nachname"), 64 },
        { QStringLiteral("company"), tr("Firma"), 128 },
        { QStringLiteral("street"), tr("Straße"), 128 },
        { QStringLiteral("plz"), tr("Postleitzahl"), 16 },
        { QStringLiteral("city"), tr("Stadt"), 64 },
        { QStringLiteral("telephone"), tr("Telefon"), 64 },
        { QStringLiteral("telefax"), tr("Fax"), 64 },
        { QStringLiteral("mobile"), tr("Handy"), 64 },
        { QStringLiteral("email"), tr("Email"), 128 },
    };

    // Also connects the on_ slots to the widgets by object name, so renaming either side breaks
    // the connection without a compile error.
    m_ui->setupUi(this);
    // The item data is the character code; on_ok_clicked builds the separator from it and stores
    // it in the setting.
    m_ui->comboBoxSeperator->addItem(QStringLiteral(";"), 59);
    m_ui->comboBoxSeperator->addItem(tr("tab"), 9);
    m_ui->comboBoxSeperator->addItem(QStringLiteral("|"), 124);
    if (m_mode == 1) {
        setWindowTitle(tr("Firmenliste Importieren"));
        m_ui->ok->setText(tr("Import"));
        m_ui->label_4->setText(tr("Hier können Sie einstellen, welche Felder importiert werden"));
    } else {
        m_ui->ok->setText(tr("Export"));
        m_ui->label_4->setText(tr("Hier können Sie einstellen, welche Felder exportiert werden"));
    }

    QString options = QSettings().value(WjKey::CompanyListExportOptions).toString();
    if (options.isEmpty())
        options = QLatin1String(DefaultOptions);
    const QStringList elements = options.split(QLatin1Char(','));
    // Without lists and separator nothing is restored, but every field stays
    // choosable.
    if (elements.size() >= 2) {
        int lists = elements.at(0).toInt();
        // 0 also results from text that is no number; both lists are then ticked.
        // "2,9,company,city" ticks only the second list, selects the tab and chooses company
        // before city.
        if (lists == 0)
            lists = 3;
        m_ui->checkBoxCat1->setChecked(lists & 1);
        m_ui->checkBoxCat2->setChecked(lists & 2);
        const int separatorIndex = m_ui->comboBoxSeperator->findData(elements.at(1).toInt());
        if (separatorIndex >= 0)
            m_ui->comboBoxSeperator->setCurrentIndex(separatorIndex);
    }
    const QStringList chosen = elements.mid(2);
    // Available fields appear in table order, chosen ones in the order of the setting, which is
    // the column order of the file.
    for (const Field &field : qAsConst(m_fields)) {
        if (!chosen.contains(field.name))
            m_ui->listWidgetAvail->addItem(field.title);
    }
    // A name edited into the setting by hand that is no field is dropped.
    for (const QString &name : chosen) {
        const QString title = fieldTitle(name);
        if (!title.isEmpty())
            m_ui->listWidgetSelected->addItem(title);
    }
}

KVXExportoptionsDialog::~KVXExportoptionsDialog()
{
    delete m_ui;
}

QString KVXExportoptionsDialog::fieldTitle(const QString &fieldName) const
{
    for (const Field &field : m_fields) {
        if (field.name == fieldName)
            return field.title;
    }
    return QString();
}

// The list widgets hold only titles, so this is the way back to the field. The first match wins:
// translated titles must stay distinct.
QString KVXExportoptionsDialog::fieldNameOfTitle(const QString &title, int *index) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).title == title) {
            if (index)
                *index = i;
            return m_fields.at(i).name;
        }
    }
    if (index)
        *index = -1;
    return QString();
}

void KVXExportoptionsDialog::on_add_clicked()
{
    const int row = m_ui->listWidgetAvail->currentRow();
    if (row < 0)
        return;
    // takeItem hands over ownership without deleting the item; the other list takes it over.
    QListWidgetItem *item = m_ui->listWidgetAvail->takeItem(row);
    m_ui->listWidgetSelected->addItem(item);
    m_ui->listWidgetSelected->setCurrentItem(item);
}

void KVXExportoptionsDialog::on_substract_clicked()
{
    const int row = m_ui->listWidgetSelected->currentRow();
    if (row < 0)
        return;
    m_ui->listWidgetAvail->addItem(m_ui->listWidgetSelected->takeItem(row));
}

void KVXExportoptionsDialog::on_up_clicked()
{
    QListWidget *list = m_ui->listWidgetSelected;
    const int row = list->currentRow();
    // Covers no selection (-1) as well as the top row (0).
    if (row < 1)
        return;
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(row - 1, item);
    list->setCurrentItem(item);
}

void KVXExportoptionsDialog::on_down_clicked()
{
    QListWidget *list = m_ui->listWidgetSelected;
    const int row = list->currentRow();
    if (row < 0 || row >= list->count() - 1)
        return;
    QListWidgetItem *item = list->takeItem(row);
    // Taking the item moves its successor up to row, so row + 1 lies behind it: A in A, B, C is
    // taken from 0 and inserted at 1, giving B, A, C.
    list->insertItem(row + 1, item);
    // Keeps the moved item current, so repeated clicks carry the same field on.
    list->setCurrentItem(item);
}

void KVXExportoptionsDialog::on_listWidgetAvail_itemDoubleClicked(QListWidgetItem *)
{
    on_add_clicked();
}

void KVXExportoptionsDialog::on_listWidgetSelected_itemDoubleClicked(QListWidgetItem *)
{
    on_substract_clicked();
}

void KVXExportoptionsDialog::on_cancel_clicked()
{
    reject();
}

void KVXExportoptionsDialog::on_ok_clicked()
{
    // The dialog stays open after a run that failed, so a second attempt must not append to the
    // indexes of the first.
    m_chosen.clear();
    m_lists = (m_ui->checkBoxCat1->isChecked() ? 1 : 0) + (m_ui->checkBoxCat2->isChecked() ? 2 : 0);
    if (m_ui->comboBoxSeperator->currentIndex() < 0)
        return;
    const int separatorCode = m_ui->comboBoxSeperator->currentData().toInt();
    m_separator = QChar(separatorCode);

    QStringList names;
    // The chosen list holds only titles of known fields.
    for (int i = 0; i < m_ui->listWidgetSelected->count(); ++i) {
        int index = -1;
        names << fieldNameOfTitle(m_ui->listWidgetSelected->item(i)->text(), &index);
        m_chosen << index;
    }
    // Stored before the run, so the choice survives a failed or cancelled one. Both lists, a
    // semicolon and two fields give "3,59,type,company"; with no field chosen the trailing empty
    // name is dropped on restoring.
    QSettings().setValue(WjKey::CompanyListExportOptions,
                         QStringLiteral("%1,%2,").arg(m_lists).arg(separatorCode)
                             + names.join(QLatin1Char(',')));

    bool done = false;
    if (m_mode == 1) {
        if (m_lists == 0) {
            KVXMessage::information(this, tr("Import"),
                                    tr("Bitte wählen Sie aus, in welche Liste importiert "
                                       "werden soll: \"Am Bau beteiligte Personen\", "
                                       "\"Gewerke / Baufirmen\" oder beide."));
            return;
        }
        // Clears what an earlier attempt left. readCompanyFile sets the flag when the user cancels
        // at the question about duplicates, which keeps the error message below from appearing.
        m_importCancelled = false;
        m_importError.clear();
        done = importCompanyList();
        if (!done && !m_importCancelled)
            KVXMessage::information(this, tr("Import"),
                                    tr("Fehler bei import!\nDie Datei konnte nicht richtig "
                                       "verarbeitet werden")
                                        + (m_importError.isEmpty() ? QString()
                                                                   : QStringLiteral("\n\n")
                                                   + m_importError + QLatin1Char('\n')
                                                   + tr("Es wurde nichts importiert.")));
    } else {
        // Needs no message here: the export reports its own refusals and write errors.
        done = exportCompanyList();
    }
    if (done)
        accept();
}

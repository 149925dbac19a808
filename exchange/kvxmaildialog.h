#ifndef KVXMAILDIALOG_H
#define KVXMAILDIALOG_H

#include "core/kvxerror.h"

#include <QDate>
#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <functional>

class KVXDocument;
class KVXSqlTableModel;

namespace Ui {
class KVXMailDialogClass;
}

// "E-Mail senden": the project's address lists and the subject and body
// templates of the report mail, and the sending of one daily report as a PDF
// to the desktop's mail program.
//
// Everything edited here stays pending in the document's models until the
// dialog is left: accepting stores it (and stays open when the store fails),
// rejecting throws it away. The lists are the project's, so they stay
// editable whichever report is current.
class KVXMailDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXMailDialog(QWidget *parent = nullptr);
    ~KVXMailDialog() override;

    // The report that "Speichern && Senden" sends.
    void setEntryId(int id) { m_entryId = id; }
    int entryId() const { return m_entryId; }
    // The address list whose entries the lower table shows; -1 for none.
    int currentListId() const { return m_currentListId; }
    KVXDocument *document() const { return m_document; }

    // Hands the report to the mail program, addressed to the entries of the
    // list; false after a message saying why nothing was handed over.
    bool sendMail(int addressListId);

    static QString defaultSubject();
    static QString defaultBody();
    // The placeholders of the templates replaced, in their fixed order.
    static QString fillPlaceholders(QString text, const QString &projectName, const QString &number,
                                    const QDate &date);
    // How a recipient is named: last name, else company, else type.
    static QString recipientName(const QString &lastname, const QString &company,
                                 const QString &type);

    // Stores everything first; the dialog closes only when that worked.
    void accept() override;

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    // Stores every part it can; an error, with the database's words as its
    // detail, when any part could not be stored.
    KVXError actionSubmit();
    void actionRevert();
    void revertMailContent();

    void on_pushButtonSend_clicked();
    void on_pushButtonClose_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonRevertMailContent_clicked();
    void on_pushButtonImportCompanies_clicked();
    void on_tableViewAddresslist_clicked(const QModelIndex &index);
    void on_tableViewAddresslist_signalButtonAddClicked();
    void on_tableViewAddresslist_signalButtonDeleteClicked();
    void on_tableViewAddresslistItem_signalButtonAddClicked();

private:
    // Stores everything and closes; on failure says why and stays open.
    bool storeAndClose();
    void reportMissingProgram();
    // No list chosen: the entry table empty and off, and the import button.
    void releaseCurrentList();
    // The ids of every address list the list model holds, pending ones too.
    QList<int> addressListIds() const;
    // Adds why the model's store failed to the reasons collected in failures.
    static void noteStoreFailure(KVXSqlTableModel *model, QString &failures);

    Ui::KVXMailDialogClass *m_ui;
    KVXDocument *m_document = nullptr;
    int m_entryId = -1;
    int m_currentListId = -1;
};

#endif // KVXMAILDIALOG_H

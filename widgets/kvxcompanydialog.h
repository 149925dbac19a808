#ifndef KVXCOMPANYDIALOG_H
#define KVXCOMPANYDIALOG_H

#include <QDialog>
#include <QList>
#include <QPair>

#include <memory>

namespace KVXMessage {
class QuestionDialogHold;
}

namespace Ui {
class KVXCompanyDialogClass;
}

// Creates a firm or a person of the project's company lists on the spot while
// a cell is being filled. It only collects the texts and the list; the caller
// stores the new entry.
class QLineEdit;

class KVXCompanyDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode { FirmOnly = 1, PersonOnly = 2, PersonOrFirm = 3 };

    explicit KVXCompanyDialog(int mode, QWidget *parent = nullptr);
    ~KVXCompanyDialog() override;

    // A name typed where no entry had it: in the field it belongs to, the
    // keyboard after it. The dialog then asks, as a question box does: the
    // user typed on without knowing it would come, and the keys typed or
    // held before it could be read neither fill it nor answer it.
    void setTypedName(const QString &name);
    void setVisible(bool visible) override;

    QString company() const { return m_company; }
    QString name() const { return m_name; }
    QString type() const { return m_type; }
    // 1 person involved in the construction, 2 trade or construction firm.
    int category() const { return m_category; }

    // What the fields hold while the dialog is still unanswered, each with
    // its label as the user reads it ("Firma", "Nachname", "Gewerk" or
    // "Typ"); fields left empty are not named.
    QList<QPair<QString, QString>> typedFields() const;

public slots:
    void on_pBt_ok_clicked();
    void on_pBt_cancel_clicked();
    void on_rdBt_addPerson_toggled(bool checked);
    void on_rdBt_addCompany_toggled(bool checked);

private:
    Ui::KVXCompanyDialogClass *m_ui;
    QString m_company = QStringLiteral("");
    QString m_name = QStringLiteral("");
    QString m_type = QStringLiteral("");
    int m_category = 2;
    int m_mode;
    // The field that holds the name typed in the picker.
    QLineEdit *m_typedField = nullptr;
    // While a dialog that asks is up.
    std::unique_ptr<KVXMessage::QuestionDialogHold> m_keyHold;
};

#endif // KVXCOMPANYDIALOG_H

#ifndef KVXBACKUPCONFIGDIALOG_H
#define KVXBACKUPCONFIGDIALOG_H

#include <QDialog>

class QPushButton;
class QSpinBox;

// How many rotating backup copies the document's save keeps
// ("file/NumberOfBackups"). Every opening shows the stored value again.
class KVXBackupConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXBackupConfigDialog(QWidget *parent = nullptr);

    QSpinBox *spinBox() const { return m_spinBox; }

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void save_clicked();
    void default_clicked();

private:
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_defaultButton = nullptr;
    QSpinBox *m_spinBox = nullptr;
};

#endif // KVXBACKUPCONFIGDIALOG_H

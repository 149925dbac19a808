#ifndef KVXFILESIZECONFIGDIALOG_H
#define KVXFILESIZECONFIGDIALOG_H

#include <QDialog>

class QPushButton;
class QSpinBox;

// Edits "file/FileSize": the size in MB above which opening a document warns
// and suggests a follow-up document.
class KVXFileSizeConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXFileSizeConfigDialog(QWidget *parent = nullptr);
    ~KVXFileSizeConfigDialog() override;

    // "file/FileSize" as every reader takes it: 100 when absent, 0 when no
    // number, held to the range of the spin box.
    static int storedFileSize();

public slots:
    void save_clicked();
    void default_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QPushButton *m_defaultButton;
    QSpinBox *m_spinBox;
};

#endif // KVXFILESIZECONFIGDIALOG_H

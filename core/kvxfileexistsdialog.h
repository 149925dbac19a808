#ifndef KVXFILEEXISTSDIALOG_H
#define KVXFILEEXISTSDIALOG_H

#include <QDialog>

namespace Ui {
class KVXFileExistsDialogClass;
}

// Asks whether an existing file is replaced (exec() returns 1) or kept (0);
// forAll() tells whether the answer holds for the further files of the same
// operation.
class KVXFileExistsDialog : public QDialog
{
    Q_OBJECT

public:
    KVXFileExistsDialog(QWidget *parent, const QString &title, const QString &text);
    ~KVXFileExistsDialog() override;

    bool forAll() const { return m_forAll; }

public slots:
    void on_pushButtonReplaceFile_clicked();
    void on_pushButtonKeepFile_clicked();

private:
    Ui::KVXFileExistsDialogClass *m_ui;
    bool m_forAll = false;
};

#endif // KVXFILEEXISTSDIALOG_H

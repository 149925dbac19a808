#ifndef KVXIMAGEFILEFORMATDIALOG_H
#define KVXIMAGEFILEFORMATDIALOG_H

#include <QDialog>

namespace Ui {
class KVXImageFileFormatDialogClass;
}

// Asks for the one file format of an export of several photos. It has no
// cancel: closing it without OK keeps PNG.
class KVXImageFileFormatDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXImageFileFormatDialog(QWidget *parent);
    ~KVXImageFileFormatDialog() override;

    int format() const { return selectedFormat; }

public slots:
    void on_pushButtonOK_clicked();

private:
    Ui::KVXImageFileFormatDialogClass *ui;
    int selectedFormat = 1;
};

#endif // KVXIMAGEFILEFORMATDIALOG_H

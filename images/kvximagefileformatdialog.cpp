/*
 * Turns the checked radio button into a format number and closes the dialog as accepted.
 */
#include "images/kvximagefileformatdialog.h"

#include "ui_kvximagefileformatdialog.h"

KVXImageFileFormatDialog::KVXImageFileFormatDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(new Ui::KVXImageFileFormatDialogClass)
{
    ui->setupUi(this);
}

KVXImageFileFormatDialog::~KVXImageFileFormatDialog()
{
    delete ui;
}

void KVXImageFileFormatDialog::on_pushButtonOK_clicked()
{
    // The numbers match KVXImageExport::ExportFormat, from Png = 1 to Bmp = 4; with no button
    // checked the former value stays.
    if (ui->radioButtonFormatPNG->isChecked())
        selectedFormat = 1;
    else if (ui->radioButtonFormatJPG->isChecked())
        selectedFormat = 2;
    else if (ui->radioButton_FormatTIF->isChecked())
        selectedFormat = 3;
    else if (ui->radioButtonFormatBMP->isChecked())
        selectedFormat = 4;
    accept();
}

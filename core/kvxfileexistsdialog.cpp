#include "core/kvxfileexistsdialog.h"

#include "ui_kvxfileexistsdialog.h"

KVXFileExistsDialog::KVXFileExistsDialog(QWidget *parent, const QString &title,
                                         const QString &text)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(new Ui::KVXFileExistsDialogClass)
{
    m_ui->setupUi(this);
    if (!title.isEmpty())
        setWindowTitle(title);
    if (!text.isEmpty())
        m_ui->labelMessage->setText(text);
}

KVXFileExistsDialog::~KVXFileExistsDialog()
{
    delete m_ui;
}

void KVXFileExistsDialog::on_pushButtonReplaceFile_clicked()
{
    m_forAll = m_ui->checkBoxForAll->isChecked();
    accept();
}

void KVXFileExistsDialog::on_pushButtonKeepFile_clicked()
{
    m_forAll = m_ui->checkBoxForAll->isChecked();
    reject();
}

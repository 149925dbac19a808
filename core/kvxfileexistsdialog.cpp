#include "core/kvxfileexistsdialog.h"

#include "ui_kvxfileexistsdialog.h"

KVXFileExistsDialog::KVXFileExistsDialog(QWidget *parent, const QString &title, const QString &text)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(new Ui::KVXFileExistsDialogClass)
{
    m_ui->setupUi(this);
    if (!title.isEmpty())
        setWindowTitle(title);
    if (!text.isEmpty())
        m_ui->labelMessage->setText(text);
    // The form's 298 x 100 pixels hold its own two lines; a caller's message
    // naming a file needs more, and must not be cut.
    const QSize needed = layout()->minimumSize();
    setMinimumSize(minimumSize().expandedTo(needed));
    resize(size().expandedTo(needed));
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

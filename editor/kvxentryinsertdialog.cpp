#include "editor/kvxentryinsertdialog.h"

#include "ui_kvxentryinsertdialog.h"

#include "document/kvxdocument.h"
#include "editor/kvxentrynumberwidth.h"

KVXEntryInsertDialog::KVXEntryInsertDialog(KVXDocument *document, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::KVXEntryInsertDialogClass)
    , m_document(document)
{
    m_ui->setupUi(this);
    m_ui->spinBoxNumber->setRange(
        1, KVXEntryNumberWidth::maximum(KVXEntryNumberWidth::current(m_document)));
    m_ui->spinBoxLetter->setRange(0, 26);
    // The form's height has room for one line of the prompt, which wraps.
    resize(width(), qMax(height(), heightForWidth(width())));
}

KVXEntryInsertDialog::~KVXEntryInsertDialog()
{
    delete m_ui;
}

void KVXEntryInsertDialog::setNumber(const QString &numberText)
{
    if (!KVXEntryNumberWidth::hasDocument(m_document))
        return;
    m_ui->spinBoxNumber->setValue(
        KVXEntryNumberWidth::numberValue(numberText, KVXEntryNumberWidth::current(m_document)));
}

QString KVXEntryInsertDialog::number() const
{
    return KVXEntryNumberWidth::padded(m_ui->spinBoxNumber->value(),
                                       KVXEntryNumberWidth::current(m_document));
}

void KVXEntryInsertDialog::setLetter(char code)
{
    m_ui->spinBoxLetter->setValue(KVXEntryNumberWidth::letterValue(code));
}

char KVXEntryInsertDialog::letter() const
{
    return KVXEntryNumberWidth::letterCode(m_ui->spinBoxLetter->value());
}

void KVXEntryInsertDialog::on_pushButtonCancel_clicked()
{
    reject();
}

void KVXEntryInsertDialog::on_pushButtonOK_clicked()
{
    accept();
}

#include "editor/kvxentrynumberdialog.h"

#include "ui_kvxentrynumberdialog.h"

#include "document/kvxdocument.h"
#include "editor/kvxentrynumberwidth.h"

KVXEntryNumberDialog::KVXEntryNumberDialog(KVXDocument *document, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::KVXEntryNumberDialogClass)
    , m_document(document)
{
    m_ui->setupUi(this);
    m_ui->spinBoxNumber->setRange(
        1, KVXEntryNumberWidth::maximum(KVXEntryNumberWidth::current(m_document)));
    m_ui->spinBoxLetter->setRange(0, 26);
    // The form's height has room for one line of the prompt, which wraps.
    resize(width(), qMax(height(), heightForWidth(width())));
}

KVXEntryNumberDialog::~KVXEntryNumberDialog()
{
    delete m_ui;
}

void KVXEntryNumberDialog::setNumber(const QString &numberText)
{
    if (!KVXEntryNumberWidth::hasDocument(m_document))
        return;
    m_ui->spinBoxNumber->setValue(
        KVXEntryNumberWidth::numberValue(numberText, KVXEntryNumberWidth::current(m_document)));
}

QString KVXEntryNumberDialog::number() const
{
    return KVXEntryNumberWidth::padded(m_ui->spinBoxNumber->value(),
                                       KVXEntryNumberWidth::current(m_document));
}

void KVXEntryNumberDialog::setLetter(char code)
{
    m_ui->spinBoxLetter->setValue(KVXEntryNumberWidth::letterValue(code));
}

char KVXEntryNumberDialog::letter() const
{
    return KVXEntryNumberWidth::letterCode(m_ui->spinBoxLetter->value());
}

void KVXEntryNumberDialog::on_pushButtonCancel_clicked()
{
    reject();
}

void KVXEntryNumberDialog::on_pushButtonOK_clicked()
{
    accept();
}

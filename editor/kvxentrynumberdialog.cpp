/*
 * Supplies only the form, set up before its two spin boxes go to the base class, which does the
 * rest.
 */
#include "editor/kvxentrynumberdialog.h"

#include "ui_kvxentrynumberdialog.h"

KVXEntryNumberDialog::KVXEntryNumberDialog(KVXDocument *document, QWidget *parent)
    : KVXEntryNumberPrompt(document, parent)
    , m_ui(new Ui::KVXEntryNumberDialogClass)
{
    m_ui->setupUi(this);
    takeSpinBoxes(m_ui->spinBoxNumber, m_ui->spinBoxLetter);
}

KVXEntryNumberDialog::~KVXEntryNumberDialog()
{
    delete m_ui;
}

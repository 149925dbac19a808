/*
 * Builds the form, then hands its two spin boxes to the base class; setupUi must run first to
 * create them.
 */
#include "editor/kvxentryinsertdialog.h"

#include "ui_kvxentryinsertdialog.h"

KVXEntryInsertDialog::KVXEntryInsertDialog(KVXDocument *document, QWidget *parent)
    : KVXEntryNumberPrompt(document, parent)
    , m_ui(new Ui::KVXEntryInsertDialogClass)
{
    m_ui->setupUi(this);
    takeSpinBoxes(m_ui->spinBoxNumber, m_ui->spinBoxLetter);
}

KVXEntryInsertDialog::~KVXEntryInsertDialog()
{
    delete m_ui;
}

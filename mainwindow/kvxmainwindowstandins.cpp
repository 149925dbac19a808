/*
 * Answers for the mail dialog without showing anything: the document slots do nothing, and exec()
 * counts the call and returns Rejected.
 */
#include "mainwindow/kvxmainwindowstandins.h"

// --- docks and dialogs -----------------------------------------------------

KVXMailDialogStandIn::KVXMailDialogStandIn(QWidget *parent)
    : QDialog(parent)
{
}

void KVXMailDialogStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXMailDialogStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

int KVXMailDialogStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}

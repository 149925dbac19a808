#include "mainwindow/kvxmainwindowstandins.h"

// --- docks and dialogs -----------------------------------------------------

KVXPrintPreviewStandIn::KVXPrintPreviewStandIn(QWidget *parent)
    : QWidget(parent)
{
}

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

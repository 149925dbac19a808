#include "mainwindow/kvxmainwindowstandins.h"

#include "core/kvxlanguage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"

#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

// --- docks and dialogs -----------------------------------------------------

KVXPrintPreviewStandIn::KVXPrintPreviewStandIn(QWidget *parent)
    : QWidget(parent)
{
}

KVXSearchStandIn::KVXSearchStandIn(QWidget *parent)
    : QWidget(parent)
{
}

void KVXSearchStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXSearchStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

KVXProjectDataStandIn::KVXProjectDataStandIn(QWidget *parent)
    : QDialog(parent)
{
}

void KVXProjectDataStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXProjectDataStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXProjectDataStandIn::slot_rehighlight() { }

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

int KVXProjectDataStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}

int KVXMailDialogStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}

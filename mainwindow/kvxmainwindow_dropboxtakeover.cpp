// Taking over a document that another device put into the Dropbox folder, the
// list of synchronised documents and the two short guides. Not written yet:
// each entry says so instead of doing nothing.
#include "mainwindow/kvxmainwindow.h"

void KVXMainWindow::on_actionSyncNewDropboxFile_triggered()
{
    pendingOutput(QStringLiteral("dropbox-new-file"));
}

void KVXMainWindow::on_actionShowDropboxSyncFiles_triggered()
{
    pendingOutput(QStringLiteral("dropbox-list"));
}

void KVXMainWindow::on_actionDropboxSyncShortHelpMobile_triggered()
{
    pendingOutput(QStringLiteral("dropbox-help-mobile"));
}

void KVXMainWindow::on_actionDropboxSyncShortHelpNotebook_triggered()
{
    pendingOutput(QStringLiteral("dropbox-help-notebook"));
}

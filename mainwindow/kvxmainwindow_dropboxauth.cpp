// The one-time authorisation of this program with the Dropbox service. Not
// written yet: no grant is made, so no app folder comes into being.
#include "mainwindow/kvxmainwindow.h"

#include <QDir>

bool KVXMainWindow::authorizeDropbox(const QDir &appFolder)
{
    return appFolder.exists();
}

// Suggestion texts travelling between PCs through the Dropbox app folder.
// The file format and the merge live in the exchange room; here the window
// finds the folder and decides whether anything is synchronised at all.
#include "mainwindow/kvxmainwindow.h"

#include "exchange/kvxcompleterexchange.h"

#include <QFileInfo>

namespace {

// The app folder inside the Dropbox folder, empty when it cannot be reached
// (the user is told once per run).
QString completerAppFolder(KVXMainWindow *window)
{
    return window->automaticSyncAppFolder(false);
}

} // namespace

bool KVXMainWindow::exportCompleterTexts(const QString &appFolder)
{
    return KVXCompleterExchange::exportTexts(appFolder);
}

bool KVXMainWindow::importCompleterTexts(const QString &appFolder)
{
    return KVXCompleterExchange::importTexts(appFolder, this);
}

bool KVXMainWindow::syncCompleterTexts()
{
    if (m_syncFileList.isEmpty())
        return true;
    const QString appFolder = completerAppFolder(this);
    if (appFolder.isEmpty())
        return false;
    return KVXCompleterExchange::sync(appFolder, this);
}

bool KVXMainWindow::createCompleterExchangeFile()
{
    const QString appFolder = completerAppFolder(this);
    if (appFolder.isEmpty())
        return false;
    return KVXCompleterExchange::createFile(appFolder);
}

bool KVXMainWindow::removeCompleterExchangeFile()
{
    const QString appFolder = completerAppFolder(this);
    if (appFolder.isEmpty())
        return false;
    return KVXCompleterExchange::removeFile(appFolder);
}

QDateTime KVXMainWindow::lastCompleterSync() const
{
    return KVXCompleterExchange::lastSync();
}

void KVXMainWindow::setLastCompleterSync(const QDateTime &time)
{
    KVXCompleterExchange::setLastSync(time);
}

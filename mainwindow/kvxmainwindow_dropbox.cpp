// Dropbox synchronisation of documents, as far as the document life cycle
// asks for it. The synchronisation itself is not written yet: no document is
// on the sync list and no Dropbox folder is found, so every caller takes its
// "not synchronised" road and nothing is copied anywhere.
#include "mainwindow/kvxmainwindow.h"

#include <QDir>
#include <QThread>

void KVXMainWindow::loadSyncFileList()
{
    m_syncFileList.clear();
}

bool KVXMainWindow::isSyncFile(const QString &path) const
{
    return !path.isEmpty() && m_syncFileList.contains(QFileInfo(path).absoluteFilePath());
}

QDateTime KVXMainWindow::lastSyncTime(const QString &path) const
{
    Q_UNUSED(path)
    return QDateTime();
}

void KVXMainWindow::removeSyncFile(const QString &path)
{
    m_syncFileList.removeAll(QFileInfo(path).absoluteFilePath());
    updateSyncFileActions();
}

int KVXMainWindow::getDropboxFolder(QString &folder)
{
    folder.clear();
    return 1;
}

int KVXMainWindow::copyToDropbox(const QString &localPath, const QString &dropboxPath, bool quiet)
{
    Q_UNUSED(localPath)
    Q_UNUSED(dropboxPath)
    Q_UNUSED(quiet)
    return 1;
}

int KVXMainWindow::copyFromDropbox(const QString &dropboxPath, const QString &localPath, bool quiet)
{
    Q_UNUSED(dropboxPath)
    Q_UNUSED(localPath)
    Q_UNUSED(quiet)
    return 1;
}

QString KVXMainWindow::dropboxBackupFileName(const QString &folder, const QString &fileName) const
{
    QString base = fileName;
    if (base.endsWith(QLatin1String(".wj2")))
        base.chop(4);
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + base
                                    + QStringLiteral(".dropbox_backup.wj2"));
}

int KVXMainWindow::syncFileWithDropbox(const QString &localPath, const QString &appFolder)
{
    Q_UNUSED(localPath)
    Q_UNUSED(appFolder)
    return 0;
}

void KVXMainWindow::syncAllDropboxFiles() { }

QStringList KVXMainWindow::syncFilesWithNewerDropboxVersion()
{
    return QStringList();
}

bool KVXMainWindow::startDropboxSync()
{
    return false;
}

bool KVXMainWindow::stopDropboxSync()
{
    return false;
}

void KVXMainWindow::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// The menu "Synchronisation mit anderen Geräten": until synchronisation is
// written, each entry says so instead of doing nothing.
void KVXMainWindow::on_actionStartDropboxSync_triggered()
{
    pendingOutput(QStringLiteral("dropbox-start"));
}

void KVXMainWindow::on_actionStopDropboxSync_triggered()
{
    pendingOutput(QStringLiteral("dropbox-stop"));
}

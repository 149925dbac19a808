// The window's side of the synchronisation: the list as the user changes
// it, and the runs at start-up, open and closing.

#include "exchange/kvxdropboxsync.h"

#include "document/kvxfilecopy.h"
#include "exchange/kvxdropboxfiles.h"
#include "exchange/kvxdropboxnotice.h"

#include <QFileInfo>

using KVXDropboxFiles::dropboxCopyOf;
using KVXDropboxFiles::native;

// m_list is declared before the parts that are given it, so it exists when they are constructed.
// The callback captures this, so the object must stay in place for as long as m_folder may call
// it. The stored list is loaded last, once all members exist.
KVXDropboxSync::KVXDropboxSync(User &user)
    : m_user(user)
    , m_folder(user,
               [this]() {
                   // With nothing listed there is nothing to switch off, so the question is not
                   // asked.
                   if (!m_list.isEmpty())
                       stopAll(true);
               })
    , m_transfer(user, m_list)
    , m_completerTexts(user, m_folder, m_list)
{
    load();
}

QMessageBox::StandardButton
KVXDropboxSync::box(QMessageBox::Icon icon, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons,
                    const QMap<QMessageBox::StandardButton, QString> &buttonTexts,
                    QMessageBox::StandardButton defaultButton)
{
    return KVXDropboxNotice::box(m_user, icon, title, text, buttons, buttonTexts, defaultButton);
}

// --- the list of synchronised documents -------------------------------------

void KVXDropboxSync::addSyncFile(const QString &path, const QDateTime &lastSync)
{
    m_list.add(path, lastSync);
    // Counted after the add: the step from 0 to 1 documents creates the exchange file, the step
    // from 1 to 2 leaves it alone.
    if (m_list.fileCount() == 1)
        createCompleterExchangeFile();
    m_user.syncListChanged();
}

void KVXDropboxSync::removeSyncFile(const QString &path)
{
    m_list.remove(path);
    if (m_list.isEmpty())
        removeCompleterExchangeFile();
    m_user.syncListChanged();
}

// With ask false the list is cleared without a question. No document and no Dropbox copy of one is
// touched. Clearing in one step tells the window once, where calling removeSyncFile for each
// document would tell it each time.
void KVXDropboxSync::stopAll(bool ask)
{
    if (ask) {
        QString text = tr("Für folgende Dokumente ist die Synchronisation über Dropbox "
                          "eingeschaltet:\n");
        for (const KVXSyncFileRecord &record : m_list.records())
            text += native(record.filePath) + QLatin1Char('\n');
        text += QStringLiteral("\n")
            + tr("Beim Ausschalten bleiben die Dokumente und ihre Dateien im Dropbox-Ordner "
                 "unverändert; um wieder zu synchronisieren, muss die Synchronisation für jedes "
                 "Dokument neu eingeschaltet werden.\nIst der Dropbox-Ordner nur vorübergehend "
                 "nicht erreichbar, wählen Sie \"Abbrechen\": die Synchronisation bleibt "
                 "eingeschaltet und wird beim nächsten Programmstart wieder versucht.")
            + QStringLiteral("\n\n")
            + tr("Synchronisation über Dropbox für diese Dokumente jetzt ausschalten?");
        if (box(QMessageBox::Warning, tr("Dropbox Synchronisation"), text,
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Synchronisation ausschalten") },
                  { QMessageBox::No, tr("Abbrechen") } })
            != QMessageBox::Yes)
            return;
    }
    m_list.clear();
    removeCompleterExchangeFile();
    m_user.syncListChanged();
}

// --- synchronisation runs ----------------------------------------------------------

void KVXDropboxSync::syncAll()
{
    if (m_list.isEmpty())
        return;
    // When Dropbox cannot be reached, this may run the constructor's callback, and the user may
    // empty the list there.
    const QString appFolder = automaticAppFolder(true);
    if (appFolder.isEmpty())
        return;

    KVXMessage::WindowUser shown(m_user.boxParent());
    KVXMessage::Busy running(shown,
                             KVXMessage::BusyNotice(tr("Dropbox Synchronisation"),
                                                    tr("Dropbox-Synchronisation läuft.")));
    // Documents to switch off are collected here and removed after the loop, because a removal
    // inside it would shift the indexes: with A, B and C listed, removing A at i = 0 moves B to 0,
    // and the loop would go on with C at 1.
    QStringList switchedOff;
    for (int i = 0; i < m_list.fileCount(); ++i) {
        const QString path = m_list.records().at(i).filePath;
        if (switchesOff(syncFile(path, appFolder)))
            switchedOff << path;
    }
    // The busy notice ends before the result box opens.
    running.release();

    if (switchedOff.isEmpty())
        return;
    QString text = tr("Für folgende Dokumente wurde die Synchronisation über Dropbox "
                      "ausgeschaltet:\n");
    for (const QString &path : qAsConst(switchedOff)) {
        removeSyncFile(path);
        text += native(path) + QLatin1Char('\n');
    }
    box(QMessageBox::Information, tr("Dropbox Synchronisation"), text);
}

// True also when only the local document changed since the last synchronisation, so it tells
// whether either side has something new. Without a valid recorded copy time there is nothing to
// compare with, and the answer is false.
bool KVXDropboxSync::hasNewerDropboxVersion(const QString &path)
{
    // Checked before the app folder is looked up, since that lookup may tell the user about an
    // outage, which does not concern an unlisted or missing document.
    if (path.isEmpty() || !isSyncFile(path) || !QFileInfo(path).isFile())
        return false;
    const QString appFolder = automaticAppFolder(false);
    if (appFolder.isEmpty())
        return false;
    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    if (!QFileInfo(appFolder).isDir()
        || KVXFileCopy::entryAt(dropboxPath) != KVXFileCopy::Entry::RegularFile
        || !m_list.lastSyncCopyTime(path).isValid())
        return false;
    return changedSinceLastSync(path, path) || changedSinceLastSync(path, dropboxPath);
}

QStringList KVXDropboxSync::filesWithNewerDropboxVersion()
{
    QStringList newer;
    const QStringList paths = filePaths();
    // The app folder is looked up again for each document; an outage is told once per run, so a
    // long list does not bring a box for each entry.
    for (const QString &path : paths) {
        if (hasNewerDropboxVersion(path))
            newer << path;
    }
    return newer;
}

void KVXDropboxSync::syncBeforeOpen(const QString &path)
{
    if (!isSyncFile(path))
        return;
    const QString appFolder = automaticAppFolder(false);
    // Without a reachable app folder the document stays listed and its local file stays as it is.
    // Unlike syncAll, this shows no notice of its own when it takes the document off the list.
    if (!appFolder.isEmpty() && switchesOff(syncFile(path, appFolder)))
        removeSyncFile(path);
}

void KVXDropboxSync::offerSyncBeforeClose()
{
    const QStringList newer = filesWithNewerDropboxVersion();
    if (newer.isEmpty())
        return;
    QString text = tr("Für folgende Dateien liegen neue Versionen vor:\n\n");
    for (const QString &path : newer)
        text += path + QLatin1Char('\n');
    text += tr("\nDropbox-Synchronisation jetzt starten?\n");
    // Yes synchronises the whole list, not only the documents named in the box. Any other answer
    // just skips the run; nothing is returned that could hold up the closing.
    if (box(QMessageBox::Question, tr("Dropbox Synchronisation"), text,
            QMessageBox::Yes | QMessageBox::No,
            { { QMessageBox::Yes, tr("Dropbox-Synchronisation starten") },
              { QMessageBox::No, tr("Abbrechen") } })
        == QMessageBox::Yes)
        syncAll();
}

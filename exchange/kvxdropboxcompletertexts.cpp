/*
 * Connects the completer text exchange with the synchronisation list and the app folder. sync()
 * does nothing while the list is empty, and otherwise finds the folder, runs the exchange and
 * tells its first error. Creating and removing the exchange file look the folder up silently
 * instead.
 */
#include "exchange/kvxdropboxcompletertexts.h"

#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxdropboxfolder.h"
#include "exchange/kvxdropboxnotice.h"
#include "exchange/kvxsyncfilelist.h"

KVXDropboxCompleterTexts::KVXDropboxCompleterTexts(KVXDropboxUser &user, KVXDropboxFolder &folder,
                                                   const KVXSyncFileList &list)
    : m_user(user)
    , m_folder(folder)
    , m_list(list)
{
}

bool KVXDropboxCompleterTexts::sync(QString *failureText)
{
    if (m_list.isEmpty())
        return true;
    // With false, a missing app folder brings no offer to switch synchronisation off. The folder
    // object gives its own notices, so an empty result returns without a text.
    const QString appFolder = m_folder.automaticAppFolder(false);
    if (appFolder.isEmpty())
        return false;
    const KVXError error = KVXCompleterExchange::sync(appFolder);
    // A file another PC wrote stays refused until that PC writes it again:
    // saying so at every open and save would tell nothing new.
    if (error.isError() && !error.userText().isEmpty() && !m_errorTold) {
        // Set for either way of telling, so an error handed to failureText also silences later
        // boxes.
        m_errorTold = true;
        const QString title = tr("Fehler bei Synchronisation der Autovervollständigen-Texte");
        if (failureText)
            *failureText = title + QStringLiteral(":\n") + error.userText();
        else
            KVXDropboxNotice::box(m_user, QMessageBox::Critical, title, error.userText());
    }
    return error.isOk();
}

bool KVXDropboxCompleterTexts::createExchangeFile()
{
    // An unreachable folder gives false without a notice.
    const QString appFolder = m_folder.reachableAppFolder();
    return !appFolder.isEmpty() && KVXCompleterExchange::createFile(appFolder);
}

bool KVXDropboxCompleterTexts::removeExchangeFile()
{
    const QString appFolder = m_folder.reachableAppFolder();
    return !appFolder.isEmpty() && KVXCompleterExchange::removeFile(appFolder);
}

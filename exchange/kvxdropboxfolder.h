#ifndef KVXDROPBOXFOLDER_H
#define KVXDROPBOXFOLDER_H

#include "exchange/kvxdropboxuser.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>

// Where Dropbox keeps its files on this PC: the main folder the desktop
// client names in its host.db (or the user chose), and the app folder in it.
// Looked up afresh every time, since the client may move it at any time.
class KVXDropboxFolder
{
    // The texts were the window's and keep its translation context, so the
    // existing translations still find them.
    Q_DECLARE_TR_FUNCTIONS(KVXMainWindow)

public:
    // offerSwitchOffAll is called when Dropbox cannot be reached and the
    // user may want to switch synchronisation off for every document.
    KVXDropboxFolder(KVXDropboxUser &user, std::function<void()> offerSwitchOffAll);

    // The app folder "Apps/Tarnholm" as the user sees it, and its path
    // inside a Dropbox main folder, both with native separators.
    static QString appFolderName();
    static QString appFolder(const QString &dropboxFolder);
    // The start of every message that the app folder is missing.
    static QString appFolderMissingText(const QString &dropboxFolder);
    // 0 found, 1 no home folder, 2 host.db unreadable or its folder no folder.
    static int readDropboxFolderFromHostDb(QString &folder);
    // Standard Base64 into a zero-terminated buffer of size bytes; anything
    // outside the alphabet is skipped, decoding ends at the first "=".
    static void decodeBase64(const QByteArray &input, char *output, int size);

    // 0 and the Dropbox main folder, 1 not available (the user was told).
    // automatic: asked for a run the program starts by itself.
    int getDropboxFolder(QString &folder, bool automatic = false);
    // The app folder for a synchronisation the program starts by itself
    // (start-up, open, save, closing, suggestion texts), or empty. That the
    // Dropbox folder or the app folder cannot be reached is said once per
    // run, not at every one of them.
    QString automaticAppFolder(bool offerSwitchOff);
    // The app folder when it can be reached without asking anybody, or empty.
    QString reachableAppFolder() const;

private:
    KVXDropboxUser &m_user;
    std::function<void()> m_offerSwitchOffAll;
    // The user was told this run that Dropbox cannot be reached.
    bool m_outageTold = false;
    // A Dropbox folder the user chose because host.db named none.
    QString m_chosenDropboxFolder;
};

#endif // KVXDROPBOXFOLDER_H

#ifndef KVXDROPBOXCOMPLETERTEXTS_H
#define KVXDROPBOXCOMPLETERTEXTS_H

#include "exchange/kvxdropboxuser.h"

#include <QCoreApplication>

class KVXDropboxFolder;
class KVXSyncFileList;

// The suggestion texts shared with other devices through Completer.xml in
// the app folder, while some document is synchronised. A file that cannot
// be read is told once per run.
class KVXDropboxCompleterTexts
{
    // The texts were the window's and keep its translation context, so the
    // existing translations still find them.
    Q_DECLARE_TR_FUNCTIONS(KVXMainWindow)

public:
    KVXDropboxCompleterTexts(KVXDropboxUser &user, KVXDropboxFolder &folder,
                             const KVXSyncFileList &list);
    KVXDropboxCompleterTexts(const KVXDropboxCompleterTexts &) = delete;
    KVXDropboxCompleterTexts &operator=(const KVXDropboxCompleterTexts &) = delete;

    // A caller that tells an outcome of its own hands in failureText: the
    // texts' failure goes there, for the same message, instead of into a box
    // of its own.
    bool sync(QString *failureText = nullptr);
    // The exchange file goes with the list: whoever changes the list has been
    // told already whether Dropbox can be reached, so these ask nobody.
    bool createExchangeFile();
    bool removeExchangeFile();

private:
    KVXDropboxUser &m_user;
    KVXDropboxFolder &m_folder;
    const KVXSyncFileList &m_list;
    bool m_errorTold = false;
};

#endif // KVXDROPBOXCOMPLETERTEXTS_H

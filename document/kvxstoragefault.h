#ifndef KVXSTORAGEFAULT_H
#define KVXSTORAGEFAULT_H

#include "core/kvxerror.h"

#include <QString>

namespace KVXMessage {
class User;
}

// A document file whose bytes differ from what the last save noted of them,
// while the file system shows it as that save left it (same device, inode,
// size, modification and change time): no program wrote it, the storage
// changed it beneath the file system (a failing USB stick or disk, a fault
// on the way). SQLite's checks pass where a value changed within a row, so
// this is the one place that can tell. The open names it before the user
// goes on, and keeps the newest backup that still holds a save's bytes as
// written in a file of its own beside the document, which no later save
// turns over.
namespace KVXStorageFault {

// The newest of the document's backups that holds the bytes a save wrote
// (its hash is one of the note's saved hashes); empty where none does.
QString intactBackup(const QString &documentPath);

// Where the intact backup is kept aside: "Bau.intact_backup.wj2", else
// "Bau.intact_backup.01.wj2" and on; a name that holds those very bytes
// already is taken again.
QString keptAsideName(const QString &documentPath, const QByteArray &hash);

// Asks the user at the open of such a document; the intact backup is kept
// aside before the document opens. An error (cancelled, or the copy could
// not be made: nothing opens then) stops the open.
KVXError askAtOpen(const QString &documentPath, KVXMessage::User &user);

} // namespace KVXStorageFault

#endif // KVXSTORAGEFAULT_H

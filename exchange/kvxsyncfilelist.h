#ifndef KVXSYNCFILELIST_H
#define KVXSYNCFILELIST_H

#include "platform/kvxfilestate.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One document for which Dropbox synchronisation is switched on. lastSync is
// the local file's modification time at the end of its last successful
// synchronisation; invalid when it never was.
struct KVXSyncFileRecord
{
    QString filePath;
    QDateTime lastSync;
    bool operator==(const KVXSyncFileRecord &other) const
    {
        return filePath == other.filePath && lastSync == other.lastSync;
    }
};

// The list of documents under Dropbox synchronisation and its store in the
// settings under "syncFileList", written after every change. Beside each
// document's last synchronisation it keeps what tells a change within that
// second, and what a failed upload after a conflict left behind.
class KVXSyncFileList
{
public:
    // A conflict whose upload failed after the Dropbox copy was kept beside
    // the local document: the state of the Dropbox copy then and where it
    // was kept. While the Dropbox copy stays as it was, a later run keeps no
    // second copy of it and shows no second conflict, and only the upload is
    // tried again.
    struct FailedUpload
    {
        QByteArray dropboxState;
        QString backup;
    };

    const QList<KVXSyncFileRecord> &records() const { return m_records; }
    QStringList filePaths() const;
    int fileCount() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    void load();

    bool isSyncFile(const QString &path) const;
    // As kept in the list, to show; lastSyncCopyTime to compare.
    QDateTime lastSyncTime(const QString &path) const;
    KVXFileState::CopyTime lastSyncCopyTime(const QString &path) const;
    // Records the local file as synchronised as it is now.
    bool setLastSyncTime(const QString &path);
    // The file's time as the synchronisation compares it with lastSync
    // (KVXFileState::CopyTime::sinceSync: a file whose bytes changed within
    // the second of the last synchronisation counts a second later).
    KVXFileState::CopyTime syncTime(const QString &localPath, const QString &file);
    // Whether file (the local document or its Dropbox copy) changed since
    // the last synchronisation of the local document at localPath, also
    // within the second that synchronisation was recorded in.
    bool changedSinceLastSync(const QString &localPath, const QString &file);
    QString findSyncFileContaining(const QString &text) const;

    // Lists the document first, in place of an entry it had.
    void add(const QString &path, const QDateTime &lastSync);
    void remove(const QString &path);
    void clear();

    // By absolute path of the local document; an empty state when none.
    FailedUpload failedUpload(const QString &absolutePath) const;
    void rememberFailedUpload(const QString &absolutePath, const FailedUpload &failed);

private:
    void save();
    QByteArray contentHash(const QString &path);

    QList<KVXSyncFileRecord> m_records;
    // Size and content hash of each listed document at its last
    // synchronisation, by path: file times keep whole seconds only, and a
    // change within the second of the last synchronisation shows only here.
    // Stored beside lastSync; missing where an older version listed it.
    struct SyncedContent
    {
        qint64 size = -1;
        QByteArray hash;
    };
    QHash<QString, SyncedContent> m_syncedContent;
    // Stored beside lastSync.
    QHash<QString, FailedUpload> m_failedUploads;
    // Hashes already taken, by the identity of the file they were taken of.
    QHash<QString, QPair<QByteArray, QByteArray>> m_hashes;
};

#endif // KVXSYNCFILELIST_H

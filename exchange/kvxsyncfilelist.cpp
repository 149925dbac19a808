/*
 * Keeps the list of synchronised documents in memory as ordered records, with two hashes beside
 * them keyed by the same absolute path: the content at the last synchronisation and a failed
 * upload. load fills all three from QSettings, and the changing methods end in save, which writes
 * the whole group anew from memory. So load has to run before the first change, or the stored list
 * is replaced by a nearly empty one. Whether a file changed is answered by comparing times, with
 * contentHash deciding where the time alone cannot.
 */
#include "exchange/kvxsyncfilelist.h"

#include "core/kvxplainfile.h"
#include "document/kvxfilecopy.h"
#include "exchange/kvxdropboxfiles.h"
#include "platform/kvxfilestate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

using KVXDropboxFiles::copyTime;

namespace {

// Both names are part of the stored format: with another name here, lists saved before are no
// longer found.
const char SyncGroup[] = "syncFileList";
const char SyncArray[] = "syncFiles";

// What tells one state of a file from another without reading it.
QByteArray fileIdentity(const QString &path)
{
    // Any change at all, a rename over it or new rights too: the change time.
    return KVXFileState::at(path).text(KVXFileState::Stored::SyncedFile);
}

} // namespace

QStringList KVXSyncFileList::filePaths() const
{
    QStringList paths;
    for (const KVXSyncFileRecord &record : m_records)
        paths << record.filePath;
    return paths;
}

// Replaces what memory holds; with nothing stored the count is 0 and the list ends empty. m_hashes
// may stay, as its entries are checked against the file's identity at use.
void KVXSyncFileList::load()
{
    m_records.clear();
    m_syncedContent.clear();
    m_failedUploads.clear();
    QSettings settings;
    settings.beginGroup(QLatin1String(SyncGroup));
    const int count = settings.beginReadArray(QLatin1String(SyncArray));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        KVXSyncFileRecord record;
        record.filePath = settings.value(QStringLiteral("filePath")).toString();
        record.lastSync = settings.value(QStringLiteral("lastSync")).toDateTime();
        // A missing or non-numeric size leaves sized false, so the document is listed with its
        // time but without content.
        bool sized = false;
        const qint64 size = settings.value(QStringLiteral("lastSyncSize")).toLongLong(&sized);
        const QByteArray hash = settings.value(QStringLiteral("lastSyncHash")).toByteArray();
        // Both or neither: a hash without its size tells nothing reliable.
        if (sized && size >= 0 && !hash.isEmpty())
            m_syncedContent.insert(record.filePath, { size, hash });
        const QByteArray failedState
            = settings.value(QStringLiteral("failedUploadDropboxState")).toByteArray();
        if (!failedState.isEmpty())
            m_failedUploads.insert(
                record.filePath,
                { failedState, settings.value(QStringLiteral("failedUploadBackup")).toString() });
        m_records.append(record);
    }
    settings.endArray();
    settings.endGroup();
}

void KVXSyncFileList::save()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SyncGroup));
    // An empty key removes everything in the group. Without this, keys not written again would
    // survive: a failed upload since settled would come back at the next load.
    settings.remove(QString());
    settings.beginWriteArray(QLatin1String(SyncArray), m_records.size());
    for (int i = 0; i < m_records.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("filePath"), m_records.at(i).filePath);
        settings.setValue(QStringLiteral("lastSync"), m_records.at(i).lastSync);
        // A path without recorded content yields an empty hash here, and its two keys are left
        // out, which load reads back as no content.
        const SyncedContent content = m_syncedContent.value(m_records.at(i).filePath);
        if (!content.hash.isEmpty()) {
            settings.setValue(QStringLiteral("lastSyncSize"), content.size);
            settings.setValue(QStringLiteral("lastSyncHash"), QString::fromLatin1(content.hash));
        }
        const auto failed = m_failedUploads.constFind(m_records.at(i).filePath);
        if (failed != m_failedUploads.constEnd()) {
            settings.setValue(QStringLiteral("failedUploadDropboxState"),
                              QString::fromLatin1(failed->dropboxState));
            settings.setValue(QStringLiteral("failedUploadBackup"), failed->backup);
        }
    }
    settings.endArray();
    settings.endGroup();
}

// Compares absolute paths as text. absoluteFilePath does not resolve symbolic links, so a link to
// a listed document does not count as listed.
bool KVXSyncFileList::isSyncFile(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const KVXSyncFileRecord &record : m_records) {
        if (record.filePath == absolute)
            return true;
    }
    return false;
}

QDateTime KVXSyncFileList::lastSyncTime(const QString &path) const
{
    return lastSyncCopyTime(path).kept();
}

// An unlisted path goes through fromKept as an invalid time, the same as a document listed but not
// yet synchronised.
KVXFileState::CopyTime KVXSyncFileList::lastSyncCopyTime(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDateTime time;
    for (const KVXSyncFileRecord &record : m_records) {
        if (record.filePath == absolute)
            time = record.lastSync;
    }
    return KVXFileState::CopyTime::fromKept(time);
}

// Takes time, size and hash from the file as it is now, so call it after the synchronisation has
// finished writing it. Returns false for an unlisted path and then saves nothing.
bool KVXSyncFileList::setLastSyncTime(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const KVXFileState::CopyTime time = copyTime(absolute);
    const qint64 size = QFileInfo(absolute).size();
    // Hashing may read the whole file, so an unlisted one is spared it.
    const QByteArray hash = isSyncFile(absolute) ? contentHash(absolute) : QByteArray();
    bool matched = false;
    for (KVXSyncFileRecord &record : m_records) {
        if (record.filePath == absolute) {
            record.lastSync = time.kept();
            matched = true;
        }
    }
    // Without a new hash the old content must go too: it belongs to an earlier synchronisation and
    // would be compared beside the new time.
    if (hash.isEmpty())
        m_syncedContent.remove(absolute);
    else if (matched)
        m_syncedContent.insert(absolute, { size, hash });
    // Both sides agree again: nothing is left over from a failed upload.
    m_failedUploads.remove(absolute);
    if (matched)
        save();
    return matched;
}

void KVXSyncFileList::add(const QString &path, const QDateTime &lastSync)
{
    KVXSyncFileRecord record;
    record.filePath = QFileInfo(path).absoluteFilePath();
    record.lastSync = KVXFileState::CopyTime::fromKept(lastSync).kept();
    // Content recorded at another time says nothing about this one.
    m_syncedContent.remove(record.filePath);
    m_failedUploads.remove(record.filePath);
    m_records.removeAll(record);
    m_records.prepend(record);
    save();
}

void KVXSyncFileList::remove(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = m_records.size() - 1; i >= 0; --i) {
        if (m_records.at(i).filePath == absolute)
            m_records.removeAt(i);
    }
    m_syncedContent.remove(absolute);
    m_failedUploads.remove(absolute);
    save();
}

void KVXSyncFileList::clear()
{
    m_records.clear();
    m_syncedContent.clear();
    m_failedUploads.clear();
    save();
}

KVXSyncFileList::FailedUpload KVXSyncFileList::failedUpload(const QString &absolutePath) const
{
    return m_failedUploads.value(absolutePath);
}

// The path is used as key unchanged, so it must already be absolute. save writes failures of
// listed documents only; one for another path lasts until the list is loaded again.
void KVXSyncFileList::rememberFailedUpload(const QString &absolutePath, const FailedUpload &failed)
{
    m_failedUploads.insert(absolutePath, failed);
    save();
}

// Gives the SHA-256 as hex text, or an empty array when the file is no regular file or cannot be
// read. Callers take empty as no hash.
QByteArray KVXSyncFileList::contentHash(const QString &path)
{
    // Taken before reading: if the file changes meanwhile, the hash is filed under the old
    // identity and the next call reads again. An empty identity must stop here, as it would match
    // the empty pair of a path not hashed yet.
    const QByteArray identity = fileIdentity(path);
    if (identity.isEmpty() || KVXFileCopy::entryAt(path) != KVXFileCopy::Entry::RegularFile)
        return QByteArray();
    const QPair<QByteArray, QByteArray> known = m_hashes.value(path);
    if (known.first == identity)
        return known.second;
    QFile file;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    const QByteArray result = hash.result().toHex();
    m_hashes.insert(path, qMakePair(identity, result));
    return result;
}

// localPath picks the record, file is what gets looked at, so the same record serves the local
// document and its Dropbox copy.
KVXFileState::CopyTime KVXSyncFileList::syncTime(const QString &localPath, const QString &file)
{
    const QString absolute = QFileInfo(localPath).absoluteFilePath();
    const SyncedContent content = m_syncedContent.value(absolute);
    // Without the content of the last synchronisation (listed by an older
    // version) nothing tells a change within its second.
    return copyTime(file).sinceSync(lastSyncCopyTime(absolute), [&] {
        // True means the bytes are still those of the last synchronisation. The size goes first
        // because it is cheap: with 1200 bytes recorded and 1201 found, the file is not hashed.
        return content.hash.isEmpty()
            || (QFileInfo(file).size() == content.size && contentHash(file) == content.hash);
    });
}

// A document without a valid last synchronisation counts as changed, whatever the file's time.
bool KVXSyncFileList::changedSinceLastSync(const QString &localPath, const QString &file)
{
    const KVXFileState::CopyTime lastSync = lastSyncCopyTime(localPath);
    return !lastSync.isValid() || !syncTime(localPath, file).sameAs(lastSync);
}

// Gives the first match in list order, case-sensitive, or an empty string when no path contains
// the text.
QString KVXSyncFileList::findSyncFileContaining(const QString &text) const
{
    for (const KVXSyncFileRecord &record : m_records) {
        if (record.filePath.contains(text))
            return record.filePath;
    }
    return QString();
}

#ifndef KVXFILELOOKWITHOUTCONNECTION_H
#define KVXFILELOOKWITHOUTCONNECTION_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Looks at a document file's state that need no connection to it: whether
// another program changed or is changing it since it was read, told apart
// cheaply first and by its bytes only where that is not enough.
namespace KVXFileLookWithoutConnection {

// SQLite's file change counter of the open file.
QByteArray changeCounter(int fd);

// The state of the write-ahead log beside a database.
QByteArray logLook(const QString &database);

// What another program's commit changes, read cheaply.
QByteArray cheapLook(const QString &path);

// Whether another program holds a write transaction on the database open.
bool anotherProgramWrites(const QString &database);

// True when the newest backup is only a second name of the document's file.
bool newestBackupIsDocumentFile(const QString &document);

// A fingerprint of the open file's bytes.
QByteArray hashOf(int fd);

// hashOf's fingerprint of bytes met in order, in pieces of any size: for a
// pass that reads them anyway (a copy), so that nothing reads them again.
class BytesFingerprint
{
public:
    static constexpr int ChunkBytes = 1 << 20;
    void add(const char *bytes, qint64 size);
    QByteArray result();

private:
    void sum(const char *chunk, int size);
    QByteArray m_fingerprint;
    QByteArray m_partial;
    qint64 m_at = 0;
};

// The hash of the open file as it was in `expected`. Closes fd.
QByteArray hashOfState(int fd, struct stat expected);

} // namespace KVXFileLookWithoutConnection

#endif // KVXFILELOOKWITHOUTCONNECTION_H

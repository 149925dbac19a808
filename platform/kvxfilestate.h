#ifndef KVXFILESTATE_H
#define KVXFILESTATE_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>

// What the file system says of one file at one moment, as the program's
// looks at a document, its log, its working copy and a synchronised copy
// compare it: which file it is (device and inode), how large, when its
// bytes last changed (modification time) and when anything of it last
// changed (change time: also a rename, new rights or a second name, and the
// system alone sets it). Each comparison is named for the question a caller
// asks and says which of these answer it.
class KVXFileState
{
public:
    // No file.
    KVXFileState() = default;
    explicit KVXFileState(const struct stat &info);
    // The file open as fd; the file a name leads to (through a link); what
    // has the name itself (a link as a link). No file where that fails.
    static KVXFileState ofOpen(int fd);
    static KVXFileState at(const QString &path);
    static KVXFileState ofName(const QString &path);

    bool exists() const { return m_exists; }
    bool isPlainFile() const { return m_exists && S_ISREG(m_mode); }
    qint64 size() const { return m_size; }
    const struct timespec &modified() const { return m_modified; }

    // Same device and inode: the name still leads to the file held, or two
    // names are one file.
    bool isSameFileAs(const KVXFileState &other) const;
    // The same file with the same size and modification time: nothing wrote
    // into it. A rename, new rights or a second name may have come.
    bool sameContentAs(const KVXFileState &other) const;
    // The same file, and nothing at all happened to it: no write, no rename
    // over it, no new rights, no second name (the change time as well).
    bool untouchedSince(const KVXFileState &other) const;
    // Both times as they were, whichever file: nothing touched the bytes or
    // the entry since (a write under the same size, new rights, a link).
    bool sameTimesAs(const KVXFileState &other) const;
    // The size and modification time a copy carries over from its source:
    // only then can two files hold the same bytes.
    bool mayHoldSameBytesAs(const KVXFileState &other) const;

    // The state as text, to be kept and compared later (in the settings, on
    // a file's attribute); the fields are joined by the separator in this
    // order, each time as seconds.nanoseconds.
    enum Field {
        Device = 1,
        Inode = 2,
        Size = 4,
        Modified = 8,
        Changed = 16,
    };
    QByteArray text(int fields, char separator = ' ') const;

private:
    bool m_exists = false;
    mode_t m_mode = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    struct timespec m_modified = {};
    struct timespec m_changed = {};
};

#endif // KVXFILESTATE_H

#ifndef KVXFILESTATE_H
#define KVXFILESTATE_H

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <initializer_list>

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
    const struct timespec &accessed() const { return m_accessed; }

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

    // Its own times against each other and against a moment:
    // - whether its file system keeps times finer than whole seconds (FAT
    //   and some shares do not, and cannot tell two writes in a second apart);
    bool keepsFineTimes() const;
    // - whether modification and change time differ: something happened to
    //   the file after its last write (a rename, new rights), or its
    //   modification time was set;
    bool timesApart() const;
    // - whether its last time (modification or change) lies more than
    //   `margin` nanoseconds before `moment`: everything known of it from
    //   `moment` on is all of it, as a write within a tick of the file
    //   system's clock keeps the times;
    bool lastTimeBefore(const struct timespec &moment, qint64 margin) const;
    // - whether it was last modified before the moment, in milliseconds
    //   since the epoch.
    bool modifiedBefore(qint64 msecsSinceEpoch) const;
    // - whether its bytes last changed before the other file's, at the finest
    //   time the file system gives: the order in which files were left,
    //   oldest first (not which of two copies is newer: see below).
    bool modifiedEarlierThan(const KVXFileState &other) const;

    // Which of two copies of one file is newer (a synchronised document and
    // its Dropbox copy, the suggestions' exchange file against its last
    // exchange) is asked of the modification time in whole seconds: not
    // every file system, device or synchronising program on a copy's way
    // keeps more (FAT keeps two seconds, the Dropbox service one), so a copy
    // carried over would read as newer or older than itself by a fraction.
    // A time kept to compare with later (the last synchronisation) is cut
    // the same way. The time is handed out only as a CopyTime, which
    // answers these questions itself, so that no caller weighs two copies
    // in a way of its own.
    class CopyTime
    {
    public:
        // No copy.
        CopyTime() = default;
        // A time kept from an earlier look (the last synchronisation in the
        // settings; earlier runs kept milliseconds).
        static CopyTime fromKept(const QDateTime &kept);
        // The form to keep in the settings, or to show.
        QDateTime kept() const;

        bool isValid() const { return m_valid; }
        // Both known, and this one of a later or an earlier second; a copy
        // of the same second is neither.
        bool newerThan(const CopyTime &other) const;
        bool olderThan(const CopyTime &other) const;
        // The same second, or both unknown.
        bool sameAs(const CopyTime &other) const;
        // The latest of the known ones; unknown when none is.
        static CopyTime latestOf(std::initializer_list<CopyTime> times);

        // This copy's time as the synchronisation weighs it against its
        // last synchronisation `lastSync`: a copy whose bytes changed within
        // the very second that synchronisation was recorded in counts a
        // second newer, as whole seconds cannot tell it from the copy
        // synchronised. `sameBytesAsSynced` is asked only then (it reads the
        // file); a copy whose bytes are the ones synchronised keeps its
        // time.
        CopyTime sinceSync(const CopyTime &lastSync,
                           const std::function<bool()> &sameBytesAsSynced) const;

    private:
        friend class KVXFileState;
        explicit CopyTime(qint64 seconds)
            : m_seconds(seconds)
            , m_valid(true)
        {
        }
        qint64 m_seconds = 0;
        bool m_valid = false;
    };

    // - the copy's time; unknown without a file;
    CopyTime copyTime() const;
    // - whether it is older than the other copy: a copy of the same second is
    //   neither older nor newer; a missing file is neither;
    bool olderCopyThan(const KVXFileState &other) const;
    // - gives what has the name (a link as a link) the modification time
    //   `secondsSinceEpoch`, whole, and leaves its access time: a copy made
    //   newer than every time another copy knows.
    static bool setCopyTime(const QString &path, qint64 secondsSinceEpoch);
    // - the same, of the second `time` says: a copy of the same second.
    static bool setCopyTime(const QString &path, const CopyTime &time);
    // - the same, made newer than `latest` and not older than now: a copy
    //   that every other device takes for a change.
    static bool setCopyTimeNewerThan(const QString &path, const CopyTime &latest);

    // When its bytes last changed, to show to the user (a file's date where
    // nothing else dates it); no comparison.
    QDateTime modifiedAt() const;

    // Gives the file open as fd this state's access and modification time: a
    // copy carries its source's times, not the moment it was written.
    bool giveTimesTo(int fd) const;

    // Whether two names lead to one path once every symbolic link on the
    // way is followed; where either leads nowhere, whether they are one
    // name. A second hard link is another name here, unlike isSameFileAs:
    // the question is which name the user means, not which file.
    static bool sameResolvedName(const QString &a, const QString &b);

    // The forms in which a state is kept (on a file's attribute, in a note,
    // in the settings) to be compared with the text of a later look. Each
    // holds the fields that answer its question, each time as
    // seconds.nanoseconds; earlier runs stored them, so every form's text
    // stays as it is, byte for byte. Without a file, every form is empty.
    enum class Stored {
        // Is the working copy found the very file a killed open was placing?
        // Device, inode, size, modification time.
        PlacedCopy,
        // Did anybody write a log beside the document while it was copied
        // along, a rename over it or new rights included? Inode, size,
        // modification time, change time.
        CopiedLog,
        // Did a commit go into the write-ahead log beside a database (told
        // with its header)? Inode, size, modification time.
        LogLook,
        // Did another program's commit replace or write the document file
        // (told with SQLite's change counter)? Device, inode, size,
        // modification time.
        DocumentLook,
        // Is the document file the one a save or a full check noted, with
        // nothing at all done to it since? Device, inode, size,
        // modification time, change time.
        SavedNote,
        // Did anything at all happen to a synchronised file since its last
        // synchronisation? Device:inode:size:modification time:change time.
        SyncedFile,
        // Is the copy a failed upload left still that copy, neither
        // replaced nor written anew? Device:inode:size:modification time.
        FailedUpload,
        // Does the document file, whichever file has its name, still hold
        // what its working copy was made from or last saved to? Size,
        // modification seconds, modification nanoseconds.
        WorkingCopyOrigin,
        // Is the document file still the one whose change time a working
        // copy kept? Device, inode, change time.
        DocumentChange,
        Count
    };
    QByteArray text(Stored form) const;

private:
    enum Field {
        Device = 1,
        Inode = 2,
        Size = 4,
        Modified = 8,
        Changed = 16,
    };
    QByteArray fieldsText(int fields, char separator) const;

    bool m_exists = false;
    mode_t m_mode = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    struct timespec m_modified = {};
    struct timespec m_changed = {};
    struct timespec m_accessed = {};
};

#endif // KVXFILESTATE_H

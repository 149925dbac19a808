/*
 * Takes a snapshot of a file's metadata with fstat, stat or lstat and answers questions from that
 * snapshot without going back to the disk. A failed call yields a default object, and its false
 * m_exists makes each comparison between two states false. Comparisons of content use the full
 * timestamps, while CopyTime weighs copies in whole seconds. text() turns a snapshot into a string
 * that can be stored and matched against a later one. The functions that set times change the file
 * but no snapshot already taken, so a new one is needed to see their effect.
 */
#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>

namespace {
bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The seconds are widened to 64 bits before multiplying, so a 32-bit time_t cannot overflow here.
// 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The nanoseconds are not zero-padded: 5 s and 7 ns give "5.7", which is no decimal fraction. The
// text serves for equality only, and padding it would stop it matching texts already stored.
QByteArray timeText(const struct timespec &time)
{
    return QByteArray::number(qint64(time.tv_sec)) + '.' + QByteArray::number(qint64(time.tv_nsec));
}
} // namespace

// Sets m_exists without any check, so info must come from a stat call that succeeded.
KVXFileState::KVXFileState(const struct stat &info)
    : m_exists(true)
    , m_mode(info.st_mode)
    , m_device(quint64(info.st_dev))
    , m_inode(quint64(info.st_ino))
    , m_size(qint64(info.st_size))
    , m_modified(info.st_mtim)
    , m_changed(info.st_ctim)
    , m_accessed(info.st_atim)
{
}

KVXFileState KVXFileState::ofOpen(int fd)
{
    struct stat info;
    return fd >= 0 && ::fstat(fd, &info) == 0 ? KVXFileState(info) : KVXFileState();
}

KVXFileState KVXFileState::at(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? KVXFileState(info)
                                                                   : KVXFileState();
}

KVXFileState KVXFileState::ofName(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? KVXFileState(info)
                                                                    : KVXFileState();
}

bool KVXFileState::isSameFileAs(const KVXFileState &other) const
{
    // Both must exist: two default states share device 0 and inode 0 and would otherwise pass as
    // one file.
    return m_exists && other.m_exists && m_device == other.m_device && m_inode == other.m_inode;
}

bool KVXFileState::sameContentAs(const KVXFileState &other) const
{
    return isSameFileAs(other) && mayHoldSameBytesAs(other);
}

bool KVXFileState::untouchedSince(const KVXFileState &other) const
{
    return sameContentAs(other) && sameTime(m_changed, other.m_changed);
}

bool KVXFileState::sameTimesAs(const KVXFileState &other) const
{
    return m_exists && other.m_exists && sameTime(m_modified, other.m_modified)
        && sameTime(m_changed, other.m_changed);
}

bool KVXFileState::mayHoldSameBytesAs(const KVXFileState &other) const
{
    return m_exists && other.m_exists && m_size == other.m_size
        && sameTime(m_modified, other.m_modified);
}

// One non-zero nanosecond part is proof enough. False is weaker, as both times may just fall on a
// whole second. After setCopyTime the modification part is zero, so only the change time can still
// show it.
bool KVXFileState::keepsFineTimes() const
{
    return m_exists && (m_modified.tv_nsec != 0 || m_changed.tv_nsec != 0);
}

bool KVXFileState::timesApart() const
{
    return m_exists && !sameTime(m_modified, m_changed);
}

bool KVXFileState::lastTimeBefore(const struct timespec &moment, qint64 margin) const
{
    const qint64 last = std::max(nanoseconds(m_modified), nanoseconds(m_changed));
    // Strictly more than the margin: with a margin of 10, a distance of 10 is not enough and 11
    // is.
    return m_exists && nanoseconds(moment) - last > margin;
}

bool KVXFileState::modifiedBefore(qint64 msecsSinceEpoch) const
{
    return m_exists
        && qint64(m_modified.tv_sec) * 1000 + qint64(m_modified.tv_nsec) / 1000000
        < msecsSinceEpoch;
}

bool KVXFileState::modifiedEarlierThan(const KVXFileState &other) const
{
    // Nanoseconds decide only within the same second: 10 s 900 ns is earlier than 11 s 100 ns
    // although its nanosecond part is larger.
    return m_exists && other.m_exists
        && (m_modified.tv_sec != other.m_modified.tv_sec
                ? m_modified.tv_sec < other.m_modified.tv_sec
                : m_modified.tv_nsec < other.m_modified.tv_nsec);
}

KVXFileState::CopyTime KVXFileState::copyTime() const
{
    return m_exists ? CopyTime(qint64(m_modified.tv_sec)) : CopyTime();
}

KVXFileState::CopyTime KVXFileState::CopyTime::fromKept(const QDateTime &kept)
{
    return kept.isValid() ? CopyTime(kept.toSecsSinceEpoch()) : CopyTime();
}

QDateTime KVXFileState::CopyTime::kept() const
{
    return m_valid ? QDateTime::fromSecsSinceEpoch(m_seconds) : QDateTime();
}

bool KVXFileState::CopyTime::newerThan(const CopyTime &other) const
{
    return m_valid && other.m_valid && m_seconds > other.m_seconds;
}

bool KVXFileState::CopyTime::olderThan(const CopyTime &other) const
{
    // Swapping the operands keeps the rule for unknown times: if either is unknown, both newerThan
    // and olderThan are false, so one is not the negation of the other.
    return other.newerThan(*this);
}

bool KVXFileState::CopyTime::sameAs(const CopyTime &other) const
{
    return m_valid == other.m_valid && (!m_valid || m_seconds == other.m_seconds);
}

KVXFileState::CopyTime KVXFileState::CopyTime::latestOf(std::initializer_list<CopyTime> times)
{
    CopyTime latest;
    for (const CopyTime &time : times) {
        // The first known time is taken whatever its value, so a time before 1970, with negative
        // seconds, still wins over the initial 0.
        if (time.m_valid && (!latest.m_valid || time.m_seconds > latest.m_seconds))
            latest = time;
    }
    return latest;
}

KVXFileState::CopyTime
KVXFileState::CopyTime::sinceSync(const CopyTime &lastSync,
                                  const std::function<bool()> &sameBytesAsSynced) const
{
    // The callback stands last so that the cheap tests can spare the call. It must hold a function
    // whenever the seconds are equal, as calling an empty std::function throws. With a sync at
    // 100, a copy at 100 with other bytes becomes 101 and so is newerThan the sync.
    if (!m_valid || !lastSync.m_valid || m_seconds != lastSync.m_seconds || sameBytesAsSynced())
        return *this;
    return CopyTime(m_seconds + 1);
}

bool KVXFileState::olderCopyThan(const KVXFileState &other) const
{
    return m_exists && other.m_exists && m_modified.tv_sec < other.m_modified.tv_sec;
}

bool KVXFileState::setCopyTime(const QString &path, const CopyTime &time)
{
    return time.m_valid && setCopyTime(path, time.m_seconds);
}

bool KVXFileState::setCopyTimeNewerThan(const QString &path, const CopyTime &latest)
{
    qint64 seconds = QDateTime::currentSecsSinceEpoch();
    // If the clock reads 1000, a latest of 900 gives 1000, 1000 gives 1001 and 1200 gives 1201.
    // The result can therefore lie in the future when the other copy's time does.
    if (latest.m_valid && seconds <= latest.m_seconds)
        seconds = latest.m_seconds + 1;
    return setCopyTime(path, seconds);
}

bool KVXFileState::setCopyTime(const QString &path, qint64 secondsSinceEpoch)
{
    // utimensat takes the access time first, then the modification time. UTIME_OMIT leaves the
    // former alone, and its seconds are ignored.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { time_t(secondsSinceEpoch), 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
        == 0;
}

QDateTime KVXFileState::modifiedAt() const
{
    if (!m_exists)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(m_modified.tv_sec) * 1000
                                          + qint64(m_modified.tv_nsec) / 1000000);
}

bool KVXFileState::giveTimesTo(int fd) const
{
    if (!m_exists)
        return false;
    // Call this after the last write to fd, as a later write would move the modification time
    // again. The change time cannot be given: the system sets it itself, so sameTimesAs is no test
    // of a copy against its source, whereas mayHoldSameBytesAs is.
    const struct timespec times[2] = { m_accessed, m_modified };
    return ::futimens(fd, times) == 0;
}

bool KVXFileState::sameResolvedName(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // canonicalFilePath() is empty for a path that does not exist, so without this test two
    // different missing files would compare equal. exists() follows links, so a dangling link also
    // goes to the comparison by cleaned absolute name, which resolves no links.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

QByteArray KVXFileState::text(Stored form) const
{
    switch (form) {
    case Stored::PlacedCopy:
    case Stored::DocumentLook:
        return fieldsText(Device | Inode | Size | Modified, ' ');
    case Stored::DocumentChange:
        return fieldsText(Device | Inode | Changed, ' ');
    case Stored::CopiedLog:
        return fieldsText(Inode | Size | Modified | Changed, ' ');
    case Stored::LogLook:
        return fieldsText(Inode | Size | Modified, ' ');
    case Stored::SavedNote:
        return fieldsText(Device | Inode | Size | Modified | Changed, ' ');
    case Stored::SyncedFile:
        return fieldsText(Device | Inode | Size | Modified | Changed, ':');
    case Stored::FailedUpload:
        return fieldsText(Device | Inode | Size | Modified, ':');
    case Stored::WorkingCopyOrigin:
        // The oldest form: the time's two parts stand apart.
        if (!m_exists)
            return QByteArray();
        // Built by hand because timeText would join the time with a dot: size 12 at 5 s and 7 ns
        // must read "12 5 7", not "12 5.7".
        return QByteArray::number(m_size) + ' ' + QByteArray::number(qint64(m_modified.tv_sec))
            + ' ' + QByteArray::number(qint64(m_modified.tv_nsec));
    case Stored::Count:
        break;
    }
    return QByteArray();
}

// The order of the tests below fixes the order of the fields in the text, whatever order the
// caller combines the flags in. Moving one would change the stored forms.
QByteArray KVXFileState::fieldsText(int fields, char separator) const
{
    // Two missing files give equal, empty texts, unlike the comparison methods, which answer false
    // for them. A caller comparing texts has to treat empty as a case of its own.
    if (!m_exists)
        return QByteArray();
    QByteArrayList parts;
    if (fields & Device)
        parts << QByteArray::number(m_device);
    if (fields & Inode)
        parts << QByteArray::number(m_inode);
    if (fields & Size)
        parts << QByteArray::number(m_size);
    if (fields & Modified)
        parts << timeText(m_modified);
    if (fields & Changed)
        parts << timeText(m_changed);
    return parts.join(separator);
}

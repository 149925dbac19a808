/*
 * Reads the process's own processor time from the clock and its memory figures from Linux's /proc,
 * where both memory readers share one line lookup.
 */
#include "tests/common/cputime.h"

#include <algorithm>

namespace KvxTest {

qint64 processCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {
// Kilobytes of a line of /proc/self/status, or -1.
qint64 statusKb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon makes the key match whole; "VmRSS:   1234 kB" then gives 1234.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
} // namespace

qint64 residentMemoryKb()
{
    return statusKb("VmRSS");
}

bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets VmHWM, which peakMemoryKb() reads, back to the current resident size.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

qint64 peakMemoryKb()
{
#ifdef __SANITIZE_ADDRESS__
    return 0;
#else
    // Turns the lookup's -1 into 0.
    return std::max<qint64>(0, statusKb("VmHWM"));
#endif
}

} // namespace KvxTest

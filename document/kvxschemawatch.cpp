#include "document/kvxschemawatch.h"

#include "core/kvxhooks.h"
#include "document/kvxsqlitehandle.h"
#include "document/kvxworkingcopyfiles.h"

#include <QFileInfo>

#include <chrono>
#include <ctime>

namespace {
// Four seconds of processor time for a small document: SQLite's check of a
// sound file takes a small part of that; a sanitizer build runs everything
// about three times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int DefaultBaseMs = 12000;
#else
constexpr int DefaultBaseMs = 4000;
#endif
constexpr qint64 BytesPerExtraSecond = qint64(128) * 1024 * 1024;
// SQLite asks the handler after this many steps of a statement's program:
// often enough that a few costly steps cannot carry a statement far past
// the bound.
constexpr int StepsBetweenLooks = 100;

// The ends of the span this thread works in (0: none) on the clock and in
// the thread's processor time, and the statements stopped.
thread_local qint64 t_wallEnd = 0;
thread_local qint64 t_cpuEnd = 0;
thread_local int t_stops = 0;

qint64 wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 cpuMs()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The thread cannot have used more processor time than the clock ran, so
// the clock, cheap to read, answers first.
int pastTheBound(void *)
{
    if (t_wallEnd == 0 || wallMs() <= t_wallEnd || cpuMs() <= t_cpuEnd)
        return 0;
    ++t_stops;
    return 1;
}
} // namespace

namespace KVXSchemaWatch {

void watch(const QSqlDatabase &db)
{
    if (sqlite3 *handle = kvxSqliteHandle(db))
        sqlite3_progress_handler(handle, StepsBetweenLooks, &pastTheBound, nullptr);
}

Span::Span(qint64 fileBytes)
    : m_outerWallEnd(t_wallEnd)
    , m_outerCpuEnd(t_cpuEnd)
{
    const qint64 length = lengthMs(fileBytes);
    const qint64 wallEnd = wallMs() + length;
    const qint64 cpuEnd = cpuMs() + length;
    if (m_outerWallEnd == 0 || cpuEnd < m_outerCpuEnd) {
        t_wallEnd = wallEnd;
        t_cpuEnd = cpuEnd;
    }
}

Span::~Span()
{
    t_wallEnd = m_outerWallEnd;
    t_cpuEnd = m_outerCpuEnd;
}

Pause::Pause()
    : m_wallStart(wallMs())
    , m_cpuStart(cpuMs())
{
}

Pause::~Pause()
{
    if (t_wallEnd == 0)
        return;
    t_wallEnd += wallMs() - m_wallStart;
    t_cpuEnd += cpuMs() - m_cpuStart;
}

int stops()
{
    return t_stops;
}

qint64 lengthMs(qint64 fileBytes)
{
    const auto &bound = kvxHooks().schemaCheckBound;
    const qint64 base = bound ? bound() : DefaultBaseMs;
    return base + qMax<qint64>(0, fileBytes) * 1000 / BytesPerExtraSecond;
}

qint64 lengthSeconds(qint64 fileBytes)
{
    return qMax<qint64>(1, (lengthMs(fileBytes) + 500) / 1000);
}

qint64 fileBytes(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(path + KVXWorkingCopyFiles::WalSuffix).size();
}

} // namespace KVXSchemaWatch

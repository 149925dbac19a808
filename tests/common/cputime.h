#ifndef KVX_TESTS_CPUTIME_H
#define KVX_TESTS_CPUTIME_H

#include <ctime>

#include <QFile>
#include <QtGlobal>

namespace KvxTest {

// How many times the sanitizer build stretches processor time over the
// plain one, for fixed allowances that do not scale with a measured floor.
#ifdef __SANITIZE_ADDRESS__
constexpr int SanitizerSlowdown = 3;
#else
constexpr int SanitizerSlowdown = 1;
#endif

// Processor time of this process in milliseconds. Bounds on work are taken
// in processor time, not on the clock: a machine busy with other programs
// stretches the clock, not the work this process does.
qint64 processCpuMilliseconds();

// The most memory this process has held so far, in kB: a bound on what a
// flood may make the program hold. 0 where the system does not say, and
// under AddressSanitizer, whose quarantine keeps freed memory in the process
// so that the peak grows with every byte ever allocated: a bound on it
// holds there and is checked in the plain build. The one reader of the
// peak; every test that bounds memory goes through it.
qint64 peakMemoryKb();

// The memory this process holds now (resident), in kB; -1 where the system
// does not say. The peak's start for peakMemoryKb() after
// resetPeakMemory().
qint64 residentMemoryKb();

// Starts the peak anew at what the process holds now (Linux 4.0 and later),
// so that the peak of the steps measured is not that of what came before.
bool resetPeakMemory();

// Measures processor time of one call: construct, then elapsed().
class CpuTimer
{
public:
    CpuTimer()
        : m_start(processCpuMilliseconds())
    {
    }
    qint64 elapsed() const { return processCpuMilliseconds() - m_start; }
    void restart() { m_start = processCpuMilliseconds(); }

private:
    qint64 m_start;
};

} // namespace KvxTest

#endif

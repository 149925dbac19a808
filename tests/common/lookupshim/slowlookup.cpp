#include "slowlookup.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct State
{
    std::mutex mutex;
    std::condition_variable released;
    std::string name;
    int holdMs = 0;
    // Raised by each release(), so that a lookup waits only for the one
    // after its start.
    unsigned generation = 0;
    int waiting = 0;
    int begun = 0;
};

// Never destroyed: a lookup left waiting on a thread of its own (the very
// case under test) may still hold it while the process ends.
State &state()
{
    static State *const made = [] {
        auto *s = new State;
        if (const char *setting = std::getenv("KVX_SLOW_LOOKUP")) {
            const char *colon = std::strrchr(setting, ':');
            // Split at the last colon, so a name may hold colons itself: "a:b:500" gives "a:b" and
            // 500 ms. With nothing before the colon no name is held.
            if (colon && colon != setting) {
                s->name.assign(setting, colon);
                s->holdMs = std::atoi(colon + 1);
            }
        }
        return s;
    }();
    return *made;
}

using GetAddrInfo = int (*)(const char *, const char *, const addrinfo *, addrinfo **);

GetAddrInfo nextGetAddrInfo()
{
    // RTLD_NEXT skips this definition; calling getaddrinfo() by name would come back to it.
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

} // namespace

namespace KvxTest {
namespace SlowLookup {

void hold(const char *name, int holdMs)
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.name = name;
    s.holdMs = holdMs;
    s.begun = 0;
}

void release()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.name.clear();
    ++s.generation;
    s.released.notify_all();
}

int waiting()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.waiting;
}

int begun()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.begun;
}

} // namespace SlowLookup
} // namespace KvxTest

extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints,
                           addrinfo **result) noexcept
{
    const GetAddrInfo next = nextGetAddrInfo();
    if (!next)
        return EAI_SYSTEM;
    State &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!node || s.name.empty() || s.name != node) {
        // Unlocked first, or a slow real lookup would block release() and the other lookups.
        lock.unlock();
        return next(node, service, hints, result);
    }
    ++s.begun;
    ++s.waiting;
    const unsigned generation = s.generation;
    // The wait gives up the mutex, so release() can get in. A hold() made meanwhile changes
    // neither this deadline nor the generation.
    s.released.wait_until(lock, Clock::now() + std::chrono::milliseconds(s.holdMs),
                          [&s, generation] { return s.generation != generation; });
    --s.waiting;
    lock.unlock();
    return next("127.0.0.1", service, hints, result);
}

// The checker as the driver's time-out cases run it: the shipped run and
// Linux platform, with the receive time-out, the connect time-out and the
// deadline of a download taken from the environment. The shipped limits are
// 10 s and 30 s; waiting them out against silent, stalling and trickling
// servers would cost the suite most of a minute for outcomes that do not
// depend on the length of the limit. This program is built for the tests
// only (it never lies beside kvxdesk and is never installed), so nothing can
// change the shipped checker's limits; tst_verprobehelpers holds those to
// their values.
#include "linuxplatform.h"
#include "verprobe.h"
#include "versionfetch.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A limit in milliseconds from the environment; fallback when unset. A value
// that is not a plain positive number ends the run, so that a mistyped test
// does not silently wait out the shipped limit.
int limitFromEnvironment(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    if (!text)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 3600 * 1000) {
        std::fprintf(stderr, "%s: not a limit in milliseconds: %s\n", name, text);
        std::exit(3);
    }
    return static_cast<int>(value);
}

class ShortLimitsPlatform : public verprobe::LinuxPlatform
{
public:
    explicit ShortLimitsPlatform(int receiveTimeoutMs)
        : m_receiveTimeoutMs(receiveTimeoutMs)
    {
    }

    int download(const std::string &address, int timeoutMs,
                 std::optional<std::string> &reply) override
    {
        return LinuxPlatform::download(
            address, m_receiveTimeoutMs > 0 ? m_receiveTimeoutMs : timeoutMs, reply);
    }

private:
    int m_receiveTimeoutMs;
};

} // namespace

int main(int argc, char *argv[])
{
    verprobe::setConnectTimeout(
        limitFromEnvironment("VERPROBE_TEST_CONNECT_MS", verprobe::connectTimeoutMs));
    verprobe::setDownloadDeadline(
        limitFromEnvironment("VERPROBE_TEST_DEADLINE_MS", verprobe::downloadDeadlineMs));
    ShortLimitsPlatform platform(limitFromEnvironment("VERPROBE_TEST_RECEIVE_MS", 0));
    return verprobe::run(verprobe::commandLineText(argc, argv), platform);
}

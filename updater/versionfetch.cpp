#include "versionfetch.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace verprobe {

namespace {

using Clock = std::chrono::steady_clock;

int g_receiveTimeout = 0;
int g_downloadDeadline = downloadDeadlineMs;
int g_connectTimeout = connectTimeoutMs;
int g_socketStarts = 0;
// The end of the download under way; Clock::time_point::max() for none.
Clock::time_point g_deadline = Clock::time_point::max();

const std::size_t readChunk = 4096;

// When the connection must stand: the name looked up and the connect made
// count together against the connect time-out; Clock::time_point::max() for
// none.
Clock::time_point g_connectBy = Clock::time_point::max();

// The wait in milliseconds for poll: the given time-out (0: none), cut to
// what is left until the deadline; -1 waits without end.
int boundedWait(int milliseconds)
{
    long long wait = milliseconds > 0 ? milliseconds : -1;
    if (g_deadline != Clock::time_point::max()) {
        // Rounded up, so that a wait cut by the deadline ends past it.
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(g_deadline - Clock::now()).count();
        const long long bounded = std::max<long long>(left, 0);
        wait = wait < 0 ? bounded : std::min(wait, bounded);
    }
    return static_cast<int>(wait);
}

// What is left of the connect time-out after the lookup, in milliseconds
// for waitFor (0: no time-out); at least 1, so that a lookup that used it
// up still leaves a connect that waits for nothing.
int connectTimeLeft()
{
    if (g_connectBy == Clock::time_point::max())
        return 0;
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(g_connectBy - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 1));
}

bool deadlinePassed()
{
    return g_deadline != Clock::time_point::max() && Clock::now() >= g_deadline;
}

// Waits until the socket is readable (or writable); false on time-out or a
// failed wait. The deadline of the download bounds every wait.
bool waitFor(int socket, short events, int milliseconds)
{
    pollfd request { socket, events, 0 };
    for (;;) {
        const int ready = ::poll(&request, 1, boundedWait(milliseconds));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Connects within the connect time-out; a host that drops the attempt
// silently would otherwise keep us for minutes.
bool connectWithin(int socket, const sockaddr_in &address, int milliseconds)
{
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int connected = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (connected != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        if (!waitFor(socket, POLLOUT, milliseconds))
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
        connected = 0;
    }
    return connected == 0 && ::fcntl(socket, F_SETFL, flags) == 0;
}

bool parsePort(const std::string &text, unsigned short &port)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<unsigned short>(value);
    return true;
}

// The first IPv4 address of a name. getaddrinfo() has no time-out of its
// own: a resolver that answers late (a captive portal, a VPN gone, a name
// server down) would hold the check for as long as it likes, past every
// bound of the download. So the lookup runs on a thread of its own and is
// waited for only until the connection must stand; one given up ends on its
// thread by itself, and what it finds then goes nowhere.
bool lookUp(const std::string &name, in_addr &found)
{
    struct Lookup
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool found = false;
        in_addr address {};
    };
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, name] {
            addrinfo hints {};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *result = nullptr;
            const bool ok = ::getaddrinfo(name.c_str(), nullptr, &hints, &result) == 0 && result;
            const std::lock_guard<std::mutex> lock(lookup->mutex);
            if (ok)
                lookup->address = reinterpret_cast<sockaddr_in *>(result->ai_addr)->sin_addr;
            if (result)
                ::freeaddrinfo(result);
            lookup->found = ok;
            lookup->done = true;
            lookup->ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: no lookup either.
        return false;
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    const Clock::time_point until = std::min(g_connectBy, g_deadline);
    const auto done = [&lookup] { return lookup->done; };
    if (until == Clock::time_point::max())
        lookup->ended.wait(lock, done);
    else if (!lookup->ended.wait_until(lock, until, done))
        return false;
    found = lookup->address;
    return lookup->found;
}

// Name (or dotted address) and port of a host text "name" or "name:port".
// A name that begins with a digit is a dotted address and is never looked up.
int resolve(const std::string &host, sockaddr_in &address)
{
    std::string name = host;
    unsigned short port = 80;
    const std::size_t colon = host.find(':');
    if (colon != std::string::npos) {
        name = host.substr(0, colon);
        if (!parsePort(host.substr(colon + 1), port))
            return -2;
    }
    if (name.empty())
        return -2;
    address = sockaddr_in();
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (std::isdigit(static_cast<unsigned char>(name[0])))
        return ::inet_pton(AF_INET, name.c_str(), &address.sin_addr) == 1 ? 0 : -3;

    return lookUp(name, address.sin_addr) ? 0 : -2;
}

bool sendAll(int socket, const std::string &data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

int httpGetWithinDeadline(const std::string &host, const std::string &path,
                          std::optional<std::string> &reply);

} // namespace

void initSockets()
{
    if (g_socketStarts++ == 0)
        std::signal(SIGPIPE, SIG_IGN);
}

int setReceiveTimeout(int milliseconds)
{
    const int previous = g_receiveTimeout;
    g_receiveTimeout = milliseconds;
    return previous;
}

int setDownloadDeadline(int milliseconds)
{
    const int previous = g_downloadDeadline;
    g_downloadDeadline = milliseconds;
    return previous;
}

int setConnectTimeout(int milliseconds)
{
    const int previous = g_connectTimeout;
    g_connectTimeout = milliseconds;
    return previous;
}

int fetchHostPath(const std::string &address, std::optional<std::string> &reply)
{
    const std::size_t slash = address.find('/');
    if (slash == std::string::npos)
        return httpGet(address, "/", reply);
    return httpGet(address.substr(0, slash), address.substr(slash), reply);
}

int httpGet(const std::string &host, const std::string &path, std::optional<std::string> &reply)
{
    g_deadline = g_downloadDeadline > 0
        ? Clock::now() + std::chrono::milliseconds(g_downloadDeadline)
        : Clock::time_point::max();
    const int result = httpGetWithinDeadline(host, path, reply);
    g_deadline = Clock::time_point::max();
    return result;
}

namespace {

int httpGetWithinDeadline(const std::string &host, const std::string &path,
                          std::optional<std::string> &reply)
{
    reply.reset();
    initSockets();

    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return -1;

    g_connectBy = g_connectTimeout > 0 ? Clock::now() + std::chrono::milliseconds(g_connectTimeout)
                                       : Clock::time_point::max();
    sockaddr_in address;
    const int resolved = host.size() < hostLimit ? resolve(host, address) : -2;
    if (resolved != 0) {
        ::close(socket);
        return resolved;
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
    if (request.size() >= requestLimit) {
        ::close(socket);
        return -4;
    }
    if (!connectWithin(socket, address, connectTimeLeft())) {
        ::close(socket);
        return -3;
    }

    if (!sendAll(socket, request)) {
        ::close(socket);
        return -4;
    }

    const int result = receiveAll(reply, socket);
    ::close(socket);
    return result;
}

} // namespace

int receiveAll(std::optional<std::string> &reply, int socket)
{
    reply.reset();
    if (!waitFor(socket, POLLIN, g_receiveTimeout))
        return 0;

    // A reply counts only once it has ended: the peer closed the connection,
    // or the body reached the length its header names. Cut short by a stall,
    // the deadline or the limit it would be taken for the whole list
    // ("name:2." offered as a version).
    std::string data;
    char chunk[readChunk];
    // Once bytes came, a reply that does not end whole was cut short.
    const auto notWhole = [&data] { return data.empty() ? 0 : replyNotWhole; };
    for (;;) {
        if (deadlinePassed())
            return notWhole();
        const std::size_t length = completeLength(data);
        if (length != std::string::npos) {
            data.resize(length);
            break;
        }
        // One byte beyond the limit tells a reply that ends there from one
        // that goes on: the latter is cut, and a part is no list. So is one
        // whose header names more than is ever read, as soon as it says so.
        const std::size_t whole = statedLength(data);
        if (data.size() > replyLimit || (whole != std::string::npos && whole > replyLimit + 1))
            return notWhole();
        if (!data.empty() && !waitFor(socket, POLLIN, g_receiveTimeout))
            return notWhole();
        const std::size_t room = std::min(sizeof chunk, replyLimit + 1 - data.size());
        const ssize_t n = ::recv(socket, chunk, room, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return notWhole();
        if (n == 0) {
            // Closed before the length its header names: a part of a list
            // is no list, however much of it looks like one.
            const std::size_t whole = statedLength(data);
            if (whole != std::string::npos && data.size() < whole)
                return notWhole();
            break;
        }
        data.append(chunk, static_cast<std::size_t>(n));
    }
    const int received = static_cast<int>(data.size());
    reply = std::move(data);
    return received;
}

std::size_t headerEnd(const std::string &data, std::size_t *bodyStart)
{
    for (std::size_t lf = data.find('\n'); lf != std::string::npos; lf = data.find('\n', lf + 1)) {
        std::size_t next = lf + 1;
        if (next < data.size() && data[next] == '\r')
            ++next;
        if (next < data.size() && data[next] == '\n') {
            if (bodyStart)
                *bodyStart = next + 1;
            return lf > 0 && data[lf - 1] == '\r' ? lf - 1 : lf;
        }
    }
    return std::string::npos;
}

std::size_t statedLength(const std::string &data)
{
    std::size_t body = 0;
    const std::size_t end = headerEnd(data, &body);
    if (end == std::string::npos)
        return std::string::npos;
    const std::string name = "content-length:";
    // The status line is no field: the fields follow its line end.
    std::size_t line = data.find('\n');
    while (line < end) {
        ++line;
        std::size_t next = std::min(data.find('\n', line), end);
        if (next > line && data[next - 1] == '\r')
            --next;
        if (next - line > name.size()) {
            bool matches = true;
            for (std::size_t i = 0; i < name.size() && matches; ++i)
                matches = std::tolower(static_cast<unsigned char>(data[line + i])) == name[i];
            if (matches) {
                std::size_t i = line + name.size();
                while (i < next && (data[i] == ' ' || data[i] == '\t'))
                    ++i;
                std::size_t value = 0;
                bool digits = false;
                bool beyond = false;
                for (; i < next && std::isdigit(static_cast<unsigned char>(data[i])); ++i) {
                    digits = true;
                    if (!beyond)
                        value = value * 10 + static_cast<std::size_t>(data[i] - '0');
                    beyond = beyond || value > replyLimit;
                }
                while (i < next && (data[i] == ' ' || data[i] == '\t'))
                    ++i;
                // A length that is not a plain number names nothing.
                if (!digits || i != next)
                    return std::string::npos;
                // More than is ever kept: a reply that could never be whole.
                if (beyond)
                    value = replyLimit + 1;
                return body + value;
            }
        }
        line = data.find('\n', line);
    }
    return std::string::npos;
}

std::size_t completeLength(const std::string &data)
{
    std::size_t body = 0;
    const std::size_t whole = statedLength(data);
    return whole != std::string::npos && headerEnd(data, &body) != std::string::npos
            && whole - body <= replyLimit && data.size() >= whole
        ? whole
        : std::string::npos;
}

} // namespace verprobe

// The version list download: one HTTP/1.0 GET, the reply handed back
// unparsed. Results: -1 no socket, -2 host not resolvable (or not in time),
// -3 no connection, -4 request not sent, -5 a reply came but not whole (cut
// short, or beyond the limit), 0 nothing received, above 0 the bytes
// received.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace verprobe {

// A reply is never kept beyond this size: a server that sends more is cut off
// there, and what it sent counts as no reply.
constexpr std::size_t replyLimit = 1024 * 1024;
// The result of a reply that came, but not whole: the server was reached and
// answered, so it is no missing connection but a server file that is no list.
constexpr int replyNotWhole = -5;
constexpr std::size_t requestLimit = 2000;
constexpr std::size_t hostLimit = 1024;

// Once per process: a peer that closes early must not kill us with SIGPIPE.
void initSockets();

// Process-wide receive time-out in milliseconds (0: none); returns the old one.
int setReceiveTimeout(int milliseconds);

// However the server behaves, one download ends after this long: a server
// that keeps sending a byte now and then would otherwise hold the check (and
// the start of the program after it) for hours. A reply not complete by then
// counts as no connection.
constexpr int downloadDeadlineMs = 30000;
// The name looked up and the connection made, together; a name server that
// answers late counts against this as a host that drops the attempt does.
constexpr int connectTimeoutMs = 10000;

// Process-wide limits in milliseconds (0: none); each returns the old one.
int setDownloadDeadline(int milliseconds);
int setConnectTimeout(int milliseconds);

// address is host '/' path or host ':' port '/' path; without '/' the path is "/".
int fetchHostPath(const std::string &address, std::optional<std::string> &reply);

int httpGet(const std::string &host, const std::string &path, std::optional<std::string> &reply);

int receiveAll(std::optional<std::string> &reply, int socket);

// Where the header of a reply ends: at its first empty line, whether its
// lines end in CR LF or in a bare LF. The offset of the line end before the
// empty line (the header is what stands before it), with the body's first
// byte in *bodyStart; npos while no empty line has come.
std::size_t headerEnd(const std::string &data, std::size_t *bodyStart = nullptr);

// The size of a reply that has reached the body length its header names
// ("Content-Length"), header included; npos while it has not, or when the
// header names no length.
std::size_t completeLength(const std::string &data);

// The size, header included, of the reply its header names ("Content-Length"),
// whether or not it has arrived; above the limit for a length beyond it; npos
// while the header has not ended, or when it names no length.
std::size_t statedLength(const std::string &data);

} // namespace verprobe

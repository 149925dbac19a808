#ifndef KVXUPDATEREQUEST_H
#define KVXUPDATEREQUEST_H

#include <QUrl>

class KVXBoundedReply;
class QObject;

// The update action's question to the update server: does it answer its
// page with 200? Only the status counts, so the body is never read, and the
// answer's header is bounded as every answer's is. Shared by the action and
// the harness, which ask it alike.
namespace KVXUpdateRequest {

// The checker's own bounds: no byte for 10 s, or 30 s in all.
constexpr int DefaultIdleMs = 10000;
constexpr int DefaultTotalMs = 30000;

enum class Answer {
    // Status 200: the checker may start.
    Reachable,
    // No status at all: refused, no route, not HTTP.
    NoConnection,
    // Another status, no status in time, a header beyond its bound, a status
    // line read two ways.
    Unreachable
};

// Sends the GET for endpoint; the reply's finished() tells when it ended.
KVXBoundedReply *send(const QUrl &endpoint, int idleMs, int totalMs, QObject *parent = nullptr);
// What an ended reply says.
Answer judge(const KVXBoundedReply &reply);

} // namespace KVXUpdateRequest

#endif // KVXUPDATEREQUEST_H

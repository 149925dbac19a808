/*
 * Asks the endpoint with a bounded GET and sorts the reply into one of three answers; judge() is
 * meant for a reply that has ended.
 */
#include "platform/kvxupdaterequest.h"

#include "platform/kvxboundedreply.h"

#include <QNetworkRequest>

namespace KVXUpdateRequest {

KVXBoundedReply *send(const QUrl &endpoint, int idleMs, int totalMs, QObject *parent)
{
    QNetworkRequest request(endpoint);
    // A cached page could give 200 while the server is down.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    KVXBoundedReply::Limits limits;
    limits.maxBody = 0;
    limits.idleMs = idleMs;
    limits.totalMs = totalMs;
    return KVXBoundedReply::get(request, limits, parent);
}

Answer judge(const KVXBoundedReply &reply)
{
    // Checked before the status, since a timeout without a status would otherwise pass for
    // NoConnection.
    switch (reply.outcome()) {
    case KVXBoundedReply::TimedOut:
    case KVXBoundedReply::TooLarge:
    case KVXBoundedReply::Unreadable:
        // A server that answered, but not within bounds or not readably.
        return Answer::Unreachable;
    default:
        break;
    }
    if (reply.status() == 0)
        return Answer::NoConnection;
    return reply.status() == 200 ? Answer::Reachable : Answer::Unreachable;
}

} // namespace KVXUpdateRequest

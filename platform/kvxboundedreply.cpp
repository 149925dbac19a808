#include "platform/kvxboundedreply.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>

namespace {
// What the network layer may buffer ahead of us: a flood waits in the
// socket, not in our memory.
constexpr qint64 ReadAhead = 64 * 1024;
} // namespace

KVXBoundedReply *KVXBoundedReply::get(QNetworkAccessManager *manager,
                                      const QNetworkRequest &request, const Limits &limits,
                                      QObject *parent)
{
    return new KVXBoundedReply(manager->get(bounded(request)), limits, parent);
}

KVXBoundedReply *KVXBoundedReply::post(QNetworkAccessManager *manager,
                                       const QNetworkRequest &request, const QByteArray &data,
                                       const Limits &limits, QObject *parent)
{
    return new KVXBoundedReply(manager->post(bounded(request), data), limits, parent);
}

QNetworkRequest KVXBoundedReply::bounded(QNetworkRequest request)
{
    // Named by us, the network layer neither announces gzip nor inflates
    // what comes: a compressed body counts with its bytes on the wire.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    return request;
}

KVXBoundedReply::KVXBoundedReply(QNetworkReply *reply, const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_limits(limits)
    , m_idle(new QTimer(this))
    , m_total(new QTimer(this))
{
    reply->setReadBufferSize(qBound<qint64>(1, limits.maxBody + 1, ReadAhead));
    m_idle->setSingleShot(true);
    m_total->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] { end(TimedOut); });
    connect(m_total, &QTimer::timeout, this, [this] { end(TimedOut); });
    const auto moved = [this] {
        if (m_outcome == Running)
            m_idle->start(m_limits.idleMs);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, moved] {
        moved();
        takeStatus();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, moved] {
        moved();
        readBody();
    });
    connect(reply, &QNetworkReply::uploadProgress, this, moved);
    connect(reply, &QNetworkReply::finished, this, [this] {
        takeStatus();
        readBody();
        if (m_outcome != Running || !m_reply)
            return;
        m_networkError = m_reply->error();
        end(m_networkError == QNetworkReply::NoError ? Complete : Failed);
    });
    m_idle->start(m_limits.idleMs);
    m_total->start(m_limits.totalMs);
}

KVXBoundedReply::~KVXBoundedReply()
{
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void KVXBoundedReply::takeStatus()
{
    if (m_outcome != Running || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_status = status.toInt();
    if (m_limits.maxBody <= 0) {
        end(Complete);
        return;
    }
    // Said before it comes: no need to take the bytes in first.
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_limits.maxBody)
        end(TooLarge);
}

void KVXBoundedReply::readBody()
{
    if (m_outcome != Running || !m_reply)
        return;
    if (m_limits.maxBody <= 0) {
        takeStatus();
        return;
    }
    while (m_reply->bytesAvailable() > 0) {
        const qint64 room = m_limits.maxBody - m_body.size();
        if (m_reply->bytesAvailable() > room) {
            end(TooLarge);
            return;
        }
        m_body += m_reply->read(room);
    }
}

void KVXBoundedReply::end(Outcome outcome)
{
    if (m_outcome != Running)
        return;
    m_outcome = outcome;
    m_idle->stop();
    m_total->stop();
    if (outcome == TooLarge)
        m_body.clear();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit finished();
}

void KVXBoundedReply::waitForFinished()
{
    if (isFinished())
        return;
    QEventLoop loop;
    connect(this, &KVXBoundedReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void KVXBoundedReply::abort()
{
    if (isFinished())
        return;
    m_networkError = QNetworkReply::OperationCanceledError;
    end(Failed);
}

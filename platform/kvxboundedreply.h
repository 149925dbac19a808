#ifndef KVXBOUNDEDREPLY_H
#define KVXBOUNDEDREPLY_H

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <memory>

// The one way the program reads an HTTP answer. Whoever answers (and on a
// plain http:// address that is anyone on the path) must not make the
// program hold more than a known number of bytes, nor wait longer than a
// known time, nor go on reading once it gave up: the header is counted as it
// comes, interim answers ("100 Continue") included, the body is kept up to a
// limit, and past either limit or a time bound the connection is closed at
// once. Bytes that reach neither count (chunk framing, a chunk extension
// without end) are counted against what framing may take, and end the
// answer as too large past it. Compressed bodies are neither asked for nor
// inflated.
//
// The transfer runs on a thread of its own, which only this object starts
// and ends: destroying it, abort() and every bound end that thread within
// a poll of a few milliseconds, so neither a later request nor the end of
// the program waits for a server. Nor for a name server: the bounds count
// from the start, the name lookup included, and a lookup still under way
// at the end is left to end by itself on a thread of its own, which every
// later request to that name shares until it ends; so a name server that
// never answers holds one thread per name, a few names at most, whatever
// the number of requests.
class KVXBoundedReply : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        // Bytes of the body kept. 0: the body is not read at all; the
        // answer ends as soon as its final status is known.
        qint64 maxBody = 0;
        // Bytes of header lines, all interim answers' lines counted too.
        qint64 maxHeader = 64 * 1024;
        // No header or body byte for this long ends the answer (the name
        // lookup and the connect count as waiting); so does this total.
        int idleMs = 10000;
        int totalMs = 30000;
    };

    // The most this object and its transfer hold of an answer, in bytes,
    // whatever the server sends: the body kept, the header lines counted,
    // one header line still unfinished (the transfer library refuses a
    // longer one) and one read from the socket.
    static qint64 heldAtMost(const Limits &limits);

    enum Outcome {
        Running,
        Complete,
        // More header or body than the limits: broken off, body() holds
        // nothing.
        TooLarge,
        TimedOut,
        // Refused, reset, not HTTP, cancelled.
        Failed,
        // A status line the transfer library reads otherwise than it says
        // ("http/1.1 100" read as an HTTP/1.0 200 whose body is the rest):
        // broken off there; errorText() says which line.
        Unreadable
    };

    // The request's address, its headers (raw or set as known headers) and
    // the cache attribute AlwaysNetwork are sent; http and https only, no
    // proxy, no redirect followed.
    static KVXBoundedReply *get(const QNetworkRequest &request, const Limits &limits,
                                QObject *parent = nullptr);
    static KVXBoundedReply *post(const QNetworkRequest &request, const QByteArray &data,
                                 const Limits &limits, QObject *parent = nullptr);

    ~KVXBoundedReply() override;

    bool isFinished() const { return m_outcome != Running; }
    Outcome outcome() const { return m_outcome; }
    // The final HTTP status, 0 where none arrived.
    int status() const { return m_status; }
    // Why a Failed answer failed, in the transfer library's words.
    QString errorText() const { return m_errorText; }
    // Its number, the transfer library's; 0 for an answer not Failed.
    int errorCode() const { return m_errorCode; }
    QByteArray body() const { return m_body; }
    // Bytes of header lines that came, interim answers' included.
    qint64 headerBytes() const { return m_headerBytes; }

    // Turns a local event loop (without user input) until the answer ended.
    void waitForFinished();
    // Ends a running answer as Failed.
    void abort();

signals:
    void finished();

private:
    struct Transfer;

    KVXBoundedReply(const QNetworkRequest &request, const QByteArray *postData,
                    const Limits &limits, QObject *parent);
    // Takes what the thread found, once it has ended.
    void takeResult();
    void stopTransfer();

    std::unique_ptr<Transfer> m_transfer;
    Outcome m_outcome = Running;
    int m_status = 0;
    qint64 m_headerBytes = 0;
    QString m_errorText;
    int m_errorCode = 0;
    QByteArray m_body;
};

#endif // KVXBOUNDEDREPLY_H

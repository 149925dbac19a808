#ifndef KVXBOUNDEDREPLY_H
#define KVXBOUNDEDREPLY_H

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QTimer;

// The one way the program reads an HTTP answer. Whoever answers (and on a
// plain http:// address that is anyone on the path) must not make the
// program hold more than a known number of bytes, nor wait longer than a
// known time: the body is kept up to a limit and the request is broken off
// past it, compressed bodies are not asked for (the network layer would
// inflate a whole one before anybody could look at its size), and an answer
// whose data stops moving ends at the idle bound, a slow one at the total.
class KVXBoundedReply : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        // Bytes of the body kept. 0: the body is not read at all; the
        // answer ends as soon as its status is known.
        qint64 maxBody = 0;
        // No byte for this long ends the answer; so does this total.
        int idleMs = 10000;
        int totalMs = 30000;
    };

    enum Outcome {
        Running,
        Complete,
        // More body than the limit: broken off, body() holds nothing.
        TooLarge,
        TimedOut,
        // The network layer's error (refused, reset, an HTTP error status).
        Failed
    };

    static KVXBoundedReply *get(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                const Limits &limits, QObject *parent = nullptr);
    static KVXBoundedReply *post(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                 const QByteArray &data, const Limits &limits,
                                 QObject *parent = nullptr);

    ~KVXBoundedReply() override;

    bool isFinished() const { return m_outcome != Running; }
    Outcome outcome() const { return m_outcome; }
    // The HTTP status, 0 where none arrived.
    int status() const { return m_status; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    QByteArray body() const { return m_body; }

    // Turns a local event loop (without user input) until the answer ended.
    void waitForFinished();
    // Ends a running answer as Failed with OperationCanceledError.
    void abort();

signals:
    void finished();

private:
    KVXBoundedReply(QNetworkReply *reply, const Limits &limits, QObject *parent);
    static QNetworkRequest bounded(QNetworkRequest request);
    void takeStatus();
    void readBody();
    void end(Outcome outcome);

    QPointer<QNetworkReply> m_reply;
    Limits m_limits;
    QTimer *m_idle;
    QTimer *m_total;
    Outcome m_outcome = Running;
    int m_status = 0;
    QNetworkReply::NetworkError m_networkError = QNetworkReply::NoError;
    QByteArray m_body;
};

#endif // KVXBOUNDEDREPLY_H

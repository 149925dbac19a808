#ifndef KVX_TESTS_FLOODINGHTTP_H
#define KVX_TESTS_FLOODINGHTTP_H

// A local HTTP server that answers every request with "200" and a body that
// does not end: plain bytes for as long as the client takes them, or a
// gzip body (sent whether asked for or not) of a few MB on the wire that
// inflates to 256 MB of zeros; or with a header that never ends: one line
// without end, header lines without end, or "100 Continue" answers without
// end; or with a chunked body whose first chunk-size line carries an
// extension without end (bytes the client's library skips, counting them
// nowhere). Counts what it sent and the connections the client still holds open;
// stops sending by itself after MaxSent bytes on a connection.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <zlib.h>

namespace KvxTest {

class FloodingHttpServer : public QTcpServer
{
public:
    enum Flood {
        EndlessBody,
        GzipBomb,
        EndlessHeaderLine,
        ManyHeaderLines,
        ContinueFlood,
        EndlessChunkExtension
    };
    static constexpr qint64 MaxSent = qint64(512) << 20;

    explicit FloodingHttpServer(Flood flood)
        : m_flood(flood)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n")
                    || socket->property("answering").toBool())
                    return;
                socket->setProperty("answering", true);
                socket->setProperty("offset", 0);
                ++m_requests;
                socket->write(start());
                feed(socket);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
            ++m_open;
            connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
        });
    }

    int requests() const { return m_requests; }
    // Connections neither side has closed yet.
    int openConnections() const { return m_open; }
    qint64 bytesSent() const { return m_sent; }

    // A gzip member of `inflated` zero bytes, made once.
    static const QByteArray &bomb()
    {
        static const QByteArray made = [] {
            const qint64 inflated = qint64(256) << 20;
            z_stream stream {};
            deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
            const QByteArray zeros(1 << 20, '\0');
            QByteArray out;
            char buffer[64 * 1024];
            for (qint64 done = 0; done < inflated; done += zeros.size()) {
                const bool last = done + zeros.size() >= inflated;
                stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
                stream.avail_in = uInt(zeros.size());
                do {
                    stream.next_out = reinterpret_cast<Bytef *>(buffer);
                    stream.avail_out = sizeof buffer;
                    deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                    out.append(buffer, int(sizeof buffer - stream.avail_out));
                } while (stream.avail_out == 0);
            }
            deflateEnd(&stream);
            return out;
        }();
        return made;
    }

private:
    void feed(QTcpSocket *socket)
    {
        if (!socket->property("answering").toBool() || socket->bytesToWrite() >= 256 * 1024)
            return;
        const qint64 sentHere = socket->property("sent").toLongLong();
        if (sentHere >= MaxSent)
            return;
        if (m_flood != GzipBomb) {
            const qint64 written = socket->write(block());
            socket->setProperty("sent", sentHere + written);
            m_sent += written;
            return;
        }
        const int offset = socket->property("offset").toInt();
        if (offset >= bomb().size())
            return;
        const QByteArray part = bomb().mid(offset, 256 * 1024);
        socket->setProperty("offset", offset + part.size());
        m_sent += socket->write(part);
    }

    QByteArray start() const
    {
        switch (m_flood) {
        case GzipBomb:
            return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\n\r\n";
        case EndlessHeaderLine:
            return "HTTP/1.1 200 OK\r\nX-Flood: ";
        case ManyHeaderLines:
            return "HTTP/1.1 200 OK\r\n";
        case ContinueFlood:
            return QByteArray();
        case EndlessChunkExtension:
            return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n5;x=";
        case EndlessBody:
            break;
        }
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    }

    // 64 kB of what the flood repeats.
    QByteArray block() const
    {
        QByteArray unit = "x";
        if (m_flood == ManyHeaderLines)
            unit = "X-Flood: 0123456789abcdef0123456789abcdef\r\n";
        else if (m_flood == ContinueFlood)
            unit = "HTTP/1.1 100 Continue\r\n\r\n";
        return unit.repeated(64 * 1024 / unit.size());
    }

    Flood m_flood;
    int m_open = 0;
    int m_requests = 0;
    qint64 m_sent = 0;
};

// Answers each request with the bytes given, then closes.
class OneAnswerServer : public QTcpServer
{
public:
    explicit OneAnswerServer(const QByteArray &answer)
    {
        connect(this, &QTcpServer::newConnection, this, [this, answer] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(answer);
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
};

} // namespace KvxTest

#endif // KVX_TESTS_FLOODINGHTTP_H

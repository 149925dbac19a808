#ifndef KVX_TESTS_FLOODINGHTTP_H
#define KVX_TESTS_FLOODINGHTTP_H

// A local HTTP server that answers every request with "200" and a body that
// does not end: plain bytes for as long as the client takes them, or a
// gzip body (sent whether asked for or not) of a few MB on the wire that
// inflates to 256 MB of zeros. Counts what it sent.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <zlib.h>

namespace KvxTest {

class FloodingHttpServer : public QTcpServer
{
public:
    enum Flood { EndlessBody, GzipBomb };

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
                socket->write(m_flood == GzipBomb
                                  ? "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                    "Content-Encoding: gzip\r\n\r\n"
                                  : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
                feed(socket);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

    int requests() const { return m_requests; }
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
        if (m_flood == EndlessBody) {
            static const QByteArray block(64 * 1024, 'x');
            m_sent += socket->write(block);
            return;
        }
        const int offset = socket->property("offset").toInt();
        if (offset >= bomb().size())
            return;
        const QByteArray part = bomb().mid(offset, 256 * 1024);
        socket->setProperty("offset", offset + part.size());
        m_sent += socket->write(part);
    }

    Flood m_flood;
    int m_requests = 0;
    qint64 m_sent = 0;
};

} // namespace KvxTest

#endif // KVX_TESTS_FLOODINGHTTP_H

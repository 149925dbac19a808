#ifndef KVX_TESTS_ONESHOTSERVER_H
#define KVX_TESTS_ONESHOTSERVER_H

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace KvxTest {

// Accepts one connection, reads the request up to its empty line and hands
// the connection to the behaviour.
class OneShotServer
{
public:
    using Behaviour = std::function<void(int connection)>;

    explicit OneShotServer(Behaviour behaviour)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, behaviour] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char buffer[4096];
            while (m_request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                m_request.append(buffer, static_cast<std::size_t>(n));
            }
            behaviour(connection);
            ::close(connection);
        });
    }
    // Shutting the listener down comes first: it wakes an accept that no client reached, and the
    // join would otherwise wait for ever.
    ~OneShotServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    std::string request()
    {
        // The thread writes m_request without a lock, so it must have ended before the text is
        // read. A caller thus waits until the behaviour returns; a second call finds nothing to
        // join.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_request;
};

} // namespace KvxTest

#endif

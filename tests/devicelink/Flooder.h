#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

// A listening loopback socket on a free port, with the given accept queue; -1 on failure.
inline int ListenOnLoopback(int backlog, quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback peer on a thread of its own: accepts one connection and sends the same bytes again
// and again until stopped or the link breaks. Being on its own thread, it keeps flooding while the
// thread that owns the connection under test is blocked.
class TFlooder
{
public:
    TFlooder() = default;
    TFlooder(const TFlooder &) = delete;
    TFlooder &operator=(const TFlooder &) = delete;
    ~TFlooder()
    {
        Stop();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool Listen()
    {
        m_listener = ListenOnLoopback(4, m_port);
        return m_listener >= 0;
    }
    quint16 Port() const { return m_port; }

    // Starts the thread: the first connection that arrives gets the bytes over and over.
    void Start(const QByteArray &bytes)
    {
        m_thread = std::thread([this, bytes] { run(bytes); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 Sent() const { return m_sent; }

private:
    void run(const QByteArray &bytes)
    {
        int fd = -1;
        while (!m_stop && fd < 0) {
            pollfd p { m_listener, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0)
                fd = ::accept(m_listener, nullptr, nullptr);
        }
        qsizetype at = 0;
        while (!m_stop && fd >= 0 && !bytes.isEmpty()) {
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (p.revents & (POLLERR | POLLHUP))
                break;
            const ssize_t n
                = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                break;
            }
            m_sent += n;
            at = (at + n) % bytes.size();
        }
        if (fd >= 0)
            ::close(fd);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_sent { 0 };
};

/*
 * Wraps one non-blocking IPv4 TCP socket descriptor in calls that do not block, apart from a host
 * name lookup in Connect. Connect resolves the host and starts the connect. State then moves from
 * connecting to connected or closed, polling with zero time-outs and watching for a peer close.
 * bytesAvailable, read and Write act on the open descriptor, Close resets it, and errors are kept
 * as system error text in m_error.
 */
#include "SysSocket.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Writing to a socket the peer has closed must give an error, not end the program with SIGPIPE.
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

bool resolveIPv4(const QString &host, quint32 &address)
{
    QHostAddress parsed;
    // A literal IPv4 address is used without a lookup. Anything else, an IPv6 literal included,
    // goes to a name lookup that blocks the calling thread, and the first IPv4 result is used.
    if (parsed.setAddress(host) && parsed.protocol() == QAbstractSocket::IPv4Protocol) {
        address = parsed.toIPv4Address();
        return true;
    }
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress &candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate.toIPv4Address();
            return true;
        }
    }
    return false;
}

} // namespace

TSysSocket::TSysSocket() = default;

TSysSocket::~TSysSocket()
{
    // Closes the descriptor directly, since the error text is of no use any more.
    if (m_fd >= 0)
        ::close(m_fd);
}

void TSysSocket::setError(int code)
{
    m_error = QString::fromLocal8Bit(std::strerror(code));
}

bool TSysSocket::Connect(const QString &host, quint16 port)
{
    // Close also resets the state and the peer-closed flag, so nothing carries over from the
    // previous connection.
    Close();
    m_error.clear();
    quint32 address = 0;
    if (host.isEmpty() || !resolveIPv4(host, address)) {
        m_error = QStringLiteral("Host not found: %1").arg(host);
        return false;
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0) {
        setError(errno);
        return false;
    }
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
    const int noSigPipe = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_NOSIGPIPE, &noSigPipe, sizeof noSigPipe);
#endif
    // The receive and send buffers get the same size. A failed setsockopt is ignored, and the
    // system default then stays.
    const int size = BufferSize;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // toIPv4Address gives the address in host order, hence htonl.
    target.sin_addr.s_addr = htonl(address);
    // A connect can complete at once, for instance to the local host. Otherwise EINPROGRESS means
    // it is under way, and EINTR is treated the same way because the connect goes on in the
    // background.
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0) {
        m_state = ssConnected;
        return true;
    }
    if (errno == EINPROGRESS || errno == EINTR) {
        m_state = ssConnecting;
        return true;
    }
    setError(errno);
    ::close(m_fd);
    m_fd = -1;
    return false;
}

TSysSocket::TState TSysSocket::State()
{
    if (m_fd < 0 || m_state == ssClosed)
        return ssClosed;
    if (m_state == ssConnecting) {
        // With a zero time-out, a writable socket means the connect has ended, and SO_ERROR tells
        // whether it succeeded.
        pollfd p { m_fd, POLLOUT, 0 };
        if (::poll(&p, 1, 0) <= 0)
            return m_state;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0) {
            setError(error);
            m_state = ssClosed;
            return m_state;
        }
        m_state = ssConnected;
        return m_state;
    }
    pollfd p { m_fd, POLLIN, 0 };
    if (::poll(&p, 1, 0) > 0) {
        if (p.revents & (POLLERR | POLLNVAL)) {
            m_state = ssClosed;
        } else if (p.revents & (POLLIN | POLLHUP)) {
            char probe;
            // Peeking leaves any data in place. A result of 0 bytes means the peer closed in
            // order, while waiting bytes keep the socket connected until they are read.
            const ssize_t n = ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0) {
                m_peerClosed = true;
                m_state = ssClosed;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                setError(errno);
                m_state = ssClosed;
            }
        }
    }
    return m_state;
}

qint64 TSysSocket::bytesAvailable()
{
    if (m_fd < 0)
        return 0;
    int waiting = 0;
    // FIONREAD fills an int; a failed query or a negative count reads as 0.
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return waiting;
}

qint64 TSysSocket::read(QByteArray &out, qint64 max)
{
    out.clear();
    if (m_fd < 0) {
        m_error = QStringLiteral("Socket is not open");
        return -1;
    }
    if (max <= 0)
        return 0;
    // The buffer is sized to max for recv, then cut to the count received. A peer close also gives
    // 0 here, and State tells the two cases apart.
    out.resize(max);
    const ssize_t n = ::recv(m_fd, out.data(), size_t(max), MSG_DONTWAIT);
    if (n < 0) {
        out.clear();
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        setError(errno);
        return -1;
    }
    out.resize(n);
    return n;
}

qint64 TSysSocket::Write(QByteArrayView bytes)
{
    if (m_fd < 0) {
        m_error = QStringLiteral("Socket is not open");
        return -1;
    }
    // MSG_DONTWAIT keeps the call from blocking, and a partial send returns the smaller count.
    const ssize_t n = ::send(m_fd, bytes.data(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        setError(errno);
        return -1;
    }
    return n;
}

bool TSysSocket::waitWritable(int ms)
{
    if (m_fd < 0)
        return false;
    pollfd p { m_fd, POLLOUT, 0 };
    // A negative time-out is treated as 0, so the poll never waits without limit.
    return ::poll(&p, 1, std::max(ms, 0)) > 0 && (p.revents & POLLOUT);
}

qint64 TSysSocket::unsentBytes()
{
#ifdef TIOCOUTQ
    int unsent = 0;
    if (m_fd >= 0 && ::ioctl(m_fd, TIOCOUTQ, &unsent) == 0 && unsent > 0)
        return unsent;
#endif
    return 0;
}

bool TSysSocket::Close()
{
    // The state is reset even when there is no descriptor, so Close on a closed socket returns
    // true.
    m_state = ssClosed;
    m_peerClosed = false;
    if (m_fd < 0)
        return true;
    const int result = ::close(m_fd);
    m_fd = -1;
    if (result != 0) {
        setError(errno);
        return false;
    }
    return true;
}

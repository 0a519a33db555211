#include "ConnTCPfun.h"

TConnTCPfun::TConnTCPfun(bool silent)
    : TAConnTCP(silent)
{ }

TConnTCPfun::~TConnTCPfun()
{
    // The thread uses this class's operations: end it before this part of the object goes.
    Terminate();
}

QString TConnTCPfun::GetName() const
{
    return QStringLiteral("TCP_Client_Fundamentals");
}

int TConnTCPfun::GetKind() const
{
    return 2;
}

QString TConnTCPfun::Host() const
{
    std::lock_guard lock(m_mutex);
    return m_host;
}

int TConnTCPfun::Port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

void TConnTCPfun::SetHost(const QString &host)
{
    std::lock_guard lock(m_mutex);
    if (m_host != host)
        m_host = host;
}

void TConnTCPfun::SetPort(int port)
{
    std::lock_guard lock(m_mutex);
    if (m_port != port)
        m_port = port;
}

void TConnTCPfun::SetParams(const QStringList &params)
{
    if (params.size() > 0)
        SetHost(params[0]);
    if (params.size() > 1) {
        bool ok = false;
        const int port = params[1].trimmed().toInt(&ok);
        // Not a port number at all: leave no port, so that Connect reports invalid parameters.
        SetPort(ok && port > 0 && port <= 65535 ? port : 0);
    }
}

bool TConnTCPfun::Connect()
{
    bool valid;
    {
        std::lock_guard lock(m_mutex);
        valid = !m_host.isEmpty() && m_port != 0;
    }
    return requestConnect(valid);
}

void TConnTCPfun::Disconnect(TConnStatus)
{
    if (!IsConnected())
        Post(stNotConnected);
    TConn::Disconnect(stDisconnecting);
}

int TConnTCPfun::Write(const QByteArray &bytes, int high, int count)
{
    if (high == -1 || count == 0)
        return 0;
    if (!IsConnected())
        return -1;
    const qsizetype n = std::min<qsizetype>({ qsizetype(high) + 1, qsizetype(count), bytes.size() });
    if (n > 0) {
        std::lock_guard lock(m_mutex);
        // Dropped whole rather than cut: a part of a frame would shift every frame after it.
        if (m_outgoingBytes + n > MaxOutgoing)
            return -1;
        m_outgoing.push_back(bytes.left(n));
        m_outgoingBytes += n;
    }
    // Only bytes that are on their way are reported; outside the lock, as a handler may send.
    notifySent(bytes, high + 1);
    wake();
    return 0;
}

std::unique_ptr<TSysSocket> TConnTCPfun::CreateSocket()
{
    return std::make_unique<TSysSocket>();
}

TConnStatus TConnTCPfun::DoConnect()
{
    if (!m_socket)
        m_socket = CreateSocket();
    QString host;
    int port;
    {
        std::lock_guard lock(m_mutex);
        host = m_host;
        port = m_port;
    }
    m_closeReported = false;
    if (!m_socket->Connect(host, quint16(port))) {
        m_pending = false;
        return stSocketError;
    }
    m_pending = true;
    return stConnecting;
}

TConnStatus TConnTCPfun::pollConnect()
{
    if (!m_socket || !m_pending)
        return stUnknown;
    switch (m_socket->State()) {
    case TSysSocket::ssConnected: {
        m_pending = false;
        // Bytes a sender queued just as the previous connection ended belong to that one.
        std::lock_guard lock(m_mutex);
        m_outgoing.clear();
        m_outgoingBytes = 0;
        return stConnected;
    }
    case TSysSocket::ssConnecting:
        return stConnecting;
    case TSysSocket::ssClosed:
        break;
    }
    // A failed connect leaves the socket unusable: the next attempt starts on a fresh one.
    m_pending = false;
    m_socket.reset();
    return stUnknown;
}

TConnStatus TConnTCPfun::DoRead(QByteArray &bytes, int &size)
{
    size = 0;
    bytes.clear();
    if (!m_socket)
        m_socket = CreateSocket();
    const qint64 waiting = m_socket->bytesAvailable();
    if (waiting > 0) {
        const qint64 n = m_socket->read(bytes, waiting);
        if (n < 0)
            return stSocketError;
        size = int(n);
        return stConnected;
    }
    if (m_socket->State() == TSysSocket::ssClosed && !m_closeReported) {
        m_closeReported = true;
        Disconnect(stDisconnected);
    }
    return stConnected;
}

TConnTCPfun::TFlush TConnTCPfun::writeQueued()
{
    if (!m_socket)
        return TFlush::Done;
    std::lock_guard lock(m_mutex);
    while (!m_outgoing.empty()) {
        QByteArray &front = m_outgoing.front();
        const qint64 sent = m_socket->Write(front);
        if (sent < 0) {
            m_outgoing.clear();
            m_outgoingBytes = 0;
            return TFlush::Failed;
        }
        m_outgoingBytes -= sent;
        if (sent < front.size()) {
            front.remove(0, sent);
            return TFlush::Blocked;
        }
        m_outgoing.pop_front();
    }
    return TFlush::Done;
}

void TConnTCPfun::flushOutgoing()
{
    if (writeQueued() == TFlush::Failed)
        TConn::Disconnect(stDisconnecting);
}

void TConnTCPfun::drainOutgoing(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    constexpr auto slice = std::chrono::milliseconds(10);
    while (m_socket) {
        const TFlush flushed = writeQueued();
        // Closing with bytes the system still holds could lose them (a close with unread input
        // resets the link): wait until the peer has taken them too.
        if (flushed == TFlush::Failed || (flushed == TFlush::Done && m_socket->unsentBytes() == 0))
            return;
        const auto now = Clock::now();
        if (now >= until || terminating())
            return;
        const int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min<Clock::duration>(slice, until - now))
                                 .count());
        if (flushed == TFlush::Blocked)
            m_socket->waitWritable(std::max(wait, 1));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(wait, 1)));
    }
}

TConnStatus TConnTCPfun::DoDisconnect()
{
    {
        std::lock_guard lock(m_mutex);
        m_outgoing.clear();
        m_outgoingBytes = 0;
    }
    m_pending = false;
    if (!m_socket)
        return stDisconnecting;
    const bool closed = m_socket->Close();
    m_socket.reset();
    return closed ? stDisconnecting : stSocketError;
}

void TConnTCPfun::abandon()
{
    m_pending = false;
    if (m_socket) {
        m_socket->Close();
        m_socket.reset();
    }
}

#include "Conn.h"

#include "Buffer.h"
#include "DateTimeDouble.h"

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TConn::TConn(bool silent)
    : Silent(silent)
    , m_buffer(std::make_unique<TBuffer>(*this))
{ }

TConn::~TConn()
{
    Terminate();
    m_buffer->Stop();
    m_dataHandlers.Clear();
    m_sentHandlers.Clear();
    m_statusHandlers.Clear();
}

void TConn::ensureStarted()
{
    // The thread calls virtual operations, so it may only start once the object is complete:
    // with the first request rather than in the constructor. Until then it would only idle.
    std::call_once(m_startOnce, [this] {
        if (!m_terminated)
            m_thread = std::thread([this] { run(); });
    });
}

void TConn::Terminate()
{
    m_terminated = true;
    wake();
    // Claim the start so that no later request starts the thread again.
    std::call_once(m_startOnce, [] {});
    if (m_thread.joinable())
        m_thread.join();
}

void TConn::wake()
{
    m_wakeup.wake();
}

void TConn::Post(TConnStatus status)
{
    m_buffer->postStatus(status);
}

int TConn::Write(const QByteArray &bytes, int high, int count)
{
    if (high != -1 && count != 0)
        notifySent(bytes, high + 1);
    return 0;
}

void TConn::notifySent(const QByteArray &bytes, int size)
{
    if (Silent)
        return;
    m_sentHandlers.dispatch(this, bytes, size, rm::nowAsDouble(), 0xFFFFFFFFu);
}

bool TConn::requestConnect(bool paramsValid)
{
    {
        // One decision with the connection thread's completion of a connect: a request set just
        // after a connect completed would make the thread connect again over the live link.
        std::lock_guard lock(m_linkMutex);
        const bool connected = m_phase == lpConnected;
        decidingConnect();
        if (connected) {
            Post(stAlreadyConnected);
            return false;
        }
        m_lastReceive = 0;
        Post(stConnecting);
        if (!paramsValid) {
            m_phase = lpIdle;
            Post(stInvalidConnectionParams);
            return false;
        }
        m_phase = lpConnecting;
    }
    ensureStarted();
    wake();
    return true;
}

bool TConn::Connect()
{
    return requestConnect(true);
}

void TConn::Disconnect(TConnStatus status)
{
    Post(status);
    m_disconnectRequested = true;
    ensureStarted();
    wake();
}

void TConn::ClearBuffer()
{
    m_buffer->requestFlush();
}

bool TConn::Send(const QByteArray &bytes, int count)
{
    const int high = int(bytes.size()) - 1;
    return Write(bytes, high, count == -1 ? high + 1 : count) >= 0;
}

bool TConn::ToggleDataHandler(const TOnDataEvent &handler)
{
    return m_dataHandlers.toggle(handler);
}

bool TConn::ToggleSentHandler(const TOnDataEvent &handler)
{
    return m_sentHandlers.toggle(handler);
}

bool TConn::ToggleStatusHandler(const TOnStatusEvent &handler)
{
    return m_statusHandlers.toggle(handler);
}

TConnStatus TConn::DoConnect()
{
    return stConnected;
}

TConnStatus TConn::DoRead(QByteArray &bytes, int &size)
{
    bytes.clear();
    size = 0;
    return stConnected;
}

TConnStatus TConn::DoDisconnect()
{
    return stDisconnecting;
}

TConnStatus TConn::pollConnect()
{
    return stUnknown;
}

void TConn::flushOutgoing() { }

void TConn::drainOutgoing(int) { }

void TConn::abandon() { }

void TConn::dispatchPacket(const QByteArray &bytes, double arrivalTime, quint32 pid)
{
    if (Silent)
        return;
    m_dataHandlers.dispatch(this, bytes, qint32(bytes.size()), arrivalTime, pid);
}

void TConn::dispatchStatuses(const std::vector<TConnStatus> &statuses)
{
    for (TConnStatus status : statuses) {
        if (Silent)
            return;
        if (status != stStrobe)
            m_statusHandlers.dispatch(this, status);
    }
}

void TConn::checkPendingConnect()
{
    if (m_phase == lpConnecting && pollConnect() == stConnected)
        completeConnect();
}

void TConn::setPhase(TLinkPhase phase)
{
    std::lock_guard lock(m_linkMutex);
    m_phase = phase;
}

void TConn::completeConnect()
{
    std::lock_guard lock(m_linkMutex);
    m_phase = lpConnected;
    m_lastReceive = 0;
    Post(stConnected);
}

void TConn::endAttempts()
{
    std::lock_guard lock(m_linkMutex);
    m_phase = lpIdle;
    m_disconnectRequested = true;
    m_attempts = 0;
    Post(stUnableToConnect);
}

void TConn::pause(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    const auto slice = std::chrono::milliseconds(std::max(1, int(IdlePollInterval)));
    while (!m_terminated) {
        const auto now = Clock::now();
        if (now >= until)
            break;
        const bool woken = m_wakeup.sleep(std::min<Clock::duration>(slice, until - now));
        // A pending connect is watched while the thread sleeps, as a completion notice would be;
        // also when woken (requests may come faster than the slices), or the next attempt would
        // throw a completed connect away.
        if (m_phase == lpConnecting) {
            checkPendingConnect();
            if (m_phase == lpConnected)
                break;
        }
        if (woken)
            break;
    }
}

bool TConn::queuePacket(const QByteArray &bytes, int size)
{
    const quint32 pid = m_packetNumber + 1;
    if (!m_buffer->postPacket(bytes.left(size), rm::nowAsDouble(), pid))
        return false;
    m_packetNumber = pid;
    m_lastReceive = steadyMs();
    return true;
}

void TConn::run()
{
    m_packetNumber = 0;
    // Attempts are spaced from the moment the connection came into being, as if the thread had
    // been running since then.
    m_lastAttempt = m_created;
    m_attempts = 0;
    while (!m_terminated) {
        switch (m_phase.load()) {
        case lpIdle:
            idlePass();
            break;
        case lpConnecting:
            connectingPass();
            break;
        case lpConnected:
            connectedPass();
            break;
        }
        if (m_disconnectRequested && !m_terminated)
            disconnectPass();
    }
    setPhase(lpIdle);
    abandon();
    DoDisconnect();
}

void TConn::idlePass()
{
    m_attempts = 0;
    if (!m_disconnectRequested)
        pause(DisconnectedPollInterval);
}

void TConn::connectingPass()
{
    // A connect that completed since the last look is taken, not started again.
    checkPendingConnect();
    if (m_phase == lpConnected)
        return;
    if (elapsedMs(m_lastAttempt) > ConnectInterval)
        attemptConnect();
    else
        pause(ConnectInterval);
    if (!m_terminated && m_phase != lpConnected && !m_disconnectRequested)
        pause(DisconnectedPollInterval);
}

void TConn::attemptConnect()
{
    Post(stConnecting);
    m_lastAttempt = Clock::now();
    const TConnStatus result = DoConnect();
    if (result == stConnected) {
        completeConnect();
    } else if (result == stConnecting && m_attempts < ConnectRetries) {
        // Still pending: the completion is watched while the thread sleeps.
        ++m_attempts;
        Post(result);
    } else {
        endAttempts();
        Post(result == stConnecting ? stConnectTimeout : result);
    }
    if (!m_disconnectRequested)
        pause(ConnectInterval);
}

void TConn::connectedPass()
{
    m_attempts = 0;
    if (m_disconnectRequested)
        return;
    flushOutgoing();
    QByteArray bytes;
    int size = 0;
    const TConnStatus result = DoRead(bytes, size);
    if (result != stConnected) {
        Post(result);
        m_disconnectRequested = true;
    } else if (size <= 0) {
        pause(IdlePollInterval);
    } else if (!queuePacket(bytes, size)) {
        Post(stBufferOverrun);
        m_disconnectRequested = true;
    }
    if (m_lastReceive == 0)
        m_lastReceive = steadyMs();
    if (ReceiveTimeoutEnabled && !m_disconnectRequested && steadyMs() - m_lastReceive >= ReceiveTimeout) {
        Post(stSocketError);
        m_disconnectRequested = true;
    }
}

void TConn::disconnectPass()
{
    m_disconnectRequested = false;
    m_attempts = 0;
    if (m_phase != lpConnected) {
        setPhase(lpIdle);
        // A connect still pending must not complete after the attempts have ended.
        abandon();
        Post(stNotConnected);
        Post(stDisconnected);
        return;
    }
    // What was sent before the disconnect goes out before the socket closes, and what arrived
    // is read once more (what a full delivery queue cannot take goes with the link).
    drainOutgoing(DisconnectFlushTimeout);
    QByteArray bytes;
    int size = 0;
    const TConnStatus result = DoRead(bytes, size);
    if (result == stConnected && size > 0)
        queuePacket(bytes, size);
    else if (size <= 0)
        pause(FinalReadPause);
    setPhase(lpIdle);
    Post(DoDisconnect());
    Post(stDisconnected);
}

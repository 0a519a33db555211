#include "StatusPortScanner.h"

#include "CodePage.h"
#include "DateTimeDouble.h"
#include "SysSocket.h"

const char *const ScannerStateNames[8] = { "Idle", "Discovery Start", "Connect to Status Port",
    "Wait Connection", "Connected", "Wait Status Response", "Process Next", "Discovery End" };

QString ScannerStateName(int state)
{
    if (state < 0 || state > 7)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(ScannerStateNames[state]);
}

TStatusPortScanner::TStatusPortScanner()
{
    m_thread = std::thread([this] { run(); });
}

TStatusPortScanner::~TStatusPortScanner()
{
    m_terminated = true;
    m_gui.Stop();
    m_wakeup.Wake();
    m_thread.join();
}

bool TStatusPortScanner::AddTarget(qint32 tag, const QString &host, qint32 port, const QByteArray &request)
{
    std::lock_guard lock(m_mutex);
    if (m_state != spsIdle)
        return false;
    for (const TTCPNode &node : std::as_const(m_targets)) {
        if (node.Tag == tag || (node.Host == host && node.Port == port))
            return false;
    }
    TTCPNode node;
    node.Tag = tag;
    node.Host = host;
    node.Port = port;
    node.Request = request;
    m_targets.append(node);
    return true;
}

bool TStatusPortScanner::AddTextTarget(qint32 tag, const QString &host, qint32 port, const QString &request)
{
    return AddTarget(tag, host, port, rm::toAnsi(request));
}

bool TStatusPortScanner::ClearTargets()
{
    std::lock_guard lock(m_mutex);
    if (m_state != spsIdle)
        return false;
    m_targets.clear();
    return true;
}

int TStatusPortScanner::TargetCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_targets.size());
}

bool TStatusPortScanner::GetTarget(int index, TTCPNode &node) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= m_targets.size())
        return false;
    node = m_targets[index];
    return true;
}

void TStatusPortScanner::Start()
{
    m_state = spsDiscoveryStart;
    m_wakeup.Wake();
}

void TStatusPortScanner::Stop()
{
    m_state = spsDiscoveryEnd;
    m_wakeup.Wake();
}

void TStatusPortScanner::sleepMs(int ms)
{
    if (!m_terminated)
        m_wakeup.Sleep(std::chrono::milliseconds(std::max(ms, 0)));
}

void TStatusPortScanner::moveState(quint8 from, quint8 to)
{
    m_state.compare_exchange_strong(from, to);
}

void TStatusPortScanner::reportState()
{
    const quint8 state = m_state;
    if (state == m_reported)
        return;
    const int index = m_index;
    m_gui.Call([this, state, index] {
        if (m_onStateChange)
            m_onStateChange(this, state, index);
    });
    m_reported = state;
}

void TStatusPortScanner::run()
{
    TSysSocket socket;
    while (!m_terminated) {
        reportState();
        sleepMs(StepInterval);
        if (m_terminated)
            break;
        // Start and Stop wake the sleep: report what they set before acting on it.
        reportState();
        step(socket);
    }
}

bool TStatusPortScanner::connectTarget(TSysSocket &socket)
{
    QString host;
    qint32 port;
    {
        std::lock_guard lock(m_mutex);
        host = m_targets[m_index].Host;
        port = m_targets[m_index].Port;
    }
    if (port <= 0 || port > 65535)
        return false;
    return socket.Connect(host, quint16(port));
}

void TStatusPortScanner::finishTarget(TConnStatus result)
{
    {
        std::lock_guard lock(m_mutex);
        m_targets[m_index].Result = result;
    }
}

void TStatusPortScanner::step(TSysSocket &socket)
{
    const quint8 state = m_state;
    const qint64 waited
        = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_waitStart).count();
    // The list only changes while idle, so the index stays valid through a discovery.
    switch (state) {
    case spsIdle:
        sleepMs(StepInterval);
        break;
    case spsDiscoveryStart:
        if (TargetCount() == 0) {
            moveState(state, spsIdle);
        } else {
            m_index = 0;
            moveState(state, spsConnect);
        }
        break;
    case spsConnect:
        socket.Close();
        // A connect that cannot even start is tried again on the next pass, until Stop.
        if (connectTarget(socket)) {
            m_waitStart = Clock::now();
            {
                std::lock_guard lock(m_mutex);
                m_targets[m_index].Answer.clear();
                m_targets[m_index].Time = rm::nowAsDouble();
            }
            moveState(state, spsWaitConnection);
        }
        break;
    case spsWaitConnection: {
        const TSysSocket::TState socketState = socket.State();
        if (waited > WaitTimeout) {
            finishTarget(stConnectTimeout);
            moveState(state, spsProcessNext);
        }
        if (socketState == TSysSocket::ssConnected) {
            moveState(state, spsConnected);
            moveState(spsProcessNext, spsConnected);
        } else if (socketState == TSysSocket::ssClosed) {
            if (waited > WaitTimeout) {
                finishTarget(stUnableToConnect);
                moveState(state, spsProcessNext);
            } else {
                connectTarget(socket);
            }
        }
        break;
    }
    case spsConnected: {
        QByteArray request;
        {
            std::lock_guard lock(m_mutex);
            request = m_targets[m_index].Request;
        }
        if (socket.State() == TSysSocket::ssConnected && !request.isEmpty()) {
            // The request is small; what the socket does not take at once counts as an error.
            if (socket.Write(request) != request.size()) {
                finishTarget(stSocketError);
                moveState(state, spsProcessNext);
            } else {
                m_waitStart = Clock::now();
                {
                    std::lock_guard lock(m_mutex);
                    m_targets[m_index].Time = rm::nowAsDouble();
                }
                moveState(state, spsWaitResponse);
            }
        } else {
            finishTarget(stDisconnected);
            moveState(state, spsProcessNext);
        }
        break;
    }
    case spsWaitResponse: {
        if (socket.State() == TSysSocket::ssClosed) {
            finishTarget(stDisconnectedFromDevice);
            moveState(state, spsProcessNext);
            break;
        }
        const qint64 waiting = socket.BytesAvailable();
        if (waiting > 0) {
            QByteArray answer;
            if (socket.Read(answer, waiting) < 0) {
                finishTarget(stSocketError);
            } else {
                std::lock_guard lock(m_mutex);
                m_targets[m_index].Answer = answer;
                m_targets[m_index].Result = stConnected;
            }
            moveState(state, spsProcessNext);
        } else if (waited > WaitTimeout) {
            finishTarget(stConnectTimeout);
            moveState(state, spsProcessNext);
        }
        break;
    }
    case spsProcessNext:
        processNext();
        break;
    case spsDiscoveryEnd:
        moveState(state, spsIdle);
        break;
    default:
        moveState(state, spsIdle);
        break;
    }
}

void TStatusPortScanner::processNext()
{
    TConnStatus result;
    {
        std::lock_guard lock(m_mutex);
        result = m_targets[m_index].Result;
    }
    if (result == stConnected) {
        const int index = m_index;
        bool decided = false;
        bool accept = false;
        m_gui.Call([this, index, &decided, &accept] {
            if (!m_onResult)
                return;
            decided = true;
            // The owner's thread runs this while the scanner thread waits: the list holds still.
            m_onResult(&m_targets[index], accept);
        });
        if (decided && !accept)
            finishTarget(stDisconnected);
    }
    const int last = TargetCount() - 1;
    if (m_index + 1 > last) {
        m_index = std::max(last, 0);
        moveState(spsProcessNext, spsDiscoveryEnd);
    } else {
        ++m_index;
        moveState(spsProcessNext, spsConnect);
    }
}

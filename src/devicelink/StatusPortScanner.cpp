/*
 * Runs a probe of TCP status ports as a state machine on a thread of its own. Each pass of the
 * thread's loop reports any new state to the owner and sleeps one StepInterval, which Start, Stop
 * or Terminate can cut short. It then does the work of the current state, and that work ends by
 * moving on with moveState, which leaves alone any state the owner set meanwhile. The target list
 * is shared with the owner under m_mutex, while m_index, m_waitStart and the socket are used only
 * by the scanner thread. Each target in list order goes through connect, wait connection, send,
 * wait answer and process next, and the scanner then returns to idle.
 */
#include "StatusPortScanner.h"

#include "CodePage.h"
#include "DateTimeDouble.h"
#include "DeviceLinkLog.h"
#include "SysSocket.h"

const char *const ScannerStateNames[8] = { "Idle", "Discovery Start", "Connect to Status Port",
    "Wait Connection", "Connected", "Wait Status Response", "Process Next", "Discovery End" };

QString ScannerStateName(int state)
{
    // States 0 through 7 index the table; any other value gives "Unknown".
    if (state < 0 || state > 7)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(ScannerStateNames[state]);
}

TStatusPortScanner::TStatusPortScanner()
{
    // The thread starts at construction and runs until Terminate. m_finished is set only after run
    // has returned.
    m_thread = std::thread([this] {
        run();
        m_finished = true;
    });
}

TStatusPortScanner::~TStatusPortScanner()
{
    // Terminate wakes the sleeping thread, so join does not have to wait out a whole StepInterval.
    Terminate();
    m_thread.join();
}

void TStatusPortScanner::Terminate()
{
    m_terminated = true;
    m_gui.Stop();
    // The flag is set before the wake, so run sees it as soon as its sleep ends.
    m_wakeup.wake();
}

bool TStatusPortScanner::AddTarget(qint32 tag, const QString &host, qint32 port, const QByteArray &request)
{
    std::lock_guard lock(m_mutex);
    // Targets change only while idle, so the scanner thread can hold m_index into the list for a
    // whole discovery without the list changing under it.
    if (m_state != spsIdle)
        return false;
    for (const TTCPNode &node : std::as_const(m_targets)) {
        // A tag that is already listed refuses the new target, and so does a host and port pair
        // that is already listed; hosts are compared with letter case.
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

int TStatusPortScanner::targetCount() const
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
    m_wakeup.wake();
}

void TStatusPortScanner::Stop()
{
    m_state = spsDiscoveryEnd;
    m_wakeup.wake();
}

void TStatusPortScanner::sleepMs(int ms)
{
    // A negative time sleeps zero. Once terminated there is no sleep at all, so the loop reaches
    // its exit check at once.
    if (!m_terminated)
        m_wakeup.sleep(std::chrono::milliseconds(std::max(ms, 0)));
}

void TStatusPortScanner::moveState(quint8 from, quint8 to)
{
    // Succeeds only while the state is still from. A Stop that set spsDiscoveryEnd during a step
    // therefore wins over the step's own move.
    m_state.compare_exchange_strong(from, to);
}

void TStatusPortScanner::reportState()
{
    // Read once, so the logged, reported and remembered state are the same value. m_reported is
    // touched only by this thread.
    const quint8 state = m_state;
    if (state == m_reported)
        return;
    const int index = m_index;
    qCDebug(lcDeviceLink, "scanner state %s, target %d", qPrintable(ScannerStateName(state)), index);
    // state and index are captured by value, so the handler sees the values of this report even
    // after the scanner has moved on.
    m_gui.Call([this, state, index] {
        if (m_onStateChange)
            m_onStateChange(this, state, index);
    });
    m_reported = state;
}

void TStatusPortScanner::run()
{
    // One socket serves the whole life of the thread. Each connect closes the previous connection
    // first, and the socket is closed when run returns.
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
    // A port outside 1..65535 is refused without touching the socket, and connectStep then tries
    // again on the next pass.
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

qint64 TStatusPortScanner::waitedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_waitStart).count();
}

void TStatusPortScanner::step(TSysSocket &socket)
{
    // The list only changes while idle, so the index stays valid through a discovery.
    const quint8 state = m_state;
    switch (state) {
    case spsIdle:
        sleepMs(StepInterval);
        break;
    case spsDiscoveryStart:
        startDiscovery();
        break;
    case spsConnect:
        connectStep(socket);
        break;
    case spsWaitConnection:
        waitConnection(socket);
        break;
    case spsConnected:
        sendRequest(socket);
        break;
    case spsWaitResponse:
        waitResponse(socket);
        break;
    case spsProcessNext:
        processNext();
        break;
    case spsDiscoveryEnd:
        // Only here does the state become idle, and from then on AddTarget and ClearTargets work
        // again.
        moveState(spsDiscoveryEnd, spsIdle);
        break;
    default:
        // Any value outside the enumeration returns the scanner to idle.
        moveState(state, spsIdle);
        break;
    }
}

void TStatusPortScanner::startDiscovery()
{
    // An empty list ends the discovery at once, with no connect.
    if (targetCount() == 0) {
        moveState(spsDiscoveryStart, spsIdle);
    } else {
        m_index = 0;
        moveState(spsDiscoveryStart, spsConnect);
    }
}

void TStatusPortScanner::connectStep(TSysSocket &socket)
{
    socket.Close();
    // A connect that cannot even start is tried again on the next pass, until Stop.
    if (!connectTarget(socket))
        return;
    // The connection wait is timed from here. Answer is cleared so that an answer from an earlier
    // discovery cannot pass for a new one.
    m_waitStart = Clock::now();
    {
        std::lock_guard lock(m_mutex);
        m_targets[m_index].Answer.clear();
        m_targets[m_index].Time = rm::nowAsDouble();
    }
    moveState(spsConnect, spsWaitConnection);
}

void TStatusPortScanner::waitConnection(TSysSocket &socket)
{
    const TSysSocket::TState socketState = socket.State();
    // Example with WaitTimeout 5000. A connection found complete at 5200 ms is recorded as
    // stConnectTimeout and still gets the request. A socket still connecting at 5200 ms ends the
    // target with stConnectTimeout, and a closed one ends it with stUnableToConnect.
    const bool late = waitedMs() > WaitTimeout;
    if (socketState == TSysSocket::ssConnected) {
        // A connection that has completed is used even when it took longer than the wait: the
        // probe goes on. The time-out stays recorded until the probe's own outcome replaces it
        // (a Stop before then leaves it).
        if (late)
            finishTarget(stConnectTimeout);
        moveState(spsWaitConnection, spsConnected);
    } else if (late) {
        finishTarget(socketState == TSysSocket::ssClosed ? stUnableToConnect : stConnectTimeout);
        moveState(spsWaitConnection, spsProcessNext);
    } else if (socketState == TSysSocket::ssClosed) {
        // Refused: tried again every pass until the wait ends.
        connectTarget(socket);
    }
}

void TStatusPortScanner::sendRequest(TSysSocket &socket)
{
    QByteArray request;
    {
        std::lock_guard lock(m_mutex);
        request = m_targets[m_index].Request;
    }
    // An empty request, or a connection lost since the last pass, ends the target as
    // stDisconnected.
    if (socket.State() != TSysSocket::ssConnected || request.isEmpty()) {
        finishTarget(stDisconnected);
        moveState(spsConnected, spsProcessNext);
        return;
    }
    // The request is small; what the socket does not take at once counts as an error.
    if (socket.Write(request) != request.size()) {
        finishTarget(stSocketError);
        moveState(spsConnected, spsProcessNext);
        return;
    }
    // The clock restarts at the send, so the answer gets a full WaitTimeout of its own.
    m_waitStart = Clock::now();
    {
        std::lock_guard lock(m_mutex);
        m_targets[m_index].Time = rm::nowAsDouble();
    }
    moveState(spsConnected, spsWaitResponse);
}

void TStatusPortScanner::waitResponse(TSysSocket &socket)
{
    if (socket.State() == TSysSocket::ssClosed) {
        finishTarget(stDisconnectedFromDevice);
        moveState(spsWaitResponse, spsProcessNext);
        return;
    }
    // Only the bytes already waiting are taken, in a single read; bytes that arrive later are not
    // read.
    const qint64 waiting = socket.bytesAvailable();
    if (waiting > 0) {
        QByteArray answer;
        if (socket.read(answer, waiting) < 0) {
            finishTarget(stSocketError);
        } else {
            std::lock_guard lock(m_mutex);
            m_targets[m_index].Answer = answer;
            m_targets[m_index].Result = stConnected;
        }
        moveState(spsWaitResponse, spsProcessNext);
    } else if (waitedMs() > WaitTimeout) {
        finishTarget(stConnectTimeout);
        moveState(spsWaitResponse, spsProcessNext);
    }
}

void TStatusPortScanner::processNext()
{
    TConnStatus result;
    {
        std::lock_guard lock(m_mutex);
        result = m_targets[m_index].Result;
    }
    // Only answered targets go to the owner. Call waits for the handler, which is why decided and
    // accept can live on this stack. Without a handler the result stays stConnected; a handler
    // that leaves accept false turns it into stDisconnected.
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
    const int last = targetCount() - 1;
    // Example with three targets. At index 2, last is 2, and 3 > 2 ends the discovery with m_index
    // left at 2; at index 0 or 1 the next target is connected. With an empty list, last is -1 and
    // m_index becomes 0.
    if (m_index + 1 > last) {
        m_index = std::max(last, 0);
        moveState(spsProcessNext, spsDiscoveryEnd);
    } else {
        ++m_index;
        moveState(spsProcessNext, spsConnect);
    }
}

/*
 * Implements the device session: SetConnection subscribes ConnectionData and ConnectionStatus to
 * the connection, received bytes go through the automaton, and its AutomatonFrames callback
 * republishes the finished frames to packet subscribers. Statuses that end a connection reset the
 * automaton. Outgoing messages are optionally framed by the automaton and handed to the
 * connection's Send. Changes of connection, protocol, silence and config are announced to action
 * subscribers through FireAction.
 */
#include "Dev.h"

#include "CodePage.h"

QString ActionText(TdAction action)
{
    switch (action) {
    case daUnknown:
        break;
    case daConnect:
        return QStringLiteral("Connect");
    case daDisconnect:
        return QStringLiteral("Disconnect");
    case daChangeSilent:
        return QStringLiteral("Change Silence");
    case daChangeConnection:
        return QStringLiteral("Change Connection");
    case daConnectionChanged:
        return QStringLiteral("Connection Changed");
    case daChangeProtocol:
        return QStringLiteral("Change Protocol");
    case daChangeForm:
        return QStringLiteral("Change Form");
    case daChangeSubPos:
        return QStringLiteral("Change Pos");
    case daChangeConfig:
        return QStringLiteral("Change Config");
    }
    return QStringLiteral("Unknown");
}

TDev::TDev() = default;

TDev::~TDev()
{
    // Toggling again unsubscribes both handlers, so the connection no longer calls into a
    // destroyed session.
    if (m_connection)
        toggleConnectionHandlers();
}

QString TDev::GetName() const
{
    return QStringLiteral("DEV");
}

int TDev::GetKind() const
{
    return 3;
}

// Each toggle subscribes an unlisted handler and unsubscribes a listed one, so calls must
// alternate: once on attach, once on detach.
void TDev::toggleConnectionHandlers()
{
    m_connection->ToggleDataHandler(TOnDataEvent(this, &TDev::ConnectionData));
    m_connection->ToggleStatusHandler(TOnStatusEvent(this, &TDev::ConnectionStatus));
}

void TDev::SetConnection(TConn *connection)
{
    if (!connection || connection == m_connection)
        return;
    if (m_connection)
        toggleConnectionHandlers();
    // daChangeConnection fires after the old connection is unsubscribed but while it is still
    // current; daConnectionChanged fires after the new one is subscribed.
    FireAction(daChangeConnection);
    m_connection = connection;
    toggleConnectionHandlers();
    FireAction(daConnectionChanged);
}

void TDev::ConnectionData(TConn *, const QByteArray &data, qint32 size, double, quint32)
{
    if (m_silent || !m_automaton)
        return;
    // A size beyond the data is cut to it: size 10 with 6 bytes feeds 6; a negative size feeds
    // nothing.
    const qsizetype n = std::clamp<qsizetype>(size, 0, data.size());
    // Counts nested feeds; an automaton replaced from a frames callback stays in m_retired until
    // the outermost Feed returns.
    ++m_feeding;
    m_automaton->Feed(QByteArrayView(data).first(n));
    if (--m_feeding == 0)
        m_retired.reset();
}

void TDev::ConnectionStatus(TConn *, TConnStatus status)
{
    // Recorded even while silent.
    m_lastStatus = status;
    // A frame cut off by the end of a connection must not continue into the next one's bytes.
    if (m_automaton && status >= stDisconnected && status <= stInvalidConnectionParams)
        m_automaton->Reset();
    if (!m_silent)
        m_statusHandlers.dispatch(this, status);
}

void TDev::AutomatonFrames(const TChangeArray &frames, int count)
{
    m_packetHandlers.dispatch(this, frames, count);
}

bool TDev::SendBytes(const QByteArray &bytes, bool framed)
{
    if (!m_automaton || !m_connection)
        return false;
    QByteArray out;
    // Unframed bytes go out as given; framed ones fail when Encode rejects the payload.
    if (!framed)
        out = bytes;
    else if (!m_automaton->Encode(bytes, out))
        return false;
    return m_connection->Send(out);
}

bool TDev::SendText(const QString &text, bool framed)
{
    return SendBytes(rm::toAnsi(text), framed);
}

bool TDev::SendBuffer(const void *buffer, int count)
{
    // A null buffer or non-positive count hands the framing an empty payload.
    if (!buffer || count <= 0)
        return SendBytes(QByteArray(), true);
    return SendBytes(QByteArray(static_cast<const char *>(buffer), count), true);
}

void TDev::Connect()
{
    FireAction(daConnect);
    if (m_connection)
        m_connection->Connect();
}

void TDev::Disconnect()
{
    FireAction(daDisconnect);
    // daDisconnect fires even when nothing is connected.
    if (m_connection && m_connection->IsConnected())
        m_connection->Disconnect(stDisconnected);
}

bool TDev::IsConnected() const
{
    return m_connection && m_connection->IsConnected();
}

void TDev::SetAutomaton(std::unique_ptr<TProtocolAutomata> automaton)
{
    // Releasing stops the argument from deleting the automaton this session already owns.
    if (automaton.get() == m_automaton.get()) {
        (void)automaton.release(); // already ours
        return;
    }
    if (m_feeding > 0)
        m_retired = std::move(m_automaton);
    m_automaton = std::move(automaton);
    // A null automaton fires no action; feeding and sending then do nothing.
    if (!m_automaton)
        return;
    FireAction(daChangeProtocol);
    m_automaton->Reset();
    m_automaton->SetOnFrames(TOnFramesEvent(this, &TDev::AutomatonFrames));
}

void TDev::SetSilent(bool silent)
{
    // An unchanged value fires no action.
    if (silent == m_silent)
        return;
    m_silent = silent;
    FireAction(daChangeSilent);
}

void TDev::SetConfig(std::unique_ptr<TDeviceParams> config)
{
    m_config = std::move(config);
    FireAction(daChangeConfig);
}

void TDev::FireAction(TdAction action)
{
    m_actionHandlers.dispatch(this, action);
}

bool TDev::ToggleActionHandler(const TDeviceActionEvent &handler)
{
    return m_actionHandlers.toggle(handler);
}

bool TDev::ToggleStatusHandler(const TDeviceStatusEvent &handler)
{
    return m_statusHandlers.toggle(handler);
}

bool TDev::TogglePacketHandler(const TDevicePacketEvent &handler)
{
    return m_packetHandlers.toggle(handler);
}

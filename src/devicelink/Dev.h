#pragma once

#include "Conn.h"
#include "DeviceParams.h"
#include "ProtocolAutomata.h"

#include <QObject>

#include <memory>

// What happened to a device session itself.
enum TdAction : quint8 {
    daUnknown = 0,
    daConnect = 1,
    daDisconnect = 2,
    daChangeSilent = 3,
    daChangeConnection = 4,
    daConnectionChanged = 5,
    daChangeProtocol = 6,
    daChangeForm = 7,
    daChangeSubPos = 8,
    daChangeConfig = 9,
};

// The display text of an action ("Connect", "Change Silence", ...); "Unknown" for other values.
QString ActionText(TdAction action);

class TDev;
using TDeviceActionEvent = THandler<TDev *, TdAction>;
using TDeviceStatusEvent = THandler<TDev *, TConnStatus>;
// The frames finished by one received chunk and their count.
using TDevicePacketEvent = THandler<TDev *, const TChangeArray &, int>;

// A device session: joins one connection (not owned) and one frame automaton (owned), runs the
// received bytes through the automaton and republishes actions, connection statuses and finished
// frames to its subscribers; wraps outgoing messages into frames and sends them. Lives on the
// thread that created the connection; the connection must outlive the session or be replaced
// before it goes.
class TDev : public QObject
{
public:
    TDev();
    ~TDev() override;

    virtual void SetConnection(TConn *connection);
    virtual QString GetName() const;
    virtual int GetKind() const;
    // Subscribed to the connection's data and status handlers.
    virtual void ConnectionData(
        TConn *conn, const QByteArray &data, qint32 size, double arrivalTime, quint32 pid);
    virtual void ConnectionStatus(TConn *conn, TConnStatus status);
    // The automaton's frames callback.
    virtual void AutomatonFrames(const TChangeArray &frames, int count);
    // Each returns false when nothing was sent: no automaton, no connection, (framed) a payload
    // the framing cannot carry, or bytes the connection dropped (not connected, or its outgoing
    // queue full).
    virtual bool SendText(const QString &text, bool framed);
    virtual bool SendBytes(const QByteArray &bytes, bool framed);
    virtual bool SendBuffer(const void *buffer, int count);

    void Connect();
    void Disconnect();
    bool IsConnected() const;
    // Takes ownership; the previous automaton is freed.
    void SetAutomaton(std::unique_ptr<TProtocolAutomata> automaton);
    void SetSilent(bool silent);
    // Takes ownership of the device description.
    void SetConfig(std::unique_ptr<TDeviceParams> config);
    void FireAction(TdAction action);

    bool ToggleActionHandler(const TDeviceActionEvent &handler);
    bool ToggleStatusHandler(const TDeviceStatusEvent &handler);
    bool TogglePacketHandler(const TDevicePacketEvent &handler);

    bool Silent() const { return m_silent; }
    TConn *Connection() const { return m_connection; }
    TProtocolAutomata *Automaton() const { return m_automaton.get(); }
    TDeviceParams *Config() const { return m_config.get(); }
    TConnStatus lastStatus() const { return m_lastStatus; }

private:
    void toggleConnectionHandlers();

    bool m_silent = true;
    TConn *m_connection = nullptr;
    std::unique_ptr<TProtocolAutomata> m_automaton;
    // An automaton replaced while it was feeding stays alive until its Feed returns.
    std::unique_ptr<TProtocolAutomata> m_retired;
    int m_feeding = 0;
    TToggleList<TDev *, TdAction> m_actionHandlers;
    TToggleList<TDev *, TConnStatus> m_statusHandlers;
    TToggleList<TDev *, const TChangeArray &, int> m_packetHandlers;
    TConnStatus m_lastStatus = stUnknown;
    std::unique_ptr<TDeviceParams> m_config;
};

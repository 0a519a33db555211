#pragma once

#include "ProtocolAutomata.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

class TReceiverSim;

// One console connected to a simulated receiver's data port: the login, the periodic status and
// the answers to every request, over the receiver's framing.
class TReceiverSession : public QObject
{
    Q_OBJECT
public:
    TReceiverSession(TReceiverSim &receiver, QTcpSocket *socket);
    ~TReceiverSession() override;

    bool isAuthenticated() const { return m_state == Authenticated; }
    void close();

signals:
    void finished(TReceiverSession *session);

private:
    enum State { AwaitingSerialRequest, SerialSent, Authenticated, Closed };

    void onReadyRead();
    void onFrames(const TChangeArray &frames, int count);
    void handle(const QByteArray &payload);
    void handlePassword(const QByteArray &payload);
    void send(const QByteArray &payload);
    void sendSections(bool withIfMute);
    void sendStatus();
    void sendLogLine(quint8 type, const QString &text, int key = 0);
    void startTest();
    void dropMidFrame();
    void log(const QString &text);

    TReceiverSim &m_receiver;
    QPointer<QTcpSocket> m_socket;
    TPARM7300 m_automaton;
    QTimer m_statusTimer;
    State m_state = AwaitingSerialRequest;
    bool m_testPending = false;
};

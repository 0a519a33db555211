// Loopback ports that refuse connections for as long as the test holds them.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QtGlobal>

namespace heldport {

// Bound without listening, and not shared: a connection to the port is refused at once, and no
// other program or test can listen there meanwhile. A port that was merely free a moment ago can
// be taken by anyone before the test connects to it.
inline void bind(QTcpSocket &socket)
{
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress))
        qFatal("no loopback port could be held: %s", qPrintable(socket.errorString()));
}

} // namespace heldport

// A refusing port held for the object's life.
class THeldPort
{
public:
    THeldPort() { heldport::bind(m_socket); }
    THeldPort(const THeldPort &) = delete;
    THeldPort &operator=(const THeldPort &) = delete;

    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

// A refusing port held for as long as owner lives.
inline quint16 holdPort(QObject *owner)
{
    auto *socket = new QTcpSocket(owner);
    heldport::bind(*socket);
    return socket->localPort();
}

/*
 * Helpers that put a TCP connection under test. ConnRecorder subscribes to a connection's status,
 * data and sent events and keeps each in its own list. makeFast shortens the connection's timers.
 * requestConnection runs makeFast, subscribe, SetParams and Connect in that order. LoopbackSession
 * listens on a loopback port that the system picks (port 0), requests a connection to it, and
 * waits until the client reports it is connected and the server has the link queued. Only then
 * does it take the accepted socket as its peer.
 */
#pragma once

#include "ConnTCPfun.h"
#include "HeldPort.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Records what a connection delivers to its subscribers.
class ConnRecorder : public QObject
{
public:
    struct Packet
    {
        QByteArray bytes;
        double arrivalTime;
        quint32 pid;
    };

    QList<TConnStatus> statuses;
    QList<Packet> packets;
    QList<Packet> sent;

    void onStatus(TConn *, TConnStatus status) { statuses.append(status); }
    void onData(TConn *, const QByteArray &bytes, qint32 size, double time, quint32 pid)
    {
        // Only the first size bytes are kept, so a delivery buffer longer than its payload records
        // just the payload.
        packets.append({ bytes.left(size), time, pid });
    }
    void onSent(TConn *, const QByteArray &bytes, qint32 size, double time, quint32 pid)
    {
        sent.append({ bytes.left(size), time, pid });
    }

    void subscribe(TConn &conn)
    {
        conn.ToggleStatusHandler(TOnStatusEvent(this, &ConnRecorder::onStatus));
        conn.ToggleDataHandler(TOnDataEvent(this, &ConnRecorder::onData));
        conn.ToggleSentHandler(TOnDataEvent(this, &ConnRecorder::onSent));
    }

    // Joins every delivered payload in arrival order, so tests can compare the byte stream however
    // it was split into packets.
    QByteArray received() const
    {
        QByteArray all;
        for (const Packet &p : packets)
            all += p.bytes;
        return all;
    }
};

// Timing short enough for tests; the defaults are checked separately.
inline void makeFast(TConn &conn)
{
    conn.ConnectInterval = 40;
    conn.DisconnectedPollInterval = 40;
    conn.IdlePollInterval = 5;
    conn.FinalReadPause = 5;
}

// Points a fast connection at the host and port, subscribes the recorder, requests a connection.
inline bool requestConnection(TConnTCPfun &conn, ConnRecorder &rec, const QString &host, const QString &port)
{
    makeFast(conn);
    rec.subscribe(conn);
    conn.SetParams({ host, port });
    return conn.Connect();
}

// A loopback listener with one connection to it, connected and accepted.
struct LoopbackSession
{
    QTcpServer server;
    ConnRecorder rec;
    std::unique_ptr<QTcpSocket> peer;

    bool open(TConnTCPfun &conn)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        if (!requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QString::number(server.serverPort())))
            return false;
        // Waits up to 5 s. A silent connection reports no statuses, so for it stConnected is not
        // awaited.
        const bool up = QTest::qWaitFor(
            [&] {
                return conn.IsConnected() && server.hasPendingConnections()
                    && (conn.Silent || rec.statuses.contains(stConnected));
            },
            5000);
        if (!up)
            return false;
        peer.reset(server.nextPendingConnection());
        return true;
    }

    bool write(const QByteArray &bytes)
    {
        peer->write(bytes);
        return peer->waitForBytesWritten(1000);
    }
};

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A non-blocking IPv4 TCP client socket that one worker thread drives by polling: start a
// connect, ask whether it completed, query and read the waiting bytes, send, close. The
// connection threads and the status port scanner use it; tests replace it through the virtual
// operations (a connect that never completes, for instance).
class TSysSocket
{
public:
    enum TState { ssClosed, ssConnecting, ssConnected };

    static constexpr int BufferSize = 16384;

    TSysSocket();
    virtual ~TSysSocket();
    TSysSocket(const TSysSocket &) = delete;
    TSysSocket &operator=(const TSysSocket &) = delete;

    // Closes any previous socket, resolves the host and starts connecting. False, with
    // errorString(), when the connect could not even start (unknown host, socket error).
    virtual bool Connect(const QString &host, quint16 port);
    // Advances the state: a pending connect that completed becomes connected, one that failed
    // becomes closed; a connected socket whose peer closed (and left nothing unread) is closed.
    virtual TState State();
    // The number of bytes that can be read at once; 0 when none or when the query fails.
    virtual qint64 bytesAvailable();
    // Reads up to max bytes: the count read, 0 when none were waiting, -1 on an error.
    virtual qint64 read(QByteArray &out, qint64 max);
    // Sends what the socket takes at once: the count sent (0 would block), -1 on an error.
    virtual qint64 Write(QByteArrayView bytes);
    // Waits up to ms for room to send; true when there is.
    virtual bool waitWritable(int ms);
    // Bytes sent but not yet taken by the peer (0 where the system cannot tell).
    virtual qint64 unsentBytes();
    // False when closing reported an error; the socket is closed either way.
    virtual bool Close();

    bool isOpen() const { return m_fd >= 0; }
    bool peerClosed() const { return m_peerClosed; }
    QString errorString() const { return m_error; }

private:
    void setError(int code);

    int m_fd = -1;
    TState m_state = ssClosed;
    bool m_peerClosed = false;
    QString m_error;
};

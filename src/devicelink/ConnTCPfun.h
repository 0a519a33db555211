#pragma once

#include "Conn.h"
#include "SysSocket.h"

#include <deque>

// A connection with a host and a port.
class TAConnTCP : public TConn
{
public:
    using TConn::TConn;

    virtual void SetHost(const QString &host) = 0;
    virtual void SetPort(int port) = 0;
};

// The receiver data connection over TCP. The socket belongs to the connection thread; bytes
// given to Send are queued for it and written in the order given, whole (a write the socket
// cannot take at once waits for the next pass instead of being cut).
class TConnTCPfun : public TAConnTCP
{
public:
    // Queued outgoing bytes beyond which further sends are dropped whole: Send returns false and
    // no sent handler hears of them.
    static constexpr qsizetype MaxOutgoing = 1 << 20;

    explicit TConnTCPfun(bool silent);
    ~TConnTCPfun() override;

    int Write(const QByteArray &bytes, int high, int count) override;
    QString GetName() const override;
    int GetKind() const override;
    bool Connect() override;
    // Ignores the status: posts stNotConnected when not connected, then stDisconnecting.
    void Disconnect(TConnStatus status) override;
    // Element 0 the host, element 1 the port as decimal text; further elements are ignored.
    void SetParams(const QStringList &params) override;
    void SetHost(const QString &host) override;
    void SetPort(int port) override;

    QString Host() const;
    int Port() const;

protected:
    TConnStatus DoConnect() override;
    TConnStatus DoRead(QByteArray &bytes, int &size) override;
    TConnStatus DoDisconnect() override;
    TConnStatus pollConnect() override;
    void flushOutgoing() override;
    void drainOutgoing(int ms) override;
    void abandon() override;

    // Makes the socket for the next connect; tests hand in one of their own.
    virtual std::unique_ptr<TSysSocket> CreateSocket();

private:
    enum class TFlush { Done, Blocked, Failed };
    // Writes queued bytes until the socket takes no more; a failed write empties the queue.
    TFlush writeQueued();

    mutable std::mutex m_mutex; // host, port and the outgoing queue
    QString m_host;
    int m_port = 0;
    std::deque<QByteArray> m_outgoing;
    qsizetype m_outgoingBytes = 0;

    // Connection thread only.
    std::unique_ptr<TSysSocket> m_socket;
    bool m_pending = false;
    bool m_closeReported = false;
};

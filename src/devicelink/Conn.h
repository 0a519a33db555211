#pragma once

#include "ConnStatus.h"
#include "Handlers.h"
#include "Wakeup.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TConn;
class TBuffer;

// Bytes received (or about to be sent): the connection, the bytes (read exactly ADataSize of
// them), their arrival time as a day-count date-time, and the packet number (all bits set for
// sent bytes).
using TOnDataEvent = THandler<TConn *, const QByteArray &, qint32, double, quint32>;
using TOnStatusEvent = THandler<TConn *, TConnStatus>;

// A transport-neutral receiver connection: a connection thread that connects on request, polls
// for received bytes, watches for silence and disconnects, and a delivery thread (TBuffer) that
// hands received bytes and status changes to the subscribers. Subscribers are called on the
// thread that created the connection, by queued invocation, in the order things happened; that
// thread must run an event loop and must be the one that destroys the connection. A handler must
// not destroy the connection that calls it (use deleteLater on its owner instead).
//
// The time constants are fields so that tests and callers can shorten them; set them before
// Connect.
class TConn
{
public:
    explicit TConn(bool silent);
    virtual ~TConn();
    TConn(const TConn &) = delete;
    TConn &operator=(const TConn &) = delete;

    // When true no handler of any list is called; the connection still connects, reads and posts.
    std::atomic<bool> Silent;
    std::atomic<int> ConnectInterval { 1000 }; // ms between attempts, and the sleep after each
    std::atomic<quint32> ConnectRetries { 5 }; // attempts that may still report connecting
    std::atomic<int> IdlePollInterval { 10 }; // ms between empty reads
    std::atomic<int> DisconnectedPollInterval { 1000 }; // ms per pass while not connected
    std::atomic<int> FinalReadPause { 50 }; // ms after an empty last read before disconnecting
    std::atomic<int> ReceiveTimeout { 60000 }; // ms without received bytes that end a connection
    std::atomic<bool> ReceiveTimeoutEnabled { true };
    // ms that bytes sent before a disconnect may take to go out; a peer that stops reading
    // cannot hold the disconnect longer.
    std::atomic<int> DisconnectFlushTimeout { 1000 };
    // Received bytes and packets that may wait for the subscribers' thread. A peer that sends
    // more than that before they are taken ends the connection: stBufferOverrun, then the
    // disconnect sequence. Far above what a receiver sends: a whole settings set is a few KB.
    std::atomic<qint64> MaxQueuedBytes { 4 << 20 };
    std::atomic<qint64> MaxQueuedPackets { 16384 };

    // Sends bytes[0..high] (at most count of them): 0 when they were handed on (or there was
    // nothing to send), -1 when they were dropped; the sent handlers see only bytes handed on.
    // The base only calls the sent handlers.
    virtual int Write(const QByteArray &bytes, int high, int count);
    virtual bool IsConnected() const { return m_phase == lpConnected; }
    virtual QString GetName() const = 0;
    virtual int GetKind() const = 0;
    // Requests a connection; false (and stAlreadyConnected) when already connected.
    virtual bool Connect();
    // Posts the status and requests disconnection.
    virtual void Disconnect(TConnStatus status);
    // Discards received packets that have not been delivered yet.
    void ClearBuffer();
    // All bytes when count is -1. False when the bytes were dropped (not connected, or the
    // transport's outgoing queue is full).
    bool Send(const QByteArray &bytes, int count = -1);
    virtual void SetParams(const QStringList &params) = 0;

    // The same call subscribes and unsubscribes; true when the handler is now subscribed.
    bool ToggleDataHandler(const TOnDataEvent &handler);
    bool ToggleSentHandler(const TOnDataEvent &handler);
    bool ToggleStatusHandler(const TOnStatusEvent &handler);

    // Packets queued by the connection thread so far; the last one's number.
    quint32 PacketNumber() const { return m_packetNumber; }

    // Ends the connection thread and waits for it; the socket is closed without further statuses.
    void Terminate();

protected:
    using Clock = std::chrono::steady_clock;

    // Run on the connection thread.
    virtual TConnStatus DoConnect();
    virtual TConnStatus DoRead(QByteArray &bytes, int &size);
    virtual TConnStatus DoDisconnect();
    // Whether a connect that DoConnect left pending has completed: stConnected once it has,
    // stConnecting while it is pending, stUnknown when nothing is pending (a failed completion
    // is not reported; the attempts go on).
    virtual TConnStatus pollConnect();
    // Hands queued outgoing bytes to the transport while connected.
    virtual void flushOutgoing();
    // Before a disconnect: sends what is still queued, waiting at most ms (less when terminated).
    virtual void drainOutgoing(int ms);
    // Drops a transport that never connected (a pending connect when the attempts end).
    virtual void abandon();

    void Post(TConnStatus status);
    bool terminating() const { return m_terminated; }
    // Wakes the connection thread from its waits.
    void wake();
    // Calls the sent handlers (on the caller's thread).
    void notifySent(const QByteArray &bytes, int size);
    // Requests a connection unless one exists; decides the request and the parameter check
    // together so that the thread never sees a request with invalid parameters.
    bool requestConnect(bool paramsValid);
    // Runs inside requestConnect between its look at the connection and its decision; tests widen
    // that window with it.
    virtual void decidingConnect() { }

private:
    friend class TBuffer;

    // Where the connection thread is. Only that thread leaves a phase; Connect moves lpIdle to
    // lpConnecting (and back, for invalid parameters), under m_linkMutex like every change
    // between lpConnecting and lpConnected. Disconnect and Terminate are requests the thread
    // takes up at the end of its pass.
    enum TLinkPhase : quint8 {
        lpIdle, // not connected, nothing requested
        lpConnecting, // attempts every ConnectInterval until one completes or they give up
        lpConnected, // reading, sending, watching for silence
    };

    // Run on the subscribers' thread by the delivery thread.
    void dispatchPacket(const QByteArray &bytes, double arrivalTime, quint32 pid);
    void dispatchStatuses(const std::vector<TConnStatus> &statuses);

    void ensureStarted();
    void run();
    // One pass of the connection thread in each phase, then the disconnect sequence when one is
    // requested.
    void idlePass();
    void connectingPass();
    void connectedPass();
    void disconnectPass();
    void attemptConnect();
    void setPhase(TLinkPhase phase);
    // Connected, stConnected posted: one decision against connect requests.
    void completeConnect();
    // The attempts gave up: stUnableToConnect, and the disconnect sequence follows.
    void endAttempts();
    // Sleeps up to ms, ending early when woken, when terminated or when a pending connect
    // completes.
    void pause(int ms);
    void checkPendingConnect();
    // False when the delivery queue is full: the packet is dropped and not numbered.
    bool queuePacket(const QByteArray &bytes, int size);
    static qint64 elapsedMs(Clock::time_point since)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    }

    std::unique_ptr<TBuffer> m_buffer;
    TToggleList<TConn *, const QByteArray &, qint32, double, quint32> m_dataHandlers;
    TToggleList<TConn *, const QByteArray &, qint32, double, quint32> m_sentHandlers;
    TToggleList<TConn *, TConnStatus> m_statusHandlers;

    std::atomic<qint64> m_lastReceive { 0 }; // steady-clock ms; 0 = none yet
    std::atomic<quint32> m_packetNumber { 0 };
    Clock::time_point m_created = Clock::now();

    std::thread m_thread;
    std::once_flag m_startOnce;
    std::atomic<bool> m_terminated { false };
    TWakeup m_wakeup;
    std::atomic<TLinkPhase> m_phase { lpIdle };
    std::atomic<bool> m_disconnectRequested { false };
    std::mutex m_linkMutex; // changes between lpIdle, lpConnecting and lpConnected

    // Connection thread only.
    Clock::time_point m_lastAttempt;
    quint32 m_attempts = 0;
};

/*
 * Tests a threaded TCP client connection, TConnTCPfun, against loopback peers. Each test drives it
 * through Connect, Send, Disconnect, ClearBuffer or destruction, then compares the status sequence
 * and payloads that a ConnRecorder collected. Failure paths use socket layers injected through
 * CreateSocket, a listener whose accept queue is full, and a peer that floods from its own thread.
 * Tests that need deliveries to pile up keep this thread asleep instead of letting it run events,
 * because the subscribers' handlers run on this thread.
 */
#include "ConnTestSupport.h"
#include "DateTimeDouble.h"
#include "Flooder.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Statuses = QList<TConnStatus>;

// A socket layer whose connect starts but never completes, or never starts at all.
class StuckSocket : public TSysSocket
{
public:
    // With starts true, Connect reports a started attempt and State stays ssConnecting forever.
    // With false, Connect fails at once and State is ssClosed. No bytes are ever available either
    // way.
    explicit StuckSocket(bool starts)
        : m_starts(starts)
    { }
    bool Connect(const QString &, quint16) override { return m_starts; }
    TState State() override { return m_starts ? ssConnecting : ssClosed; }
    qint64 bytesAvailable() override { return 0; }

private:
    bool m_starts;
};

class InjectedConn : public TConnTCPfun
{
public:
    // Counts each socket it creates in the caller's counter, which must outlive the connection.
    // The tests read that counter to tell a reused socket from a fresh one.
    InjectedConn(bool starts, std::atomic<int> *created)
        : TConnTCPfun(false)
        , m_starts(starts)
        , m_created(created)
    { }
    ~InjectedConn() override { Terminate(); }

protected:
    std::unique_ptr<TSysSocket> CreateSocket() override
    {
        ++*m_created;
        return std::make_unique<StuckSocket>(m_starts);
    }

private:
    bool m_starts;
    std::atomic<int> *m_created;
};

// A connection whose statuses a test can post.
class PostingConn : public TConnTCPfun
{
public:
    // The using declaration below makes the inherited Post public, so a test can queue statuses
    // between real packets.
    PostingConn()
        : TConnTCPfun(false)
    { }
    ~PostingConn() override { Terminate(); }
    using TConnTCPfun::Post;
};

// A loopback listener that never accepts, its queue filled by connects of its own, so that a
// further connect to it stays pending for real.
class FullBacklog
{
public:
    FullBacklog() = default;
    FullBacklog(const FullBacklog &) = delete;
    FullBacklog &operator=(const FullBacklog &) = delete;
    ~FullBacklog()
    {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    // Listens with an accept queue of 0, then makes up to 16 nonblocking connects to that port.
    // For each connect it waits up to 500 ms for the socket to become writable, which happens once
    // the system has queued it. The first socket that stays unwritable shows the queue is full,
    // and open returns true. If all 16 get in, it returns false. Every filler stays open until
    // destruction, which keeps the queue full.
    bool open()
    {
        m_listener = ListenOnLoopback(0, port);
        if (m_listener < 0)
            return false;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_fillers.push_back(fd);
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 500) == 0)
                return true; // this one could not get into the queue: it is full
        }
        return false;
    }

    quint16 port = 0;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
};

// A connection that takes its time deciding each connect request after the first.
class SlowDecisionConn : public TConnTCPfun
{
public:
    SlowDecisionConn()
        : TConnTCPfun(false)
    { }
    ~SlowDecisionConn() override { Terminate(); }
    // Set by the test only after the first request, so only later Connect calls are slowed.
    std::atomic<bool> slow { false };

protected:
    // Sleeping 30 ms here widens the window in which the pending connect can complete while a
    // request is being decided.
    void decidingConnect() override
    {
        if (slow)
            QThread::msleep(30);
    }
};

// The status sequence of a connect request whose attempts all stay pending.
Statuses timedOutSequence(quint32 retries)
{
    // The sequence is one leading stConnecting, two more for each retry, then a final stConnecting
    // and four closing statuses. For 2 retries that is 1 + 4 + 5 = 10 entries; for 5 retries, 16.
    Statuses expected { stConnecting };
    for (quint32 i = 0; i < retries; ++i)
        expected << stConnecting << stConnecting;
    expected << stConnecting << stUnableToConnect << stConnectTimeout << stNotConnected << stDisconnected;
    return expected;
}

bool ends(const Statuses &list, const Statuses &tail)
{
    // True when tail equals the last entries of list; for example, {A, B, C} ends with {B, C}. The
    // size check comes first so mid never gets a negative start. An empty tail always matches.
    return list.size() >= tail.size() && list.mid(list.size() - tail.size()) == tail;
}

} // namespace

// QtTest runs the slots in declaration order and pairs each _data slot with the test of the same
// name, wherever that test is declared.
class TestConnTCP : public QObject
{
    Q_OBJECT

private slots:
    void identityAndDefaults();
    void invalidParams_data();
    void invalidParams();
    void connectReceiveSendDisconnect();
    void sendWhileNotConnected();
    void refused();
    void connectNeverCompletes();
    void connectFailsInSocketLayer();
    void peerCloses();
    void receiveTimeout();
    void toggleThreeTimes();
    void silentConnectionCallsNobody();
    void clearBufferDropsQueuedPackets();
    void destructionWithPacketsInFlight();
    void destroyedSubscriberIsSkipped();
    void disconnectWhileConnectingClosesTheAttempt();
    void floodOverrunsTheDeliveryQueue_data();
    void lastSendArrivesBeforeTheClose_data();
    void lastSendArrivesBeforeTheClose();
    void stalledPeerCannotHoldTheDisconnect();
    void connectRequestsWhileTheConnectCompletes();
    void connectPendingOnAFullBacklog();
    void sendErrorIsAnError();
    void outgoingCapDropsWholeSends();
    void floodOverrunsTheDeliveryQueue();

private:
    // Blocks this (the subscribers' thread, so deliveries pile up behind it) until the connection
    // thread has queued the given number of packets.
    static bool blockUntilQueued(const TConn &conn, quint32 packets)
    {
        // Polls every 2 ms for up to 5 s. It returns false on timeout, and also if the count
        // overshoots, since exactly this many packets must be waiting.
        QDeadlineTimer deadline(5000);
        while (conn.PacketNumber() < packets && !deadline.hasExpired())
            QThread::msleep(2);
        return conn.PacketNumber() == packets;
    }
};

void TestConnTCP::identityAndDefaults()
{
    // The defaults are checked here because the other tests shorten them with makeFast.
    TConnTCPfun conn(true);
    QCOMPARE(conn.GetName(), QStringLiteral("TCP_Client_Fundamentals"));
    QCOMPARE(conn.GetKind(), 2);
    QVERIFY(conn.Silent);
    QCOMPARE(int(conn.ConnectInterval), 1000);
    QCOMPARE(quint32(conn.ConnectRetries), 5u);
    QCOMPARE(int(conn.IdlePollInterval), 10);
    QCOMPARE(int(conn.ReceiveTimeout), 60000);
    QVERIFY(conn.ReceiveTimeoutEnabled);
    QVERIFY(!conn.IsConnected());
    QCOMPARE(conn.Host(), QString());
    QCOMPARE(conn.Port(), 0);
    // The third parameter is ignored: the host comes from the first entry and the port is parsed
    // from the second.
    conn.SetParams({ QStringLiteral("127.0.0.1"), QStringLiteral("7300"), QStringLiteral("extra") });
    QCOMPARE(conn.Host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(conn.Port(), 7300);
}

void TestConnTCP::invalidParams_data()
{
    QTest::addColumn<QStringList>("params");
    // %1 is replaced below by the live server's port, so in this row only the empty host is wrong.
    QTest::newRow("no host") << QStringList { QString(), QStringLiteral("%1") };
    QTest::newRow("port 0") << QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("0") };
    QTest::newRow("port not a number") << QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("x") };
    QTest::newRow("nothing set") << QStringList {};
}

void TestConnTCP::invalidParams()
{
    QFETCH(QStringList, params);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    for (QString &p : params)
        p.replace(QStringLiteral("%1"), QString::number(server.serverPort()));

    TConnTCPfun conn(false);
    makeFast(conn);
    ConnRecorder rec;
    rec.subscribe(conn);
    conn.SetParams(params);
    // Connect returns false and no attempt reaches the server, yet the two statuses are still
    // reported. The 200 ms wait lets any stray status arrive before the exact comparison.
    QVERIFY(!conn.Connect());
    QTest::qWait(200);
    QCOMPARE(rec.statuses, (Statuses { stConnecting, stInvalidConnectionParams }));
    QVERIFY(!server.hasPendingConnections());
}

void TestConnTCP::connectReceiveSendDisconnect()
{
    TConnTCPfun conn(false);
    LoopbackSession session;
    QVERIFY(session.open(conn));
    ConnRecorder &rec = session.rec;
    // A first successful attempt reports three stConnecting statuses before stConnected.
    QCOMPARE(rec.statuses, (Statuses { stConnecting, stConnecting, stConnecting, stConnected }));

    // Packets are numbered from 1 and carry their arrival time.
    const double before = rm::nowAsDouble();
    // The literal is split so that the escape ends at \x03. Written as one literal, ABC would be
    // read as more hex digits of that escape.
    QVERIFY(session.write("\x03"
                          "ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.packets.size(), 1, 5000);
    QVERIFY(session.write("\x01\x09"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.packets.size(), 2, 5000);
    QCOMPARE(rec.packets[0].bytes,
        QByteArray("\x03"
                   "ABC"));
    QCOMPARE(rec.packets[0].pid, 1u);
    QCOMPARE(rec.packets[1].bytes, QByteArray("\x01\x09"));
    QCOMPARE(rec.packets[1].pid, 2u);
    QVERIFY(rec.packets[0].arrivalTime >= before);
    // Each arrival time lies between the moment before the first write and now.
    QVERIFY(rec.packets[1].arrivalTime <= rm::nowAsDouble());

    // Connect while connected only reports it.
    rec.statuses.clear();
    QVERIFY(!conn.Connect());
    QTRY_COMPARE_WITH_TIMEOUT(rec.statuses, Statuses { stAlreadyConnected }, 2000);
    QVERIFY(conn.IsConnected());

    // Sent handlers see every byte given; the peer gets the count asked for.
    conn.Send(QByteArray("\x02\x15\x00", 3));
    conn.Send(QByteArray("0123456789"), 4);
    QCOMPARE(rec.sent.size(), 2);
    QCOMPARE(rec.sent[0].bytes, QByteArray("\x02\x15\x00", 3));
    // Outgoing data carries pid 0xFFFFFFFF instead of a packet number.
    QCOMPARE(rec.sent[0].pid, 0xFFFFFFFFu);
    QCOMPARE(rec.sent[1].bytes, QByteArray("0123456789"));
    QByteArray got;
    // Reads accumulate across retries because the 7 bytes may arrive in pieces: 3 from the first
    // Send plus the 4 asked for from the second.
    QTRY_VERIFY_WITH_TIMEOUT((got += session.peer->readAll()).size() >= 7, 5000);
    QCOMPARE(got,
        QByteArray("\x02\x15\x00"
                   "0123",
            7));

    rec.statuses.clear();
    conn.Disconnect(stDisconnected);
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 5000);
    // A requested disconnect reports two stDisconnecting statuses before stDisconnected, and the
    // peer then sees its end closed.
    QCOMPARE(rec.statuses, (Statuses { stDisconnecting, stDisconnecting, stDisconnected }));
    QVERIFY(!conn.IsConnected());
    QTRY_COMPARE_WITH_TIMEOUT(session.peer->state(), QAbstractSocket::UnconnectedState, 5000);

    // The object serves another cycle with a new socket; packet numbers go on.
    rec.statuses.clear();
    QVERIFY(conn.Connect());
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stConnected), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(session.server.hasPendingConnections(), 5000);
    session.peer.reset(session.server.nextPendingConnection());
    QVERIFY(session.write("\x01\x0c"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.packets.size(), 3, 5000);
    // pid 3 shows that numbering carries on across the reconnect instead of restarting at 1.
    QCOMPARE(rec.packets[2].pid, 3u);
}

void TestConnTCP::sendWhileNotConnected()
{
    TConnTCPfun conn(false);
    ConnRecorder rec;
    rec.subscribe(conn);
    // Nothing is written, and neither a sent event nor a status is raised. The 50 ms wait gives
    // any queued event time to show.
    conn.Send(QByteArray("abc"));
    QTest::qWait(50);
    QVERIFY(rec.sent.isEmpty());
    QVERIFY(rec.statuses.isEmpty());
}

void TestConnTCP::refused()
{
    TConnTCPfun conn(false);
    ConnRecorder rec;
    const THeldPort refusing;
    QVERIFY(requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QString::number(refusing.port())));
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 10000);
    // A refused port ends with the same sequence as attempts that stay pending: with the default 5
    // retries, 16 statuses.
    QCOMPARE(rec.statuses, timedOutSequence(5));
    QVERIFY(!conn.IsConnected());
}

void TestConnTCP::connectNeverCompletes()
{
    std::atomic<int> sockets = 0;
    InjectedConn conn(true, &sockets);
    conn.ConnectRetries = 2;
    ConnRecorder rec;
    QVERIFY(requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 10000);
    // With 2 retries the sequence has 10 statuses.
    QCOMPARE(rec.statuses, timedOutSequence(2));
    // Each attempt connects the same pending socket again.
    QCOMPARE(sockets, 1);
}

void TestConnTCP::connectFailsInSocketLayer()
{
    std::atomic<int> sockets = 0;
    InjectedConn conn(false, &sockets);
    ConnRecorder rec;
    // The host is never resolved, because the injected socket's Connect fails whatever it is
    // given. There are no retries, and stSocketError takes the place of stConnectTimeout.
    QVERIFY(requestConnection(conn, rec, QStringLiteral("unresolvable.invalid"), QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 10000);
    QCOMPARE(rec.statuses,
        (Statuses {
            stConnecting, stConnecting, stUnableToConnect, stSocketError, stNotConnected, stDisconnected }));
}

void TestConnTCP::peerCloses()
{
    TConnTCPfun conn(false);
    LoopbackSession session;
    QVERIFY(session.open(conn));
    ConnRecorder &rec = session.rec;
    // Bytes sent just before the close are still delivered.
    QVERIFY(session.write("last"));
    // write has already waited until the bytes were written, so they are sent before the close.
    session.peer->close();
    rec.statuses.clear();
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 5000);
    QCOMPARE(rec.statuses, (Statuses { stDisconnecting, stDisconnecting, stDisconnected }));
    // All bytes that arrived before the close reach the data handlers before the disconnect
    // completes.
    QCOMPARE(rec.received(), QByteArray("last"));
    QVERIFY(!conn.IsConnected());
}

void TestConnTCP::receiveTimeout()
{
    TConnTCPfun conn(false);
    // Set before open, because open only changes the intervals that makeFast sets, so 300 ms stays
    // in force.
    conn.ReceiveTimeout = 300;
    LoopbackSession session;
    QVERIFY(session.open(conn));
    ConnRecorder &rec = session.rec;
    // Received bytes restart the silence count.
    QTest::qWait(200);
    // The byte arrives at about 200 ms and restarts the count. At about 400 ms the link is still
    // up, although 300 ms have passed since connecting.
    QVERIFY(session.write("x"));
    QTest::qWait(200);
    QVERIFY(conn.IsConnected());
    rec.statuses.clear();
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 5000);
    // A receive timeout reports stSocketError first, followed by a single stDisconnecting.
    QCOMPARE(rec.statuses, (Statuses { stSocketError, stDisconnecting, stDisconnected }));
}

void TestConnTCP::toggleThreeTimes()
{
    TConnTCPfun conn(false);
    ConnRecorder rec;
    const TOnStatusEvent handler(&rec, &ConnRecorder::onStatus);
    // Toggling returns true when it adds the handler and false when it removes the same one.
    QVERIFY(conn.ToggleStatusHandler(handler));
    QVERIFY(!conn.ToggleStatusHandler(handler));
    // The handler was just removed, so neither status reaches the recorder.
    conn.Connect(); // no parameters: two statuses, no attempt
    QTest::qWait(100);
    QVERIFY(rec.statuses.isEmpty());
    QVERIFY(conn.ToggleStatusHandler(handler));
    conn.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(rec.statuses.size(), 2, 2000);
    QTest::qWait(50);
    // Subscribed once, not twice.
    QCOMPARE(rec.statuses, (Statuses { stConnecting, stInvalidConnectionParams }));

    // Another object's handler of the same method is a subscription of its own.
    ConnRecorder other;
    QVERIFY(conn.ToggleStatusHandler(TOnStatusEvent(&other, &ConnRecorder::onStatus)));
    conn.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(other.statuses.size(), 2, 2000);
    // rec stays subscribed, so it also gets the third request's two statuses: 2 + 2 = 4.
    QCOMPARE(rec.statuses.size(), 4);
}

void TestConnTCP::silentConnectionCallsNobody()
{
    // open does not wait for stConnected when Silent is set, since none is reported.
    TConnTCPfun conn(true);
    LoopbackSession session;
    QVERIFY(session.open(conn));
    ConnRecorder &rec = session.rec;
    QVERIFY(session.write("abc"));
    // PacketNumber still counts received packets even though no handler is called.
    QTRY_COMPARE_WITH_TIMEOUT(conn.PacketNumber(), 1u, 5000);
    conn.Send("xyz");
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += session.peer->readAll()) == "xyz", 5000);
    QTest::qWait(50);
    QVERIFY(rec.statuses.isEmpty());
    QVERIFY(rec.packets.isEmpty());
    QVERIFY(rec.sent.isEmpty());
}

void TestConnTCP::clearBufferDropsQueuedPackets()
{
    PostingConn conn;
    LoopbackSession session;
    QVERIFY(session.open(conn));
    ConnRecorder &rec = session.rec;
    rec.statuses.clear();

    // While this thread is busy the first packet waits in its hand-over and the others queue,
    // each followed by a status.
    quint32 queued = 0;
    const Statuses statuses { stIdle, stResolving, stConnectionRefused };
    // Each chunk is waited for before its status is posted, so the queue alternates packet and
    // status: a, stIdle, b, stResolving, c, stConnectionRefused.
    for (const char *chunk : { "a", "b", "c" }) {
        QVERIFY(session.write(chunk));
        QVERIFY(blockUntilQueued(conn, ++queued));
        conn.Post(statuses[queued - 1]);
    }
    // Called while this thread is still busy, so b and c are still queued and are dropped. a was
    // already in hand-over and is delivered.
    conn.ClearBuffer();
    QTest::qWait(200);
    QCOMPARE(rec.received(), QByteArray("a"));
    // The statuses are still delivered, in order.
    QCOMPARE(rec.statuses, statuses);
    // Later packets flow again.
    QVERIFY(session.write("d"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.received(), QByteArray("ad"), 5000);
    // Dropped packets keep their numbers, so d gets 4, following c.
    QCOMPARE(rec.packets.last().pid, 4u);
}

void TestConnTCP::destructionWithPacketsInFlight()
{
    auto conn = std::make_unique<TConnTCPfun>(false);
    LoopbackSession session;
    QVERIFY(session.open(*conn));
    ConnRecorder &rec = session.rec;
    quint32 queued = 0;
    for (const char *chunk : { "a", "b", "c" }) {
        QVERIFY(session.write(chunk));
        QVERIFY(blockUntilQueued(*conn, ++queued));
    }
    const qsizetype statusesBefore = rec.statuses.size();
    // Destroyed while three packets wait. After 100 ms none has been delivered, no further status
    // has arrived, and the peer sees the link closed.
    conn.reset();
    QTest::qWait(100);
    QVERIFY(rec.packets.isEmpty());
    QCOMPARE(rec.statuses.size(), statusesBefore);
    QTRY_COMPARE_WITH_TIMEOUT(session.peer->state(), QAbstractSocket::UnconnectedState, 5000);
}

void TestConnTCP::destroyedSubscriberIsSkipped()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    TConnTCPfun conn(false);
    makeFast(conn);
    ConnRecorder survivor;
    survivor.subscribe(conn);
    auto gone = std::make_unique<ConnRecorder>();
    gone->subscribe(conn);
    conn.SetParams({ QStringLiteral("127.0.0.1"), QString::number(server.serverPort()) });
    QVERIFY(conn.Connect());
    // Destroyed before any status reaches it. The test passes only if deliveries to the remaining
    // subscriber go on.
    gone.reset(); // never unsubscribed
    QTRY_VERIFY_WITH_TIMEOUT(survivor.statuses.contains(stConnected), 5000);
}

void TestConnTCP::disconnectWhileConnectingClosesTheAttempt()
{
    std::atomic<int> sockets = 0;
    InjectedConn conn(true, &sockets);
    conn.ConnectInterval = 20;
    ConnRecorder rec;
    QVERIFY(requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QStringLiteral("1")));
    // At least three statuses means an attempt is under way before Disconnect.
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.size() >= 3, 5000);
    conn.Disconnect(stDisconnected);
    QTRY_VERIFY_WITH_TIMEOUT(ends(rec.statuses, { stNotConnected, stDisconnected }), 5000);
    QVERIFY(rec.statuses.contains(stDisconnecting));
    // Disconnect ends the pending attempt without reporting it as timed out.
    QVERIFY(!rec.statuses.contains(stConnectTimeout));
    // The next request starts on a fresh socket.
    QVERIFY(conn.Connect());
    // Waits for a second CreateSocket call, which shows that the closed attempt's socket is not
    // reused.
    QTRY_COMPARE_WITH_TIMEOUT(sockets, 2, 5000);
}

void TestConnTCP::floodOverrunsTheDeliveryQueue_data()
{
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("maxPackets");
    // In the bytes row, the 64 KiB byte bound is reached long before 1 Mi packets. In the packets
    // row, the bound is 8 packets, and the 1 GiB byte bound cannot be reached first.
    QTest::newRow("bytes") << qint64(64 * 1024) << qint64(1 << 20);
    QTest::newRow("packets") << qint64(1 << 30) << qint64(8);
}

void TestConnTCP::floodOverrunsTheDeliveryQueue()
{
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, maxPackets);
    TFlooder flooder;
    QVERIFY(flooder.Listen());
    // The peer repeats this 4096-byte block until it is stopped or the link breaks.
    flooder.Start(QByteArray(4096, '\x05'));
    TConnTCPfun conn(false);
    conn.MaxQueuedBytes = maxBytes;
    conn.MaxQueuedPackets = maxPackets;
    ConnRecorder rec;
    QVERIFY(requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QString::number(flooder.Port())));
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stConnected), 5000);

    // This thread stops taking packets while the peer goes on sending: the queue must not grow
    // past its bounds, and the connection must end.
    const qsizetype deliveredBefore = rec.packets.size();
    QDeadlineTimer deadline(10000);
    // This loop sleeps instead of calling qWait, so no deliveries run here and they pile up until
    // a bound is crossed and the connection drops.
    while (conn.IsConnected() && !deadline.hasExpired())
        QThread::msleep(5);
    const bool dropped = !conn.IsConnected();
    flooder.Stop();
    QVERIFY(dropped);
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 5000);
    QVERIFY(ends(rec.statuses, { stBufferOverrun, stDisconnecting, stDisconnected }));

    // What waited is still delivered, in order: the queue's bound and the packet that was being
    // handed over when this thread stopped.
    qint64 bytes = 0;
    qsizetype largest = 0;
    for (qsizetype i = deliveredBefore; i < rec.packets.size(); ++i) {
        bytes += rec.packets[i].bytes.size();
        largest = std::max(largest, rec.packets[i].bytes.size());
        // pid i + 1 proves that delivered packets run from 1 with none skipped.
        QCOMPARE(rec.packets[i].pid, quint32(i + 1));
    }
    // One packet beyond the bound may have been in hand-over. For example, with maxBytes 65536 and
    // a largest packet of 4096 bytes, up to 69632 bytes pass. By the same rule, maxPackets 8
    // allows 9 packets.
    QVERIFY2(bytes <= maxBytes + largest, qPrintable(QString::number(bytes)));
    QVERIFY(rec.packets.size() - deliveredBefore <= maxPackets + 1);
}

void TestConnTCP::lastSendArrivesBeforeTheClose_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("one frame") << 3;
    // 3 bytes fit in one write. 256 KiB is more than the socket takes at once, so part of the send
    // is still queued when Disconnect is called.
    QTest::newRow("more than the socket takes at once") << 256 * 1024;
}

void TestConnTCP::lastSendArrivesBeforeTheClose()
{
    QFETCH(int, size);
    TConnTCPfun conn(false);
    LoopbackSession session;
    QVERIFY(session.open(conn));
    ConnRecorder &rec = session.rec;
    for (int round = 0; round < 5; ++round) {
        if (round > 0) {
            rec.statuses.clear();
            QVERIFY(conn.Connect());
            QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stConnected), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(session.server.hasPendingConnections(), 5000);
            session.peer.reset(session.server.nextPendingConnection());
        }
        // Each round uses a different fill letter and first byte, so bytes left over from an
        // earlier round would fail the comparison.
        QByteArray last(size, char('a' + round));
        last[0] = char(round);
        conn.Send(last);
        conn.Disconnect(stDisconnected);
        QByteArray got;
        // The comma expression reads first and then tests the state. After the close is seen, one
        // more readAll picks up any bytes buffered in between.
        QTRY_VERIFY_WITH_TIMEOUT(
            (got += session.peer->readAll(), session.peer->state() == QAbstractSocket::UnconnectedState),
            5000);
        got += session.peer->readAll();
        QCOMPARE(got.size(), last.size());
        QVERIFY(got == last);
        QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 5000);
    }
}

void TestConnTCP::stalledPeerCannotHoldTheDisconnect()
{
    TConnTCPfun conn(false);
    // 200 ms bounds how long Disconnect waits for unsent data to drain.
    conn.DisconnectFlushTimeout = 200;
    LoopbackSession session;
    QVERIFY(session.open(conn));
    session.peer->setReadBufferSize(1); // takes nothing more from the system
    // Sends about 1 MiB that the peer never reads, so the outgoing data cannot drain. The
    // disconnect must still complete within 5 s.
    for (int i = 0; i < 4; ++i)
        conn.Send(QByteArray(256 * 1024 - 1, 'x'));
    conn.Disconnect(stDisconnected);
    QTRY_VERIFY_WITH_TIMEOUT(session.rec.statuses.contains(stDisconnected), 5000);
    QVERIFY(ends(session.rec.statuses, { stDisconnecting, stDisconnecting, stDisconnected }));
}

void TestConnTCP::connectRequestsWhileTheConnectCompletes()
{
    // As the settings window does while connecting: Connect again and again, each call slow to
    // decide, so that the connect completes while a call is deciding.
    SlowDecisionConn conn;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ConnRecorder rec;
    QVERIFY(requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
    conn.slow = true;
    QDeadlineTimer deadline(5000);
    // Connect is called every 2 ms while the attempt is pending, and each call after the first is
    // slowed by 30 ms.
    while (!conn.IsConnected() && !deadline.hasExpired()) {
        conn.Connect();
        QThread::msleep(2); // lets the connection thread in between
    }
    QVERIFY(conn.IsConnected());
    // The window stops asking once connected; the connection is left to itself for several
    // attempt intervals. (The statuses of all those calls take a while to be delivered.)
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stConnected), 10000);
    QTest::qWait(300);

    // One connection, still up.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    // Only one connection reached the server and only one stConnected was reported, so the
    // repeated requests neither started a second attempt nor dropped the first.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(conn.IsConnected());
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(rec.statuses.count(stConnected), 1);
    QVERIFY(!rec.statuses.contains(stDisconnected));
}

void TestConnTCP::connectPendingOnAFullBacklog()
{
    FullBacklog listener;
    QVERIFY(listener.open());
    TConnTCPfun conn(false);
    conn.ConnectRetries = 2;
    ConnRecorder rec;
    QVERIFY(requestConnection(conn, rec, QStringLiteral("127.0.0.1"), QString::number(listener.port)));
    QTRY_VERIFY_WITH_TIMEOUT(rec.statuses.contains(stDisconnected), 10000);
    // A real connect left pending ends exactly like the injected stuck socket: 10 statuses for 2
    // retries.
    QCOMPARE(rec.statuses, timedOutSequence(2));
}

void TestConnTCP::sendErrorIsAnError()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // TSysSocket is used directly here, without a connection object around it.
    TSysSocket socket;
    QVERIFY(socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort()));
    QTRY_VERIFY_WITH_TIMEOUT(
        socket.State() == TSysSocket::ssConnected && server.hasPendingConnections(), 5000);
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    // The peer resets the link.
    const linger reset { 1, 0 };
    QCOMPARE(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    peer->abort();
    // Writes can still succeed until the reset arrives, so this retries until a write returns a
    // negative count.
    QTRY_VERIFY_WITH_TIMEOUT(socket.Write("x") < 0, 5000);
    QVERIFY(!socket.errorString().isEmpty());
}

void TestConnTCP::outgoingCapDropsWholeSends()
{
    TConnTCPfun conn(false);
    LoopbackSession session;
    QVERIFY(session.open(conn));
    session.peer->setReadBufferSize(1); // takes nothing more from the system
    // The system's buffers fill, then the outgoing queue up to its cap; the send that would pass
    // the cap is dropped whole, reported as not sent, and its sent handlers are not called.
    constexpr qsizetype chunkSize = 64 * 1024;
    QByteArray accepted;
    int taken = 0;
    bool refused = false;
    for (int i = 0; i < 64 && !refused; ++i) {
        const QByteArray chunk(chunkSize, char('A' + i % 26));
        if (conn.Send(chunk)) {
            accepted += chunk;
            ++taken;
        } else {
            refused = true;
        }
    }
    QVERIFY(refused);
    // There is one sent event for each accepted Send and none for the refused one.
    QCOMPARE(session.rec.sent.size(), taken);
    // The queue took data to within one chunk of MaxOutgoing before it refused.
    QVERIFY(accepted.size() > TConnTCPfun::MaxOutgoing - chunkSize);

    // The peer gets every send that was taken, and nothing of the dropped one.
    session.peer->setReadBufferSize(0);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += session.peer->readAll()).size() >= accepted.size(), 10000);
    // The extra wait and read confirm that nothing of the refused chunk follows.
    QTest::qWait(100);
    got += session.peer->readAll();
    QCOMPARE(got.size(), accepted.size());
    QVERIFY(got == accepted);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConnTCP)
#include "tst_conntcp.moc"

/*
 * Unit tests for TDev, the session that joins a connection to a protocol automaton. Bytes arriving
 * through ConnectionData are fed to the automaton unless the session is silent, and finished
 * frames reach packet subscribers. Status changes, connection and automaton swaps, configuration
 * and send calls are published as actions or statuses. FakeConn records Connect, Disconnect and
 * Write calls in place of real traffic, and DevRecorder collects everything the session publishes.
 * Wired builds the usual connection, automaton and subscriber, so each test starts from a wired
 * but still silent session.
 */
#include "ConnTestSupport.h"
#include "Dev.h"

#include <QTest>

namespace {

// Lets frames be written as a length byte plus payload, e.g. "0341" announces three payload bytes
// but carries only one.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A connection that records what the session asks of it instead of opening sockets.
class FakeConn : public TConn
{
public:
    FakeConn()
        : TConn(false)
    { }
    ~FakeConn() override { Terminate(); }

    // Drives IsConnected directly, so a test can make the session look connected without any
    // status traffic.
    bool connected = false;
    // Counts Connect calls; Connect always reports success.
    int connects = 0;
    // Holds the status passed to each Disconnect call, in call order.
    QList<TConnStatus> disconnects;
    // Each entry is what one Write call asked to send.
    QList<QByteArray> written;

    QString GetName() const override { return QStringLiteral("FAKE"); }
    int GetKind() const override { return 0; }
    void SetParams(const QStringList &) override { }
    bool IsConnected() const override { return connected; }
    bool Connect() override
    {
        ++connects;
        return true;
    }
    void Disconnect(TConnStatus status) override { disconnects.append(status); }
    int Write(const QByteArray &bytes, int high, int count) override
    {
        // Keeps the first min(high + 1, count) bytes, so whichever bound is smaller cuts the
        // record.
        written.append(bytes.left(std::min(high + 1, count)));
        return 0;
    }
};

// Records what a session publishes.
struct DevRecorder : QObject
{
    // Every list here is in the order the session published.
    QList<TdAction> actions;
    QList<TConnStatus> statuses;
    QList<QByteArray> frames;
    QList<int> counts;

    void onAction(TDev *, TdAction action) { actions.append(action); }
    void onStatus(TDev *, TConnStatus status) { statuses.append(status); }
    // Appends count once per delivery and then the first count payloads, so counts shows how many
    // frames one delivery carried and frames shows their bytes in order.
    void onPacket(TDev *, const TChangeArray &changes, int count)
    {
        counts.append(count);
        for (int i = 0; i < count; ++i)
            frames.append(changes[i].Data);
    }
    // Toggling the same handler again switches it off, as framesReachPacketSubscribers relies on.
    void subscribe(TDev &dev)
    {
        dev.ToggleActionHandler(TDeviceActionEvent(this, &DevRecorder::onAction));
        dev.ToggleStatusHandler(TDeviceStatusEvent(this, &DevRecorder::onStatus));
        dev.TogglePacketHandler(TDevicePacketEvent(this, &DevRecorder::onPacket));
    }
};

// A session wired as the settings window wires it: connection, automaton, subscriber.
struct Wired
{
    FakeConn conn;
    TDev dev;
    DevRecorder rec;
    Wired()
    {
        // The subscriber is attached last, so it records none of the setup actions; the session is
        // left silent.
        dev.SetConnection(&conn);
        dev.SetAutomaton(std::make_unique<TPARM7300>());
        rec.subscribe(dev);
    }
    // Passes the array's own size as the data size, so every byte is offered to the session.
    void receive(const QByteArray &bytes) { dev.ConnectionData(&conn, bytes, qint32(bytes.size()), 0, 1); }
};

} // namespace

// Each slot is a Qt Test case; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestDev : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void actionTexts_data();
    void actionTexts();
    void setConnectionFiresAroundTheChange();
    void deliveredThroughRealConnection();
    void silentKeepsLastStatus();
    void silentDropsData();
    void framesReachPacketSubscribers();
    void statusResetsHalfFrame_data();
    void statusResetsHalfFrame();
    void setSilentFiresOnChangeOnly();
    void setAutomaton();
    void setConfigOwnsAndFires();
    void connectAndDisconnect();
    void sending_data();
    void sending();
    void sendingNeedsAutomatonAndConnection();
    void replaceAutomatonWhileFeeding();
};

// A fresh session is silent, has neither connection nor automaton, and reports itself not
// connected.
void TestDev::identity()
{
    TDev dev;
    QCOMPARE(dev.GetName(), QStringLiteral("DEV"));
    QCOMPARE(dev.GetKind(), 3);
    QVERIFY(dev.Silent());
    QCOMPARE(dev.Connection(), nullptr);
    QCOMPARE(dev.Automaton(), nullptr);
    QVERIFY(!dev.IsConnected());
}

void TestDev::actionTexts_data()
{
    // Rows 0 to 9 pair each action value with its text; 42 checks that a value outside that range
    // falls back to "Unknown".
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    const char *texts[] = { "Unknown", "Connect", "Disconnect", "Change Silence", "Change Connection",
        "Connection Changed", "Change Protocol", "Change Form", "Change Pos", "Change Config" };
    for (int i = 0; i < 10; ++i)
        QTest::addRow("%d", i) << i << QString::fromLatin1(texts[i]);
    QTest::newRow("out of range") << 42 << QStringLiteral("Unknown");
}

void TestDev::actionTexts()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    QCOMPARE(ActionText(TdAction(action)), text);
}

void TestDev::setConnectionFiresAroundTheChange()
{
    FakeConn first;
    FakeConn second;
    TDev dev;
    DevRecorder rec;
    rec.subscribe(dev);
    QList<TConn *> seen;
    // Records the session's connection at the moment each action is published.
    dev.ToggleActionHandler(
        TDeviceActionEvent(&seen, [&](TDev *d, TdAction) { seen.append(d->Connection()); }));
    // Setting the same connection again and setting nullptr both publish nothing: after these
    // three calls only one change's pair is recorded, and seen shows the connection was still
    // first when the switch to second began.
    dev.SetConnection(&first);
    dev.SetConnection(&first);
    dev.SetConnection(nullptr);
    QCOMPARE(rec.actions, (QList<TdAction> { daChangeConnection, daConnectionChanged }));
    dev.SetConnection(&second);
    QCOMPARE(rec.actions.size(), 4);
    // The first action of a change still sees the old connection, the second the new one.
    QCOMPARE(seen, (QList<TConn *> { nullptr, &first, &first, &second }));
}

void TestDev::deliveredThroughRealConnection()
{
    // Two real connections show that statuses come only from the one the session currently holds.
    TConnTCPfun first(false);
    TConnTCPfun second(false);
    TDev dev;
    DevRecorder rec;
    rec.subscribe(dev);
    // Statuses reach subscribers only while the session is not silent.
    dev.SetSilent(false);
    dev.SetConnection(&first);
    first.Connect(); // no parameters: stConnecting, stInvalidConnectionParams
    QTRY_COMPARE_WITH_TIMEOUT(
        rec.statuses, (QList<TConnStatus> { stConnecting, stInvalidConnectionParams }), 2000);
    // Both connections are then started; the count settling at four shows that only second's two
    // statuses arrived.
    dev.SetConnection(&second);
    first.Connect();
    second.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(rec.statuses.size(), 4, 2000);
    // Gives any late status from first time to arrive before the count is checked again.
    QTest::qWait(100);
    QCOMPARE(rec.statuses.size(), 4); // nothing more from the old connection
}

void TestDev::silentKeepsLastStatus()
{
    // While silent, a status is stored in lastStatus but not published; once silence is off it is
    // both stored and published.
    Wired w;
    QVERIFY(w.dev.Silent());
    w.dev.ConnectionStatus(&w.conn, stConnected);
    QVERIFY(w.rec.statuses.isEmpty());
    QCOMPARE(w.dev.lastStatus(), stConnected);
    w.dev.SetSilent(false);
    w.dev.ConnectionStatus(&w.conn, stDisconnecting);
    QCOMPARE(w.rec.statuses, QList<TConnStatus> { stDisconnecting });
    QCOMPARE(w.dev.lastStatus(), stDisconnecting);
}

void TestDev::silentDropsData()
{
    Wired w;
    // Had these bytes been fed, they would have opened a three-byte frame that "014a" would
    // complete.
    w.receive(hex("0341"));
    w.dev.SetSilent(false);
    // The bytes received while silent were not fed: this is a frame of its own.
    w.receive(hex("014a"));
    QCOMPARE(w.rec.frames, QList<QByteArray> { hex("4a") });
}

void TestDev::framesReachPacketSubscribers()
{
    Wired w;
    w.dev.SetSilent(false);
    // Only the first ADataSize bytes count.
    w.dev.ConnectionData(&w.conn, hex("0201020109ffff"), 5, 0, 1);
    QCOMPARE(w.rec.frames, (QList<QByteArray> { hex("0102"), hex("09") }));
    QCOMPARE(w.rec.counts, QList<int> { 2 });
    // A size beyond the bytes given reads no further than they go.
    w.dev.ConnectionData(&w.conn, hex("0105"), 1000, 0, 2);
    QCOMPARE(w.rec.frames.last(), hex("05"));
    // Without packet subscribers frames are dropped.
    w.dev.TogglePacketHandler(TDevicePacketEvent(&w.rec, &DevRecorder::onPacket));
    w.receive(hex("0107"));
    QCOMPARE(w.rec.frames.size(), 3);
}

void TestDev::statusResetsHalfFrame_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("resets");
    // One row per status from stUnknown to stInvalidConnectionParams; those ordered at or after
    // stDisconnected are expected to reset the automaton.
    for (int s = stUnknown; s <= stInvalidConnectionParams; ++s)
        QTest::addRow("%d", s) << s << (s >= stDisconnected);
}

void TestDev::statusResetsHalfFrame()
{
    QFETCH(int, status);
    QFETCH(bool, resets);
    Wired w;
    w.dev.SetSilent(false);
    // Opens a five-byte frame and gives only two of its bytes.
    w.receive(hex("054142"));
    w.dev.ConnectionStatus(&w.conn, TConnStatus(status));
    // After a reset, "024344" is a new frame and "01" opens the next; without one, "024344"
    // supplies payload bytes three to five and completes 4142024344.
    w.receive(hex("02434401"));
    if (resets)
        QCOMPARE(w.rec.frames, QList<QByteArray> { hex("4344") });
    else
        QCOMPARE(w.rec.frames, QList<QByteArray> { hex("4142024344") });
}

void TestDev::setSilentFiresOnChangeOnly()
{
    // A fresh session is already silent, so SetSilent(true) is not a change and fires nothing.
    TDev dev;
    DevRecorder rec;
    rec.subscribe(dev);
    dev.SetSilent(true);
    QVERIFY(rec.actions.isEmpty());
    dev.SetSilent(false);
    dev.SetSilent(false);
    QCOMPARE(rec.actions, QList<TdAction> { daChangeSilent });
    QVERIFY(!dev.Silent());
}

void TestDev::setAutomaton()
{
    Wired w;
    w.dev.SetSilent(false);
    // Leaves the current automaton holding a partial frame.
    w.receive(hex("0341"));
    auto next = std::make_unique<TPARM7300>();
    next->Feed(hex("0299")); // a half frame the session must reset
    TProtocolAutomata *raw = next.get();
    // After the swap, "0142" yields the single frame 42, so neither the old automaton's 41 nor the
    // new one's 99 is carried into it.
    w.dev.SetAutomaton(std::move(next));
    QCOMPARE(w.dev.Automaton(), raw);
    QCOMPARE(w.rec.actions.count(daChangeProtocol), 1);
    w.receive(hex("0142"));
    QCOMPARE(w.rec.frames, QList<QByteArray> { hex("42") });
    // Handing in the current automaton again changes nothing.
    w.dev.SetAutomaton(std::unique_ptr<TProtocolAutomata>(raw));
    QCOMPARE(w.dev.Automaton(), raw);
    QCOMPARE(w.rec.actions.count(daChangeProtocol), 1);
    // Clearing the automaton publishes no daChangeProtocol: the count stays at one.
    w.dev.SetAutomaton(nullptr);
    QCOMPARE(w.dev.Automaton(), nullptr);
    QCOMPARE(w.rec.actions.count(daChangeProtocol), 1);
    // Without an automaton, received bytes produce no frames.
    w.receive(hex("0142")); // no automaton: ignored
    QCOMPARE(w.rec.frames.size(), 1);
}

void TestDev::setConfigOwnsAndFires()
{
    // SetConfig takes ownership and publishes daChangeConfig once; limitTexts then cuts Serial to
    // eight characters and Password and FTPUser to sixteen.
    TDev dev;
    DevRecorder rec;
    rec.subscribe(dev);
    auto params = std::make_unique<TDeviceParams>();
    params->Name = QStringLiteral("Tower");
    dev.SetConfig(std::move(params));
    QCOMPARE(rec.actions, QList<TdAction> { daChangeConfig });
    QCOMPARE(dev.Config()->Name, QStringLiteral("Tower"));

    TDeviceParams limited;
    limited.Serial = QStringLiteral("123456789");
    limited.Password = QString(20, QLatin1Char('p'));
    limited.FTPUser = QString(17, QLatin1Char('u'));
    limited.limitTexts();
    QCOMPARE(limited.Serial, QStringLiteral("12345678"));
    QCOMPARE(limited.Password.size(), 16);
    QCOMPARE(limited.FTPUser.size(), 16);
}

void TestDev::connectAndDisconnect()
{
    Wired w;
    // Each Connect and Disconnect call publishes its action, even when the connection itself is
    // not asked.
    w.dev.Connect();
    QCOMPARE(w.conn.connects, 1);
    w.dev.Disconnect(); // not connected: the connection is not asked
    QVERIFY(w.conn.disconnects.isEmpty());
    w.conn.connected = true;
    QVERIFY(w.dev.IsConnected());
    w.dev.Disconnect();
    // Disconnect passes stDisconnected to the connection.
    QCOMPARE(w.conn.disconnects, QList<TConnStatus> { stDisconnected });
    // Actions pass even while the session is silent.
    QVERIFY(w.dev.Silent());
    QCOMPARE(w.rec.actions, (QList<TdAction> { daConnect, daDisconnect, daDisconnect }));
}

void TestDev::sending_data()
{
    // Framed payloads get a one-byte length prefix: "0c" becomes 010c and the six-byte text
    // "Status" becomes 06 plus the text. SendBuffer always frames, so 1502 becomes 021502. Framed
    // payloads that are empty or 256 bytes long are refused and nothing is written.
    QTest::addColumn<int>("kind"); // 0 bytes, 1 text, 2 buffer
    QTest::addColumn<bool>("framed");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("bytes framed") << 0 << true << hex("0c") << true << hex("010c");
    QTest::newRow("bytes raw") << 0 << false << hex("0c0d") << true << hex("0c0d");
    QTest::newRow("text framed") << 1 << true << QByteArray("Status") << true << QByteArray("\x06Status");
    QTest::newRow("text raw") << 1 << false << QByteArray("Status") << true << QByteArray("Status");
    QTest::newRow("buffer") << 2 << true << hex("1502") << true << hex("021502");
    QTest::newRow("framed too long") << 0 << true << QByteArray(256, 'x') << false << QByteArray();
    QTest::newRow("framed empty") << 0 << true << QByteArray() << false << QByteArray();
}

void TestDev::sending()
{
    QFETCH(int, kind);
    QFETCH(bool, framed);
    QFETCH(QByteArray, payload);
    QFETCH(bool, sent);
    QFETCH(QByteArray, wire);
    Wired w;
    bool result = false;
    // kind picks the entry point; SendBuffer takes no framed flag.
    if (kind == 0)
        result = w.dev.SendBytes(payload, framed);
    else if (kind == 1)
        result = w.dev.SendText(QString::fromLatin1(payload), framed);
    else
        result = w.dev.SendBuffer(payload.constData(), int(payload.size()));
    QCOMPARE(result, sent);
    // A refused send must not write anything at all.
    QCOMPARE(w.conn.written, sent ? QList<QByteArray> { wire } : QList<QByteArray> {});
}

void TestDev::sendingNeedsAutomatonAndConnection()
{
    FakeConn conn;
    TDev dev;
    // Sending fails when the session has neither automaton nor connection, and again when it has
    // only a connection.
    QVERIFY(!dev.SendBytes(hex("01"), true));
    dev.SetConnection(&conn);
    QVERIFY(!dev.SendText(QStringLiteral("x"), false));
    // As in setConnectionFiresAroundTheChange, nullptr leaves the connection in place, which is
    // why the later send still reaches conn.
    dev.SetConnection(nullptr);
    dev.SetAutomaton(std::make_unique<TPARM7300>());
    QVERIFY(dev.SendBytes(hex("01"), true));
    QCOMPARE(conn.written, QList<QByteArray> { hex("0101") });
}

void TestDev::replaceAutomatonWhileFeeding()
{
    Wired w;
    w.dev.SetSilent(false);
    // A subscriber that installs a new automaton while the old one is delivering its frames.
    w.dev.TogglePacketHandler(TDevicePacketEvent(
        &w, [&](TDev *dev, const TChangeArray &, int) { dev->SetAutomaton(std::make_unique<TPARM7300>()); }));
    w.receive(hex("01010102"));
    // Both frames of the delivery still arrive, even though the automaton was replaced while
    // delivering them.
    QCOMPARE(w.rec.frames, (QList<QByteArray> { hex("01"), hex("02") }));
    // The replacement automaton handles the next bytes on its own.
    w.receive(hex("0103"));
    QCOMPARE(w.rec.frames.size(), 3);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDev)
#include "tst_dev.moc"

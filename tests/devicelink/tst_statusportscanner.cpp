/*
 * Drives TStatusPortScanner against loopback TCP servers to cover each outcome of a status probe.
 * The outcomes are an answer, silence, a refused or closed connection, an empty request, several
 * targets and stopping or destroying the scanner mid-run. For each target the scanner walks its
 * states: it connects, sends the Request bytes, waits up to WaitTimeout ms for bytes and stores
 * Result and Answer in the target, ending back in spsIdle. ScanRecorder hooks both callbacks: it
 * logs each state number, counts answers and can refuse an answer through its out flag. Targets
 * can be added or cleared only while the scanner is idle.
 */
#include "ConnTestSupport.h"
#include "StatusPortScanner.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// A loopback status port: answers each request with fixed bytes, stays silent, or closes once the
// request has arrived.
class StatusPort : public QObject
{
public:
    // Answer writes m_answer on every read, Silent only records the request, and CloseAfterRequest
    // closes the socket on its first read.
    enum Mode { Answer, Silent, CloseAfterRequest };

    StatusPort(Mode mode, QByteArray answer = {})
        : m_mode(mode)
        , m_answer(std::move(answer))
    {
        // Port 0 lets the system pick a free port, which port() reads back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // The loop drains every pending connection, because one newConnection signal can stand
            // for several.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // Bytes from every read and every socket are appended, so tests compare the
                    // full request that arrived.
                    requests += socket->readAll();
                    if (m_mode == Answer)
                        socket->write(m_answer);
                    else if (m_mode == CloseAfterRequest)
                        socket->close();
                });
            }
        });
    }

    qint32 port() const { return qint32(server.serverPort()); }

    QTcpServer server;
    QByteArray requests;

private:
    Mode m_mode;
    QByteArray m_answer;
};

// Receives the scanner's callbacks; its lists and counters are what the tests compare after a run.
struct ScanRecorder : QObject
{
    QList<int> states;
    bool accept = true;
    int results = 0;

    // States are stored as ints in arrival order, so tests compare them with lists whose numbers
    // follow the stateNames table, with 0 as Idle.
    void onState(TStatusPortScanner *, quint8 state, int) { states.append(state); }
    // Called for each answer received; the flag written back decides the target's Result, and a
    // refusal gives stDisconnected.
    void onResult(TTCPNode *node, bool &acceptAnswer)
    {
        QVERIFY(!node->Answer.isEmpty());
        ++results;
        acceptAnswer = accept;
    }
    void attach(TStatusPortScanner &scanner)
    {
        scanner.setOnStateChange(TOnScannerStateChange(this, &ScanRecorder::onState));
        scanner.setOnResult(TOnScanResult(this, &ScanRecorder::onResult));
    }
};

// Tests compare the stored Answer with these bytes only for equality; their content is not
// interpreted here.
const QByteArray statusAnswer = QByteArray::fromHex("01000000003132333435363738");

} // namespace

class TestStatusPortScanner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stateNames();
    void answered();
    void answerRefusedByCallback_data();
    void answerRefusedByCallback();
    void silentDevice();
    void refusedConnection();
    void connectionAfterTheWaitIsUsed();
    void closedWhileWaiting();
    void emptyRequest();
    void onlyFirstBytesOfAnswer();
    void severalTargets();
    void targetsOnlyWhileIdle();
    void emptyList();
    void unstartableConnectEndsOnStop();
    void destructionNeverHangs_data();
    void destructionNeverHangs();

private:
    // Starts, waits until idle again and reads target 0; false when the discovery did not end.
    static bool runOnce(TStatusPortScanner &scanner, TTCPNode &node);
    // Both objects are rebuilt by init before every test function, so no targets, callbacks or
    // recorded states carry over.
    std::unique_ptr<TStatusPortScanner> scanner;
    std::unique_ptr<ScanRecorder> rec;
};

void TestStatusPortScanner::init()
{
    scanner = std::make_unique<TStatusPortScanner>();
    // Short timings keep runs fast; silentDevice and refusedConnection rely on the 400 ms wait in
    // their elapsed checks.
    scanner->StepInterval = 10;
    scanner->WaitTimeout = 400;
    rec = std::make_unique<ScanRecorder>();
    rec->attach(*scanner);
}

bool TestStatusPortScanner::runOnce(TStatusPortScanner &scanner, TTCPNode &node)
{
    scanner.Start();
    if (!QTest::qWaitFor([&] { return scanner.State() == spsIdle; }, 5000))
        return false;
    // GetTarget copies the target at that index into node and returns false past the end of the
    // list.
    return scanner.GetTarget(0, node);
}

void TestStatusPortScanner::stateNames()
{
    // The names are indexed by state number; any number past the table gives "Unknown".
    const char *const names[] = { "Idle", "Discovery Start", "Connect to Status Port", "Wait Connection",
        "Connected", "Wait Status Response", "Process Next", "Discovery End" };
    for (int i = 0; i < 8; ++i)
        QCOMPARE(ScannerStateName(i), QString::fromLatin1(names[i]));
    QCOMPARE(ScannerStateName(8), QStringLiteral("Unknown"));
    QCOMPARE(scanner->State(), quint8(spsIdle));
    // A freshly built scanner uses a 5000 ms wait and a 100 ms step, which init overrides.
    QCOMPARE(int(TStatusPortScanner().WaitTimeout), 5000);
    QCOMPARE(int(TStatusPortScanner().StepInterval), 100);
}

void TestStatusPortScanner::answered()
{
    StatusPort port(StatusPort::Answer, statusAnswer);
    // AddTextTarget takes the request as text, and the peer receives exactly those bytes.
    QVERIFY(scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), port.port(), QStringLiteral("Status")));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    QCOMPARE(node.Result, stConnected);
    QCOMPARE(node.Answer, statusAnswer);
    QCOMPARE(port.requests, QByteArray("Status"));
    QCOMPARE(rec->results, 1);
    // QTRY is used because the recorded list may still be growing when runOnce returns.
    QTRY_COMPARE_WITH_TIMEOUT(rec->states, (QList<int> { 1, 2, 3, 4, 5, 6, 7, 0 }), 2000);
}

void TestStatusPortScanner::answerRefusedByCallback_data()
{
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("result");
    // Only a callback that refuses turns the result into stDisconnected; with no callback, the
    // accept flag is never consulted. In both rows the Answer is still stored.
    QTest::newRow("refused") << true << false << int(stDisconnected);
    QTest::newRow("no callback") << false << false << int(stConnected);
}

void TestStatusPortScanner::answerRefusedByCallback()
{
    QFETCH(bool, withCallback);
    QFETCH(bool, accept);
    QFETCH(int, result);
    StatusPort port(StatusPort::Answer, statusAnswer);
    rec->accept = accept;
    if (!withCallback)
        scanner->setOnResult({});
    QVERIFY(scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), port.port(), QStringLiteral("Status")));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    QCOMPARE(int(node.Result), result);
    QCOMPARE(node.Answer, statusAnswer);
}

void TestStatusPortScanner::silentDevice()
{
    StatusPort port(StatusPort::Silent);
    QVERIFY(scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), port.port(), QStringLiteral("Status")));
    QElapsedTimer timer;
    timer.start();
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    // A peer that takes the request but never answers gives stConnectTimeout only after the full
    // wait, and no result callback is made.
    QCOMPARE(node.Result, stConnectTimeout);
    QVERIFY(node.Answer.isEmpty());
    QVERIFY(timer.elapsed() >= 400);
    QCOMPARE(port.requests, QByteArray("Status"));
    QCOMPARE(rec->results, 0);
}

void TestStatusPortScanner::refusedConnection()
{
    const THeldPort refusing;
    QVERIFY(
        scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), refusing.port(), QStringLiteral("Status")));
    QElapsedTimer timer;
    timer.start();
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    // The connection never completes, yet the scanner spends the whole wait before giving
    // stUnableToConnect and never enters spsConnected.
    QCOMPARE(node.Result, stUnableToConnect);
    QVERIFY(timer.elapsed() >= 400);
    QVERIFY(!rec->states.contains(spsConnected));
}

void TestStatusPortScanner::connectionAfterTheWaitIsUsed()
{
    // No wait at all: the connection is found complete only on the pass after the connect,
    // already past the wait. It is used; the probe goes on and sends its request.
    scanner->WaitTimeout = 0;
    StatusPort port(StatusPort::Silent);
    QVERIFY(scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), port.port(), QStringLiteral("Status")));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    QTRY_COMPARE_WITH_TIMEOUT(port.requests, QByteArray("Status"), 2000);
    QCOMPARE(node.Result, stConnectTimeout); // no answer within no time
    // Only the first six states are fixed here; the steps after the wait are not checked.
    QCOMPARE(rec->states.mid(0, 6), (QList<int> { 1, 2, 3, 4, 5, 6 }));
}

void TestStatusPortScanner::closedWhileWaiting()
{
    StatusPort port(StatusPort::CloseAfterRequest);
    QVERIFY(scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), port.port(), QStringLiteral("Status")));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    // A peer that closes before answering gives stDisconnectedFromDevice, which is distinct from
    // the timeout result.
    QCOMPARE(node.Result, stDisconnectedFromDevice);
    QVERIFY(node.Answer.isEmpty());
}

void TestStatusPortScanner::emptyRequest()
{
    StatusPort port(StatusPort::Answer, statusAnswer);
    // AddTarget takes raw bytes; with an empty request nothing is sent, the wait state is skipped
    // and the target ends as stDisconnected.
    QVERIFY(scanner->AddTarget(0, QStringLiteral("127.0.0.1"), port.port(), QByteArray()));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    QCOMPARE(node.Result, stDisconnected);
    QVERIFY(port.requests.isEmpty());
    QVERIFY(!rec->states.contains(spsWaitResponse));
}

void TestStatusPortScanner::onlyFirstBytesOfAnswer()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QTcpSocket> peer;
    // The peer answers in two writes 300 ms apart, so Answer must hold only the first.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        peer.reset(server.nextPendingConnection());
        connect(peer.get(), &QTcpSocket::readyRead, this, [&] {
            peer->readAll();
            peer->write("first");
            // The scanner takes what has arrived at the pass that first finds bytes.
            QTimer::singleShot(300, peer.get(), [&] { peer->write("later"); });
        });
    });
    QVERIFY(scanner->AddTextTarget(
        0, QStringLiteral("127.0.0.1"), int(server.serverPort()), QStringLiteral("S")));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    QCOMPARE(node.Result, stConnected);
    QCOMPARE(node.Answer, QByteArray("first"));
}

void TestStatusPortScanner::severalTargets()
{
    // Each port has its own answer, so each target's Answer can be matched to the port it probed.
    StatusPort first(StatusPort::Answer, "one");
    StatusPort second(StatusPort::Answer, "two");
    QVERIFY(scanner->AddTextTarget(7, QStringLiteral("127.0.0.1"), first.port(), QStringLiteral("Status")));
    QVERIFY(scanner->AddTextTarget(8, QStringLiteral("127.0.0.1"), second.port(), QStringLiteral("Status")));
    TTCPNode node;
    QVERIFY(runOnce(*scanner, node));
    // Targets keep the order they were added: index 1 is the second target, tag 8.
    QVERIFY(scanner->GetTarget(1, node));
    QCOMPARE(node.Tag, 8);
    QCOMPARE(node.Answer, QByteArray("two"));
    QVERIFY(scanner->GetTarget(0, node));
    QCOMPARE(node.Answer, QByteArray("one"));
    QVERIFY(!scanner->GetTarget(2, node));
    QCOMPARE(rec->results, 2);
}

void TestStatusPortScanner::targetsOnlyWhileIdle()
{
    // Adding a target makes no connection, so an unresolvable host such as "h" is accepted.
    QVERIFY(scanner->AddTextTarget(1, QStringLiteral("h"), 1, QStringLiteral("Status")));
    // A target is refused if its tag matches an existing one, or if its host and port together
    // match one; differing only in port is enough.
    QVERIFY(!scanner->AddTextTarget(1, QStringLiteral("other"), 2, QStringLiteral("Status"))); // same tag
    QVERIFY(!scanner->AddTextTarget(2, QStringLiteral("h"), 1, QStringLiteral("x"))); // same host and port
    QVERIFY(scanner->AddTextTarget(2, QStringLiteral("h"), 2, QStringLiteral("x")));
    QCOMPARE(scanner->targetCount(), 2);
    TTCPNode node;
    QVERIFY(scanner->GetTarget(0, node));
    QCOMPARE(node.Request, QByteArray("Status"));
    // A target not yet probed reads as stUnknown, and its Request holds the text as bytes.
    QCOMPARE(node.Result, stUnknown);

    scanner->ClearTargets();
    QCOMPARE(scanner->targetCount(), 0);
    // Port 0 never starts connecting, so the scanner stays busy until stopped.
    QVERIFY(scanner->AddTextTarget(1, QStringLiteral("127.0.0.1"), 0, QStringLiteral("Status")));
    scanner->Start();
    // While a run is in progress, adding and clearing targets both fail.
    QVERIFY(!scanner->AddTextTarget(3, QStringLiteral("127.0.0.1"), 3, QStringLiteral("Status")));
    QVERIFY(!scanner->ClearTargets());
    scanner->Stop();
    // Stop does not finish at once; the state returns to idle some time later.
    QTRY_COMPARE_WITH_TIMEOUT(scanner->State(), quint8(spsIdle), 2000);
    QVERIFY(scanner->ClearTargets());
}

void TestStatusPortScanner::emptyList()
{
    scanner->Start();
    // With no targets, the scanner goes from Discovery Start straight back to Idle.
    QTRY_COMPARE_WITH_TIMEOUT(rec->states, (QList<int> { 1, 0 }), 2000);
    QCOMPARE(scanner->State(), quint8(spsIdle));
}

void TestStatusPortScanner::unstartableConnectEndsOnStop()
{
    // With an empty host the connection never starts, so the scanner stays in spsConnect until
    // stopped; the target keeps stUnknown, and the run still ends through Discovery End.
    QVERIFY(scanner->AddTextTarget(0, QString(), 7300, QStringLiteral("Status")));
    scanner->Start();
    QTest::qWait(200);
    QCOMPARE(scanner->State(), quint8(spsConnect));
    scanner->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(scanner->State(), quint8(spsIdle), 2000);
    TTCPNode node;
    QVERIFY(scanner->GetTarget(0, node));
    QCOMPARE(node.Result, stUnknown);
    QTRY_COMPARE_WITH_TIMEOUT(rec->states.mid(rec->states.size() - 2), (QList<int> { 7, 0 }), 2000);
}

void TestStatusPortScanner::destructionNeverHangs_data()
{
    QTest::addColumn<bool>("blockOwner");
    QTest::newRow("waiting for an answer") << false;
    QTest::newRow("callback pending on a busy owner") << true;
}

void TestStatusPortScanner::destructionNeverHangs()
{
    QFETCH(bool, blockOwner);
    StatusPort port(StatusPort::Silent);
    // A long wait ensures the scanner is still waiting for an answer when it is destroyed.
    scanner->WaitTimeout = 60000;
    QVERIFY(scanner->AddTextTarget(0, QStringLiteral("127.0.0.1"), port.port(), QStringLiteral("Status")));
    scanner->Start();
    QTRY_COMPARE_WITH_TIMEOUT(scanner->State(), quint8(spsWaitResponse), 5000);
    if (blockOwner) {
        scanner->Stop(); // the scanner now waits for this thread to take the state change
        QThread::msleep(100);
    }
    QElapsedTimer timer;
    timer.start();
    // Destroying the scanner must return within a second in both rows, including when Stop has
    // left a state change pending on this thread.
    scanner.reset();
    QVERIFY(timer.elapsed() < 1000);
    QTest::qWait(50); // nothing left to run against the destroyed scanner
    // Discovery End is never recorded, so no callback reaches the recorder after the scanner is
    // gone.
    QVERIFY(!rec->states.contains(spsDiscoveryEnd));
}

QTEST_GUILESS_MAIN(TestStatusPortScanner)
#include "tst_statusportscanner.moc"

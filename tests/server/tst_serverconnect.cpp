/*
 * Tests TServerConnect, the client session that connects, checks the server's first line, sends
 * queued requests one at a time and reports each step through serverEvent. Most tests run against
 * TAdminServerSim over a seeded TAdminDatabase, through Fixture. Others use TScriptedServer, a
 * bare loopback QTcpServer with hooks per connection and per request line, or TDripServer, which
 * replays a recorded answer in fixed pieces and may close partway through. Notifications are
 * recorded as "state:code:value" text and compared as whole lists, so both their order and their
 * count are checked. TLogCapture swaps the Qt message handler to collect rm.* log output.
 */
#include "../admin/AdminDump.h"
#include "AdminDatabase.h"
#include "AdminServerSim.h"
#include "Commands.h"
#include "FetchAll.h"
#include "MidWare.h"
#include "RecordStream.h"
#include "ServerConnect.h"
#include "Zlib.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Shared by the simulator, the scripted servers and the sessions, so requests are accepted unless
// a test sets another password.
const QString Password = QStringLiteral("sim-secret");

// Removes the blanks before QByteArray::fromHex so that expected bytes can be written as
// space-separated pairs.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A seeded simulator on an ephemeral loopback port and a session pointed at it, recording every
// notification as its status-log text.
class Fixture
{
public:
    // tune runs after the defaults, so a test can change any option. Port 0 lets the system choose
    // a free port, which is read back with sim->port(). A database or listen failure aborts the
    // whole run through qFatal.
    explicit Fixture(const std::function<void(TAdminSimOptions &)> &tune = {})
    {
        QString error;
        if (!db.open(QString(), &error) || !db.seedDemo(&error))
            qFatal("database: %s", qPrintable(error));
        TAdminSimOptions options;
        options.port = 0;
        options.password = Password;
        if (tune)
            tune(options);
        sim = std::make_unique<TAdminServerSim>(db, options);
        if (!sim->listen(&error))
            qFatal("listen: %s", qPrintable(error));
        session.Host = QStringLiteral("127.0.0.1");
        session.Port = sim->port();
        session.Password = Password;
        // The recorder captures this, so events land in this fixture's list until attach replaces
        // the receiver.
        QObject::connect(&session, &TServerConnect::serverEvent,
            [this](TServerState state, const QString &code, qint32 value) {
                events.append(ServerStateText(state) + QLatin1Char(':') + code + QLatin1Char(':')
                    + QString::number(value));
            });
    }

    // Processes events until at least count notifications have arrived or ms runs out. Tests then
    // compare the full list, which catches any extras.
    bool waitForEvents(qsizetype count, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return events.size() >= count; }, ms);
    }

    // db is declared before sim, so it exists when sim is built from it in the constructor body
    // and is destroyed after it.
    TAdminDatabase db;
    std::unique_ptr<TAdminServerSim> sim;
    TServerConnect session;
    QStringList events;
};

// A server on loopback that plays a script for every connection: `onConnection` gets the socket
// at once, `onRequest` every request line received.
class TScriptedServer
{
public:
    TScriptedServer()
    {
        // Port 0 lets the system pick a free loopback port; attach reads it back with
        // serverPort().
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("listen: %s", qPrintable(server.errorString()));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One signal can stand for several queued connections, so the loop drains them all.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Held as QPointer, so an entry reads null once its socket has been deleted.
                sockets.append(socket);
                if (onConnection)
                    onConnection(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // pending is one buffer for all sockets of this server, so the line splitting
                    // assumes one client talking at a time.
                    pending += socket->readAll();
                    qsizetype lf;
                    // Lines are cut at LF only, so the CR of a CR LF stays at the end of the line
                    // handed to onRequest. Every line counts as a request, answered or not.
                    while ((lf = pending.indexOf('\n')) >= 0) {
                        const QByteArray line = pending.left(lf);
                        pending.remove(0, lf + 1);
                        ++requests;
                        if (onRequest)
                            onRequest(socket, line);
                    }
                });
            }
        });
    }

    // A session pointed at the server, recording its notifications as status-log lines instead of
    // whoever recorded them before (a fixture's session moves to this server).
    void attach(TServerConnect &session, QStringList &events)
    {
        session.Host = QStringLiteral("127.0.0.1");
        session.Port = server.serverPort();
        session.Password = Password;
        // Every receiver of serverEvent is dropped first, so a fixture's recorder stops and only
        // the given list grows from here on.
        QObject::disconnect(&session, &TServerConnect::serverEvent, nullptr, nullptr);
        QObject::connect(&session, &TServerConnect::serverEvent,
            [&events](TServerState state, const QString &code, qint32 value) {
                events.append(ServerStateText(state) + QLatin1Char(':') + code + QLatin1Char(':')
                    + QString::number(value));
            });
    }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> sockets;
    QByteArray pending;
    int requests = 0;
    // By default the accepted first line is sent at once; tests replace this to send other first
    // lines.
    std::function<void(QTcpSocket *)> onConnection
        = [](QTcpSocket *socket) { socket->write("RM7300SRV5\r\n"); };
    // Empty by default: request lines are counted but never answered, which the answer timeout
    // tests rely on.
    std::function<void(QTcpSocket *, const QByteArray &)> onRequest;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed sends the same bytes on every run, so a failure can be reproduced.
    QRandomGenerator generator(18);
    for (char &c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// The simulator's whole answer line to a fetch, read over a plain socket.
QByteArray fetchAnswerLine(quint16 port)
{
    // Waits for the first line end, sends a fetch built by buildRequest, then waits for a second
    // line end. It returns everything after the first line, that is the answer with its CR LF, or
    // an empty array if either wait runs out after 10 s.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray received;
    auto lineEnds = [&](int count) {
        return QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                // The count covers everything received so far, so 2 means the first line plus the
                // answer.
                return received.count('\n') >= count;
            },
            10000);
    };
    if (!lineEnds(1))
        return {};
    socket.write(TServerConnect::buildRequest(rm::FetchAllCode, Password, nullptr));
    if (!lineEnds(2))
        return {};
    return received.sliced(received.indexOf('\n') + 1);
}

// Serves one answer line to every request, `piece` bytes per turn of the event loop.
class TDripServer : public TScriptedServer
{
public:
    TDripServer(const QByteArray &line, qsizetype piece, qsizetype closeAfter = -1)
    {
        // A 0 ms interval fires once per pass of the event loop, so each piece goes out in its own
        // turn.
        QObject::connect(&drip, &QTimer::timeout, &drip, [this, piece, closeAfter] {
            // Stops when the client is gone, the answer is fully sent, or the cut point is
            // reached. The client is disconnected only when a cut point was given, so without one
            // the connection stays open after the full answer.
            if (!client || sent >= answer.size() || (closeAfter >= 0 && sent >= closeAfter)) {
                drip.stop();
                if (client && closeAfter >= 0)
                    client->disconnectFromHost();
                return;
            }
            // With a 100-byte answer, pieces of 7 and a cut at 50, the writes are seven of 7 bytes
            // and one of 1 byte. On the next tick sent is 50, so the server disconnects.
            const qsizetype end = closeAfter >= 0 ? std::min(closeAfter, answer.size()) : answer.size();
            const qsizetype size = std::min(piece, end - sent);
            client->write(answer.sliced(sent, size));
            client->flush();
            sent += size;
        });
        // Each request restarts the answer from byte 0 on the socket that sent it.
        onRequest = [this, line](QTcpSocket *socket, const QByteArray &) {
            answer = line;
            sent = 0;
            client = socket;
            drip.start(0);
        };
    }
    QTimer drip;
    QByteArray answer;
    qsizetype sent = 0;
    QPointer<QTcpSocket> client;
};

// Collects the messages of the rm.* logging categories while it lives.
class TLogCapture
{
public:
    TLogCapture()
    {
        // The handler is a plain function with no context, so the list is reached through a static
        // pointer. Only one capture can be active at a time.
        s_lines = &lines;
        m_previous = qInstallMessageHandler(&TLogCapture::handle);
    }
    ~TLogCapture()
    {
        // Restores the previous handler and clears the filter rules, so a debug rule set during a
        // test does not affect later tests.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }

    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages outside the rm.* categories are dropped and not passed on to the previous
        // handler.
        if (s_lines && context.category && QByteArrayView(context.category).startsWith("rm."))
            s_lines->append(QString::fromLatin1(context.category) + QLatin1Char(' ') + message);
    }

    static inline QStringList *s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestServerConnect : public QObject
{
    Q_OBJECT
private slots:
    void goldenFetchRequest();
    void goldenUserUpdateRequest();
    void requestLogHidesSecrets();
    void connectAndFetch();
    void wrongBanner_data();
    void wrongBanner();
    void refusedPort();
    void refusalsAreClassified_data();
    void refusalsAreClassified();
    void backToBackRequests_data();
    void backToBackRequests();
    void requestsWhileConnectingWaitForBanner();
    void closeBeforeAnswer();
    void wrongPassword();
    void badDataKeepsSession_data();
    void badDataKeepsSession();
    void unreadableAnswerClosesOnce_data();
    void unreadableAnswerClosesOnce();
    void garbageGivesOneFault();
    void unknownEchoedCode();
    void disconnectIdleGivesOneClose();
    void serverIdleClose();
    void silentServerCanBeLeft();
    void bannerTimeout();
    void answerTimeout();
    void answerTimeoutCountsFromLastByte();
    void timeoutWhileOwnerWaits();
    void longBannerRefused_data();
    void longBannerRefused();
    void invalidPort();
    void answerInSmallPieces();
    void closeInsideAnswer_data();
    void closeInsideAnswer();
};

void TestServerConnect::goldenFetchRequest()
{
    // These are the same bytes as the plain request row of the MidWare tests: with no data,
    // buildRequest sends only the password record.
    QCOMPARE(TServerConnect::buildRequest(QStringLiteral("ADMING"), QStringLiteral("pw"), nullptr).toHex(' '),
        hex("41 44 4D 49 4E 47 20 7F 12 14 70 77 12 14 14 0D 0A").toHex(' '));
}

void TestServerConnect::goldenUserUpdateRequest()
{
    TUser user;
    user.ID = 7;
    user.UID = QStringLiteral("u");
    user.Name = QStringLiteral("N");
    TRecordStream record = UserRecord(user);
    QVERIFY(record.ok());
    // UserRecord writes every field in a fixed layout, including unset ones, so the whole stream
    // is compared byte for byte.
    QCOMPARE(record.Stream.toHex(' '),
        hex("02 00 01 00 49 44 37 03 00 01 00 55 49 44 75 05 00 01 00 55 4e 41 4d 45 4e 05 00 00 00 55 49 4e"
            " 46 4f 04 00 00 00 55 47 53 4d 06 00 00 00 55 45 4d 41 49 4c 09 00 08 00 55 44 54 45 58 50 49 52"
            " 45 00 00 00 00 00 00 00 00")
            .toHex(' '));
    // The same stream XORed with "ab" from its first byte.
    const QByteArray scrambled
        = hex("63 62 60 62 28 26 56 61 61 63 61 37 28 26 14 67 61 63 61 37 2f 23 2c 27 2f"
              " 67 61 62 61 37 28 2c 27 2d 65 62 61 62 34 25 32 2f 67 62 61 62 34 27 2c 23"
              " 28 2e 68 62 69 62 34 26 35 27 39 32 28 30 24 62 61 62 61 62 61 62 61");

    QByteArray data = record.Stream;
    const QByteArray line
        = TServerConnect::buildRequest(QStringLiteral("ADMINUE"), QStringLiteral("ab"), &data);
    QCOMPARE(data.toHex(' '), scrambled.toHex(' ')); // the caller's stream is scrambled in place

    // Only the start and the end are fixed bytes. The compressed blob in between is checked by
    // decoding the line back.
    const QByteArray head = hex("41 44 4D 49 4E 55 45 20 7F 12 14 61 62 12 7F 54 31");
    const QByteArray tail = hex("12 14 14 0D 0A");
    QVERIFY(line.startsWith(head));
    QVERIFY(line.endsWith(tail));
    mw::TRecords records;
    // chopped(2) removes the CR LF before splitLine. The buffer must give one record of two
    // fields, the second of them a blob.
    QVERIFY(mw::decodeBuffer(mw::splitLine(line.chopped(2)).buffer, records));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].size(), 2);
    QCOMPARE(records[0][1].type, int(mw::mwBlob));
    QByteArray inflated;
    QVERIFY(rm::zlibInflate(records[0][1].data, inflated, 1000));
    // The blob inflates to the scrambled stream, so the request carries the stream scrambled first
    // and compressed after.
    QCOMPARE(inflated.toHex(' '), scrambled.toHex(' '));
}

void TestServerConnect::requestLogHidesSecrets()
{
    TUser user;
    user.ID = 1;
    user.UID = QStringLiteral("logged-uid");
    user.Name = QStringLiteral("Logged User");
    const QByteArray record = UserRecord(user).Stream;

    // Off by default: nothing of the session's reaches the log.
    {
        // The capture is created before the fixture, so it outlives it and catches everything the
        // session logs.
        TLogCapture log;
        Fixture f;
        QByteArray data = record;
        f.session.SendRequest(rm::UserUpdateCode, &data);
        QVERIFY(f.waitForEvents(2));
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
    }

    TLogCapture log;
    // Enables the debug output of rm.server; the capture's destructor removes the rule again.
    QLoggingCategory::setFilterRules(QStringLiteral("rm.server.debug=true"));
    Fixture f;
    QByteArray data = record;
    f.session.SendRequest(rm::UserUpdateCode, &data);
    QVERIFY(f.waitForEvents(2));
    const QString all = log.lines.join(QLatin1Char('\n'));
    // The log names the request and its record size, but never its contents.
    QVERIFY2(all.contains(QStringLiteral("request ADMINUE queued: %1 record bytes").arg(record.size())),
        qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("answer ADMINUE status")), qPrintable(all));
    // The request line carries the server password and the scrambled record.
    QVERIFY(!all.contains(Password));
    QVERIFY(!all.contains(user.UID));
    QVERIFY(!all.contains(user.Name));
    // After SendRequest, data holds the scrambled stream, so its hex must not appear in the log
    // either.
    QVERIFY(!all.contains(QString::fromLatin1(data.toHex())));
}

void TestServerConnect::connectAndFetch()
{
    Fixture f;
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    // A fetch on a new session gives exactly two notifications: Connected with an empty code, then
    // Ready with the echoed code and status 200.
    QCOMPARE(f.events, QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Ready:ADMING:200") }));
    QCOMPARE(f.session.State(), ssReady);
    QCOMPARE(f.session.LastCode(), QStringLiteral("ADMING"));
    QVERIFY(f.session.IsConnected());

    // The containers are handed over as a unique_ptr. Their counts are checked against the
    // database tables, while devices and ports are checked against fixed values.
    const std::unique_ptr<TAdminData> taken = f.session.takeAnswerData();
    QVERIFY(taken);
    const TAdminData &data = *taken;
    QCOMPARE(data.Users.Count(), f.db.count(QStringLiteral("users")));
    QCOMPARE(data.Devices.Count(), 20);
    QCOMPARE(data.Groups.Count(), f.db.count(QStringLiteral("groups")));
    QCOMPARE(data.Rules.Count(), f.db.count(QStringLiteral("rules")));
    QCOMPARE(data.Templates.Count(), f.db.count(QStringLiteral("templates")));
    QCOMPARE(data.TemplateRules.Count(), f.db.count(QStringLiteral("template_rules")));
    int members = 0;
    for (const auto &group : data.Groups)
        members += group->MemberCount();
    QCOMPARE(members, f.db.count(QStringLiteral("memberships")));
    QCOMPARE(data.Users.Items(0)->Name, QStringLiteral("Ivan Petrov"));
    QCOMPARE(data.Devices.Items(0)->IP, QStringLiteral("127.0.0.1"));
    QCOMPARE(data.Devices.Items(0)->DataPort, 7301);
    QCOMPARE(data.Devices.Items(19)->StatusPort, 7420);
}

void TestServerConnect::wrongBanner_data()
{
    // Each first line differs from the accepted one by a blank, by case, by text or by being
    // empty, so the match must be exact.
    QTest::addColumn<QByteArray>("banner");
    QTest::newRow("trailing blank") << QByteArray("RM7300SRV5 ");
    QTest::newRow("lower case") << QByteArray("rm7300srv5");
    QTest::newRow("library default") << QByteArray("Welcome to MidWare server");
    QTest::newRow("empty line") << QByteArray();
}

void TestServerConnect::wrongBanner()
{
    QFETCH(QByteArray, banner);
    Fixture f([&](TAdminSimOptions &o) { o.banner = banner; });
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(4));
    QCOMPARE(f.events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Wrong Server::0"),
            QStringLiteral("Close::0"), QStringLiteral("Request Fail:E:10004") }));
    // The wait gives any stray request time to reach the simulator before it is checked that none
    // did.
    QTest::qWait(50);
    QCOMPARE(f.sim->requestCount(), 0);
    QVERIFY(!f.session.isOpen());
}

void TestServerConnect::refusedPort()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TServerConnect session;
    QStringList events;
    QObject::connect(&session, &TServerConnect::serverEvent, [&](TServerState s, const QString &c, qint32 v) {
        events.append(ServerStateText(s) + QLatin1Char(':') + c + QLatin1Char(':') + QString::number(v));
    });
    session.Host = QStringLiteral("127.0.0.1");
    session.Port = port;
    session.Password = Password;
    session.SendRequest(rm::FetchAllCode);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 5000);
    // No Connected event comes first: the failed connect is reported, then the waiting request
    // fails.
    QCOMPARE(events,
        QStringList({ QStringLiteral("Connect Failed:E:0"), QStringLiteral("Request Fail:E:10061") }));
    QVERIFY(!session.isOpen());
}

void TestServerConnect::refusalsAreClassified_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    // Every change code is forced to 201, 202 and 203, and the fetch to 400. Each must end as
    // Request Fail with that code and status, never as Ready.
    for (const QString &code : rm::ChangeCodes()) {
        for (int status : { 201, 202, 203 })
            QTest::addRow("%s %d", qPrintable(code), status) << code << status;
    }
    QTest::newRow("ADMING 400") << rm::FetchAllCode << 400;
}

void TestServerConnect::refusalsAreClassified()
{
    QFETCH(QString, code);
    QFETCH(int, status);
    Fixture f([&](TAdminSimOptions &o) { o.forcedStatus.insert(code, status); });
    // The explicit length keeps the embedded zero bytes, which a plain C string would cut off.
    QByteArray data("\x02\x00\x01\x00ID0", 7);
    f.session.SendRequest(code, code == rm::FetchAllCode ? nullptr : &data);
    QVERIFY(f.waitForEvents(2));
    QCOMPARE(f.events.last(), QStringLiteral("Request Fail:%1:%2").arg(code).arg(status));
    QCOMPARE(f.session.LastCode(), code);
}

void TestServerConnect::backToBackRequests_data()
{
    QTest::addColumn<bool>("async");
    QTest::newRow("synchronous server") << false;
    QTest::newRow("asynchronous server") << true;
}

void TestServerConnect::backToBackRequests()
{
    QFETCH(bool, async);
    // Delayed answers keep the first request on the wire while the second one is queued, with both
    // the synchronous and the asynchronous simulator.
    Fixture f([&](TAdminSimOptions &o) {
        o.async = async;
        o.answerDelayMs = 30;
    });
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    const int usersBefore = f.db.count(QStringLiteral("users"));

    TUser user;
    user.UID = QStringLiteral("00000000000000000000000000000000000000ff");
    user.Name = QStringLiteral("Back To Back");
    QByteArray stream = UserRecord(user).Stream;
    f.session.SendRequest(QStringLiteral("ADMINUA"), &stream);
    f.session.SendRequest(rm::FetchAllCode);
    // Neither request has been answered yet, so both count as pending.
    QCOMPARE(f.session.pendingRequests(), 2);
    QVERIFY(f.waitForEvents(4));
    // Answers are reported in the order the requests were sent, and the fetch after the add sees
    // the new user.
    QCOMPARE(f.events.mid(2),
        QStringList({ QStringLiteral("Ready:ADMINUA:200"), QStringLiteral("Ready:ADMING:200") }));
    QCOMPARE(f.db.count(QStringLiteral("users")), usersBefore + 1);
    const std::unique_ptr<TAdminData> data = f.session.takeAnswerData();
    QVERIFY(data);
    QCOMPARE(data->Users.Count(), usersBefore + 1);
}

void TestServerConnect::requestsWhileConnectingWaitForBanner()
{
    // The first line is held back 100 ms, so all three requests are queued before it and go out in
    // order after it.
    Fixture f([](TAdminSimOptions &o) { o.bannerDelayMs = 100; });
    f.session.SendRequest(rm::FetchAllCode);
    f.session.SendRequest(QStringLiteral("NOSUCH"));
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(4));
    // NOSUCH is answered 401 with the code echoed; it is reported under that code.
    QCOMPARE(f.events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Ready:ADMING:200"),
            QStringLiteral("Request Fail:NOSUCH:401"), QStringLiteral("Ready:ADMING:200") }));
    // NOSUCH reached the simulator, which answered it, so an unknown code does not stop the
    // requests behind it.
    QCOMPARE(f.sim->requestCount(), 3);
}

void TestServerConnect::closeBeforeAnswer()
{
    Fixture f([](TAdminSimOptions &o) { o.closeAfter = 1; });
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(3));
    // The connection closes after the first line but before any answer, and the waiting fetch
    // fails.
    QCOMPARE(f.events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Close::0"),
            QStringLiteral("Request Fail:E:10004") }));
    QVERIFY(!f.session.isOpen());
}

void TestServerConnect::wrongPassword()
{
    Fixture f;
    f.session.Password = QStringLiteral("not the password");
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    // The refusal is reported under the echoed code. Since no answer was ever accepted, the
    // stream, the fetch data and the containers all stay empty.
    QCOMPARE(f.events.last(), QStringLiteral("Request Fail:ADMING:601"));
    QVERIFY(f.session.AnswerStream().isEmpty());
    QVERIFY(f.session.fetchData().isEmpty());
    QVERIFY(!f.session.takeAnswerData());
}

void TestServerConnect::badDataKeepsSession_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("corrupt zlib") << QStringLiteral("zlib");
    QTest::newRow("no data field") << QStringLiteral("nodata");
}

void TestServerConnect::badDataKeepsSession()
{
    // A well-framed answer whose data cannot be unpacked: the stream is still in step.
    QFETCH(QString, kind);
    Fixture f;
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    const QList<QByteArray> good = f.session.fetchData();
    QVERIFY(!good.isEmpty());
    QVERIFY(f.session.takeAnswerData());

    // options() is read by the simulator for later answers, so setting corrupt spoils only the
    // next answer.
    f.sim->options().corrupt = kind;
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(3));
    // The answer's data is bad but its framing is intact. The request fails, the session stays
    // connected, and the data of the earlier good answer stays.
    QCOMPARE(f.events.last(), QStringLiteral("Request Fail:E:%1").arg(int(seBadData)));
    QCOMPARE(f.session.State(), ssRequestFail);
    QVERIFY(!f.session.lastErrorText().isEmpty());
    QCOMPARE(f.session.fetchData(), good);
    QVERIFY(!f.session.takeAnswerData());
    QVERIFY(f.session.IsConnected());

    f.sim->options().corrupt.clear();
    // The next fetch on the same connection succeeds, which shows the line stream stayed in step.
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(4));
    QCOMPARE(f.events.last(), QStringLiteral("Ready:ADMING:200"));
}

void TestServerConnect::unreadableAnswerClosesOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("status not a number") << QStringLiteral("status");
    QTest::newRow("broken record buffer") << QStringLiteral("buffer");
}

void TestServerConnect::unreadableAnswerClosesOnce()
{
    // A line that is not an answer: nothing after it can be trusted. One fault, the connection
    // closed, the requests behind it failed.
    QFETCH(QString, kind);
    Fixture f;
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    const QList<QByteArray> good = f.session.fetchData();
    QVERIFY(f.session.takeAnswerData());

    f.sim->options().corrupt = kind;
    f.session.SendRequest(rm::FetchAllCode);
    f.session.SendRequest(rm::FetchAllCode);
    // The spoiled answer gives one fault, then the connection fails and the second fetch fails
    // with it. The wait afterwards catches any later extra notification.
    QVERIFY(f.waitForEvents(5));
    QTest::qWait(50);
    QCOMPARE(f.events.mid(2),
        QStringList({ QStringLiteral("Request Fail:E:%1").arg(int(seBadAnswer)), QStringLiteral("Fail:E:0"),
            QStringLiteral("Request Fail:E:10004") }));
    QVERIFY(!f.session.lastErrorText().isEmpty());
    QCOMPARE(f.session.fetchData(), good);
    QVERIFY(!f.session.takeAnswerData());
    QVERIFY(!f.session.isOpen());
    QCOMPARE(f.session.pendingRequests(), 0);
}

void TestServerConnect::garbageGivesOneFault()
{
    // A megabyte of random bytes as the answer holds thousands of "lines".
    TScriptedServer server;
    // A megabyte of random bytes holds thousands of line ends. The session must report one fault
    // and close, not one fault per line.
    server.onRequest
        = [](QTcpSocket *socket, const QByteArray &) { socket->write(randomBytes(1024 * 1024)); };
    TServerConnect session;
    QStringList events;
    server.attach(session, events);
    session.SendRequest(rm::FetchAllCode);
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("Fail:E:0")), 10000);
    QTest::qWait(200);
    QCOMPARE(events,
        QStringList({ QStringLiteral("Connected::0"),
            QStringLiteral("Request Fail:E:%1").arg(int(seBadAnswer)), QStringLiteral("Fail:E:0") }));
    QVERIFY(!session.isOpen());
}

void TestServerConnect::unknownEchoedCode()
{
    // A server that answers 200 to a code the console does not know.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        socket->write("RM7300SRV5\r\n");
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // Any received line end triggers the answer, which echoes a code the session never
            // sent.
            if (socket->readAll().contains('\n'))
                socket->write(mw::answerLine(200, { mw::TRecord { mw::TField { "ADMINXX" } } }));
        });
    });
    TServerConnect session;
    QStringList events;
    QObject::connect(&session, &TServerConnect::serverEvent, [&](TServerState s, const QString &c, qint32 v) {
        events.append(ServerStateText(s) + QLatin1Char(':') + c + QLatin1Char(':') + QString::number(v));
    });
    session.Host = QStringLiteral("127.0.0.1");
    session.Port = server.serverPort();
    session.Password = Password;
    session.SendRequest(rm::FetchAllCode);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 5000);
    // The status is 200, yet the echoed code matches no request, so it is reported as Request Fail
    // under that code.
    QCOMPARE(events.last(), QStringLiteral("Request Fail:ADMINXX:200"));
}

void TestServerConnect::disconnectIdleGivesOneClose()
{
    Fixture f;
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    // Disconnecting an idle session gives one Close and no request failures, since nothing was
    // pending.
    f.session.Disconnect();
    QTest::qWait(50);
    QCOMPARE(f.events.mid(2), QStringList({ QStringLiteral("Close::0") }));
    QVERIFY(!f.session.IsConnected());
    // A new request opens a new connection and checks the banner again.
    f.session.SendRequest(rm::FetchAllCode);
    // A new request opens a new connection: Connected and Ready follow the Close.
    QVERIFY(f.waitForEvents(5));
    QCOMPARE(
        f.events.mid(3), QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Ready:ADMING:200") }));
}

void TestServerConnect::serverIdleClose()
{
    // The simulator closes the connection after one idle second; the session reports a single
    // Close.
    Fixture f([](TAdminSimOptions &o) { o.idleTimeoutSeconds = 1; });
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    QVERIFY(f.waitForEvents(3, 5000));
    QTest::qWait(50);
    QCOMPARE(f.events.mid(2), QStringList({ QStringLiteral("Close::0") }));
}

void TestServerConnect::silentServerCanBeLeft()
{
    // The first line is held back 60 s, so the session sits connected without it.
    Fixture f([](TAdminSimOptions &o) { o.bannerDelayMs = 60000; });
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(1));
    QTest::qWait(100);
    QCOMPARE(f.events, QStringList({ QStringLiteral("Connected::0") }));
    QVERIFY(f.session.isOpen());
    f.session.Disconnect();
    // The events are checked right after Disconnect, with no wait, so Close and the request
    // failure are emitted from inside that call.
    QCOMPARE(
        f.events.mid(1), QStringList({ QStringLiteral("Close::0"), QStringLiteral("Request Fail:E:10004") }));
    QCOMPARE(f.session.pendingRequests(), 0);
}

void TestServerConnect::bannerTimeout()
{
    Fixture f([](TAdminSimOptions &o) { o.bannerDelayMs = 60000; });
    // After 300 ms without a first line the session fails, and each of the two queued requests
    // fails with the same value.
    f.session.BannerTimeout = 300;
    f.session.SendRequest(rm::FetchAllCode);
    f.session.SendRequest(QStringLiteral("ADMINUE"));
    QVERIFY(f.waitForEvents(4, 10000));
    QTest::qWait(50);
    QCOMPARE(f.events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Fail:E:10060"),
            QStringLiteral("Request Fail:E:10060"), QStringLiteral("Request Fail:E:10060") }));
    QVERIFY2(f.session.lastErrorText().contains(QStringLiteral("identification")),
        qPrintable(f.session.lastErrorText()));
    QVERIFY(!f.session.isOpen());
    QCOMPARE(f.session.pendingRequests(), 0);
}

void TestServerConnect::answerTimeout()
{
    TScriptedServer server; // takes requests, answers none
    TServerConnect session;
    QStringList events;
    server.attach(session, events);
    // Only the first request goes out. When its 300 ms run out, the session fails and both
    // requests fail with it, and the error text names the request that waited.
    session.AnswerTimeout = 300;
    session.SendRequest(rm::FetchAllCode);
    session.SendRequest(rm::FetchAllCode);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 4, 10000);
    QTest::qWait(50);
    QCOMPARE(events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Fail:E:10060"),
            QStringLiteral("Request Fail:E:10060"), QStringLiteral("Request Fail:E:10060") }));
    QVERIFY2(session.lastErrorText().contains(QStringLiteral("ADMING")), qPrintable(session.lastErrorText()));
    QCOMPARE(server.requests, 1); // one request on the wire at a time
    QVERIFY(!session.isOpen());
}

void TestServerConnect::answerTimeoutCountsFromLastByte()
{
    // The answer takes three times the bound to arrive, a few bytes at a time.
    TScriptedServer server;
    // The answer goes out 8 bytes per tick, with an interval chosen so the whole line takes about
    // 3 s. For a 264-byte line that is 34 ticks of 88 ms each.
    QTimer drip;
    QByteArray rest;
    QPointer<QTcpSocket> client;
    QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
        if (client)
            client->write(rest.left(8));
        // The bytes are removed even when the client is gone, so the timer always stops.
        rest.remove(0, 8);
        if (rest.isEmpty())
            drip.stop();
    });
    server.onRequest = [&](QTcpSocket *socket, const QByteArray &) {
        rest = mw::answerLine(
            200, { mw::TRecord { mw::TField { "ADMINUE" }, mw::TField { QByteArray(240, 'x') } } });
        client = socket;
        drip.start(3000 / int(rest.size() / 8 + 1));
    };
    TServerConnect session;
    QStringList events;
    server.attach(session, events);
    session.AnswerTimeout = 1000;
    QByteArray data("\x02\x00\x01\x00ID0", 7);
    session.SendRequest(QStringLiteral("ADMINUE"), &data);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 15000);
    // The answer takes three times the 1000 ms bound, yet it succeeds because every byte that
    // arrives restarts the bound.
    QCOMPARE(events.last(), QStringLiteral("Ready:ADMINUE:200"));
    QVERIFY(session.IsConnected());
}

void TestServerConnect::timeoutWhileOwnerWaits()
{
    // The owner runs a modal loop inside a notification (an error box) after asking for more; the
    // bound runs out inside that loop, and the session closes under the owner's feet. The socket
    // it was called from may not be freed before the owner returns.
    TScriptedServer server;
    // Only NOSUCH is answered. The fetch sent from inside the handler gets no answer, so its 100
    // ms bound runs out during the one-second nested loop.
    server.onRequest = [](QTcpSocket *socket, const QByteArray &line) {
        if (line.startsWith("NOSUCH"))
            socket->write(mw::answerLine(401, { mw::TRecord { mw::TField { "NOSUCH" } } }));
    };
    TServerConnect session;
    QStringList events;
    server.attach(session, events);
    session.AnswerTimeout = 100;
    bool waited = false;
    bool socketOutlivedBox = false;
    QPointer<QTcpSocket> socket;
    // After the recording subscriber of attach(): the event is recorded before the box runs.
    QObject::connect(&session, &TServerConnect::serverEvent, [&](TServerState, const QString &code, qint32) {
        if (code == QLatin1String("NOSUCH") && !waited) {
            waited = true;
            // The session's socket is looked up as a child object of the session.
            socket = session.findChild<QTcpSocket *>();
            session.SendRequest(rm::FetchAllCode);
            QEventLoop box;
            QTimer::singleShot(1000, &box, &QEventLoop::quit);
            box.exec();
            // True only if the socket survived the whole nested loop, even though the session
            // closed inside it.
            socketOutlivedBox = !socket.isNull();
        }
    });
    session.SendRequest(QStringLiteral("NOSUCH"));
    QTRY_VERIFY_WITH_TIMEOUT(waited && events.size() >= 4, 10000);
    QTest::qWait(100);
    QCOMPARE(events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Request Fail:NOSUCH:401"),
            QStringLiteral("Fail:E:10060"), QStringLiteral("Request Fail:E:10060") }));
    QVERIFY(!session.isOpen());
    // The socket whose signal the owner's box ran under goes only after the box has returned.
    QVERIFY(socketOutlivedBox);
    // Once the handler has returned, the socket is freed.
    QTRY_VERIFY_WITH_TIMEOUT(socket.isNull(), 5000);
}

void TestServerConnect::longBannerRefused_data()
{
    QTest::addColumn<QByteArray>("first");
    // A 300-byte first line and a 4 MiB first line with no end are both refused as a wrong server,
    // and no request is sent.
    QTest::newRow("a long first line") << QByteArray(300, 'R') + "\r\n";
    QTest::newRow("a first line without end") << QByteArray(4 * 1024 * 1024, 'R');
}

void TestServerConnect::longBannerRefused()
{
    QFETCH(QByteArray, first);
    TScriptedServer server;
    server.onConnection = [first](QTcpSocket *socket) { socket->write(first); };
    TServerConnect session;
    QStringList events;
    server.attach(session, events);
    session.SendRequest(rm::FetchAllCode);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 4, 10000);
    QCOMPARE(events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Wrong Server::0"),
            QStringLiteral("Close::0"), QStringLiteral("Request Fail:E:10004") }));
    QVERIFY2(session.lastErrorText().contains(QStringLiteral("longer than 256")),
        qPrintable(session.lastErrorText()));
    QCOMPARE(server.requests, 0);
}

void TestServerConnect::invalidPort()
{
    TServerConnect session;
    QStringList events;
    QObject::connect(&session, &TServerConnect::serverEvent, [&](TServerState s, const QString &c, qint32 v) {
        events.append(ServerStateText(s) + QLatin1Char(':') + c + QLatin1Char(':') + QString::number(v));
    });
    session.Host = QStringLiteral("127.0.0.1");
    // 70000 lies outside the TCP port range.
    session.Port = 70000;
    session.SendRequest(rm::FetchAllCode);
    QVERIFY(events.isEmpty()); // reported from the event loop, never from inside SendRequest
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 5000);
    QCOMPARE(events,
        QStringList({ QStringLiteral("Connect Failed:E:0"), QStringLiteral("Request Fail:E:10049") }));
}

// A fetch answer that arrives a few bytes at a time decodes to the same containers as the same
// answer arriving in one piece.
void TestServerConnect::answerInSmallPieces()
{
    Fixture f;
    // The simulator's real answer is recorded once. It is then replayed through TDripServer, first
    // whole and then in 3-byte pieces.
    const QByteArray line = fetchAnswerLine(f.sim->port());
    QVERIFY(line.endsWith("\r\n"));
    QByteArray dumps[2];
    TFetchResult results[2];
    // A piece of line.size() sends the whole line in a single write.
    const qsizetype pieces[2] = { line.size(), 3 };
    for (int i = 0; i < 2; ++i) {
        TDripServer server(line, pieces[i]);
        TServerConnect session;
        QStringList events;
        server.attach(session, events);
        session.SendRequest(rm::FetchAllCode);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 60000);
        QCOMPARE(events.last(), QStringLiteral("Ready:ADMING:200"));
        const std::unique_ptr<TAdminData> data = session.takeAnswerData();
        QVERIFY(data);
        QCOMPARE(data->Devices.Count(), 20);
        // dump turns the containers into comparable text, so the two runs can be checked for
        // equality.
        dumps[i] = dump(*data);
        results[i] = session.answerResult();
    }
    QCOMPARE(dumps[1], dumps[0]);
    QCOMPARE(results[1].Fields, results[0].Fields);
    QCOMPARE(results[1].Added, results[0].Added);
}

void TestServerConnect::closeInsideAnswer_data()
{
    QTest::addColumn<double>("share");
    QTest::newRow("inside the status") << 0.0;
    QTest::newRow("inside the data") << 0.5;
    QTest::newRow("before the line end") << 1.0;
}

// The server closes in the middle of an answer: the request fails, no containers are handed over
// and the data of the last good answer stays.
void TestServerConnect::closeInsideAnswer()
{
    QFETCH(double, share);
    Fixture f;
    const QByteArray line = fetchAnswerLine(f.sim->port());
    QVERIFY(!line.isEmpty());
    // share 0 still sends 1 byte, 0.5 sends half the line, and 1.0 sends everything but the CR LF.
    // For a 1000-byte line the cuts are 1, 500 and 998.
    const qsizetype cut
        = share >= 1.0 ? line.size() - 2 : std::max<qsizetype>(1, qsizetype(line.size() * share));
    f.session.SendRequest(rm::FetchAllCode);
    QVERIFY(f.waitForEvents(2));
    QVERIFY(f.session.takeAnswerData());
    const QList<QByteArray> good = f.session.fetchData();

    TDripServer server(line, 7, cut);
    TServerConnect &session = f.session;
    // Disconnecting and clearing first means the drip server's connection starts a fresh list at
    // Connected. attach then moves the recorder onto f.events.
    session.Disconnect();
    f.events.clear();
    server.attach(session, f.events);
    session.SendRequest(rm::FetchAllCode);
    QTRY_COMPARE_WITH_TIMEOUT(f.events.size(), 3, 30000);
    QTest::qWait(50);
    QCOMPARE(f.events,
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Close::0"),
            QStringLiteral("Request Fail:E:10004") }));
    QVERIFY(!session.takeAnswerData());
    // The cut answer replaces nothing: the fetch data of the last good answer is still there.
    QCOMPARE(session.fetchData(), good);
    QCOMPARE(session.pendingRequests(), 0);
}

QTEST_GUILESS_MAIN(TestServerConnect)
#include "tst_serverconnect.moc"

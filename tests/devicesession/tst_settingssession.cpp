/*
 * Drives a settings session through acquisition against simulated receivers and hand-made loopback
 * peers, and checks the status texts, colours, end reasons, sends and debug lines it announces.
 * Each test builds a Setup from a receiver configuration or fault. It may point the device's ports
 * at a refusing port, a silent or scripted QTcpServer, or a Flooder thread, then starts the
 * session and waits for an acquisition state. The normal path runs over several firmware versions.
 * Other cases cover busy and unreachable receivers, serial mismatches, refused logins, dropped
 * links, failed connections, messages injected through DevicePacket, buffer overrun and shutdown
 * from every state.
 */
#include "SessionFixture.h"

#include "DeviceMessages.h"
#include "SettingsSections.h"
#include "StatusLogLine.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <thread>

using namespace rm;
using namespace sessiontest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound in ms for each wait; qWaitFor returns as soon as its condition holds.
constexpr int Wait = 10000;

// One session against one simulated receiver, both in this thread.
struct Setup
{
    // connections is declared after sim and built from it, so it is listening before listen and
    // counts every data connection the simulator accepts.
    explicit Setup(const TReceiverConfig &config)
        : sim(config)
        , connections(sim)
    {
        listening = sim.listen();
        session = std::make_unique<TSettingsSession>();
        makeFast(*session);
        recorder = std::make_unique<Recorder>(*session);
        session->Device()->SetConfig(paramsOf(sim));
        session->Attach();
    }
    // Reports only whether the simulator listens; each test waits for states separately.
    bool start()
    {
        session->Start();
        return listening;
    }
    bool waitForState(int state, int ms = Wait)
    {
        return QTest::qWaitFor([&] { return session->acquisitionState() == state; }, ms);
    }
    // A passing state (connecting, say) may be over before a check sees it: seen once is enough.
    bool waitForStateSeen(int state, int ms = Wait)
    {
        // states records every stateChanged value, so a state that has already been left still
        // counts.
        return QTest::qWaitFor([&] { return recorder->states.contains(state); }, ms);
    }

    // Declared first, so it outlives the session and the recorder, which are destroyed before it.
    TReceiverSim sim;
    ConnectionCounter connections;
    bool listening = false;
    std::unique_ptr<TSettingsSession> session;
    std::unique_ptr<Recorder> recorder;
};

// A peer on its own thread that sends frames without pause from the moment it is connected,
// whether or not anybody reads them, until it is stopped or the link is gone.
class Flooder
{
public:
    // port stays -1 until the thread has listened, then holds the port, or 0 when listening
    // failed. The constructor spins until then, so the thread's reference to this local is never
    // used after the constructor returns.
    Flooder()
    {
        std::atomic<int> port { -1 };
        m_thread = std::thread([this, &port] {
            QTcpServer server;
            // Port 0 lets the system choose a free port.
            port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
            // If nobody connects within Wait, the thread ends and no flood starts.
            if (!server.waitForNewConnection(Wait))
                return;
            QTcpSocket *socket = server.nextPendingConnection();
            // Frames of an unknown code: taken from the wire, dropped by the session.
            QByteArray chunk;
            // 64 frames, each a length byte of 63 followed by 63 bytes of 0x7f, which makes 64
            // bytes per frame and 4096 bytes per write.
            for (int i = 0; i < 64; ++i)
                chunk += QByteArray(1, char(63)) + QByteArray(63, char(0x7f));
            while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
                // Each pass waits at most 50 ms for the write so that m_stop is checked often. It
                // also reads and drops whatever the session sent.
                socket->write(chunk);
                socket->waitForBytesWritten(50);
                socket->waitForReadyRead(0);
                socket->readAll();
            }
        });
        while (port < 0)
            QThread::msleep(1);
        m_port = quint16(port);
    }
    // Setting m_stop ends the loop within one pass; when no client ever connected, join waits for
    // the thread to give up after Wait.
    ~Flooder()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    quint16 m_port = 0;
};

} // namespace

class TestSettingsSession : public QObject
{
    Q_OBJECT

private slots:
    void normalPath_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("push");
        // Each listed firmware gets a receiver that pushes its sections; one extra row has the
        // session request them instead.
        for (const char *v : { "02.07.00", "02.08.01", "04.05.00", "04.06.00", "05.01.00" })
            QTest::addRow("%s", v) << QString::fromLatin1(v) << true;
        QTest::newRow("04.06.00 on request") << u"04.06.00"_s << false;
    }
    void normalPath()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, push);
        TReceiverConfig config = receiver(firmware);
        config.pushSections = push;
        Setup s(config);
        // The settings are shown for the firmware the receiver has, never for an unknown one.
        bool versionAtReady = false;
        // Captured at the moment acReady is announced, because versionKnown and GatesApplied could
        // also become true only later.
        connect(s.session.get(), &TSettingsSession::stateChanged, s.session.get(), [&](int state) {
            if (state == acReady)
                versionAtReady = s.session->versionKnown() && s.session->GatesApplied();
        });
        QVERIFY(s.start());
        QVERIFY2(s.waitForState(acReady), qPrintable(s.recorder->texts().join(u" | ")));
        QVERIFY(versionAtReady);
        Recorder &rec = *s.recorder;
        QVERIFY2(rec.inOrder(
                     { u"Idle"_s, u"Request Status"_s, u"Wait Status"_s, u"Check Status"_s, u"Device Ready"_s,
                         u"Connecting"_s, u"Connected"_s, u"Authenticated"_s, u"Settings Received"_s }),
            qPrintable(rec.texts().join(u" | ")));
        // Sections that come by themselves may all be in before the first step after the login.
        if (!push)
            QVERIFY(rec.inOrder({ u"Authenticated"_s, u"Acquire Settings"_s, u"Request Settings (2)"_s }));
        // No request round beyond the first numbered one was needed.
        QVERIFY(!rec.texts().contains(u"Request Settings (3)"_s));
        // A finished acquisition ends on a green status.
        QCOMPARE(rec.statuses.last().background, clGreen);
        QCOMPARE(s.session->devStatus(), u"Device Status: Idle, Serial: RM730001"_s);
        QVERIFY(s.session->editing());
        QCOMPARE(s.session->authState(), asAuthenticated);
        QVERIFY(s.session->statusPortAnswer());
        QCOMPARE(s.session->statusPortAnswer()->serial, u"RM730001"_s);

        // Every section the firmware has, as the receiver holds it; the gates dropped the rest.
        const TFirmware fw = TFirmware::fromVersion(firmware);
        QVERIFY(QTest::qWaitFor([&] { return s.session->GatesApplied(); }, Wait));
        TRemoteSettings &settings = s.session->settings();
        QStringList names;
        // Each section's Working data must equal the simulator's copy byte for byte, and the names
        // must match the firmware's section list in order.
        for (int i = 0; i < settings.Count(); ++i) {
            names.append(settings.SectionAt(i)->Name);
            QCOMPARE(settings.SectionAt(i)->Working, s.sim.section(settings.SectionAt(i)->Name));
        }
        QCOMPARE(names, sectionNamesFor(fw));
        // Nothing was edited, so upload stays off.
        QVERIFY(!s.session->uploadEnabled());

        // The status page: version, network and status as the receiver reported them.
        QVERIFY(QTest::qWaitFor(
            [&] { return s.session->view().Text(lbMAC) != u"MAC: ?\?-?\?-?\?-?\?-?\?-?\?"_s; }, Wait));
        const TStatusView &view = s.session->view();
        QVERIFY(view.Text(lbCVer).startsWith(firmware + u".2611 - "_s));
        QVERIFY(view.TestEnabled && view.ResetEnabled && view.FormatEnabled);
        // Which parts of the status page appear follows the firmware gates.
        QCOMPARE(view.ChangeWanVisible, gateWanChange(fw));
        QCOMPARE(view.StatusLogPage, gateStatusLog(fw));
        QCOMPARE(view.Text(lbIP), u"IP: 127.0.0.1"_s);
        QCOMPARE(view.Text(lbGSMPresent), u"Status: Active"_s);
        QCOMPARE(view.Text(lbFanSpeed).startsWith(u"Speed: "_s), gateFanBlock(fw));
        // Without a fan block, the speed label reads Not Present instead of a speed.
        if (!gateFanBlock(fw))
            QCOMPARE(view.Text(lbFanSpeed), u"Not Present"_s);

        // Keep-alive once a cycle, with the time it was sent.
        QVERIFY(QTest::qWaitFor([&] { return rec.sentCodes().count(mcKeepAlive) >= 2; }, Wait));
        QVERIFY(view.Text(lbUTC).startsWith(u"UTC: "_s));

        // What the debug page got.
        QVERIFY(rec.debug.contains(u"SPS: Connect to Status Port"_s));
        QVERIFY(rec.debug.contains(u"SPS: Wait Status Response"_s));
        QVERIFY(rec.debug.contains(u"DS:Idle"_s));
        QVERIFY(rec.debug.contains(u"DS:Settings Received"_s));
        QVERIFY(rec.debug.contains(u"Settings 1 Received"_s));
        QVERIFY(rec.debug.contains(u"Settings 4.49 Received"_s));
        // The state's debug line appears exactly once, not once per status.
        QCOMPARE(rec.debug.count(u"DS:Device Ready"_s), 1);
        // The receiver logs three lines at the login where it has a status log.
        QCOMPARE(s.session->StatusLog().Count(), gateStatusLog(fw) ? 3 : 0);
        // A single data connection, so nothing reconnected along the way.
        QCOMPARE(s.connections.count, 1);
    }

    void settingsRequestRounds()
    {
        TReceiverConfig config = receiver();
        // The receiver never sends its sections, so every request round runs out.
        config.fault = rfNoSections;
        Setup s(config);
        QVERIFY(s.start());
        // A longer bound than Wait, because all the request rounds must time out first.
        QVERIFY(s.waitForState(acStopped, 20000));
        Recorder &rec = *s.recorder;
        QStringList wanted { u"Authenticated"_s, u"Acquire Settings"_s };
        // The numbered announcements run from 2 to 6, and round 7 is checked to be absent.
        for (int round = 2; round <= 6; ++round)
            wanted.append(u"Request Settings (%1)"_s.arg(round));
        wanted << u"Disconnected"_s << u"Disconnected - Settings Request Fail"_s;
        QVERIFY2(rec.inOrder(wanted), qPrintable(rec.texts().join(u" | ")));
        QVERIFY(!rec.texts().contains(u"Request Settings (7)"_s));
        QCOMPARE(rec.statuses.last().background, clBlue);
        QCOMPARE(rec.statuses.last().textColour, clWhite);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeSettingsRequestFail);
        QCOMPARE(s.session->authState(), asNone);
        QVERIFY(!s.session->editing());

        // Each round asks for the settings, then for the IF mute section after the pause.
        QList<Recorder::Sent> requests;
        for (const Recorder::Sent &sent : std::as_const(rec.sent)) {
            if (sent.code == mcSettingsRequest || sent.code == mcIfMute)
                requests.append(sent);
        }
        // Ten sends: five pairs of a settings request followed by an IF mute request.
        QCOMPARE(requests.size(), 10);
        for (int i = 0; i < 10; i += 2) {
            QCOMPARE(requests[i].code, quint8(mcSettingsRequest));
            QCOMPARE(requests[i + 1].code, quint8(mcIfMute));
            // The two sends of a pair lie at least RequestPause apart, less 5 ms of timer slack.
            QVERIFY(requests[i + 1].at - requests[i].at >= s.session->RequestPause - 5);
            // The pause does not hold up the window: the event loop runs in between.
            QVERIFY(requests[i + 1].turn > requests[i].turn);
        }
    }

    void busy_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("monitor") << 2 << u"Monitor Mode"_s;
        QTest::newRow("SNMP") << 5 << u"SNMP Mode"_s;
        // Mode 7 has no name but still counts as busy.
        QTest::newRow("beyond the table") << 7 << u"Unknown Mode (7)"_s;
    }
    void busy()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        TReceiverConfig config = receiver();
        config.mode = quint8(mode);
        Setup s(config);
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acDeviceBusy));
        // Waits to confirm that the state stays busy instead of moving on.
        QTest::qWait(300);
        QCOMPARE(s.session->acquisitionState(), int(acDeviceBusy));
        QCOMPARE(s.session->devStatus(), u"Device Status: "_s + name);
        QCOMPARE(s.recorder->texts().last(), u"Device Busy!"_s);
        QCOMPARE(s.recorder->statuses.last().background, clRed);
        QCOMPARE(s.recorder->statuses.last().textColour, clYellow);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeBusy);
        // A busy receiver is never connected to: no connecting state and no data connection.
        QVERIFY(!s.recorder->states.contains(acConnecting));
        QCOMPARE(s.connections.count, 0);
        // The state holds its text without filling the debug page.
        QCOMPARE(s.recorder->debug.count(u"DS:Device Busy!"_s), 1);
    }

    void statusPortSerialMismatch()
    {
        TReceiverConfig config = receiver();
        config.fault = rfWrongSerial;
        Setup s(config);
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acUnreachable));
        QTest::qWait(300);
        // The serial from the status port differs from the description's, so the device is
        // reported unreachable and the data port is never tried.
        QCOMPARE(s.session->devStatus(), u"Device Status: Idle, Serial: RM73000X, Serial Mismatch!"_s);
        QCOMPARE(s.recorder->texts().last(), u"Device Unreachable!"_s);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeStatusSerialMismatch);
        QCOMPARE(s.session->End().Serial, u"RM73000X"_s);
        QCOMPARE(s.connections.count, 0);
    }

    void unreachableStatusPort()
    {
        Setup s(receiver());
        const THeldPort refusing;
        // The status port is pointed at the held port before Start, so the probe cannot connect
        // and the end status is stUnableToConnect.
        s.session->Device()->Config()->StatusPort = refusing.port();
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acUnreachable));
        QCOMPARE(s.session->devStatus(), u"Device Status: Unreachable!"_s);
        QVERIFY(
            QTest::qWaitFor([&] { return s.recorder->texts().last() == u"Device Unreachable!"_s; }, Wait));
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeUnreachable);
        QCOMPARE(s.session->End().Status, stUnableToConnect);
        QCOMPARE(s.connections.count, 0);
    }

    // The scanner retries a connect that cannot even start without end; the check does not wait
    // for it for ever.
    void statusPortCheckIsBounded()
    {
        Setup s(receiver());
        // Bounds the check at 1 s, although the scanner keeps retrying.
        s.session->StatusProbeTimeout = 1000;
        // An address the IPv4 socket cannot use: every connect fails at once.
        s.session->Device()->Config()->Address = u"::1"_s;
        QVERIFY(s.start());
        // acWaitStatus comes first, and the timeout then moves the session on to acUnreachable.
        QVERIFY(s.waitForState(acWaitStatus));
        QVERIFY(s.waitForState(acUnreachable));
        QCOMPARE(s.session->devStatus(), u"Device Status: Unreachable!"_s);
        QCOMPARE(s.connections.count, 0);
    }

    void statusPortAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("devStatus");
        QTest::addColumn<int>("state");
        // A 5-byte answer is too short; the devStatus text reports its byte count.
        QTest::newRow("short") << QByteArray("\x00RM73", 5)
                               << u"Device Status: Unreadable Answer (5 bytes)!"_s << int(acUnreachable);
        QTest::newRow("never") << QByteArray() << u"Device Status: Unreachable!"_s << int(acUnreachable);
    }
    // A status port that answers too little, or nothing at all, ends the check in bounded time.
    void statusPortAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, devStatus);
        QFETCH(int, state);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Each connection drops what the session sends and replies with the row's answer, or with
        // nothing when the answer is empty.
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                socket->readAll();
                if (!answer.isEmpty())
                    socket->write(answer);
            });
        });
        Setup s(receiver());
        s.session->Device()->Config()->StatusPort = server.serverPort();
        QVERIFY(s.start());
        QVERIFY(s.waitForState(state));
        QCOMPARE(s.session->devStatus(), devStatus);
        QCOMPARE(s.connections.count, 0);
    }

    void dataPortSerialMismatch()
    {
        TReceiverConfig config = receiver();
        config.fault = rfWrongSerial;
        Setup s(config);
        // Skipping the status port check leaves the serial to be compared on the data port.
        s.session->CheckStatusPort = false;
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acStopped));
        // No status port answer comes before it, so the text starts with the comma.
        QCOMPARE(s.session->devStatus(), u", Serial Mismatch!"_s);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeSerialMismatch);
        QVERIFY(!s.recorder->texts().contains(u"Authenticated"_s));
        // The password is never sent to a receiver with the wrong serial.
        QVERIFY(!s.recorder->sentCodes().contains(mcPassword));
        QCOMPARE(s.recorder->texts().last(), u"Disconnected"_s);
    }

    void loginRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("background");
        // A wrong password shows on red; the other refusal reasons show on blue.
        QTest::newRow("wrong password")
            << u"password=other"_s << u"Disconnected - Wrong Password!"_s << clRed;
        QTest::newRow("GSM") << u"fault=refuse:4"_s << u"Disconnected - GSM Session underway!"_s << clBlue;
        QTest::newRow("SNMP") << u"fault=refuse:5"_s << u"Disconnected - SNMP Session underway!"_s << clBlue;
        QTest::newRow("unknown") << u"fault=refuse:6"_s << u"Disconnected - Unknown Reason!"_s << clBlue;
        QTest::newRow("sequence") << u"fault=refuse:7"_s
                                  << u"Disconnected - Incorrect Authentication Sequence"_s << clBlue;
    }
    void loginRefused()
    {
        QFETCH(QString, option);
        QFETCH(QString, text);
        QFETCH(quint32, background);
        TReceiverConfig config = receiver();
        // Each row's option string is applied to the configuration, and parsing must succeed.
        QVERIFY(receiverConfigFromOption(option, config, nullptr));
        Setup s(config);
        // The console logs in with the password on record, which the receiver does not share.
        s.session->Device()->Config()->Password = u"demo01"_s;
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acStopped));
        const Recorder &rec = *s.recorder;
        // The refusal reason follows a plain Disconnected.
        QVERIFY2(
            rec.inOrder({ u"Connected"_s, u"Disconnected"_s, text }), qPrintable(rec.texts().join(u" | ")));
        QCOMPARE(rec.statuses.last().text, text);
        QCOMPARE(rec.statuses.last().background, background);
        QCOMPARE(rec.statuses.last().textColour, clWhite);
        QVERIFY(!rec.texts().contains(u"Authenticated"_s));
        QCOMPARE(s.session->authState(), asNone);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeLoginRefused);
        QVERIFY(!s.session->editing());
    }

    void linkDroppedAfterLogin()
    {
        TReceiverConfig config = receiver();
        // With this fault the link ends after the login has been accepted.
        config.fault = rfDropMidFrame;
        Setup s(config);
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acStopped));
        QVERIFY(s.recorder->inOrder({ u"Authenticated"_s, u"Disconnected"_s }));
        QCOMPARE(s.recorder->texts().last(), u"Disconnected"_s);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeLinkLost);
        // End keeps the login state the session had when the link went.
        QCOMPARE(s.session->End().Auth, asAuthenticated);
        QVERIFY(!s.session->editing());
        // The version was never learned before the link ended.
        QVERIFY(!s.session->versionKnown());
        // Nothing more is asked of a receiver that is gone.
        const int sent = int(s.recorder->sent.size());
        QTest::qWait(400);
        QCOMPARE(int(s.recorder->sent.size()), sent);
    }

    void linkDroppedAfterSettings()
    {
        Setup s(receiver());
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acReady));
        // A reset makes the receiver close the link.
        QVERIFY(s.session->Send(encodeRequest(mcReset)));
        QVERIFY(s.waitForState(acStopped));
        QCOMPARE(s.recorder->texts().last(), u"Disconnected"_s);
        QVERIFY(!s.session->editing());
        // Keep-alives stop with the link. With KeepAliveInterval at 100 ms, 400 ms spans four
        // intervals without one.
        const int keepAlives = int(s.recorder->sentCodes().count(mcKeepAlive));
        QTest::qWait(400);
        QCOMPARE(int(s.recorder->sentCodes().count(mcKeepAlive)), keepAlives);
    }

    void connectionFailures_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("refused") << true
                                 << QStringList { u"Connecting"_s, u"Unable to Connect!"_s,
                                        u"Disconnected - Connection Timeout!"_s, u"Disconnected"_s };
        // Port 0 is rejected before any connect, and only the address error is shown.
        QTest::newRow("no port") << false << QStringList { u"Invalid Address or Port!"_s };
    }
    void connectionFailures()
    {
        QFETCH(bool, refused);
        QFETCH(QStringList, texts);
        Setup s(receiver());
        s.session->CheckStatusPort = false;
        const THeldPort refusing;
        s.session->Device()->Config()->DataPort = refused ? refusing.port() : 0;
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acStopped));
        QVERIFY(QTest::qWaitFor([&] { return s.recorder->texts().last() == texts.last(); }, Wait));
        QVERIFY2(s.recorder->inOrder(texts), qPrintable(s.recorder->texts().join(u" | ")));
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeConnectFailed);
        // No second round of attempts starts after the connection gave up.
        QTest::qWait(500);
        QCOMPARE(s.recorder->texts().last(), texts.last());
    }

    // Messages handed straight to the session, as the device session would.
    void messagesWhileAuthenticated()
    {
        Setup s(receiver(u"04.06.00"_s));
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acReady));
        TDev *dev = s.session->Device();
        const qsizetype sentBefore = s.recorder->sent.size();
        // With only 3 of the five frames handed over, the delivery result and the last frame are
        // not read, so the Primary icon stays hidden below.
        s.session->DevicePacket(dev,
            frames({ encodeSerial(u"RM730001"), encodeStatusLogLine(u"T042 05.03.14  12:00:00  test"),
                encodeStatusLogLine(u"R042 05.03.14  12:00:09  Primary Email: OK"),
                encodeDeliveryResults({ dbPrimaryMail, 535, 0 }), QByteArray("\x63", 1) }),
            3);
        // Only the count handed over is read.
        QVERIFY(s.recorder->debug.contains(u"Get Serial While Authenticated!"_s));
        QVERIFY(QTest::qWaitFor([&] { return s.recorder->sent.size() > sentBefore; }, Wait));
        // A serial while authenticated makes the session log in again, so a password send follows.
        QVERIFY(s.recorder->sentCodes().mid(sentBefore).contains(mcPassword));
        const TStatusLogEntry *test = s.session->StatusLog().FindByKey(42);
        QVERIFY(test);
        // The result line shares key 42 with the test line, so its text becomes that entry's
        // DeliveryReport.
        QCOMPARE(test->DeliveryReport, u"Primary Email: OK"_s);
        QVERIFY(!s.session->view().Primary.Visible);

        // Handed over on its own, the delivery result now shows the Primary icon and its label.
        s.session->DevicePacket(dev, frames({ encodeDeliveryResults({ dbPrimaryMail, 535, 0 }) }), 1);
        QVERIFY(s.session->view().Primary.Visible);
        QCOMPARE(s.session->view().Text(lbMail1), u"Primary Email: OK"_s);
        // A serial hides the reply icons again.
        s.session->DevicePacket(dev, frames({ encodeSerial(u"RM730001") }), 1);
        QVERIFY(!s.session->view().Primary.Visible);
    }

    // A second accepted login clears the version texts; no firmware gate may then be decided on
    // the empty version.
    void secondLoginForgetsTheVersion()
    {
        Setup s(receiver(u"05.01.00"_s));
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acReady));
        QVERIFY(QTest::qWaitFor([&] { return s.session->GatesApplied(); }, Wait));
        // A long status interval keeps the simulator's own statuses away during the checks, so
        // only the injected status is seen.
        s.sim.config().statusIntervalMs = 60000;
        TDev *dev = s.session->Device();
        s.session->DevicePacket(dev, frames({ encodeAuthResult(2) }), 1);
        QVERIFY(!s.session->versionKnown());
        QVERIFY(s.session->mainVersion().isEmpty());
        const qsizetype sentBefore = s.recorder->sent.size();
        TStatusMessage status;
        status.gsmState = 12;
        s.session->DevicePacket(dev, frames({ encodeStatus(status) }), 1);
        // With the version unknown, the status leaves the SNMP and IFM sections in place and a
        // version request goes out.
        QVERIFY(s.session->settings().HasSection(u"SNMP"_s));
        QVERIFY(s.session->settings().HasSection(u"IFM"_s));
        QVERIFY(s.recorder->sentCodes().mid(sentBefore).contains(mcVersion));
    }

    // A peer that sends faster than the window takes its messages ends the link; the status bar
    // keeps the reason after "Disconnected".
    void receiveBufferOverrun()
    {
        Flooder flood;
        QVERIFY(flood.port() != 0);
        Setup s(receiver());
        s.session->CheckStatusPort = false;
        s.session->Device()->Config()->DataPort = flood.port();
        // Small queue bounds of four packets or 4096 bytes, so a single 4096-byte write from the
        // Flooder already reaches the byte bound.
        s.session->Connection()->MaxQueuedPackets = 4;
        s.session->Connection()->MaxQueuedBytes = 4096;
        QVERIFY(s.start());
        // acAcquiring may pass quickly, so seen once is enough.
        QVERIFY(s.waitForStateSeen(acAcquiring));
        // The window is busy elsewhere for a while: the frames pile up past the bound.
        QThread::msleep(300);
        QVERIFY(s.waitForState(acStopped));
        QVERIFY(QTest::qWaitFor(
            [&] { return s.recorder->texts().last() == QLatin1String(BufferOverrunText); }, Wait));
        QVERIFY2(s.recorder->inOrder({ u"Connected"_s, u"Disconnected"_s, QLatin1String(BufferOverrunText) }),
            qPrintable(s.recorder->texts().join(u" | ")));
        QCOMPARE(s.recorder->statuses.last().background, clRed);
        QCOMPARE(s.recorder->statuses.last().textColour, clWhite);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeLinkLost);
        // The end status tells the overrun apart from other link losses.
        QCOMPARE(s.session->End().Status, stBufferOverrun);
        QVERIFY(!s.session->editing());
        // The reason stays; nothing reconnects.
        QTest::qWait(300);
        QCOMPARE(s.recorder->texts().last(), QLatin1String(BufferOverrunText));
    }

    // A status too short to read, while the version is unknown, changes no label and still asks
    // for the version.
    void shortStatusBeforeTheVersion()
    {
        Setup s(receiver(u"04.06.00"_s));
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acReady));
        s.sim.config().statusIntervalMs = 60000;
        TDev *dev = s.session->Device();
        // A second accepted login: the version is unknown again.
        s.session->DevicePacket(dev, frames({ encodeAuthResult(2) }), 1);
        QVERIFY(!s.session->versionKnown());
        const TStatusView before = s.session->view();
        const qsizetype sentBefore = s.recorder->sent.size();
        // Half a status, StatusLength / 2 bytes, is too short to read.
        QByteArray shortStatus = encodeStatus(TStatusMessage {}).left(StatusLength / 2);
        s.session->DevicePacket(dev, frames({ shortStatus }), 1);
        // No label changed: the view compares equal to the copy taken before.
        QVERIFY(s.session->view() == before);
        QVERIFY(QTest::qWaitFor(
            [&] { return s.recorder->sentCodes().mid(sentBefore).contains(mcVersion); }, Wait));
        QVERIFY(QTest::qWaitFor([&] { return s.session->versionKnown(); }, Wait));
    }

    void messagesBeforeLoginAreDropped()
    {
        Setup s(receiver());
        const TStatusView before = s.session->view();
        // Start was never called, so there is no login, and the timer, the log line and the
        // section frame are all dropped.
        s.session->DevicePacket(s.session->Device(),
            frames({ encodeRelativeTimer(8640000), encodeStatusLogLine(u"S001 05.03.14  12:00:00  x"),
                encodeSectionMessages({ { u"3"_s, QByteArray(76, 'x') } }).value(0) }),
            3);
        QVERIFY(s.session->view() == before);
        QCOMPARE(s.session->StatusLog().Count(), 0);
        QVERIFY(!s.session->settings().FindSection(u"3"_s)->Received);
    }

    void incompatibleFirmware()
    {
        // A firmware the session does not accept ends the acquisition with an
        // incompatible-hardware text.
        Setup s(receiver(u"01.09.00"_s));
        QVERIFY(s.start());
        QVERIFY(s.waitForState(acStopped));
        QCOMPARE(s.recorder->texts().last(), u"Disconnected - Incompatible Hardware!"_s);
        QCOMPARE(s.recorder->statuses.last().background, clBlue);
        QCOMPARE(s.session->End().Kind, TAcquisitionEnd::aeIncompatible);
    }

    // Ending the session never waits, whatever it is doing, and nothing is announced afterwards.
    void shutdownInEveryState_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("mute");
        QTest::newRow("idle") << QString() << int(acIdle) << false;
        // Only this row points the status port at the silent server, so the session stays waiting
        // for an answer.
        QTest::newRow("waiting for the status port") << QString() << int(acWaitStatus) << true;
        QTest::newRow("connecting") << QString() << int(acConnecting) << false;
        QTest::newRow("logging in") << u"fault=silent"_s << int(acAcquiring) << false;
        QTest::newRow("requesting") << u"fault=no-sections"_s << int(acAcquiring) << false;
        QTest::newRow("busy") << u"mode=3"_s << int(acDeviceBusy) << false;
        QTest::newRow("unreachable") << u"fault=wrong-serial"_s << int(acUnreachable) << false;
        QTest::newRow("stopped") << u"fault=refuse:3"_s << int(acStopped) << false;
        QTest::newRow("ready") << QString() << int(acReady) << false;
    }
    void shutdownInEveryState()
    {
        QFETCH(QString, option);
        QFETCH(int, state);
        QFETCH(bool, mute);
        TReceiverConfig config = receiver();
        QVERIFY(receiverConfigFromOption(option, config, nullptr));
        // A status port that takes the request and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        Setup s(config);
        if (mute)
            s.session->Device()->Config()->StatusPort = silent.serverPort();
        QVERIFY(s.start());
        // For idle, shutdown follows Start at once, without a wait.
        if (state != acIdle)
            QVERIFY(s.waitForStateSeen(state));
        // The spy is attached only now, so it counts only announcements made after shutdown.
        QSignalSpy statuses(s.session.get(), &TSettingsSession::statusChanged);
        QElapsedTimer clock;
        clock.start();
        s.session->shutdown();
        // shutdown must return within 3 s; on failure the elapsed time is printed.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(300);
        QCOMPARE(statuses.count(), 0);
        s.session.reset();
        // Destroying the session must leave the simulator with no open sessions.
        QVERIFY(QTest::qWaitFor([&] { return s.sim.sessionCount() == 0; }, Wait));
    }
};

QTEST_GUILESS_MAIN(TestSettingsSession)
#include "tst_settingssession.moc"

/*
 * Tests the receiver simulator end to end over loopback TCP. A minimal Client frames requests with
 * a TPARM7300 automaton and keeps the decoded messages; a test can wait for one message code or
 * gather sections for a fixed time. The tests cover the status-port probe, login and its refusal
 * codes, sections pushed after login or sent on request, and section, WAN and clock writes. They
 * also cover injected faults, and how command-line options and the demo set become receiver
 * configurations whose ports are written into a seeded admin database. Each test starts its own
 * simulator and reads its ports back from it.
 */
#include "AdminDatabase.h"
#include "DeviceMessages.h"
#include "FetchAll.h"
#include "ProtocolAutomata.h"
#include "ReceiverSim.h"
#include "ReceiverSimOptions.h"
#include "SectionFields.h"
#include "StatusPort.h"

#include <QCommandLineParser>
#include <QTcpSocket>
#include <QTest>
#include <QTextStream>

using namespace rm;

namespace {

// A bare console side: frames out, frames in, over a loopback socket.
class Client
{
public:
    explicit Client(quint16 port)
    {
        // Decoded frames arrive through this callback, possibly several per call; only their
        // payloads are kept, in arrival order, for take and sectionsWithin.
        m_automaton.SetOnFrames(TOnFramesEvent(this, [this](const TChangeArray &frames, int count) {
            for (int i = 0; i < count; ++i)
                m_received.append(frames[i].Data);
        }));
        // The socket is the context of the connection, so the handler goes away with the socket.
        // Each chunk read is fed to the automaton, which reports whole frames through the callback
        // above.
        QObject::connect(
            &m_socket, &QTcpSocket::readyRead, &m_socket, [this] { m_automaton.Feed(m_socket.readAll()); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The result is not checked here; a failed connect shows up later as take returning an
        // empty message.
        m_socket.waitForConnected(3000);
    }
    void send(const QByteArray &payload)
    {
        QByteArray frame;
        // The automaton wraps the payload into a wire frame before it is written.
        m_automaton.Encode(payload, frame);
        m_socket.write(frame);
    }
    // Waits until a message with the code has arrived; returns the first one and drops it and
    // everything before it.
    QByteArray take(quint8 code, int timeoutMs = 3000)
    {
        // On timeout nothing is removed and an empty array is returned, which is what the
        // silent-fault check tests for.
        QByteArray found;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < m_received.size(); ++i) {
                    if (messageCode(m_received[i]) == code) {
                        found = m_received[i];
                        // Removing everything up to and including the match keeps later messages
                        // for the next take, but it discards earlier messages of other codes.
                        m_received.remove(0, i + 1);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    QList<TReceivedSection> sectionsWithin(int ms)
    {
        // Waits the full time even if sections arrived early, then decodes every kept message;
        // with 0 ms it takes only what has already arrived.
        QTest::qWait(ms);
        QList<TReceivedSection> out;
        for (const QByteArray &m : std::as_const(m_received))
            out += decodeSections(m);
        m_received.clear();
        return out;
    }
    void login(const QString &password)
    {
        // The serial request must come first, since a password sent before it is refused with code
        // 7, as loginRefusals shows. The login answer is left queued for the caller to take.
        send(encodeRequest(mcSerialRequest));
        take(mcSerial);
        send(encodePassword(password));
    }
    // Public so that tests can watch the connection state, as the dropped-connection fault check
    // does.
    QTcpSocket m_socket;

private:
    TPARM7300 m_automaton;
    QList<QByteArray> m_received;
};

QStringList namesOf(const QList<TReceivedSection> &sections)
{
    QStringList names;
    for (const TReceivedSection &s : sections)
        names.append(s.name);
    return names;
}

} // namespace

class TestReceiverSim : public QObject
{
    Q_OBJECT

private slots:
    void statusProbe()
    {
        // The status port answers a fixed request with a fixed-length reply carrying the
        // configured mode and serial, with no login.
        TReceiverConfig config;
        config.serial = QStringLiteral("RM730042");
        config.mode = 2;
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, sim.statusPort());
        QVERIFY(probe.waitForConnected(3000));
        probe.write(StatusPortRequest);
        QVERIFY(QTest::qWaitFor([&] { return probe.bytesAvailable() >= StatusPortAnswerLength; }, 3000));
        const auto answer = decodeStatusPortAnswer(probe.readAll());
        QVERIFY(answer);
        QCOMPARE(answer->mode, 2);
        QCOMPARE(answer->serial, QStringLiteral("RM730042"));
    }

    void loginAndPushedSections_data()
    {
        QTest::addColumn<QString>("firmware");
        // One row per firmware version. The pushed section list, the size of the fifth section and
        // the fan-block flag in the status all depend on the version.
        for (const char *v : { "02.07.00", "02.08.01", "04.05.00", "04.06.00", "05.01.00" })
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void loginAndPushedSections()
    {
        QFETCH(QString, firmware);
        TReceiverConfig config;
        config.firmware = firmware;
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        Client client(sim.dataPort());
        client.send(encodeRequest(mcSerialRequest));
        QCOMPARE(decodeSerial(client.take(mcSerial)), std::optional<QString>(config.serial));
        client.send(encodePassword(config.password));
        // An accepted login answers 2; refusals use 3 to 7, as loginRefusals checks.
        QCOMPARE(decodeAuthResult(client.take(mcPassword)), std::optional<quint8>(2));
        const QList<TReceivedSection> sections = client.sectionsWithin(300);
        QCOMPARE(namesOf(sections), sectionNamesFor(TFirmware::fromVersion(firmware)));
        // The first pushed section is the general one, which carries the simulator's actual data
        // and status ports and its password.
        const QByteArray general = sections.first().data;
        QCOMPARE(getNumber(general, general::AppPort), int(sim.dataPort()));
        QCOMPARE(getNumber(general, general::StatusPort), int(sim.statusPort()));
        QCOMPARE(getText(general, general::DevicePassword), config.password);
        const QByteArray pass1 = sections[4].data;
        // The fifth section's length depends on whether the firmware has email account options: 20
        // bytes with them, 17 without.
        QCOMPARE(pass1.size(), gateEmailAccountOptions(TFirmware::fromVersion(firmware)) ? 20 : 17);

        client.send(encodeRequest(mcVersion));
        QCOMPARE(decodeVersion(client.take(mcVersion))->mainVersion, firmware);
        // The status message must arrive after the version answer, because take(mcVersion) drops
        // everything received before it.
        const auto status = decodeStatus(client.take(mcStatus), true);
        QVERIFY(status);
        QCOMPARE(status->hasFanBlock, gateFanBlock(TFirmware::fromVersion(firmware)));
    }

    void loginRefusals_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("requestSerial");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        // A wrong password gives 3, and a password without a prior serial request gives 7. With
        // the refuse fault, the simulator answers the chosen code even to the correct password.
        QTest::newRow("wrong password") << QString() << true << QStringLiteral("nope") << 3;
        QTest::newRow("password before serial") << QString() << false << QStringLiteral("demo01") << 7;
        for (int code = 3; code <= 7; ++code)
            QTest::addRow("refuse:%d", code)
                << QStringLiteral("fault=refuse:%1").arg(code) << true << QStringLiteral("demo01") << code;
    }
    void loginRefusals()
    {
        QFETCH(QString, option);
        QFETCH(bool, requestSerial);
        QFETCH(QString, password);
        QFETCH(int, result);
        TReceiverConfig config;
        QString error;
        QVERIFY2(receiverConfigFromOption(option, config, &error), qPrintable(error));
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        Client client(sim.dataPort());
        if (requestSerial) {
            client.send(encodeRequest(mcSerialRequest));
            client.take(mcSerial);
        }
        client.send(encodePassword(password));
        QCOMPARE(decodeAuthResult(client.take(mcPassword)), std::optional<quint8>(quint8(result)));
        // After any refusal, no sections follow within 200 ms.
        QVERIFY(client.sectionsWithin(200).isEmpty());
    }

    void sectionsOnRequestAndWritesKept()
    {
        TReceiverConfig config;
        // With pushing off, sections come only when asked for, so nothing arrives after login.
        config.pushSections = false;
        config.firmware = QStringLiteral("04.07.00"); // SNMP, IF mute and the WAN change
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        Client client(sim.dataPort());
        client.login(config.password);
        QCOMPARE(decodeAuthResult(client.take(mcPassword)), std::optional<quint8>(2));
        QVERIFY(client.sectionsWithin(200).isEmpty());
        client.send(encodeRequest(mcSettingsRequest));
        QStringList names = namesOf(client.sectionsWithin(200));
        // The settings request leaves IFM out even on firmware that has it; IFM comes only from
        // its own request.
        QVERIFY(!names.contains(QStringLiteral("IFM")));
        QVERIFY(names.contains(QStringLiteral("SNMP")));
        client.send(encodeRequest(mcIfMute));
        QCOMPARE(namesOf(client.sectionsWithin(200)), QStringList { QStringLiteral("IFM") });

        QByteArray channel = sim.section(QStringLiteral("4.7"));
        setNumber(channel, channel::Frequency, 10800);
        client.send(encodeSectionWrite(QStringLiteral("4.7"), channel));
        client.send(encodeSectionWrite(QStringLiteral("IFM"), QByteArray("\x00\x20", 2)));
        // Section "3" is 76 bytes long, so this 5-byte write is refused and the stored section
        // keeps its length.
        client.send(encodeSectionWrite(QStringLiteral("3"), QByteArray(5, 'x'))); // wrong length: refused
        client.send(encodeSetWan({ 198, 51, 100, 9 }));
        client.send(encodeSetTime(1700000000));
        // The IFM write, sent after the channel write, is used as the sign that the writes have
        // been handled.
        QVERIFY(QTest::qWaitFor(
            [&] { return sim.section(QStringLiteral("IFM")) == QByteArray("\x00\x20", 2); }, 3000));
        QCOMPARE(sim.section(QStringLiteral("4.7")), channel);
        QCOMPARE(sim.section(QStringLiteral("3")).size(), 76);
        QVERIFY(qAbs(sim.clock().toSecsSinceEpoch() - 1700000000) < 5);
        client.send(encodeRequest(mcNetwork));
        QCOMPARE(ipv4ToText(decodeNetwork(client.take(mcNetwork))->wan), QStringLiteral("198.51.100.9"));
        client.send(encodeRequest(mcSettingsRequest));
        const QList<TReceivedSection> again = client.sectionsWithin(200);
        // Index 17 of the full settings list for this firmware is section 4.7, and it now holds
        // the written frequency.
        QCOMPARE(again[10 + 7].name, QStringLiteral("4.7"));
        QCOMPARE(again[10 + 7].data, channel);
    }

    void testRequestReportsResults()
    {
        TReceiverConfig config;
        config.firmware = QStringLiteral("04.06.00");
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        Client client(sim.dataPort());
        client.login(config.password);
        client.take(mcPassword);
        client.send(encodeTestRequest());
        // A test request is first acknowledged with request state 0. Its delivery results follow
        // later and are given up to 4000 ms instead of the default 3000.
        QCOMPARE(decodeTestStatus(client.take(mcTestStatus))->requestState, 0);
        const auto results = decodeDeliveryResults(client.take(mcDeliveryResults, 4000));
        QVERIFY(results);
        QVERIFY(results->bits & dbSnmpTrap);
        QCOMPARE(results->secondaryReply, 1001);
    }

    void faults()
    {
        TReceiverConfig config;
        // With drop-mid-frame, the simulator closes the connection after login, and nothing
        // already received decodes as a section.
        QVERIFY(receiverConfigFromOption(QStringLiteral("fault=drop-mid-frame"), config, nullptr));
        TReceiverSim dropping(config);
        QVERIFY(dropping.listen());
        Client client(dropping.dataPort());
        client.login(config.password);
        QVERIFY(QTest::qWaitFor(
            [&] { return client.m_socket.state() == QAbstractSocket::UnconnectedState; }, 3000));
        QVERIFY(client.sectionsWithin(0).isEmpty());

        QVERIFY(receiverConfigFromOption(QStringLiteral("fault=silent"), config, nullptr));
        TReceiverSim silent(config);
        QVERIFY(silent.listen());
        Client quiet(silent.dataPort());
        // With silent, a serial request gets no answer within 300 ms.
        quiet.send(encodeRequest(mcSerialRequest));
        QVERIFY(quiet.take(mcSerial, 300).isEmpty());

        QVERIFY(
            receiverConfigFromOption(QStringLiteral("fault=wrong-serial,serial=RM730001"), config, nullptr));
        // With wrong-serial, the configured RM730001 is reported as RM73000X.
        QCOMPARE(TReceiverSim(config).reportedSerial(), QStringLiteral("RM73000X"));
    }

    void startFromCommandLine()
    {
        QObject parent;
        QString out;
        QTextStream stream(&out);
        QList<TReceiverConfig> configs(2);
        QVERIFY(receiverConfigFromOption(
            QStringLiteral("serial=RM730001,firmware=02.07.00"), configs[0], nullptr));
        QVERIFY(receiverConfigFromOption(QStringLiteral("serial=RM730002"), configs[1], nullptr));
        QString error;
        // startReceivers creates each simulator as a child of parent and prints a line naming its
        // serial, firmware and actual ports; the first line is checked exactly.
        QVERIFY2(startReceivers(configs, &parent, stream, nullptr, &error), qPrintable(error));
        const auto receivers = parent.findChildren<TReceiverSim *>();
        QCOMPARE(receivers.size(), 2);
        QVERIFY(out.startsWith(
            QStringLiteral("receiver RM730001 (firmware 02.07.00) listening on data 127.0.0.1:%1 "
                           "status 127.0.0.1:%2\n")
                .arg(receivers[0]->dataPort())
                .arg(receivers[0]->statusPort())));

        // A port in use is reported, not ignored.
        TReceiverConfig clash;
        // A default config given the second receiver's data port cannot listen, and startReceivers
        // returns false with a "cannot listen" error.
        clash.dataPort = receivers[1]->dataPort();
        QVERIFY(!startReceivers({ clash }, &parent, stream, nullptr, &error));
        QVERIFY(error.contains(QStringLiteral("cannot listen")));
    }

    // The demo receivers sit where the seeded database says its devices are.
    void demoReceiversOnTheCommandLine()
    {
        QCommandLineParser parser;
        addReceiverOptions(parser);
        // --demo-receivers gives 20 configs. A --receiver naming a demo serial changes that entry
        // in place, while TEST0001 is new and is appended, making 21.
        QVERIFY(parser.parse({ QStringLiteral("rm7300sim"), QStringLiteral("--demo-receivers"),
            QStringLiteral("--receiver"), QStringLiteral("serial=RM730003,fault=refuse:4"),
            QStringLiteral("--receiver"), QStringLiteral("serial=TEST0001") }));
        QList<TReceiverConfig> configs;
        QString error;
        QVERIFY2(receiverConfigsFromParser(parser, configs, &error), qPrintable(error));
        QCOMPARE(configs.size(), 21);
        QCOMPARE(configs[0].serial, QStringLiteral("RM730001"));
        QCOMPARE(configs[0].address, QHostAddress(QHostAddress::LocalHost));
        // Demo receivers listen on localhost. The first uses data port 7301 and status port 7401,
        // and RM730003 at index 2 keeps data port 7303 after its fault is added.
        QCOMPARE(configs[0].dataPort, 7301);
        QCOMPARE(configs[0].statusPort, 7401);
        QCOMPARE(configs[0].password, QStringLiteral("demo01"));
        QStringList firmwares;
        // The first five demo receivers run the same five firmware versions, in the same order, as
        // the rows of loginAndPushedSections.
        for (int i = 0; i < 5; ++i)
            firmwares.append(configs[i].firmware);
        QCOMPARE(
            firmwares.join(QLatin1Char(' ')), QStringLiteral("02.07.00 02.08.01 04.05.00 04.06.00 05.01.00"));
        QCOMPARE(configs[2].fault, rfRefuse);
        QCOMPARE(configs[2].refusal, 4);
        QCOMPARE(configs[2].dataPort, 7303);
        QCOMPARE(configs[20].serial, QStringLiteral("TEST0001"));
    }

    // On free ports the demo receivers need none of the fixed ones, and the seeded database is
    // told where they listen, so that a console sees them answer.
    void demoReceiversOnFreePorts()
    {
        QCommandLineParser parser;
        addReceiverOptions(parser);
        QVERIFY(parser.parse({ QStringLiteral("rm7300sim"), QStringLiteral("--demo-receivers"),
            QStringLiteral("--demo-free-ports") }));
        QList<TReceiverConfig> configs;
        QString error;
        QVERIFY2(receiverConfigsFromParser(parser, configs, &error), qPrintable(error));
        // With free ports every config asks for port 0, so the system picks each port when the
        // simulator listens.
        QCOMPARE(configs.size(), 20);
        for (const TReceiverConfig &config : std::as_const(configs)) {
            QCOMPARE(config.dataPort, 0);
            QCOMPARE(config.statusPort, 0);
        }
        QObject parent;
        QString out;
        QTextStream stream(&out);
        QVERIFY2(startReceivers(configs, &parent, stream, nullptr, &error), qPrintable(error));
        TAdminDatabase db;
        QVERIFY(db.open(QString()));
        QVERIFY(db.seedDemo());
        // placeReceiverDevices writes each receiver's actual ports into the device with the same
        // serial; the loop below checks all 20 against a fresh fetch from the database.
        QVERIFY2(placeReceiverDevices(&parent, db, &error), qPrintable(error));

        TAdminData data;
        DecodeFetchAll(db.fetchAll(), data);
        QCOMPARE(data.Devices.Count(), 20);
        const auto receivers = parent.findChildren<TReceiverSim *>();
        QCOMPARE(receivers.size(), 20);
        for (const TReceiverSim *receiver : receivers) {
            const TDevice *device = nullptr;
            for (const auto &d : data.Devices) {
                if (d->Serial == receiver->config().serial)
                    device = d.get();
            }
            QVERIFY2(device, qPrintable(receiver->config().serial));
            QCOMPARE(device->DataPort, int(receiver->dataPort()));
            QCOMPARE(device->StatusPort, int(receiver->statusPort()));
        }
        // A device the receivers do not know keeps its ports.
        QCOMPARE(db.placeDevice(QStringLiteral("NOSUCH01"), 1, 2), 0);

        // The status port the database names answers with the receiver's serial.
        QTcpSocket probe;
        // The fifth device's status port, as read back from the database, must reach a live
        // receiver with that device's serial.
        probe.connectToHost(QHostAddress::LocalHost, quint16(data.Devices.Items(4)->StatusPort));
        QVERIFY(probe.waitForConnected(3000));
        probe.write(StatusPortRequest);
        QVERIFY(QTest::qWaitFor([&] { return probe.bytesAvailable() >= StatusPortAnswerLength; }, 3000));
        const auto answer = decodeStatusPortAnswer(probe.readAll());
        QVERIFY(answer);
        QCOMPARE(answer->serial, data.Devices.Items(4)->Serial);
    }

    void freePortsNeedTheDemoReceivers()
    {
        QCommandLineParser parser;
        addReceiverOptions(parser);
        QVERIFY(parser.parse({ QStringLiteral("rm7300sim"), QStringLiteral("--demo-free-ports") }));
        QList<TReceiverConfig> configs;
        QString error;
        QVERIFY(!receiverConfigsFromParser(parser, configs, &error));
        QCOMPARE(error, QStringLiteral("--demo-free-ports needs --demo-receivers"));
    }

    void badOptions_data()
    {
        QTest::addColumn<QString>("option");
        // Each row must be refused with a non-empty error. The rows are a key without a value, an
        // unknown key, and a nine-character serial where RM730001 has eight. The others are a port
        // above 65535, an unknown fault, and a refusal code below the range 3 to 7 that
        // loginRefusals accepts.
        QTest::newRow("no value") << QStringLiteral("serial");
        QTest::newRow("unknown key") << QStringLiteral("colour=red");
        QTest::newRow("serial too long") << QStringLiteral("serial=RM7300012");
        QTest::newRow("port") << QStringLiteral("data=70000");
        QTest::newRow("fault") << QStringLiteral("fault=explode");
        QTest::newRow("refusal code") << QStringLiteral("fault=refuse:2");
    }
    void badOptions()
    {
        QFETCH(QString, option);
        TReceiverConfig config;
        QString error;
        QVERIFY(!receiverConfigFromOption(option, config, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReceiverSim)
#include "tst_receiversim.moc"

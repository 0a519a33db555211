/*
 * Plays one simulated receiver's side of a console connection. Socket bytes go into the framing
 * automaton, which calls onFrames with whole payloads, and handle dispatches each one on its
 * message code. Login is a serial request, which moves AwaitingSerialRequest to SerialSent,
 * followed by a password. Only the Authenticated state lets other codes through. The first login
 * pushes status at once and then on a timer, and may also push log lines and sections. Fault
 * settings from the receiver config can silence input, refuse the login, cut the link mid-frame or
 * withhold sections. Once the state is Closed, send writes nothing.
 */
#include "ReceiverSession.h"

#include "DeviceMessages.h"
#include "FirmwareGates.h"
#include "ReceiverSim.h"
#include "SettingsSections.h"
#include "StatusLogLine.h"

#include <QRandomGenerator>

using namespace rm;

TReceiverSession::TReceiverSession(TReceiverSim &receiver, QTcpSocket *socket)
    : m_receiver(receiver)
    , m_socket(socket)
{
    // The socket becomes a child of the session, so it is destroyed along with the session.
    socket->setParent(this);
    m_automaton.SetOnFrames(
        TOnFramesEvent(this, [this](const TChangeArray &frames, int count) { onFrames(frames, count); }));
    connect(socket, &QTcpSocket::readyRead, this, &TReceiverSession::onReadyRead);
    // Setting Closed here stops any further sends. finished lets the owner drop this session.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = Closed;
        m_statusTimer.stop();
        emit finished(this);
    });
    // The interval is read once, so later config changes do not affect a session that is already
    // open.
    m_statusTimer.setInterval(m_receiver.config().statusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &TReceiverSession::sendStatus);
    log(QStringLiteral("console connected from %1:%2")
            .arg(socket->peerAddress().toString())
            .arg(socket->peerPort()));
}

TReceiverSession::~TReceiverSession()
{
    m_statusTimer.stop();
    // Detaching the socket's signals keeps the disconnected handler from emitting finished while
    // the session is being torn down.
    if (m_socket)
        m_socket->disconnect(this);
}

void TReceiverSession::close()
{
    m_statusTimer.stop();
    // Closed is set before disconnecting so that send() writes nothing more. finished arrives
    // later through the socket's disconnected signal.
    m_state = Closed;
    if (m_socket)
        m_socket->disconnectFromHost();
}

void TReceiverSession::log(const QString &text)
{
    emit m_receiver.logLine(
        QStringLiteral("%1 [%2]: %3").arg(m_receiver.config().name, m_receiver.config().serial, text));
}

void TReceiverSession::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    // Under the silent fault the bytes are still read, so they do not pile up in the socket, but
    // they are never answered.
    if (m_receiver.config().fault == rfSilent)
        return;
    m_automaton.Feed(bytes);
}

void TReceiverSession::onFrames(const TChangeArray &frames, int count)
{
    // A frame that closes the session, such as a reset, stops the loop, and the remaining frames
    // of the batch are dropped.
    for (int i = 0; i < count && m_state != Closed; ++i)
        handle(frames[i].Data);
}

void TReceiverSession::send(const QByteArray &payload)
{
    QByteArray frame;
    if (m_socket && m_state != Closed && m_automaton.Encode(payload, frame))
        m_socket->write(frame);
}

void TReceiverSession::handle(const QByteArray &payload)
{
    const quint8 code = messageCode(payload);
    // The serial is answered in every state, even after login. It only advances the state from
    // AwaitingSerialRequest.
    if (code == mcSerialRequest) {
        send(encodeSerial(m_receiver.reportedSerial()));
        if (m_state == AwaitingSerialRequest)
            m_state = SerialSent;
        return;
    }
    if (code == mcPassword) {
        handlePassword(payload);
        return;
    }
    // Before login, only the serial request and password messages have any effect.
    if (m_state != Authenticated) {
        log(QStringLiteral("message %1 before the login ignored").arg(code));
        return;
    }
    const TFirmware fw = m_receiver.firmware();
    switch (code) {
    case mcSettingsRequest:
        sendSections(false);
        break;
    case mcIfMute:
        if (gateIfMute(fw))
            send(encodeSectionMessages(
                { { QStringLiteral("IFM"), m_receiver.section(QStringLiteral("IFM")) } })
                     .value(0));
        break;
    case mcKeepAlive:
        break;
    case mcVersion:
        send(encodeVersion({ m_receiver.config().firmware, QStringLiteral("2611"), QStringLiteral("01.03.02"),
            QStringLiteral("0412") }));
        break;
    case mcNetwork: {
        TNetworkMessage network;
        network.ip = { 127, 0, 0, 1 };
        network.mask = { 255, 0, 0, 0 };
        network.gateway = { 127, 0, 0, 254 };
        network.dns = { 127, 0, 0, 53 };
        network.dhcp = false;
        network.wan = m_receiver.wanAddress();
        send(encodeNetwork(network));
        break;
    }
    case mcMac: {
        const quint16 port = m_receiver.dataPort();
        // The last two bytes come from the data port, which makes each receiver's MAC distinct:
        // port 7301 = 0x1C85 ends in 1c:85.
        send(encodeMac({ 0x00, 0x50, 0xc2, 0x73, quint8(port >> 8), quint8(port & 0xff) }));
        break;
    }
    case mcTestRequest:
        startTest();
        break;
    case mcReset:
        log(QStringLiteral("reset"));
        m_receiver.powerCycle();
        close();
        break;
    case mcFormat:
        log(QStringLiteral("storage formatted"));
        m_receiver.formatStorage();
        break;
    case mcSetTime:
        // A payload that does not decode is ignored without a log line.
        if (const auto seconds = decodeSetTime(payload)) {
            m_receiver.setClock(*seconds);
            log(QStringLiteral("clock set to %1").arg(m_receiver.clock().toString(Qt::ISODate)));
        }
        break;
    case mcSetWan:
        if (const auto wan = decodeSetWan(payload)) {
            // If the firmware gate is closed, the address is left unchanged and nothing is logged.
            if (gateWanChange(fw)) {
                m_receiver.setWanAddress(*wan);
                log(QStringLiteral("WAN address set to %1").arg(ipv4ToText(*wan)));
            }
        }
        break;
    default:
        // Any other code is tried as a section write. Per the log text, writeSection refuses an
        // unknown name or data of a different length.
        if (const auto written = decodeSectionWrite(payload)) {
            const bool taken = m_receiver.writeSection(written->name, written->data);
            log(QStringLiteral("section %1 %2")
                    .arg(written->name,
                        taken ? QStringLiteral("written")
                              : QStringLiteral("refused (unknown or other length)")));
        } else {
            log(QStringLiteral("message %1 of %2 bytes ignored").arg(code).arg(payload.size()));
        }
        break;
    }
}

void TReceiverSession::handlePassword(const QByteArray &payload)
{
    const TReceiverConfig &config = m_receiver.config();
    // The result is 2 for success. It is 7 when no serial request has been seen yet, which takes
    // precedence over the refusal fault and the password check. Under the refusal fault it is the
    // configured refusal code, and it is 3 when the payload differs from the encoded configured
    // password.
    quint8 result = 2;
    if (m_state == AwaitingSerialRequest)
        result = 7;
    else if (config.fault == rfRefuse)
        result = config.refusal;
    else if (payload != encodePassword(config.password))
        result = 3;
    send(encodeAuthResult(result));
    if (result != 2) {
        log(QStringLiteral("login refused with %1").arg(result));
        return;
    }
    // A repeated successful login answers 2 but does not restart the timer or resend the greeting.
    const bool first = m_state != Authenticated;
    m_state = Authenticated;
    if (!first)
        return;
    log(QStringLiteral("console logged in"));
    // The auth result has already been queued before the link is cut.
    if (config.fault == rfDropMidFrame) {
        dropMidFrame();
        return;
    }
    // The first status goes out immediately rather than one interval later.
    sendStatus();
    m_statusTimer.start();
    if (gateStatusLog(m_receiver.firmware())) {
        sendLogLine(ltSystem, QStringLiteral("System start"));
        sendLogLine(ltIdle, QStringLiteral("Scheduler idle"));
        sendLogLine(ltAlarm, QStringLiteral("RF level low on channel 3"));
    }
    if (config.pushSections)
        sendSections(true);
}

void TReceiverSession::sendSections(bool withIfMute)
{
    // With this fault, even an explicit settings request gets no answer.
    if (m_receiver.config().fault == rfNoSections)
        return;
    QList<TReceivedSection> sections = m_receiver.sections();
    // The IFM section is pushed only at login. On a settings request it is removed, and mcIfMute
    // fetches it instead.
    if (!withIfMute) {
        sections.removeIf([](const TReceivedSection &s) { return s.name == QStringLiteral("IFM"); });
    }
    for (const QByteArray &message : encodeSectionMessages(sections))
        send(message);
}

void TReceiverSession::dropMidFrame()
{
    const QList<QByteArray> messages = encodeSectionMessages(m_receiver.sections());
    QByteArray frame;
    if (!messages.isEmpty() && m_automaton.Encode(messages.first(), frame) && m_socket) {
        // Half of the encoded frame is written and flushed, so those bytes leave before abort
        // discards anything still unsent.
        m_socket->write(frame.left(frame.size() / 2));
        m_socket->flush();
    }
    log(QStringLiteral("dropping the link in the middle of a frame"));
    m_state = Closed;
    if (m_socket)
        m_socket->abort();
}

void TReceiverSession::sendStatus()
{
    const TFirmware fw = m_receiver.firmware();
    const QDateTime now = m_receiver.clock();
    auto *random = QRandomGenerator::global();
    TStatusMessage s;
    // The year is sent modulo 100 and the month is 0-based, so month 12 is sent as 11.
    s.year = quint8(now.date().year() % 100);
    s.month = quint8(now.date().month() - 1);
    s.day = quint8(now.date().day());
    s.hour = quint8(now.time().hour());
    s.minute = quint8(now.time().minute());
    s.second = quint8(now.time().second());
    s.storageSize = 1073741824u;
    s.storageFree = m_receiver.storageFree();
    s.batteryState = 1;
    s.chargeCycles = 312;
    s.batteryVoltage = 13.6f;
    // The random parts vary the readings within fixed ranges: temperature 36.00 to 36.99, GSM
    // strength 18 to 23 and fan speed 2400 to 2449.
    s.temperature = 36.0f + float(random->bounded(100)) / 100.0f;
    s.gsmState = 12;
    s.gsmStrength = quint8(18 + random->bounded(6));
    s.gsmBitErrorRate = 99;
    s.gsmOperator = QStringLiteral("SIM MOBILE");
    s.hasFanBlock = gateFanBlock(fw);
    s.fanSpeed = quint16(2400 + random->bounded(50));
    s.fanFlags = 0x04;
    send(encodeStatus(s));
    send(encodeRelativeTimer(m_receiver.hundredthsSincePowerUp()));
}

void TReceiverSession::sendLogLine(quint8 type, const QString &text, int key)
{
    TStatusLogLine line;
    line.type = TStatusLogType(type);
    // A key of 0 or less draws a fresh key. startTest passes its own key so that the request and
    // result lines share it.
    line.key = key > 0 ? key : m_receiver.nextLogKey();
    line.time = m_receiver.clock().toLocalTime();
    line.text = text;
    send(encodeStatusLogLine(formatStatusLogLine(line)));
}

void TReceiverSession::startTest()
{
    // While a test is pending, the answer carries 2 and 1 instead of 0 and 0, and nothing new is
    // started.
    send(encodeTestStatus({ quint8(m_testPending ? 2 : 0), 8, quint8(m_testPending ? 1 : 0) }));
    if (m_testPending)
        return;
    m_testPending = true;
    const int key = m_receiver.nextLogKey();
    // The gate is checked once here and captured, so both log lines follow the firmware as it was
    // at request time.
    const bool log = gateStatusLog(m_receiver.firmware());
    if (log)
        sendLogLine(ltTest, QStringLiteral("Alarm test requested"), key);
    // The result follows one second later. Because the session is the context object, the call is
    // dropped if the session is deleted first. The pending flag is cleared even when the session
    // has since left Authenticated.
    QTimer::singleShot(1000, this, [this, key, log] {
        m_testPending = false;
        if (m_state != Authenticated)
            return;
        const TFirmware fw = m_receiver.firmware();
        TDeliveryResults results;
        // Primary mail and GSM1 are always reported as delivered. SNMP and the reply codes 0 and
        // 1001 are added only when their firmware gates allow.
        results.bits = dbPrimaryMail | dbGsm1;
        if (gateSnmp(fw))
            results.bits |= dbSnmpTrap;
        if (gateMailReplyCodes(fw)) {
            results.primaryReply = 0;
            results.secondaryReply = 1001;
        }
        send(encodeDeliveryResults(results));
        if (log)
            sendLogLine(ltResult, QStringLiteral("Primary Email: OK; Secondary Email: 1001; GSM1: OK"), key);
    });
}

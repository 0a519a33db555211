#include "DeviceBackup.h"

#include "DeviceMessages.h"
#include "DeviceProbe.h"
#include "SettingsSections.h"
#include "StatusPort.h"
#include "TerminalText.h"

#include <QEventLoop>

using namespace rm;

namespace {

QString statusText(TConnStatus status)
{
    switch (status) {
    case stConnectTimeout:
        return QStringLiteral("connection timeout");
    case stConnectionRefused:
        return QStringLiteral("connection refused");
    case stUnableToConnect:
        return QStringLiteral("unable to connect");
    case stInvalidConnectionParams:
        return QStringLiteral("invalid host or port");
    case stSocketError:
        return QStringLiteral("socket error");
    default:
        return QStringLiteral("status %1").arg(int(status));
    }
}

} // namespace

TDeviceBackup::TDeviceBackup(TBackupOptions options)
    : m_options(std::move(options))
    , m_conn(false)
{
    m_conn.ConnectInterval = m_options.connectIntervalMs;
    m_conn.DisconnectedPollInterval = qMin(1000, m_options.connectIntervalMs);
    m_dev.SetConnection(&m_conn);
    m_dev.SetAutomaton(std::make_unique<TPARM7300>());
    m_dev.ToggleStatusHandler(TDeviceStatusEvent(this, &TDeviceBackup::onStatus));
    m_dev.TogglePacketHandler(TDevicePacketEvent(this, &TDeviceBackup::onPacket));
    for (const QString &name : allSectionNames())
        m_settings.AddSection(name);
    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, &TDeviceBackup::tick);
}

TDeviceBackup::~TDeviceBackup()
{
    m_tick.stop();
    m_dev.ToggleStatusHandler(TDeviceStatusEvent(this, &TDeviceBackup::onStatus));
    m_dev.TogglePacketHandler(TDevicePacketEvent(this, &TDeviceBackup::onPacket));
    m_dev.Disconnect();
    m_conn.Terminate();
}

TBackupResult TDeviceBackup::run()
{
    if (m_options.statusPort != 0) {
        const TProbeResult probe = probeStatusPort(m_options.host, m_options.statusPort);
        if (!probe.ok)
            return {false, QStringLiteral("unreachable: status port %1:%2: %3")
                               .arg(m_options.host)
                               .arg(m_options.statusPort)
                               .arg(probe.error),
                    QString(), 0};
        if (probe.answer.serial != m_options.serial)
            return { false,
                QStringLiteral("serial mismatch: the status port reports \"%1\", expected \"%2\"")
                    .arg(terminalText(probe.answer.serial), terminalText(m_options.serial)),
                QString(), 0 };
        if (isReceiverBusy(probe.answer.mode))
            return {false, QStringLiteral("receiver busy: %1").arg(receiverModeName(probe.answer.mode)), QString(), 0};
    }

    QEventLoop loop;
    m_quit = [&loop] { loop.quit(); };
    m_total.start();
    m_conn.SetParams({m_options.host, QString::number(m_options.port)});
    m_dev.SetSilent(false);
    m_dev.Connect();
    m_tick.start();
    if (!m_done)
        loop.exec();
    m_quit = nullptr;
    m_tick.stop();
    m_dev.Disconnect();
    return m_result;
}

void TDeviceBackup::onStatus(TDev *, TConnStatus status)
{
    if (m_done)
        return;
    switch (status) {
    case stConnected:
        m_connected = true;
        m_authenticated = false;
        m_versionKnown = false;
        m_sinceConnect.start();
        m_settings.ResetAll();
        send(encodeRequest(mcSerialRequest));
        break;
    case stConnectTimeout:
    case stConnectionRefused:
    case stUnableToConnect:
    case stInvalidConnectionParams:
        finish(QStringLiteral("unreachable: %1:%2: %3").arg(m_options.host).arg(m_options.port).arg(statusText(status)));
        break;
    case stBufferOverrun:
        finish(QStringLiteral(
            "the receiver sent more than the backup could take in time (receive buffer overrun); "
            "the link was dropped"));
        break;
    case stDisconnected:
    case stDisconnectedFromDevice:
    case stSocketError:
        if (m_connected)
            finish(m_authenticated ? QStringLiteral("the receiver closed the link before all sections arrived")
                                   : QStringLiteral("the receiver closed the link during the login"));
        else if (status == stSocketError)
            finish(QStringLiteral("unreachable: %1:%2: %3").arg(m_options.host).arg(m_options.port).arg(statusText(status)));
        break;
    default:
        break;
    }
}

void TDeviceBackup::onPacket(TDev *, const TChangeArray &frames, int count)
{
    for (int i = 0; i < count && !m_done; ++i)
        handle(frames[i].Data);
}

void TDeviceBackup::handle(const QByteArray &payload)
{
    const TDispatchResult r =
        dispatchPayload(payload, {m_authenticated, m_versionKnown, TFirmware::fromVersion(m_firmware)});
    if (!r.accepted)
        return;
    if (r.serial) {
        if (!checkSerial(*r.serial, m_options.serial, m_authenticated).match) {
            finish(QStringLiteral("serial mismatch: the receiver reports \"%1\", expected \"%2\"")
                       .arg(terminalText(*r.serial), terminalText(m_options.serial)));
            return;
        }
        send(encodePassword(m_options.password));
        return;
    }
    if (r.authResult) {
        const auto state = authStateForResult(*r.authResult);
        if (!state)
            return;
        if (*state != asAuthenticated) {
            finish(QStringLiteral("login refused (%1): %2")
                       .arg(*r.authResult)
                       .arg(disconnectReasonText(*state).remove(QStringLiteral("Disconnected - "))));
            return;
        }
        m_authenticated = true;
        m_requestCounter = 0;
        m_sinceRequest.start();
        return;
    }
    for (const TReceivedSection &section : r.sections)
        m_settings.StoreReceived(section.name, section.data);
    if (r.version) {
        m_versionKnown = true;
        m_firmware = r.version->mainVersion;
        if (r.incompatible) {
            finish(QStringLiteral("incompatible hardware: firmware \"%1\"").arg(terminalText(m_firmware)));
            return;
        }
        const QStringList present = sectionNamesFor(TFirmware::fromVersion(m_firmware));
        for (const QString &name : {QStringLiteral("SNMP"), QStringLiteral("IFM")}) {
            if (!present.contains(name))
                m_settings.DeleteSection(name);
        }
    }
    for (const QByteArray &reply : r.replies)
        send(reply);
}

void TDeviceBackup::tick()
{
    if (m_done)
        return;
    if (m_total.elapsed() > m_options.timeoutMs) {
        finish(QStringLiteral("timed out after %1 s").arg(m_options.timeoutMs / 1000.0));
        return;
    }
    if (!m_connected)
        return;
    if (!m_authenticated) {
        if (m_sinceConnect.elapsed() > m_options.loginTimeoutMs)
            finish(QStringLiteral("no answer to the login within %1 s").arg(m_options.loginTimeoutMs / 1000.0));
        return;
    }
    if (m_versionKnown && m_settings.AllReceived()) {
        // A section the receiver cut short is no backup of its fields: an existing file is kept.
        const QStringList cut = shortSections();
        if (!cut.isEmpty()) {
            finish(
                QStringLiteral("sections shorter than their layout: %1").arg(cut.join(QStringLiteral(", "))));
            return;
        }
        if (!m_settings.SaveToFile(m_options.outFile)) {
            finish(QStringLiteral("cannot write %1: %2").arg(m_options.outFile, m_settings.errorString()));
            return;
        }
        m_result.sectionCount = m_settings.Count();
        finish(QString());
        return;
    }
    if (m_sinceRequest.elapsed() > m_options.requestIntervalMs) {
        if (m_requestCounter >= m_options.requestRounds)
            finish(QStringLiteral("sections incomplete after %1 request rounds; missing: %2")
                       .arg(m_requestCounter - 1)
                       .arg(missingText()));
        else
            requestSettings();
    } else if (m_requestCounter == 0) {
        m_requestCounter = 1;
    }
}

void TDeviceBackup::requestSettings()
{
    send(encodeRequest(mcSettingsRequest));
    QTimer::singleShot(100, this, [this] {
        if (!m_done)
            send(encodeRequest(mcIfMute));
    });
    m_sinceRequest.restart();
    ++m_requestCounter;
}

void TDeviceBackup::send(const QByteArray &payload)
{
    m_dev.SendBytes(payload, true);
}

QStringList TDeviceBackup::missingSections() const
{
    QStringList missing;
    for (int i = 0; i < m_settings.Count(); ++i) {
        const TSettingsSection *section = m_settings.SectionAt(i);
        if (!section->Received)
            missing.append(section->Name);
    }
    if (!m_versionKnown)
        missing.append(QStringLiteral("(firmware version)"));
    return missing;
}

QStringList TDeviceBackup::shortSections() const
{
    const TFirmware firmware = TFirmware::fromVersion(m_firmware);
    QStringList cut;
    for (int i = 0; i < m_settings.Count(); ++i) {
        const TSettingsSection *section = m_settings.SectionAt(i);
        const qsizetype minimum = minimumSectionLength(section->Name, firmware);
        if (section->Working.size() < minimum)
            cut.append(QStringLiteral("%1 (%2 of %3 bytes)")
                           .arg(section->Name)
                           .arg(section->Working.size())
                           .arg(minimum));
    }
    return cut;
}

QString TDeviceBackup::missingText() const
{
    const QStringList missing = missingSections();
    constexpr int Shown = 12;
    QString text = missing.mid(0, Shown).join(QStringLiteral(", "));
    if (missing.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(missing.size() - Shown);
    return text;
}

void TDeviceBackup::finish(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    m_result.ok = error.isEmpty();
    m_result.error = error;
    m_result.firmware = m_firmware;
    if (m_quit)
        m_quit();
}

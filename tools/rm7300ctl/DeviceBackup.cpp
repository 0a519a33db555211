/*
 * Runs one settings backup from a receiver as a blocking call. The constructor copies the options
 * into a TSettingsSession and its device config. run() starts the session and a 100 ms timer, then
 * spins a local event loop until finish() quits it. Each tick checks the overall timeout and maps
 * the session's acquisition state to an outcome: end states report a message built from the
 * session's end record, and the ready state writes the file once the firmware version is known and
 * no section is cut short. finish() records the result once and ignores later calls.
 */
#include "DeviceBackup.h"

#include "SettingsSections.h"
#include "TerminalText.h"

#include <QEventLoop>

using namespace rm;

namespace {

// Statuses not listed fall back to their number, e.g. "status 7".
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
    case stDisconnectedFromDevice:
        return QStringLiteral("the connection closed without an answer");
    case stUnknown:
        return QStringLiteral("no answer");
    default:
        return QStringLiteral("status %1").arg(int(status));
    }
}

} // namespace

TDeviceBackup::TDeviceBackup(TBackupOptions options)
    : m_options(std::move(options))
{
    // The status port is checked only when one was given; 0 means none.
    m_session.CheckStatusPort = m_options.statusPort != 0;
    m_session.RequestInterval = m_options.requestIntervalMs;
    m_session.RequestRounds = m_options.requestRounds;
    m_session.Connection()->ConnectInterval = m_options.connectIntervalMs;
    // The poll interval is capped at 1000 ms: a 5000 ms connect interval polls every 1000 ms, and
    // a 300 ms interval polls every 300 ms.
    m_session.Connection()->DisconnectedPollInterval = qMin(1000, m_options.connectIntervalMs);
    auto params = std::make_unique<TDeviceParams>();
    params->Name = m_options.serial;
    params->Serial = m_options.serial;
    params->Password = m_options.password;
    params->Address = m_options.host;
    params->DataPort = m_options.port;
    params->StatusPort = m_options.statusPort;
    m_session.Device()->SetConfig(std::move(params));
    m_session.Attach();
    connect(&m_session, &TSettingsSession::stateChanged, this, &TDeviceBackup::stateChanged);
    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, &TDeviceBackup::tick);
}

TDeviceBackup::~TDeviceBackup()
{
    m_tick.stop();
    m_session.shutdown();
}

TBackupResult TDeviceBackup::run()
{
    QEventLoop loop;
    // m_quit captures a loop that lives on run()'s stack, so it is cleared before run() returns.
    // finish() calls it only while it is set.
    m_quit = [&loop] { loop.quit(); };
    m_total.start();
    m_session.Start();
    m_tick.start();
    // If finish() already ran during Start(), nothing would quit the loop, so exec() is skipped.
    if (!m_done)
        loop.exec();
    m_quit = nullptr;
    m_tick.stop();
    // The session disconnects on success and failure alike, after the result is fixed.
    m_session.Disconnect();
    return m_result;
}

void TDeviceBackup::stateChanged(int state)
{
    // m_sinceConnect stays invalid until acquisition begins, so the login timeout in tick() cannot
    // fire before then.
    if (state == acAcquiring)
        m_sinceConnect.start();
}

void TDeviceBackup::tick()
{
    if (m_done)
        return;
    // The overall timeout counts from the start of run(); e.g. a timeoutMs of 30000 reports "timed
    // out after 30 s".
    if (m_total.elapsed() > m_options.timeoutMs) {
        finish(QStringLiteral("timed out after %1 s").arg(m_options.timeoutMs / 1000.0));
        return;
    }
    if (m_ready) {
        if (m_session.acquisitionState() != acReady)
            finish(linkLostText());
        return;
    }
    switch (m_session.acquisitionState()) {
    case acDeviceBusy:
    case acUnreachable:
    case acStopped:
        finish(endText());
        break;
    case acAcquiring:
        // This applies only until authentication. After login, fetching sections is bounded by the
        // overall timeout alone. A loginTimeoutMs of 10000 reports "within 10 s".
        if (m_session.authState() != asAuthenticated && m_sinceConnect.isValid()
            && m_sinceConnect.elapsed() > m_options.loginTimeoutMs)
            finish(
                QStringLiteral("no answer to the login within %1 s").arg(m_options.loginTimeoutMs / 1000.0));
        break;
    case acReady:
        // The file names the firmware, so wait for the version if the sections came first.
        if (!m_session.versionKnown())
            break;
        // A section the receiver cut short is no backup of its fields: an existing file is kept.
        if (const QStringList cut = shortSections(); !cut.isEmpty()) {
            finish(
                QStringLiteral("sections shorter than their layout: %1").arg(cut.join(QStringLiteral(", "))));
            break;
        }
        m_ready = true;
        ready();
        break;
    default:
        break;
    }
}

void TDeviceBackup::ready()
{
    // On a write failure, the message comes from the settings object. On success, an empty error
    // string marks the result ok.
    if (!m_session.settings().SaveToFile(m_options.outFile)) {
        finish(
            QStringLiteral("cannot write %1: %2").arg(m_options.outFile, m_session.settings().errorString()));
        return;
    }
    m_result.sectionCount = m_session.settings().Count();
    finish(QString());
}

QString TDeviceBackup::linkLostText() const
{
    return endText();
}

QString TDeviceBackup::endText() const
{
    // The end record's kind selects the message. Host and ports are taken from the options, and
    // serials pass through terminalText before being quoted.
    const TAcquisitionEnd &end = m_session.End();
    switch (end.Kind) {
    case TAcquisitionEnd::aeBusy:
        return QStringLiteral("receiver busy: %1").arg(receiverModeName(end.Mode));
    case TAcquisitionEnd::aeUnreachable:
        return QStringLiteral("unreachable: status port %1:%2: %3")
            .arg(m_options.host)
            .arg(m_options.statusPort)
            .arg(statusText(end.Status));
    case TAcquisitionEnd::aeStatusSerialMismatch:
        return QStringLiteral("serial mismatch: the status port reports \"%1\", expected \"%2\"")
            .arg(terminalText(end.Serial), terminalText(m_options.serial));
    case TAcquisitionEnd::aeConnectFailed:
        return QStringLiteral("unreachable: %1:%2: %3")
            .arg(m_options.host)
            .arg(m_options.port)
            .arg(statusText(end.Status));
    case TAcquisitionEnd::aeSerialMismatch:
        return QStringLiteral("serial mismatch: the receiver reports \"%1\", expected \"%2\"")
            .arg(terminalText(end.Serial), terminalText(m_options.serial));
    case TAcquisitionEnd::aeLoginRefused:
        return QStringLiteral("login refused (%1): %2")
            .arg(end.AuthResult)
            .arg(disconnectReasonText(end.Auth).remove(QStringLiteral("Disconnected - ")));
    case TAcquisitionEnd::aeIncompatible:
        return QStringLiteral("incompatible hardware: firmware \"%1\"")
            .arg(terminalText(m_session.mainVersion()));
    case TAcquisitionEnd::aeSettingsRequestFail:
        // The reported count is requestRounds - 1, e.g. 4 configured rounds report "after 3
        // request rounds".
        return QStringLiteral("sections incomplete after %1 request rounds; missing: %2")
            .arg(m_options.requestRounds - 1)
            .arg(missingText());
    case TAcquisitionEnd::aeLinkLost:
        // A receive buffer overrun is reported first. Otherwise the auth state decides whether the
        // link dropped during the login or after it.
        if (end.Status == stBufferOverrun)
            return QStringLiteral("the receiver sent more than the backup could take in time (receive buffer "
                                  "overrun); the link was dropped");
        return end.Auth == asAuthenticated
            ? QStringLiteral("the receiver closed the link before all sections arrived")
            : QStringLiteral("the receiver closed the link during the login");
    case TAcquisitionEnd::aeNone:
        break;
    }
    // aeNone ends with this generic message.
    return QStringLiteral("the session ended");
}

QString TDeviceBackup::missingText() const
{
    QStringList missing;
    const TRemoteSettings &settings = m_session.settings();
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsSection *section = settings.SectionAt(i);
        if (!section->Received)
            missing.append(section->Name);
    }
    // A missing firmware version is listed as its own entry after the section names.
    if (m_session.mainVersion().isEmpty())
        missing.append(QStringLiteral("(firmware version)"));
    // At most 12 names are shown; e.g. with 15 missing, 12 are listed and then " and 3 more".
    constexpr int Shown = 12;
    QString text = missing.mid(0, Shown).join(QStringLiteral(", "));
    if (missing.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(missing.size() - Shown);
    return text;
}

QStringList TDeviceBackup::shortSections() const
{
    const TFirmware firmware = m_session.Firmware();
    const TRemoteSettings &settings = m_session.settings();
    QStringList cut;
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsSection *section = settings.SectionAt(i);
        // The minimum length depends on both the section name and the firmware. tick() calls this
        // only after the version is known.
        const qsizetype minimum = minimumSectionLength(section->Name, firmware);
        if (section->Working.size() < minimum)
            cut.append(QStringLiteral("%1 (%2 of %3 bytes)")
                           .arg(section->Name)
                           .arg(section->Working.size())
                           .arg(minimum));
    }
    return cut;
}

void TDeviceBackup::finish(const QString &error)
{
    // Only the first call counts, so a later timeout cannot overwrite an earlier failure.
    if (m_done)
        return;
    m_done = true;
    m_result.ok = error.isEmpty();
    m_result.error = error;
    // The firmware version is recorded on failure too, and may be empty.
    m_result.firmware = m_session.mainVersion();
    if (m_quit)
        m_quit();
}

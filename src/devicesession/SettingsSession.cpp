/*
 * Drives one receiver's settings session as a state machine that a repeating timer advances. The
 * steps are an optional status-port probe, then connecting, serial and password exchange, settings
 * requests, and finally a ready state with a keep-alive. The device object reports status, packets
 * and actions through handlers switched by Attach. Each packet is decoded by dispatchPayload, and
 * its parts go to the view, the settings container, the log or replies. finish keeps the first
 * outcome of each connection. m_connection is bumped on connect and disconnect so that delayed
 * work from an older link is dropped. shutdown tears everything down in a fixed order, and
 * handlers check m_shutDown first.
 */
#include "SettingsSession.h"

#include "DeviceMessages.h"
#include "SettingsSections.h"

#include <chrono>

namespace rm {

TSettingsSession::TSettingsSession(QObject *parent)
    : QObject(parent)
    , m_scanner(std::make_unique<TStatusPortScanner>())
    , m_conn(std::make_unique<TConnTCPfun>(false))
    , m_dev(std::make_unique<TDev>())
    , m_settings(std::make_unique<TRemoteSettings>())
{
    // Every known section is created up front. applyFirmwareGates later removes "SNMP" and "IFM"
    // from receivers that lack them.
    for (const QString &name : allSectionNames())
        m_settings->AddSection(name);
    m_dev->SetConnection(m_conn.get());
    m_dev->SetAutomaton(std::make_unique<TPARM7300>());
    connect(&m_timer, &QTimer::timeout, this, &TSettingsSession::tick);
    connect(&m_keepAlive, &QTimer::timeout, this, &TSettingsSession::keepAliveTick);
    // The save timer alone is single-shot, so each saveStep schedules the next one. The tick and
    // keep-alive timers repeat.
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &TSettingsSession::saveStep);
}

TSettingsSession::~TSettingsSession()
{
    // shutdown returns at once when already run, so an earlier explicit call makes this harmless.
    shutdown();
}

qint64 TSettingsSession::nowMs()
{
    // A steady clock, so timeouts and blink spacing are not disturbed by changes to the system
    // time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TSettingsSession::Attach()
{
    if (!m_dev)
        return;
    // Each call toggles the three handlers, and m_attached tracks the result, so a second call
    // detaches them. shutdown relies on this to detach.
    m_dev->ToggleStatusHandler(TDeviceStatusEvent(this, &TSettingsSession::DeviceStatus));
    m_dev->TogglePacketHandler(TDevicePacketEvent(this, &TSettingsSession::DevicePacket));
    m_dev->ToggleActionHandler(TDeviceActionEvent(this, &TSettingsSession::DeviceAction));
    m_attached = !m_attached;
}

void TSettingsSession::Start()
{
    if (m_shutDown)
        return;
    // No state is advanced until Start is called.
    m_timer.start(TickInterval);
}

void TSettingsSession::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_timer.stop();
    m_keepAlive.stop();
    m_saveTimer.stop();
    m_saving = false;
    // Handlers are detached first, so no report reaches a session that is half torn down.
    if (m_attached)
        Attach();
    m_dev->Disconnect();
    // After this the container pointer is null. Every timer has been stopped and m_shutDown is
    // set, so the timer slots return before using it.
    m_settings.reset();
    // The device session lets go of the connection's handlers as it goes.
    m_dev.reset();
    // Neither thread waits for the network when told to end: the connection closes its socket
    // without further reports and the scanner stops between steps.
    m_conn->Terminate();
    // m_dev was given m_conn as a raw pointer, so the device session goes before the connection.
    m_conn.reset();
    m_scanner->Stop();
    // The scanner's callbacks point to this object, so they are cleared before the scanner is
    // released.
    m_scanner->setOnResult({});
    m_scanner->setOnStateChange({});
    m_scanner.reset();
}

void TSettingsSession::setState(int state)
{
    // Emits only on a real change, so the repeated tick calls do not flood listeners.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void TSettingsSession::setDevStatus(const QString &text)
{
    // Always emits, even for the same text, unlike the set functions for state, editing and
    // upload.
    m_devStatus = text;
    emit devStatusChanged(text);
}

void TSettingsSession::setEditing(bool on)
{
    if (on == m_editing)
        return;
    m_editing = on;
    emit editingChanged(on);
}

void TSettingsSession::setUpload(bool on)
{
    if (on == m_upload)
        return;
    m_upload = on;
    emit uploadEnabledChanged(on);
}

void TSettingsSession::changeView()
{
    emit viewChanged();
}

void TSettingsSession::finish(TAcquisitionEnd end)
{
    // Only the first outcome since the last stConnected is kept. For example, a buffer overrun
    // records aeLinkLost, and the disconnect that follows does not replace it.
    if (m_end.Kind == TAcquisitionEnd::aeNone)
        m_end = std::move(end);
}

void TSettingsSession::SetStatus(const QString &text, TRgb background, bool blink, TRgb textColour)
{
    // Blinking is left out of the comparison, so a blinking status set on every tick is still
    // treated as the same text.
    const bool same
        = text == m_status.Text && background == m_status.Background && textColour == m_status.TextColour;
    m_status.Text = text;
    m_status.Background = background;
    m_status.TextColour = textColour;
    const qint64 now = nowMs();
    if (!blink) {
        m_status.Blink = false;
    } else if (now - m_status.LastBlinkChange > BlinkInterval) {
        m_status.Blink = !m_status.Blink;
        m_status.LastBlinkChange = now;
    }
    // A state that holds sets its text on every step; the debug page gets it once.
    if (!same)
        emit debugLine(QStringLiteral("DS:") + text);
    emit statusChanged();
}

bool TSettingsSession::Send(const QByteArray &payload)
{
    // False when the device session is gone, which happens after shutdown.
    return m_dev && m_dev->SendBytes(payload, true);
}

void TSettingsSession::RequestSerial()
{
    Send(encodeRequest(mcSerialRequest));
}

void TSettingsSession::SendPassword()
{
    const TDeviceParams *params = Params();
    // Without parameters an empty password is sent.
    Send(encodePassword(params ? params->Password : QString()));
}

void TSettingsSession::Disconnect()
{
    if (m_dev)
        m_dev->Disconnect();
}

void TSettingsSession::ClearStatusLabels()
{
    rm::ClearStatusLabels(m_view);
    changeView();
}

void TSettingsSession::ConnectDevice()
{
    const TDeviceParams *params = Params();
    // Runs on the device's daConnect action. Missing parameters give an empty address and port
    // "0".
    m_conn->SetParams(
        { params ? params->Address : QString(), QString::number(params ? params->DataPort : 0) });
    m_dev->SetSilent(false);
    m_conn->Connect();
}

void TSettingsSession::tick()
{
    if (m_shutDown)
        return;
    switch (m_state) {
    case acIdle:
        // acIdle lasts one tick, then the probe starts.
        SetStatus(QStringLiteral("Idle"), clAqua, false, clBlack);
        setState(acRequestStatus);
        break;
    case acRequestStatus:
        stepRequestStatus();
        break;
    case acWaitStatus:
        SetStatus(QStringLiteral("Wait Status"), clFuchsia, true, clWhite);
        // The wait ends when the scanner returns to idle, or after StatusProbeTimeout, when the
        // scanner is stopped. Either way the answer is judged in acCheckStatus.
        if (m_scanner->State() == spsIdle) {
            setState(acCheckStatus);
        } else if (nowMs() - m_probeStart > StatusProbeTimeout) {
            m_scanner->Stop();
            setState(acCheckStatus);
        }
        break;
    case acCheckStatus:
        stepCheckStatus();
        break;
    case acDeviceReady:
        SetStatus(QStringLiteral("Device Ready"), clGreen, false, clWhite);
        setState(acConnecting);
        break;
    case acDeviceBusy:
        // acDeviceBusy and acUnreachable have no way out here. They only repeat their status on
        // each tick.
        SetStatus(QStringLiteral("Device Busy!"), clRed, false, clYellow);
        break;
    case acUnreachable:
        SetStatus(QStringLiteral("Device Unreachable!"), clRed, false, clYellow);
        break;
    case acConnecting:
        // One request: the connection makes its attempts by itself and reports each. Until it
        // connects or gives up the status keeps blinking.
        if (!m_connectRequested) {
            m_connectRequested = true;
            m_dev->Connect();
        } else if (m_status.Text == QLatin1String("Connecting")) {
            SetStatus(QStringLiteral("Connecting"), clRed, true, clYellow);
        }
        break;
    case acAcquiring:
        stepAcquire();
        break;
    case acReady:
        // Upload is offered only when something is modified and no save is running.
        setUpload(!m_saving && m_settings->AnyModified());
        break;
    default:
        break;
    }
}

void TSettingsSession::stepRequestStatus()
{
    SetStatus(QStringLiteral("Request Status"), clFuchsia, false, clWhite);
    // An open link is dropped before probing, so the probe never runs alongside a session.
    if (m_dev->IsConnected())
        m_dev->Disconnect();
    if (!CheckStatusPort) {
        setState(acDeviceReady);
        return;
    }
    m_scanner->setOnResult(TOnScanResult(this, &TSettingsSession::scannerResult));
    m_scanner->setOnStateChange(TOnScannerStateChange(this, &TSettingsSession::scannerStateChange));
    m_scanner->ClearTargets();
    m_probeStart = nowMs();
    const TDeviceParams *params = Params();
    // A missing address, or a status port outside 1..65535, skips the scan. The check then sees no
    // answer and reports the device as unreachable.
    if (!params || params->Address.isEmpty() || params->StatusPort == 0 || params->StatusPort > 65535) {
        // Nothing to probe: the check finds no answer.
        setState(acCheckStatus);
        return;
    }
    // Target index 0 is the one stepCheckStatus reads back with GetTarget(0).
    m_scanner->AddTextTarget(
        0, params->Address, qint32(params->StatusPort), QLatin1String(StatusPortRequest));
    m_scanner->Start();
    setState(acWaitStatus);
}

void TSettingsSession::stepCheckStatus()
{
    SetStatus(QStringLiteral("Check Status"), clFuchsia, false, clWhite);
    // Stopped and detached before the result is read, so no late callback arrives afterwards.
    m_scanner->Stop();
    m_scanner->setOnResult({});
    m_scanner->setOnStateChange({});
    TTCPNode node;
    const bool probed = m_scanner->GetTarget(0, node);
    const TDeviceParams *params = Params();
    const TStatusCheck check
        = checkStatusProbe(probed ? &node : nullptr, params ? params->Serial : QString());
    if (check.Kind == TStatusCheck::scNoAnswer) {
        setDevStatus(QStringLiteral("Device Status: Unreachable!"));
        finish(TAcquisitionEnd(TAcquisitionEnd::aeUnreachable, check.Result));
        setState(acUnreachable);
        return;
    }
    // The answer is stored before the unreadable case is handled.
    m_statusAnswer = check.Answer;
    if (check.Kind == TStatusCheck::scUnreadable) {
        // Too short to hold both the mode and the serial.
        setDevStatus(QStringLiteral("Device Status: Unreadable Answer (%1 bytes)!").arg(check.AnswerSize));
        finish(TAcquisitionEnd(TAcquisitionEnd::aeUnreachable, check.Result));
        setState(acUnreachable);
        return;
    }
    const QString mode = receiverModeName(m_statusAnswer->mode);
    setDevStatus(
        QStringLiteral("Device Status: ") + mode + QStringLiteral(", Serial: ") + m_statusAnswer->serial);
    // Checked in this order: no answer, unreadable, serial mismatch, busy. A busy receiver with
    // the wrong serial is therefore reported as a mismatch.
    if (check.Kind == TStatusCheck::scSerialMismatch) {
        setDevStatus(m_devStatus + QLatin1String(SerialMismatchSuffix));
        TAcquisitionEnd end(TAcquisitionEnd::aeStatusSerialMismatch);
        end.Serial = m_statusAnswer->serial;
        finish(end);
        setState(acUnreachable);
        return;
    }
    if (check.Kind == TStatusCheck::scBusy) {
        // Replaces the text set just above, leaving out the serial.
        setDevStatus(QStringLiteral("Device Status: ") + mode);
        TAcquisitionEnd end(TAcquisitionEnd::aeBusy);
        end.Mode = m_statusAnswer->mode;
        finish(end);
        setState(acDeviceBusy);
        return;
    }
    setState(acDeviceReady);
}

void TSettingsSession::stepAcquire()
{
    // The sections are shown as the receiver's firmware has them: not before its version is
    // known and the gates have dropped what it lacks.
    if (m_settings->AllReceived() && m_gatesApplied) {
        setState(acReady);
        emit settingsReceived();
        SetStatus(QStringLiteral("Settings Received"), clGreen, false, clWhite);
        m_keepAlive.start(KeepAliveInterval);
        setEditing(true);
        return;
    }
    if (m_auth != asAuthenticated)
        return;
    // m_requestTime is set at authentication and by each request. Every time RequestInterval
    // passes, another request goes out. Once m_requestCounter reaches RequestRounds, the session
    // gives up and disconnects.
    if (nowMs() - m_requestTime > RequestInterval) {
        if (m_requestCounter >= RequestRounds) {
            m_auth = asSettingsRequestFail;
            finish(TAcquisitionEnd(TAcquisitionEnd::aeSettingsRequestFail));
            Disconnect();
        } else {
            requestSettings();
        }
    } else if (m_requestCounter == 0) {
        m_requestCounter = 1;
        SetStatus(QStringLiteral("Acquire Settings"), clBlue, false, clWhite);
    }
}

void TSettingsSession::requestSettings()
{
    SetStatus(QStringLiteral("Request Settings (%1)").arg(m_requestCounter + 1), clBlue, false, clWhite);
    Send(encodeRequest(mcSettingsRequest));
    // The receiver wants a pause between the two requests; the window goes on meanwhile.
    const quint64 connection = m_connection;
    // The delayed second request is sent only if the same connection is still open. A reconnect in
    // between bumps m_connection, which drops it.
    QTimer::singleShot(RequestPause, this, [this, connection] {
        if (!m_shutDown && connection == m_connection && m_dev->IsConnected())
            Send(encodeRequest(mcIfMute));
    });
    m_requestTime = nowMs();
    ++m_requestCounter;
}

void TSettingsSession::keepAliveTick()
{
    if (m_shutDown)
        return;
    // Refreshes the UTC shown in the view on each keep-alive, then keeps the link alive.
    m_utc = standardUtc(QDateTime::currentDateTime());
    ShowUtc(m_view, m_utc);
    changeView();
    Send(encodeRequest(mcKeepAlive));
}

void TSettingsSession::DeviceAction(TDev *, TdAction action)
{
    if (!m_shutDown && action == daConnect)
        ConnectDevice();
}

void TSettingsSession::DeviceStatus(TDev *, TConnStatus status)
{
    if (m_shutDown)
        return;
    auto stopWith = [this, status](const char *text) {
        finish(TAcquisitionEnd(TAcquisitionEnd::aeConnectFailed, status));
        setState(acStopped);
        SetStatus(QLatin1String(text), clRed, false, clWhite);
    };
    switch (status) {
    case stConnecting:
        SetStatus(QStringLiteral("Connecting"), clRed, true, clYellow);
        break;
    case stConnected:
        // Starting a connection resets everything tied to the previous one. RequestSerial begins
        // the handshake: serial, then password through handleSerial, then the auth result, then
        // the settings requests in stepAcquire.
        ++m_connection;
        m_end = {};
        m_overrun = false;
        m_gatesApplied = false;
        RequestSerial();
        m_settings->ResetAll();
        rm::ClearStatusLabels(m_view);
        m_view.StatusLogPage = false;
        m_log.Clear();
        setState(acAcquiring);
        emit sessionStarted();
        changeView();
        SetStatus(QStringLiteral("Connected"), clGreen, false, clWhite);
        break;
    case stDisconnected: {
        // Every section was handed to the link before it closed: the save is over, and the
        // disconnect is what the status bar shows after it.
        if (m_saving && m_saveNext >= m_saveQueue.size())
            endSave(true);
        m_keepAlive.stop();
        setUpload(false);
        setEditing(false);
        m_requestCounter = 0;
        const TAuthState auth = m_auth;
        TAcquisitionEnd end(TAcquisitionEnd::aeLinkLost, status);
        end.Auth = auth;
        finish(end);
        // Callbacks already scheduled for this connection, such as the second settings request,
        // are dropped from here on.
        ++m_connection;
        setState(acStopped);
        SetStatus(QStringLiteral("Disconnected"), clRed, false, clWhite);
        // The statuses are set in order, so the last one stays visible: the overrun text over the
        // reason, and the reason over "Disconnected".
        const QString reason = disconnectReasonText(auth);
        if (!reason.isEmpty())
            SetStatus(reason, auth == asWrongPassword ? clRed : clBlue, false, clWhite);
        if (m_overrun)
            SetStatus(QLatin1String(BufferOverrunText), clRed, false, clWhite);
        m_overrun = false;
        m_auth = asNone;
        m_versionKnown = false;
        m_gatesApplied = false;
        // Reached only when sections were still waiting, so the save is reported as interrupted
        // and lists them.
        if (m_saving)
            endSave(false);
        break;
    }
    case stBufferOverrun: {
        // The connection drops the link; the reason is shown after "Disconnected".
        m_overrun = true;
        TAcquisitionEnd end(TAcquisitionEnd::aeLinkLost, status);
        end.Auth = m_auth;
        finish(end);
        break;
    }
    case stConnectTimeout:
        stopWith("Disconnected - Connection Timeout!");
        break;
    case stConnectionRefused:
        stopWith("Connection Refused!");
        break;
    case stDisconnectedFromDevice:
        stopWith("Disconnected from Device!");
        break;
    case stUnableToConnect:
        stopWith("Unable to Connect!");
        break;
    case stInvalidConnectionParams:
        // No attempt is made, and no other report follows.
        stopWith("Invalid Address or Port!");
        break;
    default:
        break;
    }
}

void TSettingsSession::DevicePacket(TDev *, const TChangeArray &frames, int count)
{
    // Never reads past the frames actually present, whatever the count says.
    const int n = std::min<int>(count, int(frames.size()));
    for (int i = 0; i < n && !m_shutDown; ++i)
        handlePayload(frames[i].Data);
}

void TSettingsSession::handlePayload(const QByteArray &payload)
{
    // The decoder is told whether the session is authenticated, whether the version is known and
    // the current firmware, so it can decide what to accept.
    const TDispatchResult r
        = dispatchPayload(payload, { m_auth == asAuthenticated, m_versionKnown, Firmware() });
    if (!r.accepted)
        return;
    // Serial and auth results end the handling of the payload. Other parts of the same result are
    // not processed.
    if (r.serial) {
        handleSerial(*r.serial);
        return;
    }
    if (r.authResult) {
        handleAuthResult(*r.authResult);
        return;
    }
    if (!r.sections.isEmpty()) {
        for (const TReceivedSection &section : r.sections)
            m_settings->StoreReceived(section.name, section.data);
        emit debugLine(r.receptionLine);
        if (m_settings->AnyModified())
            emit debugLine(r.checkLine);
    }
    if (r.relativeTimer) {
        ShowRelativeTimer(m_view, *r.relativeTimer);
        changeView();
    }
    if (r.status)
        handleStatus(*r.status);
    if (r.mac) {
        ShowMac(m_view, *r.mac);
        changeView();
    }
    if (r.version) {
        m_versionKnown = true;
        m_mainVersion = r.version->mainVersion;
        m_secondVersion = r.version->secondVersion;
        ShowVersion(m_view, *r.version);
        changeView();
        // An incompatible version ends the session at once. The remaining parts and the replies of
        // this payload are not processed.
        if (r.incompatible) {
            m_auth = asIncompatibleHardware;
            finish(TAcquisitionEnd(TAcquisitionEnd::aeIncompatible));
            Disconnect();
            return;
        }
    }
    if (r.testStatus) {
        ShowTestStatus(m_view, *r.testStatus);
        changeView();
    }
    if (r.deliveryResults) {
        ShowDeliveryResults(m_view, *r.deliveryResults, Firmware());
        changeView();
    }
    if (r.network) {
        // The raw first NetworkLength bytes are kept, apart from the decoded form shown in the
        // view.
        m_network = payload.left(NetworkLength);
        ShowNetwork(m_view, *r.network, Firmware());
        changeView();
    }
    if (r.statusLogLine)
        m_log.AddLogLine(*r.statusLogLine);
    for (const QByteArray &reply : r.replies)
        Send(reply);
}

void TSettingsSession::handleSerial(const QString &serial)
{
    HideReplyIcons(m_view);
    changeView();
    const TDeviceParams *params = Params();
    const TSerialCheck check
        = checkSerial(serial, params ? params->Serial : QString(), m_auth == asAuthenticated);
    if (!check.match) {
        setDevStatus(m_devStatus + QLatin1String(SerialMismatchSuffix));
        TAcquisitionEnd end(TAcquisitionEnd::aeSerialMismatch);
        end.Serial = serial;
        finish(end);
        Disconnect();
        return;
    }
    if (check.whileAuthenticated)
        emit debugLine(QLatin1String(SerialWhileAuthenticatedLine));
    SendPassword();
}

void TSettingsSession::handleAuthResult(quint8 result)
{
    const std::optional<TAuthState> state = authStateForResult(result);
    // A result code with no known state is ignored, and the connection stays as it is.
    if (!state)
        return;
    if (*state != asAuthenticated) {
        m_auth = *state;
        TAcquisitionEnd end(TAcquisitionEnd::aeLoginRefused);
        end.Auth = *state;
        end.AuthResult = result;
        finish(end);
        Disconnect();
        return;
    }
    m_auth = asAuthenticated;
    SetStatus(QStringLiteral("Authenticated"), clGreen, false, clWhite);
    ShowLogin(m_view);
    // With the version texts gone the version counts as unknown again, so that no gate is
    // decided on an empty version; the next status asks for it.
    m_mainVersion.clear();
    m_secondVersion.clear();
    m_versionKnown = false;
    changeView();
    // The request interval counts from the moment of authentication, and the rounds start from
    // zero.
    m_requestTime = nowMs();
    m_requestCounter = 0;
}

void TSettingsSession::handleStatus(const TStatusMessage &status)
{
    ShowStatus(m_view, status, QTime::currentTime());
    if (m_versionKnown) {
        // Gates need the firmware, which is known only from the version. Statuses that arrive
        // earlier are shown without them.
        applyFirmwareGates();
        ShowStatusForFirmware(m_view, status, Firmware());
    }
    changeView();
}

void TSettingsSession::applyFirmwareGates()
{
    const TFirmware firmware = Firmware();
    // The first call always reports, so stepAcquire can become ready. Later calls report only when
    // a section is actually removed.
    bool changed = !m_gatesApplied;
    m_gatesApplied = true;
    if (!gateSnmp(firmware) && m_settings->HasSection(QStringLiteral("SNMP"))) {
        m_settings->DeleteSection(QStringLiteral("SNMP"));
        changed = true;
    }
    if (!gateIfMute(firmware) && m_settings->HasSection(QStringLiteral("IFM"))) {
        m_settings->DeleteSection(QStringLiteral("IFM"));
        changed = true;
    }
    if (changed)
        emit gatesApplied();
}

void TSettingsSession::scannerResult(TTCPNode *, bool &accept)
{
    // Every scan result is accepted. The answer is read back later through GetTarget.
    accept = true;
}

void TSettingsSession::scannerStateChange(TStatusPortScanner *, quint8 state, int)
{
    emit debugLine(QStringLiteral("SPS: ") + ScannerStateName(state));
}

} // namespace rm

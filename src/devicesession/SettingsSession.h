#pragma once

#include "Colours.h"
#include "ConnTCPfun.h"
#include "Dev.h"
#include "DeviceDispatch.h"
#include "RemoteSettings.h"
#include "StatusCheck.h"
#include "StatusDisplay.h"
#include "StatusLog.h"
#include "StatusPort.h"
#include "StatusPortScanner.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace rm {

// Acquisition states: the status-port check, the data connection, the login and the settings.
enum TAcquisitionState : int {
    acIdle = 0,
    acRequestStatus = 1,
    acWaitStatus = 2,
    acCheckStatus = 3,
    acDeviceReady = 4,
    acDeviceBusy = 5,
    acUnreachable = 6,
    acConnecting = 7,
    acAcquiring = 8,
    acStopped = 9,
    acReady = 10,
};

// The status bar: text, colours and blinking.
struct TStatusState
{
    QString Text;
    TRgb Background = clAqua;
    TRgb TextColour = clBlack;
    bool Blink = false; // the phase: a set phase swaps the two colours
    qint64 LastBlinkChange = 0; // steady-clock ms
    // What is painted: the colours with the phase applied.
    TRgb Fill() const { return Blink ? TextColour : Background; }
    TRgb ink() const { return Blink ? Background : TextColour; }
};

// Why a session stopped short of the settings, for callers that report it in their own words.
struct TAcquisitionEnd
{
    enum TKind {
        aeNone,
        aeBusy, // the status port reports a busy mode
        aeUnreachable, // no (or no usable) answer on the status port
        aeStatusSerialMismatch, // the status port reports another serial
        aeConnectFailed, // the data connection could not be made
        aeSerialMismatch, // the data port reports another serial
        aeLoginRefused, // the password answer was a refusal
        aeIncompatible, // firmware below 2
        aeSettingsRequestFail, // the sections did not come in
        aeLinkLost, // the connection ended otherwise
    };
    TAcquisitionEnd() = default;
    explicit TAcquisitionEnd(TKind kind, TConnStatus status = stUnknown)
        : Kind(kind)
        , Status(status)
    { }
    TKind Kind = aeNone;
    TConnStatus Status = stUnknown; // aeConnectFailed, aeUnreachable: the connection's or the probe's outcome
    TAuthState Auth = asNone; // aeLoginRefused: the refusal; aeLinkLost: the state when it ended
    quint8 AuthResult = 0; // aeLoginRefused: the receiver's answer value
    QString Serial; // the serial the receiver reported (mismatches)
    int Mode = 0; // aeBusy: the status port's mode index
};

// The life of one settings-window session with a receiver, without a window: it owns the status
// port scanner, the data connection, the device session with its framing and the settings
// container, probes the status port, connects, logs in, gets every settings section, keeps the
// link alive and turns every connection event and received message into what the window shows
// (status bar, labels, device status line, debug lines) as plain data, announced by signals.
//
// It is driven by its own timer (Start) and by the device session's events: a window subscribed
// to the device session hands them on (DeviceStatus, DevicePacket, DeviceAction); without a window
// Attach subscribes the session itself. Create and destroy it on a thread that runs an event loop.
//
// The time constants are fields so that tests and callers can shorten them; set them before Start.
class TSettingsSession : public QObject
{
    Q_OBJECT
public:
    explicit TSettingsSession(QObject *parent = nullptr);
    ~TSettingsSession() override;

    int TickInterval = 100; // ms per acquisition step
    int KeepAliveInterval = 1000; // ms between keep-alive messages once the settings are in
    int RequestInterval = 3000; // ms to wait for the sections before each request round
    int RequestRounds = 6; // the counter value at which the acquisition gives up
    int RequestPause = 100; // ms between the settings request and the IF mute request
    int BlinkInterval = 500; // ms between blink phase changes
    // A status-port check whose scanner is still busy after this long counts as unreachable (the
    // scanner retries a connect that cannot start, an unknown host say, without end).
    int StatusProbeTimeout = 15000;
    // Whether to probe the status port before connecting; without it the session connects at once.
    bool CheckStatusPort = true;
    // ms between two saved sections on the wire (the receiver stores each before the next).
    int SavePause = 200;

    TDev *Device() { return m_dev.get(); }
    TConnTCPfun *Connection() { return m_conn.get(); }
    TStatusPortScanner *Scanner() { return m_scanner.get(); }
    TRemoteSettings &settings() { return *m_settings; }
    const TRemoteSettings &settings() const { return *m_settings; }
    TStatusLog &StatusLog() { return m_log; }
    // The device description the device session holds, or none before SetConfig.
    TDeviceParams *Params() const { return m_dev ? m_dev->Config() : nullptr; }

    // Subscribes the session's own handlers to its device session (when no window hands the
    // events on). The same call unsubscribes.
    void Attach();
    void Start();
    // One acquisition step; the timer calls it.
    void tick();
    // Ends everything in order: the device session disconnects, the container goes, the device
    // session is detached and freed, then the connection and the scanner threads end. Nothing is
    // announced afterwards. Never waits for the network.
    void shutdown();

    // The device session's events.
    void DeviceStatus(TDev *dev, TConnStatus status);
    void DevicePacket(TDev *dev, const TChangeArray &frames, int count);
    void DeviceAction(TDev *dev, TdAction action);

    void SetStatus(const QString &text, TRgb background, bool blink, TRgb textColour);
    // Sends one message framed through the device session; false when nothing was sent.
    bool Send(const QByteArray &payload);
    void ConnectDevice();
    void RequestSerial();
    void SendPassword();
    void Disconnect();
    // The labels' reset texts.
    void ClearStatusLabels();

    int acquisitionState() const { return m_state; }
    TAuthState authState() const { return m_auth; }
    bool versionKnown() const { return m_versionKnown; }
    QString mainVersion() const { return m_mainVersion; }
    QString secondVersion() const { return m_secondVersion; }
    TFirmware Firmware() const { return TFirmware::fromVersion(m_mainVersion); }
    int requestCounter() const { return m_requestCounter; }
    bool AllReceived() const { return m_settings && m_settings->AllReceived(); }
    const TStatusState &Status() const { return m_status; }
    const TStatusView &view() const { return m_view; }
    QString devStatus() const { return m_devStatus; }
    bool editing() const { return m_editing; }
    bool uploadEnabled() const { return m_upload; }
    // Whether the firmware gates have been applied since the version became known, and what they
    // decided for the settings pages.
    bool GatesApplied() const { return m_gatesApplied; }
    const std::optional<TStatusPortAnswer> &statusPortAnswer() const { return m_statusAnswer; }
    const QByteArray &networkBlock() const { return m_network; }
    QDateTime utcTime() const { return m_utc; }
    const TAcquisitionEnd &End() const { return m_end; }

    // Saving (settings loaded, link up): the copy file of every section is written below
    // logsFolder first; when that fails nothing is sent. Then the modified sections go out in the
    // receiver's order, one every SavePause ms from the event loop, each reported with its status
    // text; the keep-alive waits meanwhile. A section counts as saved (its reference copy takes
    // the data) only once the link has taken it: if the link drops, the rest stay modified and the
    // status names them. The device description takes the ports, password and FTP account of
    // section "1" once that section is as the receiver has it. saveFinished follows every started
    // save, from the event loop.
    struct TSaveStart
    {
        bool ok = false;
        QString copyFile;
        QString error; // why nothing was sent
        int sections = 0; // how many will be sent
    };
    TSaveStart beginSave(const QString &logsFolder, const QDateTime &now = QDateTime::currentDateTime());
    bool Saving() const { return m_saving; }
    // The sections of the running (or last interrupted) save not yet sent, in order.
    QStringList unsentSections() const;

    // Maintenance commands; each false when nothing was sent (no link, or a save is running).
    bool requestTest();
    bool resetDevice();
    bool formatStorage();
    // The receiver's clock to standard time as UTC (see standardUtc).
    bool setTime(const QDateTime &now = QDateTime::currentDateTime());
    // The new WAN address, then the network request, so that the labels show what it took.
    bool changeWan(const TIPv4 &address);

signals:
    void stateChanged(int state);
    void statusChanged(); // the status bar
    void debugLine(const QString &line);
    void viewChanged(); // labels, gauge, icons, maintenance buttons
    void devStatusChanged(const QString &text);
    void editingChanged(bool on);
    void uploadEnabledChanged(bool on);
    // stConnected: the container, the labels and the status log start again.
    void sessionStarted();
    // The firmware gates dropped sections or switched layouts; the pages follow.
    void gatesApplied();
    // Every section is in and the firmware gates are applied: time for the window to show them.
    void settingsReceived();
    void savingChanged(bool saving);
    void saveProgress(int sent, int total);
    // complete: every modified section was sent.
    void saveFinished(bool complete);

private:
    void setState(int state);
    void setDevStatus(const QString &text);
    void setEditing(bool on);
    void setUpload(bool on);
    void changeView();
    void finish(TAcquisitionEnd end);

    void stepRequestStatus();
    void stepCheckStatus();
    void stepAcquire();
    void requestSettings();
    void keepAliveTick();

    void handlePayload(const QByteArray &payload);
    void handleSerial(const QString &serial);
    void handleAuthResult(quint8 result);
    void handleStatus(const TStatusMessage &status);
    void applyFirmwareGates();

    void saveStep();
    void endSave(bool complete);
    void copyParamsFromGeneral();

    void scannerResult(TTCPNode *node, bool &accept);
    void scannerStateChange(TStatusPortScanner *scanner, quint8 state, int index);
    static qint64 nowMs();

    std::unique_ptr<TStatusPortScanner> m_scanner;
    std::unique_ptr<TConnTCPfun> m_conn;
    std::unique_ptr<TDev> m_dev;
    std::unique_ptr<TRemoteSettings> m_settings;
    TStatusLog m_log;
    QTimer m_timer;
    QTimer m_keepAlive;
    bool m_attached = false;
    bool m_shutDown = false;

    int m_state = acIdle;
    TAuthState m_auth = asNone;
    bool m_versionKnown = false;
    bool m_gatesApplied = false;
    QString m_mainVersion;
    QString m_secondVersion;
    qint64 m_requestTime = 0; // steady-clock ms
    int m_requestCounter = 0;
    // Each connection gets a new number, so that a request due after a pause goes nowhere once
    // its connection has ended.
    quint64 m_connection = 0;
    bool m_connectRequested = false;
    bool m_overrun = false; // the receiver sent more than could be taken: the link is being dropped
    qint64 m_probeStart = 0;
    std::optional<TStatusPortAnswer> m_statusAnswer;
    QByteArray m_network;
    QDateTime m_utc;
    TStatusState m_status;
    TStatusView m_view;
    QString m_devStatus;
    bool m_editing = false;
    bool m_upload = false;
    TAcquisitionEnd m_end;

    struct TQueuedSection
    {
        QString name;
        QByteArray data;
    };
    QTimer m_saveTimer;
    bool m_saving = false;
    QList<TQueuedSection> m_saveQueue;
    qsizetype m_saveNext = 0;
};

} // namespace rm

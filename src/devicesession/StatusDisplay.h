#pragma once

#include "Colours.h"
#include "DeviceMessages.h"
#include "FirmwareGates.h"

#include <QString>
#include <QTime>

#include <array>

// What the "Status" page of the settings window shows, as plain data: the text, colour and
// visibility of every label, the signal gauge, the mail reply icons and the controls the login
// and the firmware switch. One function per received status message fills it, so the texts can be
// checked without a window.
namespace rm {

enum TStatusLabel : int {
    lbDeviceDate,
    lbDeviceTime,
    lbLocalTime,
    lbRelativeTime,
    lbPowerUp,
    lbDiskStatus,
    lbErrorStatus,
    lbDiskFull,
    lbDiskSpace,
    lbDiskFree,
    lbDiskUsed,
    lbGSMPresent,
    lbGSMStrength,
    lbGSMBER,
    lbGSMLogo,
    lbCVer,
    lbTemp,
    lbIP,
    lbMask,
    lbGateway,
    lbDNS,
    lbDHCP,
    lbMAC,
    lbWAN,
    lbBatteryStatus,
    lbChargeCycles,
    lbBatteryVoltage,
    lbFTPActive,
    lbRemoteIP,
    lbRemotePort,
    lbFanSpeed,
    lbFanStatus,
    lbReqStatus,
    lbQueueCount,
    lbReqQueueStatus,
    lbMail1,
    lbMail2,
    lbGSM1,
    lbGSM2,
    lbGSM3,
    lbSNMPTrap,
    lbUTC,
    StatusLabelCount
};

// The label's object name ("lbDeviceDate", ...).
const char *StatusLabelName(TStatusLabel label);

struct TLabelState
{
    QString Text;
    TRgb Colour = clBlack;
    bool Visible = true;
    bool operator==(const TLabelState &) const = default;
};

// The GSM signal strength gauge: a position from 0 to 31 in a colour.
struct TGaugeState
{
    static constexpr int Maximum = 31;
    int Position = 0;
    TRgb Colour = clLime;
    bool Visible = false;
    bool operator==(const TGaugeState &) const = default;
};

// A mail account's reply to the last alarm test: shown as an icon whose balloon holds the text.
struct TReplyState
{
    bool Visible = false;
    QString Text;
    bool operator==(const TReplyState &) const = default;
};

struct TStatusView
{
    std::array<TLabelState, StatusLabelCount> Labels;
    TGaugeState Gauge;
    TReplyState Primary;
    TReplyState Secondary;
    // Controls the login disables and the firmware version enables.
    bool TestEnabled = false; // the controls of "Test Email and GSM Settings"
    bool ResetEnabled = false; // "Reset Device"
    bool FormatEnabled = true; // "Format"
    bool ChangeWanVisible = true; // "Change"
    bool ChangeWanEnabled = true;
    bool StatusLogPage = false; // the "Status Log" page

    TStatusView();
    TLabelState &operator[](TStatusLabel label) { return Labels[size_t(label)]; }
    const TLabelState &operator[](TStatusLabel label) const { return Labels[size_t(label)]; }
    QString Text(TStatusLabel label) const { return Labels[size_t(label)].Text; }
    bool operator==(const TStatusView &) const = default;
};

// The reset texts; lbWAN, lbSNMPTrap and lbUTC keep theirs.
void ClearStatusLabels(TStatusView &view);
// The login hides what only a known firmware version may show.
void ShowLogin(TStatusView &view);
// A serial message, and a test request, hide both reply icons.
void HideReplyIcons(TStatusView &view);
// A test request: the test and delivery labels start again, the reply texts and icons go.
void ShowTestRequested(TStatusView &view);

void ShowRelativeTimer(TStatusView &view, quint32 hundredths);
// Date, storage, FTP, battery, temperature and GSM: what the status shows before the firmware is
// known. localNow is the computer's time for "Local Time:".
void ShowStatus(TStatusView &view, const TStatusMessage &status, const QTime &localNow);
// The FTP client and the fan: what the status shows once the firmware is known.
void ShowStatusForFirmware(TStatusView &view, const TStatusMessage &status, TFirmware firmware);
void ShowMac(TStatusView &view, const std::array<quint8, 6> &mac);
void ShowVersion(TStatusView &view, const TVersionMessage &version);
void ShowNetwork(TStatusView &view, const TNetworkMessage &network, TFirmware firmware);
void ShowTestStatus(TStatusView &view, const TTestStatus &status);
// replyText gives the text of a mail reply code.
void ShowDeliveryResults(TStatusView &view, const TDeliveryResults &results, TFirmware firmware);
// "UTC: " and the time of the last keep-alive.
void ShowUtc(TStatusView &view, const QDateTime &utc);

// "%.2f" with the locale's decimal separator and no grouping, as the receiver's numbers are shown.
QString FormatReal(double value, int decimals = 2);

} // namespace rm

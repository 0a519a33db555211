/*
 * Turns decoded receiver messages into the texts, colours and visibility flags of a TStatusView,
 * the plain data the settings window paints onto its labels, gauge, reply icons and maintenance
 * buttons. Each Show function overwrites only the labels its message covers. Several take a
 * TFirmware, so features the receiver's firmware lacks keep a bare caption or an N/A text.
 * ClearStatusLabels returns the labels to their captions, and ShowLogin and ShowTestRequested
 * reset buttons and request labels. Decimal numbers go through FormatReal, which uses the system
 * locale's decimal point.
 */
#include "StatusDisplay.h"

#include "ByteFields.h"
#include "SmtpResponse.h"

#include <QLocale>

namespace rm {
namespace {

// StatusLabelName indexes this array by the label's enum value, so its order has to follow
// TStatusLabel.
const char *const LabelNames[StatusLabelCount] = { "lbDeviceDate", "lbDeviceTime", "lbLocalTime",
    "lbRelativeTime", "lbPowerUp", "lbDiskStatus", "lbErrorStatus", "lbDiskFull", "lbDiskSpace", "lbDiskFree",
    "lbDiskUsed", "lbGSMPresent", "lbGSMStrength", "lbGSMBER", "lbGSMLogo", "lbCVer", "lbTemp", "lbIP",
    "lbMask", "lbGateway", "lbDNS", "lbDHCP", "lbMAC", "lbWAN", "lbBatteryStatus", "lbChargeCycles",
    "lbBatteryVoltage", "lbFTPActive", "lbRemoteIP", "lbRemotePort", "lbFanSpeed", "lbFanStatus",
    "lbReqStatus", "lbQueueCount", "lbReqQueueStatus", "lbMail1", "lbMail2", "lbGSM1", "lbGSM2", "lbGSM3",
    "lbSNMPTrap", "lbUTC" };

// Indexed by a zero-based month, so a month of 0 shows "Jan".
const char *const MonthAbbreviations[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Pads to at least two digits: 7 gives "07", while 123 stays "123".
QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A value outside the listed ones leaves the label as it was.
void setChoice(TStatusView &view, TStatusLabel label, int value, std::initializer_list<const char *> texts)
{
    // A value of 2 with two texts, or any negative value, changes nothing.
    if (value >= 0 && value < int(texts.size()))
        view[label].Text = QString::fromLatin1(texts.begin()[value]);
}

void setResult(TStatusView &view, TStatusLabel label, const char *name, bool ok)
{
    view[label].Text = QString::fromLatin1(name) + (ok ? QStringLiteral(": OK") : QStringLiteral(": Fail"));
}

} // namespace

const char *StatusLabelName(TStatusLabel label)
{
    // An out-of-range label gives an empty name instead of reading past the array.
    return label >= 0 && label < StatusLabelCount ? LabelNames[label] : "";
}

QString FormatReal(double value, int decimals)
{
    // The number is formatted in the C locale first and then only the point is swapped. With a
    // comma locale and 2 decimals, 3.456 becomes "3,46", with no group separators.
    QString text = QString::number(value, 'f', decimals);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

TStatusView::TStatusView()
{
    // The texts the window is designed with; the reset leaves these three alone.
    (*this)[lbWAN].Text = QStringLiteral("WAN:");
    (*this)[lbSNMPTrap].Text = QStringLiteral("SNMP Trap:");
    (*this)[lbUTC].Text = QStringLiteral("UTC:");
    (*this)[lbGSMStrength].Text = QStringLiteral("Signal Strength:");
    // The reset changes lbGSMStrength only through its visibility, so its caption set above
    // survives too.
    ClearStatusLabels(*this);
}

void ClearStatusLabels(TStatusView &view)
{
    // These labels carry only values, so they go blank until the next message fills them.
    for (TStatusLabel label :
        { lbDeviceDate, lbDeviceTime, lbLocalTime, lbDiskStatus, lbErrorStatus, lbDiskSpace, lbDiskFree,
            lbDiskFull, lbDiskUsed, lbFTPActive, lbBatteryStatus, lbChargeCycles, lbBatteryVoltage, lbTemp,
            lbGSMPresent, lbGSMBER, lbGSMLogo, lbRelativeTime, lbPowerUp, lbFanSpeed, lbFanStatus })
        view[label].Text.clear();
    // The fan colour, the gauge and the signal-strength caption stay hidden or plain until a
    // status message reports an active GSM module or a fan.
    view[lbFanStatus].Colour = clBlack;
    view[lbGSMStrength].Visible = false;
    view.Gauge.Visible = false;
    const std::pair<TStatusLabel, const char *> texts[] = {
        { lbMAC, "MAC: ?\?-?\?-?\?-?\?-?\?-?\?" },
        { lbCVer, "00.00.00.0000 - 00.00.00.0000" },
        { lbReqStatus, "Test Status:" },
        { lbQueueCount, "Buffer Capacity:" },
        { lbReqQueueStatus, "Buffer Status:" },
        { lbMail1, "Primary Email:" },
        { lbMail2, "Secondary Email:" },
        { lbGSM1, "GSM1:" },
        { lbGSM2, "GSM2:" },
        { lbGSM3, "GSM3:" },
        { lbIP, "IP:" },
        { lbMask, "Mask:" },
        { lbGateway, "Gateway:" },
        { lbDNS, "DNS:" },
        { lbDHCP, "DHCP:" },
        { lbRemoteIP, "Remote IP:" },
        { lbRemotePort, "Remote Port:" },
    };
    for (const auto &text : texts)
        view[text.first].Text = QString::fromLatin1(text.second);
}

void ShowLogin(TStatusView &view)
{
    // The test and format buttons are switched off and the WAN change is hidden. The reset button
    // keeps its state, and ShowVersion switches these back on for suitable firmware.
    view.TestEnabled = false;
    view.FormatEnabled = false;
    view.ChangeWanVisible = false;
    view.ChangeWanEnabled = false;
}

void HideReplyIcons(TStatusView &view)
{
    view.Primary.Visible = false;
    view.Secondary.Visible = false;
}

void ShowTestRequested(TStatusView &view)
{
    // The captions change to the ones used while a test request is pending, and the reply texts
    // and icons are cleared.
    const std::pair<TStatusLabel, const char *> texts[] = {
        { lbReqStatus, "Status:" },
        { lbQueueCount, "Queue Free Space:" },
        { lbReqQueueStatus, "Queue:" },
        { lbMail1, "Primary Email:" },
        { lbMail2, "Secondary Email:" },
        { lbGSM1, "GSM1:" },
        { lbGSM2, "GSM2:" },
        { lbGSM3, "GSM3:" },
        { lbSNMPTrap, "SNMP Trap:" },
    };
    for (const auto &text : texts)
        view[text.first].Text = QString::fromLatin1(text.second);
    view.Primary.Text.clear();
    view.Secondary.Text.clear();
    HideReplyIcons(view);
}

void ShowRelativeTimer(TStatusView &view, quint32 hundredths)
{
    // The timer is truncated to whole seconds. For example, 9012345 hundredths is 90123 s: 0
    // weeks, 1 day and 3723 s, shown as "0:01:01:02:03". The week count is not padded.
    const quint32 s = hundredths / 100;
    view[lbRelativeTime].Text = QStringLiteral("Relative Timer: %1 s").arg(s);
    const quint32 rest = s % 86400;
    view[lbPowerUp].Text = QStringLiteral("Runing Since: %1:%2:%3:%4:%5")
                               .arg(s / 604800)
                               .arg(two(int(s % 604800 / 86400)), two(int(rest / 3600)),
                                   two(int(rest % 3600 / 60)), two(int(rest % 60)));
}

void ShowStatus(TStatusView &view, const TStatusMessage &status, const QTime &localNow)
{
    // Months from 12 up show the raw value, such as "?12".
    const QString month = status.month < 12 ? QString::fromLatin1(MonthAbbreviations[status.month])
                                            : QStringLiteral("?%1").arg(status.month);
    view[lbDeviceDate].Text
        = QStringLiteral("Device Date: %1 %2 %3").arg(two(status.day), month, two(status.year));
    view[lbDeviceTime].Text = QStringLiteral("Device Time: %1:%2:%3")
                                  .arg(two(status.hour), two(status.minute), two(status.second));
    view[lbLocalTime].Text = QStringLiteral("Local Time: ") + localNow.toString(QStringLiteral("HH:mm:ss"));

    // A storageMount of 0 means good and 1 means failed. Any other value keeps the previous text.
    setChoice(view, lbDiskStatus, status.storageMount, { "Status : Good", "Mounted : Fail" });
    view[lbErrorStatus].Text = status.storageError == 0
        ? QStringLiteral("Error Status : No Errors")
        : QStringLiteral("Error Status : %1").arg(status.storageError);
    // The sizes are divided by 1048576 for the MB figures.
    constexpr double MiB = 1048576.0;
    // A card that reports more free than total space would wrap the used figure round.
    const quint32 used
        = status.storageSize >= status.storageFree ? status.storageSize - status.storageFree : 0;
    view[lbDiskSpace].Text = QStringLiteral("Space Total: %1 MB").arg(FormatReal(status.storageSize / MiB));
    view[lbDiskFree].Text = QStringLiteral("Space Free: %1 MB").arg(FormatReal(status.storageFree / MiB));
    view[lbDiskUsed].Text = QStringLiteral("Space Used: %1 MB").arg(FormatReal(used / MiB));
    setChoice(view, lbDiskFull, status.storageFull, { "Full : No", "Full : Yes" });

    // These are the defaults, which ShowStatusForFirmware replaces when the firmware reports the
    // FTP client.
    view[lbRemoteIP].Text = QStringLiteral("Remote IP: N/A");
    view[lbRemotePort].Text = QStringLiteral("Remote Port: N/A");
    setChoice(view, lbFTPActive, status.ftpActive, { "Inactive", "Active" });

    setChoice(view, lbBatteryStatus, status.batteryState,
        { "Status : Undefined", "Status : Charge", "Status : Discharge" });
    view[lbChargeCycles].Text = QStringLiteral("Charge Cycles: %1").arg(status.chargeCycles);
    view[lbBatteryVoltage].Text = QStringLiteral("Voltage: %1 V").arg(FormatReal(status.batteryVoltage));
    view[lbTemp].Text = FormatReal(status.temperature) + QStringLiteral("\u00B0C");

    // The GSM labels are cleared on every message, so a module that leaves the active state drops
    // its old BER, operator and gauge.
    view[lbGSMPresent].Text.clear();
    view[lbGSMBER].Text.clear();
    view[lbGSMLogo].Text.clear();
    view[lbGSMStrength].Visible = false;
    view.Gauge.Visible = false;
    // State 0 means not present, 1 to 9 means initializing, 10 and 11 mean registering, and
    // anything higher means active.
    if (status.gsmState == 0) {
        view[lbGSMPresent].Text = QStringLiteral("Status: Not Present");
    } else if (status.gsmState <= 9) {
        view[lbGSMPresent].Text = QStringLiteral("Status: Initializing");
    } else if (status.gsmState <= 11) {
        view[lbGSMPresent].Text = QStringLiteral("Status: Registering to Network");
    } else {
        view[lbGSMPresent].Text = QStringLiteral("Status: Active");
        view[lbGSMBER].Text = status.gsmBitErrorRate == 99
            ? QStringLiteral("BER: No Measure Available")
            : QStringLiteral("BER: %1").arg(status.gsmBitErrorRate);
        view[lbGSMStrength].Visible = true;
        view.Gauge.Visible = true;
        // Below 11 the gauge is red at the reported position, for example red at 5. From 11 to
        // Maximum it is lime. Any higher value shows a full silver gauge.
        if (status.gsmStrength < 11) {
            view.Gauge.Colour = clRed;
            view.Gauge.Position = status.gsmStrength;
        } else if (status.gsmStrength <= TGaugeState::Maximum) {
            view.Gauge.Colour = clLime;
            view.Gauge.Position = status.gsmStrength;
        } else {
            // 99 means the module cannot tell.
            view.Gauge.Colour = clSilver;
            view.Gauge.Position = TGaugeState::Maximum;
        }
        view[lbGSMLogo].Text = QStringLiteral("GSM Operator: ") + status.gsmOperator;
    }
}

void ShowStatusForFirmware(TStatusView &view, const TStatusMessage &status, TFirmware firmware)
{
    // With the FTP client gate, an inactive client shows bare captions and an active one shows its
    // address, MAC and port.
    if (gateFtpClientFields(firmware)) {
        if (status.ftpActive == 0) {
            view[lbRemoteIP].Text = QStringLiteral("Remote IP:");
            view[lbRemotePort].Text = QStringLiteral("Remote Port:");
        } else {
            view[lbRemoteIP].Text = QStringLiteral("Remote IP:") + ipv4ToText(status.ftpClientIp)
                + QStringLiteral(" [") + macToText(status.ftpClientMac) + QLatin1Char(']');
            view[lbRemotePort].Text = QStringLiteral("Remote Port:") + QString::number(status.ftpClientPort);
        }
    }
    // Firmware before major 4 shows the fan as not present and leaves the fan status label as it
    // was.
    if (firmware.major < 4) {
        view[lbFanSpeed].Text = QStringLiteral("Not Present");
        return;
    }
    constexpr quint8 Warning = 0x01;
    constexpr quint8 Failure = 0x02;
    constexpr quint8 Reported = 0x04;
    // Without the fan block or its reported bit, both fan labels keep their previous texts.
    if (!status.hasFanBlock || !(status.fanFlags & Reported))
        return;
    view[lbFanSpeed].Text = QStringLiteral("Speed: %1 rpm").arg(status.fanSpeed);
    // Each assignment keeps the label's visibility. Failure is tested last, so flags of 0x07 show
    // "Status: Fail" in red.
    view[lbFanStatus] = { QStringLiteral("Status: OK"), clBlack, view[lbFanStatus].Visible };
    if (status.fanFlags & Warning)
        view[lbFanStatus] = { QStringLiteral("Status: Warning"), clRed, view[lbFanStatus].Visible };
    if (status.fanFlags & Failure)
        view[lbFanStatus] = { QStringLiteral("Status: Fail"), clRed, view[lbFanStatus].Visible };
}

void ShowMac(TStatusView &view, const std::array<quint8, 6> &mac)
{
    view[lbMAC].Text = QStringLiteral("MAC: ") + macToText(mac);
}

void ShowVersion(TStatusView &view, const TVersionMessage &version)
{
    view[lbCVer].Text = version.mainVersion + QLatin1Char('.') + version.mainBuild + QStringLiteral(" - ")
        + version.secondVersion + QLatin1Char('.') + version.secondBuild;
    const TFirmware firmware = TFirmware::fromVersion(version.mainVersion);
    // The WAN change button is enabled only inside the maintenance gate. Nothing here switches a
    // button off; that happens in ShowLogin.
    if (gateMaintenance(firmware)) {
        view.TestEnabled = true;
        view.ResetEnabled = true;
        view.FormatEnabled = true;
        if (gateWanChange(firmware)) {
            view.ChangeWanVisible = true;
            view.ChangeWanEnabled = true;
        }
    }
    // The status log page is only ever switched on here.
    if (gateStatusLog(firmware))
        view.StatusLogPage = true;
}

void ShowNetwork(TStatusView &view, const TNetworkMessage &network, TFirmware firmware)
{
    view[lbIP].Text = QStringLiteral("IP: ") + ipv4ToText(network.ip);
    view[lbMask].Text = QStringLiteral("Mask: ") + ipv4ToText(network.mask);
    view[lbGateway].Text = QStringLiteral("Gateway: ") + ipv4ToText(network.gateway);
    view[lbDNS].Text = QStringLiteral("DNS: ") + ipv4ToText(network.dns);
    view[lbDHCP].Text = network.dhcp ? QStringLiteral("DHCP: Enabled") : QStringLiteral("DHCP: Disabled");
    // The WAN change gate takes precedence: it shows the bare caption and the change button.
    // Read-only firmware shows the address, and all other firmware shows N/A.
    if (gateWanChange(firmware)) {
        view[lbWAN].Text = QStringLiteral("WAN:");
        view.ChangeWanVisible = true;
        view.ChangeWanEnabled = true;
    } else if (gateWanReadOnly(firmware)) {
        view[lbWAN].Text = QStringLiteral("WAN: ") + ipv4ToText(network.wan);
    } else {
        view[lbWAN].Text = QStringLiteral("WAN: N/A");
    }
}

void ShowTestStatus(TStatusView &view, const TTestStatus &status)
{
    // Request and buffer states outside 0 to 2 keep the previous texts.
    setChoice(view, lbReqStatus, status.requestState,
        { "Test Status: Requested", "Test Status: Queued", "Test Status: Already Requested" });
    view[lbQueueCount].Text = QStringLiteral("Buffer Capacity: %1").arg(status.bufferCapacity);
    setChoice(view, lbReqQueueStatus, status.bufferState,
        { "Buffer Status: Empty", "Buffer Status: Not Empty", "Buffer Status: Full" });
}

void ShowDeliveryResults(TStatusView &view, const TDeliveryResults &results, TFirmware firmware)
{
    // Each delivery channel is OK when its bit is set and Fail otherwise.
    setResult(view, lbMail1, "Primary Email", results.bits & dbPrimaryMail);
    setResult(view, lbMail2, "Secondary Email", results.bits & dbSecondaryMail);
    setResult(view, lbGSM1, "GSM1", results.bits & dbGsm1);
    setResult(view, lbGSM2, "GSM2", results.bits & dbGsm2);
    setResult(view, lbGSM3, "GSM3", results.bits & dbGsm3);
    if (gateSnmp(firmware))
        setResult(view, lbSNMPTrap, "SNMP Trap", results.bits & dbSnmpTrap);
    // Firmware without reply codes leaves the icons alone. With reply codes, an icon is shown only
    // for a nonzero code, and a zero code leaves the icon's visibility unchanged.
    if (!gateMailReplyCodes(firmware))
        return;
    view.Primary.Text.clear();
    view.Secondary.Text.clear();
    if (results.primaryReply != 0) {
        view.Primary.Text = SmtpResponseText(results.primaryReply);
        view.Primary.Visible = true;
    }
    if (results.secondaryReply != 0) {
        view.Secondary.Text = SmtpResponseText(results.secondaryReply);
        view.Secondary.Visible = true;
    }
}

void ShowUtc(TStatusView &view, const QDateTime &utc)
{
    // The day, full month name, year and 24-hour time use the system locale's month names.
    view[lbUTC].Text
        = QStringLiteral("UTC: ") + QLocale().toString(utc, QStringLiteral("dd MMMM yyyy HH:mm:ss"));
}

} // namespace rm

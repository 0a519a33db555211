#pragma once

#include <QString>
#include <QStringView>

namespace rm {

// The index-th dot-separated component of a firmware version text as a number. Only components
// followed by a dot count ("04.06.00": 4, 6, then 0 for index 2). A component that is not a
// number reads as 0, so a receiver's odd version text cannot stop the session's event handling.
int VersionPart(QStringView version, int index);

// The main firmware version as the gates see it; a receiver whose version is not known yet counts
// as 0.0.
struct TFirmware
{
    int major = 0;
    int minor = 0;

    static TFirmware fromVersion(QStringView version)
    {
        return { VersionPart(version, 0), VersionPart(version, 1) };
    }
};

// One function per feature that depends on the firmware. The minor comparisons hold whatever the
// major version is.
bool gateSession(TFirmware fw); // the session at all
bool gateMaintenance(TFirmware fw); // test request, reset, format, network request
bool gateMailReplyCodes(TFirmware fw); // reply codes in the delivery results
bool gateFtpClientFields(TFirmware fw); // FTP client address, MAC and port in the status
bool gateSnmp(TFirmware fw); // section "SNMP", trap result, per-channel route boxes
bool gateEmailAccountOptions(TFirmware fw); // e-mail port, SSL and authentication bytes
bool gateFanBlock(TFirmware fw); // fan block in the status
bool gateIfMute(TFirmware fw); // section "IFM"
bool gateWanChange(TFirmware fw); // the WAN address may be changed
bool gateWanReadOnly(TFirmware fw); // the WAN address is shown but not changeable
bool gateStatusLog(TFirmware fw); // status log page
bool gateNewAlarmRoutes(TFirmware fw); // channel alarm-route bits in the new layout

} // namespace rm

/*
 * Decides for each firmware-dependent feature whether a receiver's main version allows it, using
 * the major and minor numbers that VersionPart takes from the version text. Each gate is a pure
 * comparison on TFirmware. With 0.0 for an unknown version, gateIfMute is the only gate that
 * passes.
 */
#include "FirmwareGates.h"

namespace rm {

int VersionPart(QStringView version, int index)
{
    // The loop keeps the text since the last dot and stops at dot number index+1. For "04.06.00"
    // with index 1 it passes the first dot, gathers "06" and breaks at the second, giving 6. With
    // fewer dots, dots never reaches index and 0 is returned.
    QString component;
    int dots = -1;
    for (QChar c : version) {
        if (c == QLatin1Char('.')) {
            ++dots;
            if (dots == index)
                break;
            component.clear();
        } else {
            component += c;
        }
    }
    if (dots != index || component.isEmpty())
        return 0;
    bool ok = false;
    const int value = component.toInt(&ok, 10);
    return ok ? value : 0;
}

bool gateSession(TFirmware fw)
{
    return fw.major >= 2;
}

bool gateMaintenance(TFirmware fw)
{
    return fw.major >= 2;
}

bool gateMailReplyCodes(TFirmware fw)
{
    return fw.major >= 2 && fw.minor >= 4;
}

bool gateFtpClientFields(TFirmware fw)
{
    return fw.major >= 2 && fw.minor >= 5;
}

bool gateSnmp(TFirmware fw)
{
    return fw.major >= 4;
}

bool gateEmailAccountOptions(TFirmware fw)
{
    return fw.major >= 4;
}

bool gateFanBlock(TFirmware fw)
{
    return fw.major >= 4;
}

bool gateIfMute(TFirmware fw)
{
    // 2.7 and 4.6 fail, while 2.8, 4.7 and any 3.x pass, since only majors 2, 4, 6 and 8 have a
    // minor limit.
    const bool oldTwo = fw.major == 2 && fw.minor < 8;
    const bool oldEven = (fw.major == 4 || fw.major == 6 || fw.major == 8) && fw.minor < 7;
    return !oldTwo && !oldEven;
}

bool gateWanChange(TFirmware fw)
{
    return (fw.major >= 4 && fw.minor >= 6) || (fw.major == 2 && fw.minor >= 8);
}

bool gateWanReadOnly(TFirmware fw)
{
    // 4.5 is read-only and 4.6 changeable, while 2.5 is neither.
    return fw.major >= 4 && fw.minor < 6;
}

bool gateStatusLog(TFirmware fw)
{
    return fw.major >= 4 && fw.minor >= 6;
}

bool gateNewAlarmRoutes(TFirmware fw)
{
    return fw.major >= 4;
}

} // namespace rm

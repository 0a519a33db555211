/*
 * Builds the group balloon's text lines by looking up each member's device by ID and formatting
 * its name, IP and serial; members without a device are skipped.
 */
#include "GroupLines.h"

#include "DeviceManager.h"
#include "GroupManager.h"

QStringList GroupDeviceLines(const TGroup &group, const TDeviceManager &devices)
{
    QStringList lines;
    for (int i = 0; i < group.MemberCount(); ++i) {
        const TDevice *device = devices.FindByID(group.Members(i)->DeviceID);
        if (device)
            lines << device->Name.toString() + QStringLiteral(": ") + device->IP.toString()
                    + QStringLiteral(" [ ") + device->Serial.toString() + QStringLiteral(" ]");
    }
    return lines;
}

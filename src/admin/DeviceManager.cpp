/*
 * Converts TDeviceConfig to and from its 17-byte little-endian wire block: two int32 values at
 * offsets 0 and 4, the flag byte at 8, the stream address at 9 and the port at 13, with no
 * padding.
 */
#include "DeviceManager.h"

#include <QtEndian>

QByteArray TDeviceConfig::toBytes() const
{
    QByteArray bytes(Size, '\0');
    char *p = bytes.data();
    qToLittleEndian<qint32>(ConfigA, p);
    qToLittleEndian<qint32>(ConfigB, p + 4);
    p[8] = static_cast<char>(ConfigFlag);
    qToLittleEndian<quint32>(StreamIP, p + 9);
    qToLittleEndian<qint32>(StreamPort, p + 13);
    return bytes;
}

TDeviceConfig TDeviceConfig::fromBytes(QByteArrayView bytes)
{
    TDeviceConfig config;
    // Any other length keeps the zero defaults and clears the flag, so every field reads 0.
    if (bytes.size() != Size) {
        config.ConfigFlag = 0;
        return config;
    }
    const char *p = bytes.data();
    config.ConfigA = qFromLittleEndian<qint32>(p);
    config.ConfigB = qFromLittleEndian<qint32>(p + 4);
    config.ConfigFlag = static_cast<quint8>(p[8]);
    config.StreamIP = qFromLittleEndian<quint32>(p + 9);
    config.StreamPort = qFromLittleEndian<qint32>(p + 13);
    return config;
}

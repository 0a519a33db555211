#pragma once

#include "ByteFields.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

// The messages of a receiver's data port. Each is the payload of one frame (the frame layer adds
// the length byte); byte 0 is the code. Encoders return payload bytes; decoders take a whole
// payload and return nothing when it has another code or is shorter than its layout, so that a
// short message is ignored rather than read past its end.
namespace rm {

enum TMessageCode : quint8 {
    mcSerial = 1, // receiver: serial number
    mcPassword = 2, // console: password; receiver: authentication result
    mcSettingsRequest = 5,
    mcSection1 = 6,
    mcEmailSection = 7,
    mcSection3 = 8,
    mcSerialRequest = 12,
    mcRelativeTimer = 14,
    mcChannel = 20,
    mcKeepAlive = 21,
    mcStatus = 22,
    mcMac = 23, // console: MAC request; receiver: MAC
    mcReset = 25,
    mcVersion = 31, // console: version request; receiver: firmware version
    mcTestRequest = 32,
    mcTestStatus = 33,
    mcDeliveryResults = 34,
    mcSetTime = 35,
    mcNetwork = 36, // console: network request; receiver: network
    mcSnmp = 37,
    mcFormat = 40,
    mcSetWan = 41,
    mcIfMute = 42, // console: IF mute request; receiver: section "IFM"
    mcWriteIfMute = 43,
    mcStatusLog = 97,
};

inline constexpr qsizetype MaxPayload = 255;
inline constexpr qsizetype PasswordLength = 20;
inline constexpr qsizetype SerialLength = 8;

inline quint8 messageCode(QByteArrayView payload)
{
    return payload.isEmpty() ? 0 : static_cast<quint8>(payload[0]);
}

// Messages without a body: settings, serial, MAC, version, network and IF mute requests,
// keep-alive, reset and format.
QByteArray encodeRequest(TMessageCode code);
// The first 20 characters, padded with spaces; no terminator.
QByteArray encodePassword(QStringView password);
QByteArray encodeTestRequest();
QByteArray encodeSetTime(quint32 secondsSince1970);
QByteArray encodeSetWan(const TIPv4 &address);

// The receiver's clock runs on local standard time expressed as UTC: the local wall clock plus the
// standard bias, never the daylight-saving one.
QDateTime standardUtc(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());
// Seconds since 1970 of standardUtc(now), rounded to the nearest second, low 32 bits.
quint32 setTimeSeconds(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

std::optional<QString> decodeSerial(QByteArrayView payload);
std::optional<quint8> decodeAuthResult(QByteArrayView payload);
// Hundredths of a second since power-up.
std::optional<quint32> decodeRelativeTimer(QByteArrayView payload);

struct TStatusMessage
{
    quint8 year = 0; // within the century
    quint8 month = 0; // 0 = January
    quint8 day = 0;
    quint8 hour = 0;
    quint8 minute = 0;
    quint8 second = 0;
    quint8 storageMount = 0;
    quint8 storageError = 0;
    quint32 storageSize = 0;
    quint32 storageFree = 0;
    quint8 storageFull = 0;
    quint8 ftpActive = 0;
    quint8 batteryState = 0;
    quint16 chargeCycles = 0;
    float batteryVoltage = 0;
    float temperature = 0;
    quint8 gsmState = 0;
    quint8 gsmStrength = 0;
    quint8 gsmBitErrorRate = 0;
    QString gsmOperator;
    TIPv4 ftpClientIp {};
    std::array<quint8, 6> ftpClientMac {};
    quint16 ftpClientPort = 0;
    // Present only when the firmware has it and the payload holds all of it.
    bool hasFanBlock = false;
    quint16 fanSpeed = 0;
    quint8 fanFlags = 0;
};

inline constexpr qsizetype StatusLength = 68;
inline constexpr qsizetype StatusWithFanLength = 71;

// fanAllowed: the firmware gate of the fan block; the block is read only when the payload also
// holds all three of its bytes.
std::optional<TStatusMessage> decodeStatus(QByteArrayView payload, bool fanAllowed);
QByteArray encodeStatus(const TStatusMessage &status);

std::optional<std::array<quint8, 6>> decodeMac(QByteArrayView payload);
QByteArray encodeMac(const std::array<quint8, 6> &mac);

struct TVersionMessage
{
    QString mainVersion;
    QString mainBuild;
    QString secondVersion;
    QString secondBuild;
};
inline constexpr qsizetype VersionLength = 63;
std::optional<TVersionMessage> decodeVersion(QByteArrayView payload);
QByteArray encodeVersion(const TVersionMessage &version);

struct TTestStatus
{
    quint8 requestState = 0; // 0 requested, 1 queued, 2 already requested
    quint8 bufferCapacity = 0;
    quint8 bufferState = 0; // 0 empty, 1 not empty, 2 full
};
std::optional<TTestStatus> decodeTestStatus(QByteArrayView payload);
QByteArray encodeTestStatus(const TTestStatus &status);

enum TDeliveryBit : quint8 {
    dbPrimaryMail = 0x01,
    dbSecondaryMail = 0x02,
    dbGsm1 = 0x04,
    dbGsm2 = 0x08,
    dbGsm3 = 0x10,
    dbSnmpTrap = 0x80,
};
struct TDeliveryResults
{
    quint8 bits = 0;
    quint16 primaryReply = 0;
    quint16 secondaryReply = 0;
};
std::optional<TDeliveryResults> decodeDeliveryResults(QByteArrayView payload);
QByteArray encodeDeliveryResults(const TDeliveryResults &results);

struct TNetworkMessage
{
    TIPv4 ip {};
    TIPv4 mask {};
    TIPv4 gateway {};
    TIPv4 dns {};
    bool dhcp = false;
    TIPv4 wan {};
};
inline constexpr qsizetype NetworkLength = 22;
std::optional<TNetworkMessage> decodeNetwork(QByteArrayView payload);
QByteArray encodeNetwork(const TNetworkMessage &network);

// The text of a status log line (bytes after the code, no terminator).
std::optional<QString> decodeStatusLogLine(QByteArrayView payload);
// Receiver side of the replies the console decodes.
QByteArray encodeSerial(QStringView serial);
QByteArray encodeAuthResult(quint8 result);
QByteArray encodeRelativeTimer(quint32 hundredths);
QByteArray encodeStatusLogLine(QStringView text);

// What the console asks for: the body of a set-time or set-WAN message, or the settings of one
// channel.
std::optional<quint32> decodeSetTime(QByteArrayView payload);
std::optional<TIPv4> decodeSetWan(QByteArrayView payload);
std::optional<QString> decodePassword(QByteArrayView payload);

} // namespace rm

/*
 * Builds and parses the payloads of the receiver's data port, with an encoder and a decoder for
 * each exchanged message so both ends share one layout. Every decoder first checks the code and
 * the minimum length through hasLayout, then reads fixed offsets through the bytes helpers.
 * Fixed-size encoders start from a zero-filled buffer with the code in byte 0, so bytes the layout
 * skips go out as zero. Encoder and decoder of a message use the same offsets, so encoding a
 * decoded message gives back the same bytes except those skipped ones. standardUtc and
 * setTimeSeconds compute the clock value that the set-time message carries.
 */
#include "DeviceMessages.h"

#include "CodePage.h"

#include <cmath>

namespace rm {
namespace {

// Only a minimum is checked, so trailing bytes beyond a layout are ignored by every decoder.
bool hasLayout(QByteArrayView payload, TMessageCode code, qsizetype length)
{
    return payload.size() >= length && messageCode(payload) == code;
}

// Byte 0 is written, so length must be at least 1.
QByteArray zeroed(TMessageCode code, qsizetype length)
{
    QByteArray out(length, '\0');
    out[0] = static_cast<char>(code);
    return out;
}

// Six consecutive bytes from offset, in wire order. Callers check the length first through
// hasLayout.
std::array<quint8, 6> mac(QByteArrayView data, qsizetype offset)
{
    std::array<quint8, 6> out {};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bytes::u8(data, offset + qsizetype(i));
    return out;
}

void setMac(QByteArray &data, qsizetype offset, const std::array<quint8, 6> &value)
{
    for (size_t i = 0; i < value.size(); ++i)
        bytes::setU8(data, offset + qsizetype(i), value[i]);
}

} // namespace

QByteArray encodeRequest(TMessageCode code)
{
    return QByteArray(1, static_cast<char>(code));
}

QByteArray encodePassword(QStringView password)
{
    QByteArray out = encodeRequest(mcPassword);
    // The text is cut twice, on characters before conversion and on bytes after, so the field
    // stays at most 20 bytes before the space padding. "abc" gives the code, "abc" and 17 spaces:
    // 21 bytes in all.
    QByteArray text = toAnsi(password.left(PasswordLength)).left(PasswordLength);
    text.append(PasswordLength - text.size(), ' ');
    return out + text;
}

QByteArray encodeTestRequest()
{
    QByteArray out = encodeRequest(mcTestRequest);
    out.append(char(3));
    return out;
}

QByteArray encodeSetTime(quint32 secondsSince1970)
{
    // Code, then the seconds little-endian in bytes 1 to 4, unlike the big-endian relative timer.
    QByteArray out = zeroed(mcSetTime, 5);
    bytes::setU32le(out, 1, secondsSince1970);
    return out;
}

QByteArray encodeSetWan(const TIPv4 &address)
{
    // Only bytes 19 to 22 carry the address, and bytes 1 to 18 stay zero; decodeSetWan reads the
    // same offset.
    QByteArray out = zeroed(mcSetWan, 23);
    bytes::setIpv4(out, 19, address);
    return out;
}

QDateTime standardUtc(const QDateTime &now, const QTimeZone &zone)
{
    // The local wall-clock time is relabelled as UTC without shifting, then the zone's standard
    // offset at `now` (in seconds) is removed. Take a zone with standard offset +1 h and one hour
    // of daylight saving. In summer, 12:00 UTC is 14:00 local and gives 13:00. In winter, 12:00
    // UTC is 13:00 local and gives 12:00.
    const QDateTime local = now.toTimeZone(zone);
    const QDateTime wallClock(local.date(), local.time(), Qt::UTC);
    return wallClock.addSecs(-zone.standardTimeOffset(now));
}

quint32 setTimeSeconds(const QDateTime &now, const QTimeZone &zone)
{
    const qint64 ms = standardUtc(now, zone).toMSecsSinceEpoch();
    // Adding half a second before flooring turns 1499 ms into 1 s and 1500 ms into 2 s.
    const qint64 seconds = static_cast<qint64>(std::floor((static_cast<double>(ms) + 500.0) / 1000.0));
    return static_cast<quint32>(seconds);
}

std::optional<QString> decodeSerial(QByteArrayView payload)
{
    if (!hasLayout(payload, mcSerial, 1 + SerialLength))
        return std::nullopt;
    return bytes::text(payload, 1, SerialLength);
}

std::optional<quint8> decodeAuthResult(QByteArrayView payload)
{
    if (!hasLayout(payload, mcPassword, 2))
        return std::nullopt;
    return bytes::u8(payload, 1);
}

std::optional<quint32> decodeRelativeTimer(QByteArrayView payload)
{
    if (!hasLayout(payload, mcRelativeTimer, 5))
        return std::nullopt;
    return bytes::u32be(payload, 1);
}

std::optional<TStatusMessage> decodeStatus(QByteArrayView payload, bool fanAllowed)
{
    // Bytes 7, 8, 10, 12, 22 and 23 lie inside the 68-byte minimum but are never read.
    if (!hasLayout(payload, mcStatus, StatusLength))
        return std::nullopt;
    TStatusMessage s;
    s.year = bytes::u8(payload, 1);
    s.month = bytes::u8(payload, 2);
    s.day = bytes::u8(payload, 3);
    s.hour = bytes::u8(payload, 4);
    s.minute = bytes::u8(payload, 5);
    s.second = bytes::u8(payload, 6);
    s.storageMount = bytes::u8(payload, 9);
    s.storageError = bytes::u8(payload, 11);
    s.storageSize = bytes::u32le(payload, 13);
    s.storageFree = bytes::u32le(payload, 17);
    s.storageFull = bytes::u8(payload, 21);
    s.ftpActive = bytes::u8(payload, 24);
    s.batteryState = bytes::u8(payload, 25);
    // Charge cycles and fan speed are big-endian, while the other multi-byte numbers here are
    // little-endian; encodeStatus uses the same orders.
    s.chargeCycles = bytes::u16be(payload, 26);
    s.batteryVoltage = bytes::f32le(payload, 28);
    s.temperature = bytes::f32le(payload, 32);
    s.gsmState = bytes::u8(payload, 36);
    s.gsmStrength = bytes::u8(payload, 37);
    s.gsmBitErrorRate = bytes::u8(payload, 38);
    s.gsmOperator = bytes::text(payload, 39, 17);
    s.ftpClientIp = bytes::ipv4(payload, 56);
    s.ftpClientMac = mac(payload, 60);
    s.ftpClientPort = bytes::u16le(payload, 66);
    // With fanAllowed, a 69- or 70-byte payload still decodes, but without the fan block.
    if (fanAllowed && payload.size() >= StatusWithFanLength) {
        s.hasFanBlock = true;
        s.fanSpeed = bytes::u16be(payload, 68);
        s.fanFlags = bytes::u8(payload, 70);
    }
    return s;
}

QByteArray encodeStatus(const TStatusMessage &s)
{
    // The length follows hasFanBlock, so a status decoded without the block encodes back to 68
    // bytes.
    QByteArray out = zeroed(mcStatus, s.hasFanBlock ? StatusWithFanLength : StatusLength);
    bytes::setU8(out, 1, s.year);
    bytes::setU8(out, 2, s.month);
    bytes::setU8(out, 3, s.day);
    bytes::setU8(out, 4, s.hour);
    bytes::setU8(out, 5, s.minute);
    bytes::setU8(out, 6, s.second);
    bytes::setU8(out, 9, s.storageMount);
    bytes::setU8(out, 11, s.storageError);
    bytes::setU32le(out, 13, s.storageSize);
    bytes::setU32le(out, 17, s.storageFree);
    bytes::setU8(out, 21, s.storageFull);
    bytes::setU8(out, 24, s.ftpActive);
    bytes::setU8(out, 25, s.batteryState);
    bytes::setU16be(out, 26, s.chargeCycles);
    bytes::setF32le(out, 28, s.batteryVoltage);
    bytes::setF32le(out, 32, s.temperature);
    bytes::setU8(out, 36, s.gsmState);
    bytes::setU8(out, 37, s.gsmStrength);
    bytes::setU8(out, 38, s.gsmBitErrorRate);
    bytes::setText(out, 39, 17, s.gsmOperator);
    bytes::setIpv4(out, 56, s.ftpClientIp);
    setMac(out, 60, s.ftpClientMac);
    bytes::setU16le(out, 66, s.ftpClientPort);
    if (s.hasFanBlock) {
        bytes::setU16be(out, 68, s.fanSpeed);
        bytes::setU8(out, 70, s.fanFlags);
    }
    return out;
}

std::optional<std::array<quint8, 6>> decodeMac(QByteArrayView payload)
{
    if (!hasLayout(payload, mcMac, 7))
        return std::nullopt;
    return mac(payload, 1);
}

QByteArray encodeMac(const std::array<quint8, 6> &value)
{
    QByteArray out = zeroed(mcMac, 7);
    setMac(out, 1, value);
    return out;
}

std::optional<TVersionMessage> decodeVersion(QByteArrayView payload)
{
    // Four 9-byte text fields sit at 1, 10, 32 and 41. Bytes 19 to 31 and 50 to 62 are not read,
    // yet the 63-byte minimum still requires them.
    if (!hasLayout(payload, mcVersion, VersionLength))
        return std::nullopt;
    return TVersionMessage { bytes::text(payload, 1, 9), bytes::text(payload, 10, 9),
        bytes::text(payload, 32, 9), bytes::text(payload, 41, 9) };
}

QByteArray encodeVersion(const TVersionMessage &version)
{
    QByteArray out = zeroed(mcVersion, VersionLength);
    bytes::setText(out, 1, 9, version.mainVersion);
    bytes::setText(out, 10, 9, version.mainBuild);
    bytes::setText(out, 32, 9, version.secondVersion);
    bytes::setText(out, 41, 9, version.secondBuild);
    return out;
}

std::optional<TTestStatus> decodeTestStatus(QByteArrayView payload)
{
    if (!hasLayout(payload, mcTestStatus, 4))
        return std::nullopt;
    return TTestStatus { bytes::u8(payload, 1), bytes::u8(payload, 2), bytes::u8(payload, 3) };
}

QByteArray encodeTestStatus(const TTestStatus &status)
{
    QByteArray out = zeroed(mcTestStatus, 4);
    bytes::setU8(out, 1, status.requestState);
    bytes::setU8(out, 2, status.bufferCapacity);
    bytes::setU8(out, 3, status.bufferState);
    return out;
}

std::optional<TDeliveryResults> decodeDeliveryResults(QByteArrayView payload)
{
    if (!hasLayout(payload, mcDeliveryResults, 6))
        return std::nullopt;
    // Both reply codes are big-endian in bytes 2 to 5. This decoder reads them whatever
    // gateMailReplyCodes says.
    return TDeliveryResults { bytes::u8(payload, 1), bytes::u16be(payload, 2), bytes::u16be(payload, 4) };
}

QByteArray encodeDeliveryResults(const TDeliveryResults &results)
{
    QByteArray out = zeroed(mcDeliveryResults, 6);
    bytes::setU8(out, 1, results.bits);
    bytes::setU16be(out, 2, results.primaryReply);
    bytes::setU16be(out, 4, results.secondaryReply);
    return out;
}

std::optional<TNetworkMessage> decodeNetwork(QByteArrayView payload)
{
    if (!hasLayout(payload, mcNetwork, NetworkLength))
        return std::nullopt;
    // Any non-zero byte 17 reads as DHCP on. encodeNetwork writes back 1 or 0, so other values are
    // not kept.
    return TNetworkMessage { bytes::ipv4(payload, 1), bytes::ipv4(payload, 5), bytes::ipv4(payload, 9),
        bytes::ipv4(payload, 13), bytes::u8(payload, 17) != 0, bytes::ipv4(payload, 18) };
}

QByteArray encodeNetwork(const TNetworkMessage &network)
{
    QByteArray out = zeroed(mcNetwork, NetworkLength);
    bytes::setIpv4(out, 1, network.ip);
    bytes::setIpv4(out, 5, network.mask);
    bytes::setIpv4(out, 9, network.gateway);
    bytes::setIpv4(out, 13, network.dns);
    bytes::setU8(out, 17, network.dhcp ? 1 : 0);
    bytes::setIpv4(out, 18, network.wan);
    return out;
}

std::optional<QString> decodeStatusLogLine(QByteArrayView payload)
{
    // A payload of just the code is accepted and converts an empty byte range. Otherwise
    // everything after byte 0 is the line, bounded only by the payload.
    if (!hasLayout(payload, mcStatusLog, 1))
        return std::nullopt;
    return fromAnsi(payload.sliced(1));
}

QByteArray encodeSerial(QStringView serial)
{
    // A serial shorter than 8 bytes is followed by zero bytes and a longer one is cut to 8;
    // decodeSerial reads all 8 back.
    QByteArray out = zeroed(mcSerial, 1 + SerialLength);
    const QByteArray text = toAnsi(serial).left(SerialLength);
    bytes::setRaw(out, 1, text);
    return out;
}

QByteArray encodeAuthResult(quint8 result)
{
    // Two bytes, code then result: exactly the minimum decodeAuthResult needs.
    QByteArray out = encodeRequest(mcPassword);
    out.append(static_cast<char>(result));
    return out;
}

QByteArray encodeRelativeTimer(quint32 hundredths)
{
    QByteArray out = zeroed(mcRelativeTimer, 5);
    // Big-endian, unlike the little-endian set-time seconds.
    bytes::setU32be(out, 1, hundredths);
    return out;
}

QByteArray encodeStatusLogLine(QStringView text)
{
    // The text is cut to 254 bytes so that code plus text fits MaxPayload, 255.
    return encodeRequest(mcStatusLog) + toAnsi(text).left(MaxPayload - 1);
}

std::optional<quint32> decodeSetTime(QByteArrayView payload)
{
    if (!hasLayout(payload, mcSetTime, 5))
        return std::nullopt;
    return bytes::u32le(payload, 1);
}

std::optional<TIPv4> decodeSetWan(QByteArrayView payload)
{
    if (!hasLayout(payload, mcSetWan, 23))
        return std::nullopt;
    return bytes::ipv4(payload, 19);
}

std::optional<QString> decodePassword(QByteArrayView payload)
{
    // Undoes encodePassword's padding by chopping trailing spaces only. Leading spaces stay, while
    // spaces that ended the password itself are removed too. Bytes after the 20-byte field are
    // ignored.
    if (!hasLayout(payload, mcPassword, 1 + PasswordLength))
        return std::nullopt;
    QByteArrayView text = payload.sliced(1, PasswordLength);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return fromAnsi(text);
}

} // namespace rm

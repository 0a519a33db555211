#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Bounded access to the fixed-offset fields of receiver payloads and settings sections. A receiver
// may send less than a layout describes, so every read past the end gives 0 (or an empty text)
// and every write that would reach past the end is dropped whole: nothing outside the buffer is
// ever touched.
namespace rm {

using TIPv4 = std::array<quint8, 4>;

// Dotted form of an address held in network order ("192.168.1.20").
QString ipv4ToText(const TIPv4 &address);
// Four decimal numbers 0..255 separated by dots; anything else is no address.
std::optional<TIPv4> ipv4FromText(QStringView text);
// Lower-case two-digit groups joined by the separator ("00-1a-2b-...").
QString macToText(const std::array<quint8, 6> &mac, QChar separator = QLatin1Char('-'));

namespace bytes {

inline bool fits(QByteArrayView data, qsizetype offset, qsizetype size)
{
    return offset >= 0 && size >= 0 && offset <= data.size() && size <= data.size() - offset;
}

inline quint8 u8(QByteArrayView data, qsizetype offset)
{
    return fits(data, offset, 1) ? static_cast<quint8>(data[offset]) : 0;
}

inline quint16 u16le(QByteArrayView data, qsizetype offset)
{
    if (!fits(data, offset, 2))
        return 0;
    return static_cast<quint16>(u8(data, offset) | (u8(data, offset + 1) << 8));
}

inline quint16 u16be(QByteArrayView data, qsizetype offset)
{
    if (!fits(data, offset, 2))
        return 0;
    return static_cast<quint16>((u8(data, offset) << 8) | u8(data, offset + 1));
}

inline quint32 u32le(QByteArrayView data, qsizetype offset)
{
    if (!fits(data, offset, 4))
        return 0;
    return quint32(u8(data, offset)) | (quint32(u8(data, offset + 1)) << 8)
        | (quint32(u8(data, offset + 2)) << 16) | (quint32(u8(data, offset + 3)) << 24);
}

inline quint32 u32be(QByteArrayView data, qsizetype offset)
{
    if (!fits(data, offset, 4))
        return 0;
    return (quint32(u8(data, offset)) << 24) | (quint32(u8(data, offset + 1)) << 16)
        | (quint32(u8(data, offset + 2)) << 8) | quint32(u8(data, offset + 3));
}

float f32le(QByteArrayView data, qsizetype offset);

// The text of a fixed-size field: up to the first zero byte or the field's end (or the data's).
QString text(QByteArrayView data, qsizetype offset, qsizetype size);

TIPv4 ipv4(QByteArrayView data, qsizetype offset);

inline bool bit(QByteArrayView data, qsizetype offset, int bitNo)
{
    return (u8(data, offset) >> bitNo) & 1;
}

inline void setU8(QByteArray &data, qsizetype offset, quint8 value)
{
    if (fits(data, offset, 1))
        data[offset] = static_cast<char>(value);
}

inline void setU16le(QByteArray &data, qsizetype offset, quint16 value)
{
    if (!fits(data, offset, 2))
        return;
    data[offset] = static_cast<char>(value & 0xff);
    data[offset + 1] = static_cast<char>(value >> 8);
}

inline void setU16be(QByteArray &data, qsizetype offset, quint16 value)
{
    if (!fits(data, offset, 2))
        return;
    data[offset] = static_cast<char>(value >> 8);
    data[offset + 1] = static_cast<char>(value & 0xff);
}

void setU32le(QByteArray &data, qsizetype offset, quint32 value);
void setU32be(QByteArray &data, qsizetype offset, quint32 value);
void setF32le(QByteArray &data, qsizetype offset, float value);

// Only the one bit changes; the rest of the byte stays as the receiver sent it.
inline void setBit(QByteArray &data, qsizetype offset, int bitNo, bool on)
{
    if (!fits(data, offset, 1))
        return;
    const quint8 mask = static_cast<quint8>(1u << bitNo);
    const quint8 old = u8(data, offset);
    setU8(data, offset, static_cast<quint8>(on ? (old | mask) : (old & ~mask)));
}

// The text in the code page, cut to size - 1 bytes, then one zero byte; the bytes after that zero
// stay as they were.
void setText(QByteArray &data, qsizetype offset, qsizetype size, QStringView value);
// The raw bytes, cut to the field, without a terminator.
void setRaw(QByteArray &data, qsizetype offset, QByteArrayView value);

void setIpv4(QByteArray &data, qsizetype offset, const TIPv4 &address);

} // namespace bytes
} // namespace rm

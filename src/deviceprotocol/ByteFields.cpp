/*
 * Converts addresses to and from text, and reads and writes fixed-offset payload fields, with
 * every field access checked by fits. When a field does not fit, readers give 0, an all-zero
 * address or an empty string, and writers change nothing.
 */
#include "ByteFields.h"

#include "CodePage.h"

#include <QStringList>

#include <cstring>

namespace rm {

QString ipv4ToText(const TIPv4 &address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

std::optional<TIPv4> ipv4FromText(QStringView text)
{
    // Needs exactly four dot-separated parts after trimming, so "1.2.3" and "1.2.3.4.5" give no
    // address.
    const auto parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    TIPv4 address {};
    for (int i = 0; i < 4; ++i) {
        const QStringView part = parts[i];
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part) {
            if (!c.isDigit() || c.unicode() > '9')
                return std::nullopt;
        }
        const int value = part.toInt();
        if (value > 255)
            return std::nullopt;
        address[i] = static_cast<quint8>(value);
    }
    return address;
}

QString macToText(const std::array<quint8, 6> &mac, QChar separator)
{
    QString out;
    for (size_t i = 0; i < mac.size(); ++i) {
        if (i > 0)
            out += separator;
        // Base 16, width 2, filled with '0': 10 becomes "0a".
        out += QStringLiteral("%1").arg(mac[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}

namespace bytes {

float f32le(QByteArrayView data, qsizetype offset)
{
    const quint32 raw = u32le(data, offset);
    float value;
    // The bits of the little-endian word are copied, not converted. A field that does not fit
    // gives raw 0, which is 0.0f.
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

QString text(QByteArrayView data, qsizetype offset, qsizetype size)
{
    if (offset < 0 || offset >= data.size() || size <= 0)
        return {};
    // The size is cut to what the data holds past offset. An offset at or past the end, or a size
    // of 0 or less, gives an empty text.
    return fromAnsiZ(data.sliced(offset, qMin(size, data.size() - offset)));
}

TIPv4 ipv4(QByteArrayView data, qsizetype offset)
{
    if (!fits(data, offset, 4))
        return {};
    return { u8(data, offset), u8(data, offset + 1), u8(data, offset + 2), u8(data, offset + 3) };
}

void setU32le(QByteArray &data, qsizetype offset, quint32 value)
{
    if (!fits(data, offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void setU32be(QByteArray &data, qsizetype offset, quint32 value)
{
    if (!fits(data, offset, 4))
        return;
    // Most significant byte first: 0x0A0B0C0D is written as 0A 0B 0C 0D.
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xff);
}

void setF32le(QByteArray &data, qsizetype offset, float value)
{
    quint32 raw;
    std::memcpy(&raw, &value, sizeof raw);
    setU32le(data, offset, raw);
}

void setText(QByteArray &data, qsizetype offset, qsizetype size, QStringView value)
{
    if (size <= 0 || !fits(data, offset, size))
        return;
    // Example: size 8 and "RECEIVER01" write "RECEIVE" and a zero in the eighth byte; size 1
    // writes only the zero.
    const QByteArray encoded = toAnsi(value).left(size - 1);
    std::memcpy(data.data() + offset, encoded.constData(), encoded.size());
    data[offset + encoded.size()] = '\0';
}

void setRaw(QByteArray &data, qsizetype offset, QByteArrayView value)
{
    if (!fits(data, offset, value.size()))
        return;
    std::memcpy(data.data() + offset, value.data(), value.size());
}

void setIpv4(QByteArray &data, qsizetype offset, const TIPv4 &address)
{
    if (!fits(data, offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>(address[i]);
}

} // namespace bytes
} // namespace rm

/*
 * Encodes and decodes the fixed-length status port answer, with the receiver mode in byte 0 and
 * the serial number as text from byte 5, and names the modes.
 */
#include "StatusPort.h"

#include "ByteFields.h"
#include "CodePage.h"
#include "DeviceMessages.h"

namespace rm {

std::optional<TStatusPortAnswer> decodeStatusPortAnswer(QByteArrayView answer)
{
    if (answer.size() < StatusPortAnswerLength)
        return std::nullopt;
    // Bytes 1–4 are not read; the encoder leaves them zero.
    return TStatusPortAnswer { bytes::u8(answer, 0), bytes::text(answer, 5, SerialLength) };
}

QByteArray encodeStatusPortAnswer(const TStatusPortAnswer &answer)
{
    QByteArray out(StatusPortAnswerLength, '\0');
    bytes::setU8(out, 0, answer.mode);
    bytes::setRaw(out, 5, toAnsi(answer.serial).left(SerialLength));
    return out;
}

QString receiverModeName(int mode)
{
    static const char *const names[ReceiverModeCount]
        = { "Idle", "Logger Mode", "Monitor Mode", "GSM Mode", "Local Operate", "SNMP Mode" };
    // Any mode outside the name table, for example -1, gives "Unknown Mode (-1)".
    if (mode >= 0 && mode < ReceiverModeCount)
        return QLatin1String(names[mode]);
    return QStringLiteral("Unknown Mode (%1)").arg(mode);
}

} // namespace rm

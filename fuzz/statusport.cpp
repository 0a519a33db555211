// Any bytes as the first answer of a receiver's status port: mode and serial number are read from
// their fixed places or not at all, and what reads is written back the same.
#include "StatusPort.h"
#include "FuzzCheck.h"

#include <cstdint>

using namespace rm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView answer(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TStatusPortAnswer> decoded = decodeStatusPortAnswer(answer);
    check(decoded.has_value() == (answer.size() >= StatusPortAnswerLength));
    if (!decoded)
        return 0;
    check(decoded->mode == quint8(data[0]) && !decoded->serial.contains(QChar(0)));
    check(!receiverModeName(decoded->mode).isEmpty());
    const std::optional<TStatusPortAnswer> again = decodeStatusPortAnswer(encodeStatusPortAnswer(*decoded));
    check(again && again->mode == decoded->mode && again->serial == decoded->serial);
    return 0;
}

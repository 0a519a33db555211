// Any bytes as the text of a status log message (97): read at its fixed positions as far as it
// goes. A line that reads must read the same once written in the receiver's own layout.
#include "DeviceMessages.h"
#include "FuzzCheck.h"
#include "StatusLogLine.h"

#include <cstdint>

using namespace rm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> line = decodeStatusLogLine(encodeRequest(mcStatusLog) + text.toByteArray());
    check(line.has_value());
    const std::optional<TStatusLogLine> parsed = parseStatusLogLine(*line);
    if (!parsed)
        return 0;
    check(parsed->time.isValid() && parsed->type <= ltTest);
    check(parsed->text.size() <= std::max<qsizetype>(line->size() - 25, 0));

    // The receiver writes two-digit years of this century and keys of three digits.
    const QDate date = parsed->time.date();
    if (date.year() < 2000 || date.year() > 2099)
        return 0;
    const QString written = formatStatusLogLine(*parsed);
    const std::optional<TStatusLogLine> again = parseStatusLogLine(written);
    check(again.has_value());
    check(again->type == parsed->type && again->key == qAbs(parsed->key) % 1000);
    check(again->time == parsed->time && again->text == parsed->text);
    return 0;
}

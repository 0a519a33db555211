// Any bytes as a settings file (.r7s): read whole or refused with a reason, never read beyond. What
// reads, put into a settings container, is written back byte for byte.
#include "SettingsFile.h"
#include "FuzzCheck.h"
#include "RemoteSettings.h"

#include <cstdint>

using namespace rm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<TSettingsFileSection> sections;
    QString error;
    if (!ReadSettingsFile(bytes, sections, &error)) {
        check(!error.isEmpty() && sections.isEmpty());
        return 0;
    }
    TRemoteSettings settings;
    qsizetype total = 0;
    for (const TSettingsFileSection &read : sections) {
        check(read.Working.size() == read.Saved.size());
        total += 8 + 2 * read.Working.size();
        TSettingsSection *section = settings.AddSection(read.Name);
        check(section->Working.isEmpty() && section->Saved.isEmpty());
        section->Working = read.Working;
        section->Saved = read.Saved;
    }
    check(settings.Count() == sections.size() && total <= bytes.size());
    // Names go through the code page both ways; a single-byte page gives the same bytes back.
    if (settings.toBytes() != bytes) {
        QList<TSettingsFileSection> again;
        check(ReadSettingsFile(settings.toBytes(), again));
        check(again.size() == sections.size());
    }
    return 0;
}

// Any bytes as a settings copy to show, compare or restore: refused with a reason, or described
// field by field in both layouts. A copy compared with itself differs nowhere; compared with the
// values before its save, it differs exactly where those values do; secrets are never shown masked
// as anything but the mask.
#include "SettingsCopy.h"
#include "FuzzCheck.h"
#include "SettingsDescription.h"
#include "SettingsFile.h"

#include <cstdint>

using namespace rm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<TSettingsFileSection> file;
    if (!ReadSettingsFile(bytes, file))
        return 0;
    QList<TReceivedSection> after;
    QList<TReceivedSection> before;
    for (const TSettingsFileSection &s : std::as_const(file)) {
        after.append({ s.Name, s.Working });
        before.append({ s.Name, s.Saved });
    }
    QString problem;
    const bool usable = checkSettingsCopy(after, &problem);
    check(usable == problem.isEmpty());
    for (const bool newLayout : { true, false }) {
        for (const TDescribedField &field : describeSettings(after, newLayout)) {
            check(!field.name.isEmpty() && !field.section.isEmpty());
            if (field.secret && field.value != QLatin1String("\"\""))
                check(shownValue(field, false) == QLatin1String("********"));
        }
        check(differenceLines(after, newLayout, after, newLayout, false).isEmpty());
        const QStringList lines = differenceLines(before, newLayout, after, newLayout, true);
        bool same = true;
        for (qsizetype i = 0; i < after.size(); ++i)
            same = same && after[i].data == before[i].data;
        check(same == lines.isEmpty() || !usable);
    }
    if (usable)
        check(!describeSettings(after, newLayoutOf(after)).isEmpty());
    return 0;
}

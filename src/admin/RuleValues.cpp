/*
 * Holds the rule type names and the Allow All table, and reads rule values. splitBytes cuts a
 * frequency value at its first TAB and a range value at its first '-'. The public functions build
 * on it to decode the parts, to format them in MHz for the lists, and to decide whether two rules
 * are equivalent. Permission types have no parts.
 */
#include "RuleValues.h"

#include "CodePage.h"
#include "RecordStream.h"

#include <QLocale>

const std::array<const char *, RuleTypeCount> RuleTypeNames = {
    "Allow Frequency",
    "Allow Frequency Range",
    "Allow Band Scan",
    "Allow Listen",
    "Allow RDS",
    "Allow Alarm via GSM",
    "Allow Alarm via Email",
    "Allow Access to Loggers",
};

// In 10 kHz units, the range covers 87.00 to 108.00 MHz.
const std::array<std::pair<TRuleType, const char *>, 6> AllowAllRules = { {
    { rtRange, "8700-10800" },
    { rtBandScan, PermissionGranted },
    { rtRDS, PermissionGranted },
    { rtAlarmGSM, PermissionGranted },
    { rtAlarmEmail, PermissionGranted },
    { rtListen, PermissionGranted },
} };

namespace {

struct TByteParts
{
    QByteArrayView First;
    QByteArrayView Second;
};

// The views point into rule.Value and are valid only while that value is unchanged. A value with
// no separator comes back whole as First with an empty Second: "8755" gives "8755" and "".
TByteParts splitBytes(const TRule &rule)
{
    char separator;
    if (rule.RuleType == rtFrequency)
        separator = '\t';
    else if (rule.RuleType == rtRange)
        separator = '-';
    else
        return {};
    const QByteArrayView value(rule.Value);
    const qsizetype at = value.indexOf(separator);
    if (at < 0)
        return { value, {} };
    return { value.first(at), value.sliced(at + 1) };
}

// A frequency number (in 10 kHz) as "%6s" of "%3.2f" MHz, or false when it is not a number.
bool frequencyText(QByteArrayView number, QString &text)
{
    // Text that is not decimal is rejected. The number divided by 100 gives MHz: 8755 becomes
    // "87.55", padded to " 87.55".
    qint32 value = 0;
    if (!ParseDecimalInt32(number, value))
        return false;
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    text = locale.toString(value / 100.0, 'f', 2).rightJustified(6, QLatin1Char(' '));
    return true;
}

} // namespace

QString RuleTypeName(int type)
{
    if (type < 0 || type >= RuleTypeCount)
        return {};
    return QString::fromLatin1(RuleTypeNames[static_cast<size_t>(type)]);
}

TRuleValueParts SplitRuleValue(const TRule &rule)
{
    const TByteParts parts = splitBytes(rule);
    return { rm::fromAnsi(parts.First), rm::fromAnsi(parts.Second) };
}

QString RuleValueText(const TRule &rule)
{
    const TByteParts parts = splitBytes(rule);
    QString first;
    QString second;
    // If the number does not parse, the whole stored value is shown unchanged.
    if (rule.RuleType == rtFrequency) {
        if (!frequencyText(parts.First, first))
            return rm::fromAnsi(rule.Value);
        if (parts.Second.isEmpty())
            return first + QStringLiteral(" MHz");
        return first + QStringLiteral(" MHz [ ") + rm::fromAnsi(parts.Second) + QStringLiteral(" ]");
    }
    if (rule.RuleType == rtRange) {
        // Both ends must parse; otherwise the raw value is shown.
        if (!frequencyText(parts.First, first) || !frequencyText(parts.Second, second))
            return rm::fromAnsi(rule.Value);
        return first + QStringLiteral(" - ") + second + QStringLiteral(" MHz");
    }
    return {};
}

int CompareRules(const TRule &a, const TRule &b)
{
    // Rules of different types never match, and equal bytes give 1 for any type. Otherwise a
    // channel with the same number gives 2 ("8755\tA" against "8755\tB"). A range matches only
    // with its ends swapped ("8700-10800" against "10800-8700" gives 1). Two permission rules of
    // the same type give 1 whatever their values.
    if (a.RuleType != b.RuleType)
        return 0;
    if (a.Value == b.Value)
        return 1;
    const TByteParts pa = splitBytes(a);
    const TByteParts pb = splitBytes(b);
    switch (a.RuleType) {
    case rtFrequency:
        return pa.First == pb.First ? 2 : 0;
    case rtRange:
        return pa.First == pb.Second && pa.Second == pb.First ? 1 : 0;
    default:
        return 1;
    }
}

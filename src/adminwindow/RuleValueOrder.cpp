#include "RuleValueOrder.h"

#include "CodePage.h"
#include "ListSort.h"
#include "RecordStream.h"
#include "RuleManager.h"
#include "RuleValues.h"

#include <QLocale>

#include <algorithm>

namespace {

// Up to 999.99 MHz a number's text is exactly six code units wide ("%6s" padding): spaces, then the
// digits with the decimal separator always in the same place. A space sorts before every digit, so
// fewer digits sort first, and texts of the same width compare digit by digit: the text order is
// the number order. Wider numbers lose the padding ("1000.00" sorts before " 999.99"), and negative
// ones start with a sign, so both keep their texts.
constexpr qint32 MaxFixedWidth = 99999;

// Whether the locale writes those numbers as expected: one code unit per digit, the digits in
// code order above the space, a one-unit decimal separator. Checked on the widths that matter.
bool localeKeepsNumberOrder()
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString zero = locale.zeroDigit();
    const QString point = locale.decimalPoint();
    if (zero.size() != 1 || point.size() != 1 || zero[0].unicode() <= u' ' || zero[0].unicode() > 0xFFF0)
        return false;
    const char16_t z = zero[0].unicode();
    for (qint32 value : { 0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 12345, 87650, 99999 }) {
        QString expected;
        const QString digits = QString::number(value).rightJustified(3, u'0');
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i == digits.size() - 2)
                expected += point;
            expected += QChar(char16_t(z + (digits[i].unicode() - u'0')));
        }
        const QString text = locale.toString(value / 100.0, 'f', 2).rightJustified(6, QLatin1Char(' '));
        if (text != expected.rightJustified(6, QLatin1Char(' ')))
            return false;
    }
    return true;
}

bool fixedWidthNumber(QByteArrayView text, qint32 &value)
{
    return ParseDecimalInt32(text, value) && value >= 0 && value <= MaxFixedWidth;
}

// After the common number the texts go on with " - " (a range), nothing, or " [ " and the alias:
// in that order, since '-' sorts before 'M' and a text sorts after its prefix.
enum TTail : quint64 { tailRange, tailPlain, tailAlias };

struct TNumericKey
{
    quint64 key; // number << 36 | tail << 34 | upper number or alias rank
    quint32 rule;
};

} // namespace

std::vector<quint64> RuleValueKeys(const std::vector<const TRule *> &rules)
{
    const size_t n = rules.size();
    std::vector<quint64> keys(n, 0);
    const bool numeric = localeKeepsNumberOrder();

    std::vector<TNumericKey> numbers;
    numbers.reserve(n);
    std::vector<quint32> aliased; // index into numbers
    std::vector<QString> aliases; // alias + " ]", what the texts compare after the common part
    std::vector<quint32> others; // rules that keep their texts
    for (size_t i = 0; i < n; ++i) {
        const TRule &rule = *rules[i];
        const quint32 index = static_cast<quint32>(i);
        if (numeric && (rule.RuleType == rtFrequency || rule.RuleType == rtRange)) {
            const QByteArrayView value(rule.Value);
            const qsizetype at = value.indexOf(rule.RuleType == rtFrequency ? '\t' : '-');
            const QByteArrayView first = at < 0 ? value : value.first(at);
            const QByteArrayView second = at < 0 ? QByteArrayView() : value.sliced(at + 1);
            qint32 lower = 0;
            qint32 upper = 0;
            if (rule.RuleType == rtRange) {
                if (at >= 0 && fixedWidthNumber(first, lower) && fixedWidthNumber(second, upper)) {
                    numbers.push_back(
                        { quint64(lower) << 36 | quint64(tailRange) << 34 | quint64(upper), index });
                    continue;
                }
            } else if (fixedWidthNumber(first, lower)) {
                if (second.isEmpty()) {
                    numbers.push_back({ quint64(lower) << 36 | quint64(tailPlain) << 34, index });
                } else {
                    aliased.push_back(static_cast<quint32>(numbers.size()));
                    aliases.push_back(rm::fromAnsi(second) + QStringLiteral(" ]"));
                    numbers.push_back({ quint64(lower) << 36 | quint64(tailAlias) << 34, index });
                }
                continue;
            }
        }
        others.push_back(index);
    }
    if (!aliases.empty()) {
        const std::vector<quint32> ranks
            = ListSort::TextRanks(std::vector<QStringView>(aliases.begin(), aliases.end()));
        for (size_t a = 0; a < aliased.size(); ++a)
            numbers[aliased[a]].key |= ranks[a];
    }

    // The other texts, each distinct one once, in text order.
    std::vector<QString> texts;
    std::vector<quint32> textOf(others.size());
    {
        std::vector<QString> all(others.size());
        for (size_t o = 0; o < others.size(); ++o)
            all[o] = RuleValueText(*rules[others[o]]);
        const std::vector<quint32> ranks
            = ListSort::TextRanks(std::vector<QStringView>(all.begin(), all.end()));
        quint32 distinct = 0;
        for (quint32 rank : ranks)
            distinct = std::max(distinct, rank + 1);
        texts.resize(distinct);
        for (size_t o = 0; o < others.size(); ++o) {
            textOf[o] = ranks[o];
            texts[ranks[o]] = all[o];
        }
    }
    const bool allEmpty = texts.empty() || (texts.size() == 1 && texts[0].isEmpty());
    if (allEmpty) {
        // The usual case: permissions (empty texts) first, the numbers after them.
        for (const TNumericKey &number : numbers)
            keys[number.rule] = number.key + 1;
        return keys;
    }

    // Distinct numeric keys in order, each with a rule whose text stands for it.
    std::vector<quint64> numberKeys(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        numberKeys[i] = numbers[i].key;
    const std::vector<int> order = ListSort::StableOrder(numberKeys, false);
    std::vector<quint32> distinctOf(numbers.size());
    std::vector<quint32> representative;
    for (size_t p = 0; p < order.size(); ++p) {
        const size_t i = static_cast<size_t>(order[p]);
        if (p == 0 || numberKeys[i] != numberKeys[static_cast<size_t>(order[p - 1])])
            representative.push_back(numbers[i].rule);
        distinctOf[i] = static_cast<quint32>(representative.size() - 1);
    }

    // Place each other text among them by a binary search on their texts, then rank both together.
    const size_t m = representative.size();
    std::vector<quint64> rankOfNumber(m);
    std::vector<quint64> rankOfText(texts.size());
    quint64 rank = 0;
    // Where each text goes: the first number whose text is not smaller.
    std::vector<size_t> slot(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        size_t lo = i == 0 ? 0 : slot[i - 1];
        size_t hi = m;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (ListSort::CompareText(RuleValueText(*rules[representative[mid]]), texts[i]) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        slot[i] = lo;
    }
    size_t t = 0;
    for (size_t j = 0; j <= m; ++j) {
        bool equal = false;
        while (t < texts.size() && slot[t] == j) {
            equal = j < m && ListSort::CompareText(texts[t], RuleValueText(*rules[representative[j]])) == 0;
            rankOfText[t] = rank;
            ++t;
            if (equal)
                break;
            ++rank;
        }
        if (j < m)
            rankOfNumber[j] = rank++;
    }
    for (size_t i = 0; i < numbers.size(); ++i)
        keys[numbers[i].rule] = rankOfNumber[distinctOf[i]];
    for (size_t o = 0; o < others.size(); ++o)
        keys[others[o]] = rankOfText[textOf[o]];
    return keys;
}

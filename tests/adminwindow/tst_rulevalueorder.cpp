// The rule value column sorts from the stored numbers where it can: its order must stay exactly the
// order of the shown texts under the list's text comparison, in every locale.
#include "ListSort.h"
#include "RuleManager.h"
#include "RuleValueOrder.h"
#include "RuleValues.h"

#include <QLocale>
#include <QtTest>

#include <random>

class TestRuleValueOrder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void matchesTextOrder_data();
    void matchesTextOrder();
};

namespace {

// One test input: a rule type and the raw stored value.
struct TValue
{
    quint8 type;
    QByteArray value;
};

// Values at the edges of the fixed-width numbers, malformed ones, raw texts that read like shown
// values, aliases that compare before and after the closing bracket, and permissions.
std::vector<TValue> trickyValues()
{
    std::vector<TValue> values;
    // Each number is added bare, with a tab and empty alias, and with alias x. Parsing thus meets
    // signs, leading zeros, blanks, exponents, non-digits and values past 2147483647.
    for (const char *number : { "0", "5", "9", "10", "99", "100", "999", "1000", "8750", "9999", "10000",
             "10800", "99999", "100000", "123456", "2147483647", "2147483648", "-1", "-100", "+8750", "08750",
             "", "abc", "1e3", " 8750" }) {
        values.push_back({ rtFrequency, number });
        values.push_back({ rtFrequency, QByteArray(number) + '\t' });
        values.push_back({ rtFrequency, QByteArray(number) + "\tx" });
    }
    for (const char *alias :
        { "A", "a", "a b", "a]", "a ]", "]", "[", " ", "Z", "z", "_", "\xe4", "a\tb", "-" })
        values.push_back({ rtFrequency, QByteArray("8750\t") + alias });
    for (const char *range : { "8700-10800", "0-0", "0-99999", "99999-100000", "100000-5", "8700-", "-5-10",
             "8700-10800-1", "8700", "8700--5", "10800-8700", "9999-10000", "8750-8750", "+1-2", "1-+2", "-",
             "", "abc-def", "99999-99999" }) {
        values.push_back({ rtRange, range });
    }
    // Stored texts that equal (or, folded, match) the texts of well-formed values.
    for (const char *raw : { " 87.50 MHz", " 87,50 MHz", " 87.50 MHz [ x ]", " 87.50 MHz [ X ]", "  0.00 MHz",
             "999.99 MHz", " 87.00 - 108.00 MHz", " 87.50", " 87.50 MHz [", "~", "\x7f" }) {
        values.push_back({ rtFrequency, raw });
        values.push_back({ rtRange, raw });
    }
    // Permission types, so keys must also order rules that show no frequency.
    values.push_back({ rtBandScan, PermissionGranted });
    values.push_back({ rtListen, "0" });
    values.push_back({ rtLoggers, "8750" });

    // The fixed seed keeps the 400 random values the same on every run, so a failure repeats.
    std::mt19937 random(7300);
    const qint32 numbers[]
        = { 0, 1, 9, 10, 99, 100, 999, 1000, 8700, 9999, 10000, 10800, 99999, 100000, 999999 };
    auto number = [&] {
        const qint32 base = numbers[random() % std::size(numbers)];
        // One time in four the base moves by -1, 0 or +1, landing on neighbours of width changes:
        // base 10000 gives 9999, 10000 or 10001.
        return QByteArray::number(random() % 4 == 0 ? base + qint32(random() % 3) - 1 : base);
    };
    for (int i = 0; i < 400; ++i) {
        switch (random() % 3) {
        case 0:
            values.push_back({ rtFrequency, number() });
            break;
        case 1: {
            QByteArray alias;
            for (int c = 0, length = int(random() % 4); c < length; ++c)
                alias += "aZ ][-.x"[random() % 8];
            values.push_back({ rtFrequency, number() + '\t' + alias });
            break;
        }
        default:
            values.push_back({ rtRange, number() + '-' + number() });
            break;
        }
    }
    return values;
}

// Reduces a comparison result to -1, 0 or 1, so it can be matched against the key comparison
// below.
int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

void TestRuleValueOrder::matchesTextOrder_data()
{
    // The locales change the decimal separator and the digit characters, which changes the shown
    // texts and thus their order.
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("German, decimal comma") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("Arabic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("Persian digits") << QLocale(QLocale::Persian, QLocale::Iran);
    QTest::newRow("Chakma, digits beyond one code unit") << QLocale(QLocale::Chakma, QLocale::Bangladesh);
}

void TestRuleValueOrder::matchesTextOrder()
{
    QFETCH(QLocale, locale);
    // The locale is set before texts and keys are built; cleanup restores the C locale for the
    // next row.
    QLocale::setDefault(locale);
    const std::vector<TValue> values = trickyValues();
    std::vector<TRule> rules(values.size());
    std::vector<const TRule *> pointers;
    std::vector<QString> texts;
    for (size_t i = 0; i < values.size(); ++i) {
        rules[i].RuleType = values[i].type;
        rules[i].Value = values[i].value;
        pointers.push_back(&rules[i]);
        // The same text the list shows for the rule, which is what the keys must order like.
        texts.push_back(RuleValueText(rules[i]));
    }
    // Keys are computed over the whole set at once, one per rule and in input order.
    const std::vector<quint64> keys = RuleValueKeys(pointers);
    QCOMPARE(keys.size(), values.size());
    // Every ordered pair is checked, each value with itself included: equal texts need equal keys,
    // and unequal texts need keys in the same direction.
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = 0; j < values.size(); ++j) {
            const int byText = ListSort::CompareText(texts[i], texts[j]);
            const int byKey = keys[i] == keys[j] ? 0 : (keys[i] < keys[j] ? -1 : 1);
            if (sign(byText) != byKey) {
                QFAIL(
                    qPrintable(QStringLiteral("\"%1\" (%2) against \"%3\" (%4): text order %5, key order %6")
                                   .arg(texts[i], QString::fromLatin1(values[i].value.toPercentEncoding()),
                                       texts[j], QString::fromLatin1(values[j].value.toPercentEncoding()))
                                   .arg(byText)
                                   .arg(byKey)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestRuleValueOrder)
#include "tst_rulevalueorder.moc"

/*
 * Checks the RuleValues functions on single rules built by rule(): type names, SplitRuleValue,
 * RuleValueText formatting, CompareRules and the AllowAllRules table. init resets the default
 * locale to C before each test, so formatting does not depend on the machine. It also keeps
 * localeDecimalSeparator's German setting out of the tests that follow.
 */
#include "RuleValues.h"

#include <QLocale>
#include <QTest>

namespace {

// Only type and value are set, and the other fields keep TRule's defaults. These tests therefore
// cover only what those two fields decide.
TRule rule(quint8 type, const QByteArray &value)
{
    TRule r;
    r.RuleType = type;
    r.Value = value;
    return r;
}

} // namespace

class TestRuleValues : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void typeNames();
    void split_data();
    void split();
    void valueText_data();
    void valueText();
    void localeDecimalSeparator();
    void compare_data();
    void compare();
    void allowAll();
};

void TestRuleValues::typeNames()
{
    QCOMPARE(RuleTypeName(rtFrequency), QStringLiteral("Allow Frequency"));
    QCOMPARE(RuleTypeName(rtRange), QStringLiteral("Allow Frequency Range"));
    QCOMPARE(RuleTypeName(rtRDS), QStringLiteral("Allow RDS"));
    QCOMPARE(RuleTypeName(rtAlarmEmail), QStringLiteral("Allow Alarm via Email"));
    QCOMPARE(RuleTypeName(rtLoggers), QStringLiteral("Allow Access to Loggers"));
    // Values outside the known types give an empty name.
    QCOMPARE(RuleTypeName(8), QString());
    QCOMPARE(RuleTypeName(-1), QString());
}

void TestRuleValues::split_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // A channel splits at its first tab into number and alias. With no tab, the alias part is
    // empty.
    QTest::newRow("channel") << int(rtFrequency) << QByteArray("8750") << QByteArray("8750")
                             << QByteArray("");
    QTest::newRow("channel alias") << int(rtFrequency) << QByteArray("8750\tRadio1") << QByteArray("8750")
                                   << QByteArray("Radio1");
    QTest::newRow("first tab only") << int(rtFrequency) << QByteArray("8750\ta\tb") << QByteArray("8750")
                                    << QByteArray("a\tb");
    // A range splits at the dash into its two ends.
    QTest::newRow("range") << int(rtRange) << QByteArray("8700-10800") << QByteArray("8700")
                           << QByteArray("10800");
    QTest::newRow("range no dash") << int(rtRange) << QByteArray("8700") << QByteArray("8700")
                                   << QByteArray("");
    // Permissions have no parts: both come back empty.
    QTest::newRow("permission") << int(rtListen) << QByteArray("1") << QByteArray("") << QByteArray("");
    // For a range, a tab is not a separator, so the whole value stays in the first part.
    QTest::newRow("range tab is no split")
        << int(rtRange) << QByteArray("8700\t1") << QByteArray("8700\t1") << QByteArray("");
}

void TestRuleValues::split()
{
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const TRuleValueParts parts = SplitRuleValue(rule(quint8(type), value));
    // The parts are QStrings, so the expected bytes are widened with fromLatin1.
    QCOMPARE(parts.First, QString::fromLatin1(first));
    QCOMPARE(parts.Second, QString::fromLatin1(second));
}

void TestRuleValues::valueText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("text");
    // Frequencies show in MHz with two decimals, right-aligned to six characters. " 87.50" gets
    // one leading space, "107.95" none, and "  0.05" two.
    QTest::newRow("87.50") << int(rtFrequency) << QByteArray("8750") << QByteArray(" 87.50 MHz");
    QTest::newRow("107.95 no space") << int(rtFrequency) << QByteArray("10795") << QByteArray("107.95 MHz");
    // A non-empty alias follows in brackets with spaces inside. An empty alias after the tab shows
    // no brackets.
    QTest::newRow("alias") << int(rtFrequency) << QByteArray("8800\tX") << QByteArray(" 88.00 MHz [ X ]");
    QTest::newRow("alias Radio1") << int(rtFrequency) << QByteArray("8750\tRadio1")
                                  << QByteArray(" 87.50 MHz [ Radio1 ]");
    QTest::newRow("empty alias") << int(rtFrequency) << QByteArray("8750\t") << QByteArray(" 87.50 MHz");
    QTest::newRow("whole band") << int(rtRange) << QByteArray("8700-10800")
                                << QByteArray(" 87.00 - 108.00 MHz");
    QTest::newRow("small numbers") << int(rtRange) << QByteArray("5-105")
                                   << QByteArray("  0.05 -   1.05 MHz");
    // Permission rules have no value text.
    QTest::newRow("permission") << int(rtRDS) << QByteArray("1") << QByteArray("");
    QTest::newRow("loggers") << int(rtLoggers) << QByteArray("1") << QByteArray("");
    // A value that does not parse as numbers is shown as it is.
    QTest::newRow("not a number") << int(rtFrequency) << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("range not numbers") << int(rtRange) << QByteArray("87-x") << QByteArray("87-x");
    QTest::newRow("empty frequency") << int(rtFrequency) << QByteArray() << QByteArray("");
}

void TestRuleValues::valueText()
{
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, text);
    QCOMPARE(RuleValueText(rule(quint8(type), value)), QString::fromLatin1(text));
}

void TestRuleValues::localeDecimalSeparator()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German locale gives a comma as the decimal separator.
    QCOMPARE(RuleValueText(rule(rtFrequency, "8750")), QStringLiteral(" 87,50 MHz"));
    // No digit grouping, as the number format of the original display has none.
    QCOMPARE(RuleValueText(rule(rtRange, "8700-123456")), QStringLiteral(" 87,00 - 1234,56 MHz"));
}

void TestRuleValues::compare_data()
{
    QTest::addColumn<int>("typeA");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<int>("typeB");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("result");
    // Results are 0 for different rules, 1 for the same rule, and 2 for a channel that differs
    // only in its alias. Different types give 0 even when the values are equal.
    QTest::newRow("types differ") << int(rtFrequency) << QByteArray("1") << int(rtBandScan) << QByteArray("1")
                                  << 0;
    QTest::newRow("same channel") << int(rtFrequency) << QByteArray("9000") << int(rtFrequency)
                                  << QByteArray("9000") << 1;
    QTest::newRow("alias differs") << int(rtFrequency) << QByteArray("9000\tA") << int(rtFrequency)
                                   << QByteArray("9000") << 2;
    QTest::newRow("other channel") << int(rtFrequency) << QByteArray("9000\tA") << int(rtFrequency)
                                   << QByteArray("9100\tA") << 0;
    QTest::newRow("same range") << int(rtRange) << QByteArray("8750-9000") << int(rtRange)
                                << QByteArray("8750-9000") << 1;
    QTest::newRow("swapped range") << int(rtRange) << QByteArray("8750-9000") << int(rtRange)
                                   << QByteArray("9000-8750") << 1;
    QTest::newRow("other range") << int(rtRange) << QByteArray("8750-9000") << int(rtRange)
                                 << QByteArray("8750-9100") << 0;
    // Permission rules of one type match whatever their values.
    QTest::newRow("permission any value")
        << int(rtListen) << QByteArray("1") << int(rtListen) << QByteArray("0") << 1;
}

void TestRuleValues::compare()
{
    QFETCH(int, typeA);
    QFETCH(QByteArray, a);
    QFETCH(int, typeB);
    QFETCH(QByteArray, b);
    QFETCH(int, result);
    QCOMPARE(CompareRules(rule(quint8(typeA), a), rule(quint8(typeB), b)), result);
    // Each row is checked both ways round, so CompareRules must give the same result in either
    // argument order.
    QCOMPARE(CompareRules(rule(quint8(typeB), b), rule(quint8(typeA), a)), result);
}

void TestRuleValues::allowAll()
{
    // The table holds six entries in a fixed order, and loggers is not among them. The editor's
    // allowAll test relies on that.
    QCOMPARE(AllowAllRules.size(), size_t(6));
    const std::array<TRuleType, 6> order = { rtRange, rtBandScan, rtRDS, rtAlarmGSM, rtAlarmEmail, rtListen };
    for (size_t i = 0; i < order.size(); ++i)
        QCOMPARE(AllowAllRules[i].first, order[i]);
    // The first entry is the whole band from 87.00 to 108.00 MHz, and every permission entry is
    // "1".
    QCOMPARE(QByteArray(AllowAllRules[0].second), QByteArray("8700-10800"));
    for (size_t i = 1; i < order.size(); ++i)
        QCOMPARE(QByteArray(AllowAllRules[i].second), QByteArray("1"));
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application, and the moc include is needed for
// the Q_OBJECT class declared here.
QTEST_GUILESS_MAIN(TestRuleValues)
#include "tst_rulevalues.moc"

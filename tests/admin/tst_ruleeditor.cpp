/*
 * Checks TRuleEditor, which keeps a working copy of one owner's rules that LoadRules builds from a
 * TRuleManager. Before each test, init fills memory with four rules of owner 5 and one channel of
 * owner 6, then loads a new editor for owner 5. The tests call the editor's add, edit, remove,
 * permission and allowAll methods and compare the copy with describe strings. In those strings,
 * rules added by the editor carry ID -1. FrequencyNumber is checked separately, on chosen MHz
 * values and on every hundredth across the band.
 */
#include "../adminwindow/ListFixture.h"
#include "RuleEditor.h"
#include "RuleValues.h"
#include "TestStrings.h"

#include <QTest>

namespace {

using ListFixture::addRule;

// Rule 11 belongs to owner 6, so the tests can check that another owner's rule with the same group
// and frequency stays out of the copy.
constexpr qint32 Owner = 5;

// "type:value:id" of each rule, in order.
QStringList describe(const TRuleArray &rules)
{
    // The value goes through fromLatin1, so a channel's tab stays a literal tab in the string. The
    // list keeps the array's order, so each comparison also checks ordering.
    QStringList out;
    for (const TRule *rule : rules)
        out << QStringLiteral("%1:%2:%3")
                   .arg(rule->RuleType)
                   .arg(QString::fromLatin1(rule->Value))
                   .arg(rule->ID);
    return out;
}

} // namespace

// The rule editor's working copy: loading, channels, ranges, permissions and "Allow All".
class TestRuleEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void frequencyNumber_data();
    void frequencyNumber();
    void frequencyNumberEveryHundredth();
    void loadCopiesTheOwnersRulesOnce();
    void addChannel();
    void editChannelKeepsTheID();
    void addRange_data();
    void addRange();
    void permissions();
    void allowAll();
    void removeRuleOutsideTheCopy();

private:
    TRuleManager m_memory;
    std::unique_ptr<TRuleEditor> m_editor;
};

// QtTest runs this before every test function, so each test starts from the same five rules in
// memory and a freshly loaded editor.
void TestRuleEditor::init()
{
    m_memory.Clear();
    // A channel value holds the frequency number, a tab, then the alias: here 88.00 MHz with alias
    // X.
    addRule(m_memory, 10, Owner, 1, rtFrequency, "8800\tX");
    addRule(m_memory, 11, 6, 1, rtFrequency, "9000");
    addRule(m_memory, 12, Owner, 1, rtRange, "9000-9500");
    addRule(m_memory, 13, Owner, 1, rtRDS, "1");
    addRule(m_memory, 14, Owner, 2, rtLoggers, "1");
    m_editor = std::make_unique<TRuleEditor>();
    // Only owner 5's rules reach the copy, so it holds four rules. removeRuleOutsideTheCopy counts
    // from that.
    m_editor->LoadRules(Owner, m_memory);
}

void TestRuleEditor::frequencyNumber_data()
{
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("number");
    // The number is hundredths of a MHz: 87.55 becomes 8755. The last two rows show that a
    // fraction below a hundredth is dropped, not rounded up: 87.549 gives 8754 and 99.9999 gives
    // 9999.
    QTest::newRow("87.55") << 87.55 << 8755;
    QTest::newRow("band low") << 87.0 << 8700;
    QTest::newRow("band high") << 108.0 << 10800;
    QTest::newRow("100.05") << 100.05 << 10005;
    QTest::newRow("fraction dropped") << 87.549 << 8754;
    QTest::newRow("just below a hundredth") << 99.9999 << 9999;
}

void TestRuleEditor::frequencyNumber()
{
    QFETCH(double, mhz);
    QFETCH(int, number);
    QCOMPARE(FrequencyNumber(mhz), number);
}

void TestRuleEditor::frequencyNumberEveryHundredth()
{
    // Every value the editors can show, as the spin boxes hold it (rounded to two decimals).
    for (int number = 8700; number <= 10800; ++number) {
        // The round trip through two-decimal text gives the double a spin box would hold. Most
        // such values, such as 87.55, are not exact in binary, yet all 2101 numbers from 8700 to
        // 10800 must map back.
        const double mhz = QString::number(number / 100.0, 'f', 2).toDouble();
        QCOMPARE(FrequencyNumber(mhz), number);
    }
}

void TestRuleEditor::loadCopiesTheOwnersRulesOnce()
{
    // Rule 15 repeats rule 12's group, type and value, so the copy leaves it out. Rule 16 differs
    // only in group, so it is kept.
    addRule(m_memory, 15, Owner, 1, rtRange, "9000-9500"); // same group, type and value as 12
    addRule(m_memory, 16, Owner, 3, rtRange, "9000-9500"); // another group
    // Rules added to memory after loading reach the editor only through another LoadRules.
    m_editor->LoadRules(Owner, m_memory);
    QCOMPARE(describe(m_editor->Rules().RulesOfOwner(Owner)),
        strings({ "0:8800\tX:10", "1:9000-9500:12", "4:1:13", "7:1:14", "1:9000-9500:16" }));
    QCOMPARE(m_editor->Rules().Count(), 5);
    // The original keeps everything as it was, the duplicate included.
    QCOMPARE(m_editor->original().Count(), 6);
    QCOMPARE(m_editor->original().Items(4)->ID, 15);
    QCOMPARE(m_editor->OwnerID(), Owner);
}

void TestRuleEditor::addChannel()
{
    // The duplicate check looks at the frequency within the group and ignores the alias, so both
    // an empty alias and "Other" are refused against 8800 with alias X.
    QCOMPARE(m_editor->addChannel(1, 8800, QString()), TRuleEditResult::reChannelDuplicate);
    QCOMPARE(m_editor->addChannel(1, 8800, QStringLiteral("Other")), TRuleEditResult::reChannelDuplicate);
    // User 6's channel on 90.00 in group 1 is not this owner's.
    QCOMPARE(m_editor->addChannel(1, 9000, QStringLiteral("Radio1")), TRuleEditResult::reDone);
    // The same frequency in group 2 is accepted, since duplicates are judged within one group.
    QCOMPARE(m_editor->addChannel(2, 8800, QString()), TRuleEditResult::reDone);
    QCOMPARE(m_editor->addChannel(1, 9000, QString()), TRuleEditResult::reChannelDuplicate);
    // The new channel is appended with ID -1 and its alias joined by a tab. An empty alias leaves
    // the bare number, as group 2 shows.
    QCOMPARE(describe(m_editor->channels(1)), strings({ "0:8800\tX:10", "0:9000\tRadio1:-1" }));
    QCOMPARE(describe(m_editor->channels(2)), strings({ "0:8800:-1" }));
    QCOMPARE(m_editor->channels(2).first()->OwnerID, Owner);
}

void TestRuleEditor::editChannelKeepsTheID()
{
    // This pointer points into the editor's copy, not into m_memory.
    TRule *channel = m_editor->channels(1).first();
    QCOMPARE(m_editor->editChannel(channel, QStringLiteral("A much longer alias")), TRuleEditResult::reDone);
    QCOMPARE(channel->Value, QByteArray("8800\tA much longer alias"));
    // The ID is kept, so RuleEditRequests later sends this edit as one update rather than a delete
    // plus an add.
    QCOMPARE(channel->ID, 10);
    QCOMPARE(m_editor->editChannel(channel, QString()), TRuleEditResult::reDone);
    // Clearing the alias also drops the tab.
    QCOMPARE(channel->Value, QByteArray("8800"));
    // The source rule is untouched.
    QCOMPARE(m_memory.FindByID(10)->Value, QByteArray("8800\tX"));
    // The value is saved by copy before the call, so the check below can show that editChannel
    // left a range untouched.
    TRule range = *m_editor->ranges(1).first();
    QCOMPARE(
        m_editor->editChannel(m_editor->ranges(1).first(), QStringLiteral("x")), TRuleEditResult::reNoChange);
    QCOMPARE(m_editor->ranges(1).first()->Value, range.Value);
}

void TestRuleEditor::addRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("ranges");
    // Rule 12 as describe renders it. Every row expects it to stay first.
    const char *loaded = "1:9000-9500:12";
    // addRange stores the lower end first: 10000 and 9000 become "9000-10000".
    QTest::newRow("ends swapped") << 10000 << 9000 << int(TRuleEditResult::reDone)
                                  << strings({ loaded, "1:9000-10000:-1" });
    QTest::newRow("in order") << 8700 << 10800 << int(TRuleEditResult::reDone)
                              << strings({ loaded, "1:8700-10800:-1" });
    // Equal ends are refused as an invalid range, and nothing is added.
    QTest::newRow("empty") << 9500 << 9500 << int(TRuleEditResult::reInvalidRange) << strings({ loaded });
    QTest::newRow("duplicate") << 9000 << 9500 << int(TRuleEditResult::reRangeDuplicate)
                               << strings({ loaded });
    // Swapped ends still match the loaded 9000-9500, so the check treats a range as a pair of ends
    // in either order.
    QTest::newRow("duplicate swapped")
        << 9500 << 9000 << int(TRuleEditResult::reRangeDuplicate) << strings({ loaded });
}

void TestRuleEditor::addRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, result);
    QFETCH(QStringList, ranges);
    // The enum result is compared as an int because the data column stores it that way.
    QCOMPARE(int(m_editor->addRange(1, from, to)), result);
    QCOMPARE(describe(m_editor->ranges(1)), ranges);
}

void TestRuleEditor::permissions()
{
    // A permission is granted when the group has a rule of that type with value "1".
    QVERIFY(m_editor->permission(1, rtRDS));
    QVERIFY(!m_editor->permission(1, rtListen));
    QVERIFY(m_editor->permission(2, rtLoggers));

    // Ticking adds one new rule of the type with value "1" and ID -1.
    m_editor->setPermission(1, rtListen, true);
    QCOMPARE(describe(m_editor->Rules().RulesOfOwnerGroupType(Owner, 1, rtListen)), strings({ "3:1:-1" }));
    QVERIFY(m_editor->permission(1, rtListen));

    // Unticking takes away every rule of the type in the group, the one from the server included.
    m_editor->setPermission(1, rtRDS, false);
    QVERIFY(m_editor->Rules().RulesOfOwnerGroupType(Owner, 1, rtRDS).isEmpty());
    QVERIFY(!m_editor->permission(1, rtRDS));
    // Group 2's loggers rule is untouched by changes to group 1.
    QVERIFY(m_editor->permission(2, rtLoggers));

    // A permission with any other value is not granted; the last rule of a type decides.
    addRule(m_memory, 20, Owner, 3, rtAlarmGSM, "0");
    // The editor sees rule 20 only after a reload, because it works on the copy made at load time.
    m_editor->LoadRules(Owner, m_memory);
    QVERIFY(!m_editor->permission(3, rtAlarmGSM));
    // Rule 21 comes after rule 20 in memory, so its "1" decides over the earlier "0".
    addRule(m_memory, 21, Owner, 3, rtAlarmGSM, "1");
    m_editor->LoadRules(Owner, m_memory);
    QVERIFY(m_editor->permission(3, rtAlarmGSM));
}

void TestRuleEditor::allowAll()
{
    // Rule 17 gives group 1 a loggers permission and rule 18 a second channel. The test checks
    // what allowAll does with each.
    addRule(m_memory, 17, Owner, 1, rtLoggers, "1");
    addRule(m_memory, 18, Owner, 1, rtFrequency, "10100");
    m_editor->LoadRules(Owner, m_memory);
    m_editor->allowAll(1);
    // Channels keep their IDs. Range 12, RDS 13 and loggers 17 are gone, and the six AllowAllRules
    // entries follow as new rules in table order, including a new RDS rule.
    QCOMPARE(describe(m_editor->Rules().RulesOfOwnerGroup(Owner, 1)),
        strings({ "0:8800\tX:10", "0:10100:18", "1:8700-10800:-1", "2:1:-1", "4:1:-1", "5:1:-1", "6:1:-1",
            "3:1:-1" }));
    // Loggers is not in AllowAllRules, so allowAll leaves group 1 without it.
    QVERIFY(!m_editor->permission(1, rtLoggers));
    // Other groups are left alone.
    QVERIFY(m_editor->permission(2, rtLoggers));
}

void TestRuleEditor::removeRuleOutsideTheCopy()
{
    // This rule has the same ID as the copy's rule 10 but is a different object. The refusal shows
    // that removeRule does not match by ID alone.
    TRule *foreign = m_memory.FindByID(10);
    QCOMPARE(m_editor->removeRule(foreign), TRuleEditResult::reNoChange);
    QCOMPARE(m_memory.FindByID(10), foreign);
    // The copy still holds its four loaded rules.
    QCOMPARE(m_editor->Rules().Count(), 4);
    QCOMPARE(m_editor->removeRule(m_editor->Rules().FindByID(10)), TRuleEditResult::reDone);
    QCOMPARE(m_editor->Rules().Count(), 3);
    QCOMPARE(m_editor->removeRule(nullptr), TRuleEditResult::reNoChange);
}

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRuleEditor)
#include "tst_ruleeditor.moc"

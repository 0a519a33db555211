/*
 * Tests the list managers for users, rules, devices and groups, and a group's memberships, using
 * small factory helpers. Add must refuse a duplicate ID and leave the caller's unique_ptr in
 * place, while append takes records unchecked. FindByID and indexOfID must match a linear search
 * across ascending, descending, interleaved, far-apart and extreme IDs, and negative IDs never
 * match. Other tests cover rule queries in list order, Remove, the changed signal and its
 * beginUpdate/endUpdate batching, and the time text and hash behind NewUserUID.
 */
#include "FetchAll.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <limits>

namespace {

// Each factory returns a fresh owned record with only the fields a test needs set. The other
// fields stay as the type constructs them.
std::unique_ptr<TUser> user(qint32 id, const char *name)
{
    auto u = std::make_unique<TUser>();
    u->ID = id;
    u->Name = QString::fromLatin1(name);
    return u;
}

// type defaults to rtFrequency, so most rules differ only by ID, owner, group and value.
std::unique_ptr<TRule> rule(
    qint32 id, qint32 owner, qint32 group, const char *value, quint8 type = rtFrequency)
{
    auto r = std::make_unique<TRule>();
    r->ID = id;
    r->OwnerID = owner;
    r->GroupID = group;
    r->Value = value;
    r->RuleType = type;
    return r;
}

std::unique_ptr<TGroupRule> member(qint32 id, qint32 group, qint32 device)
{
    auto m = std::make_unique<TGroupRule>();
    m->ID = id;
    m->GroupID = group;
    m->DeviceID = device;
    return m;
}

std::unique_ptr<TGroup> group(qint32 id)
{
    auto g = std::make_unique<TGroup>();
    g->ID = id;
    return g;
}

} // namespace

class TestManagers : public QObject
{
    Q_OBJECT

private slots:
    void firstIdWins_data();
    void firstIdWins();
    void distantIdRanges();
    void ascendingLookups_data();
    void ascendingLookups();
    void itemsOutOfRange();
    void negativeRuleIdsNeverCompared();
    void newRuleRefusesSameValue();
    void ruleQueriesKeepListOrder();
    void removeKeepsOrderAndIndex();
    void onChangeAfterClearAndAppend();
    void updateBlockSendsOneChange();
    void addMemberChecksGroupAndId();
    void membershipsOfDevice();
    void newUserUID();
    void newUserUIDTimeText_data();
    void newUserUIDTimeText();
};

// A list finds its IDs by binary search while they arrive in ascending order, in order while it
// is short and through the hash index otherwise; every path must keep the first record of an ID.
void TestManagers::firstIdWins_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("order");
    // Counts run from a few to thousands, so both short lists and lists that use the hash index
    // are reached.
    for (int count : { 3, 16, 17, 5000 }) {
        for (const char *order : { "ascending", "descending", "interleaved" })
            QTest::addRow("%d %s", count, order) << count << QString::fromLatin1(order);
    }
}

void TestManagers::firstIdWins()
{
    QFETCH(int, count);
    QFETCH(QString, order);
    QList<qint32> ids;
    // IDs step by 7 from -100, giving negatives and gaps; count 3 gives -100, -93, -86.
    for (int i = 0; i < count; ++i)
        ids.append(i * 7 - 100);
    if (order == QStringLiteral("descending"))
        std::reverse(ids.begin(), ids.end());
    // Even IDs first, order kept within each half: count 3 gives -100, -86, -93. Arrival is
    // ascending in runs but not overall.
    if (order == QStringLiteral("interleaved"))
        std::stable_partition(ids.begin(), ids.end(), [](qint32 id) { return id % 2 == 0; });
    TUserManager users;
    for (qint32 id : ids) {
        auto u = user(id, "first");
        QVERIFY(users.Add(u));
        // A successful Add takes ownership and leaves the caller's pointer null.
        QVERIFY(!u);
    }
    for (qint32 id : ids) {
        auto dup = user(id, "second");
        QVERIFY(!users.Add(dup));
        QVERIFY(dup); // still the caller's
    }
    QCOMPARE(users.Count(), count);
    // Append takes a duplicate without a check; lookups still find the first.
    users.append(user(ids.first(), "appended"));
    // 7 is not among the generated IDs, which are -100 plus a multiple of 7, so it lands at index
    // count + 1 and must be found there.
    users.append(user(7, "appended"));
    QCOMPARE(users.Count(), count + 2);
    for (int i = 0; i < count; ++i) {
        TUser *found = users.FindByID(ids[i]);
        QVERIFY(found);
        QCOMPARE(found, users.Items(i));
        QCOMPARE(found->Name, QStringLiteral("first"));
    }
    QCOMPARE(users.FindByID(7), users.Items(count + 1));
    // count * 7 and -99 are both off the -100 + 7k grid, so neither may be found.
    QVERIFY(!users.FindByID(count * 7));
    QVERIFY(!users.FindByID(-99));
    // Clear must empty the index too: -100 is no longer found and can be added again.
    users.Clear();
    QCOMPARE(users.Count(), 0);
    QVERIFY(!users.FindByID(-100));
    auto again = user(-100, "after clear");
    QVERIFY(users.Add(again));
    QCOMPARE(users.FindByID(-100)->Name, QStringLiteral("after clear"));
}

// A server's IDs come in runs; two runs far apart must not slow the index down or confuse it.
void TestManagers::distantIdRanges()
{
    TRuleManager rules;
    QList<qint32> ids;
    // 300000 consecutive IDs, then 50000 starting at 2^20, leaving a gap of 748576 between the two
    // dense runs.
    for (qint32 id = 1; id <= 300000; ++id)
        ids.append(id);
    for (qint32 id = 0; id < 50000; ++id)
        ids.append((1 << 20) + id);
    for (qint32 id : ids) {
        auto r = rule(id, 1, 1, "1");
        QVERIFY(rules.Add(r));
    }
    // Every 997th entry is checked, which samples both runs.
    for (qsizetype i = 0; i < ids.size(); i += 997)
        QCOMPARE(rules.FindByID(ids[i]), rules.Items(int(i)));
    // One past the end of each run must miss.
    QVERIFY(!rules.FindByID(300001));
    QVERIFY(!rules.FindByID((1 << 20) + 50000));
}

// While IDs arrive in ascending order a lookup first tries the place the ID's distance from the
// first one points at, then searches: gaps, negative IDs and misses on either side must not fool it.
void TestManagers::ascendingLookups_data()
{
    QTest::addColumn<QList<qint32>>("ids");
    QTest::newRow("one") << QList<qint32> { 5 };
    QTest::newRow("two apart") << QList<qint32> { 1, 9 };
    QTest::newRow("dense") << QList<qint32> { 1, 2, 3, 4, 5, 6, 7, 8 };
    QTest::newRow("dense, then a gap") << QList<qint32> { 1, 2, 3, 4, 10, 11, 12, 40 };
    QTest::newRow("deleted in the middle") << QList<qint32> { 3, 4, 6, 7, 8, 9, 10, 11, 12, 13 };
    QTest::newRow("from negative") << QList<qint32> { -5, -4, -2, 0, 1, 3 };
    // From qint32 min to max the distance from the first ID does not fit in 32 bits.
    QTest::newRow("extremes") << QList<qint32> { std::numeric_limits<qint32>::min(), -1, 0,
        std::numeric_limits<qint32>::max() - 1, std::numeric_limits<qint32>::max() };
    QList<qint32> sparse;
    for (qint32 id = 0; id < 1000; ++id)
        sparse.append(id * id / 3 + id);
    QTest::newRow("sparse, 1000") << sparse;
}

void TestManagers::ascendingLookups()
{
    QFETCH(QList<qint32>, ids);
    TUserManager users;
    for (qint32 id : ids) {
        auto u = user(id, "u");
        QVERIFY(users.Add(u));
    }
    // Probes are qint64, so id ± 1, id - first and id + first cannot overflow. Probes outside
    // qint32 are dropped below.
    QList<qint64> probes { std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 0 };
    for (qint32 id : ids)
        probes << qint64(id) - 1 << id << qint64(id) + 1 << qint64(id) - ids.first()
               << qint64(id) + ids.first();
    for (qint64 wide : probes) {
        if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
            continue;
        const qint32 probe = static_cast<qint32>(wide);
        // A linear search over the inserted IDs is the reference: -1 for a miss, otherwise the
        // position.
        const qsizetype expected = ids.indexOf(probe);
        QCOMPARE(users.indexOfID(probe), expected);
        QCOMPARE(users.FindByID(probe), expected < 0 ? nullptr : users.Items(int(expected)));
    }
}

void TestManagers::itemsOutOfRange()
{
    // Items returns null for any index outside 0..Count()-1, and for every index on an empty list.
    TDeviceManager devices;
    QVERIFY(!devices.Items(0));
    auto d = std::make_unique<TDevice>();
    QVERIFY(devices.Add(d));
    QVERIFY(devices.Items(0));
    QVERIFY(!devices.Items(1));
    QVERIFY(!devices.Items(-1));
}

void TestManagers::negativeRuleIdsNeverCompared()
{
    TRuleManager rules;
    // All forty rules with ID -1 are accepted: an ID below zero is never checked against the
    // others, and FindByID never returns such a rule.
    for (int i = 0; i < 40; ++i) {
        auto r = rule(-1, 3, 4, "8750");
        QVERIFY(rules.Add(r));
    }
    QCOMPARE(rules.Count(), 40);
    QVERIFY(!rules.FindByID(-1));
    auto r = rule(9, 3, 4, "8750");
    QVERIFY(rules.Add(r));
    auto again = rule(9, 3, 4, "9000");
    QVERIFY(!rules.Add(again));
    QCOMPARE(rules.FindByID(9)->Value, QByteArray("8750"));
}

void TestManagers::newRuleRefusesSameValue()
{
    TRuleManager rules;
    // Two unchecked rules with equal owner, group, value and type; NewRule must then refuse to
    // make another.
    rules.append(rule(-1, 3, 4, "8750\tRadio1"));
    rules.append(rule(-1, 3, 4, "8750\tRadio1"));
    QVERIFY(!rules.NewRule(3, 4, QStringLiteral("8750\tRadio1"), rtFrequency));
    // Same value under another owner, group or type, or another value, is a new rule.
    QVERIFY(rules.NewRule(5, 4, QStringLiteral("8750\tRadio1"), rtFrequency));
    QVERIFY(rules.NewRule(3, 6, QStringLiteral("8750\tRadio1"), rtFrequency));
    QVERIFY(rules.NewRule(3, 4, QStringLiteral("8750\tRadio1"), rtRange));
    auto made = rules.NewRule(3, 4, QStringLiteral("8750\tRadio2"), rtFrequency);
    QVERIFY(made);
    QCOMPARE(made->ID, 0);
    QCOMPARE(made->OwnerID, 3);
    QCOMPARE(made->GroupID, 4);
    QCOMPARE(made->Value, QByteArray("8750\tRadio2"));
    QCOMPARE(made->RuleType, quint8(rtFrequency));
    QCOMPARE(rules.Count(), 2); // NewRule does not put the rule into the list
}

void TestManagers::ruleQueriesKeepListOrder()
{
    TRuleManager rules;
    rules.append(rule(1, 10, 20, "a", rtFrequency));
    rules.append(rule(2, 11, 20, "b", rtRange));
    rules.append(rule(3, 10, 21, "c", rtRange));
    rules.append(rule(4, 10, 20, "d", rtRange));
    rules.append(rule(5, 10, 20, "e", rtFrequency));
    auto ids = [](const TRuleArray &array) {
        QList<int> out;
        for (const TRule *r : array)
            out.append(r->ID);
        return out;
    };
    // Each query keeps list order. Owner 10 matches IDs 1, 3, 4 and 5 and skips 2.
    QCOMPARE(ids(rules.RulesOfOwner(10)), QList<int>({ 1, 3, 4, 5 }));
    QCOMPARE(ids(rules.RulesOfOwnerGroup(10, 20)), QList<int>({ 1, 4, 5 }));
    QCOMPARE(ids(rules.RulesOfOwnerGroupType(10, 20, rtFrequency)), QList<int>({ 1, 5 }));
    QCOMPARE(ids(rules.RulesOfGroup(20)), QList<int>({ 1, 2, 4, 5 }));
    QCOMPARE(ids(rules.RulesOfOwner(99)), QList<int>());
}

void TestManagers::removeKeepsOrderAndIndex()
{
    TRuleManager rules;
    for (int i = 0; i < 100; ++i)
        rules.append(rule(i, 1, 1, "x"));
    // A second rule 50 appended without a check takes over once the first is removed.
    rules.append(rule(50, 1, 1, "later"));
    // Removing the first rule 50 shifts every later item down one. Index 50 then holds rule 51,
    // and the appended duplicate is the only 50 left.
    rules.Remove(rules.FindByID(50));
    QCOMPARE(rules.Count(), 100);
    QCOMPARE(rules.Items(49)->ID, 49);
    QCOMPARE(rules.Items(50)->ID, 51);
    QCOMPARE(rules.FindByID(50)->Value, QByteArray("later"));
    // Rule 99 moved from index 99 to 98, so the index must follow the shift.
    QCOMPARE(rules.FindByID(99), rules.Items(98));
    TRule outside;
    // A pointer not in the list and null are both ignored, and the count stays at 100.
    rules.Remove(&outside);
    rules.Remove(nullptr);
    QCOMPARE(rules.Count(), 100);
}

void TestManagers::onChangeAfterClearAndAppend()
{
    TGroupManager groups;
    int calls = 0;
    int countSeen = -1;
    // The slot records how often changed fires and the count it sees at that moment, which shows
    // the signal comes after the change.
    QObject::connect(groups.Signals(), &TListSignals::changed, [&] {
        ++calls;
        countSeen = groups.Count();
    });
    auto g = group(1);
    QVERIFY(groups.Add(g));
    QCOMPARE(calls, 1);
    QCOMPARE(countSeen, 1);
    auto dup = group(1);
    QVERIFY(!groups.Add(dup));
    QCOMPARE(calls, 1); // nothing appended, nothing to tell
    groups.append(group(2));
    QCOMPARE(calls, 2);
    // Clear fires once, and the slot already sees an empty list.
    groups.Clear();
    QCOMPARE(calls, 3);
    QCOMPARE(countSeen, 0);

    TDeviceManager devices;
    int deviceCalls = 0;
    // The device manager must also fire once for append and once for Clear.
    QObject::connect(devices.Signals(), &TListSignals::changed, [&] { ++deviceCalls; });
    devices.append(std::make_unique<TDevice>());
    devices.Clear();
    QCOMPARE(deviceCalls, 2);
}

void TestManagers::updateBlockSendsOneChange()
{
    TGroupManager groups;
    int calls = 0;
    QObject::connect(groups.Signals(), &TListSignals::changed, [&] { ++calls; });
    // Inside the block no signal fires. endUpdate sends one signal for the whole block, and none
    // if nothing changed.
    groups.beginUpdate();
    for (int i = 0; i < 10; ++i)
        groups.append(group(i));
    QCOMPARE(calls, 0);
    groups.endUpdate();
    QCOMPARE(calls, 1);
    groups.beginUpdate();
    groups.endUpdate();
    QCOMPARE(calls, 1); // nothing changed inside
}

void TestManagers::addMemberChecksGroupAndId()
{
    TGroup g;
    g.ID = 6;
    // A membership whose GroupID is not the group's own is refused and stays with the caller.
    auto other = member(1, 5, 100);
    QVERIFY(!g.AddMember(other));
    QVERIFY(other);
    QCOMPARE(g.MemberCount(), 0);
    for (int i = 0; i < 30; ++i) {
        auto m = member(i, 6, 100 + i);
        QVERIFY(g.AddMember(m));
    }
    // Membership ID 3 is refused as a duplicate even though it names a different device.
    auto dup = member(3, 6, 999);
    QVERIFY(!g.AddMember(dup));
    QCOMPARE(g.MemberCount(), 30);
    QCOMPARE(g.FindMemberByID(3)->DeviceID, 103);
    // Member i was made with device 100 + i, so device 129 belongs to the last one, index 29.
    QCOMPARE(g.FindMemberByDevice(129), g.Members(29));
    QVERIFY(!g.FindMemberByDevice(-1));
    QVERIFY(!g.Members(30));
    // Memberships not yet created (negative IDs) never clash.
    auto a = member(-1, 6, 1);
    auto b = member(-1, 6, 2);
    QVERIFY(g.AddMember(a));
    QVERIFY(g.AddMember(b));
    QVERIFY(!g.FindMemberByID(-1));
    g.ClearMembers();
    QCOMPARE(g.MemberCount(), 0);
}

void TestManagers::membershipsOfDevice()
{
    TGroupManager groups;
    // Each group gets memberships id*10 and id*10+1. Groups 2 and 9 have both on device 7, group 5
    // only its second, so the three expected results are one per group, in group order.
    for (int id : { 2, 5, 9 }) {
        auto g = group(id);
        auto m1 = member(id * 10, id, id == 5 ? 8 : 7);
        auto m2 = member(id * 10 + 1, id, 7);
        QVERIFY(g->AddMember(m1));
        QVERIFY(g->AddMember(m2));
        QVERIFY(groups.Add(g));
    }
    const TGroupRuleArray found = groups.MembershipsOfDevice(7);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0]->ID, 20);
    QCOMPARE(found[1]->ID, 51); // group 5's first membership of device 7
    QCOMPARE(found[2]->ID, 90);
    QCOMPARE(groups.MembershipsOfDevice(8).size(), 1);
    QVERIFY(groups.MembershipsOfDevice(-7).isEmpty());
}

void TestManagers::newUserUID()
{
    const QString uid = NewUserUID();
    // With no argument the time is the current one, so only the form is checked: 40 lowercase hex
    // digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(uid).hasMatch(), qPrintable(uid));
    // SHA-1 of "01021999030405006".
    const QDateTime time(QDate(1999, 2, 1), QTime(3, 4, 5, 6));
    QCOMPARE(NewUserUID(time), QStringLiteral("6d7d6f34b693c3d6faffe15f185c372b4cb3dd7a"));
}

void TestManagers::newUserUIDTimeText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("text");
    // The text is day, month, year, hour, minute, second and millisecond, each zero-padded:
    // 2+2+4+2+2+2+3 = 17 characters. 2 Jan 2001 03:04:05.006 gives 02012001030405006.
    QTest::newRow("all small") << QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5, 6))
                               << QByteArray("02012001030405006");
    QTest::newRow("all large") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))
                               << QByteArray("31122026235959999");
    QTest::newRow("midnight") << QDateTime(QDate(2024, 2, 29), QTime(0, 0))
                              << QByteArray("29022024000000000");
}

void TestManagers::newUserUIDTimeText()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, text);
    QCOMPARE(UserUIDTimeText(time), text);
    QCOMPARE(UserUIDTimeText(time).size(), 17);
}

QTEST_GUILESS_MAIN(TestManagers)
#include "tst_managers.moc"

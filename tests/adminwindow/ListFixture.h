/*
 * Builds one fixed administration data set for the list tests. Each add helper creates a record
 * with std::make_unique, fills its fields, hands the owning pointer to the given container's Add
 * and returns the raw pointer, so the caller can still adjust the record afterwards. build fills a
 * TAdminData in one fixed order. Because of that, clearing the data and calling build again
 * recreates the same IDs, names and links, which is what the tests' refetch relies on to find
 * records again by ID.
 */
#pragma once

#include "DateTimeDouble.h"
#include "FetchAll.h"

#include <QDateTime>

#include <memory>

// A small administration database for the list tests.
namespace ListFixture {

// Turns a calendar date and an optional hour and minute into the double used for record
// timestamps; without a time it gives midnight of that day.
inline double day(int y, int m, int d, int h = 0, int min = 0)
{
    return rm::dateTimeToDouble(QDateTime(QDate(y, m, d), QTime(h, min)));
}

inline TUser *addUser(TAdminData &data, qint32 id, const QString &name, double created, double expire)
{
    auto user = std::make_unique<TUser>();
    user->ID = id;
    user->Name = name;
    // The UID is derived from the ID, so user 3 gets "uid3".
    user->UID = QStringLiteral("uid%1").arg(id);
    user->Created = created;
    // A new record counts as unmodified, so Modified starts equal to Created.
    user->Modified = created;
    user->Expire = expire;
    // The raw pointer is read before the owning pointer is handed to Add, so the caller can keep
    // using the record.
    TUser *raw = user.get();
    data.Users.Add(user);
    return raw;
}

inline TDevice *addDevice(TAdminData &data, qint32 id, const QString &name, quint32 streamIP, qint32 dataPort)
{
    auto device = std::make_unique<TDevice>();
    device->ID = id;
    device->Name = name;
    device->IP = QStringLiteral("10.1.1.%1").arg(id);
    device->DataPort = dataPort;
    device->Config.StreamIP = streamIP;
    TDevice *raw = device.get();
    data.Devices.Add(device);
    return raw;
}

inline TGroup *addGroup(TGroupManager &groups, qint32 id, const QString &name)
{
    auto group = std::make_unique<TGroup>();
    group->ID = id;
    group->Name = name;
    TGroup *raw = group.get();
    groups.Add(group);
    return raw;
}

inline void addMember(TGroup *group, qint32 id, qint32 deviceID)
{
    auto member = std::make_unique<TGroupRule>();
    member->ID = id;
    // The membership carries its group's ID, but deviceID is not checked against the devices, so
    // members of absent devices such as 99 can be built.
    member->GroupID = group->ID;
    member->DeviceID = deviceID;
    group->AddMember(member);
}

inline TRule *addRule(
    TRuleManager &rules, qint32 id, qint32 owner, qint32 group, quint8 type, const QByteArray &value)
{
    auto rule = std::make_unique<TRule>();
    rule->ID = id;
    rule->OwnerID = owner;
    rule->GroupID = group;
    rule->RuleType = type;
    rule->Value = value;
    TRule *raw = rule.get();
    rules.Add(rule);
    return raw;
}

// Users 1 "bob", 2 "Alice", 3 "carl" (empty Info); devices 1..3; group 10 "North" with members
// of devices 1, 2 and the missing 99, group 11 "east" empty; rules of user 2: two channel rules
// and one permission, one rule naming the missing group 77; template 20 with one rule.
inline void build(TAdminData &data)
{
    // Expiry times are taken relative to the current time, so Alice's has always just passed and
    // the others' lie ahead whenever the tests run.
    const double yesterday = rm::nowAsDouble() - 1;
    const double nextYear = rm::nowAsDouble() + 365;
    addUser(data, 1, QStringLiteral("bob"), day(2024, 3, 1), nextYear);
    addUser(data, 2, QStringLiteral("Alice"), day(2023, 1, 5), yesterday)->Info = QStringLiteral("admin");
    addUser(data, 3, QStringLiteral("carl"), day(2025, 7, 9), nextYear);
    addDevice(data, 1, QStringLiteral("Tx1"), 0xC8000001u, 5000);
    addDevice(data, 2, QStringLiteral("Tx2"), 0x0A000001u, 400);
    addDevice(data, 3, QStringLiteral("Tx3"), 0, 7000);
    TGroup *north = addGroup(data.Groups, 10, QStringLiteral("North"));
    addMember(north, 100, 1);
    addMember(north, 101, 99);
    addMember(north, 102, 2);
    addGroup(data.Groups, 11, QStringLiteral("east"));
    // Rules 1000 to 1002 belong to user 2 and rule 1003 to user 1; group 11 is "east", the group
    // that filter tests find by name.
    addRule(data.Rules, 1000, 2, 10, 0, QByteArray("8750"));
    addRule(data.Rules, 1001, 2, 11, 4, QByteArray("1"));
    addRule(data.Rules, 1002, 2, 77, 0, QByteArray("10795"));
    addRule(data.Rules, 1003, 1, 10, 1, QByteArray("8700-10800"));
    // Templates are kept in a TGroupManager like the groups, and their rules live apart in
    // TemplateRules, owned by the template's ID.
    TGroup *templ = addGroup(data.Templates, 20, QStringLiteral("Basic"));
    addGroup(data.Templates, 21, QStringLiteral("advanced"));
    addRule(data.TemplateRules, 2000, templ->ID, 10, 3, QByteArray("1"));
}

} // namespace ListFixture

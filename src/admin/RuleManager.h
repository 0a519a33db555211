#pragma once

#include "RecordList.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The permission a rule grants (the rule's type byte).
enum TRuleType : quint8 {
    rtFrequency = 0,
    rtRange = 1,
    rtBandScan = 2,
    rtListen = 3,
    rtRDS = 4,
    rtAlarmGSM = 5,
    rtAlarmEmail = 6,
    rtLoggers = 7,
};
inline constexpr int RuleTypeCount = 8;

// An access rule of a user on a device group; the same record holds a template's rules, the
// owner then being the template.
struct TRule
{
    qint32 ID = 0; // -1 while only in the rule editor, 0 in an add request
    qint32 OwnerID = 0;
    qint32 GroupID = 0;
    quint8 RuleType = rtFrequency; // ahead of Value, in the gap after the IDs
    QByteArray Value; // single-byte text, kept byte for byte as received
    double Created = 0; // set by the server
    double Modified = 0; // set by the server
};

using TRuleArray = QList<TRule *>;

// Rules with a negative ID are rules not yet sent: they are never looked up by ID, so several
// can live side by side.
class TRuleManager : public TRecordList<TRule, false>
{
public:
    // Frees the rule if it is in the list, keeping the order of the others. A rule that is not in
    // the list is left to its owner.
    void Remove(TRule *rule);

    TRuleArray RulesOfOwner(qint32 ownerID) const;
    TRuleArray RulesOfOwnerGroup(qint32 ownerID, qint32 groupID) const;
    TRuleArray RulesOfOwnerGroupType(qint32 ownerID, qint32 groupID, quint8 type) const;
    TRuleArray RulesOfGroup(qint32 groupID) const;

    // A new rule (ID 0) with those fields, not put into the list; none when a rule with the same
    // owner, group, type and exactly the same value is already there.
    std::unique_ptr<TRule> NewRule(qint32 ownerID, qint32 groupID, const QString &value, quint8 type) const;

private:
    template <class Match> TRuleArray select(Match match) const;
};

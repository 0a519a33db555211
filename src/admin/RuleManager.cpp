/*
 * Queries a list of rules by owner, group and type, and builds new rules without inserting them.
 * Every query goes through select, which walks the whole list once in container order and returns
 * pointers that the list still owns. Remove frees its rule, so pointers to that rule taken from
 * earlier queries must not be used afterwards.
 */
#include "RuleManager.h"

#include "CodePage.h"

template <class Match> TRuleArray TRuleManager::select(Match match) const
{
    TRuleArray rules;
    for (const auto &rule : *this) {
        if (match(*rule))
            rules.append(rule.get());
    }
    return rules;
}

void TRuleManager::Remove(TRule *rule)
{
    // The search is linear by address; only the first match is removed.
    for (int i = 0; i < Count(); ++i) {
        if (Items(i) == rule) {
            removeAt(i);
            return;
        }
    }
}

TRuleArray TRuleManager::RulesOfOwner(qint32 ownerID) const
{
    return select([=](const TRule &rule) { return rule.OwnerID == ownerID; });
}

TRuleArray TRuleManager::RulesOfOwnerGroup(qint32 ownerID, qint32 groupID) const
{
    return select([=](const TRule &rule) { return rule.OwnerID == ownerID && rule.GroupID == groupID; });
}

TRuleArray TRuleManager::RulesOfOwnerGroupType(qint32 ownerID, qint32 groupID, quint8 type) const
{
    return select([=](const TRule &rule) {
        return rule.OwnerID == ownerID && rule.GroupID == groupID && rule.RuleType == type;
    });
}

TRuleArray TRuleManager::RulesOfGroup(qint32 groupID) const
{
    return select([=](const TRule &rule) { return rule.GroupID == groupID; });
}

std::unique_ptr<TRule> TRuleManager::NewRule(
    qint32 ownerID, qint32 groupID, const QString &value, quint8 type) const
{
    // The duplicate test compares encoded bytes, so two texts with the same single-byte form count
    // as the same value.
    const QByteArray bytes = rm::toAnsi(value);
    for (const TRule *rule : RulesOfOwnerGroupType(ownerID, groupID, type)) {
        if (rule->Value == bytes)
            return nullptr;
    }
    auto rule = std::make_unique<TRule>();
    rule->OwnerID = ownerID;
    rule->GroupID = groupID;
    rule->Value = bytes;
    rule->RuleType = type;
    return rule;
}

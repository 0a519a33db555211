#pragma once

#include "RuleManager.h"

#include <QString>

// What an edit of the rule editor's working copy came to.
enum class TRuleEditResult {
    reDone,
    reNoChange, // nothing to do (no group chosen, or the rule is not in the copy)
    reChannelDuplicate, // the group already has a channel on that frequency
    reInvalidRange, // both ends of the range are the same frequency
    reRangeDuplicate, // the group already has exactly that range
};

// The frequency number (10 kHz units) of a value in MHz, with any fraction of a unit dropped:
// 87.55 gives 8755.
qint32 FrequencyNumber(double mhz);

// The rule editor's working copy of one owner's rules, without any window: the dialog shows it and
// forwards the operator's commands here. Rules made here carry the ID -1; rules loaded keep the ID
// they have on the server, so that the caller can tell updates, deletes and adds apart after OK.
class TRuleEditor
{
public:
    TRuleEditor() = default;
    TRuleEditor(const TRuleEditor &) = delete;
    TRuleEditor &operator=(const TRuleEditor &) = delete;

    qint32 OwnerID() const { return m_ownerID; }
    // The working copy.
    const TRuleManager &Rules() const { return m_rules; }
    // The owner's rules exactly as they were loaded, duplicates included. The caller compares the
    // copy with these rather than with its container, which a reload or a closed connection may
    // have refilled or emptied while the dialog was open.
    const TRuleManager &original() const { return m_original; }

    // Empties the copy and copies the owner's rules of the source, in order. A rule whose group,
    // type and value equal those of a rule already copied is copied once. Values are copied byte for
    // byte, so an untouched rule never differs from its source.
    void LoadRules(qint32 ownerID, const TRuleManager &source);

    // The channel rules and the range rules of a group, in copy order.
    TRuleArray channels(qint32 groupID) const;
    TRuleArray ranges(qint32 groupID) const;
    // Whether the group's permission of that type is granted: the last rule of the type decides,
    // granted when its value is "1".
    bool permission(qint32 groupID, quint8 type) const;

    // A channel on the frequency number, with the alias when it is not empty.
    TRuleEditResult addChannel(qint32 groupID, qint32 frequency, const QString &alias);
    // Gives a channel of the copy a new alias (none when empty); the rule keeps its ID.
    TRuleEditResult editChannel(TRule *rule, const QString &alias);
    // Takes a rule out of the copy and frees it.
    TRuleEditResult removeRule(TRule *rule);
    // A range between the two frequency numbers, the smaller first.
    TRuleEditResult addRange(qint32 groupID, qint32 from, qint32 to);
    // Removes every rule of the type in the group; when granted adds one with the value "1".
    void setPermission(qint32 groupID, quint8 type, bool granted);
    // Keeps the group's channels, replaces everything else with the whole band and every
    // permission but access to the loggers.
    void allowAll(qint32 groupID);

private:
    bool contains(const TRule *rule) const;
    void addNew(qint32 groupID, const QString &value, quint8 type);
    void removeAll(const TRuleArray &rules);

    qint32 m_ownerID = 0;
    TRuleManager m_rules;
    TRuleManager m_original;
};

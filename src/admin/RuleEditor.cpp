/*
 * Keeps an editable copy of one owner's rules next to an untouched snapshot of them, so that the
 * differences can later be turned into server requests. LoadRules fills both. The query methods
 * read the copy through the owner, group and type filters of TRuleManager. The edit methods change
 * the copy, refuse duplicates and give every rule they create the ID -1 through addNew. Methods
 * that take a TRule pointer first use contains to check that the rule belongs to the copy.
 */
#include "RuleEditor.h"

#include "CodePage.h"
#include "RuleValues.h"

#include <cmath>

// Any part below a hundredth is dropped: 87.559 MHz is 8755.9 units, floored to 8755.
qint32 FrequencyNumber(double mhz)
{
    // The editors hold two decimals, but binary doubles put many of them just below the hundredth
    // (87.55 * 100 is 8754.999...): a margin far below one unit keeps the hundredth they show.
    return static_cast<qint32>(std::floor(mhz * 100.0 + 1e-6));
}

void TRuleEditor::LoadRules(qint32 ownerID, const TRuleManager &source)
{
    m_ownerID = ownerID;
    m_rules.Clear();
    m_original.Clear();
    for (const TRule *rule : source.RulesOfOwner(ownerID)) {
        // The snapshot takes every rule before the duplicate test, so it matches the source one
        // for one.
        m_original.append(std::make_unique<TRule>(*rule));
        bool copied = false;
        // Only rules already copied are searched. For example, two rules of group 5 with the same
        // type and the value "1" leave one copy.
        for (const TRule *other : m_rules.RulesOfOwnerGroupType(ownerID, rule->GroupID, rule->RuleType)) {
            if (other->Value == rule->Value) {
                copied = true;
                break;
            }
        }
        if (copied)
            continue;
        auto copy = std::make_unique<TRule>(*rule);
        // A source rule whose ID is already in the copy cannot come from one container; should it
        // ever, the first one stands and the other is left out, as in the container itself.
        m_rules.Add(copy);
    }
}

TRuleArray TRuleEditor::channels(qint32 groupID) const
{
    return m_rules.RulesOfOwnerGroupType(m_ownerID, groupID, rtFrequency);
}

TRuleArray TRuleEditor::ranges(qint32 groupID) const
{
    return m_rules.RulesOfOwnerGroupType(m_ownerID, groupID, rtRange);
}

// An empty list counts as not granted.
bool TRuleEditor::permission(qint32 groupID, quint8 type) const
{
    const TRuleArray rules = m_rules.RulesOfOwnerGroupType(m_ownerID, groupID, type);
    return !rules.isEmpty() && rules.last()->Value == PermissionGranted;
}

// Only the number before the TAB is compared, so a channel 8755 with any alias blocks another
// 8755, whatever its alias.
TRuleEditResult TRuleEditor::addChannel(qint32 groupID, qint32 frequency, const QString &alias)
{
    const QString number = QString::number(frequency);
    for (const TRule *rule : channels(groupID)) {
        if (SplitRuleValue(*rule).First == number)
            return TRuleEditResult::reChannelDuplicate;
    }
    addNew(groupID, alias.isEmpty() ? number : number + QLatin1Char('\t') + alias, rtFrequency);
    return TRuleEditResult::reDone;
}

// The number is taken from the stored value and only the alias part is rebuilt. Because the ID is
// kept, RuleEditRequests turns this change into an update.
TRuleEditResult TRuleEditor::editChannel(TRule *rule, const QString &alias)
{
    if (!contains(rule) || rule->RuleType != rtFrequency)
        return TRuleEditResult::reNoChange;
    const QString number = SplitRuleValue(*rule).First;
    rule->Value = rm::toAnsi(alias.isEmpty() ? number : number + QLatin1Char('\t') + alias);
    return TRuleEditResult::reDone;
}

TRuleEditResult TRuleEditor::removeRule(TRule *rule)
{
    if (!contains(rule))
        return TRuleEditResult::reNoChange;
    m_rules.Remove(rule);
    return TRuleEditResult::reDone;
}

// The ends are ordered before the text is built, so (10800, 8700) and (8700, 10800) both give
// "8700-10800" and count as duplicates of each other.
TRuleEditResult TRuleEditor::addRange(qint32 groupID, qint32 from, qint32 to)
{
    if (from == to)
        return TRuleEditResult::reInvalidRange;
    if (from > to)
        std::swap(from, to);
    const QByteArray value = QByteArray::number(from) + '-' + QByteArray::number(to);
    for (const TRule *rule : ranges(groupID)) {
        if (rule->Value == value)
            return TRuleEditResult::reRangeDuplicate;
    }
    addNew(groupID, QString::fromLatin1(value), rtRange);
    return TRuleEditResult::reDone;
}

// Removing before adding leaves a granted permission with exactly one rule "1"; a revoked one has
// no rule, which permission() reads as not granted.
void TRuleEditor::setPermission(qint32 groupID, quint8 type, bool granted)
{
    removeAll(m_rules.RulesOfOwnerGroupType(m_ownerID, groupID, type));
    if (granted)
        addNew(groupID, QString::fromLatin1(PermissionGranted), type);
}

// Every rule of the group that is not a channel is collected and removed, then the AllowAllRules
// entries are added in table order. Since rtLoggers is not in that table, loggers access ends up
// revoked.
void TRuleEditor::allowAll(qint32 groupID)
{
    TRuleArray others;
    for (TRule *rule : m_rules.RulesOfOwnerGroup(m_ownerID, groupID)) {
        if (rule->RuleType != rtFrequency)
            others.append(rule);
    }
    removeAll(others);
    for (const auto &[type, value] : AllowAllRules)
        addNew(groupID, QString::fromLatin1(value), type);
}

// Matches by address, not by value, so a rule from another container never matches. The search is
// linear in the size of the copy.
bool TRuleEditor::contains(const TRule *rule) const
{
    if (!rule)
        return false;
    for (const auto &item : m_rules) {
        if (item.get() == rule)
            return true;
    }
    return false;
}

// NewRule returns nothing for an exact duplicate of owner, group, type and value, and then nothing
// is added and no error is given.
void TRuleEditor::addNew(qint32 groupID, const QString &value, quint8 type)
{
    std::unique_ptr<TRule> rule = m_rules.NewRule(m_ownerID, groupID, value, type);
    if (!rule)
        return;
    // ID -1 is the mark that RuleEditRequests reads as an add.
    rule->ID = -1;
    m_rules.append(std::move(rule));
}

// Each rule is freed through Remove; a pointer that is not in the copy changes nothing.
void TRuleEditor::removeAll(const TRuleArray &rules)
{
    for (TRule *rule : rules)
        m_rules.Remove(rule);
}

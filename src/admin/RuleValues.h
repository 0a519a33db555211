#pragma once

#include "RuleManager.h"

#include <QString>

#include <array>
#include <utility>

// The display names of the rule types, in code order.
extern const std::array<const char *, RuleTypeCount> RuleTypeNames;
// The display name of a type code; empty for a code outside the table.
QString RuleTypeName(int type);

struct TRuleValueParts
{
    QString First;
    QString Second;
    bool operator==(const TRuleValueParts &) const = default;
};

// A frequency rule's number and alias (split at the first TAB), a range rule's lower and upper
// numbers (split at the first '-'); empty parts for the other types.
TRuleValueParts SplitRuleValue(const TRule &rule);

// The value as the lists show it: " 87.50 MHz", " 88.00 MHz [ X ]", " 87.00 - 108.00 MHz", with the
// locale's decimal separator; empty for the permission types. A frequency that is not a decimal
// number is shown as the stored text.
QString RuleValueText(const TRule &rule);

// 0 when the rules differ, 1 when they are the same rule, 2 when they are the same channel with
// another alias.
int CompareRules(const TRule &a, const TRule &b);

// The rules the rule editor's "Allow All" adds, in order.
extern const std::array<std::pair<TRuleType, const char *>, 6> AllowAllRules;
// The value a granted permission carries.
inline constexpr const char *PermissionGranted = "1";

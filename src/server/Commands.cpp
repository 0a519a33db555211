/*
 * Holds the server's change codes in one table, each with its failure, duplicate and dependants
 * messages. Code lists built once from that table sort codes into fetch, rule and reload commands,
 * while AnswerMessage and SessionEndMessage turn answer statuses into the text shown to the user.
 * The rule code sets for user rules and template rules each pair add, update and delete codes with
 * a record description.
 */
#include "Commands.h"

#include <array>

namespace rm {

namespace {

struct TMessages
{
    // Points to the code string, which AnswerMessage compares by value.
    const QString *code;
    // Each message is null where that answer has no text of its own.
    const char *failed; // 201
    const char *duplicate; // 202
    const char *dependants; // 203
};

// The 21 in the type must match the number of rows, because a row left out would hold a null code
// that ChangeCodes and AnswerMessage dereference.
constexpr std::array<TMessages, 21> Messages { {
    { &UserUpdateCode, "User Update Fail!", "User UID Duplicated!", nullptr },
    { &UserAddCode, "User Creation Fail!", "User UID Duplicated!", nullptr },
    { &UserDeleteCode, "User Deletion Fail!", nullptr, "User has Rule Dependencies!" },
    { &DeviceUpdateCode, "Device Update Fail!", "Device SERIAL Duplicated!", nullptr },
    { &DeviceAddCode, "Device Creation Fail!", "Device SERIAL Duplicated!", nullptr },
    { &DeviceDeleteCode, "Device Deletion Fail!", nullptr, "Device has Group Dependencies!" },
    { &RuleUpdateCode, "Rule Update Fail!", "Rule Duplicated!", nullptr },
    { &RuleAddCode, "Rule Creation Fail!", "Rule Duplicated!", nullptr },
    { &RuleDeleteCode, "Rule Delete Fail!", nullptr, nullptr },
    { &CoordinatesCode, "Device Coordinates Fail!", nullptr, nullptr },
    { &GroupAddCode, "Group Creation Fail!", nullptr, nullptr },
    { &GroupUpdateCode, "Group Update Fail!", nullptr, nullptr },
    { &GroupDeleteCode, "Group Deletion Fail!", nullptr, "Group has Dependencies or Not Empty!" },
    { &MembershipAddCode, "Group Rule Creation Fail!", "Group Rule Duplicated!", nullptr },
    { &MembershipDeleteCode, "Group Rule Deletion Fail!", nullptr, nullptr },
    { &TemplateAddCode, "Template Creation Fail!", nullptr, nullptr },
    { &TemplateUpdateCode, "Template Update Fail!", nullptr, nullptr },
    { &TemplateDeleteCode, "Template Deletion Fail!", nullptr, "Template has Dependencies or Not Empty!" },
    { &TemplateRuleAddCode, "Template Rule Creation Fail!", "Template Rule Duplicated!", nullptr },
    { &TemplateRuleUpdateCode, "Template Rule Update Fail!", "Template Rule Duplicated!", nullptr },
    { &TemplateRuleDeleteCode, "Template Rule Delete Fail!", nullptr, nullptr },
} };

const QStringList &ruleCodes()
{
    // The three user rule codes and the three template rule codes; IsReloadCode excludes them.
    static const QStringList codes { RuleUpdateCode, RuleAddCode, RuleDeleteCode, TemplateRuleUpdateCode,
        TemplateRuleAddCode, TemplateRuleDeleteCode };
    return codes;
}

} // namespace

const QStringList &ChangeCodes()
{
    // Built once, in table order.
    static const QStringList codes = [] {
        QStringList list;
        for (const TMessages &m : Messages)
            list.append(*m.code);
        return list;
    }();
    return codes;
}

const QStringList &FunctionCodes()
{
    // The two fetch codes come first, then the 21 change codes.
    static const QStringList codes = QStringList { FetchAllCode, FetchAllAltCode } + ChangeCodes();
    return codes;
}

bool IsFunctionCode(const QString &code)
{
    return FunctionCodes().contains(code);
}

bool IsFetchCode(const QString &code)
{
    return code == FetchAllCode || code == FetchAllAltCode;
}

bool IsRuleCode(const QString &code)
{
    return ruleCodes().contains(code);
}

bool IsReloadCode(const QString &code)
{
    // A device add or a group delete is a reload code; a rule add is not, and a fetch code is
    // neither.
    return ChangeCodes().contains(code) && !IsRuleCode(code);
}

QString AnswerMessage(const QString &code, int status)
{
    for (const TMessages &m : Messages) {
        if (code != *m.code)
            continue;
        // The status picks the column. Any other status, a null entry (for example RuleDeleteCode
        // with asDuplicate) or an unknown code gives an empty string.
        const char *text = status == asFailed ? m.failed
            : status == asDuplicate           ? m.duplicate
            : status == asDependants          ? m.dependants
                                              : nullptr;
        return text ? QString::fromLatin1(text) : QString();
    }
    return {};
}

QString SessionEndMessage(int status)
{
    switch (status) {
    case asWrongPassword:
        return QStringLiteral("Wrong Password!");
    case asRemoteRestricted:
        return QStringLiteral("Remote Access Restricted!");
    case asSessionUnderway:
        return QStringLiteral("Another Session Underway!");
    // Any other status gives an empty string.
    default:
        return {};
    }
}

} // namespace rm

const TRuleCodeSet &UserRuleCodes()
{
    // The add, update and delete codes, followed by the record description.
    static const TRuleCodeSet codes { rm::RuleAddCode, rm::RuleUpdateCode, rm::RuleDeleteCode, &RuleRecord };
    return codes;
}

const TRuleCodeSet &TemplateRuleCodes()
{
    static const TRuleCodeSet codes { rm::TemplateRuleAddCode, rm::TemplateRuleUpdateCode,
        rm::TemplateRuleDeleteCode, &TemplateRuleRecord };
    return codes;
}

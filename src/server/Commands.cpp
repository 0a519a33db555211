#include "Commands.h"

#include <array>

namespace rm {

namespace {

struct TMessages
{
    const char *code;
    const char *failed;     // 201
    const char *duplicate;  // 202
    const char *dependants; // 203
};

constexpr std::array<TMessages, 21> Messages{{
    {"ADMINUE", "User Update Fail!", "User UID Duplicated!", nullptr},
    {"ADMINUA", "User Creation Fail!", "User UID Duplicated!", nullptr},
    {"ADMINUD", "User Deletion Fail!", nullptr, "User has Rule Dependencies!"},
    {"ADMINDE", "Device Update Fail!", "Device SERIAL Duplicated!", nullptr},
    {"ADMINDA", "Device Creation Fail!", "Device SERIAL Duplicated!", nullptr},
    {"ADMINDD", "Device Deletion Fail!", nullptr, "Device has Group Dependencies!"},
    {"ADMINRE", "Rule Update Fail!", "Rule Duplicated!", nullptr},
    {"ADMINRA", "Rule Creation Fail!", "Rule Duplicated!", nullptr},
    {"ADMINRD", "Rule Delete Fail!", nullptr, nullptr},
    {"ADMINCOOR", "Device Coordinates Fail!", nullptr, nullptr},
    {"ADMINGRA", "Group Creation Fail!", nullptr, nullptr},
    {"ADMINGRE", "Group Update Fail!", nullptr, nullptr},
    {"ADMINGRD", "Group Deletion Fail!", nullptr, "Group has Dependencies or Not Empty!"},
    {"ADMINGRRA", "Group Rule Creation Fail!", "Group Rule Duplicated!", nullptr},
    {"ADMINGRRD", "Group Rule Deletion Fail!", nullptr, nullptr},
    {"ADMINTA", "Template Creation Fail!", nullptr, nullptr},
    {"ADMINTE", "Template Update Fail!", nullptr, nullptr},
    {"ADMINTD", "Template Deletion Fail!", nullptr, "Template has Dependencies or Not Empty!"},
    {"ADMINTRA", "Template Rule Creation Fail!", "Template Rule Duplicated!", nullptr},
    {"ADMINTRE", "Template Rule Update Fail!", "Template Rule Duplicated!", nullptr},
    {"ADMINTRD", "Template Rule Delete Fail!", nullptr, nullptr},
}};

const QStringList &ruleCodes()
{
    static const QStringList codes{QStringLiteral("ADMINRE"), QStringLiteral("ADMINRA"), QStringLiteral("ADMINRD"),
                                   QStringLiteral("ADMINTRE"), QStringLiteral("ADMINTRA"),
                                   QStringLiteral("ADMINTRD")};
    return codes;
}

} // namespace

const QStringList &ChangeCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        for (const TMessages &m : Messages)
            list.append(QString::fromLatin1(m.code));
        return list;
    }();
    return codes;
}

const QStringList &FunctionCodes()
{
    static const QStringList codes = QStringList{FetchAllCode, FetchAllAltCode} + ChangeCodes();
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
    return ChangeCodes().contains(code) && !IsRuleCode(code);
}

QString AnswerMessage(const QString &code, int status)
{
    for (const TMessages &m : Messages) {
        if (code != QLatin1String(m.code))
            continue;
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
    case asWrongPassword: return QStringLiteral("Wrong Password!");
    case asRemoteRestricted: return QStringLiteral("Remote Access Restricted!");
    case asSessionUnderway: return QStringLiteral("Another Session Underway!");
    default: return {};
    }
}

} // namespace rm

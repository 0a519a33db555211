#pragma once

#include "RuleRequests.h"

#include <QString>
#include <QStringList>

// The administration server's command set: function codes, answer statuses and the messages the
// console shows for refusals. Codes are compared exactly and case-sensitively.
namespace rm {

// The password the console and the server are delivered with; operators change it in both.
inline const QString DefaultServerPassword = QStringLiteral("5820471369258041379625801473692850374169");

inline const QString FetchAllCode = QStringLiteral("ADMING");
inline const QString FetchAllAltCode = QStringLiteral("ADMINGA");
inline const QString UserUpdateCode = QStringLiteral("ADMINUE");
inline const QString UserAddCode = QStringLiteral("ADMINUA");
inline const QString UserDeleteCode = QStringLiteral("ADMINUD");
inline const QString DeviceUpdateCode = QStringLiteral("ADMINDE");
inline const QString DeviceAddCode = QStringLiteral("ADMINDA");
inline const QString DeviceDeleteCode = QStringLiteral("ADMINDD");
inline const QString RuleUpdateCode = QStringLiteral("ADMINRE");
inline const QString RuleAddCode = QStringLiteral("ADMINRA");
inline const QString RuleDeleteCode = QStringLiteral("ADMINRD");
inline const QString CoordinatesCode = QStringLiteral("ADMINCOOR");
inline const QString GroupAddCode = QStringLiteral("ADMINGRA");
inline const QString GroupUpdateCode = QStringLiteral("ADMINGRE");
inline const QString GroupDeleteCode = QStringLiteral("ADMINGRD");
inline const QString MembershipAddCode = QStringLiteral("ADMINGRRA");
inline const QString MembershipDeleteCode = QStringLiteral("ADMINGRRD");
inline const QString TemplateAddCode = QStringLiteral("ADMINTA");
inline const QString TemplateUpdateCode = QStringLiteral("ADMINTE");
inline const QString TemplateDeleteCode = QStringLiteral("ADMINTD");
inline const QString TemplateRuleAddCode = QStringLiteral("ADMINTRA");
inline const QString TemplateRuleUpdateCode = QStringLiteral("ADMINTRE");
inline const QString TemplateRuleDeleteCode = QStringLiteral("ADMINTRD");

enum TAnswerStatus : int {
    asSuccess = 200,
    asFailed = 201,
    asDuplicate = 202,
    asDependants = 203,
    asFetchNoData = 400,
    asWrongPassword = 601,
    asRemoteRestricted = 602,
    asSessionUnderway = 603,
};

// The 23 function codes: ADMING, ADMINGA and the 21 change codes.
const QStringList &FunctionCodes();
// The 21 change codes, in the order the server documents them.
const QStringList &ChangeCodes();
bool IsFunctionCode(const QString &code);
bool IsFetchCode(const QString &code); // ADMING or ADMINGA
// A successful answer to these codes is followed by a reload (ADMING).
bool IsReloadCode(const QString &code);
// Rule and template-rule codes: their senders reload themselves after the last request.
bool IsRuleCode(const QString &code);

// The error box text for a refused change, or empty when the status has no message for the code.
QString AnswerMessage(const QString &code, int status);

// Texts of the statuses that end the session.
QString SessionEndMessage(int status);

} // namespace rm

// The codes and record builders of a user's access rules and of a template's rules.
const TRuleCodeSet &UserRuleCodes();
const TRuleCodeSet &TemplateRuleCodes();

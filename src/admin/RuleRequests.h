#pragma once

#include "RecordStream.h"
#include "RuleManager.h"

#include <QList>
#include <QString>

// The function codes and the record builder of one kind of rule: a user's rules or a template's
// (`UserRuleCodes`, `TemplateRuleCodes` in the server's command set).
struct TRuleCodeSet
{
    QString Add;
    QString Update;
    QString Delete;
    TRecordStream (*Record)(const TRule &rule);
};

// One request to send: a function code and its record stream.
struct TRuleRequest
{
    QString Code;
    QByteArray Data;
    bool operator==(const TRuleRequest &) const = default;
};

// The requests of a rule action in sending order, or why none can be sent: a record that does not
// fit in the record stream spoils the whole batch, so that the server never gets half of an edit.
struct TRuleRequests
{
    QList<TRuleRequest> Requests;
    QString Error;
    bool ok() const { return Error.isEmpty(); }
};

// The requests that make the server's rules of one owner equal to the rule editor's copy: for each
// rule in memory, in order, an update when the copy holds it with another value, a delete when the
// copy no longer holds it (rules of other owners are left alone); then an add for every rule the
// copy made (ID -1), in copy order. No request at all when nothing changed.
TRuleRequests RuleEditRequests(
    const TRuleManager &memory, const TRuleManager &copy, qint32 ownerID, const TRuleCodeSet &codes);

// One delete request carrying every rule of the owner, in container order; none when the owner
// has no rules.
TRuleRequests DeleteAllRulesRequest(const TRuleManager &rules, qint32 ownerID, const TRuleCodeSet &codes);

// For each template (by ID) in order, the records of the user rules that applying it adds: for
// each of its rules in container order, a rule for the user (ID 0) with the template rule's group,
// value and type, unless the user already has an equivalent rule (same rule, same channel with
// another alias, same range with its ends swapped, same permission). The streams are made against
// the user's rules as they are now, so the caller can make them before a dialog and send them
// after it. False, with the reason, when a record cannot be built.
bool TemplateApplyStreams(const TRuleManager &userRules, qint32 userID, const QList<qint32> &templateIDs,
    const TRuleManager &templateRules, QList<QByteArray> &streams, QString *error);

// One add request of the user-rule codes with the streams concatenated in order: rules added in one
// run are not compared with each other. None when there is nothing to add.
TRuleRequests ApplyTemplatesRequest(const QList<QByteArray> &streams, const TRuleCodeSet &codes);

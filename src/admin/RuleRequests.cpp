/*
 * Turns rule changes into batches of requests, each a function code and a record stream.
 * RuleEditRequests compares the server's rules with the editor's copy by ID. DeleteAllRulesRequest
 * packs all of an owner's rules into one delete. Applying templates takes two steps:
 * TemplateApplyStreams builds the add records for each template against the user's current rules,
 * and ApplyTemplatesRequest joins them into one add. When a record cannot be built, the result
 * carries no requests and the reason is given.
 */
#include "RuleRequests.h"

#include "RuleValues.h"

namespace {

// Appends one request for the rule; false (with the batch's error set) when its record cannot be
// built.
bool appendRequest(TRuleRequests &requests, const QString &code, const TRule &rule, const TRuleCodeSet &codes)
{
    // Earlier requests are cleared so that a failed batch sends nothing instead of a partial edit.
    TRecordStream record = codes.Record(rule);
    if (!record.ok()) {
        requests.Requests.clear();
        requests.Error = record.Error;
        return false;
    }
    requests.Requests.append({ code, std::move(record.Stream) });
    return true;
}

// Appends the rule's record to the stream of one combined request.
bool appendRecord(TRuleRequests &requests, QByteArray &stream, const TRule &rule, const TRuleCodeSet &codes)
{
    // Earlier requests are not cleared here; the caller returns before it appends the combined
    // request, so a failure still sends nothing.
    const TRecordStream record = codes.Record(rule);
    if (!record.ok()) {
        requests.Error = record.Error;
        return false;
    }
    stream.append(record.Stream);
    return true;
}

} // namespace

TRuleRequests RuleEditRequests(
    const TRuleManager &memory, const TRuleManager &copy, qint32 ownerID, const TRuleCodeSet &codes)
{
    TRuleRequests requests;
    for (const auto &rule : memory) {
        // Loaded rules are matched by server ID. Rules made in the editor carry -1 and are not
        // looked up by ID (see the TRuleManager class comment), so they are handled by the second
        // loop. An update carries the edited rule's record.
        if (const TRule *edited = copy.FindByID(rule->ID)) {
            if (edited->Value != rule->Value && !appendRequest(requests, codes.Update, *edited, codes))
                return requests;
        } else if (rule->OwnerID == ownerID) {
            if (!appendRequest(requests, codes.Delete, *rule, codes))
                return requests;
        }
    }
    for (const auto &rule : copy) {
        // Only rules the editor created carry -1; every loaded rule was already handled by the
        // first loop.
        if (rule->ID == -1 && !appendRequest(requests, codes.Add, *rule, codes))
            return requests;
    }
    return requests;
}

TRuleRequests DeleteAllRulesRequest(const TRuleManager &rules, qint32 ownerID, const TRuleCodeSet &codes)
{
    TRuleRequests requests;
    QByteArray stream;
    for (const TRule *rule : rules.RulesOfOwner(ownerID)) {
        if (!appendRecord(requests, stream, *rule, codes))
            return requests;
    }
    if (!stream.isEmpty())
        requests.Requests.append({ codes.Delete, stream });
    return requests;
}

bool TemplateApplyStreams(const TRuleManager &userRules, qint32 userID, const QList<qint32> &templateIDs,
    const TRuleManager &templateRules, QList<QByteArray> &streams, QString *error)
{
    streams.clear();
    // One pass over a container that may hold millions of rules, not one per template rule.
    const TRuleArray owned = userRules.RulesOfOwner(userID);
    for (const qint32 templateID : templateIDs) {
        QByteArray stream;
        for (const TRule *templateRule : templateRules.RulesOfOwner(templateID)) {
            bool present = false;
            for (const TRule *rule : owned) {
                // CompareRules ignores the group, so the group is tested separately. For example,
                // a template range "10800-8700" in group 3 is already present when the user has
                // "8700-10800" in group 3.
                if (rule->GroupID == templateRule->GroupID && CompareRules(*rule, *templateRule) != 0) {
                    present = true;
                    break;
                }
            }
            if (present)
                continue;
            TRule rule;
            // ID 0 marks a rule in an add request. The record is built with RuleRecord, because no
            // code set is passed to this function.
            rule.ID = 0;
            rule.OwnerID = userID;
            rule.GroupID = templateRule->GroupID;
            rule.Value = templateRule->Value;
            rule.RuleType = templateRule->RuleType;
            const TRecordStream record = RuleRecord(rule);
            if (!record.ok()) {
                streams.clear();
                if (error)
                    *error = record.Error;
                return false;
            }
            stream.append(record.Stream);
        }
        // A template that adds nothing still contributes an empty stream, so there is one stream
        // per template ID, in order.
        streams.append(stream);
    }
    return true;
}

TRuleRequests ApplyTemplatesRequest(const QList<QByteArray> &streams, const TRuleCodeSet &codes)
{
    TRuleRequests requests;
    // The streams are concatenated with no separator. When every stream is empty, no request is
    // made.
    const QByteArray stream = streams.join();
    if (!stream.isEmpty())
        requests.Requests.append({ codes.Add, stream });
    return requests;
}
